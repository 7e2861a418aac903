// The commands around a generated palette program: `show FILE` and
// `export FILE OUT`. They take their streams and environment as arguments
// and return the exit code: 0 done, 1 a file could not be read or written or
// is not a palette program, 2 a usage error.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "preview/palette_view.h"

namespace teinvox {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A whole file read, or the errno of the failure.
struct FileText {
  std::string bytes;
  int error = 0;  // errno of the failure, 0 when read
};

// The files the commands read and write, as whole files; the host implements
// it on the real file system.
class PaletteFiles {
 public:
  virtual ~PaletteFiles() = default;
  // The file at this host path (no DOS name rules). A directory is EISDIR; a
  // file of more than `limit` bytes is EFBIG.
  virtual FileText read_whole(const std::string& path, std::size_t limit) = 0;
  // The target replaced by the bytes, never seen half written; 0 or the
  // errno of the failure, after which the target is as it was.
  virtual int replace_whole(const std::string& path, std::string_view bytes) = 0;
  // Standard input to its end; more than `limit` bytes is EFBIG.
  virtual FileText read_stdin(std::size_t limit) = 0;
  // The names in a directory ("." and ".." left out), in no set order, or
  // the errno of the failure.
  struct Listing {
    std::vector<std::string> names;
    int error = 0;
  };
  virtual Listing list_directory(const std::string& dir) = 0;
};

enum class ExportFormat { png, gpl, pal, hex, act, ase, txt, css, json, ggr };

// --color: auto follows the terminal and the environment.
enum class ColourChoice : std::uint8_t { automatic, always, never };
// --view of show.
enum class ShowView : std::uint8_t { grid, strip, values };

// What the command line asked of show and export beyond their operands.
struct PaletteOptions {
  ColourChoice colour = ColourChoice::automatic;
  std::optional<ColourDepth> depth;  // --depth; none: COLORTERM decides
  ShowView view = ShowView::grid;
  bool json = false;                   // show --json
  std::optional<ExportFormat> format;  // export --format; none: OUT's extension
  int swatch = 0;                      // export --swatch: 1, 8 or 32; 0 none
};

struct CommandIo {
  PaletteFiles& files;
  std::ostream& out;
  std::ostream& err;
  bool out_is_terminal = false;
  std::string_view colorterm;  // $COLORTERM, empty when unset
  std::string_view no_color;   // $NO_COLOR, empty when unset
  std::string_view term{};            // $TERM
  std::string_view force_color{};     // $FORCE_COLOR
  std::string_view clicolor_force{};  // $CLICOLOR_FORCE
  // The width to fit show's views to: the terminal's, else $COLUMNS; 0 when
  // neither says.
  int columns = 0;
  PaletteOptions options{};
  bool utf8 = true;  // the terminal takes UTF-8 (the strip's half blocks)
};

// Whether show colours its output: never and always as asked; auto when
// FORCE_COLOR or CLICOLOR_FORCE is set and not "0", or when standard output
// is a terminal, TERM is not "dumb" and NO_COLOR is unset or empty.
bool colour_wanted(const CommandIo& io);
// The colours' depth: as asked, else 24-bit when COLORTERM is truecolor or
// 24bit, else the xterm 256 colours.
ColourDepth colour_depth(const CommandIo& io);

// The formats' names, in the order of ExportFormat: "png", "gpl", ...; each
// is also its extension.
std::span<const std::string_view> export_format_names();

// The format named by OUT's extension, in any case; none for another one.
std::optional<ExportFormat> export_format(std::string_view out);

// On a terminal the colour grid (24-bit colours when COLORTERM says so,
// else the nearest xterm-256 colours); otherwise, or when NO_COLOR is set
// and not empty, the plain listing.
int show_palette(std::string_view file, CommandIo& io);

// Writes the palette in `format` to OUT as a whole or not at all; OUT "-"
// is standard output. A PNG with options.swatch set is the row of squares.
int export_palette(std::string_view file, std::string_view out, ExportFormat format,
                   CommandIo& io);

// One line saying what is wrong, then the pointer to the help; returns 2.
int usage_error(std::string_view what, std::ostream& err);

// `show` and `export` with their operands (after the command's name); any
// other command is a usage error.
int run_palette_command(std::string_view command, std::span<const std::string_view> operands,
                        CommandIo& io);

}  // namespace teinvox
