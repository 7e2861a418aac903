// The device kinds: SCRN and CONS can be opened for output; the printer and
// serial names only check their options (this host has neither device);
// the keyboard cannot be written. PIPE gets no kind.
#include "files/devices.h"

#include "files/channel.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

constexpr std::string_view kDeviceNames[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                             "LPT1", "LPT2", "LPT3", "PIPE"};
constexpr int kScreenWidth = 80;
// CONS never writes this byte.
constexpr std::uint8_t kNeverOnConsole = 0xFF;

unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

void write_stdout_byte(FileServices& fs, std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  write_stdout_text(fs.rt, std::string_view(&c, 1));
}

// SCRN: the screen of the console services; until they are connected, the
// run-time's standard-output path.
class ScreenKind final : public DeviceKind {
 public:
  void open(FileServices&, Channel& ch, std::string_view) const override { ch.width = kScreenWidth; }
  void put_byte(FileServices& fs, Channel& ch, std::uint8_t b) const override {
    if (fs.screen) {
      fs.screen->put_byte(b);
    } else {
      write_stdout_byte(fs, b);
      count_column(ch, b);
    }
  }
  void end_line(FileServices& fs, Channel& ch) const override {
    if (fs.screen) {
      fs.screen->put_line_end();
    } else {
      write_stdout_line_end(fs.rt);
      ch.column = 0;
    }
  }
  int column(const FileServices& fs, const Channel& ch) const override {
    return fs.screen ? fs.screen->column() : ch.column + 1;
  }
  int width(const FileServices&, const Channel&) const override { return kScreenWidth; }
  void end_statement(FileServices& fs, Channel&) const override { refresh_console(fs.rt); }
};

// CONS: standard output, byte by byte.
class ConsoleKind final : public DeviceKind {
 public:
  void open(FileServices&, Channel& ch, std::string_view) const override { ch.width = kNoLineLimit; }
  void put_byte(FileServices& fs, Channel& ch, std::uint8_t b) const override {
    if (b == kNeverOnConsole) return;
    write_stdout_byte(fs, b);
    count_column(ch, b);
  }
  void end_line(FileServices& fs, Channel& ch) const override {
    write_stdout_line_end(fs.rt);
    ch.column = 0;
  }
  int column(const FileServices&, const Channel& ch) const override { return ch.column + 1; }
  // On the terminal the bytes went to the screen model: shown by the end of
  // the statement at the latest. Elsewhere they are handed on here, and a
  // standard output that refused them is a device error, not a lost program.
  void end_statement(FileServices& fs, Channel&) const override {
    refresh_console(fs.rt);
    if (Streams* out = fs.rt.host.streams) {
      out->flush_stdout();
      if (out->write_failed()) raise_error(fs.rt, ErrorCode::kDeviceIo);
    }
  }
};

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// LPTn: blanks, then nothing or BIN (any case) and blanks.
class PrinterKind final : public DeviceKind {
 public:
  void open(FileServices& fs, Channel&, std::string_view options) const override {
    std::string_view rest = skip_blanks(options);
    if (rest.size() >= 3) {
      const bool bin = (rest[0] | 0x20) == 'b' && (rest[1] | 0x20) == 'i' && (rest[2] | 0x20) == 'n';
      if (bin) rest = skip_blanks(rest.substr(3));
    }
    if (!rest.empty()) raise_error(fs.rt, ErrorCode::kBadFileName);
    raise_error(fs.rt, ErrorCode::kDeviceUnavailable);  // valid options, but no printer here
  }
};

// COMn: refused when the port is open already; then the options: a speed of
// digits, then the end or a comma; a "." is never valid.
class SerialKind final : public DeviceKind {
 public:
  void open(FileServices& fs, Channel& ch, std::string_view options) const override {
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
  }
};

// KYBD: the keyboard can only be read, and every channel is opened for
// output.
class KeyboardKind final : public DeviceKind {
 public:
  void open(FileServices& fs, Channel&, std::string_view) const override {
    raise_error(fs.rt, ErrorCode::kBadFileMode);
  }
};

const ScreenKind kScreen;
const ConsoleKind kConsole;
const PrinterKind kPrinter;
const SerialKind kSerial;
const KeyboardKind kKeyboard;

}  // namespace

int DeviceKind::width(const FileServices&, const Channel&) const { return kNoLineLimit; }

std::string_view device_name_of(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return {};
  for (std::string_view d : kDeviceNames) {
    bool same = true;
    for (std::size_t i = 0; i < 4 && same; ++i) same = upper(static_cast<unsigned char>(name[i])) == d[i];
    if (same) return d;
  }
  return {};
}

void register_device_kind(FileServices& fs, std::string_view device_name, const DeviceKind& kind) {
  fs.kinds.insert_or_assign(std::string(device_name), &kind);
}

void register_device_kinds(FileServices& fs) {
  register_device_kind(fs, "SCRN", kScreen);
  register_device_kind(fs, "CONS", kConsole);
  for (std::string_view lpt : {"LPT1", "LPT2", "LPT3"}) register_device_kind(fs, lpt, kPrinter);
  for (std::string_view com : {"COM1", "COM2"}) register_device_kind(fs, com, kSerial);
  register_device_kind(fs, "KYBD", kKeyboard);
}

}  // namespace teinvox
