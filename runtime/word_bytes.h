// Short runs of bytes looked at a word at a time: loads that need no
// alignment, and whether a word holds a byte below a limit.
#pragma once

#include <cstdint>
#include <cstring>

namespace teinvox::word_bytes {

inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline std::uint32_t load4(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether some byte of w is below Limit; exact for limits up to 0x80.
template <unsigned Limit>
constexpr bool has_byte_below(std::uint64_t w) {
  static_assert(Limit >= 1 && Limit <= 0x80);
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  return ((w - Limit * kOnes) & ~w & 0x80 * kOnes) != 0;
}

}  // namespace teinvox::word_bytes
