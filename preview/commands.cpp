#include "preview/commands.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "files/canonical_name.h"
#include "runtime/cp850.h"

#include "palette/letters.h"
#include "palette/palette_reader.h"
#include "palette/xterm_colour.h"
#include "preview/palette_export.h"
#include "preview/palette_view.h"

namespace teinvox {

namespace {

// The formats' names and extensions, in the order of ExportFormat.
constexpr std::array<std::string_view, 10> kFormatNames{"png", "gpl", "pal", "hex", "act",
                                                        "ase", "txt", "css", "json", "ggr"};

// A generated program is at most about 100 KB; a larger file is not one.
constexpr std::size_t kFileLimit = 16 * 1024 * 1024;

int failed(std::string_view name, std::string_view reason, std::ostream& err) {
  err << "teinvox: " << name << ": " << reason << '\n';
  return kExitFailed;
}

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Where the base name's extension starts (its dot), or npos; a leading dot
// starts no extension (".png" is a hidden file's name).
std::size_t extension_dot(std::string_view base) {
  // The last dot counts: "a.tar.gz" gives 5. Without a dot rfind's npos passes through unchanged.
  const std::size_t dot = base.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

// The extension of the base name, without its dot.
std::string_view extension(std::string_view path) {
  // Cutting the directory off first keeps its dots from counting: "a.d/out" has no extension.
  const std::string_view base = base_name(path);
  const std::size_t dot = extension_dot(base);
  return dot == std::string_view::npos ? std::string_view{} : base.substr(dot + 1);
}

// The base name without its extension.
std::string_view stem(std::string_view path) { return base_name(path).substr(0, extension_dot(base_name(path))); }

// The name that stands for standard input, as FILE and in reports.
constexpr std::string_view kStdinOperand = "-";
constexpr std::string_view kStdinName = "standard input";
// OUT for standard output.
constexpr std::string_view kStdoutOperand = "-";

bool ends_in_bas(std::string_view name) {
  return name.size() >= 4 && same_letters(name.substr(name.size() - 4), ".bas");
}

// FILE read: as given, else as the wizard would have written it in FILE's
// folder (".bas" added unless there in any case, then the DOS name rules,
// an existing name matched whatever its case).
struct FoundFile {
  std::string name;  // the path that was read, for reports
  FileText text;
  std::string also_tried;  // the DOS name looked for, in UTF-8, or empty
};

FoundFile find_file(std::string_view file, PaletteFiles& files) {
  FoundFile found{std::string(file), {}, {}};
  if (file == kStdinOperand) {
    found.name = kStdinName;
    found.text = files.read_stdin(kFileLimit);
    return found;
  }
  found.text = files.read_whole(found.name, kFileLimit);
  if (found.text.error != ENOENT) return found;
  const std::size_t slash = file.rfind('/');
  const std::string dir(slash == std::string_view::npos ? std::string_view{} : file.substr(0, slash + 1));
  const std::string_view leaf = file.substr(dir.size());
  const std::optional<std::string> typed = cp850::name_from_utf8(leaf);
  if (!typed) return found;
  const std::optional<std::string> dos = dos_file_name(ends_in_bas(*typed) ? *typed : *typed + ".bas");
  if (!dos) return found;
  found.also_tried = cp850::name_to_utf8(*dos);
  PaletteFiles::Listing listing = files.list_directory(dir.empty() ? "." : dir);
  // In name order, so that of two spellings the same one is always taken.
  std::sort(listing.names.begin(), listing.names.end());
  if (const std::optional<std::string> entry = matching_entry(listing.names, *dos)) {
    found.name = dir + *entry;
    found.text = files.read_whole(found.name, kFileLimit);
    found.also_tried.clear();
  }
  return found;
}

// The palette of FILE and the name it was read under, or the exit code
// after its one-line report.
struct FilePalette {
  Palette palette{};
  std::string name;
  int exit = kExitDone;
};

FilePalette palette_of(std::string_view file, PaletteFiles& files, std::ostream& err) {
  FilePalette result;
  const FoundFile found = find_file(file, files);
  result.name = found.name;
  if (found.text.error) {
    std::string reason = std::strerror(found.text.error);
    if (!found.also_tried.empty()) reason += " (nor " + found.also_tried + " in any letter case)";
    result.exit = failed(found.name, reason, err);
    return result;
  }
  const PaletteReading reading = read_palette_program(found.text.bytes);
  if (!reading.ok()) {
    result.exit = failed(
        found.name, "not a palette program (line " + std::to_string(reading.refused_line) + ")", err);
    return result;
  }
  result.palette = reading.palette;
  return result;
}

}  // namespace

std::span<const std::string_view> export_format_names() { return kFormatNames; }

std::optional<ExportFormat> export_format(std::string_view out) {
  const std::string_view ext = extension(out);
  for (std::size_t i = 0; i < kFormatNames.size(); ++i) {
    if (same_letters(ext, kFormatNames[i])) return static_cast<ExportFormat>(i);
  }
  return std::nullopt;
}

bool colour_wanted(const CommandIo& io) {
  if (io.options.colour != ColourChoice::automatic) return io.options.colour == ColourChoice::always;
  auto forces = [](std::string_view v) { return !v.empty() && v != "0"; };
  if (forces(io.force_color) || forces(io.clicolor_force)) return true;
  return io.out_is_terminal && io.term != "dumb" && io.no_color.empty();
}

ColourDepth colour_depth(const CommandIo& io) {
  if (io.options.depth) return *io.options.depth;
  return colorterm_is_24bit(io.colorterm) ? ColourDepth::truecolor : ColourDepth::xterm_256;
}

int show_palette(std::string_view file, CommandIo& io) {
  const FilePalette p = palette_of(file, io.files, io.err);
  if (p.exit != kExitDone) return p.exit;
  if (io.options.json) {
    io.out << palette_json(p.palette);
  } else if (!colour_wanted(io)) {
    io.out << palette_listing(p.palette);
  } else if (io.options.view == ShowView::strip) {
    io.out << palette_strip(p.palette, colour_depth(io), io.columns > 0 ? io.columns : 80, io.utf8);
  } else if (io.options.view == ShowView::values) {
    io.out << palette_values(p.palette, colour_depth(io));
  } else if (io.columns > 0) {
    io.out << palette_grid_fitted(p.palette, colour_depth(io), io.columns);
  } else {
    // No width known: the grid of 80 columns.
    io.out << palette_grid(p.palette, colour_depth(io));
  }
  io.out.flush();
  if (!io.out) return failed("standard output", std::strerror(errno ? errno : EIO), io.err);
  return kExitDone;
}

int export_palette(std::string_view file, std::string_view out, ExportFormat format,
                   CommandIo& io) {
  const FilePalette p = palette_of(file, io.files, io.err);
  if (p.exit != kExitDone) return p.exit;
  // The palette's name is FILE's name without its directory and extension.
  const std::string_view name = file == kStdinOperand ? "palette" : stem(p.name);
  std::string bytes;
  switch (format) {
    case ExportFormat::png: {
      PngResult png = io.options.swatch > 0 ? swatch_png(p.palette, io.options.swatch) : palette_png(p.palette);
      if (!png.error.empty()) return failed(out, png.error, io.err);
      bytes = std::move(png.bytes);
      break;
    }
    case ExportFormat::gpl:
      bytes = gimp_palette(p.palette, name);
      break;
    case ExportFormat::pal:
      bytes = jasc_palette(p.palette);
      break;
    case ExportFormat::hex:
      bytes = hex_palette(p.palette);
      break;
    case ExportFormat::act:
      bytes = act_palette(p.palette);
      break;
    case ExportFormat::ase:
      bytes = ase_palette(p.palette);
      break;
    case ExportFormat::txt:
      bytes = paint_net_palette(p.palette);
      break;
    case ExportFormat::css:
      bytes = css_palette(p.palette);
      break;
    case ExportFormat::json:
      bytes = palette_json(p.palette);
      break;
    case ExportFormat::ggr:
      bytes = gimp_gradient(p.palette, name);
      break;
  }
  if (out == kStdoutOperand) {
    // Made whole first, then written at once.
    io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    io.out.flush();
    if (!io.out) return failed("standard output", std::strerror(errno ? errno : EIO), io.err);
    return kExitDone;
  }
  if (const int error = io.files.replace_whole(std::string(out), bytes)) {
    return failed(out, std::strerror(error), io.err);
  }
  return kExitDone;
}

int usage_error(std::string_view what, std::ostream& err) {
  err << "teinvox: " << what << "\nTry 'teinvox --help'.\n";
  return kExitUsage;
}

int run_palette_command(std::string_view command, std::span<const std::string_view> operands,
                        CommandIo& io) {
  const std::size_t wanted = command == "show" ? 1 : command == "export" ? 2 : 0;
  if (wanted == 0) return usage_error("unknown command '" + std::string(command) + "'", io.err);
  const std::string_view what = wanted == 1 ? "FILE" : "FILE and OUT";
  if (operands.size() < wanted) {
    return usage_error(std::string(command) + ": missing " + std::string(operands.empty() ? what : "OUT"), io.err);
  }
  if (operands.size() > wanted) {
    return usage_error(std::string(command) + ": extra argument '" + std::string(operands[wanted]) + "'",
                       io.err);
  }
  if (wanted == 1) return show_palette(operands[0], io);
  const std::optional<ExportFormat> format = io.options.format ? io.options.format : export_format(operands[1]);
  if (!format) {
    if (operands[1] == kStdoutOperand) return usage_error("export: OUT '-' needs --format", io.err);
    std::string use;
    for (std::size_t i = 0; i < kFormatNames.size(); ++i) {
      use += i == 0 ? "" : i + 1 == kFormatNames.size() ? " or " : ", ";
      use += "." + std::string(kFormatNames[i]);
    }
    return usage_error("export: unknown extension of '" + std::string(operands[1]) + "' (use " + use + ")",
                       io.err);
  }
  if (io.options.swatch > 0 && *format != ExportFormat::png) {
    return usage_error("export: --swatch is for a PNG", io.err);
  }
  return export_palette(operands[0], operands[1], *format, io);
}

}  // namespace teinvox
