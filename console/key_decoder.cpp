#include "console/key_decoder.h"

#include <algorithm>

#include "runtime/keys.h"
#include "runtime/cp850.h"

namespace teinvox {
namespace {

constexpr Key kEscKey{27, scan::kEsc};

// Modifier bits as xterm encodes them (parameter value minus one); meta
// counts as Alt.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

enum Nav : std::uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kNavCount
};

static_assert(static_cast<int>(NamedKey::kF12) == kF12 && static_cast<int>(NamedKey::kUp) == kUp,
              "the described keys are named in the same order");

// Scan codes of each key alone and with Shift, Ctrl, Alt.
struct NavCodes {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr NavCodes kNavCodes[kNavCount] = {
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kIns, scan::kIns, scan::kCtrlIns, scan::kAltIns},
    {scan::kDel, scan::kDel, scan::kCtrlDel, scan::kAltDel},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
};

// The sequences: introducer ('[' for CSI, 'O' for SS3), final byte, number
// (first parameter of the '~' forms; 0 for the letter forms), key, and the
// modifiers the form itself stands for (rxvt's lower-case arrows).
struct SeqForm {
  char intro;
  char final_byte;
  int number;
  Nav key;
  int mods;
};
constexpr SeqForm kForms[] = {
    // xterm: CSI and SS3 letters, with modifiers as "1;m".
    {'[', 'A', 0, kUp, 0},    {'[', 'B', 0, kDown, 0}, {'[', 'C', 0, kRight, 0},
    {'[', 'D', 0, kLeft, 0},  {'[', 'H', 0, kHome, 0}, {'[', 'F', 0, kEnd, 0},
    {'[', 'P', 0, kF1, 0},    {'[', 'Q', 0, kF2, 0},   {'[', 'R', 0, kF3, 0},
    {'[', 'S', 0, kF4, 0},
    {'O', 'A', 0, kUp, 0},    {'O', 'B', 0, kDown, 0}, {'O', 'C', 0, kRight, 0},
    {'O', 'D', 0, kLeft, 0},  {'O', 'H', 0, kHome, 0}, {'O', 'F', 0, kEnd, 0},
    {'O', 'P', 0, kF1, 0},    {'O', 'Q', 0, kF2, 0},   {'O', 'R', 0, kF3, 0},
    {'O', 'S', 0, kF4, 0},
    // VT220 numbers: CSI n ~ (rxvt: '$' Shift, '^' Ctrl, '@' both).
    {'[', '~', 1, kHome, 0},  {'[', '~', 2, kIns, 0},  {'[', '~', 3, kDel, 0},
    {'[', '~', 4, kEnd, 0},   {'[', '~', 5, kPgUp, 0}, {'[', '~', 6, kPgDn, 0},
    {'[', '~', 7, kHome, 0},  {'[', '~', 8, kEnd, 0},
    {'[', '~', 11, kF1, 0},   {'[', '~', 12, kF2, 0},  {'[', '~', 13, kF3, 0},
    {'[', '~', 14, kF4, 0},   {'[', '~', 15, kF5, 0},  {'[', '~', 17, kF6, 0},
    {'[', '~', 18, kF7, 0},   {'[', '~', 19, kF8, 0},  {'[', '~', 20, kF9, 0},
    {'[', '~', 21, kF10, 0},  {'[', '~', 23, kF11, 0}, {'[', '~', 24, kF12, 0},
    // rxvt: Shift arrows CSI a..d, Ctrl arrows SS3 a..d.
    {'[', 'a', 0, kUp, kShift},  {'[', 'b', 0, kDown, kShift},
    {'[', 'c', 0, kRight, kShift}, {'[', 'd', 0, kLeft, kShift},
    {'O', 'a', 0, kUp, kCtrl},   {'O', 'b', 0, kDown, kCtrl},
    {'O', 'c', 0, kRight, kCtrl},  {'O', 'd', 0, kLeft, kCtrl},
};

Key nav_key(Nav nav, int mods) {
  bool alt = mods & (kAlt | kMeta), ctrl = mods & kCtrl, shift = mods & kShift;
  // Ctrl-Delete and Ctrl-Insert stand for Ctrl+Num Lock and Ctrl+Print Screen.
  if (ctrl && nav == kDel) return Key{0, 0, Key::Special::kCtrlNumLock, alt};
  if (ctrl && nav == kIns) return Key{0, 0x72, Key::Special::kCtrlPrtSc, alt};
  const NavCodes& c = kNavCodes[nav];
  std::uint8_t code = alt ? c.alt : ctrl ? c.ctrl : shift ? c.shift : c.plain;
  return Key{0, code, Key::Special::kNone, alt};
}

// Alt with a key of the main block: the scan code of that key (both cases of
// a letter, both signs of a key), 0 where Alt gives nothing.
struct AltTable {
  std::uint8_t codes[128] = {};
  constexpr AltTable() {
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const std::uint8_t starts[] = {scan::kAltQ, scan::kAltA, scan::kAltZ};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; rows[r][i]; ++i) {
        codes[static_cast<unsigned char>(rows[r][i])] = static_cast<std::uint8_t>(starts[r] + i);
        codes[static_cast<unsigned char>(rows[r][i] - 'a' + 'A')] = static_cast<std::uint8_t>(starts[r] + i);
      }
    const char* digits = "1234567890-=";
    const char* shifted = "!@#$%^&*()_+";
    for (int i = 0; i < 12; ++i) {
      codes[static_cast<unsigned char>(digits[i])] = static_cast<std::uint8_t>(scan::kAlt1 + i);
      codes[static_cast<unsigned char>(shifted[i])] = static_cast<std::uint8_t>(scan::kAlt1 + i);
    }
    const char* signs = "[{]};:'\"`~\\|,<.>/?";
    const std::uint8_t sign_scans[] = {0x1A, 0x1A, 0x1B, 0x1B, 0x27, 0x27, 0x28, 0x28, 0x29,
                                       0x29, 0x2B, 0x2B, 0x33, 0x33, 0x34, 0x34, 0x35, 0x35};
    for (int i = 0; signs[i]; ++i) codes[static_cast<unsigned char>(signs[i])] = sign_scans[i];
  }
};
constexpr AltTable kAltTable;

// A byte below 0x80 typed alone.
Key plain_key(std::uint8_t b) {
  switch (b) {
    case 0x00: return Key{0, scan::kCtrl2};  // Ctrl-2, Ctrl-Space, Ctrl-@
    case 0x08:
    case 0x7F: return Key{8, scan::kBackspace};
    case 0x09: return Key{9, scan::kTab};
    case 0x0D: return Key{13, scan::kEnter};
    case 0x1B: return kEscKey;
    default: return Key{b, 0};
  }
}

void emit(std::vector<KeyInput>& out, Key key) { out.push_back(KeyInput{key, false}); }
void refuse(std::vector<KeyInput>& out) { out.push_back(KeyInput{Key{}, true}); }

// Esc then a byte below 0x80: Alt with that key.
void emit_alt(std::uint8_t b, std::vector<KeyInput>& out) {
  switch (b) {
    case 0x08:
    case 0x7F: return emit(out, Key{0, scan::kBackspace, Key::Special::kNone, true});
    case 0x0D: return emit(out, Key{0, scan::kEnter, Key::Special::kNone, true});
    case 0x09: return emit(out, Key{0, 0xA5, Key::Special::kNone, true});
    case ' ': return emit(out, Key{' ', 0x39, Key::Special::kNone, true});
    default: break;
  }
  if (b < 0x20) {
    // Alt with a control key means nothing on the PC: an Esc typed just
    // before that key.
    emit(out, kEscKey);
    return emit(out, plain_key(b));
  }
  emit(out, Key{0, kAltTable.codes[b], Key::Special::kNone, true});
}

bool is_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// The numbers of "n;m;..." (empty fields are 0).
std::vector<int> numbers(std::string_view s) {
  std::vector<int> nums{0};
  for (char c : s) {
    if (c == ';')
      nums.push_back(0);
    else
      nums.back() = std::min(nums.back() * 10 + (c - '0'), 9999);
  }
  return nums;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyInput>& out) {
  for (char c : bytes) byte(static_cast<std::uint8_t>(c), out);
}

void KeyDecoder::start_utf8(std::uint8_t b, std::vector<KeyInput>& out) {
  if (b >= 0xC2 && b <= 0xDF) {
    cp_ = b & 0x1F, need_ = 1, min_ = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    cp_ = b & 0x0F, need_ = 2, min_ = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    cp_ = b & 0x07, need_ = 3, min_ = 0x10000;
  } else {
    state_ = State::kGround;
    return refuse(out);
  }
  state_ = State::kUtf8;
}

void KeyDecoder::byte(std::uint8_t b, std::vector<KeyInput>& out) {
  switch (state_) {
    case State::kGround:
      alt_ = false;
      if (b == 0x1B) {
        state_ = State::kEsc;
        seq_.assign(1, '\x1b');
      } else if (b < 0x80) {
        emit(out, plain_key(b));
      } else {
        start_utf8(b, out);
      }
      return;

    case State::kEsc:
    case State::kEscEsc:
      if (b == '[' || b == 'O') {
        alt_ = state_ == State::kEscEsc;  // Esc Esc [ A: rxvt's Alt-Up
        state_ = b == '[' ? State::kCsi : State::kSs3;
        params_.clear();
        overflow_ = false;
        seq_.assign(1, '\x1b');
        seq_ += static_cast<char>(b);
        return;
      }
      if (state_ == State::kEscEsc) {
        // Two Esc keys, unless this byte makes the second one Alt.
        emit(out, kEscKey);
        state_ = State::kEsc;
        return byte(b, out);
      }
      if (b == 0x1B) {
        state_ = State::kEscEsc;
        return;
      }
      state_ = State::kGround;
      seq_ += static_cast<char>(b);
      if (described_key(out)) return;  // Esc and one byte: the Linux console's Shift-Tab
      if (b < 0x80) return emit_alt(b, out);
      alt_ = true;
      return start_utf8(b, out);

    case State::kCsi:
    case State::kSs3:
      if (b >= 0x20 && b <= 0x3F) {
        if (params_.size() < 16) {
          params_ += static_cast<char>(b);
          seq_ += static_cast<char>(b);
        } else {
          overflow_ = true;
        }
        return;
      }
      if (b >= 0x40 && b <= 0x7E) {
        seq_ += static_cast<char>(b);
        if (state_ == State::kCsi && b == '[' && params_.empty()) {
          state_ = State::kLinuxFn;  // the Linux console's F1..F5: Esc [ [ A..E
          return;
        }
        char intro = state_ == State::kCsi ? '[' : 'O';
        state_ = State::kGround;
        if (!overflow_ && described_key(out)) return;
        return finish_sequence(intro, b, out);
      }
      // Any other byte cuts the sequence short; it is a key of its own.
      state_ = State::kGround;
      return byte(b, out);

    case State::kLinuxFn:
      state_ = State::kGround;
      seq_ += static_cast<char>(b);
      if (described_key(out)) return;
      if (b >= 'A' && b <= 'E') return emit(out, nav_key(static_cast<Nav>(kF1 + (b - 'A')), alt_ ? kAlt : 0));
      if (b < 0x20 || b >= 0x80) return byte(b, out);
      return;

    case State::kUtf8:
      if ((b & 0xC0) != 0x80) {
        state_ = State::kGround;
        refuse(out);
        return byte(b, out);
      }
      cp_ = (cp_ << 6) | (b & 0x3F);
      if (--need_ > 0) return;
      state_ = State::kGround;
      if (cp_ < min_ || cp_ > 0x10FFFF || (cp_ >= 0xD800 && cp_ <= 0xDFFF)) return refuse(out);
      // The pictures of the control codes are not typed as characters: they
      // would act as Enter, Backspace, Tab...
      if (auto ch = cp850::from_unicode(cp_); ch && *ch >= 0x20)
        return emit(out, Key{*ch, 0, Key::Special::kNone, alt_});
      return refuse(out);
  }
}

// The sequence just read is one the terminal's description names.
bool KeyDecoder::described_key(std::vector<KeyInput>& out) const {
  if (!keys_) return false;
  for (const KeySequence& k : *keys_) {
    if (k.bytes != seq_) continue;
    if (k.key == NamedKey::kBackTab)
      emit(out, Key{0, scan::kTab, Key::Special::kNone, alt_});
    else
      emit(out, nav_key(static_cast<Nav>(k.key), alt_ ? kAlt : 0));
    return true;
  }
  return false;
}

void KeyDecoder::finish_sequence(char intro, std::uint8_t final_byte, std::vector<KeyInput>& out) {
  if (overflow_ || !is_digits(params_)) return;  // private or unknown forms
  std::vector<int> nums = numbers(params_);
  int mods = nums.size() > 1 && nums[1] > 1 ? nums[1] - 1 : 0;
  int number = nums[0];
  if (intro == 'O' && nums.size() == 1 && number > 1) {
    mods = number - 1;  // older terminals: SS3 5 C for Ctrl-Right
    number = 0;
  }
  if (alt_) mods |= kAlt;

  char fb = static_cast<char>(final_byte);
  if (intro == '[' && fb == 'Z') return emit(out, Key{0, scan::kTab});  // Shift-Tab
  if (intro == '[' && (fb == '$' || fb == '^' || fb == '@')) {
    mods |= fb == '$' ? kShift : fb == '^' ? kCtrl : kCtrl | kShift;
    fb = '~';
  }
  if (intro == 'O') {
    // The keypad in application mode: Enter and its characters.
    if (fb == 'M') return emit(out, Key{13, scan::kEnter});
    static constexpr std::string_view kPad = "*+,-./0123456789";
    if (fb >= 'j' && fb <= 'y') return emit(out, plain_key(static_cast<std::uint8_t>(kPad[fb - 'j'])));
  }
  if (fb != '~') {
    if (number > 1) return;
    number = 0;
  }
  for (const SeqForm& f : kForms) {
    if (f.intro == intro && f.final_byte == fb && f.number == number) return emit(out, nav_key(f.key, mods | f.mods));
  }
}

void KeyDecoder::flush_pending(std::vector<KeyInput>& out) {
  State s = state_;
  state_ = State::kGround;
  switch (s) {
    case State::kGround:
    case State::kLinuxFn:
      return;
    case State::kEsc:
      return emit(out, kEscKey);
    case State::kEscEsc:
      emit(out, kEscKey);
      return emit(out, kEscKey);
    case State::kCsi:
    case State::kSs3:
      // Esc [ or Esc O and nothing after: Alt with '[' or 'O'.
      if (params_.empty() && !alt_) emit_alt(s == State::kCsi ? '[' : 'O', out);
      return;
    case State::kUtf8:
      return refuse(out);
  }
}

}  // namespace teinvox
