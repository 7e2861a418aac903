// A run on the fake host, with stand-ins for the console and file services
// that log what the run-time asks of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/run_state.h"
#include "support/fake_host.h"
#include "support/fake_run.h"

namespace teinvox::testing {

struct RunFixture : ::testing::Test {
  FakeHost fh;
  Runtime rt;
  FakeRunConsole console;
  FakeRunFiles files;
  // What the console services received (see FakeRunConsole::screen).
  std::string& screen = console.screen;
  int& refreshes = console.refreshes;

  RunFixture() {
    rt.host = fh.host();
    rt.files = &files;
  }

  void attach_console() { rt.console = &console; }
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
