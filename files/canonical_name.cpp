#include "files/canonical_name.h"

#include "runtime/cp850.h"

namespace teinvox {

namespace {

bool is_separator(unsigned char c) { return c == '\\' || c == '/'; }

unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

// Bytes that may not stand in a file name (besides the control bytes).
bool is_forbidden(unsigned char c) {
  switch (c) {
    case '"': case '+': case ',': case ':': case ';': case '<':
    case '=': case '>': case '[': case ']': case '|':
      return true;
    default:
      return c < 0x20;
  }
}

bool same_but_case(std::string_view host_name, std::string_view component) {
  if (host_name.size() != component.size()) return false;
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    if (upper(static_cast<unsigned char>(host_name[i])) != static_cast<unsigned char>(component[i])) return false;
  }
  return true;
}

constexpr std::size_t kRootEnd = 3;  // "C:\" : the first component starts here

}  // namespace

CanonicalName canonical_name(std::string_view typed, std::optional<std::string_view> current_dir) {
  const CanonicalName invalid{"", ErrorCode::kBadFileName};
  std::string area;
  area.reserve(kCanonicalMax + 8);

  char drive = kHostDrive;
  if (typed.size() >= 2 && typed[1] == ':') {
    drive = static_cast<char>(upper(static_cast<unsigned char>(typed[0])));
    typed.remove_prefix(2);
  }
  area += drive;
  area += ':';

  if (typed.empty() || !is_separator(static_cast<unsigned char>(typed[0]))) {
    if (drive != kHostDrive || !current_dir) return {"", ErrorCode::kDeviceUnavailable};
    area += '\\';
    area += *current_dir;
    if (area.back() != '\\') area += '\\';
    if (area.size() > kCanonicalMax) return invalid;
  } else {
    area += typed[0];  // the root, as typed
    typed.remove_prefix(1);
  }

  // The component being read: where it starts in the area, how many dots
  // make it a dot component, the lengths of its name and extension.
  std::size_t start = area.size();
  int dots = 0;
  bool has_dot = false;
  int name_len = 0, ext_len = 0;
  bool wildcard = false;
  auto next_component = [&] {
    start = area.size();
    dots = 0;
    has_dot = false;
    name_len = ext_len = 0;
  };
  auto store = [&](char c) {
    area += c;
    return area.size() <= kCanonicalMax;
  };
  // Drops a finished "." or ".." component; ".." takes the one before along.
  auto resolve_dots = [&] {
    area.resize(start);
    if (dots == 2) {
      if (start <= kRootEnd) return false;  // above the root
      std::size_t sep = area.find_last_of("\\/", start - 2);
      area.resize(sep + 1);
    }
    next_component();
    return true;
  };

  for (char ch : typed) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (is_separator(c)) {
      // The separator is stored first, also after a dot component, which
      // then goes together with it.
      if (!store(ch)) return invalid;
      if (dots > 0) {
        if (!resolve_dots()) return invalid;
        continue;
      }
      next_component();
    } else if (dots > 0) {
      if (c != '.' || dots == 2) return invalid;
      if (!store(ch)) return invalid;
      dots = 2;
    } else if (c == '.') {
      if (area.size() == start) {
        dots = 1;
      } else if (has_dot) {
        return invalid;
      } else {
        has_dot = true;
      }
      if (!store(ch)) return invalid;
    } else {
      c = upper(c);
      if (is_forbidden(c)) return invalid;
      if (c == '*' || c == '?') wildcard = true;
      if (!has_dot) {
        if (name_len == 8) {
          if (!store('.')) return invalid;
          has_dot = true;
        } else {
          ++name_len;
          if (!store(static_cast<char>(c))) return invalid;
          continue;
        }
      }
      if (ext_len == 3) continue;  // beyond the extension: dropped
      ++ext_len;
      if (!store(static_cast<char>(c))) return invalid;
    }
  }
  if (dots > 0 && !resolve_dots()) return invalid;
  if (wildcard) return invalid;
  return {std::move(area), ErrorCode::kNone};
}

std::optional<std::string> dos_file_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // Taken from the root, so that no directory stands in front of it.
  const CanonicalName canonical = canonical_name("\\" + std::string(name), std::string_view{});
  if (canonical.error != ErrorCode::kNone) return std::nullopt;
  const std::string_view leaf = std::string_view(canonical.name).substr(kRootEnd);
  if (leaf.empty() || leaf.find_first_of("\\/") != std::string_view::npos) return std::nullopt;
  return std::string(leaf);
}

std::optional<std::string> matching_entry(const std::vector<std::string>& names, std::string_view component) {
  for (const std::string& n : names) {
    if (same_but_case(n, component)) return n;
    std::optional<std::string> dos = cp850::name_from_utf8(n);
    if (dos && same_but_case(*dos, component)) return n;
  }
  return std::nullopt;
}

std::string dos_directory(std::string_view host_dir) {
  while (!host_dir.empty() && host_dir.front() == '/') host_dir.remove_prefix(1);
  while (!host_dir.empty() && host_dir.back() == '/') host_dir.remove_suffix(1);
  std::string out;
  out.reserve(host_dir.size());
  for (char ch : host_dir) out += ch == '/' ? '\\' : static_cast<char>(upper(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace teinvox
