// File channels: numbered channels bound to disk files or devices, the
// 512-byte buffer, canonical names and the device kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace teinvox {

struct Runtime;
class HostFiles;  // files/host_files.h
struct FileServices;

// The screen as the SCRN device writes it (implemented by the console
// services): a byte as any output of the console, a new line, and the
// column of the next byte (1..81).
class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;
  virtual void put_byte(std::uint8_t b) = 0;
  virtual void end_line() = 0;
  virtual int column() const = 0;
};

void open_for_output(FileServices& fs, std::string_view name, std::int16_t channel);
void select_channel(FileServices& fs, std::int16_t channel);
void channel_put_byte(FileServices& fs, std::uint8_t byte);
void channel_end_line(FileServices& fs);
// The column the next byte lands in on the current output channel, counted
// from 1 as the screen cursor counts (1 after the open and after a 0x0D; on
// SCRN the screen cursor's column, 1..81), and the channel's width (255: no
// line limit, no fitting; 80 on SCRN).
int channel_column(const FileServices& fs);
int channel_width(const FileServices& fs);
void end_print_statement(FileServices& fs);
void close_channel(FileServices& fs, std::int16_t channel);
void close_all_channels(FileServices& fs);
// Makes the file services take part in the run: the statement abandoned
// after an error, close_all_channels at the end of the run.
void connect_file_services(FileServices& fs);
// The device kinds of SCRN, CONS, LPT1-3, COM1, COM2 and KYBD.
void register_device_kinds(FileServices& fs);

}  // namespace teinvox
