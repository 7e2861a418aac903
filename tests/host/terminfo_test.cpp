#include "host/terminfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <string>

#include "tests/support/fake_host.h"

namespace teinvox {
namespace {

using testing::hex;

std::string key_bytes(const TerminalSequences& s, NamedKey key) {
  for (const KeySequence& k : s.keys)
    if (k.key == key) return k.bytes;
  return "(none)";
}

// What the descriptions of the terminals the program is used on give (the
// entries of Debian's ncurses-base).
TEST(Terminfo, SequencesOfEachTerminalsDescription) {
  struct Case {
    const char* term;
    bool bce;
    int colours;
    bool indn;
    bool shape;  // Ss
    const char* show;
    const char* f1;
    const char* home;
  };
  const Case cases[] = {
      {"linux", true, 8, false, false, "\x1b[?25h\x1b[?0c", "\x1b[[A", "\x1b[1~"},
      {"screen", false, 8, true, false, "\x1b[34h\x1b[?25h", "\x1bOP", "\x1b[1~"},
      {"tmux-256color", false, 256, true, true, "\x1b[?25h", "\x1bOP", "\x1b[1~"},
      {"xterm-256color", true, 256, true, true, "\x1b[?25h", "\x1bOP", "\x1bOH"},
  };
  for (const Case& c : cases) {
    const TerminalSequences s = terminal_sequences(c.term);
    SCOPED_TRACE(c.term);
    EXPECT_TRUE(s.addressable);
    EXPECT_EQ(s.bce, c.bce);
    EXPECT_EQ(s.colours, c.colours);
    EXPECT_TRUE(s.sgr_csi);
    EXPECT_FALSE(s.sgr_offs);
    EXPECT_EQ(hex(s.cup.make(5, 7, false)), hex("\x1b[5;7H"));
    EXPECT_TRUE(s.cup.csi);
    EXPECT_EQ(hex(s.csr.make(1, 24)), hex("\x1b[1;24r"));
    EXPECT_EQ(s.indn.present(), c.indn);
    EXPECT_EQ(s.ss.present(), c.shape);
    if (c.shape) {
      EXPECT_EQ(hex(s.ss.make(3, 1, false)), hex("\x1b[3 q"));
    }
    EXPECT_EQ(hex(s.cursor_show), hex(c.show));
    EXPECT_EQ(s.ind, "\n");
    EXPECT_EQ(hex(key_bytes(s, NamedKey::kF1)), hex(c.f1));
    EXPECT_EQ(hex(key_bytes(s, NamedKey::kHome)), hex(c.home));
    EXPECT_EQ(hex(key_bytes(s, NamedKey::kDel)), hex("\x1b[3~"));
  }
}

// Inside tmux or screen the multiplexer is the terminal: new rows come in
// its default colours, so there is no bce whatever the entry says.
TEST(Terminfo, NoBceInsideAMultiplexer) {
  // The environment as it was, put back at the end.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"TERM", "TMUX", "STY"}) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  ::setenv("TERM", "xterm-256color", 1);
  for (const char* multiplexer : {"TMUX", "STY"}) {
    ::unsetenv("TMUX");
    ::unsetenv("STY");
    EXPECT_TRUE(terminal_sequences_from_environment().bce);
    ::setenv(multiplexer, "/tmp/tmux-0/default,1,0", 1);
    EXPECT_FALSE(terminal_sequences_from_environment().bce) << multiplexer;
  }
  for (const auto& [name, value] : saved) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
}

// A terminal that cannot place its cursor, and TERM values without a
// description: the xterm set, taken as without bce.
TEST(Terminfo, DumbAndUnknownTerminals) {
  EXPECT_FALSE(terminal_sequences("dumb").addressable);
  for (const char* term : {"no-such-terminal-type", "", static_cast<const char*>(nullptr)}) {
    const TerminalSequences s = terminal_sequences(term);
    const TerminalSequences xterm;
    SCOPED_TRACE(term ? term : "(unset)");
    EXPECT_TRUE(s.addressable);
    EXPECT_FALSE(s.bce);
    EXPECT_EQ(s.cup.make(5, 7), xterm.cup.make(5, 7));
    EXPECT_EQ(s.indn.make(3), xterm.indn.make(3));
    EXPECT_EQ(s.ss.make(3, 1, false), xterm.ss.make(3, 1, false));
    EXPECT_TRUE(s.keys.empty());
  }
}

}  // namespace
}  // namespace teinvox
