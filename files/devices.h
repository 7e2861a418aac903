// What a channel writes to: the buffered host file of channel.cpp, or the
// device kind that a device name reaches (SCRN, CONS, LPT1-3, COM1, COM2,
// KYBD; PIPE has none), and the screen that SCRN writes.
#pragma once

#include <cstdint>
#include <string_view>

namespace teinvox {

struct FileServices;
struct Channel;

// The operations of an open channel: put_byte, end_line, column and width
// serve the print layer; end_statement runs at the end of every print
// statement, close when the channel is closed (it may raise).
class ChannelDevice {
 public:
  virtual ~ChannelDevice() = default;
  virtual void put_byte(FileServices& fs, Channel& ch, std::uint8_t byte) const = 0;
  // The same as put_byte for each byte in turn.
  virtual void put_bytes(FileServices& fs, Channel& ch, std::string_view bytes) const {
    for (unsigned char b : bytes) put_byte(fs, ch, b);
  }
  virtual void end_line(FileServices& fs, Channel& ch) const = 0;
  // The column the next byte lands in, counted from 1.
  virtual int column(const FileServices& fs, const Channel& ch) const = 0;
  // 255: no line limit.
  virtual int width(const FileServices& fs, const Channel& ch) const = 0;
  virtual void end_statement(FileServices&, Channel&) const {}
  virtual void close(FileServices&, Channel&) const {}
};

// A device name's kind. open gets the channel with its number, mode and
// device name filled in and the text after the colon; it sets what else it
// needs or raises its error (the channel is then never entered in the
// table). The printer, serial and keyboard kinds only check their options
// and refuse: they never write.
class DeviceKind : public ChannelDevice {
 public:
  virtual void open(FileServices& fs, Channel& ch, std::string_view options) const = 0;
  void put_byte(FileServices&, Channel&, std::uint8_t) const override {}
  void end_line(FileServices&, Channel&) const override {}
  int column(const FileServices&, const Channel&) const override { return 1; }
  int width(const FileServices&, const Channel&) const override;
};

// The screen as the SCRN device writes it (implemented by the console
// services): a byte as any output of the console, a new line, and the
// column of the next byte (1..81).
class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;
  virtual void put_byte(std::uint8_t b) = 0;
  virtual void put_line_end() = 0;
  virtual int column() const = 0;
};

// The device name a typed name names ("SCRN" for "scrn:.bas"), or empty.
std::string_view device_name_of(std::string_view name);

void register_device_kind(FileServices& fs, std::string_view device_name, const DeviceKind& kind);
// The device kinds of SCRN, CONS, LPT1-3, COM1, COM2 and KYBD.
void register_device_kinds(FileServices& fs);

}  // namespace teinvox
