#include "palette/xterm_colour.h"

#include <array>
#include <cstddef>

namespace teinvox {

namespace {

constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

// The cube level nearest to a channel value; of two as near, the lower.
std::size_t nearest_level(int value) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kCubeLevels.size(); ++i) {
    const int d = value - kCubeLevels[i], best_d = value - kCubeLevels[best];
    if (d * d < best_d * best_d) best = i;
  }
  return best;
}

int square(int v) { return v * v; }

}  // namespace

// The distance is a sum over the channels, so the nearest cube colour is the
// nearest level in each channel; the nearest of the grey ramp (8 + 10 k) is
// the one nearest to the channels' mean. The nearer of the two wins, the cube
// on a tie (its indices are the lower).
std::uint8_t nearest_xterm_256(Rgb8 colour) {
  const std::size_t r = nearest_level(colour.red), g = nearest_level(colour.green),
                    b = nearest_level(colour.blue);
  const int cube_distance = square(colour.red - kCubeLevels[r]) +
                            square(colour.green - kCubeLevels[g]) +
                            square(colour.blue - kCubeLevels[b]);
  int best_grey = 0, grey_distance = -1;
  for (int k = 0; k < 24; ++k) {
    const int v = 8 + 10 * k;
    const int d = square(colour.red - v) + square(colour.green - v) + square(colour.blue - v);
    if (grey_distance < 0 || d < grey_distance) best_grey = k, grey_distance = d;
  }
  if (cube_distance <= grey_distance) return static_cast<std::uint8_t>(16 + 36 * r + 6 * g + b);
  return static_cast<std::uint8_t>(232 + best_grey);
}

}  // namespace teinvox
