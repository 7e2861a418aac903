#include "palette/xterm_colour.h"

#include <array>
#include <cstddef>
#include <limits>

namespace teinvox {

namespace {

constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

Rgb8 xterm_colour(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int i = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(i / 36)]),
          static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(i / 6 % 6)]),
          static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(i % 6)])};
}

int distance(Rgb8 a, Rgb8 b) {
  const int r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
  return r * r + g * g + bl * bl;
}

}  // namespace

std::uint8_t nearest_xterm_256(Rgb8 colour) {
  int best = 16;
  int best_distance = std::numeric_limits<int>::max();
  for (int index = 16; index <= 255; ++index) {
    const int d = distance(colour, xterm_colour(index));
    if (d < best_distance) best = index, best_distance = d;
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace teinvox
