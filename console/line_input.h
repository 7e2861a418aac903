// read_input: the prompt, one edited line, its conversion, and the redo of an
// answer that cannot be taken.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace teinvox {

struct Console;

// read_input flags
inline constexpr std::uint8_t kNoQuestionMark = 1;  // bit 0: no "? " after the prompt
inline constexpr std::uint8_t kNoLineEnd = 2;       // bit 1: no line end after the answer

void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::int16_t& dest);
void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::string& dest);

}  // namespace teinvox
