// Process entry: reads the command line, then runs the wizard or the command
// asked for, or says what is wrong with the command line. Every way returns
// its exit code here.
#include <cstdlib>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/programs.h"
#include "host/charset.h"
#include "host/host_file.h"
#include "host/palette_files.h"
#include "host/posix_host.h"
#include "preview/commands.h"

using namespace teinvox;

namespace {

// --help and --version: 1 when standard output refuses the text.
int print_stdout(std::string_view text) { return write_all(kStdoutFd, text) == 0 ? 0 : 1; }

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// $COLUMNS as a width: digits only, 0 when it says none.
int columns_of(std::string_view text) {
  int columns = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || columns > 10000) return 0;
    columns = columns * 10 + (c - '0');
  }
  return columns;
}

// A descriptor as a stream, made only by the commands that want one: the
// standard streams of <iostream> would be set up, locale and all, at every
// start of the program, the wizard's included.
class FdStreamBuf final : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
  ~FdStreamBuf() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override {
    const int n = static_cast<int>(pptr() - pbase());
    const bool written = 0 == write_all(fd_, std::string_view(pbase(), static_cast<std::size_t>(n)));
    setp(buf_, buf_ + sizeof buf_);
    return written ? 0 : -1;
  }

 private:
  int fd_;
  char buf_[4096];
};

// show and export: they never touch the terminal's modes.
int run_palette(const CommandLine& command, bool utf8) {
  // A standard output over the file size limit is an error of the write
  // (EFBIG: one line, exit code 1), not a kill by SIGXFSZ.
  const FileSizeSignalIgnored file_size_signal;
  std::vector<std::string_view> operands(command.operands.begin(), command.operands.end());
  FdStreamBuf out_buf(kStdoutFd), err_buf(kStderrFd);
  std::ostream out(&out_buf), err(&err_buf);
  PosixPaletteFiles files;
  CommandIo io{files, out, err, is_terminal(kStdoutFd), env("COLORTERM"), env("NO_COLOR")};
  io.term = env("TERM");
  io.force_color = env("FORCE_COLOR");
  io.clicolor_force = env("CLICOLOR_FORCE");
  io.columns = io.out_is_terminal ? terminal_columns(kStdoutFd) : 0;
  if (io.columns == 0) io.columns = columns_of(env("COLUMNS"));
  io.options = command.palette;
  io.utf8 = utf8;
  const int code = run_palette_command(command.command, operands, io);
  out.flush();
  err.flush();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // The terminal's character set. The paths of show and export are bytes
  // on disk, taken as given; any other command line is text in that set,
  // read again as UTF-8.
  const std::unique_ptr<TerminalCharset> charset = TerminalCharset::open(locale_codeset());
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine command = parse_command_line(args);
  if (charset && command.kind != CommandKind::kPalette) {
    for (std::string& arg : args) arg = charset->to_utf8(arg);
    command = parse_command_line(args);
  }
  switch (command.kind) {
    case CommandKind::kWizard:
      return run_wizard_program(charset.get(), preview_wanted(command, env("TEINVOX_PREVIEW")));
    case CommandKind::kHelp:
      return print_stdout(usage_text());
    case CommandKind::kVersion:
      return print_stdout(version_text());
    case CommandKind::kNew:
      return run_new_command(command, charset.get());
    case CommandKind::kPalette:
      // A locale of another character set: the strip without half blocks.
      return run_palette(command, charset == nullptr);
    case CommandKind::kUsageError:
      break;
  }
  tell_stderr(command.error + "\nTry 'teinvox --help'.", charset.get());
  return kExitUsage;
}
