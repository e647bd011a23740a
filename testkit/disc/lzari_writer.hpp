// An LZARI packer for tests and benchmarks: the 1989 reference coder's model and arithmetic
// encoder, writing the bare stream (no 4-byte length field in front; the container stores it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kovo_testkit {

// Token-level encoder: literals and matches, coded as the reference coder codes them.
class LzariWriter {
 public:
  LzariWriter();
  void literal(std::uint8_t byte);
  // A match of 3..60 bytes starting `position` (1..4096) bytes behind the decoder's write index.
  void match(std::size_t length, std::size_t position);
  // Codes the end of the stream and returns it; call once.
  std::vector<std::uint8_t> finish();

 private:
  void encode(std::uint64_t cum_low, std::uint64_t cum_high, std::uint64_t total);
  void output(int bit);
  void put_bit(int bit);
  void update_model(std::size_t sym);

  std::vector<std::uint8_t> out_;
  std::uint8_t byte_ = 0;
  int bits_ = 0;
  std::uint64_t low_ = 0, high_;
  std::uint64_t shifts_ = 0;
  std::array<std::uint32_t, 315> sym_freq_{}, sym_cum_{};
  std::array<std::uint16_t, 315> sym_to_char_{};
  std::array<std::uint16_t, 314> char_to_sym_{};
  std::array<std::uint32_t, 4097> position_cum_{};
};

// Packs `data` with greedy matching over the ring, which starts as the decoder's does (4036
// spaces behind the first byte), so early matches may reach into the spaces.
std::vector<std::uint8_t> lzari_pack(std::span<const std::uint8_t> data);

}  // namespace kovo_testkit
