// Canonical names of arbitrary typed names with an arbitrary working
// directory. Input: one flag byte (bit 0: the host gives no directory), the
// host directory up to a zero byte, then the typed name (the rest of the
// input, so that a read past its end is a read past the input).
// The outcome is a name within the limits or error 64 / 68; an absolute name
// is made of valid 8.3 components and is its own canonical name; a relative
// name gives what the same name written from the root gives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/canonical_name.h"
#include "fuzz/fuzz_check.h"

namespace teinvox {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// One component of a canonical name: 8 characters, an optional dot and 3
// more, no lower-case letter, no forbidden or wildcard byte, not "." or "..".
bool valid_component(std::string_view c) {
  if (c.empty()) return true;  // two separators in a row stay
  const std::size_t dot = c.find('.');
  const std::size_t name = dot == std::string_view::npos ? c.size() : dot;
  if (name == 0 || name > 8) return false;
  if (dot != std::string_view::npos &&
      (c.size() - dot - 1 > 3 || c.find('.', dot + 1) != std::string_view::npos))
    return false;
  for (unsigned char b : c) {
    if (b < 0x20 || (b >= 'a' && b <= 'z')) return false;
    if (std::string_view("\"+,:;<=>[]|*?").find(static_cast<char>(b)) != std::string_view::npos) return false;
  }
  return true;
}

// The drive letter, colon and root separator, then valid components.
bool valid_path(std::string_view name, std::size_t from) {
  std::size_t start = from;
  for (std::size_t i = from; i <= name.size(); ++i) {
    if (i == name.size() || is_separator(name[i])) {
      if (!valid_component(name.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

void check(std::string_view host_dir, bool no_dir, std::string_view typed, std::string_view input) {
  // The host's directory in the form the canonical name takes.
  const std::string dir = dos_directory(host_dir);
  CHECK_PROPERTY(dir.find('/') == std::string::npos, input);
  CHECK_PROPERTY(dir.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos, input);
  const std::optional<std::string_view> current =
      no_dir ? std::nullopt : std::optional<std::string_view>(dir);

  const CanonicalName r = canonical_name(typed, current);
  CHECK_PROPERTY(r.error == ErrorCode::kNone || r.error == ErrorCode::kBadFileName ||
                     r.error == ErrorCode::kDeviceUnavailable,
                 input);

  const bool has_drive = typed.size() >= 2 && typed[1] == ':';
  const char drive = !has_drive                             ? kHostDrive
                     : (typed[0] >= 'a' && typed[0] <= 'z') ? static_cast<char>(typed[0] - 'a' + 'A')
                                                            : typed[0];
  const std::string_view path = typed.substr(has_drive ? 2 : 0);
  const bool relative = path.empty() || !is_separator(path[0]);
  // No directory for the path to start from: the drive is missing.
  CHECK_PROPERTY(
      (r.error == ErrorCode::kDeviceUnavailable) == (relative && (drive != kHostDrive || !current)), input);
  if (r.error != ErrorCode::kNone) {
    CHECK_PROPERTY(r.name.empty(), input);
  } else {
    const std::string& n = r.name;
    CHECK_PROPERTY(n.size() >= 3 && n.size() <= kCanonicalMax, input);
    CHECK_PROPERTY(n[0] == drive && n[1] == ':' && is_separator(n[2]), input);
  }

  if (!relative) {
    if (r.error != ErrorCode::kNone) return;
    CHECK_PROPERTY(r.name[2] == path[0], input);  // the root as typed
    CHECK_PROPERTY(valid_path(r.name, 3), input);
    const CanonicalName again = canonical_name(r.name, current);
    CHECK_PROPERTY(again.error == ErrorCode::kNone && again.name == r.name, input);
  } else if (r.error != ErrorCode::kDeviceUnavailable) {
    // The directory is inserted as the host gives it; where it is a valid
    // canonical path itself, the outcome is that of the name typed from the
    // root.
    const std::string root = std::string{drive} + ":\\";
    const CanonicalName dir_name = canonical_name(root + dir, std::nullopt);
    if (dir_name.error == ErrorCode::kNone && dir_name.name == root + dir) {
      const bool ends_in_separator = dir.empty() || dir.back() == '\\';
      const std::string from_root = root + dir + (ends_in_separator ? "" : "\\") + std::string(path);
      const CanonicalName other = canonical_name(from_root, std::nullopt);
      CHECK_PROPERTY(other.error == r.error && other.name == r.name, input);
    }
  }
}

}  // namespace
}  // namespace teinvox

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const bool no_dir = (input[0] & 1) != 0;
  std::string_view rest = input.substr(1);
  std::string_view host_dir;
  if (const std::size_t zero = rest.find('\0'); zero != std::string_view::npos) {
    host_dir = rest.substr(0, zero);
    rest.remove_prefix(zero + 1);
  }
  teinvox::check(host_dir, no_dir, rest, input);
  return 0;
}
