// read_input: accepted and refused answers with the rows they leave, the
// colour question's redo, the four redirection cases, redirected line ends
// and the end of a redirected input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"

namespace teinvox::testing {
namespace {

// Drives read_input through a Rig, which queues keystrokes or supplies a redirected input, then
// checks the stored value against the traces left behind. Those traces are the rows of the screen
// model, the cursor, the bytes on the output stream and the text sent to the printer. A refused
// answer makes read_input ask again, so such cases supply a good answer after the bad one. The
// later tests repeat the same dialogue with input, output or both redirected, where the text moves
// between screen and stream.
const std::string kAskCount = "Combien de couleurs dans votre palette ? ";
// The literal is split after \x82 because a hex escape takes every hex digit that follows, and the
// "e" would join it. The prompt is 49 characters long, which leaves 31 columns of an 80-column
// row; the wrapping tests rely on that.
const std::string kAskName = "Source dans laquelle sera sauv\x82" "e votre palette ? ";
const std::string kRedo = "Recommencer depuis le d\x82" "but";
const std::string kOverflow = "D\x82passement de capacit\x82";
const std::string kTypes = "Types incompatibles";

// Starts from -1 so that an empty answer, which must store 0, differs from a call that stores
// nothing.
std::int16_t ask_count(Rig& rig) {
  std::int16_t n = -1;
  read_input(rig.con, kAskCount, kNoQuestionMark, n);
  return n;
}

// An empty answer counts as 0, 3.5 rounds to 4, blanks and a plus sign around 7 are accepted, and
// &H10 is read as hexadecimal 16.
TEST(ReadInput, AcceptedIntegerAnswers) {
  struct Case {
    std::string answer;
    std::int16_t value;
  } cases[] = {{"3", 3}, {"", 0}, {"3.5", 4}, {" +7 ", 7}, {"254", 254}, {"-12", -12}, {"&H10", 16}};
  for (const Case& c : cases) {
    Rig rig;
    rig.type(c.answer + "\r");
    EXPECT_EQ(ask_count(rig), c.value) << c.answer;
    // The dump drops blanks at the end of a row, so an empty answer leaves the prompt without its
    // last space; trimmed does the same to the expected text.
    EXPECT_EQ(rig.dump(), trimmed(kAskCount + c.answer) + "\n") << c.answer;
    EXPECT_EQ(rig.at(), (ScreenPos{2, 1})) << c.answer;
    EXPECT_EQ(rig.fh.display.dump(), rig.dump()) << c.answer << ": not refreshed";
  }
}

TEST(ReadInput, RefusedAnswersAndTheirRows) {
  struct Case {
    std::string answer;
    std::string message;  // empty: the redo text alone
  } cases[] = {
      {"abc", ""},       {"12abc", ""},   {"5,", ""},       {"5,6", ""},   {"--5", ""},
      {"1.2.3", ""},     {"1,5", ""},     {"40000", kOverflow}, {"1E10", kOverflow},
      {"7.0%", kTypes},  {"-32769", kOverflow},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.type(c.answer + "\r");
    // Queued before the call, because read_input returns only after an accepted answer.
    rig.type("3\r");
    EXPECT_EQ(ask_count(rig), 3) << c.answer;
    // The first line end closes the answer's row and the second leaves an empty row above the
    // message.
    std::string expected = kAskCount + c.answer + "\n\n";
    if (!c.message.empty()) expected += c.message + "\n";
    expected += kRedo + "\n" + kAskCount + "3\n";
    EXPECT_EQ(rig.dump(), expected) << c.answer;
  }
}

// "couleur n\xF8 1" is printed before the call and is not part of the prompt, so a redo cannot
// repeat it. With an empty prompt and flags 0, read_input writes just "? " each time.
TEST(ReadInput, ColourQuestionRedoShowsOnlyTheQuestionMark) {
  Rig rig;
  clear_screen(rig.con);
  print_item(rig.con, 0, "couleur n\xF8", false);
  print_item(rig.con, 0, std::int16_t{1}, false);
  rig.type("x\r");
  rig.type("40000\r");
  rig.type("4\r");
  std::int16_t code = 9;
  read_input(rig.con, "", 0, code);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(rig.dump(), "couleur n\xF8 1 ? x\n\n" + kRedo + "\n? 40000\n\n" + kOverflow + "\n" + kRedo + "\n? 4\n");
}

TEST(ReadInput, TextAnswers) {
  struct Case {
    std::string typed;
    std::string value;
  } cases[] = {{"feu", "feu"}, {"", ""}, {"  feu  ", "feu"}, {"\"a,b\"", "a,b"}, {"caf\x82", "caf\x82"}};
  for (const Case& c : cases) {
    Rig rig;
    rig.type(c.typed + "\r");
    // A non-empty start value shows that an empty answer overwrites the variable instead of
    // leaving it alone.
    std::string name = "old";
    read_input(rig.con, kAskName, kNoQuestionMark, name);
    EXPECT_EQ(name, c.value) << c.typed;
  }
  // A comma outside quotes, or characters after the closing quote: redo.
  for (std::string refused : {"a,b", "\"ab\"c"}) {
    Rig rig;
    rig.type(refused + "\r");
    rig.type("feu\r");
    std::string name;
    read_input(rig.con, kAskName, kNoQuestionMark, name);
    EXPECT_EQ(name, "feu");
    EXPECT_EQ(rig.dump(), kAskName + refused + "\n\n" + kRedo + "\n" + kAskName + "feu\n") << refused;
  }
}

TEST(ReadInput, LongFileNameWrapsAfter31Characters) {
  Rig rig;
  const std::string name(40, 'f');
  rig.type(name + "\r");
  std::string got;
  read_input(rig.con, kAskName, kNoQuestionMark, got);
  EXPECT_EQ(got, name);
  // 49 columns of prompt and 31 of the name fill row 1; the other 9 characters go to row 2, and
  // Enter moves the cursor to row 3.
  EXPECT_EQ(rig.dump(), kAskName + name.substr(0, 31) + "\n" + name.substr(31) + "\n");
  EXPECT_EQ(rig.at(), (ScreenPos{3, 1}));
}

// 49 + 31 = 80 characters fill the row exactly, so the cursor is already on row 2 when Enter moves
// it to row 3. The dump omits the empty row at the end, so only the cursor position reveals it.
TEST(ReadInput, AnswerEndingInColumn80LeavesAnEmptyRow) {
  Rig rig;
  rig.type(std::string(31, 'f') + "\r");
  std::string got;
  read_input(rig.con, kAskName, kNoQuestionMark, got);
  EXPECT_EQ(rig.dump(), kAskName + std::string(31, 'f') + "\n");
  EXPECT_EQ(rig.at(), (ScreenPos{3, 1}));
}

TEST(ReadInput, NoLineEndFlag) {
  Rig rig;
  rig.type("5\r");
  std::int16_t v = 0;
  read_input(rig.con, "n", kNoQuestionMark | kNoLineEnd, v);
  EXPECT_EQ(v, 5);
  // The prompt "n" and the answer "5" take columns 1 and 2, and with kNoLineEnd the cursor stays
  // right after them.
  EXPECT_EQ(rig.at(), (ScreenPos{1, 3}));
}

// ---- Redirection ------------------------------------------------------------

TEST(ReadInputRedirection, ConsoleInConsoleOut) {
  Rig rig;
  rig.type("abc\r3\r");
  EXPECT_EQ(ask_count(rig), 3);
  EXPECT_EQ(rig.out(), "");
  EXPECT_EQ(rig.dump(), kAskCount + "abc\n\n" + kRedo + "\n" + kAskCount + "3\n");
}

TEST(ReadInputRedirection, ConsoleInRedirectedOut) {
  Rig rig({.stdout_redirected = true});
  rig.type("abc\r");
  rig.type("40000\r");
  rig.type("3\r");
  EXPECT_EQ(ask_count(rig), 3);
  // Prompts, answers and messages all go to the stream, with CR LF line ends.
  EXPECT_EQ(rig.out(), kAskCount + "abc\r\n\r\n" + kRedo + "\r\n" + kAskCount + "40000\r\n\r\n" + kOverflow +
                           "\r\n" + kRedo + "\r\n" + kAskCount + "3\r\n")
      << hex(rig.out());
  // The screen has the typing and a line end after each answer.
  EXPECT_EQ(rig.dump(), "abc\n40000\n3\n");
  EXPECT_EQ(rig.at(), (ScreenPos{4, 1}));
}

TEST(ReadInputRedirection, RedirectedInConsoleOut) {
  Rig rig({.stdin_redirected = true, .input = "abc\n3\n"});
  EXPECT_EQ(ask_count(rig), 3);
  EXPECT_EQ(rig.out(), "");
  EXPECT_EQ(rig.dump(), kAskCount + "abc\n\n" + kRedo + "\n" + kAskCount + "3\n");
  EXPECT_EQ(rig.fh.display.dump(), rig.dump());
}

// A redirected input may be a pipe that is slow to deliver: what the screen
// should show (the prompt, a redo) is on the display before each byte is read.
TEST(ReadInputRedirection, TheDisplayIsUpToDateBeforeEachRead) {
  struct SpyStreams : Streams {
    FakeStreams& real;
    FakeDisplay& display;
    std::vector<std::string> shown;  // the display at each read
    SpyStreams(FakeStreams& r, FakeDisplay& d) : real(r), display(d) {}
    bool stdin_is_console() const override { return real.stdin_is_console(); }
    bool stdout_is_console() const override { return real.stdout_is_console(); }
    void write_stdout(std::string_view b) override { real.write_stdout(b); }
    // The display is recorded before the byte is fetched, so each entry is what a user would see
    // while the read waits.
    int read_stdin_byte() override {
      shown.push_back(display.dump());
      return real.read_stdin_byte();
    }
  };
  Rig rig({.stdin_redirected = true, .input = "x\n3\n"});
  SpyStreams spy(rig.fh.streams, rig.fh.display);
  rig.rt.host.streams = &spy;
  EXPECT_EQ(ask_count(rig), 3);
  // The input "x\n3\n" is four bytes, one read for each. Entry 0 precedes "x"; entry 2 precedes
  // "3", when the refusal and the second prompt must already be visible.
  ASSERT_EQ(spy.shown.size(), 4u);
  EXPECT_EQ(spy.shown[0], trimmed(kAskCount) + "\n");
  EXPECT_EQ(spy.shown[2], kAskCount + "x\n\n" + kRedo + "\n" + trimmed(kAskCount) + "\n");
}

TEST(ReadInputRedirection, RedirectedInRedirectedOut) {
  Rig rig({.stdin_redirected = true, .stdout_redirected = true, .input = "abc\n3\n"});
  // A cursor placed away from the start makes any write to the screen show up as a move; it must
  // still be at 5, 7 afterwards.
  locate(rig.con, 5, 7);
  EXPECT_EQ(ask_count(rig), 3);
  EXPECT_EQ(rig.out(), kAskCount + "abc\r\n\r\n" + kRedo + "\r\n" + kAskCount + "3\r\n") << hex(rig.out());
  EXPECT_EQ(rig.dump(), "");
  EXPECT_EQ(rig.at(), (ScreenPos{5, 7}));
}

// Both streams a terminal in its own line mode: it has shown the typed
// answer and its line end, so neither is written again; the redo's text is.
TEST(ReadInputRedirection, ALineTerminalShowsTheAnswerItself) {
  // The rig is built without starting the program so that echoed is already set when start_program
  // runs.
  Rig rig({.stdin_redirected = true, .stdout_redirected = true, .input = "abc\n3\n", .start = false});
  rig.fh.streams.echoed = true;
  start_program(rig.rt);
  EXPECT_EQ(ask_count(rig), 3);
  // The single line end after the first prompt is the empty row before the redo text; "abc", "3"
  // and their own line ends are absent.
  EXPECT_EQ(rig.out(), kAskCount + "\r\n" + kRedo + "\r\n" + kAskCount) << hex(rig.out());
  // The last text written was a prompt, yet the column is 1, since the terminal's own line end has
  // returned it to the margin.
  EXPECT_EQ(rig.con.stream_column, 1);
}

// The reads share one input, so the LF of a CR LF pair must not count as an empty answer for the
// next read. In "3\r\r\n4\n" the first CR ends 3, the CR LF ends an empty line read as 0, then
// comes 4. The unfinished "6" in the mixed case is not asked for.
TEST(ReadInputRedirection, LineEndsOfARedirectedInput) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::int16_t> values;
  } cases[] = {
      {"LF", "3\n4\n", {3, 4}},
      {"CR", "3\r4\r", {3, 4}},
      {"CR LF", "3\r\n4\r\n", {3, 4}},
      {"mixed, last line without an end", "3\r\n4\r5\n6", {3, 4, 5}},
      {"CR CR LF is two line ends", "3\r\r\n4\n", {3, 0, 4}},
      {"LF LF is two line ends", "3\n\n4\n", {3, 0, 4}},
  };
  for (const Case& c : cases) {
    Rig rig({.stdin_redirected = true, .stdout_redirected = true, .input = c.input});
    std::string expected;
    for (std::int16_t v : c.values) {
      std::int16_t got = -1;
      read_input(rig.con, "", 0, got);
      EXPECT_EQ(got, v) << c.what;
      expected += "? " + (v == 0 ? std::string() : std::to_string(v)) + "\r\n";
    }
    EXPECT_EQ(rig.out(), expected) << c.what << ": " << hex(rig.out());
  }
}

// Traced: Esc discards "xy", Backspace removes the "b" of "ab", then "c" and 0x7F are added. The
// output gets the finished answer alone, with no sign of the editing.
TEST(ReadInputRedirection, ControlBytesOfARedirectedInputAreKeys) {
  // 0x7F is the character 127; Esc erases; Backspace deletes.
  Rig rig({.stdin_redirected = true, .stdout_redirected = true, .input = "xy\x1B" "ab\x08" "c\x7F\n"});
  std::string got;
  read_input(rig.con, kAskName, kNoQuestionMark, got);
  EXPECT_EQ(got, "ac\x7F");
  EXPECT_EQ(rig.out(), kAskName + "ac\x7F\r\n");
}

TEST(ReadInputRedirection, EndOfInputBeforeEnterIsError62) {
  struct Case {
    const char* what;
    RigOptions options;
    std::string screen;  // what the model shows
  } cases[] = {
      {"both redirected", {.stdin_redirected = true, .stdout_redirected = true, .input = "12"}, ""},
      {"empty input", {.stdin_redirected = true, .stdout_redirected = true, .input = ""}, ""},
  };
  for (const Case& c : cases) {
    Rig rig(c.options);
    EXPECT_EQ(exit_of(rig.rt, [&] { ask_count(rig); }), 62) << c.what;
    // The report follows the prompt directly: the unfinished "12" is not written to a redirected
    // output. Only this beginning is compared, not what comes after "dans ".
    const std::string lead = kAskCount + "\r\nEntr\x82" "e hors des limites du fichier dans ";
    EXPECT_EQ(rig.out().substr(0, lead.size()), lead) << c.what << ": " << hex(rig.out());
    EXPECT_EQ(rig.dump(), c.screen) << c.what;
  }
  // Output on the console: the text read is shown, the report follows it.
  Rig rig({.stdin_redirected = true, .input = "1\x1B" "12"});
  EXPECT_EQ(exit_of(rig.rt, [&] { ask_count(rig); }), 62);
  EXPECT_EQ(rig.row(1), kAskCount + "12");
  EXPECT_EQ(rig.row(2).rfind("Entr\x82" "e hors des limites du fichier dans ", 0), 0u) << rig.dump();
}

TEST(ReadInput, PrinterEchoTakesPromptAndAnswerOnce) {
  {
    Rig rig;
    rig.rt.brk.printer_echo = true;
    rig.type("ab");
    // Left puts the cursor back on "b" and the "3" replaces it, giving "a3". Printing each key as
    // typed would send "ab3" instead.
    rig.key(key_scan(0x4B));  // Left: typing and moves are not echoed
    rig.type("3\r");
    std::string got;
    read_input(rig.con, kAskName, kNoQuestionMark, got);
    EXPECT_EQ(got, "a3");
    EXPECT_EQ(rig.printer->sent, kAskName + "a3\r\n");
    EXPECT_EQ(rig.dump(), kAskName + "a3\n");
    EXPECT_EQ(rig.at(), (ScreenPos{2, 1}));
  }
  // With a redirection the printer still gets the prompt, the answer and one
  // line end: the screen's own line end is not printed.
  const RigOptions redirected[] = {
      {.stdout_redirected = true},
      {.stdin_redirected = true, .input = "ab\x1D" "3\r"},
      {.stdin_redirected = true, .stdout_redirected = true, .input = "ab\x1D" "3\r"},
  };
  // In redirected input the byte 0x1D does the work of the Left key, so every case must end with
  // the same answer and the same printed text.
  for (const RigOptions& o : redirected) {
    Rig rig(o);
    rig.rt.brk.printer_echo = true;
    if (!o.stdin_redirected) {
      rig.type("ab");
      rig.key(key_scan(0x4B));
      rig.type("3\r");
    }
    std::string got;
    read_input(rig.con, kAskName, kNoQuestionMark, got);
    // Refreshing before the comparison brings anything the refresh itself might print into the
    // check.
    refresh_screen(rig.con);
    EXPECT_EQ(got, "a3");
    EXPECT_EQ(rig.printer->sent, kAskName + "a3\r\n")
        << "in " << o.stdin_redirected << " out " << o.stdout_redirected << ": " << hex(rig.printer->sent);
  }
}

}  // namespace
}  // namespace teinvox::testing
