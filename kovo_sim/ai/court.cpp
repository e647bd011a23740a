// The court view's pure helpers: directions by the native cosine, the native insertion sort, and
// zones and sectors around a hoop.
#include "kovo_sim/ai/court.hpp"

#include <bit>
#include <utility>

#include "base/num.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::ai::court {

namespace {
float flipped(float v) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ 0x80000000u); }
}  // namespace

Point direction(std::int32_t heading) {
  const auto h = static_cast<std::uint32_t>(heading);
  return {flipped(angle::cos1024((h + 768) & 1023)), flipped(angle::cos1024(h & 1023))};
}

std::int32_t heading_of(float dx, float dz) {
  return static_cast<std::int32_t>(angle::steps_of_direction(dx, dz));
}

std::int32_t wrap(std::int32_t d) {
  // Differences of stored headings may be any word: they wrap in 32 bits, never overflow.
  if (d > 512) return static_cast<std::int32_t>(static_cast<std::uint32_t>(d) - 1024u);
  if (d < -512) return static_cast<std::int32_t>(static_cast<std::uint32_t>(d) + 1024u);
  return d;
}

void native_sort(Players& players, std::span<const float> keys) {
  auto* list = players.begin();
  for (std::size_t i = 1; i < players.size(); ++i) {
    for (std::size_t j = i; j > 0; --j) {
      const float gap = keys[list[j - 1]] - keys[list[j]];
      if (kovo_base::sat_cast<std::int32_t>(gap) <= 0) break;
      std::swap(list[j - 1], list[j]);
    }
  }
}

namespace {
// The band of the angle round the hoop, for a point mirrored so that its hoop is at +x.
std::int32_t band(Point at, float side) {
  const float f = side * at[0] - 36.75f;
  const auto a = static_cast<std::int32_t>(angle::steps_of_direction(-f, -side * at[1]));
  if (a < 102 || a > 768) return 0;
  if (a <= 204) return 1;
  if (a <= 306) return 2;
  if (a <= 409) return 3;
  return 4;
}
}  // namespace

std::int32_t zone_at(Point at, float side) {
  const float e = side * at[1];
  const float f = side * at[0] - 36.75f;
  if (e * e + f * f < 256.0f) return e > 0.0f ? 6 : 5;
  return band(at, side);
}

std::int32_t sector_at(Point at, float side) { return band(at, side); }

}  // namespace kovo_sim::ai::court
