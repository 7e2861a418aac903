// Reading a generated palette program back: the palette it installs when it
// runs, computed from its own lines with the program's arithmetic.
#pragma once

#include <cstddef>
#include <string_view>

#include "palette/palette_model.h"

namespace teinvox {

struct PaletteReading {
  Palette palette{};
  // 0 when the text was read; otherwise the number (from 1) of the first
  // line that is not one the generator writes, or of the line at which the
  // program would stop (a value overflowing, an index outside the array).
  std::size_t refused_line = 0;
  bool ok() const { return refused_line == 0; }
};

// Takes the generator's statements as a BASIC editor may lay them out: CR LF
// or LF line ends, keywords and names in any letter case, blanks (and tabs)
// anywhere between words, numbers and symbols, numbers in any form (".5",
// "0.5", "5E-1") and any numbers where the generator writes numbers (start
// values, loop bounds, steps). Nothing else is run.
PaletteReading read_palette_program(std::string_view text);

}  // namespace teinvox
