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

// An Adobe colour table: 256 x R, G, B, 768 bytes.
std::string act_palette(const Palette& palette);
// An Adobe swatch exchange file: "ASEF", version 1.0, 256 colour blocks
// named "Index N", each RGB as three big-endian floats 0..1, global.
std::string ase_palette(const Palette& palette);
// A Paint.NET palette: comment lines, then 256 lines "FFRRGGBB".
std::string paint_net_palette(const Palette& palette);
// CSS custom properties --palette-0 .. --palette-255 in :root.
std::string css_palette(const Palette& palette);

// The palette as a GIMP gradient of linear RGB segments: each segment
// joins two entries, placed at i / 255, by a straight line that stays
// within one DAC step (1/63) of every entry between them, and is made as
// long as that allows.
std::string gimp_gradient(const Palette& palette, std::string_view name);
// The largest difference, over the entries and channels, between the
// gradient sampled at each entry's position and the entry (0..1).
double gradient_largest_difference(const Palette& palette);

// The palette as a row of 256 squares of `side` pixels, one entry each in
// index order: an indexed-colour PNG 256 x side wide, side high.
PngResult swatch_png(const Palette& palette, int side);

}  // namespace teinvox
