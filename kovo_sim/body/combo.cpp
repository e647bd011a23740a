/*
 * Scores the run of plays that ends in the newest slot. Two constexpr builders fill the pattern
 * and weight tables; evaluate turns a final kind into its group of five patterns and
 * evaluate_block does the search. That search measures the linked run, takes the longest pattern
 * in the group that fits it, and sums each play's points times a weight chosen by kind, grade and
 * combo length. Only evaluate writes to the chain, and only when a combo is found.
 */
#include "kovo_sim/body/combo.hpp"

#include <algorithm>

#include "base/num.hpp"

namespace kovo_sim::body::combo {

namespace {

// The position here fixes a group's place in the pattern table: evaluate multiplies it by 5, so
// kind 20 at position 9 starts at pattern 45.
constexpr std::array<std::int8_t, 11> kFinalKinds{0, 1, 2, 3, 4, 5, 6, 7, 19, 20, 21};
constexpr std::int8_t kBlock = 19;

constexpr std::array<Pattern, kPatternCount> make_patterns() {
  std::array<Pattern, kPatternCount> out{};
  for (std::size_t group = 0; group < kFinalKinds.size(); ++group) {
    const std::int8_t final_kind = kFinalKinds[group];
    const std::int8_t before = final_kind >= kBlock ? kBlock : kAny;
    // The free count grows within a group, so longer patterns come first and a first-match search
    // prefers them.
    for (std::size_t free = 0; free < 5; ++free) {
      Pattern& p = out[group * 5 + free];
      for (std::size_t s = 0; s < 5; ++s) p[s] = s < free ? kFree : before;
      p[5] = final_kind;
    }
  }
  return out;
}

using Row = std::array<float, 5>;

constexpr std::array<float, kWeightCount> make_weights() {
  constexpr Row kNone{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
  constexpr Row kPlain{1.25f, 1.5f, 2.0f, 2.5f, 3.0f};
  constexpr Row kGrade0{0.75f, 1.0f, 1.5f, 2.0f, 2.5f};
  constexpr Row kGrade1{1.0f, 1.25f, 1.75f, 2.25f, 2.75f};
  constexpr Row kGrade3{1.5f, 1.75f, 2.25f, 2.75f, 3.25f};
  constexpr Row kGrade4{1.75f, 2.0f, 2.5f, 3.0f, 3.5f};
  constexpr Row kHalf1{1.0f, 1.1f, 1.2f, 1.3f, 1.5f};
  constexpr Row kHalf2{1.0f, 1.05f, 1.1f, 1.15f, 1.25f};
  std::array<Row, 47> rows{};
  // Rows not overridden below keep these weights, among them 24 and 34, which grade 2 of kinds 0
  // and 11 reads.
  for (Row& r : rows) r = kPlain;
  // weight_row sends these five kinds to rows 22 and up when the grade is 0 or more, so such plays
  // don't read the negative weights.
  for (std::size_t r : {0, 7, 10, 11, 17}) rows[r] = kNone;
  for (std::size_t r : {22, 32}) rows[r] = kGrade0;
  for (std::size_t r : {23, 33}) rows[r] = kGrade1;
  for (std::size_t r : {25, 35}) rows[r] = kGrade3;
  for (std::size_t r : {26, 36, 46}) rows[r] = kGrade4;
  rows[27] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  rows[28] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  rows[29] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
  rows[30] = {0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  rows[31] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  for (std::size_t r : {41, 42}) rows[r] = kHalf1;
  for (std::size_t r : {43, 44}) rows[r] = kHalf2;
  std::array<float, kWeightCount> out{};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < 5; ++c) out[r * 5 + c] = rows[r][c];
  }
  return out;
}

bool empty(const Slot& s) noexcept { return s.kind < 0; }

// The newest slot and the older ones linked to it: how many (0..6).
std::size_t linked(const std::array<Slot, 6>& slots, std::int32_t now) noexcept {
  // Widened to 64 bits so that adding the span to a large unsigned tick cannot wrap.
  const auto end = [](const Slot& s) { return std::int64_t{s.tick} + std::int64_t{s.span}; };
  const Slot& newest = slots[5];
  if (empty(newest) || std::int64_t{now} - end(newest) > kLinkTicks) return 0;
  std::size_t c = 1;
  for (std::size_t s = 5; s-- > 0;) {
    // A gap of exactly 120 ticks still links, and the first break ends the run even if older slots
    // link among themselves.
    if (empty(slots[s]) || std::int64_t{slots[s + 1].tick} - end(slots[s]) > kLinkTicks) break;
    ++c;
  }
  return c;
}

std::size_t length(const Pattern& p) noexcept {
  return static_cast<std::size_t>(
      std::count_if(p.begin(), p.end(), [](std::int8_t k) { return k != kFree; }));
}

bool matches(const Pattern& p, const std::array<Slot, 6>& slots) noexcept {
  for (std::size_t s = 0; s < 6; ++s) {
    if (p[s] == kFree || p[s] == kAny) continue;
    if (slots[s].kind != p[s]) return false;
  }
  return true;
}

bool minor(std::int32_t kind) noexcept { return kind == 9 || kind == 10; }

}  // namespace

const std::array<Pattern, kPatternCount> kPatterns = make_patterns();
const std::array<float, kWeightCount> kWeights = make_weights();

std::int32_t default_points(std::int32_t kind) noexcept {
  if (kind < 0 || kind >= static_cast<std::int32_t>(kKinds)) return -1;
  return kDefaultPoints[static_cast<std::size_t>(kind)];
}

float weight(std::int64_t position) noexcept {
  if (position < 0 || position >= static_cast<std::int64_t>(kWeightCount)) return 0.0f;
  return kWeights[static_cast<std::size_t>(position)];
}

// For example, kind 11 with grade 1 gives row 33; column 2 is then flat position 167, weight 1.75.
std::int64_t weight_row(std::int32_t kind, std::int32_t value) noexcept {
  const std::int64_t v = value;
  switch (kind) {
    case 0:
      return 22 + v;
    case 1:
      return 45 + v;
    case 7:
      return 39 + v;
    case 10:
      return 27 + v;
    case 11:
      return 32 + v;
    case 17:
      return 37 + v;
    default:
      return kind;
  }
}

std::optional<Combo> Chain::evaluate_block(std::int32_t now, std::size_t first, std::size_t count) const {
  const std::size_t c = linked(slots, now);
  if (first >= kPatternCount) return std::nullopt;
  // Clamping count against the remaining patterns first keeps first + count from overflowing.
  const std::size_t last = first + std::min(count, kPatternCount - first);
  std::size_t from = first;
  // Slot 5 - c being free means the pattern needs at most c plays. Within a group the later
  // patterns are shorter still, so they fit too. Slots 4 and 5 are never free, so a run of 0 or 1
  // plays finds nothing.
  if (c < 6) {
    while (from < last && kPatterns[from][5 - c] != kFree) ++from;
    if (from >= last) return std::nullopt;
  }
  for (std::size_t p = from; p < last; ++p) {
    const Pattern& pattern = kPatterns[p];
    if (!matches(pattern, slots)) continue;
    const std::size_t l = length(pattern);
    const std::size_t m = 6 - l;
    std::int32_t pairs = 0;
    for (std::size_t s = m; s < 5; ++s) {
      if (minor(slots[s].kind) && minor(slots[s + 1].kind)) ++pairs;
    }
    // Each adjacent pair of kinds 9 and 10 costs one column: 10, 10, 3 uses column 0 instead of 1.
    // The final play is never 9 or 10, so at most length - 2 pairs count and the column stays
    // within 0..4.
    const std::int32_t column = static_cast<std::int32_t>(l) - 2 - pairs;
    float sum = 0.0f;
    // Added newest to oldest; another order could round the float sum differently. Linked plays
    // 19, 19, 20 with default points use column 1: 1.5 x (1000 + 2500 + 2500) = 9000.
    for (std::size_t s = 6; s-- > m;) {
      const Slot& e = slots[s];
      const std::int32_t points = e.points == -1 ? default_points(e.kind) : e.points;
      sum += weight(5 * weight_row(e.kind, e.extra) + column) * static_cast<float>(points);
    }
    return Combo{p, column, static_cast<std::int32_t>(slots[m].tick), kovo_base::sat_cast<std::int32_t>(sum)};
  }
  return std::nullopt;
}

std::optional<Combo> Chain::evaluate(std::int32_t now, std::uint32_t kind) {
  // Checked before the narrowing to int8 below, where 259 would otherwise pass as kind 3.
  if (kind >= kKinds) return std::nullopt;
  const auto at = std::find(kFinalKinds.begin(), kFinalKinds.end(), static_cast<std::int8_t>(kind));
  if (at == kFinalKinds.end()) return std::nullopt;
  const std::size_t first = static_cast<std::size_t>(at - kFinalKinds.begin()) * 5;
  std::size_t count = 0;
  while (first + count < kPatternCount && kPatterns[first + count][5] == static_cast<std::int8_t>(kind))
    ++count;
  const std::optional<Combo> found = evaluate_block(now, first, count);
  if (found) {
    pattern = static_cast<std::int32_t>(found->pattern);
    first_tick = found->start_tick;
    bonus = found->points;
  }
  return found;
}

// Counts filled slots whether or not they are still linked, so it can exceed the run that
// evaluate_block uses.
std::uint32_t Chain::depth() const noexcept {
  return static_cast<std::uint32_t>(
      std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return s.kind >= 0; }));
}

}  // namespace kovo_sim::body::combo
