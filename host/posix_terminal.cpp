#include "host/posix_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "console/size_notice.h"
#include "runtime/cp850.h"
#include "host/posix_host.h"

namespace teinvox {
namespace {

// Set by the signal handlers; lock-free so a handler may touch them.
std::atomic<bool> g_redraw{false};                      // resize, or back from a stop
std::atomic<std::atomic<bool>*> g_input_flag{nullptr};  // SIGIO: input arrived
std::atomic<int> g_raw_fd{-1};                          // the terminal in raw mode
std::atomic<bool> g_raw_on{false};  // raw mode is set (not handed back at a stop)
// A frame waits to be written (bytes gathered, or an image not drawn yet): a
// stop request is then left to the run, which writes it first (a handler
// cannot render).
std::atomic<bool> g_frame_waiting{false};
std::atomic<bool> g_stop_asked{false};
// A stop left to the run that the run has not reached by the deadline (busy
// with a slow disk, say) is taken anyway, without the frame: a timer of the
// process sends SIGTSTP again. The timer is made once a frame first waits;
// g_stop_timer is written before g_stop_timer_on is set.
std::atomic<long> g_stop_deadline_ms{PosixTerminal::kStopDeadlineMs};
timer_t g_stop_timer{};
std::atomic<bool> g_stop_timer_on{false};
// Written before g_raw_fd is published; read by the stop and continue handlers.
termios g_cooked{}, g_raw{};

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
static_assert(std::atomic<long>::is_always_lock_free);

// Colours reset, scrolling margins reset with the cursor kept (DECSC, DECRC:
// DECSTBM puts it home), cursor shown in its default shape.
constexpr char kGiveBackBytes[] = "\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?25h\x1b[0 q";

// SIGTTOU held off: a process that its shell has just put in the background
// still hands the terminal back, instead of being stopped half-way (and
// stopped again after fg). Only calls that are async-signal-safe.
class SignalHeld {
 public:
  explicit SignalHeld(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalHeld(const SignalHeld&) = delete;
  SignalHeld& operator=(const SignalHeld&) = delete;

 private:
  sigset_t old_;
};

// The process's group is not known to be in the background (a terminal that
// is not the controlling one has no foreground group).
bool not_in_background(int fd) {
  pid_t owner = ::tcgetpgrp(fd);
  return owner < 0 || owner == ::getpgrp();
}

void on_winch(int) {
  g_redraw.store(true);
  signal_wake();
}

// No wake-up byte: the input itself ends a wait, which polls the terminal.
void on_io(int) {
  if (std::atomic<bool>* flag = g_input_flag.load()) flag->store(true);
}

// Continued in the foreground: raw mode again, and the next refresh redraws
// everything (the shell may have changed the modes and the screen). In the
// background (bg) the terminal is the shell's: it is taken at the next fg,
// which continues the process again.
void take_terminal_again(int fd) {
  if (fd < 0 || !not_in_background(fd)) return;
  ::tcsetattr(fd, TCSANOW, &g_raw);
  g_raw_on.store(true);
  g_redraw.store(true);
}

// Hands the terminal back, stops, and takes it again when continued. Only
// calls that are async-signal-safe: run from the stop handler or, for a stop
// left to the run, from the run itself.
void stop_now() {
  int saved_errno = errno;
  int fd = g_raw_fd.load();
  if (fd >= 0 && g_raw_on.exchange(false)) {
    SignalHeld held(SIGTTOU);
    ssize_t ignored = ::write(fd, kGiveBackBytes, sizeof kGiveBackBytes - 1);
    (void)ignored;
    ::tcsetattr(fd, TCSANOW, &g_cooked);
  }
  struct sigaction dfl {}, mine {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  // Held while the default is in place, so that the stop raised here and
  // any request that lands meanwhile are one pending stop, taken once.
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(SIGTSTP, &dfl, &mine);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stopped here until SIGCONT
  ::sigaction(SIGTSTP, &mine, nullptr);
  take_terminal_again(g_raw_fd.load());
  errno = saved_errno;
}

// A stop request (kill -TSTP, or Ctrl-Z where it is the terminal's). With a
// frame waiting, the run writes it and then stops, at its next refresh, wait
// or statement poll (the input flag brings the poll to the terminal).
void on_tstp(int, siginfo_t* info, void*) {
  if (info && info->si_code == SI_TIMER) {
    if (g_stop_asked.exchange(false)) stop_now();  // the run did not reach it in time
    return;
  }
  if (g_frame_waiting.load() && g_stop_timer_on.load()) {
    if (!g_stop_asked.exchange(true)) {
      itimerspec deadline{};
      const long ms = g_stop_deadline_ms.load();
      deadline.it_value.tv_sec = ms / 1000;
      deadline.it_value.tv_nsec = ms % 1000 * 1000000L;
      ::timer_settime(g_stop_timer, 0, &deadline, nullptr);
    }
    if (std::atomic<bool>* flag = g_input_flag.load()) flag->store(true);
    return;
  }
  stop_now();
}

// Continued after any stop (also SIGSTOP, which cannot be caught).
void on_cont(int) {
  int saved_errno = errno;
  take_terminal_again(g_raw_fd.load());
  errno = saved_errno;
  signal_wake();  // the redraw is not left to the next key
}

void install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // poll() is never restarted: the waits still end
  ::sigaction(sig, &sa, old);
}

termios make_raw(const termios& cooked, bool line_signals) {
  termios raw = cooked;
  raw.c_iflag &= ~(IGNBRK | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  raw.c_iflag |= BRKINT;  // a BREAK on the line is still SIGINT: the Ctrl+Break
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  if (line_signals) raw.c_lflag |= ISIG;
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;  // reads return what has arrived, never block
  raw.c_cc[VTIME] = 0;
  return raw;
}

long long now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

PosixTerminal::PosixTerminal(int fd, bool owns_fd, bool answers_typed) {
  if (fd < 0 || ::tcgetattr(fd, &cooked_) != 0) {
    if (fd >= 0 && owns_fd) ::close(fd);
    return;
  }
  fd_ = fd;
  owns_fd_ = owns_fd;
  raw_ = make_raw(cooked_, !answers_typed);
  g_cooked = cooked_;
  g_raw = raw_;
  ::tcsetattr(fd_, TCSANOW, &raw_);
  g_redraw.store(false);
  // Published before the handlers that read them are installed.
  g_raw_on.store(true);
  g_raw_fd.store(fd_);
  int wake[2];
  if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_r_ = wake[0];
    wake_w_ = wake[1];
    set_signal_wake_fd(wake_w_);
  }
  install(SIGWINCH, on_winch, &old_winch_);
  install(SIGCONT, on_cont, &old_cont_);
  struct sigaction current {};
  ::sigaction(SIGTSTP, nullptr, &current);
  if (current.sa_handler != SIG_IGN) {  // a shell without job control ignores it
    struct sigaction sa {};
    sa.sa_sigaction = on_tstp;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigaction(SIGTSTP, &sa, &old_tstp_);
    tstp_caught_ = true;
  }
}

PosixTerminal::~PosixTerminal() {
  give_back();
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
  if (wake_r_ >= 0) ::close(wake_r_);
  if (wake_w_ >= 0) ::close(wake_w_);
}

std::pair<int, int> PosixTerminal::size() const {
  if (fd_ < 0) return {0, 0};
  winsize ws{};
  // A terminal that does not tell its size is taken as the classic 24 x 80.
  if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {24, 80};
  return {ws.ws_row, ws.ws_col};
}

void PosixTerminal::write_out() {
  last_write_ms_ = now_ms();
  std::size_t done = 0;
  while (done < out_.size() && !gone_) {
    ++write_calls_;
    ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else {
      hang_up();
    }
  }
  out_.clear();
}

// The terminal is gone (hang-up seen on a read, a write or a wait): never
// write again, and end the run the way a hang-up signal does.
void PosixTerminal::hang_up() {
  gone_ = true;
  if (!hup_raised_) {
    hup_raised_ = true;
    ::raise(SIGHUP);
  }
}

void PosixTerminal::terminal_gone() {
  if (fd_ < 0 || gone_) return;
  // A hung-up terminal refuses its modes and polls as hung up.
  termios modes{};
  pollfd p{fd_, POLLOUT, 0};
  bool hung_up = ::tcgetattr(fd_, &modes) != 0 ||
                 (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)));
  if (hung_up) gone_ = true;
}

std::pair<int, int> PosixTerminal::drawing_size() {
  if (drawn_size_.first == 0) drawn_size_ = size();
  return drawn_size_;
}

// Renders into out_ the image held, and the bells asked for. After a resize
// or a return from a stop the image is redrawn whole, held or not.
void PosixTerminal::render_held() {
  if (g_redraw.exchange(false)) {
    renderer_.invalidate();
    drawn_size_ = size();
    notice_ = {0, 0};
    held_ = true;
  }
  if (held_ && last_image_) {
    auto [rows, cols] = drawing_size();
    if (screen_fits(rows, cols)) {
      notice_ = {0, 0};
      renderer_.render(*last_image_, rows, cols, out_);
    } else if (notice_ != std::pair{rows, cols}) {
      // Shrunk below the screen during the run: the notice instead of a cut
      // screen, drawn whole again once the terminal is large enough.
      append_size_notice(rows, cols, charset_ ? &charset_->cells() : nullptr, out_);
      renderer_.invalidate();
      notice_ = {rows, cols};
    }
  }
  held_ = false;
  send_bells();
}

// Writes the frame (what is gathered, then the image held) in one write,
// then takes a stop that came meanwhile.
void PosixTerminal::flush() {
  if (can_write()) {
    render_held();
    if (!out_.empty()) write_out();
  }
  end_frame();
}

// Nothing waits to be written any more; a stop left to the run is taken now.
void PosixTerminal::end_frame() {
  held_ = false;
  frame_since_ms_ = -1;
  g_frame_waiting.store(false);
  if (g_stop_asked.exchange(false)) {
    const itimerspec off{};
    ::timer_settime(g_stop_timer, 0, &off, nullptr);  // its deadline is not needed
    stop_now();
  }
}

void PosixTerminal::refresh(const ScreenImage& image) {
  if (!can_write()) {
    bells_pending_ = 0;
    end_frame();
    return;
  }
  if (!last_image_) last_image_ = std::make_unique<ScreenImage>();
  *last_image_ = image;
  held_ = true;
  // A refresh after a quiet spell is written at once (a typed key's echo is
  // one write). Refreshes that follow each other closely, as when a program
  // is listed on the screen, make a frame, written once it has lasted
  // kFrameMs, and before any wait, sleep, stop or the end. Within a frame each
  // refresh is drawn until kEagerBytes are gathered; after that only the
  // newest image is, when the frame is written: the terminal is brought
  // straight to it, by a scroll of several rows where the text scrolled.
  const long long now = now_ms();
  if (now - last_write_ms_ >= frame_ms_ || (frame_since_ms_ >= 0 && now - frame_since_ms_ >= frame_ms_) ||
      g_stop_asked.load()) {
    flush();
    return;
  }
  if (out_.size() < kEagerBytes) {
    // The panel is brought up to date when the frame is written: a burst
    // of colours makes it once, not once for each.
    renderer_.hold_panel(true);
    render_held();
    renderer_.hold_panel(false);
    if (panel_on_ && panel_.changed()) {
      const auto [rows, cols] = drawing_size();
      held_ = held_ || panel_.fits(rows, cols);
    }
  }
  if (frame_since_ms_ < 0 && (held_ || !out_.empty())) {
    frame_since_ms_ = now;
    if (tstp_caught_ && !g_stop_timer_on.load()) {
      sigevent ev{};
      ev.sigev_notify = SIGEV_SIGNAL;
      ev.sigev_signo = SIGTSTP;
      if (::timer_create(CLOCK_MONOTONIC, &ev, &g_stop_timer) == 0) g_stop_timer_on.store(true);
    }
    g_frame_waiting.store(true);
  }
}

void PosixTerminal::before_blocking() {
  if (can_write()) flush();
}

void PosixTerminal::write_text(std::string_view cp850_bytes) {
  if (!can_write()) return;
  flush();  // what is held goes first
  for (unsigned char b : cp850_bytes) {
    // Line ends and the bell act as themselves; every other byte is its glyph.
    if (b == '\r' || b == '\n' || b == '\a')
      out_ += static_cast<char>(b);
    else
      out_ += charset_ ? charset_->cell(b) : cp850::cell_utf8(b);
  }
  write_out();
}

void PosixTerminal::enable_palette_panel(bool truecolour) {
  panel_.set_truecolour(truecolour);
  renderer_.set_panel(&panel_);
  panel_on_ = true;
}

void PosixTerminal::show_palette(const PaletteProgress& progress) {
  if (!panel_on_ || !can_write()) return;
  panel_.set_progress(progress);
  if (last_image_) held_ = true;  // drawn at the next refresh or before a wait
}

void PosixTerminal::bell() {
  if (can_write()) ++bells_pending_;
}

void PosixTerminal::send_bells() {
  out_.append(bells_pending_, '\a');
  bells_pending_ = 0;
}

void PosixTerminal::give_back() {
  if (fd_ < 0 || given_back_) return;
  SignalHeld held(SIGTTOU);  // an end in the background must not stop the process
  if (!gone_) {
    // What is held, then the hand-back, in one write.
    if (held_) render_held();
    if (notice_.first) out_ += "\r\n";  // the shell's line below the notice
    renderer_.give_back(out_);
    send_bells();
    write_out();
  }
  // A stop that comes from here on waits until the terminal is the shell's
  // again: taken earlier, it would find the terminal neither ours nor
  // handed back.
  SignalHeld tstp(SIGTSTP);
  bells_pending_ = 0;
  given_back_ = true;
  held_ = false;
  frame_since_ms_ = -1;
  g_frame_waiting.store(false);
  int mine = fd_;
  // Still raw, unless handed back at a stop and not taken again since (the
  // run then ends in the background, on a terminal that is the shell's).
  bool raw = g_raw_fd.compare_exchange_strong(mine, -1) ? g_raw_on.exchange(false) : true;
  stop_input_signal();
  if (wake_w_ >= 0) set_signal_wake_fd(-1);
  ::sigaction(SIGWINCH, &old_winch_, nullptr);
  ::sigaction(SIGCONT, &old_cont_, nullptr);
  // No deadline may come once the stop is the shell's again.
  if (g_stop_timer_on.exchange(false)) ::timer_delete(g_stop_timer);
  // A stop left to the run that it did not reach, or one that came while
  // held, is the shell's own stop now; a deadline that came too late is
  // dropped.
  bool stop = g_stop_asked.exchange(false);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  siginfo_t info{};
  const timespec at_once{};
  while (::sigtimedwait(&set, &info, &at_once) == SIGTSTP) {
    if (info.si_code != SI_TIMER) stop = true;
  }
  if (tstp_caught_) ::sigaction(SIGTSTP, &old_tstp_, nullptr);
  if (raw) ::tcsetattr(fd_, TCSANOW, &cooked_);
  if (stop) ::raise(SIGTSTP);  // taken when the hold ends, as the shell's stop
}

void PosixTerminal::dispatch() {
  // Taken out first: the watcher may discard the typed-ahead keys meanwhile.
  std::vector<KeyInput> keys;
  keys.swap(decoded_);
  for (const KeyInput& in : keys) {
    if (in.refused)
      bell();
    else if (!watcher_ || watcher_->on_key(in.key))
      queue_.push_back(in.key);
  }
}

// Reads every byte that has arrived and decodes it. False when the
// terminal has gone.
bool PosixTerminal::read_available() {
  char buf[4096];
  for (;;) {
    ++read_calls_;
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      const std::string_view typed(buf, static_cast<std::size_t>(n));
      if (charset_) {
        typed_utf8_.clear();
        charset_->typed_to_utf8(typed, typed_utf8_);
        decoder_.feed(typed_utf8_, decoded_);
      } else {
        decoder_.feed(typed, decoded_);
      }
      if (static_cast<std::size_t>(n) < sizeof buf) break;
    } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      break;
    } else if (errno != EINTR) {
      hang_up();
      break;
    }
  }
  dispatch();
  return !gone_;
}

bool PosixTerminal::key_waiting() {
  if (g_stop_asked.load()) flush();  // the statement poll, brought here by a stop
  // Keys still queued are taken first: a paste is one read, not one read
  // per character.
  if (!can_read() || !queue_.empty()) return !queue_.empty();
  read_available();
  if (decoder_.pending() && !gone_) {
    // A lone Esc, or a sequence cut short: the rest comes at once or never.
    long long deadline = now_ms() + esc_wait_ms_;
    while (decoder_.pending()) {
      int left = static_cast<int>(deadline - now_ms());
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, left);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || !read_available()) break;
    }
    if (decoder_.pending()) {
      decoder_.flush_pending(decoded_);
      dispatch();
    }
  }
  return !queue_.empty();
}

std::optional<Key> PosixTerminal::take_key() {
  if (queue_.empty() && !key_waiting()) return std::nullopt;
  Key k = queue_.front();
  queue_.pop_front();
  return k;
}

void PosixTerminal::wait_for_input(int timeout_ms) {
  if (!queue_.empty()) return;
  if (fd_ >= 0 && gone_ && !given_back_) {
    // Nothing will ever come; do not let a caller's loop spin.
    int ms = timeout_ms < 0 ? 100 : std::min(timeout_ms, 100);
    ::poll(nullptr, 0, ms);
    return;
  }
  if (!can_read()) return;
  flush();  // the screen as it stands, and its bells, before the wait
  if (decoder_.pending()) {
    key_waiting();
    return;
  }
  // Blocks until a key, a signal or the time limit, with no wake-up in
  // between. A signal that lands after the caller looked at its flags but
  // before the poll has left a byte in the self-pipe: the poll ends at once.
  pollfd p[2] = {{fd_, POLLIN, 0}, {wake_r_, POLLIN, 0}};
  int r = ::poll(p, wake_r_ >= 0 ? 2 : 1, timeout_ms);
  if (r > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) hang_up();
  if (r > 0 && (p[1].revents & POLLIN)) {
    char drain[64];
    while (::read(wake_r_, drain, sizeof drain) > 0) {
    }
  }
  flush();  // a resize or a return from a stop during the wait
}

void PosixTerminal::discard_typeahead() {
  if (can_read()) ::tcflush(fd_, TCIFLUSH);
  decoder_.reset();
  decoded_.clear();
  queue_.clear();
}

void PosixTerminal::set_stop_deadline_ms(long ms) { g_stop_deadline_ms.store(ms); }

void PosixTerminal::set_input_signal_flag(std::atomic<bool>* flag) {
  g_input_flag.store(flag);
  if (!flag || input_signal_on_ || !can_read()) return;
  install(SIGIO, on_io, &old_io_);
  old_owner_ = ::fcntl(fd_, F_GETOWN);
  int fl = ::fcntl(fd_, F_GETFL);
  // The owner is set before and after: switching O_ASYNC on makes a terminal
  // the owner's of its foreground process group, which SIGIO must not reach.
  if (fl == -1 || ::fcntl(fd_, F_SETOWN, ::getpid()) == -1 || ::fcntl(fd_, F_SETFL, fl | O_ASYNC) == -1) {
    ::fcntl(fd_, F_SETOWN, old_owner_);
    ::sigaction(SIGIO, &old_io_, nullptr);
    return;
  }
  ::fcntl(fd_, F_SETOWN, ::getpid());
  input_signal_on_ = true;
}

void PosixTerminal::stop_input_signal() {
  if (!input_signal_on_) return;
  // O_ASYNC off first: no SIGIO can come once the old handler is back.
  int fl = ::fcntl(fd_, F_GETFL);
  if (fl != -1) ::fcntl(fd_, F_SETFL, fl & ~O_ASYNC);
  ::fcntl(fd_, F_SETOWN, old_owner_);
  ::sigaction(SIGIO, &old_io_, nullptr);
  g_input_flag.store(nullptr);
  input_signal_on_ = false;
}

std::unique_ptr<PosixTerminal> open_posix_terminal(bool stdout_is_terminal, bool stdin_is_terminal) {
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_CLOEXEC;
  if (stdout_is_terminal) {
    // A file description of our own for the same terminal, so that its
    // flags (O_ASYNC) never touch the one the shell shares with us.
    if (const char* name = ::ttyname(STDOUT_FILENO)) {
      int fd = ::open(name, kFlags);
      if (fd >= 0) return std::make_unique<PosixTerminal>(fd, true, stdin_is_terminal);
    }
    int fl = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (fl != -1 && (fl & O_ACCMODE) == O_RDWR) return std::make_unique<PosixTerminal>(STDOUT_FILENO, false, stdin_is_terminal);
  }
  int fd = ::open("/dev/tty", kFlags);
  if (fd >= 0) return std::make_unique<PosixTerminal>(fd, true, stdin_is_terminal);
  return std::make_unique<PosixTerminal>();
}

}  // namespace teinvox
