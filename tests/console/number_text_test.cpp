#include "console/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/fake_host.h"

namespace teinvox {
namespace {

using testing::hex;

struct IntegerCase {
  std::int16_t value;
  const char* text;
};

TEST(FormatInteger, Table) {
  const IntegerCase cases[] = {
      {1, " 1"},         {254, " 254"},     {0, " 0"},
      {-1, "-1"},        {32767, " 32767"}, {-32768, "-32768"},
      {10, " 10"},       {-300, "-300"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_integer(c.value).view(), std::string_view(c.text))
        << "value " << c.value << ": " << hex(format_integer(c.value).view());
  }
}

TEST(FormatInteger, EveryValueIsSignThenPlainDigits) {
  for (int v = -32768; v <= 32767; ++v) {
    const std::string expected = (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v);
    ASSERT_EQ(format_integer(static_cast<std::int16_t>(v)).view(), expected) << "value " << v;
  }
}

struct SingleCase {
  float value;
  const char* text;
};

TEST(FormatSingle, ValuesTheWizardPrints) {
  const SingleCase cases[] = {
      {1.0f, " 1"},     {128.0f, " 128"}, {256.0f, " 256"},   {0.25f, " .25"},
      {0.5f, " .5"},    {0.75f, " .75"},  {1.75f, " 1.75"},   {10.5f, " 10.5"},
      {63.25f, " 63.25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_single(c.value).view(), std::string_view(c.text)) << hex(format_single(c.value).view());
  }
}

TEST(FormatSingle, EveryStepAndBoundTheGeneratorWrites) {
  static const char* const tails[] = {"", ".25", ".5", ".75"};
  for (int q = 1; q <= 253; ++q) {
    const std::string whole = q >= 4 ? std::to_string(q / 4) : "";
    EXPECT_EQ(format_single(q * 0.25f).view(), " " + whole + tails[q % 4]) << "q " << q;
  }
  for (int w = 1; w <= 256; ++w) {
    EXPECT_EQ(format_single(static_cast<float>(w)).view(), " " + std::to_string(w));
  }
}

TEST(FormatSingle, RulesTable) {
  const float max = std::numeric_limits<float>::max();
  const SingleCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {-0.25f, "-.25"},
      {-63.25f, "-63.25"},
      {0.1f, " .1"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {1.3f, " 1.3"},
      {std::nextafter(2.0f, 0.0f), " 2"},  // 1.99999988...
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16777216.0f, " 1.677722E+07"},
      {16777215.0f, " 1.677722E+07"},  // 8th digit exactly 5 rounds up
      {-1e10f, "-1E+10"},
      {max, " 3.402823E+38"},
      {0.0000001f, " .0000001"},
      {0.00000012f, " 1.2E-07"},
      {0.012345678f, " 1.234568E-02"},
      {std::nextafter(0.1f, 0.0f), " 9.999999E-02"},
      {std::ldexp(1.0f, -24), " 5.960464E-08"},
      // Nearest singles 9.9999997...E-03, E-07 and E-21: the carry runs
      // through every digit into a new leading one.
      {0.01f, " .01"},
      {1e-6f, " .000001"},
      {1e-20f, " 1E-20"},
      // The 8th digit of 0.99999994... is 4: cut, no carry.
      {std::nextafter(1.0f, 0.0f), " .9999999"},
      // Whole numbers filled with zeros up to seven places, then exponent.
      {1000000.0f, " 1000000"},
      {1.5e7f, " 1.5E+07"},
      // Smallest and largest subnormals, smallest normal.
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
      {-max, "-3.402823E+38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_single(c.value).view(), std::string_view(c.text))
        << "value " << c.value << ": " << hex(format_single(c.value).view());
  }
}

// ---- An independent slow reference -------------------------------------
// The exact decimal expansion of a float by big-integer arithmetic, rounded
// half to even at 16 digits, then by the 8th digit, then laid out.

// Decimal digits (most significant first) of m * 2^e2 * 5^e5 as an integer.
std::string big_digits(std::uint32_t m, int e2, int e5) {
  std::vector<std::uint32_t> limbs{m};  // base 1e9, least significant first
  auto times = [&](std::uint32_t f) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      const std::uint64_t x = std::uint64_t{limb} * f + carry;
      limb = static_cast<std::uint32_t>(x % 1000000000u);
      carry = x / 1000000000u;
    }
    if (carry) limbs.push_back(static_cast<std::uint32_t>(carry));
  };
  for (int i = 0; i < e2; ++i) times(2);
  for (int i = 0; i < e5; ++i) times(5);
  std::string out = std::to_string(limbs.back());
  for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
    const std::string part = std::to_string(*it);
    out += std::string(9 - part.size(), '0') + part;
  }
  return out;
}

// Rounds digit string `d` (value 0.d * 10^point) to `keep` digits; returns
// the new point. Ties go to even when `half_even`, else up.
int round_digits(std::string& d, std::size_t keep, bool half_even, int point) {
  if (d.size() <= keep) return point;
  const char next = d[keep];
  bool up = next >= '5';
  if (half_even && next == '5' && d.find_first_not_of('0', keep + 1) == std::string::npos) {
    up = (d[keep - 1] - '0') % 2 == 1;  // an exact half
  }
  d.resize(keep);
  if (up) {
    std::size_t i = keep;
    while (i > 0 && d[i - 1] == '9') d[--i] = '0';
    if (i == 0) {
      d = "1";
      return point + 1;
    }
    ++d[i - 1];
  }
  return point;
}

std::string reference_single(float v) {
  if (v == 0.0f) return " 0";
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t m = bits & 0x7FFFFF;
  int e = biased == 0 ? -149 : biased - 150;
  if (biased != 0) m |= 0x800000;
  // value = m * 2^e; for e < 0 that is m * 5^-e / 10^-e.
  std::string d = e >= 0 ? big_digits(m, e, 0) : big_digits(m, 0, -e);
  int point = static_cast<int>(d.size()) - (e >= 0 ? 0 : -e);
  while (d.back() == '0') d.pop_back();
  point = round_digits(d, 16, true, point);
  while (d.back() == '0') d.pop_back();
  point = round_digits(d, 7, false, point);
  while (d.back() == '0') d.pop_back();

  const int n = static_cast<int>(d.size());
  std::string out = std::signbit(v) ? "-" : " ";
  if (point <= 7 && n - point <= 7) {
    if (point <= 0) return out + "." + std::string(-point, '0') + d;
    if (point < n) return out + d.substr(0, point) + "." + d.substr(point);
    return out + d + std::string(point - n, '0');
  }
  out += d.substr(0, 1);
  if (n > 1) out += "." + d.substr(1);
  const int x = point - 1;
  out += x < 0 ? "E-" : "E+";
  const int ax = x < 0 ? -x : x;
  out += static_cast<char>('0' + ax / 10);
  out += static_cast<char>('0' + ax % 10);
  return out;
}

void expect_matches_reference(float v) {
  const std::string expected = reference_single(v);
  ASSERT_EQ(format_single(v).view(), expected)
      << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v) << std::dec << " value "
      << v << ": " << hex(format_single(v).view());
}

TEST(FormatSingle, ReferenceAgreesOnTheTables) {
  // The reference itself must reproduce known texts, or the sweeps prove nothing.
  EXPECT_EQ(reference_single(63.25f), " 63.25");
  EXPECT_EQ(reference_single(std::nextafter(0.1f, 0.0f)), " 9.999999E-02");
  EXPECT_EQ(reference_single(std::numeric_limits<float>::max()), " 3.402823E+38");
  EXPECT_EQ(reference_single(std::nextafter(2.0f, 0.0f)), " 2");
}

TEST(FormatSingle, MatchesReferenceAtEveryBinaryExponentsEdges) {
  for (std::uint32_t sign : {0u, 0x80000000u}) {
    for (std::uint32_t biased = 0; biased < 255; ++biased) {
      for (std::uint32_t mant : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu, 0x123456u}) {
        const float v = std::bit_cast<float>(sign | (biased << 23) | mant);
        expect_matches_reference(v);
      }
    }
  }
}

TEST(FormatSingle, MatchesReferenceOnRandomFloats) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::uint32_t> any;
  int checked = 0;
  while (checked < 200000) {
    const float v = std::bit_cast<float>(any(rng));
    if (!std::isfinite(v)) continue;
    expect_matches_reference(v);
    ++checked;
  }
}

TEST(FormatSingle, MatchesReferenceAroundDecimalRoundingPoints) {
  // Floats next to values with 7 or 8 significant digits, where the 8th-digit
  // rounding and the change of form are decided.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> digits(1000000, 99999999);
  std::uniform_int_distribution<int> power(-46, 39);
  for (int i = 0; i < 50000; ++i) {
    const std::string text = std::to_string(digits(rng)) + "e" + std::to_string(power(rng) - 8);
    const float base = std::strtof(text.c_str(), nullptr);
    if (!std::isfinite(base) || base == 0.0f) continue;
    expect_matches_reference(base);
    expect_matches_reference(std::nextafter(base, 0.0f));
    expect_matches_reference(std::nextafter(base, std::numeric_limits<float>::max()));
  }
}

// Values with few binary places, whose digits come straight from the value
// when they have at most 7 significant digits: the integers and quarters the
// generator prints, both sides of 7 digits, and the edge of 2^24.
TEST(FormatSingle, MatchesReferenceOnValuesWithFewBinaryPlaces) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<std::uint32_t> mantissa(1, (1u << 24) - 1);
  for (int places = 0; places <= 12; ++places) {
    for (std::uint32_t m = 1; m <= 3000; ++m) expect_matches_reference(std::ldexp(static_cast<float>(m), -places));
    for (int i = 0; i < 3000; ++i) {
      const float v = std::ldexp(static_cast<float>(mantissa(rng)), -places);
      expect_matches_reference(v);
      expect_matches_reference(-v);
    }
  }
  for (float v : {16777215.0f, 16777216.0f, 9999999.0f, 10000000.0f, 12345678.0f, 1234567.5f, 0.0009765625f})
    expect_matches_reference(v);
}

}  // namespace
}  // namespace teinvox

namespace teinvox {
namespace {

// The cache gives each value's own text: first and later times alike, for
// values whose bits collide in its table, for 0 and -0, and for the values
// that come after the table is full; as a print item, that text and a blank.
TEST(SingleTextCache, GivesEveryValueItsOwnTextAgainAndAgain) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> any;
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.25f, 63.25f, 1e-20f, 3.4e38f};
  while (values.size() < 3000) {
    const float v = std::bit_cast<float>(any(rng));
    if (std::isfinite(v)) values.push_back(v);
  }
  SingleTextCache cache;
  for (int round = 0; round < 3; ++round) {
    for (float v : values) {
      ASSERT_EQ(std::string(cache.text(v).view()), std::string(format_single(v).view()))
          << "value " << v << " (bits " << std::bit_cast<std::uint32_t>(v) << "), round " << round;
      ASSERT_EQ(std::string(cache.item_text(v)), std::string(format_single(v).view()) + " ")
          << "item text of " << v << ", round " << round;
    }
  }
}

// The whole numbers the cache takes from its table made beforehand, the
// values at that table's ends and those near whole numbers: each as
// format_single writes it.
TEST(SingleTextCache, SmallWholeNumbersHaveTheirOwnTexts) {
  SingleTextCache cache;
  std::vector<float> values = {-0.0f, -1.0f, 1023.5f, 1024.0f, 1025.0f, -1024.0f, 0.5f, 1e-30f};
  for (int k = 0; k <= 1100; ++k) {
    values.push_back(static_cast<float>(k));
    values.push_back(std::nextafter(static_cast<float>(k), 2000.0f));
  }
  for (float v : values) {
    ASSERT_EQ(std::string(cache.item_text(v)), std::string(format_single(v).view()) + " ")
        << "value " << v << " (bits " << std::bit_cast<std::uint32_t>(v) << ")";
  }
}

// Once the table is full, a value's item text lives in the spare it was
// given: several values of one line keep their texts side by side.
TEST(SingleTextCache, ValuesPastAFullTableKeepTheirTextsInTheirSpares) {
  SingleTextCache cache;
  for (int k = 0; k < 2000; ++k) cache.item_text(static_cast<float>(k) + 0.5f);  // not whole: cached
  const float line[] = {1e-20f, 3.4e38f, -63.25f, 0.001f};
  SingleTextCache::Spare spares[4];
  std::string_view texts[4];
  for (int i = 0; i < 4; ++i) texts[i] = cache.item_text(line[i], spares[i]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::string(texts[i]), std::string(format_single(line[i]).view()) + " ") << "value " << line[i];
    EXPECT_TRUE(texts[i].data() == spares[i].bytes) << "value " << line[i] << " was kept in the table";
  }
}

}  // namespace
}  // namespace teinvox
