#include "palette/palette_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "palette/letters.h"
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
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A line's words (a letter, then letters and digits, then at most one type
// character), numbers and single-character symbols; blanks only separate them.
struct Token {
  enum class Kind : std::uint8_t { word, number, symbol };
  Kind kind = Kind::symbol;
  std::string_view text;
};

// The symbols the program's statements are made of.
bool is_symbol(char c) {
  return c == '=' || c == '+' || c == '-' || c == '*' || c == '<' || c == '>' || c == '(' ||
         c == ')' || c == ',' || c == ':';
}

// The length of the number at the start of s, 0 when none starts there:
// digits [. digits] or . digits, then an exponent (E or D, optional sign,
// digits) when digits follow its letter.
std::size_t number_length(std::string_view s) {
  std::size_t i = 0, mantissa = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++mantissa;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++mantissa;
  }
  if (mantissa == 0) return 0;
  if (i < s.size() && (ascii_lower(s[i]) == 'e' || ascii_lower(s[i]) == 'd')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t first = j;
    while (j < s.size() && is_digit(s[j])) ++j;
    if (j > first) i = j;
  }
  return i;
}

// A line's tokens, without allocating: no statement of the program has
// more than kMaxTokens.
constexpr std::size_t kMaxTokens = 32;
struct Tokens {
  std::array<Token, kMaxTokens> items{};
  std::size_t count = 0;
  std::size_t size() const { return count; }
  const Token& operator[](std::size_t i) const { return items[i]; }
};

// The tokens of a line, into `tokens`; false when it holds a byte that none
// of them is made of, or more tokens than any statement.
bool tokenize(std::string_view line, Tokens& tokens) {
  tokens.count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    std::size_t length = 0;
    Token::Kind kind = Token::Kind::symbol;
    if (is_blank(c)) {
      ++i;
      continue;
    }
    if (is_letter(c)) {
      kind = Token::Kind::word;
      length = 1;
      while (i + length < line.size() && (is_letter(line[i + length]) || is_digit(line[i + length]))) ++length;
      if (i + length < line.size() && line[i + length] == '%') ++length;
    } else if ((length = number_length(line.substr(i))) > 0) {
      kind = Token::Kind::number;
    } else if (is_symbol(c)) {
      length = 1;
    } else {
      return false;
    }
    if (tokens.count == kMaxTokens) return false;
    tokens.items[tokens.count++] = {kind, line.substr(i, length)};
    i += length;
  }
  return true;
}

// A number token's single-precision value, as the program's variables hold
// it; nothing when it is beyond that range.
std::optional<float> value_of(std::string_view number) {
  std::string digits(number);
  for (char& c : digits) {
    if (ascii_lower(c) == 'd') c = 'e';
  }
  float value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The same token: words in any case, numbers of the same value, symbols.
bool same_token(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Token::Kind::word) return same_letters(a.text, b.text);
  if (a.kind == Token::Kind::number) return a.text == b.text || value_of(a.text) == value_of(b.text);
  return a.text == b.text;
}

// One line of the text: there or not (after the end), and its tokens when
// it has only bytes that tokens are made of. The tokens are made when first
// asked for: a line that is its fixed text byte for byte needs none.
struct Line {
  bool present = false;
  std::string_view text;
  mutable bool tokenized = false;
  mutable bool readable = false;
  mutable Tokens tokens;

  const Line& with_tokens() const {
    if (!tokenized) {
      readable = present && tokenize(text, tokens);
      tokenized = true;
    }
    return *this;
  }
};

// The next line into `line`.
void read_line(LineReader& lines, Line& line) {
  const std::optional<std::string_view> text = lines.next();
  line.present = text.has_value();
  line.text = text.value_or(std::string_view{});
  line.tokenized = false;
}

// A fixed text of the program: as the generator writes it, and its tokens
// for a line laid out otherwise.
struct Fixed {
  std::string_view text;
  Tokens tokens;
  std::size_t size() const { return tokens.size(); }
  const Token& operator[](std::size_t i) const { return tokens[i]; }
};

// The fixed texts' tokens, made once for a reading.
Fixed fixed(std::string_view text) {
  Fixed f{text, {}};
  tokenize(text, f.tokens);
  return f;
}

// A cursor over one line's tokens: fixed texts, and numbers with their sign.
class Cursor {
 public:
  explicit Cursor(const Line& line) : line_(line.with_tokens()) {}

  // The tokens of a fixed text come next; taken when they do.
  bool literal(const Fixed& text) {
    const Tokens& have = line_.tokens;
    if (!line_.readable || have.size() - i_ < text.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (!same_token(have[i_ + k], text[k])) return false;
    }
    i_ += text.size();
    return true;
  }

  // [+|-] number.
  std::optional<float> number() {
    const Tokens& have = line_.tokens;
    if (!line_.readable) return std::nullopt;
    bool negative = false;
    std::size_t j = i_;
    if (j < have.size() && have[j].kind == Token::Kind::symbol && (have[j].text == "+" || have[j].text == "-")) {
      negative = have[j++].text == "-";
    }
    if (j == have.size() || have[j].kind != Token::Kind::number) return std::nullopt;
    const std::optional<float> value = value_of(have[j].text);
    if (!value) return std::nullopt;
    i_ = j + 1;
    return negative ? -*value : *value;
  }

  bool at_end() const { return line_.readable && i_ == line_.tokens.size(); }

 private:
  const Line& line_;
  std::size_t i_ = 0;
};

// The line is this fixed text, byte for byte (as the generator wrote it) or
// token for token.
bool is_text(const Line& line, const Fixed& text) {
  if (line.present && line.text == text.text) return true;
  Cursor c(line);
  return c.literal(text) && c.at_end();
}

// The line starts with this fixed text.
bool starts_with_text(const Line& line, const Fixed& text) { return Cursor(line).literal(text); }

// "PREFIX number" and nothing else.
std::optional<float> number_after(const Line& line, const Fixed& prefix) {
  Cursor c(line);
  if (!c.literal(prefix)) return std::nullopt;
  std::optional<float> value = c.number();
  if (!value || !c.at_end()) return std::nullopt;
  return value;
}

// The generator's texts as tokens, in the order they are read.
struct FixedTexts {
  struct Channel {
    Fixed start, rise, fall, clamp_low, clamp_high;
  };
  std::array<Fixed, opening.size()> opening_lines;
  std::array<Channel, kChannelCount> channel;
  Fixed block_start = fixed("for z"), segment_for = fixed(kSegmentFor), segment_to = fixed(kSegmentTo);
  std::array<Fixed, kBlockEnd.size()> block_end;
  std::array<Fixed, closing.size()> closing_lines;

  FixedTexts() {
    for (std::size_t i = 0; i < opening.size(); ++i) opening_lines[i] = fixed(opening[i]);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      const ChannelTexts& t = channels[c];
      channel[c] = {fixed(t.start), fixed(t.rise), fixed(t.fall), fixed(t.clamp_low), fixed(t.clamp_high)};
    }
    for (std::size_t i = 0; i < kBlockEnd.size(); ++i) block_end[i] = fixed(kBlockEnd[i]);
    for (std::size_t i = 0; i < closing.size(); ++i) closing_lines[i] = fixed(closing[i]);
  }
};

std::optional<PaletteBlock> segment_line(const Line& line, const FixedTexts& texts) {
  Cursor c(line);
  if (!c.literal(texts.segment_for)) return std::nullopt;
  const std::optional<float> start = c.number();
  if (!start || !c.literal(texts.segment_to)) return std::nullopt;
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
  const FixedTexts texts;
  LineReader lines(text);
  auto refused = [&lines] { return PaletteReading{{}, lines.number()}; };
  Line line;

  for (const Fixed& expected : texts.opening_lines) {
    if (read_line(lines, line); !is_text(line, expected)) return refused();
  }

  PaletteProgram program;
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    read_line(lines, line);
    const std::optional<float> value = number_after(line, texts.channel[c].start);
    if (!value) return refused();
    program.start_values[c] = *value;
  }

  std::vector<BlockLines> where;
  read_line(lines, line);
  // A block starts with "for z"; the closing's loop is "for i".
  while (starts_with_text(line, texts.block_start)) {
    std::optional<PaletteBlock> block = segment_line(line, texts);
    if (!block || program.blocks.size() == kMaxBlocks) return refused();
    BlockLines at{lines.number(), {}};
    read_line(lines, line);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      const FixedTexts::Channel& ch = texts.channel[c];
      const bool rise = starts_with_text(line, ch.rise);
      if (rise || starts_with_text(line, ch.fall)) {
        const std::optional<float> amount = number_after(line, rise ? ch.rise : ch.fall);
        if (!amount) return refused();
        block->steps[c] = {rise ? StepKind::rise : StepKind::fall, *amount};
        at.step[c] = lines.number();
        read_line(lines, line);
      }
      if (!is_text(line, ch.clamp_low)) return refused();
      if (read_line(lines, line); !is_text(line, ch.clamp_high)) return refused();
      read_line(lines, line);
    }
    for (const Fixed& expected : texts.block_end) {
      if (!is_text(line, expected)) return refused();
      read_line(lines, line);
    }
    program.blocks.push_back(*block);
    where.push_back(at);
  }
  if (program.blocks.empty()) return refused();

  for (const Fixed& expected : texts.closing_lines) {
    if (!is_text(line, expected)) return refused();
    read_line(lines, line);
  }
  if (line.present) return refused();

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
