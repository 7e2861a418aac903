// The console services: the screen model, print_item, the line input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace teinvox {

struct Console;  // console/screen.h

// A print item: a text (code page 850 bytes), a 16-bit integer or a single.
using PrintItem = std::variant<std::string_view, std::int16_t, float>;

void print_item(Console& con, std::int16_t channel, const PrintItem& item, bool end_line);
void clear_screen(Console& con);
void set_colour(Console& con, std::int16_t foreground);
void locate(Console& con, std::int16_t row, std::int16_t column);

// read_input flags
inline constexpr std::uint8_t kNoQuestionMark = 1;  // bit 0: no "? " after the prompt
inline constexpr std::uint8_t kNoLineEnd = 2;       // bit 1: no line end after the answer

void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::int16_t& dest);
void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::string& dest);

// Makes the console services take part in the run (start-up, the report's
// text and line ends, the give-back) and the screen of the SCRN device.
void connect_console(Console& con);

}  // namespace teinvox
