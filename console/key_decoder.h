// Turns the bytes a terminal sends for key strokes into the keys of the PC
// keyboard (character code, scan code): the sequences its description names,
// and the xterm, VT220, rxvt and Linux console forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_sequences.h"
#include "runtime/host.h"

namespace teinvox {

// One decoded key stroke. `refused` marks a typed character that code page
// 850 lacks: the keyboard rings the bell and drops it.
struct KeyInput {
  Key key;
  bool refused = false;
  friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

class KeyDecoder {
 public:
  // Decodes the bytes and appends the complete key strokes to out. A key cut
  // at the end of the bytes is completed by the next call.
  void feed(std::string_view bytes, std::vector<KeyInput>& out);

  // A key stroke is incomplete: a lone Esc, or a sequence still open. The
  // keyboard waits a short while for more bytes, then calls flush_pending.
  bool pending() const { return state_ != State::kGround; }

  // No more bytes came: a lone Esc is the Esc key, Esc with '[' or 'O' is Alt
  // with that key, a cut sequence is dropped, a cut character refused.
  void flush_pending(std::vector<KeyInput>& out);

  // The keys as the terminal's description gives them (not owned; nullptr:
  // none), tried before the usual forms for every sequence read to its end.
  void set_keys(const std::vector<KeySequence>* keys) { keys_ = keys; }

  // Forgets a key stroke in progress (typed-ahead keys discarded).
  void reset() { state_ = State::kGround; }

 private:
  enum class State : std::uint8_t { kGround, kEsc, kEscEsc, kCsi, kSs3, kLinuxFn, kUtf8 };

  void byte(std::uint8_t b, std::vector<KeyInput>& out);
  void start_utf8(std::uint8_t b, std::vector<KeyInput>& out);
  void finish_sequence(char intro, std::uint8_t final_byte, std::vector<KeyInput>& out);
  bool described_key(std::vector<KeyInput>& out) const;

  State state_ = State::kGround;
  bool alt_ = false;      // the key came after an Esc
  std::string params_;    // parameter and intermediate bytes of a sequence
  std::string seq_;       // the sequence's bytes from its Esc (not an Alt's)
  const std::vector<KeySequence>* keys_ = nullptr;
  bool overflow_ = false; // the sequence was too long to be a key
  char32_t cp_ = 0;       // UTF-8 character being read
  int need_ = 0;          // continuation bytes still to come
  char32_t min_ = 0;      // smallest code point of that length (no overlongs)
};

}  // namespace teinvox
