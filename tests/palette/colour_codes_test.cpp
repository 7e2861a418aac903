/*
 * Pins the table that turns codes 1 to 7 into a name and three lit or dark channels, and the two
 * text lines that list the names and digits. The first test covers the seven codes and the second
 * takes values on either side of them. The last two tie the digits line to the names line by
 * column, so a change in the wording of one needs the other moved with it.
 */
#include "palette/colour_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_host.h"

namespace teinvox {
namespace {

// The flags stand in the order red, blue, green, so {4, "jaune", true, false, true} means red and
// green lit.
struct CodeCase {
  std::int16_t code;
  const char* name;
  bool red, blue, green;
};

TEST(ColourCodes, NamesAndLitChannels) {
  const CodeCase cases[] = {
      {1, "rouge", true, false, false}, {2, "bleu", false, true, false},
      {3, "vert", false, false, true},  {4, "jaune", true, false, true},
      {5, "blanc", true, true, true},   {6, "noir", false, false, false},
      {7, "violet", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_TRUE(is_colour_code(c.code));
    EXPECT_EQ(colour_name(c.code), std::string_view(c.name));
    EXPECT_EQ(red_is_lit(c.code), c.red);
    EXPECT_EQ(blue_is_lit(c.code), c.blue);
    EXPECT_EQ(green_is_lit(c.code), c.green);
  }
  // A table of another size stops the test here, before the loop could index past its end.
  ASSERT_EQ(colour_codes().size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(colour_codes()[i].code, static_cast<int>(i) + 1);
}

TEST(ColourCodes, ValuesOutsideOneToSevenLightNothing) {
  // 0 and 8 are the nearest values outside the range; the two 16-bit extremes would expose
  // arithmetic on the code that wraps.
  for (std::int16_t code : {std::int16_t{0}, std::int16_t{8}, std::int16_t{-1},
                            std::int16_t{-32768}, std::int16_t{32767}}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(is_colour_code(code));
    EXPECT_TRUE(colour_name(code).empty());
    EXPECT_FALSE(red_is_lit(code) || blue_is_lit(code) || green_is_lit(code));
  }
}

TEST(ColourCodes, NamesLineIsExact) {
  EXPECT_EQ(colour_names_line(),
            "couleurs disponibles: rouge, bleu, vert, jaune, blanc, noir et violet");
}

// The digits line holds blanks and the seven digits in order, each under a
// letter of its own name (its exact bytes are checked on the dialogue's
// screen).
TEST(ColourCodes, EachDigitStandsUnderItsOwnName) {
  const std::string_view names = colour_names_line();
  const std::string_view digits = colour_digits_line();
  int seen = 0;
  for (std::size_t col = 0; col < digits.size(); ++col) {
    if (digits[col] == ' ') continue;
    ASSERT_EQ(digits[col], '1' + seen) << "column " << col + 1 << ": the digits in order, each once";
    const auto name = colour_name(static_cast<std::int16_t>(digits[col] - '0'));
    // The name occurs once after the "couleurs disponibles: " lead.
    const std::size_t at = names.find(name, 22);
    ASSERT_NE(at, std::string_view::npos);
    // rouge starts at offset 22, right after the lead, so digit 1 passes at offsets 22 to 26.
    EXPECT_TRUE(col >= at && col < at + name.size())
        << "digit " << digits[col] << " at column " << col + 1;
    ++seen;
  }
  EXPECT_EQ(seen, 7);
}

}  // namespace
}  // namespace teinvox
