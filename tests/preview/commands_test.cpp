/*
 * Runs the show and export commands inside the test process, with string streams in place of
 * standard output and standard error, and checks exit codes, messages and the files written. The
 * fixture puts one generated program, FEU.BAS, into a fresh temporary directory and builds a
 * Palette from the same codes, so the expected text comes from that model and not from parsing the
 * file. Tests that need more settings than run() takes fill in their own CommandIo over the same
 * two streams. Exported files are read back by line splitting, sscanf or libpng. A few tests
 * change state of the whole process, such as the current directory or the file size limit, and put
 * it back themselves.
 */
#include "preview/commands.h"

#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "preview/palette_view.h"
#include "support/child_exit.h"
#include "support/palette_bytes.h"
#include "palette/palette_model.h"

namespace teinvox {
namespace {

namespace fs = std::filesystem;

// A leading 0 and then three codes, so the vector is one longer than the count 3 passed beside it.
// The literal colours expected below, such as fffb00 for entry 1, depend on these codes.
const std::vector<std::int16_t> feu{0, 4, 1, 6};

// Binary mode keeps every byte, '\r' included. A file that cannot be opened gives an empty string,
// so a missing export shows up as a failed comparison.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// getline drops the end character and adds no empty line after a final one: "a\nb\n" and "a\nb"
// both give two lines. A '\r' before the '\n' stays in the line, which the CRLF checks rely on.
std::vector<std::string> lines_of(const std::string& text, char end = '\n') {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, end);) lines.push_back(line);
  return lines;
}

// Sorted because a directory is listed in no fixed order. Dot files are listed too, so a leftover
// temporary file of any name breaks a comparison with the expected names.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own object and so its own directory and empty streams; nothing carries over
// from one test to the next except state of the process itself.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/teinvox-commands-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
    // The stream is a temporary, closed at the end of this statement, so the whole program is on
    // disk before a command reads it.
    std::ofstream(dir / "FEU.BAS", std::ios::binary) << testing::palette_bytes(3, feu);
    feu_path = (dir / "FEU.BAS").string();
  }
  // Gives the owner full rights on the directory again before deleting it, since entries can only
  // be removed from a writable directory. The error_code forms keep a failed cleanup from
  // throwing.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

  // Takes the command name first and its operands after it: {"show", feu_path} runs "show" with
  // one operand. The defaults stand for a pipe with neither variable set. The views must outlive
  // the call, which strings made in the call's own argument list do.
  int run(std::vector<std::string_view> args, bool terminal = false,
          std::string_view colorterm = "", std::string_view no_color = "") {
    // Both streams are emptied first, so after a call they hold the output of that run alone. A
    // check on an earlier run has to come before the next call.
    out.str(""), err.str("");
    CommandIo io{files, out, err, terminal, colorterm, no_color};
    return run_palette_command(args.at(0), std::span(args).subspan(1), io);
  }

  PosixPaletteFiles files;
  fs::path dir;
  std::string feu_path;
  std::ostringstream out, err;
  // Built from the same count and codes as FEU.BAS, so whatever a command reads from the file can
  // be compared with it.
  const Palette palette = palette_model(3, feu);
};

TEST_F(Commands, ShowPicksItsFormFromTheTerminalAndTheEnvironment) {
  struct Case {
    bool terminal;
    std::string_view colorterm, no_color;
    std::string expected;
  };
  const std::string listing = palette_listing(palette);
  const std::string truecolor = palette_grid(palette, ColourDepth::truecolor);
  const std::string xterm = palette_grid(palette, ColourDepth::xterm_256);
  // Being a pipe or having a non-empty NO_COLOR gives the listing, and the value "0" counts as
  // set. On a terminal only "truecolor" and "24bit" give 24-bit colour; another value such as
  // "yes" falls back to the 256 colours.
  const std::vector<Case> cases{
      {false, "truecolor", "", listing},  {true, "truecolor", "", truecolor},
      {true, "24bit", "", truecolor},     {true, "", "", xterm},
      {true, "yes", "", xterm},           {true, "truecolor", "1", listing},
      {true, "", "0", listing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run({"show", feu_path}, c.terminal, c.colorterm, c.no_color), kExitDone);
    EXPECT_EQ(out.str(), c.expected) << "terminal " << c.terminal << ", COLORTERM=" << c.colorterm
                                     << ", NO_COLOR=" << c.no_color;
    EXPECT_EQ(err.str(), "");
  }
}

TEST_F(Commands, ColourAndDepthAsTheOptionsAndTheEnvironmentSay) {
  struct Case {
    const char* what;
    bool terminal;
    std::string_view term, no_color, force_color, clicolor_force;
    ColourChoice choice;
    bool coloured;
  };
  using C = ColourChoice;
  // The rows fix an order of precedence. The option beats the environment; FORCE_COLOR then beats
  // NO_COLOR and a dumb terminal, with "0" turning colour off; NO_COLOR and "dumb" turn it off on
  // a terminal. CLICOLOR_FORCE turns it on for a pipe unless it is "0".
  const std::vector<Case> cases{
      {"a terminal", true, "xterm", "", "", "", C::automatic, true},
      {"a pipe", false, "xterm", "", "", "", C::automatic, false},
      {"a dumb terminal", true, "dumb", "", "", "", C::automatic, false},
      {"NO_COLOR", true, "xterm", "1", "", "", C::automatic, false},
      {"FORCE_COLOR on a pipe", false, "", "", "1", "", C::automatic, true},
      {"FORCE_COLOR over NO_COLOR and dumb", true, "dumb", "1", "3", "", C::automatic, true},
      {"FORCE_COLOR=0", false, "", "", "0", "", C::automatic, false},
      {"CLICOLOR_FORCE on a pipe", false, "", "", "", "1", C::automatic, true},
      {"CLICOLOR_FORCE=0", false, "", "", "", "0", C::automatic, false},
      {"--color=always on a pipe", false, "dumb", "1", "", "", C::always, true},
      {"--color=never on a terminal", true, "xterm", "", "", "", C::never, false},
      {"--color=never over FORCE_COLOR", false, "", "", "1", "1", C::never, false},
  };
  const std::string listing = palette_listing(palette);
  for (const Case& c : cases) {
    out.str(""), err.str("");
    // COLORTERM stays at truecolor in every row, so a row differs only in whether there is colour,
    // not in its depth.
    CommandIo io{files, out, err, c.terminal, "truecolor", c.no_color};
    io.term = c.term, io.force_color = c.force_color, io.clicolor_force = c.clicolor_force;
    io.options.colour = c.choice;
    EXPECT_EQ(colour_wanted(io), c.coloured) << c.what;
    const std::vector<std::string_view> operands{feu_path};
    EXPECT_EQ(run_palette_command("show", operands, io), kExitDone) << c.what;
    // Compares two truths: the output equals the plain listing exactly when no colour was
    // expected. This ties colour_wanted to what the command really prints.
    EXPECT_EQ(out.str() == listing, !c.coloured) << c.what;
  }

  struct DepthCase {
    std::string_view colorterm;
    std::optional<ColourDepth> asked;
    ColourDepth depth;
  };
  // A depth that was asked for wins over COLORTERM both ways, down to 256 colours on a truecolor
  // terminal and up to truecolor where the variable is empty.
  const std::vector<DepthCase> depths{
      {"truecolor", std::nullopt, ColourDepth::truecolor},
      {"24bit", std::nullopt, ColourDepth::truecolor},
      {"", std::nullopt, ColourDepth::xterm_256},
      {"truecolor", ColourDepth::xterm_256, ColourDepth::xterm_256},
      {"", ColourDepth::truecolor, ColourDepth::truecolor},
  };
  for (const DepthCase& d : depths) {
    CommandIo io{files, out, err, true, d.colorterm, ""};
    io.options.depth = d.asked;
    EXPECT_EQ(colour_depth(io), d.depth) << d.colorterm;
  }
}

TEST_F(Commands, ShowViewsFittedToTheWidth) {
  struct Case {
    ShowView view;
    int columns;
    bool utf8;
    std::string expected;
  };
  // Matches the empty COLORTERM given to each CommandIo below; with "truecolor" there, the
  // expected strings would need the other depth.
  const ColourDepth d = ColourDepth::xterm_256;
  const std::vector<Case> cases{
      {ShowView::grid, 0, true, palette_grid(palette, d)},  // no width known: 80 columns
      {ShowView::grid, 80, true, palette_grid_fitted(palette, d, 80)},
      {ShowView::grid, 45, true, palette_grid_fitted(palette, d, 45)},
      {ShowView::strip, 0, true, palette_strip(palette, d, 80, true)},
      {ShowView::strip, 60, false, palette_strip(palette, d, 60, false)},
      {ShowView::values, 60, true, palette_values(palette, d)},
  };
  for (const Case& c : cases) {
    out.str(""), err.str("");
    CommandIo io{files, out, err, true, "", ""};
    // These fields have no parameter in run(), which is why the test builds its own CommandIo.
    io.columns = c.columns, io.utf8 = c.utf8, io.options.view = c.view;
    const std::vector<std::string_view> operands{feu_path};
    EXPECT_EQ(run_palette_command("show", operands, io), kExitDone);
    EXPECT_EQ(out.str(), c.expected) << static_cast<int>(c.view) << " at " << c.columns;
    // Without colour every view is the plain listing.
    out.str("");
    // The same io goes on with its view, width and UTF-8 setting, so only the colour choice
    // differs from the run before. That shows the listing depends on none of the three.
    io.options.colour = ColourChoice::never;
    EXPECT_EQ(run_palette_command("show", operands, io), kExitDone);
    EXPECT_EQ(out.str(), palette_listing(palette));
  }
}

TEST_F(Commands, JsonListingOfTheEntries) {
  out.str(""), err.str("");
  // Whatever the colour: the listing is for programs.
  CommandIo io{files, out, err, true, "truecolor", ""};
  io.options.json = true;
  const std::vector<std::string_view> operands{feu_path};
  ASSERT_EQ(run_palette_command("show", operands, io), kExitDone) << err.str();
  EXPECT_EQ(out.str(), palette_json(palette));
  const std::vector<std::string> lines = lines_of(out.str());
  ASSERT_EQ(lines.size(), 258u);
  EXPECT_EQ(lines[0], "[");
  EXPECT_EQ(lines[1], R"(  {"index": 0, "dac": [0, 0, 0], "rgb": [0, 0, 0], "hex": "#000000"},)");
  // A DAC level runs from 0 to 63 and is stretched over 0 to 255: 63 becomes 255 and 62 becomes
  // 251, where a plain multiplication by four would give 252 and 248.
  EXPECT_EQ(lines[2], R"(  {"index": 1, "dac": [63, 62, 0], "rgb": [255, 251, 0], "hex": "#fffb00"},)");
  // The last entry has no comma after its brace, as JSON requires.
  EXPECT_EQ(lines[256], R"(  {"index": 255, "dac": [63, 63, 63], "rgb": [255, 255, 255], "hex": "#ffffff"})");
  EXPECT_EQ(lines[257], "]");
}

TEST_F(Commands, FilesThatCannotBeShown) {
  std::ofstream(dir / "other.bas") << "10 PRINT \"BONJOUR\"\r\n";
  fs::create_directory(dir / "sub");
  // Far larger than any generated program: not read in whole.
  std::ofstream(dir / "huge.bas") << testing::palette_bytes(3, feu);
  // Growing the file appends zero bytes after a valid program, so the refusal comes from the size
  // and not from a bad first line.
  fs::resize_file(dir / "huge.bas", 17 * 1024 * 1024);
  struct Case {
    std::string file, message;
  };
  // Each message is what follows "teinvox: FILE: ". The DOS name tried is the last part of the
  // path in capitals with .BAS added if absent, so "no/such/dir/feu" reports FEU.BAS.
  const std::vector<Case> cases{
      {(dir / "missing.bas").string(), "No such file or directory (nor MISSING.BAS in any letter case)"},
      {(dir / "no/such/dir/feu").string(), "No such file or directory (nor FEU.BAS in any letter case)"},
      // No DOS name to look for: two dots in the name.
      {(dir / "feu.txt.bas").string(), "No such file or directory"},
      {(dir / "other.bas").string(), "not a palette program (line 1)"},
      {(dir / "sub").string(), "Is a directory"},
      {(dir / "huge.bas").string(), "File too large"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run({"show", c.file}), kExitFailed) << c.file;
    EXPECT_EQ(err.str(), "teinvox: " + c.file + ": " + c.message + "\n");
    EXPECT_EQ(out.str(), "");
    // export reads its input before it creates OUT, so the report is the same as for show, names
    // the input, and no out.hex appears.
    EXPECT_EQ(run({"export", c.file, (dir / "out.hex").string()}), kExitFailed) << c.file;
    EXPECT_EQ(err.str(), "teinvox: " + c.file + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(dir / "out.hex"));
  }
}

TEST_F(Commands, FileIsFoundAsTheWizardNamedIt) {
  const std::string listing = palette_listing(palette);
  const std::string d = dir.string();
  // The wizard's answer, in the forms a user types it: FEU.BAS is read.
  for (const std::string& typed : {d + "/feu", d + "/feu.bas", d + "/Feu.Bas", d + "/FEU", d + "/feu.BAS"}) {
    EXPECT_EQ(run({"show", typed}), kExitDone) << typed << ": " << err.str();
    EXPECT_EQ(out.str(), listing) << typed;
  }
  // The name as given wins when it exists, also over a DOS name that exists.
  std::ofstream(dir / "feu") << "not a program\n";
  // Now that a file "feu" exists it is read as it stands, and its bad first line is reported
  // without falling back to FEU.BAS.
  EXPECT_EQ(run({"show", d + "/feu"}), kExitFailed);
  EXPECT_EQ(err.str(), "teinvox: " + d + "/feu: not a palette program (line 1)\n");
  // Reports and the GIMP palette's name use the file that was read.
  std::ofstream(dir / "aube.BAS") << "10 CLS\n";
  EXPECT_EQ(run({"show", d + "/aube"}), kExitFailed);
  // The user typed "aube", but the message gives aube.BAS, the spelling found on disk.
  EXPECT_EQ(err.str(), "teinvox: " + d + "/aube.BAS: not a palette program (line 1)\n");
  ASSERT_EQ(run({"export", d + "/Feu.bas", d + "/x.gpl"}), kExitDone) << err.str();
  // The name is FEU, from the file that was read, and not Feu as typed.
  EXPECT_EQ(lines_of(slurp(dir / "x.gpl")).at(1), "Name: FEU");
  // An accented name: its code page 850 form, spelt in UTF-8 on disk.
  std::ofstream(dir / "D\xC3\xA9GRAD\xC3\xA9.BAS", std::ios::binary) << testing::palette_bytes(3, feu);
  // The accented letter is the same two bytes in both names; what differs is the case of the plain
  // letters and the absent .BAS.
  EXPECT_EQ(run({"show", d + "/d\xC3\xA9grad\xC3\xA9"}), kExitDone) << err.str();
  // A relative FILE is looked for in the current directory.
  const fs::path cwd = fs::current_path();
  // The current directory belongs to the whole process. Only EXPECT checks stand between here and
  // the line that restores it, because a failing ASSERT would return early and leave later tests
  // in a deleted directory.
  fs::current_path(dir);
  EXPECT_EQ(run({"show", "feu.bas"}), kExitDone) << err.str();
  EXPECT_EQ(run({"show", "nothing"}), kExitFailed);
  fs::current_path(cwd);
  // run() emptied the streams before the second command, so this is the report on "nothing" alone.
  EXPECT_EQ(err.str(), "teinvox: nothing: No such file or directory (nor NOTHING.BAS in any letter case)\n");
}

TEST_F(Commands, UsageErrors) {
  struct Case {
    std::vector<std::string_view> args;
    std::string first_line;
  };
  // The exit code is the usage one although these names are not the fixture's files: the command
  // line is judged before any file is opened. "png" has no dot and "dir/.png" has nothing before
  // it, so neither counts as having an extension.
  const std::vector<Case> cases{
      {{"shwo", "FEU.BAS"}, "teinvox: unknown command 'shwo'"},
      {{"show"}, "teinvox: show: missing FILE"},
      {{"show", "a", "b"}, "teinvox: show: extra argument 'b'"},
      {{"export"}, "teinvox: export: missing FILE and OUT"},
      {{"export", "FEU.BAS"}, "teinvox: export: missing OUT"},
      {{"export", "FEU.BAS", "a.png", "b"}, "teinvox: export: extra argument 'b'"},
      {{"export", "FEU.BAS", "feu.jpg"},
       "teinvox: export: unknown extension of 'feu.jpg' (use .png, .gpl, .pal, .hex, .act, .ase, .txt, .css, .json or .ggr)"},
      {{"export", "FEU.BAS", "png"},
       "teinvox: export: unknown extension of 'png' (use .png, .gpl, .pal, .hex, .act, .ase, .txt, .css, .json or .ggr)"},
      {{"export", "FEU.BAS", "dir/.png"},
       "teinvox: export: unknown extension of 'dir/.png' (use .png, .gpl, .pal, .hex, .act, .ase, .txt, .css, .json or .ggr)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), kExitUsage) << c.first_line;
    EXPECT_EQ(err.str(), c.first_line + "\nTry 'teinvox --help'.\n");
    EXPECT_EQ(out.str(), "");
  }
}

// Only the text after the last dot of the last path component counts. In "a.png/feu" the dot
// belongs to the directory, and in "feu.png.bak" the last extension is bak, so both give no
// format.
TEST(ExportFormat, FromTheExtensionInAnyCase) {
  EXPECT_EQ(export_format("feu.png"), ExportFormat::png);
  EXPECT_EQ(export_format("a/b.c/FEU.PnG"), ExportFormat::png);
  EXPECT_EQ(export_format("feu.GPL"), ExportFormat::gpl);
  EXPECT_EQ(export_format("feu.pal"), ExportFormat::pal);
  EXPECT_EQ(export_format("x.y.Hex"), ExportFormat::hex);
  EXPECT_EQ(export_format("a.png/feu"), std::nullopt);
  EXPECT_EQ(export_format("feu.png.bak"), std::nullopt);
}

TEST_F(Commands, HexAndJascPalettesReadBack) {
  const auto out_hex = (dir / "feu.hex").string();
  const auto out_pal = (dir / "feu.PAL").string();
  ASSERT_EQ(run({"export", feu_path, out_hex}), kExitDone) << err.str();
  ASSERT_EQ(run({"export", feu_path, out_pal}), kExitDone) << err.str();
  EXPECT_EQ(out.str(), "");

  const std::string hex = slurp(out_hex);
  // The hex file ends its lines with a bare '\n', while the JASC file below uses "\r\n".
  EXPECT_EQ(hex.find('\r'), std::string::npos);
  const std::vector<std::string> hex_lines = lines_of(hex);
  ASSERT_EQ(hex_lines.size(), 256u);
  EXPECT_EQ(hex_lines[1], "fffb00");

  const std::string pal = slurp(out_pal);
  const std::vector<std::string> pal_lines = lines_of(pal);
  ASSERT_EQ(pal_lines.size(), 259u);
  EXPECT_EQ(pal_lines[0], "JASC-PAL\r");
  EXPECT_EQ(pal_lines[1], "0100\r");
  EXPECT_EQ(pal_lines[2], "256\r");

  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb8 c = to_8bit(palette[i]);
    unsigned r = 0, g = 0, b = 0;
    // Each %2x takes at most two hex digits, so "fffb00" splits into 255, 251 and 0. The result 3
    // means that all three channels were read.
    ASSERT_EQ(std::sscanf(hex_lines[i].c_str(), "%2x%2x%2x", &r, &g, &b), 3) << hex_lines[i];
    EXPECT_EQ(Rgb8(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                   static_cast<std::uint8_t>(b)),
              c)
        << "hex entry " << i;
    // Decimal numbers with single spaces and no padding: entry 1 must read "255 251 0" followed by
    // '\r'.
    EXPECT_EQ(pal_lines[3 + i], std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                                    std::to_string(c.blue) + "\r")
        << "pal entry " << i;
  }
}

TEST_F(Commands, GimpPaletteReadsBack) {
  const auto out_gpl = (dir / "feu.gpl").string();
  ASSERT_EQ(run({"export", feu_path, out_gpl}), kExitDone) << err.str();
  const std::vector<std::string> lines = lines_of(slurp(out_gpl));
  ASSERT_EQ(lines.size(), 260u);
  EXPECT_EQ(lines[0], "GIMP Palette");
  EXPECT_EQ(lines[1], "Name: FEU");
  EXPECT_EQ(lines[2], "Columns: 16");
  EXPECT_EQ(lines[3], "#");
  EXPECT_EQ(lines[4], "  0   0   0\tIndex 0");
  EXPECT_EQ(lines[5], "255 251   0\tIndex 1");
  for (std::size_t i = 0; i < 256; ++i) {
    // Start values that no entry can have, so a number that was not read cannot pass for a correct
    // one.
    int r = -1, g = -1, b = -1;
    unsigned index = 999;
    ASSERT_EQ(std::sscanf(lines[4 + i].c_str(), "%3d %3d %3d\tIndex %u", &r, &g, &b, &index), 4);
    const Rgb8 c = to_8bit(palette[i]);
    EXPECT_EQ(index, i);
    EXPECT_EQ(r, c.red) << i;
    EXPECT_EQ(g, c.green) << i;
    EXPECT_EQ(b, c.blue) << i;
  }
}

// What read_png found. An empty error means the file was read to its end; callers check it first,
// as the other fields may be partly filled after a failure. The pixels are stored row by row from
// the top.
struct PngRead {
  std::string error;
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  std::vector<png_color> plte;
  std::vector<std::uint8_t> pixels;
};

// Reads with libpng's own reader; only plain data lives across the setjmp.
void read_png(const char* path, PngRead& result) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    result.error = "cannot open";
    return;
  }
  // With no error handlers given, libpng reports an error by jumping to the setjmp point below.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Returns 0 when first called and non-zero when a later libpng call fails. The pointers and the
  // file are set before this line and not changed until they are released, so their values are
  // still valid after the jump.
  if (setjmp(png_jmpbuf(png))) {
    result.error = "libpng refused the file";
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  result.width = png_get_image_width(png, info);
  result.height = png_get_image_height(png, info);
  result.bit_depth = png_get_bit_depth(png, info);
  result.colour_type = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  // The colours belong to libpng and go away with its read structure, hence the copy. A file
  // without a PLTE chunk leaves plte empty.
  if (png_get_PLTE(png, info, &colours, &count)) result.plte.assign(colours, colours + count);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  result.pixels.resize(row_bytes * result.height);
  for (png_uint_32 y = 0; y < result.height; ++y) png_read_row(png, &result.pixels[y * row_bytes], nullptr);
  // Reads on to the end of the file's chunks, so damage after the last row also counts as an
  // error.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
}

TEST_F(Commands, PngIsTheProgramsPictureWithThePaletteInPlte) {
  const auto out_png = (dir / "feu.png").string();
  ASSERT_EQ(run({"export", feu_path, out_png}), kExitDone) << err.str();
  PngRead png;
  read_png(out_png.c_str(), png);
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 320u);
  EXPECT_EQ(png.height, 200u);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(png.plte.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb8 c = to_8bit(palette[i]);
    EXPECT_EQ(png.plte[i].red, c.red) << i;
    EXPECT_EQ(png.plte[i].green, c.green) << i;
    EXPECT_EQ(png.plte[i].blue, c.blue) << i;
  }
  ASSERT_EQ(png.pixels.size(), 320u * 200u);
  // With 8 bits a pixel, one byte is one palette index, and pixel (x, y) is at y * 320 + x. The
  // widening to int makes a failure print a number and not a character.
  auto at = [&png](int x, int y) { return int{png.pixels[static_cast<std::size_t>(y * 320 + x)]}; };
  // Entry i is the one-pixel column 20 + i, rows 81 to 119, between frame rows 80 and 120 drawn in
  // entry 255. Rows 79 and 121 must already be black.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(at(20 + i, 81), i) << "top of bar " << i;
    EXPECT_EQ(at(20 + i, 119), i) << "bottom of bar " << i;
    EXPECT_EQ(at(20 + i, 80), 255) << "top frame over bar " << i;
    EXPECT_EQ(at(20 + i, 120), 255) << "bottom frame under bar " << i;
    EXPECT_EQ(at(20 + i, 79), 0);
    EXPECT_EQ(at(20 + i, 121), 0);
  }
  for (int y = 80; y <= 120; ++y) {
    EXPECT_EQ(at(19, y), 255) << "left frame, row " << y;
    // Column 276 is 20 + 256, just right of the last bar, where a right frame would stand if one
    // were visible.
    EXPECT_EQ(at(276, y), 0) << "colour 256 is black, row " << y;
    EXPECT_EQ(at(18, y), 0);
  }
  // Counts the pixels that are not index 0, which comes to 10455 + 41 + 2 = 10498. Bar 0 is itself
  // index 0, so its column adds only its two frame pixels.
  int coloured = 0;
  for (std::uint8_t p : png.pixels) coloured += p != 0;
  // The bars 1..255 (41 rows), the left frame (41 rows) and the top and
  // bottom frame over bar 0: nothing else is drawn.
  EXPECT_EQ(coloured, 255 * 41 + 41 + 2);

  // The README's picture is this export.
  PngRead docs;
  // A change to the picture or to the codes in feu also needs a new docs/feu.png, or the
  // comparisons below fail.
  read_png(TEINVOX_SOURCE_DIR "/docs/feu.png", docs);
  ASSERT_EQ(docs.error, "");
  EXPECT_EQ(docs.pixels, png.pixels);
  ASSERT_EQ(docs.plte.size(), png.plte.size());
  for (std::size_t i = 0; i < docs.plte.size(); ++i) {
    EXPECT_TRUE(docs.plte[i].red == png.plte[i].red && docs.plte[i].green == png.plte[i].green &&
                docs.plte[i].blue == png.plte[i].blue)
        << "docs/feu.png entry " << i;
  }
}

// Entry i fills the columns from i * side up to (i + 1) * side - 1, so dividing x by side gives
// the index: with side 8, column 15 belongs to entry 1.
TEST_F(Commands, SwatchPngsAreOneSquareAnEntryInIndexOrder) {
  for (int side : {1, 8, 32}) {
    const std::string target = (dir / ("swatch" + std::to_string(side) + ".png")).string();
    out.str(""), err.str("");
    CommandIo io{files, out, err, false, "", ""};
    io.options.swatch = side;
    const std::vector<std::string_view> operands{feu_path, target};
    ASSERT_EQ(run_palette_command("export", operands, io), kExitDone) << err.str();
    PngRead png;
    read_png(target.c_str(), png);
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, 256u * static_cast<unsigned>(side));
    EXPECT_EQ(png.height, static_cast<unsigned>(side));
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.plte.size(), 256u);
    EXPECT_EQ(png.plte[1].green, 251);
    for (std::size_t y = 0; y < png.height; ++y) {
      for (std::size_t x = 0; x < png.width; ++x) {
        // An ASSERT, so one wrong pixel ends the test; at side 32 there are 262144 pixels that
        // could each report a failure.
        ASSERT_EQ(png.pixels[y * png.width + x], x / static_cast<std::size_t>(side)) << side << ": " << x << "," << y;
      }
    }
  }
}

TEST_F(Commands, StandardOutputAndTheFormatOption) {
  // Runs export with a format and a swatch size, which run() cannot pass. The defaults, no format
  // and swatch 0, stand for options not given.
  auto export_with = [&](std::vector<std::string_view> operands, std::optional<ExportFormat> format, int swatch = 0) {
    out.str(""), err.str("");
    CommandIo io{files, out, err, false, "", ""};
    io.options.format = format;
    io.options.swatch = swatch;
    return run_palette_command("export", operands, io);
  };
  const std::string hex = (dir / "feu.hex").string();
  ASSERT_EQ(export_with({feu_path, hex}, std::nullopt), kExitDone);
  // "-" writes the same bytes to standard output, in the format named.
  ASSERT_EQ(export_with({feu_path, "-"}, ExportFormat::hex), kExitDone) << err.str();
  EXPECT_EQ(out.str(), slurp(hex));
  EXPECT_EQ(err.str(), "");
  ASSERT_EQ(export_with({feu_path, "-"}, ExportFormat::png), kExitDone) << err.str();
  // The eight signature bytes of a PNG hold both "\r\n" and a lone '\n', so this also shows that
  // line ends are not altered on the way to standard output.
  EXPECT_EQ(out.str().substr(0, 8), "\x89PNG\r\n\x1a\n");
  ASSERT_EQ(export_with({feu_path, "-"}, ExportFormat::json), kExitDone) << err.str();
  EXPECT_EQ(out.str(), palette_json(palette));
  // --format wins over OUT's extension.
  const std::string txt = (dir / "colours.txt").string();
  ASSERT_EQ(export_with({feu_path, txt}, ExportFormat::gpl), kExitDone) << err.str();
  EXPECT_EQ(lines_of(slurp(txt)).at(0), "GIMP Palette");
  EXPECT_EQ(out.str(), "");
  // Wrong command lines: nothing is written.
  EXPECT_EQ(export_with({feu_path, "-"}, std::nullopt), kExitUsage);
  EXPECT_EQ(err.str(), "teinvox: export: OUT '-' needs --format\nTry 'teinvox --help'.\n");
  // The extension .gpl selects a format other than PNG, so a swatch size is refused before OUT is
  // created.
  EXPECT_EQ(export_with({feu_path, (dir / "x.gpl").string()}, std::nullopt, 8), kExitUsage);
  EXPECT_EQ(err.str(), "teinvox: export: --swatch is for a PNG\nTry 'teinvox --help'.\n");
  EXPECT_FALSE(fs::exists(dir / "x.gpl"));
  EXPECT_EQ(out.str(), "");
}

TEST_F(Commands, OutIsReplacedWholeAndKeepsItsMode) {
  const fs::path target = dir / "feu.hex";
  std::ofstream(target) << "old\n";
  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(run({"export", feu_path, target.string()}), kExitDone) << err.str();
  EXPECT_EQ(lines_of(slurp(target)).size(), 256u);
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask removes the file type bits from st_mode and leaves the permission bits. 0640 was set
  // on the old file, so the new content must have taken over that mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The exact list of names also shows that no temporary file stays beside OUT.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"FEU.BAS", "feu.hex"}));
}

TEST_F(Commands, AFailedExportLeavesNothingBehind) {
  // An OUT that is a directory: the temporary file is written, the rename fails.
  fs::create_directory(dir / "taken.png");
  EXPECT_EQ(run({"export", feu_path, (dir / "taken.png").string()}), kExitFailed);
  // The message names OUT as the user gave it, not the temporary file.
  EXPECT_EQ(err.str(), "teinvox: " + (dir / "taken.png").string() + ": Is a directory\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"FEU.BAS", "taken.png"}));
  EXPECT_TRUE(fs::is_empty(dir / "taken.png"));

  // A write that fails half way (the file size limit), over an older OUT.
  const fs::path old = dir / "old.png";
  std::ofstream(old) << "older picture";
  struct rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. When it is ignored, the write fails with an
  // error that the command can report.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the signal are restored, so a failure
  // report is not itself subject to the 1000 bytes.
  const int rc = run({"export", feu_path, old.string()});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(rc, kExitFailed);
  EXPECT_EQ(err.str(), "teinvox: " + old.string() + ": File too large\n");
  EXPECT_EQ(slurp(old), "older picture");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"FEU.BAS", "old.png", "taken.png"}));
}

// Root may write anywhere, so as root the export runs in a child process
// that has given up root for an unprivileged user.
TEST_F(Commands, OutInAReadOnlyDirectory) {
  const fs::path ro = dir / "ro";
  fs::create_directory(ro);
  // Without write permission on the directory no file can be created in it, neither OUT nor a
  // temporary one.
  ASSERT_EQ(::chmod(ro.c_str(), 0555), 0);
  // mkdtemp makes the directory for its owner only. The unprivileged child must be able to pass
  // through it and read the program, or it would fail on the input and not on OUT.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(feu_path.c_str(), 0644), 0);
  const std::string target = (ro / "feu.png").string();
  const std::string expected = "teinvox: " + target + ": Permission denied\n";
  if (::geteuid() != 0) {
    EXPECT_EQ(run({"export", feu_path, target}), kExitFailed);
    EXPECT_EQ(err.str(), expected);
  } else {
    // The child works on copies of the fixture and its streams, so its verdict can reach the
    // parent only through the exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first: once the user is no longer root, the group may not be changed.
      // Status 99 tells the parent that the switch was refused.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) testing::end_child(99);
      const int rc = run({"export", feu_path, target});
      // 0 stands for the expected refusal with the expected message; anything else becomes 10 plus
      // the command's exit code, which cannot be taken for success.
      testing::end_child(rc == kExitFailed && err.str() == expected ? 0 : 10 + rc);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this has to hold before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "this root may not change its user";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 + the exit code: not refused with '" << expected << "'";
  }
  EXPECT_TRUE(fs::is_empty(ro));
}

}  // namespace
}  // namespace teinvox
