// The file channels on the real file system, in a temporary directory.
#include "host/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "files/files_fixture.h"
#include "support/child_exit.h"

namespace teinvox::testing {
namespace {

using enum ErrorCode;

namespace stdfs = std::filesystem;

// Each test gets a fresh directory that is also the working directory, so a bare name such as
// feu.bas resolves inside it. The helpers build absolute paths from dir_ and go on working after a
// test changes directory.
class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvXXXXXX";  // eight characters: reachable as a DOS name
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_cwd_ = stdfs::current_path();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    detach(host, rt);
    register_device_kinds(fs);
    connect_file_services(fs);
  }
  void TearDown() override {
    // The process has to step out before the directory is removed: left standing in a deleted one,
    // the next SetUp would fail in current_path().
    stdfs::current_path(old_cwd_);
    stdfs::remove_all(dir_);
  }

  // Sorted because directory_iterator gives no fixed order. An empty sub lists the test directory
  // itself.
  std::vector<std::string> entries(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(dir_ + "/" + sub)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The temporary stream closes at the end of the statement, so the bytes are in the file when
  // this returns.
  void write(const std::string& name, const std::string& data) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << data;
  }
  ErrorCode open_error(std::string_view name, std::int16_t channel = 1) {
    return error_of(rt, [&] { open_for_output(fs, name, channel); });
  }
  // Runs the body in a child process; its result is the child's exit status.
  static int in_child(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // An exception must not leave the forked child's branch, or the copy of the test program
      // would go on running tests. It becomes status 101 instead.
      int status = 100;
      try {
        status = body();
      } catch (...) {
        status = 101;
      }
      end_child(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is folded into the same number: SIGALRM, 14 on Linux, comes back as 142.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string dir_;
  stdfs::path old_cwd_;
  FakeHost host;
  Runtime rt;
  PosixFiles files;
  // Built from rt and files, so it has to be declared after both; members are initialised in
  // declaration order.
  FileServices fs{rt, files};
};

TEST_F(HostFilesTest, NewFileGetsItsUpperCaseName) {
  open_for_output(fs, "feu.bas", 1);
  print_line(fs, "screen 13");
  close_channel(fs, 1);
  EXPECT_EQ(entries(), std::vector<std::string>{"FEU.BAS"});
  EXPECT_EQ(read("FEU.BAS"), "screen 13\r\n");
}

TEST_F(HostFilesTest, ExistingFileIsFoundWhateverTheCaseAndReplacedWhole) {
  write("Feu.Bas", std::string(2000, 'o'));
  open_for_output(fs, "FEU.bas", 1);
  print_line(fs, "new");
  EXPECT_EQ(read("Feu.Bas").size(), 2000u) << "cut before the first flush";
  close_channel(fs, 1);
  EXPECT_EQ(entries(), std::vector<std::string>{"Feu.Bas"});
  // Five bytes and nothing of the 2000 old ones: overwriting only the start would have left a tail
  // of o's.
  EXPECT_EQ(read("Feu.Bas"), "new\r\n");
}

TEST_F(HostFilesTest, DirectoriesAreMatchedWhateverTheCaseWithEitherSeparator) {
  stdfs::create_directory(dir_ + "/Sub");
  open_for_output(fs, "sub/a.bas", 1);
  open_for_output(fs, "SUB\\b.bas", 2);
  close_all_channels(fs);
  // The existing directory keeps its spelling, while the new files in it get upper-case names.
  EXPECT_EQ(entries("Sub"), (std::vector<std::string>{"A.BAS", "B.BAS"}));
}

TEST_F(HostFilesTest, AbsoluteNameIsFoundFromTheRoot) {
  ASSERT_EQ(::chdir("/"), 0);
  // substr(5) drops the leading "/tmp/", leaving the directory's own name to be joined with
  // backslashes.
  open_for_output(fs, "\\tmp\\" + dir_.substr(5) + "\\abs.bas", 1);
  close_channel(fs, 1);
  EXPECT_EQ(entries(), std::vector<std::string>{"ABS.BAS"});
}

TEST_F(HostFilesTest, RefusalsOfTheHost) {
  stdfs::create_directory(dir_ + "/FEU.BAS");
  write("plain", "x");
  EXPECT_EQ(open_error("nodir\\feu.bas"), kPathNotFound);
  // Here a regular file stands where the name needs a directory.
  EXPECT_EQ(open_error("plain\\feu.bas"), kPathNotFound);
  EXPECT_EQ(open_error("feu.bas"), kPathFileAccess);
  // A refused open leaves the channel free, which is also why the three attempts can share number
  // 1.
  EXPECT_FALSE(fs.channels[1]);
}

TEST_F(HostFilesTest, ReadOnlyFileIs75AndStaysAsItWas) {
  write("RO.BAS", "keep");
  ASSERT_EQ(::chmod((dir_ + "/RO.BAS").c_str(), 0444), 0);
  // mkdtemp creates the directory with mode 0700; without search permission the ordinary user
  // below could not even reach the file.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  int got = in_child([&] {
    if (::geteuid() == 0) {  // root writes any file: take an ordinary user
      const passwd* nobody = ::getpwnam("nobody");
      // The group goes first: once the user ID is no longer root's, the process may not change its
      // group.
      if (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) return 102;
    }
    return int{number(open_error("ro.bas"))};
  });
  EXPECT_EQ(got, 75);
  EXPECT_EQ(read("RO.BAS"), "keep");
}

TEST_F(HostFilesTest, FileSizeLimitIsAFullDiskThatKeepsTheBytesThatFitted) {
  std::string text;
  for (int i = 0; i < 13; ++i) text += std::string(98, static_cast<char>('a' + i)) + "\r\n";  // 1300 bytes
  int got = in_child([&] {
    // With the default action the write past the limit would kill the child; ignored, the signal
    // lets the write fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 103;
    open_for_output(fs, "full.bas", 1);
    const int code = exit_of(rt, [&] {
      for (int i = 0; i < 13; ++i) print_line(fs, text.substr(i * 100, 98));
    });
    return fs.channels[1] ? 104 : code;
  });
  EXPECT_EQ(got, 61);
  // Ten whole lines fit in the 1000 bytes; the last three are lost.
  EXPECT_EQ(read("FULL.BAS"), text.substr(0, 1000));
}

TEST_F(HostFilesTest, NamesThatReachCharacterDevices) {
  stdfs::create_symlink("/dev/null", dir_ + "/NULL.BAS");
  stdfs::create_symlink("/dev/full", dir_ + "/FULL.BAS");
  open_for_output(fs, "null.bas", 1);
  // The link is followed: the kind comes from the device behind it, not from the link.
  EXPECT_EQ(fs.channels[1]->kind, ChannelKind::kCharDevice);
  print_line(fs, "10 print");
  close_channel(fs, 1);
  EXPECT_TRUE(stdfs::is_symlink(dir_ + "/NULL.BAS"));

  open_for_output(fs, "full.bas", 2);
  // Writes to /dev/full fail with ENOSPC, yet on a device this is an I/O error, not the full disk
  // (61) of a regular file.
  EXPECT_EQ(error_of(rt, [&] { print_line(fs, "x", 2); }), kDeviceIo);  // the device takes nothing
  EXPECT_FALSE(fs.channels[2]);
}

TEST_F(HostFilesTest, NamedPipeWithoutReaderIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((dir_ + "/FIFO.BAS").c_str(), 0644), 0);
  // An open that waited for a reader would hang the run for good.
  int got = in_child([&] {
    ::alarm(5);
    // Should the open wait after all, the alarm kills the child and in_child returns 142 instead
    // of 68.
    return int{number(open_error("fifo.bas"))};
  });
  EXPECT_EQ(got, 68);

  // Opened without blocking, since a plain open for reading would itself wait for a writer.
  int reader = ::open((dir_ + "/FIFO.BAS").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  open_for_output(fs, "fifo.bas", 1);
  EXPECT_EQ(fs.channels[1]->kind, ChannelKind::kCharDevice);
  // With O_NONBLOCK still set, a write to a full pipe would fail with EAGAIN.
  EXPECT_EQ(::fcntl(fs.channels[1]->handle, F_GETFL) & O_NONBLOCK, 0) << "writes must wait, not fail";
  print_line(fs, "10 print");
  close_channel(fs, 1);
  char buf[32];
  ssize_t k = ::read(reader, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, k > 0 ? static_cast<std::size_t>(k) : 0), "10 print\r\n");
  ::close(reader);
}

TEST_F(HostFilesTest, SignalReachesTheRunWhileADeviceHoldsAWrite) {
  ASSERT_EQ(::mkfifo((dir_ + "/FIFO.BAS").c_str(), 0644), 0);
  int got = in_child([&] {
    // A reader that never reads: the pipe fills and the write waits.
    int reader = ::open((dir_ + "/FIFO.BAS").c_str(), O_RDONLY | O_NONBLOCK);
    if (reader < 0) return 103;
    struct sigaction sa {};
    // Rearming covers an alarm that comes before the write has blocked. The fourth one gives up
    // with 104, so the child cannot hang.
    sa.sa_handler = [](int) {
      static int alarms = 0;
      if (++alarms == 4) end_child(104);  // the write went on waiting
      ::alarm(1);
    };
    ::sigaction(SIGALRM, &sa, nullptr);  // no SA_RESTART: the write returns EINTR
    struct EndOnInterrupt : InterruptPoll {
      void poll_interrupted() override { end_child(7); }
    } poll;
    files.interrupt_poll = &poll;
    open_for_output(fs, "fifo.bas", 1);
    ::alarm(1);
    const std::string block(4096, 'x');
    // The loop has no exit of its own: once the pipe is full, the interrupted write leads to
    // poll_interrupted, which ends the child with 7.
    for (;;) print_bytes(fs, block);
  });
  EXPECT_EQ(got, 7);
}

TEST_F(HostFilesTest, TerminalGetsRawOutputWhileOpen) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  // A second descriptor on the slave side shows the terminal's mode while the channel is open and
  // after it has closed.
  int probe = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  termios mode;
  ASSERT_EQ(::tcgetattr(probe, &mode), 0);
  // Processing is switched on first, so that finding it off and later on again proves a change and
  // a restoration.
  mode.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(::tcsetattr(probe, TCSANOW, &mode), 0);
  stdfs::create_symlink(slave, dir_ + "/TTY.BAS");

  open_for_output(fs, "tty.bas", 1);
  EXPECT_TRUE(fs.channels[1]->console_output);
  ASSERT_EQ(::tcgetattr(probe, &mode), 0);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u) << "output not raw while open";
  print_line(fs, "a\nb");
  close_channel(fs, 1);
  ASSERT_EQ(::tcgetattr(probe, &mode), 0);
  EXPECT_NE(mode.c_oflag & OPOST, 0u) << "the terminal's mode was not given back";

  std::string got;
  pollfd p{master, POLLIN, 0};
  // The bytes may arrive in pieces; the ten-second poll keeps a missing one from blocking the
  // test.
  while (got.size() < 5 && ::poll(&p, 1, 10000) > 0) {
    char buf[16];
    ssize_t k = ::read(master, buf, sizeof buf);
    if (k <= 0) break;
    got.append(buf, static_cast<std::size_t>(k));
  }
  // The inner LF stays bare and only print_line's end has a CR. With ONLCR in force each LF would
  // have gained another CR, making seven bytes.
  EXPECT_EQ(got, "a\nb\r\n") << hex(got);
  ::close(probe);
  ::close(master);
}

}  // namespace
}  // namespace teinvox::testing

// The host's refusals sorted into the failure table's conditions; the
// errors they become at each step are the channel's (tested there).
TEST(RefusalFromErrno, SortsTheHostsRefusals) {
  using teinvox::HostRefusal;
  using teinvox::refusal_from_errno;
  // Several errno values may share one refusal, and EINVAL stands for those without a condition of
  // their own.
  const struct {
    int err;
    HostRefusal refusal;
  } cases[] = {
      {ENOENT, HostRefusal::kNotFound},  {ENOTDIR, HostRefusal::kNoPath},
      {ELOOP, HostRefusal::kNoPath},     {EACCES, HostRefusal::kAccess},
      {EPERM, HostRefusal::kAccess},     {EROFS, HostRefusal::kAccess},
      {EISDIR, HostRefusal::kAccess},    {ETXTBSY, HostRefusal::kSharing},
      {EBUSY, HostRefusal::kSharing},    {EAGAIN, HostRefusal::kSharing},
      {EMFILE, HostRefusal::kNoHandle},  {ENFILE, HostRefusal::kNoHandle},
      {ENOSPC, HostRefusal::kNoRoom},    {EDQUOT, HostRefusal::kNoRoom},
      {EFBIG, HostRefusal::kTooLarge},   {EEXIST, HostRefusal::kExists},
      {EIO, HostRefusal::kHardware},     {ENXIO, HostRefusal::kNoDevice},
      {ENODEV, HostRefusal::kNoDevice},  {EINVAL, HostRefusal::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_from_errno(c.err), c.refusal) << "errno " << c.err;
}
