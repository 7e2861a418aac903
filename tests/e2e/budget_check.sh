#!/usr/bin/env bash
# The performance check of bench/batch.sh --check catches what it is there
# for: a program that takes more instructions and system calls than the
# budget (the shared-linked twin, with its dynamic loader), and a file that
# differs from the C program's by a byte. (CI runs the check itself on a
# Release build; this test build is not held to the budget.)
set -uo pipefail
bin=$(realpath "${1:?usage: budget_check.sh path/to/teinvox}")
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/lib/redirected_case.sh"

case=slower
slow=${TEINVOX_PRELOADABLE_BINARY:-$bin}
if [[ $(realpath "$slow") == "$bin" ]]; then
  echo "slower: skipped (no shared-linked twin in this build)"
else
  TEINVOX_EXE=$slow bash "$src/bench/batch.sh" --check >"$work/out" 2>"$work/err"
  rc=$?
  [[ $rc == 1 ]] || fail "exit code $rc, expected 1: $(cat "$work/out" "$work/err")"
  grep -q '^instructions (callgrind) .* OVER$' "$work/out" || fail "instructions not over: $(cat "$work/out")"
  grep -q '^system calls (strace -c -f) .* OVER$' "$work/out" || fail "system calls not over: $(cat "$work/out")"
  grep -qx 'over the budget of bench/budget.sh' "$work/err" || fail "standard error: $(cat "$work/err")"
fi

# One byte more at the end of the file.
case=one-byte-more
cat >"$work/longer" <<SH
#!/bin/sh
"$bin" "\$@" || exit
printf x >>BENCH.BAS
SH
chmod +x "$work/longer"
bash "$src/bench/batch.sh" --check "$work/longer" >"$work/out" 2>"$work/err"
rc=$?
[[ $rc == 1 ]] || fail "exit code $rc, expected 1"
grep -q "file differs" "$work/err" || fail "standard error: $(cat "$work/err")"

finish budget-check
