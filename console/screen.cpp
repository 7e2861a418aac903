/*
 * Changes the cells and cursor of a ScreenModel in memory and reads rows back as text. Rows and
 * columns count from 1, the cell array from 0, and no row is checked here. Changes set dirty,
 * which refresh_changes tests before handing the image to the display.
 */
#include "console/screen.h"

#include <algorithm>

namespace teinvox {
namespace {

Cell& cell_at(ScreenModel& m, int row, int col) { return m.image.cells[row - 1][col - 1]; }

}  // namespace

void model_put(ScreenModel& m, std::uint8_t b) {
  // A byte put in column 80 leaves col at 81, so row 24 scrolls only when another byte follows.
  if (m.col >= kPendingWrapColumn) model_new_line(m);
  cell_at(m, m.row, m.col) = Cell{b, m.attr};
  ++m.col;
  m.dirty = true;
}

void model_fill_row(ScreenModel& m, int row) {
  for (int c = 1; c <= kScreenCols; ++c) cell_at(m, row, c) = Cell{' ', m.attr};
  m.dirty = true;
}

void model_scroll_window(ScreenModel& m) {
  for (int r = 1; r < kWindowBottom; ++r)
    std::copy(std::begin(m.image.cells[r]), std::end(m.image.cells[r]), m.image.cells[r - 1]);
  model_fill_row(m, kWindowBottom);
}

void model_new_line(ScreenModel& m) {
  // Row 25 comes here too: rows 1 to 24 scroll and the cursor lands on row 24.
  if (m.row >= kWindowBottom) {
    model_scroll_window(m);
    m.row = kWindowBottom;
  } else {
    ++m.row;
  }
  m.col = 1;
  m.dirty = true;
}

std::string model_row_text(const ScreenModel& m, int r) {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c) s.push_back(static_cast<char>(m.image.cells[r - 1][c].ch));
  // For an all-blank row npos + 1 wraps to 0, so the whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string model_dump(const ScreenModel& m) {
  int last = kScreenRows;
  while (last > 0 && model_row_text(m, last).empty()) --last;
  std::string out;
  for (int r = 1; r <= last; ++r) out += model_row_text(m, r) + "\n";
  return out;
}

void put_cells(ScreenModel& m, int row, int col, std::string_view text) {
  for (unsigned char b : text) {
    if (col > kScreenCols) break;
    m.image.cells[row - 1][col - 1] = Cell{b, m.attr};
    ++col;
  }
  m.dirty = true;
}

void show_cursor(ScreenModel& m, int first_line, int last_line) {
  ScreenImage& im = m.image;
  // An unchanged cursor leaves dirty alone, which spares a refresh.
  if (im.cursor_visible && im.shape_first == first_line && im.shape_last == last_line) return;
  im.cursor_visible = true;
  im.shape_first = first_line;
  im.shape_last = last_line;
  m.dirty = true;
}

}  // namespace teinvox
