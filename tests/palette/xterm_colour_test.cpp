#include "palette/xterm_colour.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace teinvox {
namespace {

// The whole search: every colour of the cube and the grey ramp, by distance
// in RGB, the lower index on a tie.
int searched_nearest(Rgb8 c) {
  const std::array<int, 6> levels{0, 95, 135, 175, 215, 255};
  int best = 16, best_distance = std::numeric_limits<int>::max();
  for (int index = 16; index <= 255; ++index) {
    int r, g, b;
    if (index >= 232) {
      r = g = b = 8 + 10 * (index - 232);
    } else {
      r = levels[static_cast<std::size_t>((index - 16) / 36)];
      g = levels[static_cast<std::size_t>((index - 16) / 6 % 6)];
      b = levels[static_cast<std::size_t>((index - 16) % 6)];
    }
    const int d = (c.red - r) * (c.red - r) + (c.green - g) * (c.green - g) + (c.blue - b) * (c.blue - b);
    if (d < best_distance) best = index, best_distance = d;
  }
  return best;
}

// A lattice through the colour space (every blue value, so that each
// boundary between two levels is crossed), and every grey.
TEST(XtermColour, TheNearestIsTheOneTheWholeSearchFinds) {
  auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; g += 3) {
      for (int b = 0; b < 256; ++b) {
        const Rgb8 c{byte(r), byte(g), byte(b)};
        ASSERT_EQ(nearest_xterm_256(c), searched_nearest(c)) << r << "," << g << "," << b;
      }
    }
  }
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(nearest_xterm_256({byte(v), byte(v), byte(v)}), searched_nearest({byte(v), byte(v), byte(v)})) << v;
  }
}

}  // namespace
}  // namespace teinvox
