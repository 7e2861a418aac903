// print_item: a text, an integer or a single on the screen (channel 0) or
// on an open channel, with the layout rules of the console; the printer of a
// generated program's lines on a channel; and the screen statements of the
// wizard.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "console/console_services.h"
#include "files/channel.h"
#include "runtime/fast_bytes.h"
#include "runtime/run_state.h"

namespace teinvox {

// A print item: a text (code page 850 bytes), a 16-bit integer or a single.
using PrintItem = std::variant<std::string_view, std::int16_t, float>;

void print_item(Console& con, std::int16_t channel, const PrintItem& item, bool end_line);
// Prints each line of a generated program on an open channel as one print
// statement at `place`: print_item of each item (a text, or a single), the
// last one ending the line. Handed to the generator as its sink, and
// inlined there, so that where a line's items are known, so are their kinds
// and the lengths of the texts.
struct ChannelLinePrinter {
  Console& con;
  std::int16_t channel;
  std::uint16_t place;

  TEINVOX_ALWAYS_INLINE void operator()(std::span<const std::variant<std::string_view, float>> items) const {
    begin_statement(con.rt, place);
    // The texts of a line of up to four items (a generated line's most) are
    // gathered for the channel; a longer line goes item by item.
    constexpr std::size_t kGathered = 4;
    if (items.size() > kGathered) {
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto* text = std::get_if<std::string_view>(&items[i]);
        print_item(con, channel, text ? PrintItem{*text} : PrintItem{*std::get_if<float>(&items[i])},
                   i + 1 == items.size());
      }
      return;
    }
    // A single's text comes from the run's cache, or from its own spare
    // while the cache is full.
    SingleTextCache::Spare spares[kGathered];
    std::string_view texts[kGathered];
    TEINVOX_UNROLL(4)
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto* text = std::get_if<std::string_view>(&items[i]);
      texts[i] = text ? *text : con.single_texts.item_text(*std::get_if<float>(&items[i]), spares[i]);
    }
    channel_print_line(con.fs, channel, items.size(), [&texts](std::size_t i) { return texts[i]; });
  }
};

void clear_screen(Console& con);
void set_colour(Console& con, std::int16_t foreground);
void locate(Console& con, std::int16_t row, std::int16_t column);

}  // namespace teinvox
