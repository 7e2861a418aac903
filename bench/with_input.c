/* Starts a command in a directory with standard input from a file and
   standard output to /dev/null, so that hyperfine can time each command
   without a shell in between: with_input DIR INPUT COMMAND [ARG...] */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 4 || chdir(argv[1]) != 0) return 127;
  int in = open(argv[2], O_RDONLY), out = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) return 127;
  close(in), close(out);
  execv(argv[3], argv + 3);
  return 127;
}
