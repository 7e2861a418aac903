#include "files/channel.h"

#include <new>
#include <optional>
#include <vector>

#include "files/canonical_name.h"
#include "runtime/cp850.h"
#include "runtime/run_state.h"

namespace teinvox {

namespace {

constexpr std::string_view kDeviceNames[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                             "LPT1", "LPT2", "LPT3", "PIPE"};

bool is_separator(char c) { return c == '\\' || c == '/'; }

unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

// The host requests whose refusals the table in files/host_files.h sorts.
enum class Request : std::uint8_t { kOpen, kCreate, kReopen, kWrite, kClose };

ErrorCode error_for(Request req, HostRefusal r, bool on_disk) {
  const bool opening = req == Request::kOpen || req == Request::kCreate || req == Request::kReopen;
  switch (r) {
    case HostRefusal::kHardware:
      return device_failure_error(opening ? DeviceFailure::kOther : DeviceFailure::kWriteFault, on_disk);
    case HostRefusal::kNoDevice:
      return device_failure_error(DeviceFailure::kNoUnit, on_disk);
    case HostRefusal::kSharing:
      return ErrorCode::kPermissionDenied;
    default:
      break;
  }
  if (opening) {
    switch (r) {
      case HostRefusal::kNotFound: return req == Request::kReopen ? ErrorCode::kFileNotFound : ErrorCode::kPathNotFound;
      case HostRefusal::kNoPath: return ErrorCode::kPathNotFound;
      case HostRefusal::kAccess: return ErrorCode::kPathFileAccess;
      default: return ErrorCode::kTooManyFiles;
    }
  }
  if (!on_disk) return ErrorCode::kDeviceIo;
  if (r == HostRefusal::kNoRoom || r == HostRefusal::kTooLarge) return ErrorCode::kDiskFull;
  return ErrorCode::kPathFileAccess;
}

[[noreturn]] void fail(FileServices& fs, ErrorCode code) { raise_error(fs.rt, code); }

// Takes the channel out of the table and gives its handle back; what the
// host says about that close no longer matters.
void release(FileServices& fs, Channel& ch) {
  if (fs.current == &ch) fs.current = nullptr;
  if (ch.kind != ChannelKind::kDevice) fs.host.close(ch.handle);
  fs.channels[ch.number].reset();
}

// Two canonical names of one file: equal, with "\" and "/" taken alike.
bool same_file_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(is_separator(a[i]) && is_separator(b[i]))) return false;
  }
  return true;
}

std::vector<std::string> split_components(std::string_view path) {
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

bool same_but_case(std::string_view host_name, std::string_view component) {
  if (host_name.size() != component.size()) return false;
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    if (upper(static_cast<unsigned char>(host_name[i])) != static_cast<unsigned char>(component[i])) return false;
  }
  return true;
}

// The first entry of the directory whose name equals the canonical
// component without regard to the case of ASCII letters, as the host spells
// it (UTF-8) or in code page 850.
std::optional<std::string> find_entry(const FileServices& fs, const std::vector<std::string>& names,
                                      std::string_view component) {
  for (const std::string& n : names) {
    if (same_but_case(n, component)) return n;
    std::optional<std::string> dos = cp850::name_from_utf8(n);
    if (dos && same_but_case(*dos, component)) return n;
  }
  return std::nullopt;
}

// Where a canonical name lies on the host. Components are matched against
// the existing entries from the root; a canonical name inside the current
// directory starts from the working directory itself, so that the host's own
// spelling of it is kept. A component not found is kept in its canonical
// (upper-case) form, which is how a new file gets its name.
std::string host_path(FileServices& fs, std::string_view canonical, const std::optional<std::string>& host_cwd) {
  if (canonical[0] != kHostDrive) fail(fs, ErrorCode::kDeviceUnavailable);
  std::vector<std::string> parts = split_components(canonical.substr(3));
  std::string leaf = std::move(parts.back());
  parts.pop_back();
  std::erase(parts, std::string());

  std::string dir = "/";
  std::size_t first = 0;
  if (host_cwd) {
    std::vector<std::string> cwd_parts = split_components(dos_directory(*host_cwd));
    std::erase(cwd_parts, std::string());
    if (cwd_parts.size() <= parts.size() && std::equal(cwd_parts.begin(), cwd_parts.end(), parts.begin())) {
      dir = *host_cwd;
      first = cwd_parts.size();
    }
  }

  std::vector<std::string> names;
  auto entry_in = [&](const std::string& in, const std::string& component, bool must_exist) {
    HostRefusal r = fs.host.list_directory(in, names);
    if (r == HostRefusal::kNotFound || r == HostRefusal::kNoPath) fail(fs, ErrorCode::kPathNotFound);
    if (r == HostRefusal::kHardware || r == HostRefusal::kNoDevice) fail(fs, error_for(Request::kOpen, r, true));
    // A new file gets the host's spelling of its name; a directory that
    // cannot be listed is tried as it is.
    auto spelt = [&] { return must_exist ? component : cp850::name_to_utf8(component); };
    if (r != HostRefusal::kNone) return spelt();
    if (std::optional<std::string> found = find_entry(fs, names, component)) return *found;
    if (must_exist) fail(fs, ErrorCode::kPathNotFound);
    return spelt();
  };
  for (std::size_t i = first; i < parts.size(); ++i) dir = join(dir, entry_in(dir, parts[i], true));
  if (leaf.empty()) return dir;  // the name ends in a separator: the directory itself
  return join(dir, entry_in(dir, leaf, false));
}

// Opens the file for writing, creating it first when it does not exist.
FileHandle open_on_host(FileServices& fs, const std::string& path) {
  OpenResult opened = fs.host.open_existing(path);
  if (opened.refusal == HostRefusal::kNotFound) {
    OpenResult created = fs.host.create_new(path);
    if (created.refusal == HostRefusal::kNone) {
      HostRefusal r = fs.host.close(created.handle);
      if (r != HostRefusal::kNone) fail(fs, error_for(Request::kClose, r, true));
    } else if (created.refusal != HostRefusal::kExists) {  // kExists: made meanwhile, take it
      fail(fs, error_for(Request::kCreate, created.refusal, true));
    }
    opened = fs.host.open_existing(path);
    if (opened.refusal != HostRefusal::kNone) fail(fs, error_for(Request::kReopen, opened.refusal, true));
  } else if (opened.refusal != HostRefusal::kNone) {
    fail(fs, error_for(Request::kOpen, opened.refusal, true));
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
  ch->device = &kind->second;
  // The kind raises its own error; the channel then never enters the table.
  kind->second.open(fs, *ch, options);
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
      write_failed(fs, ch, error_for(Request::kWrite, r, on_disk), closing);
    }
  }
  std::uint16_t n = ch.fill;
  ch.fill = 0;  // handed over, whatever becomes of the write
  if (n == 0) return;
  WriteResult w = fs.host.write(ch.handle, ch.buffer.get(), n);
  // No room left took none of the bytes: the same as a short write.
  if (w.refusal == HostRefusal::kNoRoom || w.refusal == HostRefusal::kTooLarge) w = {0, HostRefusal::kNone};
  if (w.refusal != HostRefusal::kNone) write_failed(fs, ch, error_for(Request::kWrite, w.refusal, on_disk), closing);
  // A terminal may take one byte fewer than given.
  if (w.taken < n && !(ch.console_output && w.taken + 1 == n)) {
    release(fs, ch);
    fail(fs, on_disk ? ErrorCode::kDiskFull : ErrorCode::kDeviceIo);
  }
}

}  // namespace

FileServices::FileServices(Runtime& rt_in, HostFiles& host_in) : rt(rt_in), host(host_in) {}

std::string_view device_name_of(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return {};
  for (std::string_view d : kDeviceNames) {
    bool same = true;
    for (std::size_t i = 0; i < 4 && same; ++i) same = upper(static_cast<unsigned char>(name[i])) == d[i];
    if (same) return d;
  }
  return {};
}

void register_device_kind(FileServices& fs, std::string_view device_name, DeviceKind kind) {
  fs.kinds.insert_or_assign(std::string(device_name), std::move(kind));
}

void open_for_output(FileServices& fs, std::string_view name, std::int16_t channel) {
  if (name.empty()) fail(fs, ErrorCode::kBadFileNameOrNumber);
  const std::string_view device = device_name_of(name);
  CanonicalName canonical;
  std::optional<std::string> host_cwd;
  if (device.empty()) {
    host_cwd = fs.host.current_directory();
    std::optional<std::string> dos_cwd;
    if (host_cwd) dos_cwd = dos_directory(*host_cwd);
    canonical = canonical_name(name, dos_cwd ? std::optional<std::string_view>(*dos_cwd) : std::nullopt);
    if (canonical.error != ErrorCode::kNone) fail(fs, canonical.error);  // also a wildcard
  }
  if (channel < 1 || channel > 255) fail(fs, ErrorCode::kBadFileNameOrNumber);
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

  const FileHandle handle = open_on_host(fs, host_path(fs, canonical.name, host_cwd));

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

  const HandleKind kind = fs.host.kind_of(handle);
  if (kind == HandleKind::kDisk) {
    ch->truncate_pending = true;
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
  if (channel < 1 || channel > 255 || !fs.channels[channel]) fail(fs, ErrorCode::kBadFileNameOrNumber);
  Channel& ch = *fs.channels[channel];
  if (ch.mode != ChannelMode::kOutput) fail(fs, ErrorCode::kBadFileMode);
  fs.current = &ch;
}

void channel_put_byte(FileServices& fs, std::uint8_t byte) {
  Channel* ch = fs.current;
  if (ch == nullptr) return;
  if (ch->kind == ChannelKind::kDevice) {
    ch->device->put_byte(fs, *ch, byte);
    return;
  }
  if (byte == 0x1A && ch->kind == ChannelKind::kCharDevice) return;
  if (ch->fill == ch->capacity) flush(fs, *ch, false);
  ch->buffer[ch->fill++] = byte;
  if (byte == 0x0D) {
    ch->column = 0;
  } else if (byte >= 0x20) {
    ++ch->column;  // wraps at 256
  }
}

void channel_end_line(FileServices& fs) {
  Channel* ch = fs.current;
  if (ch != nullptr && ch->kind == ChannelKind::kDevice) {
    ch->device->end_line(fs, *ch);
    return;
  }
  channel_put_byte(fs, 0x0D);
  channel_put_byte(fs, 0x0A);
}

int channel_column(const FileServices& fs) {
  const Channel* ch = fs.current;
  if (ch == nullptr) return 1;
  if (ch->kind == ChannelKind::kDevice) return ch->device->column(fs, *ch);
  return ch->column + 1;
}

int channel_width(const FileServices& fs) {
  const Channel* ch = fs.current;
  if (ch == nullptr) return kNoLineLimit;
  if (ch->kind == ChannelKind::kDevice) return ch->device->width(fs, *ch);
  return ch->width;
}

void end_print_statement(FileServices& fs) {
  Channel* ch = fs.current;
  fs.current = nullptr;
  if (ch == nullptr) return;
  if (ch->kind == ChannelKind::kCharDevice && ch->fill > 0) {
    flush(fs, *ch, false);
  } else if (ch->kind == ChannelKind::kDevice && ch->device->end_statement) {
    ch->device->end_statement(fs, *ch);
  }
}

void flush_channel(FileServices& fs, Channel& ch) {
  if (ch.kind != ChannelKind::kDevice) flush(fs, ch, false);
}

void abandon_statement(FileServices& fs) { fs.current = nullptr; }

void close_channel(FileServices& fs, std::int16_t channel) {
  if (channel < 1 || channel > 255 || !fs.channels[channel]) return;
  Channel& ch = *fs.channels[channel];
  fs.current = nullptr;
  if (ch.kind == ChannelKind::kDevice) {
    if (ch.device->close) ch.device->close(fs, ch);
    fs.channels[channel].reset();
    return;
  }
  const bool on_disk = ch.kind == ChannelKind::kDisk;
  // A disk file is flushed even when empty: that cuts an older file. A
  // device holds a byte here only when its statement was abandoned.
  if (on_disk || ch.fill > 0) flush(fs, ch, true);
  const HostRefusal r = fs.host.close(ch.handle);
  fs.channels[channel].reset();
  if (r != HostRefusal::kNone) fail(fs, error_for(Request::kClose, r, on_disk));
}

void close_all_channels(FileServices& fs) {
  for (int n = 1; n <= 255; ++n) close_channel(fs, static_cast<std::int16_t>(n));
}

void FileServices::abandon_statement() { teinvox::abandon_statement(*this); }
void FileServices::close_all() { close_all_channels(*this); }

void connect_file_services(FileServices& fs) { fs.rt.files = &fs; }

}  // namespace teinvox
