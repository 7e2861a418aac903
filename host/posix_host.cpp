// POSIX streams, process and signals.
#include "host/posix_host.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iterator>

#include "host/charset.h"
#include "runtime/cp850.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

// The run whose flags the handlers set; null when none is installed.
std::atomic<BreakState*> g_state{nullptr};
static_assert(std::atomic<BreakState*>::is_always_lock_free);

// Besides SIGTERM and SIGHUP, every other signal that by default ends the
// process ends the run the same way, so that files and the terminal are kept.
constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                            SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};

struct Saved {
  bool valid = false;
  struct sigaction action {};
};
Saved g_saved_handled[std::size(kHandled)];
Saved g_saved_ignored[std::size(kIgnored)];

std::atomic<int> g_wake_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_signal(int signo) {
  signal_wake();
  BreakState* s = g_state.load();
  if (!s) return;
  if (signo == SIGINT) {
    s->break_signals.fetch_add(1);
  } else {
    int none = 0;
    s->terminate_signal.compare_exchange_strong(none, signo);  // the first one counts
  }
  s->event_waiting.store(true);
}

void wait_fd(int fd, short events) {
  pollfd p{fd, events, 0};
  ::poll(&p, 1, -1);
}

}  // namespace

PosixStreams::~PosixStreams() {
  interrupt_poll = nullptr;  // the run that polled is over
  flush_stdout();
  give_back_stdin();
}

PosixStreams::InKind PosixStreams::in_kind() const {
  if (in_kind_ == InKind::kUnknown) {
    // A regular file is no terminal: it needs no second question.
    struct stat st;
    if (::fstat(in_fd_, &st) == 0 && S_ISREG(st.st_mode))
      in_kind_ = InKind::kRegular;
    else
      in_kind_ = ::isatty(in_fd_) == 1 ? InKind::kTerminal : InKind::kOther;
  }
  return in_kind_;
}

void set_signal_wake_fd(int fd) { g_wake_fd.store(fd); }

void signal_wake() {
  const int fd = g_wake_fd.load();
  if (fd < 0) return;
  const int saved_errno = errno;
  const char byte = 0;
  ssize_t ignored = ::write(fd, &byte, 1);  // a full pipe already wakes the wait
  (void)ignored;
  errno = saved_errno;
}

bool PosixStreams::stdin_is_console() const { return in_kind() == InKind::kTerminal && !line_terminal_; }

bool PosixStreams::stdout_is_console() const {
  if (out_is_tty_ < 0) out_is_tty_ = ::isatty(out_fd_) == 1 ? 1 : 0;
  return out_is_tty_ == 1 && !line_terminal_;
}

void PosixStreams::use_terminal_as_lines(TerminalCharset* charset) {
  line_terminal_ = true;
  charset_ = charset;
}

bool PosixStreams::answers_echoed() const {
  if (!line_terminal_ || in_kind() != InKind::kTerminal) return false;
  stdout_is_console();  // asks once
  return out_is_tty_ == 1;
}

// Code page 850 as the line terminal shows it: line ends and the bell as
// themselves, every other byte its glyph. ends[i] is where byte i's bytes end.
std::string PosixStreams::to_terminal(std::string_view cp850, std::vector<std::size_t>& ends) const {
  std::string out;
  ends.clear();
  for (unsigned char b : cp850) {
    if (b == '\r' || b == '\n' || b == '\a')
      out += static_cast<char>(b);
    else
      out += charset_ ? charset_->cell(b) : cp850::cell_utf8(b);
    ends.push_back(out.size());
  }
  return out;
}

void PosixStreams::write_stdout(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!out_ && stdout_is_console()) {
    write_all(bytes);
    return;
  }
  const std::size_t len = out_ ? static_cast<std::size_t>(out_next_ - out_.get()) : 0;
  const std::size_t total = len + bytes.size();
  if (!out_ || total > out_cap_) {
    // A write larger than the buffer still goes out whole, in one write.
    const std::size_t cap = std::max(total, kOutBuffer);
    std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(cap);
    if (len > 0) std::memcpy(grown.get(), out_.get(), len);
    out_ = std::move(grown);
    out_cap_ = cap;
  }
  fast_bytes::copy_bytes(out_.get() + len, bytes);
  out_next_ = out_.get() + total;
  out_stop_ = out_.get() + kOutBuffer;
  if (total >= kOutBuffer) flush_stdout();
}

void PosixStreams::flush_stdout() {
  if (!out_ || out_next_ == out_.get()) return;
  // A signal's poll during the write may write again: that goes to a fresh
  // buffer, after these bytes.
  std::unique_ptr<char[]> out = std::move(out_);
  const std::size_t len = static_cast<std::size_t>(out_next_ - out.get()), cap = out_cap_;
  out_next_ = out_stop_ = nullptr;
  out_cap_ = 0;
  std::string_view rest(out.get(), len);
  try {
    write_all(rest);
  } catch (...) {
    // The poll ended the run (a break): what was not written yet goes back
    // in front of what the poll wrote, for the end's flush.
    keep_in_front(rest);
    throw;
  }
  if (!out_) {  // the buffer kept for what comes next
    out_ = std::move(out);
    out_cap_ = cap;
    out_next_ = out_.get();
    out_stop_ = out_.get() + kOutBuffer;
  }
}

void PosixStreams::keep_in_front(std::string_view rest) {
  const std::size_t later = out_ ? static_cast<std::size_t>(out_next_ - out_.get()) : 0;
  const std::size_t total = rest.size() + later;
  const std::size_t cap = std::max(total, kOutBuffer);
  std::unique_ptr<char[]> merged = std::make_unique_for_overwrite<char[]>(cap);
  if (!rest.empty()) std::memcpy(merged.get(), rest.data(), rest.size());
  if (later > 0) std::memcpy(merged.get() + rest.size(), out_.get(), later);
  out_ = std::move(merged);
  out_cap_ = cap;
  out_next_ = out_.get() + total;
  out_stop_ = out_.get() + cap;  // no room for put_stdout once full: the next write flushes
}

void PosixStreams::write_all(std::string_view& bytes) {
  if (!line_terminal_ || out_is_tty_ != 1) return write_raw(bytes);
  std::vector<std::size_t> ends;
  const std::string shown = to_terminal(bytes, ends);
  std::string_view rest = shown;
  // What is left of the text: the bytes whose glyphs did not all go out.
  auto keep_unwritten = [&] {
    const std::size_t written = shown.size() - rest.size();
    std::size_t done = 0;
    while (done < ends.size() && ends[done] <= written) ++done;
    bytes.remove_prefix(done);
  };
  try {
    write_raw(rest);
  } catch (...) {
    keep_unwritten();
    throw;
  }
  keep_unwritten();
}

void PosixStreams::write_raw(std::string_view& bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      if (interrupt_poll) interrupt_poll->poll_interrupted();
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_fd(out_fd_, POLLOUT);
    } else {
      write_failed_ = true;
      if (write_error_ == 0) write_error_ = n < 0 ? errno : EIO;
      return;
    }
  }
}

int PosixStreams::read_stdin_byte() {
  if (in_kind() == InKind::kRegular) {
    if (in_next_ == in_end_ && fill_block() <= 0) return -1;
    return *in_next_++;
  }
  flush_stdout();
  if (before_blocking) before_blocking->before_blocking();
  if (line_terminal_ && in_kind() == InKind::kTerminal) return read_typed_byte();
  return read_raw_byte();
}

// A line typed on the line terminal, one code page 850 byte at a time:
// characters in its set (UTF-8 without one) converted, '?' for those code
// page 850 lacks.
namespace {

// Complete UTF-8 characters as code page 850 bytes appended to out: '?' for
// a character code page 850 lacks and for a byte that is no character.
void append_cp850(std::string_view utf8, std::string& out) {
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = cp850::utf8_length(lead);
    if (len == 1) {
      out += lead < 0x80 ? static_cast<char>(lead) : '?';
      ++i;
      continue;
    }
    char32_t cp = lead & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += len;
    const auto b = cp850::from_unicode(cp);
    out += b ? static_cast<char>(*b) : '?';
  }
}

}  // namespace

int PosixStreams::read_typed_byte() {
  while (typed_cp850_.empty()) {
    const int raw = read_raw_byte();
    if (raw < 0) return -1;
    std::string utf8;
    if (charset_) {
      charset_->typed_to_utf8(std::string(1, static_cast<char>(raw)), utf8);
    } else {
      typed_ += static_cast<char>(raw);
      if (typed_.size() < cp850::utf8_length(static_cast<unsigned char>(typed_[0]))) continue;
      utf8.swap(typed_);
    }
    append_cp850(utf8, typed_cp850_);
  }
  const int b = static_cast<unsigned char>(typed_cp850_.front());
  typed_cp850_.erase(0, 1);
  return b;
}

int PosixStreams::read_raw_byte() {
  for (;;) {
    unsigned char b;
    ssize_t n = ::read(in_fd_, &b, 1);
    if (n == 1) return b;
    if (n == 0) return -1;
    if (errno == EINTR) {
      if (interrupt_poll) interrupt_poll->poll_interrupted();
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_fd(in_fd_, POLLIN);
    } else {
      return -1;
    }
  }
}


// Reads the next block of a regular-file input: its size, 0 at the end,
// -1 on a read error.
int PosixStreams::fill_block() {
  if (!block_) block_ = std::make_unique_for_overwrite<unsigned char[]>(kInBlock);
  in_next_ = in_end_ = block_.get();
  for (;;) {
    ssize_t n = ::read(in_fd_, block_.get(), kInBlock);
    if (n >= 0) {
      in_end_ = block_.get() + n;
      return static_cast<int>(n);
    }
    if (errno != EINTR) return -1;
    if (interrupt_poll) interrupt_poll->poll_interrupted();
  }
}

int PosixStreams::peek_stdin_in_hand() {
  if (in_next_ == in_end_ && (in_kind() != InKind::kRegular || fill_block() <= 0)) return -1;
  return *in_next_;
}

void PosixStreams::give_back_stdin() {
  const std::ptrdiff_t unused = in_end_ - in_next_;
  if (unused == 0) return;
  ::lseek(in_fd_, -static_cast<off_t>(unused), SEEK_CUR);
  in_next_ = in_end_ = block_.get();
}

void PosixProcess::sleep_ms(int ms) {
  if (ms <= 0) return;
  if (before_blocking) before_blocking->before_blocking();
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts the sleep short: the caller's poll takes it.
  ::nanosleep(&left, &left);
}

std::optional<std::string> PosixProcess::getenv(const char* name) const {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

void install_signal_handlers(BreakState& state) {
  g_state.store(&state);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read or wait returns to poll
  // Each handler is set with one call that also gives the old action. The
  // handled signals are held meanwhile: one that was ignored is put back to
  // SIG_IGN before it can be taken, which also drops it if it came.
  sigset_t held, old_mask;
  sigemptyset(&held);
  for (int sig : kHandled) sigaddset(&held, sig);
  ::sigprocmask(SIG_BLOCK, &held, &old_mask);
  for (std::size_t i = 0; i < std::size(kHandled); ++i) {
    Saved& saved = g_saved_handled[i];
    struct sigaction old {};
    ::sigaction(kHandled[i], &sa, &old);
    if (!saved.valid) saved = {true, old};
    // A signal ignored by whoever started the run (nohup, a background job
    // of a shell without job control) stays ignored.
    if (saved.action.sa_handler == SIG_IGN) ::sigaction(kHandled[i], &saved.action, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  for (std::size_t i = 0; i < std::size(kIgnored); ++i) {
    Saved& saved = g_saved_ignored[i];
    struct sigaction old {};
    ::sigaction(kIgnored[i], &ign, &old);
    if (!saved.valid) saved = {true, old};
  }
}

void remove_signal_handlers() {
  for (std::size_t i = 0; i < std::size(kHandled); ++i) {
    Saved& saved = g_saved_handled[i];
    if (saved.valid) ::sigaction(kHandled[i], &saved.action, nullptr);
    saved.valid = false;
  }
  g_state.store(nullptr);
}

void hold_signals_until_exit() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kHandled) sigaddset(&held, sig);
  ::sigprocmask(SIG_BLOCK, &held, nullptr);
  g_state.store(nullptr);
}

void reset_signal_handling() {
  remove_signal_handlers();
  for (std::size_t i = 0; i < std::size(kIgnored); ++i) {
    Saved& saved = g_saved_ignored[i];
    if (saved.valid) ::sigaction(kIgnored[i], &saved.action, nullptr);
    saved.valid = false;
  }
}

SignalIgnored::SignalIgnored(int signo) : signo_(signo) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(signo_, &ignore, &old_);
}

SignalIgnored::~SignalIgnored() { ::sigaction(signo_, &old_, nullptr); }

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

static_assert(SIGHUP == kSignalHangUp);

}  // namespace teinvox
