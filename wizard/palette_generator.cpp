#include "wizard/palette_generator.h"

#include <array>
#include <stdexcept>

#include "wizard/colour_codes.h"

namespace teinvox {

namespace {

// Hands one line whose items sit in a local array: nothing is allocated.
template <typename... Items>
void line(const LineSink& sink, Items... items) {
  const std::array<LineItem, sizeof...(Items)> list{LineItem{items}...};
  sink(list);
}

// Per-channel texts, in the order red, blue, green.
struct ChannelTexts {
  bool (*is_lit)(std::int16_t);
  std::string_view full;
  std::string_view empty;
  std::string_view rise;
  std::string_view fall;
  std::string_view clamp_low;
  std::string_view clamp_high;
};

constexpr std::array<ChannelTexts, 3> channels{{
    {red_is_lit, "r=63", "r=0", "r=r+", "r=r-", "IF r < 0 THEN r = 0", "if r>63 then r=63"},
    {blue_is_lit, "b=63", "b=0", "b=b+", "b=b-", "IF b < 0 THEN b = 0", "if b>63 then b=63"},
    {green_is_lit, "v=63", "v=0", "v=v+", "v=v-", "IF v < 0 THEN v = 0", "if v>63 then v=63"},
}};

constexpr std::array<std::string_view, 2> opening{"screen 13", "dim a(256) as long"};
constexpr std::array<std::string_view, 3> block_end{
    "vert%=int(v):bleu%=int(b):rouge%=int(r)", "a(z)=65536*bleu%+256*vert%+rouge%", "next"};
constexpr std::array<std::string_view, 9> closing{
    "a(255)=65536*63+256*63+63",   "palette using a",
    "for i=0 to 256",              "line(20+i,80)-(20+i,120),i",
    "line (19,80)-(19,120),255",   "line (19,80)-(275,80),255",
    "line (19,120)-(275,120),255", "next",
    "sleep"};

}  // namespace

PaletteSegment palette_segment(std::int16_t colour_count, std::int16_t k) {
  const std::int32_t runs = std::int32_t{colour_count} - 1;
  const std::int32_t run_length = 256 / runs;
  return {(std::int32_t{k} - 2) * run_length + 1, (std::int32_t{k} - 1) * 256 / runs};
}

float channel_step(std::int16_t colour_count) {
  return static_cast<float>(std::int32_t{colour_count} - 1) * 0.25f;
}

void write_palette_program(std::int16_t colour_count,
                           std::span<const std::int16_t> colour_list, const LineSink& sink) {
  if (colour_count < min_colour_count || colour_count > max_colour_count) {
    throw std::invalid_argument("colour count outside 2..254");
  }
  if (colour_list.size() < static_cast<std::size_t>(colour_count) + 1) {
    throw std::invalid_argument("colour list shorter than the colour count");
  }

  for (auto text : opening) line(sink, text);
  for (const auto& ch : channels) line(sink, ch.is_lit(colour_list[1]) ? ch.full : ch.empty);

  const float step = channel_step(colour_count);
  for (std::int16_t k = 2; k <= colour_count; ++k) {
    const PaletteSegment seg = palette_segment(colour_count, k);
    line(sink, std::string_view{"for z="}, static_cast<float>(seg.start),
         std::string_view{" to "}, static_cast<float>(seg.end));
    for (const auto& ch : channels) {
      if (ch.is_lit(colour_list[k])) {
        line(sink, ch.rise, step);
      } else if (ch.is_lit(colour_list[k - 1])) {
        line(sink, ch.fall, step);
      }
      line(sink, ch.clamp_low);
      line(sink, ch.clamp_high);
    }
    for (auto text : block_end) line(sink, text);
  }

  for (auto text : closing) line(sink, text);
}

}  // namespace teinvox
