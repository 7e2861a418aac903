// The whole-file replacement of `export`, on the real file system: in forked
// children, since what is checked is how a process ends (a size limit, a
// signal) and what it leaves on disk.
#include "host/host_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_exit.h"

namespace teinvox {
namespace {

namespace fs = std::filesystem;

using Replace = int (*)(const std::string&, std::string_view);

struct Way {
  const char* name;
  Replace replace;
};
const Way kWays[] = {{"unnamed", replace_host_file}, {"named", replace_host_file_named}};

class HostFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/teinvox-host-file-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& e : fs::directory_iterator(dir)) result.push_back(e.path().filename());
    std::sort(result.begin(), result.end());
    return result;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The child's wait status after it ran `body` and exited with its result.
  template <class F>
  int in_child(F&& body) {
    const pid_t child = ::fork();
    if (child == 0) testing::end_child(body());
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
  }

  fs::path dir;
};

TEST_F(HostFileTest, NewAndReplacedTargetsAreWholeWithNothingBeside) {
  for (const Way& way : kWays) {
    const std::string target = (dir / (std::string(way.name) + ".hex")).string();
    ASSERT_EQ(way.replace(target, "first\n"), 0) << way.name;
    ASSERT_EQ(way.replace(target, "second\n"), 0) << way.name;
    EXPECT_EQ(read(fs::path(target).filename()), "second\n") << way.name;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"named.hex", "unnamed.hex"}));
}

// With the default action of SIGXFSZ, as a process starts: the write past the
// limit must come back as EFBIG, the older target kept.
TEST_F(HostFileTest, FileSizeLimitIsAnErrorNotAKill) {
  for (const Way& way : kWays) {
    std::ofstream(dir / "out.gpl") << "older";
    const std::string big(4096, 'x');
    const int status = in_child([&] {
      std::signal(SIGXFSZ, SIG_DFL);
      struct rlimit small{1024, 1024};
      if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 98;
      return way.replace((dir / "out.gpl").string(), big);
    });
    ASSERT_TRUE(WIFEXITED(status)) << way.name << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), EFBIG) << way.name;
    EXPECT_EQ(read("out.gpl"), "older") << way.name;
    EXPECT_EQ(names(), std::vector<std::string>{"out.gpl"}) << way.name;
  }
}

// A signal that ends the process, sent while the bytes are being written:
// the target is old or new, never partial, and no temporary file is left,
// whichever of the terminating signals it is.
TEST_F(HostFileTest, SignalDuringTheWriteLeavesNoTemporaryFile) {
  const std::string bytes(32 * 1024 * 1024, 'n');
  for (const Way& way : kWays) {
    for (int signo : {SIGALRM, SIGUSR1, SIGTERM}) {
      fs::remove_all(dir);
      fs::create_directory(dir);
      std::ofstream(dir / "out.hex") << "old";
      const int status = in_child([&] {
        std::signal(signo, SIG_DFL);
        if (signo == SIGALRM) {
          struct itimerval soon{{0, 0}, {0, 500}};
          ::setitimer(ITIMER_REAL, &soon, nullptr);
        } else if (::fork() == 0) {
          ::usleep(500);
          ::kill(::getppid(), signo);
          testing::end_child(0);
        }
        return way.replace((dir / "out.hex").string(), bytes) == 0 ? 0 : 97;
      });
      const std::string what = std::string(way.name) + ", signal " + std::to_string(signo);
      ASSERT_TRUE(WIFSIGNALED(status)) << what << ": exit code " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), signo) << what;
      const std::string out = read("out.hex");
      EXPECT_TRUE(out == "old" || out == bytes) << what << ": " << out.size() << " bytes";
      EXPECT_EQ(names(), std::vector<std::string>{"out.hex"}) << what;
    }
  }
}

TEST_F(HostFileTest, RefusalsLeaveNothing) {
  fs::create_directory(dir / "taken.png");
  for (const Way& way : kWays) {
    EXPECT_EQ(way.replace((dir / "taken.png").string(), "x"), EISDIR) << way.name;
    EXPECT_EQ(way.replace((dir / "none" / "out.png").string(), "x"), ENOENT) << way.name;
    EXPECT_EQ(names(), std::vector<std::string>{"taken.png"}) << way.name;
  }
}

// A device or a pipe given as OUT is written to, never renamed over: as
// root a rename would turn /dev/null into a plain file.
TEST_F(HostFileTest, DevicesAndPipesAreWrittenToNotReplaced) {
  const fs::path null_link = dir / "null.hex";
  fs::create_symlink("/dev/null", null_link);
  const fs::path fifo = dir / "pipe.gpl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const Way& way : kWays) {
    EXPECT_EQ(way.replace(null_link.string(), "x\n"), 0) << way.name;
    EXPECT_TRUE(fs::is_symlink(null_link)) << way.name;

    // Without a reader the pipe refuses at once instead of blocking.
    EXPECT_EQ(way.replace(fifo.string(), "x\n"), ENXIO) << way.name;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(way.replace(fifo.string(), "through the pipe\n"), 0) << way.name;
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 17) << way.name;
    EXPECT_STREQ(got, "through the pipe\n") << way.name;
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo)) << way.name;
    EXPECT_EQ(names(), (std::vector<std::string>{"null.hex", "pipe.gpl"})) << way.name;
  }
}

}  // namespace
}  // namespace teinvox
