// The palette beside the 80x25 screen: on a terminal wide and tall enough,
// columns right of the screen show the 256 entries of the palette the file
// will install, as far as the colours given so far decide them, and the
// layout of the entries still to come.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/glyph_table.h"
#include "palette/palette_layout.h"

namespace teinvox {

// How far the dialogue is: the count and the colours given so far (codes
// at colours[1..given]).
struct PaletteProgress {
  std::int16_t count = 0;
  std::int16_t given = 0;
  std::array<std::int16_t, 255> colours{};
};

// What the panel shows: the layout of the count and the entries known, as
// the palette core makes them from the progress.
struct PalettePanelView {
  PaletteLayout layout;
  PartialPalette entries;
  std::int16_t given = 0;
};
PalettePanelView palette_panel_view(const PaletteProgress& progress);

// The display that shows the panel (implemented by the terminal).
class PaletteDisplay {
 public:
  virtual ~PaletteDisplay() = default;
  // Keeps the progress; the panel is made from it and drawn with the next
  // refresh, only where it fits (nothing is computed while it is not drawn).
  virtual void show_palette(const PaletteProgress& progress) = 0;
};

// Columns 81..117: a blank column, then 16 rows of an index and 16 entries
// of two cells each; row 18 tells how many colours are given.
inline constexpr int kPanelFirstColumn = 81;
inline constexpr int kPanelColumns = 37;
inline constexpr int kPanelRows = 18;
// The terminal that has room for it: 80 + 37 columns and the 25 rows.
inline constexpr int kPanelNeedsColumns = 80 + kPanelColumns;
inline constexpr int kPanelNeedsRows = 25;

// Keeps what the panel's columns show on the terminal and sends only what
// changes, as the renderer does for the screen.
class PalettePanel {
 public:
  // Entries in 24-bit colour, else the nearest of the xterm 256 colours.
  void set_truecolour(bool on) { truecolour_ = on; }
  void set_progress(const PaletteProgress& progress);
  bool fits(int rows, int cols) const {
    return has_view_ && rows >= kPanelNeedsRows && cols >= kPanelNeedsColumns;
  }
  // Something to draw at the next render where it fits.
  bool changed() const { return has_view_ && dirty_; }
  // The terminal was cleared: its panel columns are blank.
  void forget();
  // Appends the bytes that bring the panel's columns to the view. True when
  // any were appended: the terminal's cursor and colours are then elsewhere.
  bool render(const GlyphTable* glyphs, std::string& out);
  // Appends the bytes that blank the rows the panel wrote, in the
  // terminal's default colours. True when any were appended.
  bool erase(std::string& out);

  // One cell of the panel: a character in default colours, a blank in an
  // entry's colour, or a mark of the layout in grey.
  enum class Look : std::uint8_t { text, swatch, mark };
  struct PanelCell {
    std::uint8_t ch = ' ';
    Look look = Look::text;
    Rgb8 colour{};
    bool operator==(const PanelCell&) const = default;
  };

 private:
  void set_view(const PalettePanelView& view);
  bool truecolour_ = false;
  bool has_view_ = false;
  // The progress is newer than the cells wanted, or the terminal was
  // cleared: the next render has something to do.
  bool progress_new_ = false;
  bool dirty_ = false;
  PaletteProgress progress_;
  PanelCell want_[kPanelRows][kPanelColumns];
  PanelCell shown_[kPanelRows][kPanelColumns];
};

}  // namespace teinvox
