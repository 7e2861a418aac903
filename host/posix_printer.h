// The printer of this host for the printer echo: a device file.
#pragma once

#include <string>
#include <string_view>

#include "runtime/host.h"

namespace teinvox {

// The printer device LPT1 of this host.
inline constexpr const char* kPrinterDevice = "/dev/lp0";

// A printer on a device file, opened for writing the first time bytes are
// flushed. When it cannot be opened, or a write fails, the echo is dropped
// for the rest of the run.
class DevicePrinter final : public Printer {
 public:
  explicit DevicePrinter(std::string path = kPrinterDevice);
  ~DevicePrinter() override;
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;

  void write(std::string_view bytes) override;
  void flush() override;

 private:
  std::string path_;
  std::string queued_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace teinvox
