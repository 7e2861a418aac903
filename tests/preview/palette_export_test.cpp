/*
 * Checks the exporters that turn a Palette into the bytes or text of a file, all in memory. Binary
 * formats are decoded with be16 and be32, text formats are split into lines, and the results are
 * compared with the palette's own entries. The gradient holds segments instead of entries, so it
 * is parsed by read_gradient, evaluated by sample at 256 positions and held to a tolerance.
 */
#include "preview/palette_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "palette/palette_model.h"

namespace teinvox {
namespace {

// A leading 0 and three codes, used with the count 3.
const std::vector<std::int16_t> feu{0, 4, 1, 6};

// The cast to unsigned char keeps bytes above 127 from being sign-extended into the higher bits.
// at() throws past the end, so a file cut short fails the test.
std::uint32_t be32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s.at(at + i));
  return v;
}
std::uint16_t be16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s.at(at)) << 8 | static_cast<unsigned char>(s.at(at + 1)));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PaletteExport, AdobeColourTableIs256RgbTriples) {
  const Palette p = palette_model(3, feu);
  const std::string act = act_palette(p);
  ASSERT_EQ(act.size(), 768u);
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb8 c = to_8bit(p[i]);
    // Built from a list of characters so that zero bytes count; entry 0 is three of them. Entry 1
    // is FF FB 00 at offset 3.
    EXPECT_EQ(act.substr(i * 3, 3), std::string({static_cast<char>(c.red), static_cast<char>(c.green),
                                                  static_cast<char>(c.blue)}))
        << i;
  }
}

// Read as the published layout describes it: "ASEF", version, block count,
// then per block its type, length, UTF-16BE name with its final 0, colour
// model, three big-endian floats and the colour type.
TEST(PaletteExport, AdobeSwatchExchangeReadsBack) {
  const Palette p = palette_model(3, feu);
  const std::string ase = ase_palette(p);
  ASSERT_EQ(ase.substr(0, 4), "ASEF");
  EXPECT_EQ(be16(ase, 4), 1);
  EXPECT_EQ(be16(ase, 6), 0);
  ASSERT_EQ(be32(ase, 8), 256u);
  // The header takes 4 + 2 + 2 + 4 bytes, so the first block starts at 12.
  std::size_t at = 12;
  for (std::size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(be16(ase, at), 0x0001) << i;
    const std::uint32_t length = be32(ase, at + 2);
    const std::size_t body = at + 6;
    const std::uint16_t units = be16(ase, body);
    std::string name;
    // units includes the final 0, so the loop stops one short: "Index 0" has 7 letters and 8
    // units.
    for (std::uint16_t u = 0; u + 1 < units; ++u) name += static_cast<char>(be16(ase, body + 2 + 2 * u));
    EXPECT_EQ(name, "Index " + std::to_string(i));
    EXPECT_EQ(be16(ase, body + 2 + 2 * (units - 1u)), 0) << "the name's final 0";
    const std::size_t model = body + 2 + 2u * units;
    EXPECT_EQ(ase.substr(model, 4), "RGB ");
    const Rgb8 c = to_8bit(p[i]);
    const std::uint8_t want[3] = {c.red, c.green, c.blue};
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t bits = be32(ase, model + 4 + 4 * k);
      float v = 0;
      // Copies the bits into a float unchanged, where a cast would convert the number.
      std::memcpy(&v, &bits, sizeof v);
      EXPECT_FLOAT_EQ(v, want[k] / 255.0f) << i << " channel " << k;
    }
    EXPECT_EQ(be16(ase, model + 16), 0) << "global colour";
    // The length counts from after the length field. For "Index 0" it is 2 + 16 + 4 + 12 + 2 = 36.
    EXPECT_EQ(model + 18, body + length) << "block length of entry " << i;
    at = body + length;
  }
  EXPECT_EQ(at, ase.size());
}

TEST(PaletteExport, PaintNetPaletteAndCssProperties) {
  const Palette p = palette_model(3, feu);
  const std::vector<std::string> txt = lines_of(paint_net_palette(p));
  std::vector<std::string> colours;
  for (const std::string& line : txt) {
    ASSERT_EQ(line.back(), '\r');
    // Lines starting with ';' are comments; the others lose their '\r' here.
    if (line[0] != ';') colours.push_back(line.substr(0, line.size() - 1));
  }
  ASSERT_EQ(colours.size(), 256u);
  EXPECT_EQ(colours[0], "FF000000");
  // Alpha comes first, then red, green and blue, so the leading FF means opaque.
  EXPECT_EQ(colours[1], "FFFFFB00");
  EXPECT_EQ(colours[255], "FFFFFFFF");

  const std::vector<std::string> css = lines_of(css_palette(p));
  ASSERT_EQ(css.size(), 258u);
  EXPECT_EQ(css[0], ":root {");
  EXPECT_EQ(css[2], "  --palette-1: #fffb00;");
  // Entry i is on line i + 2 counted from 1, which is css[i + 1], because the opening brace takes
  // the first line.
  EXPECT_EQ(css[130], "  --palette-129: #fb0000;");
  EXPECT_EQ(css[257], "}");
}

// One segment of the gradient. Positions run from 0 to 1, and l and r are the end colours with
// four channels each, of which the test samples the first three.
struct Segment {
  double left, middle, right;
  double l[4], r[4];
  int type, colouring;
};

// The gradient read back from its text, as GIMP reads it.
std::vector<Segment> read_gradient(const std::string& text, std::string& name) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "GIMP Gradient");
  std::getline(in, line);
  EXPECT_EQ(line.substr(0, 6), "Name: ");
  name = line.substr(6);
  std::size_t count = 0;
  in >> count;
  std::vector<Segment> segments(count);
  for (Segment& s : segments) {
    int left_type = -1, right_type = -1;
    in >> s.left >> s.middle >> s.right;
    for (double& v : s.l) in >> v;
    for (double& v : s.r) in >> v;
    in >> s.type >> s.colouring >> left_type >> right_type;
    EXPECT_EQ(left_type, 0);
    EXPECT_EQ(right_type, 0);
  }
  // A failed read leaves the stream in its failed state, so one check here covers every number
  // above.
  EXPECT_TRUE(in) << "the text ends before its segments";
  in >> line;
  EXPECT_TRUE(in.eof()) << "more after the last segment";
  return segments;
}

// A linear RGB segment at a position, by GIMP's rule for the middle.
double sample(const std::vector<Segment>& segments, double pos, int channel) {
  for (const Segment& s : segments) {
    // The small allowance keeps a position on a boundary in the left segment despite rounding.
    if (pos > s.right + 1e-9) continue;
    // The blend reaches one half at the middle. From 0 to 0.5 with middle 0.25, position 0.375
    // gives 0.5 + 0.5 * 0.125 / 0.25 = 0.75.
    const double t = pos <= s.middle ? 0.5 * (pos - s.left) / (s.middle - s.left)
                                     : 0.5 + 0.5 * (pos - s.middle) / (s.right - s.middle);
    return s.l[channel] + (s.r[channel] - s.l[channel]) * t;
  }
  ADD_FAILURE() << "no segment at " << pos;
  return -1;
}

TEST(PaletteExport, GimpGradientLandsWithinOneDacStepOfEveryEntry) {
  // A fixed seed, so a failing count fails again on the next run.
  std::mt19937 random(20270102);
  std::uniform_int_distribution<int> code(1, 7);
  double largest = 0;
  for (std::int16_t n = 2; n <= 254; ++n) {
    std::vector<std::int16_t> codes{0};
    for (int k = 1; k <= n; ++k) codes.push_back(static_cast<std::int16_t>(code(random)));
    if (n == 3) codes = feu;
    const Palette p = palette_model(n, codes);
    std::string name;
    const std::vector<Segment> segments = read_gradient(gimp_gradient(p, "FEU"), name);
    EXPECT_EQ(name, "FEU");
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front().left, 0.0);
    EXPECT_EQ(segments.back().right, 1.0);
    for (std::size_t k = 0; k < segments.size(); ++k) {
      const Segment& s = segments[k];
      EXPECT_EQ(s.type, 0) << "linear";
      EXPECT_EQ(s.colouring, 0) << "RGB";
      EXPECT_LT(s.left, s.right);
      // The tolerance allows for positions rounded when written as text.
      EXPECT_NEAR(s.middle, (s.left + s.right) / 2, 1e-6);
      if (k > 0) {
        EXPECT_EQ(s.left, segments[k - 1].right) << "segments meet";
      }
    }
    double here = 0;
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint8_t v[3] = {p[i].red, p[i].green, p[i].blue};
      // Entry i sits at i / 255, and a DAC level v stands for v / 63.
      for (int c = 0; c < 3; ++c) here = std::max(here, std::fabs(sample(segments, i / 255.0, c) - v[c] / 63.0));
    }
    EXPECT_LE(here, 1.0 / 63 + 1e-6) << "count " << n;
    // The exporter's own figure must agree with the one measured here from the text.
    EXPECT_NEAR(here, gradient_largest_difference(p), 1e-5) << "count " << n;
    largest = std::max(largest, here);
    if (n == 3) {
      EXPECT_LE(segments.size(), 8u) << "feu: a few straight blends";
    }
  }
  std::cout << "largest difference over the counts: " << largest << " (" << largest * 63 << " DAC steps)\n";
}

}  // namespace
}  // namespace teinvox
