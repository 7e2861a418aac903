// Stand-ins for the console and file services as the run-time sees them,
// logging what it asks of them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_state.h"

namespace teinvox::testing {

// The console services' part: the texts that reach the screen model and
// "\n" for each line end; `log`, when set, gets every call in order ("T:"
// and the text, "L", "give"). The actions let a test fail a call or act
// inside it.
class FakeRunConsole : public RunConsole {
 public:
  std::string screen;
  int refreshes = 0;
  std::vector<std::string>* log = nullptr;
  std::function<void()> on_start, on_line_end;
  bool given_back = false;

  void start() override {
    if (on_start) on_start();
  }
  void show_text(std::string_view t) override {
    screen.append(t);
    if (!log) return;
    if (log->empty() || log->back().rfind("T:", 0) != 0) log->push_back("T:");
    log->back().append(t);
  }
  void show_line_end() override {
    screen += "\n";
    if (log) log->push_back("L");
    if (on_line_end) on_line_end();
  }
  void refresh() override { ++refreshes; }
  void give_back() override {
    given_back = true;
    if (log) log->push_back("give");
  }
};

// The file services' part: counts, with an action for the close.
class FakeRunFiles : public RunFiles {
 public:
  int abandoned = 0;
  int closes = 0;
  std::vector<std::string>* log = nullptr;
  std::function<void()> on_close_all;

  void abandon_statement() override {
    ++abandoned;
    if (log) log->push_back("abandon");
  }
  void close_all() override {
    ++closes;
    if (log) log->push_back("close");
    if (on_close_all) on_close_all();
  }
};

}  // namespace teinvox::testing
