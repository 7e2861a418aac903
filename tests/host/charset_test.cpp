#include "host/charset.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_host.h"

namespace teinvox {
namespace {

using testing::hex;

TEST(TerminalCharset, Utf8NeedsNoConversion) {
  for (const char* name : {"UTF-8", "utf8", "UTF8", ""}) EXPECT_EQ(TerminalCharset::open(name), nullptr) << name;
  EXPECT_EQ(TerminalCharset::open("NO-SUCH-SET-XYZ"), nullptr);
}

TEST(TerminalCharset, GlyphsInTheSetOrAQuestionMark) {
  struct Case {
    const char* set;
    std::uint8_t cp850;
    std::string want;
  } cases[] = {
      {"ISO-8859-1", 'a', "a"},
      {"ISO-8859-1", 0x82, "\xE9"},   // é
      {"ISO-8859-1", 0xF8, "\xB0"},   // °
      {"ISO-8859-1", 0x88, "\xEA"},   // ê
      {"ISO-8859-1", 0xC9, "?"},      // ╔: no box drawing in Latin-1
      {"ISO-8859-1", 0x01, "?"},      // ☺
      {"ISO-8859-15", 0xCF, "?"},     // ¤ gave its place to €
      {"ISO-8859-15", 0x85, "\xE0"},  // à
      {"KOI8-R", 0xC9, "\xA5"},       // ╔ in KOI8-R's box drawing
      {"KOI8-R", 0x82, "?"},
  };
  for (const Case& c : cases) {
    auto set = TerminalCharset::open(c.set);
    ASSERT_NE(set, nullptr) << c.set;
    EXPECT_EQ(hex(set->cell(c.cp850)), hex(c.want)) << c.set << " " << int(c.cp850);
  }
}

TEST(TerminalCharset, TextBothWays) {
  auto latin1 = TerminalCharset::open("ISO-8859-1");
  ASSERT_NE(latin1, nullptr);
  EXPECT_EQ(hex(latin1->from_utf8("80\u00D724 \u20AC d\u00E9j\u00E0")), hex("80\xD7" "24 ? d\xE9j\xE0"));
  EXPECT_EQ(latin1->to_utf8("d\xE9j\xE0"), "d\u00E9j\u00E0");
  auto koi8 = TerminalCharset::open("KOI8-R");
  ASSERT_NE(koi8, nullptr);
  EXPECT_EQ(koi8->from_utf8("\u00E9t\u00E9"), "?t?");
}

TEST(TerminalCharset, TypedBytesBecomeUtf8ForTheDecoder) {
  // Latin-1 bytes are characters each; in EUC-JP a character cut between two
  // reads waits for its second byte; a byte that is no character becomes
  // 0xFF, which the key decoder refuses with the bell.
  auto latin1 = TerminalCharset::open("ISO-8859-1");
  ASSERT_NE(latin1, nullptr);
  std::string out;
  latin1->typed_to_utf8("\xE9\x1b[A", out);
  EXPECT_EQ(hex(out), hex("\u00E9\x1b[A"));

  auto euc = TerminalCharset::open("EUC-JP");
  ASSERT_NE(euc, nullptr);
  out.clear();
  euc->typed_to_utf8("a\xA4", out);
  EXPECT_EQ(hex(out), hex("a"));
  euc->typed_to_utf8("\xA2" "b", out);  // あ completed
  EXPECT_EQ(hex(out), hex("a\u3042b"));
  out.clear();
  euc->typed_to_utf8("\xFF" "c", out);
  EXPECT_EQ(hex(out), hex("\xFF" "c"));
}

}  // namespace
}  // namespace teinvox
