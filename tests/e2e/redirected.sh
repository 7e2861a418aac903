#!/usr/bin/env bash
# Runs the real binary with standard input from an answers file and standard
# output to a file, in a temporary directory, and compares bytes.
set -uo pipefail
bin=$(realpath "${1:?usage: redirected.sh path/to/teinvox}")
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/lib/redirected_case.sh"

# run_case NAME ANSWERS-FILE: runs in a fresh directory $work/run, leaves the
# output in $work/out, standard error in $work/err and the exit code in
# $work/rc.
run_case() {
  case=$1
  rm -rf "$work/run" && mkdir -p "$work/run"
  (cd "$work/run" && "$bin" <"$2" >"$work/out" 2>"$work/err"; echo $? >"$work/rc")
}

# The expected bytes of a transcript, in $work/expected.
expect() { cp850_lines "$1" "$work/expected"; }

# transcript_case NAME ANSWERS EXIT-CODE TRANSCRIPT: the answers (a printf
# format) give exactly the transcript (UTF-8, lines ended by LF here) and the
# exit code.
transcript_case() {
  printf "$2" >"$work/answers"
  run_case "$1" "$work/answers"
  expect "$4"
  [[ $(cat "$work/rc") == "$3" ]] || fail "exit code $(cat "$work/rc"), expected $3"
  same_bytes "$work/expected" "$work/out" "transcript"
}

# The typical run, LF and CR LF answers.
for ends in lf crlf; do
  if [[ $ends == crlf ]]; then sed 's/$/\r/' "$data/typical.answers" >"$work/answers"; else cp "$data/typical.answers" "$work/answers"; fi
  run_case "typical-$ends" "$work/answers"
  [[ $(cat "$work/rc") == 0 ]] || fail "exit code $(cat "$work/rc")"
  same_bytes "$data/typical.transcript" "$work/out" "transcript"
  [[ -f "$work/run/FEU.BAS" ]] || fail "no FEU.BAS (files: $(ls "$work/run"))"
  [[ -f "$work/run/FEU.BAS" ]] && same_bytes "$data/FEU.BAS" "$work/run/FEU.BAS" "FEU.BAS"
  [[ -s "$work/err" ]] && fail "standard error not empty: $(cat "$work/err")"
done

# The transcript up to the colour questions, shared by the cases below.
head_part=$(head -c "$(grep -abo 'Combien' "$data/typical.transcript" | head -1 | cut -d: -f1)" "$data/typical.transcript" | iconv -f cp850 -t utf-8 | tr -d '\r'; echo x)
head_part=${head_part%x}  # keep the trailing empty lines
table="couleurs disponibles: rouge, bleu, vert, jaune, blanc, noir et violet
                        1     2     3      4      5     6        7
"

# The cases of a transcript: name, answers, exit code, transcript.

# Refused answers: out of range, not a number, overflow, colour codes.
transcript_case refused '1\nabc\n40000\n3\n0\n4\nx\n1\n8\n6\nfeu\n' 0 "${head_part}Combien de couleurs dans votre palette ? 1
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
same_bytes "$data/FEU.BAS" "$work/run/FEU.BAS" "FEU.BAS"

# A name that becomes FEU.BAS.bas: error 64 reported, no file.
transcript_case badname '3\n4\n1\n6\nFEU.BAS\n' 64 "${head_part}Combien de couleurs dans votre palette ? 3
${table}
couleur n° 1 ? 4
couleur n° 2 ? 1
couleur n° 3 ? 6

Source dans laquelle sera sauvée votre palette ? FEU.BAS
création de la source...

Nom de fichier incorrect dans ligne 1 de module TEINVOX  à l'adresse 0F3A:019D
"
[[ -z $(ls "$work/run") ]] || fail "files were created: $(ls "$work/run")"

# The answers end in the middle of the colour questions: error 62.
transcript_case eof '3\n4\n1' 62 "${head_part}Combien de couleurs dans votre palette ? 3
${table}
couleur n° 1 ? 4
couleur n° 2 ? 
Entrée hors des limites du fichier dans ligne 1 de module TEINVOX  à l'adresse 0F3A:015D
"

# The file name cons: sends the program to standard output.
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
[[ $(cat "$work/rc") == 0 ]] || fail "exit code $(cat "$work/rc")"
same_bytes "$work/expected2" "$work/out" "transcript"
[[ -z $(ls "$work/run") ]] || fail "files were created: $(ls "$work/run")"

# One answers file shared with a second reader: after the run, however it
# ends, the next reader gets exactly the bytes the wizard did not use (with CR
# LF the whole line end of the last answer is used: its LF was read ahead).
shared() {  # label answers-printf-format rest-printf-format exit-code
  case="shared-$1"
  printf "$2$3" >"$work/answers"
  printf "$3" >"$work/rest.expected"
  rm -rf "$work/run" && mkdir -p "$work/run"
  (cd "$work/run" && { "$bin" >/dev/null 2>&1; echo $? >"$work/rc"; cat >"$work/rest"; } <"$work/answers")
  [[ $(cat "$work/rc") == "$4" ]] || fail "exit code $(cat "$work/rc")"
  same_bytes "$work/rest.expected" "$work/rest" "what the second reader got"
}
shared end '3\n4\n1\n6\nfeu\n' 'suite\nencore\n' 0
shared crlf '3\r\n4\r\n1\r\n6\r\nfeu\r\n' 'suite\r\n' 0
shared cr '3\r4\r1\r6\rfeu\r' 'suite\r' 0
shared error '3\n4\n1\n6\nFEU.BAS\n' 'suite\n' 64
shared refused-first '1\n3\n4\n1\n6\nfeu\n' '' 0
shared long "254\n$(for k in $(seq 1 254); do printf '%d\\n' $(((k % 7) + 1)); done)feu\n" "$(seq 1 2000 | tr '\n' ' ')" 0

# Two runs of the wizard on one CR LF answers file, one after the other:
# the second starts at its own first answer and writes the same transcript.
case=crlf-two-runs
sed 's/$/\r/' "$data/typical.answers" >"$work/answers"
cat "$work/answers" "$work/answers" >"$work/answers2"
rm -rf "$work/run" && mkdir -p "$work/run"
(cd "$work/run" && { "$bin" >"$work/t1"; echo $? >"$work/rc1"; "$bin" >"$work/t2"; echo $? >"$work/rc2"; } <"$work/answers2")
[[ $(cat "$work/rc1") == 0 && $(cat "$work/rc2") == 0 ]] || fail "exit codes $(cat "$work/rc1") and $(cat "$work/rc2")"
same_bytes "$data/typical.transcript" "$work/t1" "the first run's transcript"
same_bytes "$data/typical.transcript" "$work/t2" "the second run's transcript"

finish redirected
