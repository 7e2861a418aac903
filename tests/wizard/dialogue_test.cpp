// The whole wizard in-process: the real console, file and break services on
// the fake host and the fake files, wired as the process entry wires them.
// Screens are compared as text dumps of what the display was last shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/run_services.h"
#include "console/screen.h"
#include "files/channel.h"
#include "runtime/break_keys.h"
#include "runtime/run_state.h"
#include "support/fake_files.h"
#include "support/fake_host.h"
#include "support/palette_bytes.h"
#include "wizard/dialogue.h"

namespace teinvox::testing {
namespace {

// The dialogue's texts as the user sees them (code page 850).
const std::string kTitle = "***//Chromalvenstrix\\\\***";
const std::string kCredit = "Par Brenvaldorium";
const std::string kAskCount = "Combien de couleurs dans votre palette ? ";
const std::string kCountRange = "entre 2 et 254 couleurs";
const std::string kNames = "couleurs disponibles: rouge, bleu, vert, jaune, blanc, noir et violet";
const std::string kDigits = "                        1     2     3      4      5     6        7";
const std::string kAskName = "Source dans laquelle sera sauv\x82" "e votre palette ? ";
const std::string kWriting = "cr\x82" "ation de la source...";
const std::string kSaved = "votre source a \x82t\x82 enregistr\x82" "e dans ";
const std::string kRedo = "Recommencer depuis le d\x82" "but";
const std::string kOverflow = "D\x82passement de capacit\x82";
const std::string kKeyWait = "Appuyez sur une touche pour retourner au syst\x8Ame";
const std::string kRupture = "*Rupture*";
const std::string kModule = "module TEINVOX  \x85 l'adresse 0F3A:";
const std::string kNoLine = "Pas de num\x82ro de ligne dans ";

std::string question(int k) { return "couleur n\xF8 " + std::to_string(k) + " ? "; }

std::string rstrip(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Rows joined as a dump: one "\n"-ended line each, trailing blanks removed.
std::string lines(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += rstrip(r) + "\n";
  return s;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::int16_t> colour_list(std::int16_t count) {
  std::vector<std::int16_t> list(static_cast<std::size_t>(count) + 1, 0);
  for (int k = 1; k <= count; ++k) list[k] = static_cast<std::int16_t>((k - 1) % 7 + 1);
  return list;
}

// What the display showed at one moment.
struct Shot {
  ScreenImage image;
  std::string dump;
  int row = 0, col = 0;
};

// A printer whose first byte of `trigger` fails with `code` (it takes
// everything after that), to make a statement fail where nothing else can.
class FailingPrinter : public Printer {
 public:
  FailingPrinter(Runtime& rt, char trigger, ErrorCode code) : rt_(rt), trigger_(trigger), code_(code) {}
  void write(std::string_view bytes) override {
    if (failed_ || bytes.find(trigger_) == std::string_view::npos) return;
    failed_ = true;
    raise_error(rt_, code_);
  }
  void flush() override {}

 private:
  Runtime& rt_;
  char trigger_;
  ErrorCode code_;
  bool failed_ = false;
};

// The fake files, with a call made at the first write to the disk.
class WatchedFiles : public HostFiles {
 public:
  explicit WatchedFiles(FakeFiles& f) : f_(f) {}
  std::function<void()> at_first_write;

  OpenResult open_existing(const std::string& p) override { return f_.open_existing(p); }
  OpenResult create_new(const std::string& p) override { return f_.create_new(p); }
  HostRefusal close(FileHandle h) override { return f_.close(h); }
  WriteResult write(FileHandle h, const std::uint8_t* b, std::size_t n) override {
    if (at_first_write) std::exchange(at_first_write, nullptr)();
    return f_.write(h, b, n);
  }
  HostRefusal cut_here(FileHandle h) override { return f_.cut_here(h); }
  HandleKind kind_of(FileHandle h) override { return f_.kind_of(h); }
  HostRefusal set_raw(FileHandle h) override { return f_.set_raw(h); }
  std::optional<std::string> current_directory() override { return f_.current_directory(); }
  HostRefusal list_directory(const std::string& d, std::vector<std::string>& n) override {
    return f_.list_directory(d, n);
  }

 private:
  FakeFiles& f_;
};

struct WizardOptions {
  bool redirected = false;  // both standard streams, input from `input`
  std::string input;
};

// The process entry's wiring on the fake host.
struct Wizard {
  FakeHost fh;
  FakeFiles files;
  WatchedFiles watched{files};
  Runtime rt;
  RunServices services{rt, watched};
  FileServices& fs = services.fs;
  Console& con = services.con;
  std::vector<Shot> shots;

  explicit Wizard(WizardOptions o = {}) {
    rt.host = fh.host();
    if (o.redirected) fh.detach_terminal();
    fh.streams.in = o.input;
    describe_wizard_module(rt);
    start_program(rt);
  }

  // One answer typed and Enter.
  void answer(const std::string& text) { fh.keyboard.feed_text(text + "\r"); }
  void answers(std::initializer_list<std::string> texts) {
    for (const std::string& t : texts) answer(t);
  }
  // The count, k colour answers and the file name.
  void typical(std::int16_t count, const std::vector<std::int16_t>& list, const std::string& name) {
    answer(std::to_string(count));
    for (int k = 1; k <= count; ++k) answer(std::to_string(list[k]));
    answer(name);
  }
  // Takes a shot of the display when the run next waits for a key.
  void shot() {
    fh.keyboard.feed_action([this] {
      const ScreenImage& im = fh.display.shown;
      shots.push_back({im, fh.display.dump(), im.cursor_row, im.cursor_col});
    });
  }
  void press_any_key() { fh.keyboard.feed_text("k"); }

  // Runs the wizard to its end through the run's boundary: the exit code.
  int run() {
    try {
      return run_to_end(rt, [&] { run_wizard(con, fs); });
    } catch (const FakeKeysExhausted&) {
      ADD_FAILURE() << "the run waited for a key the script does not have; screen:\n" << fh.display.dump();
      return -2;
    }
  }

  std::string screen() const { return fh.display.dump(); }
  bool key_waited() const { return screen().find(kKeyWait) != std::string::npos; }
  bool no_channel_open() { return fs.channels[1] == nullptr && files.open_handles() == 0; }
  // The display row that begins with `start` (0 when there is none).
  int row_of(const std::string& start) const {
    for (int r = 1; r <= kScreenRows; ++r)
      if (fh.display.row_text(r).rfind(start, 0) == 0) return r;
    return 0;
  }
};

std::string hex4(int v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
  return s;
}

// The offset of a report row ("... 0F3A:xxxx"), or -1.
int offset_of(const std::string& report) {
  const std::size_t at = report.rfind("0F3A:");
  if (at == std::string::npos || report.size() != at + 9) return -1;
  return static_cast<int>(std::stoul(report.substr(at + 5), nullptr, 16));
}

std::vector<std::string> opening_rows() {
  return {std::string(26, ' ') + kTitle,
          std::string(30, ' ') + kCredit,
          "",
          "",
          "Ceci est un assistant de cr\x82" "ation de palettes personnalis\x82" "es.",
          "",
          "Le 0 sera toujours noir et le 255 blanc.",
          "",
          "Si vous choisissez 2 couleurs, votre palette sera un d\x82grad\x82",
          "d'une couleur vers l'autre.",
          "Ex: pour le feu, 3 couleurs: jaune, rouge et noir.",
          "Une m\x88me palette peut contenir de 2 \x85 254 couleurs diff\x82rentes.",
          ""};
}

// ---- The typical run --------------------------------------------------------

TEST(Wizard, TypicalRunScreensFileAndEnd) {
  // Without an older file, and over an older, longer FEU.BAS that is cut.
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older file" : "new file");
    Wizard w;
    if (older) w.files.add_file("/WORK/FEU.BAS", std::string(3000, 'x'));
    w.shot();
    w.answer("3");
    w.shot();
    w.answers({"4", "1", "6", "feu"});
    EXPECT_EQ(w.run(), 0);
    ASSERT_EQ(w.shots.size(), 2u);

    // The opening screen, with the cursor after the question on row 14.
    const Shot& open = w.shots[0];
    std::vector<std::string> rows = opening_rows();
    rows.push_back(kAskCount);
    EXPECT_EQ(open.dump, lines(rows));
    EXPECT_EQ(open.row, 14);
    EXPECT_EQ(open.col, 42);
    EXPECT_TRUE(open.image.cursor_visible);
    // Title in the starting colour 7 from column 27, credit in green from 31.
    for (int c = 27; c < 27 + 25; ++c) EXPECT_EQ(open.image.cells[0][c - 1].attr, 7) << "title column " << c;
    for (int c = 31; c < 31 + 17; ++c) EXPECT_EQ(open.image.cells[1][c - 1].attr, 2) << "credit column " << c;
    EXPECT_EQ(open.image.cells[1][29].attr, 7) << "row 2 before the credit";
    for (int c = 1; c <= 61; ++c) EXPECT_EQ(open.image.cells[4][c - 1].attr, 7) << "row 5 column " << c;
    EXPECT_EQ(open.image.cells[13][0].attr, 7) << "the question";

    // The colour table screen at the first colour question.
    const Shot& table = w.shots[1];
    EXPECT_EQ(table.dump, lines({kNames, kDigits, "", question(1)}));
    EXPECT_EQ(table.row, 4);
    EXPECT_EQ(table.col, 16);

    // The closing rows.
    EXPECT_EQ(w.screen(), lines({kNames, kDigits, "", question(1) + "4", question(2) + "1", question(3) + "6", "",
                                 kAskName + "feu", kWriting, "", kSaved + "feu.bas"}));
    EXPECT_EQ(w.fh.display.shown.cursor_row, 12);
    EXPECT_EQ(w.fh.display.shown.cursor_col, 1);

    // The 37 lines of FEU.BAS, the channel closed, no key wait.
    const std::string expected = read_file(TEINVOX_SOURCE_DIR "/tests/e2e/data/FEU.BAS");
    ASSERT_EQ(expected, palette_bytes(3, std::vector<std::int16_t>{0, 4, 1, 6}));
    const std::string got = w.files.contents("/WORK/FEU.BAS");
    EXPECT_EQ(got, expected) << hex(got);
    EXPECT_TRUE(w.no_channel_open());
    EXPECT_FALSE(w.key_waited());
    EXPECT_EQ(w.fh.process.slept_ms, 0) << "the key wait's pause ran";
    EXPECT_EQ(w.fh.keyboard.batches_left(), 0u);
    EXPECT_EQ(w.fh.streams.out, "") << "standard output is the console";
    EXPECT_EQ(w.fh.display.give_backs, 1);
  }
}

TEST(Wizard, TypicalRunRedirectedGivesTheTranscript) {
  Wizard w({.redirected = true, .input = "3\n4\n1\n6\nfeu\n"});
  EXPECT_EQ(w.run(), 0);
  const std::string expected = read_file(TEINVOX_SOURCE_DIR "/tests/e2e/data/typical.transcript");
  EXPECT_EQ(w.fh.streams.out, expected) << hex(w.fh.streams.out);
  EXPECT_EQ(w.files.contents("/WORK/FEU.BAS"), palette_bytes(3, std::vector<std::int16_t>{0, 4, 1, 6}));
}

// A display of the palette that keeps the progress it is handed each time,
// with the screen as it stood then.
struct RecordedProgress : PaletteDisplay {
  const FakeDisplay* display = nullptr;
  std::vector<PaletteProgress> seen;
  std::vector<std::string> screens;
  void show_palette(const PaletteProgress& progress) override {
    seen.push_back(progress);
    screens.push_back(display->dump());
  }
};

// The palette is handed over after the count and after each accepted colour
// (a refused one changes nothing), the last one making the file's palette;
// nothing when standard output is not the screen.
TEST(Wizard, ThePaletteAfterTheCountAndEachColour) {
  Wizard w;
  RecordedProgress rec;
  rec.display = &w.fh.display;
  w.con.palette_display = &rec;
  w.answers({"3", "4", "9", "1", "6", "feu"});
  EXPECT_EQ(w.run(), 0);
  ASSERT_EQ(rec.seen.size(), 4u);
  const std::int16_t codes[] = {0, 4, 1, 6};
  for (std::int16_t given = 0; given <= 3; ++given) {
    const PaletteProgress& p = rec.seen[static_cast<std::size_t>(given)];
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.given, given);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(p.colours[static_cast<std::size_t>(k)], k <= given ? codes[k] : 0) << given << " given, colour " << k;
  }
  const Palette palette = palette_model(3, std::vector<std::int16_t>{0, 4, 1, 6});
  const PalettePanelView last = palette_panel_view(rec.seen[3]);
  for (std::size_t i = 0; i < palette.size(); ++i) EXPECT_EQ(last.entries[i], palette[i]) << "entry " << i;
  EXPECT_EQ(rec.screens[0], lines({kNames, kDigits})) << "after the count, before the first question";
  EXPECT_EQ(rec.screens[3], lines({kNames, kDigits, "", question(1) + "4", question(2) + "9", question(2) + "1",
                                   question(3) + "6"}));

  Wizard redirected({.redirected = true, .input = "3\n4\n1\n6\nfeu\n"});
  RecordedProgress none;
  none.display = &redirected.fh.display;
  redirected.con.palette_display = &none;
  EXPECT_EQ(redirected.run(), 0);
  EXPECT_TRUE(none.seen.empty());
}

TEST(Wizard, PrintCentredColumnFromRealHalfLength) {
  // column = 40 - floor(length / 2 + 1): odd lengths lose their half.
  struct Case {
    int length;
    int column;  // 0: error 5 from locate
  } cases[] = {{0, 39}, {1, 39}, {2, 38}, {3, 38}, {17, 31}, {25, 27}, {77, 1}, {78, 0}, {79, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Wizard w;
    const std::string text(static_cast<std::size_t>(c.length), 'a');
    if (c.column == 0) {
      try {  // caught before the run's boundary, so the run goes on
        print_centred(w.con, text, 3);
        ADD_FAILURE() << "no error";
      } catch (const RaisedError& f) {
        EXPECT_EQ(f.code, ErrorCode::kIllegalFunctionCall);
      }
      EXPECT_EQ(w.con.screen.row, 1) << "nothing moved";
      continue;
    }
    print_centred(w.con, text, 3);
    EXPECT_EQ(w.fh.display.row_text(3), rstrip(std::string(static_cast<std::size_t>(c.column - 1), ' ') + text));
    EXPECT_EQ(w.fh.display.shown.cursor_row, 4) << "the line is ended";
    EXPECT_EQ(w.fh.display.shown.cursor_col, 1);
  }
}

// ---- The colour count -------------------------------------------------------

TEST(Wizard, CountsOutsideTheRangeAskAgainOnTheNextRow) {
  Wizard w;
  // 0 comes from the empty answer.
  w.answers({"", "1", "255", "-1", "32767"});
  w.shot();
  w.answer("2");
  w.shot();
  w.fh.keyboard.feed({key_char(3)});  // Ctrl-C ends the run at the colour question
  w.press_any_key();
  EXPECT_EQ(w.run(), 130);
  ASSERT_EQ(w.shots.size(), 2u);
  std::vector<std::string> rows = opening_rows();
  for (const char* n : {"", "1", "255", "-1", "32767"}) {
    rows.push_back(kAskCount + n);
    rows.push_back(kCountRange);
  }
  rows.push_back(kAskCount);
  EXPECT_EQ(w.shots[0].dump, lines(rows));
  EXPECT_EQ(w.shots[0].row, 24);
  EXPECT_EQ(w.shots[0].col, 42);
  // 2 is taken: the table screen follows.
  EXPECT_EQ(w.shots[1].dump, lines({kNames, kDigits, "", question(1)}));
}

TEST(Wizard, CountsTwoAndTwoHundredFiftyFourAreTaken) {
  for (std::int16_t count : {std::int16_t{2}, std::int16_t{254}}) {
    SCOPED_TRACE(count);
    Wizard w;
    const std::vector<std::int16_t> list = colour_list(count);
    w.typical(count, list, "pal");
    EXPECT_EQ(w.run(), 0);
    EXPECT_EQ(w.files.contents("/WORK/PAL.BAS"), palette_bytes(count, list));
    // Exactly `count` colour questions: no key left over, none missing.
    EXPECT_EQ(w.fh.keyboard.batches_left(), 0u);
    if (count == 2) {
      EXPECT_EQ(w.screen(), lines({kNames, kDigits, "", question(1) + "1", question(2) + "2", "", kAskName + "pal",
                                   kWriting, "", kSaved + "pal.bas"}));
    } else {
      EXPECT_EQ(w.fh.display.row_text(23), kSaved + "pal.bas");
      EXPECT_EQ(w.fh.display.row_text(18), question(254) + std::to_string(list[254]));
    }
  }
}

// ---- Colour answers ---------------------------------------------------------

TEST(Wizard, ColourAnswersOutsideOneToSevenRepeatTheQuestion) {
  Wizard w;
  w.answer("2");
  // k = 1: three values outside 1..7, then 1. k = 2: answers the input
  // services refuse themselves, then 7.
  w.answers({"0", "8", "-1", "1", "abc", "40000", "7", "x"});
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.screen(), lines({kNames, kDigits, "",
                               question(1) + "0",
                               question(1) + "8",
                               question(1) + "-1",
                               question(1) + "1",
                               question(2) + "abc",
                               "",
                               kRedo,
                               "? 40000",
                               "",
                               kOverflow,
                               kRedo,
                               "? 7",
                               "",
                               kAskName + "x",
                               kWriting,
                               "",
                               kSaved + "x.bas"}));
  // The entries hold the accepted codes, 1 and 7.
  EXPECT_EQ(w.files.contents("/WORK/X.BAS"), palette_bytes(2, std::vector<std::int16_t>{0, 1, 7}));
}

TEST(Wizard, MoreColoursThanRowsScrollTheTableAway) {
  Wizard w;
  const std::int16_t count = 30;
  const std::vector<std::int16_t> list = colour_list(count);
  w.answer("30");
  for (int k = 1; k <= count; ++k) {
    if (k == 22) w.shot();  // the first question that needs a scroll
    w.answer(std::to_string(list[k]));
  }
  w.answer("feu");
  EXPECT_EQ(w.run(), 0);
  ASSERT_EQ(w.shots.size(), 1u);

  std::vector<std::string> all = {kNames, kDigits, ""};
  for (int k = 1; k <= count; ++k) all.push_back(question(k) + std::to_string(list[k]));
  // At k = 22 the names line has scrolled away and the question is on row 24.
  std::vector<std::string> at22(all.begin() + 1, all.begin() + 3 + 21);
  at22.push_back(question(22));
  EXPECT_EQ(w.shots[0].dump, lines(at22));
  EXPECT_EQ(w.shots[0].row, 24);

  all.insert(all.end(), {"", kAskName + "feu", kWriting, "", kSaved + "feu.bas"});
  // The last 23 printed rows, and the cursor on the blank row 24.
  EXPECT_EQ(w.screen(), lines(std::vector<std::string>(all.end() - 23, all.end())));
  EXPECT_EQ(w.fh.display.shown.cursor_row, 24);
  EXPECT_EQ(w.files.contents("/WORK/FEU.BAS"), palette_bytes(count, list));
}

// ---- The file name ----------------------------------------------------------

TEST(Wizard, SuffixRuleAndTheFileItNames) {
  struct Case {
    std::string typed;
    std::string shown;  // the name after the suffix rule
    std::string path;   // the file written; empty: error 64
  } cases[] = {
      {"feu", "feu.bas", "/WORK/FEU.BAS"},
      {"feu.bas", "feu.bas", "/WORK/FEU.BAS"},
      {"ab", "ab.bas", "/WORK/AB.BAS"},
      {"bas", "bas.bas", "/WORK/BAS.BAS"},     // shorter than the suffix
      {"xbas", "xbas.bas", "/WORK/XBAS.BAS"},  // "bas" without its dot
      {"abcdefgh", "abcdefgh.bas", "/WORK/ABCDEFGH.BAS"},
      {"FEU.BAS", "FEU.BAS.bas", ""},  // the comparison is case-sensitive
      {"feu.Bas", "feu.Bas.bas", ""},
      {"", ".bas", ""},
      {".bas", ".bas", ""},  // kept as typed, then refused
      {"abcdefghi", "abcdefghi.bas", ""},
  };
  const std::vector<std::int16_t> list{0, 4, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    Wizard w;
    w.typical(2, list, c.typed);
    std::vector<std::string> rows = {kNames, kDigits, "", question(1) + "4", question(2) + "1", "",
                                     kAskName + c.typed, kWriting, ""};
    if (!c.path.empty()) {
      EXPECT_EQ(w.run(), 0);
      rows.push_back(kSaved + c.shown);
      EXPECT_EQ(w.screen(), lines(rows));
      EXPECT_EQ(w.files.contents(c.path), palette_bytes(2, list));
      EXPECT_FALSE(w.key_waited());
    } else {
      w.press_any_key();
      EXPECT_EQ(w.run(), 64);
      const int offset = offset_of(w.fh.display.row_text(10));
      EXPECT_GE(offset, 0);
      rows.insert(rows.end(), {"Nom de fichier incorrect dans ligne 1 de " + kModule + hex4(offset), "", kKeyWait});
      EXPECT_EQ(w.screen(), lines(rows));
      EXPECT_EQ(w.fh.display.shown.cursor_row, 13) << "the row after the key wait";
      EXPECT_EQ(w.fh.keyboard.batches_left(), 0u) << "the key wait took its key";
      EXPECT_EQ(w.files.creates, 0);
    }
    EXPECT_TRUE(w.no_channel_open());
  }
}

TEST(Wizard, ClosingNameOfMoreThanFortyFourCharactersStartsTheNextRow) {
  const std::string dirs = "dossier1\\dossier2\\dossier3\\dossier4\\";
  struct Case {
    std::string leaf, on_disk;
  } cases[] = {{"feu1.bas", "FEU1.BAS"}, {"feu12.bas", "FEU12.BAS"}};
  for (const Case& c : cases) {
    const std::string name = dirs + c.leaf;
    SCOPED_TRACE(name);
    Wizard w;
    for (const char* d : {"/WORK/DOSSIER1", "/WORK/DOSSIER1/DOSSIER2", "/WORK/DOSSIER1/DOSSIER2/DOSSIER3",
                          "/WORK/DOSSIER1/DOSSIER2/DOSSIER3/DOSSIER4"})
      w.files.add_dir(d);
    w.typical(2, {0, 1, 2}, name);
    EXPECT_EQ(w.run(), 0);
    // The answer wraps after 31 characters on the question's row.
    std::vector<std::string> rows = {kNames, kDigits, "", question(1) + "1", question(2) + "2", "",
                                     kAskName + name.substr(0, 31), name.substr(31), kWriting, ""};
    if (name.size() <= 44) {
      rows.push_back(kSaved + name);  // exactly 80 characters: one line end
    } else {
      rows.push_back(kSaved);
      rows.push_back(name);
    }
    EXPECT_EQ(w.screen(), lines(rows));
    EXPECT_EQ(w.fh.display.shown.cursor_row, static_cast<int>(rows.size()) + 1);
    EXPECT_EQ(w.fh.display.shown.cursor_col, 1);
    EXPECT_EQ(w.files.contents("/WORK/DOSSIER1/DOSSIER2/DOSSIER3/DOSSIER4/" + c.on_disk),
              palette_bytes(2, std::vector<std::int16_t>{0, 1, 2}));
  }
}

// ---- Failures ---------------------------------------------------------------

// A run that fails after the file name: the screen from "création de la
// source..." on, the file (if any), the exit code and the report's offset.
struct Failed {
  int code;
  std::vector<std::string> rows;  // from the row of kWriting
  int offset;
};

Failed run_failing(Wizard& w, const std::string& name) {
  w.typical(3, {0, 4, 1, 6}, name);
  w.press_any_key();
  Failed f{w.run(), {}, -1};
  const int from = w.row_of(kWriting);
  EXPECT_GT(from, 0) << "no \"" << kWriting << "\" on the screen:\n" << w.screen();
  for (int r = from; r > 0 && r <= kScreenRows; ++r) f.rows.push_back(w.fh.display.row_text(r));
  while (!f.rows.empty() && f.rows.back().empty()) f.rows.pop_back();
  if (f.rows.size() > 2) f.offset = offset_of(f.rows[2]);
  return f;
}

std::vector<std::string> report_rows(const std::string& message, int offset) {
  return {kWriting, "", message + " dans ligne 1 de " + kModule + hex4(offset), "", kKeyWait};
}

TEST(Wizard, FailingOpenAndFullDiskEndWithTheirReport) {
  const std::string full = palette_bytes(3, std::vector<std::int16_t>{0, 4, 1, 6});  // 708 bytes
  ASSERT_GT(full.size(), 512u);

  // A directory on the path that does not exist.
  Wizard missing;
  Failed open = run_failing(missing, "nulle\\feu");
  EXPECT_EQ(open.code, 76);
  EXPECT_EQ(open.rows, report_rows("Chemin d'acc\x8As introuvable", open.offset));
  EXPECT_TRUE(missing.no_channel_open());

  // An invalid name fails at the same statement.
  Wizard invalid;
  Failed bad = run_failing(invalid, "FEU.BAS");
  EXPECT_EQ(bad.code, 64);
  EXPECT_EQ(bad.offset, open.offset) << "both fail at the open";

  // The disk fills while the lines are printed (the first block of 512) and
  // while the channel is closed (the last block).
  struct Case {
    std::size_t space;
    const char* where;
  } cases[] = {{300, "printing"}, {600, "closing"}};
  std::vector<int> offsets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Wizard w;
    w.files.space = c.space;
    Failed f = run_failing(w, "feu");
    EXPECT_EQ(f.code, 61);
    EXPECT_EQ(f.rows, report_rows("Disque satur\x82", f.offset)) << "no closing message";
    EXPECT_EQ(w.files.contents("/WORK/FEU.BAS"), full.substr(0, c.space)) << "the bytes that fitted";
    EXPECT_TRUE(w.no_channel_open());
    offsets.push_back(f.offset);
  }
  // Each offset names its statement: the open, a printed line, the close.
  EXPECT_LT(open.offset, offsets[0]);
  EXPECT_LT(offsets[0], offsets[1]);
}

TEST(Wizard, FailureRedirectedReportsToStandardOutputWithoutKeyWait) {
  Wizard w({.redirected = true, .input = "3\n4\n1\n6\nFEU.BAS\n"});
  EXPECT_EQ(w.run(), 64);
  const std::string& out = w.fh.streams.out;
  const std::string tail = kAskName + "FEU.BAS\r\n" + kWriting + "\r\n\r\nNom de fichier incorrect dans ligne 1 de " +
                           kModule;
  const std::size_t at = out.find(tail);
  ASSERT_NE(at, std::string::npos) << hex(out);
  EXPECT_EQ(out.size(), at + tail.size() + 4 + 2) << "the address and one CR LF end the output: " << hex(out.substr(at));
  EXPECT_EQ(out.find(kKeyWait), std::string::npos);
  EXPECT_EQ(w.fh.process.slept_ms, 0);
}

TEST(Wizard, ReportPlacesBeforeAndFromTheCountQuestion) {
  // A printer echo that fails at a given byte makes the statement printing
  // it fail: the title (printed by print_centred, which lies after the main
  // program) and two lines of the introduction, which lie before the count
  // question and so before every line number.
  struct Case {
    char trigger;
    int row;                  // the row the failing byte is on
    bool before_line_one;
  } cases[] = {{'*', 1, false}, {'L', 7, true}, {'S', 9, true}};
  std::vector<int> offsets;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("failing at ") + c.trigger);
    Wizard w;
    FailingPrinter printer(w.rt, c.trigger, ErrorCode::kOutOfPaper);
    w.rt.host.printer = &printer;
    w.rt.brk.printer_echo = true;
    w.press_any_key();
    EXPECT_EQ(w.run(), 27);
    // The failing byte was shown; the report starts the next row and wraps
    // when it is longer than a row.
    int r = c.row + 1;
    std::string report = w.fh.display.row_text(r);
    if (report.size() == kScreenCols) report += w.fh.display.row_text(++r);
    const std::string where = c.before_line_one ? kNoLine : "1 de ";
    EXPECT_EQ(report.substr(0, report.size() - 4), "Attente papier dans ligne " + where + kModule);
    EXPECT_EQ(w.fh.display.row_text(r + 2), kKeyWait);
    EXPECT_GE(offset_of(report), 0) << report;
    offsets.push_back(offset_of(report));
  }
  // The introduction's lines have places of their own, in program order;
  // print_centred lies behind them.
  EXPECT_LT(offsets[1], offsets[2]);
  EXPECT_GT(offsets[0], offsets[2]);
}

// ---- The break --------------------------------------------------------------

TEST(Wizard, BreakWhileTheCountIsTyped) {
  for (Key brk : {key_char(3), Key{0, 0, Key::Special::kCtrlBreak, false}}) {
    SCOPED_TRACE(brk.ch == 3 ? "Ctrl-C" : "Ctrl+Break");
    Wizard w;
    w.fh.keyboard.feed({key_char('1'), key_char('2')});
    w.fh.keyboard.feed({brk});
    w.press_any_key();
    EXPECT_EQ(w.run(), 130);
    std::vector<std::string> rows = opening_rows();
    // The key wait's CR LF puts its prompt on the next row.
    rows.push_back(kAskCount + "12" + kRupture);
    rows.push_back(kKeyWait);
    EXPECT_EQ(w.screen(), lines(rows));
    EXPECT_EQ(w.fh.display.shown.cursor_row, 16);
    EXPECT_EQ(w.fh.keyboard.batches_left(), 0u) << "the key wait took its key";
    EXPECT_TRUE(w.no_channel_open());
  }
}

TEST(Wizard, BreakPendingAtTheNextStatement) {
  // Ctrl+Break arrives with the answer's keys: the answer is taken, and the
  // test of the code, the next statement, ends the run.
  {
    Wizard w;
    w.answer("2");
    w.fh.keyboard.feed({key_char('4'), key_char(13), Key{0, 0, Key::Special::kCtrlBreak, false}});
    w.press_any_key();
    EXPECT_EQ(w.run(), 130);
    EXPECT_EQ(w.screen(), lines({kNames, kDigits, "", question(1) + "4", kRupture, kKeyWait}));
    EXPECT_TRUE(w.no_channel_open());
  }
  // A break recorded while the program is written (at the first block's
  // write) is taken at the next printed line: the file is closed holding
  // every line written so far, the last one complete.
  {
    Wizard w;
    w.watched.at_first_write = [&w] { record_break_key(w.rt.brk); };
    w.typical(3, {0, 4, 1, 6}, "feu");
    w.press_any_key();
    EXPECT_EQ(w.run(), 130);
    const std::string full = palette_bytes(3, std::vector<std::int16_t>{0, 4, 1, 6});
    const std::string got = w.files.contents("/WORK/FEU.BAS");
    EXPECT_GT(got.size(), 512u);
    EXPECT_LT(got.size(), full.size());
    EXPECT_EQ(got, full.substr(0, got.size()));
    EXPECT_EQ(got.substr(got.size() - 2), "\r\n") << "the last line is complete";
    EXPECT_EQ(full.find("\r\n", 511) + 2, got.size()) << "the line holding byte 513 is the last";
    const int r = w.row_of(kWriting);
    EXPECT_EQ(w.fh.display.row_text(r + 1), kRupture);
    EXPECT_EQ(w.fh.display.row_text(r + 2), kKeyWait);
    EXPECT_EQ(w.row_of(kSaved), 0);
    EXPECT_TRUE(w.no_channel_open());
  }
}

}  // namespace
}  // namespace teinvox::testing
