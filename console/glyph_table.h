// The bytes that draw each code page 850 byte on a terminal whose character
// set is not UTF-8 (made by the host from the locale).
#pragma once

#include <array>
#include <string>

namespace teinvox {

using GlyphTable = std::array<std::string, 256>;

}  // namespace teinvox
