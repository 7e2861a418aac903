// Answer conversion of an arbitrary answer line, as an integer and as a text.
// Integer: the outcome is a value or error 6 or 13; the number's value is
// checked against strtold on the same characters, and the error or the
// rounded 16-bit value must follow from it. Text: a piece of the line, cut
// at the quotes or the comma, with the separator behind it.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/convert.h"
#include "fuzz/fuzz_check.h"

namespace teinvox {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t skip_blanks(std::string_view s, std::size_t i) {
  while (i < s.size() && is_blank(s[i])) ++i;
  return i;
}

// The separator: the end of the line or a character that is not a blank.
bool is_separator_at(std::string_view line, std::size_t i) {
  return i == line.size() || (i < line.size() && !is_blank(line[i]));
}

// A decimal number's characters as strtold reads them: blanks dropped, the
// exponent letter D written E.
long double reference_decimal(std::string_view digits) {
  std::string clean;
  for (char c : digits) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    clean += (c == 'd' || c == 'D') ? 'E' : c;
  }
  return std::strtold(clean.c_str(), nullptr);  // no digit at all: 0
}

// Half to even, as the conversion rounds.
long double round_even(long double x) {
  const long double below = std::floor(x);
  const long double fraction = x - below;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(below, 2.0L) != 0.0L)) return below + 1;
  return below;
}

void check_integer(std::string_view line) {
  const ConversionResult r = convert_answer_code(line, 0, AnswerKind::kInteger);
  CHECK_PROPERTY(
      r.error == ErrorCode::kNone || r.error == ErrorCode::kOverflow || r.error == ErrorCode::kTypeMismatch,
      line);
  if (r.error == ErrorCode::kNone) CHECK_PROPERTY(is_separator_at(line, r.answer.separator), line);

  std::size_t i = skip_blanks(line, 0);
  int base = 10;
  if (i < line.size() && line[i] == '&') {
    ++i;
    base = 8;
    if (i < line.size() && (line[i] == 'H' || line[i] == 'h')) {
      base = 16;
      ++i;
    } else if (i < line.size() && (line[i] == 'O' || line[i] == 'o')) {
      ++i;
    }
  }
  const NumberScan scan = scan_number(line, i, base);
  CHECK_PROPERTY(scan.end >= i && scan.end <= line.size(), line);
  const std::string_view number = line.substr(i, scan.end - i);
  const char type = scan.end < line.size() ? line[scan.end] : '\0';
  if (r.error == ErrorCode::kNone) {
    const std::size_t after = scan.end + (type == '%' || type == '&' || type == '!' || type == '#');
    CHECK_PROPERTY(r.answer.separator >= after, line);
  }

  bool whole = false;
  long double exact = 0;  // the number's value, from strtold or strtoull
  bool too_big = false;   // beyond the double range, or 32 bits for a prefix
  if (base != 10) {
    // A sign, then digits of the base only: strtoull reads the same digits.
    std::string digits(number);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.erase(0, 1);
    CHECK_PROPERTY(digits.find_first_of("+- \t") == std::string::npos, line);
    errno = 0;
    const unsigned long long m = digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, base);
    too_big = errno == ERANGE || m > 0xFFFFFFFFull;
    if (!too_big) {
      if (!negative && m <= 0xFFFF) {
        exact = static_cast<std::int16_t>(static_cast<std::uint16_t>(m));
      } else if (negative && m <= 0x8000) {
        exact = -static_cast<long double>(m);
      } else {
        too_big = true;
      }
    }
    whole = !too_big;
    CHECK_PROPERTY(scan.out_of_range == too_big, line);
    if (whole) CHECK_PROPERTY(scan.whole && scan.whole_value == exact, line);
  } else {
    exact = reference_decimal(number);
    const long double magnitude = std::fabs(exact);
    // Near the limit of the double range the 18 digits kept may decide.
    const bool near_limit = std::fabs(magnitude / DBL_MAX - 1) < 1e-15L;
    too_big = magnitude >= DBL_MAX;
    if (!near_limit) CHECK_PROPERTY(scan.out_of_range == too_big, line);
    too_big = scan.out_of_range;
    if (!too_big) {
      // The double formed from 18 digits and one scaling: within a few units
      // in the last place; below the normal range it may read as 0.
      const long double error = std::fabs(static_cast<long double>(scan.value) - exact);
      CHECK_PROPERTY(error <= magnitude * 4 * DBL_EPSILON || magnitude < DBL_MIN * 2, line);
    }
    const bool has_digit = number.find_first_of("0123456789") != std::string_view::npos;
    const bool plain = number.find_first_of(".eEdD") == std::string_view::npos;
    whole = has_digit && plain && exact >= INT32_MIN && exact <= INT32_MAX;
    CHECK_PROPERTY(scan.whole == whole, line);
    if (whole) CHECK_PROPERTY(scan.whole_value == exact, line);
  }

  // The decision the rules give for that value and type character.
  if (too_big) {
    CHECK_PROPERTY(r.error == ErrorCode::kOverflow, line);
    return;
  }
  const bool fits16 = whole && exact >= -32768 && exact <= 32767;
  if ((type == '%' && !fits16) || (type == '&' && !whole)) {
    CHECK_PROPERTY(r.error == ErrorCode::kTypeMismatch, line);
    return;
  }
  if (fits16 && type != '!' && type != '#') {
    CHECK_PROPERTY(r.error == ErrorCode::kNone && r.answer.integer == exact, line);
    return;
  }
  // A real: rounded half to even. Right at a half the 18 digits kept and the
  // rounding to double may decide, so either neighbour is taken there.
  const long double fraction = std::fabs(exact - std::trunc(exact));
  if (std::fabs(fraction - 0.5L) >= 1e-9L) {
    const long double rounded = round_even(exact);
    if (rounded >= -32768 && rounded <= 32767) {
      CHECK_PROPERTY(r.error == ErrorCode::kNone && r.answer.integer == rounded, line);
    } else {
      CHECK_PROPERTY(r.error == ErrorCode::kOverflow, line);
    }
  } else if (r.error == ErrorCode::kNone) {
    CHECK_PROPERTY(std::fabs(r.answer.integer - exact) <= 0.5L + 1e-9L, line);
  } else {
    CHECK_PROPERTY(
        r.error == ErrorCode::kOverflow && (std::ceil(exact) > 32767 || std::floor(exact) < -32768), line);
  }
}

void check_text(std::string_view line) {
  const ConversionResult r = convert_answer_code(line, 0, AnswerKind::kText);
  CHECK_PROPERTY(r.error == ErrorCode::kNone, line);
  const std::string& text = r.answer.text;
  const std::size_t sep = r.answer.separator;
  CHECK_PROPERTY(is_separator_at(line, sep), line);
  const std::size_t start = skip_blanks(line, 0);
  if (start < line.size() && line[start] == '"') {
    // Everything up to the closing quote, unchanged.
    CHECK_PROPERTY(line.substr(start + 1, text.size()) == text, line);
    CHECK_PROPERTY(text.find('"') == std::string::npos, line);
    const std::size_t close = start + 1 + text.size();
    CHECK_PROPERTY(close == line.size() || line[close] == '"', line);
    CHECK_PROPERTY(sep == skip_blanks(line, close + (close < line.size())), line);
  } else {
    // Up to the comma, without trailing spaces; the comma is the separator.
    CHECK_PROPERTY(line.substr(start, text.size()) == text, line);
    CHECK_PROPERTY(text.find(',') == std::string::npos, line);
    CHECK_PROPERTY(text.empty() || text.back() != ' ', line);
    CHECK_PROPERTY(sep == line.size() || line[sep] == ',', line);
    const std::string_view between = line.substr(start + text.size(), sep - start - text.size());
    CHECK_PROPERTY(between.find_first_not_of(' ') == std::string_view::npos, line);
  }
}

}  // namespace
}  // namespace teinvox

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  teinvox::check_integer(line);
  teinvox::check_text(line);
  return 0;
}
