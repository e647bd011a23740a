// The speech's random draws: a six-word add-with-carry generator and a 32-slot history of drawn
// positions per bank, so that a bank does not repeat a position drawn within its last few draws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kovo_audio::speech {

struct PlayerSelectorRandom {
  struct Slot {
    std::uint16_t position = 0xFFFF;
    std::uint16_t bank = 0xFFFF;
    friend bool operator==(const Slot&, const Slot&) = default;
  };
  std::array<Slot, 32> history{};
  std::array<std::uint32_t, 6> words{};
  std::uint8_t position = 0;  // the slot written last

  // Every slot empty, position 0, and the words from X = seed x 65537 plus six constants.
  explicit PlayerSelectorRandom(std::uint32_t seed = 0);

  // One generator step; the new top 16 bits of word 0.
  std::uint16_t step();
  // (r x 100) >> 16 of a step: 0..99.
  std::uint32_t percent() { return (std::uint32_t{step()} * 100u) >> 16; }
  // (n x r) >> 16 of a step: below n.
  std::uint64_t below(std::uint64_t n) { return (n * step()) >> 16; }

  // A position below `count` for bank `bank`, drawn again (up to 32 tries) while it repeats one
  // of the bank's last min(count / 2, 10) draws, and recorded unless the bank is 0xFFFF.
  std::optional<std::uint32_t> mode0_index(std::uint64_t count, std::uint16_t bank);
};

}  // namespace kovo_audio::speech
