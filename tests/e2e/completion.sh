#!/usr/bin/env bash
# The shell completions as installed, found where each shell looks: bash's
# through bash-completion's loader, driven for a table of command lines;
# zsh's and fish's checked by the shells themselves (zsh -n, fish
# --no-execute) and driven too, where those shells are installed.
set -uo pipefail
bin=$(realpath "${1:?usage: completion.sh path/to/teinvox}")
build=$(dirname "$bin")
lib=$(cd "$(dirname "$0")/lib" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$lib/redirected_case.sh"

prefix="$work/prefix"
for component in teinvox zsh; do
  cmake --install "$build" --prefix "$prefix" --component "$component" >"$work/install.log" 2>&1 ||
    fail "cmake --install --component $component: $(tail -3 "$work/install.log")"
done

# The folder completed in: palette programs, files of export formats and
# others, a folder.
files="$work/files"
mkdir -p "$files/sub" && cd "$files" && touch FEU.BAS a.bas notes.txt out.png x.doc
colours="black blanc bleu blue green jaune noir red rouge vert violet white yellow"
all_files="FEU.BAS a.bas notes.txt out.png sub x.doc"
fish_files="FEU.BAS a.bas notes.txt out.png sub/ x.doc"

# compare LABEL EXPECTED ACTUAL: the same words, in any order.
compare() {
  local want got
  want=$(tr ' ' '\n' <<<"$2" | grep -v '^$' | LC_ALL=C sort | tr '\n' ' ')
  got=$(tr ' ' '\n' <<<"$3" | grep -v '^$' | LC_ALL=C sort | tr '\n' ' ')
  [[ $want == "$got" ]] || fail "'$1': expected '${want% }', got '${got% }'"
}

case=bash
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  # LINE|MATCHES|nospace when the one match is an option's name with "=".
  table=$(cat <<EOF
teinvox |export new show|
teinvox s|show|
teinvox -|--help --preview= --version -V -h|
teinvox --p|--preview=|nospace
teinvox --preview=|auto never|
teinvox --preview=n|never|
teinvox --preview n|never|
teinvox --version |||
teinvox frobnicate |||
teinvox new |$colours|
teinvox new b|black blanc bleu blue|
teinvox new -o feu RO|rouge|
teinvox new -o feu jaune |$colours|
teinvox new -o |$all_files|
teinvox new --output=|$all_files|
teinvox new --|--output= --help|
teinvox new --o|--output=|nospace
teinvox show |FEU.BAS a.bas sub|
teinvox show -|--view= --color= --depth= --json --help -h|
teinvox show --j|--json|
teinvox show --view=|grid strip values|
teinvox show --view=s|strip|
teinvox show --view |grid strip values|
teinvox show --color=a|always auto|
teinvox show --color=|auto always never|
teinvox show --depth=|24bit 256|
teinvox show --json |FEU.BAS a.bas sub|
teinvox show --view=grid --depth 256 |FEU.BAS a.bas sub|
teinvox show FEU.BAS |||
teinvox export |FEU.BAS a.bas sub|
teinvox export -|--format= --swatch= --help -h|
teinvox export --f|--format=|nospace
teinvox export FEU.BAS |notes.txt out.png sub|
teinvox export FEU.BAS o|out.png|
teinvox export --swatch 8 FEU.BAS |notes.txt out.png sub|
teinvox export --format=gpl FEU.BAS |$all_files|
teinvox export --format gpl FEU.BAS |$all_files|
teinvox export --format=|act ase css ggr gpl hex json pal png txt|
teinvox export --format=g|ggr gpl|
teinvox export --swatch=|1 8 32|
teinvox export FEU.BAS out.png |||
EOF
)
  cut -d'|' -f1 <<<"$table" >"$work/lines"
  XDG_DATA_DIRS="$prefix/share" BASH_COMPLETION_USER_DIR="$work/none" \
    bash --norc --noprofile -c 'source "$1"' _ "$lib/bash_complete.sh" <"$work/lines" >"$work/bash.out" 2>"$work/bash.err"
  [[ $(head -1 "$work/bash.out") == "complete -F _teinvox teinvox" ]] ||
    fail "bash-completion did not load it from $prefix/share: $(head -1 "$work/bash.out") $(head -3 "$work/bash.err")"
  [[ -s $work/bash.err ]] && fail "errors: $(head -5 "$work/bash.err")"
  mapfile -t answers < <(tail -n +2 "$work/bash.out")
  i=0
  while IFS='|' read -r line want opts; do
    case="bash: $line"
    IFS='|' read -r answered matches asked <<<"${answers[i++]-}"
    [[ $answered == "$line" ]] || { fail "no answer (got '$answered')"; continue; }
    compare "$line" "$want" "$matches"
    if [[ $opts == nospace ]]; then
      [[ $asked == *nospace* ]] || fail "no nospace after an option that takes its value after '='"
    else
      [[ $asked == *nospace* ]] && fail "nospace asked for '$matches'"
    fi
  done <<<"$table"
else
  fail "bash-completion is not installed (scripts/setup installs it)"
fi

case=zsh
zsh_file="$prefix/share/zsh/site-functions/_teinvox"
if command -v zsh >/dev/null; then
  zsh -n "$zsh_file" 2>"$work/zsh.err" || fail "zsh -n: $(head -3 "$work/zsh.err")"
  if zsh -fc 'zmodload zsh/zpty' 2>/dev/null; then
    table=$(cat <<EOF
teinvox |new show export
teinvox -|--help --preview --version -h -V
teinvox --preview=|auto never
teinvox --version |
teinvox new b|bleu blanc blue black
teinvox new -o feu RO|rouge
teinvox new -o |$all_files
teinvox show |FEU.BAS a.bas sub
teinvox show --view=|grid strip values
teinvox show --color=|auto always never
teinvox show --depth=|24bit 256
teinvox show --|--view --color --depth --json --help
teinvox export FEU.BAS |notes.txt out.png sub
teinvox export --format=gpl FEU.BAS |$all_files
teinvox export --format=|act ase css ggr gpl hex json pal png txt
teinvox export --swatch=|1 8 32
EOF
)
    lines=()
    while IFS='|' read -r line _; do lines+=("$line"); done <<<"$table"
    (cd "$files" && timeout 60 zsh -f "$lib/zsh_complete.zsh" "$(dirname "$zsh_file")" "$work/zsh.out" "${lines[@]}") ||
      fail "the zsh run failed"
    [[ $(head -1 "$work/zsh.out") == _teinvox ]] || fail "compinit did not take _teinvox for teinvox: $(head -1 "$work/zsh.out")"
    while IFS='|' read -r line want; do
      case="zsh: $line"
      got=$(awk -v l="--line $line" '$0 == l {on = 1; next} /^--(line|end)/ {on = 0} on' "$work/zsh.out" | tr '\n' ' ')
      compare "$line" "$want" "$got"
    done <<<"$table"
  else
    echo "SKIP: zsh has no zpty module here: the zsh completion is only syntax-checked"
  fi
else
  echo "SKIP: zsh is not installed: the zsh completion is not checked"
fi

case=fish
fish_file="$prefix/share/fish/vendor_completions.d/teinvox.fish"
if command -v fish >/dev/null; then
  fish --no-execute "$fish_file" 2>"$work/fish.err" || fail "fish --no-execute: $(head -3 "$work/fish.err")"
  table=$(cat <<EOF
teinvox |new show export
teinvox -|--help --preview --version -h -V
teinvox --preview=|--preview=auto --preview=never
teinvox new b|bleu blanc blue black
teinvox new -o |$fish_files
teinvox show |FEU.BAS a.bas sub/
teinvox show --view=|--view=grid --view=strip --view=values
teinvox show --color |auto always never
teinvox show --depth=|--depth=24bit --depth=256
teinvox show FEU.BAS |
teinvox export FEU.BAS |notes.txt out.png sub/
teinvox export --format=gpl FEU.BAS |$fish_files
teinvox export --format gpl FEU.BAS |$fish_files
teinvox export --format=|--format=act --format=ase --format=css --format=ggr --format=gpl --format=hex --format=json --format=pal --format=png --format=txt
teinvox export --swatch |1 8 32
teinvox export FEU.BAS out.png |
EOF
)
  # fish loads a command's completions from XDG_DATA_DIRS once the command
  # is one it finds; its own files go to a home of the test's.
  while IFS='|' read -r line want; do
    case="fish: $line"
    got=$(cd "$files" && PATH="$(dirname "$bin"):$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
      XDG_DATA_HOME="$work/home/data" XDG_DATA_DIRS="$prefix/share" \
      fish -c 'complete -C $argv[1]' "$line" 2>"$work/fish.err" | cut -f1 | tr '\n' ' ')
    [[ -s $work/fish.err ]] && fail "errors: $(head -3 "$work/fish.err")"
    compare "$line" "$want" "$got"
  done <<<"$table"
else
  echo "SKIP: fish is not installed: the fish completion is not checked"
fi

finish completion
