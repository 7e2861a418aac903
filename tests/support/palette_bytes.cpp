#include "support/palette_bytes.h"

#include <type_traits>
#include <variant>

#include "console/number_text.h"

namespace teinvox::testing {

std::string palette_line_text(std::span<const LineItem> items) {
  std::string out;
  for (const LineItem& item : items) {
    std::visit(
        [&out](auto value) {
          if constexpr (std::is_same_v<decltype(value), float>) {
            out += format_single(value).view();
            out += ' ';
          } else {
            out += value;
          }
        },
        item);
  }
  return out;
}

std::vector<std::string> palette_lines(std::int16_t colour_count,
                                       std::span<const std::int16_t> colour_list) {
  std::vector<std::string> lines;
  write_palette_program(colour_count, colour_list, [&lines](std::span<const LineItem> items) {
    lines.push_back(palette_line_text(items));
  });
  return lines;
}

std::string palette_bytes(std::int16_t colour_count, std::span<const std::int16_t> colour_list) {
  std::string bytes;
  write_palette_program(colour_count, colour_list, [&bytes](std::span<const LineItem> items) {
    bytes += palette_line_text(items);
    bytes += "\r\n";
  });
  return bytes;
}

}  // namespace teinvox::testing
