// Answer conversion: the text of one typed answer to a 16-bit integer or a
// text, with the position of the separator behind it. The readers are pure
// and return a refusal's error; convert_answer raises it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/errors.h"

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


// Digits of a decimal mantissa that count; later ones are taken as zeros.
inline constexpr int kSignificantDigits = 18;
// Bounds of the power of ten that scales a decimal mantissa.
inline constexpr int kMinDecimalPower = -346;
inline constexpr int kMaxDecimalPower = 314;

struct NumberScan {
  // Base 10: at least one digit, no point, no exponent, fits in 32 bits.
  // Bases 16 and 8: always set; whole_value is the 16-bit result.
  bool whole = false;
  std::int32_t whole_value = 0;
  double value = 0.0;  // always formed
  bool point = false;
  bool exponent = false;  // the letter E or D was seen, digits or not
  bool out_of_range = false;  // fails with error 6
  std::size_t end = 0;  // after the number (base 10: and the blanks behind it)
};

// Reads a number at `position`. Base 10: blanks (with CR) are skipped
// wherever they stand; an optional sign, digits with one point, an exponent.
// Bases 16 and 8: `position` is just after the prefix; an optional sign and
// digits, no blank skipped; the result is taken as a 16-bit pattern.
NumberScan scan_number(std::string_view text, std::size_t position, int base);

struct TextField {
  std::string text;
  std::size_t end = 0;  // after the closing quote, or at the comma or the end
};

// Reads one text answer at `position` (leading blanks skipped).
TextField scan_text_field(std::string_view text, std::size_t position);

// 10^n (0 <= n <= 346) correctly rounded to long double.
long double power_of_ten(int n);

// The double rounded to a 16-bit integer, halves to the even neighbour;
// false when the result lies outside -32768..32767.
bool round_to_int16(double value, std::int16_t& out);

struct ConversionResult {
  ErrorCode error = ErrorCode::kNone;  // or kOverflow, kTypeMismatch
  Answer answer;
};

// convert_answer without the run-time: the error is returned, not raised.
ConversionResult convert_answer_code(std::string_view line,
                                     std::size_t position, AnswerKind kind);

// convert_answer_code of an integer, without the answer's text.
struct IntegerConversion {
  ErrorCode error = ErrorCode::kNone;  // or kOverflow, kTypeMismatch
  std::int16_t integer = 0;
  std::size_t separator = 0;
};
IntegerConversion convert_integer_code(std::string_view line, std::size_t position);

}  // namespace teinvox
