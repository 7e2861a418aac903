// The file channels: the channel table, the 512-byte buffer of a disk file,
// the one-byte buffer of a character device, and the operations of the
// print layer on the current output channel.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "files/devices.h"
#include "files/host_files.h"
#include "runtime/run_state.h"

namespace teinvox {

inline constexpr std::uint16_t kDiskBufferSize = 512;
inline constexpr std::uint8_t kNoLineLimit = 255;
inline constexpr int kLastChannel = 255;

enum class ChannelMode : std::uint8_t { kOutput };

enum class ChannelKind : std::uint8_t {
  kDisk,        // a disk file: 512-byte buffer, cut at the first flush
  kCharDevice,  // a name the host resolved to a device: 1-byte buffer
  kDevice,      // a device name (SCRN:, CONS:, ...) opened by its kind
};

struct Channel {
  std::uint8_t number = 0;
  ChannelMode mode = ChannelMode::kOutput;
  FileHandle handle = -1;
  ChannelKind kind = ChannelKind::kDisk;
  bool console_output = false;  // a character device that is a terminal
  std::uint8_t width = kNoLineLimit;
  // A disk file open for output with no line limit: a print item goes
  // straight into its buffer when it fits (channel_print_item). Set at the
  // open; whatever later gives the channel a width must clear it.
  bool direct_items = false;
  bool truncate_pending = false;
  std::uint16_t capacity = 0;
  std::uint16_t fill = 0;
  std::uint8_t column = 0;  // bytes of 0x20 and above since the last 0x0D
  std::unique_ptr<std::uint8_t[]> buffer;
  std::string canonical_name;     // disk files and character devices
  std::string device_name;        // "SCRN", "COM1", ... for a device name
  // What the channel writes to: its device kind, or the buffered host file.
  const ChannelDevice* device = nullptr;
};

struct FileServices final : RunFiles {
  FileServices(Runtime& rt, HostFiles& host);
  void abandon_statement() override;
  void close_all() override;

  Runtime& rt;
  HostFiles& host;
  // Indexed by channel number; entry 0 (the screen) stays empty.
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels;
  Channel* current = nullptr;  // current output channel; null: the screen
  std::map<std::string, const DeviceKind*, std::less<>> kinds;
  // Set by the console services, for SCRN:; none: standard output.
  ScreenDevice* screen = nullptr;
};

// An item that would run past the width moves whole to the next line, unless
// it starts the line.
inline bool needs_new_line(int column, std::size_t length, int width) {
  return column > 1 && column + static_cast<int>(length) - 1 > width;
}

void open_for_output(FileServices& fs, std::string_view name, std::int16_t channel);
void select_channel(FileServices& fs, std::int16_t channel);
void channel_put_byte(FileServices& fs, std::uint8_t byte);
// The same as channel_put_byte for each byte in turn; a disk file takes them
// into its buffer in as few copies as the buffer's boundaries allow.
void channel_put_bytes(FileServices& fs, std::string_view bytes);
void channel_end_line(FileServices& fs);
// One item of a print statement on the channel: the channel selected, a new
// line first when the item does not fit the width, its bytes, and with
// end_line the line end and the statement's end. An item for a disk file
// that fits its buffer is copied in here, without a call.
inline void channel_print_item(FileServices& fs, std::int16_t channel, std::string_view text, bool end_line);
// channel_print_item through the channel's device, for every case.
void channel_print_item_through_device(FileServices& fs, std::int16_t channel, std::string_view text,
                                      bool end_line);
// The column the next byte lands in on the current output channel, counted
// from 1 as the screen cursor counts (1 after the open and after a 0x0D; on
// SCRN the screen cursor's column, 1..81), and the channel's width (255: no
// line limit, no fitting; 80 on SCRN).
int channel_column(const FileServices& fs);
int channel_width(const FileServices& fs);
void end_print_statement(FileServices& fs);
void close_channel(FileServices& fs, std::int16_t channel);
void close_all_channels(FileServices& fs);
// Hands the buffered bytes to the host (cutting an older file first, once).
void flush_channel(FileServices& fs, Channel& ch);
// The statement-abandon reset: the screen is the current output again.
void abandon_statement(FileServices& fs);
// Makes the file services take part in the run: the statement abandoned
// after an error, close_all_channels at the end of the run.
void connect_file_services(FileServices& fs);

namespace channel_detail {

inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline std::uint32_t load4(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Copies n bytes in words of eight (the last one overlapping the one before
// where n is not a multiple of 8) and says whether none of them is below
// 0x20; it stops at the first word that has one.
inline bool copy_printable(std::uint8_t* to, const char* from, std::size_t n) {
  constexpr std::uint64_t kLow = 0x2020202020202020ull, kHigh = 0x8080808080808080ull;
  auto printable = [&](std::size_t at) {
    const std::uint64_t w = load8(from + at);
    std::memcpy(to + at, &w, 8);
    return (((w - kLow) & ~w) & kHigh) == 0;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (!printable(i)) return false;
    return printable(n - 8);
  }
  if (n >= 4) {
    const std::uint32_t a = load4(from), b = load4(from + n - 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
    const std::uint64_t w = a | std::uint64_t{b} << 32;
    return (((w - kLow) & ~w) & kHigh) == 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    to[i] = static_cast<std::uint8_t>(from[i]);
    if (static_cast<std::uint8_t>(from[i]) < 0x20) return false;
  }
  return true;
}

}  // namespace channel_detail

inline void channel_print_item(FileServices& fs, std::int16_t channel, std::string_view text, bool end_line) {
  Channel* ch = channel >= 1 && channel <= kLastChannel ? fs.channels[channel].get() : nullptr;
  const std::size_t n = text.size();
  const std::size_t room = end_line ? n + 2 : n;
  // What the device's path does when nothing flushes, no byte is a control
  // byte and no width moves the item. The bytes are copied first and taken
  // only when none is a control byte; else the device's path writes over them.
  if (!ch || !ch->direct_items || room > std::size_t{ch->capacity} - ch->fill) {
    channel_print_item_through_device(fs, channel, text, end_line);
    return;
  }
  const std::uint16_t fill = ch->fill;
  const std::uint8_t column = ch->column;
  std::uint8_t* to = ch->buffer.get() + fill;
  if (!channel_detail::copy_printable(to, text.data(), n)) {
    channel_print_item_through_device(fs, channel, text, end_line);
    return;
  }
  ch->fill = static_cast<std::uint16_t>(fill + room);
  if (end_line) {
    to[n] = 0x0D;
    to[n + 1] = 0x0A;
    ch->column = 0;
    fs.current = nullptr;  // a disk file does nothing more at the statement's end
  } else {
    ch->column = static_cast<std::uint8_t>(column + n);  // wraps at 256
    fs.current = ch;
  }
}

}  // namespace teinvox
