// The byte primitives of every netplay datagram, and the one error value of its readers.
//
//   form           bytes
//   uv             unsigned LEB128 of a u64, 1 to 10 bytes (base/varint.hpp)
//   iv             zig-zag of an i64, then uv
//   u8 .. u64      1, 2, 4, 8 bytes, little-endian
//   flag           one byte, 0 or 1
//   text           uv byte length, then that many bytes of UTF-8, no terminator
//   byte block     uv length, then that many raw bytes
//
// Writers never fail and enforce no limits: the reader at the other end refuses what is over
// them. Readers never stop the program: every fault becomes a DecodeError and the caller drops
// the whole datagram (a failed read leaves the position anywhere).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace kovo_net::netplay::wire {

// What went wrong with received bytes:
//   NotOurs   "not a kovo-net datagram"  (the header's marker byte; header check only)
//   Version   "protocol version {}"      (the received version byte; header check only)
//   Short     "datagram cut short"       (any read past the end)
//   Bad       "bad {}"                   (a value out of its range; `word` names the field)
class DecodeError {
 public:
  enum class Kind : std::uint8_t { NotOurs, Version, Short, Bad };

  [[nodiscard]] static DecodeError not_ours() noexcept { return DecodeError(Kind::NotOurs, 0, {}); }
  [[nodiscard]] static DecodeError version(std::uint8_t received) noexcept {
    return DecodeError(Kind::Version, received, {});
  }
  [[nodiscard]] static DecodeError short_data() noexcept { return DecodeError(Kind::Short, 0, {}); }
  // `word` must be a static text ("length", "frame mask").
  [[nodiscard]] static DecodeError bad(std::string_view word) noexcept {
    return DecodeError(Kind::Bad, 0, word);
  }

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  // The version byte of a Version error; 0 for the other kinds.
  [[nodiscard]] std::uint8_t received_version() const noexcept { return version_; }
  // The field word of a Bad error; empty for the other kinds.
  [[nodiscard]] std::string_view word() const noexcept { return word_; }

  [[nodiscard]] std::string to_string() const;

  friend bool operator==(const DecodeError& a, const DecodeError& b) noexcept {
    return a.kind_ == b.kind_ && a.version_ == b.version_ && a.word_ == b.word_;
  }

 private:
  DecodeError(Kind kind, std::uint8_t version, std::string_view word) noexcept
      : kind_(kind), version_(version), word_(word) {}

  Kind kind_;
  std::uint8_t version_;
  std::string_view word_;
};

template <class T>
using Result = tl::expected<T, DecodeError>;

[[nodiscard]] inline tl::unexpected<DecodeError> fail(DecodeError e) noexcept { return tl::unexpected(e); }

// --- Writing -----------------------------------------------------------------------------------
// An append-only buffer that starts with room for 64 bytes and grows.
class Writer {
 public:
  Writer() { bytes_.reserve(64); }
  // Writes from the start into the room `kept` already has (its bytes are dropped).
  explicit Writer(std::vector<std::uint8_t>&& kept) : bytes_(std::move(kept)) { bytes_.clear(); }

  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void flag(bool v) { bytes_.push_back(v ? 1 : 0); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  void uv(std::uint64_t v);
  void iv(std::int64_t v);
  // Raw bytes, no length.
  void raw(std::span<const std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  // The text form: byte length, then the bytes.
  void str(std::string_view text);
  // The byte-block form: length, then the bytes.
  void bytes(std::span<const std::uint8_t> block);

  [[nodiscard]] const std::vector<std::uint8_t>& data() const noexcept { return bytes_; }
  [[nodiscard]] std::size_t size() const noexcept { return bytes_.size(); }
  [[nodiscard]] std::vector<std::uint8_t> take() && noexcept { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// --- Reading -----------------------------------------------------------------------------------
// A cursor over borrowed bytes (a datagram or a reassembled message); it owns nothing, and the
// blocks it returns are views into the same bytes.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes, std::size_t position = 0) noexcept
      : bytes_(bytes), position_(position) {}

  [[nodiscard]] Result<std::uint8_t> u8();
  // 0 or 1; any other byte is Bad "flag".
  [[nodiscard]] Result<bool> flag();
  [[nodiscard]] Result<std::uint16_t> u16();
  [[nodiscard]] Result<std::uint32_t> u32();
  [[nodiscard]] Result<std::uint64_t> u64();
  // Bad "varint" when the tenth byte has bit 7 set.
  [[nodiscard]] Result<std::uint64_t> uv();
  [[nodiscard]] Result<std::int64_t> iv();
  // A uv no larger than `limit` (equal is accepted), else Bad "length".
  [[nodiscard]] Result<std::uint64_t> len(std::uint64_t limit);
  // len(limit), then that many bytes of UTF-8 (Bad "text" otherwise), copied out.
  [[nodiscard]] Result<std::string> str(std::uint64_t limit);
  // len(limit), then a view of that many bytes.
  [[nodiscard]] Result<std::span<const std::uint8_t>> bytes(std::uint64_t limit);
  // A view of the next n bytes.
  [[nodiscard]] Result<std::span<const std::uint8_t>> raw(std::size_t n);
  // A view of everything left (possibly empty); the reader ends at the end.
  [[nodiscard]] std::span<const std::uint8_t> rest() noexcept;

  [[nodiscard]] std::size_t position() const noexcept { return position_; }
  [[nodiscard]] std::size_t remaining() const noexcept { return bytes_.size() - position_; }
  [[nodiscard]] bool at_end() const noexcept { return position_ >= bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace kovo_net::netplay::wire
