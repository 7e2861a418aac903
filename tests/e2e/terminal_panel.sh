#!/usr/bin/env bash
# The palette beside the dialogue on wide tmux panes (against an 80x25 pane
# typed the same keys, and against `teinvox show`), where it is left out,
# resizes and a stop around it; and the notice of a terminal made smaller
# than the screen during the run.
set -uo pipefail
bin=$(realpath "${1:?usage: terminal_panel.sh path/to/teinvox}")
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(mktemp -d)
sock_prefix="teinvox-e2e-panel-$$"
source "$(dirname "$0")/lib/tmux_case.sh"

# launch SESSION DIR COLS ROWS [SETTINGS [ARGS]]: a pane of that size running
# the program in DIR, with SETTINGS in its environment (COLORTERM is cleared
# unless given); the pane's shell notes the settings before and after, the
# exit code and the pid, and every byte sent to the pane is kept in DIR/raw.
launch() {
  local s=$1 d=$2 cols=$3 rows=$4 settings=${5:-} args=${6:-}
  rm -rf "$d" && mkdir -p "$d"
  tm new-session -d -x "$cols" -y "$rows" -s "$s" \
    "cd '$d' && while [ ! -e go ]; do sleep 0.01; done; stty -g >stty.before; env -u COLORTERM -u TEINVOX_PREVIEW $settings sh -c 'echo \$\$ >pid; exec \"\$0\" \"\$@\"' '$bin' $args; echo \$? >rc; stty -g >stty.after; exec sleep 600"
  tm pipe-pane -t "$s" -o "cat >>'$d/raw'"
  touch "$d/go"
}
# start NAME COLS ROWS [SETTINGS [ARGS]]: the case's pane, session t.
start() {
  new_server "$1"
  dir="$work/$case"
  launch t "$dir" "${@:2}"
}
# narrow: beside it, the same program in an 80x25 pane (session n).
narrow() { ndir="$work/$case-narrow"; launch n "$ndir" 80 25; }
both() { tm send-keys -t t "$@"; tm send-keys -t n "$@"; }
both_line() { both -l "$1"; both Enter; }

# Columns 1-80 of a pane's first 25 rows, trailing blanks cut.
left80() { tm capture-pane -p -t "$1" | head -25 | perl -CSD -ne 'chomp; $_ = substr($_, 0, 80); s/ +$//; print "$_\n"'; }
# What a pane shows right of column 80 (blanks dropped).
right_of_80() { tm capture-pane -p -t t | perl -CSD -ne 'chomp; print substr($_, 80) =~ s/ //gr'; }
# cells SESSION: every cell of the pane as "row col char background" (tabs
# between), the
# background being "" (default), "5;N" or "2;R;G;B" (SGR 48).
cells() {
  tm capture-pane -p -e -N -t "$1" | perl -CSD -ne '
    chomp; my ($col, $bg) = (0, "");
    for my $part (split /(\e\[[0-9;]*m)/) {
      if ($part =~ /^\e\[([0-9;]*)m$/) {
        my @p = split /;/, $1; @p = (0) unless @p;
        while (@p) {
          my $x = shift @p;
          if ($x == 0 || $x == 49 || ($x >= 40 && $x <= 47) || ($x >= 100 && $x <= 107)) { $bg = "" }
          elsif ($x == 48 && $p[0] == 5) { shift @p; $bg = "5;" . shift @p }
          elsif ($x == 48 && $p[0] == 2) { shift @p; $bg = "2;" . join ";", splice(@p, 0, 3) }
          elsif ($x == 38) { splice(@p, 0, $p[0] == 5 ? 2 : 4) }
        }
        next;
      }
      print "$.\t", ++$col, "\t$_\t$bg\n" for split //, $part;
    }'
}
# panel_entries: the background of each of the 256 entries of the panel, one a
# line (rows 1-16, entry e of a row in columns 86 + 2e and 87 + 2e).
panel_entries() {
  cells t | perl -ne 'my ($r, $c, $ch, $bg) = split /\t/, $_, 4; chomp $bg;
    next if $r > 16 || $c < 86 || $c > 117; $bg{$r}{$c} = $bg;
    END { for my $r (1..16) { for my $e (0..15) { my $a = $bg{$r}{86 + 2 * $e} // "";
      my $b = $bg{$r}{87 + 2 * $e} // ""; print $a eq $b ? "$a\n" : "split\n" } } }'
}
known_entries() { panel_entries | grep -c .; }
# same_as_narrow: the wide pane shows in columns 1-80 what the narrow one
# shows, nothing below row 25, and its cursor is at the same place.
same_as_narrow() {
  local w n
  for _ in $(seq 100); do
    w=$(left80 t) n=$(left80 n)
    [[ "$w" == "$n" && "$(tm display -p -t t '#{cursor_y} #{cursor_x}')" == "$(tm display -p -t n '#{cursor_y} #{cursor_x}')" ]] && break
    sleep 0.05
  done
  [[ "$w" == "$n" ]] || { fail "$1: columns 1-80 differ from the 80x25 pane"; diff <(echo "$n") <(echo "$w") | head -10; }
  [[ "$(tm display -p -t t '#{cursor_y} #{cursor_x}')" == "$(tm display -p -t n '#{cursor_y} #{cursor_x}')" ]] ||
    fail "$1: cursor at $(tm display -p -t t '#{cursor_y} #{cursor_x}'), in the 80x25 pane $(tm display -p -t n '#{cursor_y} #{cursor_x}')"
  [[ -z "$(tm capture-pane -p -t t | sed -n '26,$p' | tr -d ' \n')" ]] || fail "$1: rows below 25 are written"
}
wait_both() { wait_for "$1" && { for _ in $(seq 200); do tm capture-pane -p -t n | grep -qF -- "$1" && return 0; sleep 0.05; done; fail "the 80x25 pane never showed '$1'"; }; }
wait_known() {  # wait_known N: until the panel shows N entries in colour
  for _ in $(seq 100); do [[ "$(known_entries)" == "$1" ]] && return 0; sleep 0.05; done
  fail "the panel shows $(known_entries) entries in colour, expected $1"; return 1
}
wait_no_panel() {
  for _ in $(seq 100); do [[ -z "$(right_of_80)" ]] && ! tm capture-pane -p -e -t t | grep -q $'\e\\[48;' && return 0; sleep 0.05; done
  fail "$1: the panel is still there: $(right_of_80 | head -c 80)"; return 1
}
# expected_truecolour FILE: the 256 entries of `teinvox show FILE | cat` as
# SGR 48;2 colours.
expected_truecolour() {
  "$bin" show "$1" | perl -ne 'my @f = split; my $h = $f[4]; $h =~ s/#//;
    printf "2;%d;%d;%d\n", hex(substr($h, 0, 2)), hex(substr($h, 2, 2)), hex(substr($h, 4, 2))'
}
# Row N of the pane in columns 1-80.
lrow() { left80 t | sed -n "${1}p"; }
expect_lrow() { [[ "$(lrow "$1")" == "$2" ]] || fail "row $1 is '$(lrow "$1")', expected '$2'"; }
wait_lrow() {
  for _ in $(seq 200); do [[ "$(lrow "$1")" == "$2" ]] && return 0; sleep 0.05; done
  fail "row $1 is '$(lrow "$1")', expected '$2'"; return 1
}
wait_row() {
  for _ in $(seq 200); do [[ "$(row "$1")" == "$2" ]] && return 0; sleep 0.05; done
  fail "row $1 is '$(row "$1")', expected '$2'"; return 1
}
raw_size() { stat -c %s "$1/raw" 2>/dev/null || echo 0; }

# The feu session on a pane of 130x30 in 24-bit colour and on one of 80x25:
# the same columns 1-80 and cursor at every step; the panel's layout after the
# count, the entries decided after each colour, the whole palette after the
# last one, equal entry for entry to `teinvox show` of the file written; a key
# typed at the end of an answer costs the same bytes on both panes.
start feu 130 30 COLORTERM=truecolor
narrow
if wait_both "$question"; then
  same_as_narrow "the first screen"
  [[ -z "$(right_of_80)" ]] || fail "a panel before the count: $(right_of_80 | head -c 60)"
  both_line 3
  wait_both "couleur n° 1 ?"
  same_as_narrow "after the count"
  wait_known 2  # entries 0 and 255, black and white from the start
  [[ "$(row 1 | perl -CSD -ne 'print substr($_, 80, 9)')" == "   0   ::" ]] || fail "row 1 of the panel: '$(row 1)'"
  row 18 | grep -q "0/3 couleurs" || fail "the panel's count: '$(row 18)'"
  [[ "$(row 9 | perl -CSD -ne 'print substr($_, 80)')" == " 128 ::$(printf '.%.0s' $(seq 30))" ]] ||
    fail "row 9 of the panel: '$(row 9)'"
  for step in "4 2" "1 130" "6 256"; do
    both_line "${step% *}"
    wait_known "${step#* }"
    same_as_narrow "after colour ${step% *}"
  done
  wait_both "Source dans laquelle"
  panel_entries >"$work/feu.panel"
  before_t=$(raw_size "$dir") before_n=$(raw_size "$ndir")
  both -l f
  wait_lrow 8 "Source dans laquelle sera sauvée votre palette ? f"
  sleep 0.3
  cost_t=$(($(raw_size "$dir") - before_t)) cost_n=$(($(raw_size "$ndir") - before_n))
  echo "typing cost at the end of an answer: $cost_t bytes with the panel, $cost_n on 80x25"
  ((cost_t == cost_n)) || fail "a typed key costs $cost_t bytes with the panel, $cost_n without"
  both -l eu
  both Enter
  wait_end
  same_as_narrow "at the end"
  expect_rc 0
  expect_stty_kept
  cmp -s "$dir/FEU.BAS" "$data/FEU.BAS" || fail "FEU.BAS differs"
  diff -q "$work/feu.panel" <(expected_truecolour "$dir/FEU.BAS") >/dev/null ||
    { fail "the panel differs from teinvox show"; diff "$work/feu.panel" <(expected_truecolour "$dir/FEU.BAS") | head -5; }
  wait_no_panel "after the give-back"
fi

# 30 colours, the nearest xterm 256 colours: the questions scroll the window
# with the panel beside it, the panel stays whole, and it shows what `teinvox
# show` shows for the file on the same terminal.
start thirty 130 30
narrow
if wait_both "$question"; then
  both_line 30
  for k in $(seq 30); do wait_both "couleur n° $k ?" && both_line $((k % 7 + 1)); done
  wait_both "Source dans laquelle"
  same_as_narrow "after 30 colours"
  wait_known 256
  panel_entries >"$work/thirty.panel"
  both_line trente
  wait_end
  expect_rc 0
  tm new-window -t t "'$bin' show '$dir/TRENTE.BAS'; sleep 600"
  sleep 0.5
  tm capture-pane -p -e -t t:1 >/dev/null
  shown=$(cells t:1 | perl -ne 'my ($r, $c, $ch, $bg) = split /\t/, $_, 4; chomp $bg;
    next if $r > 16 || $c % 5 != 4; print "$bg\n"')
  [[ "$shown" == "$(cat "$work/thirty.panel")" ]] ||
    { fail "the panel differs from teinvox show on the terminal"; diff <(echo "$shown") "$work/thirty.panel" | head -5; }
  [[ "$(grep -c '^5;' "$work/thirty.panel")" == 256 ]] || fail "entries not in xterm 256 colours: $(sort -u "$work/thirty.panel" | head -3)"
fi

# No panel where it is switched off, where the terminal is too narrow or
# short for it, or with standard output redirected.
for off in "never 130 30 --preview=never" "env 130 30 TEINVOX_PREVIEW=never" "narrow 116 30" "short 130 24" "stdout 130 30 >out"; do
  read -r name cols rows arg <<<"$off"
  settings="" args=""
  case $arg in TEINVOX_PREVIEW=*) settings=$arg ;; *) args=$arg ;; esac
  start "off-$name" "$cols" "$rows" "$settings" "$args"
  if [[ $name == stdout ]]; then
    for _ in $(seq 100); do grep -q "Combien" "$dir/out" 2>/dev/null && break; sleep 0.05; done
  else
    wait_for "$question"
  fi
  type_line 2; sleep 0.2; type_line 4; sleep 0.2; type_line 1; sleep 0.3
  wait_no_panel "$name"
  grep -qa $'\e\\[48;' "$dir/raw" && fail "$name: panel colours sent to the terminal"
  type_line feu
  wait_end
  expect_rc 0
done

# Resizes: the panel comes when the pane is made wide enough, goes when it is
# made narrower, comes back; a stop with the screen cleared meanwhile and a
# continue draw it again; the give-back leaves none of it.
start resize 80 25
if wait_for "$question"; then
  type_line 3
  wait_for "couleur n° 1 ?"
  type_line 4
  wait_for "couleur n° 2 ?"
  [[ -z "$(right_of_80)" ]] || fail "a panel on 80 columns"
  tm resize-window -t t -x 130 -y 30
  wait_known 2
  row 18 | grep -q "1/3 couleurs" || fail "the panel's count after the resize: '$(row 18)'"
  expect_lrow 5 "couleur n° 2 ?"
  wait_cursor_at() { for _ in $(seq 100); do [[ "$(cursor)" == "$(($1 - 1)) $(($2 - 1))" ]] && return 0; sleep 0.05; done; fail "cursor at $(cursor), expected row $1 column $2"; }
  wait_cursor_at 5 16
  tm resize-window -t t -x 100 -y 30
  wait_no_panel "made narrower"
  expect_row 5 "couleur n° 2 ?"
  tm resize-window -t t -x 130 -y 30
  wait_known 2
  type_line 1
  wait_known 130
  kill -TSTP "$(cat "$dir/pid")"
  sleep 0.3
  printf '\033[H\033[2J' >"$(tm display -p -t t '#{pane_tty}')"
  kill -CONT "$(cat "$dir/pid")"
  wait_known 130
  expect_lrow 5 "couleur n° 2 ? 1"
  wait_cursor_at 6 16
  type_line 6
  wait_known 256
  wait_for "Source dans laquelle" && type_line feu
  wait_end
  expect_rc 0
  expect_stty_kept
  wait_no_panel "after the give-back"
  cmp -s "$dir/FEU.BAS" "$data/FEU.BAS" || fail "FEU.BAS differs"
fi

# Smaller than 80x24 during the run: the notice of the size instead of a cut
# screen; the keys typed meanwhile are taken; large enough again, the whole
# screen as the run now stands, then the panel where there is room.
start small 80 25
if wait_for "$question"; then
  tm send-keys -t t -l 3
  tm resize-window -t t -x 70 -y 20
  wait_row 1 "teinvox: 70×20 cells, needs 80×24"
  [[ -z "$(screen | sed -n '2,$p' | tr -d ' \n')" ]] || fail "more than the notice: $(screen | tr -s ' \n' ' ')"
  tm send-keys -t t Enter
  sleep 0.3
  type_line 4
  sleep 0.3
  wait_row 1 "teinvox: 70×20 cells, needs 80×24"
  tm resize-window -t t -x 79 -y 30
  wait_row 1 "teinvox: 79×30 cells, needs 80×24"
  tm resize-window -t t -x 80 -y 24
  wait_row 1 "$names"
  expect_row 4 "couleur n° 1 ? 4"
  expect_row 5 "couleur n° 2 ?"
  tm resize-window -t t -x 130 -y 30
  wait_known 2
  expect_lrow 5 "couleur n° 2 ?"
  type_line 1
  wait_for "couleur n° 3 ?" && type_line 6
  wait_for "Source dans laquelle" && type_line feu
  wait_end
  expect_rc 0
  expect_stty_kept
  cmp -s "$dir/FEU.BAS" "$data/FEU.BAS" || fail "FEU.BAS differs"
fi

# The run ending while the notice is shown: the terminal is given back.
start small-end 80 25
if wait_for "$question"; then
  tm resize-window -t t -x 60 -y 20
  wait_row 1 "teinvox: 60×20 cells, needs 80×24"
  kill -TERM "$(cat "$dir/pid")"
  wait_end
  expect_rc 143
  expect_stty_kept
  [[ "$(tm display -p -t t '#{cursor_flag}')" == 1 ]] || fail "the cursor is left hidden"
fi

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "all panel and size cases pass"
