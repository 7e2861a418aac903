#include "preview/commands.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "preview/palette_export.h"
#include "palette/palette_reader.h"
#include "preview/palette_view.h"

namespace teinvox {

namespace {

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
  const std::size_t dot = base.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

// The extension of the base name, without its dot.
std::string_view extension(std::string_view path) {
  const std::string_view base = base_name(path);
  const std::size_t dot = extension_dot(base);
  return dot == std::string_view::npos ? std::string_view{} : base.substr(dot + 1);
}

// The base name without its extension.
std::string_view stem(std::string_view path) { return base_name(path).substr(0, extension_dot(base_name(path))); }

bool same_letters(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// The palette of FILE, or the exit code after its one-line report.
struct FilePalette {
  Palette palette{};
  int exit = kExitDone;
};

FilePalette palette_of(std::string_view file, PaletteFiles& files, std::ostream& err) {
  FilePalette result;
  const FileText text = files.read_whole(std::string(file), kFileLimit);
  if (text.error) {
    result.exit = failed(file, std::strerror(text.error), err);
    return result;
  }
  const PaletteReading reading = read_palette_program(text.bytes);
  if (!reading.ok()) {
    result.exit = failed(
        file, "not a palette program (line " + std::to_string(reading.refused_line) + ")", err);
    return result;
  }
  result.palette = reading.palette;
  return result;
}

}  // namespace

std::optional<ExportFormat> export_format(std::string_view out) {
  const std::string_view ext = extension(out);
  if (same_letters(ext, "png")) return ExportFormat::png;
  if (same_letters(ext, "gpl")) return ExportFormat::gpl;
  if (same_letters(ext, "pal")) return ExportFormat::pal;
  if (same_letters(ext, "hex")) return ExportFormat::hex;
  return std::nullopt;
}

int show_palette(std::string_view file, CommandIo& io) {
  const FilePalette p = palette_of(file, io.files, io.err);
  if (p.exit != kExitDone) return p.exit;
  if (!io.out_is_terminal || !io.no_color.empty()) {
    io.out << palette_listing(p.palette);
  } else {
    const bool truecolor = io.colorterm == "truecolor" || io.colorterm == "24bit";
    io.out << palette_grid(p.palette, truecolor ? ColourDepth::truecolor : ColourDepth::xterm_256);
  }
  io.out.flush();
  if (!io.out) return failed("standard output", std::strerror(errno ? errno : EIO), io.err);
  return kExitDone;
}

int export_palette(std::string_view file, std::string_view out, ExportFormat format,
                   CommandIo& io) {
  const FilePalette p = palette_of(file, io.files, io.err);
  if (p.exit != kExitDone) return p.exit;
  std::string bytes;
  switch (format) {
    case ExportFormat::png: {
      PngResult png = palette_png(p.palette);
      if (!png.error.empty()) return failed(out, png.error, io.err);
      bytes = std::move(png.bytes);
      break;
    }
    case ExportFormat::gpl: {
      // The palette's name is FILE's name without its directory and extension.
      bytes = gimp_palette(p.palette, stem(file));
      break;
    }
    case ExportFormat::pal:
      bytes = jasc_palette(p.palette);
      break;
    case ExportFormat::hex:
      bytes = hex_palette(p.palette);
      break;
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
  const std::optional<ExportFormat> format = export_format(operands[1]);
  if (!format) {
    return usage_error("export: unknown extension of '" + std::string(operands[1]) +
                           "' (use .png, .gpl, .pal or .hex)",
                       io.err);
  }
  return export_palette(operands[0], operands[1], *format, io);
}

}  // namespace teinvox
