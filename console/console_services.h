// The console services' record: the screen model, the columns of the
// streams and the printer, the number texts of print_item.
#pragma once

#include "console/number_text.h"
#include "console/screen.h"
#include "runtime/run_state.h"

namespace teinvox {

struct FileServices;

// The console services' state, which print_item, read_input and the
// console's part in the run (console/console_hooks.h) work on.
struct Console {
  Console(Runtime& runtime, FileServices& files) : rt(runtime), fs(files) {}

  Runtime& rt;
  FileServices& fs;
  ScreenModel screen;
  // Column of the next byte on a standard output that is not the console.
  int stream_column = 1;
  // Redirected input: the last line ended with CR, so an LF right after it
  // belongs to that line end.
  bool skip_lf = false;
  int printer_column = 0;  // characters on the printer's current line
  bool printer_queued = false;  // bytes given to the printer since its last flush
  SingleTextCache single_texts;  // the number texts of print_item
};

}  // namespace teinvox
