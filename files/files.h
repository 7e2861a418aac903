// File channels: numbered channels bound to disk files or devices, the
// 512-byte buffer, canonical names and the device kinds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace teinvox {

struct Runtime;
class HostFiles;  // files/host_files.h
struct FileServices;

// Set by the console services: the screen device's byte output (as
// write_char), its new line and the cursor column (1..81), for SCRN.
struct ScreenDevice {
  std::function<void(std::uint8_t)> write_char;
  std::function<void()> new_line;
  std::function<int()> column;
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
// Registers the run hooks of the file services with the run-time
// (statement-abandon reset, close_all_channels at the end of the run).
void register_file_hooks(FileServices& fs);
// The device kinds of SCRN, CONS, LPT1-3, COM1, COM2 and KYBD.
void register_device_kinds(FileServices& fs);

}  // namespace teinvox
