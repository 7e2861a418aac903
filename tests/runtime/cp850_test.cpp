#include "runtime/cp850.h"

#include <gtest/gtest.h>

#include "tests/support/fake_host.h"

namespace teinvox::cp850 {
namespace {

using teinvox::testing::hex;

struct GlyphCase {
  std::uint8_t byte;
  const char* utf8;
};

// The bytes of the wizard's French texts, the pictures and a few box
// characters, with the UTF-8 the terminal must receive.
const GlyphCase kGlyphs[] = {
    {0x82, "\xC3\xA9"},      // é
    {0xF8, "\xC2\xB0"},      // °
    {0x85, "\xC3\xA0"},      // à
    {0x8A, "\xC3\xA8"},      // è
    {0x88, "\xC3\xAA"},      // ê
    {0x87, "\xC3\xA7"},      // ç
    {0x96, "\xC3\xBB"},      // û
    {0x93, "\xC3\xB4"},      // ô
    {0x8C, "\xC3\xAE"},      // î
    {0x8B, "\xC3\xAF"},      // ï
    {0x83, "\xC3\xA2"},      // â
    {0x90, "\xC3\x89"},      // É
    {0xFD, "\xC2\xB2"},      // ²
    {0x9F, "\xC6\x92"},      // ƒ
    {0xD5, "\xC4\xB1"},      // ı
    {0xB3, "\xE2\x94\x82"},  // │
    {0xC9, "\xE2\x95\x94"},  // ╔
    {0xDB, "\xE2\x96\x88"},  // █
    {0xF2, "\xE2\x80\x97"},  // ‗
    {0xFE, "\xE2\x96\xA0"},  // ■
    {0x01, "\xE2\x98\xBA"},  // ☺
    {0x07, "\xE2\x80\xA2"},  // •
    {0x0D, "\xE2\x99\xAA"},  // ♪
    {0x14, "\xC2\xB6"},      // ¶
    {0x1B, "\xE2\x86\x90"},  // ←
    {0x1F, "\xE2\x96\xBC"},  // ▼
    {0x7F, "\xE2\x8C\x82"},  // ⌂
    {'A', "A"},
    {' ', " "},
    {0x00, " "},
    {0xFF, " "},  // no-break space, drawn as a blank
    {0xF0, "-"},  // soft hyphen, drawn with a width
};

TEST(Cp850, CellsCarryTheirGlyphs) {
  for (const auto& c : kGlyphs) {
    EXPECT_EQ(hex(cell_utf8(c.byte)), hex(c.utf8)) << "byte " << hex(std::string(1, char(c.byte)));
  }
}

TEST(Cp850, EveryByteIsOneNonEmptyGlyph) {
  for (int b = 0; b < 256; ++b) {
    auto s = cell_utf8(static_cast<std::uint8_t>(b));
    ASSERT_FALSE(s.empty()) << b;
    // A well-formed single code point: lead byte then its continuations.
    unsigned char lead = s[0];
    std::size_t want = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    EXPECT_EQ(s.size(), want) << b;
    EXPECT_GE(cp850::glyph(static_cast<std::uint8_t>(b)), 0x20u) << b;  // never a control
  }
}

TEST(Cp850, TypedCharactersComeBackAsTheirByte) {
  // Every byte round-trips through its glyph, but for the blank of 0x00 and
  // the two pictures (0x14 ¶, 0x15 §) that the code page also has as letters.
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    auto back = from_unicode(glyph(byte));
    ASSERT_TRUE(back.has_value()) << b;
    std::uint8_t want = b == 0x00 ? 0x20 : b == 0x14 ? 0xF4 : b == 0x15 ? 0xF5 : byte;
    EXPECT_EQ(*back, want) << b;
  }
}

TEST(Cp850, CharactersTheCodePageLacksAreRefused) {
  for (char32_t cp : {0x20ACu /* € */, 0x0153u /* œ */, 0x0080u /* a C1 control */, 0x4E2Du, 0x1F600u}) {
    EXPECT_FALSE(from_unicode(cp).has_value()) << std::hex << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(from_unicode(U'é'), 0x82);
  EXPECT_EQ(from_unicode(U'°'), 0xF8);
  EXPECT_EQ(from_unicode(U'\u00A0'), 0xFF);
}

TEST(Cp850, Utf8OfEveryLength) {
  const std::pair<char32_t, const char*> cases[] = {
      {0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x2302, "\xE2\x8C\x82"}, {0x1F600, "\xF0\x9F\x98\x80"}};
  for (auto [cp, want] : cases) {
    std::string s;
    append_utf8(s, cp);
    EXPECT_EQ(hex(s), hex(want));
  }
}

TEST(Cp850, FileNamesSpeltOnTheHostAndBack) {
  // Every byte 0x80-0xFF goes to UTF-8 and comes back; ASCII stays.
  std::string all = "A.b ";
  for (int b = 0x80; b < 0x100; ++b) all += static_cast<char>(b);
  EXPECT_EQ(hex(name_from_utf8(name_to_utf8(all)).value_or("?")), hex(all));
  EXPECT_EQ(hex(name_to_utf8("D\x82GRAD\x82.BAS")), hex("D\xC3\xA9GRAD\xC3\xA9.BAS"));
  // Host names without a code page 850 form: invalid or overlong UTF-8, a
  // character the code page lacks, a picture character of a control byte.
  for (const char* host : {"\xC3", "\xE9t\xE9", "\xC0\xA9", "\xE2\x82\xAC", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                           "\xE2\x98\xBA"}) {
    EXPECT_FALSE(name_from_utf8(host).has_value()) << hex(host);
  }
}

}  // namespace
}  // namespace teinvox::cp850
