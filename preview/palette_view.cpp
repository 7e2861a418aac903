/*
 * Formats a palette as a coloured terminal grid or a plain listing, widening each entry to 8 bits
 * per channel on the way. For terminals without 24-bit colour, the grid picks a substitute by
 * comparing the entry with each of the 240 fixed xterm colours, which are computed from their
 * index.
 */
#include "preview/palette_view.h"

#include <array>
#include <cstdio>
#include <limits>

namespace teinvox {

namespace {

constexpr std::array<int, 6> cube_levels{0, 95, 135, 175, 215, 255};

// Needs an index of 16 or more. Greys run from 8 at 232 to 238 at 255. In the cube, 208 gives i =
// 192, so levels 5, 2 and 0: the colour 255, 135, 0.
Rgb8 xterm_colour(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int i = index - 16;
  return {static_cast<std::uint8_t>(cube_levels[static_cast<std::size_t>(i / 36)]),
          static_cast<std::uint8_t>(cube_levels[static_cast<std::size_t>(i / 6 % 6)]),
          static_cast<std::uint8_t>(cube_levels[static_cast<std::size_t>(i % 6)])};
}

// Squared distance: the order is the same without the root, and the largest value, 195075, fits an
// int.
int distance(Rgb8 a, Rgb8 b) {
  const int r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
  return r * r + g * g + bl * bl;
}

}  // namespace

Rgb8 to_8bit(Rgb6 colour) {
  return {channel_8bit(colour.red), channel_8bit(colour.green), channel_8bit(colour.blue)};
}

std::uint8_t nearest_xterm_256(Rgb8 colour) {
  // The first 16 colours are left out because terminals let users redefine them.
  int best = 16;
  int best_distance = std::numeric_limits<int>::max();
  for (int index = 16; index <= 255; ++index) {
    const int d = distance(colour, xterm_colour(index));
    if (d < best_distance) best = index, best_distance = d;
  }
  return static_cast<std::uint8_t>(best);
}

std::string palette_grid(const Palette& palette, ColourDepth depth) {
  std::string out;
  // The longest cell has 28 characters: 3 for the index, 19 to set the colour, 2 blanks and 4 to
  // reset.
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

}  // namespace teinvox
