#!/usr/bin/env bash
# More runs of the real binary in real terminals (tmux panes): terminal sizes
# and resizes, redirected streams with the terminal present, the pause and
# printer keys, typed characters and keys, hang-up, termination and job
# control, and the terminal as it is handed back after each way out.
set -uo pipefail
bin=$(realpath "${1:?usage: terminal_more.sh path/to/teinvox}")
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(mktemp -d)
sock_prefix="teinvox-e2e-more-$$"
source "$(dirname "$0")/lib/tmux_case.sh"

# start NAME COLUMNS ROWS [REDIRECTIONS]: a fresh directory and a pane of that
# size running the program. The pane's shell notes the terminal settings
# before and after, the exit code and the pid; every byte the program sends
# to the pane is kept in raw (the program starts once the pipe is open).
start() {
  new_server "$1"
  local cols=$2 rows=$3 redir=${4:-}
  dir="$work/$case"
  rm -rf "$dir" && mkdir -p "$dir"
  tm new-session -d -x "$cols" -y "$rows" -s t \
    "cd '$dir' && while [ ! -e go ]; do sleep 0.01; done; stty -g >stty.before; sh -c 'echo \$\$ >pid; exec \"\$0\"' '$bin' $redir; echo \$? >rc; stty -g >stty.after; exec sleep 600"
  tm pipe-pane -t t -o "cat >>'$dir/raw'"
  touch "$dir/go"
}

bells() { tr -cd '\a' <"$dir/raw" | wc -c; }
raw_size() { stat -c %s "$dir/raw" 2>/dev/null || echo 0; }

# wait_row N TEXT: until row N reads TEXT (after a redraw, for example).
wait_row() {
  for _ in $(seq 200); do [[ "$(row "$1")" == "$2" ]] && return 0; sleep 0.05; done
  fail "row $1 is '$(row "$1")', expected '$2'"; show; return 1
}
# wait_cursor ROW COL (1-based)
wait_cursor() {
  for _ in $(seq 100); do [[ "$(cursor)" == "$(($1 - 1)) $(($2 - 1))" ]] && return 0; sleep 0.05; done
  fail "cursor at $(cursor) (0-based), expected row $1 column $2"; return 1
}
# wait_cursor_hidden: until the pane's cursor is hidden (an answer taken and
# the run held or going on).
wait_cursor_hidden() {
  for _ in $(seq 200); do [[ "$(tm display -p -t t '#{cursor_flag}')" == 0 ]] && return 0; sleep 0.05; done
  fail "the cursor was never hidden"; show; return 1
}
wait_file() {  # wait_file FILE TEXT: until the file holds the text
  for _ in $(seq 200); do grep -qaF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
  fail "$(basename "$1") never held '$2'"; return 1
}
# wait_raw_since OFFSET BYTES: until the program sent the bytes after OFFSET.
wait_raw_since() {
  for _ in $(seq 100); do tail -c +"$(($1 + 1))" "$dir/raw" | grep -qaF -- "$2" && return 0; sleep 0.05; done
  fail "the terminal was never sent $(printf '%q' "$2")"; return 1
}
wait_bells() {  # wait_bells N: until N bells have been sent in all
  for _ in $(seq 100); do (($(bells) >= $1)) && return 0; sleep 0.05; done
  fail "$(bells) bell(s), expected $1"; return 1
}
expect_same_file() {  # expect_same_file GOT WANTED
  [[ -f "$1" ]] || { fail "no $(basename "$1") (files: $(ls "$(dirname "$1")"))"; return; }
  cmp -s "$1" "$2" || fail "$(basename "$1") differs from $(basename "$2")"
}
# The last bytes the program sent show the cursor again (after its last
# hiding), reset the colours and the cursor shape; the pane shows the cursor.
expect_given_back() {
  local why=""
  for _ in $(seq 40); do
    why=$(perl -0777 -ne '
      my $hide = rindex($_, "\e[?25l"), $show = rindex($_, "\e[?25h");
      if ($show < 0 || $show < $hide) { print "cursor left hidden"; exit }
      my @sgr = /\e\[([0-9;]*)m/g;
      if (!@sgr || $sgr[-1] ne "0") { print "colours not reset"; exit }
      my @shape = /\e\[([0-9]) q/g;
      if (@shape && $shape[-1] ne "0") { print "cursor shape not reset" }
    ' "$dir/raw")
    [[ -z "$why" ]] && break
    sleep 0.05
  done
  [[ -z "$why" ]] || fail "terminal not given back: $why (last bytes: $(tail -c 40 "$dir/raw" | od -An -c | tr -s ' \n' ' '))"
  [[ "$(tm display -p -t t '#{cursor_flag}')" == 1 ]] || fail "the pane's cursor is hidden after the run"
}

source="Source dans laquelle sera sauvée votre palette ?"
closing="votre source a été enregistrée dans feu.bas"
fkeys="1       2       3       4       5       6       7       8       9       10"
explained="Ceci est un assistant de création de palettes personnalisées."

# answer_colours: 4, 1 and 6 to the three colour questions, then feu.
answer_colours() {
  wait_for "couleur n° 1 ?" && type_line 4
  wait_for "couleur n° 2 ?" && type_line 1
  wait_for "couleur n° 3 ?" && type_line 6
  wait_for "$source" && type_line feu
}

# 24 rows: everything but row 25 is drawn and the dialogue works; refused
# counts scroll the text window at the terminal's bottom row.
start rows24 80 24
if wait_for "$question"; then
  expect_row 14 "$question"
  expect_cursor 14 42
  tm send-keys -t t C-t  # the function-key row goes to row 25, which is not there
  for i in 1 2 3 4 5 6; do type_line 1; wait_for "entre 2 et 254"; done
  wait_row 24 "$question"
  expect_row 23 "entre 2 et 254 couleurs"
  expect_cursor 24 42
  type_line 3
  answer_colours
  wait_end
  expect_row 11 "$closing"
  [[ "$(screen | wc -l)" == 24 ]] || fail "the pane has $(screen | wc -l) rows"
  expect_rc 0
  expect_stty_kept
  expect_given_back
  expect_same_file "$dir/FEU.BAS" "$data/FEU.BAS"
fi

# Smaller than 80 by 24: the run is refused at start-up with exit code 255, the
# message readable where the terminal's cursor stood and the cursor after it;
# once the terminal is back, standard error tells the size.
for size in "79 24" "80 23"; do
  start "small-${size/ /x}" $size "2>err"
  if wait_end; then
    expect_rc 255
    expect_stty_kept
    expect_given_back
    msg=$(screen | grep -n "Erreur durant" | head -1)
    [[ "${msg#*:}" == "Erreur durant l'initialisation de l'exécution" ]] ||
      { fail "refusal shown as '${msg#*:}'"; show; }
    [[ -n "$msg" ]] && expect_cursor $((${msg%%:*} + 1)) 1
    want="teinvox: the terminal has ${size/ /×} cells; it needs at least 80×24"
    [[ "$(cat "$dir/err")" == "$want" ]] || fail "standard error: '$(cat "$dir/err")', expected '$want'"
  fi
done

# Much smaller: the refusal is written whole below what the terminal showed
# (which stays), wrapped by the terminal rather than cut at its width.
new_server small-narrow
dir="$work/$case"
mkdir -p "$dir"
tm new-session -d -x 30 -y 8 -s t \
  "cd '$dir' && echo shown-before; stty -g >stty.before; '$bin' 2>err; echo \$? >rc; stty -g >stty.after; exec sleep 600"
if wait_end; then
  expect_rc 255
  expect_stty_kept
  expect_row 1 "shown-before"
  joined=$(tm capture-pane -p -J -t t | sed -n 3p)
  [[ "$joined" == "Erreur durant l'initialisation de l'exécution" ]] || { fail "refusal shown as '$joined'"; show; }
  want="teinvox: the terminal has 30×8 cells; it needs at least 80×24"
  [[ "$(cat "$dir/err")" == "$want" ]] || fail "standard error: '$(cat "$dir/err")', expected '$want'"
fi

# Ctrl-Z is a character of the answer, not a stop: the run goes on. At the
# end the rows below the last one written are in the terminal's own default
# colours (no black box on a light theme), the text above keeps its own.
start ctrl-z 80 25
if wait_for "$question"; then
  tm send-keys -t t C-z
  wait_row 14 "$question →"
  [[ "$(cut -d' ' -f3 "/proc/$(cat "$dir/pid")/stat")" == T ]] && fail "Ctrl-Z stopped the program"
  tm send-keys -t t BSpace
  wait_row 14 "$question"
  type_line 3
  answer_colours
  wait_end
  expect_rc 0
  expect_same_file "$dir/FEU.BAS" "$data/FEU.BAS"
  # -N keeps the blanks drawn in a colour; cleared cells are not kept.
  cells=$(tm capture-pane -e -N -p -t t | sed 's/\x1b\[[0-9;]*m//g')
  last=$(printf '%s\n' "$cells" | grep -n "enregistr" | cut -d: -f1)
  row_len=$(printf '%s\n' "$cells" | sed -n "${last}p" | wc -m)
  ((row_len == 81)) || fail "the closing row keeps $((row_len - 1)) coloured cells, expected 80"
  below=$(printf '%s\n' "$cells" | sed -n "$((last + 1)),\$p" | tr -d '\n')
  [[ -z "$below" ]] || fail "rows below the last one keep $(printf '%s' "$below" | wc -m) coloured blanks"
fi

# Larger than 80 by 25: the model drawn at the top left; resizes while the
# question waits (larger, smaller, back) redraw it whole with the cursor;
# smaller than 80 by 24 the terminal shows a notice of its size instead.
start large 100 30
if wait_for "$question"; then
  expect_row 1 "                          ***//Chromalvenstrix\\\\***"
  expect_row 5 "$explained"
  expect_row 14 "$question"
  expect_cursor 14 42
  tm send-keys -t t C-t
  wait_row 25 "$fkeys"
  [[ -z "$(screen | sed -n '26,30p' | tr -d ' \n')" ]] || fail "rows 26 to 30 are not blank"
  tm send-keys -t t -l 2
  wait_row 14 "$question 2"
  tm resize-window -t t -x 60 -y 20
  wait_row 1 "teinvox: 60×20 cells, needs 80×24"
  [[ -z "$(screen | sed -n '2,20p' | tr -d ' \n')" ]] || fail "the notice is not alone: $(screen | sed -n '2,20p' | tr -s ' \n' ' ')"
  tm resize-window -t t -x 80 -y 24
  wait_row 5 "$explained"
  expect_row 14 "$question 2"
  wait_cursor 14 43
  tm resize-window -t t -x 120 -y 40
  wait_row 25 "$fkeys"
  expect_row 5 "$explained"
  expect_row 14 "$question 2"
  wait_cursor 14 43
  tm send-keys -t t Enter
  wait_for "$names"
  expect_row 25 "$fkeys"  # the cleared screen keeps the function-key row
  wait_for "couleur n° 1 ?" && type_line 1
  wait_for "couleur n° 2 ?" && type_line 2
  wait_for "$source" && type_line feu
  wait_end
  expect_rc 0
  expect_stty_kept
  expect_given_back
fi

# Standard output to a file, the terminal still there: the transcript is the
# one of a redirected run and the typing (with its edits) is echoed on the
# terminal only.
start out 80 25 ">out"
if wait_file "$dir/out" "$question"; then
  tm send-keys -t t -l 4
  tm send-keys -t t BSpace
  tm send-keys -t t -l 3
  wait_row 2 "                              3"  # echoed where the cursor stood
  tm send-keys -t t Enter
  wait_file "$dir/out" "couleur n"
  for a in 4 1 6; do type_line $a; wait_file "$dir/out" "? $a"; done
  wait_file "$dir/out" "Source dans"
  tm send-keys -t t -l fuu
  tm send-keys -t t Home Right IC
  tm send-keys -t t -l e
  tm send-keys -t t End BSpace Enter
  wait_end
  expect_rc 0
  expect_stty_kept
  expect_given_back
  expect_same_file "$dir/out" "$data/typical.transcript"
  expect_same_file "$dir/FEU.BAS" "$data/FEU.BAS"
  # the answers echoed from the top of the cleared screen
  for r in "1 4" "2 1" "3 6" "4 feu"; do expect_row ${r% *} "${r#* }"; done
fi

# Both streams redirected (answers from a file, the transcript to a file) in
# a terminal: nothing of the run is shown there, so the terminal is left as it
# was: not a byte sent to it, its modes unchanged, the shell's next line
# where it would be after any command.
start batch 80 25 "<'$data/typical.answers' >out"
if wait_end; then
  expect_rc 0
  expect_stty_kept
  expect_same_file "$dir/out" "$data/typical.transcript"
  expect_same_file "$dir/FEU.BAS" "$data/FEU.BAS"
  [[ $(raw_size) == 0 ]] || fail "$(raw_size) bytes sent to the terminal: $(head -c 60 "$dir/raw" | od -An -c | head -2)"
  expect_cursor 1 1
fi

# Standard input from a pipe that is slow to come, the screen on the
# terminal: no answer is typed there, so Ctrl-C is the terminal's interrupt,
# the break: "*Rupture*", exit code 130, no key wait.
new_server in-ctrl-c
dir="$work/$case"
mkdir -p "$dir" && mkfifo "$dir/answers"
tm new-session -d -x 80 -y 25 -s t \
  "cd '$dir' && stty -g >stty.before; '$bin' <answers; echo \$? >rc; stty -g >stty.after; exec sleep 600"
exec 7<>"$dir/answers"  # a writer that sends nothing: the program's read waits
if wait_for "$question"; then
  tm send-keys -t t C-c
  if wait_end; then
    expect_rc 130
    expect_stty_kept
    expect_row 14 "$question *Rupture*"
  fi
fi
exec 7>&-

# Standard input from a file, standard output the terminal: everything is
# drawn on the screen and nothing waits for a key, not even after an error.
start in 80 25 "<'$data/typical.answers'"
if wait_end; then
  expect_row 6 "couleur n° 3 ? 6"
  expect_row 8 "$source feu"
  expect_row 11 "$closing"
  expect_cursor 12 1
  expect_rc 0
  expect_stty_kept
  expect_given_back
  expect_same_file "$dir/FEU.BAS" "$data/FEU.BAS"
fi
printf '3\n4\n' >"$work/short.answers"
start in-short 80 25 "<'$work/short.answers'"
if wait_end; then
  wait_for "Entrée hors des limites du fichier"
  screen | grep -q "Appuyez sur une touche" && fail "a key wait with standard input redirected"
  expect_rc 62
  expect_stty_kept
  expect_given_back
fi

# The program listed on the screen device (the file name scrn:, 254 colours,
# answers from a file): the listing comes far faster than frames are drawn,
# and when the run ends the pane shows its last lines and the closing line,
# exactly as if every line had been drawn, with no scrolling region left. The
# pane is sent far fewer bytes than drawing every line takes.
{ echo 254; for k in $(seq 1 254); do echo $(((k % 7) + 1)); done; echo scrn:; } >"$work/scrn.answers"
mkdir -p "$work/scrn-file"
{ echo 254; for k in $(seq 1 254); do echo $(((k % 7) + 1)); done; echo listing; } >"$work/file.answers"
(cd "$work/scrn-file" && "$bin" <"$work/file.answers" >/dev/null) || fail "the redirected 254-colour run failed"
start scrn 80 25 "<'$work/scrn.answers'"
if wait_end; then
  expect_rc 0
  expect_stty_kept
  expect_given_back
  {
    tail -n 21 "$work/scrn-file/LISTING.BAS" | tr -d '\r' | sed 's/ *$//'
    echo
    echo "votre source a été enregistrée dans scrn:.bas"
  } >"$work/scrn.expected"
  screen | head -23 >"$work/scrn.got"
  cmp -s "$work/scrn.expected" "$work/scrn.got" || { fail "screen after the listing"; diff "$work/scrn.expected" "$work/scrn.got"; }
  [[ "$(screen | tail -n +24 | tr -d ' \n')" == "" ]] || fail "rows 24-25 not blank: $(screen | tail -n +24)"
  [[ "$(tm display -p -t t '#{scroll_region_upper} #{scroll_region_lower}')" == "0 24" ]] || fail "a scrolling region is left"
  listing=$(stat -c %s "$work/scrn-file/LISTING.BAS")
  (($(raw_size) < 2 * listing)) || fail "$(raw_size) bytes sent for a listing of $listing"
fi

# The pause (Ctrl-Delete): in the editor the resuming key is not typed; after
# Enter the run is held before the next statement until a key, which is not
# typed either; Ctrl+Break (SIGINT) while paused only ends the pause.
start pause 80 25
if wait_for "$question"; then
  tm send-keys -t t -l 1
  tm send-keys -t t C-DC
  tm send-keys -t t -l x
  tm send-keys -t t -l 3
  wait_row 14 "$question 13"
  tm send-keys -t t BSpace BSpace
  tm send-keys -t t -l 3
  tm send-keys -t t Enter C-DC
  wait_cursor_hidden  # the answer is taken
  sleep 0.3
  screen | grep -qF "$names" && fail "the run went on while paused"
  expect_row 14 "$question 3"
  tm send-keys -t t -l y
  wait_for "couleur n° 1 ?"
  wait_cursor 4 16  # the resuming key is not in the answer
  tm send-keys -t t -l 4
  tm send-keys -t t Enter C-DC
  wait_cursor_hidden
  sleep 0.3
  screen | grep -qF "couleur n° 2" && fail "the run went on while paused"
  kill -INT "$(cat "$dir/pid")"
  wait_for "couleur n° 2 ?"
  screen | grep -qF "*Rupture*" && fail "SIGINT while paused broke the run"
  type_line 1
  wait_for "couleur n° 3 ?" && type_line 6
  wait_for "$source" && type_line feu
  wait_end
  expect_rc 0
  expect_stty_kept
  expect_same_file "$dir/FEU.BAS" "$data/FEU.BAS"
fi

# Typed characters and keys: UTF-8 letters of code page 850 are taken; €, a
# CJK character and Alt with a letter ring the bell; F1 and F12 do nothing;
# Up rings; Home and End move; Insert makes the cursor a block and a cursor
# key an underline again; Esc alone erases the line; the printer echo key
# without a printer changes nothing.
start keys 80 25
if wait_for "$question"; then
  type_line 3
  wait_for "couleur n° 1 ?" && type_line 4
  wait_for "couleur n° 2 ?" && type_line 1
  wait_for "couleur n° 3 ?" && type_line 6
  wait_for "$source"
  tm send-keys -t t -l 'éüß'
  wait_row 8 "$source éüß"
  expect_cursor 8 53
  b=$(bells)
  tm send-keys -t t -l '€'
  tm send-keys -t t -l '中'
  tm send-keys -t t M-a
  wait_bells $((b + 3))
  tm send-keys -t t F1 F12
  tm send-keys -t t -l x
  wait_row 8 "$source éüßx"
  [[ "$(bells)" == $((b + 3)) ]] || fail "F1 or F12 rang the bell"
  tm send-keys -t t Up
  wait_bells $((b + 4))
  tm send-keys -t t Home
  wait_cursor 8 50
  tm send-keys -t t End
  wait_cursor 8 54
  at=$(raw_size)
  tm send-keys -t t IC
  wait_raw_since "$at" $'\e[1 q'
  at=$(raw_size)
  tm send-keys -t t Left
  wait_raw_since "$at" $'\e[3 q'
  tm send-keys -t t Home IC
  tm send-keys -t t -l a
  wait_row 8 "$source aéüßx"
  tm send-keys -t t Escape
  wait_row 8 "$source"
  expect_cursor 8 50
  if [[ ! -e /dev/lp0 ]]; then
    tm send-keys -t t C-IC
    tm send-keys -t t -l f
    tm send-keys -t t C-IC
    wait_row 8 "$source f"
  fi
  tm send-keys -t t -l eu
  tm send-keys -t t Enter
  wait_end
  expect_row 11 "$closing"
  expect_rc 0
  expect_stty_kept
  expect_given_back
  expect_same_file "$dir/FEU.BAS" "$data/FEU.BAS"
fi

# kill -HUP while the run is held (cursor hidden) and the terminal is still
# there: code 129, and the terminal is given back with its cursor shown.
start hup 80 25
if wait_for "$question"; then
  tm send-keys -t t -l 5
  tm send-keys -t t Enter C-DC
  wait_cursor_hidden
  sleep 0.2
  kill -HUP "$(cat "$dir/pid")"
  wait_end
  expect_rc 129
  expect_stty_kept
  expect_given_back
fi

# Ctrl-C in a colour answer: the key wait, a key, code 130, the terminal back.
start ctrl-c 80 25
if wait_for "$question"; then
  type_line 2
  wait_for "couleur n° 1 ?"
  tm send-keys -t t -l 7
  tm send-keys -t t C-c
  wait_for "Appuyez sur une touche"
  expect_row 4 "couleur n° 1 ? 7*Rupture*"
  end_key_wait
  expect_rc 130
  expect_stty_kept
  expect_given_back
fi

# SIGTERM during the key wait after an error: code 143 at once, settings kept.
start term 80 25
if wait_for "$question"; then
  type_line 2
  wait_for "couleur n° 1 ?" && type_line 1
  wait_for "couleur n° 2 ?" && type_line 2
  wait_for "$source" && type_line "a:feu"
  wait_for "Appuyez sur une touche"
  kill -TERM "$(cat "$dir/pid")"
  wait_end
  expect_rc 143
  expect_stty_kept
  expect_given_back
fi

# Job control in an interactive shell: the program's process group is stopped
# (as by the terminal's suspend key; the program's own Ctrl-Z is a character),
# the shell has the terminal in its own settings, and fg brings back the raw
# mode and the whole screen; the run then goes on to its end. (The settings
# after are noted inside the stopped job: the shell goes on with its list.)
new_server jobs
if command -v bash >/dev/null; then
  dir="$work/$case"
  mkdir -p "$dir"
  tm new-session -d -x 80 -y 25 -s t "cd '$dir' && HISTFILE=/dev/null PS1='$ ' exec bash --norc --noprofile -i"
  tm send-keys -t t -l "stty -g >stty.before; (sh -c 'echo \$\$ >pid; exec \"\$0\"' '$bin'; echo \$? >rc; stty -g >stty.after)"
  tm send-keys -t t Enter
  if wait_for "$question"; then
    tm send-keys -t t -l 2
    wait_row 14 "$question 2"
    kill -TSTP -- "-$(cut -d' ' -f5 "/proc/$(cat "$dir/pid")/stat")"
    wait_for "Stopped"
    tm send-keys -t t -l "stty -g >stty.stopped"
    tm send-keys -t t Enter
    for _ in $(seq 100); do [[ -s "$dir/stty.stopped" ]] && break; sleep 0.05; done
    cmp -s "$dir/stty.before" "$dir/stty.stopped" || fail "the shell does not have its settings while the program is stopped"
    tm send-keys -t t -l fg
    tm send-keys -t t Enter
    wait_row 1 "                          ***//Chromalvenstrix\\\\***"
    wait_row 16 ""
    [[ -z "$(screen | sed -n '15,25p' | tr -d ' \n')" ]] || { fail "the shell's lines are still on the screen"; show; }
    expect_row 14 "$question 2"
    wait_cursor 14 43
    tm send-keys -t t Enter
    wait_for "couleur n° 1 ?" && type_line 1
    wait_for "couleur n° 2 ?" && type_line 2
    wait_for "$source" && type_line feu
    wait_end
    expect_rc 0
    expect_stty_kept
  fi
fi

# The terminal hangs up (the pane is killed) while the program is written: code
# 129, and the file is closed holding whole lines only, the first part of the
# complete program. The file writes are slowed by a small preloaded shim. It
# works in the sanitizer build too: the address sanitizer's own write passes
# the call on to the next definition, the shim's; a runtime linked as a shared
# library (gcc's) must come first in the preload list, so it is put there.
new_server hangup
shim_src="$work/slow_write.c"
cat >"$shim_src" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
/* Each write to a regular file takes 20 ms more. */
ssize_t write(int fd, const void* bytes, size_t n) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    struct timespec pause = {0, 20000000};
    nanosleep(&pause, 0);
  }
  return real(fd, bytes, n);
}
EOF
cc=$(command -v cc || command -v gcc || true)
if [[ -n "$cc" ]] && "$cc" -shared -fPIC -o "$work/slow_write.so" "$shim_src" -ldl 2>/dev/null; then
  preload=$work/slow_write.so
  # A statically linked program ignores LD_PRELOAD: its shared-library twin.
  pbin=${TEINVOX_PRELOADABLE_BINARY:-$bin}
  asan_runtime=$(ldd "$pbin" 2>/dev/null | awk '/libasan/ {print $3}')
  [[ -n $asan_runtime ]] && preload=$asan_runtime:$preload
  dir="$work/$case"
  mkdir -p "$dir/full"
  { echo 254; for i in $(seq 254); do echo $((i % 7 + 1)); done; echo big; } >"$dir/answers"
  (cd "$dir/full" && "$bin" <"$dir/answers" >/dev/null) || fail "the redirected 254-colour run failed"
  # The pane's shell dies with the hang-up; the one between keeps the code.
  cat >"$dir/run.sh" <<EOF
trap : HUP  # the shell lives on to note the code; the program gets the hang-up
LD_PRELOAD='$preload' '$pbin' <answers
echo \$? >rc
EOF
  tm new-session -d -x 80 -y 25 -s t "sleep 600"
  tm new-window -t t "cd '$dir' && sh ./run.sh; true"
  for _ in $(seq 400); do (($(stat -c %s "$dir/BIG.BAS" 2>/dev/null || echo 0) >= 2048)) && break; sleep 0.05; done
  (($(stat -c %s "$dir/BIG.BAS" 2>/dev/null || echo 0) >= 2048)) ||
    { fail "BIG.BAS not being written (files: $(ls "$dir"))"; tm capture-pane -p -t t:1 | tail -5 | sed 's/^/    | /'; }
  tm kill-pane -t t:1
  for _ in $(seq 200); do [[ -s "$dir/rc" ]] && break; sleep 0.05; done
  expect_rc 129
  full="$dir/full/BIG.BAS" got="$dir/BIG.BAS"
  size=$(stat -c %s "$got" 2>/dev/null || echo 0)
  if ((size < 2048 || size >= $(stat -c %s "$full"))); then
    fail "BIG.BAS has $size bytes: the hang-up did not come while it was written"
  else
    cmp -s "$got" <(head -c "$size" "$full") || fail "BIG.BAS is not the first part of the program"
    [[ "$(tail -c 2 "$got" | od -An -tx1 | tr -d ' ')" == 0d0a ]] || fail "BIG.BAS ends inside a line"
  fi
else
  echo "skipped [$case]: no C compiler for the slow-write shim"
fi

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "all further terminal cases pass"
