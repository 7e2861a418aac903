#include "console/output.h"

#include <algorithm>

#include "console/console_services.h"
#include "runtime/break_keys.h"
#include "runtime/run_state.h"
#include "runtime/fast_bytes.h"

namespace teinvox {
namespace {

constexpr int kPrinterLine = 80;
constexpr std::uint8_t kBell = 7;
constexpr std::string_view kCrLf = "\r\n";

bool is_line_end(std::uint8_t b) { return b == '\r' || b == '\n'; }

bool echoing(const Console& con) { return con.rt.brk.printer_echo && con.rt.host.printer; }

void echo_bytes(Console& con, std::string_view bytes) {
  con.printer_queued = true;
  for (char b : bytes) {
    con.rt.host.printer->write(std::string_view(&b, 1));
    if (++con.printer_column == kPrinterLine) {
      con.rt.host.printer->write(kCrLf);
      con.printer_column = 0;
    }
  }
}

void echo_line_end(Console& con) {
  con.printer_queued = true;
  con.rt.host.printer->write(kCrLf);
  con.printer_column = 0;
}

// Bytes without line ends, to a standard output that is not the console.
TEINVOX_ALWAYS_INLINE void stream_bytes(Console& con, std::string_view bytes) {
  if (bytes.empty()) return;
  if (Streams* s = con.rt.host.streams) s->put_stdout(bytes);
  con.stream_column += static_cast<int>(bytes.size());
  if (echoing(con)) echo_bytes(con, bytes);
}

// One byte on the screen model: a line end moves to the next row, the bell
// rings, the other control bytes are shown as their glyphs.
void put_on_model(Console& con, std::uint8_t b, bool to_printer) {
  if (is_line_end(b)) {
    model_new_line(con.screen);
    if (to_printer) echo_line_end(con);
    return;
  }
  if (b == kBell) {
    ring_bell(con);
  } else {
    model_put(con.screen, b);
  }
  if (to_printer) echo_bytes(con, std::string_view(reinterpret_cast<const char*>(&b), 1));
}

}  // namespace

void show_char(Console& con, std::uint8_t b) { put_on_model(con, b, echoing(con)); }

void show_new_line(Console& con) {
  model_new_line(con.screen);
  if (echoing(con)) echo_line_end(con);
}

void echo_typed_char(Console& con, std::uint8_t b) {
  if (con.rt.stdin_redirected && con.rt.stdout_redirected) return;
  put_on_model(con, b, false);
}

void output_char(Console& con, std::uint8_t b) {
  if (!con.rt.stdout_redirected) {
    show_char(con, b);
  } else if (is_line_end(b)) {
    output_new_line(con);
  } else {
    stream_bytes(con, std::string_view(reinterpret_cast<const char*>(&b), 1));
  }
}

namespace {

// output_text of a text with a line end, or on the screen.
TEINVOX_NEVER_INLINE void output_text_in_pieces(Console& con, std::string_view text) {
  if (!con.rt.stdout_redirected) {
    for (unsigned char b : text) show_char(con, b);
    return;
  }
  // On a stream the bytes between line ends go out in one write.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_line_end(static_cast<std::uint8_t>(text[i]))) continue;
    stream_bytes(con, text.substr(start, i - start));
    output_new_line(con);
    start = i + 1;
  }
  stream_bytes(con, text.substr(start));
}

}  // namespace

void output_text(Console& con, std::string_view text) {
  if (text.empty()) return;
  // Both line ends are below 14; prompts and answers have no control byte.
  if (con.rt.stdout_redirected && !fast_bytes::has_byte_below<14>(text)) {
    stream_bytes(con, text);
    return;
  }
  output_text_in_pieces(con, text);
}

void output_new_line(Console& con) {
  if (!con.rt.stdout_redirected) {
    show_new_line(con);
    return;
  }
  // What write_stdout_line_end does for a stream, without the round trip
  // through the run's console, whose line end only resets stream_column.
  if (Streams* s = con.rt.host.streams) s->put_stdout(kCrLf);
  con.stream_column = 1;
  if (echoing(con)) echo_line_end(con);
}

void refresh_changes(Console& con) {
  if (con.printer_queued) {
    con.printer_queued = false;
    if (Printer* p = con.rt.host.printer) p->flush();
  }
  ScreenModel& m = con.screen;
  if (!m.dirty) return;
  m.dirty = false;
  Display* d = con.rt.host.display;
  if (!d || !d->present()) return;
  m.image.cursor_row = m.row;
  m.image.cursor_col = std::min(m.col, kScreenCols);
  d->refresh(m.image);
}

void ring_bell(Console& con) {
  Display* d = con.rt.host.display;
  if (!d || !d->present()) return;
  d->bell();
  con.screen.dirty = true;  // the bell goes out with the next refresh
}

int output_column(const Console& con) {
  return con.rt.stdout_redirected ? con.stream_column : con.screen.col;
}

}  // namespace teinvox
