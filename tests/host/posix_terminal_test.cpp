#include "host/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "runtime/keys.h"
#include "support/terminal_model.h"
#include "host/posix_host.h"
#include "tests/support/child_exit.h"
#include "tests/support/fake_host.h"
#include "tests/support/thread_wait.h"

namespace teinvox {
namespace {

using testing::hex;
using testing::TerminalModel;

long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// A pseudo-terminal of 25 x 80: the test plays the terminal on the master
// side, the terminal layer runs on the slave side.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    name_ = ptsname(master_);
    slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    close_master();
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  const std::string& name() const { return name_; }
  void close_master() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // Types the bytes and waits until the terminal side can read them all:
  // the pty hands them over later, which under load may be after the check.
  void type(std::string_view bytes) {
    int before = 0;
    ASSERT_EQ(ioctl(slave_, FIONREAD, &before), 0);
    send(bytes);
    const int want = before + static_cast<int>(bytes.size());
    for (long long deadline = now_ms() + 10000; now_ms() < deadline;) {
      int n = 0;
      if (ioctl(slave_, FIONREAD, &n) == 0 && n >= want) return;
      usleep(1000);
    }
    ADD_FAILURE() << "the typed bytes never reached the terminal side";
  }
  // Types the bytes without waiting (the terminal side may be reading them).
  void send(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Everything the terminal has been sent, once nothing more comes for
  // idle_ms; the first byte is awaited up to first_ms.
  std::string shown(int idle_ms = 30, int first_ms = 10000) {
    std::string s;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, s.empty() ? first_ms : idle_ms) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
  }
  termios modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string name_;
};

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Continues a stopped child and waits for its end. A child that stops again
// instead (one stop request taken twice) fails the test rather than hanging
// it; it is then killed.
int continue_to_end(pid_t child) {
  kill(child, SIGCONT);
  int status = 0;
  if (waitpid(child, &status, WUNTRACED) != child) return -1;
  if (WIFSTOPPED(status)) {
    ADD_FAILURE() << "the child stopped a second time";
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  return status;
}

class PosixTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.ok()); }
  Pty pty_;
};

TEST_F(PosixTerminalTest, RawModeWhileOpenAndModesBackAfter) {
  termios before = pty_.modes();
  {
    PosixTerminal t(pty_.slave());
    ASSERT_TRUE(t.present());
    termios raw = pty_.modes();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_NE(raw.c_iflag & BRKINT, 0u);  // a BREAK stays SIGINT
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 0);
    t.give_back();
    EXPECT_TRUE(same_modes(pty_.modes(), before));
    t.give_back();  // twice is harmless
  }
  EXPECT_TRUE(same_modes(pty_.modes(), before));
  {
    PosixTerminal t(pty_.slave());  // the destructor gives the terminal back too
  }
  EXPECT_TRUE(same_modes(pty_.modes(), before));
}

TEST_F(PosixTerminalTest, RefreshIsOneWriteOfTheRenderersBytes) {
  PosixTerminal t(pty_.slave());
  EXPECT_EQ(t.size(), std::make_pair(25, 80));
  ScreenImage img;
  img.cells[0][0] = Cell{0x82, 2};
  img.cursor_visible = true;
  Renderer expect;
  std::string want;
  expect.render(img, 25, 80, want);

  t.refresh(img);
  EXPECT_EQ(t.write_calls(), 1u);
  EXPECT_EQ(hex(pty_.shown()), hex(want));

  t.refresh(img);  // nothing changed: no write at all
  EXPECT_EQ(t.write_calls(), 1u);
  EXPECT_EQ(pty_.shown(5, 5), "");

  t.bell();
  img.cells[0][1] = Cell{'x', 7};
  img.cursor_col = 3;
  t.refresh(img);
  EXPECT_EQ(t.write_calls(), 2u);
  EXPECT_EQ(hex(pty_.shown()), hex("\x1b[Cx\a"));  // past the é, then the bell

  t.give_back();  // the rows below row 1 cleared, the cursor back after the x
  EXPECT_EQ(hex(pty_.shown()), hex("\n\r\x1b[0m\x1b[J\x1b[1;3H\x1b[?25h\x1b[0 q"));
  img.cells[5][5] = Cell{'y', 7};
  t.refresh(img);  // given back: nothing more is written
  t.bell();
  t.give_back();
  EXPECT_EQ(pty_.shown(5, 5), "");
  EXPECT_EQ(t.write_calls(), 3u);
}

// The bytes of refreshes that follow each other closely (a program listed on
// the screen) are gathered, in order, and go out a frame at a time and before
// any wait; after a quiet spell a refresh is written at once.
TEST_F(PosixTerminalTest, CloseRefreshesAreGatheredAndShownBeforeAWait) {
  PosixTerminal t(pty_.slave());
  t.set_frame_ms(60000);  // no frame ends within the test
  ScreenImage img;
  Renderer expect;
  std::string want;
  for (int i = 0; i < 200; ++i) {
    img.cells[i % 24][i % 80] = Cell{static_cast<std::uint8_t>('a' + i % 26), 7};
    expect.render(img, 25, 80, want);
    t.refresh(img);
    EXPECT_EQ(t.write_calls(), 1u) << "refresh " << i << ": the first at once, the others gathered";
  }
  t.bell();
  want += '\a';
  t.wait_for_input(0);
  EXPECT_EQ(t.write_calls(), 2u);
  EXPECT_EQ(hex(pty_.shown()), hex(want));
}

// Past the bytes a frame draws one by one, only the newest image is kept;
// whatever comes next (a key wait, a read of a pipe or a sleep, the end) is
// preceded by one write that brings the terminal to that image, in fewer
// bytes than drawing every image.
TEST_F(PosixTerminalTest, HeldFrameGoesOutWholeBeforeAWaitOrTheEnd) {
  struct Way {
    const char* what;
    void (*then)(PosixTerminal&);
  };
  const Way ways[] = {
      {"key wait", [](PosixTerminal& t) { t.wait_for_input(0); }},
      {"read of a pipe, or a sleep", [](PosixTerminal& t) { t.before_blocking(); }},
      {"end of the run", [](PosixTerminal& t) { t.give_back(); }},
  };
  const std::vector<ScreenImage> images = testing::listed_screens(300);
  std::string every_image;
  Renderer one_by_one;
  for (const ScreenImage& img : images) one_by_one.render(img, 25, 80, every_image);
  for (const Way& way : ways) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixTerminal t(pty.slave());
    t.set_frame_ms(60000);  // no frame ends within the test
    for (const ScreenImage& img : images) t.refresh(img);
    EXPECT_EQ(t.write_calls(), 1u) << way.what << ": the first image at once, the others held";
    TerminalModel term(25, 80);
    std::string sent = pty.shown(), rest;
    std::thread reader([&] { rest = pty.shown(); });  // the write may not fit in the pty at once
    way.then(t);
    reader.join();
    EXPECT_EQ(t.write_calls(), 2u) << way.what;
    sent += rest;
    term.feed(sent);
    EXPECT_EQ(term.differences(images.back()), "") << way.what;
    EXPECT_LT(sent.size(), every_image.size()) << way.what;
  }
}

// A stop request while a frame is held: the run takes it at its statement
// poll (which the request asks for) or its next refresh, so the frame is
// written before the terminal is handed back.
TEST_F(PosixTerminalTest, StopWhileAFrameIsHeldWritesTheFrameFirst) {
  const std::vector<ScreenImage> images = testing::listed_screens(300);
  for (bool at_refresh : {false, true}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    termios before = pty.modes();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setpgid(0, 0);  // not an orphaned group's stop (see above)
      PosixTerminal t(pty.slave());
      t.set_frame_ms(60000);
      PosixTerminal::set_stop_deadline_ms(60000);  // the run reaches the stop first
      std::atomic<bool> poll_asked{false};
      t.set_input_signal_flag(&poll_asked);
      for (const ScreenImage& img : images) t.refresh(img);
      raise(SIGTSTP);
      // Not stopped yet: the frame is still held, and the poll is asked for.
      if (t.write_calls() != 1 || !poll_asked.load()) testing::end_child(2);
      if (at_refresh)
        t.refresh(images.back());
      else
        t.key_waiting();
      termios now{};
      tcgetattr(pty.slave(), &now);  // continued: raw again
      testing::end_child((now.c_lflag & ICANON) ? 3 : 0);
    }
    // What the child writes is read as it comes, until it has stopped.
    int status = 0;
    std::string sent;
    for (long long deadline = now_ms() + 10000; waitpid(child, &status, WUNTRACED | WNOHANG) != child;) {
      sent += pty.shown(5, 5);
      if (now_ms() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child never stopped";
      }
    }
    ASSERT_TRUE(WIFSTOPPED(status)) << "ended with " << status;
    EXPECT_TRUE(same_modes(pty.modes(), before));
    sent += pty.shown(5, 5);
    TerminalModel term(25, 80);
    term.feed(sent);
    EXPECT_EQ(term.differences(images.back()), "") << (at_refresh ? "at the refresh" : "at the poll");
    status = continue_to_end(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (at_refresh ? "at the refresh" : "at the poll");
  }
}

// A stop request while a frame is held, with the run busy elsewhere (a slow
// disk): it is taken all the same, a short time later, without the frame.
TEST_F(PosixTerminalTest, StopThatTheRunDoesNotReachIsTakenSoonAnyway) {
  const std::vector<ScreenImage> images = testing::listed_screens(300);
  termios before = pty_.modes();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    PosixTerminal t(pty_.slave());
    t.set_frame_ms(60000);
    for (const ScreenImage& img : images) t.refresh(img);
    raise(SIGTSTP);
    const long long start = now_ms();
    while (now_ms() - start < 2000) {
      // busy, never at the terminal
    }
    termios now{};
    tcgetattr(pty_.slave(), &now);  // continued: raw again
    testing::end_child((now.c_lflag & ICANON) ? 3 : 0);
  }
  int status = 0;
  const long long start = now_ms();
  while (waitpid(child, &status, WUNTRACED | WNOHANG) != child) pty_.shown(5, 5);
  const long long waited = now_ms() - start;
  ASSERT_TRUE(WIFSTOPPED(status)) << "ended with " << status;
  EXPECT_LT(waited, 1500) << "stopped only once the run was done";
  EXPECT_TRUE(same_modes(pty_.modes(), before));
  status = continue_to_end(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Records every key the watcher sees; lets through all but 'x'.
struct RecordingWatcher : KeyWatcher {
  std::vector<Key> seen;
  bool on_key(const Key& key) override {
    seen.push_back(key);
    return key.ch != 'x';
  }
};

TEST_F(PosixTerminalTest, TypedKeysGoThroughTheWatcherIntoTheQueue) {
  PosixTerminal t(pty_.slave());
  RecordingWatcher w;
  t.set_watcher(&w);
  EXPECT_FALSE(t.key_waiting());
  pty_.type("\x1b[1;5Dx\xC3\xA9\r\x1b[3;5~");
  EXPECT_TRUE(t.key_waiting());
  ASSERT_EQ(w.seen.size(), 5u);
  EXPECT_EQ(w.seen[4].special, Key::Special::kCtrlNumLock);
  std::vector<Key> got;
  while (auto k = t.take_key()) got.push_back(*k);
  ASSERT_EQ(got.size(), 4u);  // 'x' was held back by the watcher
  EXPECT_EQ(got[0], (Key{0, scan::kCtrlLeft}));
  EXPECT_EQ(got[1], (Key{0x82, 0}));
  EXPECT_EQ(got[2], (Key{13, scan::kEnter}));
  EXPECT_EQ(got[3].special, Key::Special::kCtrlNumLock);
}

TEST_F(PosixTerminalTest, RefusedCharacterRingsTheBell) {
  PosixTerminal t(pty_.slave());
  ScreenImage img;
  t.refresh(img);
  pty_.shown();
  pty_.type("\xE2\x82\xAC");  // €
  EXPECT_FALSE(t.key_waiting());
  t.wait_for_input(0);  // the bell is not kept back until the next refresh
  EXPECT_EQ(hex(pty_.shown()), hex("\a"));
}

TEST_F(PosixTerminalTest, LoneEscAfterTheShortWait) {
  PosixTerminal t(pty_.slave());
  pty_.type("\x1b");
  long long start = now_ms();
  EXPECT_TRUE(t.key_waiting());
  long long waited = now_ms() - start;
  EXPECT_GE(waited, PosixTerminal::kEscWaitMs - 5);
  EXPECT_LT(waited, 1000);
  EXPECT_EQ(t.take_key(), (Key{27, scan::kEsc}));

  // The rest of a sequence arriving within the wait completes it.
  t.set_esc_wait_ms(10000);
  pty_.type("\x1b");
  std::thread rest([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pty_.send("[B");
  });
  EXPECT_TRUE(t.key_waiting());
  rest.join();
  EXPECT_EQ(t.take_key(), (Key{0, scan::kDown}));
  EXPECT_FALSE(t.key_waiting());
}

TEST_F(PosixTerminalTest, WaitEndsOnInputTimeoutOrSignal) {
  PosixTerminal t(pty_.slave());
  long long start = now_ms();
  t.wait_for_input(60);
  EXPECT_GE(now_ms() - start, 55);

  pty_.type("a");
  start = now_ms();
  t.wait_for_input(5000);
  EXPECT_LT(now_ms() - start, 1000);
  EXPECT_TRUE(t.key_waiting());
  start = now_ms();
  t.wait_for_input(5000);  // a key is queued: at once
  EXPECT_LT(now_ms() - start, 1000);
  t.discard_typeahead();

  // A resize ends the wait, and the screen is drawn again in full.
  ScreenImage img;
  img.cells[2][2] = Cell{'z', 7};
  t.refresh(img);
  pty_.shown();
  pthread_t waiter = pthread_self();
  const pid_t waiter_tid = testing::current_tid();
  // Sent once the wait is in its poll: a resize that came before the wait is
  // drawn at its start, and the poll after it would then wait for ever.
  std::thread resize([waiter, waiter_tid] {
    EXPECT_TRUE(testing::wait_in_syscall(waiter_tid, {SYS_poll, SYS_ppoll})) << "the wait never polled";
    pthread_kill(waiter, SIGWINCH);
  });
  start = now_ms();
  t.wait_for_input(-1);
  resize.join();
  EXPECT_LT(now_ms() - start, 2000);
  std::string redraw = pty_.shown();
  EXPECT_EQ(redraw.rfind("\x1b[?25l\x1b[0m\x1b[r\x1b[H\x1b[2J", 0), 0u) << hex(redraw.substr(0, 22));
  EXPECT_NE(redraw.find('z'), std::string::npos);
}

TEST_F(PosixTerminalTest, DiscardDropsQueuedAndUnreadKeys) {
  PosixTerminal t(pty_.slave());
  pty_.type("ab");
  EXPECT_TRUE(t.key_waiting());
  pty_.type("cd\x1b");
  t.discard_typeahead();
  EXPECT_FALSE(t.key_waiting());
  EXPECT_FALSE(t.take_key().has_value());
}

TEST_F(PosixTerminalTest, InputSetsTheSignalFlag) {
  PosixTerminal t(pty_.slave());
  std::atomic<bool> flag{false};
  t.set_input_signal_flag(&flag);
  EXPECT_NE(fcntl(pty_.slave(), F_GETFL) & O_ASYNC, 0);
  pty_.type("q");
  for (int i = 0; i < 2000 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(flag.load());
  EXPECT_TRUE(t.key_waiting());
  t.give_back();
  EXPECT_EQ(fcntl(pty_.slave(), F_GETFL) & O_ASYNC, 0);  // the file's flags as found
}

std::atomic<int> g_hangups{0};
void count_hangup(int) { g_hangups.fetch_add(1); }

TEST_F(PosixTerminalTest, HangUpEndsLikeSighupAndStopsWriting) {
  struct sigaction sa {}, old {};
  sa.sa_handler = count_hangup;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, &old);
  g_hangups = 0;
  {
    PosixTerminal t(pty_.slave());
    ScreenImage img;
    t.refresh(img);
    std::size_t writes = t.write_calls();
    pty_.close_master();
    long long start = now_ms();
    t.wait_for_input(5000);
    t.key_waiting();
    EXPECT_LT(now_ms() - start, 1000);
    EXPECT_EQ(g_hangups.load(), 1);
    img.cells[0][0] = Cell{'h', 7};
    t.refresh(img);
    EXPECT_EQ(t.write_calls(), writes);
    start = now_ms();
    t.wait_for_input(-1);  // never blocks for good, never spins
    EXPECT_LT(now_ms() - start, 1000);
  }
  EXPECT_EQ(g_hangups.load(), 1);
  sigaction(SIGHUP, &old, nullptr);
}

// kill -HUP while the terminal is still there (the cursor hidden between two
// statements): the terminal must still get its cursor and colours back.
TEST_F(PosixTerminalTest, HangUpSignalWithTheTerminalStillThereGivesItBack) {
  PosixTerminal t(pty_.slave());
  ScreenImage img;
  img.cells[0][0] = Cell{'a', 2};
  t.refresh(img);
  pty_.shown();
  t.terminal_gone();
  img.cells[0][1] = Cell{'b', 2};
  t.refresh(img);
  std::string drawn = pty_.shown();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), 'b') << hex(drawn);
  t.give_back();
  std::string back = pty_.shown();
  EXPECT_NE(back.find("\x1b[0m"), std::string::npos) << hex(back);
  EXPECT_NE(back.find("\x1b[?25h"), std::string::npos) << hex(back);

  // Hung up for real: nothing more is written.
  PosixTerminal gone(pty_.slave());
  gone.refresh(img);
  pty_.shown();
  std::size_t writes = gone.write_calls();
  pty_.close_master();
  gone.terminal_gone();
  img.cells[0][2] = Cell{'c', 2};
  gone.refresh(img);
  gone.give_back();
  EXPECT_EQ(gone.write_calls(), writes);
}

TEST_F(PosixTerminalTest, StopHandsTheTerminalBackAndContinueTakesItAgain) {
  termios before = pty_.modes();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own under this process: the kernel discards a stop
    // signal sent to an orphaned group, as under CI without a terminal.
    setpgid(0, 0);
    PosixTerminal t(pty_.slave());
    raise(SIGTSTP);
    // Continued: raw again.
    termios now{};
    tcgetattr(pty_.slave(), &now);
    testing::end_child((now.c_lflag & ICANON) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(same_modes(pty_.modes(), before));
  const std::string at_stop = pty_.shown();
  EXPECT_NE(at_stop.find("\x1b[?25h"), std::string::npos);
  // No scrolling region is left to the shell; the cursor stays where it was.
  EXPECT_NE(at_stop.find("\x1b" "7\x1b[r\x1b" "8"), std::string::npos) << hex(at_stop);
  status = continue_to_end(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Plays a job-control shell in a session of its own whose controlling
// terminal is the pty; the program runs in a process group of its own. The
// shell takes the terminal back before the stop arrives (as a shell may when
// another process of the job stopped first), continues the program in the
// background (bg), then in the foreground (fg). Returns the failed step.
int play_shell(const std::string& tty) {
  if (setsid() < 0) return 10;
  int fd = open(tty.c_str(), O_RDWR);
  if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) return 11;
  termios cooked{};
  tcgetattr(fd, &cooked);
  int go[2], ready[2];
  if (pipe(go) != 0 || pipe(ready) != 0) return 12;
  pid_t prog = fork();
  if (prog < 0) return 13;
  if (prog == 0) {
    setpgid(0, 0);
    char c;
    if (read(go[0], &c, 1) != 1) testing::end_child(1);
    PosixTerminal t(fd);
    if (write(ready[1], "r", 1) != 1) testing::end_child(1);
    for (;;) pause();
  }
  signal(SIGTTOU, SIG_IGN);  // the shell moves the terminal between groups
  setpgid(prog, prog);
  tcsetpgrp(fd, prog);
  char c;
  if (write(go[1], "g", 1) != 1 || read(ready[0], &c, 1) != 1) return 14;
  auto raw_now = [fd] {
    termios t{};
    tcgetattr(fd, &t);
    return (t.c_lflag & ICANON) == 0;
  };
  auto stopped = [prog](int& sig) {
    int st = 0;
    if (waitpid(prog, &st, WNOHANG | WUNTRACED) != prog || !WIFSTOPPED(st)) return false;
    sig = WSTOPSIG(st);
    return true;
  };
  int result = 0, sig = 0;
  auto wait_until = [](auto cond) {
    for (int i = 0; i < 500; ++i) {
      if (cond()) return true;
      usleep(10000);
    }
    return false;
  };
  tcsetpgrp(fd, getpgrp());
  kill(prog, SIGTSTP);
  if (!wait_until([&] { return stopped(sig); }) || sig != SIGTSTP) {
    result = 1;  // stopped half-way, by SIGTTOU, with the terminal still raw
  } else {
    termios now{};
    tcgetattr(fd, &now);
    if (!same_modes(now, cooked)) result = 2;
  }
  if (result == 0) {
    kill(prog, SIGCONT);  // bg: the terminal stays the shell's
    usleep(50000);
    if (raw_now()) result = 3;
  }
  if (result == 0) {
    tcsetpgrp(fd, prog);  // fg
    kill(prog, SIGCONT);
    if (!wait_until(raw_now)) result = 4;
    else if (stopped(sig)) result = 5;
  }
  kill(prog, SIGKILL);
  waitpid(prog, nullptr, 0);
  tcsetattr(fd, TCSANOW, &cooked);
  return result;
}

TEST_F(PosixTerminalTest, StopWithTheTerminalAlreadyTakenBackIsNotLost) {
  pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) testing::end_child(play_shell(pty_.name()));
  int status = 0;
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  ASSERT_TRUE(WIFEXITED(status));
  // 1: not stopped by the stop request itself; 2: modes not handed back;
  // 3: raw mode taken in the background; 4: not raw again in the
  // foreground; 5: stopped again after fg.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The run-time's signal handlers for the time of a test.
struct RunSignals {
  BreakState state;
  RunSignals() {
    std::signal(SIGTERM, SIG_DFL);
    install_signal_handlers(state);
  }
  ~RunSignals() { reset_signal_handling(); }
};

// A wait without a limit blocks, with no wake-up of its own, until a signal
// comes; the signal ends it at once.
TEST_F(PosixTerminalTest, IdleWaitBlocksUntilASignalEndsIt) {
  PosixTerminal t(pty_.slave());
  RunSignals signals;
  std::atomic<bool> returned{false};
  pthread_t waiter = pthread_self();
  const pid_t waiter_tid = testing::current_tid();
  std::atomic<bool> still_waiting{false};
  std::thread signaller([&] {
    EXPECT_TRUE(testing::wait_in_syscall(waiter_tid, {SYS_poll, SYS_ppoll})) << "the wait never polled";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    still_waiting = !returned.load();
    pthread_kill(waiter, SIGTERM);
  });
  t.wait_for_input(-1);
  returned = true;
  const long long after_signal = now_ms();
  signaller.join();
  EXPECT_TRUE(still_waiting.load()) << "the wait returned without a key or a signal";
  EXPECT_LT(now_ms() - after_signal, 1000);
  EXPECT_EQ(signals.state.terminate_signal.load(), SIGTERM);
}

// A signal that lands after the caller looked at its flags but before the
// wait polls still ends the wait (the key wait then ends on a SIGTERM).
TEST_F(PosixTerminalTest, SignalJustBeforeTheWaitEndsIt) {
  PosixTerminal t(pty_.slave());
  RunSignals signals;
  t.wait_for_input(0);  // nothing left over from before
  std::raise(SIGTERM);
  std::atomic<bool> returned{false};
  pthread_t waiter = pthread_self();
  // Without the self-pipe the wait would block for ever: a second signal,
  // late, ends it then, and the check below fails.
  std::thread rescue([&] {
    for (int i = 0; i < 200 && !returned.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!returned.load()) pthread_kill(waiter, SIGTERM);
  });
  const long long start = now_ms();
  t.wait_for_input(-1);
  returned = true;
  const long long waited = now_ms() - start;
  rescue.join();
  EXPECT_LT(waited, 1500);
  // Once taken, the signal's byte does not cut the next wait short.
  const long long again = now_ms();
  t.wait_for_input(100);
  EXPECT_GE(now_ms() - again, 90);
}

// Each bell asked for rings: several before one refresh are as many bells.
TEST_F(PosixTerminalTest, EveryBellRings) {
  PosixTerminal t(pty_.slave());
  ScreenImage img;
  t.refresh(img);
  pty_.shown();
  t.bell();
  t.bell();
  img.cells[0][0] = Cell{'a', 7};
  t.refresh(img);
  EXPECT_EQ(hex(pty_.shown()), hex("\x1b[Ha\a\a"));
  for (int i = 0; i < 3; ++i) t.bell();
  t.wait_for_input(0);
  EXPECT_EQ(hex(pty_.shown()), hex("\a\a\a"));
}

// A paste is taken with one read of everything waiting, whatever its length.
TEST_F(PosixTerminalTest, PasteIsOneRead) {
  PosixTerminal t(pty_.slave());
  const std::string paste(300, 'p');
  pty_.type(paste);
  for (std::size_t i = 0; i < paste.size(); ++i) {
    ASSERT_EQ(t.take_key(), (Key{'p', 0})) << "key " << i;
  }
  EXPECT_EQ(t.read_calls(), 1u);
}

TEST(PosixTerminalAbsent, NoTerminalDrawsNothingAndNeverWaits) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  PosixTerminal none;
  PosixTerminal on_pipe(pipe_fds[1]);  // not a terminal
  for (PosixTerminal* t : {&none, &on_pipe}) {
    EXPECT_FALSE(t->present());
    EXPECT_EQ(t->size(), std::make_pair(0, 0));
    ScreenImage img;
    t->refresh(img);
    t->bell();
    long long start = now_ms();
    t->wait_for_input(-1);
    EXPECT_LT(now_ms() - start, 1000);
    EXPECT_FALSE(t->key_waiting());
    EXPECT_FALSE(t->take_key().has_value());
    t->give_back();
    EXPECT_EQ(t->write_calls(), 0u);
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

}  // namespace
}  // namespace teinvox
