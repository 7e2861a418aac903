// Colour codes 1 to 7: their names in the dialogue's list and the channels
// (red, green, blue) each one lights at full value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace teinvox {

inline constexpr std::int16_t kFirstColourCode = 1;
inline constexpr std::int16_t kLastColourCode = 7;

struct ColourCode {
  std::int16_t code;
  std::string_view name;
  bool red;
  bool green;
  bool blue;
};

// The seven codes in order, code 1 first.
std::span<const ColourCode> colour_codes();

bool is_colour_code(std::int16_t code);
// The name in the list; empty for a value that is not a colour code.
std::string_view colour_name(std::int16_t code);

// The code a word names: a name of the list in any case ("Rouge", "BLEU"),
// its English name in any case (red, blue, green, yellow, white, black,
// violet) or a code's digit "1".."7"; nothing for any other word.
std::optional<std::int16_t> colour_code_of_word(std::string_view word);

// A value that is not a colour code lights nothing.
bool red_is_lit(std::int16_t code);
bool blue_is_lit(std::int16_t code);
bool green_is_lit(std::int16_t code);

// The two lines that show the table: the names, then each code's digit
// under a letter of its name.
std::string_view colour_names_line();
std::string_view colour_digits_line();

}  // namespace teinvox
