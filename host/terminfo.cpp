#include "host/terminfo.h"

#include <cstdlib>
#include <string>
#include <string_view>

// After every other header: term.h defines the long capability names as macros.
#include <term.h>

namespace teinvox {
namespace {

// Padding ($<5>, $<2*/>) is a delay for slow terminals, not bytes to send.
std::string without_padding(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const std::size_t end = s.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The string capability, or "" where the description lacks it.
std::string cap(const char* name) {
  char* s = ::tigetstr(name);
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  return without_padding(s);
}

std::string expand(const std::string& raw, int a, int b = 0) {
  const char* s = ::tiparm(raw.c_str(), a, b);
  return s ? without_padding(s) : std::string();
}

// A capability with `count` numbers as the renderer's record: found by
// expanding it with two marker numbers, and checked with two others. A
// position (row, column) is counted from 0 by terminfo and from 1 by the
// renderer. Anything the record cannot express (a conditional form, numbers
// in another order) is left out.
ParamSeq param_cap(const char* name, int count, bool position) {
  const std::string raw = cap(name);
  if (raw.empty()) return {};
  const int origin = position ? 1 : 0;
  constexpr int kA = 700, kB = 800;
  const std::string x = expand(raw, kA, kB);
  ParamSeq p;
  p.count = count;
  std::size_t at_a = std::string::npos, at_b = std::string::npos, len_a = 3, len_b = 3;
  for (int extra : {0, 1}) {
    std::size_t f = x.find(std::to_string(kA + extra));
    if (f == std::string::npos) continue;
    at_a = f;
    p.offset = kA + extra - (kA + origin);
    if (count == 2) at_b = x.find(std::to_string(kB + extra), f + len_a);
    break;
  }
  if (at_a == std::string::npos || (count == 2 && at_b == std::string::npos)) return {};
  p.before = x.substr(0, at_a);
  if (count == 1) {
    p.after = x.substr(at_a + len_a);
  } else {
    p.between = x.substr(at_a + len_a, at_b - at_a - len_a);
    p.after = x.substr(at_b + len_b);
  }
  // The same form must give the same bytes for other numbers too.
  for (auto [n, m] : {std::pair{3, 17}, std::pair{1, 1}, std::pair{12, 9}}) {
    if (p.make(n, m, false) != expand(raw, n - origin, m - origin)) return {};
  }
  const bool final_byte = p.after.size() == 1 && p.after[0] >= 0x40 && p.after[0] <= 0x7E;
  p.csi = p.before == "\x1b[" && final_byte && (count == 1 || p.between == ";");
  return p;
}

// A single control the renderer repeats (CR, BS, LF), where the terminal
// moves by it.
std::string control(const char* name, const char* expected) {
  return cap(name) == expected ? std::string(expected) : std::string();
}

constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour to ANSI

void read_colours(TerminalSequences& s) {
  const int colours = ::tigetnum("colors");
  const std::string setaf = cap("setaf"), setab = cap("setab");
  s.sgr0 = cap("sgr0");
  s.bold = cap("bold");
  s.blink = cap("blink");
  s.sgr_offs = false;  // terminfo has no codes that end bold or blink alone
  if (colours < 8 || setaf.empty() || setab.empty() || s.sgr0.empty()) {
    s.colours = 0;
    s.sgr_csi = false;
    return;
  }
  s.colours = colours;
  const int fgs = colours >= 16 ? 16 : 8;
  for (int pc = 0; pc < fgs; ++pc) s.setaf[pc] = expand(setaf, kAnsiOrder[pc & 7] + (pc & 8));
  for (int pc = 0; pc < 8; ++pc) s.setab[pc] = expand(setab, kAnsiOrder[pc]);
  // The gathered ESC [ ... m form, where every string is the code it stands for.
  bool csi = (s.sgr0.find("\x1b[m") != std::string::npos || s.sgr0.find("\x1b[0m") != std::string::npos) &&
             (s.bold.empty() || s.bold == "\x1b[1m") && (s.blink.empty() || s.blink == "\x1b[5m");
  for (int a = 0; a < 8 && csi; ++a) {
    csi = expand(setaf, a) == "\x1b[3" + std::to_string(a) + "m" &&
          expand(setab, a) == "\x1b[4" + std::to_string(a) + "m" &&
          (fgs < 16 || expand(setaf, a + 8) == "\x1b[9" + std::to_string(a) + "m");
  }
  s.sgr_csi = csi;
}

void read_keys(TerminalSequences& s) {
  struct Named {
    const char* name;
    NamedKey key;
  };
  static constexpr Named kKeys[] = {
      {"kcuu1", NamedKey::kUp},   {"kcud1", NamedKey::kDown}, {"kcuf1", NamedKey::kRight},
      {"kcub1", NamedKey::kLeft}, {"khome", NamedKey::kHome}, {"kend", NamedKey::kEnd},
      {"kich1", NamedKey::kIns},  {"kdch1", NamedKey::kDel},  {"kpp", NamedKey::kPgUp},
      {"knp", NamedKey::kPgDn},   {"kf1", NamedKey::kF1},     {"kf2", NamedKey::kF2},
      {"kf3", NamedKey::kF3},     {"kf4", NamedKey::kF4},     {"kf5", NamedKey::kF5},
      {"kf6", NamedKey::kF6},     {"kf7", NamedKey::kF7},     {"kf8", NamedKey::kF8},
      {"kf9", NamedKey::kF9},     {"kf10", NamedKey::kF10},   {"kf11", NamedKey::kF11},
      {"kf12", NamedKey::kF12},   {"kcbt", NamedKey::kBackTab},
  };
  for (const Named& k : kKeys) {
    std::string bytes = cap(k.name);
    // Only what the decoder reads as one sequence: Esc and more.
    if (bytes.size() >= 2 && bytes[0] == '\x1b') s.keys.push_back({std::move(bytes), k.key});
  }
}

TerminalSequences from_description() {
  TerminalSequences s;
  s.cup = param_cap("cup", 2, true);
  // A hard-copy or generic type, or one without cursor addressing, cannot
  // hold a screen.
  s.addressable = s.cup.present() && ::tigetflag("hc") <= 0 && ::tigetflag("gn") <= 0;
  s.bce = ::tigetflag("bce") > 0;
  s.hpa = param_cap("hpa", 1, true);
  s.vpa = param_cap("vpa", 1, true);
  s.cuu = param_cap("cuu", 1, false);
  s.cud = param_cap("cud", 1, false);
  s.cuf = param_cap("cuf", 1, false);
  s.cub = param_cap("cub", 1, false);
  s.cr = control("cr", "\r");
  s.cub1 = control("cub1", "\b");
  s.cud1 = control("cud1", "\n");
  s.cuu1 = cap("cuu1");
  s.home = cap("home");
  s.csr = param_cap("csr", 2, true);
  s.indn = param_cap("indn", 1, false);
  s.ind = control("ind", "\n");
  s.sc = cap("sc");
  s.rc = cap("rc");
  if (s.sc.empty() || s.rc.empty()) {
    s.sc.clear();
    s.rc.clear();
  }
  s.ed = cap("ed");
  s.clear = cap("clear");
  if (s.clear.empty()) s.clear = s.cup.make(1, 1, false) + s.ed;
  read_colours(s);
  s.civis = cap("civis");
  s.cnorm = cap("cnorm");
  s.cvvis = cap("cvvis");
  s.ss = param_cap("Ss", 1, false);
  // With the shape set by Ss, showing is cnorm's DECTCEM part: the rest of
  // cnorm (steady cursor, screen's "normal visibility") is about the shape.
  static constexpr char kShow[] = "\x1b[?25h";
  s.cursor_show = s.ss.present() && s.cnorm.find(kShow) != std::string::npos ? kShow : s.cnorm;
  read_keys(s);
  return s;
}

}  // namespace

TerminalSequences terminal_sequences(const char* term) {
  if (!term || !*term) return TerminalSequences::xterm_fallback();
  int status = 0;
  if (::setupterm(term, -1, &status) != 0) return TerminalSequences::xterm_fallback();
  TerminalSequences s = from_description();
  ::del_curterm(::set_curterm(nullptr));
  return s;
}

TerminalSequences terminal_sequences_from_environment() {
  TerminalSequences s = terminal_sequences(std::getenv("TERM"));
  // Inside tmux or screen the terminal is the multiplexer, which fills new
  // rows in its default colours whatever TERM's entry says about bce.
  for (const char* multiplexer : {"TMUX", "STY"}) {
    const char* v = std::getenv(multiplexer);
    if (v && *v) s.bce = false;
  }
  return s;
}

}  // namespace teinvox
