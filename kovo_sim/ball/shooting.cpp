/*
 * Works out percents and shot grades from the values passed in, keeping no state between calls.
 * Catch-up runs in two steps: a standing becomes a cell, and the cell picks an entry of the
 * percent table, which the percent functions take in as `bonus`. The contest angle and its
 * thresholds are shared by the single-defender reading and the quality tier, so a change to them
 * moves both results.
 */
#include "kovo_sim/ball/shooting.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/console_math.hpp"
#include "base/num.hpp"

namespace kovo_sim::ball::shooting {

namespace {

using kovo_base::max_number;
using kovo_base::min_number;
using kovo_base::sat_cast;

std::int64_t trunc64(float x) { return sat_cast<std::int64_t>(x); }

std::int32_t clamp32(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

std::int32_t saturate32(std::int64_t v) {
  return clamp32(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

// Percents by deficit (15 or more first, down to 1) and game phase (early, middle, late).
constexpr std::array<std::array<std::int8_t, 3>, 15> kCatchUp{{
    {10, 15, 20},
    {10, 15, 20},
    {10, 15, 20},
    {10, 15, 20},
    {10, 15, 20},
    {10, 15, 20},
    {9, 14, 18},
    {8, 12, 16},
    {7, 10, 14},
    {6, 8, 12},
    {5, 6, 12},
    {4, 5, 10},
    {3, 5, 10},
    {2, 5, 10},
    {2, 5, 10},
}};

// Phase 2 at `late` or more, 1 at `middle` or more, else 0.
std::uint64_t phase_of(std::int64_t m, std::int64_t middle, std::int64_t late) {
  if (m >= late) return 2;
  if (m >= middle) return 1;
  return 0;
}

// The contest angle in 1024ths of a turn: how high the defender's reach rises over the shooter's
// size, seen across their separation, by the console's arctangent.
std::int32_t contest_steps(const ContestView& view, float shooter_size) {
  const float z = max_number(view.size, 4.0f);
  // On top of size and a flat 3, reach gains 0.5 to 2.5 by size and up to 6.5 by block rating.
  const float reach =
      z + min_number((z - 4.0f) * 0.375f + 0.5f, 2.5f) + 3.0f + static_cast<float>(view.block) * 6.5f / 99.0f;
  // The divisor stays at 1 or more, so a defender touching the shooter neither divides by zero nor
  // flips the sign. Size 4 with block 0 reaches 7.5; against a size-4 shooter 7.1 ft away that is
  // 3.5 / 3.5, an eighth of a turn or 128 steps, class 1.
  const float x = (reach - shooter_size) / max_number(view.separation - 3.6f, 1.0f);
  const float a = kovo_base::console::atan(x);
  return sat_cast<std::int32_t>(a * 162.97466f + 0.5f);
}

std::uint8_t contest_class(std::int32_t v) {
  if (v > 165) return 2;
  if (v >= 109) return 1;
  return 0;
}

}  // namespace

std::int32_t shot_percent(const ShotSituation& s) noexcept {
  const float f = static_cast<float>(s.rating);
  const float d = s.distance;
  std::int64_t base = 0;
  if (s.long_range) {
    base = trunc64(f / 99.0f * 25.0f + 10.0f);
    // The drop starts at 2 points at 24.5 ft (2.5 / 12 * 10, truncated) and stops growing at 10
    // from 34 ft on.
    if (d >= 24.5f) base -= trunc64(min_number(d - 22.0f, 12.0f) / 12.0f * 10.0f);
  } else if (d <= 5.0f) {
    base = trunc64(f / 100.0f * 15.0f + 80.0f);
  } else {
    base = trunc64(f / 100.0f * 40.0f + 50.0f) - trunc64(min_number(d, 22.0f) / 22.0f * 15.0f);
    base = std::max<std::int64_t>(base, 45);
  }
  // The distance the open-shot and easy-game tests read.
  const float dd = s.long_range ? d : min_number(d, 22.0f);

  std::int64_t p = s.same_side ? base : 3;
  std::int64_t bonus = s.bonus;
  if (s.person != 2) {
    const bool odd = (s.person & 1) != 0;
    // Easy doubles the bonus of the person's side and drops the other's; hard drops the person's
    // bonus and leaves the other side alone; medium changes nothing.
    if (s.difficulty == 0) {
      if (odd) {
        bonus *= 2;
        if (dd <= 33.75f) p += 40;
      } else {
        bonus = 0;
        if (dd <= 33.75f) p -= 10;
      }
    } else if (s.difficulty == 2 && odd) {
      bonus = 0;
    }
  }

  // Special shots leave before the bonus, the defenders and the 98 cap come into play.
  if (s.level >= 2) return s.same_side ? 100 : 3;
  // Uncapped: a level-1 special shot by a good shooter always goes in.
  if (s.level == 1) return s.same_side ? saturate32(std::int64_t{s.rating} * 3 / 2 + 55) : 3;

  p += bonus;
  // One opponent nearby, jumping or not, costs the open-shot gain, and each jumper takes 5 more.
  // Rating 80 at 11 ft, open, medium, no bonus: 82 - 7 = 75, plus 16 makes 91.
  if (s.near > 0) {
    p -= 5 * std::int64_t{s.jumping};
  } else if (dd < 33.75f) {
    p += s.long_range ? trunc64(f / 99.0f * 31.0f) : trunc64(f / 99.0f * 20.0f);
  }
  if (!s.same_side) return 3;
  return clamp32(p, 3, 98);
}

std::int32_t dunk_percent(std::int32_t rating, bool use_level, std::int32_t level, std::int32_t bonus,
                          std::uint8_t person, std::uint8_t difficulty, bool same_side,
                          bool forced) noexcept {
  if (forced) return 100;
  std::int64_t m = 0;
  if (rating > 0) {
    float g = 1.0f;
    std::int64_t step = 0;
    // The rating falls in one of six steps, with `g` its place there and 1 at the top. Multiples
    // of 20 count as the top of the lower step, which keeps the curve joined. Rating 50 gives step
    // 3 and g 0.5; with level 4, t is -1 and the percent 0.5 * 40 + 0.5 * 70 = 55.
    if (rating <= 80) {
      const std::int32_t band = rating / 20;
      const std::int32_t rest = rating % 20;
      if (rest == 0) {
        step = band;
      } else {
        g = static_cast<float>(rest) / 20.0f;
        step = band + 1;
      }
    } else if (rating <= 90) {
      g = static_cast<float>(rating - 80) / 10.0f;
      step = 5;
    } else {
      g = min_number(static_cast<float>(rating - 90) / 10.0f, 1.0f);
      step = 6;
    }
    const std::int64_t t = step - (use_level ? std::int64_t{level} : 2);
    float v = 0.0f;
    if (t < -3) {
      v = 0.0f;
    } else if (t == -3) {
      v = g * 10.0f;
    } else if (t == -2) {
      v = (1.0f - g) * 10.0f + g * 40.0f;
    } else if (t == -1) {
      v = (1.0f - g) * 40.0f + g * 70.0f;
    } else if (t == 0) {
      v = (1.0f - g) * 70.0f + g * 98.0f;
    } else {
      v = 98.0f;
    }
    m = trunc64(v);
  }
  std::int64_t adjustment = (person & 1) != 0 ? 20 : -10;
  if (difficulty != 0 || person == 2) adjustment = 0;
  const std::int32_t p = clamp32(std::int64_t{bonus} + m + adjustment, 0, 98);
  return same_side ? p : 3;
}

std::optional<CatchUpCell> catch_up_cell(const Standing& s, std::uint32_t team) noexcept {
  const std::size_t own = team != 0 ? 1 : 0;
  const std::size_t other = 1 - own;
  switch (s.goal) {
    case 0: {
      const std::int64_t target = s.target == 0 ? 1 : s.target;
      // Each score is scaled and truncated before the subtraction: 10 against 15 in a 15-point
      // game is 14 against 21, a difference of -7.
      const std::int64_t a = std::int64_t{s.scores[own]} * 21 / target;
      const std::int64_t b = std::int64_t{s.scores[other]} * 21 / target;
      return CatchUpCell{a - b, phase_of(std::max(a, b), s.low, s.high)};
    }
    case 1: {
      const std::int64_t a = s.trick_points[own];
      const std::int64_t b = s.trick_points[other];
      // 31 over twice the limit turns a full gap into 15.5, cut to 15, the depth of the table;
      // gaps under 3226 points come out as 0.
      const std::int64_t diff = std::clamp<std::int64_t>(a - b, -50000, 50000) * 31 / 100000;
      const std::int64_t target = s.target;
      return CatchUpCell{diff, phase_of(std::max(a, b), target / 3, 2 * target / 3)};
    }
    case 2: {
      if (s.level != 1 && s.level != 2) return std::nullopt;
      const std::int64_t c = s.level == 1 ? 100 : 200;
      const auto progress = [&](std::size_t t) {
        return std::int64_t{s.meters[t] / 500} + (s.level_one_basket[t] ? 100 : 0);
      };
      const std::int64_t a = progress(own);
      const std::int64_t b = progress(other);
      const std::int64_t diff = std::clamp(a - b, -c, c) * 31 / (2 * c);
      return CatchUpCell{diff, phase_of(std::max(a, b), c / 3, 2 * c / 3)};
    }
    default:
      return std::nullopt;
  }
}

std::int32_t catch_up_bonus(const std::optional<CatchUpCell>& cell) noexcept {
  if (!cell) return 0;
  const std::int64_t d = std::clamp<std::int64_t>(cell->difference, -15, 15);
  if (d >= 0) return 0;
  const std::uint64_t phase = std::min<std::uint64_t>(cell->phase, 2);
  // A difference of -15 picks row 0 and -1 row 14; -7 in phase 2 picks row 8 and gives 14.
  return kCatchUp[static_cast<std::size_t>(d + 15)][phase];
}

std::uint8_t evaluate_contest_angle(const ContestView& view, float shooter_size,
                                    float shooter_hoop_distance) noexcept {
  if (view.hoop_distance - 15.0f > shooter_hoop_distance) return 0;
  return contest_class(contest_steps(view, shooter_size));
}

std::uint8_t evaluate_shot_quality_tier(const ShotQualityInput& in, const std::optional<ContestView>& first,
                                        const std::optional<ContestView>& second) noexcept {
  const float d = in.distance;
  std::int64_t b = 0;
  if (d >= 38.75f) {
    b = 0;
  } else if (d >= 30.75f) {
    b = in.sure ? 7 : 0;
  } else if (in.long_range) {
    b = in.sure ? 7 : std::int64_t{in.long_rating} / 25 - (d > 27.85f ? 1 : 0) + 4;
  } else {
    std::int64_t c = in.shot_rating;
    if (d < 10.0f && c < in.dunk_rating) c = d < 6.0f ? in.dunk_rating : (c + in.dunk_rating) / 2;
    const float fc = static_cast<float>(c);
    float w = 0.0f;
    if (d <= 5.0f) {
      w = fc * 2.0f;
    } else if (d < 23.75f) {
      // Falls in a straight line from twice the rating at 5 ft to 0.7 of it at 23.75 ft, where the
      // flat rate below takes over.
      w = fc + fc * (1.0f - 1.3f * (d - 5.0f) / 18.75f);
    } else {
      w = fc + fc * -0.3f;
    }
    const std::int64_t v = trunc64(w / 25.0f + 4.0f);
    b = v < 10 ? v : 8;
  }

  // No defender counts as one 30 ft off and earns the open point. The second defender matters only
  // when the first is within 18 ft.
  const float e = first ? first->separation : 30.0f;
  if (e >= 18.0f) {
    b += 1;
  } else {
    if (e < 10.0f) b -= 1;
    if (e < 6.0f) b -= 1;
    if (first && !(first->hoop_distance - 15.0f > d)) {
      const std::uint8_t cls = contest_class(contest_steps(*first, in.size));
      // A class 2 contest from 5 ft costs 2 for the distance and 3 here, 5 in all.
      if (cls != 0) b -= cls + (e < 14.0f ? 1 : 0);
    }
    if (second && second->separation < 18.0f) {
      if (second->separation < 8.0f) b -= 1;
      if (!(second->hoop_distance - 15.0f > d)) b -= contest_class(contest_steps(*second, in.size));
    }
  }
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(b, 0, 7));
}

}  // namespace kovo_sim::ball::shooting
