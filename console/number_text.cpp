#include "console/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace teinvox {

namespace {

// Appends bytes to a NumberText; the longest text (13 bytes) always fits.
struct TextBuilder {
  NumberText text;
  void put(char c) { text.bytes[text.size++] = c; }
  void put(const char* first, int count) {
    for (int i = 0; i < count; ++i) put(first[i]);
  }
};

// A single's decimal form: up to 7 significant digits (no trailing zero)
// and the point position, value = 0.d1...dn * 10^point.
struct DecimalForm {
  char digits[7];
  int count;
  int point;
};

// The magnitude rounded to 16 significant digits (exactly, from the exact
// value), then to 7 by the eighth digit with carry.
// A magnitude below 2^24 with at most ten binary places is an exact decimal
// of at most 7 + 10 digits; when it has at most 7 significant digits no
// rounding applies and its digits are the form (the wizard's bounds and
// steps are such values). False when the general path must decide.
bool exact_short_form(float magnitude, DecimalForm& form) {
  constexpr int kMaxPlaces = 10;
  static constexpr std::uint64_t kFive[kMaxPlaces + 1] = {1,      5,       25,       125,       625,      3125,
                                                          15625,  78125,   390625,   1953125,   9765625};
  if (!(magnitude < 16777216.0f)) return false;
  double scaled = magnitude;  // exact, and so is each doubling below
  int places = 0;
  auto whole = static_cast<std::uint64_t>(scaled);
  while (static_cast<double>(whole) != scaled) {
    if (++places > kMaxPlaces) return false;
    scaled *= 2.0;
    whole = static_cast<std::uint64_t>(scaled);
  }
  // magnitude = whole / 2^places = whole * 5^places / 10^places.
  std::uint64_t n = whole * kFive[places];
  char digits[20];
  int length = 0;
  for (; n > 0; n /= 10) digits[length++] = static_cast<char>('0' + n % 10);  // reversed
  int first = 0;  // the last significant digit, reversed order
  while (first < length && digits[first] == '0') ++first;
  const int count = length - first;
  if (count > 7) return false;
  for (int i = 0; i < count; ++i) form.digits[i] = digits[length - 1 - i];
  form.count = count;
  form.point = length - places;
  return true;
}

DecimalForm decimal_form(float magnitude) {
  DecimalForm exact{};
  if (exact_short_form(magnitude, exact)) return exact;
  // A float is exact as a double; to_chars rounds it correctly.
  // Scientific with precision 15 gives "d.ddddddddddddddde[+-]x...".
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, static_cast<double>(magnitude),
                                    std::chars_format::scientific, 15);
  char sixteen[16];
  sixteen[0] = buf[0];
  for (int i = 1; i < 16; ++i) sixteen[i] = buf[i + 1];  // skip the point
  const char* exp_text = buf + 18;                      // after "e"
  int exponent = 0;
  bool exp_negative = false;
  if (*exp_text == '-' || *exp_text == '+') exp_negative = (*exp_text++ == '-');
  std::from_chars(exp_text, result.ptr, exponent);
  if (exp_negative) exponent = -exponent;

  DecimalForm form{};
  form.point = exponent + 1;
  for (int i = 0; i < 7; ++i) form.digits[i] = sixteen[i];
  if (sixteen[7] >= '5') {
    int i = 6;
    while (i >= 0 && form.digits[i] == '9') form.digits[i--] = '0';
    if (i >= 0) {
      ++form.digits[i];
    } else {
      form.digits[0] = '1';
      for (int j = 1; j < 7; ++j) form.digits[j] = '0';
      ++form.point;
    }
  }
  form.count = 7;
  while (form.count > 1 && form.digits[form.count - 1] == '0') --form.count;
  return form;
}

}  // namespace

NumberText format_integer(std::int16_t value) {
  NumberText text;
  text.bytes[0] = value < 0 ? '-' : ' ';
  unsigned magnitude = static_cast<unsigned>(std::abs(static_cast<int>(value)));
  // The digits, written from the last one back (a prompt prints one of
  // these for each answer).
  const int count = magnitude >= 10000 ? 5 : magnitude >= 1000 ? 4 : magnitude >= 100 ? 3 : magnitude >= 10 ? 2 : 1;
  for (int i = count; i >= 1; --i, magnitude /= 10) text.bytes[i] = static_cast<char>('0' + magnitude % 10);
  text.size = static_cast<std::uint8_t>(count + 1);
  return text;
}

NumberText format_single(float value) {
  TextBuilder out;
  if (value == 0.0f) {  // either sign
    out.put(' ');
    out.put('0');
    return out.text;
  }
  out.put(std::signbit(value) ? '-' : ' ');
  const float magnitude = std::fabs(value);
  const DecimalForm form = decimal_form(magnitude);
  const int n = form.count;
  const int p = form.point;

  if (p <= 7 && n - p <= 7) {
    if (p <= 0) {
      out.put('.');
      for (int i = 0; i < -p; ++i) out.put('0');
      out.put(form.digits, n);
    } else if (p < n) {
      out.put(form.digits, p);
      out.put('.');
      out.put(form.digits + p, n - p);
    } else {
      out.put(form.digits, n);
      for (int i = 0; i < p - n; ++i) out.put('0');
    }
    return out.text;
  }

  out.put(form.digits[0]);
  if (n > 1) {
    out.put('.');
    out.put(form.digits + 1, n - 1);
  }
  const int exponent = p - 1;
  const int exp_magnitude = exponent < 0 ? -exponent : exponent;
  out.put('E');
  out.put(exponent < 0 ? '-' : '+');
  out.put(static_cast<char>('0' + exp_magnitude / 10));
  out.put(static_cast<char>('0' + exp_magnitude % 10));
  return out.text;
}

std::string_view SingleTextCache::add(std::uint32_t bits, float value, Spare& spare) {
  const NumberText t = format_single(value);
  char* bytes = spare.bytes;
  if (used_ < kSlots / 4 * 3) {
    if (!slots_) slots_ = std::make_unique_for_overwrite<Entry[]>(kSlots);
    std::uint32_t i = first_slot(bits);
    while (used(i)) i = (i + 1) & (kSlots - 1);
    Entry& slot = slots_[i];
    slot.bits = bits;
    slot.size = t.size;
    used_slots_[i / 64] |= std::uint64_t{1} << (i % 64);
    ++used_;
    bytes = slot.bytes;
  }
  for (std::uint8_t i = 0; i < t.size; ++i) bytes[i] = t.bytes[i];
  bytes[t.size] = ' ';
  return {bytes, t.size + 1u};
}

}  // namespace teinvox
