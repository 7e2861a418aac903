// The palette as the colours come: which entries blend which pair of colours
// for a count, and the entries that the colours given so far already decide.
// Both come from the program description and the run of palette_model, so
// they cannot disagree with the palette the file installs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "palette/palette_model.h"

namespace teinvox {

// For each entry, the colour k whose block (colour k-1 into colour k) sets it
// last; 0 for the entries no block decides: 0 (black) and 255 (white).
struct PaletteLayout {
  std::int16_t colour_count = 0;
  std::array<std::int16_t, 256> blends_into{};
};

// The layout for a count of 2..254 (std::invalid_argument otherwise).
PaletteLayout palette_layout(std::int16_t colour_count);

// Entries that are known, in their final colour; the others empty.
using PartialPalette = std::array<std::optional<Rgb6>, 256>;

// The entries that colour_list[1..given] decide (given 0..count; the codes
// beyond `given` are not read): entries 0 and 255 always, and every entry
// whose last block blends two of the given colours.
PartialPalette partial_palette(const PaletteLayout& layout, std::span<const std::int16_t> colour_list,
                               std::int16_t given);

}  // namespace teinvox
