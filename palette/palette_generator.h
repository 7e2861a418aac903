// The generated BASIC program: a 256-colour palette as a gradient through the
// chosen colours, handed line by line to a sink as texts and reals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "palette/palette_model.h"
#include "palette/palette_texts.h"

namespace teinvox {

// A text item, or a real that the sink prints as its number text and a blank.
using LineItem = std::variant<std::string_view, float>;
// The most items a line of the program has.
inline constexpr std::size_t kMaxGeneratedLineItems = 4;

// Hands the program to sink one line per call, as a span of 1 to
// kMaxGeneratedLineItems items that lives only for the call. The sink is called in
// place, not through a pointer, so that each line's items and their kinds are
// known where it is printed; the generator itself stays one function of its
// own per sink.
// colour_list holds a colour code at indices 1..colour_count (index 0 unused).
// A count outside 2..254 or a list shorter than count + 1 is a caller's
// mistake and throws std::invalid_argument before any line is handed over.
template <typename Sink>
  requires std::is_invocable_v<Sink&, std::span<const LineItem>>
[[gnu::noinline]] void write_palette_program(std::int16_t colour_count, std::span<const std::int16_t> colour_list, Sink&& sink) {
  using namespace palette_texts;
  // Throws for a bad count or list before any line is handed over.
  const PaletteProgram program = describe_palette_program(colour_count, colour_list);
  // One line whose items sit in a local array: nothing is allocated.
  auto line = [&sink](auto... items) {
    static_assert(sizeof...(items) >= 1 && sizeof...(items) <= kMaxGeneratedLineItems);
    const std::array<LineItem, sizeof...(items)> list{LineItem{items}...};
    sink(std::span<const LineItem>(list));
  };

  for (auto text : opening) line(text);
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    line(program.start_values[c] == 0.0f ? channels[c].empty : channels[c].full);
  }

  for (const PaletteBlock& block : program.blocks) {
    line(kSegmentFor, block.start, kSegmentTo, block.end);
    // Unrolled: each line's texts are then known where the sink prints them.
#pragma GCC unroll 3
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      const ChannelTexts& ch = channels[c];
      const ChannelStep& step = block.steps[c];
      if (step.kind == StepKind::rise) line(ch.rise, step.amount);
      if (step.kind == StepKind::fall) line(ch.fall, step.amount);
      line(ch.clamp_low);
      line(ch.clamp_high);
    }
#pragma GCC unroll 3
    for (auto text : kBlockEnd) line(text);
  }

  for (auto text : closing) line(text);
}

}  // namespace teinvox
