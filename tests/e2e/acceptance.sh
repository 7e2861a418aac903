#!/usr/bin/env bash
# Acceptance cases found by using the real binary as its users do: signals
# from outside, inherited signal settings, host file names, odd streams.
set -uo pipefail
bin=$(realpath "${1:?usage: acceptance.sh path/to/teinvox}")
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap '' PIPE  # feeding a program that has ended fails instead of ending this script
. "$(dirname "$0")/lib/redirected_case.sh"

# fresh NAME: an empty directory for the case, made the current one.
fresh() {
  case=$1
  dir="$work/$case"
  rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
}

# start_fed [ENV-OPTION]: the program in the background, its standard input a
# named pipe held open by this shell (fd 3), its output in $dir/out. Every
# signal is at its default (a shell without job control would ignore SIGINT
# and SIGQUIT), unless ENV-OPTION (--ignore-signal=...) says otherwise.
start_fed() {
  mkfifo "$dir/in"
  env --default-signal "${@}" "$bin" <"$dir/in" >"$dir/out" 2>"$dir/err" &
  pid=$!
  pids+=("$pid")
  exec 3>"$dir/in"
}
feed() { printf "$1" >&3 2>/dev/null; }
# wait_out TEXT: until the program's output holds TEXT (10 s at most).
wait_out() {
  for _ in $(seq 200); do grep -qaF -- "$1" "$dir/out" 2>/dev/null && return 0; sleep 0.05; done
  fail "the output never showed '$1'"
  return 1
}
# end_fed [now]: closes the pipe (at once with "now", else once the program
# has ended or after 5 s), waits for the program and leaves its code in rc.
end_fed() {
  if [[ ${1:-} != now ]]; then
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  fi
  exec 3>&-
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && { fail "the program did not end"; kill -KILL "$pid"; }
  wait "$pid"
  rc=$?
}

# Every signal that by default ends a process ends the run as SIGTERM does:
# "*Rupture*", exit code 128 + the signal, not a kill that loses the output
# gathered so far (and, in a terminal, leaves it raw).
for sig in QUIT USR1 USR2 ALRM VTALRM PROF XCPU; do
  fresh "signal-$sig"
  start_fed
  feed '2\n1\n2\n'
  wait_out "Source dans laquelle" || continue
  sleep 0.1
  kill -"$sig" "$pid"
  end_fed
  want=$((128 + $(kill -l "$sig")))
  [[ $rc == "$want" ]] || fail "exit code $rc, expected $want"
  [[ "$(tail -c 9 "$dir/out")" == "*Rupture*" ]] || fail "output ends in '$(tail -c 30 "$dir/out" | od -An -c | tr -s ' \n' ' ')'"
done

# A signal and the end of the input at once (a pipeline stopped as a whole):
# the signal ends the run, not error 62 for the input that ended.
for sig in TERM INT; do
  fresh "signal-and-end-$sig"
  start_fed
  feed '2\n1\n2\n'
  wait_out "Source dans laquelle" || continue
  sleep 0.1
  kill -"$sig" "$pid"
  end_fed now
  want=143; [[ $sig == INT ]] && want=130
  [[ $rc == "$want" ]] || fail "exit code $rc, expected $want"
  [[ "$(tail -c 9 "$dir/out")" == "*Rupture*" ]] || fail "output ends in '$(tail -c 30 "$dir/out" | od -An -c | tr -s ' \n' ' ')'"
done

# A hang-up ignored by whoever started the run (nohup) stays ignored: the
# run goes on and writes its file.
fresh nohup
start_fed --ignore-signal=HUP
feed '2\n1\n2\n'
if wait_out "Source dans laquelle"; then
  sleep 0.1
  kill -HUP "$pid"
  sleep 0.1
  feed 'feu\n'
  end_fed
  [[ $rc == 0 ]] || fail "exit code $rc, expected 0"
  [[ -s FEU.BAS ]] || fail "no FEU.BAS (files: $(ls))"
fi

# Accented letters of a file name (code page 850, as typed or in the answers)
# are spelt in UTF-8 on the host: a new file gets its letters, and an existing
# file spelt in UTF-8 is found and replaced.
fresh accents
printf 'old\n' >"$(printf '\xc3\xa9t\xc3\xa9.bas')"
printf '2\n1\n2\nd\x82grad\x82\n' | "$bin" >out
printf '2\n1\n2\n\x82t\x82\n' | "$bin" >>out
want=$(printf '%s\n' "$(printf 'D\xc3\xa9GRAD\xc3\xa9.BAS')" out "$(printf '\xc3\xa9t\xc3\xa9.bas')")
[[ "$(LC_ALL=C ls)" == "$want" ]] || fail "files are: $(LC_ALL=C ls | od -An -c | tr -s ' \n' ' ')"
for f in "$(printf 'D\xc3\xa9GRAD\xc3\xa9.BAS')" "$(printf '\xc3\xa9t\xc3\xa9.bas')"; do
  [[ -f "$f" && $(head -c 9 "$f") == "screen 13" ]] || fail "$f does not hold the program"
done

# The program sent to standard output (CONS:) that cannot take it (a full
# device): error 57, not a complete run.
fresh cons-refused
if [[ -w /dev/full ]]; then
  printf '2\n1\n2\ncons:\n' | "$bin" >/dev/full
  rc=$?
  [[ $rc == 57 ]] || fail "to /dev/full: exit code $rc, expected 57"
else
  echo "skipped [$case]: no /dev/full"
fi

finish acceptance
