// A palette as text: the colour grid for a terminal, the plain listing, and
// the nearest colour of the xterm 256-colour palette.
#pragma once

#include <cstdint>
#include <string>

#include "palette/palette_model.h"
#include "palette/xterm_colour.h"

namespace teinvox {

enum class ColourDepth { truecolor, xterm_256 };

// 16 rows of 16 entries, each its index right-aligned in 3 columns and two
// cells in its colour: 80 columns. Colours are reset after each swatch.
std::string palette_grid(const Palette& palette, ColourDepth depth);

// 256 lines "I R G B #rrggbb": index, the 6-bit values, the 8-bit form in
// lower-case hex; LF line ends.
std::string palette_listing(const Palette& palette);

// A JSON array of the 256 entries in index order, one a line:
// {"index": 0, "dac": [r, g, b], "rgb": [r, g, b], "hex": "#rrggbb"} with
// the 6-bit values, their 8-bit form and that in hex.
std::string palette_json(const Palette& palette);

}  // namespace teinvox
