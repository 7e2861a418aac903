#include "console/screen.h"

#include <algorithm>

#include "console/console.h"
#include "files/channel.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

Cell& cell_at(ScreenModel& m, int row, int col) { return m.image.cells[row - 1][col - 1]; }

// Writes text that the run-time sends to the console (the report, the break
// text, the key-wait prompt): always on the screen, never inside editing.
void console_text(Console& con, std::string_view text) {
  con.editing = false;
  // No refresh here: the callers refresh once their statement has ended
  // (after the report, the break text, the key-wait prompt, a CONS line).
  for (unsigned char b : text) write_char_on_screen(con, b);
}

void take_screen(Console& con) {
  Runtime& rt = con.rt;
  // A terminal's contents cannot be read back: the model starts blank, with
  // the cursor at the top left, in colour 7, and the cursor shape of a
  // colour adapter, which the give-back shows again.
  con.screen = ScreenModel{};
  con.stream_column = 1;
  // Refused after the model is set up, so that the refusal is shown through
  // it (clipped to the small terminal).
  Display* d = rt.host.display;
  if (d && d->present()) {
    const auto [rows, cols] = d->size();
    if (cols < kScreenCols || rows < kWindowBottom) raise_error(rt, ErrorCode::kInitialisation);
  }
}

void give_back(Console& con) {
  Display* d = con.rt.host.display;
  show_cursor(con, con.screen.start_shape.first, con.screen.start_shape.last);
  refresh_screen(con);  // also sends what the printer still holds
  if (d) d->give_back();
}

void line_end_bookkeeping(Console& con) {
  if (con.rt.stdout_redirected) {
    con.stream_column = 1;
    return;
  }
  new_line_on_screen(con);
  refresh_screen(con);
}

}  // namespace

void model_put(ScreenModel& m, std::uint8_t b) {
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

Console::Console(Runtime& runtime, FileServices& files)
    : rt(runtime), fs(files) {}

void refresh_screen(Console& con) {
  if (Printer* p = con.rt.host.printer) p->flush();
  ScreenModel& m = con.screen;
  if (!m.dirty) return;
  m.dirty = false;
  Display* d = con.rt.host.display;
  if (!d || !d->present()) return;
  m.image.cursor_row = m.row;
  m.image.cursor_col = std::min(m.col, kScreenCols);
  d->refresh(m.image);
}

void ring_bell(Console& con) {
  Display* d = con.rt.host.display;
  if (!d || !d->present()) return;
  d->bell();
  con.screen.dirty = true;  // the bell goes out with the next refresh
}

int output_column(const Console& con) {
  const bool stream = con.rt.stdout_redirected && !con.editing;
  return stream ? con.stream_column : con.screen.col;
}

void register_console_hooks(Console& con) {
  Runtime& rt = con.rt;
  rt.hooks.console_startup.push_back([&con] { take_screen(con); });
  rt.hooks.line_end.push_back([&con] { line_end_bookkeeping(con); });
  // However the run ends, editing mode ends with it.
  rt.hooks.end_of_run.push_back([&con] { con.editing = false; });
  rt.hooks.console_give_back.push_back([&con] { give_back(con); });
  rt.console_text = [&con](std::string_view text) { console_text(con, text); };
  rt.refresh = [&con] { refresh_screen(con); };
  rt.bell = [&con] { ring_bell(con); };
  con.fs.screen.write_char = [&con](std::uint8_t b) { write_char(con, b); };
  con.fs.screen.new_line = [&con] { new_line(con); };
  con.fs.screen.column = [&con] { return output_column(con); };
}

}  // namespace teinvox
