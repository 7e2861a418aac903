// Where a canonical name lies on the host: its components matched against
// the existing directory entries without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace teinvox {

struct FileServices;

// The host's working directory, as the host and as DOS spell it ("/home/x"
// and "HOME\X"), taken once per open.
struct WorkingDirectory {
  std::string host;
  std::string dos;
};

// The host path of a canonical name of drive C:. Components are matched
// against the existing entries from the root; a name inside the working
// directory starts from the working directory itself, so that the host's own
// spelling of it is kept. A component not found is kept in its canonical
// (upper-case) form, spelt in UTF-8, which is how a new file gets its name;
// a missing directory on the way raises kPathNotFound.
std::string host_path(FileServices& fs, std::string_view canonical, const std::optional<WorkingDirectory>& cwd);

}  // namespace teinvox
