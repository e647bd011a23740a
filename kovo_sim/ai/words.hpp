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
#include <optional>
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

// The byte layer's failure ("AI state cut short", "AI varint too long") for the first varint of
// `bytes` that is not whole; nothing when every one is.
[[nodiscard]] Result<void> check_varints(std::span<const std::uint8_t> bytes);

// A cursor over the words of a byte string, decoding each varint as it is asked for.
//
// A reader keeps the first failure of the reads made through it: a read past the end or into a
// varint that is not whole, or a word a value refuses (`fail`). From then on every read gives 0
// and takes nothing, and later failures are not kept, so a whole record is read with one look at
// `status` at its end and the failure is the one its first bad member met. A varint that is not
// whole fails the reader as cut short: the byte layer's own failures, which come before any
// word's, are check_varints' to give once a read has failed.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) noexcept
      : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next word, or 0 at the end ("AI state cut short") or once the reader has failed.
  [[nodiscard, gnu::always_inline]] std::uint32_t take() {
    std::uint32_t w = 0;
    if (!next(w)) cut_short();
    return w;
  }
  // The next word, or the reader's failure.
  [[nodiscard]] Result<std::uint32_t> word() {
    const std::uint32_t w = take();
    if (failure_) return tl::unexpected(*failure_);
    return w;
  }
  // The next word into `w`; false at the end, at a varint that is not whole (the reader then
  // reads nothing more) and once the reader has failed. Most words are one byte.
  [[nodiscard, gnu::always_inline]] bool next(std::uint32_t& w) {
    if (at_ == end_) return false;
    std::uint32_t z = *at_++;
    if (z >= 0x80 && !long_varint(z)) return false;
    w = (z >> 1) ^ (0u - (z & 1));
    return true;
  }
  // Whether every byte has been read.
  [[nodiscard]] bool at_end() const { return at_ == end_; }

  // Keeps `e` as the reader's failure unless it has one already, and stops its reads.
  void fail(Error e);
  // Nothing when every read so far went well, else the first failure.
  [[nodiscard]] Result<void> status() const {
    if (failure_) return tl::unexpected(*failure_);
    return {};
  }

 private:
  // The rest of a varint whose first byte is in `z`, into `z`; false (and nothing more to read)
  // when the bytes end inside it or its fifth byte carries on.
  bool long_varint(std::uint32_t& z) noexcept {
    z &= 0x7F;
    for (int shift = 7; shift < 35; shift += 7) {
      if (at_ == end_) break;
      const std::uint8_t b = *at_++;
      z |= static_cast<std::uint32_t>(b & 0x7F) << shift;  // the fifth byte drops its top three bits
      if ((b & 0x80) == 0) return true;
    }
    at_ = end_;
    return false;
  }
  // "AI state cut short", out of the way of the reads.
  [[gnu::cold]] void cut_short();

  const std::uint8_t* at_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::optional<Error> failure_;
};

// A record that lists its stored members.
template <class T>
concept Listed = requires {
  T::words();
};

// --- Primitives ----------------------------------------------------------------------------------

// `put` writes to any sink of words: a type with push_back(std::uint32_t), a Words list or the
// blob's writer that turns each word into its varint as it comes.
template <class Out>
void put(std::int32_t v, Out& out) {
  out.push_back(static_cast<std::uint32_t>(v));
}
template <class Out>
void put(std::uint32_t v, Out& out) {
  out.push_back(v);
}
template <class Out>
void put(std::uint8_t v, Out& out) {
  out.push_back(v);
}
template <class Out>
void put(bool v, Out& out) {
  out.push_back(v ? 1 : 0);
}
template <class Out>
void put(float v, Out& out) {
  out.push_back(std::bit_cast<std::uint32_t>(v));
}
template <class Out>
void put(std::int64_t v, Out& out) {
  const auto u = static_cast<std::uint64_t>(v);
  out.push_back(static_cast<std::uint32_t>(u));
  out.push_back(static_cast<std::uint32_t>(u >> 32));
}

// `take` reads a value into its place, a failure kept by the reader. The reads are inline, their
// failures out of line: a match's state is hundreds of words.
namespace detail {
[[gnu::cold]] void byte_out_of_range(Reader& r);
[[gnu::cold]] void bad_flag(Reader& r, std::uint32_t w);
[[gnu::cold]] void not_finite(Reader& r);
}  // namespace detail

[[gnu::always_inline]] inline void take(Reader& r, std::uint32_t& v) { v = r.take(); }
[[gnu::always_inline]] inline void take(Reader& r, std::int32_t& v) {
  v = static_cast<std::int32_t>(r.take());
}
[[gnu::always_inline]] inline void take(Reader& r, std::uint8_t& v) {
  const std::uint32_t w = r.take();
  if (w > 255) detail::byte_out_of_range(r);
  v = static_cast<std::uint8_t>(w);
}
[[gnu::always_inline]] inline void take(Reader& r, bool& v) {
  const std::uint32_t w = r.take();
  if (w > 1) detail::bad_flag(r, w);
  v = w == 1;
}
[[gnu::always_inline]] inline void take(Reader& r, float& v) {
  const std::uint32_t w = r.take();
  if ((w & 0x7F800000u) == 0x7F800000u) detail::not_finite(r);
  v = std::bit_cast<float>(w);
}
[[gnu::always_inline]] inline void take(Reader& r, std::int64_t& v) {
  const std::uint32_t low = r.take();
  const std::uint32_t high = r.take();
  v = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

// --- Arrays and listed records ---------------------------------------------------------------------

template <class T, std::size_t N>
void take(Reader& r, std::array<T, N>& a);
template <Listed T>
void take(Reader& r, T& record);

template <class T, std::size_t N, class Out>
void put(const std::array<T, N>& a, Out& out);
template <Listed T, class Out>
void put(const T& record, Out& out);

// How many words a value of T is written as: two for an i64, each element's for an array, each
// member's for a listed record, one for any other.
namespace detail {
template <class M>
struct Member;
template <class C, class V>
struct Member<V C::*> {
  using type = V;
};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
}  // namespace detail
template <class T>
[[nodiscard]] constexpr std::size_t words_of() {
  if constexpr (Listed<T>) {
    return std::apply(
        [](auto... member) {
          return (words_of<typename detail::Member<decltype(member)>::type>() + ... + 0);
        },
        T::words());
  } else if constexpr (detail::IsArray<T>::value) {
    return std::tuple_size_v<T> * words_of<typename T::value_type>();
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return 2;
  } else {
    return 1;
  }
}

template <class T, std::size_t N, class Out>
void put(const std::array<T, N>& a, Out& out) {
  for (const T& e : a) put(e, out);
}

// A sink that takes a listed record's words whole (the snapshot blob's writer, which makes room
// for them at once) gets them so; any other, word by word.
template <Listed T, class Out>
void put(const T& record, Out& out) {
  if constexpr (requires { out.record(record); }) {
    out.record(record);
  } else {
    std::apply([&](auto... member) { (put(record.*member, out), ...); }, T::words());
  }
}

template <class T, std::size_t N>
void take(Reader& r, std::array<T, N>& a) {
  for (T& e : a) take(r, e);
}

// Every member in turn: after a failure the rest read as 0, and the reader keeps the first.
template <Listed T>
void take(Reader& r, T& record) {
  std::apply([&](auto... member) { (take(r, record.*member), ...); }, T::words());
}

// The word list a value writes.
template <class T>
[[nodiscard]] Words of(const T& value) {
  Words out;
  put(value, out);
  return out;
}

// --- The byte layer -------------------------------------------------------------------------------

// The value a word's varint carries: its zig-zag form, (w << 1) ^ (w >> 31, arithmetic).
[[nodiscard]] constexpr std::uint32_t zigzag(std::uint32_t w) noexcept { return (w << 1) ^ (0u - (w >> 31)); }

// Appends each word's zig-zag LEB128 varint (the shortest form).
void to_bytes(std::span<const std::uint32_t> words, std::vector<std::uint8_t>& out);

}  // namespace kovo_sim::ai::words
