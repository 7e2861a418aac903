// The error report's bytes, the message table and the line lookup.
#include <string>

#include "runtime_fixture.h"
#include "support/test_names.h"

namespace teinvox::testing {
namespace {

using enum ErrorCode;

// One failing statement and what must come of it. The report is compared byte for byte, with the
// CR LF at both ends, and exit_code is what the ended run returns.
struct ReportCase {
  const char* what;
  ErrorCode code;
  std::vector<LinePair> lines;
  std::uint16_t place;  // of the failing statement; the offset is 5 further
  std::string expected;
  int exit_code;
};

class ReportBytes : public RunFixture, public ::testing::WithParamInterface<ReportCase> {};

// The offset comes from rt.place: 0x0386 + 5 is reported as 038B. raise_error must not return, or
// exit_of fails the test and gives -1.
TEST_P(ReportBytes, RedirectedOutputGetsTheExactReport) {
  const ReportCase& c = GetParam();
  redirect_stdout();
  rt.module.lines = c.lines;
  rt.place = c.place;
  fh.keyboard.feed_text("x");  // must stay unread: no key wait
  int code = exit_of(rt, [&] { raise_error(rt, c.code); });
  EXPECT_EQ(fh.streams.out, c.expected) << c.what << "\n got " << hex(fh.streams.out) << "\nwant "
                                        << hex(c.expected);
  EXPECT_EQ(code, c.exit_code) << c.what;
  // A fed batch stays in the script until a wait lets it arrive, so one batch left shows that no
  // wait took place.
  EXPECT_EQ(fh.keyboard.batches_left(), 1u) << c.what << ": a key wait with the output redirected";
}

const std::vector<LinePair> kWizardLines = {{0x0120, 1}};

// Numbered errors leave with their own number, the internal failure and the refusal with 255. A
// table with no place below the offset (0x0010 + 5 = 0x0015) still gives a line clause, while an
// empty table leaves it out. Literals are split after \x82 where a following letter such as e
// would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportBytes,
    ::testing::Values(
        ReportCase{"numbered error with line 1", ErrorCode::kPathNotFound, kWizardLines, 0x0386,
                   "\r\nChemin d'acc\x8A" "s introuvable dans ligne 1 de module TEINVOX  \x85 l'adresse 0F3A:038B\r\n",
                   76},
        ReportCase{"numbered error without a message", numbered_error(8), kWizardLines, 0x0200,
                   "\r\nErreur non imprimable dans ligne 1 de module TEINVOX  \x85 l'adresse 0F3A:0205\r\n", 8},
        ReportCase{"place before the line table", ErrorCode::kDiskFull, kWizardLines, 0x0010,
                   "\r\nDisque satur\x82 dans ligne Pas de num\x82" "ro de ligne dans module TEINVOX  \x85 l'adresse "
                   "0F3A:0015\r\n",
                   61},
        ReportCase{"module without a line table", ErrorCode::kOverflow, {}, 0x0040,
                   "\r\nD\x82" "passement de capacit\x82 dans module TEINVOX  \x85 l'adresse 0F3A:0045\r\n", 6},
        ReportCase{"internal failure", ErrorCode::kStackOverflow, kWizardLines, 0x0300,
                   "\r\nPile satur\x82" "e dans ligne 1 de module TEINVOX  \x85 l'adresse 0F3A:0305\r\n", 255},
        ReportCase{"refusal: message only", ErrorCode::kStartupMemory, kWizardLines, 0x0300,
                   "\r\nM\x82" "moire insuffisante\r\n", 255}),
    named_by([](const ReportCase& c) { return std::string(c.what); }));

TEST_F(RunFixture, LineLookupKeepsTheHighestPlaceBelowTheOffset) {
  rt.module.lines = {{0x0100, 1}, {0x0200, 30}, {0x0200, 20}, {0x0300, 40}, {0x0050, 9}};
  struct Case {
    std::uint16_t offset;
    const char* shown;
  } cases[] = {
      {0x0051, "ligne 9 de "},   // only the pair at 0x50 is below
      {0x0100, "ligne 9 de "},   // a pair at the offset itself is not below it
      {0x0101, "ligne 1 de "},
      {0x0201, "ligne 30 de "},  // same place: the higher line
      {0xFFFF, "ligne 40 de "},  // not in program order: the whole table is walked
      {0x0050, "ligne Pas de num\x82" "ro de ligne dans "},
  };
  redirect_stdout();
  for (const Case& c : cases) {
    // The cases share one stream; text left from an earlier case could satisfy the search.
    fh.streams.out.clear();
    report_error(rt, ErrorCode::kBadFileName, c.offset);
    EXPECT_NE(fh.streams.out.find(std::string(" dans ") + c.shown + "module "), std::string::npos)
        << std::hex << c.offset << ": " << fh.streams.out;
  }
}

// report_error gets the finished offset, 0x0386 + 5 = 0x038B, and returns instead of ending the
// run. The fake console records a line end as a bare \n, hence no CR LF here.
TEST_F(RunFixture, ReportOnTheConsoleGoesThroughTheModelWithLineEnds) {
  attach_console();
  rt.module.lines = kWizardLines;
  rt.place = 0x0386;
  report_error(rt, ErrorCode::kPathNotFound, 0x038B);
  EXPECT_EQ(screen, "\nChemin d'acc\x8A" "s introuvable dans ligne 1 de module TEINVOX  \x85 l'adresse 0F3A:038B\n");
  EXPECT_EQ(fh.streams.out, "") << "the stream is the terminal: only the model writes to it";
  EXPECT_GE(refreshes, 1);
}

TEST_F(RunFixture, ConsoleWithoutItsServicesWritesTheStream) {
  // Before the console services start (or after they failed) the bytes go
  // to the stream even though it is the terminal.
  write_stdout_text(rt, "abc");
  write_stdout_line_end(rt);
  EXPECT_EQ(fh.streams.out, "abc\r\n");
}

// 0x104C has the low byte 0x4C, which is 76, and must give the same text as 76.
TEST(MessageText, TextsAndFallback) {
  struct Case {
    std::uint16_t id;
    std::string_view text;
  } cases[] = {
      {76, "Chemin d'acc\x8A" "s introuvable"},
      {0x104C, "Chemin d'acc\x8A" "s introuvable"},
      {4, "Donn\x82" "es \x82" "puis\x82" "es"},
      {14, "Espace pour cha\x8C" "nes satur\x82"},
      {71, "Disque non pr\x88t"},
      {255, "Erreur non imprimable"},
      {1, "Erreur non imprimable"},
      {8, "Erreur non imprimable"},
      {254, "Erreur non imprimable"},
      {0x1100, "Erreur non imprimable"},
      {0x8000, "Recommencer depuis le d\x82" "but"},
      {0x8007, "Appuyez sur une touche pour retourner au syst\x8A" "me"},
      {0x800C, " \x85 l'adresse "},
      {0x800D, "*Rupture*"},
      {0x9000, "Espace pour cha\x8C" "nes alt\x82" "r\x82"},
      {0x9801, "Erreur durant l'initialisation de l'ex\x82" "cution"},
      {0x9804, "Pile lointaine alt\x82" "r\x82" "e"},
      {0x9805, "Erreur non imprimable"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(message_text(c.id), c.text) << std::hex << c.id << ": " << hex(message_text(c.id));
}

TEST(MessageText, EveryNumberedErrorHasOneText) {
  // 43 numbers have their own text; every other number falls back.
  int own = 0;
  // 255 is left out because its text is the fallback itself. With 43 own texts, 211 of these 254
  // numbers fall back.
  for (int n = 1; n <= 254; ++n)
    if (message_text(static_cast<std::uint16_t>(n)) != "Erreur non imprimable") ++own;
  EXPECT_EQ(own, 43);
}

// The disk flag decides for kNotReady and kMediumUnknown: kNotReady is kDiskNotReady on a disk and
// kDeviceTimeout elsewhere.
TEST(DeviceFailure, Table) {
  struct Case {
    DeviceFailure f;
    bool disk;
    ErrorCode error;
  } cases[] = {
      {DeviceFailure::kSharing, true, kPermissionDenied},       {DeviceFailure::kWriteProtected, true, kPermissionDenied},
      {DeviceFailure::kNoUnit, false, kDeviceUnavailable},       {DeviceFailure::kOutOfPaper, false, kOutOfPaper},
      {DeviceFailure::kWriteFault, true, kDeviceFault},    {DeviceFailure::kNotReady, true, kDiskNotReady},
      {DeviceFailure::kNotReady, false, kDeviceTimeout},     {DeviceFailure::kMediumUnknown, true, kDiskMedia},
      {DeviceFailure::kMediumUnknown, false, kDeviceIo}, {DeviceFailure::kOther, true, kDeviceIo},
  };
  for (const Case& c : cases)
    EXPECT_EQ(device_failure_error(c.f, c.disk), c.error) << static_cast<int>(c.f) << " disk=" << c.disk;
}

}  // namespace
}  // namespace teinvox::testing
