/*
 * Checks the text the palette preview writes for a terminal: grids, a strip, a value table and a
 * plain listing of one 256-entry palette. Helpers split an output into what shows on screen
 * (visible_rows) and the colour parameters between ESC [ and m (sgr_parameters), so layout and
 * colour are judged apart. The expected colours of the sequences come from swatch_colours through
 * feu_colours; a few are pinned as literals, so that a fault on both sides still shows. Loops that
 * compare entries run only after the size is asserted.
 */
#include "preview/palette_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace teinvox {
namespace {

const std::vector<std::int16_t> feu{0, 4, 1, 6};

// Indices are those of the 6 x 6 x 6 cube (16 + 36 r + 6 g + b, steps 0, 95, 135, 175, 215, 255)
// and of the grey ramp from 232. Black and white must give the cube's 16 and 231, not 0 or 15,
// whose colours a terminal's settings may change. 255, 251, 0 is nearest to 255, 255, 0: 16 + 36 *
// 5 + 6 * 5 + 0 = 226.
TEST(PaletteView, NearestXterm256Colour) {
  struct Case {
    Rgb8 colour;
    int index;
  };
  const std::vector<Case> cases{
      {{0, 0, 0}, 16},        {{255, 255, 255}, 231}, {{255, 251, 0}, 226},
      {{95, 95, 95}, 59},     {{128, 128, 128}, 244},  // grey ramp 8 + 10 * 12
      {{8, 8, 8}, 232},       {{238, 238, 238}, 255},
      {{4, 4, 4}, 16},  // as near to grey 8 as to black: the lower index
      {{200, 40, 120}, 162},  // cube 215, 0, 135: 16 + 36 * 4 + 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_xterm_256(c.colour), c.index)
        << int{c.colour.red} << "," << int{c.colour.green} << "," << int{c.colour.blue};
  }
}

// The columns a terminal shows: the text without its escape sequences.
std::vector<std::string> visible_rows(const std::string& grid) {
  std::vector<std::string> rows;
  std::string row;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // The inner loop stops on the m and the outer ++i then steps over it, so only sequences ended
    // by m are removed whole. A sequence cut short runs to the end of the text without reading
    // past it.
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
      // Five columns an entry, 16 * 5 = 80: three for the index and two blanks that are the swatch
      // itself. Row 8, column 1 must read "129  ".
      for (std::size_t c = 0; c < 16; ++c) {
        char label[24];
        std::snprintf(label, sizeof label, "%3zu  ", r * 16 + c);
        EXPECT_EQ(rows[r].substr(c * 5, 5), label) << "row " << r << " column " << c;
      }
    }
    // Every swatch's colour is reset before the next label.
    EXPECT_EQ(grid.substr(grid.size() - 5), "\x1b[0m\n");
  }
  const std::string truecolor = palette_grid(p, ColourDepth::truecolor);
  // The label, the colour and the reset are matched as one run, which ties a colour to its index;
  // the visible rows alone could not show a swatch beside the wrong number.
  EXPECT_NE(truecolor.find("  1\x1b[48;2;255;251;0m  \x1b[0m"), std::string::npos);
  EXPECT_NE(truecolor.find("129\x1b[48;2;251;0;0m  \x1b[0m"), std::string::npos);
  EXPECT_NE(truecolor.find("255\x1b[48;2;255;255;255m  \x1b[0m"), std::string::npos);
  const std::string xterm = palette_grid(p, ColourDepth::xterm_256);
  EXPECT_NE(xterm.find("  1\x1b[48;5;226m  \x1b[0m"), std::string::npos);
  EXPECT_NE(xterm.find("255\x1b[48;5;231m  \x1b[0m"), std::string::npos);
  EXPECT_EQ(xterm.find("48;2;"), std::string::npos);
}

// The SGR parameters of a text, in order ("48;2;255;251;0", "0", ...).
std::vector<std::string> sgr_parameters(const std::string& text) {
  std::vector<std::string> found;
  for (std::size_t i = text.find("\x1b["); i != std::string::npos; i = text.find("\x1b[", i + 1)) {
    found.push_back(text.substr(i + 2, text.find('m', i) - i - 2));
  }
  return found;
}

// The columns a row takes on the terminal: a half block is one.
std::size_t width_of(const std::string& row) {
  std::size_t width = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a three-byte half
  // block adds 1. Escape sequences must be gone already, as their bytes would count.
  for (unsigned char c : row) width += (c & 0xC0) != 0x80;
  return width;
}

const SwatchColours& feu_colours(ColourDepth depth) {
  static const SwatchColours truecolor = swatch_colours(palette_model(3, feu), ColourDepth::truecolor);
  static const SwatchColours xterm = swatch_colours(palette_model(3, feu), ColourDepth::xterm_256);
  return depth == ColourDepth::truecolor ? truecolor : xterm;
}

TEST(PaletteView, FittedGridShowsEveryEntryOnceInOrderWithinTheWidth) {
  const Palette p = palette_model(3, feu);
  for (ColourDepth depth : {ColourDepth::truecolor, ColourDepth::xterm_256}) {
    const SwatchColours& colours = feu_colours(depth);
    for (int width : {200, 80, 79, 60, 52, 51, 40, 36, 35, 20, 12}) {
      const std::string grid = palette_grid_fitted(p, depth, width);
      const std::vector<std::string> rows = visible_rows(grid);
      // Below 20 columns the grid may stop shrinking: at width 12, rows of up to 20 are accepted.
      for (const std::string& row : rows) EXPECT_LE(width_of(row), static_cast<std::size_t>(std::max(width, 20)));
      // All at once on 24 rows (with the prompt's row) from 36 columns on.
      if (width >= 36) {
        EXPECT_LE(rows.size(), 17u) << width;
      }
      // The backgrounds, in index order, each entry once.
      std::vector<std::string> backgrounds;
      for (const std::string& sgr : sgr_parameters(grid)) {
        // Foreground and background share one sequence, as in "30;48;2;255;251;0", of which the
        // part from "48;" is kept; resets hold no "48;" and drop out.
        const std::size_t at = sgr.find("48;");
        if (at != std::string::npos) backgrounds.push_back(sgr.substr(at));
      }
      ASSERT_EQ(backgrounds.size(), 256u) << width;
      for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(backgrounds[i], colours.background[i]) << width << " entry " << i;
    }
  }
  // From 80 columns: each index stands on its own colour, a blank after it;
  // the rows read as the grid of 80 columns did.
  const SwatchColours& colours = feu_colours(ColourDepth::truecolor);
  const std::string wide = palette_grid_fitted(p, ColourDepth::truecolor, 80);
  for (std::size_t i : {0u, 1u, 99u, 100u, 129u, 255u}) {
    char label[24];
    std::snprintf(label, sizeof label, "%3zu ", i);
    EXPECT_NE(wide.find("\x1b[" + colours.foreground[i] + ";" + colours.background[i] + "m" + label + "\x1b[0m "),
              std::string::npos)
        << i;
  }
  const std::vector<std::string> rows = visible_rows(wide);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[6].substr(0, 20), " 96   97   98   99  ");
  EXPECT_EQ(rows[15].size(), 80u);
  // Dark entries get white text, light ones black.
  EXPECT_EQ(colours.foreground[0], "97");
  EXPECT_EQ(colours.foreground[1], "30");
  EXPECT_EQ(colours.foreground[255], "30");
  // Narrower: a ruler of the offsets, each row headed by its first index.
  const std::vector<std::string> narrow = visible_rows(palette_grid_fitted(p, ColourDepth::truecolor, 40));
  ASSERT_EQ(narrow.size(), 17u);
  // A head of 4 columns and 16 entries of 2 make 36, too tight for two-digit offsets side by side,
  // so only the even ones are written. From 4 + 16 * 3 = 52 columns an entry has 3, and the odd
  // offsets appear too.
  EXPECT_EQ(narrow[0], "    0   2   4   6   8   10  12  14");
  EXPECT_EQ(narrow[1].substr(0, 4), "  0 ");
  EXPECT_EQ(narrow[16].substr(0, 4), "240 ");
  EXPECT_EQ(visible_rows(palette_grid_fitted(p, ColourDepth::truecolor, 52))[0].substr(0, 13), "    0  1  2  ");
}

TEST(PaletteView, StripIsOneBandInIndexOrderWrappedToTheWidth) {
  const Palette p = palette_model(3, feu);
  const SwatchColours& colours = feu_colours(ColourDepth::truecolor);
  struct Case {
    int width;
    bool utf8;
    std::size_t lines;  // of the band, each two rows high
  };
  // The head takes 4 columns. A half block holds two entries, so one line of 256 needs 4 + 128 =
  // 132 columns; at 80, the 76 left hold at most 152 entries and two lines are needed. Without
  // UTF-8 a column holds one entry, and 76 a line make four.
  for (const Case& c : std::vector<Case>{{80, true, 2}, {132, true, 1}, {40, true, 4}, {80, false, 4}}) {
    const std::string strip = palette_strip(p, ColourDepth::truecolor, c.width, c.utf8);
    const std::vector<std::string> rows = visible_rows(strip);
    ASSERT_EQ(rows.size(), 2 * c.lines) << c.width;
    for (const std::string& row : rows) EXPECT_LE(width_of(row), static_cast<std::size_t>(c.width));
    EXPECT_EQ(rows[0].substr(0, 4), "  0 ");
    EXPECT_EQ(rows[1].substr(0, 4), "    ");
    // The entries of the band's first rows (the second repeats them), in
    // order: with half blocks the left entry is the foreground.
    std::vector<std::string> entries;
    std::size_t row_start = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::size_t row_end = strip.find('\n', row_start);
      if (r % 2 == 0) {
        for (const std::string& sgr : sgr_parameters(strip.substr(row_start, row_end - row_start))) {
          if (sgr == "0") continue;
          if (c.utf8) {
            const std::size_t split = sgr.find(";48;");
            // The left entry is a foreground, "38;..."; a 4 for its first digit turns it into the
            // background form that colours.background holds.
            entries.push_back("4" + sgr.substr(1, split - 1));
            entries.push_back(sgr.substr(split + 1));
          } else {
            entries.push_back(sgr);
          }
        }
      }
      row_start = row_end + 1;
    }
    ASSERT_EQ(entries.size(), 256u) << c.width;
    for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(entries[i], colours.background[i]) << c.width << " entry " << i;
  }
}

TEST(PaletteView, ValuesAreOneEntryALineWithItsSwatch) {
  const Palette p = palette_model(3, feu);
  const SwatchColours& colours = feu_colours(ColourDepth::xterm_256);
  const std::string values = palette_values(p, ColourDepth::xterm_256);
  const std::vector<std::string> rows = visible_rows(values);
  ASSERT_EQ(rows.size(), 256u);
  EXPECT_EQ(rows[1], "  1 63 62  0 #fffb00     ");
  EXPECT_EQ(rows[129], "129 62  0  0 #fb0000     ");
  std::istringstream lines(values);
  std::size_t i = 0;
  for (std::string line; std::getline(lines, line); ++i) {
    EXPECT_EQ(sgr_parameters(line), (std::vector<std::string>{colours.background[i], "0"})) << i;
  }
}

TEST(PaletteView, ListingHasOneLinePerEntry) {
  const std::string listing = palette_listing(palette_model(3, feu));
  std::istringstream in(listing);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 256u);
  // getline gives the same 256 lines with or without a last line end, so that is checked on the
  // text itself.
  EXPECT_EQ(listing.back(), '\n');
  EXPECT_EQ(listing.find('\r'), std::string::npos);
  EXPECT_EQ(lines[0], "0 0 0 0 #000000");
  EXPECT_EQ(lines[1], "1 63 62 0 #fffb00");
  EXPECT_EQ(lines[129], "129 62 0 0 #fb0000");
  // Components of 0 to 63 are widened to 0 to 255: 27 gives 109, 0x6d, and 62 gives 251, 0xfb.
  EXPECT_EQ(lines[200], "200 27 0 0 #6d0000");
  EXPECT_EQ(lines[255], "255 63 63 63 #ffffff");
}

}  // namespace
}  // namespace teinvox
