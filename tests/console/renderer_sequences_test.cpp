// The renderer with terminals whose sequences are not xterm's: what it sends
// must be the terminal's own, and the screen must still end as the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/renderer.h"
#include "console/terminal_sequences.h"
#include "support/terminal_model.h"
#include "tests/support/fake_host.h"

namespace teinvox {
namespace {

using testing::hex;
using testing::TerminalModel;

#define EXPECT_BYTES(got, want) EXPECT_EQ(hex(got), hex(want))

// The Linux console as its terminfo entry describes it: no scroll by n
// (indn), no cursor-shape sequence (Ss), eight colours, bce.
TerminalSequences linux_console() {
  TerminalSequences s;
  s.indn = ParamSeq{};
  s.ss = ParamSeq{};
  s.civis = "\x1b[?25l\x1b[?1c";
  s.cnorm = "\x1b[?25h\x1b[?0c";
  s.cvvis = "\x1b[?25h\x1b[?8c";
  s.cursor_show = s.cnorm;
  s.clear = "\x1b[H\x1b[J";
  s.colours = 8;
  s.sgr_offs = false;
  return s;
}

TerminalSequences without_bce() {
  TerminalSequences s;
  s.bce = false;
  return s;
}

void put(ScreenImage& img, int row, int col, std::string_view text, std::uint8_t attr = 7) {
  for (std::size_t i = 0; i < text.size(); ++i)
    img.cells[row - 1][col - 1 + i] = Cell{static_cast<std::uint8_t>(text[i]), attr};
}

// Draws every n-th image of a scrolling listing on the model terminal and
// checks that the terminal shows each one; returns everything sent.
std::string draw_listing(const TerminalSequences& seq, TerminalModel& term, int every) {
  const std::vector<ScreenImage> images = testing::listed_screens(80);
  Renderer r;
  r.set_sequences(&seq);
  std::string all, out;
  r.render(ScreenImage{}, 25, 80, out);
  for (int i = 0; i < static_cast<int>(images.size()); ++i) {
    if ((i + 1) % every != 0) continue;
    r.render(images[static_cast<std::size_t>(i)], 25, 80, out);
    term.feed(out);
    EXPECT_EQ(term.differences(images[static_cast<std::size_t>(i)]), "") << "every " << every << ", image " << i;
    all += out;
    out.clear();
  }
  std::string back;
  r.give_back(back);
  return all + back;
}

// The Linux console scrolls by line feeds on the region's bottom row and is
// never sent a scroll by n or a cursor shape it lacks.
TEST(RendererSequences, LinuxConsoleScrollsByLineFeedsAndGetsNoShapeSequence) {
  for (int every : {1, 3, 7}) {
    TerminalModel term(25, 80);
    const std::string sent = draw_listing(linux_console(), term, every);
    EXPECT_EQ(term.unknown(), "");
    for (std::size_t at = sent.find("\x1b["); at != std::string::npos; at = sent.find("\x1b[", at + 1)) {
      const std::size_t end = sent.find_first_not_of("0123456789;?", at + 2);
      ASSERT_NE(end, std::string::npos);
      EXPECT_NE(sent[end], 'S') << "a scroll by n: " << hex(sent.substr(at, 8));
      EXPECT_NE(sent[end], ' ') << "a cursor shape: " << hex(sent.substr(at, 8));
    }
    EXPECT_NE(sent.find("\x1b[1;24r"), std::string::npos) << "the region is still used";
  }
}

// Without bce the rows a scroll brings in show the terminal's default
// colours: they are painted, so the screen matches the image cell for cell,
// colours included, whether each frame is drawn or only a few.
TEST(RendererSequences, RowsScrolledInArePaintedWithoutBce) {
  for (int every : {1, 2, 5, 23, 25}) {
    TerminalModel term(25, 80);
    term.set_bce(false);
    draw_listing(without_bce(), term, every);
  }
  // With bce the blank rest of a scrolled-in row is not written at all.
  ScreenImage img;
  for (int r = 1; r <= 24; ++r) put(img, r, 1, "line " + std::to_string(r));
  for (bool bce : {true, false}) {
    TerminalSequences seq;
    seq.bce = bce;
    Renderer r;
    r.set_sequences(&seq);
    std::string out;
    ScreenImage now = img;
    r.render(now, 25, 80, out);
    std::copy(&now.cells[1][0], &now.cells[24][0], &now.cells[0][0]);
    std::fill(std::begin(now.cells[23]), std::end(now.cells[23]), Cell{});
    put(now, 24, 1, "new");
    out.clear();
    r.render(now, 25, 80, out);
    const std::string painted = bce ? "new" : "new" + std::string(77, ' ');
    EXPECT_BYTES(out, "\x1b[1;24r\x1b[S\x1b[24H" + painted) << "bce " << bce;
  }
}

// Shapes without Ss: the overwrite underline is cnorm, the insert block
// cnorm then cvvis; hiding is civis; the hand-back shows the cursor by cnorm.
TEST(RendererSequences, CursorShapesByCnormAndCvvisWithoutSs) {
  const TerminalSequences seq = linux_console();
  Renderer r;
  r.set_sequences(&seq);
  ScreenImage img;
  std::string out;
  r.render(img, 25, 80, out);
  struct Step {
    bool visible;
    int first, last;
    const char* want;
  };
  const Step steps[] = {
      {true, 7, 7, "\x1b[5;10H\x1b[?25h\x1b[?0c"},
      {true, 4, 7, "\x1b[?25h\x1b[?0c\x1b[?25h\x1b[?8c"},
      {true, 4, 7, ""},
      {false, 4, 7, "\x1b[?25l\x1b[?1c"},
      {true, 4, 7, "\x1b[?25h\x1b[?0c\x1b[?25h\x1b[?8c"},
  };
  for (const Step& s : steps) {
    img.cursor_row = 5;
    img.cursor_col = 10;
    img.cursor_visible = s.visible;
    img.shape_first = s.first;
    img.shape_last = s.last;
    out.clear();
    r.render(img, 25, 80, out);
    EXPECT_BYTES(out, s.want);
  }
  out.clear();
  r.give_back(out);
  EXPECT_EQ(out.substr(out.size() - seq.cnorm.size()), seq.cnorm) << hex(out);
  EXPECT_EQ(out.find(" q"), std::string::npos) << hex(out);
}

// Eight colours: a bright foreground is bold, and what only a reset takes
// back (bold, blink: terminfo has no codes that end them) is set from a
// reset. Without colours nothing but the reset is sent.
TEST(RendererSequences, ColoursOfEightColourAndColourlessTerminals) {
  const TerminalSequences eight = linux_console();
  TerminalSequences none;
  none.colours = 0;
  none.sgr_csi = false;
  none.sgr0 = "\x1b[m";
  struct Case {
    std::uint8_t attr;
    int from;  // -1: colours unknown
    const char* eight_colours;
    const char* colourless;
  };
  const Case cases[] = {
      {0x07, -1, "\x1b[0;37;40m", "\x1b[m"},
      {0x1E, -1, "\x1b[0;1;33;44m", "\x1b[m"},
      {0x0F, 0x07, "\x1b[1m", ""},
      {0x07, 0x0F, "\x1b[0;37;40m", ""},
      {0x0E, 0x0F, "\x1b[33m", ""},
      {0x02, 0x82, "\x1b[0;32;40m", ""},
      {0x82, 0x02, "\x1b[5m", ""},
      {0x47, 0x07, "\x1b[41m", ""},
  };
  for (const Case& c : cases) {
    const std::uint8_t from = static_cast<std::uint8_t>(c.from);
    std::string got_eight, got_none;
    append_sgr(got_eight, c.attr, c.from < 0 ? nullptr : &from, eight);
    append_sgr(got_none, c.attr, c.from < 0 ? nullptr : &from, none);
    EXPECT_BYTES(got_eight, c.eight_colours) << int(c.attr) << " from " << c.from;
    EXPECT_BYTES(got_none, c.colourless) << int(c.attr) << " from " << c.from;
  }
  // A terminal whose colour strings are not the gathered form: each string.
  TerminalSequences own;
  own.sgr_csi = false;
  own.sgr0 = "<0>";
  own.bold = "<b>";
  own.blink = "<k>";
  for (int i = 0; i < 16; ++i) own.setaf[i] = "<f" + std::to_string(i) + ">";
  for (int i = 0; i < 8; ++i) own.setab[i] = "<g" + std::to_string(i) + ">";
  const std::uint8_t grey = 0x07;
  std::string s;
  append_sgr(s, 0x82, nullptr, own);
  EXPECT_EQ(s, "<0><k><f2><g0>");
  s.clear();
  append_sgr(s, 0x02, &grey, own);
  EXPECT_EQ(s, "<f2>");
  s.clear();
  append_sgr(s, 0x17, &grey, own);
  EXPECT_EQ(s, "<0><f7><g1>");
}

// A terminal whose cursor addressing is not the ECMA-48 form, with nothing
// else to move by: every move is its own sequence, numbers in full.
TEST(RendererSequences, OwnCursorAddressingIsUsedAsGiven) {
  TerminalSequences hp;
  hp.cup = ParamSeq{2, "\x1b&a", "y", "C", -1, false};  // rows and columns from 0
  for (ParamSeq* p : {&hp.hpa, &hp.vpa, &hp.cuu, &hp.cud, &hp.cuf, &hp.cub}) *p = ParamSeq{};
  hp.home.clear();
  Renderer r;
  r.set_sequences(&hp);
  ScreenImage img;
  std::string out;
  r.render(img, 25, 80, out);
  put(img, 10, 40, "A");
  put(img, 1, 1, "B");
  out.clear();
  r.render(img, 25, 80, out);
  EXPECT_BYTES(out, "\x1b&a0y0CB\x1b&a9y39CA");
}

// The numbers of a sequence: a csi form leaves out trailing ones of 1,
// another form never does; the offset is added to each.
TEST(RendererSequences, ParamSeqForms) {
  const ParamSeq cup{2, "\x1b[", ";", "H", 0, true};
  const ParamSeq cuu{1, "\x1b[", "", "A", 0, true};
  const ParamSeq own{2, "<", ",", ">", -1, false};
  struct Case {
    const ParamSeq* p;
    int n, m;
    const char* want;
  };
  const Case cases[] = {
      {&cup, 1, 1, "\x1b[H"}, {&cup, 5, 1, "\x1b[5H"}, {&cup, 1, 5, "\x1b[1;5H"}, {&cup, 12, 34, "\x1b[12;34H"},
      {&cuu, 1, 1, "\x1b[A"}, {&cuu, 3, 1, "\x1b[3A"}, {&own, 1, 1, "<0,0>"},       {&own, 24, 80, "<23,79>"},
  };
  for (const Case& c : cases) EXPECT_BYTES(c.p->make(c.n, c.m), c.want);
  EXPECT_BYTES(cup.make(1, 1, false), "\x1b[1;1H");
  EXPECT_EQ(ParamSeq{}.make(3), "");
}

}  // namespace
}  // namespace teinvox
