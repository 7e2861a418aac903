// A generated program's bytes as the real file channel writes them: the
// generator's lines printed on channel 1 of the file services, over the
// fake host's files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace teinvox::testing {

// The whole file's bytes.
std::string palette_bytes(std::int16_t colour_count, std::span<const std::int16_t> colour_list);

// Every line's text (no end of line), in order.
std::vector<std::string> palette_lines(std::int16_t colour_count,
                                       std::span<const std::int16_t> colour_list);

}  // namespace teinvox::testing
