/*
 * Checks how typed text becomes a 16-bit integer or a string, at three levels: scan_number reads
 * the number itself, convert_answer_code returns a value, the separator's position and an error
 * code, and convert_answer raises that error instead of returning it. The tables pair a line with
 * the expected value and with what remains from the separator on, so a wrong stopping place fails
 * as surely as a wrong value. The closing tests read every 16-bit integer back from its printed
 * form and compare the powers of ten with strtold.
 */
#include "console/convert.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "console/number_text.h"
#include "runtime/run_state.h"
#include "support/fake_host.h"

namespace teinvox {
namespace {

using enum ErrorCode;

using testing::hex;

// What follows the separator, so a table row shows where the value stopped.
std::string rest_after(std::string_view line, std::size_t separator) {
  // A separator equal to the line's length gives "", which the tables use for the end of the line;
  // one beyond it makes substr throw and the test fail.
  return std::string(line.substr(separator));
}

// Value and rest count only in rows that expect kNone; in the others they are fillers, 0 and "".
struct IntegerCase {
  const char* line;
  std::int16_t value;
  const char* rest;  // the line from the separator on ("" = the line's end)
  ErrorCode error;
};

// Walks a pointer range, so tables of any length can share it; end is one past the last row.
void check_integer_cases(const IntegerCase* begin, const IntegerCase* end) {
  for (const IntegerCase* c = begin; c != end; ++c) {
    // The view ends at the first zero byte, so a row cannot hold one inside its line.
    const std::string_view line(c->line);
    const ConversionResult r = convert_answer_code(line, 0, AnswerKind::kInteger);
    EXPECT_EQ(r.error, c->error) << "line " << hex(line);
    // With an error on either side there is no answer to compare, and the check above has already
    // reported a difference between the codes.
    if (r.error != kNone || c->error != kNone) continue;
    EXPECT_EQ(r.answer.integer, c->value) << "line " << hex(line);
    EXPECT_EQ(rest_after(line, r.answer.separator), c->rest) << "line " << hex(line);
  }
}

// Blanks may stand inside a number: "- 5" is -5 and "1 2" is 12. Missing parts read as 0, so "+",
// "." and "E5" are 0 without an error. With the 19th digit on taken as 0, 2.50000000000000000009
// is exactly 2.5 and goes to the even 2, while 2.6 behind twenty zeros keeps its fraction and goes
// to 3.
TEST(ConvertInteger, DecimalForms) {
  const IntegerCase cases[] = {
      {"", 0, "", kNone},
      {"254", 254, "", kNone},
      {"007", 7, "", kNone},
      {" +7 ", 7, "", kNone},
      {"- 5", -5, "", kNone},
      {"1 2", 12, "", kNone},
      {"\t5\n", 5, "", kNone},
      {"\r5\r", 5, "", kNone},  // CR is a blank inside a decimal number
      {"1e2", 100, "", kNone},
      {"1D2", 100, "", kNone},
      {"1 E 2", 100, "", kNone},
      {"1E+ 2", 100, "", kNone},
      {"500e-2", 5, "", kNone},
      {"5E", 5, "", kNone},
      {"E5", 0, "", kNone},
      {".", 0, "", kNone},
      {"+", 0, "", kNone},
      {"-", 0, "", kNone},
      {".5", 0, "", kNone},
      {"5.", 5, "", kNone},
      {"2.50000000000000000009", 2, "", kNone},  // the 19th digit on counts as 0
      {"00000000000000000002.6", 3, "", kNone},  // leading zeros are not counted
  };
  check_integer_cases(std::begin(cases), std::end(cases));
}

// Answers of digits alone, on both sides of the length that always fits.
TEST(ConvertInteger, DigitsAlone) {
  // Four digits reach at most 9999; with five, 32767 passes and 32768 overflows. Length alone does
  // not settle it, since 00042 is just 42. The rows with ":" and "/" use the characters next to
  // "9" and "0" in the character set, where a digit test that is off by one would show.
  const IntegerCase cases[] = {
      {"0", 0, "", kNone},
      {"7", 7, "", kNone},
      {"0000", 0, "", kNone},
      {"9999", 9999, "", kNone},
      {"00042", 42, "", kNone},
      {"32767", 32767, "", kNone},
      {"32768", 0, "", kOverflow},
      {"99999", 0, "", kOverflow},
      {"7a", 7, "a", kNone},
      {"12:", 12, ":", kNone},
      {"5/", 5, "/", kNone},
  };
  check_integer_cases(std::begin(cases), std::end(cases));
}

TEST(ConvertInteger, RoundsHalvesToEven) {
  const IntegerCase cases[] = {
      {"3.5", 4, "", kNone},         {"2.5", 2, "", kNone},      {"254.5", 254, "", kNone},
      {"253.5", 254, "", kNone},     {"-0.5", 0, "", kNone},     {"0.5", 0, "", kNone},
      {"-1.5", -2, "", kNone},       {"-2.5", -2, "", kNone},    {"2.5000001", 3, "", kNone},
      {"2.4999999", 2, "", kNone},   {"-32768.5", -32768, "", kNone},
      {"32767.4", 32767, "", kNone},
      // 18 digits round in double to 32767.5 exactly, which goes up.
      {"32767.4999999999999", 0, "", kOverflow},
  };
  check_integer_cases(std::begin(cases), std::end(cases));
}

// Too large a magnitude is an overflow even beyond the double range (1E400), but too small a one
// is simply 0 (1E-400). A zero stays zero whatever its exponent: 0E999 is no overflow.
TEST(ConvertInteger, RangeAndOverflow) {
  const IntegerCase cases[] = {
      {"32767", 32767, "", kNone},  {"-32768", -32768, "", kNone}, {"32768", 0, "", kOverflow},
      {"-32769", 0, "", kOverflow},     {"40000", 0, "", kOverflow},       {"32767.5", 0, "", kOverflow},
      {"-32768.6", 0, "", kOverflow},   {"1E10", 0, "", kOverflow},        {"99999999999", 0, "", kOverflow},
      {"1E400", 0, "", kOverflow},      {"-1E400", 0, "", kOverflow},      {"1E-400", 0, "", kNone},
      {"0E999", 0, "", kNone},
  };
  check_integer_cases(std::begin(cases), std::end(cases));
}

// % and & demand a number written whole, without point or exponent, so 7.0% is a type mismatch
// although its value is 7. They also set a width: 40000% does not fit 16 bits and mismatches,
// while 40000& fits 32 bits, passes that check and then overflows the integer answer. The ! asks
// for no whole number: 7.5! rounds to 8.
TEST(ConvertInteger, TypeCharacters) {
  const IntegerCase cases[] = {
      {"7%", 7, "", kNone},
      {"7&", 7, "", kNone},
      {"7!", 7, "", kNone},
      {"7#", 7, "", kNone},
      {"7 %", 7, "", kNone},  // blanks before it belong to the number
      {"-32768%", -32768, "", kNone},
      {"7.0%", 0, "", kTypeMismatch},
      {"40000%", 0, "", kTypeMismatch},
      {"7.5&", 0, "", kTypeMismatch},
      {"5E%", 0, "", kTypeMismatch},
      {"%", 0, "", kTypeMismatch},  // no digit: not a whole number
      {"2147483648&", 0, "", kTypeMismatch},
      {"40000&", 0, "", kOverflow},  // a 32-bit whole number, too big for 16 bits
      {"-2147483648&", 0, "", kOverflow},
      {"7.5!", 8, "", kNone},
      {"40000!", 0, "", kOverflow},
      {"7%%", 7, "%", kNone},  // only one is consumed
      {"7% ,", 7, ",", kNone},
      {"1E400%", 0, "", kOverflow},  // the double range fails first
  };
  check_integer_cases(std::begin(cases), std::end(cases));
}

// Without a sign the digits are a 16-bit pattern: &HFFFF is -1, and &200000, octal for 65536,
// overflows. With a minus the magnitude is negated and must fit as a signed value: &H-8000 gives
// -32768, &H-8001 would be -32769 and overflows. A bare & means octal, as &O does, so &18 stops
// before the 8. Too many digits before a % still overflow here, where a decimal number reports a
// type mismatch.
TEST(ConvertInteger, BasePrefixes) {
  const IntegerCase cases[] = {
      {"&H10", 16, "", kNone},
      {"&h1f", 31, "", kNone},
      {"&HfF", 255, "", kNone},
      {"&HFFFF", -1, "", kNone},
      {"&H8000", -32768, "", kNone},
      {"&H7FFF", 32767, "", kNone},
      {"&H10000", 0, "", kOverflow},
      {"&H-10", -16, "", kNone},
      {"&H+10", 16, "", kNone},
      {"&H-8000", -32768, "", kNone},
      {"&H-8001", 0, "", kOverflow},
      {"&H-FFFF", 0, "", kOverflow},
      {"&HFFFFFFFF", 0, "", kOverflow},
      {"&H100000000", 0, "", kOverflow},
      {"&H0000000000000010", 16, "", kNone},  // leading zeros do not overflow
      {"&17", 15, "", kNone},
      {"&O17", 15, "", kNone},
      {"&o17", 15, "", kNone},
      {"&-17", -15, "", kNone},
      {"&177777", -1, "", kNone},
      {"&200000", 0, "", kOverflow},
      {"&H", 0, "", kNone},
      {"&O", 0, "", kNone},
      {"&", 0, "", kNone},
      {"&H-", 0, "", kNone},
      {"&H 10", 0, "10", kNone},  // no blank is skipped inside
      {"&18", 1, "8", kNone},
      {"&9", 0, "9", kNone},
      {"&HG", 0, "G", kNone},
      {"  &H10  ", 16, "", kNone},
      {"&H10%", 16, "", kNone},
      {"&HFFFF%", -1, "", kNone},
      {"&H10&", 16, "", kNone},
      {"&H10!", 16, "", kNone},
      {"&H10 %", 16, "%", kNone},  // the type character must follow directly
      {"&H10000%", 0, "", kOverflow},
  };
  check_integer_cases(std::begin(cases), std::end(cases));
}

// A foreign character is no error at this level: the value so far is returned and the separator
// points at that character, for the caller to judge. Blanks before it are passed over, so "5 , 6"
// leaves ", 6". An exponent mark without digits is consumed and counts as exponent 0: "12def"
// gives 12 and leaves "ef".
TEST(ConvertInteger, StopsAtTheFirstCharacterThatIsNotPartOfIt) {
  const IntegerCase cases[] = {
      {"abc", 0, "abc", kNone},   {"12abc", 12, "abc", kNone}, {"5,", 5, ",", kNone},
      {"5,6", 5, ",6", kNone},    {"5 , 6", 5, ", 6", kNone},  {"--5", 0, "-5", kNone},
      {"1.2.3", 1, ".3", kNone},  {"1,5", 1, ",5", kNone},     {"5 6x", 56, "x", kNone},
      {"12def", 12, "ef", kNone},  // the D is read as the exponent mark
      {"5E.", 5, ".", kNone},     {"3-", 3, "-", kNone},       {"7\r\n", 7, "", kNone},
      {"\"5\"", 0, "\"5\"", kNone},
  };
  check_integer_cases(std::begin(cases), std::end(cases));
}

TEST(ConvertInteger, StartsAtTheGivenPositionAndCountsFromTheLineStart) {
  const std::string_view line = "ab 12 ,x";
  // Position 2 is the blank before 12. The digits end at 4, the blank at 5 is skipped, and the
  // comma at 6 is the separator, counted from the start of the line and not from position 2.
  const ConversionResult r = convert_answer_code(line, 2, AnswerKind::kInteger);
  // ASSERT, since the answer's fields mean nothing after an error.
  ASSERT_EQ(r.error, ErrorCode::kNone);
  EXPECT_EQ(r.answer.integer, 12);
  EXPECT_EQ(r.answer.separator, 6u);

  // Starting at the very end is allowed and reads as an empty answer: 0, with the separator left
  // at the line's length.
  const ConversionResult at_end = convert_answer_code(line, line.size(), AnswerKind::kInteger);
  ASSERT_EQ(at_end.error, ErrorCode::kNone);
  EXPECT_EQ(at_end.answer.integer, 0);
  EXPECT_EQ(at_end.answer.separator, line.size());
}

// Has no error field because every row is expected to convert: a text answer takes even an
// unclosed quote.
struct TextCase {
  const char* line;
  const char* text;
  const char* rest;
};

// An opening quote keeps commas and blanks up to the next quote; blanks after the closing one are
// skipped, so "ab"  ,c leaves ",c". Without a quote the text runs to the comma and loses its
// trailing spaces, but not a trailing tab.
TEST(ConvertText, Table) {
  const TextCase cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"feu", "feu", ""},
      {"Feu.BAS", "Feu.BAS", ""},
      {"  nom.bas  ", "nom.bas", ""},
      {"\t\nnom", "nom", ""},
      {"nom\t", "nom\t", ""},  // only spaces are removed at the end
      {"a b  c ", "a b  c", ""},
      {"\"  a b  \"", "  a b  ", ""},
      {"\"a,b\"", "a,b", ""},
      {"\"abc", "abc", ""},  // no closing quote: the rest of the line
      {"\"abc  ", "abc  ", ""},
      {"\"\"", "", ""},
      {"\"ab\"c", "ab", "c"},
      {"\"ab\"  ,c", "ab", ",c"},
      {"a,b", "a", ",b"},
      {"nom  ,x", "nom", ",x"},
      {",x", "", ",x"},
      {"ab\"c", "ab\"c", ""},  // a quote after the first character is ordinary
      {"ab\"c,d\"", "ab\"c", ",d\""},
      {"\x82t\x82 \xF8", "\x82t\x82 \xF8", ""},
  };
  for (const auto& c : cases) {
    const std::string_view line(c.line);
    const ConversionResult r = convert_answer_code(line, 0, AnswerKind::kText);
    EXPECT_EQ(r.error, ErrorCode::kNone);
    EXPECT_EQ(r.answer.text, c.text) << "line " << hex(line) << " text " << hex(r.answer.text);
    EXPECT_EQ(rest_after(line, r.answer.separator), c.rest) << "line " << hex(line);
  }
}

TEST(ConvertText, StartsAtTheGivenPosition) {
  const std::string_view line = "x, \"b c\" ";
  // Starts just behind the comma, as for the second answer on a line. The blank after the closing
  // quote is consumed too, so the separator is the full length, 9.
  const ConversionResult r = convert_answer_code(line, 2, AnswerKind::kText);
  EXPECT_EQ(r.answer.text, "b c");
  EXPECT_EQ(r.answer.separator, line.size());
}

// whole means digits only, with a value that fits 32 bits; a point or an exponent mark clears it
// even when nothing follows, as in "5." and "5E". The sign counts before the range check, so
// -2147483648 passes while 2147483648 does not.
TEST(ScanNumber, WholeNumberFlag) {
  struct Case {
    const char* text;
    bool whole;
    std::int32_t value;
  };
  const Case cases[] = {
      {"2147483647", true, 2147483647},   {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},           {"-2147483649", false, 0},
      {"99999999999999999999", false, 0}, {"0", true, 0},
      {"5.", false, 0},                   {"5E", false, 0},
      {"5E0", false, 0},                  {"", false, 0},
      {"-", false, 0},                    {"1 000", true, 1000},
  };
  for (const auto& c : cases) {
    const NumberScan s = scan_number(c.text, 0, 10);
    EXPECT_EQ(s.whole, c.whole) << c.text;
    // whole_value is read only when the number is whole; the 0 in the other rows is a filler.
    if (c.whole) {
      EXPECT_EQ(s.whole_value, c.value) << c.text;
    }
  }
}

TEST(ScanNumber, EndsAfterTheBlanksBehindTheNumber) {
  const NumberScan s = scan_number(" 1 . 5 \r\t x", 0, 10);
  EXPECT_TRUE(s.point);
  EXPECT_EQ(s.value, 1.5);
  // The 5 stands at index 5 and four blanks follow, CR and tab among them, so the end is the x at
  // index 10.
  EXPECT_EQ(s.end, 10u);

  // In base 16 the blank after the digits is left alone: the end is 2, right behind the F, unlike
  // the decimal scan above.
  const NumberScan hex_scan = scan_number("1F ", 0, 16);
  EXPECT_EQ(hex_scan.whole_value, 31);
  EXPECT_EQ(hex_scan.end, 2u);
}

TEST(ScanNumber, DoubleValueScaledInExtendedPrecisionThenRoundedOnce) {
  struct Case {
    const char* text;
    double value;
  };
  // The expected doubles are the exact decimals rounded half to even to a
  // 64-bit significand, then to 53 bits (worked out apart, with fractions).
  const Case cases[] = {
      {"1e23", 1e23},  // 10^23 is exact in extended precision
      {"0.1", 0x1.999999999999ap-4},
      {"-0.000000000000000000001234", -0x1.74f42022b9fe9p-70},
      // Digits after the 18th significant one count as zeros.
      {"123456789012345678999", 0x1.ac53a7e04bcdap+66},
      {"0.123456789012345678999", 0x1.f9add3746f65fp-4},
      // Just above the midpoint 1 + 2^-53 only through its 19th digit.
      {"1.000000000000000112", 1.0},
      // The two roundings give a different double from the correctly rounded
      // decimal (0x1.c21819d2391d5p+2 and 0x1.0967e62dc6e2bp+3).
      {"7.032721", 0x1.c21819d2391d6p+2},
      {"8.293933", 0x1.0967e62dc6e2ap+3},
      {"1E308", 1e308},
      {"2.2250738585072014E-308", DBL_MIN},
  };
  for (const auto& c : cases) {
    const NumberScan s = scan_number(c.text, 0, 10);
    EXPECT_FALSE(s.out_of_range) << c.text;
    // Compared without tolerance, since some rows differ from the correctly rounded value in the
    // last bit only.
    EXPECT_EQ(s.value, c.value) << c.text;
  }
  // The compiler rounds the literal correctly, so equality here would mean that the scan no longer
  // rounds twice.
  EXPECT_NE(scan_number("7.032721", 0, 10).value, 7.032721);
}

// The usual printed form of the largest double, 1.7976931348623157E308, already counts as out of
// range; with one digit fewer it passes. In 99999999999999999999E300 the exponent alone would fit,
// and the digits carry it over the limit.
TEST(ScanNumber, MagnitudeBeyondTheDoubleRange) {
  for (const char* text : {"1.7976931348623157E308", "1.79769313486231571E308", "2E308",
                           "-1E309", "1E999999999999", "99999999999999999999E300"}) {
    EXPECT_TRUE(scan_number(text, 0, 10).out_of_range) << text;
  }
  EXPECT_FALSE(scan_number("1.797693134862315E308", 0, 10).out_of_range);
}

// Magnitudes below the smallest normal double read as 0 (no denormal fault).
TEST(ScanNumber, BelowTheSmallestNormalDoubleReadsAsZero) {
  for (const char* text : {"1E-310", "-4.9E-324", "2.2250738585072009E-308", "1E-400",
                           "1E-999999999999", "0.0000000000000000000001E-330"}) {
    const NumberScan s = scan_number(text, 0, 10);
    // Too small is not out of range: the flag must stay clear, or 1E-400 would overflow as an
    // answer instead of giving 0.
    EXPECT_FALSE(s.out_of_range) << text;
    EXPECT_EQ(s.value, 0.0) << text;
  }
}

TEST(ConvertAnswer, GivesTheAnswerOrRaisesTheConversionError) {
  Runtime rt;
  // 3.5 goes to the even 4, and the comma stands at index 5.
  const Answer ok = convert_answer(rt, " 3.5 ,", 0, AnswerKind::kInteger);
  EXPECT_EQ(ok.integer, 4);
  EXPECT_EQ(ok.separator, 5u);
  EXPECT_EQ(convert_answer(rt, "feu", 0, AnswerKind::kText).text, "feu");

  for (const auto& [line, code] : {std::pair{"40000", kOverflow}, std::pair{"7.0%", kTypeMismatch}}) {
    try {
      convert_answer(rt, line, 0, AnswerKind::kInteger);
      // Reached only if nothing was raised; without it an accepted line would pass unnoticed.
      ADD_FAILURE() << line << " was accepted";
    } catch (const RaisedError& failure) {
      // Only RaisedError is caught, so an exception of another type also fails the test.
      EXPECT_EQ(failure.code, code) << line;
    }
  }
}

TEST(ConvertInteger, EveryIntegerReadsBackFromItsNumberText) {
  int wrong = 0;
  // The counter is an int because a 16-bit one could not pass INT16_MAX, and the loop would not
  // end.
  for (int v = INT16_MIN; v <= INT16_MAX; ++v) {
    const NumberText t = format_integer(static_cast<std::int16_t>(v));
    const ConversionResult r = convert_answer_code(t.view(), 0, AnswerKind::kInteger);
    // Requiring the separator at t.size proves that the whole printed text was consumed, not just
    // a part that happens to give the right value.
    if (r.error == ErrorCode::kNone && r.answer.integer == v && r.answer.separator == t.size) continue;
    // Reports the first five failures in detail but counts them all, so one broken rule does not
    // print thousands of lines.
    if (++wrong <= 5) ADD_FAILURE() << v << " printed as " << hex(t.view()) << " reads back as " << r.answer.integer;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(PowerOfTen, CorrectlyRoundedToExtendedPrecision) {
  // kMinDecimalPower is negative, so its negation is the largest power tested.
  for (int n = 0; n <= -kMinDecimalPower; ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", n);
    // Exact equality holds only where long double has the extended format that power_of_ten
    // delivers, since strtold rounds to the platform's own long double.
    EXPECT_EQ(power_of_ten(n), std::strtold(text, nullptr)) << "10^" << n;
  }
}

}  // namespace
}  // namespace teinvox
