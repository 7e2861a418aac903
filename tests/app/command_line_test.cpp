/*
 * Runs tables of argument lists through parse_command_line and compares the CommandLine that comes
 * back, or its error text, with what each row expects. The lists leave out the program name, so an
 * empty list is a valid line and selects the wizard. Accepted rows check the kind of command
 * together with the fields that belong to it, and refused rows check kUsageError and the whole
 * message. The wizard's preview choice takes a second step, since preview_wanted joins the parsed
 * line with an environment value passed in as text. The last test measures the help text itself.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace teinvox {
namespace {

CommandLine parse(std::vector<std::string> args) { return parse_command_line(args); }

// An option may follow the colours: JAUNE, Rouge and noir ahead of -ofeu.bas still give 4, 1, 6.
// After -- the rest of the line is operands.
TEST(CommandLine, AcceptedLines) {
  // Rows for help, version and the wizard expect an empty output and no colours, so a value that
  // leaks into those kinds fails the row.
  struct Case {
    std::vector<std::string> args;
    CommandKind kind;
    // Compared byte for byte after conversion: d\xC3\xA9grad\xC3\xA9 is 9 bytes on the command
    // line and 7 here.
    std::string output;
    // Codes in the order of the operands, with rouge 1, bleu 2, vert 3, jaune 4, blanc 5, noir 6
    // and violet 7; digits and names mix freely, as violet 3 BlAnC 2 gives 7, 3, 5, 2.
    std::vector<std::int16_t> colours;
  } cases[] = {
      {{}, CommandKind::kWizard, "", {}},
      {{"-h"}, CommandKind::kHelp, "", {}},
      {{"--help"}, CommandKind::kHelp, "", {}},
      {{"--he"}, CommandKind::kHelp, "", {}},  // a long option's unique prefix
      {{"-hx"}, CommandKind::kHelp, "", {}},   // -h comes first and is taken
      {{"new", "-h"}, CommandKind::kHelp, "", {}},
      {{"-V"}, CommandKind::kVersion, "", {}},
      {{"--version", "new"}, CommandKind::kVersion, "", {}},
      {{"new", "-o", "feu", "4", "1", "6"}, CommandKind::kNew, "feu", {4, 1, 6}},
      {{"new", "JAUNE", "Rouge", "noir", "-ofeu.bas"}, CommandKind::kNew, "feu.bas", {4, 1, 6}},
      {{"new", "--output=a:x", "violet", "3", "BlAnC", "2"}, CommandKind::kNew, "a:x", {7, 3, 5, 2}},
      {{"new", "--output", "cons:", "--", "1", "7"}, CommandKind::kNew, "cons:", {1, 7}},
      // The English names, in any case, stand for the same codes.
      {{"new", "-o", "x", "red", "BLUE", "Green", "yellow", "white", "black", "Violet"},
       CommandKind::kNew, "x", {1, 2, 3, 4, 5, 6, 7}},
      // The name becomes the code page 850 bytes a typed answer would be.
      {{"new", "-o", "d\xC3\xA9grad\xC3\xA9", "1", "2"}, CommandKind::kNew, "d\x82grad\x82", {1, 2}},
      {{"new", "-o", "", "1", "2"}, CommandKind::kNew, "", {1, 2}},  // for the file services to refuse
      // Converted as the typed answer is: blanks around it dropped, a quoted
      // name taken whole.
      {{"new", "-o", "  feu  ", "1", "2"}, CommandKind::kNew, "feu", {1, 2}},
      {{"new", "-o", "\"mon feu, 2\" ", "1", "2"}, CommandKind::kNew, "mon feu, 2", {1, 2}},
      {{"new", "-o", "\"feu", "1", "2"}, CommandKind::kNew, "feu", {1, 2}},
      {{"show", "--help"}, CommandKind::kHelp, "", {}},
  };
  for (const Case& c : cases) {
    const CommandLine got = parse(c.args);
    // Brackets keep the borders between arguments visible in a failure message: the row with an
    // empty name prints [new][-o][][1][2].
    std::string what;
    for (const std::string& a : c.args) what += "[" + a + "]";
    EXPECT_EQ(got.kind, c.kind) << what << ": " << got.error;
    EXPECT_EQ(got.output, c.output) << what;
    EXPECT_EQ(got.colours, c.colours) << what;
  }
}

TEST(CommandLine, ShowAndExportHandTheirOperandsOn) {
  // The operands' count and the export format are the command's to check.
  struct Case {
    std::vector<std::string> args;
    std::string command;
    // The command's name and the -- are gone from this list, while a name with a leading dash
    // survives after --: export -- -odd.bas x.hex leaves -odd.bas and x.hex.
    std::vector<std::string> operands;
  } cases[] = {
      {{"show", "FEU.BAS"}, "show", {"FEU.BAS"}},
      {{"show"}, "show", {}},
      {{"export", "FEU.BAS", "feu.png", "extra"}, "export", {"FEU.BAS", "feu.png", "extra"}},
      {{"export", "--", "-odd.bas", "x.hex"}, "export", {"-odd.bas", "x.hex"}},
  };
  for (const Case& c : cases) {
    const CommandLine got = parse(c.args);
    EXPECT_EQ(got.kind, CommandKind::kPalette) << c.args.size() << ": " << got.error;
    EXPECT_EQ(got.command, c.command);
    EXPECT_EQ(got.operands, c.operands);
  }
  EXPECT_EQ(parse({"export", "--png", "a", "b"}).error, "export: unrecognized option '--png'");
}

TEST(CommandLine, ShowAndExportOptions) {
  struct Case {
    std::vector<std::string> args;
    PaletteOptions options;
  };
  // Starts from a default PaletteOptions and changes one field, so each row also states that the
  // other compared fields keep their defaults. A row with {} expects no change at all, which is
  // how --color=auto is pinned as the default.
  auto with = [](auto change) {
    PaletteOptions o;
    change(o);
    return o;
  };
  const std::vector<Case> cases{
      {{"show", "F"}, {}},
      {{"show", "--color=always", "F"}, with([](PaletteOptions& o) { o.colour = ColourChoice::always; })},
      {{"show", "F", "--color", "never"}, with([](PaletteOptions& o) { o.colour = ColourChoice::never; })},
      {{"show", "--color=auto", "F"}, {}},
      {{"show", "--depth=256", "F"}, with([](PaletteOptions& o) { o.depth = ColourDepth::xterm_256; })},
      {{"show", "--depth=24bit", "F"}, with([](PaletteOptions& o) { o.depth = ColourDepth::truecolor; })},
      {{"show", "--view=strip", "F"}, with([](PaletteOptions& o) { o.view = ShowView::strip; })},
      {{"show", "--view=values", "F"}, with([](PaletteOptions& o) { o.view = ShowView::values; })},
      {{"show", "--json", "F"}, with([](PaletteOptions& o) { o.json = true; })},
      {{"export", "F", "-", "--format=gpl"}, with([](PaletteOptions& o) { o.format = ExportFormat::gpl; })},
      {{"export", "--swatch=32", "F", "o.png"}, with([](PaletteOptions& o) { o.swatch = 32; })},
      {{"export", "--swatch=1", "F", "o.png"}, with([](PaletteOptions& o) { o.swatch = 1; })},
  };
  for (const Case& c : cases) {
    const CommandLine got = parse(c.args);
    // The palette fields mean nothing for another kind, so the test stops here instead of adding
    // six more failures. Every row has at least two arguments, which args[1] in the messages
    // relies on.
    ASSERT_EQ(got.kind, CommandKind::kPalette) << c.args[1] << ": " << got.error;
    EXPECT_EQ(got.palette.colour, c.options.colour) << c.args[1];
    EXPECT_EQ(got.palette.depth, c.options.depth) << c.args[1];
    EXPECT_EQ(got.palette.view, c.options.view) << c.args[1];
    EXPECT_EQ(got.palette.json, c.options.json) << c.args[1];
    EXPECT_EQ(got.palette.format, c.options.format) << c.args[1];
    EXPECT_EQ(got.palette.swatch, c.options.swatch) << c.args[1];
  }
  struct Refused {
    std::vector<std::string> args;
    std::string error;
  };
  // An option that needs a value takes the next word whatever it is, so show --color F complains
  // about the value F. Options are known per command: show refuses --format and export refuses
  // --json, and an unknown option is quoted as typed, value included.
  const std::vector<Refused> refused{
      {{"show", "--color=yes", "F"}, "show: invalid value 'yes' for --color (use auto, always or never)"},
      {{"show", "--color", "F"}, "show: invalid value 'F' for --color (use auto, always or never)"},
      {{"show", "F", "--color"}, "show: option '--color' requires an argument"},
      {{"show", "--depth=16", "F"}, "show: invalid value '16' for --depth (use 24bit or 256)"},
      {{"show", "--view=list", "F"}, "show: invalid value 'list' for --view (use grid, strip or values)"},
      {{"show", "--json=1", "F"}, "show: option '--json' doesn't allow an argument"},
      {{"show", "--format=gpl", "F"}, "show: unrecognized option '--format=gpl'"},
      {{"export", "--json", "F", "o"}, "export: unrecognized option '--json'"},
      {{"export", "--swatch=16", "F", "o.png"}, "export: invalid value '16' for --swatch (use 1, 8 or 32)"},
      {{"export", "--format=bmp", "F", "-"},
       "export: invalid value 'bmp' for --format (use png, gpl, pal, hex, act, ase, txt, css, json or ggr)"},
  };
  for (const Refused& r : refused) {
    const CommandLine got = parse(r.args);
    EXPECT_EQ(got.kind, CommandKind::kUsageError) << r.error;
    EXPECT_EQ(got.error, r.error);
  }
}

TEST(CommandLine, ColourCountsAtTheLimits) {
  for (int n : {2, 254}) {
    std::vector<std::string> args = {"new", "-o", "x"};
    // i % 7 + 1 runs from 1 to 7 and starts over, so from the eighth colour on the codes repeat,
    // and each repeat still counts.
    for (int i = 0; i < n; ++i) args.push_back(std::to_string(i % 7 + 1));
    const CommandLine got = parse(args);
    EXPECT_EQ(got.kind, CommandKind::kNew) << n << ": " << got.error;
    EXPECT_EQ(got.colours.size(), static_cast<std::size_t>(n));
  }
  std::vector<std::string> args = {"new", "-o", "x"};
  for (int i = 0; i < 255; ++i) args.push_back("rouge");
  EXPECT_EQ(parse(args).error, "new: 255 colours given; a palette takes 2 to 254");
}

// A line with several mistakes gets one message. In a cluster the first bad letter is named: -xh
// gives x, and the h behind it is not reached. A missing -o comes before the number of colours, so
// new alone asks for the name, not for colours.
TEST(CommandLine, RefusedLinesSayWhatIsWrong) {
  struct Case {
    // Colours are matched as whole words: 01 is not taken as 1, nor rouges as rouge. A leading
    // dash makes an option of a digit, so -1 is refused as the letter 1.
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--colour"}, "unrecognized option '--colour'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-xh"}, "invalid option -- 'x'"},
      {{"feu"}, "unknown command 'feu'"},
      {{"NEW", "-o", "a", "1", "2"}, "unknown command 'NEW'"},
      {{"new"}, "new: missing -o NAME (the file to write)"},
      {{"new", "1", "2"}, "new: missing -o NAME (the file to write)"},
      {{"new", "1", "2", "-o"}, "new: option requires an argument -- 'o'"},
      {{"new", "1", "2", "--output"}, "new: option '--output' requires an argument"},
      {{"new", "--output=a", "-qz", "1", "2"}, "new: invalid option -- 'q'"},
      {{"new", "-o", "a", "-o", "b", "1", "2"}, "new: option -o given more than once"},
      {{"new", "-q", "-o", "a", "1", "2"}, "new: invalid option -- 'q'"},
      {{"new", "-o", "a", "-1", "2"}, "new: invalid option -- '1'"},
      {{"new", "--force", "-o", "a", "1", "2"}, "new: unrecognized option '--force'"},
      {{"new", "-o", "a"}, "new: 0 colours given; a palette takes 2 to 254"},
      {{"new", "-o", "a", "rouge"}, "new: 1 colour given; a palette takes 2 to 254"},
      {{"new", "-o", "a", "rouge", "orange"},
       "new: 'orange' is not a colour (rouge, bleu, vert, jaune, blanc, noir, violet or 1..7)"},
      {{"new", "-o", "a", "1", "8"}, "new: '8' is not a colour (rouge, bleu, vert, jaune, blanc, noir, violet or 1..7)"},
      {{"new", "-o", "a", "1", "01"}, "new: '01' is not a colour (rouge, bleu, vert, jaune, blanc, noir, violet or 1..7)"},
      {{"new", "-o", "a", "1", "rouges"},
       "new: 'rouges' is not a colour (rouge, bleu, vert, jaune, blanc, noir, violet or 1..7)"},
      {{"new", "-o", "a", "1", "reds"},
       "new: 'reds' is not a colour (rouge, bleu, vert, jaune, blanc, noir, violet or 1..7)"},
      {{"new", "-o", "a", "1", "purple"},
       "new: 'purple' is not a colour (rouge, bleu, vert, jaune, blanc, noir, violet or 1..7)"},
      {{"new", "-o", "\xE2\x82\xAC", "1", "2"}, "new: the name '\xE2\x82\xAC' holds a character that code page 850 lacks"},
      // The dialogue would ask again: the answer goes on after its value.
      {{"new", "-o", "feu,bleu", "1", "2"}, "new: the name 'feu,bleu' is more than one answer (quote it whole)"},
      {{"new", "-o", "\"feu\"x", "1", "2"}, "new: the name '\"feu\"x' is more than one answer (quote it whole)"},
  };
  for (const Case& c : cases) {
    const CommandLine got = parse(c.args);
    std::string what;
    for (const std::string& a : c.args) what += "[" + a + "]";
    EXPECT_EQ(got.kind, CommandKind::kUsageError) << what;
    EXPECT_EQ(got.error, c.error) << what;
  }
}

// --preview is the wizard's option; given, it wins over TEINVOX_PREVIEW.
TEST(CommandLine, PreviewOfTheWizard) {
  struct Case {
    std::vector<std::string> args;
    // Stands for the value of TEINVOX_PREVIEW and goes to preview_wanted as an argument, so the
    // test does not depend on the environment it runs in. An empty or unknown value such as
    // sometimes counts as auto, while an unknown value given to --preview is refused below.
    std::string env;
    bool wanted;
  } cases[] = {
      {{}, "", true},
      {{}, "auto", true},
      {{}, "never", false},
      {{}, "sometimes", true},
      {{"--preview=never"}, "", false},
      {{"--preview", "never"}, "auto", false},
      {{"--prev=never"}, "", false},
      {{"--preview=auto"}, "never", true},
      {{"--preview=never", "--preview=auto"}, "", true},  // the last one counts
  };
  for (const Case& c : cases) {
    const CommandLine got = parse(c.args);
    std::string what;
    for (const std::string& a : c.args) what += "[" + a + "]";
    ASSERT_EQ(got.kind, CommandKind::kWizard) << what << ": " << got.error;
    EXPECT_EQ(preview_wanted(got, c.env), c.wanted) << what << " with TEINVOX_PREVIEW=" << c.env;
  }
  // The place of the option decides the message: ahead of the command it is read and then refused
  // by naming the command, behind new it is simply unknown to new. An empty value after = is a
  // wrong value, no value at all is a missing argument.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"--preview=always"}, "invalid argument 'always' for '--preview' (auto or never)"},
      {{"--preview="}, "invalid argument '' for '--preview' (auto or never)"},
      {{"--preview"}, "option '--preview' requires an argument"},
      {{"--preview=never", "show", "FEU.BAS"}, "option '--preview' is the wizard's: not for 'show'"},
      {{"--preview=auto", "new", "-o", "a", "1", "2"}, "option '--preview' is the wizard's: not for 'new'"},
      {{"new", "--preview=never", "-o", "a", "1", "2"}, "new: unrecognized option '--preview=never'"},
  };
  for (const auto& c : refused) {
    const CommandLine got = parse(c.args);
    EXPECT_EQ(got.kind, CommandKind::kUsageError) << c.error;
    EXPECT_EQ(got.error, c.error);
  }
}

TEST(CommandLine, HelpFitsEightyColumnsAndNamesEveryCommandAndOption) {
  const std::string_view help = usage_text();
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    // Must stop the test: npos + 1 wraps to 0, and the loop would begin again at the first line
    // without end.
    ASSERT_NE(end, std::string_view::npos) << "the help ends without a line end";
    // The length leaves out the line end and counts bytes; 79 keeps the last of the 80 columns
    // free.
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
  for (std::string_view word : {"new -o NAME COLOUR...", "show FILE", "export FILE OUT", "--output", "--help",
                                "--version", "--preview=WHEN", "auto", "never", "130", "COLORTERM", "NO_COLOR", "NO87",
                                "TEINVOX_PREVIEW", "man teinvox"})
    EXPECT_NE(help.find(word), std::string_view::npos) << word;
}

}  // namespace
}  // namespace teinvox
