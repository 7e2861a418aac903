/*
 * Plays the terminal, keyboard, streams and environment from memory. Scripted key batches wait in
 * one queue and move to a second, through the watcher, when the run waits with no key ready;
 * take_key reads only that second queue. The display keeps a copy of the last image, which
 * row_text and dump turn into text for comparison.
 */
#include "support/fake_host.h"

#include <cstdio>

namespace teinvox::testing {

std::pair<int, int> FakeDisplay::size() const {
  if (!is_present) return {0, 0};
  return {rows, cols};
}

void FakeDisplay::refresh(const ScreenImage& image) {
  shown = image;
  ++refreshes;
}

std::string FakeDisplay::row_text(int r) const {
  std::string s;
  // Rows count from 1 for callers, while the cells count from 0.
  for (int c = 0; c < kScreenCols; ++c) s.push_back(static_cast<char>(shown.cells[r - 1][c].ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string FakeDisplay::dump() const {
  std::vector<std::string> rows_text;
  for (int r = 1; r <= kScreenRows; ++r) rows_text.push_back(row_text(r));
  while (!rows_text.empty() && rows_text.back().empty()) rows_text.pop_back();
  std::string out;
  for (auto& t : rows_text) out += t + "\n";
  return out;
}

void FakeKeyboard::feed(std::vector<Key> batch) { batches_.push_back({std::move(batch), nullptr}); }

void FakeKeyboard::feed_text(std::string_view bytes) {
  std::vector<Key> keys;
  for (unsigned char b : bytes) keys.push_back(key_char(b));
  feed(std::move(keys));
}

void FakeKeyboard::feed_action(std::function<void()> action) {
  batches_.push_back({{}, std::move(action)});
}

std::optional<Key> FakeKeyboard::take_key() {
  if (queued_.empty()) return std::nullopt;
  Key k = queued_.front();
  queued_.pop_front();
  return k;
}

void FakeKeyboard::wait_for_input(int timeout_ms) {
  if (!queued_.empty()) return;
  // A script that has run out would make the run wait for ever (or spin on
  // a timeout): end the test instead.
  (void)timeout_ms;
  arrive();
}

// The batch leaves the script before its action runs, so an action may feed further batches.
void FakeKeyboard::arrive() {
  if (batches_.empty()) throw FakeKeysExhausted{};
  Batch b = std::move(batches_.front());
  batches_.pop_front();
  if (b.action) b.action();
  for (const Key& k : b.keys) {
    // The watcher can swallow a key by returning false, so a wait may end with nothing queued.
    if (!watcher_ || watcher_->on_key(k)) queued_.push_back(k);
  }
}

int FakeStreams::read_stdin_byte() {
  if (in_pos >= in.size()) return -1;
  // The cast keeps a byte 0xFF at 255, apart from the -1 that marks the end of input.
  return static_cast<unsigned char>(in[in_pos++]);
}

std::optional<std::string> FakeProcess::getenv(const char* name) const {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

Key key_char(std::uint8_t ch) { return Key{ch, 0, Key::Special::kNone, false}; }
Key key_scan(std::uint8_t scan, std::uint8_t ch) { return Key{ch, scan, Key::Special::kNone, false}; }

std::string hex(std::string_view bytes) {
  std::string s;
  // Room for two digits, a blank and the terminating null; the last blank is dropped below, so
  // "ab" gives "61 62".
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

}  // namespace teinvox::testing
