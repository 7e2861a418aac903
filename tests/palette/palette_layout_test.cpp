/*
 * Checks which colour each of the 256 palette entries depends on, and that a partly entered colour
 * list already yields final values for the entries it decides. The layout comes from the count
 * alone; partial_palette() then combines it with the colours given so far. The last test compares
 * its results with palette_model() on two complete lists that share those first colours.
 */
#include "palette/palette_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace teinvox {
namespace {

// blends_into is the 1-based number of the later colour of the deciding block, or 0 for an entry
// that depends on no colour.
struct LayoutCase {
  std::int16_t count;
  int entry;
  std::int16_t blends_into;
};

// Segments from the generator's table; where two overlap, the later block
// sets the shared entry last.
TEST(PaletteLayout, EachEntryBelongsToTheLastBlockThatSetsIt) {
  // With 8 colours, entry 73 ends segment 2 (37..73) and starts segment 3 (73..109); the later one
  // wins and blends into colour 4. Entries 0 and 255 give 0, being fixed black and white.
  const LayoutCase cases[] = {
      {2, 0, 0},     {2, 1, 2},     {2, 254, 2},   {2, 255, 0},   {3, 128, 2},   {3, 129, 3},
      {3, 254, 3},   {8, 36, 2},    {8, 37, 3},    {8, 73, 4},    {8, 109, 5},   {8, 145, 6},
      {8, 146, 6},   {8, 217, 8},   {129, 1, 2},   {129, 3, 3},   {129, 254, 128}, {254, 1, 2},
      {254, 251, 252}, {254, 252, 253}, {254, 253, 254}, {254, 254, 254}, {254, 255, 0},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(palette_layout(c.count).blends_into[static_cast<std::size_t>(c.entry)], c.blends_into)
        << "count " << c.count << ", entry " << c.entry;
  }
}

TEST(PaletteLayout, RefusesACountOutsideTheDialoguesRange) {
  EXPECT_THROW(palette_layout(1), std::invalid_argument);
  EXPECT_THROW(palette_layout(255), std::invalid_argument);
  const PaletteLayout layout = palette_layout(3);
  const std::vector<std::int16_t> codes{0, 4, 1, 6};
  EXPECT_THROW(partial_palette(layout, codes, 4), std::invalid_argument);
  EXPECT_THROW(partial_palette(layout, codes, -1), std::invalid_argument);
  // Two colours given need indices 1 and 2, and this list stops at index 1.
  EXPECT_THROW(partial_palette(layout, std::vector<std::int16_t>{0, 4}, 2), std::invalid_argument);
}

std::vector<std::int16_t> random_codes(std::mt19937& rng, std::int16_t count) {
  std::uniform_int_distribution<int> code(1, 7);
  std::vector<std::int16_t> list(static_cast<std::size_t>(count) + 1, 0);
  for (std::size_t k = 1; k < list.size(); ++k) list[k] = static_cast<std::int16_t>(code(rng));
  return list;
}

// After every colour the known entries are those of the finished palette,
// whatever the colours still to come; all colours given, it is the palette.
TEST(PartialPalette, KnownEntriesAreFinalForAnyLaterColours) {
  std::mt19937 rng(20);
  for (std::int16_t count : {2, 3, 5, 8, 100, 129, 130, 200, 254}) {
    const PaletteLayout layout = palette_layout(count);
    std::vector<std::int16_t> a = random_codes(rng, count);
    std::size_t known_before = 0;
    for (std::int16_t given = 0; given <= count; ++given) {
      // Another list with the same first `given` colours and the rest differing.
      std::vector<std::int16_t> b = random_codes(rng, count);
      // given + 1 elements are copied because index 0 is the unused one. The loop after it
      // replaces the rest with a % 7 + 1, which differs from a for each code: 3 becomes 4 and 7
      // becomes 1.
      std::copy_n(a.begin(), given + 1, b.begin());
      for (std::size_t k = static_cast<std::size_t>(given) + 1; k < b.size(); ++k)
        b[k] = static_cast<std::int16_t>(a[k] % 7 + 1);
      const PartialPalette partial = partial_palette(layout, a, given);
      const Palette full_a = palette_model(count, a), full_b = palette_model(count, b);
      std::size_t known = 0;
      for (std::size_t i = 0; i < partial.size(); ++i) {
        // Later blocks never touch an entry whose last block has been reached, so its value can be
        // shown early. The 0 of the fixed entries passes even when no colour is given.
        const bool decided = layout.blends_into[i] <= given;
        ASSERT_EQ(partial[i].has_value(), decided) << "count " << count << ", given " << given << ", entry " << i;
        if (!decided) continue;
        ++known;
        ASSERT_EQ(*partial[i], full_a[i]) << "count " << count << ", given " << given << ", entry " << i;
        ASSERT_EQ(*partial[i], full_b[i]) << "count " << count << ", given " << given << ", entry " << i;
      }
      EXPECT_GE(known, known_before);
      known_before = known;
      // One colour is not enough for a block, which blends between two, so entries 0 and 255 are
      // still the only ones known.
      if (given <= 1) {
        EXPECT_EQ(known, 2u) << "only black and white before two colours";
      }
    }
    EXPECT_EQ(known_before, 256u);
  }
}

}  // namespace
}  // namespace teinvox
