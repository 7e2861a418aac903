// The process's terminal on POSIX: the display and the keyboard of an
// xterm-compatible terminal in raw mode.
#pragma once

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/charset.h"
#include "console/key_decoder.h"
#include "console/palette_panel.h"
#include "console/renderer.h"
#include "runtime/host.h"

namespace teinvox {

class PosixTerminal : public Display, public Keyboard, public BeforeBlocking, public PaletteDisplay {
 public:
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr int kEscWaitMs = 50;
  // Refreshes closer together than this make one frame, written once it
  // has lasted this long, and before any wait.
  static constexpr int kFrameMs = 8;
  // Within a frame, refreshes are drawn one by one until this many bytes
  // are gathered; then only the newest image is drawn, when it is written.
  static constexpr std::size_t kEagerBytes = 4096;
  // A stop that comes while a frame waits is taken by the run once the frame
  // is written; by this deadline at the latest (without the frame).
  static constexpr long kStopDeadlineMs = 50;

  // No terminal: nothing is drawn and no wait ever blocks.
  PosixTerminal() = default;
  // The terminal open on fd for reading and writing (closed at the end when
  // owns_fd). Enters raw mode; a fd that is not a terminal gives no terminal.
  // Without answers typed on it (standard input redirected), Ctrl-C, Ctrl-Z
  // and Ctrl-\ stay the terminal's signals.
  explicit PosixTerminal(int fd, bool owns_fd = false, bool answers_typed = true);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // Display and Keyboard both ask this: there is a terminal.
  bool present() const override { return fd_ >= 0; }

  std::pair<int, int> size() const override;
  void refresh(const ScreenImage& image) override;
  void bell() override;
  void give_back() override;
  // A hang-up signal: the terminal is taken as gone only when it has hung up
  // (kill -HUP with the terminal still there leaves it to be given back).
  void terminal_gone() override;
  void write_text(std::string_view cp850_bytes) override;

  // What refreshes have held is drawn (before the process blocks
  // elsewhere: a read of a pipe, a sleep).
  void before_blocking() override;

  void set_watcher(KeyWatcher* watcher) override { watcher_ = watcher; }
  bool key_waiting() override;
  std::optional<Key> take_key() override;
  void wait_for_input(int timeout_ms) override;
  void discard_typeahead() override;

  // Input arriving while nobody reads sets *flag (from the SIGIO handler),
  // so the statement poll can look at the keyboard. Nothing happens where
  // the terminal cannot signal input. nullptr stops it.
  void set_input_signal_flag(std::atomic<bool>* flag);

  int fd() const { return fd_; }
  // The lone-Esc wait (tests lengthen it to make a slow machine harmless).
  void set_esc_wait_ms(int ms) { esc_wait_ms_ = ms; }
  // The frame (tests lengthen it so that every refresh after the first is
  // held).
  void set_frame_ms(int ms) { frame_ms_ = ms; }
  // The stop's deadline, for the process (tests lengthen it so that a slow
  // machine does not reach it).
  static void set_stop_deadline_ms(long ms);
  // The terminal's character set when it is not UTF-8 (not owned; nullptr:
  // UTF-8): what is drawn and what is typed go through it.
  void set_charset(TerminalCharset* charset) {
    charset_ = charset;
    renderer_.set_glyphs(charset ? &charset->cells() : nullptr);
  }
  // The palette beside the screen, drawn where the terminal has room for it;
  // in 24-bit colour or in the nearest xterm 256 colours.
  void enable_palette_panel(bool truecolour);
  void show_palette(const PaletteProgress& progress) override;

  // write() calls made so far (one per refresh that changed something).
  std::size_t write_calls() const { return write_calls_; }
  // read() calls made on the terminal so far.
  std::size_t read_calls() const { return read_calls_; }

 private:
  bool can_write() const { return fd_ >= 0 && !gone_ && !given_back_; }
  bool can_read() const { return fd_ >= 0 && !gone_ && !given_back_; }
  void write_out();
  void render_held();
  void flush();
  void end_frame();
  void hang_up();
  bool read_available();
  void dispatch();
  void stop_input_signal();
  void send_bells();

  int fd_ = -1;
  bool owns_fd_ = false;
  bool gone_ = false;
  bool given_back_ = false;
  bool hup_raised_ = false;
  termios cooked_{};
  termios raw_{};

  Renderer renderer_;
  PalettePanel panel_;
  bool panel_on_ = false;
  // The size that the notice of a terminal too small shows ({0, 0}: none).
  std::pair<int, int> notice_{0, 0};
  TerminalCharset* charset_ = nullptr;
  std::string typed_utf8_;
  std::string out_;
  std::size_t bells_pending_ = 0;  // each one rings: one per call of bell()
  long long last_write_ms_ = -1000000;  // monotonic clock
  // An image handed over and not drawn yet (the newest is last_image_).
  bool held_ = false;
  long long frame_since_ms_ = -1;  // -1: nothing waits to be written
  int frame_ms_ = kFrameMs;
  // The self-pipe that the signal handlers write to: a wait polls it, so a
  // signal that comes just before the poll still ends the wait.
  int wake_r_ = -1, wake_w_ = -1;
  // The size as last asked; asked again only after a resize or a stop.
  std::pair<int, int> drawn_size_{0, 0};
  std::pair<int, int> drawing_size();
  std::unique_ptr<ScreenImage> last_image_;  // redrawn after a resize
  std::size_t write_calls_ = 0;
  std::size_t read_calls_ = 0;

  KeyDecoder decoder_;
  int esc_wait_ms_ = kEscWaitMs;
  std::vector<KeyInput> decoded_;
  std::deque<Key> queue_;
  KeyWatcher* watcher_ = nullptr;

  bool input_signal_on_ = false;
  int old_owner_ = 0;
  struct sigaction old_winch_ {}, old_tstp_ {}, old_cont_ {}, old_io_ {};
  bool tstp_caught_ = false;
};

// The process's terminal: standard output when it is one, else the
// controlling terminal (/dev/tty), else none. The caller tells whether
// standard output and standard input are terminals (it has asked already).
std::unique_ptr<PosixTerminal> open_posix_terminal(bool stdout_is_terminal, bool stdin_is_terminal = true);

}  // namespace teinvox
