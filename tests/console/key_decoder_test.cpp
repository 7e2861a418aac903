/*
 * Feeds the bytes a terminal sends to a KeyDecoder and compares the keys that come out with tables
 * of expected ones. The table in cases() is run twice, each row in one piece and then byte by
 * byte, because a read may cut a sequence anywhere. feed leaves an unfinished sequence waiting, so
 * flush_pending must follow before the keys of a row are complete. Both lists are turned into text
 * by describe, which makes a mismatch readable. The last test repeats this with sequences handed
 * over by set_keys, which are tried before the built-in forms.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/keys.h"
#include "tests/support/fake_host.h"

namespace teinvox {
namespace {

using testing::hex;
using Special = Key::Special;

// A refused input prints as [refused] alone, so whatever its Key holds is not compared. Other keys
// print character and scan code in hex, the special as a number and the Alt mark: sc(0x3F) begins
// with [00 3F.
std::string describe(const std::vector<KeyInput>& keys) {
  std::string s;
  char buf[64];
  for (const auto& k : keys) {
    if (k.refused)
      std::snprintf(buf, sizeof buf, "[refused]");
    else
      std::snprintf(buf, sizeof buf, "[%02X %02X sp%d%s]", k.key.ch, k.key.scan, int(k.key.special),
                    k.key.alt ? " alt" : "");
    s += buf;
  }
  return s;
}

// The character is a code page 850 byte, so an e with an acute accent, which arrives as C3 A9, is
// expected as ch(0x82). Keys without a character have 0 there and are told apart by their scan
// code, as sc builds them.
KeyInput ch(std::uint8_t c, std::uint8_t scan = 0) { return {Key{c, scan}, false}; }
KeyInput sc(std::uint8_t scan) { return {Key{0, scan}, false}; }
KeyInput alt(std::uint8_t scan, std::uint8_t c = 0) { return {Key{c, scan, Special::kNone, true}, false}; }
KeyInput special(Special s, std::uint8_t scan = 0, bool with_alt = false) { return {Key{0, scan, s, with_alt}, false}; }
const KeyInput kRefused{Key{}, true};
const KeyInput kEsc = ch(27, scan::kEsc);

struct Case {
  // Split a literal where a hex digit follows an escape: "\x1b" "A" is Esc and A, while "\x1bA"
  // would be read as one number. A zero byte needs std::string(1, '\0'), since a string built from
  // a plain literal ends there.
  std::string bytes;  // ended by the short wait (flush_pending)
  std::vector<KeyInput> keys;
};

// In the modifier sequences the number is 1 plus a mask of Shift 1, Alt 2, Ctrl 4 and meta 8. Thus
// \x1b[1;6C has 6 - 1 = 5, Ctrl with Shift, and gives Ctrl-Right, and \x1b[3;7~ has 6, Ctrl with
// Alt, and gives the pause with the Alt mark.
const std::vector<Case>& cases() {
  using namespace scan;
  // Inside this function kEsc still means the KeyInput above: names from a using-directive count
  // as those of an enclosing namespace, so the nearer one hides scan::kEsc.
  static const std::vector<Case> k = {
      // Single bytes.
      {"a", {ch('a')}},
      {"\r", {ch(13, kEnter)}},
      {"\x7f", {ch(8, kBackspace)}},
      {"\x08", {ch(8, kBackspace)}},
      {"\t", {ch(9, kTab)}},
      {std::string(1, '\0'), {sc(kCtrl2)}},
      {"\x03\x15\x1c\x1d\n", {ch(3), ch(21), ch(28), ch(29), ch(10)}},
      {"\x1b", {kEsc}},
      // Cursor keys, CSI and SS3, with modifiers.
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {sc(kUp), sc(kDown), sc(kRight), sc(kLeft)}},
      {"\x1bOA\x1bOD\x1bOH\x1bOF", {sc(kUp), sc(kLeft), sc(kHome), sc(kEnd)}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {sc(kHome), sc(kEnd), sc(kHome), sc(kEnd), sc(kHome), sc(kEnd)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {sc(kIns), sc(kDel), sc(kPgUp), sc(kPgDn)}},
      {"\x1b[1;5C\x1b[1;5D\x1b[1;5A\x1b[1;5B", {sc(kCtrlRight), sc(kCtrlLeft), sc(kCtrlUp), sc(kCtrlDown)}},
      {"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~", {sc(kCtrlHome), sc(kCtrlEnd), sc(kCtrlPgUp), sc(kCtrlPgDn)}},
      {"\x1b[1;2A\x1b[1;2D\x1b[5;2~", {sc(kUp), sc(kLeft), sc(kPgUp)}},  // Shift changes nothing
      {"\x1b[1;6C", {sc(kCtrlRight)}},                                   // Ctrl+Shift
      {"\x1b[1;3A\x1b[1;3F\x1b[3;3~", {alt(kAltUp), alt(kAltEnd), alt(kAltDel)}},
      {"\x1b[1;9D", {alt(kAltLeft)}},  // meta
      // Function keys.
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {sc(0x3B), sc(0x3C), sc(0x3D), sc(0x3E)}},
      {"\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", {sc(0x3F), sc(0x40), sc(0x44), sc(kF11), sc(kF12)}},
      {"\x1b[11~\x1b[14~", {sc(kF1), sc(0x3E)}},        // rxvt
      {"\x1b[[A\x1b[[E", {sc(kF1), sc(0x3F)}},          // Linux console
      {"\x1b[1;2P\x1b[15;2~\x1b[24;2~", {sc(kShiftF1), sc(0x58), sc(kShiftF12)}},
      {"\x1b[1;5Q\x1b[21;5~\x1b[23;5~", {sc(0x5F), sc(0x67), sc(kCtrlF11)}},
      {"\x1b[1;3R\x1b[24;3~", {alt(0x6A), alt(kAltF12)}},
      {"\x1bO2P\x1bO5C", {sc(kShiftF1), sc(kCtrlRight)}},  // old xterm SS3 with modifier
      // The pause and the printer echo.
      {"\x1b[3;5~", {special(Special::kCtrlNumLock)}},
      {"\x1b[2;5~", {special(Special::kCtrlPrtSc, 0x72)}},
      {"\x1b[3;7~", {special(Special::kCtrlNumLock, 0, true)}},
      {"\x1b[3^\x1b[2^", {special(Special::kCtrlNumLock), special(Special::kCtrlPrtSc, 0x72)}},  // rxvt
      // Shift-Tab, rxvt arrows, keypad in application mode.
      {"\x1b[Z", {sc(kTab)}},
      {"\x1b[a\x1bOd\x1bOc\x1b[5^", {sc(kUp), sc(kCtrlLeft), sc(kCtrlRight), sc(kCtrlPgUp)}},
      {"\x1b\x1b[A", {alt(kAltUp)}},
      {"\x1bOM\x1bOq\x1bOl", {ch(13, kEnter), ch('1'), ch(',')}},
      // Esc then a key: Alt with it.
      {"\x1bq\x1b" "A\x1bm\x1bP", {alt(kAltQ), alt(kAltA), alt(0x32), alt(0x19)}},
      {"\x1b\x31\x1b\x30\x1b-\x1b=\x1b!", {alt(kAlt1), alt(0x81), alt(0x82), alt(kAltEquals), alt(kAlt1)}},
      {"\x1b\x7f\x1b\r\x1b,\x1b ", {alt(kBackspace), alt(kEnter), alt(0x33), alt(0x39, ' ')}},
      {"\x1b\x03", {kEsc, ch(3)}},
      {"\x1b\x1b", {kEsc, kEsc}},
      {"\x1b\x1bx", {kEsc, alt(0x2D)}},
      {"\x1b[", {alt(0x1A)}},
      {"\x1bO", {alt(0x18)}},
      // UTF-8.
      {"\xC3\xA9\xC2\xB0\xC3\x89", {ch(0x82), ch(0xF8), ch(0x90)}},
      {"\xE2\x94\x82\xC2\xA0\xE2\x8C\x82", {ch(0xB3), ch(0xFF), ch(0x7F)}},
      {"\xE2\x82\xAC", {kRefused}},                  // €
      {"\xF0\x9F\x98\x80x", {kRefused, ch('x')}},     // emoji
      {"\xE2\x99\xAA\xE2\x98\xBA", {kRefused, kRefused}},  // pictures of Enter and Ctrl-A
      {"\xC3", {kRefused}},                          // cut by the wait
      {"\xC3" "A", {kRefused, ch('A')}},              // cut by a byte
      {"\xC0\xAF", {kRefused, kRefused}},            // overlong
      {"\xED\xA0\x80", {kRefused}},                  // surrogate
      {"\xFF", {kRefused}},
      {"\x1b\xC3\xA9", {{Key{0x82, 0, Special::kNone, true}, false}}},
      // Unknown and broken sequences are consumed whole.
      {"\x1b[?1;2cz", {ch('z')}},
      {"\x1b[200~\x1b[99~\x1b[<0;3;4Mz", {ch('z')}},
      {"\x1b[123456789012345678901234567890Az", {ch('z')}},
      {"\x1b[1;5\r", {ch(13, kEnter)}},
      {"\x1b[E\x1bOE\x1b[2Az", {ch('z')}},
      {"\x1b[1;5", {}},
  };
  return k;
}

TEST(KeyDecoder, DecodesTheTable) {
  for (const auto& c : cases()) {
    KeyDecoder d;
    std::vector<KeyInput> got;
    d.feed(c.bytes, got);
    // Stands for the silence after the last byte. It settles what is still open: a lone Esc
    // becomes the Esc key, Esc [ becomes Alt with that key, and the unfinished \x1b[1;5 gives
    // nothing.
    d.flush_pending(got);
    EXPECT_EQ(describe(got), describe(c.keys)) << "bytes " << hex(c.bytes);
    EXPECT_FALSE(d.pending());
  }
}

TEST(KeyDecoder, BytesArrivingOneAtATimeGiveTheSameKeys) {
  for (const auto& c : cases()) {
    KeyDecoder d;
    std::vector<KeyInput> got;
    // A view of length 1 rather than a C string, so that the zero byte of the Ctrl-2 row is passed
    // on too.
    for (char b : c.bytes) d.feed(std::string_view(&b, 1), got);
    d.flush_pending(got);
    EXPECT_EQ(describe(got), describe(c.keys)) << "bytes " << hex(c.bytes);
  }
}

TEST(KeyDecoder, EscWaitsForTheNextByte) {
  KeyDecoder d;
  std::vector<KeyInput> got;
  d.feed("\x1b", got);
  EXPECT_TRUE(d.pending());
  EXPECT_TRUE(got.empty());
  d.feed("[", got);
  EXPECT_TRUE(d.pending());
  d.feed("D", got);
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(describe(got), describe({sc(scan::kLeft)}));

  got.clear();
  d.feed("\x1b", got);
  d.reset();  // typed-ahead keys discarded: the Esc goes too
  EXPECT_FALSE(d.pending());
  // With the Esc still held, this would come out as Alt with B.
  d.feed("b", got);
  EXPECT_EQ(describe(got), describe({ch('b')}));
}

// The keys a terminal's description names are read as it says, before the
// usual forms: the Linux console's F1..F5 and Shift-Tab (Esc Tab, else Alt
// with Tab), and an entry that gives a usual sequence another meaning.
TEST(KeyDecoder, KeysAsTheTerminalsDescriptionNamesThem) {
  using namespace scan;
  const std::vector<KeySequence> linux_keys = {
      {"\x1b[[A", NamedKey::kF1}, {"\x1b[[E", NamedKey::kF5},   {"\x1b[1~", NamedKey::kHome},
      {"\x1b[4~", NamedKey::kEnd}, {"\x1b[2~", NamedKey::kIns}, {"\x1b[3~", NamedKey::kDel},
      {"\x1b\t", NamedKey::kBackTab},
  };
  // Both entries contradict the usual reading, where \x1b[1~ is Home and \x1bOq the keypad's 1.
  // \x1bOj is not listed and still gives the keypad's *.
  const std::vector<KeySequence> odd_keys = {{"\x1b[1~", NamedKey::kEnd}, {"\x1bOq", NamedKey::kF12}};
  const struct {
    // Null means no description, so those rows pin the built-in reading of the same bytes.
    const std::vector<KeySequence>* keys;
    std::string bytes;
    std::vector<KeyInput> want;
  } cases[] = {
      {&linux_keys, "\x1b[[A\x1b[[E", {sc(kF1), sc(0x3F)}},
      {&linux_keys, "\x1b[1~\x1b[4~\x1b[2~\x1b[3~", {sc(kHome), sc(kEnd), sc(kIns), sc(kDel)}},
      {&linux_keys, "\x1b\tz", {sc(kTab), ch('z')}},
      {nullptr, "\x1b\tz", {alt(0xA5), ch('z')}},
      {&linux_keys, "\x1b\x1b[[A", {alt(kAltF1)}},
      {&odd_keys, "\x1b[1~\x1bOq\x1bOj", {sc(kEnd), sc(kF12), ch('*')}},
      {nullptr, "\x1b[1~\x1bOq", {sc(kHome), ch('1')}},
  };
  for (const auto& c : cases) {
    // A listed sequence must be recognised across reads as well, and also behind an extra Esc,
    // where \x1b\x1b[[A is Alt with F1.
    for (bool one_at_a_time : {false, true}) {
      KeyDecoder d;
      d.set_keys(c.keys);
      std::vector<KeyInput> got;
      if (one_at_a_time)
        for (char b : c.bytes) d.feed(std::string_view(&b, 1), got);
      else
        d.feed(c.bytes, got);
      d.flush_pending(got);
      EXPECT_EQ(describe(got), describe(c.want)) << "bytes " << hex(c.bytes) << (one_at_a_time ? " one at a time" : "");
    }
  }
}

}  // namespace
}  // namespace teinvox
