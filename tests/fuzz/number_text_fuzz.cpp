// Number texts of arbitrary bit patterns. Input: records of 6 bytes, the
// first 4 a single's bits (non-finite patterns skipped), the last 2 a 16-bit
// integer's. Each text is well formed (sign character, digits, point and
// exponent placed as the forms say, within the widths), and read back by the
// answer conversion it gives the integer, or the single to within half a unit
// of its seventh digit.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/convert.h"
#include "console/number_text.h"
#include "fuzz/fuzz_check.h"

namespace teinvox {
namespace {

bool all_digits(std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; }

void check_integer(std::int16_t value) {
  const NumberText nt = format_integer(value);
  const std::string_view t = nt.view();
  CHECK_PROPERTY(t.size() >= 2 && t.size() <= 6, t);
  CHECK_PROPERTY(t[0] == (value < 0 ? '-' : ' '), t);
  const std::string_view digits = t.substr(1);
  CHECK_PROPERTY(all_digits(digits) && (digits[0] != '0' || digits == "0"), t);
  const ConversionResult back = convert_answer_code(t, 0, AnswerKind::kInteger);
  CHECK_PROPERTY(
      back.error == ErrorCode::kNone && back.answer.integer == value && back.answer.separator == t.size(), t);
}

void check_single(float value) {
  const NumberText nt = format_single(value);
  const std::string_view t = nt.view();
  CHECK_PROPERTY(t.size() >= 2 && t.size() <= 13, t);
  CHECK_PROPERTY(t[0] == (value < 0 ? '-' : ' '), t);  // a negative zero shows no sign
  const std::string_view body = t.substr(1);
  if (value == 0) {
    CHECK_PROPERTY(body == "0", t);
    return;
  }

  // The decimal form behind the text: n significant digits, point position p
  // (value = 0.d1...dn * 10^p).
  int n = 0, p = 0;
  if (const std::size_t e = body.find('E'); e != std::string_view::npos) {
    const std::string_view mantissa = body.substr(0, e), exponent = body.substr(e + 1);
    CHECK_PROPERTY(
        exponent.size() == 3 && (exponent[0] == '+' || exponent[0] == '-') && all_digits(exponent.substr(1)),
        t);
    std::string digits(mantissa.substr(0, 1));
    if (mantissa.size() > 1) {
      CHECK_PROPERTY(mantissa[1] == '.' && mantissa.size() > 2, t);
      digits += mantissa.substr(2);
    }
    CHECK_PROPERTY(all_digits(digits) && digits[0] != '0' && digits.back() != '0', t);
    n = static_cast<int>(digits.size());
    const int x = (exponent[1] - '0') * 10 + (exponent[2] - '0');
    p = (exponent[0] == '-' ? -x : x) + 1;
    // The exponent form only where the fixed form does not serve.
    CHECK_PROPERTY(!(p <= 7 && n - p <= 7), t);
  } else {
    const std::size_t point = body.find('.');
    const std::string_view whole = body.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? "" : body.substr(point + 1);
    CHECK_PROPERTY(all_digits(whole) && all_digits(fraction), t);
    CHECK_PROPERTY(whole.empty() || whole[0] != '0', t);  // no leading zero, none before the point
    if (point != std::string_view::npos) CHECK_PROPERTY(!fraction.empty() && fraction.back() != '0', t);
    std::string digits = std::string(whole) + std::string(fraction);
    const std::size_t first = digits.find_first_not_of('0');
    CHECK_PROPERTY(first != std::string::npos, t);
    p = whole.empty() ? -static_cast<int>(first) : static_cast<int>(whole.size());
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    n = static_cast<int>(digits.size());
    CHECK_PROPERTY(p <= 7 && n - p <= 7, t);
  }
  CHECK_PROPERTY(n >= 1 && n <= 7, t);

  const NumberScan back = scan_number(t, 0, 10);
  CHECK_PROPERTY(back.end == t.size() && !back.out_of_range, t);
  // A tie (8.0234375 gives 8.023438) lies half a unit away; the text read
  // back as a double is off by its own rounding.
  const long double half_unit = 0.5L * std::pow(10.0L, p - 7);
  const long double slack = std::fabs(value) * 4 * DBL_EPSILON;
  CHECK_PROPERTY(std::fabs(static_cast<long double>(back.value) - value) <= half_unit + slack, t);
}

}  // namespace
}  // namespace teinvox

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at < size; at += 6) {
    std::uint8_t record[6] = {};
    std::memcpy(record, data + at, std::min<std::size_t>(6, size - at));
    float single;
    std::memcpy(&single, record, 4);
    std::int16_t integer;
    std::memcpy(&integer, record + 4, 2);
    if (std::isfinite(single)) teinvox::check_single(single);
    teinvox::check_integer(integer);
  }
  return 0;
}
