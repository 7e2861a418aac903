// Answer conversion: the text of one typed answer to a 16-bit integer or a
// text, with the position of the separator behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace teinvox {

struct Runtime;

enum class AnswerKind : std::uint8_t { kInteger, kText };

struct Answer {
  std::int16_t integer = 0;  // kInteger
  std::string text;          // kText
  std::size_t separator = 0;  // index of the separator; line.size() is the line's end
};

// Fails with raise_error: kOverflow or kTypeMismatch.
Answer convert_answer(Runtime& rt, std::string_view line, std::size_t position,
                      AnswerKind kind);

}  // namespace teinvox
