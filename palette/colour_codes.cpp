/*
 * Holds the colours in one constant table and answers lookups by code or by word from it. Lookups
 * by code go through one range-checked helper, so a bad code yields an empty name or an unlit
 * channel. The views and the span refer to static data and stay valid for the whole run.
 */
#include "palette/colour_codes.h"

#include <array>

#include "palette/letters.h"

namespace teinvox {

namespace {

// Row order matters: code 4 is read from index 3, and kEnglishNames is matched by the same index.
constexpr std::array<ColourCode, 7> table{{
    {1, "rouge", true, false, false},
    {2, "bleu", false, false, true},
    {3, "vert", false, true, false},
    {4, "jaune", true, true, false},
    {5, "blanc", true, true, true},
    {6, "noir", false, false, false},
    {7, "violet", true, false, true},
}};

// The same colours in English, in the order of the codes: words that the
// command line takes besides the French names.
constexpr std::array<std::string_view, 7> kEnglishNames{"red", "blue", "green", "yellow",
                                                        "white", "black", "violet"};

// The digits line is spaced to fit this text, so changing a name here shifts its columns.
constexpr std::string_view kNamesLine =
    "couleurs disponibles: rouge, bleu, vert, jaune, blanc, noir et violet";
// Digits at columns 25, 31, 37, 44, 51, 57 and 66.
constexpr std::string_view kDigitsLine =
    "                        1     2     3      4      5     6        7";

// The range check comes before the subscript, as code 0 would give index -1.
const ColourCode* find(std::int16_t code) {
  return is_colour_code(code) ? &table[code - kFirstColourCode] : nullptr;
}

}  // namespace

std::span<const ColourCode> colour_codes() { return table; }

bool is_colour_code(std::int16_t code) {
  return code >= kFirstColourCode && code <= kLastColourCode;
}

std::string_view colour_name(std::int16_t code) {
  const ColourCode* c = find(code);
  return c ? c->name : std::string_view{};
}

bool red_is_lit(std::int16_t code) {
  const ColourCode* c = find(code);
  return c && c->red;
}

bool blue_is_lit(std::int16_t code) {
  const ColourCode* c = find(code);
  return c && c->blue;
}

bool green_is_lit(std::int16_t code) {
  const ColourCode* c = find(code);
  return c && c->green;
}

std::optional<std::int16_t> colour_code_of_word(std::string_view word) {
  // Only a single character counts as a digit: "12" goes on to the names and matches none.
  if (word.size() == 1 && word[0] >= '1' && word[0] <= '7') return static_cast<std::int16_t>(word[0] - '0');
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (same_letters(word, table[i].name) || same_letters(word, kEnglishNames[i])) return table[i].code;
  }
  return std::nullopt;
}

std::string_view colour_names_line() { return kNamesLine; }
std::string_view colour_digits_line() { return kDigitsLine; }

}  // namespace teinvox
