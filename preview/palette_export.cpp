#include "preview/palette_export.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "preview/palette_view.h"

namespace teinvox {

namespace {

using Screen = std::vector<std::uint8_t>;

void plot(Screen& screen, int x, int y, int colour) {
  if (x < 0 || x >= kPictureWidth || y < 0 || y >= kPictureHeight) return;
  // The mode has 256 colours: a colour number is taken modulo 256.
  screen[static_cast<std::size_t>(y * kPictureWidth + x)] = static_cast<std::uint8_t>(colour & 0xFF);
}

// The program draws only vertical and horizontal lines.
void line(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
  if (x1 == x2) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) plot(screen, x1, y, colour);
  } else {
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) plot(screen, x, y1, colour);
  }
}

}  // namespace

Screen draw_palette_picture() {
  Screen screen(static_cast<std::size_t>(kPictureWidth * kPictureHeight), 0);
  // for i=0 to 256: one bar of colour i, then the frame drawn again.
  for (int i = 0; i <= 256; ++i) {
    line(screen, 20 + i, 80, 20 + i, 120, i);
    line(screen, 19, 80, 19, 120, 255);
    line(screen, 19, 80, 275, 80, 255);
    line(screen, 19, 120, 275, 120, 255);
  }
  return screen;
}

PngResult palette_png(const Palette& palette) {
  std::array<png_byte, 256 * 3> colormap{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb8 c = to_8bit(palette[i]);
    colormap[i * 3] = c.red;
    colormap[i * 3 + 1] = c.green;
    colormap[i * 3 + 2] = c.blue;
  }
  const Screen pixels = draw_palette_picture();

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;

  PngResult result;
  png_alloc_size_t size = 0;
  if (png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, colormap.data())) {
    result.bytes.resize(size);
    if (png_image_write_to_memory(&image, result.bytes.data(), &size, 0, pixels.data(), 0,
                                  colormap.data())) {
      result.bytes.resize(size);
      return result;
    }
  }
  result.bytes.clear();
  result.error = image.message[0] ? image.message : "the PNG encoder failed";
  png_image_free(&image);
  return result;
}

std::string gimp_palette(const Palette& palette, std::string_view name) {
  std::string out = "GIMP Palette\nName: ";
  // One line: a control character of the name would start another.
  for (char c : name) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '_' : c;
  out += "\nColumns: 16\n#\n";
  char line[40];
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb8 c = to_8bit(palette[i]);
    std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", c.red, c.green, c.blue, i);
    out += line;
  }
  return out;
}

std::string jasc_palette(const Palette& palette) {
  std::string out = "JASC-PAL\r\n0100\r\n256\r\n";
  char line[24];
  for (const Rgb6& entry : palette) {
    const Rgb8 c = to_8bit(entry);
    std::snprintf(line, sizeof line, "%d %d %d\r\n", c.red, c.green, c.blue);
    out += line;
  }
  return out;
}

std::string hex_palette(const Palette& palette) {
  std::string out;
  char line[16];
  for (const Rgb6& entry : palette) {
    const Rgb8 c = to_8bit(entry);
    std::snprintf(line, sizeof line, "%02x%02x%02x\n", c.red, c.green, c.blue);
    out += line;
  }
  return out;
}

}  // namespace teinvox
