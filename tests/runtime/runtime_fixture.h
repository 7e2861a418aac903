// A run on the fake host, with a stand-in for the console services that
// logs what reaches the screen model.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/run_state.h"
#include "support/fake_host.h"

namespace teinvox::testing {

struct RunFixture : ::testing::Test {
  FakeHost fh;
  Runtime rt;
  // Texts the console services received, and "\n" for each line end.
  std::string screen;
  int refreshes = 0;

  RunFixture() { rt.host = fh.host(); }

  // The console services' part: text through the model, line ends moving
  // its cursor, refresh.
  void attach_console() {
    rt.console_text = [this](std::string_view t) { screen.append(t); };
    rt.hooks.line_end.push_back([this] { screen += "\n"; });
    rt.refresh = [this] { ++refreshes; };
  }
  void redirect_stdout() {
    fh.streams.out_console = false;
    rt.stdout_redirected = true;
  }
  void redirect_stdin() {
    fh.streams.in_console = false;
    rt.stdin_redirected = true;
  }
};

inline Key special_key(Key::Special s, bool alt = false) { return Key{0, 0, s, alt}; }

}  // namespace teinvox::testing
