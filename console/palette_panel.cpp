/*
 * Turns the dialogue's progress into a grid of wanted cells and sends the terminal only the cells
 * that differ from those it already shows. Storing the progress just marks it new; the next render
 * works out the layout and entries, fills want_, then walks it against shown_, which it updates
 * cell by cell. Because shown_ must mirror the terminal, forget has to follow a clear of the
 * terminal before the next render, and erase blanks shown_ along with the rows it wipes.
 */
#include "console/palette_panel.h"

#include <charconv>
#include <utility>

#include "palette/xterm_colour.h"
#include "runtime/cp850.h"

namespace teinvox {
namespace {

constexpr int kGridRows = 16;
constexpr int kLabelColumn = 1;  // 0-based within the panel: after the blank column
// Sixteen entries of two cells from here end at column 36, the last of the panel's 37.
constexpr int kFirstEntryColumn = 5;
constexpr int kLegendRow = 18;
// The marks of the entries still to come: one pair of colours' run in one,
// the next pair's in the other (plain ASCII: one byte in every charset).
constexpr std::uint8_t kMarks[2] = {':', '.'};

// Text that reaches the panel's right edge is cut off there, so the write stays inside the row.
void put_text(PalettePanel::PanelCell* row, int col, std::string_view text) {
  for (char c : text) {
    if (col >= kPanelColumns) return;
    row[col++] = {static_cast<std::uint8_t>(c), PalettePanel::Look::text, {}};
  }
}

void append_number(std::string& out, int n) {
  // Twelve bytes hold the longest 32-bit int, eleven characters with its sign; to_chars adds no
  // terminator, hence the end pointer.
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void append_cup(std::string& out, int row, int col) {
  out += "\x1b[";
  append_number(out, row);
  out += ';';
  append_number(out, col);
  out += 'H';
}

}  // namespace

PalettePanelView palette_panel_view(const PaletteProgress& progress) {
  PalettePanelView view;
  view.layout = palette_layout(progress.count);
  view.entries = partial_palette(view.layout, progress.colours, progress.given);
  view.given = progress.given;
  return view;
}

void PalettePanel::set_progress(const PaletteProgress& progress) {
  progress_ = progress;
  // has_view_ is set before any cells exist, since fits and changed must answer true for render to
  // be reached and make them.
  has_view_ = progress_new_ = dirty_ = true;
}

void PalettePanel::set_view(const PalettePanelView& view) {
  for (auto& row : want_)
    for (PanelCell& cell : row) cell = PanelCell{};
  for (int r = 0; r < kGridRows; ++r) {
    // The index of the row's first entry, right-aligned in three columns.
    std::string label;
    append_number(label, r * 16);
    // The label ends in column 3 whatever its length: "0" starts at 1 + 3 - 1 = 3, "240" at 1.
    put_text(want_[r], kLabelColumn + 3 - static_cast<int>(label.size()), label);
    for (int e = 0; e < 16; ++e) {
      const std::size_t index = static_cast<std::size_t>(r * 16 + e);
      PanelCell cell;
      if (view.entries[index]) {
        cell = {' ', Look::swatch, to_8bit(*view.entries[index])};
      } else {
        // The runs that the colours still to come will fill.
        cell = {kMarks[view.layout.blends_into[index] % 2], Look::mark, {}};
      }
      // Entry 37 is row 2, place 5: cells 15 and 16, which are terminal columns 96 and 97.
      want_[r][kFirstEntryColumn + 2 * e] = cell;
      want_[r][kFirstEntryColumn + 2 * e + 1] = cell;
    }
  }
  std::string legend;
  append_number(legend, view.given);
  legend += '/';
  append_number(legend, view.layout.colour_count);
  legend += " couleurs";
  put_text(want_[kLegendRow - 1], kLabelColumn, legend);
}

void PalettePanel::forget() {
  // want_ stays as it is, so the next render redraws the panel without working the palette out
  // again unless the progress is new too.
  dirty_ = true;
  for (auto& row : shown_)
    for (PanelCell& cell : row) cell = PanelCell{};
}

bool PalettePanel::render(const GlyphTable* glyphs, std::string& out) {
  if (!has_view_ || !dirty_) return false;
  dirty_ = false;
  if (std::exchange(progress_new_, false)) set_view(palette_panel_view(progress_));
  const std::size_t before = out.size();
  int cur_row = 0, cur_col = 0;  // where the last cell written leaves the cursor (0: unknown)
  bool style_known = false;
  PanelCell style;
  for (int r = 0; r < kPanelRows; ++r) {
    for (int c = 0; c < kPanelColumns; ++c) {
      const PanelCell& cell = want_[r][c];
      if (shown_[r][c] == cell) continue;
      const int row = r + 1, col = kPanelFirstColumn + c;
      // Neighbouring changed cells need no move. The first cell of a row gets one even after
      // column 117 was written, so a pending wrap at the terminal's edge does no harm.
      if (row != cur_row || col != cur_col) append_cup(out, row, col);
      // The colour counts only between swatches; text and marks carry none.
      const bool same_style = style_known && style.look == cell.look &&
                              (cell.look != Look::swatch || style.colour == cell.colour);
      if (!same_style) {
        switch (cell.look) {
          case Look::text:
            out += "\x1b[0m";
            break;
          case Look::mark:
            // The leading 0 clears a swatch's background before the grey is set.
            out += "\x1b[0;90m";
            break;
          case Look::swatch:
            if (truecolour_) {
              out += "\x1b[48;2;";
              append_number(out, cell.colour.red);
              out += ';';
              append_number(out, cell.colour.green);
              out += ';';
              append_number(out, cell.colour.blue);
            } else {
              out += "\x1b[48;5;";
              append_number(out, nearest_xterm_256(cell.colour));
            }
            out += 'm';
            break;
        }
        style = cell;
        style_known = true;
      }
      out += glyphs ? std::string_view((*glyphs)[cell.ch]) : cp850::cell_utf8(cell.ch);
      shown_[r][c] = cell;
      cur_row = row;
      cur_col = col + 1;
    }
  }
  // Without output the cursor and colours are untouched, and false lets the caller skip restoring
  // them.
  if (out.size() == before) return false;
  out += "\x1b[0m";
  return true;
}

bool PalettePanel::erase(std::string& out) {
  const std::size_t before = out.size();
  const PanelCell blank{};
  for (int r = 0; r < kPanelRows; ++r) {
    bool written = false;
    for (const PanelCell& cell : shown_[r]) written |= cell != blank;
    if (!written) continue;
    // Colours are reset once, before the first erased row, because many terminals fill erased
    // cells with the current background.
    if (out.size() == before) out += "\x1b[0m";
    append_cup(out, r + 1, kPanelFirstColumn);
    // Erases to the end of the line, so columns right of the panel are blanked too.
    out += "\x1b[K";
    for (PanelCell& cell : shown_[r]) cell = blank;
  }
  return out.size() != before;
}

}  // namespace teinvox
