// Checked 16-bit arithmetic: results that do not fit raise error 6, division
// faults error 11, as the traps of the original machine did.
#include "runtime/checked16.h"

#include <cmath>

#include "runtime/run_state.h"

namespace teinvox {
namespace {

std::int16_t fit(Runtime& rt, std::int32_t v) {
  if (v < INT16_MIN || v > INT16_MAX) raise_error(rt, ErrorCode::kOverflow);
  return static_cast<std::int16_t>(v);
}

}  // namespace

std::int16_t add16(Runtime& rt, std::int16_t a, std::int16_t b) {
  return fit(rt, std::int32_t{a} + b);
}

std::int16_t sub16(Runtime& rt, std::int16_t a, std::int16_t b) {
  return fit(rt, std::int32_t{a} - b);
}

std::int16_t mul16(Runtime& rt, std::int16_t a, std::int16_t b) {
  return fit(rt, std::int32_t{a} * b);
}

std::int16_t div16(Runtime& rt, std::int16_t a, std::int16_t b) {
  // Truncates toward zero; -32768 / -1 does not fit and traps like a zero divisor.
  if (b == 0 || (a == INT16_MIN && b == -1)) raise_error(rt, ErrorCode::kDivisionByZero);
  return static_cast<std::int16_t>(a / b);
}

std::int16_t to_int16(Runtime& rt, double value) {
  if (!std::isfinite(value)) raise_error(rt, ErrorCode::kOverflow);
  // Round half to even without depending on the current rounding mode.
  double r = std::floor(value);
  const double frac = value - r;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  if (r < INT16_MIN || r > INT16_MAX) raise_error(rt, ErrorCode::kOverflow);
  return static_cast<std::int16_t>(r);
}

}  // namespace teinvox
