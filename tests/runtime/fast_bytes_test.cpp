// The word and block routines against a byte at a time: every length up to
// past the 16-byte blocks, a low byte at each place, bytes of 0x80 and
// above (whose top bit the word test must not take for a low byte), and
// nothing written outside the n bytes.
#include "runtime/fast_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace teinvox::fast_bytes {
namespace {

constexpr std::size_t kLongest = 70;
constexpr std::uint8_t kGuard = 0xA5;

// The texts of each length: printable, with one byte below 0x20, below 14
// or of 0x80 and above at each place in turn.
std::vector<std::string> texts_of(std::size_t n) {
  std::vector<std::string> texts;
  std::string plain;
  for (std::size_t i = 0; i < n; ++i) plain += static_cast<char>('a' + i % 26);
  texts.push_back(plain);
  for (std::size_t at = 0; at < n; ++at) {
    for (unsigned char b : {0x00, 0x0A, 0x0D, 0x0E, 0x1F, 0x20, 0x7F, 0x80, 0x8D, 0x9F, 0xFF}) {
      std::string t = plain;
      t[at] = static_cast<char>(b);
      texts.push_back(t);
    }
  }
  return texts;
}

bool any_below(const std::string& t, unsigned limit) {
  for (unsigned char c : t)
    if (c < limit) return true;
  return false;
}

std::string shown(const std::string& t) {
  std::string s;
  for (unsigned char c : t) s += std::to_string(c) + " ";
  return s;
}

TEST(FastBytes, TextChecksAgreeWithAByteAtATime) {
  for (std::size_t n = 0; n <= kLongest; ++n) {
    for (const std::string& t : texts_of(n)) {
      ASSERT_EQ(has_byte_below<14>(t), any_below(t, 14)) << shown(t);
      ASSERT_EQ(has_byte_below<0x20>(t), any_below(t, 0x20)) << shown(t);
    }
  }
}

TEST(FastBytes, CopiesTakeTheNBytesAndNoOther) {
  for (std::size_t n = 0; n <= kLongest; ++n) {
    for (const std::string& t : texts_of(n)) {
      std::vector<std::uint8_t> to(n + 32, kGuard);
      const bool printable = copy_printable(to.data() + 16, t.data(), n);
      ASSERT_EQ(printable, !any_below(t, 0x20)) << shown(t);
      for (std::size_t i = 0; i < 16; ++i) {
        ASSERT_EQ(to[i], kGuard) << "before the copy, " << shown(t);
        ASSERT_EQ(to[16 + n + i], kGuard) << "after the copy, " << shown(t);
      }
      if (printable) {
        ASSERT_EQ(std::string(to.begin() + 16, to.begin() + 16 + n), t);
      }

      std::string plain(n + 32, static_cast<char>(kGuard));
      copy_bytes(plain.data() + 16, t);
      ASSERT_EQ(plain.substr(16, n), t);
      ASSERT_EQ(plain.substr(0, 16) + plain.substr(16 + n), std::string(32, static_cast<char>(kGuard))) << shown(t);
    }
  }
}

// A line is taken only whole, with its line end, within the room.
TEST(FastBytes, LineCopyTakesAWholePrintableLineThatFits) {
  const std::vector<std::string> items = {"for z=", " 1 ", " to ", " 256 "};
  const std::string line = "for z= 1  to  256 \r\n";
  auto text_of = [&items](std::size_t i) { return std::string_view(items[i]); };
  struct Case {
    std::size_t count, room, taken;
  };
  for (const Case& c : {Case{4, line.size(), line.size()}, Case{4, line.size() - 1, 0}, Case{0, 2, 2},
                        Case{0, 1, 0}, Case{1, 8, 8}, Case{1, 7, 0}}) {
    std::vector<std::uint8_t> to(64, kGuard);
    EXPECT_EQ(copy_printable_line(to.data(), c.room, c.count, text_of), c.taken)
        << c.count << " items in a room of " << c.room;
  }
  std::vector<std::uint8_t> to(64, kGuard);
  ASSERT_EQ(copy_printable_line(to.data(), to.size(), items.size(), text_of), line.size());
  EXPECT_EQ(std::string(to.begin(), to.begin() + line.size()), line);
  EXPECT_EQ(to[line.size()], kGuard);

  const std::vector<std::string> with_tab = {"a", "b\tc"};
  EXPECT_EQ(copy_printable_line(to.data(), to.size(), 2, [&](std::size_t i) { return std::string_view(with_tab[i]); }),
            0u);
}

}  // namespace
}  // namespace teinvox::fast_bytes
