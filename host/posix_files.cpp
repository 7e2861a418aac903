#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace teinvox {

HostRefusal refusal_from_errno(int err) {
  switch (err) {
    case 0: return HostRefusal::kNone;
    case ENOENT: return HostRefusal::kNotFound;
    case ENOTDIR:
    case ELOOP: return HostRefusal::kNoPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return HostRefusal::kAccess;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return HostRefusal::kSharing;
    case EMFILE:
    case ENFILE: return HostRefusal::kNoHandle;
    case ENOSPC:
    case EDQUOT: return HostRefusal::kNoRoom;
    case EFBIG: return HostRefusal::kTooLarge;
    case EEXIST: return HostRefusal::kExists;
    case EIO: return HostRefusal::kHardware;
    case ENXIO:
    case ENODEV: return HostRefusal::kNoDevice;
    default: return HostRefusal::kOther;
  }
}

namespace {

// What an open needs to know afterwards: is it known to be a regular file.
struct Opened {
  OpenResult result;
  bool regular = false;
};

Opened open_with(const std::string& path, int flags) {
  // O_NOCTTY: a terminal reached through a file name must not become the
  // process's controlling terminal. O_NONBLOCK: a named pipe without a
  // reader is refused (ENXIO) instead of holding the open for ever; the
  // handle blocks again for its writes. A regular file ignores O_NONBLOCK,
  // so only other files have it taken off; a file that O_EXCL has just
  // created is a regular one.
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd >= 0) {
      if (flags & O_EXCL) return {{fd, HostRefusal::kNone}, true};
      struct stat st;
      bool ok = ::fstat(fd, &st) == 0;
      const bool regular = ok && S_ISREG(st.st_mode);
      // F_SETFL sets only the status flags, of which the open set no other.
      if (ok && !regular) ok = ::fcntl(fd, F_SETFL, 0) == 0;
      if (!ok) {
        const int err = errno;
        ::close(fd);
        return {{-1, refusal_from_errno(err)}, false};
      }
      return {{fd, HostRefusal::kNone}, regular};
    }
    if (errno != EINTR) return {{-1, refusal_from_errno(errno)}, false};
  }
}

}  // namespace

PosixFiles::~PosixFiles() {
  for (auto& [fd, mode] : saved_modes_) ::tcsetattr(fd, TCSADRAIN, &mode);
}

OpenResult PosixFiles::remember(const std::string& path, int flags) {
  Opened o = open_with(path, flags);
  if (o.regular) {
    regular_.insert(o.result.handle);
    at_start_.insert(o.result.handle);
  }
  return o.result;
}

OpenResult PosixFiles::open_existing(const std::string& path) { return remember(path, O_WRONLY); }

OpenResult PosixFiles::create_new(const std::string& path) {
  return remember(path, O_WRONLY | O_CREAT | O_EXCL);
}

HostRefusal PosixFiles::close(FileHandle handle) {
  if (auto it = saved_modes_.find(handle); it != saved_modes_.end()) {
    ::tcsetattr(handle, TCSADRAIN, &it->second);
    saved_modes_.erase(it);
  }
  regular_.erase(handle);
  at_start_.erase(handle);
  // On Linux the descriptor is released even when close reports EINTR.
  if (::close(handle) == 0 || errno == EINTR) return HostRefusal::kNone;
  return refusal_from_errno(errno);
}

WriteResult PosixFiles::write(FileHandle handle, const std::uint8_t* bytes, std::size_t n) {
  at_start_.erase(handle);
  for (;;) {
    ssize_t k = ::write(handle, bytes, n);
    if (k >= 0) return {static_cast<std::size_t>(k), HostRefusal::kNone};
    // Interrupted before anything was written: the same single write again.
    if (errno != EINTR) return {0, refusal_from_errno(errno)};
    if (interrupt_poll) interrupt_poll->poll_interrupted();
  }
}

HostRefusal PosixFiles::cut_here(FileHandle handle) {
  // A regular file not yet written since its open stands at its start.
  off_t at = at_start_.contains(handle) ? 0 : ::lseek(handle, 0, SEEK_CUR);
  if (at < 0) return refusal_from_errno(errno);
  while (::ftruncate(handle, at) != 0) {
    if (errno != EINTR) return refusal_from_errno(errno);
    if (interrupt_poll) interrupt_poll->poll_interrupted();
  }
  return HostRefusal::kNone;
}

HandleKind PosixFiles::kind_of(FileHandle handle) {
  if (regular_.contains(handle)) return HandleKind::kDisk;  // seen at the open
  struct stat st;
  if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode)) return HandleKind::kDisk;
  return ::isatty(handle) ? HandleKind::kConsoleOutput : HandleKind::kCharDevice;
}

HostRefusal PosixFiles::set_raw(FileHandle handle) {
  if (!::isatty(handle)) return HostRefusal::kNone;  // nothing to change on it
  termios found;
  if (::tcgetattr(handle, &found) != 0) return refusal_from_errno(errno);
  termios raw = found;
  // Output only: bytes go out unchanged, 8 bits, no parity. The input side
  // belongs to the console and is left alone.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  if (::tcsetattr(handle, TCSADRAIN, &raw) != 0) return refusal_from_errno(errno);
  saved_modes_.emplace(handle, found);
  return HostRefusal::kNone;
}

std::optional<std::string> PosixFiles::current_directory() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::strlen(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

HostRefusal PosixFiles::list_directory(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return refusal_from_errno(errno);
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    errno = 0;
  }
  int err = errno;
  ::closedir(d);
  return refusal_from_errno(err);
}

}  // namespace teinvox
