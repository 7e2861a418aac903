#!/usr/bin/env bash
# The batch run (254 colours, answers from a regular file, standard output to
# /dev/null) against a C program that writes the same bytes in 512-byte
# writes and against cp of the produced file; then the same file shown on the
# screen device (scrn:) of an 80x25 tmux pane against cat of the file into
# that pane. Prints one table. A developer tool: not part of the test suite.
#   usage: bench/batch.sh path/to/teinvox [runs]
# BENCH_PANE=COLSxROWS sets the pane of the scrn: runs (80x25 by default;
# 130x30 shows the wizard's palette beside the screen).
# Needs hyperfine, valgrind, strace, tmux, /usr/bin/time and a C compiler.
#
# With --check, only the batch run is measured and held to the budget of
# bench/budget.sh (instructions, system calls), and its file to the C
# program's bytes: exit code 1 when the run goes over or the file differs by
# a byte. The program is the argument, else $TEINVOX_EXE. CI runs it on a
# Release build. Needs valgrind, strace and a C compiler.
#   usage: bench/batch.sh --check [path/to/teinvox]
set -euo pipefail
check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi
bin=$(realpath "${1:-${TEINVOX_EXE:?usage: batch.sh [--check] path/to/teinvox [runs], or TEINVOX_EXE set}}")
runs=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'tmux -L "bench$$" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

cc -O2 -o floor "$here/floor.c"
{ echo 254; for k in $(seq 1 254); do echo $(((k % 7) + 1)); done; echo bench; } >answers
{ echo 254; for k in $(seq 1 254); do echo $(((k % 7) + 1)); done; echo scrn:; } >answers.scrn

mkdir -p t c p
(cd t && "$bin" <../answers >/dev/null) || { echo "the batch run failed: exit code $?" >&2; exit 1; }
(cd c && ./../floor <../answers)
cmp t/BENCH.BAS c/BENCH.BAS || { echo "the C program's file differs from teinvox's" >&2; exit 1; }
cp t/BENCH.BAS p/source
bytes=$(stat -c %s t/BENCH.BAS)

# instructions: valgrind's count of the whole process, loader included
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
# system calls of the process and its children
syscalls() {
  strace -f -c -o "$work/strace.out" "$@" >/dev/null 2>&1
  awk '$NF == "total" {print $4}' "$work/strace.out"
}

if ((check)); then
  . "$here/budget.sh"
  rm -f t/BENCH.BAS
  ins_t=$(cd t && instructions "$bin" <../answers)
  ins_t=${ins_t//,/}
  rm -f t/BENCH.BAS
  sys_t=$(cd t && syscalls "$bin" <../answers)
  cmp -s t/BENCH.BAS c/BENCH.BAS || { echo "the file of the measured run differs from the C program's" >&2; exit 1; }
  over=0
  report() {  # what measured budget
    local verdict=within
    (($2 > $3)) && verdict=OVER && over=1
    printf '%-34s %9d  budget %9d  %s\n' "$1" "$2" "$3" "$verdict"
  }
  echo "batch run of $bin, 254 colours, file of $bytes bytes (the C program's)"
  report "instructions (callgrind)" "${ins_t:-0}" "$budget_instructions"
  report "system calls (strace -c -f)" "${sys_t:-0}" "$budget_syscalls"
  ((over == 0)) || { echo "over the budget of bench/budget.sh" >&2; exit 1; }
  exit 0
fi

# peak RSS: the median of nine runs (one run varies by a tenth or so with
# the pages the kernel maps around each fault)
# with the same standard input each time
rss() {
  cat >"$work/rss.in"
  for _ in 1 2 3 4 5 6 7 8 9; do
    /usr/bin/time -f %M "$@" <"$work/rss.in" 2>&1 >/dev/null | tail -1
  done | sort -n | sed -n 5p
}

# instructions of the generation alone (the generator and every item it
# prints, inside the batch run), per byte of the file; the generator is a
# template, whose name callgrind shows after its return type
gen_ins=$(cd t && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
  --toggle-collect='*teinvox::write_palette_program<*' "$bin" <../answers 2>&1 >/dev/null | sed -n 's/.*Collected : //p')
# the same through Google Benchmark (bench/generation_bench.cpp), when built
# next to the program: time per run and instructions per byte
bench_bin="$(dirname "$bin")/bench/teinvox_bench"
gb_ns=0 gb_ins=0
if [[ -x $bench_bin ]] && "$bench_bin" --benchmark_list_tests 2>/dev/null | grep -q '^BM_GenerateThroughTheChannel254$'; then
  gb_ns=$("$bench_bin" --benchmark_filter='^BM_GenerateThroughTheChannel254$' --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["benchmarks"][0]["real_time"])')
  gb_ins=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='teinvox::write_palette_file*' \
    "$bench_bin" --benchmark_filter='callgrind' 2>&1 >/dev/null | sed -n 's/.*Collected : //p')
fi

declare -A ins sys mem
run_t() { (cd t && "$@" "$bin" <../answers); }
run_c() { (cd c && "$@" ../floor <../answers); }
run_p() { (cd p && "$@" cp source copy </dev/null); }
for w in t c p; do
  ins[$w]=$(run_$w instructions)
  sys[$w]=$(run_$w syscalls)
  mem[$w]=$(run_$w rss)
done

# Each command started by a small static launcher (no shell): the same
# start-up cost for all three, paired in one hyperfine run.
cc -O2 -static -o with_input "$here/with_input.c"
hyperfine -N --warmup 20 --runs "$runs" --export-json hf.json \
  -n teinvox "./with_input t $work/answers $bin" \
  -n floor "./with_input c $work/answers $work/floor" \
  -n cp "./with_input p /dev/null $(command -v cp) source copy" >/dev/null
read -r t_mean c_mean p_mean < <(python3 - <<'PY2'
import json
m = {r["command"]: r["median"] for r in json.load(open("hf.json"))["results"]}
print(m["teinvox"], m["floor"], m["cp"])
PY2
)

# scrn: bytes the terminal gets and the time, in an 80x25 tmux pane
sock="bench$$"
pane=${BENCH_PANE:-80x25}
tmux -L "$sock" -f /dev/null new-session -d -x "${pane%x*}" -y "${pane#*x}" -s b "sleep 600"
tmux -L "$sock" set -g status off
pane_run() {  # label command: the bytes written to the pane and the seconds taken
  rm -f "$work/pane.$1" "$work/done.$1"
  tmux -L "$sock" respawn-pane -k -t b "sleep 0.3; s=\$(date +%s%N); $2; e=\$(date +%s%N); echo \$((e - s)) >$work/done.$1; sleep 600"
  tmux -L "$sock" pipe-pane -t b -O "cat >$work/pane.$1"
  while [[ ! -s $work/done.$1 ]]; do sleep 0.1; done
  tmux -L "$sock" pipe-pane -t b
  sleep 0.2
  echo "$(stat -c %s "$work/pane.$1") $(cat "$work/done.$1")"
}
# Nine pairs, the order within a pair alternating: each pair's ratio is taken
# on the machine as it was then, so a shared machine's load shows as spread.
scrn_cmd="cd $work/t && $bin <$work/answers.scrn"
cat_cmd="cat $work/t/BENCH.BAS"
: >"$work/pairs"
for k in 1 2 3 4 5 6 7 8 9; do
  if ((k % 2)); then
    read -r s_bytes s_ns < <(pane_run scrn "$scrn_cmd")
    read -r k_bytes k_ns < <(pane_run cat "$cat_cmd")
  else
    read -r k_bytes k_ns < <(pane_run cat "$cat_cmd")
    read -r s_bytes s_ns < <(pane_run scrn "$scrn_cmd")
  fi
  echo "$s_ns $k_ns" >>"$work/pairs"
done
read -r s_ns k_ns pair_ratios < <(python3 - "$work/pairs" <<'PY3'
import statistics, sys
pairs = [tuple(map(int, l.split())) for l in open(sys.argv[1])]
r = sorted(s / k for s, k in pairs)
print(int(statistics.median(s for s, _ in pairs)), int(statistics.median(k for _, k in pairs)),
      f"{statistics.median(r):.2f}x, from {r[0]:.2f}x to {r[-1]:.2f}x")
PY3
)

python3 - "$bytes" "${ins[t]}" "${ins[c]}" "${ins[p]}" "${sys[t]}" "${sys[c]}" "${sys[p]}" \
  "${mem[t]}" "${mem[c]}" "${mem[p]}" "$t_mean" "$c_mean" "$p_mean" \
  "$s_bytes" "$s_ns" "$k_bytes" "$k_ns" "$gen_ins" "$gb_ns" "$gb_ins" "$pair_ratios" "$pane" <<'PY'
import sys
a = sys.argv[1:]
size = int(a[0])
ins = [int(a[i].replace(",", "")) for i in (1, 2, 3)]
sysc = [int(a[i]) for i in (4, 5, 6)]
mem = [int(a[i]) for i in (7, 8, 9)]
net = [float(a[i]) for i in (10, 11, 12)]
s_bytes, s_ns, k_bytes, k_ns = (int(x) for x in a[13:17])
gen_ins = int(a[17].replace(",", "") or 0)
gb_ns, gb_ins = float(a[18]), int(a[19].replace(",", "") or 0)
pair_ratios = a[20]
pane = a[21]
print(f"batch run, 254 colours, file of {size} bytes")
print(f"| | teinvox | C program (512-byte writes) | cp of the file |")
print(f"|---|---|---|---|")
print(f"| instructions (callgrind) | {ins[0]/1e6:.2f} M | {ins[1]/1e6:.2f} M | {ins[2]/1e6:.2f} M |")
print(f"| system calls (strace -c -f) | {sysc[0]} | {sysc[1]} | {sysc[2]} |")
print(f"| peak RSS | {mem[0]/1024:.2f} MB | {mem[1]/1024:.2f} MB | {mem[2]/1024:.2f} MB |")
print(f"| wall, median of the paired runs | {net[0]*1e3:.3f} ms | {net[1]*1e3:.3f} ms | {net[2]*1e3:.3f} ms |")
print(f"| wall ratio | {net[0]/net[1]:.2f}x the C program, {net[0]/net[2]:.2f}x cp | 1 | |")
print(f"| generation alone, in the run (callgrind) | {gen_ins/size:.1f} instructions per byte | | |")
if gb_ins:
    print(f"| generation alone, Google Benchmark | {gb_ins/10/size:.1f} instructions per byte, {gb_ns/1e3:.0f} us per file | | |")
print()
print(f"scrn: on an {pane} tmux pane (nine pairs of runs: medians)")
print(f"| | teinvox scrn: | cat of the file |")
print(f"|---|---|---|")
print(f"| bytes sent to the terminal | {s_bytes} ({s_bytes/size:.2f}x the file) | {k_bytes} |")
print(f"| time | {s_ns/1e6:.1f} ms | {k_ns/1e6:.1f} ms |")
print(f"| time ratio of each pair | {pair_ratios} | 1 |")
PY
