// Runs the gait constructor interpreter over arbitrary words: the input's words are placed at the
// start of the constructing block (the rest of the block holds no-operations) beside a valid
// record constructor, and the whole read must end in records or a message. Each word is also fed
// to a single interpreter state one after another, whatever the earlier words gave.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/motion/gait.hpp"

namespace {

using namespace kovo_assets;

constexpr std::uint32_t kBlock = 0x163E20;
constexpr std::uint32_t kBlockSize = 0x3140;
constexpr std::uint32_t kConstructor = 0x191410;
constexpr std::uint32_t kConstructorCode[12] = {0xAC850000, 0x0080102D, 0xAC860004, 0xAC870008,
                                                0xAC88000C, 0xAC890010, 0xAC8A0014, 0xE48C0018,
                                                0xE48D001C, 0xE48E0020, 0x03E00008, 0xAC8B0024};

void put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
  f[at] = static_cast<std::uint8_t>(v);
  f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A two-segment executable: the block, then the constructor.
std::vector<std::uint8_t> executable(std::span<const std::uint8_t> block_words) {
  const std::size_t block_at = 52 + 2 * 32;
  const std::size_t ctor_at = block_at + kBlockSize;
  std::vector<std::uint8_t> f(ctor_at + sizeof kConstructorCode, 0);
  const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
  std::memcpy(f.data(), ident, sizeof ident);
  put16(f, 16, 2);
  put16(f, 18, 8);
  put32(f, 28, 52);
  put16(f, 42, 32);
  put16(f, 44, 2);
  const std::uint32_t segments[2][3] = {
      {static_cast<std::uint32_t>(block_at), kBlock, kBlockSize},
      {static_cast<std::uint32_t>(ctor_at), kConstructor, sizeof kConstructorCode}};
  for (int i = 0; i < 2; ++i) {
    const std::size_t h = 52 + 32 * i;
    put32(f, h, 1);
    put32(f, h + 4, segments[i][0]);
    put32(f, h + 8, segments[i][1]);
    put32(f, h + 16, segments[i][2]);
  }
  std::memcpy(f.data() + block_at, block_words.data(), std::min<std::size_t>(block_words.size(), kBlockSize));
  for (int i = 0; i < 12; ++i) put32(f, ctor_at + 4 * i, kConstructorCode[i]);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bytes::Bytes input(data, size);
  const auto file = executable(input);
  auto gaits = gait::GaitData::from_executable(file);
  if (gaits && gaits->records.size() != gait::kRecords) __builtin_trap();

  gait::Constructor state(gait::Rounding::Nearest);
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    (void)state.instruction(kBlock + static_cast<std::uint32_t>(i), bytes::load_u32_le(data + i));
  }
  return 0;
}
