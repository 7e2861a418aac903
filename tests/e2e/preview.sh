#!/usr/bin/env bash
# `teinvox show` and `teinvox export` run as a user would: through a pipe, in
# a real terminal (tmux) with 24-bit and with 256 colours, the exports as the
# README gives them, and the usage errors.
set -uo pipefail
bin=$(realpath "${1:?usage: preview.sh path/to/teinvox}")
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(mktemp -d)
sock_prefix="teinvox-e2e-preview-$$"
source "$(dirname "$0")/lib/tmux_case.sh"

# start NAME ENV...: a pane of 80x25 running `teinvox show FEU.BAS` with the
# given environment; the shell notes the terminal settings before and after
# and the exit code.
start() {
  new_server "$1"
  shift
  dir="$work/$case"
  mkdir -p "$dir" && cp "$data/FEU.BAS" "$dir/"
  tm new-session -d -x 80 -y 25 -s t \
    "cd '$dir' && stty -g >stty.before; env $* '$bin' show FEU.BAS; echo \$? >rc; stty -g >stty.after; exec sleep 600"
}
# The pane with its colours as SGR sequences.
colours() { tm capture-pane -p -e -t t; }

case=pipe
dir="$work/$case" && mkdir -p "$dir" && cd "$dir" && cp "$data/FEU.BAS" .
COLORTERM=truecolor "$bin" show FEU.BAS | cat >listing
rc=${PIPESTATUS[0]}
[[ $rc == 0 ]] || fail "exit code $rc"
[[ $(wc -l <listing) == 256 ]] || fail "$(wc -l <listing) lines, expected 256"
grep -q $'\e' listing && fail "escape sequences in the piped listing"
[[ $(sed -n 1p listing) == "0 0 0 0 #000000" ]] || fail "line 1: $(sed -n 1p listing)"
[[ $(sed -n 2p listing) == "1 63 62 0 #fffb00" ]] || fail "line 2: $(sed -n 2p listing)"
[[ $(sed -n 130p listing) == "129 62 0 0 #fb0000" ]] || fail "line 130: $(sed -n 130p listing)"
[[ $(sed -n 256p listing) == "255 63 63 63 #ffffff" ]] || fail "line 256: $(sed -n 256p listing)"

# Colour forced or refused, whatever standard output is.
case=colour
cd "$work/pipe"
for way in "--color=always" "FORCE_COLOR=1" "CLICOLOR_FORCE=1"; do
  if [[ $way == --* ]]; then "$bin" show "$way" FEU.BAS >got; else env "$way" "$bin" show FEU.BAS >got; fi
  [[ $(grep -o $'\e\[48;5;[0-9]*m' got | wc -l) == 256 ]] || fail "$way: not 256 swatches in 256 colours"
done
FORCE_COLOR=1 "$bin" show --color=never FEU.BAS >got
cmp -s got listing || fail "--color=never with FORCE_COLOR: not the plain listing"
# Into a file, not a pipe: grep -q leaves at its first match, and under
# pipefail the writer's SIGPIPE would fail the check.
"$bin" show --color=always --depth=24bit FEU.BAS >got
grep -q $'\e\[48;2;255;251;0m' got || fail "--depth=24bit: no 24-bit swatch"
COLORTERM=truecolor "$bin" show --color=always --depth=256 FEU.BAS >got
grep -q '48;2;' got && fail "--depth=256: 24-bit swatches"

# The JSON listing, read by a JSON parser.
case=json
"$bin" show --json FEU.BAS >json || fail "show --json: exit code $?"
python3 - json listing <<'PY' || fail "show --json does not read back as the listing"
import json, sys
entries = json.load(open(sys.argv[1]))
listing = [line.split() for line in open(sys.argv[2])]
assert isinstance(entries, list) and len(entries) == 256, len(entries)
for e, (i, r, g, b, hexa) in zip(entries, listing):
    assert set(e) == {"index", "dac", "rgb", "hex"}, e
    assert e["index"] == int(i) and e["dac"] == [int(r), int(g), int(b)], e
    assert e["hex"] == hexa and e["rgb"] == [int(hexa[k:k + 2], 16) for k in (1, 3, 5)], e
PY

# FILE as the wizard named it: the dialogue's answer finds the file it
# wrote; "-" reads standard input; a shell's <(...) is read like a file.
case=lookup
dir="$work/$case" && mkdir -p "$dir" && cd "$dir"
printf '2\n1\n2\naube\n' | "$bin" >/dev/null
[[ $(ls) == AUBE.BAS ]] || fail "the wizard wrote $(ls)"
"$bin" show AUBE.BAS >expected || fail "show AUBE.BAS: exit code $?"
for name in aube aube.bas Aube.Bas; do
  "$bin" show "$name" >got 2>err || fail "show $name: exit code $?: $(cat err)"
  cmp -s got expected || fail "show $name differs from show AUBE.BAS"
done
"$bin" new -o cons: rouge bleu | "$bin" show - >got 2>err || fail "show -: exit code $?: $(cat err)"
cmp -s got expected || fail "new -o cons: rouge bleu | show - differs from show AUBE.BAS"
"$bin" show <(cat AUBE.BAS) >got 2>err || fail "show <(...): exit code $?: $(cat err)"
cmp -s got expected || fail "show <(...) differs from show AUBE.BAS"
printf 'SCREEN 13\n' | "$bin" show - >got 2>err
rc=$?
[[ $rc == 1 && $(cat err) == "teinvox: standard input: not a palette program (line 2)" ]] || fail "show - of another text: $rc $(cat err)"
"$bin" show nuit 2>err
rc=$?
[[ $rc == 1 && $(cat err) == "teinvox: nuit: No such file or directory (nor NUIT.BAS in any letter case)" ]] ||
  fail "show nuit: $rc $(cat err)"

case=truecolor
start truecolor COLORTERM=truecolor
wait_end
expect_rc 0
expect_stty_kept
# The pane's 256 background colours, in order, are the entries' 8-bit forms
# as the piped listing gives them.
cd "$dir"
colours | grep -o '48;2;[0-9;]*m' >swatches
while read -r _ _ _ _ hex; do
  printf '48;2;%d;%d;%dm\n' "0x${hex:1:2}" "0x${hex:3:2}" "0x${hex:5:2}"
done <"$work/pipe/listing" >expected
[[ $(wc -l <swatches) == 256 ]] || fail "$(wc -l <swatches) swatches in 24-bit colour, expected 256"
cmp -s swatches expected || fail "the swatches differ from the entries: $(diff swatches expected | head -4)"
grep -qxF -- "48;2;255;251;0m" swatches || fail "no yellow swatch for entry 1"
# Each entry: its index in 3 columns, then two cells of its colour (the
# pane's text drops the blanks at the end of a row).
expect_row 1 "$(printf '%3d  ' $(seq 0 15) | sed 's/ *$//')"
expect_row 16 "$(printf '%3d  ' $(seq 240 255) | sed 's/ *$//')"

start xterm256 COLORTERM= NO_COLOR=
wait_end
expect_rc 0
pane=$(colours)
grep -qF -- "48;5;226m" <<<"$pane" || fail "no xterm colour 226 for entry 1 in the pane"
grep -qF -- "48;2;" <<<"$pane" && fail "24-bit colours without COLORTERM"

# A narrower terminal: the grid fits its 40 columns, nothing wraps, and all
# 256 entries show at once.
new_server narrow
dir="$work/$case" && mkdir -p "$dir" && cp "$data/FEU.BAS" "$dir/"
tm new-session -d -x 40 -y 24 -s t "cd '$dir' && COLORTERM=truecolor '$bin' show FEU.BAS; echo \$? >rc; stty -g >stty.after; exec sleep 600"
wait_end
expect_rc 0
colours | grep -qF -- "48;2;255;251;0m" || fail "no yellow swatch for entry 1 on 40 columns"
expect_row 1 "    0   2   4   6   8   10  12  14"
[[ $(row 17) == 240* ]] || { fail "row 17 is not the last row of the grid"; show; }
[[ -z $(row 18) ]] || { fail "the grid takes more than 17 rows on 40 columns"; show; }

start no_color COLORTERM=truecolor NO_COLOR=1
wait_end
expect_rc 0
grep -qF -- "255 63 63 63 #ffffff" <<<"$(screen)" || { fail "no listing with NO_COLOR"; show; }

start dumb COLORTERM=truecolor TERM=dumb
wait_end
expect_rc 0
grep -qF -- "255 63 63 63 #ffffff" <<<"$(screen)" || { fail "no listing with TERM=dumb"; show; }

# The README's commands, as written there (run from a directory that holds
# FEU.BAS and the program as build/teinvox).
case=readme
dir="$work/$case" && mkdir -p "$dir/build" && cd "$dir" && cp "$data/FEU.BAS" . && ln -s "$bin" build/teinvox
readme="$(dirname "$data")/../../README.md"
commands=$(sed -n '/^## Seeing your palette/,/^## /p' "$readme" | sed -n '/^```$/,/^```$/p' | grep '^build/teinvox')
[[ $(wc -l <<<"$commands") -ge 4 ]] || fail "the README's commands were not found: $commands"
command -v less >/dev/null || less() { cat; }
while read -r line; do
  eval "$line" >/dev/null </dev/null || fail "'$line': exit code $?"
done <<<"$commands"
for out in feu.png feu.gpl; do [[ -s $out ]] || fail "$out is empty or missing"; done
[[ $(head -c 8 feu.png | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "feu.png is not a PNG"
for out in feu.pal feu.hex; do
  build/teinvox export FEU.BAS "$out" || fail "export to $out: exit code $?"
done
[[ $(ls -A | sort | tr '\n' ' ') == "FEU.BAS build feu.gpl feu.hex feu.pal feu.png " ]] || fail "files: $(ls -A)"

# The PNG is as small as an optimiser makes it: within 5 % of optipng -o7,
# for the 3-colour example and for 254 colours.
case=png-size
command -v optipng >/dev/null || fail "optipng is needed for this case"
dir="$work/$case" && mkdir -p "$dir" && cd "$dir"
cp "$data/FEU.BAS" .
"$bin" new -o many $(for i in $(seq 254); do printf '%s ' $((i * 3 % 7 + 1)); done)
for program in FEU.BAS MANY.BAS; do
  "$bin" export "$program" ours.png || fail "export $program: exit code $?"
  cp ours.png optimised.png && optipng -quiet -o7 optimised.png
  ours=$(stat -c %s ours.png) optimised=$(stat -c %s optimised.png)
  ((ours * 100 <= optimised * 105)) || fail "$program: $ours bytes, optipng -o7 makes $optimised"
done

case=usage
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$bin" $args >out 2>err
  rc=$?
  [[ $rc == 2 ]] || fail "'$args': exit code $rc, expected 2"
  [[ $(cat err) == "$message"$'\n'"Try 'teinvox --help'." ]] || fail "'$args': $(cat err)"
  [[ -s out ]] && fail "'$args' wrote on standard output"
done <<'CASES'
show|teinvox: show: missing FILE
show FEU.BAS x|teinvox: show: extra argument 'x'
export FEU.BAS|teinvox: export: missing OUT
export FEU.BAS feu.bmp|teinvox: export: unknown extension of 'feu.bmp' (use .png, .gpl, .pal, .hex, .act, .ase, .txt, .css, .json or .ggr)
show -q FEU.BAS|teinvox: show: invalid option -- 'q'
look FEU.BAS|teinvox: unknown command 'look'
CASES
"$bin" show MISSING.BAS 2>err
rc=$?
[[ $rc == 1 && $(cat err) == "teinvox: MISSING.BAS: No such file or directory (nor MISSING.BAS in any letter case)" ]] || fail "missing file: $rc $(cat err)"
# A listing that standard output refuses (a full device) is a failure.
"$bin" show FEU.BAS >/dev/full 2>err
rc=$?
[[ $rc == 1 && $(cat err) == "teinvox: standard output: No space left on device" ]] || fail "show to /dev/full: $rc $(cat err)"

((failures == 0)) && echo "all preview cases passed"
exit $((failures > 0))
