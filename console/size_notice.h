// What a terminal too small for the screen shows during the run: a short
// notice of its size and the size needed, in place of a cut screen.
#pragma once

#include <string>

#include "console/renderer.h"

namespace teinvox {

// The screen is drawn whole from 80 columns and 24 rows (row 25, the
// function-key row, may be left out).
inline constexpr int kNeedsColumns = 80;
inline constexpr int kNeedsRows = 24;
inline bool screen_fits(int rows, int cols) { return cols >= kNeedsColumns && rows >= kNeedsRows; }

// Appends the bytes that clear the terminal (colours and scrolling margins
// reset, cursor hidden) and show the notice at its top left, in the glyphs
// given (nullptr: UTF-8).
void append_size_notice(int rows, int cols, const GlyphTable* glyphs, std::string& out);

}  // namespace teinvox
