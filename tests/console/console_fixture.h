// A whole run on the fake host with the real console, file and break
// services: what the display shows, what reached standard output and the
// printer, and how the run ended.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/output.h"
#include "console/run_services.h"
#include "files/channel.h"
#include "runtime/break_keys.h"
#include "runtime/run_state.h"
#include "support/fake_files.h"
#include "support/fake_host.h"

namespace teinvox::testing {

class FakePrinter : public Printer {
 public:
  std::string sent;
  std::string queued;
  void write(std::string_view bytes) override { queued.append(bytes); }
  void flush() override {
    sent += queued;
    queued.clear();
  }
};

struct RigOptions {
  bool stdin_redirected = false;
  bool stdout_redirected = false;
  std::string input = {};  // a redirected standard input
  bool start = true;  // run start_program in the constructor
};

struct Rig {
  FakeHost fh;
  FakeFiles files;
  Runtime rt;
  RunServices services{rt, files};
  FileServices& fs = services.fs;
  Console& con = services.con;
  FakePrinter fake_printer;
  FakePrinter* printer = nullptr;

  explicit Rig(RigOptions o = {}) {
    rt.host = fh.host();
    fh.streams.in_console = !o.stdin_redirected;
    fh.streams.out_console = !o.stdout_redirected;
    fh.streams.in = o.input;
    printer = &fake_printer;
    rt.host.printer = printer;
    if (o.start) start_program(rt);
  }

  // The model's rows and the display's last image.
  std::string row(int r) const { return model_row_text(con.screen, r); }
  std::string dump() const { return model_dump(con.screen); }
  ScreenPos at() const { return cursor(con.screen); }
  const std::string& out() const { return fh.streams.out; }
  std::uint8_t attr(int r, int c) const { return con.screen.image.cells[r - 1][c - 1].attr; }

  void type(std::string_view text) { fh.keyboard.feed_text(text); }
  void key(Key k) { fh.keyboard.feed({k}); }
  void keys(std::vector<Key> ks) {
    for (const Key& k : ks) fh.keyboard.feed({k});
  }
};

inline Key enter() { return key_char(13); }
inline Key special(Key::Special s) { return Key{0, 0, s, false}; }

inline std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Rows from..to of a rig's model, joined by "|", for compact expectations.
inline std::string rows(const Rig& rig, int from, int to) {
  std::string s;
  for (int r = from; r <= to; ++r) {
    if (r > from) s += "|";
    s += rig.row(r);
  }
  return s;
}

}  // namespace teinvox::testing
