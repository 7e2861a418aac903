// The host's file services as the file channels need them: open without
// cutting, create, close, write, cut, what a handle refers to, raw mode,
// the current directory and directory listings. Every refusal comes back as
// a HostRefusal; the channels turn it into a run-time error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace teinvox {

using FileHandle = int;

// Why the host refused a request, sorted from errno. The run-time error
// each refusal gives, by the request that got it:
//
//  errno                        refusal     open     create   2nd open  write/cut  close
//  ---------------------------  ----------  -------  -------  --------  ---------  -----
//  ENOENT                       kNotFound   create   76       53        75 (57)    75 (57)
//  ENOTDIR ELOOP                kNoPath     76       76       76        75 (57)    75 (57)
//  EACCES EPERM EROFS EISDIR    kAccess     75       75       75        75 (57)    75 (57)
//  ETXTBSY EBUSY EAGAIN         kSharing    70       70       70        70         70
//    EWOULDBLOCK (locks)
//  EMFILE ENFILE                kNoHandle   67       67       67        75 (57)    75 (57)
//  ENOSPC EDQUOT                kNoRoom     67       67       67        61 (57)    61 (57)
//  EFBIG                        kTooLarge   67       67       67        61 (57)    61 (57)
//  EEXIST                       kExists     67       2nd open 67        75 (57)    75 (57)
//  EIO                          kHardware   57 *     57 *     57 *      25 *       25 *
//  ENXIO ENODEV                 kNoDevice   68 *     68 *     68 *      68 *       68 *
//  anything else                kOther      67       67       67        75 (57)    75 (57)
//  write took fewer bytes       (short)     -        -        -         61 (57)    -
//  directory missing on the path, found while the name is looked up:     76
//  directory that cannot be listed: the typed component is used as it is.
//  raw mode refused on a character device:                               57
//
// Writing, a short write and kNoRoom, kTooLarge are the full disk: the
// channel is closed and released first. Every other refused write leaves it
// open with its buffer empty, unless the close made it.
// (57): the error on a character device instead of a disk file. A character
// device that is the console's output may take one byte fewer than given.
// *: through device_failure_error (EIO: other failure at open, write fault
// at write and close; ENXIO, ENODEV: the unit does not exist, as for a named
// pipe that no one reads).
// While writing, SIGXFSZ is ignored by the run-time, so a file-size limit
// comes back as EFBIG (or as a short write) instead of ending the process.
enum class HostRefusal : std::uint8_t {
  kNone,
  kNotFound,
  kNoPath,
  kAccess,
  kSharing,
  kNoHandle,
  kNoRoom,
  kTooLarge,
  kExists,
  kHardware,
  kNoDevice,
  kOther,
};

// What an open handle refers to.
enum class HandleKind : std::uint8_t {
  kDisk,           // a regular file
  kCharDevice,     // anything else that takes bytes (device, pipe, socket)
  kConsoleOutput,  // a terminal
};

struct OpenResult {
  FileHandle handle = -1;
  HostRefusal refusal = HostRefusal::kNone;
};

struct WriteResult {
  std::size_t taken = 0;
  HostRefusal refusal = HostRefusal::kNone;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // Opens an existing file for writing only, at its start, without cutting
  // it and without changing its attributes.
  virtual OpenResult open_existing(const std::string& path) = 0;
  // Creates a new file with normal attributes; refuses (kExists) when a file
  // of that name already exists.
  virtual OpenResult create_new(const std::string& path) = 0;
  // The handle is gone afterwards, whatever the result.
  virtual HostRefusal close(FileHandle handle) = 0;
  // One write of n bytes (n > 0) at the current position.
  virtual WriteResult write(FileHandle handle, const std::uint8_t* bytes, std::size_t n) = 0;
  // Cuts the file at the current position.
  virtual HostRefusal cut_here(FileHandle handle) = 0;
  virtual HandleKind kind_of(FileHandle handle) = 0;
  // Raw output on a character device (bytes go out unchanged); given back
  // at the close.
  virtual HostRefusal set_raw(FileHandle handle) = 0;
  // The process's working directory as a host path ("/home/x"), or nothing
  // when the host cannot give it.
  virtual std::optional<std::string> current_directory() = 0;
  // The names in a directory, in directory order, without "." and "..".
  virtual HostRefusal list_directory(const std::string& dir, std::vector<std::string>& names) = 0;
};

}  // namespace teinvox
