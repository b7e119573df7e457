// Fuzzes the terminal key decoder: the input bytes (after the first, which
// sets how they are cut up) are decoded once fed whole and once fed in
// pieces of 1 to 8 bytes. Without a pause in between, how the bytes arrive
// must not change the keys, and after the closing flush nothing may be
// held back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using tarsel::platform::KeyDecoder;
using tarsel::platform::KeyStroke;

void drain(KeyDecoder& decoder, std::vector<KeyStroke>& keys) {
  while (auto key = decoder.next()) keys.push_back(*key);
}

std::vector<KeyStroke> fed_whole(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<KeyStroke> keys;
  decoder.feed(bytes);
  drain(decoder, keys);
  decoder.flush();
  drain(decoder, keys);
  if (decoder.waiting()) std::abort();
  return keys;
}

std::vector<KeyStroke> fed_in_pieces(std::string_view bytes, unsigned pattern) {
  KeyDecoder decoder;
  std::vector<KeyStroke> keys;
  while (!bytes.empty()) {
    const std::size_t piece = 1 + (pattern & 7);
    pattern = pattern * 1103515245u + 12345u;
    decoder.feed(bytes.substr(0, piece));
    bytes.remove_prefix(std::min(piece, bytes.size()));
    drain(decoder, keys);
  }
  decoder.flush();
  drain(decoder, keys);
  if (decoder.waiting()) std::abort();
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (fed_whole(bytes) != fed_in_pieces(bytes, data[0])) std::abort();
  return 0;
}
