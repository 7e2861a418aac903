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
  NumberText text(float value) {
    const Entry& e = entry(value);
    NumberText t;
    for (std::uint8_t i = 0; i < e.size; ++i) t.bytes[i] = e.bytes[i];
    t.size = e.size;
    return t;
  }
  // The value as a print item shows it: its text and one blank.
  std::string_view item_text(float value) {
    const Entry& e = entry(value);
    return {e.bytes, e.size + 1u};
  }

 private:
  static constexpr std::uint32_t kSlotBits = 10;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;
  // A value's text with a blank after it (a number text has at most 13
  // characters).
  struct Entry {
    std::uint32_t bits;
    std::uint8_t size;
    char bytes[15];
  };
  static Entry make_entry(std::uint32_t bits, float value);
  const Entry& entry(float value);
  // Made at the first value and left unset: a slot is read only once its
  // bit in used_slots_ says it holds a value.
  std::unique_ptr<Entry[]> slots_;
  std::uint64_t used_slots_[kSlots / 64] = {};
  std::uint32_t used_ = 0;
  Entry uncached_{};
};

}  // namespace teinvox
