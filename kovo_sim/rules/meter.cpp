/*
 * Works out how fast the special-move meter fills for each team, and the weights of league and
 * career games. Both fill functions share one blend and differ only in the end points and the
 * no-person value they pass in. More progress lowers the weight of a person's team and raises the
 * computer's.
 */
#include "kovo_sim/rules/meter.hpp"

#include <algorithm>

#include "base/num.hpp"

namespace kovo_sim::rules::meter {

namespace {

struct Ends {
  float f = 0.0f;
  float g = 0.0f;
};

std::array<float, 2> weights(std::array<bool, 2> persons, Difficulty difficulty,
                             std::optional<float> progress, Ends person, Ends computer, float nobody) {
  if (!persons[0] && !persons[1]) return {nobody, nobody};
  float e = difficulty == Difficulty::Easy ? 0.0f : 0.5f;
  if (progress) e = kovo_base::clamp_number(*progress, 0.0f, 1.0f);
  std::array<float, 2> out{};
  for (std::size_t team = 0; team < 2; ++team) {
    const Ends& p = persons[team] ? person : computer;
    float high = p.f;
    float low = 0.625f * p.f + 0.375f * p.g;
    if (difficulty == Difficulty::Easy) {
      high = 0.25f * p.f + 0.75f * p.g;
      low = p.g;
    } else if (difficulty == Difficulty::Medium) {
      high = 0.75f * p.f + 0.25f * p.g;
      low = 0.3125f * p.f + 0.6875f * p.g;
    }
    // For medium, a person's team and no progress, the fill ends are 0.75 and 0.8375, and an e of
    // 0.5 gives 0.79375.
    out[team] = high * e + low * (1.0f - e);
  }
  return out;
}

}  // namespace

std::array<float, 2> fill(std::array<bool, 2> persons, Difficulty difficulty, std::optional<float> progress) {
  return weights(persons, difficulty, progress, {0.7f, 0.9f}, {0.95f, 0.7f}, 0.825f);
}

std::array<float, 2> sequence_fill(std::array<bool, 2> persons, Difficulty difficulty,
                                   std::optional<float> progress) {
  return weights(persons, difficulty, progress, {0.7f, 0.8f}, {0.8f, 0.7f}, 0.75f);
}

float league_weight(std::uint8_t kind, bool flag, std::size_t n) noexcept {
  if (flag) return kind == 1 ? 0.71f : 1.0f;
  constexpr std::array<float, 6> kByCount{0.0f, 0.25f, 0.5f, 0.6f, 0.65f, 0.7f};
  // Counts past the table reuse its last entry: n = 7 reads index 5, which is 0.7.
  return kByCount[std::min<std::size_t>(n, 5)];
}

float career_weight(std::uint8_t level, std::uint8_t tier, std::optional<BracketRound> game,
                    bool strong) noexcept {
  const float by_level = static_cast<float>(level) / 6.0f * 0.25f;
  const float by_tier = static_cast<float>(tier) / 6.0f * 0.5f;
  float weight = 0.0f;
  if (game) {
    weight = by_level + by_tier;
    if (game->rounds != 0)
      weight = weight + static_cast<float>(game->round) / static_cast<float>(game->rounds) * 0.25f;
  } else {
    weight = by_tier + by_level;
  }
  if (strong) weight = weight + 0.25f;
  // The cap matters with a strong opponent: level 6, tier 6 and round 1 of 4 give 0.8125, and the
  // extra 0.25 would make 1.0625.
  return kovo_base::min_number(weight, 1.0f);
}

}  // namespace kovo_sim::rules::meter
