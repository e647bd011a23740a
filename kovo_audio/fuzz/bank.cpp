// Any bytes as a sound bank: the slots, and a spread of at most 16 of its sounds decoded (each
// sound may decode to up to 16 samples per byte of the bank, so decoding all 65535 slots would
// measure this harness, not the reader). A decoded sound holds exactly channels x frames samples.
#include "kovo_audio/sound/bank.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_audio;
  auto bank = bank::Bank::parse(std::vector<std::uint8_t>(data, data + size));
  if (!bank) return 0;
  if (bank->base > size) __builtin_trap();
  const std::size_t slots = bank->patches.size();
  const std::size_t step = slots / 16 + 1;
  for (std::size_t i = 0; i < slots; i += step) {
    const auto clip = bank->clip(i);
    if (!clip) continue;
    const patch::Patch& p = *bank->patches[i];
    if (clip->samples.size() != std::size_t{p.channels} * p.samples) __builtin_trap();
    if (clip->samples.size() > bank::max_clip_samples(size)) __builtin_trap();
  }
  return 0;
}
