// The screen model (25 rows of 80 cells, the cursor with its pending wrap,
// the current colour, the text window of rows 1 to 24) and the console
// services' record, with the lower output operations that the line input
// and the line editor use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/number_text.h"
#include "files/channel.h"
#include "runtime/host.h"
#include "runtime/run_state.h"

namespace teinvox {

struct Runtime;
struct FileServices;

inline constexpr int kWindowBottom = 24;       // last row that scrolls
inline constexpr int kFunctionKeyRow = 25;     // outside the text window
inline constexpr int kPendingWrapColumn = 81;  // after a character in column 80

struct CursorShape {
  int first;
  int last;
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};
inline constexpr CursorShape kOverwriteShape{7, 7};
inline constexpr CursorShape kInsertShape{4, 7};

struct ScreenPos {
  int row;
  int col;
  friend bool operator==(const ScreenPos&, const ScreenPos&) = default;
};

struct ScreenModel {
  // Cells and the visible cursor, as handed to the display.
  ScreenImage image;
  int row = 1;  // 1..25
  int col = 1;  // 1..81
  int foreground = 7;
  int background = 0;
  std::uint8_t attr = 7;
  bool function_key_row = false;
  // The image differs from what the display was last handed (or a bell waits).
  bool dirty = true;
  CursorShape start_shape = kOverwriteShape;  // shown again at the give-back
};

// Operations on the model alone: no routing, no echo, no display.
void model_put(ScreenModel& m, std::uint8_t b);  // one cell, pending-wrap rule
void model_new_line(ScreenModel& m);             // scrolls rows 1..24 at the bottom
void model_scroll_window(ScreenModel& m);
void model_fill_row(ScreenModel& m, int row);    // blanks in the current attribute
// Row r (1..25) as its bytes, trailing blanks removed.
std::string model_row_text(const ScreenModel& m, int r);
// Every row, one per "\n"-ended line, trailing empty rows dropped.
std::string model_dump(const ScreenModel& m);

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
  SingleTextCache single_texts;  // the number texts of print_item
};

// The lower operations: output goes to standard output when it is not the
// console, else to the screen, with the printer echo.
void write_char(Console& con, std::uint8_t b);
void write_text(Console& con, std::string_view text);
void new_line(Console& con);
// The line editor's echo: on the screen, never to the printer; nowhere when
// both standard streams are redirected.
void echo_char(Console& con, std::uint8_t b);
// Output on the screen model only, whatever standard output is (with the
// printer echo).
void write_char_on_screen(Console& con, std::uint8_t b);
void new_line_on_screen(Console& con);
void move_cursor(Console& con, int row, int col);  // no checks
ScreenPos cursor(const Console& con);
void put_cells(Console& con, int row, int col, std::string_view text);
void show_cursor(Console& con, int first_line, int last_line);
void hide_cursor(Console& con);

// Hands the image to the display when it changed since the last refresh.
void refresh_screen(Console& con);
void ring_bell(Console& con);
// Column that the fitting rule of channel 0 counts from: the stream's when
// standard output is not the console, else the screen cursor's (1..81).
int output_column(const Console& con);

}  // namespace teinvox
