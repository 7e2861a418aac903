// A palette as text: the colour grid for a terminal, the plain listing, and
// the nearest colour of the xterm 256-colour palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "palette/palette_model.h"
#include "palette/xterm_colour.h"

namespace teinvox {

enum class ColourDepth { truecolor, xterm_256 };

// 16 rows of 16 entries, each its index right-aligned in 3 columns and two
// cells in its colour: 80 columns. Colours are reset after each swatch.
std::string palette_grid(const Palette& palette, ColourDepth depth);

// The entries' colours as SGR parameters, each computed once: the background
// ("48;2;r;g;b" or "48;5;n") and a foreground that reads on it (black or
// white, by the entry's luminance).
struct SwatchColours {
  std::array<std::string, 256> background;
  std::array<std::string, 256> foreground;
};
SwatchColours swatch_colours(const Palette& palette, ColourDepth depth);

// The grid fitted to `columns`: from 80 columns on, 16 rows of 16 entries,
// each its index in 3 columns and a blank on its own colour, then one blank
// cell; from 36 on, 16 rows of 16 swatches of two cells (three from 52 on,
// the third a gap) under a ruler of the offsets 0..15, each row headed by its
// first index; narrower, rows of 8 (from 20 columns) or of 4.
std::string palette_grid_fitted(const Palette& palette, ColourDepth depth, int columns);

// The gradient as one band in index order, two entries per cell (a left
// half block in one colour on the other; with `utf8` false, one entry per
// cell), in lines of the width each headed by its first index, two rows
// high.
std::string palette_strip(const Palette& palette, ColourDepth depth, int columns, bool utf8);

// 256 lines "III RR GG BB #rrggbb " and a swatch of four cells.
std::string palette_values(const Palette& palette, ColourDepth depth);

// 256 lines "I R G B #rrggbb": index, the 6-bit values, the 8-bit form in
// lower-case hex; LF line ends.
std::string palette_listing(const Palette& palette);

// A JSON array of the 256 entries in index order, one a line:
// {"index": 0, "dac": [r, g, b], "rgb": [r, g, b], "hex": "#rrggbb"} with
// the 6-bit values, their 8-bit form and that in hex.
std::string palette_json(const Palette& palette);

}  // namespace teinvox
