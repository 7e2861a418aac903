#!/usr/bin/env bash
# Installing as any CMake project: cmake --install (the program stripped,
# its man page, changelog, licence and completions) and the uninstall that
# the README gives, the man page whole and clean under groff, man and
# mandoc, and a configuration without tests (a Release build).
set -uo pipefail
bin=$(realpath "${1:?usage: install.sh path/to/teinvox}")
build=$(dirname "$bin")
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
version=$(sed -n 's/^project(teinvox VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")

# cmake --install into a prefix of our own.
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(tail -3 "$work/install.log")"
[[ -x "$work/prefix/bin/teinvox" ]] || fail "no bin/teinvox (installed: $(cd "$work/prefix" && find . -type f))"
page="$work/prefix/share/man/man1/teinvox.1.gz"
[[ -f "$page" ]] || fail "no share/man/man1/teinvox.1.gz (installed: $(cd "$work/prefix" && find . -type f))"
[[ $("$work/prefix/bin/teinvox" --version) == "teinvox $version" ]] || fail "the installed program says '$("$work/prefix/bin/teinvox" --version)'"
readelf -SW "$work/prefix/bin/teinvox" | grep -qE '\.(symtab|debug_info)\b' && fail "the installed program is not stripped"
(cd "$work/prefix" && find . -type f | sort) >"$work/installed"
diff - "$work/installed" >"$work/installed.diff" <<'EOF'
./bin/teinvox
./share/bash-completion/completions/teinvox
./share/doc/teinvox/LICENSE
./share/doc/teinvox/changelog.gz
./share/doc/teinvox/copyright
./share/fish/vendor_completions.d/teinvox.fish
./share/man/man1/teinvox.1.gz
./share/zsh/site-functions/_teinvox
EOF
[[ -s $work/installed.diff ]] && fail "installed files: $(tr '\n' ' ' <"$work/installed.diff")"
cmp -s "$src/LICENSE" "$work/prefix/share/doc/teinvox/LICENSE" || fail "the installed LICENSE is not the source's"

# The page renders without a warning, through groff and through man.
if [[ -f "$page" ]]; then
  zcat "$page" >"$work/teinvox.1" || fail "the man page is not gzip"
  grep -q "teinvox $version" "$work/teinvox.1" || fail "the man page does not carry version $version"
  groff -ww -man -Tutf8 -z "$work/teinvox.1" 2>"$work/groff.err" || fail "groff failed"
  [[ -s "$work/groff.err" ]] && fail "groff -ww: $(head -5 "$work/groff.err")"
  MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
  [[ -s "$work/man.err" ]] && fail "man -l: $(head -5 "$work/man.err")"
  mandoc -Tlint "$work/teinvox.1" >"$work/mandoc.out" 2>&1 || fail "mandoc -Tlint: $(head -5 "$work/mandoc.out")"
  for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO"; do
    grep -qx "$section" "$work/page.txt" || fail "the page has no $section section"
  done
  for word in COLORTERM NO_COLOR NO87 TEINVOX_PREVIEW "new -o NAME COLOUR" "show FILE" "export FILE OUT" 130 \
      --preview= --output= --view= --color= --depth= --json --format= --swatch= --help --version MIT; do
    grep -qF -- "$word" "$work/page.txt" || fail "the page does not mention $word"
  done
  # The examples: the session, new, show and an export of each format.
  sed -n '/^EXAMPLES/,/^SEE ALSO/p' "$work/page.txt" >"$work/examples"
  for example in "Combien de couleurs" "teinvox new -o feu" "teinvox show FEU.BAS" \
      feu.png feu.gpl feu.pal feu.hex feu.act feu.ase feu.txt feu.css feu.json feu.ggr; do
    grep -qF -- "$example" "$work/examples" || fail "EXAMPLES has no '$example'"
  done
fi

# The uninstall of the README: every installed file is gone.
grep -qF 'xargs rm' "$src/README.md" || fail "the README gives no uninstall"
xargs rm <"$build/install_manifest.txt" || fail "xargs rm of install_manifest.txt failed"
left=$(cd "$work/prefix" && find . -type f)
[[ -z $left ]] || fail "left after the uninstall: $left"

# The page as the README says to read it in the checkout (its build/ being
# this build folder): rendered, with the version filled in.
readme_page=$(grep -o 'man -l [^`]*' "$src/README.md" | head -1 | sed 's/^man -l //')
case $readme_page in
  build/*) readme_page="$build/${readme_page#build/}" ;;
  *) readme_page="$src/$readme_page" ;;
esac
MANWIDTH=80 man -l "$readme_page" 2>/dev/null | grep -q "teinvox $version" ||
  fail "'man -l' of the README's page ($readme_page) does not show version $version"

# Without the tests, nothing of GoogleTest, Google Benchmark or tmux is asked for.
cmake -S "$src" -B "$work/notests" -DTEINVOX_TESTS=OFF >"$work/notests.log" 2>&1 || fail "configure without tests: $(tail -3 "$work/notests.log")"
grep -qiE '^(GTest|benchmark)_DIR' "$work/notests/CMakeCache.txt" && fail "configured without tests, yet looked for $(grep -iE '^(GTest|benchmark)_DIR' "$work/notests/CMakeCache.txt")"
grep -q 'TEINVOX_TESTS:BOOL=OFF' "$work/notests/CMakeCache.txt" || fail "TEINVOX_TESTS not off"
# A configure that names no build type builds Release.
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$work/notests/CMakeCache.txt" ||
  fail "the build type without one given: $(grep '^CMAKE_BUILD_TYPE' "$work/notests/CMakeCache.txt")"

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "all install cases pass"
