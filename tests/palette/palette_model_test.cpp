/*
 * Checks the palette computed directly from a colour list, without going through program text.
 * describe_palette_program() turns colours into start values and blocks of steps, and
 * run_palette_program() carries such a description out; palette_model() gives the finished palette
 * for a list. The expected entries follow from running the loops by hand: step, clamp, cut to a
 * whole number, store. Edited descriptions cover loops the generator does not write, including
 * those that end in a fault.
 */
#include "palette/palette_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace teinvox {
namespace {

struct Entry {
  int index;
  Rgb6 colour;
};

void expect_entries(const Palette& palette, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    const Rgb6& got = palette[static_cast<std::size_t>(e.index)];
    // The conversion to int keeps a byte-sized channel from being printed as a character.
    EXPECT_EQ(got, e.colour) << "entry " << e.index << " is " << int{got.red} << ","
                             << int{got.green} << "," << int{got.blue};
  }
}

// Yellow, red, black: green falls by .5 per entry over 1..128 while red stays
// held at 63 by its clamp; red falls by .5 over 129..256.
TEST(PaletteModel, FeuAtItsStartSegmentEndsAndWhite) {
  // Green at entry z is 63 - z/2, cut down to a whole number: 62.5 gives 62 at entry 1 and .5
  // gives 0 at entry 125. The clamp writes back into the running value, so red enters the second
  // block at 63 and not at the 127 it would have reached unclamped; entry 200 is then 63 - 72/2 =
  // 27. Entry 255 is white because the closing assignment comes after the loops.
  const std::vector<std::int16_t> feu{0, 4, 1, 6};
  expect_entries(palette_model(3, feu), {
                                            {0, {0, 0, 0}},
                                            {1, {63, 62, 0}},  // 62.5
                                            {2, {63, 62, 0}},
                                            {3, {63, 61, 0}},
                                            {124, {63, 1, 0}},
                                            {125, {63, 0, 0}},  // .5
                                            {127, {63, 0, 0}},  // -.5 clamped
                                            {128, {63, 0, 0}},
                                            {129, {62, 0, 0}},  // 62.5
                                            {131, {61, 0, 0}},
                                            {200, {27, 0, 0}},
                                            {252, {1, 0, 0}},
                                            {253, {0, 0, 0}},
                                            {254, {0, 0, 0}},
                                            {255, {63, 63, 63}},
                                        });
}

// Two colours, black to white: all three rise by .25 per entry from 0.
TEST(PaletteModel, BlackToWhiteRisesAQuarterPerEntry) {
  // The step is added before the entry is stored, so entry z holds z/4 cut down: .75 gives 0 at
  // entry 3, and 1 is reached at entry 4.
  const std::vector<std::int16_t> codes{0, 6, 5};
  expect_entries(palette_model(2, codes), {
                                              {1, {0, 0, 0}},
                                              {3, {0, 0, 0}},
                                              {4, {1, 1, 1}},
                                              {7, {1, 1, 1}},
                                              {8, {2, 2, 2}},
                                              {251, {62, 62, 62}},
                                              {252, {63, 63, 63}},
                                              {254, {63, 63, 63}},  // 63.5 clamped
                                              {255, {63, 63, 63}},
                                          });
}

// 254 colours alternating black and white: a step of 63.25 each way, so an
// entry is 63 or 0 after its clamp; the overlapping segments near the end
// leave each entry to the block that starts on it.
TEST(PaletteModel, MostColoursAlternateThroughTheClamps) {
  // Odd positions are black and even ones white, so block 1 blends into white. From 0 a step gives
  // 63.25, clamped to 63, and back from 63 gives -.25, clamped to 0. Block 252 writes black to
  // 252..254, then block 253 writes white from 253 on, which is why 252 alone stays black there.
  std::vector<std::int16_t> codes{0};
  for (int k = 1; k <= 254; ++k) codes.push_back(k % 2 ? 6 : 5);
  const Rgb6 white{63, 63, 63}, black{0, 0, 0};
  expect_entries(palette_model(254, codes), {
                                                {0, black},
                                                {1, white},
                                                {2, black},
                                                {3, white},
                                                {100, black},
                                                {251, white},
                                                {252, black},
                                                {253, white},
                                                {254, white},
                                                {255, white},
                                            });
}

TEST(PaletteModel, DescriptionFollowsTheChannelRule) {
  // Red to violet: red stays lit and still rises, blue rises, green stays.
  const std::vector<std::int16_t> codes{0, 1, 7};
  const PaletteProgram p = describe_palette_program(2, codes);
  // Start values and steps are indexed red, blue, green, in the order of the program's lines,
  // whereas Rgb6 lists red, green, blue. Violet therefore shows up as a rise at index 1.
  EXPECT_EQ(p.start_values, (std::array<float, 3>{63, 0, 0}));
  ASSERT_EQ(p.blocks.size(), 1u);
  EXPECT_EQ(p.blocks[0].start, 1.0f);
  EXPECT_EQ(p.blocks[0].end, 256.0f);
  EXPECT_EQ(p.blocks[0].steps[0].kind, StepKind::rise);
  EXPECT_EQ(p.blocks[0].steps[1].kind, StepKind::rise);
  EXPECT_EQ(p.blocks[0].steps[2].kind, StepKind::none);
  EXPECT_EQ(p.blocks[0].steps[0].amount, 0.25f);
}

// Hand-edited descriptions: where the loop sets entries, and where the
// program would stop.
TEST(PaletteModel, RunOfEditedBlocks) {
  struct Case {
    const char* what;
    PaletteBlock block;
    float red_start;
    std::vector<Entry> entries;
    // Empty when the run completes. The channel inside a fault is set for an overflow and left
    // empty for an index outside the array.
    std::optional<PaletteFault> fault;
  };
  const ChannelStep up{StepKind::rise, 1.0f};
  const ChannelStep none{};
  const ChannelStep huge_up{StepKind::rise, 3e38f};
  const ChannelStep huge_down{StepKind::fall, 3e38f};
  // The index 2.5 rounds to 2 and 3.5 to 4, so entry 3 is skipped. 255.5 rounds to 256, which the
  // array of 0 to 256 accepts although a palette has no such entry. 3e38 + 3e38 exceeds the
  // largest float, about 3.4e38, and stops the run, while 63 - 3e38 is still finite and the clamp
  // brings it to 0.
  const std::vector<Case> cases{
      {"an empty loop runs no step", {10, 9, {up, none, none}}, 5, {{9, {}}, {10, {}}}, {}},
      {"entry 0 can be set", {0, 0, {up, none, none}}, 5, {{0, {6, 0, 0}}}, {}},
      {"a half index rounds to even", {2.5f, 3.5f, {up, none, none}}, 0,
       {{2, {1, 0, 0}}, {3, {}}, {4, {2, 0, 0}}}, {}},
      {"entry 256 is set but not installed", {255.5f, 256, {up, none, none}}, 0,
       {{255, {63, 63, 63}}}, {}},
      {"index past the array", {256, 257, {up, none, none}}, 0, {}, PaletteFault{0, {}}},
      {"index before the array", {-1, 3, {up, none, none}}, 0, {}, PaletteFault{0, {}}},
      {"a channel overflows", {1, 2, {huge_up, none, none}}, 3e38f, {},
       PaletteFault{0, ColourChannel::red}},
      {"a huge fall is clamped to 0", {1, 1, {huge_down, none, none}}, 63,
       {{1, {}}}, {}},
  };
  for (const Case& c : cases) {
    PaletteProgram p;
    p.start_values = {c.red_start, 0, 0};
    p.blocks = {c.block};
    const PaletteRun run = run_palette_program(p);
    EXPECT_EQ(run.fault, c.fault) << c.what;
    // After a fault the palette is not compared; these cases state the fault alone.
    if (!c.fault) {
      SCOPED_TRACE(c.what);
      expect_entries(run.palette, c.entries);
    }
  }
}

TEST(PaletteModel, EightBitFormRounds) {
  // The value is six * 255 / 63 rounded to nearest: 32 gives 129.5 and so 130, where cutting down
  // would give 129. Multiplying by 4 would leave 63 at 252, short of full white.
  const std::vector<std::pair<int, int>> cases{{0, 0}, {1, 4}, {31, 125}, {32, 130}, {62, 251},
                                               {63, 255}};
  for (auto [six, eight] : cases) EXPECT_EQ(channel_8bit(static_cast<std::uint8_t>(six)), eight) << six;
}

}  // namespace
}  // namespace teinvox
