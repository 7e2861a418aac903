// The line editor: the key table, runs of typed-ahead characters, insert and
// overwrite, the redraw across rows and after a scroll, the full line, the
// function-key row and the keys that end the run.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "runtime/keys.h"
#include "console_fixture.h"

namespace teinvox::testing {
namespace {

// Keys one batch each: texts give one key a byte.
using Stroke = std::variant<std::string_view, Key>;
// Each character goes in as a batch of its own, unlike Rig::type, which hands over a whole text at
// once. The editor gathers the characters of one batch into runs, so tests about runs use type and
// tests about single keys use this.
void feed(Rig& rig, std::initializer_list<Stroke> strokes) {
  for (const Stroke& s : strokes) {
    if (const auto* t = std::get_if<std::string_view>(&s)) {
      for (unsigned char b : *t) rig.key(key_char(b));
    } else {
      rig.key(std::get<Key>(s));
    }
  }
}

// kTab is the character 9; key_scan(scan::kTab) is Shift-Tab, which BellCounts expects to ring and
// to type nothing. kBs is the character 8 and so the same key as Ctrl-H.
const Key kLeft = key_scan(scan::kLeft), kRight = key_scan(scan::kRight), kHome = key_scan(scan::kHome),
          kEnd = key_scan(scan::kEnd), kDel = key_scan(scan::kDel), kIns = key_scan(scan::kIns),
          kBs = key_char(8), kEsc = key_char(27), kTab = key_char(9), kCtrlLeft = key_scan(scan::kCtrlLeft),
          kCtrlRight = key_scan(scan::kCtrlRight), kCtrlEnd = key_scan(scan::kCtrlEnd), kEnter = enter();

// Word moves take an accented letter as a gap. In d\x82j\x85 vu two Ctrl-Left from the end go to v
// at index 5 and to j at index 2, so the inserted # stands before j and the cursor ends at index
// 3, column 6.
TEST(LineEditor, Keys) {
  struct Case {
    const char* what;
    // An initializer_list doesn't own its elements. The arrays behind these live as long as cases,
    // because cases is an aggregate initialised in place; rows copied into a std::vector would be
    // left pointing at dead arrays.
    std::initializer_list<Stroke> keys;
    // The text edit_line returns, in code page 850. Tab stops count from the start of the line and
    // not from the screen's edge: after ab, 6 blanks lead to index 8, whatever the prompt takes.
    std::string line;
    // The index where Enter was pressed plus 3, as columns count from 1: abcd, Home, Right, XY
    // leaves index 3, so column 6.
    int col;  // cursor column on row 1 at Enter (the prompt "> " takes 2)
  } cases[] = {
      {"typing", {"abc", kEnter}, "abc", 6},
      {"Backspace", {"abc", kBs, kEnter}, "ab", 5},
      {"Backspace at index 0 deletes under the cursor", {"abc", kHome, kBs, kEnter}, "bc", 3},
      {"Backspace on an empty line", {kBs, kEnter}, "", 3},
      {"Ctrl-H", {"abc", key_char(8), key_char(8), kEnter}, "a", 4},
      {"Del in the middle", {"abc", kHome, kDel, kEnter}, "bc", 3},
      {"Del at the end does nothing", {"ab", kDel, kEnter}, "ab", 5},
      {"Left at index 0 does nothing", {"ab", kHome, kLeft, "X", kEnter}, "Xb", 4},
      {"Right at the end appends a blank", {"ab", kRight, "c", kEnter}, "ab c", 7},
      {"Right over a character", {"abc", kHome, kRight, "X", kEnter}, "aXc", 5},
      {"overwrite in the middle", {"abcd", kHome, kRight, "XY", kEnter}, "aXYd", 6},
      {"overwrite past the end", {"abc", kLeft, "XYZ", kEnter}, "abXYZ", 8},
      {"Ins inserts", {"abcd", kHome, kRight, kIns, "XY", kEnter}, "aXYbcd", 6},
      {"Ctrl-R inserts", {"abcd", kHome, key_char(18), "X", kEnter}, "Xabcd", 4},
      {"a cursor key ends insert", {"abcd", kHome, kIns, "X", kRight, "Y", kEnter}, "XaYcd", 6},
      {"Ctrl-J ends insert and does nothing else", {"ab", kHome, kIns, key_char(10), "X", kEnter}, "Xb", 4},
      {"Home and End", {"abc", kHome, "X", kEnd, "Y", kEnter}, "XbcY", 7},
      {"Ctrl-K and Ctrl-N", {"abc", key_char(11), "X", key_char(14), "Y", kEnter}, "XbcY", 7},
      {"Ctrl-] and Ctrl-\\", {"abc", key_char(29), key_char(29), "X", key_char(28), "Y", kEnter}, "aXcY", 7},
      {"Tab from index 2", {"ab", kTab, "c", kEnter}, "ab      c", 12},
      {"Tab at a tab stop puts 8", {"abcdefgh", kTab, "i", kEnter}, "abcdefgh        i", 20},
      {"Tab overwrites in overwrite mode", {"abcdefghij", kHome, kTab, kEnter}, "        ij", 11},
      {"Tab keeps insert mode", {"ab", kHome, kIns, kTab, "X", kEnter}, "        Xab", 12},
      {"Esc erases the line", {"abc", kLeft, kEsc, "d", kEnter}, "d", 4},
      {"Ctrl-U erases the line", {"abc", key_char(21), kEnter}, "", 3},
      {"Ctrl-E deletes to the end", {"abcdef", kHome, kRight, kRight, key_char(5), kEnter}, "ab", 5},
      {"Ctrl-End deletes to the end", {"abcdef", kLeft, kLeft, kCtrlEnd, kEnter}, "abcd", 7},
      {"Ctrl-Left over an accented letter",
       {"d\x82j\x85 vu", kCtrlLeft, kCtrlLeft, kIns, "#", kEnter}, "d\x82#j\x85 vu", 6},
      {"Ctrl-B", {"ab cd", key_char(2), kIns, "#", kEnter}, "ab #cd", 7},
      {"Ctrl-Right over an accented letter", {"d\x82j\x85 vu", kHome, kCtrlRight, kIns, "#", kEnter},
       "d\x82#j\x85 vu", 6},
      {"Ctrl-F to the next word and the end",
       {"ab, cd", kHome, key_char(6), "X", key_char(6), "!", kEnter}, "ab, Xd!", 10},
      {"control characters that are typed", {key_char(1), key_char(26), key_char(127), kEnter},
       "\x01\x1A\x7F", 6},
      {"253 is ignored", {"a", key_char(253), "b", kEnter}, "ab", 5},
      {"F1 and an unknown key do nothing", {"a", key_scan(scan::kF1), key_scan(0x97), "b", kEnter}, "ab", 5},
      {"bell keys change nothing", {"a", key_char(7), key_scan(scan::kUp), key_scan(scan::kAltQ), "b", kEnter},
       "ab", 5},
      {"224 and 240 cannot be typed", {"a", key_char(0xE0), key_char(0xF0), "b", kEnter}, "ab", 5},
      {"grey cursor keys act like the keypad ones", {"ab", key_scan(scan::kLeft, 0xE0), "X", kEnter}, "aX", 5},
      {"the watcher's keys are not seen", {"a", special(Key::Special::kModifierOnly), "b", kEnter}, "ab", 5},
  };
  for (const Case& c : cases) {
    Rig rig;
    output_text(rig.con, "> ");
    feed(rig, c.keys);
    const std::string line = edit_line(rig.con);
    EXPECT_EQ(line, c.line) << c.what << ": " << hex(line);
    EXPECT_EQ(rig.row(1), trimmed("> " + c.line)) << c.what;
    EXPECT_EQ(rig.at(), (ScreenPos{1, c.col})) << c.what;
    EXPECT_FALSE(rig.con.screen.image.cursor_visible) << c.what;
  }
}

// Not every key without a use rings: F12, Alt-Home and 253 are silent. scan::kAltZ + 6 is Alt-M,
// as the scan codes of the row Z X C V B N M follow one another.
TEST(LineEditor, BellCounts) {
  struct Case {
    const char* what;
    Key key;
    int bells;
  } cases[] = {
      {"Ctrl-G", key_char(7), 1},         {"Ctrl-L", key_char(12), 1},
      {"Ctrl-^", key_char(30), 1},        {"Up", key_scan(scan::kUp), 1},
      {"PgDn", key_scan(scan::kPgDn), 1}, {"Shift-Tab", key_scan(scan::kTab), 1},
      {"Ctrl-2", key_scan(scan::kCtrl2), 1}, {"Alt-M", key_scan(scan::kAltZ + 6), 1},
      {"Alt-=", key_scan(scan::kAltEquals), 1}, {"Shift-F1", key_scan(scan::kShiftF1), 1},
      {"Alt-F12", key_scan(scan::kAltF12), 1}, {"F12", key_scan(scan::kF12), 0},
      {"Alt-Home", key_scan(scan::kAltHome), 0}, {"253", key_char(253), 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    feed(rig, {c.key, kEnter});
    EXPECT_EQ(edit_line(rig.con), "") << c.what;
    EXPECT_EQ(rig.fh.display.bells, c.bells) << c.what;
  }
}

TEST(LineEditor, RedrawBlanksWhatWasDeleted) {
  Rig rig;
  // abcdef loses a and b to Del and f to Backspace, which leaves cde. Cells 3 and 5 (columns 4 and
  // 6) are where f stood after and before the two Del, and both must have been blanked.
  feed(rig, {"abcdef", kHome, kDel, kDel, kEnd, kBs, kEnter});
  EXPECT_EQ(edit_line(rig.con), "cde");
  EXPECT_EQ(rig.con.screen.image.cells[0][3].ch, ' ');
  EXPECT_EQ(rig.con.screen.image.cells[0][5].ch, ' ');
  EXPECT_EQ(rig.fh.display.row_text(1), "cde");
}

TEST(LineEditor, CursorShapesWhileWaiting) {
  Rig rig;
  std::vector<std::string> seen;
  // Queued between the keys, this runs when the editor has come that far, so it sees the display
  // as it stands at each wait. The text reads visible:first-last@column.
  auto look = [&rig, &seen] {
    const ScreenImage& s = rig.fh.display.shown;
    seen.push_back(std::to_string(s.cursor_visible) + ":" + std::to_string(s.shape_first) + "-" +
                   std::to_string(s.shape_last) + "@" + std::to_string(s.cursor_col));
  };
  rig.fh.keyboard.feed_action(look);
  rig.type("a");
  rig.fh.keyboard.feed_action(look);
  rig.key(kIns);
  rig.fh.keyboard.feed_action(look);
  rig.key(kLeft);
  rig.fh.keyboard.feed_action(look);
  rig.key(kEnter);
  EXPECT_EQ(edit_line(rig.con), "a");
  EXPECT_EQ(seen, (std::vector<std::string>{"1:7-7@1", "1:7-7@2", "1:4-7@2", "1:7-7@1"}));
}

TEST(LineEditor, TypedAheadRunsAreDrawnOnce) {
  Rig rig;
  rig.type("abcdefghijklmnopqrstu");  // one batch of 21 keys
  int refreshes_before_enter = 0;
  rig.fh.keyboard.feed_action([&] { refreshes_before_enter = rig.fh.display.refreshes; });
  rig.key(kEnter);
  const int at_start = rig.fh.display.refreshes;
  EXPECT_EQ(edit_line(rig.con), "abcdefghijklmnopqrstu");
  // One refresh at the first wait, one when the batch has been put in.
  EXPECT_EQ(refreshes_before_enter - at_start, 2);
}

TEST(LineEditor, FullLineRefusesWholeRunsWithTheBell) {
  {
    Rig rig;
    // Separate batches of 16: 15 x 16 = 240 characters fit, the next 16 would make 256 and pass
    // the limit of 255. The refusal is not final, as wxyz still fits afterwards and gives 244.
    for (int i = 0; i < 15; ++i) rig.type(std::string(16, static_cast<char>('a' + i)));  // 240
    rig.type("0123456789ABCDEF");  // 256 with these: refused whole
    rig.type("wxyz");
    rig.key(kEnter);
    const std::string line = edit_line(rig.con);
    EXPECT_EQ(line.size(), 244u);
    EXPECT_EQ(line.substr(240), "wxyz");
    EXPECT_EQ(rig.fh.display.bells, 1);
  }
  {
    // One batch: runs of 16 are put in as they fill, so the run that crosses
    // 255 is dropped and the characters after it are taken.
    Rig rig;
    std::string batch;
    // 260 is 16 runs of 16 and a rest of 4. Characters 0 to 239 are taken, 240 to 255 dropped and
    // 256 to 259 taken, and the repeating alphabet makes a loss in another place visible.
    for (int i = 0; i < 260; ++i) batch.push_back(static_cast<char>('a' + i % 26));
    rig.type(batch);
    rig.key(kEnter);
    const std::string line = edit_line(rig.con);
    EXPECT_EQ(line, batch.substr(0, 240) + batch.substr(256));
    EXPECT_EQ(rig.fh.display.bells, 1);
  }
  {
    Rig rig;
    rig.type(std::string(255, 'x'));
    rig.type("y");
    rig.key(kEnter);
    EXPECT_EQ(edit_line(rig.con), std::string(255, 'x'));
    EXPECT_EQ(rig.fh.display.bells, 1);
  }
  {
    // Three runs dropped together ring three times.
    Rig rig;
    rig.type(std::string(255, 'x'));
    rig.type(std::string(48, 'y'));
    rig.key(kEnter);
    EXPECT_EQ(edit_line(rig.con), std::string(255, 'x'));
    EXPECT_EQ(rig.fh.display.bells, 3);
  }
  {
    // A Tab that would pass 255 is refused whole; the line as it was.
    Rig rig;
    rig.type(std::string(250, 'x'));
    rig.key(kTab);  // 6 blanks: 256
    rig.key(kEnter);
    EXPECT_EQ(edit_line(rig.con), std::string(250, 'x'));
    EXPECT_EQ(rig.fh.display.bells, 1);
  }
}

// The literal is split after \x82 because the e would count as a further hex digit. At one byte a
// column the prompt leaves columns 50 to 80 of its row, 31 characters, which is where the 31s
// below come from.
const std::string kAskName = "Source dans laquelle sera sauv\x82" "e votre palette ? ";

TEST(LineEditor, AnswerWrapsAcrossRowsBothWays) {
  Rig rig;
  clear_screen(rig.con);
  output_text(rig.con, kAskName);  // 49 characters: the answer starts in column 50
  const std::string answer = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40
  rig.type(answer);
  std::vector<ScreenPos> seen;
  auto look = [&] { seen.push_back({rig.fh.display.shown.cursor_row, rig.fh.display.shown.cursor_col}); };
  rig.fh.keyboard.feed_action(look);  // after typing: row 2, column 10
  rig.key(kHome);
  rig.fh.keyboard.feed_action(look);  // row 1, column 50
  for (int i = 0; i < 31; ++i) rig.key(kRight);
  rig.fh.keyboard.feed_action(look);  // index 31: row 2, column 1
  rig.key(kLeft);
  rig.fh.keyboard.feed_action(look);  // index 30: row 1, column 80
  rig.key(kIns);
  rig.type("#");  // inserted at index 30: the tail moves over the row end
  rig.fh.keyboard.feed_action(look);
  rig.key(kBs);  // and back
  rig.key(kEnter);
  EXPECT_EQ(edit_line(rig.con), answer);
  // Index i stands 49 + i cells after the row's start: 49 + 40 = 89 is row 2, column 10, and 49 +
  // 31 = 80 is row 2, column 1. The last entry is the cursor behind the inserted #.
  EXPECT_EQ(seen, (std::vector<ScreenPos>{{2, 10}, {1, 50}, {2, 1}, {1, 80}, {2, 1}}));
  EXPECT_EQ(rig.row(1), kAskName + answer.substr(0, 31));
  EXPECT_EQ(rig.row(2), answer.substr(31));
  EXPECT_EQ(rig.at(), (ScreenPos{1, 80}));  // where Enter was pressed
}

TEST(LineEditor, InsertMovesTheTailOverTheRowEnd) {
  Rig rig;
  output_text(rig.con, kAskName);
  rig.type(std::string(31, 'a'));  // fills row 1 to column 80
  rig.key(kHome);
  rig.key(kIns);
  rig.type("#");
  rig.key(kEnter);
  EXPECT_EQ(edit_line(rig.con), "#" + std::string(31, 'a'));
  EXPECT_EQ(rig.row(1), kAskName + "#" + std::string(30, 'a'));
  EXPECT_EQ(rig.row(2), "a");
  EXPECT_EQ(rig.at(), (ScreenPos{1, 51}));
}

TEST(LineEditor, LastCharacterInColumn80ShowsTheCursorOnTheNextRow) {
  Rig rig;
  output_text(rig.con, kAskName);
  rig.type(std::string(31, 'a'));
  rig.key(kEnter);
  EXPECT_EQ(edit_line(rig.con), std::string(31, 'a'));
  // A full row leaves no pending wrap behind: the index after column 80 is shown at the start of
  // the next row, also after Enter.
  EXPECT_EQ(rig.at(), (ScreenPos{2, 1}));
  EXPECT_EQ(rig.row(2), "");
}

TEST(LineEditor, StartInThePendingWrapMovesToTheNextRow) {
  Rig rig;
  // 80 characters fill the row and leave the cursor in the pending wrap; the editor has to settle
  // that first, or its start would lie on the wrong row.
  output_text(rig.con, std::string(80, '-'));
  rig.type("ab");
  rig.key(kEnter);
  EXPECT_EQ(edit_line(rig.con), "ab");
  EXPECT_EQ(rig.row(2), "ab");
  EXPECT_EQ(rig.at(), (ScreenPos{2, 3}));
}

TEST(LineEditor, ScreenThatScrolledWhileTyping) {
  Rig rig;
  clear_screen(rig.con);
  print_item(rig.con, 0, "en haut", true);
  locate(rig.con, 24, 1);
  output_text(rig.con, kAskName);
  const std::string answer(40, 'z');
  // 49 + 40 = 89 columns need two rows and the prompt is on row 24, so the screen moves up by one.
  // The editor's start has to move with it, otherwise Home and the A would land a row too low.
  rig.type(answer);  // scrolls: the answer's first row is now row 23
  rig.key(kHome);
  rig.type("A");
  rig.key(kEnd);
  rig.key(kBs);
  rig.key(kEnter);
  EXPECT_EQ(edit_line(rig.con), "A" + std::string(38, 'z'));
  EXPECT_EQ(rig.row(23), kAskName + "A" + std::string(30, 'z'));
  EXPECT_EQ(rig.row(24), std::string(8, 'z'));
  EXPECT_EQ(rig.at(), (ScreenPos{24, 9}));
  EXPECT_EQ(rig.row(1), "");  // "en haut" scrolled out of row 1
}

TEST(LineEditor, FunctionKeyRow) {
  Rig rig;
  clear_screen(rig.con);
  set_colour(rig.con, 2);
  rig.type("ab");
  // Ctrl-T (20) switches the row on, in the colour set above, and leaves the text and cursor of
  // the line alone.
  rig.key(key_char(20));
  rig.type("c");
  rig.key(kEnter);
  EXPECT_EQ(edit_line(rig.con), "abc");
  EXPECT_EQ(rig.row(25), "1       2       3       4       5       6       7       8       9       10");
  EXPECT_EQ(rig.attr(25, 1), 2);
  EXPECT_EQ(rig.row(1), "abc");
  EXPECT_EQ(rig.at(), (ScreenPos{1, 4}));

  // While it is on, row 25 survives clear_screen.
  clear_screen(rig.con);
  EXPECT_EQ(rig.row(25).substr(0, 1), "1");

  // The same key switches it off again; the state outlived the first edit_line, as it belongs to
  // the screen.
  rig.key(key_char(20));
  rig.key(kEnter);
  EXPECT_EQ(edit_line(rig.con), "");
  EXPECT_EQ(rig.row(25), "");
  EXPECT_FALSE(rig.con.screen.function_key_row);
}

TEST(LineEditor, CtrlCWritesTheBreakAfterTheTypedText) {
  Rig rig;
  clear_screen(rig.con);
  output_text(rig.con, "? ");
  feed(rig, {"12", kHome, key_char(3), "k"});  // "k" for the key wait
  EXPECT_EQ(exit_of(rig.rt, [&] { edit_line(rig.con); }), 130);
  EXPECT_EQ(rig.rt.error_code, ErrorCode::kBreak);
  // Home had put the cursor on the 1, yet *Rupture* follows 12: Ctrl-C goes to the end of the text
  // first.
  EXPECT_EQ(rig.fh.display.dump(), "? 12*Rupture*\nAppuyez sur une touche pour retourner au syst\x8Ame\n");
}

TEST(LineEditor, CtrlBreakWritesWhereTheCursorStands) {
  Rig rig;
  clear_screen(rig.con);
  output_text(rig.con, "? ");
  feed(rig, {"1234", kHome, special(Key::Special::kCtrlBreak), "k"});
  EXPECT_EQ(exit_of(rig.rt, [&] { edit_line(rig.con); }), 130);
  EXPECT_EQ(rig.rt.error_code, ErrorCode::kBreak);
  // Unlike with Ctrl-C, the message starts at the cursor, so its 9 characters cover 1234.
  EXPECT_EQ(rig.row(1), "? *Rupture*");
  EXPECT_EQ(rig.row(2), "Appuyez sur une touche pour retourner au syst\x8Ame");
}

TEST(LineEditor, NoKeyboardIsTheEndOfInput) {
  Rig rig;
  rig.fh.keyboard.is_present = false;
  // Without a keyboard no key can come, so edit_line ends the run instead of waiting.
  EXPECT_EQ(exit_of(rig.rt, [&] { edit_line(rig.con); }), 62);
  EXPECT_EQ(rig.rt.error_code, ErrorCode::kInputPastEnd);
}

}  // namespace
}  // namespace teinvox::testing
