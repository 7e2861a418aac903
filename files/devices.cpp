// The device kinds: SCRN and CONS can be opened for output; the printer and
// serial names only check their options (this host has neither device);
// the keyboard cannot be written. PIPE gets no kind.
#include "files/devices.h"

#include "files/channel.h"
#include "runtime/run_state.h"

namespace teinvox {

namespace {

constexpr int kScreenWidth = 80;

void count_column(Channel& ch, std::uint8_t byte) {
  if (byte == 0x0D) {
    ch.column = 0;
  } else if (byte >= 0x20) {
    ++ch.column;
  }
}

void write_stdout_byte(FileServices& fs, std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  write_stdout_text(fs.rt, std::string_view(&c, 1));
}

// SCRN: the screen of the console services; until they are connected, the
// run-time's standard-output path.
DeviceKind screen_kind() {
  DeviceKind k;
  k.open = [](FileServices&, Channel& ch, std::string_view) { ch.width = kScreenWidth; };
  k.put_byte = [](FileServices& fs, Channel& ch, std::uint8_t b) {
    if (fs.screen) {
      fs.screen->put_byte(b);
    } else {
      write_stdout_byte(fs, b);
      count_column(ch, b);
    }
  };
  k.end_line = [](FileServices& fs, Channel& ch) {
    if (fs.screen) {
      fs.screen->end_line();
    } else {
      write_stdout_line_end(fs.rt);
      ch.column = 0;
    }
  };
  k.column = [](const FileServices& fs, const Channel& ch) {
    return fs.screen ? fs.screen->column() : ch.column + 1;
  };
  k.width = [](const FileServices&, const Channel&) { return kScreenWidth; };
  k.end_statement = [](FileServices& fs, Channel&) {
    refresh_console(fs.rt);
  };
  return k;
}

// CONS: standard output, byte by byte; 0xFF is never written.
DeviceKind console_kind() {
  DeviceKind k;
  k.open = [](FileServices&, Channel& ch, std::string_view) { ch.width = kNoLineLimit; };
  k.put_byte = [](FileServices& fs, Channel& ch, std::uint8_t b) {
    if (b == 0xFF) return;
    write_stdout_byte(fs, b);
    count_column(ch, b);
  };
  k.end_line = [](FileServices& fs, Channel& ch) {
    write_stdout_line_end(fs.rt);
    ch.column = 0;
  };
  k.column = [](const FileServices&, const Channel& ch) { return ch.column + 1; };
  k.width = [](const FileServices&, const Channel&) { return int{kNoLineLimit}; };
  // On the terminal the bytes went to the screen model: shown by the end of
  // the statement at the latest. Elsewhere they are handed on here, and a
  // standard output that refused them is a device error, not a lost program.
  k.end_statement = [](FileServices& fs, Channel&) {
    refresh_console(fs.rt);
    if (Streams* out = fs.rt.host.streams) {
      out->flush_stdout();
      if (out->write_failed()) raise_error(fs.rt, ErrorCode::kDeviceIo);
    }
  };
  return k;
}

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// LPTn: blanks, then nothing or BIN (any case) and blanks.
DeviceKind printer_kind() {
  DeviceKind k;
  k.open = [](FileServices& fs, Channel&, std::string_view options) {
    std::string_view rest = skip_blanks(options);
    if (rest.size() >= 3) {
      const bool bin = (rest[0] | 0x20) == 'b' && (rest[1] | 0x20) == 'i' && (rest[2] | 0x20) == 'n';
      if (bin) rest = skip_blanks(rest.substr(3));
    }
    if (!rest.empty()) raise_error(fs.rt, ErrorCode::kBadFileName);
    raise_error(fs.rt, ErrorCode::kDeviceUnavailable);  // valid options, but no printer here
  };
  return k;
}

// COMn: refused when the port is open already; then the options: a speed of
// digits, then the end or a comma; a "." is never valid.
DeviceKind serial_kind() {
  DeviceKind k;
  k.open = [](FileServices& fs, Channel& ch, std::string_view options) {
    for (const auto& other : fs.channels) {
      if (other && other->kind == ChannelKind::kDevice && other->device_name == ch.device_name) {
        raise_error(fs.rt, ErrorCode::kFileAlreadyOpen);
      }
    }
    std::string_view rest = skip_blanks(options);
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') rest.remove_prefix(1);
    if (!rest.empty() && rest.front() != ',') raise_error(fs.rt, ErrorCode::kBadFileName);
    if (rest.find('.') != std::string_view::npos) raise_error(fs.rt, ErrorCode::kBadFileName);
    raise_error(fs.rt, ErrorCode::kDeviceUnavailable);  // valid options, but no serial port here
  };
  return k;
}

// KYBD: the keyboard can only be read.
DeviceKind keyboard_kind() {
  DeviceKind k;
  k.open = [](FileServices& fs, Channel& ch, std::string_view) {
    if (ch.mode == ChannelMode::kOutput) raise_error(fs.rt, ErrorCode::kBadFileMode);
  };
  return k;
}

}  // namespace

void register_device_kinds(FileServices& fs) {
  register_device_kind(fs, "SCRN", screen_kind());
  register_device_kind(fs, "CONS", console_kind());
  for (std::string_view lpt : {"LPT1", "LPT2", "LPT3"}) register_device_kind(fs, lpt, printer_kind());
  for (std::string_view com : {"COM1", "COM2"}) register_device_kind(fs, com, serial_kind());
  register_device_kind(fs, "KYBD", keyboard_kind());
}

}  // namespace teinvox
