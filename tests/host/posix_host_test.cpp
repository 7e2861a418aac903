// The POSIX streams, process and signal handlers, on pipes and forked
// children.
#include "host/posix_host.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// A signal while gathered output waits on a full pipe: what the poll writes
// then (a break's text) goes out after the bytes that were waiting, none lost,
// whether the poll returns or ends the run (it throws, as a break does, and
// the streams' end writes what is left).
TEST_F(Signals, OutputWrittenWhileAFlushIsInterruptedFollowsIt) {
  struct RunEnded {};
  for (const bool poll_ends_run : {false, true}) {
    SCOPED_TRACE(poll_ends_run ? "the poll ends the run" : "the poll returns");
    Pipe p;
    ASSERT_GT(::fcntl(p.w, F_SETPIPE_SZ, 4096), 0);
    ::fcntl(p.w, F_SETFL, ::fcntl(p.w, F_GETFL) | O_NONBLOCK);
    std::string filler;
    for (char c = 'a'; ::write(p.w, &c, 1) == 1; c = static_cast<char>(c == 'z' ? 'a' : c + 1)) filler.push_back(c);
    ::fcntl(p.w, F_SETFL, ::fcntl(p.w, F_GETFL) & ~O_NONBLOCK);

    auto streams = std::make_unique<PosixStreams>(0, p.w);
    struct Poll : InterruptPoll {
      PosixStreams* streams = nullptr;
      bool ends_run = false;
      std::atomic<int> polls{0};
      void poll_interrupted() override {
        const bool first = polls.load() == 0;
        if (first) streams->write_stdout("*Rupture*");
        polls.fetch_add(1);
        if (first && ends_run) throw RunEnded{};
      }
    } poll;
    poll.streams = streams.get();
    poll.ends_run = poll_ends_run;
    streams->interrupt_poll = &poll;
    streams->write_stdout("prompt ");

    std::string got;
    pthread_t main_thread = pthread_self();
    const pid_t main_tid = testing::current_tid();
    std::thread reader([&] {
      EXPECT_TRUE(testing::wait_in_syscall(main_tid, {SYS_write})) << "the flush never blocked";
      pthread_kill(main_thread, SIGINT);
      while (poll.polls.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      char buf[4096];
      for (ssize_t n; (n = ::read(p.r, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    });
    if (poll_ends_run) {
      EXPECT_THROW(streams->flush_stdout(), RunEnded);
    } else {
      streams->flush_stdout();
      streams->flush_stdout();
    }
    streams.reset();  // the end's flush
    p.close_w();
    reader.join();
    EXPECT_EQ(poll.polls.load(), 1);
    EXPECT_TRUE(got == filler + "prompt *Rupture*") << got.size() << " bytes, ending " << got.substr(std::min(got.size(), filler.size()));
  }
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

// Gathered output at the edge of the buffer: a mix of short texts (taken
// straight into the buffer) and longer writes, crossing the point where the
// buffer is full. Nothing goes out before it is full; once it is, all that
// was gathered goes out in order, and no byte is lost or doubled.
TEST(PosixStreams, GatheredOutputIsHandedOnWholeAtTheEdgeOfTheBuffer) {
  constexpr std::size_t kFull = PosixStreams::kOutBuffer;
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {"one short of full, then one byte", {kFull - 1, 1, 3}},
      {"one short of full, then two bytes", {kFull - 1, 2, 3}},
      {"short texts up to and past full", std::vector<std::size_t>(kFull / 7 + 3, 7)},
      {"short texts, then a write larger than the buffer", {5, 9, 2 * kFull + 3, 4}},
      {"halves and thirds", {kFull / 2, kFull / 3, kFull / 2, kFull / 3, kFull / 3, 1}},
      {"empty writes between", {0, 3, 0, kFull - 3, 0, 16, 0}},
  };
  for (const Case& c : cases) {
    Pipe p;
    ::fcntl(p.r, F_SETFL, ::fcntl(p.r, F_GETFL) | O_NONBLOCK);
    std::string sent, got;
    std::size_t gathered = 0;  // since the last time the buffer went out
    {
      PosixStreams streams(0, p.w);
      for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        std::string piece;
        for (std::size_t k = 0; k < c.sizes[i]; ++k) piece.push_back(static_cast<char>('a' + (sent.size() + k) % 23));
        // Short texts come the editor's way, the rest the report's.
        if (piece.size() <= 16) {
          streams.put_stdout(piece);
        } else {
          streams.write_stdout(piece);
        }
        sent += piece;
        gathered += piece.size();
        if (gathered >= kFull) gathered = 0;
        char buf[4096];
        for (ssize_t n; (n = ::read(p.r, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
        ASSERT_EQ(got.size(), sent.size() - gathered) << c.what << ", after write " << i;
      }
    }
    char buf[4096];
    for (ssize_t n; (n = ::read(p.r, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    EXPECT_TRUE(got == sent) << c.what << ": " << got.size() << " of " << sent.size() << " bytes";
  }
}

// The editor's way of reading a pipe: nothing is read ahead, so each byte
// is a read, and what was gathered for standard output goes out before it.
TEST(PosixStreams, EditorReadsOfAPipeHandOnThePromptFirst) {
  Pipe out, in;
  ::fcntl(out.r, F_SETFL, ::fcntl(out.r, F_GETFL) | O_NONBLOCK);
  PosixStreams streams(in.r, out.w);
  streams.put_stdout("Combien ? ");
  char buf[64];
  EXPECT_EQ(::read(out.r, buf, sizeof buf), -1) << "held until a wait";
  ASSERT_EQ(::write(in.w, "37", 2), 2);
  EXPECT_EQ(streams.get_stdin_byte(), '3');
  ssize_t n = ::read(out.r, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "Combien ? ");
  int unread = 0;
  ASSERT_EQ(::ioctl(in.r, FIONREAD, &unread), 0);
  EXPECT_EQ(unread, 1) << "a pipe is read a byte at a time";
  EXPECT_EQ(streams.get_stdin_byte(), '7');
}

// Bytes taken from the read-ahead block (the editor's way) and through the
// call share one position: in order, and given back after the last one used.
TEST(PosixStreams, ReadAheadAndCallShareThePlaceInARegularFile) {
  char name[] = "/tmp/teinvox-mixed-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  std::string text;
  for (std::size_t i = 0; text.size() < PosixStreams::kInBlock + 50; ++i) text.push_back(static_cast<char>('0' + i % 10));
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  const std::size_t used = PosixStreams::kInBlock + 7;
  {
    PosixStreams streams(fd, 1);
    std::string got;
    for (std::size_t i = 0; i < used; ++i)
      got.push_back(static_cast<char>(i % 3 == 0 ? streams.read_stdin_byte() : streams.get_stdin_byte()));
    EXPECT_EQ(got, text.substr(0, used));
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(used)) << "given back when the streams end";
  ::close(fd);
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

// The byte after a CR, for a line end to take its LF along: in hand in a
// regular file even across the edge of a block, never in a pipe, where it
// may be still to come.
TEST(PosixStreams, NextByteInHandOfARegularFileButNotOfAPipe) {
  char name[] = "/tmp/teinvox-peek-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  std::string text(PosixStreams::kInBlock - 1, 'a');
  text += "\r\nb";
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  {
    PosixStreams streams(fd, 1);
    EXPECT_EQ(streams.peek_stdin_in_hand(), 'a') << "before the first block";
    for (std::size_t i = 0; i < PosixStreams::kInBlock; ++i) streams.get_stdin_byte();
    EXPECT_EQ(streams.peek_stdin_in_hand(), '\n') << "the first byte of the next block";
    EXPECT_EQ(streams.peek_stdin_in_hand(), '\n') << "not taken by looking";
    EXPECT_EQ(streams.get_stdin_byte(), '\n');
    EXPECT_EQ(streams.get_stdin_byte(), 'b');
    EXPECT_EQ(streams.peek_stdin_in_hand(), -1) << "the end";
  }
  ::close(fd);

  Pipe p;
  PosixStreams streams(p.r, 1);
  ASSERT_EQ(::write(p.w, "\r\n", 2), 2);
  EXPECT_EQ(streams.read_stdin_byte(), '\r');
  EXPECT_EQ(streams.peek_stdin_in_hand(), -1) << "a pipe's next byte is not read ahead";
  EXPECT_EQ(streams.read_stdin_byte(), '\n');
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
