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

// Everything the descriptor gives until its end, again after an
// interruption; more than `limit` bytes is EFBIG (and no bytes).
FileText read_to_end(int fd, std::size_t limit);

// Reads the file at this host path (no DOS name rules). A directory is
// EISDIR; a file of more than `limit` bytes is EFBIG. A named pipe without
// a writer reads as empty, without waiting for one.
HostFileText read_host_file(const std::string& path, std::size_t limit);

// Replaces the target by the bytes; returns 0, or the errno of the failure,
// after which the target is as it was and nothing is left behind. The bytes
// go to an unnamed file in the target's directory (O_TMPFILE), which is then
// linked as the target when there is none, else linked under a temporary
// name and renamed over it: a process killed at any moment leaves nothing
// but in the instant between that link and the rename. Where the file
// system has no unnamed files, replace_host_file_named. A new file gets the
// mode a created file would (0666 less the umask), a replaced one keeps its.
// A file over the size limit is EFBIG, not a kill by SIGXFSZ.
int replace_host_file(const std::string& path, std::string_view bytes);

// The same through a named temporary file `.teinvox-XXXXXX` in the target's
// directory, renamed over it. Every signal that can be held is held while
// that file exists; one that ends the process, come during a step (the
// write, the fsync), ends the replacement after it: the file is removed,
// the target kept, and the signal takes effect. Only a SIGKILL can leave
// the file behind.
int replace_host_file_named(const std::string& path, std::string_view bytes);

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
