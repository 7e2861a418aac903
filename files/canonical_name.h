// DOS canonical file names: the drive, the path from the root, each
// component in 8+3 form and upper case, checked character by character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/errors.h"

namespace teinvox {

// The one drive of this host: its root is "/", its current directory the
// process's working directory.
inline constexpr char kHostDrive = 'C';
// The work area: a canonical name holds at most this many characters.
inline constexpr std::size_t kCanonicalMax = 129;

struct CanonicalName {
  std::string name;  // valid when error is kNone
  ErrorCode error = ErrorCode::kNone;  // kBadFileName, or kDeviceUnavailable: no such drive
};

// The canonical name of a typed name. current_dir is the current directory
// of drive C: as DOS gives it (no leading or trailing backslash, "" for the
// root), or nothing when the host cannot give it. Other drives have none.
CanonicalName canonical_name(std::string_view typed, std::optional<std::string_view> current_dir);

// A host working directory ("/home/x") in the form canonical_name takes
// ("HOME\X"): without the leading "/", each "/" written "\", upper case.
std::string dos_directory(std::string_view host_dir);

}  // namespace teinvox
