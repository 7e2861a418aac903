#include "console/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/terminal_model.h"
#include "tests/support/fake_host.h"

namespace teinvox {
namespace {

using testing::hex;
using testing::TerminalModel;

void put(ScreenImage& img, int row, int col, std::string_view text, std::uint8_t attr = 7) {
  for (std::size_t i = 0; i < text.size(); ++i)
    img.cells[row - 1][col - 1 + i] = Cell{static_cast<std::uint8_t>(text[i]), attr};
}

void show_cursor(ScreenImage& img, int row, int col, int first = 7, int last = 7) {
  img.cursor_row = row;
  img.cursor_col = col;
  img.cursor_visible = true;
  img.shape_first = first;
  img.shape_last = last;
}

// A renderer that has drawn `img` once on a terminal of rows x cols.
class RendererTest : public ::testing::Test {
 protected:
  void start(int rows = 25, int cols = 80) {
    rows_ = rows;
    cols_ = cols;
    std::string first;
    r_.render(img_, rows_, cols_, first);
  }
  std::string render() {
    std::string out;
    r_.render(img_, rows_, cols_, out);
    return out;
  }
  Renderer r_;
  ScreenImage img_;
  int rows_ = 25, cols_ = 80;
};

#define EXPECT_BYTES(got, want) EXPECT_EQ(hex(got), hex(want))

TEST_F(RendererTest, FirstRefreshClearsAndDrawsEveryCell) {
  put(img_, 1, 1, "\x82t\xE9");  // é, t, Θ
  put(img_, 2, 80, "X", 0x1E);   // yellow on blue in the last column
  std::string want = "\x1b[?25l\x1b[0m\x1b[r\x1b[H\x1b[2J\x1b[0;37;40m\xC3\xA9t\xC3\x9A";
  want += std::string(77, ' ');
  want += "\x1b[2H" + std::string(79, ' ') + "\x1b[93;44mX";
  want += "\x1b[3H\x1b[37;40m" + std::string(80, ' ');
  for (int r = 4; r <= 25; ++r) want += "\x1b[" + std::to_string(r) + "H" + std::string(80, ' ');
  EXPECT_BYTES(render(), want);
  EXPECT_BYTES(render(), "");  // nothing changed: nothing sent
}

TEST_F(RendererTest, OneChangedCellIsAMoveAndItsByte) {
  start();
  put(img_, 10, 40, "A");
  EXPECT_BYTES(render(), "\x1b[10;40HA");
  put(img_, 10, 41, "B");  // right after: no move at all
  EXPECT_BYTES(render(), "B");
}

TEST_F(RendererTest, ColoursSetOnlyWhatChanges) {
  start();
  struct Case {
    std::uint8_t attr;
    const char* from_grey;  // SGR after a cell of attribute 7
    const char* from_none;  // SGR when the colours are unknown
  };
  const Case cases[] = {
      {0x02, "\x1b[32m", "\x1b[0;32;40m"},           {0x0F, "\x1b[97m", "\x1b[0;97;40m"},
      {0x08, "\x1b[90m", "\x1b[0;90;40m"},           {0x06, "\x1b[33m", "\x1b[0;33;40m"},
      {0x1E, "\x1b[93;44m", "\x1b[0;93;44m"},        {0x47, "\x1b[41m", "\x1b[0;37;41m"},
      {0x82, "\x1b[5;32m", "\x1b[0;5;32;40m"},       {0x07, "", "\x1b[0;37;40m"},
      {0x70, "\x1b[30;47m", "\x1b[0;30;47m"},        {0x39, "\x1b[94;46m", "\x1b[0;94;46m"},
  };
  const std::uint8_t grey = 7;
  for (const auto& c : cases) {
    std::string from_grey, from_none;
    append_sgr(from_grey, c.attr, &grey);
    append_sgr(from_none, c.attr, nullptr);
    EXPECT_BYTES(from_grey, c.from_grey) << int(c.attr);
    EXPECT_BYTES(from_none, c.from_none) << int(c.attr);
  }
  // Blink off again, and a cell back in grey after a coloured one.
  std::string s;
  const std::uint8_t blinking = 0x82;
  append_sgr(s, 0x02, &blinking);
  EXPECT_BYTES(s, "\x1b[25m");

  put(img_, 3, 1, "ab", 0x02);
  put(img_, 3, 3, "c");
  EXPECT_BYTES(render(), "\x1b[3H\x1b[32mab\x1b[37mc");
}

TEST_F(RendererTest, CursorShapesAndVisibility) {
  start();
  show_cursor(img_, 5, 10);  // overwrite shape: underline
  EXPECT_BYTES(render(), "\x1b[5;10H\x1b[3 q\x1b[?25h");
  show_cursor(img_, 5, 10, 4, 7);  // insert shape: block
  EXPECT_BYTES(render(), "\x1b[1 q");
  img_.cursor_visible = false;
  EXPECT_BYTES(render(), "\x1b[?25l");
  show_cursor(img_, 5, 10, 4, 7);  // same shape again: only shown
  EXPECT_BYTES(render(), "\x1b[?25h");

  EXPECT_EQ(cursor_style(7, 7), 3);
  EXPECT_EQ(cursor_style(12, 12), 3);  // monochrome overwrite
  EXPECT_EQ(cursor_style(4, 12), 1);
  EXPECT_EQ(cursor_style(6, 5), 1);  // split cursor: block
}

TEST_F(RendererTest, CursorTakesTheCheapestMove) {
  start();
  show_cursor(img_, 5, 10);
  render();
  struct Case {
    int row, col;
    const char* bytes;
  };
  // Each move starts from (5, 10), over blank grey cells.
  const Case cases[] = {
      {5, 1, "\r"},          {7, 10, "\n\n"},         {4, 10, "\x1b[A"},
      {5, 8, "\b\b"},        {5, 12, "  "},           {5, 40, "\x1b[40G"},
      {6, 3, "\n\r  "},      {20, 70, "\x1b[20;70H"}, {1, 10, "\x1b[d"},
      {5, 3, "\r  "},        {5, 5, "\x1b[5G"},     {12, 10, "\x1b[7B"},     {1, 1, "\x1b[H"},
  };
  for (const auto& c : cases) {
    show_cursor(img_, c.row, c.col);
    EXPECT_BYTES(render(), c.bytes) << c.row << "," << c.col;
    show_cursor(img_, 5, 10);
    render();
  }
}

TEST_F(RendererTest, NoRelativeMoveAfterTheLastColumn) {
  start();
  put(img_, 3, 80, "A");
  put(img_, 4, 1, "B");
  show_cursor(img_, 4, 2);
  // After column 80 of an 80-column terminal the cursor is placed afresh.
  EXPECT_BYTES(render(), "\x1b[3;80HA\x1b[4HB\x1b[3 q\x1b[?25h");
  put(img_, 25, 80, "Z");  // the bottom-right cell, then back to the cursor
  EXPECT_BYTES(render(), "\x1b[25;80HZ\x1b[4;2H");
}

TEST_F(RendererTest, WiderTerminalKeepsTheCursorAfterColumn80) {
  start(30, 100);
  put(img_, 3, 80, "A");
  put(img_, 4, 1, "B");
  // The cursor stood after (25, 80): up by VPA and one backspace, then CR LF.
  EXPECT_BYTES(render(), "\x1b[3d\bA\n\rB");
}

TEST_F(RendererTest, ShortTerminalLeavesRow25Out) {
  put(img_, 25, 1, "hidden");
  show_cursor(img_, 25, 5);
  std::string out;
  r_.render(img_, 24, 80, out);
  EXPECT_EQ(out.find("hidden"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[25"), std::string::npos);
  // The cursor of row 25 shows on the terminal's last row.
  EXPECT_NE(out.find("\x1b[24;5H"), std::string::npos) << hex(out);
}

// A scroll of the text window goes out as a scroll of rows 1-24 made the
// scrolling region (row 25 outside it stays where it is), then only the new
// line's text: not a redraw of 24 rows.
TEST_F(RendererTest, WindowScrollIsSentAsAScrollThatLeavesRow25) {
  struct Case {
    int by;
    const char* want;
  };
  for (const Case& c : {Case{1, "\x1b[1;24r\x1b[S\x1b[24Hnew"}, Case{3, "\x1b[1;24r\x1b[3S\x1b[22Hnew"},
                        Case{23, "\x1b[1;24r\x1b[23S\nnew"}}) {
    img_ = ScreenImage{};
    for (int r = 1; r <= 24; ++r) put(img_, r, 1, "line " + std::to_string(r));
    put(img_, 25, 1, "row 25", 0x70);
    r_ = Renderer{};
    start();
    for (int r = 1; r <= 24; ++r) {
      std::fill(std::begin(img_.cells[r - 1]), std::end(img_.cells[r - 1]), Cell{});
      if (r + c.by <= 24) put(img_, r, 1, "line " + std::to_string(r + c.by));
    }
    put(img_, 25 - c.by, 1, "new");
    EXPECT_BYTES(render(), c.want) << "scroll by " << c.by;
    EXPECT_BYTES(render(), "") << "what the terminal shows is known after the scroll";
  }
}

// Drawing only every n-th image (a terminal sent only some of the frames)
// leaves the terminal showing exactly the image each time: the scroll of
// several rows moves rows 1-24 only, so the rows that moved are not drawn
// again, and a jump past 24 rows redraws them.
TEST(RendererFrames, EveryNthImageEndsOnTheSameScreenWithRow25Kept) {
  const std::vector<ScreenImage> images = testing::listed_screens(120);
  for (int every : {1, 2, 5, 23, 24, 25, 61}) {
    Renderer r;
    TerminalModel term(25, 80);
    std::string out;
    r.render(ScreenImage{}, 25, 80, out);
    term.feed(out);
    int last = -1;
    for (int i = 0; i < static_cast<int>(images.size()); ++i) {
      if ((i + 1) % every != 0 && i + 1 != static_cast<int>(images.size())) continue;
      out.clear();
      r.render(images[static_cast<std::size_t>(i)], 25, 80, out);
      term.feed(out);
      ASSERT_EQ(term.differences(images[static_cast<std::size_t>(i)]), "") << "every " << every << " image, image " << i;
      if (last >= 0 && i - last < 24) {
        // The new lines' text, their colours and moves, and one scroll.
        std::size_t text = 0;
        for (int j = last + 1; j <= i; ++j) text += testing::listed_line(j).size() + 12;
        EXPECT_LE(out.size(), text + 16) << "rows drawn again after a scroll of " << i - last << ": " << hex(out);
      }
      last = i;
    }
    EXPECT_EQ(term.glyph(25, 1), "F");
  }
}

// The lines that come in take the background of the window's blanks, set
// before the scroll; a row that is not part of the scroll is drawn as usual.
TEST_F(RendererTest, ScrolledInLinesTakeTheBlanksColours) {
  for (int r = 1; r <= 24; ++r) put(img_, r, 1, "line " + std::to_string(r));
  start();
  for (int r = 1; r <= 23; ++r) {
    std::fill(std::begin(img_.cells[r - 1]), std::end(img_.cells[r - 1]), Cell{});
    put(img_, r, 1, "line " + std::to_string(r + 1));
  }
  std::fill(std::begin(img_.cells[23]), std::end(img_.cells[23]), Cell{' ', 0x17});  // blue background
  put(img_, 25, 1, "F1");
  EXPECT_BYTES(render(), "\x1b[44m\x1b[1;24r\x1b[S\x1b[25H\x1b[40mF1");
}

// The region is set once: a later scroll with the cursor on row 24 is a line
// feed. Inside the region LF and CUD stop at row 24, so row 25 is reached by
// VPA. The terminal is handed back with no region left, and a full redraw
// resets it too (the next scroll sets it again).
TEST_F(RendererTest, ScrollingRegionIsSetOnceAndNeverLeftToTheShell) {
  auto scroll_in = [&](const std::string& text) {
    std::copy(&img_.cells[1][0], &img_.cells[24][0], &img_.cells[0][0]);
    std::fill(std::begin(img_.cells[23]), std::end(img_.cells[23]), Cell{});
    put(img_, 24, 1, text);
  };
  for (int r = 1; r <= 24; ++r) put(img_, r, 1, "line " + std::to_string(r));
  put(img_, 25, 1, "F1");
  img_.cursor_row = 24;  // hidden: where the cursor is handed back
  img_.cursor_col = 5;
  start();
  scroll_in("new");
  EXPECT_BYTES(render(), "\x1b[1;24r\x1b[S\x1b[24Hnew");
  put(img_, 25, 4, "X");
  EXPECT_BYTES(render(), "\x1b[25dX") << "from row 24 to row 25";
  put(img_, 24, 5, "Y");
  EXPECT_BYTES(render(), "\x1b[AY");
  scroll_in("new2");
  EXPECT_BYTES(render(), "\n\rnew2") << "the region is set already";
  std::string out;
  r_.give_back(out);
  EXPECT_BYTES(out, "\x1b[r\x1b[24;5H\x1b[0m\x1b[?25h\x1b[0 q");

  r_.invalidate();
  render();  // full redraw: margins reset
  scroll_in("again");
  EXPECT_EQ(render().rfind("\x1b[1;24r", 0), 0u);
  r_.invalidate();  // e.g. resized: the region may still be on the terminal
  out.clear();
  r_.give_back(out);
  EXPECT_BYTES(out, "\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?25h\x1b[0 q") << "the cursor kept where it is";
}

TEST_F(RendererTest, ResizeAndInvalidateRedrawEverything) {
  start();
  put(img_, 1, 1, "x");
  std::string out;
  r_.render(img_, 30, 90, out);  // resized
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[r\x1b[H\x1b[2J", 0), 0u) << hex(out.substr(0, 20));
  EXPECT_GT(out.size(), 25u * 80u);
  r_.invalidate();
  out.clear();
  r_.render(img_, 30, 90, out);
  // The cursor's state is unknown too: hidden again before the drawing.
  EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[r\x1b[H\x1b[2J", 0), 0u) << hex(out.substr(0, 20));
}

TEST_F(RendererTest, InvalidateForgetsTheCursorsStateToo) {
  // Back from a stop the shell has shown the cursor and may have set its
  // shape: a hidden cursor is hidden again, a shown one gets its shape.
  start();
  img_.cursor_visible = false;
  render();
  r_.invalidate();
  std::string out = render();
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos) << hex(out.substr(0, 20));
  show_cursor(img_, 5, 10);
  render();
  r_.invalidate();
  out = render();
  EXPECT_NE(out.find("\x1b[3 q\x1b[?25h"), std::string::npos) << hex(out.substr(out.size() - 20));
}

TEST_F(RendererTest, GiveBackLeavesTheCursorAtTheModelsPlace) {
  start();
  put(img_, 12, 1, "fin");
  img_.cursor_row = 13;
  img_.cursor_col = 1;  // hidden: not moved while drawing
  EXPECT_BYTES(render(), "\x1b[12Hfin");
  std::string out;
  r_.give_back(out);
  EXPECT_BYTES(out, "\n\r\x1b[0m\x1b[J\x1b[?25h\x1b[0 q");
}

TEST_F(RendererTest, GiveBackClearsTheRowsBelowTheLastOneWrittenInDefaultColours) {
  // Blank rows drawn in black stay behind as a black box on a light-themed
  // terminal: from the row after the last one written they are cleared with
  // the colours reset. A blank cell on a coloured background is written.
  struct Case {
    const char* what;
    int terminal_rows;
    int last_row;         // the lowest row that shows something
    std::uint8_t attr;    // of its text
    const char* text;
    int cursor_row;
    const char* want;
  } cases[] = {
      {"cursor just below", 25, 12, 7, "fin", 13, "\n\r\x1b[0m\x1b[J\x1b[?25h\x1b[0 q"},
      {"cursor above", 25, 12, 7, "fin", 5, "\n\r\x1b[0m\x1b[J\x1b[5H\x1b[?25h\x1b[0 q"},
      {"blue blank", 25, 12, 0x17, " ", 13, "\n\r\x1b[0m\x1b[J\x1b[?25h\x1b[0 q"},
      {"bottom row written", 25, 25, 7, "F1", 25, "\r\x1b[0m\x1b[?25h\x1b[0 q"},
      {"taller terminal", 30, 25, 7, "F1", 25, "\n\r\x1b[0m\x1b[J\x1b[A\x1b[?25h\x1b[0 q"},
  };
  for (const Case& c : cases) {
    Renderer r;
    ScreenImage img;
    std::string out;
    r.render(img, c.terminal_rows, 80, out);
    put(img, c.last_row, 1, c.text, c.attr);
    img.cursor_row = c.cursor_row;
    img.cursor_col = 1;
    out.clear();
    r.render(img, c.terminal_rows, 80, out);
    out.clear();
    r.give_back(out);
    EXPECT_BYTES(out, c.want) << c.what;
  }
}

// Costs of the line editor's commonest redraws, seen by the renderer: the
// cursor waits visible after the prompt "? " on row 5.
class TypingCost : public RendererTest {
 protected:
  void SetUp() override {
    start();
    put(img_, 5, 1, "? ");
    show_cursor(img_, 5, 3);
    render();
  }
};

TEST_F(TypingCost, CharacterAtTheEndOfTheLine) {
  put(img_, 5, 3, "a");
  show_cursor(img_, 5, 4);
  EXPECT_BYTES(render(), "a");
}

TEST_F(TypingCost, Backspace) {
  put(img_, 5, 3, "ab");
  show_cursor(img_, 5, 5);
  render();
  put(img_, 5, 4, " ");
  show_cursor(img_, 5, 4);
  EXPECT_BYTES(render(), "\b \b");
}

TEST_F(TypingCost, InsertInTheMiddleOfALongLine) {
  std::string line(60, 'a');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
  put(img_, 5, 3, line);
  show_cursor(img_, 5, 13, 4, 7);  // insert mode, before line[10]
  render();
  std::string after = line.substr(0, 10) + "X" + line.substr(10);
  put(img_, 5, 3, after);
  show_cursor(img_, 5, 14, 4, 7);
  // The rest of the line from the cursor, then back: 51 + 5 bytes.
  EXPECT_BYTES(render(), after.substr(10) + "\x1b[14G");
}

TEST_F(TypingCost, AnswerWrappingAtColumn80) {
  put(img_, 5, 3, std::string(77, 'x'));
  show_cursor(img_, 5, 80);
  render();
  put(img_, 5, 80, "y");
  show_cursor(img_, 6, 1);  // the editor's blank at column 1 of the next row
  EXPECT_BYTES(render(), "y\x1b[6H");
}

}  // namespace
}  // namespace teinvox
