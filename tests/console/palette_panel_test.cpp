// The palette beside the screen, as the renderer draws it on a wide terminal.
#include "console/palette_panel.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "console/renderer.h"
#include "palette/palette_model.h"
#include "palette/xterm_colour.h"
#include "support/terminal_model.h"
#include "tests/support/fake_host.h"

namespace teinvox {
namespace {

using testing::hex;
using testing::TerminalModel;

constexpr int kWideRows = 30, kWideCols = 130;

void put(ScreenImage& img, int row, int col, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    img.cells[row - 1][col - 1 + i] = Cell{static_cast<std::uint8_t>(text[i]), 7};
}

PaletteProgress feu(std::int16_t given) {
  PaletteProgress p;
  p.count = 3;
  p.given = given;
  const std::int16_t codes[] = {0, 4, 1, 6};
  for (int k = 1; k <= given; ++k) p.colours[static_cast<std::size_t>(k)] = codes[k];
  return p;
}

// The image of the colour questions: a question per row, the cursor after the last.
ScreenImage questions(int first, int last) {
  ScreenImage img;
  int row = 1;
  for (int k = first; k <= last; ++k, ++row) put(img, row, 1, "couleur n\xF8 " + std::to_string(k) + " ? " + std::to_string(k % 7 + 1));
  img.cursor_row = row - 1;
  img.cursor_col = 17;
  img.cursor_visible = true;
  return img;
}

std::string expected_colour(Rgb6 entry, bool truecolour) {
  const Rgb8 c = to_8bit(entry);
  if (truecolour) return "2;" + std::to_string(c.red) + ";" + std::to_string(c.green) + ";" + std::to_string(c.blue);
  return "5;" + std::to_string(nearest_xterm_256(c));
}

std::string text_at(const TerminalModel& term, int row, int col, int n) {
  std::string s;
  for (int c = col; c < col + n; ++c) s += term.glyph(row, c);
  return s;
}

// A renderer with the panel beside it, and one without, drawing the same
// images; each one's bytes fed to a terminal model of its own.
struct PanelRig {
  Renderer with, without;
  PalettePanel panel;
  TerminalModel term{kWideRows, kWideCols}, plain{kWideRows, kWideCols};
  std::string with_bytes, without_bytes;
  int rows = kWideRows, cols = kWideCols;
  PanelRig() { with.set_panel(&panel); }
  void render(const ScreenImage& img) {
    with_bytes.clear();
    without_bytes.clear();
    with.render(img, rows, cols, with_bytes);
    without.render(img, rows, cols, without_bytes);
    term.feed(with_bytes);
    plain.feed(without_bytes);
  }
};

// Every entry of the finished palette in its colour, in the panel's
// columns; the screen's 80 columns and the cursor as without the panel.
TEST(PalettePanel, TheFinishedPaletteBesideTheScreenAsItWouldBeWithout) {
  for (bool truecolour : {false, true}) {
    PanelRig rig;
    rig.panel.set_truecolour(truecolour);
    rig.render(questions(1, 3));
    rig.panel.set_progress(feu(3));
    ScreenImage img = questions(1, 3);
    put(img, 5, 1, "Source dans laquelle sera sauv\x82" "e votre palette ? ");
    img.cursor_row = 5;
    img.cursor_col = 51;
    rig.render(img);
    EXPECT_EQ(rig.term.differences(img), "");
    EXPECT_EQ(rig.term.unknown(), "");
    const Palette feu = palette_model(3, std::vector<std::int16_t>{0, 4, 1, 6});
    for (int i = 0; i < 256; ++i) {
      const int row = i / 16 + 1, col = 86 + 2 * (i % 16);
      ASSERT_EQ(rig.term.colour(row, col), expected_colour(feu[static_cast<std::size_t>(i)], truecolour)) << "entry " << i;
      ASSERT_EQ(rig.term.colour(row, col + 1), rig.term.colour(row, col)) << "entry " << i;
    }
    EXPECT_EQ(text_at(rig.term, 1, 82, 3), "  0");
    EXPECT_EQ(text_at(rig.term, 16, 82, 3), "240");
    EXPECT_EQ(text_at(rig.term, 18, 82, 12), "3/3 couleurs");
    for (int c = 118; c <= kWideCols; ++c) EXPECT_EQ(rig.term.glyph(1, c), " ");
  }
}

// After two of the three colours, the first pair's entries are known; the
// second pair's show the layout's mark (one for each pair) without a colour; 0 and 255 are known
// from the count on.
TEST(PalettePanel, EntriesTheColoursDoNotDecideYetShowTheLayout) {
  const struct {
    std::int16_t given;
    int last_known;
  } cases[] = {{0, 0}, {1, 0}, {2, 128}};
  for (const auto& c : cases) {
    PanelRig rig;
    rig.panel.set_progress(feu(c.given));
    rig.render(questions(1, 1));
    for (int i = 0; i < 256; ++i) {
      const int row = i / 16 + 1, col = 86 + 2 * (i % 16);
      const bool known = i <= c.last_known || i == 255;
      EXPECT_EQ(rig.term.colour(row, col).empty(), !known) << "given " << c.given << ", entry " << i;
      // Entries 1..128 blend colours 1 and 2, 129..254 colours 2 and 3.
      const char* mark = i <= 128 ? ":" : ".";
      EXPECT_EQ(rig.term.glyph(row, col), known ? " " : mark) << "given " << c.given << ", entry " << i;
    }
  }
}

// Too narrow or too short, or no view yet: not a byte differs from the
// renderer without a panel, scrolls included.
TEST(PalettePanel, WhereItDoesNotFitTheBytesAreThoseWithoutIt) {
  const struct {
    int rows, cols;
    bool view;
  } cases[] = {{25, 116, true}, {24, 130, true}, {25, 80, true}, {30, 130, false}};
  for (const auto& c : cases) {
    PanelRig rig;
    rig.rows = c.rows;
    rig.cols = c.cols;
    if (c.view) rig.panel.set_progress(feu(3));
    for (int k = 1; k <= 40; ++k) {
      rig.render(questions(std::max(1, k - 23), k));
      ASSERT_EQ(hex(rig.with_bytes), hex(rig.without_bytes)) << c.rows << "x" << c.cols << ", image " << k;
    }
  }
  PanelRig fits;
  fits.rows = 25;
  fits.cols = 117;
  fits.panel.set_progress(feu(3));
  fits.render(questions(1, 1));
  EXPECT_NE(fits.with_bytes, fits.without_bytes);
}

// A scrolling region set, a scroll (SU) or a line feed at the region's bottom.
bool scrolls(const std::string& bytes) {
  static const std::regex scroll("\x1b\\[(1;24r|[0-9]*S)");
  return std::regex_search(bytes, scroll);
}

// While the panel is shown the text window is redrawn row by row, never
// scrolled on the terminal: the panel stays in place; the screen is the same.
TEST(PalettePanel, TheWindowScrollsWithoutMovingThePanel) {
  PanelRig rig;
  rig.panel.set_progress(feu(3));
  bool plain_scrolled = false;
  for (int k = 1; k <= 40; ++k) {
    const ScreenImage img = questions(std::max(1, k - 23), k);
    rig.render(img);
    ASSERT_EQ(rig.term.differences(img), "") << "image " << k;
    EXPECT_FALSE(scrolls(rig.with_bytes)) << "image " << k << ": " << hex(rig.with_bytes);
    plain_scrolled |= scrolls(rig.without_bytes);
  }
  EXPECT_TRUE(plain_scrolled) << "the images scroll the window";
  EXPECT_EQ(text_at(rig.term, 1, 82, 3), "  0");
  EXPECT_EQ(text_at(rig.term, 18, 82, 12), "3/3 couleurs");
  EXPECT_FALSE(rig.term.colour(1, 86).empty());
}

// Typed keys after the panel changed cost what they cost without it; the
// cursor, hidden too, is left where the screen alone leaves it.
TEST(PalettePanel, TypingAndTheCursorAsWithoutThePanel) {
  PanelRig rig;
  ScreenImage img = questions(1, 3);
  put(img, 5, 1, "Source ? ");
  img.cursor_row = 5;
  img.cursor_col = 10;
  img.cursor_visible = false;
  rig.render(img);
  rig.panel.set_progress(feu(3));
  put(img, 6, 1, "x");
  rig.render(img);
  EXPECT_EQ(rig.term.cursor_row(), rig.plain.cursor_row());
  EXPECT_EQ(rig.term.cursor_col(), rig.plain.cursor_col());
  rig.panel.set_progress(feu(2));
  img.cursor_visible = true;
  rig.render(img);
  for (char ch : std::string("feu")) {
    put(img, 5, img.cursor_col, std::string(1, ch));
    ++img.cursor_col;
    rig.render(img);
    EXPECT_EQ(hex(rig.with_bytes), hex(rig.without_bytes)) << "typing " << ch;
    EXPECT_LE(rig.with_bytes.size(), 16u);
    EXPECT_EQ(rig.term.differences(img), "");
  }
}

// The give-back blanks the panel's rows in default colours and leaves the
// screen's text and the cursor as without it.
TEST(PalettePanel, GiveBackLeavesNoneOfIt) {
  PanelRig rig;
  rig.panel.set_progress(feu(3));
  ScreenImage img = questions(1, 20);
  rig.render(img);
  std::string out, plain_out;
  rig.with.give_back(out);
  rig.without.give_back(plain_out);
  rig.term.feed(out);
  rig.plain.feed(plain_out);
  for (int r = 1; r <= kWideRows; ++r) {
    for (int c = 1; c <= kWideCols; ++c) {
      ASSERT_EQ(rig.term.glyph(r, c), rig.plain.glyph(r, c)) << r << "," << c;
      ASSERT_EQ(rig.term.colour(r, c), "") << r << "," << c;
    }
  }
  EXPECT_EQ(rig.term.cursor_row(), rig.plain.cursor_row());
  EXPECT_EQ(rig.term.cursor_col(), rig.plain.cursor_col());
}

// A full redraw (resize, return from a stop) draws the panel again whole.
TEST(PalettePanel, FullRedrawDrawsItAgain) {
  PanelRig rig;
  rig.panel.set_progress(feu(3));
  const ScreenImage img = questions(1, 3);
  rig.render(img);
  rig.render(img);
  EXPECT_EQ(rig.with_bytes, "");  // nothing changed, nothing sent
  rig.with.invalidate();
  TerminalModel fresh(kWideRows, kWideCols);
  std::string out;
  rig.with.render(img, kWideRows, kWideCols, out);
  fresh.feed(out);
  EXPECT_EQ(fresh.differences(img), "");
  for (int i = 0; i < 256; ++i) ASSERT_FALSE(fresh.colour(i / 16 + 1, 86 + 2 * (i % 16)).empty()) << "entry " << i;
}

}  // namespace
}  // namespace teinvox
