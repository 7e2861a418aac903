/*
 * Keeps files, directories and devices as a list of entries found by full path, and maps each open
 * handle to a path and a write position. The host calls that log do so first, then return an
 * injected refusal if one is set, and only then look at the entries. Writing and cutting go from
 * the handle to its path and from there to the entry, so tests see the result at once through
 * contents.
 */
#include "support/fake_files.h"

#include <gtest/gtest.h>

namespace teinvox::testing {

namespace {

// "/WORK/FEU.BAS" gives "/WORK". A slash at position 0 gives "/", so the root is its own parent.
std::string parent_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FakeFiles::FakeFiles() {
  add_dir("/");
  add_dir("/WORK");
}

// Neither the parent nor an existing entry is checked; with a duplicate path, find keeps returning
// the earlier entry.
FakeFiles::Entry& FakeFiles::add_file(const std::string& path, std::string data, bool read_only) {
  entries_.push_back({path, Type::kFile, std::move(data), read_only});
  return entries_.back();
}

FakeFiles::Entry& FakeFiles::add_dir(const std::string& path) {
  entries_.push_back({path, Type::kDir, {}, false});
  return entries_.back();
}

FakeFiles::Entry& FakeFiles::add_device(const std::string& path, bool terminal) {
  entries_.push_back({path, terminal ? Type::kTerminal : Type::kDevice, {}, false});
  return entries_.back();
}

FakeFiles::Entry* FakeFiles::find(const std::string& path) {
  for (Entry& e : entries_) {
    if (e.path == path) return &e;
  }
  return nullptr;
}

std::string FakeFiles::contents(const std::string& path) {
  Entry* e = find(path);
  EXPECT_NE(e, nullptr) << "no file " << path;
  return e ? e->data : std::string();
}

// Shared by opens after their logging and fault check. A missing parent is kNotFound, but a parent
// that is not a directory is kNoPath. The position starts at 0 and the data stays, so writes
// overlay the old contents until cut_here shortens them.
OpenResult FakeFiles::open_handle(const std::string& path) {
  Entry* parent = find(parent_of(path));
  if (parent == nullptr) return {-1, HostRefusal::kNotFound};
  if (parent->type != Type::kDir) return {-1, HostRefusal::kNoPath};
  Entry* e = find(path);
  if (e == nullptr) return {-1, HostRefusal::kNotFound};
  if (e->type == Type::kDir || e->read_only) return {-1, HostRefusal::kAccess};
  FileHandle h = next_handle_++;
  handles_[h] = {path, 0};
  return {h, HostRefusal::kNone};
}

OpenResult FakeFiles::open_existing(const std::string& path) {
  log.push_back("open " + path);
  ++opens;
  if (open_refusal) return {-1, *open_refusal};
  return open_handle(path);
}

OpenResult FakeFiles::create_new(const std::string& path) {
  log.push_back("create " + path);
  ++creates;
  if (create_refusal) return {-1, *create_refusal};
  Entry* parent = find(parent_of(path));
  if (parent == nullptr) return {-1, HostRefusal::kNotFound};
  if (parent->type != Type::kDir) return {-1, HostRefusal::kNoPath};
  if (find(path) != nullptr) return {-1, HostRefusal::kExists};
  // Without the entry the caller still gets a handle, and close accepts it, but a following
  // open_existing returns kNotFound.
  if (!created_file_vanishes) add_file(path);
  FileHandle h = next_handle_++;
  handles_[h] = {path, 0};
  return {h, HostRefusal::kNone};
}

HostRefusal FakeFiles::close(FileHandle handle) {
  log.push_back("close");
  ++closes;
  // The handle is gone even when close_refusal is then returned, so a second close fails the test.
  EXPECT_EQ(handles_.erase(handle), 1u) << "close of a handle that is not open: " << handle;
  return close_refusal.value_or(HostRefusal::kNone);
}

WriteResult FakeFiles::write(FileHandle handle, const std::uint8_t* bytes, std::size_t n) {
  log.push_back("write " + std::to_string(n));
  writes.push_back(n);
  if (write_refusal) return {0, *write_refusal};
  auto it = handles_.find(handle);
  EXPECT_NE(it, handles_.end()) << "write on a handle that is not open";
  if (it == handles_.end()) return {0, HostRefusal::kOther};
  Entry* e = find(it->second.path);
  // A full disk is a short count, not a refusal: with space 100 and n 512, 100 bytes are taken,
  // space drops to 0 and the result is kNone.
  const std::size_t taken = std::min(n, space);
  space -= taken;
  if (e->type == Type::kFile) {
    // Growing first gives replace its full range. Bytes past the write stay: "XY" at position 0
    // turns "abcdef" into "XYcdef".
    if (e->data.size() < it->second.pos + taken) e->data.resize(it->second.pos + taken);
    e->data.replace(it->second.pos, taken, reinterpret_cast<const char*>(bytes), taken);
    it->second.pos += taken;
  } else {
    e->data.append(reinterpret_cast<const char*>(bytes), taken);
  }
  return {taken, HostRefusal::kNone};
}

HostRefusal FakeFiles::cut_here(FileHandle handle) {
  log.push_back("cut");
  ++cuts;
  if (cut_refusal) return *cut_refusal;
  auto it = handles_.find(handle);
  EXPECT_NE(it, handles_.end()) << "cut on a handle that is not open";
  if (it == handles_.end()) return HostRefusal::kOther;
  // The file ends at the handle's position: after 2 bytes written over 6, 2 remain; at position 0
  // it becomes empty.
  find(it->second.path)->data.resize(it->second.pos);
  return HostRefusal::kNone;
}

// The handle must be open, since at throws for an unknown one.
HandleKind FakeFiles::kind_of(FileHandle handle) {
  Entry* e = find(handles_.at(handle).path);
  switch (e->type) {
    case Type::kDevice: return HandleKind::kCharDevice;
    case Type::kTerminal: return HandleKind::kConsoleOutput;
    default: return HandleKind::kDisk;
  }
}

HostRefusal FakeFiles::set_raw(FileHandle) {
  log.push_back("raw");
  ++raws;
  return raw_refusal.value_or(HostRefusal::kNone);
}

HostRefusal FakeFiles::list_directory(const std::string& dir, std::vector<std::string>& names) {
  log.push_back("list " + dir);
  // Cleared before any refusal, so a failed listing leaves no old names.
  names.clear();
  if (list_refusal) return *list_refusal;
  Entry* d = find(dir);
  if (d == nullptr) return HostRefusal::kNotFound;
  if (d->type != Type::kDir) return HostRefusal::kNoPath;
  for (const Entry& e : entries_) {
    // The root is skipped because it counts as its own parent. Only direct children match, reduced
    // to the last part: "FEU.BAS" for "/WORK/FEU.BAS".
    if (e.path != "/" && parent_of(e.path) == dir) names.push_back(e.path.substr(e.path.find_last_of('/') + 1));
  }
  return HostRefusal::kNone;
}

}  // namespace teinvox::testing
