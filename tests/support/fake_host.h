// A scriptable host for tests: keys fed in batches, the display's last image
// read back, standard streams captured, the process's exit observed as an
// exception.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/errors.h"
#include "runtime/host.h"
#include "runtime/run_state.h"

namespace teinvox {
// Failures show an error code as its number.
inline void PrintTo(ErrorCode code, std::ostream* os) { *os << "error " << number(code); }
}  // namespace teinvox

namespace teinvox::testing {

// Thrown when the run waits for input (with or without a timeout) and the
// script has nothing left.
struct FakeKeysExhausted {};

class FakeDisplay : public Display {
 public:
  bool is_present = true;
  int rows = 25, cols = 80;
  ScreenImage shown;        // the image of the last refresh
  int refreshes = 0;
  int bells = 0;
  int give_backs = 0;
  int gone = 0;  // terminal_gone calls
  bool still_there = false;  // what terminal_gone finds after a hang-up signal
  std::string text;  // bytes of write_text, outside any image

  bool present() const override { return is_present; }
  std::pair<int, int> size() const override;
  void refresh(const ScreenImage& image) override;
  void bell() override { ++bells; }
  void give_back() override { ++give_backs; }
  bool terminal_gone() override {
    ++gone;
    return !still_there;
  }
  void write_text(std::string_view bytes) override { text.append(bytes); }

  // Row r (1..25) of the shown image as its bytes, trailing blanks removed.
  std::string row_text(int r) const;
  // Every row, one per line ("\n"), trailing blank rows dropped.
  std::string dump() const;
};

// Keys arrive in batches: a batch arrives (through the watcher) when the run
// waits for input and no key is queued. A batch may instead run an action,
// for example to raise a signal flag while the run waits.
class FakeKeyboard : public Keyboard {
 public:
  bool is_present = true;

  void feed(std::vector<Key> batch);
  void feed_text(std::string_view cp850_bytes);  // one batch, one key a byte
  void feed_action(std::function<void()> action);

  bool present() const override { return is_present; }
  void set_watcher(KeyWatcher* w) override { watcher_ = w; }
  bool key_waiting() override { return !queued_.empty(); }
  std::optional<Key> take_key() override;
  void wait_for_input(int timeout_ms) override;
  void discard_typeahead() override { queued_.clear(); }

  std::size_t batches_left() const { return batches_.size(); }
  // Lets the next batch arrive now, even while keys are queued (throws
  // FakeKeysExhausted when the script is empty).
  void arrive();
  KeyWatcher* watcher() const { return watcher_; }

 private:
  struct Batch {
    std::vector<Key> keys;
    std::function<void()> action;
  };
  KeyWatcher* watcher_ = nullptr;
  std::deque<Batch> batches_;
  std::deque<Key> queued_;
};

class FakeStreams : public Streams {
 public:
  bool in_console = true, out_console = true;
  std::string in;  // bytes of a redirected standard input
  std::size_t in_pos = 0;
  std::string out;  // everything written to standard output

  bool stdin_is_console() const override { return in_console; }
  bool stdout_is_console() const override { return out_console; }
  bool refuse_out = false;  // standard output takes nothing (a full device)

  void write_stdout(std::string_view bytes) override {
    if (!refuse_out) out.append(bytes);
  }
  int read_stdin_byte() override;
  bool write_failed() const override { return refuse_out; }
  bool echoed = false;  // a terminal in its own line mode shows what is typed
  bool answers_echoed() const override { return echoed; }
};

class FakeProcess : public Process {
 public:
  std::map<std::string, std::string> env;
  int slept_ms = 0;
  // Run on every sleep, e.g. to let keys arrive while the run sleeps.
  std::function<void()> on_sleep;

  void sleep_ms(int ms) override {
    slept_ms += ms;
    if (on_sleep) on_sleep();
  }
  std::optional<std::string> getenv(const char* name) const override;
};

struct FakeHost {
  FakeDisplay display;
  FakeKeyboard keyboard;
  FakeStreams streams;
  FakeProcess process;
  Host host() { return Host{&display, &keyboard, &streams, &process}; }
  // Both streams redirected and no terminal at all.
  void detach_terminal() {
    display.is_present = false;
    keyboard.is_present = false;
    streams.in_console = false;
    streams.out_console = false;
  }
};

// Runs `f` as the process entry runs the wizard, to the run's end: the exit
// code, or -1 (a test failure) if `f` returned without ending the run.
template <class F>
int exit_of(Runtime& rt, F&& f) {
  bool returned = false;
  const int code = run_to_end(rt, [&] {
    f();
    returned = true;
  });
  if (!returned) return code;
  ADD_FAILURE() << "the run did not end";
  return -1;
}

// Keys by name, as the PC keyboard gives them.
Key key_char(std::uint8_t ch);  // a character key (also control codes)
Key key_scan(std::uint8_t scan, std::uint8_t ch = 0);

// Hex dump of a byte string, for messages when bytes differ.
std::string hex(std::string_view bytes);

}  // namespace teinvox::testing
