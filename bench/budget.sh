# The budget of the batch run that `bench/batch.sh --check` holds a program
# to: 254 colours, the answers from a regular file, standard output to
# /dev/null, in a Release build (CI measures build-release/teinvox). Each limit
# leaves room for small changes and none for a change of kind; raise one
# only with the reason for it here.

# Instructions of the whole process, from its first to its last (valgrind
# --tool=callgrind). Measured 0.67 M: the static start-up, the 37 + 254
# lines of the program through the number text and the 512-byte channel,
# the conversion of 256 answers. 0.8 M leaves a quarter for changes of
# detail; a change of kind goes far over it: iostreams or a locale set up at
# every start, a dynamic loader (the shared-linked twin takes 2.5 M), a
# second pass over the file.
budget_instructions=800000

# System calls of the process and its children (strace -c -f). Measured
# 172: 127 writes (the 64202-byte file in 512-byte channel buffers, and the
# transcript in one), the answers read in one 4 KB block, about 40 for the
# start-up, the signals and the file's name and opening. 180 leaves room for
# a few more at start-up; a write per line or a read per byte of the answers
# adds hundreds, as a dynamic loader adds dozens (the twin makes 219).
budget_syscalls=180
