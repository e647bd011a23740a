/*
 * Turns a swipe's script row and tick count into what the body shows, how its pose is sampled and
 * the reach to the ball. row() holds the bounds check the others go through; clip_frame() feeds
 * both shown() and recipe(), and distance() takes a record and frame in the form shown() returns.
 */
#include "kovo_sim/body/swipe.hpp"

#include <algorithm>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::swipe {

const Row& row(std::uint8_t script) {
  if (script >= kRows.size()) {
    throw kovo_base::Panic(fmt::format("swipe script {} out of range (5 rows)", script));
  }
  return kRows[script];
}

std::uint16_t script_length(std::uint8_t script) { return row(script).ticks; }

float Swipe::clip_frame() const {
  const Row& r = row(script);
  // Signed, because ticks below 4 give a negative t; shown() and recipe() call this from tick 5
  // on. Row 0 at tick 15 gives 11 x 23 / 22 = 11.5.
  const std::int32_t t = std::min<std::int32_t>(std::int32_t{tick} - 4, r.ticks);
  return static_cast<float>(t) * r.span / static_cast<float>(r.ticks);
}

std::optional<std::pair<std::uint16_t, std::int32_t>> Swipe::shown() const {
  if (tick < 5) {
    if (!from) return std::nullopt;
    return std::pair{from->clip, kovo_base::sat_cast<std::int32_t>(from->frame)};
  }
  return std::pair{record, kovo_base::sat_cast<std::int32_t>(clip_frame())};
}

pose::Recipe Swipe::recipe() const {
  if (tick > 4) return pose::Recipe::clip(pose::clip_arg(record, clip_frame(), false));
  const pose::ClipArg start = pose::clip_arg(record, 0.0f, false);
  if (!from) return pose::Recipe::clip(start);
  // Tick 0 already weighs 0.2 and tick 4 reaches 1.0, so the blend is complete before tick 5
  // starts the clip.
  const float weight = static_cast<float>(tick + 1) / 5.0f;
  return pose::Recipe::blend(pose::clip_arg(from->clip, from->frame, false), start, weight);
}

std::uint8_t by_height(rng::Rng& generator, float a, float b) {
  if (b <= a + 1.5f && b >= a - 1.5f) return 3;
  if (b >= a) return 2;
  return (generator.next_u32() & 1u) != 0 ? 0 : 1;
}

float distance(const pose::WorldPose& pose,
               const std::optional<std::pair<std::uint16_t, std::int32_t>>& shown, std::uint32_t flags,
               const pose::Scales& scales, const pose::Vec3& ball, float extra) {
  const std::uint32_t script = shown ? shown->first : 0xFFFFFFFFu;
  const std::int32_t frame = shown ? shown->second : 0;
  const std::uint8_t hand = (flags & 0x8u) != 0 ? 1 : 2;
  const pose::Vec3 point = pose::hand_point(pose, script, frame, hand, scales, extra, false);
  return kovo_base::vec::distance(point, ball);
}

}  // namespace kovo_sim::body::swipe
