// The nearest colour of the xterm 256-colour palette, for terminals without
// 24-bit colour.
#pragma once

#include <cstdint>

#include "palette/palette_model.h"

namespace teinvox {

// The index (16..255) of the nearest colour of the xterm 6x6x6 cube and grey
// ramp, by distance in RGB; on a tie the lower index. Computed from the
// channels directly, not by a search of the 240 colours.
std::uint8_t nearest_xterm_256(Rgb8 colour);

}  // namespace teinvox
