#include "files/channel.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "files/canonical_name.h"
#include "files/host_path.h"
#include "files/host_refusals.h"
#include "runtime/fast_bytes.h"
#include "runtime/run_state.h"

namespace teinvox {

namespace {

[[noreturn]] void fail(FileServices& fs, ErrorCode code) { raise_error(fs.rt, code); }

// Takes the channel out of the table and gives its handle back; what the
// host says about that close no longer matters.
void release(FileServices& fs, Channel& ch) {
  if (fs.current == &ch) fs.current = nullptr;
  if (ch.kind != ChannelKind::kDevice) fs.host.close(ch.handle);
  fs.channels[ch.number].reset();
}

// Two canonical names of one file: equal, with "\" and "/" taken alike.
bool is_separator(char c) { return c == '\\' || c == '/'; }

bool same_file_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(is_separator(a[i]) && is_separator(b[i]))) return false;
  }
  return true;
}

// Opens the file for writing, creating it first when it does not exist.
FileHandle open_on_host(FileServices& fs, const std::string& path) {
  OpenResult opened = fs.host.open_existing(path);
  if (opened.refusal == HostRefusal::kNotFound) {
    OpenResult created = fs.host.create_new(path);
    if (created.refusal == HostRefusal::kNone) {
      HostRefusal r = fs.host.close(created.handle);
      if (r != HostRefusal::kNone) fail(fs, error_for(HostRequest::kClose, r, true));
    } else if (created.refusal != HostRefusal::kExists) {  // kExists: made meanwhile, take it
      fail(fs, error_for(HostRequest::kCreate, created.refusal, true));
    }
    opened = fs.host.open_existing(path);
    if (opened.refusal != HostRefusal::kNone) fail(fs, error_for(HostRequest::kReopen, opened.refusal, true));
  } else if (opened.refusal != HostRefusal::kNone) {
    fail(fs, error_for(HostRequest::kOpen, opened.refusal, true));
  }
  return opened.handle;
}

void open_device(FileServices& fs, std::string_view device, std::string_view options, std::uint8_t number) {
  auto kind = fs.kinds.find(device);
  if (kind == fs.kinds.end()) fail(fs, ErrorCode::kDeviceUnavailable);
  auto ch = std::make_unique<Channel>();
  ch->number = number;
  ch->kind = ChannelKind::kDevice;
  ch->device_name = std::string(device);
  ch->device = kind->second;
  // The kind raises its own error; the channel then never enters the table.
  kind->second->open(fs, *ch, options);
  fs.channels[number] = std::move(ch);
  fs.current = nullptr;
}

// A write made by a print statement that fails leaves the channel open
// (its buffer already empty); one made by the close releases it first.
[[noreturn]] void write_failed(FileServices& fs, Channel& ch, ErrorCode code, bool closing) {
  if (closing) release(fs, ch);
  fail(fs, code);
}

void flush(FileServices& fs, Channel& ch, bool closing) {
  const bool on_disk = ch.kind == ChannelKind::kDisk;
  if (ch.truncate_pending) {
    // The first flush after the open cuts an older file at the start.
    ch.truncate_pending = false;
    HostRefusal r = fs.host.cut_here(ch.handle);
    if (r != HostRefusal::kNone) {
      ch.fill = 0;
      write_failed(fs, ch, error_for(HostRequest::kWrite, r, on_disk), closing);
    }
  }
  std::uint16_t n = ch.fill;
  ch.fill = 0;  // handed over, whatever becomes of the write
  if (n == 0) return;
  WriteResult w = fs.host.write(ch.handle, ch.buffer.get(), n);
  // No room left took none of the bytes: the same as a short write.
  if (w.refusal == HostRefusal::kNoRoom || w.refusal == HostRefusal::kTooLarge) w = {0, HostRefusal::kNone};
  if (w.refusal != HostRefusal::kNone)
    write_failed(fs, ch, error_for(HostRequest::kWrite, w.refusal, on_disk), closing);
  // A terminal may take one byte fewer than given.
  if (w.taken < n && !(ch.console_output && w.taken + 1 == n)) {
    release(fs, ch);
    fail(fs, on_disk ? ErrorCode::kDiskFull : ErrorCode::kDeviceIo);
  }
}

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
// The end-of-file byte, never sent to a character device.
constexpr std::uint8_t kEndOfFile = 0x1A;

// A file of the host (disk file or character device) behind its buffer.
class BufferedFile final : public ChannelDevice {
 public:
  void put_byte(FileServices& fs, Channel& ch, std::uint8_t byte) const override {
    if (byte == kEndOfFile && ch.kind == ChannelKind::kCharDevice) return;
    if (ch.fill == ch.capacity) flush(fs, ch, false);
    ch.buffer[ch.fill++] = byte;
    count_column(ch, byte);
  }
  void end_line(FileServices& fs, Channel& ch) const override {
    if (ch.kind == ChannelKind::kDisk && ch.capacity - ch.fill >= 2) {
      ch.buffer[ch.fill++] = kCr;  // room for both: no flush on the way
      ch.buffer[ch.fill++] = kLf;
      ch.column = 0;
      return;
    }
    put_byte(fs, ch, kCr);
    put_byte(fs, ch, kLf);
  }
  int column(const FileServices&, const Channel& ch) const override { return ch.column + 1; }
  int width(const FileServices&, const Channel& ch) const override { return ch.width; }
  // A character device's byte goes out at the end of its statement.
  void end_statement(FileServices& fs, Channel& ch) const override {
    if (ch.kind == ChannelKind::kCharDevice && ch.fill > 0) flush(fs, ch, false);
  }
  void close(FileServices& fs, Channel& ch) const override {
    const bool on_disk = ch.kind == ChannelKind::kDisk;
    // A disk file is flushed even when empty: that cuts an older file. A
    // device holds a byte here only when its statement was abandoned.
    if (on_disk || ch.fill > 0) flush(fs, ch, true);
    const HostRefusal r = fs.host.close(ch.handle);
    fs.channels[ch.number].reset();
    if (r != HostRefusal::kNone) fail(fs, error_for(HostRequest::kClose, r, on_disk));
  }
};

const BufferedFile kBufferedFile;

// The working directory, taken from the host once for the open.
std::optional<WorkingDirectory> working_directory(FileServices& fs) {
  std::optional<std::string> host = fs.host.current_directory();
  if (!host) return std::nullopt;
  std::string dos = dos_directory(*host);
  return WorkingDirectory{std::move(*host), std::move(dos)};
}

bool valid_number(std::int16_t channel) { return channel >= 1 && channel <= kLastChannel; }

// The channel's table entry when channel is a valid number, else null.
Channel* channel_of(FileServices& fs, std::int16_t channel) {
  return valid_number(channel) ? fs.channels[channel].get() : nullptr;
}

// The line and its line end, gathered first, into the buffer of a disk file
// with no width, flushing it each time it is full and a further byte comes,
// when the line holds no control byte: what its items one by one would do
// then. False, and nothing taken, otherwise.
bool pour_line_into_buffer(FileServices& fs, Channel& ch, std::span<const std::string_view> items) {
  std::uint8_t line[kDiskBufferSize];
  std::size_t at = 0;
  for (std::string_view item : items) {
    const std::size_t n = item.size();
    if (at + n + 2 > sizeof line || !fast_bytes::copy_printable(line + at, item.data(), n)) return false;
    at += n;
  }
  line[at] = kCr;
  line[at + 1] = kLf;
  // At a flush the items would have counted the column up to there (0 once
  // the CR is in) and left the channel current.
  fs.current = &ch;
  const std::uint8_t* p = line;
  std::size_t rest = at + 2;
  std::size_t item_bytes = at;  // still to come before the CR
  for (;;) {
    const std::size_t k = std::min<std::size_t>(rest, ch.capacity - ch.fill);
    std::memcpy(ch.buffer.get() + ch.fill, p, k);
    ch.fill = static_cast<std::uint16_t>(ch.fill + k);
    ch.column = k <= item_bytes ? static_cast<std::uint8_t>(ch.column + k) : 0;  // wraps at 256
    item_bytes -= std::min(k, item_bytes);
    p += k;
    rest -= k;
    if (rest == 0) break;
    flush(fs, ch, false);
  }
  ch.column = 0;
  fs.current = nullptr;  // a disk file does nothing more at the statement's end
  return true;
}

}  // namespace

FileServices::FileServices(Runtime& rt_in, HostFiles& host_in) : rt(rt_in), host(host_in) {}

void open_for_output(FileServices& fs, std::string_view name, std::int16_t channel) {
  if (name.empty()) fail(fs, ErrorCode::kBadFileNameOrNumber);
  const std::string_view device = device_name_of(name);
  CanonicalName canonical;
  std::optional<WorkingDirectory> cwd;
  if (device.empty()) {
    cwd = working_directory(fs);
    canonical = canonical_name(name, cwd ? std::optional<std::string_view>(cwd->dos) : std::nullopt);
    if (canonical.error != ErrorCode::kNone) fail(fs, canonical.error);  // also a wildcard
  }
  if (!valid_number(channel)) fail(fs, ErrorCode::kBadFileNameOrNumber);
  const auto number = static_cast<std::uint8_t>(channel);
  if (fs.channels[number]) fail(fs, ErrorCode::kFileAlreadyOpen);
  if (!device.empty()) {
    open_device(fs, device, name.substr(5), number);
    return;
  }
  for (const auto& other : fs.channels) {
    if (other && other->kind != ChannelKind::kDevice && same_file_name(other->canonical_name, canonical.name)) {
      fail(fs, ErrorCode::kFileAlreadyOpen);
    }
  }

  const FileHandle handle = open_on_host(fs, host_path(fs, canonical.name, cwd));

  std::unique_ptr<Channel> ch(new (std::nothrow) Channel);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kDiskBufferSize]);
  if (!ch || !buffer) {
    fs.host.close(handle);
    fail(fs, ErrorCode::kOutOfMemory);
  }
  ch->number = number;
  ch->handle = handle;
  ch->capacity = kDiskBufferSize;
  ch->buffer = std::move(buffer);
  ch->canonical_name = std::move(canonical.name);
  ch->device = &kBufferedFile;

  const HandleKind kind = fs.host.kind_of(handle);
  if (kind == HandleKind::kDisk) {
    ch->truncate_pending = true;
    ch->direct_items = ch->width == kNoLineLimit;
  } else {
    ch->kind = ChannelKind::kCharDevice;
    ch->console_output = kind == HandleKind::kConsoleOutput;
    ch->capacity = 1;
    if (fs.host.set_raw(handle) != HostRefusal::kNone) {
      fs.host.close(handle);
      fail(fs, ErrorCode::kDeviceIo);
    }
  }
  fs.channels[number] = std::move(ch);
  fs.current = nullptr;
}

void select_channel(FileServices& fs, std::int16_t channel) {
  if (!valid_number(channel) || !fs.channels[channel]) fail(fs, ErrorCode::kBadFileNameOrNumber);
  fs.current = fs.channels[channel].get();
}

void channel_put_byte(FileServices& fs, std::uint8_t byte) {
  if (Channel* ch = fs.current) ch->device->put_byte(fs, *ch, byte);
}

void channel_put_bytes(FileServices& fs, std::string_view bytes) {
  if (Channel* ch = fs.current) ch->device->put_bytes(fs, *ch, bytes);
}

void channel_end_line(FileServices& fs) {
  if (Channel* ch = fs.current) ch->device->end_line(fs, *ch);
}

void channel_print_item(FileServices& fs, std::int16_t channel, std::string_view text, bool end_line) {
  select_channel(fs, channel);
  const int width = channel_width(fs);
  if (width != kNoLineLimit && needs_new_line(channel_column(fs), text.size(), width)) channel_end_line(fs);
  channel_put_bytes(fs, text);
  if (end_line) {
    channel_end_line(fs);
    end_print_statement(fs);
  }
}

void channel_print_line(FileServices& fs, std::int16_t channel, std::span<const std::string_view> items) {
  Channel* ch = channel_of(fs, channel);
  if (ch && ch->direct_items && !items.empty() && pour_line_into_buffer(fs, *ch, items)) return;
  // A line with a control byte, or not for a disk file with no width.
  for (std::size_t i = 0; i < items.size(); ++i) channel_print_item(fs, channel, items[i], i + 1 == items.size());
}

int channel_column(const FileServices& fs) {
  const Channel* ch = fs.current;
  return ch ? ch->device->column(fs, *ch) : 1;
}

int channel_width(const FileServices& fs) {
  const Channel* ch = fs.current;
  return ch ? ch->device->width(fs, *ch) : kNoLineLimit;
}

void end_print_statement(FileServices& fs) {
  Channel* ch = fs.current;
  fs.current = nullptr;
  if (ch) ch->device->end_statement(fs, *ch);
}

void flush_channel(FileServices& fs, Channel& ch) {
  if (ch.kind != ChannelKind::kDevice) flush(fs, ch, false);
}

void abandon_statement(FileServices& fs) { fs.current = nullptr; }

void close_channel(FileServices& fs, std::int16_t channel) {
  if (!valid_number(channel) || !fs.channels[channel]) return;
  Channel& ch = *fs.channels[channel];
  fs.current = nullptr;
  const ChannelDevice* device = ch.device;
  device->close(fs, ch);
  fs.channels[channel].reset();  // a device kind leaves the table entry to here
}

void close_all_channels(FileServices& fs) {
  for (int n = 1; n <= kLastChannel; ++n) close_channel(fs, static_cast<std::int16_t>(n));
}

void FileServices::abandon_statement() { teinvox::abandon_statement(*this); }
void FileServices::close_all() { close_all_channels(*this); }

void connect_file_services(FileServices& fs) { fs.rt.files = &fs; }

}  // namespace teinvox
