// The control sequences of one kind of terminal, as plain data: the host
// fills the record from the terminal's description (terminfo), the renderer
// draws with it and the key decoder reads keys with it. The defaults are the
// xterm set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace teinvox {

// A sequence with one or two numbers: before, the first, between, the
// second, after. Numbers are given as the renderer counts them (rows and
// columns from 1, counts as they are) and sent plus `offset`.
struct ParamSeq {
  int count = 0;  // numbers it takes; 0: the terminal lacks it
  std::string before, between, after;
  int offset = 0;
  // The ECMA-48 form ESC [ n ; m final: a number equal to its default (1)
  // may be left out, and trailing ones with it.
  bool csi = false;

  bool present() const { return count > 0; }
  // Appends the sequence for n (and m). With `omit_ones`, a csi form leaves
  // out numbers of 1 at the end (ESC [ H for 1;1, ESC [ 5 H for 5;1).
  void append(std::string& out, int n, int m = 1, bool omit_ones = true) const;
  std::string make(int n, int m = 1, bool omit_ones = true) const {
    std::string s;
    append(s, n, m, omit_ones);
    return s;
  }
};

// The keys a terminal's description names (what each sends is in
// TerminalSequences::keys).
enum class NamedKey : std::uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackTab,
};

struct KeySequence {
  std::string bytes;
  NamedKey key;
};

struct TerminalSequences {
  // The cursor can be placed anywhere: without that the dialogue goes line
  // by line and none of the rest is used.
  bool addressable = true;
  // Erasing and scrolling fill with the current background; without it new
  // rows come in the terminal's default colours and are painted.
  bool bce = true;

  // Moves. cr, cub1, cud1 are the single controls CR, BS, LF where the
  // terminal moves so (empty otherwise).
  ParamSeq cup{2, "\x1b[", ";", "H", 0, true};
  ParamSeq hpa{1, "\x1b[", "", "G", 0, true};
  ParamSeq vpa{1, "\x1b[", "", "d", 0, true};
  ParamSeq cuu{1, "\x1b[", "", "A", 0, true};
  ParamSeq cud{1, "\x1b[", "", "B", 0, true};
  ParamSeq cuf{1, "\x1b[", "", "C", 0, true};
  ParamSeq cub{1, "\x1b[", "", "D", 0, true};
  std::string cr = "\r", cub1 = "\b", cud1 = "\n";
  std::string cuu1 = "\x1b[A";  // one row up, where cuu's csi form is not used
  std::string home = "\x1b[H";

  // Scrolling: the region (top row, bottom row) and n rows up within it;
  // without indn, line feeds (ind) on the region's bottom row.
  ParamSeq csr{2, "\x1b[", ";", "r", 0, true};
  ParamSeq indn{1, "\x1b[", "", "S", 0, true};
  std::string ind = "\n";
  std::string sc = "\x1b" "7", rc = "\x1b" "8";  // cursor kept across a csr

  // Erasing: the whole screen, and below the cursor.
  std::string clear = "\x1b[H\x1b[2J";
  std::string ed = "\x1b[J";

  // Colours. With sgr_csi the terminal takes ESC [ p;...m with the codes of
  // sgr0 (0), bold (1), blink (5), setaf (30-37, and 90-97 when colours >=
  // 16) and setab (40-47), gathered in one sequence; else each is sent as
  // the strings below. Eight colours: a bright foreground is bold.
  int colours = 16;
  bool sgr_csi = true;
  // Codes 22-25 end bold or blink by themselves; without them a full reset
  // does.
  bool sgr_offs = true;
  std::string sgr0 = "\x1b[0m", bold = "\x1b[1m", blink = "\x1b[5m";
  std::string setaf[16], setab[8];  // when !sgr_csi

  // Cursor: hidden, shown, and its shape. With Ss (DECSCUSR) the shape is
  // Ss(style) and showing is cursor_show; without it the overwrite shape is
  // cnorm and the insert shape cvvis (both also show the cursor).
  std::string civis = "\x1b[?25l";
  std::string cnorm = "\x1b[?25h";
  std::string cvvis;
  std::string cursor_show = "\x1b[?25h";
  ParamSeq ss{1, "\x1b[", "", " q", 0, false};

  // What the keys send, tried before the usual xterm, VT220 and rxvt forms.
  std::vector<KeySequence> keys;

  // The colours reset to the terminal's default.
  std::string colours_reset() const { return sgr_csi ? "\x1b[0m" : sgr0; }
  // The scrolling margins reset to the whole screen of `rows` rows.
  std::string margins_reset(int rows) const {
    return csr.csi ? csr.before + csr.after : csr.make(1, rows, false);
  }

  // The xterm set, as it is for a TERM without a description (no bce: the
  // new rows are painted, which is right on any terminal).
  static TerminalSequences xterm_fallback() {
    TerminalSequences s;
    s.bce = false;
    return s;
  }
};

}  // namespace teinvox
