#!/usr/bin/env bash
# The fault matrix of the commands: new, show and export against a missing
# file, a folder, a FIFO without a writer, /dev/zero, a truncated program, a
# file-size limit, a full file system (a small tmpfs, as root), a closed
# pipe, /dev/full, signals and kills at random moments, and concurrent
# exports to one OUT. Each row checks the exit code, the line on standard
# error and what is on disk; no temporary file may ever be left.
set -uo pipefail
bin=$(realpath "${1:?usage: faults.sh path/to/teinvox}")
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(mktemp -d)
mounted=""
# Called at the end rather than from an EXIT trap: a forked child of the
# shell that a signal of the rows reaches before its exec would run the trap.
cleanup() {
  cd /
  [[ -n $mounted ]] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
. "$(dirname "$0")/lib/redirected_case.sh"

c254=$(for k in $(seq 1 254); do printf '%d ' $(((k % 7) + 1)); done)
# The references: the 254-colour program and its exports, made once.
mkdir -p "$work/ref" && cd "$work/ref"
"$bin" new -o big $c254 || { echo "cannot make the reference program"; exit 1; }
for f in png gpl pal hex; do "$bin" export BIG.BAS "big.$f" || { echo "cannot make big.$f"; exit 1; }; done
"$bin" export "$data/FEU.BAS" feu.gpl
echo old >old
ref=$work/ref

# row NAME: a fresh directory holding FEU.BAS and BIG.BAS, made current.
row() {
  case=$1
  dir="$work/rows/$case"
  mkdir -p "$dir" && cd "$dir" && cp "$data/FEU.BAS" "$ref/BIG.BAS" .
}
# run ARGS...: the program in the current directory; leaves rc, out, err.
run() { "$bin" "$@" >out 2>err </dev/null; rc=$?; }
# run_bounded ARGS...: the same, ended after 10 s should it wait.
run_bounded() { timeout 10 "$bin" "$@" >out 2>err </dev/null; rc=$?; }
# expect RC STDERR: the exit code and the whole of standard error.
expect() {
  [[ $rc == "$1" ]] || fail "exit code $rc, expected $1"
  [[ $(cat err) == "$2" ]] || fail "standard error '$(cat err)', expected '$2'"
}
# on_disk NAMES: exactly these names in the current directory (besides the
# out and err of the run), none of them a temporary file.
on_disk() {
  local got
  got=$(ls -A | grep -vx -e out -e err | sort | tr '\n' ' ')
  [[ $got == "$* " || ($# == 0 && -z $got) ]] || fail "on disk: '$got', expected '$* '"
}
same() { cmp -s "$1" "$2" || fail "$2 differs from $1"; }
# no_temp WHEN: no temporary file in the current directory (removed once told).
no_temp() {
  compgen -G '.teinvox-*' >/dev/null || return 0
  fail "$1: left $(ls -A .teinvox-*)"
  rm -f .teinvox-*
}

# --- a missing file ---------------------------------------------------------
row missing
run new -o nodir/feu 4 1 6
expect 76 "teinvox: Chemin d'accès introuvable"
run show missing.bas
expect 1 "teinvox: missing.bas: No such file or directory (nor MISSING.BAS in any letter case)"
run export missing.bas out.gpl
expect 1 "teinvox: missing.bas: No such file or directory (nor MISSING.BAS in any letter case)"
on_disk BIG.BAS FEU.BAS

# --- a folder ---------------------------------------------------------------
row folder
mkdir SUB.BAS sub.gpl
run new -o sub 4 1 6
expect 75 "teinvox: Erreur de chemin d'accès/d'accès au fichier"
run show SUB.BAS
expect 1 "teinvox: SUB.BAS: Is a directory"
run export FEU.BAS sub.gpl
expect 1 "teinvox: sub.gpl: Is a directory"
on_disk BIG.BAS FEU.BAS SUB.BAS sub.gpl
[[ -z $(find sub.gpl SUB.BAS -mindepth 1) ]] || fail "something was written into a folder"

# --- a FIFO without a writer (or reader): refused at once, never awaited ----
row fifo
mkfifo PIPE.BAS
run_bounded new -o pipe 4 1 6
expect 68 "teinvox: Périphérique non disponible"
run_bounded show PIPE.BAS
expect 1 "teinvox: PIPE.BAS: not a palette program (line 1)"
run_bounded export PIPE.BAS out.gpl
expect 1 "teinvox: PIPE.BAS: not a palette program (line 1)"
on_disk BIG.BAS FEU.BAS PIPE.BAS
# A pipe whose writer is there is read to its end, as a file is.
"$bin" show <(cat FEU.BAS) >out 2>err
rc=$?
expect 0 ""
[[ $(tail -1 out) == "255 63 63 63 #ffffff" ]] || fail "<(...) not read whole: $(tail -1 out)"

# --- /dev/zero: endless, so more than any program -----------------------------
row dev-zero
run show /dev/zero
expect 1 "teinvox: /dev/zero: File too large"
run export /dev/zero out.hex
expect 1 "teinvox: /dev/zero: File too large"
on_disk BIG.BAS FEU.BAS

# --- a truncated program -----------------------------------------------------
row truncated
head -c 300 FEU.BAS >CUT.BAS
run show CUT.BAS
expect 1 "teinvox: CUT.BAS: not a palette program (line 18)"
run export CUT.BAS out.png
expect 1 "teinvox: CUT.BAS: not a palette program (line 18)"
on_disk BIG.BAS CUT.BAS FEU.BAS

# --- a file-size limit (SIGXFSZ as a process gets it by default) -------------
row size-limit
(ulimit -f 8; "$bin" new -o huge $c254 >out 2>err)
rc=$?
expect 61 "teinvox: Disque saturé"
[[ $(stat -c %s HUGE.BAS) == 8192 ]] || fail "HUGE.BAS has $(stat -c %s HUGE.BAS) bytes, expected the 8192 that fitted"
cmp -s -n 8192 HUGE.BAS BIG.BAS || fail "HUGE.BAS is not the start of the program"
rm HUGE.BAS
(ulimit -f 1; "$bin" show BIG.BAS >listing 2>err)
rc=$?
expect 1 "teinvox: standard output: File too large"
rm listing
# Every format that outgrows one 1024-byte block (the .act table is 768
# bytes, the program's picture 1,004: the 32-pixel swatch row stands for PNG).
for f in png gpl pal hex ase txt css json ggr; do
  echo old >"out.$f"
  swatch=()
  [[ $f == png ]] && swatch=(--swatch=32)
  (ulimit -f 1; "$bin" export "${swatch[@]}" BIG.BAS "out.$f" >out 2>err)
  rc=$?
  expect 1 "teinvox: out.$f: File too large"
  [[ $(cat "out.$f") == old ]] || fail "out.$f is not the old one"
done
on_disk BIG.BAS FEU.BAS out.ase out.css out.ggr out.gpl out.hex out.json out.pal out.png out.txt

# --- a full file system: a small tmpfs, which only root may mount -----------
row full-disk
mkdir small
if mount -t tmpfs -o size=16k tmpfs small 2>/dev/null; then
  mounted=$dir/small
  echo old >small/out.gpl
  cat /dev/zero >small/filler 2>/dev/null
  run new -o small/feu 4 1 6
  expect 61 "teinvox: Disque saturé"
  [[ -f small/FEU.BAS && ! -s small/FEU.BAS ]] || fail "small/FEU.BAS is not the empty file of the failed write"
  run export FEU.BAS small/out.gpl
  expect 1 "teinvox: small/out.gpl: No space left on device"
  [[ $(cat small/out.gpl) == old ]] || fail "small/out.gpl is not the old one"
  "$bin" show FEU.BAS >small/listing 2>err
  rc=$?
  expect 1 "teinvox: standard output: No space left on device"
  (cd small && on_disk FEU.BAS filler listing out.gpl)
  umount small && mounted=""
else
  echo "full-disk: skipped (mounting a tmpfs needs root)"
fi

# --- a closed pipe: new and show end as a filter does, quietly, 141 ---------
row closed-pipe
for dev in cons: scrn:; do
  { sleep 0.2; "$bin" new -o "$dev" $c254 2>err; echo $? >rc; } | true
  rc=$(cat rc)
  expect 141 ""
  # Started with SIGPIPE ignored, the write's EPIPE ends it the same way.
  (trap '' PIPE; { sleep 0.2; "$bin" new -o "$dev" $c254 2>err; echo $? >rc; } | true)
  rc=$(cat rc)
  expect 141 ""
done
{ sleep 0.2; "$bin" show BIG.BAS 2>err; echo $? >rc; } | true
rc=$(cat rc)
expect 141 ""
rm rc
on_disk BIG.BAS FEU.BAS

# --- /dev/full: a device that refuses the bytes --------------------------------
row dev-full
for dev in cons: scrn:; do
  "$bin" new -o "$dev" 4 1 6 >/dev/full 2>err
  rc=$?
  expect 57 "teinvox: Erreur d'entrée/sortie sur périphérique"
done
"$bin" show FEU.BAS >/dev/full 2>err
rc=$?
expect 1 "teinvox: standard output: No space left on device"
run export FEU.BAS /dev/full
expect 2 "teinvox: export: unknown extension of '/dev/full' (use .png, .gpl, .pal, .hex, .act, .ase, .txt, .css, .json or .ggr)
Try 'teinvox --help'."
on_disk BIG.BAS FEU.BAS

# --- signals and kills at random moments ---------------------------------------
# A job started with & by a shell without job control has SIGINT and
# SIGQUIT ignored from the start: env gives them their default back.
# kill_soon SIGNAL ARGS...: the program started, then SIGNAL after a random
# short while (from before its start to after its end); leaves its status.
kill_soon() {
  local signal=$1
  shift
  # (The shell's notes on a child it forked, killed before or after its
  # exec, are not for the log.)
  { exec env --default-signal=INT,QUIT "$bin" "$@" >/dev/null 2>&1 </dev/null; } 2>/dev/null &
  local pid=$! j
  for ((j = RANDOM % 1500; j > 0; j--)); do :; done
  kill "-$signal" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
}
# whole_or_old FILE OLD NEW: FILE is one of the two, never anything between.
whole_or_old() {
  cmp -s "$1" "$2" || cmp -s "$1" "$3" || fail "$1 is neither the old nor the new file ($(stat -c %s "$1") bytes)"
}

# Any signal that ends the process, OUT there before or not: OUT old (or
# absent) or new, and no temporary file at all.
row signals
echo old >old.png
for signal in TERM INT HUP QUIT USR1 ALRM KILL; do
  for ((k = 0; k < 40; k++)); do
    rm -f new.png
    kill_soon "$signal" export BIG.BAS new.png
    [[ -e new.png ]] && whole_or_old new.png /dev/null "$ref/big.png"
    no_temp "SIG$signal, no OUT before"
    [[ $signal == KILL ]] && continue  # a kill between link and rename: below
    kill_soon "$signal" export BIG.BAS old.png
    whole_or_old old.png "$ref/old" "$ref/big.png"
    echo old >old.png
    no_temp "SIG$signal over OUT"
  done
done
rm -f new.png  # new or absent, as each kill left it
on_disk BIG.BAS FEU.BAS old.png

# SIGKILL over an existing OUT: OUT old or new; the one thing that may stay is
# the whole new file under its temporary name, killed between its link and
# the rename.
row kill-over-out
hits=0
for ((k = 0; k < 300; k++)); do
  echo old >old.gpl
  kill_soon KILL export BIG.BAS old.gpl
  whole_or_old old.gpl "$ref/old" "$ref/big.gpl"
  for t in .teinvox-*; do
    [[ -e $t ]] || continue
    hits=$((hits + 1))
    cmp -s "$t" "$ref/big.gpl" || fail "a partial temporary file was left: $t ($(stat -c %s "$t") bytes)"
    rm -f "$t"
  done
done
echo "kill-over-out: $hits of 300 kills came between the link and the rename"
on_disk BIG.BAS FEU.BAS old.gpl

# new killed: its file holds the start of the program, never other bytes.
row kill-new
for signal in TERM KILL; do
  for ((k = 0; k < 40; k++)); do
    rm -f KILLED.BAS
    kill_soon "$signal" new -o killed $c254
    [[ -e KILLED.BAS ]] || continue
    cmp -s -n "$(stat -c %s KILLED.BAS)" KILLED.BAS BIG.BAS || fail "SIG$signal: KILLED.BAS is not a start of the program"
  done
done

# --- a signal during a slow fsync, on both ways of writing OUT ---------------
# A preloaded shim makes fsync take 0.5 s, noting its start in a file; with
# TEINVOX_NO_TMPFILE set it also refuses O_TMPFILE, as a file system without
# unnamed files does. Unnamed: the file has no name while it is synced, and
# a signal ends the export at once, OUT old. Named: the temporary file is
# there; the signal, held until the fsync is over, ends the export then,
# the file removed and OUT old. Only a SIGKILL leaves it, whole (the bytes
# are all written before the fsync).
row slow-fsync
cat >shim.c <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
static int refused(int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE || !getenv("TEINVOX_NO_TMPFILE")) return 0;
  errno = EOPNOTSUPP;
  return 1;
}
#define OPEN(name)                                                             \
  int name(const char* path, int flags, ...) {                                 \
    static int (*real)(const char*, int, ...);                                 \
    if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #name); \
    va_list ap;                                                                \
    va_start(ap, flags);                                                       \
    mode_t mode = va_arg(ap, mode_t);                                          \
    va_end(ap);                                                                \
    return refused(flags) ? -1 : real(path, flags, mode);                      \
  }
OPEN(open)
OPEN(open64)
int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  const char* mark = getenv("TEINVOX_FSYNC_MARK");
  if (mark) close(creat(mark, 0644));
  struct timespec pause = {0, 500000000};
  nanosleep(&pause, 0);
  return real(fd);
}
EOF
pbin=${TEINVOX_PRELOADABLE_BINARY:-$bin}
if cc -shared -fPIC -o shim.so shim.c -ldl 2>/dev/null; then
  preload=$dir/shim.so
  asan_runtime=$(ldd "$pbin" 2>/dev/null | awk '/libasan/ {print $3}')
  [[ -n $asan_runtime ]] && preload=$asan_runtime:$preload
  # during NO-TMPFILE SIGNAL: the export killed by SIGNAL once its fsync has
  # begun; leaves its status, and in `named` the temporary files seen then.
  during() {
    local no_tmpfile=$1 signal=$2 pid
    rm -f mark
    echo old >out.gpl
    env --default-signal=INT,QUIT LD_PRELOAD="$preload" TEINVOX_FSYNC_MARK="$dir/mark" ${no_tmpfile:+TEINVOX_NO_TMPFILE=1} \
      "$pbin" export FEU.BAS out.gpl >/dev/null 2>err </dev/null &
    pid=$!
    for _ in $(seq 250); do [[ -e mark ]] && break; sleep 0.02; done
    [[ -e mark ]] || fail "the export did not reach its fsync: $(cat err)"
    named=$(compgen -G '.teinvox-*' | wc -l)
    kill "-$signal" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
  }
  for signal in USR1 ALRM TERM INT HUP QUIT; do
    number=$(kill -l "$signal")
    during "" "$signal"
    ((named == 0)) || fail "unnamed, SIG$signal: a temporary file had a name during the fsync"
    [[ $status == $((128 + number)) ]] || fail "unnamed, SIG$signal: exit status $status"
    [[ $(cat out.gpl) == old ]] || fail "unnamed, SIG$signal: OUT is not the old one"
    no_temp "unnamed, SIG$signal"
    during 1 "$signal"
    ((named == 1)) || fail "named, SIG$signal: $named temporary files during the fsync, expected 1"
    [[ $status == $((128 + number)) ]] || fail "named, SIG$signal: exit status $status"
    [[ $(cat out.gpl) == old ]] || fail "named, SIG$signal: OUT is not the old one"
    no_temp "named, SIG$signal"
  done
  during 1 KILL
  temps=(.teinvox-*)
  [[ ${#temps[@]} == 1 && -e ${temps[0]} ]] || fail "named, SIGKILL: left '${temps[*]}', expected one temporary file"
  [[ -e ${temps[0]} ]] && same "$ref/feu.gpl" "${temps[0]}"
  rm -f .teinvox-*
  [[ $(cat out.gpl) == old ]] || fail "named, SIGKILL: OUT is not the old one"
  rm -f shim.c shim.so mark err out.gpl
else
  echo "slow-fsync: skipped (no C compiler for the shim)"
fi
on_disk BIG.BAS FEU.BAS

# --- 50 concurrent exports to one OUT ------------------------------------------
row concurrent
pids=()
for ((k = 0; k < 50; k++)); do
  "$bin" export BIG.BAS one.png 2>>err &
  pids+=($!)
done
bad=0
for pid in "${pids[@]}"; do wait "$pid" || bad=$((bad + 1)); done
((bad == 0)) || fail "$bad of 50 exports failed: $(sort -u err)"
[[ -s err ]] && fail "standard error: $(sort -u err)"
same "$ref/big.png" one.png
rm err
on_disk BIG.BAS FEU.BAS one.png

cleanup
finish fault
