#include "console/line_editor.h"

#include <algorithm>
#include <optional>

#include "runtime/keys.h"
#include "console/console_services.h"
#include "console/output.h"
#include "runtime/break_keys.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

constexpr std::size_t kMaxRun = 16;
constexpr int kFunctionKeyWidth = 8;

struct Editor {
  Editor(Console& c, std::string& l) : con(c), line(l) {}
  Console& con;
  std::string& line;
  std::size_t index = 0;  // cursor index; the screen cursor stands on it
  bool insert = false;
  // Typed characters not yet put into the line.
  char run[kMaxRun];
  std::size_t run_len = 0;
  bool echo = true;  // false when both standard streams are redirected
  bool done = false;
};

// ---- Screen bookkeeping ----------------------------------------------------

// One position left; from column 1 to the last column of the row above.
void step_left(Editor& ed) {
  if (!ed.echo) return;
  const ScreenPos p = cursor(ed.con.screen);
  if (p.col > 1) {
    move_cursor(ed.con.screen, p.row, p.col - 1);
  } else if (p.row > 1) {
    move_cursor(ed.con.screen, p.row - 1, kScreenCols);
  }
}

void steps_left(Editor& ed, std::size_t n) {
  for (; n > 0; --n) step_left(ed);
}

void editor_echo(Editor& ed, std::uint8_t b) {
  if (ed.echo) echo_typed_char(ed.con, b);
}

// A cursor left in the pending wrap shows at column 1 of the next row: the
// character under it (a blank at the end) is written and stepped back over.
void settle_pending_wrap(Editor& ed) {
  if (!ed.echo || cursor(ed.con.screen).col != kPendingWrapColumn) return;
  editor_echo(ed, ed.index < ed.line.size() ? static_cast<std::uint8_t>(ed.line[ed.index]) : ' ');
  step_left(ed);
}

// Moves the cursor to `target`, rightwards by writing the characters passed.
void move_to(Editor& ed, std::size_t target) {
  if (target < ed.index) {
    steps_left(ed, ed.index - target);
  } else {
    for (std::size_t i = ed.index; i < target; ++i) editor_echo(ed, static_cast<std::uint8_t>(ed.line[i]));
  }
  ed.index = target;
  settle_pending_wrap(ed);
}

// After a change: s is the index the screen cursor stood on, f the first
// changed index, old_len the length before; the line and index are new.
void redraw(Editor& ed, std::size_t s, std::size_t f, std::size_t old_len) {
  if (!ed.echo) return;
  const std::size_t len = ed.line.size();
  steps_left(ed, s - f);
  for (std::size_t i = f; i < len; ++i) editor_echo(ed, static_cast<std::uint8_t>(ed.line[i]));
  if (old_len > len) {
    for (std::size_t i = len; i < old_len; ++i) editor_echo(ed, ' ');
    steps_left(ed, old_len - len);
  }
  steps_left(ed, len - ed.index);
  settle_pending_wrap(ed);
}

// ---- The line --------------------------------------------------------------

void insert_run(Editor& ed, std::string_view run) {
  const std::size_t p = ed.index, old_len = ed.line.size(), n = run.size();
  const std::size_t new_len = ed.insert ? old_len + n : std::max(old_len, p + n);
  if (new_len > kMaxInputLine) {
    ring_bell(ed.con);
    return;
  }
  if (p == old_len) {
    // At the end insert and overwrite agree.
    if (n == 1) {
      ed.line.push_back(run[0]);
    } else {
      ed.line.append(run);
    }
  } else if (ed.insert) {
    ed.line.insert(p, run);
  } else {
    ed.line.replace(p, std::min(n, old_len - p), run);
  }
  ed.index = p + n;
  redraw(ed, p, p, old_len);
}

void flush_run(Editor& ed) {
  if (ed.run_len == 0) return;
  const std::string_view run(ed.run, ed.run_len);
  ed.run_len = 0;  // nothing adds to the run while it goes in
  insert_run(ed, run);
}

void add_char(Editor& ed, std::uint8_t ch) {
  if (ed.run_len == kMaxRun) flush_run(ed);
  ed.run[ed.run_len++] = static_cast<char>(ch);
}

void delete_at(Editor& ed, std::size_t at) {
  const std::size_t s = ed.index, old_len = ed.line.size();
  ed.line.erase(at, 1);
  ed.index = at;
  redraw(ed, s, at, old_len);
}

bool is_word_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ---- Key actions -----------------------------------------------------------

void act_nothing(Editor&) {}

void act_bell(Editor& ed) { ring_bell(ed.con); }

void act_enter(Editor& ed) {
  Console& con = ed.con;
  Runtime& rt = con.rt;
  const ScreenPos at_enter = cursor(con.screen);
  std::size_t screen_index = ed.index;
  // The answer once more, as output rather than echo, so that it reaches
  // the redirected output or the printer once (the typing was echoed on the
  // screen only). A terminal in its own line mode has shown it already.
  if ((rt.stdout_redirected && !rt.answers_echoed) || printer_echo(rt)) {
    const bool on_screen = !rt.stdout_redirected && ed.echo;
    if (on_screen) steps_left(ed, screen_index);
    output_text(con, ed.line);
    if (on_screen) screen_index = ed.line.size();
  }
  if (ed.echo) {
    for (std::size_t i = screen_index; i < ed.line.size(); ++i)
      echo_typed_char(con, static_cast<std::uint8_t>(ed.line[i]));
    move_cursor(con.screen, at_enter.row, at_enter.col);
  }
  ed.done = true;
}

void act_backspace(Editor& ed) {
  if (ed.line.empty()) return;
  delete_at(ed, ed.index == 0 ? 0 : ed.index - 1);
}

void act_delete(Editor& ed) {
  if (ed.index < ed.line.size()) delete_at(ed, ed.index);
}

void act_left(Editor& ed) {
  if (ed.index > 0) move_to(ed, ed.index - 1);
}

void act_right(Editor& ed) {
  if (ed.index < ed.line.size()) {
    move_to(ed, ed.index + 1);
  } else {
    add_char(ed, ' ');
  }
}

void act_home(Editor& ed) { move_to(ed, 0); }

void act_end(Editor& ed) { move_to(ed, ed.line.size()); }

void act_word_left(Editor& ed) {
  std::size_t i = ed.index;
  while (i > 0 && !is_word_char(ed.line[i - 1])) --i;
  while (i > 0 && is_word_char(ed.line[i - 1])) --i;
  move_to(ed, i);
}

void act_word_right(Editor& ed) {
  std::size_t i = ed.index;
  while (i < ed.line.size() && is_word_char(ed.line[i])) ++i;
  while (i < ed.line.size() && !is_word_char(ed.line[i])) ++i;
  move_to(ed, i);
}

void act_delete_to_end(Editor& ed) {
  const std::size_t old_len = ed.line.size();
  ed.line.resize(ed.index);
  redraw(ed, ed.index, ed.index, old_len);
}

void act_erase(Editor& ed) {
  const std::size_t s = ed.index, old_len = ed.line.size();
  ed.line.clear();
  ed.index = 0;
  redraw(ed, s, 0, old_len);
}

void act_toggle_insert(Editor& ed) { ed.insert = !ed.insert; }

void act_tab(Editor& ed) { insert_run(ed, std::string(8 - ed.index % 8, ' ')); }

void act_function_key_row(Editor& ed) {
  ScreenModel& m = ed.con.screen;
  m.function_key_row = !m.function_key_row;
  put_cells(ed.con.screen, kFunctionKeyRow, 1,
            m.function_key_row ? function_key_row_text() : std::string(kScreenCols, ' '));
}

void act_ctrl_c(Editor& ed) {
  move_to(ed, ed.line.size());
  perform_break(ed.con.rt);
}

// ---- Key table -------------------------------------------------------------

using Action = void (*)(Editor&);

struct KeyEntry {
  Action act = act_nothing;  // keys without an entry are ignored
  bool ends_insert = false;
  bool is_char = false;  // put into the pending run
};

struct KeyTable {
  KeyEntry by_char[256];  // keys that give a character code
  KeyEntry by_scan[256];  // keys that give none (character code 0)
};

constexpr KeyTable make_key_table() {
  KeyTable t{};
  const KeyEntry chr{act_nothing, false, true};
  const KeyEntry bell{act_bell, false, false};
  for (int c = 1; c < 256; ++c) t.by_char[c] = chr;
  t.by_char[ctrl::kSuperscriptTwo] = KeyEntry{};  // ignored
  auto on_char = [&t](int c, Action a, bool ends) { t.by_char[c] = KeyEntry{a, ends, false}; };
  on_char(ctrl::kEnter, act_enter, true);
  on_char(ctrl::kBackspace, act_backspace, false);
  on_char(ctrl::kLeft, act_left, true);
  on_char(ctrl::kRight, act_right, true);
  on_char(ctrl::kHome, act_home, true);
  on_char(ctrl::kEnd, act_end, true);
  on_char(ctrl::kCtrlB, act_word_left, true);
  on_char(ctrl::kCtrlF, act_word_right, true);
  on_char(ctrl::kCtrlE, act_delete_to_end, true);
  on_char(ctrl::kEsc, act_erase, true);
  on_char(ctrl::kCtrlU, act_erase, true);
  on_char(ctrl::kCtrlR, act_toggle_insert, false);
  on_char(ctrl::kTab, act_tab, false);
  on_char(ctrl::kLineFeed, act_nothing, true);
  on_char(ctrl::kCtrlT, act_function_key_row, false);
  on_char(ctrl::kCtrlC, act_ctrl_c, false);
  for (int c : {ctrl::kBell, ctrl::kFormFeed, ctrl::kUp, ctrl::kDown}) t.by_char[c] = bell;

  auto on_scan = [&t](int s, Action a, bool ends) { t.by_scan[s] = KeyEntry{a, ends, false}; };
  on_scan(scan::kDel, act_delete, false);
  on_scan(scan::kLeft, act_left, true);
  on_scan(scan::kRight, act_right, true);
  on_scan(scan::kHome, act_home, true);
  on_scan(scan::kEnd, act_end, true);
  on_scan(scan::kCtrlLeft, act_word_left, true);
  on_scan(scan::kCtrlRight, act_word_right, true);
  on_scan(scan::kCtrlEnd, act_delete_to_end, true);
  on_scan(scan::kIns, act_toggle_insert, false);
  // F1..F12 do nothing; the other keys below ring the bell.
  for (int s : {scan::kUp, scan::kDown, scan::kCtrlHome, scan::kCtrlPgDn, scan::kPgUp, scan::kPgDn,
                scan::kTab, scan::kCtrl2, scan::kCtrlPgUp, scan::kShiftF11, scan::kShiftF12, scan::kCtrlF11,
                scan::kCtrlF12, scan::kAltF11, scan::kAltF12})
    t.by_scan[s] = bell;
  for (int s = scan::kShiftF1; s <= scan::kAltF1 + 9; ++s) t.by_scan[s] = bell;  // Shift/Ctrl/Alt F1..F10
  for (int s = scan::kAltQ; s <= scan::kAltQ + 9; ++s) t.by_scan[s] = bell;
  for (int s = scan::kAltA; s <= scan::kAltA + 8; ++s) t.by_scan[s] = bell;
  for (int s = scan::kAltZ; s <= scan::kAltZ + 6; ++s) t.by_scan[s] = bell;
  for (int s = scan::kAlt1; s <= scan::kAltEquals; ++s) t.by_scan[s] = bell;
  return t;
}

constexpr KeyTable kKeys = make_key_table();

void handle_key(Editor& ed, const Key& key, bool from_keyboard) {
  if (key.special != Key::Special::kNone) return;  // the watcher's keys
  std::uint8_t ch = key.ch;
  // With the enhanced keyboard services, 224 and 240 mark the grey keys:
  // those act like the keypad ones, and the two characters cannot be typed.
  if (from_keyboard && (ch == 0xE0 || ch == 0xF0)) ch = 0;
  const KeyEntry& e = ch != 0 ? kKeys.by_char[ch] : kKeys.by_scan[key.scan];
  if (e.is_char) {
    add_char(ed, ch);
    return;
  }
  flush_run(ed);
  if (e.ends_insert) ed.insert = false;
  e.act(ed);
}

// ---- Input -----------------------------------------------------------------

// The next key from the keyboard, after putting the pending run into the line
// when nothing else is waiting. Empty when there is no keyboard.
std::optional<Key> next_key(Editor& ed) {
  Console& con = ed.con;
  Runtime& rt = con.rt;
  Keyboard* kb = rt.host.keyboard;
  if (!kb || !kb->present()) return std::nullopt;
  for (;;) {
    if (!kb->key_waiting()) {
      // Nothing typed ahead: the run goes in, and the screen is shown with
      // the cursor while the key is awaited.
      flush_run(ed);
      const CursorShape shape = ed.insert ? kInsertShape : kOverwriteShape;
      show_cursor(con.screen, shape.first, shape.last);
      refresh_screen(con);
      rt.host.streams->flush_stdout();  // a redirected output shows the prompt
      while (!kb->key_waiting()) {
        poll_break(rt);
        if (!kb->present()) return std::nullopt;
        kb->wait_for_input(-1);  // a key or a signal ends it
      }
      hide_cursor(con.screen);
    }
    if (std::optional<Key> k = kb->take_key()) return k;
  }
}

// The next byte of a redirected standard input as a key. CR, LF and CR LF
// each end one line. The LF of a CR LF is taken with its CR when it is
// already in hand (a regular file), so that the input is left after the
// whole line end; otherwise (a pipe, where it may not have come yet) an LF
// right after a CR is skipped when it comes, even across calls.
std::optional<Key> next_byte(Editor& ed) {
  Console& con = ed.con;
  Runtime& rt = con.rt;
  poll_break(rt);
  // The read may wait (a pipe): the screen is shown as it stands first.
  refresh_screen(con);
  int b = rt.host.streams->get_stdin_byte();
  if (con.skip_lf) {
    con.skip_lf = false;
    if (b == '\n') b = rt.host.streams->get_stdin_byte();
  }
  if (b < 0) {
    // A signal that came as the input ended (a pipeline stopped at once)
    // ends the run as that signal, not as the end of the input.
    poll_break(rt);
    return std::nullopt;
  }
  if (b == '\r') {
    if (rt.host.streams->peek_stdin_in_hand() == '\n') {
      rt.host.streams->get_stdin_byte();
    } else {
      con.skip_lf = true;
    }
  }
  if (b == '\n') b = '\r';
  return Key{static_cast<std::uint8_t>(b), 0, Key::Special::kNone, false};
}

[[noreturn]] void end_of_input(Editor& ed) {
  flush_run(ed);
  move_to(ed, ed.line.size());
  raise_error(ed.con.rt, ErrorCode::kInputPastEnd);
}

}  // namespace

std::string function_key_row_text() {
  std::string s;
  for (int k = 1; k <= kScreenCols / kFunctionKeyWidth; ++k) {
    const std::string number = std::to_string(k);
    s += number;
    s.append(kFunctionKeyWidth - number.size(), ' ');
  }
  return s;
}

void edit_line(Console& con, std::string& line) {
  Runtime& rt = con.rt;
  line.clear();
  Editor ed(con, line);
  ed.echo = !(rt.stdin_redirected && rt.stdout_redirected);
  hide_cursor(con.screen);
  // Typing starts at column 1 of the next row, with the cursor visible there.
  if (ed.echo && cursor(con.screen).col == kPendingWrapColumn) {
    echo_typed_char(con, ' ');
    step_left(ed);
  }
  while (!ed.done) {
    const bool from_keyboard = !rt.stdin_redirected;
    std::optional<Key> key = from_keyboard ? next_key(ed) : next_byte(ed);
    if (!key) end_of_input(ed);
    handle_key(ed, *key, from_keyboard);
  }
  hide_cursor(con.screen);
}

std::string edit_line(Console& con) {
  std::string line;
  edit_line(con, line);
  return line;
}

}  // namespace teinvox
