// A palette as text: the colour grid for a terminal, the plain listing, and
// the nearest colour of the xterm 256-colour palette.
#pragma once

#include <cstdint>
#include <string>

#include "wizard/palette_model.h"

namespace teinvox {

struct Rgb8 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb8&) const = default;
};

// Each channel as round(v * 255 / 63).
Rgb8 to_8bit(Rgb6 colour);

// The index (16..255) of the nearest colour of the xterm 6x6x6 cube and grey
// ramp, by distance in RGB; on a tie the lower index.
std::uint8_t nearest_xterm_256(Rgb8 colour);

enum class ColourDepth { truecolor, xterm_256 };

// 16 rows of 16 entries, each its index right-aligned in 3 columns and two
// cells in its colour: 80 columns. Colours are reset after each swatch.
std::string palette_grid(const Palette& palette, ColourDepth depth);

// 256 lines "I R G B #rrggbb": index, the 6-bit values, the 8-bit form in
// lower-case hex; LF line ends.
std::string palette_listing(const Palette& palette);

}  // namespace teinvox
