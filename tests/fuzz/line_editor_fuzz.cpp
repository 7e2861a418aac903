// The line editor on the fake host, fed an arbitrary key sequence. Input: the
// prompt's row and column (two bytes; bit 7 of the second: a prompt character
// is written first, so the editor may start at a pending wrap), then batches:
// a byte (1 to 4 keys typed ahead together) and two bytes per key (character
// code, scan code). Enter follows the last batch.
// At every key wait the visible cursor stands in the screen and within the
// line; the accepted line has at most 255 bytes, no zero byte and only typed
// characters or blanks, and the screen shows it from the prompt on with
// nothing but blanks around it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_fixture.h"
#include "console/print.h"
#include "console/screen.h"
#include "fuzz/fuzz_check.h"

namespace teinvox::testing {
namespace {

// Rows of the prompt: the longest line (255 cells) still ends above row 24,
// so nothing scrolls and the line stays where it was typed.
constexpr int kPromptRows = 20;

int cell_index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

std::string screen_text(const Rig& rig) {
  std::string s;
  for (int r = 1; r <= kWindowBottom; ++r)
    for (int c = 0; c < kScreenCols; ++c) s += static_cast<char>(rig.con.screen.image.cells[r - 1][c].ch);
  return s;
}

void run(const std::string_view whole) {
  if (whole.size() < 2) return;
  std::string_view input = whole;
  const int row = 1 + static_cast<unsigned char>(input[0]) % kPromptRows;
  const int col = 1 + (static_cast<unsigned char>(input[1]) & 0x7F) % kScreenCols;
  const bool prompt_char = (static_cast<unsigned char>(input[1]) & 0x80) != 0;
  input.remove_prefix(2);

  Rig rig;
  clear_screen(rig.con);
  locate(rig.con, static_cast<std::int16_t>(row), static_cast<std::int16_t>(col));
  if (prompt_char) output_char(rig.con, '>');
  const ScreenPos at = cursor(rig.con.screen);
  const int start = cell_index(at.row, at.col);  // a pending wrap: the next row's first cell

  std::string typed(" ");  // the bytes that may stand in the line
  auto check_wait = [&rig, start, whole] {
    const ScreenImage& image = rig.con.screen.image;
    CHECK_PROPERTY(image.cursor_visible, whole);
    CHECK_PROPERTY(image.cursor_row >= 1 && image.cursor_row <= kWindowBottom, whole);
    CHECK_PROPERTY(image.cursor_col >= 1 && image.cursor_col <= kScreenCols, whole);
    const ScreenPos p = cursor(rig.con.screen);
    CHECK_PROPERTY(p.row == image.cursor_row && p.col == image.cursor_col, whole);
    const int offset = cell_index(p.row, p.col) - start;
    CHECK_PROPERTY(offset >= 0 && offset <= static_cast<int>(kMaxInputLine), whole);
  };
  bool ends = false;  // Enter or Ctrl-C typed: the keys after it never come
  while (!input.empty() && !ends) {
    const int count = 1 + static_cast<unsigned char>(input[0]) % 4;
    input.remove_prefix(1);
    std::vector<Key> batch;
    for (int k = 0; k < count && input.size() >= 2 && !ends; ++k) {
      const auto ch = static_cast<std::uint8_t>(input[0]), scan = static_cast<std::uint8_t>(input[1]);
      input.remove_prefix(2);
      batch.push_back(key_scan(scan, ch));
      typed += static_cast<char>(ch);
      ends = ch == 13 || ch == 3;
    }
    rig.fh.keyboard.feed_action(check_wait);
    rig.fh.keyboard.feed(std::move(batch));
  }
  if (!ends) {
    rig.fh.keyboard.feed_action(check_wait);
    rig.fh.keyboard.feed({enter()});
  }

  std::string line;
  try {
    line = edit_line(rig.con);
  } catch (const RunEnded&) {
    return;  // Ctrl-C: the break ended the run
  } catch (const FakeKeysExhausted&) {
    return;  // the break's key wait: no key left for it
  }
  CHECK_PROPERTY(line.size() <= kMaxInputLine, line);
  CHECK_PROPERTY(line.find('\0') == std::string::npos, line);
  CHECK_PROPERTY(line.find_first_not_of(typed) == std::string::npos, line);
  std::string expected(kWindowBottom * kScreenCols, ' ');
  if (prompt_char) expected[start - 1] = '>';
  expected.replace(start, line.size(), line);
  CHECK_PROPERTY(screen_text(rig) == expected, line);
}

}  // namespace
}  // namespace teinvox::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  teinvox::testing::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
