# Shared by the end-to-end scripts that run the real binary with its
# standard streams redirected. The script sets `work` (its temporary
# directory) before sourcing this; `case` names the case running.
failures=0
case=""
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

# same_bytes EXPECTED-FILE ACTUAL-FILE LABEL: compares bytes, shows where
# they differ.
same_bytes() {
  if ! cmp -s "$1" "$2"; then
    fail "$3 differs"
    diff <(od -An -c -w16 "$1") <(od -An -c -w16 "$2") | head -20
  fi
}

# cp850_lines TEXT FILE: the text (UTF-8 here) as the program writes it, in
# code page 850 with each line ended by CR LF.
cp850_lines() { printf '%s' "$1" | sed 's/$/\r/' | iconv -f utf-8 -t cp850 >"$2"; }

# finish LABEL: the script's summary and exit code.
finish() {
  if ((failures)); then echo "$failures failure(s)"; exit 1; fi
  echo "all $1 cases pass"
}
