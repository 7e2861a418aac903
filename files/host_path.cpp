/*
 * Turns a canonical DOS name into a host path by walking it one component at a time. The name is
 * split into directories and a leaf, a starting directory is chosen, and each component is then
 * looked up in a listing of the directory reached so far.
 */
#include "files/host_path.h"

#include <algorithm>
#include <vector>

#include "files/canonical_name.h"
#include "files/channel.h"
#include "files/host_refusals.h"
#include "runtime/cp850.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> split_components(std::string_view path) {
  // Starting with one empty part keeps back() valid and the result non-empty; "A\B\" gives "A",
  // "B" and "".
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (is_separator(c)) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string join(const std::string& dir, std::string_view entry) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += entry;
  return out;
}

}  // namespace

std::string host_path(FileServices& fs, std::string_view canonical, const std::optional<WorkingDirectory>& cwd) {
  if (canonical[0] != kHostDrive) raise_error(fs.rt, ErrorCode::kDeviceUnavailable);
  std::vector<std::string> parts = split_components(canonical.substr(3));
  std::string leaf = std::move(parts.back());
  parts.pop_back();
  // Runs after the leaf is taken off, so doubled separators vanish but a trailing one still shows
  // as an empty leaf.
  std::erase(parts, std::string());

  std::string dir = "/";
  std::size_t first = 0;
  if (cwd) {
    std::vector<std::string> cwd_parts = split_components(cwd->dos);
    std::erase(cwd_parts, std::string());
    // The size test must come first, since std::equal would otherwise read past the end of parts.
    // For HOME\X, the name C:\HOME\X\A.TXT starts at cwd->host with first = 2, so only the leaf is
    // looked up.
    if (cwd_parts.size() <= parts.size() && std::equal(cwd_parts.begin(), cwd_parts.end(), parts.begin())) {
      dir = cwd->host;
      first = cwd_parts.size();
    }
  }

  std::vector<std::string> names;
  auto entry_in = [&](const std::string& in, const std::string& component, bool must_exist) {
    HostRefusal r = fs.host.list_directory(in, names);
    if (r == HostRefusal::kNotFound || r == HostRefusal::kNoPath) raise_error(fs.rt, ErrorCode::kPathNotFound);
    if (r == HostRefusal::kHardware || r == HostRefusal::kNoDevice)
      raise_error(fs.rt, error_for(HostRequest::kOpen, r, true));
    // A new file gets the host's spelling of its name; a directory that
    // cannot be listed is tried as it is.
    auto spelt = [&] { return must_exist ? component : cp850::name_to_utf8(component); };
    if (r != HostRefusal::kNone) return spelt();
    if (std::optional<std::string> found = matching_entry(names, component)) return *found;
    if (must_exist) raise_error(fs.rt, ErrorCode::kPathNotFound);
    return spelt();
  };
  for (std::size_t i = first; i < parts.size(); ++i) dir = join(dir, entry_in(dir, parts[i], true));
  if (leaf.empty()) return dir;  // the name ends in a separator: the directory itself
  return join(dir, entry_in(dir, leaf, false));
}

}  // namespace teinvox
