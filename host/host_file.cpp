#include "host/host_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <ctime>

#include "host/posix_host.h"

namespace teinvox {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failure of the close is seen.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Every signal that can be held is held while a temporary file has a name,
// so that none can end the process between two steps and leave it behind.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  // A signal that came meanwhile takes effect here.
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

  // Whether a signal that ends the process is waiting: one held here (not
  // before), whose action is not to be ignored, and which is not one whose
  // default is to do nothing or to stop.
  bool ending_signal_waiting() const {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int signo = 1; signo < NSIG; ++signo) {
      if (sigismember(&pending, signo) != 1 || sigismember(&old_, signo) == 1) continue;
      switch (signo) {
        case SIGCHLD: case SIGCONT: case SIGURG: case SIGWINCH:
        case SIGTSTP: case SIGTTIN: case SIGTTOU:
          continue;
        default:
          break;
      }
      struct sigaction action{};
      if (sigaction(signo, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
      return true;
    }
    return false;
  }

 private:
  sigset_t old_;
};

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh name `.teinvox-XXXXXX` in the directory, as mkstemp spells them.
std::string temp_name(const std::string& dir) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20);
    for (unsigned char& r : random) r = static_cast<unsigned char>(mix >>= 5);
  }
  std::string name = dir + (dir.back() == '/' ? "" : "/") + ".teinvox-";
  for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

// Opens without waiting for the other end of a named pipe (a FIFO without
// a reader or a writer is refused or read as empty at once), then makes the
// descriptor block as usual; -1 with errno on a failure.
int open_without_waiting(const std::string& path, int access) {
  const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Gives the unnamed file of `fd` the name: through the descriptor itself
// where this process may (CAP_DAC_READ_SEARCH), else through /proc.
int link_fd(int fd, const std::string& name) {
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return -1;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

// The errno of the close, 0 when it went well.
int close_checked(Fd& fd) { return fd.close() == 0 ? 0 : errno; }

mode_t new_file_mode(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// OUT that exists and is a device, a pipe or a socket (/dev/null,
// /dev/stdout, a FIFO) is written to as it is: renaming a file over it would
// replace the node itself (as root, /dev/null would become a plain file).
// Empty when OUT is anything else, for the replacement to go on.
std::optional<int> write_to_special(const std::string& path, std::string_view bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return std::nullopt;
  // A FIFO without a reader is refused at once (ENXIO).
  Fd fd(open_without_waiting(path, O_WRONLY));
  if (fd.get() < 0) return errno;
  if (const int error = write_all(fd.get(), bytes)) return error;
  return close_checked(fd);
}

}  // namespace

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) {
      return EIO;  // a device that takes nothing
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

FileText read_to_end(int fd, std::size_t limit) {
  FileText result;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      break;
    }
    if (n == 0) break;
    if (result.bytes.size() + static_cast<std::size_t>(n) > limit) {
      result.error = EFBIG;
      break;
    }
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (result.error) result.bytes.clear();
  return result;
}

HostFileText read_host_file(const std::string& path, std::size_t limit) {
  HostFileText result;
  // Opened without waiting for a writer: a named pipe that has none reads
  // as empty instead of holding the command forever; then reads block as
  // usual (a pipe whose writer is there, such as a shell's <(...), is read
  // to its end).
  Fd fd(open_without_waiting(path, O_RDONLY));
  if (fd.get() < 0) {
    result.error = errno;
    return result;
  }
  return read_to_end(fd.get(), limit);
}

int replace_host_file_named(const std::string& path, std::string_view bytes) {
  const FileSizeSignalIgnored no_size_signal;
  if (const std::optional<int> special = write_to_special(path, bytes)) return *special;
  std::string temp = directory_of(path);
  temp += (temp.back() == '/' ? "" : "/");
  temp += ".teinvox-XXXXXX";
  const mode_t mode = new_file_mode(path);
  const HeldSignals held;
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return errno;
  // After each step a signal that came during it ends the replacement: the
  // file is removed, and the signal takes effect as the hold ends.
  const auto step = [&](int error) { return error ? error : held.ending_signal_waiting() ? EINTR : 0; };
  int error = step(write_all(fd.get(), bytes));
  if (!error) error = step(::fchmod(fd.get(), mode) != 0 ? errno : 0);
  if (!error) error = step(::fsync(fd.get()) != 0 ? errno : 0);
  if (const int closed = close_checked(fd); !error) error = closed;
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) ::unlink(temp.c_str());
  return error;
}

int replace_host_file(const std::string& path, std::string_view bytes) {
  // A file over the size limit is an error of the write (EFBIG), not a kill.
  const FileSizeSignalIgnored no_size_signal;
  if (const std::optional<int> special = write_to_special(path, bytes)) return *special;
  const std::string dir = directory_of(path);
  const mode_t mode = new_file_mode(path);
  Fd fd(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    // A file system without unnamed files: a named temporary file instead.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return replace_host_file_named(path, bytes);
    return errno;
  }
  // Until it is linked the file has no name: a process killed now leaves
  // nothing behind, so no signal is held while it is written.
  int error = write_all(fd.get(), bytes);
  if (!error && ::fchmod(fd.get(), mode) != 0) error = errno;
  if (!error && ::fsync(fd.get()) != 0) error = errno;
  if (error) return error;
  const HeldSignals held;
  // A new OUT is the file linked in place. An existing one is replaced by a
  // rename from a temporary name: between that link and the rename, a
  // SIGKILL would leave the (whole) file under the temporary name.
  if (link_fd(fd.get(), path) == 0) return close_checked(fd);
  // No way to name an unnamed file here (no /proc): written again, named.
  if (errno == ENOENT) return replace_host_file_named(path, bytes);
  if (errno != EEXIST) return errno;
  std::string temp;
  for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
    std::string name = temp_name(dir);
    if (link_fd(fd.get(), name) == 0) {
      temp = std::move(name);
    } else if (errno != EEXIST) {
      return errno;
    }
  }
  if (temp.empty()) return EEXIST;
  if (::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) ::unlink(temp.c_str());
  if (const int closed = close_checked(fd); !error) error = closed;
  return error;
}

}  // namespace teinvox
