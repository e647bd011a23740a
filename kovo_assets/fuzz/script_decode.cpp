// Decodes animation-script bytecode from arbitrary bytes: the input is mapped as one segment at
// 0x447000 of a minimal executable, every address of it is decoded, the script at its start is
// explored as a move script, compiled under all four variants and played for a few hundred ticks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "kovo_assets/anim_scripts/bytecode.hpp"
#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/motion/playback.hpp"

namespace {

using namespace kovo_assets;

constexpr std::uint32_t kBase = 0x447000;
constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kHeaders = 52 + 32;

void put_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A little-endian MIPS executable whose one loadable segment holds `code` at kBase.
std::vector<std::uint8_t> executable(std::span<const std::uint8_t> code) {
  std::vector<std::uint8_t> b(kHeaders);
  const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
  std::copy(std::begin(ident), std::end(ident), b.begin());
  put_u16(b, 18, 8);   // MIPS
  put_u32(b, 28, 52);  // program headers right after the header
  put_u16(b, 42, 32);
  put_u16(b, 44, 1);
  put_u32(b, 52, 1);  // loadable
  put_u32(b, 56, kHeaders);
  put_u32(b, 60, kBase);
  put_u32(b, 68, static_cast<std::uint32_t>(code.size()));
  b.insert(b.end(), code.begin(), code.end());
  return b;
}

class FuzzClock final : public playback::Clock {
 public:
  explicit FuzzClock(std::uint8_t seed) : seed_(seed) {}
  std::optional<std::uint32_t> frames(std::uint32_t clip) const override {
    if ((clip + seed_) % 3 == 0) return std::nullopt;
    return (clip + seed_) % 40;
  }
  std::optional<std::uint32_t> flight() const override {
    return seed_ & 1 ? std::optional<std::uint32_t>(seed_ % 30) : std::nullopt;
  }
  bool left_hand() const override { return seed_ & 2; }
  std::optional<std::uint32_t> landing() const override {
    return seed_ & 4 ? std::optional<std::uint32_t>(seed_ % 50) : std::nullopt;
  }

 private:
  std::uint8_t seed_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  const std::vector<std::uint8_t> file = executable({data, size});
  auto exe = scripts::Executable::make(file);
  if (!exe) __builtin_trap();

  std::vector<scripts::AnimationRecord> records(8);
  records[3] = {"three", true};
  for (std::uint32_t i = 0; i < size; ++i) {
    auto ins = scripts::decode(*exe, records, kBase + i);
    if (ins && (ins->next <= kBase + i || ins->next > kBase + size)) __builtin_trap();
  }

  const scripts::Registry registry = {{kBase, "fuzz"}, {static_cast<std::uint32_t>(kBase + size), "end"}};
  (void)scripts::inspect_script(*exe, registry, records, kBase, 0, std::nullopt);

  for (std::uint8_t variant = 0; variant < 4; ++variant) {
    auto program = playback::compile(file, kBase, variant);
    if (!program) continue;
    if (program->ops.empty() || program->ops.size() > 2 * playback::kMaxCompiledInstructions)
      __builtin_trap();
    const FuzzClock clock(data[0]);
    (void)playback::pose_at(*program, 300, clock);
  }
  return 0;
}
