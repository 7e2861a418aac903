// DOS canonical file names: the drive, the path from the root, each
// component in 8+3 form and upper case, checked character by character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The name that a file of this one name (code page 850, no directory) gets
// in the current directory: 8 + 3 characters, upper case ("aube.bas" gives
// "AUBE.BAS", "abcdefghijk" "ABCDEFGH.IJK"); nothing when the rules refuse it.
std::optional<std::string> dos_file_name(std::string_view name);

// The first of the host's names (UTF-8) that is this component of a
// canonical name without regard to the case of ASCII letters, as the host
// spells it or in code page 850; nothing when none is.
std::optional<std::string> matching_entry(const std::vector<std::string>& names, std::string_view component);

// A host working directory ("/home/x") in the form canonical_name takes
// ("HOME\X"): without the leading "/", each "/" written "\", upper case.
std::string dos_directory(std::string_view host_dir);

}  // namespace teinvox
