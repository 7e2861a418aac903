// Code page 850 on a UTF-8 terminal: the glyph each byte shows, and the byte
// a typed character becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace teinvox::cp850 {

// The character byte b stands for: the pictures of 0x01-0x1F and 0x7F, the
// letters and box characters of 0x80-0xFF; 0x00 is a blank.
char32_t glyph(std::uint8_t b);

// UTF-8 bytes that draw byte b in exactly one terminal cell. Same as glyph(b)
// except the soft hyphen 0xF0, drawn as '-' since some terminals give it no
// width, and 0xFF, drawn as a plain blank.
std::string_view cell_utf8(std::uint8_t b);

// The byte of a typed character, or nothing when the code page lacks it.
// Characters below 0x80 are their own byte.
std::optional<std::uint8_t> from_unicode(char32_t cp);

// Bytes of the UTF-8 character that a lead byte starts (1 for a byte that
// starts none: it stands alone).
constexpr std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// A name's bytes as the host (UTF-8) spells them: ASCII stays, each byte
// 0x80-0xFF becomes its letter or sign.
std::string name_to_utf8(std::string_view bytes);
// A host (UTF-8) name in code page 850 bytes, or nothing when it is no valid
// UTF-8 or holds a character above 0x7F that the code page lacks.
std::optional<std::string> name_from_utf8(std::string_view utf8);

}  // namespace teinvox::cp850
