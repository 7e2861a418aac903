// The palette in the formats that other tools read, and the picture that
// the generated program draws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palette/palette_model.h"

namespace teinvox {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;

// The screen after the program's drawing loop: 320x200 palette indices, row
// by row, starting black (index 0).
std::vector<std::uint8_t> draw_palette_picture();

// That picture as an indexed-colour PNG whose PLTE holds the 256 entries in
// their 8-bit form; on a failure of libpng, no bytes and its message.
struct PngResult {
  std::string bytes;
  std::string error;
};
PngResult palette_png(const Palette& palette);

// "GIMP Palette", its name, 16 columns, then "RRR GGG BBB<TAB>Index N".
std::string gimp_palette(const Palette& palette, std::string_view name);
// "JASC-PAL", "0100", "256", then "R G B"; CR LF line ends.
std::string jasc_palette(const Palette& palette);
// 256 lines "rrggbb".
std::string hex_palette(const Palette& palette);

}  // namespace teinvox
