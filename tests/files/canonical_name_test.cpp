#include "files/canonical_name.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/test_names.h"

namespace teinvox {
namespace {

using enum ErrorCode;

using testing::hex;

// One row of the table. An empty cwd is the root, while nullopt means that the drive has no
// current directory: "feu.bas" gives C:\FEU.BAS in the first case and kDeviceUnavailable in the
// second.
struct NameCase {
  std::string typed;
  std::optional<std::string> cwd;  // drive C:'s current directory
  std::string canonical;           // expected name, when error is 0
  ErrorCode error;
};

class CanonicalNames : public ::testing::TestWithParam<NameCase> {};

// The error is compared first, and the name only where success is expected, so a refused name may
// leave anything in got.name. Names are shown in hex because some hold control bytes or bytes from
// 0x80.
TEST_P(CanonicalNames, Derive) {
  const NameCase& c = GetParam();
  std::optional<std::string_view> cwd;
  if (c.cwd) cwd = *c.cwd;
  CanonicalName got = canonical_name(c.typed, cwd);
  EXPECT_EQ(got.error, c.error) << "typed " << hex(c.typed) << " gave " << hex(got.name);
  if (c.error == kNone) {
    EXPECT_EQ(got.name, c.canonical) << hex(got.name) << " / " << hex(c.canonical);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CanonicalNames,
    ::testing::Values(
        // Relative names take the current directory; letters become capitals.
        NameCase{"palette.bas", "WORK", "C:\\WORK\\PALETTE.BAS", kNone},
        NameCase{"feu.bas", "", "C:\\FEU.BAS", kNone},
        NameCase{"c:feu.bas", "WORK", "C:\\WORK\\FEU.BAS", kNone},
        NameCase{"sub\\feu.bas", "HOME\\X", "C:\\HOME\\X\\SUB\\FEU.BAS", kNone},
        // Typed separators stay as typed; the system's own are backslashes.
        NameCase{"sub/feu.bas", "WORK", "C:\\WORK\\SUB/FEU.BAS", kNone},
        NameCase{"\\feu.bas", "WORK", "C:\\FEU.BAS", kNone},
        NameCase{"/feu.bas", "WORK", "C:/FEU.BAS", kNone},
        NameCase{"a\\\\b", "WORK", "C:\\WORK\\A\\\\B", kNone},
        // Dot components.
        NameCase{".\\FEU.BAS", "WORK", "C:\\WORK\\FEU.BAS", kNone},
        NameCase{"..\\feu.bas", "WORK", "C:\\FEU.BAS", kNone},
        NameCase{"a\\..\\..\\feu.bas", "WORK\\SUB", "C:\\WORK\\FEU.BAS", kNone},
        NameCase{"sub\\..", "WORK", "C:\\WORK\\", kNone},
        NameCase{"sub\\.", "WORK", "C:\\WORK\\SUB\\", kNone},
        NameCase{"..\\feu.bas", "", "", kBadFileName},
        NameCase{"..\\..\\feu.bas", "WORK", "", kBadFileName},
        NameCase{"\\..\\feu.bas", "WORK", "", kBadFileName},
        NameCase{".bas", "WORK", "", kBadFileName},
        NameCase{"...\\feu.bas", "WORK", "", kBadFileName},
        NameCase{"sub\\..bas", "WORK", "", kBadFileName},
        // Eight plus three.
        NameCase{"abcdefgh.bas", "WORK", "C:\\WORK\\ABCDEFGH.BAS", kNone},
        NameCase{"abcdefghijk", "WORK", "C:\\WORK\\ABCDEFGH.IJK", kNone},
        NameCase{"abcdefghijklmn", "WORK", "C:\\WORK\\ABCDEFGH.IJK", kNone},
        NameCase{"feu.basic", "WORK", "C:\\WORK\\FEU.BAS", kNone},
        NameCase{"abcdefghi.bas", "WORK", "", kBadFileName},
        NameCase{"pal.txt.bas", "WORK", "", kBadFileName},
        NameCase{"PAL.BAS.bas", "WORK", "", kBadFileName},
        NameCase{"a..b", "WORK", "", kBadFileName},
        // Characters: blanks and bytes from 0x80 are kept, others refused.
        NameCase{"feu x.bas", "WORK", "C:\\WORK\\FEU X.BAS", kNone},
        NameCase{"\x82t\x82.bas", "WORK", "C:\\WORK\\\x82T\x82.BAS", kNone},
        NameCase{"f;u.bas", "WORK", "", kBadFileName},
        NameCase{"f+u.bas", "WORK", "", kBadFileName},
        NameCase{"f\x01u.bas", "WORK", "", kBadFileName},
        NameCase{"f\x1fu.bas", "WORK", "", kBadFileName},
        NameCase{"com3:.bas", "WORK", "", kBadFileName},
        // Wildcards are taken but refused at the end, even where dropped.
        NameCase{"f*u.bas", "WORK", "", kBadFileName},
        NameCase{"f?u.bas", "WORK", "", kBadFileName},
        NameCase{"feu.bas*", "WORK", "", kBadFileName},
        // Drives: only C: has a current directory.
        NameCase{"q:feu.bas", "WORK", "", kDeviceUnavailable},
        NameCase{"a:feu.bas", "WORK", "", kDeviceUnavailable},
        NameCase{"q:f;u.bas", "WORK", "", kDeviceUnavailable},
        NameCase{"q:\\feu.bas", "WORK", "Q:\\FEU.BAS", kNone},
        NameCase{"q:\\f;u.bas", "WORK", "", kBadFileName},
        NameCase{"feu.bas", std::nullopt, "", kDeviceUnavailable},
        NameCase{"\\feu.bas", std::nullopt, "C:\\FEU.BAS", kNone}),
    testing::named_by([](const NameCase& c) {
      // The directory is part of the test's name because one typed name stands in several rows,
      // such as "\feu.bas" with WORK and with no directory.
      if (!c.cwd) return c.typed + " without a directory";
      return c.typed + (c.cwd->empty() ? " in the root" : " in " + *c.cwd);
    }));

TEST(CanonicalName, EveryForbiddenCharacterIsRefused) {
  // The colon belongs here too: in "fe:u.bas" it follows two letters, so it is no drive prefix and
  // gives kBadFileName, not kDeviceUnavailable.
  for (char c : std::string("\"+,:;<=>[]|")) {
    std::string typed = std::string("fe") + c + "u.bas";
    EXPECT_EQ(canonical_name(typed, "WORK").error, ErrorCode::kBadFileName) << typed;
  }
}

TEST(CanonicalName, HoldsAtMost129Characters) {
  // "C:\WORK\" is 8 characters; 13 components of "AAAAAAAA\" make 117 more.
  std::string dirs;
  // With these 125 characters "abcd" reaches exactly 129, and "abcde" is refused at 130.
  for (int i = 0; i < 13; ++i) dirs += "aaaaaaaa\\";
  CanonicalName at_limit = canonical_name(dirs + "abcd", "WORK");
  EXPECT_EQ(at_limit.error, ErrorCode::kNone);
  EXPECT_EQ(at_limit.name.size(), 129u);
  EXPECT_EQ(canonical_name(dirs + "abcde", "WORK").error, ErrorCode::kBadFileName);
  // The separator that ends a dot component is stored before the component
  // goes: at 129 characters with the dots, it is one too many.
  EXPECT_EQ(canonical_name(dirs + "a\\..", "WORK").error, ErrorCode::kNone);
  // 125 and "A\" make 127, the two dots 129, and the separator after them would be the 130th,
  // although the finished name would be short enough.
  EXPECT_EQ(canonical_name(dirs + "a\\..\\x", "WORK").error, ErrorCode::kBadFileName);
  EXPECT_EQ(canonical_name(dirs + "ab\\.\\x", "WORK").error, ErrorCode::kBadFileName);
  // One character less than the case above: the dot is the 128th and its separator the 129th,
  // which still fits. The component then goes, and X ends the name at 128.
  EXPECT_EQ(canonical_name(dirs + "a\\.\\x", "WORK").error, ErrorCode::kNone);
  // The current directory counts too.
  EXPECT_EQ(canonical_name("a", std::string(127, 'D')).error, ErrorCode::kBadFileName);
  // "C:\" and 127 letters are already 130 characters, so a relative name fails. A name that starts
  // at the root never takes the directory in and passes.
  EXPECT_EQ(canonical_name("\\a", std::string(127, 'D')).error, ErrorCode::kNone);
}

TEST(CanonicalName, OneFileNameInDosForm) {
  struct Case {
    std::string_view name;
    std::optional<std::string> dos;
  };
  const std::vector<Case> cases{
      {"aube.bas", "AUBE.BAS"},
      {"Aube.Bas", "AUBE.BAS"},
      {"abcdefghijklm", "ABCDEFGH.IJK"},  // the ninth character starts the extension
      {"abcdefghij.bas", std::nullopt},  // then a dot is one too many
      {"feu.basic", "FEU.BAS"},
      {"d\x82grad\x82.bas", "D\x82GRAD\x82.BAS"},  // code page 850 bytes stay
      {"pal.txt.bas", std::nullopt},
      {"f;u.bas", std::nullopt},
      {"f*u.bas", std::nullopt},
      {"a\\b.bas", std::nullopt},  // a directory in a DOS name
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_file_name(c.name), c.dos) << c.name;
}

TEST(CanonicalName, EntryMatchingAComponentInAnyCase) {
  const std::vector<std::string> names{"other.bas", "Aube.BAS", "AUBE.BAS", "d\xC3\xA9grad\xC3\xA9.bas"};
  EXPECT_EQ(matching_entry(names, "AUBE.BAS"), "Aube.BAS");  // the first that matches
  EXPECT_EQ(matching_entry(names, "OTHER.BAS"), "other.bas");
  // A name spelt in UTF-8 on disk matches its code page 850 form.
  EXPECT_EQ(matching_entry(names, "D\x82GRAD\x82.BAS"), "d\xC3\xA9grad\xC3\xA9.bas");
  EXPECT_EQ(matching_entry(names, "AUBE.BA"), std::nullopt);
  EXPECT_EQ(matching_entry({}, "AUBE.BAS"), std::nullopt);
}

// The result has no drive and no separator at either end, so the root is the empty string, as in
// the table's cwd.
TEST(CanonicalName, HostDirectoryInDosForm) {
  EXPECT_EQ(dos_directory("/"), "");
  EXPECT_EQ(dos_directory("/home/User/w.d"), "HOME\\USER\\W.D");
}

}  // namespace
}  // namespace teinvox
