#include "wizard/palette_generator.h"

#include <array>

#include "wizard/palette_model.h"
#include "wizard/palette_texts.h"

namespace teinvox {

using namespace palette_texts;

namespace {

// Hands one line whose items sit in a local array: nothing is allocated.
template <typename... Items>
void line(const LineSink& sink, Items... items) {
  const std::array<LineItem, sizeof...(Items)> list{LineItem{items}...};
  sink(list);
}

}  // namespace

PaletteSegment palette_segment(std::int16_t colour_count, std::int16_t k) {
  const std::int32_t runs = std::int32_t{colour_count} - 1;
  const std::int32_t run_length = 256 / runs;
  return {(std::int32_t{k} - 2) * run_length + 1, (std::int32_t{k} - 1) * 256 / runs};
}

float channel_step(std::int16_t colour_count) {
  return static_cast<float>(std::int32_t{colour_count} - 1) * 0.25f;
}

void write_palette_program(std::int16_t colour_count,
                           std::span<const std::int16_t> colour_list, const LineSink& sink) {
  // Throws for a bad count or list before any line is handed over.
  const PaletteProgram program = describe_palette_program(colour_count, colour_list);

  for (auto text : opening) line(sink, text);
  for (std::size_t c = 0; c < channel_count; ++c) {
    line(sink, program.start_values[c] == 0.0f ? channels[c].empty : channels[c].full);
  }

  for (const PaletteBlock& block : program.blocks) {
    line(sink, segment_for, block.start, segment_to, block.end);
    for (std::size_t c = 0; c < channel_count; ++c) {
      const ChannelTexts& ch = channels[c];
      const ChannelStep& step = block.steps[c];
      if (step.kind == StepKind::rise) line(sink, ch.rise, step.amount);
      if (step.kind == StepKind::fall) line(sink, ch.fall, step.amount);
      line(sink, ch.clamp_low);
      line(sink, ch.clamp_high);
    }
    for (auto text : block_end) line(sink, text);
  }

  for (auto text : closing) line(sink, text);
}

}  // namespace teinvox
