// Whole files on the host: read one, or replace one so that it is never
// seen half written.
#pragma once

#include <string>
#include <string_view>

namespace teinvox {

struct HostFileText {
  std::string bytes;
  int error = 0;  // errno of the failure, 0 when read
};

// Reads the file at this host path (no DOS name rules). A directory is
// EISDIR; a file of more than `limit` bytes is EFBIG.
HostFileText read_host_file(const std::string& path, std::size_t limit);

// Writes the bytes to a temporary file in the target's directory and renames
// it over the target; returns 0, or the errno of the failure, after which the
// target is as it was and the temporary file is gone. A new file gets the
// mode a created file would (0666 less the umask), a replaced one keeps its.
int replace_host_file(const std::string& path, std::string_view bytes);

}  // namespace teinvox
