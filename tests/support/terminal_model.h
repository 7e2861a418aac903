// A small model of an xterm-compatible terminal that understands the
// control sequences the renderer sends (listed in renderer.h): tests feed it
// the bytes sent and compare what it shows with the screen image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/host.h"

namespace teinvox::testing {

class TerminalModel {
 public:
  TerminalModel(int rows, int cols);

  // Interprets the bytes; an unknown sequence is recorded in unknown().
  void feed(std::string_view bytes);

  // Where the model differs from the image (rows and columns both there),
  // in words, or "" when it shows the image. The cursor is compared when
  // the image shows it.
  std::string differences(const ScreenImage& image) const;

  // The glyph (UTF-8) and PC attribute of a cell, counted from 1.
  const std::string& glyph(int row, int col) const { return cell(row, col).glyph; }
  std::uint8_t attr(int row, int col) const { return cell(row, col).attr; }
  // A background set by an extended SGR 48 ("5;N" or "2;R;G;B"), else "".
  const std::string& colour(int row, int col) const { return cell(row, col).colour; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool cursor_visible() const { return visible_; }
  const std::string& unknown() const { return unknown_; }

 private:
  struct ModelCell {
    std::string glyph = " ";
    std::uint8_t attr = 7;
    std::string colour;
  };
  ModelCell& cell(int row, int col) { return cells_[(row - 1) * cols_ + (col - 1)]; }
  const ModelCell& cell(int row, int col) const { return cells_[(row - 1) * cols_ + (col - 1)]; }
  void print(std::string glyph);
  void line_feed();
  void scroll_up(int n);
  void erase(int from_row, int from_col);
  void csi(std::string_view params, char final_byte);
  void sgr(std::string_view params);

  int rows_, cols_;
  std::vector<ModelCell> cells_;
  int row_ = 1, col_ = 1;
  bool wrap_pending_ = false;  // after the last column, as xterm does
  int top_ = 1, bottom_;       // the scrolling region
  std::uint8_t attr_ = 7;
  std::string colour_;  // an extended background, or ""
  bool visible_ = true;
  int saved_row_ = 1, saved_col_ = 1;
  std::string pending_;  // an escape sequence or UTF-8 character cut short
  std::string unknown_;
};

// A program listed on the screen, one line per image: rows 1-24 scroll,
// row 25 holds a coloured status line, every seventh line is in colour, and
// the cursor stands after the newest line.
std::string listed_line(int i);
std::vector<ScreenImage> listed_screens(int lines);

}  // namespace teinvox::testing
