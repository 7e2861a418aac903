/*
 * Converts between code page 850 bytes and Unicode, for screen cells and for names. Two tables
 * give the code point of a byte, and the way back searches them. Cells show control bytes as
 * pictures, while names pass bytes below 0x80 through unchanged, so the two uses need separate
 * functions. Names are decoded strictly: one character that does not fit refuses the whole name.
 */
#include "runtime/cp850.h"

#include <array>

namespace teinvox::cp850 {
namespace {

// 0x01-0x1F: the pictures the PC character set shows for the control bytes.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHouse = 0x2302;  // 0x7F

// Indexed by the byte less 0x80, so the order of the entries is the mapping.
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// UTF-8 of one cell, without a terminating zero; `size` tells its length. The tables stay below
// 0x10000, so three bytes are the most used.
struct CellText {
  char bytes[4];
  std::uint8_t size;
};

std::array<CellText, 256> make_cell_texts() {
  std::array<CellText, 256> t{};
  for (int b = 0; b < 256; ++b) {
    std::string s;
    // 0xF0 is the soft hyphen and 0xFF the no-break space. A terminal may give the first no column
    // at all, which would shift the rest of the row, so both are sent as their plain ASCII forms.
    if (b == 0xF0) {
      s = "-";
    } else if (b == 0xFF) {
      s = " ";
    } else {
      append_utf8(s, glyph(static_cast<std::uint8_t>(b)));
    }
    for (std::size_t i = 0; i < s.size(); ++i) t[b].bytes[i] = s[i];
    t[b].size = static_cast<std::uint8_t>(s.size());
  }
  return t;
}

}  // namespace

// Byte 0 comes out as a space, and 0x7F as a picture instead of the ASCII delete.
char32_t glyph(std::uint8_t b) {
  if (b < 0x20) return kLow[b];
  if (b < 0x7F) return b;
  if (b == 0x7F) return kHouse;
  return kHigh[b - 0x80];
}

std::string_view cell_utf8(std::uint8_t b) {
  // Built on the first call and kept until the program ends, so the views returned stay valid.
  static const std::array<CellText, 256> texts = make_cell_texts();
  return {texts[b].bytes, texts[b].size};
}

std::optional<std::uint8_t> from_unicode(char32_t cp) {
  // ASCII is returned as it is, control characters included, before the tables are searched.
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  // A typed character is rare enough for a plain search of the 160 glyphs.
  for (int b = 0x80; b < 0x100; ++b)
    if (kHigh[b - 0x80] == cp) return static_cast<std::uint8_t>(b);
  // The upper half is searched first because U+00B6 and U+00A7 are in both tables: they give 0xF4
  // and 0xF5, not 0x14 and 0x15. Entry 0 is skipped, being only a space.
  for (int b = 1; b < 0x20; ++b)
    if (kLow[b] == cp) return static_cast<std::uint8_t>(b);
  if (cp == kHouse) return 0x7F;
  return std::nullopt;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+2302 becomes E2 8C 82: the top 4 bits go into the lead byte, then 6 bits into each of the
    // two that follow.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string name_to_utf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      append_utf8(out, kHigh[b - 0x80]);
    }
  }
  return out;
}

std::optional<std::string> name_from_utf8(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out += utf8[i++];
      continue;
    }
    // Two- and three-byte forms hold every letter of the code page.
    const std::size_t len = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    // A stray continuation byte, a four-byte form or a character cut off by the end of the name is
    // refused.
    if (len == 0 || i + len > utf8.size()) return std::nullopt;
    char32_t cp = lead & (len == 2 ? 0x1F : 0x0F);
    for (std::size_t j = 1; j < len; ++j) {
      const auto cont = static_cast<std::uint8_t>(utf8[i + j]);
      if ((cont & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (cont & 0x3F);
    }
    // C1 81 would decode to 0x41, a second spelling of "A".
    if (cp < (len == 2 ? 0x80u : 0x800u)) return std::nullopt;  // overlong
    const std::optional<std::uint8_t> b = from_unicode(cp);
    // The pictures of control bytes and the house are refused: U+263A would give 0x01, which
    // name_to_utf8 writes as the bare control byte, so the name would not survive the way back.
    if (!b || *b < 0x80) return std::nullopt;
    out += static_cast<char>(*b);
    i += len;
  }
  return out;
}

}  // namespace teinvox::cp850
