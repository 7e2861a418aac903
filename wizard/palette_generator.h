// The generated BASIC program: a 256-colour palette as a gradient through the
// chosen colours, handed line by line to a sink as texts and reals.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <span>
#include <string_view>
#include <variant>

namespace teinvox {

inline constexpr std::int16_t min_colour_count = 2;
inline constexpr std::int16_t max_colour_count = 254;

// A text item, or a real that the sink prints as its number text and a blank.
using LineItem = std::variant<std::string_view, float>;
// Receives one line per call, 1 to 4 items; the items live only for the call.
// A reference to the caller's callable, not a copy: one indirect call per
// line, nothing allocated. It must not outlive the callable it was made from.
class LineSink {
 public:
  template <typename F>
    requires std::is_invocable_v<F&, std::span<const LineItem>> && (!std::is_same_v<std::remove_cvref_t<F>, LineSink>)
  LineSink(F&& f)  // NOLINT(google-explicit-constructor): a lambda is passed as it is
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, std::span<const LineItem> items) {
          (*static_cast<std::remove_reference_t<F>*>(object))(items);
        }) {}
  void operator()(std::span<const LineItem> items) const { call_(object_, items); }

 private:
  void* object_;
  void (*call_)(void*, std::span<const LineItem>);
};

// Palette indices s..e that blend colour k-1 into colour k (k = 2..count).
struct PaletteSegment {
  std::int32_t start;
  std::int32_t end;
};

PaletteSegment palette_segment(std::int16_t colour_count, std::int16_t k);
// The amount a channel moves per palette index: (count - 1) * 0.25.
float channel_step(std::int16_t colour_count);

// colour_list holds a colour code at indices 1..colour_count (index 0 unused).
// A count outside 2..254 or a list shorter than count + 1 is a caller's
// mistake and throws std::invalid_argument before any line is handed over.
void write_palette_program(std::int16_t colour_count,
                           std::span<const std::int16_t> colour_list, const LineSink& sink);

}  // namespace teinvox
