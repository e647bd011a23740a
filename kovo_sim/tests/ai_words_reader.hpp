// AI words read back in the tests as the snapshot reads its AI blob: from the words' bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kovo_sim/ai/words.hpp"

namespace kovo_sim::ai::words_reader {

// The bytes a reader reads, kept ahead of the reader itself.
struct Bytes {
  std::vector<std::uint8_t> bytes;
};

// A reader over `words`, through their bytes (which it keeps).
class Over : private Bytes, public words::Reader {
 public:
  explicit Over(std::span<const std::uint32_t> words)
      : Bytes{encoded(words)}, words::Reader(*words::Reader::over(bytes)) {}

 private:
  static std::vector<std::uint8_t> encoded(std::span<const std::uint32_t> words) {
    std::vector<std::uint8_t> out;
    words::to_bytes(words, out);
    return out;
  }
};

// The words of a byte string, or the first failure of its varints.
inline words::Result<words::Words> decode(std::span<const std::uint8_t> bytes) {
  auto r = words::Reader::over(bytes);
  if (!r) return tl::unexpected(std::move(r).error());
  words::Words out(r->left());
  for (std::uint32_t& w : out) (void)r->next(w);
  return out;
}

}  // namespace kovo_sim::ai::words_reader
