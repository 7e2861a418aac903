#!/usr/bin/env bash
# The terminal spoken to in the locale's character set: a generated
# ISO-8859-1 locale gets its accented letters in that set, what is typed in
# it is taken, and standard error speaks it too; the C locale counts as UTF-8.
set -uo pipefail
bin=$(realpath "${1:?usage: locale.sh path/to/teinvox}")
work=$(mktemp -d)
sock_prefix="teinvox-e2e-locale-$$"
source "$(dirname "$0")/lib/tmux_case.sh"

locales="$work/locales"
mkdir -p "$locales"
if ! localedef -i fr_FR -f ISO-8859-1 "$locales/fr_FR.ISO-8859-1" >"$work/localedef.log" 2>&1; then
  echo "FAIL: localedef could not make fr_FR.ISO-8859-1: $(tail -3 "$work/localedef.log")"
  exit 1
fi

# start NAME COLUMNS ROWS ENV...: the program in a pane of that size with
# those variables; its bytes to the pane kept in raw, its stderr in err.
start() {
  new_server "$1"
  local cols=$2 rows=$3
  shift 3
  dir="$work/$case"
  mkdir -p "$dir"
  tm new-session -d -x "$cols" -y "$rows" -s t \
    "cd '$dir' && while [ ! -e go ]; do sleep 0.01; done; env -u LANGUAGE $* '$bin' 2>err; echo \$? >rc; exec sleep 600"
  tm pipe-pane -t t -o "cat >>'$dir/raw'"
  touch "$dir/go"
}
wait_rc() {
  for _ in $(seq 200); do [[ -s "$dir/rc" ]] && return 0; sleep 0.05; done
  fail "the program did not end"; show; return 1
}
raw_has() { grep -qaF -- "$1" "$dir/raw"; }  # raw_has BYTES
latin1() { printf '%s' "$1" | iconv -f utf-8 -t iso-8859-1; }
utf8_e_acute=$'\xc3\xa9'

# ISO-8859-1: the dialogue's letters in that set, none in UTF-8; typed é
# (the byte E9) is taken into the file name.
start latin1 80 25 LOCPATH="$locales" LC_ALL=fr_FR.ISO-8859-1
if wait_for "$question"; then
  raw_has "$(latin1 "Ceci est un assistant de création de palettes personnalisées.")" ||
    fail "the introduction is not in ISO-8859-1"
  raw_has "$utf8_e_acute" && fail "UTF-8 sent to an ISO-8859-1 terminal"
  type_line 2
  wait_for "couleur n" && raw_has "$(latin1 "couleur n° 1 ? ")" || fail "the colour question is not in ISO-8859-1"
  type_line 1
  wait_for "couleur n" && type_line 2
  wait_for "Source dans laquelle" || true
  tm send-keys -t t -H 64 e9 67 72 61 64 e9
  tm send-keys -t t Enter
  wait_rc
  [[ $(cat "$dir/rc") == 0 ]] || fail "exit code $(cat "$dir/rc")"
  [[ -f "$dir/DéGRADé.BAS" ]] || fail "no DéGRADé.BAS (files: $(ls "$dir"))"
  raw_has "$(latin1 "votre source a été enregistrée dans dégradé.bas")" || fail "the closing line is not in ISO-8859-1"
  raw_has "$utf8_e_acute" && fail "UTF-8 sent to an ISO-8859-1 terminal"
fi

# Standard error speaks the locale's set too (× is D7 in ISO-8859-1).
start latin1-small 60 20 LOCPATH="$locales" LC_ALL=fr_FR.ISO-8859-1
if wait_rc; then
  want=$(latin1 "teinvox: the terminal has 60×20 cells; it needs at least 80×24")
  [[ $(cat "$dir/err") == "$want" ]] || fail "standard error: $(od -An -c "$dir/err" | head -3)"
  raw_has "$(latin1 "Erreur durant l'initialisation de l'exécution")" || fail "the refusal is not in ISO-8859-1"
fi

# A wide pane in ISO-8859-1: the palette beside the screen in that set too;
# made too small, the notice of its size (× is D7) in place of the screen.
start latin1-wide 130 30 LOCPATH="$locales" LC_ALL=fr_FR.ISO-8859-1
if wait_for "$question"; then
  type_line 2
  wait_for "couleur n" && type_line 1
  wait_for "couleur n" && type_line 2
  wait_for "Source dans laquelle" || true
  for _ in $(seq 100); do screen | grep -q "2/2 couleurs" && break; sleep 0.05; done
  screen | grep -q "2/2 couleurs" || fail "no panel beside the screen: $(screen | head -3)"
  grep -qa $'\e\\[48;5;' "$dir/raw" || fail "the panel's entries are not in colour"
  tm resize-window -t t -x 70 -y 20
  for _ in $(seq 100); do raw_has "$(latin1 "teinvox: 70×20 cells, needs 80×24")" && break; sleep 0.05; done
  raw_has "$(latin1 "teinvox: 70×20 cells, needs 80×24")" || fail "the notice is not in ISO-8859-1"
  raw_has $'\xc3\x97' && fail "UTF-8 sent to an ISO-8859-1 terminal"
  tm resize-window -t t -x 80 -y 25
  wait_for "Source dans laquelle" && type_line feu
  wait_rc
  [[ $(cat "$dir/rc") == 0 ]] || fail "exit code $(cat "$dir/rc")"
fi

# The paths of show and export are taken as they are given: a name spelt in
# the locale's set (as its shell passes it) is the file of that name on disk.
# The name of `new` is text, read in that set (dégradé gives DéGRADé.BAS).
case=latin1-paths
dir="$work/$case" && mkdir -p "$dir"
name=$(latin1 "dégradé")
cp "$(dirname "$0")/data/FEU.BAS" "$dir/$name.bas"
in_latin1() { (cd "$dir" && LOCPATH="$locales" LC_ALL=fr_FR.ISO-8859-1 "$bin" "$@" >out 2>err; echo $? >rc); }
in_latin1 show "$name.bas"
[[ $(cat "$dir/rc") == 0 && $(wc -l <"$dir/out") == 256 ]] ||
  fail "show of a name in ISO-8859-1: exit code $(cat "$dir/rc"): $(cat "$dir/err")"
in_latin1 export "$name.bas" "$name.hex"
[[ $(cat "$dir/rc") == 0 && $(wc -l <"$dir/$name.hex" 2>/dev/null) == 256 ]] ||
  fail "export to a name in ISO-8859-1: exit code $(cat "$dir/rc"): $(cat "$dir/err") (files: $(ls "$dir"))"
in_latin1 show "$name.x"
[[ $(cat "$dir/err") == "teinvox: $name.x: No such file or directory" ]] ||
  fail "a missing file is not named as given: $(od -An -c "$dir/err" | head -2)"
in_latin1 new -o "$name" 1 2
[[ $(cat "$dir/rc") == 0 && -f "$dir/DéGRADé.BAS" ]] || fail "new -o in ISO-8859-1: exit code $(cat "$dir/rc") (files: $(ls "$dir"))"

# The C locale (no locale at all, as in a container) is taken as UTF-8.
start c-locale 80 25 LC_ALL=C LANG=
if wait_for "$question"; then
  raw_has "Ceci est un assistant de création de palettes personnalisées." || fail "the C locale does not get UTF-8"
  tm send-keys -t t C-c
  wait_for "Appuyez sur une touche"
  # A key within the prompt's short pause is discarded: press until the end.
  for _ in $(seq 50); do [[ -s "$dir/rc" ]] && break; tm send-keys -t t -l x; sleep 0.2; done
  wait_rc
  [[ $(cat "$dir/rc") == 130 ]] || fail "exit code $(cat "$dir/rc"), expected 130"
fi

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "all locale cases pass"
