/*
 * Copies the colours into a fresh record for the display; entries 1 to given are read, so the span
 * needs given + 1 entries.
 */
#include "console/console_services.h"

namespace teinvox {

void show_palette(Console& con, std::int16_t count, std::span<const std::int16_t> colours, std::int16_t given) {
  if (!palette_shown(con)) return;
  PaletteProgress progress;
  progress.count = count;
  progress.given = given;
  for (std::int16_t k = 1; k <= given; ++k) progress.colours[static_cast<std::size_t>(k)] = colours[static_cast<std::size_t>(k)];
  con.palette_display->show_palette(progress);
}

}  // namespace teinvox
