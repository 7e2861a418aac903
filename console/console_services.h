// The console services' record: the screen model, the columns of the
// streams and the printer, the number texts of print_item; and its part in
// the run (the RunConsole of the run-time, the screen of the SCRN device).
#pragma once

#include <cstdint>
#include <string_view>

#include "console/number_text.h"
#include "console/screen.h"
#include "files/devices.h"
#include "runtime/run_state.h"

namespace teinvox {

struct FileServices;

// The console services: the run-time writes its report through them, the
// SCRN device its bytes.
struct Console final : RunConsole, ScreenDevice {
  Console(Runtime& rt, FileServices& fs);

  // RunConsole
  void start() override;
  void show_text(std::string_view text) override;
  void show_line_end() override;
  void refresh() override;
  void give_back() override;
  // ScreenDevice
  void put_byte(std::uint8_t b) override;
  void put_line_end() override;
  int column() const override;

  Runtime& rt;
  FileServices& fs;
  ScreenModel screen;
  // Column of the next byte on a standard output that is not the console.
  int stream_column = 1;
  // Redirected input: the last line ended with CR, so an LF right after it
  // belongs to that line end.
  bool skip_lf = false;
  int printer_column = 0;  // characters on the printer's current line
  bool printer_queued = false;  // bytes given to the printer since its last flush
  SingleTextCache single_texts;  // the number texts of print_item
};

// Makes the console services take part in the run (start-up, the report's
// text and line ends, the give-back) and the screen of the SCRN device.
void connect_console(Console& con);

}  // namespace teinvox
