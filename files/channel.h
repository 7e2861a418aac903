// The file channels: the channel table, the 512-byte buffer of a disk file,
// the one-byte buffer of a character device, and the operations of the
// print layer on the current output channel.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "files/devices.h"
#include "files/host_files.h"
#include "runtime/fast_bytes.h"
#include "runtime/run_state.h"

namespace teinvox {

inline constexpr std::uint16_t kDiskBufferSize = 512;
inline constexpr std::uint8_t kNoLineLimit = 255;
inline constexpr int kLastChannel = 255;

enum class ChannelKind : std::uint8_t {
  kDisk,        // a disk file: 512-byte buffer, cut at the first flush
  kCharDevice,  // a name the host resolved to a device: 1-byte buffer
  kDevice,      // a device name (SCRN:, CONS:, ...) opened by its kind
};

struct Channel {
  std::uint8_t number = 0;
  FileHandle handle = -1;
  ChannelKind kind = ChannelKind::kDisk;
  bool console_output = false;  // a character device that is a terminal
  std::uint8_t width = kNoLineLimit;
  // A disk file with no line limit: a line of print items with no control
  // byte goes into its buffer at once (channel_print_line). Set at the open;
  // whatever later gives the channel a width must clear it.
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

// The column a byte leaves: a CR goes back to the start, a control byte
// leaves it, any other byte moves it on (wrapping at 256).
inline void count_column(Channel& ch, std::uint8_t byte) {
  if (byte == 0x0D) {
    ch.column = 0;
  } else if (byte >= 0x20) {
    ++ch.column;
  }
}

// An item that would run past the width moves whole to the next line, unless
// it starts the line.
inline bool needs_new_line(int column, std::size_t length, int width) {
  return column > 1 && column + static_cast<int>(length) - 1 > width;
}

void open_for_output(FileServices& fs, std::string_view name, std::int16_t channel);
void select_channel(FileServices& fs, std::int16_t channel);
void channel_put_byte(FileServices& fs, std::uint8_t byte);
// The same as channel_put_byte for each byte in turn.
void channel_put_bytes(FileServices& fs, std::string_view bytes);
void channel_end_line(FileServices& fs);
// One item of a print statement on the channel: the channel selected, a new
// line first when the item does not fit the width, its bytes, and with
// end_line the line end and the statement's end.
void channel_print_item(FileServices& fs, std::int16_t channel, std::string_view text, bool end_line);
// A whole line of one print statement: channel_print_item of each item in
// turn, the last one ending the line (no item: nothing happens). A line for
// a disk file with no width that holds no control byte is gathered and
// poured in at once, across the flushes its items would make.
void channel_print_line(FileServices& fs, std::int16_t channel, std::span<const std::string_view> items);
// The same for count items, text_of(i) giving item i's text (the same each
// time it is asked; each view lives until this returns), with the copy of a
// line that fits where it lands made here, inline, where the texts are known.
template <typename Texts>
void channel_print_line(FileServices& fs, std::int16_t channel, std::size_t count, const Texts& text_of);
// The most items of a line that the inline copy hands on when it cannot
// take the line; a longer line goes item by item.
inline constexpr std::size_t kMaxLineItems = 8;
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

template <typename Texts>
TEINVOX_ALWAYS_INLINE void channel_print_line(FileServices& fs, std::int16_t channel, std::size_t count,
                                              const Texts& text_of) {
  Channel* ch = channel >= 1 && channel <= kLastChannel ? fs.channels[channel].get() : nullptr;
  if (ch && ch->direct_items && count > 0) {
    const std::size_t n =
        fast_bytes::copy_printable_line(ch->buffer.get() + ch->fill, ch->capacity - ch->fill, count, text_of);
    if (n > 0) {
      ch->fill = static_cast<std::uint16_t>(ch->fill + n);
      ch->column = 0;
      fs.current = nullptr;  // a disk file does nothing more at the statement's end
      return;
    }
  }
  if (count > kMaxLineItems) {
    for (std::size_t i = 0; i < count; ++i) channel_print_item(fs, channel, text_of(i), i + 1 == count);
    return;
  }
  std::string_view texts[kMaxLineItems];
  for (std::size_t i = 0; i < count; ++i) texts[i] = text_of(i);
  channel_print_line(fs, channel, std::span<const std::string_view>(texts, count));
}

}  // namespace teinvox
