// The palette-file reader on arbitrary bytes (seeded with generated files,
// which the fuzzer mutates). Every text is read or refused at a line of the
// text or the one just after it; a text that is read gives 6-bit entries with
// entry 255 white, reads the same with its CR LF line ends made LF, and is
// refused at the line after its end when one more line follows. Letter case
// and blanks after commas and around the equals sign are layout, not
// content: the text with its letters in upper case, or with a blank after
// each comma and on both sides of each "=", is read or refused exactly as
// it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "palette/palette_reader.h"

namespace teinvox {
namespace {

std::size_t line_count(std::string_view text) {
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines + (!text.empty() && text.back() != '\n');
}

std::string without_cr_before_lf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  return out;
}

std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string spaced(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '=') out += ' ';
    out += c;
    if (c == ',' || c == '=') out += ' ';
  }
  return out;
}

bool same_reading(const PaletteReading& a, const PaletteReading& b) {
  return a.refused_line == b.refused_line && a.palette == b.palette;
}

}  // namespace
}  // namespace teinvox

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace teinvox;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PaletteReading r = read_palette_program(text);
  CHECK_PROPERTY(same_reading(read_palette_program(upper_case(text)), r), text);
  CHECK_PROPERTY(same_reading(read_palette_program(spaced(text)), r), text);
  if (!r.ok()) {
    CHECK_PROPERTY(r.refused_line <= line_count(text) + 1, text);
    return 0;
  }
  for (const Rgb6& e : r.palette) CHECK_PROPERTY(e.red <= 63 && e.green <= 63 && e.blue <= 63, text);
  CHECK_PROPERTY((r.palette[255] == Rgb6{63, 63, 63}), text);

  const PaletteReading lf = read_palette_program(without_cr_before_lf(text));
  CHECK_PROPERTY(lf.ok() && lf.palette == r.palette, text);

  if (text.back() == '\n') {
    const PaletteReading longer = read_palette_program(std::string(text) + "next\r\n");
    CHECK_PROPERTY(longer.refused_line == line_count(text) + 1, text);
  }
  return 0;
}
