#include "console/console_hooks.h"

#include "console/output.h"
#include "files/channel.h"

namespace teinvox {

void ConsoleHooks::start() {
  Runtime& rt = con.rt;
  // A terminal's contents cannot be read back: the model starts blank, with
  // the cursor at the top left, in colour 7, and the cursor shape of a
  // colour adapter, which the give-back shows again.
  con.screen = ScreenModel{};
  con.stream_column = 1;
  // Refused after the model is set up, so that the refusal is shown through
  // it (clipped to the small terminal). With standard output redirected no
  // screen is drawn, so the terminal's size does not matter.
  Display* d = rt.host.display;
  if (d && d->present() && !rt.stdout_redirected) {
    const auto [rows, cols] = d->size();
    if (cols < kScreenCols || rows < kWindowBottom) raise_error(rt, ErrorCode::kInitialisation);
  }
}

// Text that the run-time writes (the report, the break text, the key-wait
// prompt): always on the screen. No refresh here: the callers refresh once
// their statement has ended.
void ConsoleHooks::show_text(std::string_view text) {
  for (unsigned char b : text) show_char(con, b);
}

void ConsoleHooks::give_back() {
  Display* d = con.rt.host.display;
  show_cursor(con.screen, con.screen.start_shape.first, con.screen.start_shape.last);
  refresh_screen(con);  // also sends what the printer still holds
  if (d) d->give_back();
}

void ConsoleHooks::show_line_end() {
  if (con.rt.stdout_redirected) {
    con.stream_column = 1;
    return;
  }
  show_new_line(con);
  refresh_screen(con);
}

void ConsoleHooks::refresh() { refresh_screen(con); }

void ConsoleHooks::put_byte(std::uint8_t b) { output_char(con, b); }
void ConsoleHooks::put_line_end() { output_new_line(con); }
int ConsoleHooks::column() const { return output_column(con); }

void connect_console(ConsoleHooks& hooks) {
  hooks.con.rt.console = &hooks;
  hooks.con.fs.screen = &hooks;
}

}  // namespace teinvox
