/*
 * Checks the parser that turns a saved palette program back into its 256 colours, or names the
 * first line it cannot accept. Generated text is read back and compared with palette_model(),
 * which reaches the same palette without any text. Further tests change the layout, which must not
 * matter, then the numbers, which must be followed, and then the structure, which must be refused.
 * The edits are made on text from palette_bytes(), so a change in the generator's wording can
 * break the patterns searched for here.
 */
#include "palette/palette_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/palette_bytes.h"

namespace teinvox {
namespace {

using testing::palette_bytes;

// Its program has 37 lines: the opening in 1 to 5, the blocks in 6 to 17 and 18 to 28, and the
// closing part from 29 on. The line numbers expected in the refusal cases rest on this.
const std::vector<std::int16_t> feu{0, 4, 1, 6};

std::string to_lf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

// The text with the first occurrence of `from` replaced by `to`.
std::string edited(std::string text, std::string_view from, std::string_view to) {
  // Since the first match is taken, a pattern that occurs in both blocks, such as "next", changes
  // the first block. A pattern that is not found fails the test and returns the text unchanged,
  // because replace() at npos would throw.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(PaletteReader, EveryCountWithRandomCodesGivesTheModelsPalette) {
  // The fixed seed repeats the same codes from run to run with the same library, so a failing
  // count can be reproduced.
  std::mt19937 random(20240613);
  std::uniform_int_distribution<int> code(1, 7);
  for (std::int16_t n = 2; n <= 254; ++n) {
    std::vector<std::int16_t> codes{0};
    for (int k = 1; k <= n; ++k) codes.push_back(static_cast<std::int16_t>(code(random)));
    const Palette model = palette_model(n, codes);
    const std::string text = palette_bytes(n, codes);
    const PaletteReading crlf = read_palette_program(text);
    ASSERT_TRUE(crlf.ok()) << "count " << n << " refused at line " << crlf.refused_line;
    EXPECT_EQ(crlf.palette, model) << "count " << n;
    const PaletteReading lf = read_palette_program(to_lf(text));
    ASSERT_TRUE(lf.ok()) << "count " << n << " with LF refused at line " << lf.refused_line;
    EXPECT_EQ(lf.palette, model) << "count " << n << " with LF";
  }
}

// The feu program as an editor that capitalises keywords saves it: blanks
// around operators and after commas, numbers in other forms, LF line ends.
constexpr std::string_view kFeuAsAnEditorSavesIt =
    "SCREEN 13\n"
    "DIM a(256) AS LONG\n"
    "r = 63\n"
    "b = 0\n"
    "v = 63\n"
    "FOR z = 1 TO 128\n"
    "r = r + 0.5\n"
    "IF r < 0 THEN r = 0\n"
    "IF r > 63 THEN r = 63\n"
    "IF b < 0 THEN b = 0\n"
    "IF b > 63 THEN b = 63\n"
    "v = v - 5E-1\n"
    "IF v < 0 THEN v = 0\n"
    "IF v > 63 THEN v = 63\n"
    "vert% = INT(v): bleu% = INT(b): rouge% = INT(r)\n"
    "a(z) = 65536 * bleu% + 256 * vert% + rouge%\n"
    "NEXT\n"
    "FOR z = 129 TO 256\n"
    "r = r - .5\n"
    "IF r < 0 THEN r = 0\n"
    "IF r > 63 THEN r = 63\n"
    "IF b < 0 THEN b = 0\n"
    "IF b > 63 THEN b = 63\n"
    "IF v < 0 THEN v = 0\n"
    "IF v > 63 THEN v = 63\n"
    "vert% = INT(v): bleu% = INT(b): rouge% = INT(r)\n"
    "a(z) = 65536 * bleu% + 256 * vert% + rouge%\n"
    "NEXT\n"
    "a(255) = 65536 * 63 + 256 * 63 + 63\n"
    "PALETTE USING a\n"
    "FOR i = 0 TO 256\n"
    "LINE (20 + i, 80)-(20 + i, 120), i\n"
    "LINE (19, 80)-(19, 120), 255\n"
    "LINE (19, 80)-(275, 80), 255\n"
    "LINE (19, 120)-(275, 120), 255\n"
    "NEXT\n"
    "SLEEP\n";

// The text laid out otherwise, line by line: every letter in upper case,
// a blank on both sides of = + - * < > and after , and :, tabs between the
// words of the segment line, numbers ".5" written "0.5", CR LF made LF.
std::string laid_out_otherwise(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // A CR is dropped only in front of LF; a lone one would be kept.
    if (c == '\r' && next == '\n') continue;
    // " .25" becomes " 0.25", while the point in "1.75" follows a digit and is copied as it is.
    // The test for empty protects back().
    if (c == '.' && (out.empty() || out.back() == ' ')) {
      out += "0.";
    } else if (c == '=' || c == '+' || c == '-' || c == '*' || c == '<' || c == '>') {
      out += ' ', out += c, out += ' ';
    } else if (c == ',' || c == ':') {
      out += c, out += ' ';
    } else if (c == ' ' && text.substr(i + 1).starts_with("to ")) {
      // Of the two blanks in "1  to", the one directly before the word becomes the tab. i + 1 is
      // at most text.size(), where substr() still returns an empty view and does not throw.
      out += '\t';
    } else {
      out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return out;
}

TEST(PaletteReader, TheSameProgramLaidOutByAnEditorGivesTheSamePalette) {
  // The step is spelled 0.5, 5E-1 and .5 in this text, and all three must be read as the same
  // number.
  const PaletteReading editor = read_palette_program(kFeuAsAnEditorSavesIt);
  ASSERT_TRUE(editor.ok()) << "refused at line " << editor.refused_line;
  EXPECT_EQ(editor.palette, palette_model(3, feu));
  std::string crlf;
  for (char c : kFeuAsAnEditorSavesIt) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(read_palette_program(crlf).palette, palette_model(3, feu));

  std::mt19937 random(20270102);
  std::uniform_int_distribution<int> code(1, 7);
  for (std::int16_t n : {2, 3, 8, 100, 129, 254}) {
    std::vector<std::int16_t> codes{0};
    for (int k = 1; k <= n; ++k) codes.push_back(static_cast<std::int16_t>(code(random)));
    const std::string text = laid_out_otherwise(palette_bytes(n, codes));
    // Makes sure the text really was laid out anew, since otherwise the comparison below would
    // repeat the plain round trip. Two colours have the step .25, which shows the added zero; for
    // the other counts the spaced loop line is looked for.
    ASSERT_NE(text.find(n == 2 ? " 0.25 " : "FOR Z = "), std::string::npos) << text.substr(0, 200);
    const PaletteReading r = read_palette_program(text);
    ASSERT_TRUE(r.ok()) << "count " << n << " refused at line " << r.refused_line;
    EXPECT_EQ(r.palette, palette_model(n, codes)) << "count " << n;
  }
}

struct Entry {
  int index;
  Rgb6 colour;
};

// Black to green, then edited by hand in the places that hold numbers.
TEST(PaletteReader, HandTunedNumbersAreFollowed) {
  const std::vector<std::int16_t> black_to_green{0, 6, 3};
  const std::string base = palette_bytes(2, black_to_green);
  ASSERT_NE(base.find("v=v+ .25 \r\n"), std::string::npos);
  // A step of .1 summed in single precision reaches 1 at the tenth entry
  // (in double precision it would still be below 1 there).
  const std::vector<Entry> tenth{{9, {0, 0, 0}},  {10, {0, 1, 0}},   {30, {0, 2, 0}},
                                 {31, {0, 3, 0}}, {99, {0, 9, 0}},   {100, {0, 10, 0}},
                                 {254, {0, 25, 0}}, {255, {63, 63, 63}}};
  struct Case {
    const char* what;
    std::string text;
    std::vector<Entry> entries;
  };
  // The base has a single step, green rising by .25, and red and blue stay at their start values.
  // Subtracting -.1 therefore raises green by .1. A red start of 31.5 is stored as 31, and a blue
  // start of 1000 is clamped to 63 before the first store. A loop from 0 makes its fourth pass at
  // entry 3, so green reaches 1 there and not at entry 4. Removing the last two characters takes
  // off the final CR LF, which is optional.
  const std::vector<Case> cases{
      {"a step of .1", edited(base, "v=v+ .25 ", "v=v+ .1 "), tenth},
      {"the same step in exponent form, no blanks", edited(base, "v=v+ .25 ", "v=v+1E-1"), tenth},
      {"a negative step on the falling line", edited(base, "v=v+ .25 ", "v=v- -.1"), tenth},
      {"a shorter loop leaves the rest at 0",
       edited(base, "for z= 1  to  256 ", "for z=1 to 100"),
       {{100, {0, 25, 0}}, {101, {0, 0, 0}}, {254, {0, 0, 0}}}},
      {"a start value", edited(base, "r=0\r\n", "r= 31.5 \r\n"),
       {{1, {31, 0, 0}}, {254, {31, 63, 0}}}},
      {"a start value above 63 is clamped in the loop", edited(base, "b=0\r\n", "b=1000\r\n"),
       {{1, {0, 0, 63}}}},
      {"a loop from 0 sets entry 0", edited(base, "for z= 1  to  256 ", "for z= 0  to  3 "),
       {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {3, {0, 1, 0}}, {4, {0, 0, 0}}}},
      {"mixed line ends", edited(base, "screen 13\r\n", "screen 13\n"), {{4, {0, 1, 0}}}},
      {"no line end after the last line", base.substr(0, base.size() - 2), {{4, {0, 1, 0}}}},
  };
  for (const Case& c : cases) {
    const PaletteReading r = read_palette_program(c.text);
    ASSERT_TRUE(r.ok()) << c.what << ": refused at line " << r.refused_line;
    for (const Entry& e : c.entries) {
      EXPECT_EQ(r.palette[static_cast<std::size_t>(e.index)], e.colour)
          << c.what << ", entry " << e.index;
    }
  }
}

TEST(PaletteReader, RefusalsNameTheFirstBadLine) {
  const std::string text = palette_bytes(3, feu);
  const std::size_t after_line_28 = text.find("a(255)");
  struct Case {
    const char* what;
    std::string text;
    std::size_t line;
  };
  const std::vector<Case> cases{
      {"empty", "", 1},
      {"another BASIC program", "10 PRINT \"BONJOUR\"\r\n20 GOTO 10\r\n", 1},
      {"cut after a whole line", text.substr(0, after_line_28), 29},
      {"cut inside the last line", text.substr(0, text.size() - 4), 37},
      {"cut inside a step", text.substr(0, text.find("r=r+") + 4), 7},
      {"a clamp changed", edited(text, "if r>63 then r=63", "if r>63 then r=62"), 9},
      {"a clamp of another channel", edited(text, "IF b < 0 THEN b = 0", "if r < 0 then b = 0"), 10},
      {"a keyword cut in two", edited(text, "IF b < 0 THEN b = 0", "IF b < 0 TH EN b = 0"), 10},
      {"a drawing line changed", edited(text, "line(20+i,80)-(20+i,120),i", "line(20+i,80)-(20+i,199),i"), 32},
      {"a statement after a step", edited(text, "r=r+ .5 ", "r=r+ .5 :print"), 7},
      {"a step in another channel's place", edited(text, "v=v- .5 ", "r=r- .5 "), 12},
      {"a line after the last", text + "sleep\r\n", 38},
      {"an empty line after the last", text + "\r\n", 38},
      {"a blank inside a word", edited(text, "screen 13", "scr een 13"), 1},
      {"a blank inside a number", edited(text, "for z= 1  to  128 ", "for z= 1  to  1 28 "), 6},
      {"a name's type changed", edited(text, "rouge%=int(r)", "rouge=int(r)"), 15},
      {"a symbol that is no statement's", edited(text, "next", "next;"), 17},
      {"no number in a step", edited(text, "r=r+ .5 ", "r=r+ . "), 7},
      {"an exponent without digits", edited(text, "r=r+ .5 ", "r=r+ 5E "), 7},
      {"a number beyond single precision", edited(text, "r=r+ .5 ", "r=r+ 1E+39 "), 7},
      {"two signs", edited(text, "r=r+ .5 ", "r=r+ --.5 "), 7},
      {"no start value", edited(text, "b=0\r\n", "b=\r\n"), 4},
      {"start values out of order", edited(edited(text, "b=0\r\n", "x\r\n"), "r=63\r\n", "b=0\r\n"), 3},
      {"a loop past the array", edited(text, "for z= 129  to  256 ", "for z= 129  to  257 "), 18},
      {"a loop before the array", edited(text, "for z= 1  to  128 ", "for z=-1 to 128"), 6},
      {"a value that overflows when it runs",
       edited(edited(text, "r=63\r\n", "r=3E+38\r\n"), "r=r+ .5 ", "r=r+ 3E+38 "), 7},
      {"a lone CR as line end", edited(text, "screen 13\r\n", "screen 13\r"), 1},
      {"no block", text.substr(0, text.find("for z=")) + text.substr(after_line_28), 6},
  };
  for (const Case& c : cases) {
    const PaletteReading r = read_palette_program(c.text);
    EXPECT_EQ(r.refused_line, c.line) << c.what;
  }
}

// A file may hold at most the generator's 253 blocks.
TEST(PaletteReader, OneBlockMoreThanTheGeneratorWritesIsRefused) {
  // 255 elements are the unused index 0 plus 254 colours. All are black, so the blocks have no
  // step lines and ten lines each.
  std::vector<std::int16_t> codes(255, 6);
  const std::string text = palette_bytes(254, codes);
  const std::size_t closing = text.find("a(255)");
  // The copied block is well formed and stays inside the array, which leaves the number of blocks
  // as the reason for refusal. The drawing loop begins with "for i=", so rfind() lands on the last
  // block over z.
  const std::size_t last_block = text.rfind("for z=");
  const std::string longer =
      text.substr(0, closing) + text.substr(last_block, closing - last_block) + text.substr(closing);
  std::size_t closing_line = 1;
  // Each LF adds 1, giving the line of "a(255)" in the unedited text: 5 + 253 * 10 + 1 = 2536. In
  // the longer text the surplus block begins on that line.
  for (std::size_t i = 0; i < closing; ++i) closing_line += text[i] == '\n';
  EXPECT_EQ(read_palette_program(longer).refused_line, closing_line);
  // The unedited text must pass, or the refusal above would say nothing about the limit.
  EXPECT_TRUE(read_palette_program(text).ok());
}

}  // namespace
}  // namespace teinvox
