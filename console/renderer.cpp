#include "console/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "console/palette_panel.h"
#include "runtime/cp850.h"

namespace teinvox {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int fg_code(int fg) { return fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8]; }
int bg_code(int bg) { return 40 + kAnsi[bg]; }

void append_int(std::string& out, int n) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void append_digits(EscapeSeq& s, int n) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  s.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

EscapeSeq csi_seq(int n, char final_byte) {
  EscapeSeq s;
  s.append("\x1b[");
  if (n != 1) append_digits(s, n);
  s.push(final_byte);
  return s;
}

EscapeSeq cup(int row, int col) {
  EscapeSeq s;
  s.append("\x1b[");
  if (row != 1 || col != 1) append_digits(s, row);
  if (col != 1) {
    s.push(';');
    append_digits(s, col);
  }
  s.push('H');
  return s;
}

const EscapeSeq& shorter(const EscapeSeq& a, const EscapeSeq& b) { return b.size() < a.size() ? b : a; }

// `margin` is the bottom row of the scrolling region (0: none). LF and CUD
// stop at it, so a move from inside the region to below it goes by VPA.
EscapeSeq vertical(int from, int to, int margin) {
  if (from == to) return {};
  if (to > from) {
    if (margin && from <= margin && to > margin) return csi_seq(to, 'd');
    // Line feeds never scroll here: the target row is on the terminal.
    int d = to - from;
    return shorter(EscapeSeq::repeat('\n', d), csi_seq(d, 'B'));
  }
  return shorter(csi_seq(from - to, 'A'), csi_seq(to, 'd'));
}

}  // namespace

int cursor_style(int first_line, int last_line) {
  return first_line <= last_line && last_line - first_line <= 1 ? 3 : 1;
}

void append_sgr(std::string& out, std::uint8_t attr, const std::uint8_t* from) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  bool blink = attr & 0x80;
  std::string params;
  auto add = [&](int p) {
    if (!params.empty()) params += ';';
    append_int(params, p);
  };
  if (!from) {
    add(0);
    if (blink) add(5);
    add(fg_code(fg));
    add(bg_code(bg));
  } else {
    if (blink != bool(*from & 0x80)) add(blink ? 5 : 25);
    if (fg != (*from & 0x0F)) add(fg_code(fg));
    if (bg != ((*from >> 4) & 0x07)) add(bg_code(bg));
    if (params.empty()) return;
  }
  out += "\x1b[";
  out += params;
  out += 'm';
}

std::string_view Renderer::glyph(std::uint8_t b) const {
  return glyphs_ ? std::string_view((*glyphs_)[b]) : cp850::cell_utf8(b);
}

void Renderer::set_attr(std::uint8_t attr, std::string& out) {
  if (attr_known_ && attr == attr_) return;
  append_sgr(out, attr, attr_known_ ? &attr_ : nullptr);
  attr_ = attr;
  attr_known_ = true;
}

// The cheapest way along a row from column `from` to `to`: backspaces or
// CUB to the left; CUF, CHA, CR, or writing again the cells passed over when
// they already carry the current colours.
EscapeSeq Renderer::horizontal(int row, int from, int to) const {
  if (from == to) return {};
  EscapeSeq best = csi_seq(to, 'G');
  if (to == 1) return shorter(best, EscapeSeq::repeat('\r', 1));
  if (to < from) {
    int k = from - to;
    best = shorter(best, shorter(EscapeSeq::repeat('\b', k), csi_seq(k, 'D')));
  }
  auto right = [&](int start) {
    EscapeSeq move = csi_seq(to - start, 'C');
    if (!known_ || !attr_known_) return move;
    EscapeSeq again;
    for (int c = start; c < to; ++c) {
      const Cell& cell = shown_[row - 1][c - 1];
      if (cell.attr != attr_) return move;
      again.append(glyph(cell.ch));
      if (again.size() >= move.size()) return move;
    }
    return again;
  };
  if (to > from) best = shorter(best, right(from));
  EscapeSeq from_start = EscapeSeq::repeat('\r', 1);
  from_start.append(right(1).view());
  return shorter(best, from_start);
}

void Renderer::move_to(int row, int col, std::string& out) {
  if (cursor_known_ && row == cur_row_ && col == cur_col_) return;
  // One cell to the right over a cell in the current colours whose glyph is
  // one byte: writing it again is the cheapest move there is.
  if (cursor_known_ && known_ && attr_known_ && row == cur_row_ && col == cur_col_ + 1) {
    const Cell& passed = shown_[row - 1][cur_col_ - 1];
    if (passed.attr == attr_) {
      const std::string_view g = glyph(passed.ch);
      if (g.size() == 1) {
        out += g;
        cur_col_ = col;
        return;
      }
    }
  }
  EscapeSeq best = cup(row, col);
  if (cursor_known_) {
    EscapeSeq relative = vertical(cur_row_, row, region_ ? kTextRows : 0);
    relative.append(horizontal(row, cur_col_, col).view());
    best = shorter(best, relative);
  }
  out.append(best.view());
  cursor_known_ = true;
  cur_row_ = row;
  cur_col_ = col;
}

namespace {

static_assert(sizeof(Cell) == 2, "cells compare as bytes");

bool same_cells(const Cell* a, const Cell* b, int n) {
  return std::memcmp(a, b, sizeof(Cell) * static_cast<std::size_t>(n)) == 0;
}
bool same_row(const Cell* a, const Cell* b) { return same_cells(a, b, kScreenCols); }

}  // namespace

// How far the text window (rows 1..24) of the image moved up from what the
// terminal shows: the shift that leaves more rows already in place than no
// shift does (0 when none does).
int Renderer::window_scroll(const ScreenImage& image, bool same[]) const {
  int in_place = 0;
  for (int r = 0; r < kTextRows; ++r) in_place += same[r];
  if (in_place == kTextRows) return 0;
  int best = 0, best_rows = in_place;
  bool kept_rows[kTextRows];
  // A shift of k can keep at most kTextRows - k rows: stop once that is no gain.
  for (int k = 1; kTextRows - k > best_rows; ++k) {
    int kept = 0;
    for (int r = 0; r + k < kTextRows; ++r) {
      kept_rows[r] = same_row(image.cells[r], shown_[r + k]);
      kept += kept_rows[r];
    }
    if (kept > best_rows) {
      best = k;
      best_rows = kept;
      // What the rows will show once scrolled by k; the rows that come in
      // are compared once they are there.
      for (int r = 0; r < kTextRows; ++r) same[r] = r + k < kTextRows && kept_rows[r];
    }
  }
  return best;
}

// Scrolls rows 1..24 of the terminal up by k and leaves row 25 where it is:
// rows 1..24 are the scrolling region (set at the first scroll after the
// terminal was taken), scrolled by line feeds at its bottom row or by SU. The
// lines that come in are blank in the current background, set first to that
// of the image's last cell of the window: its trailing blanks need not be
// written.
void Renderer::scroll_window(const ScreenImage& image, int k, std::string& out) {
  set_attr(image.cells[kTextRows - 1][kScreenCols - 1].attr, out);
  if (!region_) {
    out += "\x1b[1;24r";
    region_ = true;
    // DECSTBM puts the cursor home.
    cursor_known_ = true;
    cur_row_ = cur_col_ = 1;
  }
  const EscapeSeq su = csi_seq(k, 'S');
  if (cursor_known_ && cur_row_ == kTextRows && k < static_cast<int>(su.size()))
    out.append(static_cast<std::size_t>(k), '\n');
  else
    out.append(su.view());  // the cursor stays where it is
  std::copy(&shown_[k][0], &shown_[kTextRows][0], &shown_[0][0]);
  for (int r = kTextRows - k; r < kTextRows; ++r)
    std::fill(std::begin(shown_[r]), std::end(shown_[r]), Cell{' ', attr_});
}

void Renderer::render(const ScreenImage& image, int rows, int cols, std::string& out) {
  int draw_rows = std::min(rows, kScreenRows), draw_cols = std::min(cols, kScreenCols);
  if (draw_rows <= 0 || draw_cols <= 0) return;
  bool full = !known_ || rows != rows_ || cols != cols_;
  const bool panel = panel_ && panel_->fits(rows, cols);

  // Hide first, so the cursor does not travel across the screen as it draws.
  if (!image.cursor_visible && visible_ != 0) {
    out += "\x1b[?25l";
    visible_ = 0;
  }
  if (full) {
    // Colours off, scrolling margins reset, cursor home, screen cleared.
    out += "\x1b[0m\x1b[r\x1b[H\x1b[2J";
    region_ = false;
    known_ = true;
    rows_ = rows;
    cols_ = cols;
    attr_known_ = false;
    cursor_known_ = true;
    cur_row_ = cur_col_ = 1;
    if (panel_) panel_->forget();
  }
  // Which rows the terminal shows already, each row compared once.
  bool same[kScreenRows] = {};
  if (!full) {
    for (int r = 0; r < draw_rows; ++r) same[r] = same_cells(image.cells[r], shown_[r], draw_cols);
    if (!panel && draw_rows >= kTextRows && draw_cols == kScreenCols) {
      if (int k = window_scroll(image, same)) {
        scroll_window(image, k, out);
        for (int r = kTextRows - k; r < kTextRows; ++r) same[r] = same_row(image.cells[r], shown_[r]);
      }
    }
  }
  for (int r = 1; r <= draw_rows; ++r) {
    if (same[r - 1]) continue;
    for (int c = 1; c <= draw_cols; ++c) {
      const Cell& cell = image.cells[r - 1][c - 1];
      Cell& shown = shown_[r - 1][c - 1];
      if (!full && shown == cell) continue;
      move_to(r, c, out);
      set_attr(cell.attr, out);
      out += glyph(cell.ch);
      shown = cell;
      // Writing the terminal's last column leaves a pending wrap on some
      // terminals and wraps at once on others: place the cursor afresh.
      if (c == cols)
        cursor_known_ = false;
      else
        cur_col_ = c + 1;
    }
  }

  if (panel && !panel_held_) draw_panel(out);

  have_image_ = true;
  image_row_ = std::clamp(image.cursor_row, 1, draw_rows);
  image_col_ = std::clamp(image.cursor_col, 1, draw_cols);
  if (image.cursor_visible) {
    move_to(image_row_, image_col_, out);
    int style = cursor_style(image.shape_first, image.shape_last);
    if (style != style_) {
      out += "\x1b[";
      append_int(out, style);
      out += " q";
      style_ = style;
    }
    if (visible_ != 1) {
      out += "\x1b[?25h";
      visible_ = 1;
    }
  }
}

// The panel's changes, then the cursor back where the screen left it.
void Renderer::draw_panel(std::string& out) {
  const bool was_known = cursor_known_;
  const int row = cur_row_, col = cur_col_;
  if (!panel_->render(glyphs_, out)) return;
  cursor_known_ = false;
  if (was_known) move_to(row, col, out);
  // The screen's colours again: what is typed next costs what it costs
  // without the panel.
  if (attr_known_) append_sgr(out, attr_, nullptr);
}

// A row that shows something: a character that is not a blank, or a cell
// whose background is not black.
bool Renderer::row_written(int row) const {
  for (const Cell& cell : shown_[row - 1])
    if ((cell.ch != ' ' && cell.ch != 0 && cell.ch != 0xFF) || (cell.attr & 0x70) != 0) return true;
  return false;
}

void Renderer::give_back(std::string& out) {
  bool reset = true;  // colours still to be reset
  const bool place_cursor = have_image_ && known_;
  if (region_) {
    // No scrolling region is left to the shell. DECSTBM puts the cursor home:
    // it is placed below, or else kept by DECSC / DECRC.
    out += place_cursor ? "\x1b[r" : "\x1b" "7\x1b[r\x1b" "8";
    region_ = false;
    cursor_known_ = place_cursor;
    cur_row_ = cur_col_ = 1;
  }
  if (place_cursor && panel_ && panel_->erase(out)) {
    cursor_known_ = false;
    attr_known_ = false;
    reset = false;
  }
  if (place_cursor) {
    // The rows below the last one written take the terminal's own default
    // colours (a light theme shows no black box); the text written stays.
    int last = std::min(rows_, kScreenRows);
    while (last > 0 && !row_written(last)) --last;
    if (last < rows_) {
      move_to(last + 1, 1, out);
      out += "\x1b[0m\x1b[J";
      reset = false;
    }
    move_to(image_row_, image_col_, out);
  }
  if (reset) out += "\x1b[0m";
  out += "\x1b[?25h\x1b[0 q";
  attr_known_ = false;
  visible_ = 1;
  style_ = -1;
}

}  // namespace teinvox
