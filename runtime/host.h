// The host seam: everything the program asks of the machine (terminal,
// keyboard, standard streams, printer, clock, environment) goes through these
// narrow interfaces. Two implementations exist: the POSIX one and the
// scriptable fake of the tests (tests/support).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/fast_bytes.h"

namespace teinvox {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// One character cell of the text screen: a code page 850 byte and a PC text
// attribute (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What the display is asked to show: every cell and the visible cursor.
// Rows and columns count from 1 in the cursor; cells are indexed from 0.
struct ScreenImage {
  Cell cells[kScreenRows][kScreenCols];
  int cursor_row = 1;  // 1..25
  int cursor_col = 1;  // 1..80 (the pending wrap is shown in column 80)
  bool cursor_visible = false;
  int shape_first = 7;  // scan lines of the visible cursor
  int shape_last = 7;
};

// The text display. The screen model hands it whole images; the display
// sends the terminal only what differs from what it last showed.
class Display {
 public:
  virtual ~Display() = default;
  // False when the process has no terminal: nothing is drawn, ever.
  virtual bool present() const = 0;
  // Rows and columns of the terminal (0, 0 when not present).
  virtual std::pair<int, int> size() const = 0;
  // Draws the image (only what changed since the last refresh), in one write.
  virtual void refresh(const ScreenImage& image) = 0;
  // The console bell; sent with the next refresh.
  virtual void bell() = 0;
  // Puts the terminal back as found (cursor shown, shape and colours reset,
  // raw mode left). Safe to call more than once.
  virtual void give_back() = 0;
  // A hang-up signal came: true when the terminal has gone, and nothing more
  // may be written to it; false when it is still there (kill -HUP).
  virtual bool terminal_gone() { return true; }
  // Writes code page 850 bytes at the terminal's cursor as they come, outside
  // any image: a refusal at start-up, shown without taking the screen.
  virtual void write_text(std::string_view cp850_bytes) { (void)cp850_bytes; }
};

// Keys as the PC keyboard gives them: a character code (0 for keys that give
// no character) and a scan code. `special` marks the keys that the keyboard
// watcher acts on and keys that carry no code at all.
struct Key {
  enum class Special : std::uint8_t {
    kNone,
    kCtrlBreak,     // the break
    kCtrlNumLock,   // the pause
    kCtrlPrtSc,     // printer echo on or off
    kModifierOnly,  // Shift, Ctrl or Alt pressed alone
    kLockKey,       // Caps Lock, Num Lock, Scroll Lock
  };
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  Special special = Special::kNone;
  bool alt = false;  // Alt held (the watcher ignores Ctrl+Break with Alt)
  friend bool operator==(const Key&, const Key&) = default;
};

// Called for every key stroke before the key is queued. Returns true to queue
// the key, false to discard it.
class KeyWatcher {
 public:
  virtual ~KeyWatcher() = default;
  virtual bool on_key(const Key& key) = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // False when there is no terminal to read keys from.
  virtual bool present() const = 0;
  virtual void set_watcher(KeyWatcher* watcher) = 0;
  // Reads whatever bytes have arrived (without blocking), decodes them and
  // queues the keys the watcher passes. True when a key is queued.
  virtual bool key_waiting() = 0;
  // Takes the next queued key, if any (does not block).
  virtual std::optional<Key> take_key() = 0;
  // Blocks until input arrives, a signal is delivered or timeout_ms passes
  // (-1: no limit). Returns at once when a key is already queued.
  virtual void wait_for_input(int timeout_ms) = 0;
  // Drops every key typed ahead (queued or still unread).
  virtual void discard_typeahead() = 0;
};

// The standard streams.
class Streams {
 public:
  virtual ~Streams() = default;
  virtual bool stdin_is_console() const = 0;
  virtual bool stdout_is_console() const = 0;
  // Writes the bytes to standard output unchanged (a short write is retried
  // until all are out or the stream refuses).
  virtual void write_stdout(std::string_view bytes) = 0;
  // One byte of standard input, or -1 at its end.
  virtual int read_stdin_byte() = 0;
  // Hands on what write_stdout still holds; called before every wait for
  // input and at the exit.
  virtual void flush_stdout() {}
  // The next byte of standard input when it is already in hand (read ahead),
  // without taking it; -1 when getting it might wait for more input.
  virtual int peek_stdin_in_hand() { return in_next_ != in_end_ ? *in_next_ : -1; }
  // Whether standard output has refused bytes (full device, closed pipe):
  // they are lost.
  virtual bool write_failed() const { return false; }
  // Both streams are a terminal in its own line mode, which shows what is
  // typed and its line end itself: the answer is not written again.
  virtual bool answers_echoed() const { return false; }

  // write_stdout and read_stdin_byte for the callers that go byte by byte
  // or a short text at a time: the bytes go straight into the buffer the
  // implementation gathers output in, while they fit with room to spare,
  // and come straight from the input it has read ahead; everything else goes
  // through the two calls.
  void put_stdout(std::string_view bytes) {
    if (bytes.size() < static_cast<std::size_t>(out_stop_ - out_next_)) {
      fast_bytes::copy_bytes(out_next_, bytes);
      out_next_ += bytes.size();
    } else {
      write_stdout(bytes);
    }
  }
  int get_stdin_byte() { return in_next_ != in_end_ ? *in_next_++ : read_stdin_byte(); }

 protected:
  // Set by an implementation that gathers output or reads input ahead; the
  // room from out_next_ to out_stop_ is what put_stdout may fill, the bytes
  // from in_next_ to in_end_ what get_stdin_byte may take.
  char* out_next_ = nullptr;
  char* out_stop_ = nullptr;
  const unsigned char* in_next_ = nullptr;
  const unsigned char* in_end_ = nullptr;
};

// The printer of the printer echo (Ctrl+PrtSc): bytes queued by the console
// services and sent at each flush. A printer that cannot be reached takes
// nothing, silently.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void write(std::string_view bytes) = 0;
  // Sends what is queued.
  virtual void flush() = 0;
};

// The process: clock, environment. (The run ends by returning its exit code
// to the process entry: see run_to_end.)
class Process {
 public:
  virtual ~Process() = default;
  virtual void sleep_ms(int ms) = 0;
  virtual std::optional<std::string> getenv(const char* name) const = 0;
};

// What the POSIX host asks when a signal interrupts a blocking read or
// write, before it retries it: the run takes a break or an ending signal
// there, so that one ends even a run blocked on a pipe or a stalled device.
class InterruptPoll {
 public:
  virtual ~InterruptPoll() = default;
  virtual void poll_interrupted() = 0;
};

// What the POSIX host asks before it blocks for a time that output does not
// decide (a read of a pipe or a terminal, a sleep): the terminal then shows
// what it has gathered.
class BeforeBlocking {
 public:
  virtual ~BeforeBlocking() = default;
  virtual void before_blocking() = 0;
};

// The parts of the host one run uses. Not owned.
struct Host {
  Display* display = nullptr;
  Keyboard* keyboard = nullptr;
  Streams* streams = nullptr;
  Process* process = nullptr;
  Printer* printer = nullptr;  // none: the printer echo is dropped
};

}  // namespace teinvox
