// Whole files on the host: read one, or replace one so that it is never
// seen half written.
#pragma once

#include <string>
#include <string_view>

#include "preview/commands.h"

namespace teinvox {

using HostFileText = FileText;

// Writes all of `bytes` to the descriptor, again after an interruption;
// returns 0, or the errno of the failure (a full device, a closed pipe).
int write_all(int fd, std::string_view bytes);

// Reads the file at this host path (no DOS name rules). A directory is
// EISDIR; a file of more than `limit` bytes is EFBIG.
HostFileText read_host_file(const std::string& path, std::size_t limit);

// Writes the bytes to a temporary file in the target's directory and renames
// it over the target; returns 0, or the errno of the failure, after which the
// target is as it was and the temporary file is gone. A new file gets the
// mode a created file would (0666 less the umask), a replaced one keeps its.
int replace_host_file(const std::string& path, std::string_view bytes);

// The commands' files on this machine's file system.
class PosixPaletteFiles final : public PaletteFiles {
 public:
  FileText read_whole(const std::string& path, std::size_t limit) override {
    return read_host_file(path, limit);
  }
  int replace_whole(const std::string& path, std::string_view bytes) override {
    return replace_host_file(path, bytes);
  }
  FileText read_stdin(std::size_t limit) override;
  Listing list_directory(const std::string& dir) override;
};

}  // namespace teinvox
