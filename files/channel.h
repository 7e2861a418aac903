// The file channels: the channel table, the 512-byte buffer of a disk file,
// the one-byte buffer of a character device, and the operations of the
// print layer on the current output channel.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/devices.h"
#include "files/host_files.h"
#include "runtime/run_state.h"
#include "runtime/word_bytes.h"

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
// end_line the line end and the statement's end. An item for a disk file
// that fits its buffer is copied in here, without a call.
inline void channel_print_item(FileServices& fs, std::int16_t channel, std::string_view text, bool end_line);
// channel_print_item through the channel's device, for every case.
void channel_print_item_through_device(FileServices& fs, std::int16_t channel, std::string_view text,
                                      bool end_line);
// A line of more items than this goes item by item when it cannot be
// copied in at once.
inline constexpr std::size_t kMaxLineItems = 8;
// A whole line of one print statement: channel_print_item of each of the
// count items in turn, the last one ending the line (no item: nothing
// happens). texts(i) gives item i's text, the same each time it is asked,
// and each view lives until this returns. A line for a disk file that fits
// its buffer is copied in here, without a call, straight from the texts.
template <typename F>
void channel_print_line(FileServices& fs, std::int16_t channel, std::size_t count, const F& texts);
inline void channel_print_line(FileServices& fs, std::int16_t channel, std::span<const std::string_view> items);
// channel_print_line for every case, the channel's state as the items would
// leave it: a disk file with direct_items takes a line with no control byte
// in one pass, flushing the buffer where the items would flush it; any other
// line goes item by item.
void channel_print_line_slow(FileServices& fs, std::int16_t channel, std::span<const std::string_view> items);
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

using word_bytes::load4;
using word_bytes::load8;

// Whether none of the bytes of w is below 0x20 (exact).
inline bool printable_word(std::uint64_t w) { return !word_bytes::has_byte_below<0x20>(w); }

// Copies n bytes and says whether none of them is below 0x20, in blocks
// of sixteen (SSE2) or words of eight, the last one overlapping the one
// before; it stops at the first block that has one. Never reads or writes
// outside the n bytes. The loops' early way out also keeps the compiler from
// setting up vector code of its own for copies this short.
inline bool copy_printable(std::uint8_t* to, const char* from, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i floor = _mm_set1_epi8(0x20);
    // A bit for each of the sixteen bytes that is 0x20 or above.
    auto block = [&](std::size_t at) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), b);
      return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(b, floor), b));
    };
    std::size_t i = 0;
    for (; i + 32 < n; i += 16)
      if (block(i) != 0xFFFF) return false;
    return (block(i) & block(n - 16)) == 0xFFFF;  // the last 17 to 32 bytes
  }
#else
  if (n >= 16) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      const std::uint64_t w = load8(from + i);
      std::memcpy(to + i, &w, 8);
      if (!printable_word(w)) return false;
    }
    const std::uint64_t w = load8(from + n - 8);
    std::memcpy(to + n - 8, &w, 8);
    return printable_word(w);
  }
#endif
  if (n >= 8) {
    const std::uint64_t a = load8(from), b = load8(from + n - 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
    return printable_word(a) && printable_word(b);
  }
  if (n >= 4) {
    const std::uint32_t a = load4(from), b = load4(from + n - 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
    return printable_word(a | std::uint64_t{b} << 32);
  }
  if (n == 0) return true;
  // 1 to 3 bytes: the first, the middle and the last (some the same byte).
  const std::uint32_t a = static_cast<std::uint8_t>(from[0]), b = static_cast<std::uint8_t>(from[n / 2]),
                      c = static_cast<std::uint8_t>(from[n - 1]);
  to[0] = static_cast<std::uint8_t>(a);
  to[n / 2] = static_cast<std::uint8_t>(b);
  to[n - 1] = static_cast<std::uint8_t>(c);
  return (((a - 0x20u) | (b - 0x20u) | (c - 0x20u)) >> 31) == 0;  // a byte below 0x20 wraps round
}

// The channel's table entry when channel is a valid number, else null.
inline Channel* channel_of(FileServices& fs, std::int16_t channel) {
  return channel >= 1 && channel <= kLastChannel ? fs.channels[channel].get() : nullptr;
}

}  // namespace channel_detail

inline void channel_print_item(FileServices& fs, std::int16_t channel, std::string_view text, bool end_line) {
  Channel* ch = channel_detail::channel_of(fs, channel);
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

template <typename F>
[[gnu::always_inline]] inline void channel_print_line(FileServices& fs, std::int16_t channel, std::size_t count,
                                                      const F& texts) {
  // As channel_print_item: when the whole line and its line end fit the
  // buffer, nothing moves an item and no byte is a control byte, each item
  // would have been copied in by itself; the line is copied in one go and
  // leaves the channel as its last item would. Else the line goes the longer
  // way, over whatever was copied here.
  Channel* ch = channel_detail::channel_of(fs, channel);
  if (ch && ch->direct_items && count > 0) [[likely]] {
    const std::size_t left = std::size_t{ch->capacity} - ch->fill;
    std::uint8_t* const start = ch->buffer.get() + ch->fill;
    std::size_t at = 0;
    std::size_t i = 0;
    // Unrolled where count is known, so that each item's kind and length
    // are known too.
#pragma GCC unroll 8
    for (; i < count; ++i) {
      const std::string_view text = texts(i);
      const std::size_t n = text.size();
      if (at + n + 2 > left || !channel_detail::copy_printable(start + at, text.data(), n)) [[unlikely]]
        break;
      at += n;
    }
    if (i == count) [[likely]] {
      start[at] = 0x0D;
      start[at + 1] = 0x0A;
      ch->fill = static_cast<std::uint16_t>(ch->fill + at + 2);
      ch->column = 0;
      fs.current = nullptr;  // a disk file does nothing more at the statement's end
      return;
    }
  }
  // The texts are gathered here, not handed over as the callable, so that
  // what they are made from never leaves this function.
  if (count <= kMaxLineItems) {
    std::string_view views[kMaxLineItems];
    for (std::size_t i = 0; i < count; ++i) views[i] = texts(i);
    channel_print_line_slow(fs, channel, std::span<const std::string_view>(views, count));
  } else {
    for (std::size_t i = 0; i < count; ++i) channel_print_item(fs, channel, texts(i), i + 1 == count);
  }
}

inline void channel_print_line(FileServices& fs, std::int16_t channel, std::span<const std::string_view> items) {
  channel_print_line(fs, channel, items.size(), [items](std::size_t i) { return items[i]; });
}

}  // namespace teinvox
