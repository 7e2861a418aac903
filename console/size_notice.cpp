/*
 * Composes the notice as code page 850 bytes, then converts each for the terminal.
 */
#include "console/size_notice.h"

#include "runtime/cp850.h"

namespace teinvox {

void append_size_notice(int rows, int cols, const GlyphTable* glyphs, std::string& out) {
  // Code page 850: 0x9E is the multiplication sign.
  const std::string text = "teinvox: " + std::to_string(cols) + "\x9E" + std::to_string(rows) + " cells, needs " +
                           std::to_string(kNeedsColumns) + "\x9E" + std::to_string(kNeedsRows);
  // Colours are reset before the clear, which on some terminals fills with the current background.
  out += "\x1b[0m\x1b[r\x1b[?25l\x1b[H\x1b[2J";
  for (unsigned char b : text) out += glyphs ? std::string_view((*glyphs)[b]) : cp850::cell_utf8(b);
}

}  // namespace teinvox
