/*
 * Checks three ways of showing a palette on a terminal: the nearest xterm 256-colour index, the
 * grid of coloured swatches and the plain listing. The grid is tested twice, first as visible text
 * with its escape sequences removed, then by searching the raw output for the sequences of chosen
 * entries. Grid and listing both take their palette from palette_model with the codes in feu.
 */
#include "preview/palette_view.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace teinvox {
namespace {

const std::vector<std::int16_t> feu{0, 4, 1, 6};

TEST(PaletteView, NearestXterm256Colour) {
  struct Case {
    Rgb8 colour;
    int index;
  };
  // Cube indices are 16 + 36 * red + 6 * green + blue with levels 0 to 5, so 255, 251, 0 rounds to
  // levels 5, 5, 0 and gives 226. Greys run from 232 (grey 8) to 255 (grey 238).
  const std::vector<Case> cases{
      {{0, 0, 0}, 16},        {{255, 255, 255}, 231}, {{255, 251, 0}, 226},
      {{95, 95, 95}, 59},     {{128, 128, 128}, 244},  // grey ramp 8 + 10 * 12
      {{8, 8, 8}, 232},       {{238, 238, 238}, 255},
      {{4, 4, 4}, 16},  // as near to grey 8 as to black: the lower index
      {{200, 40, 120}, 162},  // cube 215, 0, 135: 16 + 36 * 4 + 2
  };
  for (const Case& c : cases) {
    // int{} makes the channels print as numbers; an eight-bit channel would be streamed as a
    // character.
    EXPECT_EQ(nearest_xterm_256(c.colour), c.index)
        << int{c.colour.red} << "," << int{c.colour.green} << "," << int{c.colour.blue};
  }
}

// The columns a terminal shows: the text without its escape sequences.
std::vector<std::string> visible_rows(const std::string& grid) {
  std::vector<std::string> rows;
  std::string row;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // Skips to the closing 'm', which the loop's own ++i then steps over. A sequence that never
    // closes swallows the rest of the grid.
    if (grid[i] == '\x1b') {
      while (i < grid.size() && grid[i] != 'm') ++i;
    } else if (grid[i] == '\n') {
      rows.push_back(row), row.clear();
    } else {
      row += grid[i];
    }
  }
  EXPECT_TRUE(row.empty()) << "the grid does not end its last row";
  return rows;
}

TEST(PaletteView, GridHasEveryEntryInIndexOrderWithinEightyColumns) {
  const Palette p = palette_model(3, feu);
  for (ColourDepth depth : {ColourDepth::truecolor, ColourDepth::xterm_256}) {
    const std::string grid = palette_grid(p, depth);
    const std::vector<std::string> rows = visible_rows(grid);
    ASSERT_EQ(rows.size(), 16u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r].size(), 80u) << "row " << r;
      for (std::size_t c = 0; c < 16; ++c) {
        char label[24];
        // Each cell is a three-wide index and two blanks, which are the swatch once its colour is
        // stripped; 16 cells of 5 make the 80 columns.
        std::snprintf(label, sizeof label, "%3zu  ", r * 16 + c);
        EXPECT_EQ(rows[r].substr(c * 5, 5), label) << "row " << r << " column " << c;
      }
    }
    // Every swatch's colour is reset before the next label.
    EXPECT_EQ(grid.substr(grid.size() - 5), "\x1b[0m\n");
  }
  const std::string truecolor = palette_grid(p, ColourDepth::truecolor);
  // Entry 1 is 63, 62, 0 in six bits, and 62 scales to 62 * 255 / 63, about 251.
  EXPECT_NE(truecolor.find("  1\x1b[48;2;255;251;0m  \x1b[0m"), std::string::npos);
  EXPECT_NE(truecolor.find("129\x1b[48;2;251;0;0m  \x1b[0m"), std::string::npos);
  EXPECT_NE(truecolor.find("255\x1b[48;2;255;255;255m  \x1b[0m"), std::string::npos);
  const std::string xterm = palette_grid(p, ColourDepth::xterm_256);
  EXPECT_NE(xterm.find("  1\x1b[48;5;226m  \x1b[0m"), std::string::npos);
  EXPECT_NE(xterm.find("255\x1b[48;5;231m  \x1b[0m"), std::string::npos);
  EXPECT_EQ(xterm.find("48;2;"), std::string::npos);
}

TEST(PaletteView, ListingHasOneLinePerEntry) {
  const std::string listing = palette_listing(palette_model(3, feu));
  std::istringstream in(listing);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 256u);
  // getline gives the same 256 lines with or without a final line feed, so that needs its own
  // check.
  EXPECT_EQ(listing.back(), '\n');
  EXPECT_EQ(listing.find('\r'), std::string::npos);
  EXPECT_EQ(lines[0], "0 0 0 0 #000000");
  EXPECT_EQ(lines[1], "1 63 62 0 #fffb00");
  EXPECT_EQ(lines[129], "129 62 0 0 #fb0000");
  // Red falls by .5 an entry from 63 after entry 128: 63 - 72 * .5 = 27, which scales to 109, hex
  // 6d.
  EXPECT_EQ(lines[200], "200 27 0 0 #6d0000");
  EXPECT_EQ(lines[255], "255 63 63 63 #ffffff");
}

}  // namespace
}  // namespace teinvox
