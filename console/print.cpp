// print_item and the screen statements of the wizard (clear, colour,
// locate).
#include "console/print.h"

#include <string>
#include <variant>

#include "console/console.h"
#include "console/number_text.h"
#include "console/output.h"
#include "files/channel.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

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

}  // namespace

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
  move_cursor(m, 1, 1);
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
  move_cursor(con.screen, row, column);
  refresh_screen(con);
}

}  // namespace teinvox
