#!/usr/bin/env bash
# The command line of the real binary: help, version, refused lines, and
# `new`, whose file must be the dialogue's own for the same answers.
set -uo pipefail
bin=$(realpath "${1:?usage: command_line.sh path/to/teinvox}")
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/lib/redirected_case.sh"

# run ARGS...: in a fresh, empty directory run/, with answers on standard
# input that a dialogue started by mistake would take; leaves out, err, rc.
run() {
  rm -rf "$work/run" && mkdir -p "$work/run"
  (cd "$work/run" && "$bin" "$@" <"$work/typed" >"$work/out" 2>"$work/err"; echo $? >"$work/rc")
}
rc() { cat "$work/rc"; }
printf '2\n1\n2\nfeu\n' >"$work/typed"

# --help and -h: the usage on standard output, nothing else, exit 0.
case=help
for opt in --help -h; do
  run "$opt"
  [[ $(rc) == 0 ]] || fail "$opt: exit code $(rc)"
  [[ $(head -1 "$work/out") == "Usage: teinvox" ]] || fail "$opt: starts with '$(head -1 "$work/out")'"
  grep -q "new -o NAME COLOUR" "$work/out" || fail "$opt: the new command is not listed"
  [[ -s "$work/err" ]] && fail "$opt: standard error: $(cat "$work/err")"
done

# Standard output that takes nothing (a full device): exit code 1.
case=full-stdout
for opt in --help --version; do
  "$bin" "$opt" >/dev/full 2>/dev/null
  rc=$?
  [[ $rc == 1 ]] || fail "$opt to /dev/full: exit code $rc, expected 1"
done

# --version and -V: the project's version from the build.
case=version
version=$(sed -n 's/^project(teinvox VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
for opt in --version -V; do
  run "$opt"
  [[ $(rc) == 0 ]] || fail "$opt: exit code $(rc)"
  [[ $(cat "$work/out") == "teinvox $version" ]] || fail "$opt: '$(cat "$work/out")', expected 'teinvox $version'"
done

# Refused command lines: what is wrong and the hint on standard error, exit
# code 2, no dialogue (nothing on standard output) and nothing created.
case=refused
while IFS='|' read -r args message; do
  eval "set -- $args"
  run "$@"
  want=$(printf 'teinvox: %s\nTry '\''teinvox --help'\''.' "$message")
  [[ $(rc) == 2 ]] || fail "[$args]: exit code $(rc), expected 2"
  [[ $(cat "$work/err") == "$want" ]] || fail "[$args]: standard error '$(cat "$work/err")', expected '$want'"
  [[ -s "$work/out" ]] && fail "[$args]: standard output: $(head -c 80 "$work/out")"
  [[ -z $(ls -A "$work/run") ]] && continue
  fail "[$args]: created $(ls -A "$work/run")"
done <<'LINES'
--frobnicate|unrecognized option '--frobnicate'
-q|invalid option -- 'q'
show-me|unknown command 'show-me'
new -o feu|new: 0 colours given; a palette takes 2 to 254
new -o feu rouge|new: 1 colour given; a palette takes 2 to 254
new -o feu rouge orange|new: 'orange' is not a colour (rouge, bleu, vert, jaune, blanc, noir, violet or 1..7)
new -o feu 1 2 0|new: '0' is not a colour (rouge, bleu, vert, jaune, blanc, noir, violet or 1..7)
new rouge bleu|new: missing -o NAME (the file to write)
new rouge bleu -o|new: option requires an argument -- 'o'
LINES
colours255=$(for i in $(seq 255); do printf '%s ' $((i % 7 + 1)); done)
run new -o feu $colours255
[[ $(rc) == 2 ]] || fail "255 colours: exit code $(rc)"
[[ -z $(ls -A "$work/run") ]] || fail "255 colours: created $(ls -A "$work/run")"

# The dialogue's own file for the same answers (redirected run).
case=new
dialogue_file() {  # dialogue_file CODE...: leaves the file in $work/wanted
  rm -rf "$work/dlg" && mkdir -p "$work/dlg"
  { echo $#; printf '%s\n' "$@"; echo feu; } >"$work/answers"
  (cd "$work/dlg" && "$bin" <"$work/answers" >/dev/null 2>&1)
  cp "$work/dlg/FEU.BAS" "$work/wanted" 2>/dev/null || : >"$work/wanted"
}
colours254=$(for i in $(seq 254); do printf '%s ' $((i * 3 % 7 + 1)); done)
while IFS='|' read -r words codes; do
  dialogue_file $codes
  [[ -s "$work/wanted" ]] || { fail "[$codes]: the dialogue wrote no file"; continue; }
  run new -o feu $words
  [[ $(rc) == 0 ]] || fail "new [$words]: exit code $(rc): $(cat "$work/err")"
  [[ -s "$work/out" || -s "$work/err" ]] && fail "new [$words]: printed something"
  [[ $(ls -A "$work/run") == FEU.BAS ]] || fail "new [$words]: files $(ls -A "$work/run")"
  cmp -s "$work/wanted" "$work/run/FEU.BAS" || fail "new [$words]: FEU.BAS differs from the dialogue's"
  # cons: gives the same bytes on standard output, and no file.
  run new -o cons: $words
  [[ $(rc) == 0 ]] || fail "new -o cons: [$words]: exit code $(rc)"
  cmp -s "$work/wanted" "$work/out" || fail "new -o cons: [$words]: standard output differs from the dialogue's file"
  [[ -z $(ls -A "$work/run") ]] || fail "new -o cons: [$words]: created $(ls -A "$work/run")"
done <<LISTS
4 1 6|4 1 6
JAUNE rouge Noir|4 1 6
violet 3 Blanc bleu 7|7 3 5 2 7
yellow RED black|4 1 6
Green white BLUE violet Yellow red Black|3 5 2 7 4 1 6
noir NOIR|6 6
$colours254|$colours254
LISTS

# A failure of the file: the run-time error's message and its number.
case=file-refused
run new -o nowhere/feu 1 2
[[ $(rc) == 76 ]] || fail "missing directory: exit code $(rc), expected 76"
[[ $(cat "$work/err") == "teinvox: Chemin d'accès introuvable" ]] || fail "missing directory: '$(cat "$work/err")'"
[[ -z $(ls -A "$work/run") ]] || fail "missing directory: created $(ls -A "$work/run")"
run new -o FEU.BAS 1 2
[[ $(rc) == 64 ]] || fail "FEU.BAS.bas: exit code $(rc), expected 64"
[[ $(cat "$work/err") == "teinvox: Nom de fichier incorrect" ]] || fail "FEU.BAS.bas: '$(cat "$work/err")'"
# Over the file size limit: the file keeps the blocks written before.
case=size-limit
dialogue_file $colours254
rm -rf "$work/run" && mkdir -p "$work/run"
(cd "$work/run" && ulimit -f 2 && "$bin" new -o feu $colours254 >"$work/out" 2>"$work/err"; echo $? >"$work/rc")
[[ $(rc) == 61 ]] || fail "size limit: exit code $(rc), expected 61 ($(cat "$work/err"))"
[[ $(cat "$work/err") == "teinvox: Disque saturé" ]] || fail "size limit: '$(cat "$work/err")'"
size=$(stat -c %s "$work/run/FEU.BAS" 2>/dev/null || echo 0)
((size == 2048)) || fail "size limit: FEU.BAS holds $size bytes, expected 2048"
cmp -s -n "$size" "$work/wanted" "$work/run/FEU.BAS" || fail "size limit: FEU.BAS is not the start of the program"

finish command-line
