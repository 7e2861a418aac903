// print_item and the screen operations of the wizard, and the lower output
// operations under them, routed to the screen model or to a standard output
// that is not the console, with the printer echo.
#include <string>
#include <variant>

#include "console/console.h"
#include "console/number_text.h"
#include "console/screen.h"
#include "files/channel.h"
#include "runtime/break_keys.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

constexpr int kPrinterLine = 80;
constexpr std::uint8_t kBell = 7;
constexpr std::string_view kCrLf = "\r\n";

bool is_line_end(std::uint8_t b) { return b == '\r' || b == '\n'; }

bool echoing(const Console& con) { return con.rt.host.printer && printer_echo(con.rt); }

void echo_bytes(Console& con, std::string_view bytes) {
  for (char b : bytes) {
    con.rt.host.printer->write(std::string_view(&b, 1));
    if (++con.printer_column == kPrinterLine) {
      con.rt.host.printer->write(kCrLf);
      con.printer_column = 0;
    }
  }
}

void echo_line_end(Console& con) {
  con.rt.host.printer->write(kCrLf);
  con.printer_column = 0;
}

// Bytes without line ends, to a standard output that is not the console.
void stream_bytes(Console& con, std::string_view bytes) {
  if (bytes.empty()) return;
  write_stdout_text(con.rt, bytes);
  con.stream_column += static_cast<int>(bytes.size());
  if (echoing(con)) echo_bytes(con, bytes);
}

// An item's text: a text item's own bytes, or a number text and its blank,
// held without allocating (the generated program prints thousands of items).
struct ItemText {
  std::string_view text;
  NumberText number;
  bool is_number = false;
  std::string_view view() const { return is_number ? number.view() : text; }
};

ItemText item_text(Console& con, const PrintItem& item) {
  ItemText it;
  if (const auto* text = std::get_if<std::string_view>(&item)) {
    it.text = *text;
    return it;
  }
  it.number = std::holds_alternative<std::int16_t>(item) ? format_integer(std::get<std::int16_t>(item))
                                                          : con.single_texts.text(std::get<float>(item));
  it.number.bytes[it.number.size++] = ' ';  // a number text has at most 13 characters
  it.is_number = true;
  return it;
}

// An item that would run past the width moves whole to the next line, unless
// it starts the line.
bool needs_new_line(int column, std::size_t length, int width) {
  return column > 1 && column + static_cast<int>(length) - 1 > width;
}

void print_on_channel(Console& con, std::int16_t channel, std::string_view text, bool end_line) {
  FileServices& fs = con.fs;
  select_channel(fs, channel);
  const int width = channel_width(fs);
  if (width != kNoLineLimit && needs_new_line(channel_column(fs), text.size(), width)) channel_end_line(fs);
  channel_put_bytes(fs, text);
  if (end_line) {
    channel_end_line(fs);
    end_print_statement(fs);
  }
}

// One byte on the screen model: a line end moves to the next row, the bell
// rings, the other control bytes are shown as their glyphs.
void screen_char(Console& con, std::uint8_t b, bool to_printer) {
  if (is_line_end(b)) {
    model_new_line(con.screen);
    if (to_printer) echo_line_end(con);
    return;
  }
  if (b == kBell) {
    ring_bell(con);
  } else {
    model_put(con.screen, b);
  }
  if (to_printer) echo_bytes(con, std::string_view(reinterpret_cast<const char*>(&b), 1));
}

}  // namespace

void write_char_on_screen(Console& con, std::uint8_t b) { screen_char(con, b, echoing(con)); }

void new_line_on_screen(Console& con) {
  model_new_line(con.screen);
  if (echoing(con)) echo_line_end(con);
}

void echo_char(Console& con, std::uint8_t b) {
  if (con.rt.stdin_redirected && con.rt.stdout_redirected) return;
  screen_char(con, b, false);
}

void write_char(Console& con, std::uint8_t b) {
  if (!con.rt.stdout_redirected) {
    write_char_on_screen(con, b);
  } else if (is_line_end(b)) {
    new_line(con);
  } else {
    stream_bytes(con, std::string_view(reinterpret_cast<const char*>(&b), 1));
  }
}

void write_text(Console& con, std::string_view text) {
  if (!con.rt.stdout_redirected) {
    for (unsigned char b : text) write_char_on_screen(con, b);
    return;
  }
  // On a stream the bytes between line ends go out in one write.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_line_end(static_cast<std::uint8_t>(text[i]))) continue;
    stream_bytes(con, text.substr(start, i - start));
    new_line(con);
    start = i + 1;
  }
  stream_bytes(con, text.substr(start));
}

void new_line(Console& con) {
  if (!con.rt.stdout_redirected) {
    new_line_on_screen(con);
    return;
  }
  write_stdout_line_end(con.rt);
  con.stream_column = 1;
  if (echoing(con)) echo_line_end(con);
}

void move_cursor(Console& con, int row, int col) {
  con.screen.row = row;
  con.screen.col = col;
  con.screen.dirty = true;
}

ScreenPos cursor(const Console& con) { return {con.screen.row, con.screen.col}; }

void put_cells(Console& con, int row, int col, std::string_view text) {
  ScreenModel& m = con.screen;
  for (unsigned char b : text) {
    if (col > kScreenCols) break;
    m.image.cells[row - 1][col - 1] = Cell{b, m.attr};
    ++col;
  }
  m.dirty = true;
}

void show_cursor(Console& con, int first_line, int last_line) {
  ScreenImage& im = con.screen.image;
  if (im.cursor_visible && im.shape_first == first_line && im.shape_last == last_line) return;
  im.cursor_visible = true;
  im.shape_first = first_line;
  im.shape_last = last_line;
  con.screen.dirty = true;
}

void hide_cursor(Console& con) {
  if (!con.screen.image.cursor_visible) return;
  con.screen.image.cursor_visible = false;
  con.screen.dirty = true;
}

void print_item(Console& con, std::int16_t channel, const PrintItem& item, bool end_line) {
  const ItemText it = item_text(con, item);
  const std::string_view text = it.view();
  if (channel == 0) {
    if (needs_new_line(output_column(con), text.size(), kScreenCols)) new_line(con);
    write_text(con, text);
    if (end_line) new_line(con);
    refresh_screen(con);
  } else {
    // A file leaves the screen alone; a device that draws on it (SCRN:)
    // shows it when its statement ends.
    print_on_channel(con, channel, text, end_line);
  }
}

void clear_screen(Console& con) {
  ScreenModel& m = con.screen;
  for (int r = 1; r <= kWindowBottom; ++r) model_fill_row(m, r);
  if (!m.function_key_row) model_fill_row(m, kFunctionKeyRow);
  move_cursor(con, 1, 1);
  refresh_screen(con);
}

void set_colour(Console& con, std::int16_t foreground) {
  if (foreground < 0 || foreground > 31) raise_error(con.rt, ErrorCode::kIllegalFunctionCall);
  ScreenModel& m = con.screen;
  m.foreground = foreground;
  m.attr = static_cast<std::uint8_t>((foreground >= 16 ? 128 : 0) + 16 * (m.background % 8) + foreground % 16);
}

void locate(Console& con, std::int16_t row, std::int16_t column) {
  const bool row_ok = (row >= 1 && row <= kWindowBottom) ||
                      (row == kFunctionKeyRow && !con.screen.function_key_row);
  if (!row_ok || column < 1 || column > kScreenCols) raise_error(con.rt, ErrorCode::kIllegalFunctionCall);
  move_cursor(con, row, column);
  refresh_screen(con);
}

}  // namespace teinvox
