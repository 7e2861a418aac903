// Number text and the generated program's bytes, against a plain copy of the
// same number of bytes.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "console/number_text.h"
#include "palette/palette_generator.h"

namespace {

using teinvox::LineItem;

// The reals the generator writes: bounds 1..256 and steps q * 0.25.
std::vector<float> wizard_values() {
  std::vector<float> values;
  for (int w = 1; w <= 256; ++w) values.push_back(static_cast<float>(w));
  // Quarters are exact in binary, so no step is rounded: 0.25 up to 253 * 0.25 = 63.25.
  for (int q = 1; q <= 253; ++q) values.push_back(q * 0.25f);
  return values;
}

// Draws random bit patterns, not random magnitudes, so tiny and huge exponents come up about
// equally often. The fixed seed repeats the same list on each run; infinities and NaNs are drawn
// again.
std::vector<float> random_finite_floats() {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<std::uint32_t> any;
  std::vector<float> values;
  while (values.size() < 4096) {
    const float v = std::bit_cast<float>(any(rng));
    if (std::isfinite(v)) values.push_back(v);
  }
  return values;
}

// Formats one value per iteration, going round the list. The list must not be empty: values[0] is
// read before the size is compared.
void run_format_single(benchmark::State& state, const std::vector<float>& values) {
  std::size_t i = 0;
  for (auto _ : state) {
    auto text = teinvox::format_single(values[i]);
    benchmark::DoNotOptimize(text);
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatSingleWizardValues(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the list is built once, outside the timed loop.
  static const auto values = wizard_values();
  run_format_single(state, values);
}
BENCHMARK(BM_FormatSingleWizardValues);

void BM_FormatSingleAnyFloat(benchmark::State& state) {
  static const auto values = random_finite_floats();
  run_format_single(state, values);
}
BENCHMARK(BM_FormatSingleAnyFloat);

void BM_FormatInteger(benchmark::State& state) {
  std::int16_t v = -32768;
  for (auto _ : state) {
    auto text = teinvox::format_integer(v);
    benchmark::DoNotOptimize(text);
    // 37 is odd, so the steps pass through all 65536 values before one repeats. Past the top the
    // cast wraps: 32767 + 37 = 32804 becomes -32732.
    v = static_cast<std::int16_t>(v + 37);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatInteger);

// A byte buffer filled the way the file channel receives a line: texts as
// they are, each real as its number text and a blank, then CR LF.
struct ByteBuffer {
  std::vector<char> bytes = std::vector<char>(1 << 18);  // the text for 254 colours is under 70 KB
  std::size_t used = 0;
  void put(std::string_view s) {
    std::memcpy(bytes.data() + used, s.data(), s.size());
    used += s.size();
  }
  void line(std::span<const LineItem> items) {
    for (const LineItem& item : items) {
      if (const auto* text = std::get_if<std::string_view>(&item)) {
        put(*text);
      } else {
        // The temporary that format_single returns lives to the end of this statement, so put can
        // still copy from its view.
        put(teinvox::format_single(std::get<float>(item)).view());
        put(" ");
      }
    }
    put("\r\n");
  }
};

std::vector<std::int16_t> colours_254() {
  std::vector<std::int16_t> list{0};
  // k = 1, 2, 3 give 4, 7, 3. As 3 and 7 share no factor, seven neighbours hold each colour 1..7
  // once.
  for (int k = 1; k <= 254; ++k) list.push_back(static_cast<std::int16_t>((k * 3) % 7 + 1));
  return list;
}

ByteBuffer& generated_254() {
  static ByteBuffer once = [] {
    ByteBuffer b;
    const auto list = colours_254();
    teinvox::write_palette_program(254, list,
                                   [&b](std::span<const LineItem> items) { b.line(items); });
    return b;
  }();
  return once;
}

void BM_GeneratePalette254(benchmark::State& state) {
  const auto list = colours_254();
  ByteBuffer buffer;
  auto sink = [&buffer](std::span<const LineItem> items) { buffer.line(items); };
  for (auto _ : state) {
    // Without this reset the passes would pile up beyond the buffer, and used would not be one
    // program's size after the loop.
    buffer.used = 0;
    teinvox::write_palette_program(254, list, sink);
    benchmark::DoNotOptimize(buffer.bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer.used));
  state.counters["bytes"] = static_cast<double>(buffer.used);
}
BENCHMARK(BM_GeneratePalette254);

void BM_PlainCopySameBytes(benchmark::State& state) {
  // Fetched before the loop, so generating the text is not timed.
  const ByteBuffer& source = generated_254();
  std::vector<char> target(source.bytes.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.bytes.data(), source.used);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.used));
  state.counters["bytes"] = static_cast<double>(source.used);
}
BENCHMARK(BM_PlainCopySameBytes);

}  // namespace
