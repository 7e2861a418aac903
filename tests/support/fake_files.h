// Host file services in memory: files, directories and devices by path,
// every call logged and counted, and faults to inject.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/host_files.h"

namespace teinvox::testing {

class FakeFiles : public HostFiles {
 public:
  enum class Type : std::uint8_t { kFile, kDir, kDevice, kTerminal };
  struct Entry {
    std::string path;  // "/WORK/FEU.BAS"
    Type type = Type::kFile;
    std::string data;  // a file's contents, or every byte a device received
    bool read_only = false;
  };

  // The working directory; nothing: the host cannot give it.
  std::optional<std::string> cwd = "/WORK";

  // Every call in order: "open /WORK/FEU.BAS", "create ...", "close",
  // "write 512", "cut", "raw", "list /WORK".
  std::vector<std::string> log;
  std::vector<std::size_t> writes;  // sizes given to write, in order
  int opens = 0, creates = 0, closes = 0, cuts = 0, raws = 0;

  // Faults: a refusal for every such call while set.
  std::optional<HostRefusal> open_refusal, create_refusal, close_refusal, write_refusal, cut_refusal,
      raw_refusal, list_refusal;
  // The second open after a creation finds nothing (the file vanished).
  bool created_file_vanishes = false;
  // Bytes the disk (or a device) still takes; a write beyond them is short.
  std::size_t space = static_cast<std::size_t>(-1);

  FakeFiles();  // the root "/" and "/WORK" exist

  Entry& add_file(const std::string& path, std::string data = {}, bool read_only = false);
  Entry& add_dir(const std::string& path);
  Entry& add_device(const std::string& path, bool terminal = false);
  Entry* find(const std::string& path);
  // Contents of the file at path (fails the test when there is none).
  std::string contents(const std::string& path);
  bool exists(const std::string& path) { return find(path) != nullptr; }
  // Handles not closed yet.
  std::size_t open_handles() const { return handles_.size(); }

  OpenResult open_existing(const std::string& path) override;
  OpenResult create_new(const std::string& path) override;
  HostRefusal close(FileHandle handle) override;
  WriteResult write(FileHandle handle, const std::uint8_t* bytes, std::size_t n) override;
  HostRefusal cut_here(FileHandle handle) override;
  HandleKind kind_of(FileHandle handle) override;
  HostRefusal set_raw(FileHandle handle) override;
  std::optional<std::string> current_directory() override { return cwd; }
  HostRefusal list_directory(const std::string& dir, std::vector<std::string>& names) override;

 private:
  struct Open {
    std::string path;
    std::size_t pos = 0;
  };
  OpenResult open_handle(const std::string& path);
  std::deque<Entry> entries_;  // in directory order (references stay valid)
  std::map<FileHandle, Open> handles_;
  FileHandle next_handle_ = 3;
};

}  // namespace teinvox::testing
