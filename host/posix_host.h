// The POSIX side of the host: the standard streams, the process (sleep,
// environment) and the signal handling.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/break_keys.h"
#include "runtime/host.h"

namespace teinvox {

// Standard input and output as file descriptors. "The console" means a
// terminal.
class PosixStreams : public Streams {
 public:
  explicit PosixStreams(int in_fd = 0, int out_fd = 1) : in_fd_(in_fd), out_fd_(out_fd) {}
  // What is still gathered goes out, however the run ended.
  ~PosixStreams() override;
  PosixStreams(const PosixStreams&) = delete;
  PosixStreams& operator=(const PosixStreams&) = delete;

  bool stdin_is_console() const override;
  bool stdout_is_console() const override;
  // Output that is not a terminal is gathered (up to kOutBuffer bytes) and
  // handed on when full, before a wait for input that someone may answer by
  // looking at it, and by the destructor. Writes retry short writes and EINTR;
  // they give up when the stream refuses (EPIPE, ENOSPC, ...) and note it in
  // write_failed().
  void write_stdout(std::string_view bytes) override;
  void flush_stdout() override;
  // One byte, -1 at the end of input (or a read error). A regular file is
  // read in blocks of kInBlock bytes; a pipe or a terminal a byte at a time,
  // after what is gathered for standard output has gone out (a reader on the
  // far side sees the prompt before the answer is awaited). A regular file
  // answers nobody's prompt: its reads do not hand the output on.
  int read_stdin_byte() override;
  // In hand: what is read ahead, and in a regular file the next byte,
  // which a read gives at once; a pipe's or a terminal's next byte is not.
  int peek_stdin_in_hand() override;
  // Puts a regular file's offset back just after the last byte used, as a
  // byte-by-byte reading leaves it, for whoever reads the file next. Run by
  // the destructor, so at every end of the run.
  void give_back_stdin();
  static constexpr std::size_t kOutBuffer = 8192;
  static constexpr std::size_t kInBlock = 4096;

  // Asked when a read or write is interrupted by a signal, before it is
  // retried (none: the call is just retried).
  InterruptPoll* interrupt_poll = nullptr;
  // Asked before a read that may block (not of a regular file).
  BeforeBlocking* before_blocking = nullptr;
  bool write_failed() const override { return write_failed_; }
  // The errno of the refusal (EPIPE: the reader went away), 0 before one.
  int write_error() const { return write_error_; }

 private:
  // Writes bytes, taking off what went out; on a failure or a poll that
  // ends the run, what is left stays in bytes.
  void write_all(std::string_view& bytes);
  // Puts rest back in front of whatever is gathered now.
  void keep_in_front(std::string_view rest);
  int fill_block();
  // What standard input is, asked of the host once: -1 not yet known.
  enum class InKind : std::int8_t { kUnknown = -1, kTerminal, kRegular, kOther };
  InKind in_kind() const;

  int in_fd_, out_fd_;
  bool write_failed_ = false;
  int write_error_ = 0;
  mutable int out_is_tty_ = -1;  // asked once
  mutable InKind in_kind_ = InKind::kUnknown;
  // The buffer of a gathered standard output (out_cap_ bytes, at least
  // kOutBuffer): its bytes run up to out_next_, and out_stop_ stands
  // kOutBuffer after its start. None before the first write, for a terminal
  // and during a flush.
  std::unique_ptr<char[]> out_;
  std::size_t out_cap_ = 0;
  // The block of a regular-file input: in_next_ to in_end_ is still unused.
  std::unique_ptr<unsigned char[]> block_;
};

class PosixProcess : public Process {
 public:
  void sleep_ms(int ms) override;
  std::optional<std::string> getenv(const char* name) const override;

  // Asked before every sleep.
  BeforeBlocking* before_blocking = nullptr;
};

// Installs the handlers: SIGINT is Ctrl+Break (break_signals), SIGTERM,
// SIGHUP and the other terminating signals (SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU) end the run (terminate_signal); all
// set event_waiting. SIGPIPE and SIGXFSZ are ignored so that a closed pipe
// or a full file is an error of the write, not a kill. A handled signal found
// ignored at the start stays ignored. The handlers only touch lock-free
// atomics of `state`.
void install_signal_handlers(BreakState& state);
// A descriptor (the write end of a non-blocking pipe) that every handler of
// the run-time writes a byte to, so that a wait that polls the read end also
// ends on a signal that came just before it began. -1: none.
void set_signal_wake_fd(int fd);
// Writes that byte; async-signal-safe, for other handlers of the process.
void signal_wake();
// Puts the handled signals back as found (SIGPIPE and SIGXFSZ stay
// ignored until the exit, which may still write).
void remove_signal_handlers();
// For tests: every disposition back as found before install_signal_handlers.
void reset_signal_handling();
// At the end of the process's run: the handled signals are held (one call
// instead of putting each back) and the handlers let go of the run, so that
// nothing reaches a run that is gone; a signal that comes now waits for the
// exit, which drops it.
void hold_signals_until_exit();

// The handlers for the life of a run: installed by the constructor; the
// destructor, which runs as the process ends, holds the signals.
class SignalHandling {
 public:
  explicit SignalHandling(BreakState& state) { install_signal_handlers(state); }
  ~SignalHandling() { hold_signals_until_exit(); }
  SignalHandling(const SignalHandling&) = delete;
  SignalHandling& operator=(const SignalHandling&) = delete;
};

// While it lives, the signal is ignored, and put back as found at its end:
// SIGXFSZ makes a file over the size limit an error of the write (EFBIG),
// SIGPIPE a closed pipe one (EPIPE), instead of a kill.
class SignalIgnored {
 public:
  explicit SignalIgnored(int signo);
  ~SignalIgnored();
  SignalIgnored(const SignalIgnored&) = delete;
  SignalIgnored& operator=(const SignalIgnored&) = delete;

 private:
  int signo_;
  struct sigaction old_{};
};

class FileSizeSignalIgnored : public SignalIgnored {
 public:
  FileSizeSignalIgnored() : SignalIgnored(SIGXFSZ) {}
};

inline constexpr int kStdoutFd = 1;
inline constexpr int kStderrFd = 2;
bool is_terminal(int fd);

}  // namespace teinvox
