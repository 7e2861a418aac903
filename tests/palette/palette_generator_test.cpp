/*
 * Checks the BASIC program text that the generator writes for a list of 2 to 254 colours, both as
 * exact bytes and as the separate items handed to its sink. One worked example fixes the full
 * text; the other tests take it apart into segment bounds, step lines, blocks and line counts.
 * capture() feeds segments(), which compares loop bounds as floats, while blocks() cuts the
 * finished lines into one group per loop over z. The last test covers refused input, where the
 * sink must not be called at all.
 */
#include "palette/palette_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "support/fake_host.h"
#include "support/palette_bytes.h"

namespace teinvox {
namespace {

using testing::hex;
using testing::palette_bytes;
using testing::palette_lines;

// A colour list with an unused index 0, as the generator takes it.
std::vector<std::int16_t> colours(std::initializer_list<std::int16_t> codes) {
  std::vector<std::int16_t> list{0};
  list.insert(list.end(), codes);
  return list;
}

// n codes cycling through 1..7, so that every kind of step occurs.
std::vector<std::int16_t> cycling_colours(int n) {
  std::vector<std::int16_t> list{0};
  // The codes run 4, 7, 3, 6, 2, 5, 1 and then repeat, so the seven colours all turn up once n
  // reaches 7.
  for (int k = 1; k <= n; ++k) list.push_back(static_cast<std::int16_t>((k * 3) % 7 + 1));
  return list;
}

// The items of every line, copied out of the sink call.
struct CapturedLine {
  // Text is held as std::string because the sink's items are string_views, which own nothing; a
  // captured line thus stays valid after the generator returns.
  std::vector<std::variant<std::string, float>> items;
  // A segment line is the four items "for z=", start, " to ", end. The size and the alternative
  // are tested before std::get, which would throw on a line that starts with a number or index
  // past a shorter one.
  bool is_segment() const {
    return items.size() == 4 && std::holds_alternative<std::string>(items[0]) &&
           std::get<std::string>(items[0]) == "for z=";
  }
};

std::vector<CapturedLine> capture(std::int16_t n, const std::vector<std::int16_t>& list) {
  std::vector<CapturedLine> lines;
  write_palette_program(n, list, [&lines](std::span<const LineItem> items) {
    // One sink call stands for one program line, made of one to four items.
    EXPECT_GE(items.size(), 1u);
    EXPECT_LE(items.size(), 4u);
    CapturedLine line;
    for (const auto& item : items) {
      if (const auto* text = std::get_if<std::string_view>(&item)) {
        line.items.emplace_back(std::string(*text));
      } else {
        line.items.emplace_back(std::get<float>(item));
      }
    }
    lines.push_back(std::move(line));
  });
  return lines;
}

struct Segment {
  float start, end;
  bool operator==(const Segment&) const = default;
};

std::vector<Segment> segments(std::int16_t n) {
  std::vector<Segment> out;
  // Reading the bounds from the items instead of the printed text keeps number formatting out of
  // the segment tests. With n colours there are n - 1 segments, one for each pair of neighbours.
  for (const auto& line : capture(n, cycling_colours(n))) {
    if (!line.is_segment()) continue;
    EXPECT_EQ(std::get<std::string>(line.items[2]), " to ");
    out.push_back({std::get<float>(line.items[1]), std::get<float>(line.items[3])});
  }
  return out;
}

// Lines of each block (from its segment line up to its "next").
std::vector<std::vector<std::string>> blocks(std::int16_t n,
                                             const std::vector<std::int16_t>& list) {
  // The drawing loop near the end of the program also closes with "next", but it opens with "for
  // i=", so inside stays false there and its lines are left out.
  std::vector<std::vector<std::string>> out;
  bool inside = false;
  for (const auto& line : palette_lines(n, list)) {
    if (line.starts_with("for z=")) {
      out.emplace_back();
      inside = true;
    }
    if (!inside) continue;
    out.back().push_back(line);
    if (line == "next") inside = false;
  }
  return out;
}

// Yellow, red, black. Red is lit in both of the first two colours, so it still gets a rising step
// although it starts at 63, and the clamp holds it there. Numbers carry a blank on either side,
// which together with the blanks of " to " gives the double blanks in the loop lines.
TEST(PaletteGenerator, WorkedExampleIsExactByteForByte) {
  const std::string expected =
      "screen 13\r\n"
      "dim a(256) as long\r\n"
      "r=63\r\n"
      "b=0\r\n"
      "v=63\r\n"
      "for z= 1  to  128 \r\n"
      "r=r+ .5 \r\n"
      "IF r < 0 THEN r = 0\r\n"
      "if r>63 then r=63\r\n"
      "IF b < 0 THEN b = 0\r\n"
      "if b>63 then b=63\r\n"
      "v=v- .5 \r\n"
      "IF v < 0 THEN v = 0\r\n"
      "if v>63 then v=63\r\n"
      "vert%=int(v):bleu%=int(b):rouge%=int(r)\r\n"
      "a(z)=65536*bleu%+256*vert%+rouge%\r\n"
      "next\r\n"
      "for z= 129  to  256 \r\n"
      "r=r- .5 \r\n"
      "IF r < 0 THEN r = 0\r\n"
      "if r>63 then r=63\r\n"
      "IF b < 0 THEN b = 0\r\n"
      "if b>63 then b=63\r\n"
      "IF v < 0 THEN v = 0\r\n"
      "if v>63 then v=63\r\n"
      "vert%=int(v):bleu%=int(b):rouge%=int(r)\r\n"
      "a(z)=65536*bleu%+256*vert%+rouge%\r\n"
      "next\r\n"
      "a(255)=65536*63+256*63+63\r\n"
      "palette using a\r\n"
      "for i=0 to 256\r\n"
      "line(20+i,80)-(20+i,120),i\r\n"
      "line (19,80)-(19,120),255\r\n"
      "line (19,80)-(275,80),255\r\n"
      "line (19,120)-(275,120),255\r\n"
      "next\r\n"
      "sleep\r\n";
  const std::string actual = palette_bytes(3, colours({4, 1, 6}));
  EXPECT_EQ(actual, expected) << "actual:   " << hex(actual) << "\nexpected: " << hex(expected);
  // 37 is 5 opening lines, a block of 12 with two steps, a block of 11 with one step, and 9
  // closing lines.
  EXPECT_EQ(palette_lines(3, colours({4, 1, 6})).size(), 37u);
}

TEST(PaletteGenerator, SegmentTable) {
  struct Case {
    std::int16_t n;
    std::vector<Segment> head;  // the first segments
    std::vector<Segment> tail;  // the last segments
  };
  // The bounds fit start = (k-1) * floor(256/(n-1)) + 1 and end = floor(k * 256/(n-1)) for the
  // k-th segment. For 8 colours the width is 36.57: segment 3 starts at 2*36+1 = 73 and ends at
  // floor(109.71) = 109. Since the starts drop the fraction and the ends keep it, later segments
  // overlap, as 145 does with the end 146 before it.
  const Case cases[] = {
      {2, {{1, 256}}, {}},
      {3, {{1, 128}, {129, 256}}, {}},
      {4, {{1, 85}, {86, 170}, {171, 256}}, {}},
      {5, {{1, 64}, {65, 128}, {129, 192}, {193, 256}}, {}},
      {8, {{1, 36}, {37, 73}, {73, 109}, {109, 146}, {145, 182}, {181, 219}, {217, 256}}, {}},
      {129, {{1, 2}, {3, 4}, {5, 6}}, {{253, 254}, {255, 256}}},
      {254, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{252, 254}, {253, 256}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const auto got = segments(c.n);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.n - 1));
    for (std::size_t i = 0; i < c.head.size(); ++i) {
      EXPECT_EQ(got[i], c.head[i]) << "segment " << i + 1 << ": " << got[i].start << ".."
                                   << got[i].end;
    }
    for (std::size_t i = 0; i < c.tail.size(); ++i) {
      // The tail is aligned with the end of the list: for count 129 there are 128 segments, so
      // tail entry 0 is compared with index 126, which is 253..254.
      const auto& g = got[got.size() - c.tail.size() + i];
      EXPECT_EQ(g, c.tail[i]) << g.start << ".." << g.end;
    }
  }
  // Count 129: every segment is two indices, k-th starting at 2k-3.
  const auto two_each = segments(129);
  for (std::size_t i = 0; i < two_each.size(); ++i) {
    // i is 0 for the block that blends into colour 2, so k = i + 2 and 2k - 3 becomes 2i + 1.
    EXPECT_EQ(two_each[i], (Segment{2.0f * i + 1, 2.0f * i + 2}));
  }
}

TEST(PaletteGenerator, SegmentsCoverOneTo256WithoutGapForEveryCount) {
  for (int n = 2; n <= 254; ++n) {
    SCOPED_TRACE(n);
    const auto got = segments(static_cast<std::int16_t>(n));
    ASSERT_EQ(got.size(), static_cast<std::size_t>(n - 1));
    EXPECT_EQ(got.front().start, 1.0f);
    EXPECT_EQ(got.back().end, 256.0f);
    for (std::size_t i = 0; i < got.size(); ++i) {
      // The bounds are floats, so being whole numbers has to be checked; a fraction left in would
      // shift the indices the loop visits.
      EXPECT_EQ(got[i].start, std::floor(got[i].start));
      EXPECT_EQ(got[i].end, std::floor(got[i].end));
      EXPECT_GE(got[i].end, got[i].start) << "segment " << i + 1;
      if (i > 0) {
        // Overlap is allowed and a gap is not: after an end of 73 the next start may be 73 or 74,
        // but 75 would leave entry 74 unset.
        EXPECT_LE(got[i].start, got[i - 1].end + 1) << "gap before segment " << i + 1;
      }
    }
  }
}

TEST(PaletteGenerator, StepTextForCounts) {
  struct Case {
    std::int16_t n;
    const char* rise;
  };
  // The step is a quarter of the number of blocks: 8 colours give 7 * .25 = 1.75 and 254 give
  // 63.25. Values below 1 are written without a leading zero and whole ones without a point.
  const Case cases[] = {{2, "r=r+ .25 "}, {3, "r=r+ .5 "},     {4, "r=r+ .75 "},
                        {5, "r=r+ 1 "},   {8, "r=r+ 1.75 "},   {43, "r=r+ 10.5 "},
                        {129, "r=r+ 32 "}, {254, "r=r+ 63.25 "}};
  for (const auto& c : cases) {
    std::vector<std::int16_t> list(c.n + 1, 1);  // all rouge: red rises in every block
    const auto lines = palette_lines(c.n, list);
    // Indices 0 to 4 are the opening lines and 5 is the loop line, so 6 is the first step, which
    // belongs to red.
    EXPECT_EQ(lines[6], c.rise) << "count " << c.n;
  }
}

TEST(PaletteGenerator, StartValuesFollowTheFirstColour) {
  struct Case {
    std::int16_t code;
    const char *r, *b, *v;
  };
  const Case cases[] = {
      {1, "r=63", "b=0", "v=0"},  {2, "r=0", "b=63", "v=0"},   {3, "r=0", "b=0", "v=63"},
      {4, "r=63", "b=0", "v=63"}, {5, "r=63", "b=63", "v=63"}, {6, "r=0", "b=0", "v=0"},
      {7, "r=63", "b=63", "v=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Two colours are the smallest accepted count. The second is black throughout, so the
    // differences between cases come from the first colour.
    const auto lines = palette_lines(2, colours({c.code, 6}));
    EXPECT_EQ(lines[0], "screen 13");
    EXPECT_EQ(lines[1], "dim a(256) as long");
    EXPECT_EQ(lines[2], c.r);
    EXPECT_EQ(lines[3], c.b);
    EXPECT_EQ(lines[4], c.v);
  }
}

TEST(PaletteGenerator, ChannelRuleRisesInNewColourFallsOnlyFromPrevious) {
  struct Case {
    std::int16_t from, to;
    std::vector<std::string> steps;  // step lines of the block, in order
  };
  const Case cases[] = {
      {6, 5, {"r=r+ .25 ", "b=b+ .25 ", "v=v+ .25 "}},  // noir to blanc: all rise
      {5, 6, {"r=r- .25 ", "b=b- .25 ", "v=v- .25 "}},  // blanc to noir: all fall
      {5, 5, {"r=r+ .25 ", "b=b+ .25 ", "v=v+ .25 "}},  // lit in both: rises
      {6, 6, {}},                                       // neither: no line
      {4, 7, {"r=r+ .25 ", "b=b+ .25 ", "v=v- .25 "}},  // jaune to violet
      {2, 3, {"b=b- .25 ", "v=v+ .25 "}},               // bleu to vert
      {1, 6, {"r=r- .25 "}},                            // rouge to noir
      {6, 2, {"b=b+ .25 "}},                            // noir to bleu
      {3, 4, {"r=r+ .25 ", "v=v+ .25 "}},               // vert to jaune
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    const auto block = blocks(2, colours({c.from, c.to})).at(0);
    std::vector<std::string> steps;
    for (const auto& line : block) {
      // Picks lines such as "r=r+ .25 ", where the same letter stands on both sides of the equals
      // sign. Clamps begin with "if", and the store line has a bracket at index 1, so neither
      // matches. The size test comes first to keep the indexing in range, and it drops "next".
      if (line.size() > 4 && line[1] == '=' && line[0] == line[2]) steps.push_back(line);
    }
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(PaletteGenerator, BlockShapeAndLineCounts) {
  struct Case {
    std::int16_t from, to;
    std::size_t lines;
  };
  // A block has ten fixed lines (loop, six clamps, conversion, store, next) plus one for each
  // channel lit in either colour. Blue to green has two such channels, hence 12 lines, and 5 + 12
  // + 9 = 26 in the whole program.
  const Case cases[] = {{6, 6, 10}, {1, 6, 11}, {2, 3, 12}, {4, 1, 12}, {6, 5, 13}, {5, 5, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    const auto lines = palette_lines(2, colours({c.from, c.to}));
    EXPECT_EQ(lines.size(), 5 + c.lines + 9);
    const auto block = blocks(2, colours({c.from, c.to})).at(0);
    ASSERT_EQ(block.size(), c.lines);
    EXPECT_EQ(block.front(), "for z= 1  to  256 ");
    EXPECT_EQ(block[block.size() - 3], "vert%=int(v):bleu%=int(b):rouge%=int(r)");
    EXPECT_EQ(block[block.size() - 2], "a(z)=65536*bleu%+256*vert%+rouge%");
    EXPECT_EQ(block.back(), "next");
    EXPECT_EQ(lines.back(), "sleep");
  }
  // The 10-line block: clamps for every channel even without a step line.
  EXPECT_EQ(blocks(2, colours({6, 6})).at(0),
            (std::vector<std::string>{
                "for z= 1  to  256 ", "IF r < 0 THEN r = 0", "if r>63 then r=63",
                "IF b < 0 THEN b = 0", "if b>63 then b=63", "IF v < 0 THEN v = 0",
                "if v>63 then v=63", "vert%=int(v):bleu%=int(b):rouge%=int(r)",
                "a(z)=65536*bleu%+256*vert%+rouge%", "next"}));
}

TEST(PaletteGenerator, EveryCountGivesCompleteText) {
  for (int n = 2; n <= 254; ++n) {
    SCOPED_TRACE(n);
    const auto list = cycling_colours(n);
    const auto lines = palette_lines(static_cast<std::int16_t>(n), list);
    const auto bl = blocks(static_cast<std::int16_t>(n), list);
    ASSERT_EQ(bl.size(), static_cast<std::size_t>(n - 1));
    std::size_t in_blocks = 0;
    for (const auto& b : bl) {
      EXPECT_GE(b.size(), 10u);
      EXPECT_LE(b.size(), 13u);
      EXPECT_EQ(b.back(), "next");
      in_blocks += b.size();
    }
    // The sum leaves no room for a stray line between blocks: whatever is not in a block must
    // belong to the 5 opening or 9 closing lines.
    ASSERT_EQ(lines.size(), 5 + in_blocks + 9);
    EXPECT_EQ(lines[lines.size() - 9], "a(255)=65536*63+256*63+63");
    EXPECT_EQ(lines.back(), "sleep");
  }
}

TEST(PaletteGenerator, RefusesCountsOutsideRangeAndShortLists) {
  struct Case {
    std::int16_t n;
    std::size_t list_size;
  };
  // The list needs n + 1 elements because index 0 is unused, so {3, 3} and {254, 254} are each one
  // short. {1, 2} and {255, 256} have lists long enough and fail on the count alone.
  const Case cases[] = {{1, 2}, {0, 1}, {-1, 8}, {255, 256}, {-32768, 8}, {3, 3}, {254, 254}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<std::int16_t> list(c.list_size, 1);
    int calls = 0;
    EXPECT_THROW(write_palette_program(c.n, list, [&](std::span<const LineItem>) { ++calls; }),
                 std::invalid_argument);
    // The arguments have to be checked before the first line goes out; otherwise a refused call
    // would leave part of a program behind in the sink.
    EXPECT_EQ(calls, 0);
  }
}

}  // namespace
}  // namespace teinvox
