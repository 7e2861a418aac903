#include "palette/palette_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "palette/palette_generator.h"
#include "palette/palette_texts.h"

namespace teinvox {

using namespace palette_texts;

namespace {

// One line at a time, without its end; counts the lines it hands out, so a
// line missing at the end of the text still has its number.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  std::optional<std::string_view> next() {
    ++number_;
    if (rest_.empty()) return std::nullopt;
    const std::size_t lf = rest_.find('\n');
    std::string_view line = rest_.substr(0, lf);
    rest_ = lf == std::string_view::npos ? std::string_view{} : rest_.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  std::size_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::size_t number_ = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cursor over one line: fixed texts, and numbers with blanks around them.
class Cursor {
 public:
  explicit Cursor(std::string_view line) : s_(line) {}

  bool literal(std::string_view text) {
    if (s_.substr(i_, text.size()) != text) return false;
    i_ += text.size();
    return true;
  }

  // [+|-] digits [. digits] | [+|-] . digits, then an optional exponent
  // (E or D, optional sign, digits); taken as a single-precision value, as
  // the program's variables hold it.
  std::optional<float> number() {
    blanks();
    bool negative = false;
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) negative = s_[i_++] == '-';
    std::string digits;
    std::size_t mantissa = 0;
    while (i_ < s_.size() && is_digit(s_[i_])) digits += s_[i_++], ++mantissa;
    if (i_ < s_.size() && s_[i_] == '.') {
      digits += s_[i_++];
      while (i_ < s_.size() && is_digit(s_[i_])) digits += s_[i_++], ++mantissa;
    }
    if (mantissa == 0) return std::nullopt;
    if (i_ < s_.size() && (s_[i_] == 'E' || s_[i_] == 'e' || s_[i_] == 'D' || s_[i_] == 'd')) {
      std::size_t j = i_ + 1;
      std::string exponent = "e";
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) exponent += s_[j++];
      const std::size_t first = j;
      while (j < s_.size() && is_digit(s_[j])) exponent += s_[j++];
      if (j == first) return std::nullopt;
      digits += exponent;
      i_ = j;
    }
    float value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(value)) {
      return std::nullopt;
    }
    blanks();
    return negative ? -value : value;
  }

  bool at_end() const { return i_ == s_.size(); }

 private:
  void blanks() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// "PREFIX number" and nothing else.
std::optional<float> number_after(std::string_view line, std::string_view prefix) {
  Cursor c(line);
  if (!c.literal(prefix)) return std::nullopt;
  std::optional<float> value = c.number();
  if (!value || !c.at_end()) return std::nullopt;
  return value;
}

std::optional<PaletteBlock> segment_line(std::string_view line) {
  Cursor c(line);
  if (!c.literal(kSegmentFor)) return std::nullopt;
  const std::optional<float> start = c.number();
  std::string_view to = kSegmentTo;
  while (!to.empty() && to.front() == ' ') to.remove_prefix(1);
  while (!to.empty() && to.back() == ' ') to.remove_suffix(1);
  if (!start || !c.literal(to)) return std::nullopt;
  const std::optional<float> end = c.number();
  if (!end || !c.at_end()) return std::nullopt;
  PaletteBlock block;
  block.start = *start;
  block.end = *end;
  return block;
}

// Line numbers of a block, to name the line at which a run stops.
struct BlockLines {
  std::size_t segment = 0;
  std::array<std::size_t, kChannelCount> step{};
};

constexpr std::size_t kMaxBlocks = kMaxColourCount - 1;

}  // namespace

PaletteReading read_palette_program(std::string_view text) {
  LineReader lines(text);
  auto refused = [&lines] { return PaletteReading{{}, lines.number()}; };
  std::optional<std::string_view> line;

  for (std::string_view expected : opening) {
    if (line = lines.next(); line != expected) return refused();
  }

  PaletteProgram program;
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    line = lines.next();
    const std::optional<float> value = line ? number_after(*line, channels[c].start) : std::nullopt;
    if (!value) return refused();
    program.start_values[c] = *value;
  }

  std::vector<BlockLines> where;
  line = lines.next();
  while (line && line->starts_with(kSegmentFor)) {
    std::optional<PaletteBlock> block = segment_line(*line);
    if (!block || program.blocks.size() == kMaxBlocks) return refused();
    BlockLines at{lines.number(), {}};
    line = lines.next();
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      const ChannelTexts& ch = channels[c];
      if (line && (line->starts_with(ch.rise) || line->starts_with(ch.fall))) {
        const bool rise = line->starts_with(ch.rise);
        const std::optional<float> amount = number_after(*line, rise ? ch.rise : ch.fall);
        if (!amount) return refused();
        block->steps[c] = {rise ? StepKind::rise : StepKind::fall, *amount};
        at.step[c] = lines.number();
        line = lines.next();
      }
      if (line != ch.clamp_low) return refused();
      if (line = lines.next(); line != ch.clamp_high) return refused();
      line = lines.next();
    }
    for (std::string_view expected : kBlockEnd) {
      if (line != expected) return refused();
      line = lines.next();
    }
    program.blocks.push_back(*block);
    where.push_back(at);
  }
  if (program.blocks.empty()) return refused();

  for (std::string_view expected : closing) {
    if (line != expected) return refused();
    line = lines.next();
  }
  if (line) return refused();

  const PaletteRun run = run_palette_program(program);
  if (run.fault) {
    const BlockLines& at = where[run.fault->block];
    const std::size_t number =
        run.fault->overflowing ? at.step[static_cast<std::size_t>(*run.fault->overflowing)]
                               : at.segment;
    return PaletteReading{{}, number};
  }
  return PaletteReading{run.palette, 0};
}

}  // namespace teinvox
