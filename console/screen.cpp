#include "console/screen.h"

#include <algorithm>

#include "console/console.h"
#include "files/channel.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

Cell& cell_at(ScreenModel& m, int row, int col) { return m.image.cells[row - 1][col - 1]; }

}  // namespace

void Console::start() {
  Console& con = *this;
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

// Text that the run-time writes (the report, the break text, the key-wait
// prompt): always on the screen. No refresh here: the callers refresh once
// their statement has ended.
void Console::show_text(std::string_view text) {
  for (unsigned char b : text) write_char_on_screen(*this, b);
}

void Console::give_back() {
  Console& con = *this;
  Display* d = con.rt.host.display;
  show_cursor(con, con.screen.start_shape.first, con.screen.start_shape.last);
  refresh_screen(con);  // also sends what the printer still holds
  if (d) d->give_back();
}

void Console::line_end() {
  if (rt.stdout_redirected) {
    stream_column = 1;
    return;
  }
  new_line_on_screen(*this);
  refresh_screen(*this);
}

void Console::refresh() { refresh_screen(*this); }

void Console::put_byte(std::uint8_t b) { write_char(*this, b); }
void Console::end_line() { new_line(*this); }
int Console::column() const { return output_column(*this); }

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
  return con.rt.stdout_redirected ? con.stream_column : con.screen.col;
}

void connect_console(Console& con) {
  con.rt.console = &con;
  con.fs.screen = &con;
}

}  // namespace teinvox
