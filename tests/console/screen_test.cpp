// The screen model and print_item: fitting, pending wrap, scrolling, row 25,
// the colour, locate, output that is not a console, channel 1, the screen
// device, the printer echo and the console's part in the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"

namespace teinvox::testing {
namespace {

// The literal is split after its last \x82 because a hex escape takes in every hex digit that
// follows, and the e would join it. The text is 36 characters long, and the name lengths in the
// layout cases build on that.
const std::string kSaved = "votre source a \x82t\x82 enregistr\x82" "e dans ";

struct Item {
  PrintItem item;
  bool end_line;
};

void print_all(Rig& rig, const std::vector<Item>& items) {
  for (const Item& i : items) print_item(rig.con, 0, i.item, i.end_line);
}

// An item that does not fit in the rest of the row moves whole to the next one, and an item longer
// than a row wraps after 80 characters. A number carries a blank behind it and a blank or minus
// sign in front, so the 10 characters of the label and the 3 of the number 1 leave the cursor in
// column 14. A full row leaves the wrap pending instead of moving the cursor, so a line end after
// it makes one new row, not two.
TEST(PrintItem, Layout) {
  // After the 36 characters of kSaved, a name of 44 ends exactly in column 80 and stays, one of 45
  // would need column 81 and moves to row 2, and one of 81 moves and then wraps its last character
  // onto row 3.
  const std::string name44(44, 'n'), name45(45, 'n'), name81(81, 'n'), line80(80, 'x');
  struct Case {
    const char* what;
    int start_col;
    std::vector<Item> items;
    std::string rows;  // rows 1..3
    ScreenPos cursor;
  } cases[] = {
      {"label and number", 1, {{"couleur n\xF8", false}, {std::int16_t{1}, false}},
       "couleur n\xF8 1||", {1, 14}},
      {"negative number and single", 1, {{std::int16_t{-5}, false}, {0.25f, true}}, "-5  .25||", {2, 1}},
      {"item moved whole to the next row", 79, {{std::int16_t{12}, false}}, "| 12|", {2, 5}},
      {"name of 44 stays", 1, {{kSaved, false}, {name44, true}}, kSaved + name44 + "||", {2, 1}},
      {"name of 45 moves", 1, {{kSaved, false}, {name45, true}}, trimmed(kSaved) + "|" + name45 + "|", {3, 1}},
      {"name of 81 moves and wraps", 1, {{kSaved, false}, {name81, true}},
       trimmed(kSaved) + "|" + name81.substr(0, 80) + "|n", {4, 1}},
      {"long item from column 1 wraps", 1, {{name81, false}}, name81.substr(0, 80) + "|n|", {2, 2}},
      {"80 characters with end_line: one new line", 1, {{line80, true}, {"a", true}},
       line80 + "|a|", {3, 1}},
      {"pending wrap then an item", 1, {{line80, false}, {"b", false}}, line80 + "|b|", {2, 2}},
      {"empty text with end_line", 1, {{"", true}, {"", true}, {"c", false}}, "||c", {3, 2}},
      {"empty text fits in the pending wrap", 1, {{line80, false}, {"", false}}, line80 + "||",
       {1, kPendingWrapColumn}},
  };
  for (const Case& c : cases) {
    Rig rig;
    clear_screen(rig.con);
    if (c.start_col > 1) locate(rig.con, 1, static_cast<std::int16_t>(c.start_col));
    print_all(rig, c.items);
    EXPECT_EQ(rows(rig, 1, 3), c.rows) << c.what;
    EXPECT_EQ(rig.at(), c.cursor) << c.what;
    // No refresh_screen call stands before this check: print_item itself has to bring the display
    // up to date with the model.
    EXPECT_EQ(rig.fh.display.dump(), rig.dump()) << c.what << ": display not refreshed";
  }
}

TEST(Screen, ScrollKeepsRow25AndFillsInTheCurrentColour) {
  Rig rig;
  clear_screen(rig.con);
  locate(rig.con, 25, 1);
  print_item(rig.con, 0, "bas", false);
  for (int r = 1; r <= 24; ++r) {
    locate(rig.con, static_cast<std::int16_t>(r), 1);
    print_item(rig.con, 0, "ligne " + std::to_string(r), false);
  }
  // The colour changes only after the rows are written in 7, so the row that the scroll brings in,
  // filled in 2, can be told from the rows it moves.
  set_colour(rig.con, 2);
  print_item(rig.con, 0, "", true);  // from row 24: the window scrolls

  EXPECT_EQ(rig.row(1), "ligne 2");
  EXPECT_EQ(rig.row(23), "ligne 24");
  EXPECT_EQ(rig.row(24), "");
  EXPECT_EQ(rig.row(25), "bas");
  EXPECT_EQ(rig.attr(25, 1), 7);
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(rig.attr(24, c), 2) << "column " << c;
  EXPECT_EQ(rig.attr(23, 1), 7);  // moved up with its colour
  EXPECT_EQ(rig.at(), (ScreenPos{24, 1}));

  // A new line from row 25 scrolls the window too and goes to row 24.
  locate(rig.con, 25, 4);
  print_item(rig.con, 0, "!", true);
  EXPECT_EQ(rig.row(25), "bas!");
  EXPECT_EQ(rig.row(22), "ligne 24");
  EXPECT_EQ(rig.at(), (ScreenPos{24, 1}));
}

TEST(Screen, MoreLinesThanTheWindowHolds) {
  Rig rig;
  clear_screen(rig.con);
  for (int i = 1; i <= 30; ++i) print_item(rig.con, 0, "ligne " + std::to_string(i), true);
  EXPECT_EQ(rig.row(1), "ligne 8");
  EXPECT_EQ(rig.row(23), "ligne 30");
  EXPECT_EQ(rig.row(24), "");
  EXPECT_EQ(rig.at(), (ScreenPos{24, 1}));
}

TEST(Screen, ClearScreen) {
  Rig rig;
  print_item(rig.con, 0, "texte", true);
  put_cells(rig.con.screen, 25, 1, "touches");
  set_colour(rig.con, 2);
  clear_screen(rig.con);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(rig.con.screen.image.cells[r - 1][c - 1], (Cell{' ', 2})) << r << "," << c;
    }
  EXPECT_EQ(rig.at(), (ScreenPos{1, 1}));
  EXPECT_EQ(rig.con.screen.attr, 2);

  // With the function-key row on, row 25 keeps it.
  rig.con.screen.function_key_row = true;
  put_cells(rig.con.screen, 25, 1, "1       2");
  clear_screen(rig.con);
  EXPECT_EQ(rig.row(25), "1       2");
}

// Numbers 0 to 15 are the attribute itself. From 16 on, the low four bits stay and bit 7 is added,
// so 18 gives 128 + 2 = 130 and 31 gives 128 + 15 = 143.
TEST(Screen, SetColour) {
  struct Case {
    std::int16_t f;
    std::uint8_t attr;
  } cases[] = {{0, 0}, {2, 2}, {7, 7}, {15, 15}, {16, 128}, {18, 130}, {31, 143}};
  for (const Case& c : cases) {
    Rig rig;
    set_colour(rig.con, c.f);
    print_item(rig.con, 0, "x", false);
    EXPECT_EQ(rig.attr(1, 1), c.attr) << "set_colour(" << c.f << ")";
  }
}

TEST(Screen, RefusedColourAndPlaceAreError5AndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(Console&)> call;
  } cases[] = {
      {"colour 32", [](Console& c) { set_colour(c, 32); }},
      {"colour -1", [](Console& c) { set_colour(c, -1); }},
      {"locate 0,1", [](Console& c) { locate(c, 0, 1); }},
      {"locate 26,1", [](Console& c) { locate(c, 26, 1); }},
      {"locate 1,0", [](Console& c) { locate(c, 1, 0); }},
      {"locate 1,81", [](Console& c) { locate(c, 1, 81); }},
      {"locate -1,1", [](Console& c) { locate(c, -1, 1); }},
      {"locate 300,1", [](Console& c) { locate(c, 300, 1); }},
      {"locate 25,1 with the function-key row on",
       [](Console& c) {
         c.screen.function_key_row = true;
         locate(c, 25, 1);
       }},
  };
  for (const Case& c : cases) {
    Rig rig({.stdin_redirected = true});  // no key wait after the report
    // A known place away from the origin: the report must begin in row 4, one line end below row
    // 3, which also shows that a refused locate did not move the cursor.
    locate(rig.con, 3, 7);
    EXPECT_EQ(exit_of(rig.rt, [&] { c.call(rig.con); }), 5) << c.what;
    EXPECT_EQ(rig.rt.error_code, ErrorCode::kIllegalFunctionCall) << c.what;
    EXPECT_EQ(rig.con.screen.attr, 7) << c.what;
    // The report starts with a line end from where the cursor stood.
    EXPECT_EQ(rig.row(4).rfind("Appel de fonction interdit dans ", 0), 0u) << c.what << ": " << rig.dump();
  }
}

TEST(Screen, AcceptedPlaces) {
  const ScreenPos places[] = {{1, 1}, {24, 80}, {25, 80}, {25, 1}, {1, 80}};
  for (const ScreenPos& p : places) {
    Rig rig;
    locate(rig.con, static_cast<std::int16_t>(p.row), static_cast<std::int16_t>(p.col));
    EXPECT_EQ(rig.at(), p);
  }
}

TEST(Screen, ControlBytes) {
  Rig rig;
  output_text(rig.con, "a\x07" "b\x09" "c\rd\ne");
  refresh_screen(rig.con);
  EXPECT_EQ(rows(rig, 1, 3), "ab\x09" "c|d|e");  // the bell takes no cell; Tab is a glyph
  EXPECT_EQ(rig.fh.display.bells, 1);
}

TEST(Screen, NothingIsDrawnWithoutADisplay) {
  Rig rig({.start = false});
  // The display has to be marked absent before start_program runs, so the rig is built unstarted.
  // Printing still updates the model: row 1 holds the text although nothing is refreshed and no
  // bell rings.
  rig.fh.display.is_present = false;
  start_program(rig.rt);
  print_item(rig.con, 0, "texte", true);
  output_char(rig.con, 7);
  refresh_screen(rig.con);
  EXPECT_EQ(rig.fh.display.refreshes, 0);
  EXPECT_EQ(rig.fh.display.bells, 0);
  EXPECT_EQ(rig.row(1), "texte");
}

// Redirected output keeps its own column, apart from the cursor of the model. After 78 a's it is
// 79 and the four characters of 12 do not fit, so a CR LF goes first; the 90 b's get one as well
// because they would start in column 5, and are then sent whole. Clear, colour and locate send no
// bytes.
TEST(RedirectedOutput, BytesLineEndsAndColumns) {
  Rig rig({.stdout_redirected = true});
  clear_screen(rig.con);
  set_colour(rig.con, 2);
  locate(rig.con, 5, 5);
  print_item(rig.con, 0, "couleur n\xF8", false);
  print_item(rig.con, 0, std::int16_t{1}, true);
  print_item(rig.con, 0, std::string(78, 'a'), false);
  print_item(rig.con, 0, std::int16_t{12}, false);  // column 79: moved to a new line
  print_item(rig.con, 0, std::string(90, 'b'), true);  // from a line start: not cut
  print_item(rig.con, 0, std::string(80, 'c'), true);
  output_char(rig.con, '\r');
  output_text(rig.con, "x\ny\x07");
  const std::string expected = "couleur n\xF8 1 \r\n" + std::string(78, 'a') + "\r\n 12 \r\n" +
                               std::string(90, 'b') + "\r\n" + std::string(80, 'c') + "\r\n\r\nx\r\ny\x07";
  EXPECT_EQ(rig.out(), expected) << hex(rig.out());
  // The y takes column 1 and the bell byte counts as column 2, so the next is 3; on the screen a
  // bell takes no cell.
  EXPECT_EQ(rig.con.stream_column, 3);
  // The screen itself only saw the screen operations.
  EXPECT_EQ(rig.dump(), "");
  EXPECT_EQ(rig.at(), (ScreenPos{5, 5}));
}

// Each CR or LF of a text becomes CR LF on the stream, wherever it stands
// against the groups of eight bytes that are looked at together; other
// control bytes go out unchanged.
TEST(RedirectedOutput, LineEndsAnywhereInAText) {
  // The column is the number of bytes since the last line end plus 1, control bytes included: the
  // fifteen bytes of the case with tab, 07, 0C and 0B give 16. The line ends stand first, last or
  // inside a group of eight, and 0E and 0F right behind 0D must not be taken for line ends.
  struct Case {
    std::string_view text, out;
    int column;
  };
  const Case cases[] = {
      {"\n", "\r\n", 1},
      {"a\r", "a\r\n", 1},
      {"abc\nd", "abc\r\nd", 2},
      {"abcdefg\n", "abcdefg\r\n", 1},
      {"abcdefgh\r", "abcdefgh\r\n", 1},
      {"abcdefgh\nij", "abcdefgh\r\nij", 3},
      {"abcdefghijklmno\n", "abcdefghijklmno\r\n", 1},
      {"abcdefghijklmnopq\r", "abcdefghijklmnopq\r\n", 1},
      {"\rabcdefghijklmnop", "\r\nabcdefghijklmnop", 17},
      {"ab\tcdefgh\x07ij\x0C\x0Bk", "ab\tcdefgh\x07ij\x0C\x0Bk", 16},
      {"ab\x0D\x0E\x0Fxyz\x0A", "ab\r\n\x0E\x0Fxyz\r\n", 1},
  };
  for (const Case& c : cases) {
    Rig rig({.stdout_redirected = true});
    output_text(rig.con, c.text);
    EXPECT_EQ(rig.out(), c.out) << hex(std::string(c.text));
    EXPECT_EQ(rig.con.stream_column, c.column) << hex(std::string(c.text));
  }
}

// Nothing is fitted on a file, so the 300 characters go out as one line. The double blanks in the
// expected text are the blank a number carries on each side next to the blanks of the text " to ".
TEST(ChannelOne, ItemsGoToTheFileUnfitted) {
  Rig rig;
  open_for_output(rig.fs, "feu.bas", 1);
  print_item(rig.con, 1, "for z=", false);
  print_item(rig.con, 1, 1.0f, false);
  print_item(rig.con, 1, " to ", false);
  print_item(rig.con, 1, 256.0f, true);
  print_item(rig.con, 1, "r=r+", false);
  print_item(rig.con, 1, 0.25f, true);
  print_item(rig.con, 1, std::string(300, 'z'), true);
  print_item(rig.con, 0, "ecran", true);  // the screen is current again
  close_channel(rig.fs, 1);
  EXPECT_EQ(rig.files.contents("/WORK/FEU.BAS"),
            "for z= 1  to  256 \r\nr=r+ .25 \r\n" + std::string(300, 'z') + "\r\n");
  EXPECT_EQ(rig.dump(), "ecran\n");
}

TEST(ChannelOne, NotOpenIsError52) {
  Rig rig({.stdin_redirected = true});
  EXPECT_EQ(exit_of(rig.rt, [&] { print_item(rig.con, 1, "x", true); }), 52);
}

TEST(ChannelOne, ScreenDeviceWritesThroughTheModel) {
  Rig rig;
  clear_screen(rig.con);
  set_colour(rig.con, 2);
  // The name still selects the screen device with .bas behind the colon. The 12 needs four columns
  // from 79, so it moves to row 2 and ab follows it there; cd takes row 3, and its line end leaves
  // the cursor in row 4.
  open_for_output(rig.fs, "SCRN:.bas", 1);
  locate(rig.con, 1, 79);
  print_item(rig.con, 1, std::int16_t{12}, false);  // fitted against the screen's column
  print_item(rig.con, 1, "ab", true);
  print_item(rig.con, 1, "cd", true);
  close_channel(rig.fs, 1);
  EXPECT_EQ(rows(rig, 1, 4), "| 12 ab|cd|");
  EXPECT_EQ(rig.attr(2, 2), 2);
  EXPECT_EQ(rig.at(), (ScreenPos{4, 1}));
  EXPECT_EQ(rig.fh.display.dump(), rig.dump());
}

TEST(PrinterEcho, ScreenOutputWithLineEndsAndFullLines) {
  Rig rig;
  print_item(rig.con, 0, "avant", true);  // echo off: nothing
  rig.rt.brk.printer_echo = true;
  print_item(rig.con, 0, "abc", true);
  print_item(rig.con, 0, std::string(85, 'x'), true);
  EXPECT_EQ(rig.printer->sent, "abc\r\n" + std::string(80, 'x') + "\r\nxxxxx\r\n");
}

TEST(PrinterEcho, RedirectedOutputIsEchoedToo) {
  Rig rig({.stdout_redirected = true});
  rig.rt.brk.printer_echo = true;
  print_item(rig.con, 0, std::int16_t{3}, true);
  refresh_screen(rig.con);
  EXPECT_EQ(rig.printer->sent, " 3 \r\n");
  EXPECT_EQ(rig.out(), " 3 \r\n");
}

TEST(ConsoleInTheRun, SmallTerminalIsRefused) {
  struct Case {
    int rows, cols;
    bool stdout_redirected;  // no screen drawn: the terminal's size does not matter
    bool refused;
  } cases[] = {{25, 80, false, false}, {24, 80, false, false}, {50, 132, false, false},
               {23, 80, false, true},  {25, 79, false, true},  {10, 40, true, false}};
  for (const Case& c : cases) {
    // The size is checked in start_program, so the rig must stay unstarted until rows and cols are
    // set. A terminal of 24 rows is enough although the model has 25, but 80 columns are needed.
    Rig rig({.stdout_redirected = c.stdout_redirected, .start = false});
    rig.fh.display.rows = c.rows;
    rig.fh.display.cols = c.cols;
    if (c.refused) {
      // Shown whole as plain text where the terminal's cursor stands: no
      // image is drawn (it would clear the terminal and cut the text).
      EXPECT_EQ(exit_of(rig.rt, [&] { start_program(rig.rt); }), 255) << c.rows << "x" << c.cols;
      EXPECT_EQ(rig.out(), "") << hex(rig.out());
      EXPECT_EQ(rig.fh.display.text, "\r\nErreur durant l'initialisation de l'ex\x82" "cution\r\n");
      EXPECT_EQ(rig.fh.display.refreshes, 0);
    } else {
      start_program(rig.rt);
      EXPECT_EQ(rig.out(), "");
    }
  }
}

TEST(ConsoleInTheRun, ReportGoesThroughTheModelAndTheConsoleIsGivenBack) {
  Rig rig;
  rig.rt.module.lines = {LinePair{0x0100, 1}};
  clear_screen(rig.con);
  print_item(rig.con, 0, "cr\x82" "ation de la source...", true);
  rig.rt.place = 0x0386;
  rig.type("x");  // for the key wait
  EXPECT_EQ(exit_of(rig.rt, [&] { raise_error(rig.rt, ErrorCode::kPathNotFound); }), 76);
  // The report line is exactly 80 characters and fills row 3. Its line end makes one new row and
  // not two, so a single empty row follows and the cursor ends in row 6.
  EXPECT_EQ(rig.fh.display.dump(),
            "cr\x82" "ation de la source...\n"
            "\n"
            "Chemin d'acc\x8As introuvable dans ligne 1 de module TEINVOX  \x85 l'adresse 0F3A:038B\n"
            "\n"
            "Appuyez sur une touche pour retourner au syst\x8Ame\n");
  const ScreenImage& shown = rig.fh.display.shown;
  EXPECT_EQ(shown.cursor_row, 6);
  EXPECT_EQ(shown.cursor_col, 1);
  EXPECT_TRUE(shown.cursor_visible);
  EXPECT_EQ(shown.shape_first, 7);
  EXPECT_EQ(shown.shape_last, 7);
  EXPECT_EQ(rig.fh.display.give_backs, 1);
  EXPECT_EQ(rig.out(), "");
}

TEST(ConsoleInTheRun, RedirectedReportCountsTheStreamColumn) {
  Rig rig({.stdout_redirected = true});
  print_item(rig.con, 0, "abc", false);
  EXPECT_EQ(rig.con.stream_column, 4);
  // Without the return to column 1 the 80 y's would not fit behind abc, and a second CR LF would
  // come out before them.
  write_stdout_line_end(rig.rt);  // as the report does
  EXPECT_EQ(rig.con.stream_column, 1);
  print_item(rig.con, 0, std::string(80, 'y'), false);  // fits from column 1
  EXPECT_EQ(rig.out(), "abc\r\n" + std::string(80, 'y'));
}

}  // namespace
}  // namespace teinvox::testing
