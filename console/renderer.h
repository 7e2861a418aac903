// Brings a terminal to a screen image: keeps what the terminal shows and
// produces only the bytes that change it, with the terminal's own sequences
// (set_sequences; the xterm set by default).
//
// The xterm set (CSI is ESC [; a count or position of 1 is left out of an
// ECMA-48 form):
//   CR, BS, LF           column 1, one column left, one row down (a scroll
//                        only at the bottom of the scrolling region, where
//                        it is sent as the scroll of rows 1-24)
//   CSI n A / B          n rows up / down                   (CUU / CUD)
//   CSI n C / D          n columns right / left             (CUF / CUB)
//   CSI n G              column n                           (CHA)
//   CSI n d              row n                              (VPA)
//   CSI row ; col H      row and column                     (CUP)
//   CSI n S              scroll of the region up by n rows  (SU)
//   CSI 1 ; 24 r         rows 1-24 the scrolling region, set at the first
//                        scroll; row 25 stays outside it    (DECSTBM)
//   CSI r                scrolling margins reset: at every full redraw and
//                        when the terminal is handed back   (DECSTBM)
//   CSI 2 J / CSI J      screen cleared / cleared below the cursor (ED)
//   CSI p;... m          colours: 0 reset, 5 / 25 blink on / off, 30-37 and
//                        90-97 foreground, 40-47 background (SGR)
//   CSI ? 25 l / h       cursor hidden / shown              (DECTCEM)
//   CSI n SP q           cursor shape: 1 blinking block, 3 blinking
//                        underline, 0 the terminal's default (DECSCUSR)
// Another terminal gets its own form of each, or another way where it lacks
// one (line feeds for SU, cnorm and cvvis for DECSCUSR, bold for 90-97).
// Besides these, the characters of the cells in UTF-8 (runtime/cp850.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/glyph_table.h"
#include "console/terminal_sequences.h"
#include "runtime/host.h"

namespace teinvox {


class PalettePanel;

// DECSCUSR style for a cursor given by its scan lines: a thin cursor at the
// bottom of the cell (7..7, 12..12) is a blinking underline (3), anything
// taller (the insert shape 4..7) a blinking block (1).
int cursor_style(int first_line, int last_line);

// Appends the SGR sequence for a PC attribute (blink, 16 foregrounds, 8
// backgrounds) to out. With `from` given, only what differs from it is set.
void append_sgr(std::string& out, std::uint8_t attr, const std::uint8_t* from);
// The same through a terminal's own colour sequences: eight colours make a
// bright foreground bold; without the codes that end bold or blink, or
// without the gathered ESC [ ... m form, the colours are set from a reset.
// A terminal without colours gets none.
void append_sgr(std::string& out, std::uint8_t attr, const std::uint8_t* from, const TerminalSequences& seq);

// The xterm set (xterm's own description: it erases in the current colours).
const TerminalSequences& xterm_sequences();

// A short control sequence built without allocating. A run of one byte
// longer than the buffer keeps only its length: such a run is always longer
// than the sequence it is weighed against, so it is never sent.
class EscapeSeq {
 public:
  static EscapeSeq repeat(char c, int n) {
    EscapeSeq s;
    s.n_ = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < s.n_ && i < kCapacity; ++i) s.b_[i] = c;
    return s;
  }
  void push(char c) { append(std::string_view(&c, 1)); }
  // Another sequence after this one (its whole length, kept or not).
  void append(const EscapeSeq& s) {
    append(s.view());
    n_ += s.n_ - s.view().size();
  }
  void append(std::string_view t) {
    for (char c : t) {
      if (n_ < kCapacity) b_[n_] = c;
      ++n_;
    }
  }
  std::size_t size() const { return n_; }
  std::string_view view() const { return {b_, n_ < kCapacity ? n_ : kCapacity}; }

 private:
  static constexpr std::size_t kCapacity = 32;
  char b_[kCapacity];
  std::size_t n_ = 0;
};

class Renderer {
 public:
  // The terminal's contents are unknown (start, resize, return from a stop):
  // the next render clears it and draws every cell. So are the cursor's
  // visibility and shape, which the shell may have changed meanwhile.
  // Glyphs in this character set instead of UTF-8 (not owned; nullptr: UTF-8).
  void set_glyphs(const GlyphTable* glyphs) { glyphs_ = glyphs; }
  // The terminal's own sequences (not owned; nullptr: the xterm set).
  void set_sequences(const TerminalSequences* seq);
  // The palette drawn right of the screen where the terminal has room for
  // it (not owned; nullptr: none). While it is drawn the text window is
  // never scrolled on the terminal, which would move the panel too.
  void set_panel(PalettePanel* panel) { panel_ = panel; }
  // The panel's changes wait (true) for a render that is written, not
  // one of the renders gathered within a frame.
  void hold_panel(bool held) { panel_held_ = held; }

  void invalidate() {
    known_ = false;
    visible_ = -1;
    style_ = -1;
  }

  // Appends to out the bytes that bring a terminal of rows x cols from what
  // it shows to the image. Only rows and columns the terminal has are drawn.
  void render(const ScreenImage& image, int rows, int cols, std::string& out);

  // Appends the bytes that hand the terminal back: the rows below the last
  // one written cleared in the terminal's default colours, the cursor where
  // the image's cursor is, colours reset, cursor shown in its default shape.
  void give_back(std::string& out);

  // The bytes that hand back a terminal of `rows` rows whose state is not
  // known (a stop): colours reset, scrolling margins reset with the cursor
  // kept where it is, cursor shown in its default shape.
  static void append_hand_back(const TerminalSequences& seq, int rows, std::string& out);

 private:
  static constexpr int kTextRows = 24;  // the rows that scroll; row 25 stays

  // `same` holds which rows of 1..24 the terminal shows as in the image;
  // after a shift it holds the same for the rows as they will then be.
  int window_scroll(const ScreenImage& image, bool same[]) const;
  void scroll_window(const ScreenImage& image, int k, std::string& out);
  void move_to(int row, int col, std::string& out);
  void draw_panel(std::string& out);
  EscapeSeq horizontal(int row, int from, int to) const;
  EscapeSeq vertical(int from, int to, int margin) const;
  EscapeSeq cup(int row, int col) const;
  EscapeSeq csi_move(const ParamSeq& p, const std::string& one, int n) const;
  void reset_margins(std::string& out) const;
  void show_cursor(int style, std::string& out);
  void reset_colours(std::string& out) const;
  void give_back_cursor(std::string& out) const;
  void set_attr(std::uint8_t attr, std::string& out);
  bool row_written(int row) const;
  std::string_view glyph(std::uint8_t b) const;
  const GlyphTable* glyphs_ = nullptr;  // none: UTF-8
  const TerminalSequences* seq_ = &xterm_sequences();
  PalettePanel* panel_ = nullptr;
  bool panel_held_ = false;

  bool known_ = false;  // shown_ holds what the terminal shows
  // Rows scrolled in on a terminal without bce: what they show is not in
  // shown_ (the terminal's default colours), so every cell is drawn.
  bool stale_[kScreenRows] = {};
  int rows_ = 0, cols_ = 0;
  Cell shown_[kScreenRows][kScreenCols];

  // The terminal's cursor; unknown after writing its last column, where
  // terminals differ (pending wrap or not).
  bool cursor_known_ = false;
  int cur_row_ = 1, cur_col_ = 1;

  bool attr_known_ = false;
  std::uint8_t attr_ = 7;

  // Rows 1..24 may be the terminal's scrolling region: set by a scroll, reset
  // by a full redraw and by give_back.
  bool region_ = false;

  int visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int style_ = -1;    // DECSCUSR last sent, -1 none

  bool have_image_ = false;  // an image was rendered: its cursor is known
  int image_row_ = 1, image_col_ = 1;
};

}  // namespace teinvox
