// print_item: a text, an integer or a single on the screen (channel 0) or
// on an open channel, with the layout rules of the console; and the screen
// statements of the wizard.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace teinvox {

struct Console;

// A print item: a text (code page 850 bytes), a 16-bit integer or a single.
using PrintItem = std::variant<std::string_view, std::int16_t, float>;

void print_item(Console& con, std::int16_t channel, const PrintItem& item, bool end_line);
// One line of a generated program on an open channel, as one print
// statement: print_item of each item (a text, or a single), the last one
// ending the line.
void print_line_on_channel(Console& con, std::int16_t channel,
                           std::span<const std::variant<std::string_view, float>> items);
void clear_screen(Console& con);
void set_colour(Console& con, std::int16_t foreground);
void locate(Console& con, std::int16_t row, std::int16_t column);

}  // namespace teinvox
