#include "files/canonical_name.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/test_names.h"

namespace teinvox {
namespace {

using testing::hex;

struct NameCase {
  std::string typed;
  std::optional<std::string> cwd;  // drive C:'s current directory
  std::string canonical;           // expected name, when error is 0
  std::uint16_t error;
};

class CanonicalNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CanonicalNames, Derive) {
  const NameCase& c = GetParam();
  std::optional<std::string_view> cwd;
  if (c.cwd) cwd = *c.cwd;
  CanonicalName got = canonical_name(c.typed, cwd);
  EXPECT_EQ(number(got.error), c.error) << "typed " << hex(c.typed) << " gave " << hex(got.name);
  if (c.error == 0) {
    EXPECT_EQ(got.name, c.canonical) << hex(got.name) << " / " << hex(c.canonical);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CanonicalNames,
    ::testing::Values(
        // Relative names take the current directory; letters become capitals.
        NameCase{"palette.bas", "WORK", "C:\\WORK\\PALETTE.BAS", 0},
        NameCase{"feu.bas", "", "C:\\FEU.BAS", 0},
        NameCase{"c:feu.bas", "WORK", "C:\\WORK\\FEU.BAS", 0},
        NameCase{"sub\\feu.bas", "HOME\\X", "C:\\HOME\\X\\SUB\\FEU.BAS", 0},
        // Typed separators stay as typed; the system's own are backslashes.
        NameCase{"sub/feu.bas", "WORK", "C:\\WORK\\SUB/FEU.BAS", 0},
        NameCase{"\\feu.bas", "WORK", "C:\\FEU.BAS", 0},
        NameCase{"/feu.bas", "WORK", "C:/FEU.BAS", 0},
        NameCase{"a\\\\b", "WORK", "C:\\WORK\\A\\\\B", 0},
        // Dot components.
        NameCase{".\\FEU.BAS", "WORK", "C:\\WORK\\FEU.BAS", 0},
        NameCase{"..\\feu.bas", "WORK", "C:\\FEU.BAS", 0},
        NameCase{"a\\..\\..\\feu.bas", "WORK\\SUB", "C:\\WORK\\FEU.BAS", 0},
        NameCase{"sub\\..", "WORK", "C:\\WORK\\", 0},
        NameCase{"sub\\.", "WORK", "C:\\WORK\\SUB\\", 0},
        NameCase{"..\\feu.bas", "", "", 64},
        NameCase{"..\\..\\feu.bas", "WORK", "", 64},
        NameCase{"\\..\\feu.bas", "WORK", "", 64},
        NameCase{".bas", "WORK", "", 64},
        NameCase{"...\\feu.bas", "WORK", "", 64},
        NameCase{"sub\\..bas", "WORK", "", 64},
        // Eight plus three.
        NameCase{"abcdefgh.bas", "WORK", "C:\\WORK\\ABCDEFGH.BAS", 0},
        NameCase{"abcdefghijk", "WORK", "C:\\WORK\\ABCDEFGH.IJK", 0},
        NameCase{"abcdefghijklmn", "WORK", "C:\\WORK\\ABCDEFGH.IJK", 0},
        NameCase{"feu.basic", "WORK", "C:\\WORK\\FEU.BAS", 0},
        NameCase{"abcdefghi.bas", "WORK", "", 64},
        NameCase{"pal.txt.bas", "WORK", "", 64},
        NameCase{"PAL.BAS.bas", "WORK", "", 64},
        NameCase{"a..b", "WORK", "", 64},
        // Characters: blanks and bytes from 0x80 are kept, others refused.
        NameCase{"feu x.bas", "WORK", "C:\\WORK\\FEU X.BAS", 0},
        NameCase{"\x82t\x82.bas", "WORK", "C:\\WORK\\\x82T\x82.BAS", 0},
        NameCase{"f;u.bas", "WORK", "", 64},
        NameCase{"f+u.bas", "WORK", "", 64},
        NameCase{"f\x01u.bas", "WORK", "", 64},
        NameCase{"f\x1fu.bas", "WORK", "", 64},
        NameCase{"com3:.bas", "WORK", "", 64},
        // Wildcards are taken but refused at the end, even where dropped.
        NameCase{"f*u.bas", "WORK", "", 64},
        NameCase{"f?u.bas", "WORK", "", 64},
        NameCase{"feu.bas*", "WORK", "", 64},
        // Drives: only C: has a current directory.
        NameCase{"q:feu.bas", "WORK", "", 68},
        NameCase{"a:feu.bas", "WORK", "", 68},
        NameCase{"q:f;u.bas", "WORK", "", 68},
        NameCase{"q:\\feu.bas", "WORK", "Q:\\FEU.BAS", 0},
        NameCase{"q:\\f;u.bas", "WORK", "", 64},
        NameCase{"feu.bas", std::nullopt, "", 68},
        NameCase{"\\feu.bas", std::nullopt, "C:\\FEU.BAS", 0}),
    testing::named_by([](const NameCase& c) {
      if (!c.cwd) return c.typed + " without a directory";
      return c.typed + (c.cwd->empty() ? " in the root" : " in " + *c.cwd);
    }));

TEST(CanonicalName, EveryForbiddenCharacterIsRefused) {
  for (char c : std::string("\"+,:;<=>[]|")) {
    std::string typed = std::string("fe") + c + "u.bas";
    EXPECT_EQ(canonical_name(typed, "WORK").error, ErrorCode::kBadFileName) << typed;
  }
}

TEST(CanonicalName, HoldsAtMost129Characters) {
  // "C:\WORK\" is 8 characters; 13 components of "AAAAAAAA\" make 117 more.
  std::string dirs;
  for (int i = 0; i < 13; ++i) dirs += "aaaaaaaa\\";
  CanonicalName at_limit = canonical_name(dirs + "abcd", "WORK");
  EXPECT_EQ(at_limit.error, ErrorCode::kNone);
  EXPECT_EQ(at_limit.name.size(), 129u);
  EXPECT_EQ(canonical_name(dirs + "abcde", "WORK").error, ErrorCode::kBadFileName);
  // The separator that ends a dot component is stored before the component
  // goes: at 129 characters with the dots, it is one too many.
  EXPECT_EQ(canonical_name(dirs + "a\\..", "WORK").error, ErrorCode::kNone);
  EXPECT_EQ(canonical_name(dirs + "a\\..\\x", "WORK").error, ErrorCode::kBadFileName);
  EXPECT_EQ(canonical_name(dirs + "ab\\.\\x", "WORK").error, ErrorCode::kBadFileName);
  EXPECT_EQ(canonical_name(dirs + "a\\.\\x", "WORK").error, ErrorCode::kNone);
  // The current directory counts too.
  EXPECT_EQ(canonical_name("a", std::string(127, 'D')).error, ErrorCode::kBadFileName);
  EXPECT_EQ(canonical_name("\\a", std::string(127, 'D')).error, ErrorCode::kNone);
}

TEST(CanonicalName, HostDirectoryInDosForm) {
  EXPECT_EQ(dos_directory("/"), "");
  EXPECT_EQ(dos_directory("/home/User/w.d"), "HOME\\USER\\W.D");
}

}  // namespace
}  // namespace teinvox
