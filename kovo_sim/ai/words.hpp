// The AI state's word codec. The AI state is written as a list of 32-bit words, every field one or
// more words in its record's declared order, and the words as zig-zag LEB128 varints:
//
//   type          words  written                          read (refused with)
//   i32           1      its 32 bits                      any word
//   u32 (plain)   1      the value                        any word
//   u8            1      the value                        above 255: "AI byte out of range"
//   bool          1      0 or 1                           any other w: "bad AI flag {w}" (unsigned)
//   f32           1      its IEEE 754 bits                all exponent bits set: "AI float not finite"
//   i64           2      low word, then high word         any two words
//   [T; N]        N * T  elements in index order          the first failing element's error
//
// A read past the last word fails with "AI state cut short". Player indexes are plain i32 words:
// their range is the state check's business, not the reader's.
//
// A record takes part by listing its members in stored order:
//   static constexpr auto words() { return std::tuple{&Goto::target, &Goto::stop, ...}; }
// and `get` / `put` walk that one list.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/error.hpp"

namespace kovo_sim::ai::words {

using kovo_base::Result;
using kovo_base::error::Error;

inline constexpr std::string_view kCutShort = "AI state cut short";
inline constexpr std::string_view kVarintTooLong = "AI varint too long";

using Words = std::vector<std::uint32_t>;

[[nodiscard]] inline tl::unexpected<Error> refuse(std::string_view text) {
  return kovo_base::fail(Error::text(std::string(text)));
}

// A cursor over the words of a byte string, decoding each varint as it is asked for. A reader is
// made only over bytes whose varints are all whole (`over` checks them first, with the byte layer's
// failures), so a word read never meets a bad byte; its end is the last whole word.
class Reader {
 public:
  // The words of `bytes`, or the byte layer's failure ("AI state cut short", "AI varint too
  // long") for the first varint that is not whole.
  [[nodiscard]] static Result<Reader> over(std::span<const std::uint8_t> bytes);

  // A moved reader reads on where it was.
  Reader(Reader&&) noexcept = default;
  Reader& operator=(Reader&&) = delete;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() = default;

  // The next word, or "AI state cut short" at the end.
  [[nodiscard]] Result<std::uint32_t> word() {
    std::uint32_t w = 0;
    if (!next(w)) return refuse(kCutShort);
    return w;
  }
  // The next word into `w`; false at the end. Most words are one byte.
  [[nodiscard]] bool next(std::uint32_t& w) {
    if (left_ == 0) return false;
    --left_;
    std::uint32_t z = *at_++;
    if (z >= 0x80) z = long_varint(z);
    w = (z >> 1) ^ (0u - (z & 1));
    return true;
  }
  [[nodiscard]] std::size_t left() const { return left_; }

 private:
  Reader(std::span<const std::uint8_t> bytes, std::size_t words) noexcept : at_(bytes.data()), left_(words) {}
  // The rest of a varint whose first byte is `first` (the bytes are whole).
  std::uint32_t long_varint(std::uint32_t first) noexcept {
    std::uint32_t z = first & 0x7F;
    for (int shift = 7;; shift += 7) {
      const std::uint8_t b = *at_++;
      z |= static_cast<std::uint32_t>(b & 0x7F) << shift;  // the fifth byte drops its top three bits
      if ((b & 0x80) == 0) return z;
    }
  }

  const std::uint8_t* at_ = nullptr;
  std::size_t left_ = 0;
};

// A record that lists its stored members.
template <class T>
concept Listed = requires {
  T::words();
};

// --- Primitives ----------------------------------------------------------------------------------

inline void put(std::int32_t v, Words& out) { out.push_back(static_cast<std::uint32_t>(v)); }
inline void put(std::uint32_t v, Words& out) { out.push_back(v); }
inline void put(std::uint8_t v, Words& out) { out.push_back(v); }
inline void put(bool v, Words& out) { out.push_back(v ? 1 : 0); }
inline void put(float v, Words& out) { out.push_back(std::bit_cast<std::uint32_t>(v)); }
inline void put(std::int64_t v, Words& out) {
  const auto u = static_cast<std::uint64_t>(v);
  out.push_back(static_cast<std::uint32_t>(u));
  out.push_back(static_cast<std::uint32_t>(u >> 32));
}

// The reads are inline, their failures out of line: a match's state is hundreds of words.
namespace detail {
[[nodiscard]] tl::unexpected<Error> cut_short();
[[nodiscard]] tl::unexpected<Error> byte_out_of_range();
[[nodiscard]] tl::unexpected<Error> bad_flag(std::uint32_t w);
[[nodiscard]] tl::unexpected<Error> not_finite();
}  // namespace detail

[[nodiscard]] inline Result<void> get(Reader& r, std::uint32_t& v) {
  if (!r.next(v)) return detail::cut_short();
  return {};
}
[[nodiscard]] inline Result<void> get(Reader& r, std::int32_t& v) {
  std::uint32_t w = 0;
  if (!r.next(w)) return detail::cut_short();
  v = static_cast<std::int32_t>(w);
  return {};
}
[[nodiscard]] inline Result<void> get(Reader& r, std::uint8_t& v) {
  std::uint32_t w = 0;
  if (!r.next(w)) return detail::cut_short();
  if (w > 255) return detail::byte_out_of_range();
  v = static_cast<std::uint8_t>(w);
  return {};
}
[[nodiscard]] inline Result<void> get(Reader& r, bool& v) {
  std::uint32_t w = 0;
  if (!r.next(w)) return detail::cut_short();
  if (w > 1) return detail::bad_flag(w);
  v = w == 1;
  return {};
}
[[nodiscard]] inline Result<void> get(Reader& r, float& v) {
  std::uint32_t w = 0;
  if (!r.next(w)) return detail::cut_short();
  if ((w & 0x7F800000u) == 0x7F800000u) return detail::not_finite();
  v = std::bit_cast<float>(w);
  return {};
}
[[nodiscard]] inline Result<void> get(Reader& r, std::int64_t& v) {
  std::uint32_t low = 0, high = 0;
  if (!r.next(low) || !r.next(high)) return detail::cut_short();
  v = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
  return {};
}

// --- Arrays and listed records ---------------------------------------------------------------------

template <class T, std::size_t N>
void put(const std::array<T, N>& a, Words& out);
template <Listed T>
void put(const T& record, Words& out);
template <class T, std::size_t N>
[[nodiscard]] Result<void> get(Reader& r, std::array<T, N>& a);
template <Listed T>
[[nodiscard]] Result<void> get(Reader& r, T& record);

template <class T, std::size_t N>
void put(const std::array<T, N>& a, Words& out) {
  for (const T& e : a) put(e, out);
}

template <Listed T>
void put(const T& record, Words& out) {
  std::apply([&](auto... member) { (put(record.*member, out), ...); }, T::words());
}

template <class T, std::size_t N>
Result<void> get(Reader& r, std::array<T, N>& a) {
  for (T& e : a) {
    KOVO_TRY_VOID(get(r, e));
  }
  return {};
}

template <Listed T>
Result<void> get(Reader& r, T& record) {
  Result<void> done{};
  // Stops at the first failure: later members are not read. Only a failure is kept, so that a
  // member read well costs no assignment of the result.
  const auto step = [&](auto& member) {
    auto got = get(r, member);
    if (got) return true;
    done = std::move(got);
    return false;
  };
  std::apply([&](auto... member) { (void)(step(record.*member) && ...); }, T::words());
  return done;
}

// A value of a Word type, read whole.
template <class T>
[[nodiscard]] Result<T> read(Reader& r) {
  T value{};
  KOVO_TRY_VOID(get(r, value));
  return value;
}

// The word list a value writes.
template <class T>
[[nodiscard]] Words of(const T& value) {
  Words out;
  put(value, out);
  return out;
}

// A type with the word codec.
template <class T>
concept Word = requires(Reader& r, T& t, const T& c, Words& out) {
  { get(r, t) } -> std::same_as<Result<void>>;
  put(c, out);
};

// --- The byte layer -------------------------------------------------------------------------------

// Appends each word's zig-zag LEB128 varint (the shortest form).
void to_bytes(std::span<const std::uint32_t> words, std::vector<std::uint8_t>& out);
// The number of bytes to_bytes writes for `words`; the same bytes written into room of at least
// that size (5 bytes a word always do), giving their count.
[[nodiscard]] std::size_t byte_count(std::span<const std::uint32_t> words) noexcept;
std::size_t to_bytes(std::span<const std::uint32_t> words, std::uint8_t* out) noexcept;

}  // namespace kovo_sim::ai::words
