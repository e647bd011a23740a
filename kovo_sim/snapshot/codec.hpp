// The world snapshot's primitives, the codecs of the field kinds that field lists name
// (kovo_sim/core/field_kinds.hpp, kovo_sim/core/fields.hpp): how each kind of field is stored, and
// the two visitors that write and read a listed record.
//
// Encodings:
//   uv       unsigned LEB128 of a 64-bit value, shortest form on writing (1 to 10 bytes)
//   zz       zig-zag of the value widened to 64 bits, then uv (0, -1, 1, -2 -> 0, 1, 2, 3)
//   f32      the float's 4 bytes as stored: -0, infinities and NaN payloads pass unchanged
//   byte     one raw byte;  flag  one byte 0 or 1;  tag  one byte ahead of an optional part
//   count    uv element count, checked against the list's maximum before anything is read
//   blob     uv byte count, then that many bytes of another encoding
//   input    one input::Input packed into 8 bytes (snapshot.hpp, pack_input)
//
// Rules of the readers: every reader consumes exactly its field and returns the first failure's
// text unchanged; it never reads past the bytes and never reserves memory for a count before
// comparing it with the list's maximum. Readers check encodings and widths only; whether an index
// names a player or a number a disc row is the world check's business.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/varint.hpp"
#include "kovo_sim/core/field_kinds.hpp"
#include "kovo_sim/core/fields.hpp"

#include <fmt/format.h>

namespace kovo_sim::snapshot {

using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;

// The texts of the primitives and the header.
inline constexpr std::string_view kCutShort = "world snapshot cut short";
inline constexpr std::string_view kNotSnapshot = "not a world snapshot";
inline constexpr std::string_view kVarintTooLong = "varint too long";
using field_kinds::kOutOfRange;

// A failure with the snapshot's fixed text, or with a text made from a pattern.
[[nodiscard]] inline tl::unexpected<Error> refuse(std::string_view text) {
  return fail(Error::text(std::string(text)));
}
template <class... Args>
[[nodiscard]] tl::unexpected<Error> refuse(fmt::format_string<Args...> pattern, Args&&... args) {
  return fail(Error::text(pattern, std::forward<Args>(args)...));
}
// A pattern chosen at run time, with one value for its {}.
template <class T>
[[nodiscard]] tl::unexpected<Error> refuse_with(std::string_view pattern, const T& value) {
  return fail(Error::text(fmt::format(fmt::runtime(pattern), value)));
}

// --- Writing -----------------------------------------------------------------------------------
// An append-only buffer. Nothing written is patched later but an open blob's count. The primitives write
// straight into room made ahead (a snapshot holds thousands of them, each one a room test and a few stores);
// the room doubles when it runs out, from `room` bytes at the start.
class Writer {
 public:
  static constexpr std::size_t kStartRoom = 1024;

  Writer() : Writer(kStartRoom) {}
  explicit Writer(std::size_t room) : bytes_(room), at_(bytes_.data()), limit_(at_ + room) {}
  // What `fill(writer)` writes, written into `room` from `at` on (`at` past the end is its end)
  // over the bytes the room holds there, which are not cleared first; the end of what was written.
  // The room's bytes past it are left as they were and its size only grows (growing past its end
  // opens and zeroes more), so a buffer kept between calls at its largest size, its used length
  // held apart, neither allocates nor clears once it has grown.
  template <class Fill>
  static std::size_t put_into(std::vector<std::uint8_t>& room, std::size_t at, Fill&& fill) {
    Writer w(std::move(room), at);
    fill(w);
    const std::size_t end = w.size();
    room = std::move(w.bytes_);
    return end;
  }
  // A moved writer writes on where it was (its room moves with it).
  Writer(Writer&&) noexcept = default;
  Writer& operator=(Writer&&) = delete;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() = default;

  // A writer that keeps the 64-bit FNV-1a hash of its bytes as it goes, a few bytes behind the
  // writing: the hash is one long chain of multiplications, and taken a short stretch at a time it
  // runs beside the writing instead of after it.
  [[nodiscard]] static Writer hashing(std::size_t room);
  // The hash of every byte written (a hashing writer's only).
  [[nodiscard]] std::uint64_t hash();

  [[gnu::always_inline]] void byte(std::uint8_t b) {
    put(at(1), b);
    ++at_;
  }
  void flag(bool b) { byte(b ? 1 : 0); }
  [[gnu::always_inline]] void uv(std::uint64_t v) { at_ = put_uv(at(10), v); }
  void zz(std::int64_t v) { uv(kovo_base::varint::zigzag(v)); }
  // A run of zz values with one room test (an i32's zz is at most 5 bytes), written through a
  // pointer of its own: a room test in the loop would keep the writer's place in memory.
  void zzs(std::span<const std::int32_t> values) {
    std::uint8_t* p = at(5 * values.size());
    for (const std::int32_t v : values) p = put_uv(p, kovo_base::varint::zigzag(v));
    at_ = p;
  }
  void f(float v) { u32_le(std::bit_cast<std::uint32_t>(v)); }
  void f2(const std::array<float, 2>& v) {
    f(v[0]);
    f(v[1]);
  }
  void f3(const std::array<float, 3>& v) {
    f(v[0]);
    f(v[1]);
    f(v[2]);
  }
  void u16_le(std::uint16_t v) { le(v, 2); }
  void u32_le(std::uint32_t v) { le(v, 4); }
  void u64_le(std::uint64_t v) { le(v, 8); }
  void raw(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    std::memcpy(at(bytes.size()), bytes.data(), bytes.size());
    at_ += bytes.size();
  }
  // The next `n` bytes, counted as written, for the caller to fill in place: a long run of
  // fixed-size records written through one pointer instead of one room check a field.
  [[nodiscard]] std::uint8_t* extend(std::size_t n) {
    std::uint8_t* p = at(n);
    at_ += n;
    return p;
  }
  // A run of at most `most` bytes that `fill(at)` writes from `at` on with the primitives below,
  // returning where it stopped: many values with one room test, written through a pointer of the
  // caller's own.
  template <class Fill>
  void run(std::size_t most, Fill&& fill) {
    at_ = fill(at(most));
  }
  // The shortest uv of `v` at `at`, which has room for 10 bytes; where the next byte goes.
  [[gnu::always_inline]] static std::uint8_t* uv_at(std::uint8_t* at, std::uint64_t v) noexcept {
    return put_uv(at, v);
  }
  // uv length, then the bytes.
  void blob(std::span<const std::uint8_t> bytes) {
    uv(bytes.size());
    raw(bytes);
  }
  // A blob whose bytes `fill(*this)` writes, its length unknown until they are all there: they go
  // in after room for the longest count, which is put in at the end with the bytes moved up
  // behind it (a hashing writer holds its hash back before the count meanwhile). Blobs do not
  // nest.
  template <class Fill>
  void blob_of(Fill&& fill) {
    const std::size_t start = open_blob();
    fill(*this);
    close_blob(start);
  }

  // The bytes written so far (the room ahead is let go; writing on makes it again).
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const {
    const std::size_t n = size();
    bytes_.resize(n);
    at_ = limit_ = bytes_.data() + n;
    return bytes_;
  }
  [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t>(at_ - bytes_.data()); }
  [[nodiscard]] std::vector<std::uint8_t> take() && {
    bytes_.resize(size());
    return std::move(bytes_);
  }

 private:
  // Writes from `at` on in `room`, its bytes from there to its end taken as the room as they stand.
  Writer(std::vector<std::uint8_t>&& room, std::size_t at) : bytes_(std::move(room)) {
    at_ = bytes_.data() + std::min(at, bytes_.size());
    limit_ = bytes_.data() + bytes_.size();
  }

  // The bytes hashed between two catch-ups of a hashing writer.
  static constexpr std::size_t kHashStretch = 32;

  // One byte of the room, stored as an object of a type of its own. A store through an unsigned
  // char may change any object, so the compiler would load the writer's own pointers (and the
  // record being written) again after every byte; a store of this type changes only bytes of the
  // room, and the pointers stay in registers from one field to the next. The bytes are read as
  // unsigned chars, which may read any object.
  enum class Octet : std::uint8_t {};
  [[gnu::always_inline]] static void put(std::uint8_t* p, std::uint8_t b) noexcept {
    ::new (static_cast<void*>(p)) Octet{b};
  }
  // The shortest uv of `v` (as kovo_base::varint::put_uv writes it) at `p`, which has room for 10
  // bytes; where the next byte goes.
  [[gnu::always_inline]] static std::uint8_t* put_uv(std::uint8_t* p, std::uint64_t v) noexcept {
    while (v >= 0x80) {
      put(p++, static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    put(p++, static_cast<std::uint8_t>(v));
    return p;
  }

  // Where the next `n` bytes go. `limit_` is the end of the room, or for a hashing writer the
  // next point where its hash catches up, whichever comes first.
  [[gnu::always_inline]] std::uint8_t* at(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - at_) < n) grow(n);
    return at_;
  }
  // Hashes what is new (a hashing writer), makes room for `n` more bytes and sets the limit.
  void grow(std::size_t n);
  // The limit after a room test asking for `n` bytes: the room's end, or the next catch-up of a
  // hashing writer whose hash is not held.
  void set_limit(std::size_t n) noexcept;
  // Where an open blob's count goes; then the count put in and the hash let go.
  std::size_t open_blob();
  void close_blob(std::size_t start);
  [[gnu::always_inline]] void le(std::uint64_t v, int bytes) {
    std::uint8_t* p = at(8);
    for (int i = 0; i < bytes; ++i) put(p + i, static_cast<std::uint8_t>(v >> (8 * i)));
    at_ += bytes;
  }

  // The written bytes, then the room ahead. The next byte goes at `at_`; `limit_` is at most the
  // room's end and at least `at_` after every primitive's room test.
  mutable std::vector<std::uint8_t> bytes_;
  mutable std::uint8_t* at_ = nullptr;
  mutable std::uint8_t* limit_ = nullptr;
  bool hashing_ = false;
  std::size_t hashed_ = 0;           // the bytes the hash has taken in
  std::optional<std::size_t> hold_;  // while a blob is open: its start, where the hash waits
  std::uint64_t hash_ = 0;
};

// --- Reading -----------------------------------------------------------------------------------
// A forward-only view of the whole snapshot. Every read fails with "world snapshot cut short"
// when the bytes end inside it. The reads are inline, their failures out of line: each one is a
// bounds test and a load on its way to success. The failures keep the texts of the layers they
// would have come from (a float that is cut short is a cut-short take of four bytes).
namespace detail {
[[nodiscard]] tl::unexpected<Error> cut_short();
[[nodiscard]] tl::unexpected<Error> bad_flag(std::uint8_t b);
[[nodiscard]] tl::unexpected<Error> bad_tag(std::string_view pattern, std::uint8_t b);
[[nodiscard]] tl::unexpected<Error> out_of_range();
[[nodiscard]] tl::unexpected<Error> too_many(std::uint64_t count, std::size_t max);
[[nodiscard]] tl::unexpected<Error> uv_failure(kovo_base::varint::Status status);
// A uv of more than one byte at `at`, or one cut short, off the path of the one-byte values;
// `at` moves past the bytes read.
[[nodiscard]] kovo_base::varint::Read long_uv(const std::uint8_t*& at, const std::uint8_t* end) noexcept;
}  // namespace detail

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes, std::size_t position = 0) noexcept
      : begin_(bytes.data()), at_(begin_ + std::min(position, bytes.size())), end_(begin_ + bytes.size()) {}

  [[nodiscard, gnu::always_inline]] Result<std::uint8_t> u8() {
    if (at_ == end_) return detail::cut_short();
    return *at_++;
  }
  // 0 false, 1 true, anything else "bad flag {}".
  [[nodiscard, gnu::always_inline]] Result<bool> flag() {
    if (at_ == end_) return detail::cut_short();
    const std::uint8_t b = *at_++;
    if (b > 1) return detail::bad_flag(b);
    return b == 1;
  }
  // A tag byte: 0 absent, 1 present, anything else `pattern` with the byte.
  [[nodiscard, gnu::always_inline]] Result<bool> tag(std::string_view pattern) {
    if (at_ == end_) return detail::cut_short();
    const std::uint8_t b = *at_++;
    if (b > 1) return detail::bad_tag(pattern, b);
    return b == 1;
  }
  // A tag byte where any non-zero value is present.
  [[nodiscard, gnu::always_inline]] Result<bool> any_tag() {
    if (at_ == end_) return detail::cut_short();
    return *at_++ != 0;
  }
  // "varint too long" when the tenth byte still has bit 0x80; a tenth byte gives only bit 63.
  // Over-long forms (0x80 0x00) are accepted.
  [[nodiscard, gnu::always_inline]] Result<std::uint64_t> uv() {
    const auto read = next_uv();
    if (read.status != kovo_base::varint::Status::Ok) return detail::uv_failure(read.status);
    return read.value;
  }
  [[nodiscard, gnu::always_inline]] Result<std::int64_t> iv() {
    const auto read = next_uv();
    if (read.status != kovo_base::varint::Status::Ok) return detail::uv_failure(read.status);
    return kovo_base::varint::unzigzag(read.value);
  }
  // "value out of range" when the value does not fit.
  [[nodiscard, gnu::always_inline]] Result<std::int32_t> i32() {
    const auto read = next_uv();
    if (read.status != kovo_base::varint::Status::Ok) return detail::uv_failure(read.status);
    const std::int64_t v = kovo_base::varint::unzigzag(read.value);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
      return detail::out_of_range();
    }
    return static_cast<std::int32_t>(v);
  }
  [[nodiscard, gnu::always_inline]] Result<std::uint32_t> u32() {
    const auto read = next_uv();
    if (read.status != kovo_base::varint::Status::Ok) return detail::uv_failure(read.status);
    if (read.value > std::numeric_limits<std::uint32_t>::max()) return detail::out_of_range();
    return static_cast<std::uint32_t>(read.value);
  }
  // A player or team index as a uv (the world check decides whether it names one).
  [[nodiscard, gnu::always_inline]] Result<std::size_t> index() {
    const auto read = next_uv();
    if (read.status != kovo_base::varint::Status::Ok) return detail::uv_failure(read.status);
    return static_cast<std::size_t>(read.value);
  }
  // A count: "list of {}, more than {}" above `max` (a count equal to it is accepted).
  [[nodiscard, gnu::always_inline]] Result<std::size_t> len(std::size_t max) {
    const auto read = next_uv();
    if (read.status != kovo_base::varint::Status::Ok) return detail::uv_failure(read.status);
    if (read.value > max) return detail::too_many(read.value, max);
    return static_cast<std::size_t>(read.value);
  }
  // A run of i32 values, one after the other, stopping at the first failure with its text. Most
  // are one or two bytes, read here without a call; the others go through i32.
  [[nodiscard]] Result<void> i32s(std::span<std::int32_t> out) {
    std::size_t k = 0;
    // While the longest two-byte values are sure to be there, those need no test of the end.
    for (; k < out.size() && remaining() >= 2 * (out.size() - k); ++k) {
      std::uint32_t z = at_[0];
      if (z >= 0x80) {
        if (at_[1] >= 0x80) break;
        z = (z & 0x7F) | std::uint32_t{at_[1]} << 7;
        ++at_;
      }
      ++at_;
      out[k] = unzigzag32(z);
    }
    for (; k < out.size(); ++k) {
      std::int32_t& v = out[k];
      if (quick_i32(v)) continue;
      KOVO_TRY(v, i32());
    }
    return {};
  }
  // A run of f32 values with one bounds test: a run cut short anywhere is "world snapshot cut
  // short", as its first float past the end would be.
  [[nodiscard]] Result<void> fs(std::span<float> out) {
    if (remaining() / 4 < out.size()) return detail::cut_short();
    for (float& x : out) x = std::bit_cast<float>(le32());
    return {};
  }
  [[nodiscard, gnu::always_inline]] Result<float> f() {
    if (remaining() < 4) return detail::cut_short();
    return std::bit_cast<float>(le32());
  }
  [[nodiscard, gnu::always_inline]] Result<std::array<float, 2>> f2() {
    if (remaining() < 8) return detail::cut_short();
    std::array<float, 2> v{};
    for (float& x : v) x = std::bit_cast<float>(le32());
    return v;
  }
  [[nodiscard, gnu::always_inline]] Result<std::array<float, 3>> f3() {
    if (remaining() < 12) return detail::cut_short();
    std::array<float, 3> v{};
    for (float& x : v) x = std::bit_cast<float>(le32());
    return v;
  }
  [[nodiscard, gnu::always_inline]] Result<std::uint16_t> u16_le() {
    if (remaining() < 2) return detail::cut_short();
    const std::uint8_t* b = at_;
    at_ += 2;
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  [[nodiscard, gnu::always_inline]] Result<std::uint32_t> u32_le() {
    if (remaining() < 4) return detail::cut_short();
    return le32();
  }
  // The next n bytes (a view into the snapshot).
  [[nodiscard]] Result<std::span<const std::uint8_t>> take(std::size_t n) {
    if (n > remaining()) return detail::cut_short();
    const std::span<const std::uint8_t> out(at_, n);
    at_ += n;
    return out;
  }

  // The common case of a field's read, or nothing at all: each takes its bytes and returns true
  // only where the whole read is that plain (the bytes are there, the value is a uv of one or two
  // bytes or a byte in range), and otherwise leaves the reader as it was, for the full read to
  // give the value or its failure. A field list reads most of its fields this way, with no result
  // made.
  [[nodiscard, gnu::always_inline]] bool quick_byte(std::uint8_t& v) noexcept {
    if (at_ == end_) return false;
    v = *at_++;
    return true;
  }
  // A byte of at most `most` (a flag's).
  [[nodiscard, gnu::always_inline]] bool quick_byte_to(std::uint8_t most, std::uint8_t& v) noexcept {
    if (at_ == end_ || *at_ > most) return false;
    v = *at_++;
    return true;
  }
  // A byte from `lo` to `hi`.
  [[nodiscard, gnu::always_inline]] bool quick_byte_in(std::uint8_t lo, std::uint8_t hi,
                                                       std::uint8_t& v) noexcept {
    if (at_ == end_ || *at_ < lo || *at_ > hi) return false;
    v = *at_++;
    return true;
  }
  // A uv of one or two bytes whose value is at most `most`.
  [[nodiscard, gnu::always_inline]] bool quick_uv(std::uint64_t most, std::uint64_t& v) noexcept {
    if (at_ == end_) return false;
    std::uint64_t u = *at_;
    std::size_t n = 1;
    if (u >= 0x80) {
      if (end_ - at_ < 2 || at_[1] >= 0x80) return false;
      u = (u & 0x7F) | std::uint64_t{at_[1]} << 7;
      n = 2;
    }
    if (u > most) return false;
    v = u;
    at_ += n;
    return true;
  }
  // An i32's zz of one or two bytes (every such value is in range).
  [[nodiscard, gnu::always_inline]] bool quick_i32(std::int32_t& v) noexcept {
    std::uint64_t z = 0;
    if (!quick_uv(0x3FFF, z)) return false;
    v = unzigzag32(static_cast<std::uint32_t>(z));
    return true;
  }
  // A zig-zag form of at most 14 bits (a one- or two-byte value) back to its i32.
  [[nodiscard]] static std::int32_t unzigzag32(std::uint32_t z) noexcept {
    return static_cast<std::int32_t>(z >> 1) ^ -static_cast<std::int32_t>(z & 1);
  }
  [[nodiscard, gnu::always_inline]] bool quick_f(float& v) noexcept {
    if (remaining() < 4) return false;
    v = std::bit_cast<float>(le32());
    return true;
  }
  [[nodiscard, gnu::always_inline]] bool quick_fs(std::span<float> out) noexcept {
    if (remaining() / 4 < out.size()) return false;
    for (float& x : out) x = std::bit_cast<float>(le32());
    return true;
  }
  // Where the reader stands, and back there: a quick read of several values that gives up midway
  // leaves the reader where it began.
  [[nodiscard]] const std::uint8_t* mark() const noexcept { return at_; }
  void back_to(const std::uint8_t* mark) noexcept { at_ = mark; }

  [[nodiscard]] std::size_t position() const noexcept { return static_cast<std::size_t>(at_ - begin_); }
  [[nodiscard]] std::size_t remaining() const noexcept { return static_cast<std::size_t>(end_ - at_); }

  // A per-player list whose count is not the player count: the whole snapshot is refused for it
  // once every item has been read and nothing is left over.
  void note_list_mismatch() noexcept { list_mismatch_ = true; }
  [[nodiscard]] bool list_mismatch() const noexcept { return list_mismatch_; }

 private:
  // A uv as its status and value. Most stored numbers are small: one byte below 0x80 is the
  // whole varint.
  kovo_base::varint::Read next_uv() noexcept {
    if (at_ != end_ && *at_ < 0x80) return {kovo_base::varint::Status::Ok, std::uint64_t{*at_++}};
    return detail::long_uv(at_, end_);
  }
  // Four bytes that are there, little-endian.
  std::uint32_t le32() noexcept {
    const std::uint8_t* b = at_;
    at_ += 4;
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
  }

  // The snapshot's bytes from `begin_` to `end_`; the next one read is at `at_`.
  const std::uint8_t* begin_ = nullptr;
  const std::uint8_t* at_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  bool list_mismatch_ = false;
};

// --- The field visitors ------------------------------------------------------------------------
// write_fields writes every stored field of a listed record in list order; read_fields reads them
// into `record` and stops at the first failure. Each field's kind (kovo_sim/core/field_kinds.hpp)
// is written and read by its Codec (below); a joint kind takes several fields; a kind whose read
// also takes the record (after the reader) sees the fields read before it. write_extras and
// read_extras walk the same list over the fields marked field_kinds::Extra only.

namespace kind = field_kinds;

// How kind K is written and read: write(k, w, v), read(k, r, v) -> Result<void> and, for the
// kinds that have one, quick(k, r, v) -> bool, the plain case taken in place or nothing (see
// Reader::quick_byte); a joint kind takes several values. A kind with no specialisation below is
// a codec of its own (the World's items), with write and read members of its own.
template <class K>
struct Codec {
  template <class... T>
  requires requires(const K& k, Writer& w, const T&... v) { k.write(w, v...); }
  static void write(const K& k, Writer& w, const T&... v) { k.write(w, v...); }
  template <class... T>
  requires requires(const K& k, Reader& r, T&... v) { k.read(r, v...); }
  static Result<void> read(const K& k, Reader& r, T&... v) { return k.read(r, v...); }
};

// One value (or, joint, several) written or read as kind `k` stores it.
template <class K, class... T>
void write_as(Writer& w, const K& k, const T&... v) {
  Codec<K>::write(k, w, v...);
}
template <class K, class... T>
[[nodiscard]] Result<void> read_as(Reader& r, const K& k, T&... v) {
  return Codec<K>::read(k, r, v...);
}

namespace detail {
template <class K>
struct IsExtra : std::false_type {};
template <class K>
struct IsExtra<kind::Extra<K>> : std::true_type {};
}  // namespace detail

// Whether a field of kind K is written in its record's own place.
template <class K>
inline constexpr bool kInRecord = !std::is_same_v<K, kind::Unstored> && !detail::IsExtra<K>::value;

template <fields::Listed R>
void write_fields(Writer& w, const R& record);
template <fields::Listed R>
[[nodiscard]] Result<void> read_fields(Reader& r, R& record);

namespace detail {

// A walk over a record's own places, or over its extras only (with the kinds they wrap).
enum class Part { Record, Extras };

template <Part P, class K>
inline constexpr bool kWalked = P == Part::Record ? kInRecord<K> : IsExtra<K>::value;

template <Part P, class K>
const auto& kind_of(const K& k) {
  if constexpr (P == Part::Extras) {
    return k.kind;
  } else {
    return k;
  }
}

// The codec of a walked entry's kind.
template <Part P, class K>
using CodecOf = Codec<std::remove_cvref_t<decltype(kind_of<P>(std::declval<const K&>()))>>;

template <class R, Part P = Part::Record>
struct WriteFields {
  Writer& w;
  const R& record;
  template <class F, class K>
  void operator()(const F& f, const K& k) {
    if constexpr (kWalked<P, K>) CodecOf<P, K>::write(kind_of<P>(k), w, f.of(record));
  }
  template <class K, class... F>
  void joint(const K& k, const F&... f) {
    if constexpr (kWalked<P, K>) CodecOf<P, K>::write(kind_of<P>(k), w, f.of(record)...);
  }
};

template <class R, Part P = Part::Record>
struct ReadFields {
  Reader& r;
  R& record;
  std::optional<Error> error;
  // A read that went well is looked at in place; a failure is kept out of the way.
  [[gnu::always_inline]] void keep(Result<void>&& done) {
    if (!done) [[unlikely]]
      keep_failure(std::move(done).error());
  }
  [[gnu::noinline, gnu::cold]] void keep_failure(Error&& e) { error = std::move(e); }
  // Inline into the record's list: a field is a few instructions, and a call for each cost more.
  template <class F, class K>
  [[gnu::always_inline]] void operator()(const F& f, const K& k) {
    if constexpr (kWalked<P, K>) {
      if (error) return;
      using Of = CodecOf<P, K>;
      const auto& kind = kind_of<P>(k);
      // A kind's quick read takes the plain case in place, or nothing (see Reader::quick_byte).
      if constexpr (requires { Of::quick(kind, r, f.of(record)); }) {
        if (Of::quick(kind, r, f.of(record))) return;
      }
      keep(Of::read(kind, r, f.of(record)));
    }
  }
  template <class K, class... F>
  void joint(const K& k, const F&... f) {
    if constexpr (kWalked<P, K>) {
      if (error) return;
      using Of = CodecOf<P, K>;
      const auto& kind = kind_of<P>(k);
      if constexpr (requires { Of::read(kind, r, record, f.of(record)...); }) {
        keep(Of::read(kind, r, record, f.of(record)...));
      } else {
        keep(Of::read(kind, r, f.of(record)...));
      }
    }
  }
};

// Whether every field a record stores has a quick read (joint fields have none). The answer
// depends on the types alone: the walk sets nothing at run time and folds to a constant.
template <class R>
struct QuickProbe {
  bool all = true;
  template <class F, class K>
  [[gnu::always_inline]] void operator()(const F&, const K&) {
    if constexpr (kInRecord<K>) {
      if constexpr (!requires(const K& k, Reader& r, const F& f, R& record) {
                      Codec<K>::quick(k, r, f.of(record));
                    }) {
        all = false;
      }
    }
  }
  template <class K, class... F>
  [[gnu::always_inline]] void joint(const K&, const F&...) {
    if constexpr (kInRecord<K>) all = false;
  }
};

// Each stored field's quick read in turn, until one gives up.
template <class R>
struct QuickFields {
  Reader& r;
  R& record;
  bool plain = true;
  template <class F, class K>
  [[gnu::always_inline]] void operator()(const F& f, const K& k) {
    if constexpr (kInRecord<K>) {
      if constexpr (requires { Codec<K>::quick(k, r, f.of(record)); }) {
        plain = plain && Codec<K>::quick(k, r, f.of(record));
      }
    }
  }
  template <class K, class... F>
  void joint(const K&, const F&...) {}
};

template <class R>
[[gnu::always_inline]] inline bool all_quick() {
  QuickProbe<R> probe;
  R::fields(probe);
  return probe.all;
}

// The whole record read in place by its fields' quick reads, with no result made: true when
// every field is plain; otherwise false with the reader back where it was (some fields may hold
// what was read, and the full read reads every one again). A record with a field of no quick
// read is never taken this way, so a nested record costs at most one quick pass per level before
// its full read.
template <class R>
[[gnu::always_inline]] inline bool quick_fields(Reader& r, R& record) {
  if (!all_quick<R>()) return false;
  const std::uint8_t* const start = r.mark();
  QuickFields<R> v{r, record};
  R::fields(v);
  if (!v.plain) r.back_to(start);
  return v.plain;
}

}  // namespace detail

template <fields::Listed R>
void write_fields(Writer& w, const R& record) {
  detail::WriteFields<R> v{w, record};
  R::fields(v);
}

template <fields::Listed R>
Result<void> read_fields(Reader& r, R& record) {
  detail::ReadFields<R> v{r, record, std::nullopt};
  R::fields(v);
  if (v.error) return fail(std::move(*v.error));
  return {};
}

// The fields a record keeps among the extras (field_kinds::Extra), in list order; nothing of its
// own records' extras.
template <fields::Listed R>
void write_extras(Writer& w, const R& record) {
  detail::WriteFields<R, detail::Part::Extras> v{w, record};
  R::fields(v);
}

template <fields::Listed R>
Result<void> read_extras(Reader& r, R& record) {
  detail::ReadFields<R, detail::Part::Extras> v{r, record, std::nullopt};
  R::fields(v);
  if (v.error) return fail(std::move(*v.error));
  return {};
}

// --- The codecs of the kinds -------------------------------------------------------------------
// Each kind's bytes and its reader's checks are the ones its declaration gives
// (kovo_sim/core/field_kinds.hpp).

template <>
struct Codec<kind::Uv> {
  template <std::unsigned_integral T>
  static void write(const kind::Uv&, Writer& w, T v) {
    w.uv(v);
  }
  template <std::unsigned_integral T>
  [[gnu::always_inline]] static bool quick(const kind::Uv&, Reader& r, T& v) {
    std::uint64_t u = 0;
    if (!r.quick_uv(0x3FFF, u)) return false;
    v = static_cast<T>(u);
    return true;
  }
  static Result<void> read(const kind::Uv&, Reader& r, std::uint64_t& v) {
    KOVO_TRY(v, r.uv());
    return {};
  }
  static Result<void> read(const kind::Uv&, Reader& r, std::uint32_t& v) {
    KOVO_TRY(v, r.u32());
    return {};
  }
};

template <>
struct Codec<kind::UvAtMost> {
  template <std::unsigned_integral T>
  static void write(const kind::UvAtMost&, Writer& w, T v) {
    w.uv(v);
  }
  template <std::unsigned_integral T>
  [[gnu::always_inline]] static bool quick(const kind::UvAtMost& k, Reader& r, T& v) {
    std::uint64_t u = 0;
    if (!r.quick_uv(k.max, u)) return false;
    v = static_cast<T>(u);
    return true;
  }
  template <std::unsigned_integral T>
  static Result<void> read(const kind::UvAtMost& k, Reader& r, T& v) {
    KOVO_TRY(const std::uint64_t u, r.uv());
    if (u > k.max) return refuse(k.message);
    v = static_cast<T>(u);
    return {};
  }
};

template <>
struct Codec<kind::Zz> {
  static void write(const kind::Zz&, Writer& w, std::int32_t v) { w.zz(v); }
  [[gnu::always_inline]] static bool quick(const kind::Zz&, Reader& r, std::int32_t& v) {
    return r.quick_i32(v);
  }
  static Result<void> read(const kind::Zz&, Reader& r, std::int32_t& v) {
    KOVO_TRY(v, r.i32());
    return {};
  }
};

template <>
struct Codec<kind::Zz16> {
  static void write(const kind::Zz16&, Writer& w, std::int16_t v) { w.zz(v); }
  // A value of one or two bytes always fits 16 bits.
  [[gnu::always_inline]] static bool quick(const kind::Zz16&, Reader& r, std::int16_t& v) {
    std::int32_t s = 0;
    if (!r.quick_i32(s)) return false;
    v = static_cast<std::int16_t>(s);
    return true;
  }
  static Result<void> read(const kind::Zz16& k, Reader& r, std::int16_t& v) {
    KOVO_TRY(const std::int32_t s, r.i32());
    if (s < std::numeric_limits<std::int16_t>::min() || s > std::numeric_limits<std::int16_t>::max()) {
      return refuse(k.message);
    }
    v = static_cast<std::int16_t>(s);
    return {};
  }
};

template <>
struct Codec<kind::Iv> {
  static void write(const kind::Iv&, Writer& w, std::int64_t v) { w.zz(v); }
  [[gnu::always_inline]] static bool quick(const kind::Iv&, Reader& r, std::int64_t& v) {
    std::int32_t s = 0;
    if (!r.quick_i32(s)) return false;
    v = s;
    return true;
  }
  static Result<void> read(const kind::Iv&, Reader& r, std::int64_t& v) {
    KOVO_TRY(v, r.iv());
    return {};
  }
};

template <>
struct Codec<kind::OptByte> {
  static void write(const kind::OptByte&, Writer& w, const std::optional<std::uint8_t>& v) {
    w.byte(v.value_or(0xFF));
  }
  [[gnu::always_inline]] static bool quick(const kind::OptByte&, Reader& r, std::optional<std::uint8_t>& v) {
    std::uint8_t b = 0;
    if (!r.quick_byte(b)) return false;
    v.reset();
    if (b != 0xFF) v = b;
    return true;
  }
  static Result<void> read(const kind::OptByte&, Reader& r, std::optional<std::uint8_t>& v) {
    KOVO_TRY(const std::uint8_t b, r.u8());
    v.reset();
    if (b != 0xFF) v = b;
    return {};
  }
};

template <>
struct Codec<kind::OptBytePlusOne> {
  static void write(const kind::OptBytePlusOne&, Writer& w, const std::optional<std::uint8_t>& v) {
    w.byte(v.has_value() ? static_cast<std::uint8_t>(*v + 1) : 0);
  }
  [[gnu::always_inline]] static bool quick(const kind::OptBytePlusOne&, Reader& r,
                                           std::optional<std::uint8_t>& v) {
    std::uint8_t b = 0;
    if (!r.quick_byte(b)) return false;
    v.reset();
    if (b != 0) v = static_cast<std::uint8_t>(b - 1);
    return true;
  }
  static Result<void> read(const kind::OptBytePlusOne&, Reader& r, std::optional<std::uint8_t>& v) {
    KOVO_TRY(const std::uint8_t b, r.u8());
    v.reset();
    if (b != 0) v = static_cast<std::uint8_t>(b - 1);
    return {};
  }
};

template <>
struct Codec<kind::ZzLow16> {
  static void write(const kind::ZzLow16&, Writer& w, std::int16_t v) { w.zz(v); }
  static Result<void> read(const kind::ZzLow16&, Reader& r, std::int16_t& v) {
    KOVO_TRY(const std::int64_t wide, r.iv());
    v = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(wide) & 0xFFFF));
    return {};
  }
};

template <>
struct Codec<kind::WordZz> {
  static void write(const kind::WordZz&, Writer& w, std::uint32_t v) { w.zz(std::bit_cast<std::int32_t>(v)); }
  static Result<void> read(const kind::WordZz& k, Reader& r, std::uint32_t& v) {
    if (k.message.empty()) {
      KOVO_TRY(const std::int32_t s, r.i32());
      v = std::bit_cast<std::uint32_t>(s);
      return {};
    }
    KOVO_TRY(const std::int64_t s, r.iv());
    if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max()) {
      return refuse(k.message);
    }
    v = std::bit_cast<std::uint32_t>(static_cast<std::int32_t>(s));
    return {};
  }
};

template <>
struct Codec<kind::WordUv> {
  static void write(const kind::WordUv&, Writer& w, std::int32_t v) { w.uv(std::bit_cast<std::uint32_t>(v)); }
  [[gnu::always_inline]] static bool quick(const kind::WordUv&, Reader& r, std::int32_t& v) {
    std::uint64_t u = 0;
    if (!r.quick_uv(0x3FFF, u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  static Result<void> read(const kind::WordUv& k, Reader& r, std::int32_t& v) {
    KOVO_TRY(const std::uint64_t u, r.uv());
    if (u > std::numeric_limits<std::uint32_t>::max()) return refuse(k.message);
    v = std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(u));
    return {};
  }
};

template <>
struct Codec<kind::F32> {
  static void write(const kind::F32&, Writer& w, float v) { w.f(v); }
  [[gnu::always_inline]] static bool quick(const kind::F32&, Reader& r, float& v) { return r.quick_f(v); }
  template <std::size_t N>
  static void write(const kind::F32&, Writer& w, const std::array<float, N>& v) {
    for (const float c : v) w.f(c);
  }
  static Result<void> read(const kind::F32&, Reader& r, float& v) {
    KOVO_TRY(v, r.f());
    return {};
  }
  template <std::size_t N>
  [[gnu::always_inline]] static bool quick(const kind::F32&, Reader& r, std::array<float, N>& v) {
    return r.quick_fs(v);
  }
  template <std::size_t N>
  static Result<void> read(const kind::F32&, Reader& r, std::array<float, N>& v) {
    return r.fs(v);
  }
};

template <>
struct Codec<kind::F32Of> {
  static void write(const kind::F32Of&, Writer& w, float v) { w.f(v); }
  static Result<void> read(const kind::F32Of& k, Reader& r, float& v) {
    KOVO_TRY(v, r.f());
    const auto b = std::bit_cast<std::uint32_t>(v);
    if (b != k.bits[0] && b != k.bits[1]) return refuse(k.message);
    return {};
  }
};

template <>
struct Codec<kind::Byte> {
  static void write(const kind::Byte&, Writer& w, std::uint8_t v) { w.byte(v); }
  [[gnu::always_inline]] static bool quick(const kind::Byte&, Reader& r, std::uint8_t& v) {
    return r.quick_byte(v);
  }
  static Result<void> read(const kind::Byte&, Reader& r, std::uint8_t& v) {
    KOVO_TRY(v, r.u8());
    return {};
  }
};

template <>
struct Codec<kind::ByteIn> {
  static void write(const kind::ByteIn&, Writer& w, std::uint8_t v) { w.byte(v); }
  [[gnu::always_inline]] static bool quick(const kind::ByteIn& k, Reader& r, std::uint8_t& v) {
    return r.quick_byte_in(k.lo, k.hi, v);
  }
  static Result<void> read(const kind::ByteIn& k, Reader& r, std::uint8_t& v) {
    KOVO_TRY(v, r.u8());
    if (v < k.lo || v > k.hi) return refuse_with(k.pattern, v);
    return {};
  }
};

template <>
struct Codec<kind::Flag> {
  static void write(const kind::Flag&, Writer& w, bool v) { w.flag(v); }
  static void write(const kind::Flag&, Writer& w, std::uint8_t v) { w.byte(v); }
  [[gnu::always_inline]] static bool quick(const kind::Flag&, Reader& r, bool& v) {
    std::uint8_t b = 0;
    if (!r.quick_byte_to(1, b)) return false;
    v = b == 1;
    return true;
  }
  [[gnu::always_inline]] static bool quick(const kind::Flag&, Reader& r, std::uint8_t& v) {
    return r.quick_byte_to(1, v);
  }
  static Result<void> read(const kind::Flag&, Reader& r, bool& v) {
    KOVO_TRY(v, r.flag());
    return {};
  }
  static Result<void> read(const kind::Flag&, Reader& r, std::uint8_t& v) {
    KOVO_TRY(const bool on, r.flag());
    v = on ? 1 : 0;
    return {};
  }
};

template <>
struct Codec<kind::TagFlag> {
  static void write(const kind::TagFlag&, Writer& w, bool v) { w.flag(v); }
  static Result<void> read(const kind::TagFlag& k, Reader& r, bool& v) {
    KOVO_TRY(v, r.tag(k.pattern));
    return {};
  }
};

template <>
struct Codec<kind::U16Le> {
  static void write(const kind::U16Le&, Writer& w, std::uint16_t v) { w.u16_le(v); }
  static Result<void> read(const kind::U16Le&, Reader& r, std::uint16_t& v) {
    KOVO_TRY(v, r.u16_le());
    return {};
  }
};

template <>
struct Codec<kind::PlusOne> {
  static void write(const kind::PlusOne&, Writer& w, std::uint64_t v) { w.uv(v + 1); }
  static Result<void> read(const kind::PlusOne&, Reader& r, std::uint64_t& v) {
    KOVO_TRY(const std::uint64_t u, r.uv());
    v = u - 1;
    return {};
  }
};

template <class E>
struct Codec<kind::Each<E>> {
  template <class T, std::size_t N>
  static void write(const kind::Each<E>& k, Writer& w, const std::array<T, N>& v) {
    if constexpr (std::is_same_v<E, kind::Zz>) {
      w.zzs(v);
    } else {
      for (const T& e : v) Codec<E>::write(k.element, w, e);
    }
  }
  template <class T, std::size_t N>
  requires requires(const E& element, Reader& r, T& e) { Codec<E>::quick(element, r, e); }
  [[gnu::always_inline]] static bool quick(const kind::Each<E>& k, Reader& r, std::array<T, N>& v) {
    const std::uint8_t* const start = r.mark();
    for (T& e : v) {
      if (!Codec<E>::quick(k.element, r, e)) {
        r.back_to(start);
        return false;
      }
    }
    return true;
  }
  template <class T, std::size_t N>
  static Result<void> read(const kind::Each<E>& k, Reader& r, std::array<T, N>& v) {
    if constexpr (std::is_same_v<E, kind::Zz>) {
      return r.i32s(v);
    } else {
      for (T& e : v) KOVO_TRY_VOID(Codec<E>::read(k.element, r, e));
      return {};
    }
  }
};

template <class E>
struct Codec<kind::List<E>> {
  template <class T>
  static void write(const kind::List<E>& k, Writer& w, const std::vector<T>& v) {
    w.uv(v.size());
    for (const T& e : v) Codec<E>::write(k.element, w, e);
  }
  template <class T>
  static Result<void> read(const kind::List<E>& k, Reader& r, std::vector<T>& v) {
    KOVO_TRY(const std::size_t n, r.len(k.max));
    v.clear();
    v.resize(n);
    for (T& e : v) KOVO_TRY_VOID(Codec<E>::read(k.element, r, e));
    return {};
  }
};

template <class E>
struct Codec<kind::Opt<E>> {
  template <class T>
  static void write(const kind::Opt<E>& k, Writer& w, const std::optional<T>& v) {
    w.flag(v.has_value());
    if (v) Codec<E>::write(k.value, w, *v);
  }
  // The absent part, and a present one whose value reads quickly.
  template <class T>
  [[gnu::always_inline]] static bool quick(const kind::Opt<E>& k, Reader& r, std::optional<T>& v) {
    const std::uint8_t* const start = r.mark();
    std::uint8_t tag = 0;
    if (!r.quick_byte(tag)) return false;
    if (tag == 0) {
      v.reset();
      return true;
    }
    if constexpr (requires(T & e) { Codec<E>::quick(k.value, r, e); }) {
      bool able = tag == 1 || k.pattern.empty();
      if constexpr (requires { Codec<E>::quick_able(k.value, v); })
        able = able && Codec<E>::quick_able(k.value, v);
      if (able) {
        v.emplace(T{});
        if (Codec<E>::quick(k.value, r, *v)) return true;
      }
    }
    r.back_to(start);
    return false;
  }
  template <class T>
  static Result<void> read(const kind::Opt<E>& k, Reader& r, std::optional<T>& v) {
    bool present = false;
    if (k.pattern.empty()) {
      KOVO_TRY(present, r.any_tag());
    } else {
      KOVO_TRY(present, r.tag(k.pattern));
    }
    v.reset();
    if (!present) return {};
    // Read in its place (from a value-initialised part: a nested record with member initialisers
    // is not default-constructible to some compilers while its enclosing class is incomplete): a
    // failed read leaves a part read, and the whole snapshot is refused.
    return Codec<E>::read(k.value, r, v.emplace(T{}));
  }
};

template <>
struct Codec<kind::OptIndexZz> {
  static void write(const kind::OptIndexZz&, Writer& w, const std::optional<std::size_t>& v) {
    w.zz(v.has_value() ? static_cast<std::int64_t>(*v) : -1);
  }
  static Result<void> read(const kind::OptIndexZz& k, Reader& r, std::optional<std::size_t>& v) {
    KOVO_TRY(const std::int32_t s, r.i32());
    v.reset();
    if (s == -1) return {};
    if (s < 0) return refuse(k.message);
    v = static_cast<std::size_t>(s);
    return {};
  }
};

template <>
struct Codec<kind::OptZz> {
  static void write(const kind::OptZz&, Writer& w, const std::optional<std::int32_t>& v) {
    w.zz(v.has_value() ? *v : -1);
  }
  static void write(const kind::OptZz&, Writer& w, const std::optional<std::uint8_t>& v) {
    w.zz(v.has_value() ? std::int64_t{*v} : -1);
  }
  static Result<void> read(const kind::OptZz&, Reader& r, std::optional<std::int32_t>& v) {
    KOVO_TRY(const std::int32_t s, r.i32());
    v.reset();
    if (s != -1) v = s;
    return {};
  }
  static Result<void> read(const kind::OptZz& k, Reader& r, std::optional<std::uint8_t>& v) {
    KOVO_TRY(const std::int32_t s, r.i32());
    v.reset();
    if (s == -1) return {};
    if (s < 0 || s > 255) return refuse(k.message);
    v = static_cast<std::uint8_t>(s);
    return {};
  }
};

template <>
struct Codec<kind::Rec> {
  template <fields::Listed T>
  static void write(const kind::Rec&, Writer& w, const T& v) {
    write_fields(w, v);
  }
  // A record whose every stored field has a quick read is taken whole that way, or not at all.
  template <fields::Listed T>
  [[gnu::always_inline]] static bool quick(const kind::Rec&, Reader& r, T& v) {
    return detail::quick_fields(r, v);
  }
  // Whether such a record could be taken quickly at all (an optional part asks before it makes
  // one to read into).
  template <fields::Listed T>
  [[gnu::always_inline]] static bool quick_able(const kind::Rec&, const std::optional<T>&) {
    return detail::all_quick<T>();
  }
  template <fields::Listed T>
  static Result<void> read(const kind::Rec&, Reader& r, T& v) {
    return read_fields(r, v);
  }
};

// The snapshot's put(Writer&, const T&) and take(Reader&, T&) of the value's type
// (snapshot/snapshot.hpp), and its quick_take(Reader&, T&) where it has one, taking the plain case
// whole or nothing.
template <>
struct Codec<kind::Sec> {
  template <class T>
  static void write(const kind::Sec&, Writer& w, const T& v) {
    put(w, v);
  }
  template <class T>
  requires requires(Reader& r, T& v) { quick_take(r, v); }
  [[gnu::always_inline]] static bool quick(const kind::Sec&, Reader& r, T& v) { return quick_take(r, v); }
  template <class T>
  static Result<void> read(const kind::Sec&, Reader& r, T& v) {
    return take(r, v);
  }
};

template <class A, class B>
struct Codec<kind::Interleaved<A, B>> {
  template <class T, class U, std::size_t N>
  static void write(const kind::Interleaved<A, B>& k, Writer& w, const std::array<T, N>& a,
                    const std::array<U, N>& b) {
    for (std::size_t i = 0; i < N; ++i) {
      Codec<A>::write(k.first, w, a[i]);
      Codec<B>::write(k.second, w, b[i]);
    }
  }
  template <class T, class U, std::size_t N>
  static Result<void> read(const kind::Interleaved<A, B>& k, Reader& r, std::array<T, N>& a,
                           std::array<U, N>& b) {
    for (std::size_t i = 0; i < N; ++i) {
      KOVO_TRY_VOID(Codec<A>::read(k.first, r, a[i]));
      KOVO_TRY_VOID(Codec<B>::read(k.second, r, b[i]));
    }
    return {};
  }
};

}  // namespace kovo_sim::snapshot
