// What typing costs on the terminal: each key wait hands the display one
// image, which the terminal renderer turns into the bytes of one write.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/keys.h"
#include "console/renderer.h"
#include "console_fixture.h"

namespace teinvox::testing {
namespace {

// A display that renders every refresh as the terminal display would.
class RenderingDisplay : public FakeDisplay {
 public:
  Renderer renderer;
  std::vector<std::size_t> writes;  // bytes of each refresh
  void refresh(const ScreenImage& image) override {
    FakeDisplay::refresh(image);
    std::string out;
    renderer.render(image, rows, cols, out);
    writes.push_back(out.size());
  }
};

struct CostRig : Rig {
  RenderingDisplay display;
  CostRig() : Rig({.start = false}) {
    rt.host.display = &display;
    start_program(rt);
  }
};

// A text with no two neighbours alike, so that a shifted tail changes every cell.
std::string varied(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

TEST(EditorTypingCost, BytesPerKey) {
  CostRig rig;
  clear_screen(rig.con);
  output_text(rig.con, "Source dans laquelle sera sauv\x82" "e votre palette ? ");

  // The answer is typed one key at a time; costs are read at the next wait.
  std::vector<std::size_t> at_end(4), middle_insert(1), middle_overwrite(1), bs_end(1), bs_middle(1);
  auto measure = [&](Key k, std::size_t* slot) {
    rig.fh.keyboard.feed({k});
    rig.fh.keyboard.feed_action([&rig, slot] { *slot = rig.display.writes.back(); });
  };
  for (std::size_t i = 0; i < at_end.size(); ++i) measure(key_char('a' + i), &at_end[i]);
  const std::string rest = varied(196);
  for (std::size_t i = 0; i < rest.size(); i += 16) rig.type(rest.substr(i, 16));
  rig.key(key_scan(scan::kHome));
  for (int i = 0; i < 100; ++i) rig.key(key_scan(scan::kRight));
  measure(key_char('#'), &middle_overwrite[0]);  // overwrite: one cell
  rig.key(key_scan(scan::kIns));
  measure(key_char('%'), &middle_insert[0]);  // insert: the 100 cells from it on move
  measure(key_char(8), &bs_middle[0]);        // and back
  rig.key(key_scan(scan::kEnd));
  measure(key_char(8), &bs_end[0]);
  rig.key(enter());
  const std::string line = edit_line(rig.con);
  ASSERT_EQ(line.size(), 199u);

  std::printf("typing cost (bytes per key, one write each):\n");
  for (std::size_t i = 0; i < at_end.size(); ++i) std::printf("  typing at the end, key %zu: %zu\n", i + 1, at_end[i]);
  std::printf("  overwrite in the middle of a 200-character answer: %zu\n", middle_overwrite[0]);
  std::printf("  insert in the middle of a 200-character answer: %zu\n", middle_insert[0]);
  std::printf("  Backspace in the middle: %zu\n", bs_middle[0]);
  std::printf("  Backspace at the end: %zu\n", bs_end[0]);
  for (std::size_t c : at_end) EXPECT_LE(c, 16u);
  EXPECT_LE(middle_overwrite[0], 16u);
  EXPECT_LE(bs_end[0], 16u);
  // The tail behind the cursor is drawn once, with a few cursor moves over
  // its rows: well under two bytes a cell.
  EXPECT_LE(middle_insert[0], 2 * 100u);
  EXPECT_LE(bs_middle[0], 2 * 100u);
  EXPECT_GE(middle_insert[0], 100u);  // each moved cell is written
}

TEST(EditorTypingCost, ARunOfTypedAheadKeysIsOneWrite) {
  CostRig rig;
  clear_screen(rig.con);
  rig.type("0123456789abcdefghij");  // 20 keys at once
  std::size_t writes_before = 0, writes_after = 0, cost = 0;
  rig.fh.keyboard.feed_action([&] {
    writes_after = rig.display.writes.size();
    cost = rig.display.writes.back();
  });
  rig.key(enter());
  writes_before = rig.display.writes.size();
  edit_line(rig.con);
  EXPECT_EQ(writes_after - writes_before, 2u);  // the first wait, then the whole run
  std::printf("  20 typed-ahead keys: %zu bytes in one write\n", cost);
  EXPECT_LE(cost, 40u);
}

}  // namespace
}  // namespace teinvox::testing
