// The kinds of stored field that field lists (kovo_sim/core/fields.hpp) name: plain values saying
// how the snapshot stores each field, with the limits and texts of its reader. The records below
// the snapshot name them; the snapshot's codecs (kovo_sim/snapshot/codec.hpp, which defines the
// encodings uv, zz, f32, byte, flag, tag and count) give each kind its bytes. A kind's texts are
// the failures its reader gives; a text with {} takes the byte read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kovo_sim::field_kinds {

// The text of a value that does not fit its field.
inline constexpr std::string_view kOutOfRange = "value out of range";

// uv of an unsigned field: 64-bit fields (and indices) take any value, 32-bit ones fail with
// "value out of range" above 2^32 - 1.
struct Uv {};

// uv of an unsigned field whose values stop at `max`; above it `message`.
struct UvAtMost {
  std::uint64_t max;
  std::string_view message;
};

// zz of a signed 32-bit field; "value out of range" beyond it.
struct Zz {};

// zz of a signed 16-bit field: "value out of range" beyond 32 bits, `message` beyond 16.
struct Zz16 {
  std::string_view message;
};

// zz of a signed 64-bit field; any value reads back.
struct Iv {};

// An optional byte as one byte, 255 for none: any other byte is present (a present 255 reads back
// as none).
struct OptByte {};

// An optional byte as one byte, 0 for none and the value + 1 else (a present 255 is written as 0
// and reads back as none).
struct OptBytePlusOne {};

// zz of a signed 16-bit field, read back as its low 16 bits with no range test.
struct ZzLow16 {};

// zz of a 32-bit word's bits taken as signed. Without a message a value beyond 32 bits fails with
// "value out of range"; with one, with that message.
struct WordZz {
  std::string_view message{};
};

// uv of a signed 32-bit field's bits taken as unsigned; beyond 32 bits `message`.
struct WordUv {
  std::string_view message;
};

// f32 of a float, or of each float of an array.
struct F32 {};

// A float that must be one of a few bit patterns, else `message`.
struct F32Of {
  std::array<std::uint32_t, 2> bits;
  std::string_view message;
};

// One raw byte.
struct Byte {};

// One byte from `lo` to `hi`; any other byte is `pattern` with the byte.
struct ByteIn {
  std::uint8_t lo;
  std::uint8_t hi;
  std::string_view pattern;
};

// A flag ("bad flag {}" for any other byte). A byte field is written as the byte itself, so that a
// damaged one is refused on reading, and reads back as 0 or 1.
struct Flag {};

// A bool stored as a tag byte: any byte above 1 is `pattern` with the byte.
struct TagFlag {
  std::string_view pattern;
};

// A u16 as two little-endian bytes.
struct U16Le {};

// A tick (or all ones for never) stored plus one, wrapping, so that never is 0.
struct PlusOne {};

// Each element of a fixed array with `element`.
template <class K>
struct Each {
  K element{};
};

// A list: its count (at most `max`), then each element with `element`.
template <class K>
struct List {
  std::size_t max;
  K element{};
};

// An optional part: a tag byte (0 absent, 1 present, any other byte `pattern` with it), then the
// value with `value`. With an empty pattern any non-zero tag counts as present.
template <class K>
struct Opt {
  std::string_view pattern{};
  K value{};
};

// An optional index as zz, -1 for none; any other negative value is `message`.
struct OptIndexZz {
  std::string_view message;
};

// An optional signed value as zz, -1 for none (a -1 value does not survive). A byte field takes
// 0..255 only, any other value `message`.
struct OptZz {
  std::string_view message{};
};

// A listed record: its own stored fields in its list's order.
struct Rec {};

// A value with a section codec of its own: the snapshot's put(Writer&, const T&) and
// take(Reader&, T&) for its type (snapshot/snapshot.hpp).
struct Sec {};

// Two arrays of one length stored element by element in turn: a[0], b[0], a[1], b[1] ... (a
// joint kind).
template <class A, class B>
struct Interleaved {
  A first{};
  B second{};
};

// A field the snapshot does not store: equality and the diff still see it.
struct Unstored {};

// A field kept by the world's extras (its last item) with `kind`, not in its record's place.
template <class K>
struct Extra {
  K kind{};
};

}  // namespace kovo_sim::field_kinds
