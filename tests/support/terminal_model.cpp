/*
 * Plays the bytes sent to a terminal onto a grid of cells, so that a test can compare the outcome
 * with a ScreenImage. Input is split into control characters, escape sequences and UTF-8 glyphs,
 * which move the cursor, change the current colours or fill cells. Cursor, colours, scroll region
 * and any unfinished sequence persist between feeds, so chunks must be fed in order. Sequences the
 * model does not handle are noted rather than dropped, and the comparison reports them along with
 * the differing cells.
 */
#include "support/terminal_model.h"

#include <algorithm>
#include <charconv>

#include "runtime/cp850.h"

namespace teinvox::testing {
namespace {

// ANSI colour order to the PC's and back (the mapping is its own inverse).
constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An empty parameter counts as 0, since from_chars leaves n alone when it finds no digits: "5;;7"
// gives 5, 0, 7. Even an empty string gives one 0, which is why callers may read the first element
// unchecked.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = params.find(';', start);
    std::string_view p = params.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    int n = 0;
    std::from_chars(p.data(), p.data() + p.size(), n);
    out.push_back(n);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

TerminalModel::TerminalModel(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)), bottom_(rows) {}

// A sequence or glyph cut off by the end of the bytes breaks out with i still at its first byte;
// that tail is kept and put before the next call's bytes. "\x1b[3" followed by "1m" thus acts as
// one colour change.
void TerminalModel::feed(std::string_view bytes) {
  std::string data = pending_;
  data.append(bytes);
  pending_.clear();
  std::size_t i = 0;
  while (i < data.size()) {
    const unsigned char b = static_cast<unsigned char>(data[i]);
    if (b == 0x1b) {
      if (i + 1 >= data.size()) break;
      const char next = data[i + 1];
      if (next == '7' || next == '8') {
        if (next == '7') {
          saved_row_ = row_;
          saved_col_ = col_;
        } else {
          row_ = saved_row_;
          col_ = saved_col_;
          wrap_pending_ = false;
        }
        i += 2;
        continue;
      }
      if (next != '[') {
        unknown_ += "ESC " + std::string(1, next) + "; ";
        i += 2;
        continue;
      }
      // Skips parameter and intermediate bytes up to the final byte. In "\x1b[12;5H" at i = 0, j
      // stops at 6, giving the parameters "12;5" and the final byte 'H'.
      std::size_t j = i + 2;
      while (j < data.size() && static_cast<unsigned char>(data[j]) >= 0x20 && static_cast<unsigned char>(data[j]) < 0x40) ++j;
      if (j >= data.size()) break;
      csi(std::string_view(data).substr(i + 2, j - i - 2), data[j]);
      i = j + 1;
      continue;
    }
    if (b == '\r') {
      col_ = 1;
      wrap_pending_ = false;
    } else if (b == '\b') {
      col_ = std::max(1, col_ - 1);
      wrap_pending_ = false;
    } else if (b == '\n') {
      line_feed();
    } else if (b == '\a') {
      // the bell changes nothing shown
    } else if (b < 0x20) {
      unknown_ += "control " + std::to_string(b) + "; ";
    } else {
      const std::size_t n = utf8_length(b);
      if (i + n > data.size()) break;
      print(data.substr(i, n));
      i += n;
      continue;
    }
    ++i;
  }
  pending_ = data.substr(i);
}

// The wrap is delayed: a glyph in the last column leaves the cursor there, and only the next glyph
// moves to a new line. Filling the bottom right cell therefore does not scroll the screen. Every
// glyph takes one column.
void TerminalModel::print(std::string glyph) {
  if (wrap_pending_) {
    col_ = 1;
    line_feed();
    wrap_pending_ = false;
  }
  cell(row_, col_) = ModelCell{std::move(glyph), attr_, colour_};
  if (col_ == cols_)
    wrap_pending_ = true;
  else
    ++col_;
}

// The column is kept. Only the region's last row scrolls; below the region the cursor moves down
// and stops at the last row of the screen.
void TerminalModel::line_feed() {
  wrap_pending_ = false;
  if (row_ == bottom_)
    scroll_up(1);
  else if (row_ < rows_)
    ++row_;
}

// Rows top..bottom of the region move up by n; the rows that come in are
// blank in the current colours.
void TerminalModel::scroll_up(int n) {
  // A count beyond the region's height blanks all of it. Going downwards, each row is read before
  // it is overwritten: with region 1..24 and n = 1, row 1 takes row 2 and row 24 turns blank.
  n = std::min(n, bottom_ - top_ + 1);
  for (int r = top_; r <= bottom_; ++r)
    for (int c = 1; c <= cols_; ++c) cell(r, c) = r + n <= bottom_ ? cell(r + n, c) : ModelCell{" ", attr_, colour_};
}

void TerminalModel::erase(int from_row, int from_col) {
  for (int r = from_row; r <= rows_; ++r)
    for (int c = r == from_row ? from_col : 1; c <= cols_; ++c) cell(r, c) = ModelCell{" ", attr_, colour_};
}

void TerminalModel::csi(std::string_view params, char final_byte) {
  if (params == "?25" && (final_byte == 'l' || final_byte == 'h')) {
    visible_ = final_byte == 'h';
    return;
  }
  if (!params.empty() && params.back() == ' ' && final_byte == 'q') return;  // cursor shape
  const std::vector<int> p = numbers(params);
  // For movements and scrolling, a missing count and 0 both mean 1.
  const int n = std::max(p[0], 1);
  auto arg = [&](std::size_t k, int fallback) { return k < p.size() && p[k] > 0 ? p[k] : fallback; };
  // A colour change between the last column's glyph and the next one must not cancel the wrap
  // still due.
  if (final_byte != 'm') wrap_pending_ = false;
  switch (final_byte) {
    case 'A':
      // A cursor at or below the top margin stops at that margin; one already above it can go up
      // to row 1. The move down mirrors this at the bottom margin.
      row_ = std::max(row_ - n, row_ >= top_ ? top_ : 1);
      break;
    case 'B':
      row_ = std::min(row_ + n, row_ <= bottom_ ? bottom_ : rows_);
      break;
    case 'C':
      col_ = std::min(col_ + n, cols_);
      break;
    case 'D':
      col_ = std::max(col_ - n, 1);
      break;
    case 'G':
      col_ = std::min(n, cols_);
      break;
    case 'd':
      row_ = std::min(n, rows_);
      break;
    case 'H':
      row_ = std::min(arg(0, 1), rows_);
      col_ = std::min(arg(1, 1), cols_);
      break;
    case 'S':
      scroll_up(n);
      break;
    case 'r':
      // Without parameters the region is the whole screen again. Either way the cursor goes home,
      // so a caller has to position it afresh.
      top_ = arg(0, 1);
      bottom_ = std::min(arg(1, rows_), rows_);
      row_ = col_ = 1;
      break;
    case 'J':
      // Tests p[0] rather than n, because 0 selects "from the cursor to the end" here and n would
      // have turned it into 1.
      if (p[0] == 2)
        erase(1, 1);
      else if (p[0] == 0)
        erase(row_, col_);
      else
        unknown_ += "ED " + std::string(params) + "; ";
      break;
    case 'K':
      if (p[0] == 0)
        for (int c = col_; c <= cols_; ++c) cell(row_, c) = ModelCell{" ", attr_, colour_};
      else
        unknown_ += "EL " + std::string(params) + "; ";
      break;
    case 'm':
      sgr(params);
      break;
    default:
      unknown_ += "CSI " + std::string(params) + final_byte + "; ";
  }
}

// Codes apply from left to right on top of the current state. attr_ is a PC attribute: foreground
// in the low four bits, background in bits 4 to 6, blink in bit 7. An extended background is held
// apart, as text in colour_.
void TerminalModel::sgr(std::string_view params) {
  const std::vector<int> list = numbers(params);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int p = list[i];
    if (p == 48 && i + 2 < list.size() && list[i + 1] == 5) {
      colour_ = "5;" + std::to_string(list[i + 2]);
      i += 2;
    } else if (p == 48 && i + 4 < list.size() && list[i + 1] == 2) {
      colour_ = "2;" + std::to_string(list[i + 2]) + ";" + std::to_string(list[i + 3]) + ";" + std::to_string(list[i + 4]);
      i += 4;
    } else if (p == 0) {
      attr_ = 7;
      colour_.clear();
    } else if (p == 49) {
      colour_.clear();
    } else if (p == 5) {
      attr_ |= 0x80;
    } else if (p == 25) {
      attr_ &= 0x7F;
    } else if (p >= 30 && p <= 37) {
      // The mask clears the bright bit too, so 31 on attribute 0x1F gives 0x14, while 93 gives
      // 0x1E.
      attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | kSwap[p - 30]);
    } else if (p >= 90 && p <= 97) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | (kSwap[p - 90] + 8));
    } else if (p >= 40 && p <= 47) {
      // Keeps blink and foreground: 44 on attribute 0x07 gives 0x17. A plain background also
      // replaces an extended one.
      attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | (kSwap[p - 40] << 4));
      colour_.clear();
    } else {
      unknown_ += "SGR " + std::to_string(p) + "; ";
    }
  }
}

// An empty result means a match. Only the first five differing cells are spelled out, followed by
// the total when there are more. The cursor's position counts only if the image shows the cursor.
std::string TerminalModel::differences(const ScreenImage& image) const {
  std::string out;
  int shown = 0;
  const int rows = std::min(rows_, kScreenRows), cols = std::min(cols_, kScreenCols);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const Cell& want = image.cells[r - 1][c - 1];
      const ModelCell& got = cell(r, c);
      if (got.glyph == cp850::cell_utf8(want.ch) && got.attr == want.attr) continue;
      if (++shown <= 5) {
        out += "(" + std::to_string(r) + "," + std::to_string(c) + ") shows '" + got.glyph + "' in " +
               std::to_string(got.attr) + ", not '" + std::string(cp850::cell_utf8(want.ch)) + "' in " +
               std::to_string(want.attr) + "; ";
      }
    }
  }
  if (shown > 5) out += std::to_string(shown) + " cells differ; ";
  if (image.cursor_visible != visible_) out += visible_ ? "cursor shown; " : "cursor hidden; ";
  if (image.cursor_visible) {
    const int want_row = std::clamp(image.cursor_row, 1, rows), want_col = std::clamp(image.cursor_col, 1, cols);
    if (row_ != want_row || col_ != want_col)
      out += "cursor at " + std::to_string(row_) + "," + std::to_string(col_) + ", not " + std::to_string(want_row) +
             "," + std::to_string(want_col) + "; ";
  }
  if (!unknown_.empty()) out += "unknown: " + unknown_;
  return out;
}

std::string listed_line(int i) { return "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '='); }

// Gives one image per listed line, each taken after that line has scrolled in at row 24 above a
// fixed status row 25.
std::vector<ScreenImage> listed_screens(int lines) {
  std::vector<ScreenImage> images;
  ScreenImage img;
  auto put = [&img](int row, std::string_view text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) img.cells[row - 1][i] = Cell{static_cast<std::uint8_t>(text[i]), attr};
  };
  put(25, "F1 status", 0x70);
  img.cursor_visible = true;
  for (int i = 0; i < lines; ++i) {
    // Moves rows 2..24 to 1..23; copying forwards is right because the destination lies before the
    // source. Row 24 must then be blanked, or the tail of a longer previous line would remain.
    std::copy(&img.cells[1][0], &img.cells[24][0], &img.cells[0][0]);
    std::fill(std::begin(img.cells[23]), std::end(img.cells[23]), Cell{});
    const std::string text = listed_line(i);
    put(24, text, i % 7 == 0 ? 0x1E : 7);
    img.cursor_row = 24;
    img.cursor_col = static_cast<int>(text.size()) + 1;
    images.push_back(img);
  }
  return images;
}

}  // namespace teinvox::testing
