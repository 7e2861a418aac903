/*
 * Bytes are queued in memory and reach the device only on a flush, which the destructor also runs
 * before closing; the first refused open or write turns later calls into no-ops.
 */
#include "host/posix_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace teinvox {

DevicePrinter::DevicePrinter(std::string path) : path_(std::move(path)) {}

DevicePrinter::~DevicePrinter() {
  flush();
  if (fd_ >= 0) ::close(fd_);
}

void DevicePrinter::write(std::string_view bytes) {
  if (!failed_) queued_.append(bytes);
}

void DevicePrinter::flush() {
  // An empty queue returns before the open, so a run that echoes nothing leaves the device
  // untouched.
  if (queued_.empty() || failed_) return;
  if (fd_ < 0) {
    // Not blocking: a printer that is off line must not hold the run.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_APPEND);
    if (fd_ < 0) {
      failed_ = true;
      queued_.clear();
      return;
    }
  }
  std::size_t done = 0;
  while (done < queued_.size()) {
    const ssize_t n = ::write(fd_, queued_.data() + done, queued_.size() - done);
    if (n > 0) {
      // After a short write, say 4 of 10 bytes, the next pass sends the other 6.
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN from the non-blocking descriptor lands here too, so a full device ends the echo
      // rather than being waited for.
      failed_ = true;
      break;
    }
  }
  queued_.clear();
}

}  // namespace teinvox
