/*
 * Turns a palette into text: coloured swatches built from SGR escape sequences, and plain or JSON
 * listings without them. Colours go through to_8bit first, and at the xterm depth on through
 * nearest_xterm_256. The fitted grid, the strip and the value list take ready-made parameters from
 * swatch_colours, while palette_grid formats its own. Functions keep no state between calls and
 * return the finished string, so they can be called in any order.
 */
#include "preview/palette_view.h"

#include <algorithm>
#include <cstdio>

namespace teinvox {

std::string palette_grid(const Palette& palette, ColourDepth depth) {
  std::string out;
  // The longest cell, three digits of index and a truecolor swatch of 255;255;255, takes 28
  // characters and the terminating null.
  char cell[48];
  for (std::size_t row = 0; row < 16; ++row) {
    for (std::size_t col = 0; col < 16; ++col) {
      const std::size_t index = row * 16 + col;
      const Rgb8 c = to_8bit(palette[index]);
      if (depth == ColourDepth::truecolor) {
        std::snprintf(cell, sizeof cell, "%3zu\x1b[48;2;%d;%d;%dm  \x1b[0m", index, c.red, c.green,
                      c.blue);
      } else {
        std::snprintf(cell, sizeof cell, "%3zu\x1b[48;5;%dm  \x1b[0m", index, nearest_xterm_256(c));
      }
      out += cell;
    }
    out += '\n';
  }
  return out;
}

namespace {

constexpr std::string_view kReset = "\x1b[0m";

std::string sgr(std::string_view parameters) { return "\x1b[" + std::string(parameters) + "m"; }

// Labels of rows and the ruler: 3 columns and a blank.
constexpr int kLabelWidth = 4;

}  // namespace

SwatchColours swatch_colours(const Palette& palette, ColourDepth depth) {
  SwatchColours colours;
  char text[32];
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb8 c = to_8bit(palette[i]);
    if (depth == ColourDepth::truecolor) {
      std::snprintf(text, sizeof text, "48;2;%d;%d;%d", c.red, c.green, c.blue);
    } else {
      std::snprintf(text, sizeof text, "48;5;%d", nearest_xterm_256(c));
    }
    colours.background[i] = text;
    // Black on light colours, white on dark ones (luminance, ITU-R BT.601).
    const int luminance = 299 * c.red + 587 * c.green + 114 * c.blue;
    // The weights add up to 1000, so the threshold is scaled by 1000 too and no division is
    // needed. A grey of 128 gives exactly 128000, which is not above it, and gets white (97); a
    // grey of 129 gets black (30).
    colours.foreground[i] = luminance > 128 * 1000 ? "30" : "97";
  }
  return colours;
}

std::string palette_grid_fitted(const Palette& palette, ColourDepth depth, int columns) {
  const SwatchColours colours = swatch_colours(palette, depth);
  std::string out;
  char label[16];
  // A swatch takes 3 + 1 + 1 = 5 columns, so 16 of them fill exactly 80.
  if (columns >= 80) {
    for (std::size_t row = 0; row < 16; ++row) {
      for (std::size_t col = 0; col < 16; ++col) {
        const std::size_t i = row * 16 + col;
        std::snprintf(label, sizeof label, "%3zu ", i);
        out += sgr(colours.foreground[i] + ";" + colours.background[i]) + label + std::string(kReset) + " ";
      }
      out += '\n';
    }
    return out;
  }
  const int cell = columns >= kLabelWidth + 16 * 3 ? 3 : 2;
  // The limits are the label plus the swatches: 4 + 16 * 2 = 36 and 4 + 8 * 2 = 20. Below 20 a row
  // still holds 4 swatches and needs 12 columns, however small the given width.
  const std::size_t per_row = columns >= kLabelWidth + 16 * 2 ? 16 : columns >= kLabelWidth + 8 * 2 ? 8 : 4;
  // The ruler: each offset above its swatch; with two cells a swatch, every
  // second offset (a label of two digits needs the room of two).
  std::string ruler(kLabelWidth, ' ');
  const std::size_t step = cell == 2 ? 2 : 1;
  for (std::size_t col = 0; col < per_row; col += step) {
    std::string mark = std::to_string(col);
    // Pads the offset to the width of the swatches it spans: "10" becomes four characters when two
    // swatches of two cells share a mark, three when each swatch has its own.
    mark.resize(static_cast<std::size_t>(cell) * step, ' ');
    ruler += mark;
  }
  while (ruler.back() == ' ') ruler.pop_back();
  out += ruler + '\n';
  // 16, 8 and 4 all divide 256, so the inner loop needs no check against the end of the palette.
  for (std::size_t first = 0; first < palette.size(); first += per_row) {
    std::snprintf(label, sizeof label, "%3zu ", first);
    out += label;
    for (std::size_t i = first; i < first + per_row; ++i) {
      out += sgr(colours.background[i]) + "  " + std::string(kReset);
      if (cell == 3) out += ' ';
    }
    out += '\n';
  }
  return out;
}

std::string palette_strip(const Palette& palette, ColourDepth depth, int columns, bool utf8) {
  const SwatchColours colours = swatch_colours(palette, depth);
  const std::size_t per_cell = utf8 ? 2 : 1;
  // Widths below 12 count as 12, which keeps at least 8 cells a line and the subtraction positive.
  // At 80 columns there are 76 cells, so with half blocks the first line holds entries 0 to 151
  // and the second 152 to 255.
  const std::size_t cells = static_cast<std::size_t>(std::max(columns, kLabelWidth + 8) - kLabelWidth);
  const std::size_t per_line = cells * per_cell;
  std::string out;
  char label[16];
  for (std::size_t first = 0; first < palette.size(); first += per_line) {
    const std::size_t last = std::min(palette.size(), first + per_line);
    for (int height = 0; height < 2; ++height) {
      std::snprintf(label, sizeof label, "%3zu ", first);
      out += height == 0 ? std::string(label) : std::string(kLabelWidth, ' ');
      // With two entries per cell, per_line and the palette size are both even, so i + 1 stays
      // below last.
      for (std::size_t i = first; i < last; i += per_cell) {
        if (per_cell == 1) {
          out += sgr(colours.background[i]) + " ";
        } else {
          // The left half in entry i (the foreground), the right in i + 1.
          std::string fg = colours.background[i];
          // Background and foreground parameters differ only in the first digit: "48;2;r;g;b"
          // becomes "38;2;r;g;b", and "48;5;n" becomes "38;5;n".
          fg[0] = '3';
          out += sgr(fg + ";" + colours.background[i + 1]) + "\u258C";
        }
      }
      // One reset per line is enough, as each cell sets the colours it shows; it comes before the
      // line end so that the colour does not run on.
      out += std::string(kReset) + '\n';
    }
  }
  return out;
}

std::string palette_values(const Palette& palette, ColourDepth depth) {
  const SwatchColours colours = swatch_colours(palette, depth);
  std::string out;
  char line[48];
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb6 v = palette[i];
    const Rgb8 c = to_8bit(v);
    std::snprintf(line, sizeof line, "%3zu %2d %2d %2d #%02x%02x%02x ", i, v.red, v.green, v.blue, c.red,
                  c.green, c.blue);
    out += line + sgr(colours.background[i]) + "    " + std::string(kReset) + '\n';
  }
  return out;
}

std::string palette_listing(const Palette& palette) {
  std::string out;
  char line[40];
  for (std::size_t index = 0; index < palette.size(); ++index) {
    const Rgb6 v = palette[index];
    const Rgb8 c = to_8bit(v);
    std::snprintf(line, sizeof line, "%zu %d %d %d #%02x%02x%02x\n", index, v.red, v.green, v.blue,
                  c.red, c.green, c.blue);
    out += line;
  }
  return out;
}

std::string palette_json(const Palette& palette) {
  std::string out = "[\n";
  char line[96];
  for (std::size_t index = 0; index < palette.size(); ++index) {
    const Rgb6 v = palette[index];
    const Rgb8 c = to_8bit(v);
    // The last entry gets no comma, since JSON allows none before the closing bracket.
    std::snprintf(line, sizeof line,
                  "  {\"index\": %zu, \"dac\": [%d, %d, %d], \"rgb\": [%d, %d, %d], \"hex\": \"#%02x%02x%02x\"}%s\n",
                  index, v.red, v.green, v.blue, c.red, c.green, c.blue, c.red, c.green, c.blue,
                  index + 1 < palette.size() ? "," : "");
    out += line;
  }
  out += "]\n";
  return out;
}

}  // namespace teinvox
