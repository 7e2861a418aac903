// The key decoder on arbitrary terminal bytes with arbitrary pauses. Input:
// chunks, each a header byte (bits 0-5: the chunk's length, bit 7: a pause
// after it, long enough for a lone Esc to count as the Esc key) and then the
// chunk's bytes, as one read of the terminal.
// The keys do not depend on how the bytes between two pauses were split into
// reads; after a pause nothing is pending and the next letter is that letter;
// no byte gives more than two keys.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "fuzz/fuzz_check.h"

namespace teinvox {
namespace {

struct Chunk {
  std::string_view bytes;
  bool pause;
};

std::vector<Chunk> chunks_of(std::string_view input) {
  std::vector<Chunk> chunks;
  while (!input.empty()) {
    const auto header = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    const std::size_t n = std::min<std::size_t>(header & 0x3F, input.size());
    chunks.push_back({input.substr(0, n), (header & 0x80) != 0});
    input.remove_prefix(n);
  }
  if (!chunks.empty()) chunks.back().pause = true;  // the input ends in a pause
  return chunks;
}

enum class Reads { kAsChunked, kByteByByte, kWholeSegment };

// The keys of the input, read as `reads` says; checks the state after each
// pause and the number of keys of each segment between pauses.
std::vector<KeyInput> decode(const std::vector<Chunk>& chunks, Reads reads, std::string_view input) {
  KeyDecoder decoder;
  std::vector<KeyInput> keys;
  std::string segment;
  std::size_t segment_start = 0;
  for (const Chunk& c : chunks) {
    if (reads == Reads::kAsChunked) {
      decoder.feed(c.bytes, keys);
    } else if (reads == Reads::kByteByByte) {
      for (char b : c.bytes) decoder.feed(std::string_view(&b, 1), keys);
    }
    segment += c.bytes;
    if (!c.pause) continue;
    if (reads == Reads::kWholeSegment) decoder.feed(segment, keys);
    if (decoder.pending()) decoder.flush_pending(keys);
    CHECK_PROPERTY(!decoder.pending(), input);
    CHECK_PROPERTY(keys.size() - segment_start <= 2 * segment.size() + 2, input);
    // Nothing of the earlier bytes is left to change the next key.
    KeyDecoder probe = decoder;
    std::vector<KeyInput> next;
    probe.feed("a", next);
    CHECK_PROPERTY((next.size() == 1 && next[0] == KeyInput{Key{'a', 0}, false}), input);
    segment.clear();
    segment_start = keys.size();
  }
  for (const KeyInput& k : keys) {
    // A refused character carries no key; every other key carries a code or
    // stands for a key of the watcher.
    if (k.refused) {
      CHECK_PROPERTY(k.key == Key{}, input);
    } else {
      CHECK_PROPERTY(k.key.ch != 0 || k.key.scan != 0 || k.key.special != Key::Special::kNone, input);
    }
  }
  return keys;
}

}  // namespace
}  // namespace teinvox

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using teinvox::Reads;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto chunks = teinvox::chunks_of(input);
  const auto chunked = teinvox::decode(chunks, Reads::kAsChunked, input);
  CHECK_PROPERTY(teinvox::decode(chunks, Reads::kByteByByte, input) == chunked, input);
  CHECK_PROPERTY(teinvox::decode(chunks, Reads::kWholeSegment, input) == chunked, input);
  return 0;
}
