// print_item and the screen statements of the wizard (clear, colour,
// locate).
#include "console/print.h"

#include <string>
#include <variant>

#include "console/console_services.h"
#include "console/number_text.h"
#include "console/output.h"
#include "files/channel.h"
#include "runtime/fast_bytes.h"
#include "runtime/run_state.h"

namespace teinvox {

namespace {

TEINVOX_NEVER_INLINE void print_on_screen(Console& con, std::string_view text, bool end_line) {
  if (needs_new_line(output_column(con), text.size(), kScreenCols)) output_new_line(con);
  output_text(con, text);
  if (end_line) output_new_line(con);
  refresh_screen(con);
}

// An item's text (a text item's own bytes, or a number text and its blank)
// at the cursor of the screen or on an open channel.
void print_text_item(Console& con, std::int16_t channel, std::string_view text, bool end_line) {
  if (channel == 0) {
    print_on_screen(con, text, end_line);
  } else {
    // A file leaves the screen alone; a device that draws on it (SCRN:)
    // shows it when its statement ends.
    channel_print_item(con.fs, channel, text, end_line);
  }
}

}  // namespace

// A number's text is held without allocating: a single's in the run's
// cache, an integer's here.
void print_item(Console& con, std::int16_t channel, const PrintItem& item, bool end_line) {
  if (const auto* text = std::get_if<std::string_view>(&item)) {
    print_text_item(con, channel, *text, end_line);
  } else if (const auto* value = std::get_if<float>(&item)) {
    print_text_item(con, channel, con.single_texts.item_text(*value), end_line);
  } else {
    NumberText integer = format_integer(std::get<std::int16_t>(item));
    integer.bytes[integer.size++] = ' ';  // a number text has at most 13 characters
    print_text_item(con, channel, integer.view(), end_line);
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
