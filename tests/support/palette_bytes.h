// Renders the generator's lines the way the file channel receives them: text
// items as they are, each real as its number text and one blank, 0x0D 0x0A
// after each line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "wizard/palette_generator.h"

namespace teinvox::testing {

// One line's bytes without its end of line.
std::string palette_line_text(std::span<const LineItem> items);

// Every line's text (no end of line), in order.
std::vector<std::string> palette_lines(std::int16_t colour_count,
                                       std::span<const std::int16_t> colour_list);

// The whole file's bytes.
std::string palette_bytes(std::int16_t colour_count, std::span<const std::int16_t> colour_list);

}  // namespace teinvox::testing
