// What a generated palette program does when it runs. The program is kept as
// a description (start values, then one block per segment with the step of
// each channel); the generator writes that description out line by line and
// the model carries it out with the program's own arithmetic, so the text and
// the palette cannot disagree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace teinvox {

// The colour counts a palette program blends through.
inline constexpr std::int16_t kMinColourCount = 2;
inline constexpr std::int16_t kMaxColourCount = 254;

// Palette indices s..e that blend colour k-1 into colour k (k = 2..count).
struct PaletteSegment {
  std::int32_t start;
  std::int32_t end;
};

inline PaletteSegment palette_segment(std::int16_t colour_count, std::int16_t k) {
  const std::int32_t runs = std::int32_t{colour_count} - 1;
  const std::int32_t run_length = 256 / runs;
  return {(std::int32_t{k} - 2) * run_length + 1, (std::int32_t{k} - 1) * 256 / runs};
}
// The amount a channel moves per palette index: (count - 1) * 0.25.
inline float channel_step(std::int16_t colour_count) {
  return static_cast<float>(std::int32_t{colour_count} - 1) * 0.25f;
}

// The channels in the order the program handles them: r, b, v.
enum class ColourChannel : std::uint8_t { red, blue, green };
inline constexpr std::size_t kChannelCount = 3;

enum class StepKind : std::uint8_t { none, rise, fall };

// "r=r+ p" (rise), "r=r- p" (fall) or no line.
struct ChannelStep {
  StepKind kind = StepKind::none;
  float amount = 0;
};

// for z = start to end: step and clamp each channel, then set entry z.
struct PaletteBlock {
  float start = 0;
  float end = 0;
  std::array<ChannelStep, kChannelCount> steps{};  // indexed by ColourChannel
};

struct PaletteProgram {
  std::array<float, kChannelCount> start_values{};  // indexed by ColourChannel
  std::vector<PaletteBlock> blocks;
};

// One palette entry as installed: each channel 0..63.
struct Rgb6 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb6&) const = default;
};
using Palette = std::array<Rgb6, 256>;

// Where a run of a (hand-edited) description stops as the program would:
// a channel that overflows the single-precision range at its step, or an
// entry index outside the array's 0..256.
struct PaletteFault {
  std::size_t block = 0;
  std::optional<ColourChannel> overflowing;  // empty: the index is out of range
  bool operator==(const PaletteFault&) const = default;
};

struct PaletteRun {
  Palette palette{};
  std::optional<PaletteFault> fault;
};

// The program that the generator writes for these colours. Same contract as
// write_palette_program: count 2..254, colour_list[1..count] colour codes.
PaletteProgram describe_palette_program(std::int16_t colour_count,
                                        std::span<const std::int16_t> colour_list);

// Carries the program out: single-precision channels, the steps and clamps
// of each loop pass, int() into the entry, entries never set left at 0,
// entry 255 white at the end (entry 256 is never installed).
PaletteRun run_palette_program(const PaletteProgram& program);

// The palette that the generated program for these colours installs.
Palette palette_model(std::int16_t colour_count, std::span<const std::int16_t> colour_list);

// The 8-bit form of a 6-bit channel value: round(v * 255 / 63).
std::uint8_t channel_8bit(std::uint8_t value6);

struct Rgb8 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb8&) const = default;
};

// Each channel as round(v * 255 / 63).
Rgb8 to_8bit(Rgb6 colour);

}  // namespace teinvox
