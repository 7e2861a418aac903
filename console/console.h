// The console services as the wizard uses them: the console's record, and
// through the headers below print_item and the screen statements
// (console/print.h) and read_input (console/line_input.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/line_input.h"
#include "console/number_text.h"
#include "console/palette_panel.h"
#include "console/print.h"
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
  void line_end() override;
  void refresh() override;
  void give_back() override;
  // ScreenDevice
  void put_byte(std::uint8_t b) override;
  void end_line() override;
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
  // The display that shows the palette beside the screen (none: no panel).
  PaletteDisplay* palette_display = nullptr;
};

// Whether the palette is shown beside the screen: a display that draws it,
// and standard output on the screen.
inline bool palette_shown(const Console& con) { return con.palette_display && !con.rt.stdout_redirected; }
// Hands the display the count and the colours given so far (colours[1..given];
// nothing when the palette is not shown).
void show_palette(Console& con, std::int16_t count, std::span<const std::int16_t> colours, std::int16_t given);

// Makes the console services take part in the run (start-up, the report's
// text and line ends, the give-back) and the screen of the SCRN device.
void connect_console(Console& con);

}  // namespace teinvox
