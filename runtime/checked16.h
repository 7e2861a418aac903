// The wizard's 16-bit signed integer arithmetic: every operation is checked
// and an overflow raises run-time error 6 instead of wrapping.
#pragma once

#include <cstdint>

namespace teinvox {

struct Runtime;

std::int16_t add16(Runtime& rt, std::int16_t a, std::int16_t b);
std::int16_t sub16(Runtime& rt, std::int16_t a, std::int16_t b);
std::int16_t mul16(Runtime& rt, std::int16_t a, std::int16_t b);
// Integer division; a zero divisor or a quotient outside 16 bits raises 11.
std::int16_t div16(Runtime& rt, std::int16_t a, std::int16_t b);
// A real turned into a 16-bit integer (rounded half to even); 6 when it
// cannot hold it.
std::int16_t to_int16(Runtime& rt, double value);

}  // namespace teinvox
