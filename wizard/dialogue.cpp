/*
 * Asks on the screen for a colour count, the colours and a file name, then writes the generated
 * program to that file. run_wizard drives the dialogue from top to bottom, with begin_statement
 * setting the current place in the console's Runtime as it goes. The count comes first because it
 * sizes the colour list, and the list is filled before write_palette_file hands both to the
 * generator. The count and the colours are asked again until they are in range, while the name is
 * taken as typed apart from its suffix.
 */
#include "wizard/dialogue.h"

#include <cmath>
#include <string>
#include <vector>

#include "console/console.h"
#include "files/channel.h"
#include "runtime/break_keys.h"
#include "runtime/checked16.h"
#include "runtime/run_state.h"
#include "palette/colour_codes.h"
#include "palette/palette_generator.h"

namespace teinvox {
namespace {

// The channels of the dialogue: the screen, and the generated file.
constexpr std::int16_t kScreen = 0;
constexpr std::int16_t kSourceFile = 1;
// The colours of the opening screen.
constexpr std::int16_t kGreenText = 2;
constexpr std::int16_t kGreyText = 7;
// The column a centred text is centred on.
constexpr std::int16_t kCentreColumn = 40;
// Sizes both the text array and the loop that prints it. The places leave room for 25 lines: line
// index 24 would take 0x00F8, and the next would collide with kAskCount.
constexpr int kIntroLines = 11;

// The dialogue's texts, code page 850.
struct Texts {
  std::string_view title = "***//Chromalvenstrix\\\\***";
  std::string_view credit = "Par Brenvaldorium";
  // Some literals are split after an accented letter because a hex escape takes in every hex digit
  // that follows: unsplit, \x82 and the "a" of "ation" would be read as one number.
  std::string_view intro[kIntroLines] = {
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
      "",
  };
  std::string_view ask_count = "Combien de couleurs dans votre palette ? ";
  // The limits are spelled out here, so this text has to change along with kMinColourCount and
  // kMaxColourCount.
  std::string_view count_range = "entre 2 et 254 couleurs";
  std::string_view colour_label = "couleur n\xF8";
  std::string_view ask_name = "Source dans laquelle sera sauv\x82" "e votre palette ? ";
  std::string_view suffix = ".bas";
  std::string_view writing = "cr\x82" "ation de la source...";
  std::string_view saved = "votre source a \x82t\x82 enregistr\x82" "e dans ";
};
constexpr Texts kTexts{};

// Places of the statements in program order. A failure's offset lies just
// behind its statement's place, so the report tells which statement failed.
// The intro lines take kIntro + kStatementSize * i; print_centred stands
// after the main program.
enum Place : std::uint16_t {
  kClear = 0x0010,
  kTitle = 0x0018,
  kGreen = 0x0020,
  kCredit = 0x0028,
  kGrey = 0x0030,
  kIntro = 0x0038,  // .. 0x0088
  kAskCount = 0x0100,  // line 1
  kCountTest = 0x0108,
  kCountRange = 0x0110,
  kTableClear = 0x0118,
  kTableNames = 0x0120,
  kTableDigits = 0x0128,
  kTableGap = 0x0130,
  kCreateList = 0x0138,
  kColourLoop = 0x0140,
  kColourLabel = 0x0148,
  kColourNumber = 0x0150,
  kColourAsk = 0x0158,
  kColourTest = 0x0160,
  kColourNext = 0x0168,
  kNameGap = 0x0170,
  kAskName = 0x0178,
  kSuffixTest = 0x0180,
  kSuffixAdd = 0x0188,
  kWriting = 0x0190,
  kOpen = 0x0198,
  kGenerate = 0x01A0,
  kProgramLine = 0x01A8,
  kClose = 0x01B0,
  kSavedGap = 0x01B8,
  kSaved = 0x01C0,
  kSavedName = 0x01C8,
  kEnd = 0x01D0,
  kCentredColumn = 0x0200,
  kCentredLocate = 0x0208,
  kCentredPrint = 0x0210,
};
// The distance between the places of two statements.
constexpr int kStatementSize = 8;

void print_line(Console& con, std::uint16_t place, std::string_view text) {
  begin_statement(con.rt, place);
  print_item(con, kScreen, text, true);
}

// The length test must come first: for a shorter name the subtraction would wrap around and substr
// would throw. The comparison is case-sensitive, so "A.BAS" does not count as having the suffix.
bool ends_in_suffix(std::string_view name) {
  return name.size() >= kTexts.suffix.size() && name.substr(name.size() - kTexts.suffix.size()) == kTexts.suffix;
}

}  // namespace

// run_wizard makes the same test and append inline, to give each its own place, so a change to the
// naming rule belongs in both. An empty answer becomes ".bas".
std::string source_file_name(std::string_view answer) {
  std::string name(answer);
  if (!ends_in_suffix(name)) name.append(kTexts.suffix);
  return name;
}

void write_palette_file(Console& con, FileServices& fs, std::string_view name, std::int16_t count,
                        std::span<const std::int16_t> colour_list) {
  Runtime& rt = con.rt;
  begin_statement(rt, kOpen);
  open_for_output(fs, name, kSourceFile);

  begin_statement(rt, kGenerate);
  // The sink keeps only the address of this temporary printer, which lives until the end of the
  // full statement and so outlasts the call.
  write_palette_program(count, colour_list, ChannelLinePrinter{con, kSourceFile, kProgramLine});

  begin_statement(rt, kClose);
  close_channel(fs, kSourceFile);
}

void describe_wizard_module(Runtime& rt) {
  rt.module.lines = {LinePair{kAskCount, 1}};
  rt.module.statement_break_check = true;
}

void print_centred(Console& con, std::string_view text, std::int16_t row) {
  Runtime& rt = con.rt;
  begin_statement(rt, kCentredColumn);
  // 40 - floor(length / 2 + 1), the division being real.
  const double half = static_cast<double>(text.size()) / 2.0 + 1.0;
  // The 25 characters of the title give 13.5, floored to 13, so column 27. The column stays at 1
  // or above for texts of up to 77 characters.
  const std::int16_t column = sub16(rt, kCentreColumn, to_int16(rt, std::floor(half)));
  begin_statement(rt, kCentredLocate);
  locate(con, row, column);
  begin_statement(rt, kCentredPrint);
  print_item(con, kScreen, text, true);
}

void run_wizard(Console& con, FileServices& fs) {
  Runtime& rt = con.rt;

  begin_statement(rt, kClear);
  clear_screen(con);
  begin_statement(rt, kTitle);
  print_centred(con, kTexts.title, 1);
  begin_statement(rt, kGreen);
  set_colour(con, kGreenText);
  begin_statement(rt, kCredit);
  print_centred(con, kTexts.credit, 2);
  begin_statement(rt, kGrey);
  set_colour(con, kGreyText);
  for (int i = 0; i < kIntroLines; ++i)
    print_line(con, static_cast<std::uint16_t>(kIntro + kStatementSize * i), kTexts.intro[i]);

  std::int16_t count = 0;
  for (;;) {
    begin_statement(rt, kAskCount);
    read_input(con, kTexts.ask_count, kNoQuestionMark, count);
    begin_statement(rt, kCountTest);
    // The generator throws on a count outside these limits, so nothing further runs until the
    // answer passes.
    if (count >= kMinColourCount && count <= kMaxColourCount) break;
    print_line(con, kCountRange, kTexts.count_range);
  }

  begin_statement(rt, kTableClear);
  clear_screen(con);
  print_line(con, kTableNames, colour_names_line());
  print_line(con, kTableDigits, colour_digits_line());
  print_line(con, kTableGap, "");

  begin_statement(rt, kCreateList);
  // Colours are indexed from 1 and entry 0 stays unused, so a count of 3 needs 4 entries. The
  // generator rejects a shorter list.
  std::vector<std::int16_t> colours(static_cast<std::size_t>(add16(rt, count, 1)), 0);
  show_palette(con, count, colours, 0);  // the palette beside the screen, where it is shown

  begin_statement(rt, kColourLoop);
  const std::int16_t last = count;  // the bound is taken once
  for (std::int16_t k = 1; k <= last; k = add16(rt, k, 1)) {
    // An answer out of range repeats the question without a message. It is stored in the list at
    // once, but the next answer overwrites it before the palette is shown.
    do {
      begin_statement(rt, kColourLabel);
      print_item(con, kScreen, kTexts.colour_label, false);
      begin_statement(rt, kColourNumber);
      print_item(con, kScreen, k, false);
      begin_statement(rt, kColourAsk);
      read_input(con, "", 0, colours[static_cast<std::size_t>(k)]);
      begin_statement(rt, kColourTest);
    } while (colours[static_cast<std::size_t>(k)] < kFirstColourCode ||
             colours[static_cast<std::size_t>(k)] > kLastColourCode);
    show_palette(con, count, colours, k);
    // Set before the loop header's add16 runs, so that a failure there falls under this place and
    // not under the colour test.
    begin_statement(rt, kColourNext);
  }

  print_line(con, kNameGap, "");
  std::string name;
  begin_statement(rt, kAskName);
  read_input(con, kTexts.ask_name, kNoQuestionMark, name);
  begin_statement(rt, kSuffixTest);
  if (!ends_in_suffix(name)) {
    begin_statement(rt, kSuffixAdd);
    name.append(kTexts.suffix);
  }
  print_line(con, kWriting, kTexts.writing);

  write_palette_file(con, fs, name, count, colours);

  // Reached only if opening, writing and closing succeeded, since a file failure ends the run
  // inside write_palette_file.
  print_line(con, kSavedGap, "");
  begin_statement(rt, kSaved);
  print_item(con, kScreen, kTexts.saved, false);
  begin_statement(rt, kSavedName);
  print_item(con, kScreen, std::string_view(name), true);

  // The run's boundary ends the program once this returns.
  begin_statement(rt, kEnd);
}

}  // namespace teinvox
