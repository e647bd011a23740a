/*
 * Produces the speech's random numbers and picks positions that avoid a bank's recent ones. Every
 * draw goes through `step`, which rewrites the shared `words`, so a result depends on how many
 * draws came before it; `mode0_index` also reads and extends the history ring.
 */
#include "kovo_audio/speech/selector.hpp"

#include <algorithm>

namespace kovo_audio::speech {

PlayerSelectorRandom::PlayerSelectorRandom(std::uint32_t seed) {
  // A seed below 65536 fills both halves: 0x1234 gives 0x12341234.
  const std::uint32_t x = seed * 65537u;
  words = {x + 0xF22D0E56u, x + 0x883126E9u, x + 0xC624DD2Fu,
           x + 0x0702C49Cu, x + 0x9E353F7Du, x + 0x6FDF3B64u};
}

std::uint16_t PlayerSelectorRandom::step() {
  auto& [w0, w1, w2, w3, w4, w5] = words;
  std::uint32_t n4 = w4 + w5;
  std::uint32_t c = n4 < w4 ? 1 : 0;
  std::uint32_t n3 = w3 + n4 + c;
  c = n3 < w3 ? 1 : 0;
  std::uint32_t n2 = w2 + n3 + c;
  c = n2 < w2 ? 1 : 0;
  std::uint32_t n1 = w1 + n2 + c;
  c = n1 < w1 ? 1 : 0;
  std::uint32_t n0 = w0 + n1 + c;
  // Word 5 is a plain counter; only when it wraps to 0 does one more carry into word 4, and on
  // upwards while each word wraps in turn.
  const std::uint32_t n5 = w5 + 1;
  if (n5 == 0) {
    if (++n4 == 0) {
      if (++n3 == 0) {
        if (++n2 == 0) {
          ++n1;
          if (n1 == 0) ++n0;
        }
        n3 = 0;
      }
      n4 = 0;
    }
  }
  words = {n0, n1, n2, n3, n4, n5};
  return static_cast<std::uint16_t>(n0 >> 16);
}

std::optional<std::uint32_t> PlayerSelectorRandom::mode0_index(std::uint64_t count, std::uint16_t bank) {
  if (count == 0 || count > 0xFFFFFFFFu) return std::nullopt;
  // Drawn for a real bank too, though discarded there; removing it would shift all later draws.
  const auto m = static_cast<std::uint32_t>(below(count));
  if (bank == 0xFFFF) return m;
  std::uint32_t drawn = 0;
  if (count == 1) {
    (void)step();
  } else {
    // With 5 positions the last 2 draws are avoided, with 30 the last 10.
    const std::uint64_t c = std::min<std::uint64_t>(count / 2, 10);
    std::optional<std::uint32_t> fallback;
    std::uint64_t fallback_depth = 0;
    bool accepted = false;
    for (int attempt = 0; attempt < 32 && !accepted; ++attempt) {
      const auto b = static_cast<std::uint32_t>(below(count));
      std::uint64_t met = 0;
      bool repeat = false;
      for (std::size_t k = 0; k < history.size(); ++k) {
        if (met == c) break;
        const Slot& slot = history[(position + history.size() - k) % history.size()];
        if (slot.bank != bank) continue;
        if (slot.position == b) {
          repeat = true;
          // Keeps the repeat drawn longest ago, for when all 32 tries repeat.
          if (!fallback || met > fallback_depth) {
            fallback = b;
            fallback_depth = met;
          }
          break;
        }
        ++met;
      }
      if (!repeat) {
        drawn = b;
        accepted = true;
      }
    }
    if (!accepted) drawn = fallback.value_or(0);
  }
  // Advancing before the write keeps `position` on the newest entry, where the walk back starts.
  position = static_cast<std::uint8_t>((position + 1) % history.size());
  history[position] = Slot{static_cast<std::uint16_t>(drawn), bank};
  return drawn;
}

}  // namespace kovo_audio::speech
