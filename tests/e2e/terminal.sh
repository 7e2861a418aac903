#!/usr/bin/env bash
# Runs the real binary in a real terminal (a tmux pane of 80 by 25), types
# with send-keys and reads the screen back with capture-pane.
set -uo pipefail
bin=$(realpath "${1:?usage: terminal.sh path/to/teinvox}")
work=$(mktemp -d)
sock_prefix="teinvox-e2e-$$"
source "$(dirname "$0")/lib/tmux_case.sh"

# start NAME: a fresh directory and pane running the program; the pane's shell
# notes the terminal settings before and after, the exit code and the pid.
start() {
  new_server "$1"
  rm -rf "$work/$case" && mkdir -p "$work/$case"
  dir="$work/$case"
  tm new-session -d -x 80 -y 25 -s t \
    "cd '$dir' && stty -g >stty.before; sh -c 'echo \$\$ >pid; exec \"$bin\"'; echo \$? >rc; stty -g >stty.after; exec sleep 600"
}

digits="                        1     2     3      4      5     6        7"

# The typical run, with editing keys in the file name.
start typical
if wait_for "$question"; then
  expect_row 1 "                          ***//Chromalvenstrix\\\\***"
  expect_row 2 "                              Par Brenvaldorium"
  tm capture-pane -p -e -t t | sed -n 2p | grep -q $'\e\\[32mPar Brenvaldorium' || fail "credit not in green: $(tm capture-pane -p -e -t t | sed -n 2p | od -c | head -3)"
  expect_row 5 "Ceci est un assistant de création de palettes personnalisées."
  expect_row 13 ""
  expect_row 14 "$question"
  expect_cursor 14 42
  type_line 3
  wait_for "$names"
  expect_row 1 "$names"
  expect_row 2 "$digits"
  expect_row 4 "couleur n° 1 ?"
  expect_cursor 4 16
  type_line 4; wait_for "couleur n° 2 ?"
  type_line 1; wait_for "couleur n° 3 ?"
  type_line 6; wait_for "Source dans laquelle"
  tm send-keys -t t -l fuu
  tm send-keys -t t Home Right IC
  tm send-keys -t t -l e
  tm send-keys -t t End BSpace Enter
  wait_end
  expect_row 6 "couleur n° 3 ? 6"
  expect_row 7 ""
  expect_row 8 "Source dans laquelle sera sauvée votre palette ? feu"
  expect_row 9 "création de la source..."
  expect_row 10 ""
  expect_row 11 "votre source a été enregistrée dans feu.bas"
  expect_cursor 12 1
  expect_rc 0
  expect_stty_kept
  [[ -f "$dir/FEU.BAS" ]] || fail "no FEU.BAS (files: $(ls "$dir"))"
  cmp -s "$dir/FEU.BAS" "$(dirname "$0")/data/FEU.BAS" || fail "FEU.BAS differs"
fi

# A refused count: the message, then the question again on the next row.
start refused
if wait_for "$question"; then
  type_line 1
  wait_for "entre 2 et 254"
  expect_row 14 "$question 1"
  expect_row 15 "entre 2 et 254 couleurs"
  expect_row 16 "$question"
  expect_cursor 16 42
  type_line abc
  wait_for "Recommencer"
  expect_row 17 ""
  expect_row 18 "Recommencer depuis le début"
  expect_row 19 "$question"
fi

# Ctrl-C while typing the count: *Rupture* after the typed text, the key wait
# on the next rows, a key ends the run with code 130 and the settings kept.
start ctrl_c
if wait_for "$question"; then
  tm send-keys -t t -l 12
  tm send-keys -t t C-c
  wait_for "Appuyez sur une touche"
  expect_row 14 "$question 12*Rupture*"
  expect_row 15 "Appuyez sur une touche pour retourner au système"
  sleep 0.3
  [[ -s "$dir/rc" ]] && fail "the run ended before a key"
  end_key_wait
  expect_rc 130
  expect_stty_kept
fi

# SIGINT is Ctrl+Break: the same end.
start sigint
if wait_for "$question"; then
  kill -INT "$(cat "$dir/pid")"
  wait_for "Appuyez sur une touche"
  expect_row 14 "$question *Rupture*"
  expect_row 15 "Appuyez sur une touche pour retourner au système"
  end_key_wait
  expect_rc 130
  expect_stty_kept
fi

# SIGTERM ends the run at once, without the key wait: 128 + 15.
start sigterm
if wait_for "$question"; then
  tm send-keys -t t -l 7
  sleep 0.2
  kill -TERM "$(cat "$dir/pid")"
  wait_end
  expect_rc 143
  expect_stty_kept
fi

# 30 colours scroll the text window; row 25, the function-key row (Ctrl-T),
# stays as it is while rows 1 to 24 move up under it (rows 1 to 24 are the
# terminal's scrolling region meanwhile). At the end no region is left: the
# shell's lines scroll the whole pane.
start scroll
if wait_for "$question"; then
  keys="1       2       3       4       5       6       7       8       9       10"
  tm send-keys -t t C-t
  wait_for "$keys"
  type_line 30
  wait_for "couleur n° 1 ?"
  for k in $(seq 1 30); do
    wait_for "couleur n° $k ?" || break
    type_line $(((k % 7) + 1))
  done
  if wait_for "Source dans laquelle"; then
    {
      for k in $(seq 9 30); do echo "couleur n° $k ? $(((k % 7) + 1))"; done
      echo
      echo "Source dans laquelle sera sauvée votre palette ?"
      echo "$keys"
    } >"$work/scroll.expected"
    screen >"$work/scroll.got"
    cmp -s "$work/scroll.expected" "$work/scroll.got" || { fail "screen after 30 colours"; diff "$work/scroll.expected" "$work/scroll.got"; }
    [[ "$(region)" == "0 23" ]] || fail "scrolling region while running: $(region)"
  fi
  tm send-keys -t t C-c
  end_key_wait
  [[ "$(region)" == "0 24" ]] || fail "scrolling region left after the end: $(region)"
fi

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "all terminal cases pass"
