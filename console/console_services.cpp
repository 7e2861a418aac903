// The console's part in the run: its start-up, the run-time's text and line
// ends on the screen, the give-back; and the screen of the SCRN device.
#include "console/console_services.h"

#include "console/output.h"
#include "files/channel.h"

namespace teinvox {

Console::Console(Runtime& runtime, FileServices& files) : rt(runtime), fs(files) {}

void Console::start() {
  Console& con = *this;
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
void Console::show_text(std::string_view text) {
  for (unsigned char b : text) show_char(*this, b);
}

void Console::give_back() {
  Console& con = *this;
  Display* d = con.rt.host.display;
  show_cursor(con.screen, con.screen.start_shape.first, con.screen.start_shape.last);
  refresh_screen(con);  // also sends what the printer still holds
  if (d) d->give_back();
}

void Console::show_line_end() {
  if (rt.stdout_redirected) {
    stream_column = 1;
    return;
  }
  show_new_line(*this);
  refresh_screen(*this);
}

void Console::refresh() { refresh_screen(*this); }

void Console::put_byte(std::uint8_t b) { output_char(*this, b); }
void Console::put_line_end() { output_new_line(*this); }
int Console::column() const { return output_column(*this); }

void connect_console(Console& con) {
  con.rt.console = &con;
  con.fs.screen = &con;
}

}  // namespace teinvox
