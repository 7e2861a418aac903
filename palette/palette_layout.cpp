#include "palette/palette_layout.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "palette/palette_generator.h"

namespace teinvox {

PaletteLayout palette_layout(std::int16_t colour_count) {
  if (colour_count < kMinColourCount || colour_count > kMaxColourCount) {
    throw std::invalid_argument("colour count outside 2..254");
  }
  PaletteLayout layout;
  layout.colour_count = colour_count;
  // The blocks in order, as the program runs them: a later block that
  // overlaps an earlier one sets the shared entries again.
  for (std::int16_t k = 2; k <= colour_count; ++k) {
    const PaletteSegment seg = palette_segment(colour_count, k);
    for (std::int32_t z = seg.start; z <= seg.end && z < 256; ++z) layout.blends_into[static_cast<std::size_t>(z)] = k;
  }
  layout.blends_into[255] = 0;  // white at the end, whatever the blocks did
  return layout;
}

PartialPalette partial_palette(const PaletteLayout& layout, std::span<const std::int16_t> colour_list,
                               std::int16_t given) {
  const std::int16_t count = layout.colour_count;
  if (given < 0 || given > count || colour_list.size() < static_cast<std::size_t>(given) + 1) {
    throw std::invalid_argument("given colours outside the colour list");
  }
  // A block only sets entries from the values its own and the earlier
  // blocks left, so the entries of the blocks of given colours come out as
  // in the complete palette (the colours not given light nothing here).
  std::vector<std::int16_t> known(static_cast<std::size_t>(count) + 1, 0);
  std::copy_n(colour_list.begin(), given + 1, known.begin());
  // The blocks of the colours not given yet decide nothing: not run.
  PaletteProgram program = describe_palette_program(count, known);
  program.blocks.resize(static_cast<std::size_t>(std::max<std::int16_t>(given, 1) - 1));
  const Palette palette = run_palette_program(program).palette;
  PartialPalette partial;
  for (std::size_t i = 0; i < partial.size(); ++i) {
    if (layout.blends_into[i] <= given) partial[i] = palette[i];
  }
  return partial;
}

}  // namespace teinvox
