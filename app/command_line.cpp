/*
 * Turns the arguments after the program's name into one CommandLine, which holds either what was
 * asked for or a one-line error. parse_command_line scans the options before the command's name,
 * then hands what follows that name to parse_new or parse_palette, which scan it again with option
 * tables of their own. The scans share getopt's global state (optind, optarg, optopt, opterr), so
 * each one resets optind first, and two threads must not parse at once. A scan ends at the first
 * help option or error it meets, and what it had gathered by then is dropped.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <array>
#include <cstring>

#include "console/convert.h"
#include "runtime/cp850.h"
#include "palette/colour_codes.h"
#include "palette/palette_generator.h"

#ifndef TEINVOX_VERSION
#error "TEINVOX_VERSION is set by the build from the project's version"
#endif

namespace teinvox {
namespace {

// Fixed text, not built from the option tables or limits below: a new option, value word or colour
// limit has to be entered here by hand as well.
constexpr std::string_view kUsage =
    "Usage: teinvox\n"
    "  or:  teinvox --preview=WHEN\n"
    "  or:  teinvox new -o NAME COLOUR...\n"
    "  or:  teinvox show [OPTION]... FILE\n"
    "  or:  teinvox export [OPTION]... FILE OUT\n"
    "  or:  teinvox --help | --version\n"
    "\n"
    "With no arguments, start the palette wizard (in French) in this terminal;\n"
    "with standard input and output redirected, answers are read line by line.\n"
    "\n"
    "Commands:\n"
    "  new -o NAME COLOUR...   write the palette program without the dialogue;\n"
    "                          2 to 254 COLOURs, each rouge, bleu, vert, jaune,\n"
    "                          blanc, noir or violet, or in English red, blue,\n"
    "                          green, yellow, white, black or violet (any case),\n"
    "                          or its code 1..7;\n"
    "                          NAME as the wizard takes it (\".bas\" added unless\n"
    "                          there; cons: writes to standard output)\n"
    "  show FILE               show the palette that a generated program FILE\n"
    "                          installs (a plain listing when not a terminal);\n"
    "                          FILE not found is looked for as the wizard named\n"
    "                          it (aube finds AUBE.BAS); - is standard input\n"
    "  export FILE OUT         write that palette to OUT, in the format of its\n"
    "                          extension: .png, .gpl, .pal, .hex, .act, .ase,\n"
    "                          .txt, .css, .json or .ggr; OUT - is standard\n"
    "                          output (with --format)\n"
    "\n"
    "Options:\n"
    "      --preview=WHEN      the wizard shows, right of its screen, the palette\n"
    "                          the file will install as the colours are given:\n"
    "                          auto (where the terminal has room for it, 117\n"
    "                          columns and 25 rows; the default) or never\n"
    "  -o, --output=NAME       the file that new writes\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Options of show:\n"
    "  --color=WHEN            colours: auto (standard output a terminal, TERM\n"
    "                          not dumb, NO_COLOR unset or empty), always or\n"
    "                          never; without colours the plain listing\n"
    "  --depth=24bit|256       24-bit colours or the xterm 256 (else COLORTERM)\n"
    "  --view=grid|strip|values  on a terminal: the 256 entries in a grid fitted\n"
    "                          to the width (the default), the gradient as one\n"
    "                          band, or one entry a line with its values\n"
    "  --json                  a JSON array of the 256 entries\n"
    "\n"
    "Options of export:\n"
    "  --format=FORMAT         png, gpl, pal, hex, act, ase, txt, css, json or\n"
    "                          ggr, whatever OUT's extension\n"
    "  --swatch=1|8|32         the PNG as a row of 256 squares of that side\n"
    "\n"
    "Exit status:\n"
    "  0       the file was written (or the help or version shown)\n"
    "  1       show, export: a file could not be read or written, or is not\n"
    "          a palette program\n"
    "  2       the command line is wrong\n"
    "  1..255  the run-time error's number (64 bad file name, 76 path not\n"
    "          found, ...); 255 also for a refusal at start-up, such as a\n"
    "          terminal smaller than 80x24\n"
    "  130     stopped by Ctrl-C or SIGINT before the file was written\n"
    "  128+N   ended by signal N (SIGTERM, SIGHUP, ...)\n"
    "\n"
    "Environment: COLORTERM (truecolor, 24bit: show in 24-bit colour), NO_COLOR\n"
    "(show without colours), FORCE_COLOR and CLICOLOR_FORCE (set and not 0:\n"
    "show in colour unless --color=never), TERM (dumb: no colours), COLUMNS\n"
    "(show's width when not a terminal), NO87 (a text shown when the wizard\n"
    "starts), TEINVOX_PREVIEW (never: as --preview=never).\n"
    "\n"
    "Full documentation: man teinvox, and README.md in the source tree.\n";

// getopt_long wants writable strings; it also reorders them.
struct Argv {
  // The pointers are taken only once store is complete, because a string that moves may take its
  // characters with it and leave an earlier pointer dangling. For the same reason store must not
  // grow later, and an Argv must not be copied.
  explicit Argv(std::span<const std::string> args) {
    store.reserve(args.size() + 1);
    // getopt takes element 0 for the program's name and starts at 1, so without this entry the
    // first argument would be skipped.
    store.emplace_back("teinvox");
    for (const std::string& a : args) store.push_back(a);
    for (std::string& s : store) ptrs.push_back(s.data());
    // The closing null that an argv carries at index argc; argc() counts store, so it is not
    // included there.
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(store.size()); }
  char** argv() { return ptrs.data(); }
  std::vector<std::string> store;
  std::vector<char*> ptrs;
};

CommandLine of_kind(CommandKind kind) {
  CommandLine c;
  c.kind = kind;
  return c;
}

// The text carries neither the program's name nor a line end: the caller that prints it adds both.
CommandLine usage_error(std::string what) {
  CommandLine c;
  c.kind = CommandKind::kUsageError;
  c.error = std::move(what);
  return c;
}

// The message for a refused option, as getopt's own would read. `text` is
// the argument getopt stopped at.
std::string option_error(int result, const char* text, int opt, const option* longs) {
  // getopt leaves optind on a cluster of short options until its last one,
  // so `text` can be the argument before; a short option has optopt set and
  // no long option of that letter under the text's name.
  bool long_form = text && std::strncmp(text, "--", 2) == 0;
  // An example: in "--preview=auto -xh" the refused x is not the last of its cluster, so text is
  // still "--preview=auto" while opt is 'x'. No long option with the value 'x' starts with
  // "preview", so the message is about the short option. An unknown long option leaves opt at 0
  // and skips this test.
  if (long_form && opt != 0) {
    const std::string_view given(text + 2, std::strcspn(text + 2, "="));
    bool names_it = false;
    // A prefix is enough, since getopt_long accepts shortened names: "--prev" has to be recognised
    // as preview.
    for (const option* o = longs; o->name; ++o)
      names_it |= o->val == opt && !given.empty() && std::string_view(o->name).starts_with(given);
    long_form = names_it;
  }
  // Past this block text is not null and starts with "--", which the substr below relies on.
  if (!long_form) {
    const std::string name(1, static_cast<char>(opt));
    return result == ':' ? "option requires an argument -- '" + name + "'" : "invalid option -- '" + name + "'";
  }
  std::string given = text;
  const std::size_t eq = given.find('=');
  // The name without dashes or value: in "--swatch=9" the '=' is at 8, so 8 - 2 = 6 characters are
  // taken, "swatch".
  const std::string name = given.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  for (const option* o = longs; o->name; ++o) {
    // An empty name, as in "--=x", would match every option as a prefix; it is skipped and ends as
    // unrecognized.
    if (std::strncmp(o->name, name.c_str(), name.size()) != 0 || name.empty()) continue;
    if (result == ':') return std::string("option '--") + o->name + "' requires an argument";
    // "--help=x" comes here: the name is known but takes no value. The message gives the table's
    // full name even if a shortened one was typed.
    if (eq != std::string::npos && o->has_arg == no_argument)
      return std::string("option '--") + o->name + "' doesn't allow an argument";
  }
  return "unrecognized option '" + given + "'";
}

// new -o NAME COLOUR...: every check made before anything is opened.
CommandLine parse_new(std::span<const std::string> args) {
  // The name output shares the value 'o' with the short option, so both spellings reach the same
  // branch and count together as a repeat.
  static const option longs[] = {
      {"output", required_argument, nullptr, 'o'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  Argv a(args);
  CommandLine c;
  c.kind = CommandKind::kNew;
  bool have_output = false;
  optind = 0;  // a fresh scan
  opterr = 0;
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' instead of '?', which option_error
    // needs to tell the two apart. There is no '+', so getopt may move operands behind the
    // options, and "1 2 -o NAME" is read like "-o NAME 1 2".
    const int r = getopt_long(a.argc(), a.argv(), ":o:h", longs, nullptr);
    if (r == -1) break;
    if (r == 'h') return of_kind(CommandKind::kHelp);
    if (r == 'o') {
      if (have_output) return usage_error("new: option -o given more than once");
      have_output = true;
      // Taken as a typed answer: code page 850 bytes.
      std::optional<std::string> name = cp850::name_from_utf8(optarg);
      // The message quotes optarg, not the converted name, because error lines are UTF-8 and no
      // converted name exists here.
      if (!name) return usage_error(std::string("new: the name '") + optarg + "' holds a character that code page 850 lacks");
      // Converted as the dialogue converts the typed answer; one that the
      // dialogue would ask again for cannot be asked again here.
      ConversionResult answer = convert_answer_code(*name, 0, AnswerKind::kText);
      // separator is where the first answer stopped; anywhere before the end of the name means
      // that characters are left over for another answer.
      if (answer.answer.separator != name->size())
        return usage_error(std::string("new: the name '") + optarg + "' is more than one answer (quote it whole)");
      c.output = std::move(answer.answer.text);
      continue;
    }
    return usage_error("new: " + option_error(r, a.argv()[optind - 1], optopt, longs));
  }
  if (!have_output) return usage_error("new: missing -o NAME (the file to write)");
  // After the scan the operands stand from optind to the end. The count is checked before the
  // words, so a single misspelt colour is reported as "1 colour given".
  const int count = a.argc() - optind;
  if (count < kMinColourCount || count > kMaxColourCount)
    return usage_error("new: " + std::to_string(count) + " colour" + (count == 1 ? "" : "s") +
                       " given; a palette takes 2 to 254");
  for (int i = optind; i < a.argc(); ++i) {
    const std::optional<std::int16_t> code = colour_code_of_word(a.argv()[i]);
    if (!code)
      return usage_error(std::string("new: '") + a.argv()[i] +
                         "' is not a colour (rouge, bleu, vert, jaune, blanc, noir, violet or 1..7)");
    // Order and repeats are kept as typed: "rouge rouge bleu" gives three entries.
    c.colours.push_back(*code);
  }
  return c;
}

// An option's value among its words: the index of the one given, or -1.
int choice(const char* given, std::span<const std::string_view> words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == given) return static_cast<int>(i);
  }
  return -1;
}

// "show: invalid value 'x' for --color (use auto, always or never)".
std::string bad_value(const std::string& command, const char* option, const char* given,
                      std::span<const std::string_view> words) {
  std::string use;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Nothing goes before the first word, " or " before the last, ", " between others: two words
    // give "24bit or 256".
    use += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
    use += words[i];
  }
  return command + ": invalid value '" + given + "' for --" + option + " (use " + use + ")";
}

// The words of each option's value, in the order of its enumeration.
constexpr std::array<std::string_view, 3> kColourWords{"auto", "always", "never"};
// Chosen by index, not by a cast: index 0 is truecolor and any other is xterm_256, so "24bit" has
// to stay first.
constexpr std::array<std::string_view, 2> kDepthWords{"24bit", "256"};
constexpr std::array<std::string_view, 3> kViewWords{"grid", "strip", "values"};
// Indexes 0, 1 and 2 become 1, 8 and 32 by hand in parse_palette; a fourth word would also give 32
// until that mapping is extended.
constexpr std::array<std::string_view, 3> kSwatchWords{"1", "8", "32"};

// show FILE, export FILE OUT: the options taken out here; the operands are
// checked by the command itself.
CommandLine parse_palette(const std::string& command, std::span<const std::string> args) {
  // Starting at 256 keeps these values clear of every character getopt can return, such as 'h',
  // '?' and ':'.
  enum : int { kColor = 256, kDepth, kView, kJson, kFormat, kSwatch };
  static const option show_longs[] = {
      {"help", no_argument, nullptr, 'h'},       {"color", required_argument, nullptr, kColor},
      {"depth", required_argument, nullptr, kDepth}, {"view", required_argument, nullptr, kView},
      {"json", no_argument, nullptr, kJson},     {nullptr, 0, nullptr, 0},
  };
  static const option export_longs[] = {
      {"help", no_argument, nullptr, 'h'},
      {"format", required_argument, nullptr, kFormat},
      {"swatch", required_argument, nullptr, kSwatch},
      {nullptr, 0, nullptr, 0},
  };
  // Any command other than show gets export's table, so a third command sent here needs a choice
  // of its own.
  const option* longs = command == "show" ? show_longs : export_longs;
  Argv a(args);
  CommandLine c;
  c.kind = CommandKind::kPalette;
  c.command = command;
  optind = 0;
  opterr = 0;
  for (;;) {
    // Operands may come before options, as in "show FILE --json". A lone "-" counts as an operand,
    // which lets it stand for a standard stream.
    const int r = getopt_long(a.argc(), a.argv(), ":h", longs, nullptr);
    if (r == -1) break;
    if (r == 'h') return of_kind(CommandKind::kHelp);
    int i = -1;
    // Inside the switch, continue goes on to the next option, while break leads to the error
    // return below. A repeated option overwrites the earlier value, unlike -o of new, which is
    // refused.
    switch (r) {
      case kColor:
        if ((i = choice(optarg, kColourWords)) < 0) return usage_error(bad_value(command, "color", optarg, kColourWords));
        c.palette.colour = static_cast<ColourChoice>(i);
        continue;
      case kDepth:
        if ((i = choice(optarg, kDepthWords)) < 0) return usage_error(bad_value(command, "depth", optarg, kDepthWords));
        c.palette.depth = i == 0 ? ColourDepth::truecolor : ColourDepth::xterm_256;
        continue;
      case kView:
        if ((i = choice(optarg, kViewWords)) < 0) return usage_error(bad_value(command, "view", optarg, kViewWords));
        c.palette.view = static_cast<ShowView>(i);
        continue;
      case kJson:
        c.palette.json = true;
        continue;
      case kFormat: {
        // The index is cast to ExportFormat, so export_format_names() has to list the names in the
        // order of that enumeration.
        if ((i = choice(optarg, export_format_names())) < 0)
          return usage_error(bad_value(command, "format", optarg, export_format_names()));
        c.palette.format = static_cast<ExportFormat>(i);
        continue;
      }
      case kSwatch:
        if ((i = choice(optarg, kSwatchWords)) < 0) return usage_error(bad_value(command, "swatch", optarg, kSwatchWords));
        c.palette.swatch = i == 0 ? 1 : i == 1 ? 8 : 32;
        continue;
      // Both '?' (unknown option or unwanted value) and ':' (missing value) come here.
      default:
        break;
    }
    return usage_error(c.command + ": " + option_error(r, a.argv()[optind - 1], optopt, longs));
  }
  // Copied into strings, because the pointers lead into a, which ends with this function.
  for (int i = optind; i < a.argc(); ++i) c.operands.emplace_back(a.argv()[i]);
  return c;
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string> args) {
  static const option longs[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"preview", required_argument, nullptr, 'P'},
      {nullptr, 0, nullptr, 0},
  };
  Argv a(args);
  optind = 0;  // a fresh scan (also for a second call)
  opterr = 0;  // the messages are ours
  // Stays empty unless the option is given, so that preview_wanted can tell an explicit auto from
  // no choice and consult the environment only for the latter.
  std::optional<PreviewWhen> preview;
  for (;;) {
    // "+": the options stop at the command's name; the command has its own.
    const int r = getopt_long(a.argc(), a.argv(), "+:hV", longs, nullptr);
    if (r == -1) break;
    if (r == 'h') return of_kind(CommandKind::kHelp);
    if (r == 'V') return of_kind(CommandKind::kVersion);
    if (r == 'P') {
      const std::string_view when = optarg;
      if (when == "auto") {
        preview = PreviewWhen::kAuto;
      } else if (when == "never") {
        preview = PreviewWhen::kNever;
      } else {
        return usage_error("invalid argument '" + std::string(when) + "' for '--preview' (auto or never)");
      }
      continue;
    }
    return usage_error(option_error(r, a.argv()[optind - 1], optopt, longs));
  }
  // Nothing is left after the options, so this is the wizard, whose kind is the default of
  // CommandLine.
  if (optind == a.argc()) {
    CommandLine wizard;
    wizard.preview = preview;
    return wizard;
  }
  const std::string command = a.argv()[optind];
  if (preview) return usage_error("option '--preview' is the wizard's: not for '" + command + "'");
  // No reordering above ("+"): the command's arguments follow it in args
  // (which lacks the program's name that the scan counts).
  const std::span<const std::string> after = args.subspan(static_cast<std::size_t>(optind));
  if (command == "new") return parse_new(after);
  if (command == "show" || command == "export") return parse_palette(command, after);
  return usage_error("unknown command '" + command + "'");
}

// The option outranks the variable: --preview=auto shows the palette even with the variable set to
// never. An unset variable arrives as an empty text and counts as auto.
bool preview_wanted(const CommandLine& command, std::string_view env_value) {
  if (command.preview) return *command.preview == PreviewWhen::kAuto;
  return env_value != "never";
}

std::string_view usage_text() { return kUsage; }

std::string version_text() { return std::string("teinvox ") + TEINVOX_VERSION + "\n"; }

}  // namespace teinvox
