// Short runs of bytes handled a word (8 bytes) or, with SSE2, a block (16
// bytes) at a time: the program's one place for such speed tricks.
//
// The texts this program moves are short (a prompt, an answer, a print item
// of a few to a few dozen bytes), so a call of memcpy or a loop of one byte
// at a time costs more than the bytes themselves. Each function here covers n
// bytes with two loads that may overlap (the first and the last 4, 8 or 16
// bytes), or a loop of such loads for longer runs, and never reads or writes
// outside the n bytes. Loads and stores go through memcpy, which the compiler
// turns into single moves, or SSE2's unaligned loads and stores: no
// alignment is needed and no aliasing rule is broken. A byte "below Limit" is tested on a whole word at once: subtracting
// Limit from each byte sets the byte's top bit when it was below Limit, and
// masking with ~w drops the bytes whose top bit was already set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The compiler hints of the paths that use these copies. A function inlined
// wherever it is called, and a loop of at most n passes unrolled: so that
// what the caller knows of each item (a text or a number, the text's length)
// reaches the copies here. A function never inlined: the rarer way of a
// short function, kept out of the callers the short one is inlined into.
#define TEINVOX_ALWAYS_INLINE [[gnu::always_inline]] inline
#define TEINVOX_NEVER_INLINE [[gnu::noinline]]
#define TEINVOX_PRAGMA(text) _Pragma(#text)
#define TEINVOX_UNROLL(n) TEINVOX_PRAGMA(GCC unroll n)

namespace teinvox::fast_bytes {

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

// Whether some byte of the text is below Limit; exact.
template <unsigned Limit>
TEINVOX_ALWAYS_INLINE bool has_byte_below(std::string_view bytes) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (has_byte_below<Limit>(load8(p + i))) return true;
    return has_byte_below<Limit>(load8(p + n - 8));
  }
  if (n >= 4) return has_byte_below<Limit>(load4(p) | std::uint64_t{load4(p + n - 4)} << 32);
  const auto below = [](char c) { return static_cast<unsigned char>(c) < Limit; };
  return n > 0 && (below(p[0]) || below(p[n / 2]) || below(p[n - 1]));
}

// Copies the bytes to `to`: a few moves for up to 16 bytes, memcpy for more.
inline void copy_bytes(char* to, std::string_view bytes) {
  const char* from = bytes.data();
  const std::size_t n = bytes.size();
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    const std::uint64_t head = load8(from), tail = load8(from + n - 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    const std::uint32_t head = load4(from), tail = load4(from + n - 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Copies n bytes and says whether none of them is below 0x20 (a control
// byte). It stops at the first block or word that holds one, so the copy is
// then partial: the caller writes over it. The early way out also keeps the
// compiler from setting up vector code of its own for copies this short.
inline bool copy_printable(std::uint8_t* to, const char* from, std::size_t n) {
  const auto printable = [](std::uint64_t w) { return !has_byte_below<0x20>(w); };
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i floor = _mm_set1_epi8(0x20);
    // A bit for each of the sixteen bytes that is 0x20 or above.
    auto block = [&](std::size_t at) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), b);
      return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(b, floor), b));
    };
    std::size_t i = 0;
    for (; i + 32 < n; i += 16)
      if (block(i) != 0xFFFF) return false;
    return (block(i) & block(n - 16)) == 0xFFFF;  // the last 17 to 32 bytes
  }
#else
  if (n >= 16) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      const std::uint64_t w = load8(from + i);
      std::memcpy(to + i, &w, 8);
      if (!printable(w)) return false;
    }
    const std::uint64_t w = load8(from + n - 8);
    std::memcpy(to + n - 8, &w, 8);
    return printable(w);
  }
#endif
  if (n >= 8) {
    const std::uint64_t a = load8(from), b = load8(from + n - 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
    return printable(a) && printable(b);
  }
  if (n >= 4) {
    const std::uint32_t a = load4(from), b = load4(from + n - 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
    return printable(a | std::uint64_t{b} << 32);
  }
  if (n == 0) return true;
  // 1 to 3 bytes: the first, the middle and the last (some the same byte).
  const std::uint32_t a = static_cast<std::uint8_t>(from[0]), b = static_cast<std::uint8_t>(from[n / 2]),
                      c = static_cast<std::uint8_t>(from[n - 1]);
  to[0] = static_cast<std::uint8_t>(a);
  to[n / 2] = static_cast<std::uint8_t>(b);
  to[n - 1] = static_cast<std::uint8_t>(c);
  return (((a - 0x20u) | (b - 0x20u) | (c - 0x20u)) >> 31) == 0;  // a byte below 0x20 wraps round
}

// Copies the texts text_of(0) .. text_of(count - 1) one after another to
// `to`, then CR LF, when they and the line end fit in room and no byte of
// them is below 0x20; returns the bytes written, or 0 when not (what was
// copied meanwhile is to be written over). Always inlined, its loop
// unrolled: where the caller's texts are known, each one's length is known
// where it is copied, and the copy is a move or two.
template <typename Texts>
TEINVOX_ALWAYS_INLINE std::size_t copy_printable_line(std::uint8_t* to, std::size_t room, std::size_t count,
                                                      const Texts& text_of) {
  std::size_t at = 0;
  TEINVOX_UNROLL(8)
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view text = text_of(i);
    const std::size_t n = text.size();
    if (at + n + 2 > room || !copy_printable(to + at, text.data(), n)) [[unlikely]]
      return 0;
    at += n;
  }
  if (count == 0 && room < 2) return 0;  // where count is known, no test is left
  to[at] = 0x0D;
  to[at + 1] = 0x0A;
  return at + 2;
}

}  // namespace teinvox::fast_bytes
