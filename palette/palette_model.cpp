#include "palette/palette_model.h"

#include <cmath>
#include <stdexcept>

#include "palette/colour_codes.h"

namespace teinvox {

namespace {

constexpr std::array<bool (*)(std::int16_t), kChannelCount> channel_is_lit{
    red_is_lit, blue_is_lit, green_is_lit};

constexpr float full = 63.0f;

// The array is dim a(256): indices 0..256. A subscript is rounded to the
// nearest whole number, halves to even.
std::optional<std::size_t> entry_index(float z) {
  if (!(z >= -0.5f && z <= 256.5f)) return std::nullopt;
  const float rounded = std::nearbyint(z);
  if (rounded < 0.0f || rounded > 256.0f) return std::nullopt;
  return static_cast<std::size_t>(rounded);
}

}  // namespace

PaletteProgram describe_palette_program(std::int16_t colour_count,
                                        std::span<const std::int16_t> colour_list) {
  if (colour_count < kMinColourCount || colour_count > kMaxColourCount) {
    throw std::invalid_argument("colour count outside 2..254");
  }
  if (colour_list.size() < static_cast<std::size_t>(colour_count) + 1) {
    throw std::invalid_argument("colour list shorter than the colour count");
  }
  // The channels each code lights, asked once per code, not twice per block;
  // entry 0 stands for any value that is not a code and lights nothing.
  std::array<std::array<bool, kChannelCount>, kLastColourCode + 1> lit_by_code{};
  for (std::int16_t code = kFirstColourCode; code <= kLastColourCode; ++code) {
    for (std::size_t c = 0; c < kChannelCount; ++c) lit_by_code[code][c] = channel_is_lit[c](code);
  }
  auto lit = [&](std::int16_t code) -> const std::array<bool, kChannelCount>& {
    return lit_by_code[code >= kFirstColourCode && code <= kLastColourCode ? code : 0];
  };
  PaletteProgram program;
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    program.start_values[c] = lit(colour_list[1])[c] ? full : 0.0f;
  }
  const float step = channel_step(colour_count);
  program.blocks.reserve(static_cast<std::size_t>(colour_count) - 1);
  for (std::int16_t k = 2; k <= colour_count; ++k) {
    const PaletteSegment seg = palette_segment(colour_count, k);
    PaletteBlock block;
    block.start = static_cast<float>(seg.start);
    block.end = static_cast<float>(seg.end);
    // A channel lit in the new colour rises (even if already lit); one lit
    // only in the previous colour falls; one lit in neither stays.
    const auto& lit_now = lit(colour_list[k]);
    const auto& lit_before = lit(colour_list[k - 1]);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      if (lit_now[c]) {
        block.steps[c] = {StepKind::rise, step};
      } else if (lit_before[c]) {
        block.steps[c] = {StepKind::fall, step};
      }
    }
    program.blocks.push_back(block);
  }
  return program;
}

PaletteRun run_palette_program(const PaletteProgram& program) {
  PaletteRun run;
  std::array<float, kChannelCount> value = program.start_values;
  for (std::size_t b = 0; b < program.blocks.size(); ++b) {
    const PaletteBlock& block = program.blocks[b];
    // The loop variable is single precision too; the bounds are taken once.
    for (float z = block.start; z <= block.end; z = z + 1.0f) {
      for (std::size_t c = 0; c < kChannelCount; ++c) {
        const ChannelStep& step = block.steps[c];
        float& v = value[c];
        if (step.kind == StepKind::rise) v = v + step.amount;
        if (step.kind == StepKind::fall) v = v - step.amount;
        if (!std::isfinite(v)) {
          run.fault = PaletteFault{b, static_cast<ColourChannel>(c)};
          return run;
        }
        if (v < 0.0f) v = 0.0f;
        if (v > full) v = full;
      }
      const std::optional<std::size_t> index = entry_index(z);
      if (!index) {
        run.fault = PaletteFault{b, std::nullopt};
        return run;
      }
      // int() is the floor; after the clamps every channel is 0..63.
      auto six_bits = [&](ColourChannel c) {
        return static_cast<std::uint8_t>(std::floor(value[static_cast<std::size_t>(c)]));
      };
      if (*index < run.palette.size()) {
        run.palette[*index] = {six_bits(ColourChannel::red), six_bits(ColourChannel::green),
                               six_bits(ColourChannel::blue)};
      }
    }
  }
  run.palette[255] = {63, 63, 63};
  return run;
}

Palette palette_model(std::int16_t colour_count, std::span<const std::int16_t> colour_list) {
  return run_palette_program(describe_palette_program(colour_count, colour_list)).palette;
}

std::uint8_t channel_8bit(std::uint8_t value6) {
  // 63 is odd, so v * 255 / 63 is never halfway between two whole numbers.
  return static_cast<std::uint8_t>((value6 * 255 + 31) / 63);
}

Rgb8 to_8bit(Rgb6 colour) {
  return {channel_8bit(colour.red), channel_8bit(colour.green), channel_8bit(colour.blue)};
}

}  // namespace teinvox
