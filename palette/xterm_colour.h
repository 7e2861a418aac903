// The nearest colour of the xterm 256-colour palette, for terminals without
// 24-bit colour.
#pragma once

#include <cstdint>
#include <string_view>

#include "palette/palette_model.h"

namespace teinvox {

// The index (16..255) of the nearest colour of the xterm 6x6x6 cube and grey
// ramp, by distance in RGB; on a tie the lower index. Computed from the
// channels directly, not by a search of the 240 colours.
std::uint8_t nearest_xterm_256(Rgb8 colour);

// Whether $COLORTERM says the terminal has 24-bit colour ("truecolor" or
// "24bit"); else the 256 colours are used.
constexpr bool colorterm_is_24bit(std::string_view colorterm) {
  return colorterm == "truecolor" || colorterm == "24bit";
}

}  // namespace teinvox
