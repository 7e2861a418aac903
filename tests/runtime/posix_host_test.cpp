// The POSIX streams, process and signal handlers, on pipes and forked
// children.
#include "runtime/posix_host.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "support/thread_wait.h"

namespace teinvox {
namespace {

struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    r = fds[0];
    w = fds[1];
  }
  ~Pipe() {
    close_r();
    close_w();
  }
  void close_r() {
    if (r >= 0) ::close(r);
    r = -1;
  }
  void close_w() {
    if (w >= 0) ::close(w);
    w = -1;
  }
};

struct Signals : ::testing::Test {
  BreakState state;
  Signals() {
    // Signals this test program inherited as ignored would stay ignored.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
    install_signal_handlers(state);
  }
  ~Signals() override { reset_signal_handling(); }
};

TEST_F(Signals, HandlersSetTheFlags) {
  std::raise(SIGINT);
  std::raise(SIGINT);
  EXPECT_EQ(state.break_signals.load(), 2);
  EXPECT_TRUE(state.event_waiting.exchange(false));
  EXPECT_EQ(state.terminate_signal.load(), 0);
  std::raise(SIGTERM);
  EXPECT_EQ(state.terminate_signal.load(), SIGTERM);
  EXPECT_TRUE(state.event_waiting.exchange(false));
  std::raise(SIGHUP);
  EXPECT_EQ(state.terminate_signal.load(), SIGTERM) << "the first terminating signal counts";
  EXPECT_TRUE(state.event_waiting.load());
  // Ignored: the process goes on.
  std::raise(SIGPIPE);
  std::raise(SIGXFSZ);
}

TEST(SignalsIgnoredAtStart, StayIgnored) {
  // As under nohup: the hang-up neither ends the run nor kills the process.
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &ign, &old);
  BreakState state;
  install_signal_handlers(state);
  std::raise(SIGHUP);
  EXPECT_EQ(state.terminate_signal.load(), 0);
  std::raise(SIGTERM);
  EXPECT_EQ(state.terminate_signal.load(), SIGTERM) << "a signal not ignored is still handled";
  reset_signal_handling();
  struct sigaction now {};
  ::sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ::sigaction(SIGHUP, &old, nullptr);
}

TEST_F(Signals, RemovalPutsTheDispositionsBack) {
  remove_signal_handlers();
  struct sigaction sa {};
  ::sigaction(SIGINT, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
  ::sigaction(SIGPIPE, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_IGN) << "stays ignored until the exit";
  reset_signal_handling();
  ::sigaction(SIGPIPE, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
}

TEST_F(Signals, BlockedReadIsInterruptedAndGoesOn) {
  Pipe p;
  PosixStreams streams(p.r, p.w);
  // Each interruption is counted and lets a byte arrive.
  struct Poll : InterruptPoll {
    int w = -1;
    int interrupts = 0;
    void poll_interrupted() override {
      ++interrupts;
      EXPECT_EQ(::write(w, "k", 1), 1);
    }
  } poll;
  poll.w = p.w;
  streams.interrupt_poll = &poll;
  const int& interrupts = poll.interrupts;
  pthread_t main_thread = pthread_self();
  const pid_t main_tid = testing::current_tid();
  // The signal must come while the read is blocked: one sent before it
  // would leave the read waiting for ever.
  std::thread t([main_thread, main_tid] {
    EXPECT_TRUE(testing::wait_in_syscall(main_tid, {SYS_read})) << "the read never blocked";
    pthread_kill(main_thread, SIGINT);
  });
  int b = streams.read_stdin_byte();
  t.join();
  EXPECT_EQ(b, 'k');
  EXPECT_EQ(interrupts, 1);
  EXPECT_EQ(state.break_signals.load(), 1);
}

TEST_F(Signals, WriteToAClosedPipeFailsWithoutKilling) {
  Pipe p;
  p.close_r();
  PosixStreams streams(0, p.w);
  streams.write_stdout("lost");
  streams.flush_stdout();
  EXPECT_TRUE(streams.write_failed());
}

TEST(PosixStreams, PipesAreNotTheConsoleAndCarryTheBytes) {
  Pipe p;
  PosixStreams streams(p.r, p.w);
  EXPECT_FALSE(streams.stdin_is_console());
  EXPECT_FALSE(streams.stdout_is_console());
  streams.write_stdout(std::string_view("a\r\n\x00\xFF", 5));
  streams.flush_stdout();
  p.close_w();
  std::string got;
  for (int b; (b = streams.read_stdin_byte()) != -1;) got.push_back(static_cast<char>(b));
  EXPECT_EQ(got, std::string("a\r\n\x00\xFF", 5));
  EXPECT_EQ(streams.read_stdin_byte(), -1) << "the end stays the end";
  EXPECT_FALSE(streams.write_failed());
}

// Output to a pipe is gathered, and handed on before input is read, when it
// grows large, and at the flush of the exit; each time in one write.
TEST(PosixStreams, GatheredOutputGoesOutBeforeEachRead) {
  Pipe out, in;
  PosixStreams streams(in.r, out.w);
  auto available = [&out] {
    std::string got;
    char buf[8192];
    int fl = ::fcntl(out.r, F_GETFL);
    ::fcntl(out.r, F_SETFL, fl | O_NONBLOCK);
    for (ssize_t n; (n = ::read(out.r, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::fcntl(out.r, F_SETFL, fl);
    return got;
  };
  streams.write_stdout("Combien ? ");
  EXPECT_EQ(available(), "") << "held until a wait";
  ASSERT_EQ(::write(in.w, "3", 1), 1);
  EXPECT_EQ(streams.read_stdin_byte(), '3');
  EXPECT_EQ(available(), "Combien ? ");
  const std::string big(PosixStreams::kOutBuffer, 'x');
  streams.write_stdout(big);
  EXPECT_EQ(available(), big) << "a full buffer goes out at once";
  streams.write_stdout("fin");
  streams.flush_stdout();
  EXPECT_EQ(available(), "fin");
  EXPECT_FALSE(streams.write_failed());
}

// A regular file as standard input: read in blocks, yet left for the next
// reader exactly where a byte-by-byte reading would leave it; nothing waits
// on the prompts, so they are not handed on by its reads.
TEST(PosixStreams, RegularFileInputIsGivenBackAfterTheLastByteUsed) {
  char name[] = "/tmp/teinvox-stdin-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  std::string text;
  for (std::size_t i = 0; text.size() < PosixStreams::kInBlock + 100; ++i) text += std::to_string(i) + "\n";
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  struct Case {
    std::size_t used;
    const char* what;
  };
  for (const Case& c : {Case{0, "nothing read"}, Case{1, "one byte"}, Case{PosixStreams::kInBlock, "a whole block"},
                        Case{PosixStreams::kInBlock + 1, "into the second block"}, Case{text.size(), "all of it"}}) {
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    Pipe out;
    PosixStreams streams(fd, out.w);
    EXPECT_FALSE(streams.stdin_is_console());
    streams.write_stdout("prompt ");
    std::string got;
    for (std::size_t i = 0; i < c.used; ++i) got.push_back(static_cast<char>(streams.read_stdin_byte()));
    EXPECT_EQ(got, text.substr(0, c.used)) << c.what;
    streams.give_back_stdin();
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(c.used)) << c.what;
    out.close_w();
    char buf[16];
    EXPECT_EQ(::read(out.r, buf, sizeof buf), 0) << c.what << ": the prompt waits for the flush";
  }
  ::close(fd);
}

// The terminal's gathered output is shown before the process blocks: a read
// of a pipe, a sleep; not a read of a regular file, which answers at once.
TEST(PosixStreams, PipeReadsAndSleepsAskForWhatIsGatheredToBeShown) {
  struct Counter : BeforeBlocking {
    int asked = 0;
    void before_blocking() override { ++asked; }
  } counter;
  Pipe in, out;
  ASSERT_EQ(::write(in.w, "ab", 2), 2);
  PosixStreams piped(in.r, out.w);
  piped.before_blocking = &counter;
  EXPECT_EQ(piped.read_stdin_byte(), 'a');
  EXPECT_EQ(counter.asked, 1);

  char name[] = "/tmp/teinvox-regular-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  ASSERT_EQ(::write(fd, "xy", 2), 2);
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  {
    PosixStreams regular(fd, out.w);
    regular.before_blocking = &counter;
    EXPECT_EQ(regular.read_stdin_byte(), 'x');
    EXPECT_EQ(counter.asked, 1);
  }
  ::close(fd);

  PosixProcess process;
  process.before_blocking = &counter;
  process.sleep_ms(1);
  EXPECT_EQ(counter.asked, 2);
}

TEST(PosixStreams, ATerminalIsTheConsole) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  Pipe p;
  EXPECT_TRUE(PosixStreams(slave, p.w).stdin_is_console());
  EXPECT_FALSE(PosixStreams(slave, p.w).stdout_is_console());
  EXPECT_TRUE(PosixStreams(p.r, slave).stdout_is_console());
  ::close(slave);
  ::close(master);
}

TEST(PosixStreams, LargeWriteGoesOutWhole) {
  // Far more than a pipe holds: the writer sees short writes and retries.
  Pipe p;
  std::string big(1 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  std::string got;
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(p.r, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  });
  PosixStreams streams(0, p.w);
  streams.write_stdout(big);
  p.close_w();
  reader.join();
  EXPECT_TRUE(got == big) << got.size() << " of " << big.size() << " bytes";
}

TEST(PosixStreams, WhatIsGatheredGoesOutWhenTheStreamsEnd) {
  Pipe p;
  {
    PosixStreams streams(0, p.w);
    streams.write_stdout("abc");
    pollfd pf{p.r, POLLIN, 0};
    EXPECT_EQ(::poll(&pf, 1, 0), 0) << "a pipe gets the bytes gathered, not one write per item";
  }
  p.close_w();
  char buf[8];
  ssize_t n = ::read(p.r, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "abc");
}

TEST(PosixProcess, SleepAndEnvironment) {
  PosixProcess process;
  auto t0 = std::chrono::steady_clock::now();
  process.sleep_ms(30);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
  ::setenv("TEINVOX_TEST_VAR", "  v", 1);
  EXPECT_EQ(process.getenv("TEINVOX_TEST_VAR"), "  v");
  ::unsetenv("TEINVOX_TEST_VAR");
  EXPECT_EQ(process.getenv("TEINVOX_TEST_VAR"), std::nullopt);
}

}  // namespace
}  // namespace teinvox
