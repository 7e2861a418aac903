// The screen model: 25 rows of 80 cells, the cursor with its pending wrap,
// the current colour, the text window of rows 1 to 24 that alone scrolls,
// and every operation that changes it. It knows nothing of terminals, of
// standard output or of the printer (console/output.h routes to it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/host.h"

namespace teinvox {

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
inline void move_cursor(ScreenModel& m, int row, int col) {  // no checks
  m.row = row;
  m.col = col;
  m.dirty = true;
}
inline ScreenPos cursor(const ScreenModel& m) { return {m.row, m.col}; }
// Cells in the current attribute from (row, col) on, cut at column 80; the
// cursor does not move.
void put_cells(ScreenModel& m, int row, int col, std::string_view text);
void show_cursor(ScreenModel& m, int first_line, int last_line);
inline void hide_cursor(ScreenModel& m) {
  if (!m.image.cursor_visible) return;
  m.image.cursor_visible = false;
  m.dirty = true;
}

}  // namespace teinvox
