#!/usr/bin/env bash
# Installing as any CMake project: cmake --install, the man page (rendered
# without warnings), the Debian package, and a configuration without tests.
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

# The page renders without a warning, through groff and through man.
if [[ -f "$page" ]]; then
  zcat "$page" >"$work/teinvox.1" || fail "the man page is not gzip"
  grep -q "teinvox $version" "$work/teinvox.1" || fail "the man page does not carry version $version"
  groff -ww -man -Tutf8 -z "$work/teinvox.1" 2>"$work/groff.err" || fail "groff failed"
  [[ -s "$work/groff.err" ]] && fail "groff -ww: $(head -5 "$work/groff.err")"
  MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
  [[ -s "$work/man.err" ]] && fail "man -l: $(head -5 "$work/man.err")"
  for section in SYNOPSIS COMMANDS OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT; do
    grep -q "^$section" "$work/page.txt" || fail "the page has no $section section"
  done
  for word in COLORTERM NO_COLOR NO87 "new -o NAME COLOUR" "show FILE" "export FILE OUT" 130; do
    grep -qF -- "$word" "$work/page.txt" || fail "the page does not mention $word"
  done
fi

# The page as the README says to read it in the checkout (its build/ being
# this build folder): rendered, with the version filled in.
readme_page=$(grep -o 'man -l [^`]*' "$src/README.md" | head -1 | sed 's/^man -l //')
case $readme_page in
  build/*) readme_page="$build/${readme_page#build/}" ;;
  *) readme_page="$src/$readme_page" ;;
esac
MANWIDTH=80 man -l "$readme_page" 2>/dev/null | grep -q "teinvox $version" ||
  fail "'man -l' of the README's page ($readme_page) does not show version $version"

# The Debian package holds the program and its page.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  fail "cpack: $(tail -3 "$work/cpack.log")"
deb=$(ls "$work"/pkg/teinvox_"$version"_*.deb 2>/dev/null | head -1)
if [[ -n "$deb" ]]; then
  dpkg-deb -c "$deb" >"$work/contents"
  grep -q ' \./usr/bin/teinvox$' "$work/contents" || fail "the package lacks usr/bin/teinvox: $(cat "$work/contents")"
  grep -q ' \./usr/share/man/man1/teinvox\.1\.gz$' "$work/contents" || fail "the package lacks the man page: $(cat "$work/contents")"
else
  fail "no package in $(ls "$work/pkg" 2>/dev/null)"
fi

# Without the tests, nothing of GoogleTest, Google Benchmark or tmux is asked for.
cmake -S "$src" -B "$work/notests" -DTEINVOX_TESTS=OFF >"$work/notests.log" 2>&1 || fail "configure without tests: $(tail -3 "$work/notests.log")"
grep -qiE '^(GTest|benchmark)_DIR' "$work/notests/CMakeCache.txt" && fail "configured without tests, yet looked for $(grep -iE '^(GTest|benchmark)_DIR' "$work/notests/CMakeCache.txt")"
grep -q 'TEINVOX_TESTS:BOOL=OFF' "$work/notests/CMakeCache.txt" || fail "TEINVOX_TESTS not off"

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "all install cases pass"
