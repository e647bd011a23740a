// AI words read back in the tests as the snapshot reads its AI blob: from the words' bytes.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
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
  explicit Over(std::span<const std::uint32_t> words) : Bytes{encoded(words)}, words::Reader(bytes) {}

 private:
  static std::vector<std::uint8_t> encoded(std::span<const std::uint32_t> words) {
    std::vector<std::uint8_t> out;
    words::to_bytes(words, out);
    return out;
  }
};

// A value read into `value`, and the reader's state after it.
template <class T>
[[nodiscard]] words::Result<void> get(words::Reader& r, T& value) {
  take(r, value);
  return r.status();
}

// A value read whole, or the reader's first failure.
template <class T>
[[nodiscard]] words::Result<T> read(words::Reader& r) {
  T value{};
  take(r, value);
  if (auto done = r.status(); !done) return tl::unexpected(std::move(done).error());
  return value;
}

// The words of a byte string, or the first failure of its varints.
inline words::Result<words::Words> decode(std::span<const std::uint8_t> bytes) {
  if (auto whole = words::check_varints(bytes); !whole) return tl::unexpected(std::move(whole).error());
  words::Reader r(bytes);
  words::Words out;
  for (std::uint32_t w = 0; r.next(w);) out.push_back(w);
  return out;
}

}  // namespace kovo_sim::ai::words_reader
