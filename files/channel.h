// The file channel: the channel table, the 512-byte buffer of a disk file,
// the one-byte buffer of a character device, and the device kinds that
// device names reach.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/files.h"
#include "files/host_files.h"
#include "runtime/run_state.h"

namespace teinvox {

struct Runtime;
struct Channel;

inline constexpr std::uint16_t kDiskBufferSize = 512;
inline constexpr std::uint8_t kNoLineLimit = 255;

enum class ChannelMode : std::uint8_t { kOutput };

enum class ChannelKind : std::uint8_t {
  kDisk,        // a disk file: 512-byte buffer, cut at the first flush
  kCharDevice,  // a name the host resolved to a device: 1-byte buffer
  kDevice,      // a device name (SCRN:, CONS:, ...) opened by its kind
};

// The operations of a device name. open gets the channel with its number,
// mode and device name filled in and the text after the colon; it sets what
// else it needs or raises its error (the channel is then never entered in
// the table). put_byte, end_line, column and width serve the print layer;
// end_statement (may be empty) runs at the end of every print statement,
// close (may be empty) when the channel is closed.
struct DeviceKind {
  std::function<void(FileServices&, Channel&, std::string_view options)> open;
  std::function<void(FileServices&, Channel&, std::uint8_t)> put_byte;
  std::function<void(FileServices&, Channel&)> end_line;
  std::function<int(const FileServices&, const Channel&)> column;
  std::function<int(const FileServices&, const Channel&)> width;
  std::function<void(FileServices&, Channel&)> end_statement;
  std::function<void(FileServices&, Channel&)> close;
};

struct Channel {
  std::uint8_t number = 0;
  ChannelMode mode = ChannelMode::kOutput;
  FileHandle handle = -1;
  ChannelKind kind = ChannelKind::kDisk;
  bool console_output = false;  // a character device that is a terminal
  std::uint8_t width = kNoLineLimit;
  bool truncate_pending = false;
  std::uint16_t capacity = 0;
  std::uint16_t fill = 0;
  std::uint8_t column = 0;  // bytes of 0x20 and above since the last 0x0D
  std::unique_ptr<std::uint8_t[]> buffer;
  std::string canonical_name;     // disk files and character devices
  std::string device_name;        // "SCRN", "COM1", ... for a device name
  const DeviceKind* device = nullptr;
};

struct FileServices final : RunFiles {
  FileServices(Runtime& rt, HostFiles& host);
  void abandon_statement() override;
  void close_all() override;

  Runtime& rt;
  HostFiles& host;
  // Indexed by channel number; entry 0 (the screen) stays empty.
  std::array<std::unique_ptr<Channel>, 256> channels;
  Channel* current = nullptr;  // current output channel; null: the screen
  std::map<std::string, DeviceKind, std::less<>> kinds;
  // Set by the console services, for SCRN:; none: standard output.
  ScreenDevice* screen = nullptr;
};

void register_device_kind(FileServices& fs, std::string_view device_name, DeviceKind kind);
// Hands the buffered bytes to the host (cutting an older file first, once).
void flush_channel(FileServices& fs, Channel& ch);
// The statement-abandon reset: the screen is the current output again.
void abandon_statement(FileServices& fs);

// The device name a typed name names ("SCRN" for "scrn:.bas"), or empty.
std::string_view device_name_of(std::string_view name);

}  // namespace teinvox
