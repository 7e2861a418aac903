#include "preview/palette_view.h"

#include <cstdio>

namespace teinvox {

std::string palette_grid(const Palette& palette, ColourDepth depth) {
  std::string out;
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
