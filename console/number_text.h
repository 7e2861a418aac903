// Number text: the exact characters of a printed 16-bit integer or
// single-precision real (sign character first, no trailing blank).
#pragma once

#include <cstdint>
#include <string_view>

namespace teinvox {

struct NumberText {
  char bytes[14] = {};
  std::uint8_t size = 0;
  std::string_view view() const { return {bytes, size}; }
};

NumberText format_integer(std::int16_t value);
NumberText format_single(float value);

}  // namespace teinvox
