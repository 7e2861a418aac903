// The host file services on POSIX.
#pragma once

#include <termios.h>

#include <map>
#include <set>

#include "files/host_files.h"
#include "runtime/host.h"

namespace teinvox {

class PosixFiles : public HostFiles {
 public:
  ~PosixFiles() override;

  OpenResult open_existing(const std::string& path) override;
  OpenResult create_new(const std::string& path) override;
  HostRefusal close(FileHandle handle) override;
  WriteResult write(FileHandle handle, const std::uint8_t* bytes, std::size_t n) override;
  HostRefusal cut_here(FileHandle handle) override;
  HandleKind kind_of(FileHandle handle) override;
  HostRefusal set_raw(FileHandle handle) override;
  std::optional<std::string> current_directory() override;
  HostRefusal list_directory(const std::string& dir, std::vector<std::string>& names) override;

  // Asked when a write or a cut is interrupted by a signal, before it is
  // retried (none: the call is just retried).
  InterruptPoll* interrupt_poll = nullptr;

 private:
  OpenResult remember(const std::string& path, int flags);

  // Terminal settings found before set_raw, put back at the close.
  std::map<FileHandle, termios> saved_modes_;
  // Handles that the open found to be regular files, and those of them not
  // yet written (still at their start).
  std::set<FileHandle> regular_, at_start_;
};

// The refusal for an errno value (see the table in files/host_files.h).
HostRefusal refusal_from_errno(int err);

}  // namespace teinvox
