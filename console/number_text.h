// Number text: the exact characters of a printed 16-bit integer or
// single-precision real (sign character first, no trailing blank).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace teinvox {

struct NumberText {
  char bytes[14] = {};
  std::uint8_t size = 0;
  std::string_view view() const { return {bytes, size}; }
};

NumberText format_integer(std::int16_t value);
NumberText format_single(float value);

// The texts of the singles one run prints, each worked out once: the
// generated program prints the same few hundred values thousands of times.
// Values are told apart by their bits (0 and -0 are two entries of the same
// text). Once the table is three quarters full, further values are worked
// out each time instead.
class SingleTextCache {
 public:
  const NumberText& text(float value);
  // The value as a print item shows it: its text and one blank.
  std::string_view item_text(float value) {
    const NumberText& t = text(value);
    return {t.bytes, t.size + 1u};
  }

 private:
  static constexpr std::uint32_t kSlotBits = 10;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;
  struct Slot {
    std::uint32_t bits = 0;
    bool used = false;
    NumberText text;
  };
  std::unique_ptr<Slot[]> slots_;  // made at the first value
  std::uint32_t used_ = 0;
  NumberText uncached_;
};

}  // namespace teinvox
