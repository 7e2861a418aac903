#!/usr/bin/env bash
# Runs the real binary with standard input from an answers file and standard
# output to a file, in a temporary directory, and compares bytes.
set -uo pipefail
bin=$(realpath "${1:?usage: redirected.sh path/to/teinvox}")
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# same_bytes expected-file actual-file label
same_bytes() {
  if ! cmp -s "$1" "$2"; then
    fail "$3 differs"
    diff <(od -An -c -w16 "$1") <(od -An -c -w16 "$2") | head -20
  fi
}

# run_case name answers-file: runs in a fresh directory, leaves out/ and rc
run_case() {
  rm -rf "$work/run" && mkdir -p "$work/run"
  (cd "$work/run" && "$bin" <"$2" >"$work/out" 2>"$work/err"; echo $? >"$work/rc")
}

# The expected bytes: the text in code page 850, each line ended by CR LF.
expect() { printf '%s' "$1" | sed 's/$/\r/' | iconv -f utf-8 -t cp850 >"$work/expected"; }

# 1. The typical run, LF and CR LF answers.
for ends in lf crlf; do
  if [[ $ends == crlf ]]; then sed 's/$/\r/' "$data/typical.answers" >"$work/answers"; else cp "$data/typical.answers" "$work/answers"; fi
  run_case typical "$work/answers"
  [[ $(cat "$work/rc") == 0 ]] || fail "typical ($ends): exit code $(cat "$work/rc")"
  same_bytes "$data/typical.transcript" "$work/out" "typical ($ends) transcript"
  [[ -f "$work/run/FEU.BAS" ]] || fail "typical ($ends): no FEU.BAS (files: $(ls "$work/run"))"
  [[ -f "$work/run/FEU.BAS" ]] && same_bytes "$data/FEU.BAS" "$work/run/FEU.BAS" "typical ($ends) FEU.BAS"
  [[ -s "$work/err" ]] && fail "typical ($ends): standard error not empty: $(cat "$work/err")"
done

# The transcript up to the colour questions, shared by the cases below.
head_part=$(head -c "$(grep -abo 'Combien' "$data/typical.transcript" | head -1 | cut -d: -f1)" "$data/typical.transcript" | iconv -f cp850 -t utf-8 | tr -d '\r'; echo x)
head_part=${head_part%x}  # keep the trailing empty lines
table="couleurs disponibles: rouge, bleu, vert, jaune, blanc, noir et violet
                        1     2     3      4      5     6        7
"

# 2. Refused answers: out of range, not a number, overflow, colour codes.
printf '1\nabc\n40000\n3\n0\n4\nx\n1\n8\n6\nfeu\n' >"$work/answers"
run_case refused "$work/answers"
expect "${head_part}Combien de couleurs dans votre palette ? 1
entre 2 et 254 couleurs
Combien de couleurs dans votre palette ? abc

Recommencer depuis le début
Combien de couleurs dans votre palette ? 40000

Dépassement de capacité
Recommencer depuis le début
Combien de couleurs dans votre palette ? 3
${table}
couleur n° 1 ? 0
couleur n° 1 ? 4
couleur n° 2 ? x

Recommencer depuis le début
? 1
couleur n° 3 ? 8
couleur n° 3 ? 6

Source dans laquelle sera sauvée votre palette ? feu
création de la source...

votre source a été enregistrée dans feu.bas
"
[[ $(cat "$work/rc") == 0 ]] || fail "refused: exit code $(cat "$work/rc")"
same_bytes "$work/expected" "$work/out" "refused transcript"
same_bytes "$data/FEU.BAS" "$work/run/FEU.BAS" "refused FEU.BAS"

# 3. A name that becomes FEU.BAS.bas: error 64 reported, no file, exit 64.
printf '3\n4\n1\n6\nFEU.BAS\n' >"$work/answers"
run_case badname "$work/answers"
expect "${head_part}Combien de couleurs dans votre palette ? 3
${table}
couleur n° 1 ? 4
couleur n° 2 ? 1
couleur n° 3 ? 6

Source dans laquelle sera sauvée votre palette ? FEU.BAS
création de la source...

Nom de fichier incorrect dans ligne 1 de module TEINVOX  à l'adresse 0F3A:019D
"
[[ $(cat "$work/rc") == 64 ]] || fail "badname: exit code $(cat "$work/rc")"
same_bytes "$work/expected" "$work/out" "badname transcript"
[[ -z $(ls "$work/run") ]] || fail "badname: files were created: $(ls "$work/run")"

# 4. The answers end in the middle of the colour questions: error 62.
printf '3\n4\n1' >"$work/answers"
run_case eof "$work/answers"
expect "${head_part}Combien de couleurs dans votre palette ? 3
${table}
couleur n° 1 ? 4
couleur n° 2 ? 
Entrée hors des limites du fichier dans ligne 1 de module TEINVOX  à l'adresse 0F3A:015D
"
[[ $(cat "$work/rc") == 62 ]] || fail "eof: exit code $(cat "$work/rc")"
same_bytes "$work/expected" "$work/out" "eof transcript"

# 5. The file name cons: sends the program to standard output.
printf '3\n4\n1\n6\ncons:\n' >"$work/answers"
run_case cons "$work/answers"
{
  expect "${head_part}Combien de couleurs dans votre palette ? 3
${table}
couleur n° 1 ? 4
couleur n° 2 ? 1
couleur n° 3 ? 6

Source dans laquelle sera sauvée votre palette ? cons:
création de la source...
"
  cat "$work/expected" "$data/FEU.BAS" >"$work/expected2"
  expect "
votre source a été enregistrée dans cons:.bas
"
  cat "$work/expected" >>"$work/expected2"
}
[[ $(cat "$work/rc") == 0 ]] || fail "cons: exit code $(cat "$work/rc")"
same_bytes "$work/expected2" "$work/out" "cons transcript"
[[ -z $(ls "$work/run") ]] || fail "cons: files were created: $(ls "$work/run")"

# 6. One answers file shared with a second reader: after the run, however it
# ends, the next reader gets exactly the bytes the wizard did not use (with CR
# LF the LF of the last answer is still there: its line ended at the CR).
shared() {  # label answers-printf-format rest-printf-format exit-code
  printf "$2$3" >"$work/answers"
  printf "$3" >"$work/rest.expected"
  rm -rf "$work/run" && mkdir -p "$work/run"
  (cd "$work/run" && { "$bin" >/dev/null 2>&1; echo $? >"$work/rc"; cat >"$work/rest"; } <"$work/answers")
  [[ $(cat "$work/rc") == "$4" ]] || fail "shared $1: exit code $(cat "$work/rc")"
  same_bytes "$work/rest.expected" "$work/rest" "shared $1: what the second reader got"
}
shared end '3\n4\n1\n6\nfeu\n' 'suite\nencore\n' 0
shared crlf '3\r\n4\r\n1\r\n6\r\nfeu\r' '\nsuite\r\n' 0
shared error '3\n4\n1\n6\nFEU.BAS\n' 'suite\n' 64
shared refused-first '1\n3\n4\n1\n6\nfeu\n' '' 0
shared long "254\n$(for k in $(seq 1 254); do printf '%d\\n' $(((k % 7) + 1)); done)feu\n" "$(seq 1 2000 | tr '\n' ' ')" 0

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "all redirected cases pass"
