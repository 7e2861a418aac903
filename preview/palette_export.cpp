#include "preview/palette_export.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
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
  // With equal x the line is vertical, and equal ends give one dot. Otherwise y2 is ignored and
  // the row is y1.
  if (x1 == x2) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) plot(screen, x1, y, colour);
  } else {
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) plot(screen, x, y1, colour);
  }
}

}  // namespace

Screen draw_palette_picture() {
  Screen screen(static_cast<std::size_t>(kPictureWidth * kPictureHeight), 0);
  // for i=0 to 256: one bar of colour i, then the frame drawn again. Each
  // bar overwrites only the two frame pixels of its own column, which the
  // frame drawn after it restores; the frame is the same each time, so the
  // bars and then the frame once give the same screen.
  for (int i = 0; i <= 256; ++i) line(screen, 20 + i, 80, 20 + i, 120, i);
  line(screen, 19, 80, 19, 120, 255);
  line(screen, 19, 80, 275, 80, 255);
  line(screen, 19, 120, 275, 120, 255);
  return screen;
}

namespace {

void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// One chunk: its length, type, data and the CRC of type and data.
void put_chunk(std::string& out, const char (&type)[5], std::string_view data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* crc_from = reinterpret_cast<const Bytef*>(out.data() + type_at);
  put_be32(out, static_cast<std::uint32_t>(crc32(0, crc_from, static_cast<uInt>(4 + data.size()))));
}

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The rows with their filter bytes. Each row takes the filter whose bytes,
// read as signed, have the least sum of magnitudes (the heuristic of libpng
// and of the optimisers); one byte per pixel, so the left neighbour is the
// byte before.
std::string filtered_rows(int width, int height, const std::vector<std::uint8_t>& pixels) {
  const auto w = static_cast<std::size_t>(width);
  std::string out;
  out.reserve((w + 1) * static_cast<std::size_t>(height));
  const std::vector<std::uint8_t> zeros(w, 0);
  std::array<std::string, 5> tried;
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::uint8_t* row = pixels.data() + y * w;
    const std::uint8_t* up = y == 0 ? zeros.data() : row - w;
    // A row of zeros is best unfiltered, and a row like the one above best
    // as Up: each gives only zeros, and the heuristic takes the first of
    // equals. Only the other rows are tried with every filter.
    const bool all_zero = std::all_of(row, row + w, [](std::uint8_t v) { return v == 0; });
    if (all_zero || std::equal(row, row + w, up)) {
      out += static_cast<char>(all_zero ? 0 : 2);
      out.append(w, '\0');
      continue;
    }
    std::size_t best = 0;
    long best_sum = -1;
    for (std::size_t f = 0; f < tried.size(); ++f) {
      std::string& t = tried[f];
      t.resize(w);
      long sum = 0;
      for (std::size_t x = 0; x < w; ++x) {
        const int a = x == 0 ? 0 : row[x - 1], b = up[x], c = x == 0 ? 0 : up[x - 1];
        const int predicted = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : paeth(a, b, c);
        const auto v = static_cast<std::uint8_t>(row[x] - predicted);
        t[x] = static_cast<char>(v);
        sum += v < 128 ? v : 256 - v;
      }
      if (best_sum < 0 || sum < best_sum) best = f, best_sum = sum;
    }
    out += static_cast<char>(best);
    out += tried[best];
  }
  return out;
}

// An 8-bit indexed-colour PNG of these palette indices whose PLTE holds the
// 256 entries, in one pass: the rows filtered as above, then deflated once
// at level 9 with the filtered strategy, which is what optimisers settle on
// for these pictures.
PngResult indexed_png(int width, int height, const std::vector<std::uint8_t>& pixels, const Palette& palette) {
  const std::string raw = filtered_rows(width, height, pixels);
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK) return {"", "the deflate encoder could not start"};
  std::string idat(deflateBound(&z, static_cast<uLong>(raw.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(idat.data());
  z.avail_out = static_cast<uInt>(idat.size());
  const int done = deflate(&z, Z_FINISH);
  idat.resize(z.total_out);
  deflateEnd(&z);
  if (done != Z_STREAM_END) return {"", "the deflate encoder failed"};

  std::string header;
  put_be32(header, static_cast<std::uint32_t>(width));
  put_be32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, palette, deflate, filters, no interlace
  std::string plte;
  for (const Rgb6& entry : palette) {
    const Rgb8 c = to_8bit(entry);
    plte += static_cast<char>(c.red), plte += static_cast<char>(c.green), plte += static_cast<char>(c.blue);
  }
  PngResult result;
  result.bytes = "\x89PNG\r\n\x1a\n";
  put_chunk(result.bytes, "IHDR", header);
  put_chunk(result.bytes, "sRGB", std::string_view("\x00", 1));  // perceptual
  put_chunk(result.bytes, "PLTE", plte);
  put_chunk(result.bytes, "IDAT", idat);
  put_chunk(result.bytes, "IEND", "");
  return result;
}

}  // namespace

PngResult palette_png(const Palette& palette) {
  return indexed_png(kPictureWidth, kPictureHeight, draw_palette_picture(), palette);
}

PngResult swatch_png(const Palette& palette, int side) {
  const int width = 256 * side;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(side));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>(i % static_cast<std::size_t>(width) / static_cast<std::size_t>(side));
  }
  return indexed_png(width, side, pixels, palette);
}

namespace {

// A name on one line of a palette file: a control character would start
// another, so each becomes '_'.
std::string one_line(std::string_view name) {
  std::string out;
  for (char c : name) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '_' : c;
  return out;
}

}  // namespace

std::string gimp_palette(const Palette& palette, std::string_view name) {
  std::string out = "GIMP Palette\nName: ";
  out += one_line(name);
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
  // The count is fixed text and must agree with the number of entries the loop writes.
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
    // Two digits per channel keep the leading zero: 4 becomes "04", so a line has six digits.
    std::snprintf(line, sizeof line, "%02x%02x%02x\n", c.red, c.green, c.blue);
    out += line;
  }
  return out;
}

std::string act_palette(const Palette& palette) {
  std::string out;
  out.reserve(768);
  for (const Rgb6& entry : palette) {
    const Rgb8 c = to_8bit(entry);
    out += static_cast<char>(c.red), out += static_cast<char>(c.green), out += static_cast<char>(c.blue);
  }
  return out;
}

namespace {

void put_u16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v >> 8), out += static_cast<char>(v & 0xFF);
}

void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
  put_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
}

void put_f32(std::string& out, float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  put_u32(out, bits);
}

}  // namespace

std::string ase_palette(const Palette& palette) {
  std::string out = "ASEF";
  put_u16(out, 1), put_u16(out, 0);  // version 1.0
  put_u32(out, static_cast<std::uint32_t>(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::string name = "Index " + std::to_string(i);
    const Rgb8 c = to_8bit(palette[i]);
    const auto units = static_cast<std::uint16_t>(name.size() + 1);  // UTF-16, with its final 0
    put_u16(out, 0x0001);  // a colour entry
    put_u32(out, static_cast<std::uint32_t>(2 + 2 * units + 4 + 3 * 4 + 2));
    put_u16(out, units);
    for (char ch : name) put_u16(out, static_cast<std::uint16_t>(ch));
    put_u16(out, 0);
    out += "RGB ";
    for (std::uint8_t v : {c.red, c.green, c.blue}) put_f32(out, static_cast<float>(v) / 255.0f);
    put_u16(out, 0);  // global
  }
  return out;
}

std::string paint_net_palette(const Palette& palette) {
  std::string out =
      "; paint.net Palette File\r\n"
      "; Lines that start with a semicolon are comments.\r\n"
      "; Colours are written as 8 hexadecimal digits: AARRGGBB.\r\n"
      "; 256 entries; Paint.NET itself shows the first 96.\r\n";
  char line[16];
  for (const Rgb6& entry : palette) {
    const Rgb8 c = to_8bit(entry);
    std::snprintf(line, sizeof line, "FF%02X%02X%02X\r\n", c.red, c.green, c.blue);
    out += line;
  }
  return out;
}

std::string css_palette(const Palette& palette) {
  std::string out = ":root {\n";
  char line[48];
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb8 c = to_8bit(palette[i]);
    std::snprintf(line, sizeof line, "  --palette-%zu: #%02x%02x%02x;\n", i, c.red, c.green, c.blue);
    out += line;
  }
  out += "}\n";
  return out;
}

namespace {

constexpr double kDacStep = 1.0 / 63.0;

// A channel of an entry, 0..1.
double channel(const Rgb6& e, int c) { return (c == 0 ? e.red : c == 1 ? e.green : e.blue) / 63.0; }

// How far entry i's channel c lies from the straight line from entry a to
// entry b, at i's position.
double off_line(const Palette& p, std::size_t a, std::size_t b, std::size_t i, int c) {
  const double t = static_cast<double>(i - a) / static_cast<double>(b - a);
  const double line = channel(p[a], c) + (channel(p[b], c) - channel(p[a], c)) * t;
  return std::fabs(line - channel(p[i], c));
}

// The straight line from entry a to entry b stays within one DAC step of
// every entry between them.
bool straight(const Palette& p, std::size_t a, std::size_t b) {
  for (std::size_t i = a + 1; i < b; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (off_line(p, a, b, i, c) > kDacStep + 1e-9) return false;
    }
  }
  return true;
}

// The entries where segments meet: 0, ..., 255; each segment as long as a
// straight line allows.
std::vector<std::size_t> gradient_breaks(const Palette& p) {
  std::vector<std::size_t> breaks{0};
  for (std::size_t a = 0; a < p.size() - 1;) {
    std::size_t b = a + 1;
    while (b + 1 < p.size() && straight(p, a, b + 1)) ++b;
    breaks.push_back(b);
    a = b;
  }
  return breaks;
}

double position(std::size_t index) { return static_cast<double>(index) / 255.0; }

}  // namespace

std::string gimp_gradient(const Palette& palette, std::string_view name) {
  const std::vector<std::size_t> breaks = gradient_breaks(palette);
  std::string out = "GIMP Gradient\nName: ";
  out += one_line(name);
  out += "\n" + std::to_string(breaks.size() - 1) + "\n";
  char line[256];
  for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
    const Rgb6& l = palette[breaks[k]];
    const Rgb6& r = palette[breaks[k + 1]];
    const double left = position(breaks[k]), right = position(breaks[k + 1]);
    // Linear blending in RGB, the colours fixed; the middle half way. Ten
    // decimals, so that the positions i / 255 are kept as closely as the
    // colours.
    std::snprintf(line, sizeof line,
                  "%.10f %.10f %.10f %.10f %.10f %.10f 1 %.10f %.10f %.10f 1 0 0 0 0\n", left,
                  (left + right) / 2, right, channel(l, 0), channel(l, 1), channel(l, 2), channel(r, 0),
                  channel(r, 1), channel(r, 2));
    out += line;
  }
  return out;
}

double gradient_largest_difference(const Palette& palette) {
  const std::vector<std::size_t> breaks = gradient_breaks(palette);
  double largest = 0;
  for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
    const std::size_t a = breaks[k], b = breaks[k + 1];
    for (std::size_t i = a; i <= b; ++i) {
      for (int c = 0; c < 3; ++c) largest = std::max(largest, off_line(palette, a, b, i, c));
    }
  }
  return largest;
}

}  // namespace teinvox
