#!/usr/bin/env bash
# The real binary in tmux panes under several TERM values: every byte sent
# is kept (pipe-pane) and each control sequence checked against the TERM's
# terminfo entry (tput, infocmp); keys are typed as the entry says the
# terminal sends them; on terminals without bce the rows that scroll in keep
# the screen's colours; a terminal that cannot place its cursor (dumb) gets
# the dialogue line by line; and after SIGHUP or SIGTERM the shell's prompt
# starts a clean line.
set -uo pipefail
bin=$(realpath "${1:?usage: terminal_kinds.sh path/to/teinvox}")
lib="$(cd "$(dirname "$0")/lib" && pwd)"
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(mktemp -d)
sock_prefix="teinvox-e2e-kinds-$$"
source "$lib/tmux_case.sh"
for tool in infocmp tput perl; do
  command -v "$tool" >/dev/null || { echo "$tool is needed for this test"; exit 1; }
done

# start NAME TERM [COLUMNS]: a pane of 80 (or COLUMNS) by 25 running the
# program under that TERM;
# every byte it sends is kept in raw (the program starts once the pipe is
# open). After the program the pane's shell writes the code, the settings,
# then "prompt$" where the next prompt would go.
start() {
  new_server "$1"
  dir="$work/$case"
  rm -rf "$dir" && mkdir -p "$dir"
  tm new-session -d -x "${3:-80}" -y 25 -s t \
    "cd '$dir' && while [ ! -e go ]; do sleep 0.01; done; stty -g >stty.before; env TERM='$2' sh -c 'echo \$\$ >pid; exec \"\$0\"' '$bin'; echo \$? >rc; stty -g >stty.after; printf 'prompt\$'; exec sleep 600"
  tm pipe-pane -t t -o "cat >>'$dir/raw'"
  touch "$dir/go"
}
# check_entry TERM: every sequence sent is one the entry gives.
check_entry() {
  infocmp -1 "$1" >/dev/null 2>&1 || { fail "no terminfo entry for $1"; return; }
  local out
  out=$(perl "$lib/check_sequences.pl" "$1" 25 "$dir/raw") || fail "sequences $1 lacks: $out"
}
# send_cap CAP: the key as the pane's TERM entry says the terminal sends it.
send_cap() {
  local hex
  hex=$(tput -T "$term" "$1" | od -An -tx1)
  [[ -n $hex ]] || { fail "$term has no $1"; return; }
  # shellcheck disable=SC2086
  tm send-keys -t t -H $hex
}
# expect_colours_kept: every cell of the 25 rows is light grey on black, as
# the screen model holds it after the colour answers (capture-pane -e shows
# a colour change where one is; cells never written are left out).
expect_colours_kept() {
  local got bad=""
  got=$(tm capture-pane -p -e -N -t t)
  local sgr
  sgr=$(grep -o $'\e\\[[0-9;]*m' <<<"$got" | sort -u | tr '\n' ' ')
  [[ "$sgr" == $'\e[37m \e[40m ' ]] || bad="colours $(printf '%q' "$sgr")"
  local r=0
  while IFS= read -r line; do
    r=$((r + 1))
    local plain
    plain=$(sed $'s/\e\\[[0-9;]*m//g' <<<"$line")
    ((${#plain} == 80)) || bad+=" row $r holds ${#plain} cells"
  done <<<"$got"
  ((r == 25)) || bad+=" $r rows"
  [[ -z "$bad" ]] || fail "the screen's colours after 30 colours: $bad"
}

fkeys="1       2       3       4       5       6       7       8       9       10"
colours30=$(for k in $(seq 1 30); do echo $(((k % 7) + 1)); done)
case=setup
# shellcheck disable=SC2086
(cd "$work" && "$bin" new -o ref $colours30) || fail "no reference file"

# Under each TERM: the function-key row, 30 colours (the window scrolls),
# and a file name edited with the entry's Home, Right, Insert, End, Delete
# and F1; the program sends nothing its entry lacks (on the Linux console
# no cursor shape and no scroll by n: line feeds on the region's bottom
# row). Typed once, pasted once (the scroll then comes several rows at a
# time); every cell keeps its colours: tmux fills new rows in its default
# colours, so they are painted, whatever bce the TERM's entry claims.
for term in linux screen tmux-256color xterm-256color; do
  for how in typed pasted; do
    start "$term-$how" "$term"
    wait_for "$question" || continue
    tm send-keys -t t C-t
    wait_for "$fkeys"
    if [[ $how == typed ]]; then
      type_line 30
      for k in $(seq 1 30); do
        wait_for "couleur n° $k ?" || break
        type_line $(((k % 7) + 1))
      done
    else
      tm set-buffer -b answers "$(printf '30\n%s\n' "$colours30")"
      tm paste-buffer -b answers -t t
      tm send-keys -t t Enter  # the last line's end (the shell's $() took it)
    fi
    wait_for "Source dans laquelle" || continue
    sleep 0.2
    expect_colours_kept
    tm send-keys -t t -l fuu
    send_cap khome
    send_cap kcuf1
    send_cap kich1
    tm send-keys -t t -l e
    send_cap kf1
    send_cap kend
    send_cap kdch1
    tm send-keys -t t BSpace Enter
    wait_end || continue
    expect_rc 0
    expect_stty_kept
    [[ -f "$dir/FEU.BAS" ]] || { fail "no FEU.BAS (files: $(ls "$dir"))"; continue; }
    cmp -s "$dir/FEU.BAS" "$work/REF.BAS" || fail "FEU.BAS differs from the 30-colour file"
    check_entry "$term"
    [[ $term == linux ]] && ! grep -qaF $'\e[?8c' "$dir/raw" && fail "insert mode not shown by the entry's cvvis"
  done
done
# A wide pane: the palette panel beside the dialogue where the entry has 256
# colours, in the entry's own sequences; none on the eight colours of the
# Linux console, whose columns right of 80 stay blank.
for term in tmux-256color linux; do
  start "wide-$term" "$term" 120
  wait_for "$question" || continue
  for answer in 3 4 1 6; do
    type_line "$answer"
    sleep 0.2
  done
  wait_for "Source dans laquelle" || continue
  sleep 0.2
  right=$(tm capture-pane -p -t t | cut -c81- | tr -d ' \n')
  if [[ $term == linux ]]; then
    [[ -z $right ]] || fail "a panel on the Linux console's eight colours: $right"
  else
    [[ -n $right ]] || { fail "no panel on a wide pane of 256 colours"; show; }
  fi
  type_line feu
  wait_end || continue
  expect_rc 0
  check_entry "$term"
done

# TERM=dumb: the dialogue line by line, the answers typed in the terminal's
# own line mode (shown once, on the question's row); nothing but text and
# line ends is sent.
start dumb dumb
if wait_for "$question"; then
  for answer in 3 4 1 6 feu; do
    tm send-keys -t t -l "$answer"
    tm send-keys -t t Enter
    sleep 0.1
  done
  wait_end
  expect_rc 0
  expect_stty_kept
  cmp -s "$dir/FEU.BAS" "$data/FEU.BAS" || fail "FEU.BAS differs"
  grep -qaP '[\x00-\x09\x0b\x0c\x0e-\x1f]' "$dir/raw" &&
    fail "control bytes sent to a dumb terminal: $(grep -aoP '[\x00-\x09\x0b\x0c\x0e-\x1f].{0,6}' "$dir/raw" | head -3 | cat -v | tr '\n' ' ')"
  screen | grep -qxF "$question 3" || { fail "the count's answer not on its question's row"; show; }
  screen | grep -qxF "couleur n° 3 ? 6" || { fail "a colour's answer not on its question's row"; show; }
  screen | grep -qxF "3" && fail "an answer shown twice"
  tr -d '\r' <"$dir/raw" | grep -qxF "votre source a été enregistrée dans feu.bas" || fail "the closing line not sent as text"
fi

# A clean line after the end: after SIGHUP with the terminal still open, as
# after SIGTERM, the shell's prompt starts a row of its own, below the
# question's row, in the terminal's default colours, with the cursor shown.
for sig in HUP TERM; do
  start "sig$sig" xterm-256color
  wait_for "$question" || continue
  tm send-keys -t t -l 12
  sleep 0.2
  kill -"$sig" "$(cat "$dir/pid")"
  wait_end || continue
  wait_for 'prompt$' || continue
  expect_rc $((128 + $(kill -l "$sig")))
  expect_row 14 "$question 12*Rupture*"
  # The row as capture-pane -e gives it: only default colours may be set.
  line=$(tm capture-pane -p -e -t t | sed -n 15p)
  [[ "$(sed $'s/\e\\[\\(39\\|49\\|0\\|\\)m//g' <<<"$line")" == 'prompt$' ]] ||
    fail "after SIG$sig the prompt's row is $(printf '%q' "$line")"
  [[ "$(tm display -p -t t '#{cursor_flag}')" == 1 ]] || fail "after SIG$sig the cursor is hidden"
  expect_stty_kept
done

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "all terminal kinds pass"
