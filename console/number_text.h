// Number text: the exact characters of a printed 16-bit integer or
// single-precision real (sign character first, no trailing blank).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace teinvox {

struct NumberText {
  // 16 bytes in all, so that a returned text travels in two registers
  // rather than being put together a byte at a time.
  char bytes[15] = {};
  std::uint8_t size = 0;
  std::string_view view() const { return {bytes, size}; }
};

NumberText format_integer(std::int16_t value);
NumberText format_single(float value);

namespace number_text_detail {

// The item texts of the whole numbers 0 to 1023 (" 0 " to " 1023 "), made
// at compile time: the palette indices that the generated program prints.
inline constexpr std::uint32_t kSmallWholes = 1024;
struct SmallWholeText {
  char bytes[7];
  std::uint8_t size;
};
inline constexpr auto kSmallWholeTexts = [] {
  std::array<SmallWholeText, kSmallWholes> table{};
  for (std::uint32_t v = 0; v < kSmallWholes; ++v) {
    SmallWholeText& t = table[v];
    char digits[4] = {};
    int length = 0;
    std::uint32_t n = v;
    do {
      digits[length++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    t.bytes[t.size++] = ' ';
    while (length > 0) t.bytes[t.size++] = digits[--length];
    t.bytes[t.size++] = ' ';
  }
  return table;
}();

}  // namespace number_text_detail

// The texts of the singles one run prints, each worked out once: the
// generated program prints the same few hundred values thousands of times.
// The whole numbers 0 to 1023 (and -0) come from a table made beforehand;
// other values are told apart by their bits. Once the cache's table is three
// quarters full, further values are worked out each time instead.
class SingleTextCache {
 public:
  NumberText text(float value) {
    const std::string_view t = item_text(value);
    NumberText n;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) n.bytes[i] = t[i];
    n.size = static_cast<std::uint8_t>(t.size() - 1);
    return n;
  }
  // Room for one item text that the full table has no room for.
  struct Spare {
    char bytes[15];
  };
  // The value as a print item shows it: its text and one blank. The view
  // lives as long as the cache, or (a value the full table has no room for)
  // as long as spare, which then holds it.
  std::string_view item_text(float value, Spare& spare) {
    using namespace number_text_detail;
    if (value >= 0.0f && value < static_cast<float>(kSmallWholes)) {  // -0 too; not a NaN
      const auto whole = static_cast<std::uint32_t>(value);
      if (static_cast<float>(whole) == value) return {kSmallWholeTexts[whole].bytes, kSmallWholeTexts[whole].size};
    }
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if (const Entry* e = find(bits)) return {e->bytes, e->size + 1u};
    return add(bits, value, spare);
  }
  // The same; a value the full table has no room for lives until the next
  // such value.
  std::string_view item_text(float value) { return item_text(value, spare_); }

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
  // Fibonacci hashing spreads the close bit patterns of nearby values.
  static std::uint32_t first_slot(std::uint32_t bits) { return (bits * 2654435769u) >> (32 - kSlotBits); }
  bool used(std::uint32_t i) const { return (used_slots_[i / 64] >> (i % 64)) & 1u; }
  // The value's entry, or null when the table does not hold it. The probe
  // ends: the table is never more than three quarters full.
  const Entry* find(std::uint32_t bits) const {
    for (std::uint32_t i = first_slot(bits); used(i); i = (i + 1) & (kSlots - 1))
      if (slots_[i].bits == bits) return &slots_[i];
    return nullptr;
  }
  // Works the text out, keeping it in the table while it has room.
  std::string_view add(std::uint32_t bits, float value, Spare& spare);
  // Made at the first value and left unset: a slot is read only once its
  // bit in used_slots_ says it holds a value.
  std::unique_ptr<Entry[]> slots_;
  std::uint64_t used_slots_[kSlots / 64] = {};
  std::uint32_t used_ = 0;
  Spare spare_{};
};

}  // namespace teinvox
