// Answer conversion: one typed answer to a 16-bit integer or a text, with the
// separator behind it. The readers are pure; convert_answer raises the error.
#include "console/convert.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/run_state.h"

namespace teinvox {
namespace {

// The power of ten is rounded to at most 64 bits of significand; the decimal
// mantissa (below 10^18) must convert to long double exactly.
static_assert(std::numeric_limits<long double>::digits <= 64 &&
                  std::numeric_limits<long double>::digits >= 60,
              "extended precision long double expected");

// Up to this many digits always fit a 16-bit integer.
constexpr std::size_t kPlainDigits = 4;

// The line's end stands for its terminating zero byte.
unsigned char at(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

// Blanks around values: space, tab, line feed.
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Inside a decimal number carriage return is a blank too.
bool is_number_blank(unsigned char c) { return is_blank(c) || c == '\r'; }

std::size_t skip_blanks(std::string_view text, std::size_t i) {
  while (i < text.size() && is_blank(at(text, i))) ++i;
  return i;
}

std::size_t skip_number_blanks(std::string_view text, std::size_t i) {
  while (i < text.size() && is_number_blank(at(text, i))) ++i;
  return i;
}

// Value of c as a digit of base 16 or 8, or -1.
int digit_of(unsigned char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') {
    d = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    d = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    d = c - 'a' + 10;
  }
  return d < base ? d : -1;
}

NumberScan scan_prefixed(std::string_view text, std::size_t i, int base) {
  NumberScan r;
  bool negative = false;
  if (at(text, i) == '+' || at(text, i) == '-') {
    negative = at(text, i) == '-';
    ++i;
  }
  std::uint64_t magnitude = 0;
  bool too_many = false;
  for (int d; (d = digit_of(at(text, i), base)) >= 0; ++i) {
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (magnitude > 0xFFFFFFFFu) {
      too_many = true;
      magnitude = 0xFFFFFFFFu;  // keeps reading the digits without overflow
    }
  }
  r.end = i;
  if (too_many) {
    r.out_of_range = true;
  } else if (!negative && magnitude <= 0xFFFFu) {
    r.whole_value = static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude));
  } else if (negative && magnitude <= 0x8000u) {
    r.whole_value = -static_cast<std::int32_t>(magnitude);
  } else {
    r.out_of_range = true;
  }
  r.whole = !r.out_of_range;
  r.value = r.whole_value;
  return r;
}

NumberScan scan_decimal(std::string_view text, std::size_t i) {
  NumberScan r;
  i = skip_number_blanks(text, i);
  bool negative = false;
  if (at(text, i) == '+' || at(text, i) == '-') {
    negative = at(text, i) == '-';
    i = skip_number_blanks(text, i + 1);
  }

  constexpr std::int64_t kWholeLimit = 2147483648;  // |INT32_MIN|
  std::int64_t whole = 0;     // saturates just above kWholeLimit
  std::uint64_t mantissa = 0;  // the first significant digits
  int significant = 0;
  int power = 0;  // of ten, applied to the mantissa
  bool any_digit = false;

  for (;;) {
    const unsigned char c = at(text, i);
    if (c >= '0' && c <= '9') {
      const int d = c - '0';
      any_digit = true;
      if (!r.point && whole <= kWholeLimit) whole = whole * 10 + d;
      if (mantissa == 0 && d == 0) {
        if (r.point) --power;  // a leading zero only moves the scale
      } else if (significant < kSignificantDigits) {
        mantissa = mantissa * 10 + static_cast<unsigned>(d);
        ++significant;
        if (r.point) --power;
      } else if (!r.point) {
        ++power;  // a later digit counts as a zero
      }
    } else if (c == '.' && !r.point) {
      r.point = true;
    } else {
      break;
    }
    i = skip_number_blanks(text, i + 1);
  }

  const unsigned char mark = at(text, i);
  if (mark == 'E' || mark == 'e' || mark == 'D' || mark == 'd') {
    r.exponent = true;
    i = skip_number_blanks(text, i + 1);
    bool exponent_negative = false;
    if (at(text, i) == '+' || at(text, i) == '-') {
      exponent_negative = at(text, i) == '-';
      i = skip_number_blanks(text, i + 1);
    }
    int exponent = 0;
    while (at(text, i) >= '0' && at(text, i) <= '9') {
      if (exponent < 100000) exponent = exponent * 10 + (at(text, i) - '0');
      i = skip_number_blanks(text, i + 1);
    }
    power += exponent_negative ? -exponent : exponent;
  }
  r.end = i;

  r.whole = any_digit && !r.point && !r.exponent &&
            whole <= (negative ? kWholeLimit : kWholeLimit - 1);
  if (r.whole) r.whole_value = static_cast<std::int32_t>(negative ? -whole : whole);

  double magnitude = 0.0;
  if (mantissa != 0) {
    // One multiplication or division in extended precision, then one
    // rounding to double.
    if (power < kMinDecimalPower) power = kMinDecimalPower;
    if (power > kMaxDecimalPower) power = kMaxDecimalPower;
    long double x = static_cast<long double>(mantissa);
    if (power >= 0) {
      x *= power_of_ten(power);
    } else {
      x /= power_of_ten(-power);
    }
    magnitude = static_cast<double>(x);
    if (magnitude >= DBL_MAX) r.out_of_range = true;
    // A magnitude below the smallest normal double reads as 0 rather than
    // carrying a denormal into later arithmetic.
    if (magnitude < DBL_MIN) magnitude = 0.0;
  }
  r.value = negative ? -magnitude : magnitude;
  return r;
}

}  // namespace

long double power_of_ten(int n) {
  // Up to 10^27, 5^n fits the 64-bit significand: the power is exact, and so
  // is every product on the way to it (an answer's digits need no more).
  if (n >= 0 && n <= 27) {
    long double exact = 1.0L;
    for (int k = 0; k < n; ++k) exact *= 10.0L;
    return exact;
  }
  // 10^n = 5^n * 2^n. 5^n is formed exactly in 32-bit limbs and its top bits
  // are rounded half to even to the long double significand.
  std::vector<std::uint32_t> limbs{1};
  for (int k = 0; k < n; ++k) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      const std::uint64_t v = std::uint64_t{limb} * 5 + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  const auto bit = [&](int b) {
    return (limbs[static_cast<std::size_t>(b) / 32] >> (b % 32)) & 1u;
  };
  int length = static_cast<int>(limbs.size()) * 32;
  while (bit(length - 1) == 0) --length;

  constexpr int kDigits = std::numeric_limits<long double>::digits;
  const int shift = length > kDigits ? length - kDigits : 0;
  std::uint64_t top = 0;
  for (int b = length - 1; b >= shift; --b) top = (top << 1) | bit(b);
  if (shift > 0 && bit(shift - 1)) {
    bool sticky = false;
    for (int b = shift - 2; b >= 0 && !sticky; --b) sticky = bit(b) != 0;
    if (sticky || (top & 1u)) ++top;
  }
  // A carry to 2^kDigits still converts exactly (it is a power of two).
  const long double significand =
      top == 0 ? std::ldexp(1.0L, kDigits) : static_cast<long double>(top);
  return std::ldexp(significand, shift + n);
}

bool round_to_int16(double value, std::int16_t& out) {
  if (!(value > -32769.0 && value < 32768.0)) return false;
  const double below = std::floor(value);
  const double fraction = value - below;  // exact in this range
  double r = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) {
    r = below + 1.0;
  }
  if (r < -32768.0 || r > 32767.0) return false;
  out = static_cast<std::int16_t>(r);
  return true;
}

NumberScan scan_number(std::string_view text, std::size_t position, int base) {
  if (base == 16 || base == 8) return scan_prefixed(text, position, base);
  return scan_decimal(text, position);
}

TextField scan_text_field(std::string_view text, std::size_t position) {
  TextField r;
  std::size_t i = skip_blanks(text, position);
  if (at(text, i) == '"') {
    const std::size_t start = ++i;
    while (i < text.size() && text[i] != '"') ++i;
    r.text.assign(text.substr(start, i - start));
    if (i < text.size()) ++i;  // the closing quote
  } else {
    const std::size_t start = i;
    while (i < text.size() && text[i] != ',') ++i;
    std::size_t stop = i;
    while (stop > start && text[stop - 1] == ' ') --stop;
    r.text.assign(text.substr(start, stop - start));
  }
  r.end = i;
  return r;
}

IntegerConversion convert_integer_code(std::string_view line, std::size_t position) {
  IntegerConversion result;
  if (position > line.size()) position = line.size();

  // The common answer, a few digits alone, read directly: what the full
  // reading below gives for it (a whole number that fits, nothing behind).
  if (line.size() - position - 1 < kPlainDigits) {
    int value = 0;
    std::size_t i = position;
    for (; i < line.size(); ++i) {
      const unsigned d = static_cast<unsigned char>(line[i]) - unsigned{'0'};
      if (d > 9) break;
      value = value * 10 + static_cast<int>(d);
    }
    if (i == line.size()) {
      result.integer = static_cast<std::int16_t>(value);
      result.separator = i;
      return result;
    }
  }

  std::size_t i = skip_blanks(line, position);
  NumberScan number;
  if (at(line, i) == '&') {
    ++i;
    int base = 8;  // "&" followed by anything else: octal from that character
    if (at(line, i) == 'H' || at(line, i) == 'h') {
      base = 16;
      ++i;
    } else if (at(line, i) == 'O' || at(line, i) == 'o') {
      ++i;
    }
    number = scan_number(line, i, base);
  } else {
    number = scan_number(line, i, 10);
  }
  if (number.out_of_range) {
    result.error = ErrorCode::kOverflow;
    return result;
  }
  i = number.end;

  bool whole = number.whole;
  const bool fits16 = number.whole_value >= -32768 && number.whole_value <= 32767;
  switch (at(line, i)) {
    case '%':
      if (!whole || !fits16) {
        result.error = ErrorCode::kTypeMismatch;
        return result;
      }
      ++i;
      break;
    case '&':
      if (!whole) {
        result.error = ErrorCode::kTypeMismatch;
        return result;
      }
      ++i;
      break;
    case '!':
    case '#':
      whole = false;
      ++i;
      break;
    default:
      break;
  }

  std::int16_t value = 0;
  if (whole && fits16) {
    value = static_cast<std::int16_t>(number.whole_value);
  } else if (!round_to_int16(number.value, value)) {
    result.error = ErrorCode::kOverflow;
    return result;
  }
  result.integer = value;
  result.separator = skip_blanks(line, i);
  return result;
}

ConversionResult convert_answer_code(std::string_view line,
                                     std::size_t position, AnswerKind kind) {
  ConversionResult result;
  if (kind == AnswerKind::kInteger) {
    const IntegerConversion integer = convert_integer_code(line, position);
    result.error = integer.error;
    result.answer.integer = integer.integer;
    result.answer.separator = integer.separator;
    return result;
  }
  if (position > line.size()) position = line.size();
  TextField field = scan_text_field(line, position);
  result.answer.text = std::move(field.text);
  result.answer.separator = skip_blanks(line, field.end);
  return result;
}

Answer convert_answer(Runtime& rt, std::string_view line, std::size_t position,
                      AnswerKind kind) {
  ConversionResult result = convert_answer_code(line, position, kind);
  if (result.error != ErrorCode::kNone) raise_error(rt, result.error);
  return std::move(result.answer);
}

}  // namespace teinvox
