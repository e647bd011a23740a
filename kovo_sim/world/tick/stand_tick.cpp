// One tick of a player's stand: its run over the stand's program, the flags and turns it asks for,
// planted feet, the clip's root motion and the facing taken from the pose. The stand programs draw
// from their own random source (World::stand_random), never from the match generator.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "base/panic.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim::tick {

namespace {

using body::player::Player;
using body::trick::Step;

// Bits of a stand step's flags word: the box-out seeker, the box-out held player, busy hands.
constexpr std::uint32_t kSeekerBit = 1u << 17, kHeldBit = 1u << 18, kBusyBit = 1u << 11;
// The player's flags they set.
constexpr std::size_t kSeeker = 0, kBusy = 1, kBoxedHeld = 3;
// Marks of a stand's steps: face the hoop (plus the mark's angle), plant the feet, let them go.
constexpr std::uint8_t kFaceHoop = 24, kPlant = 25, kLetGo = 26;
// The last bone of the skeleton; a plant naming a later one reads it.
constexpr std::uint8_t kLastBone = 21;

// A mark's value: its 16-bit word with its 32-bit word's low half above it (the plant's rule and
// bones).
std::uint32_t value_of(const Step& m) { return std::uint32_t{m.b} | (static_cast<std::uint32_t>(m.c) << 16); }

// The facing that looks from `from` toward `to`.
float facing_toward(std::array<float, 2> to, std::array<float, 2> from, std::uint32_t turn) {
  return angle::facing_of_steps(angle::steps_of_direction(from[0] - to[0], from[1] - to[1]) + turn);
}

}  // namespace

void stand_tick(World& w, std::size_t i, [[maybe_unused]] Tick& t) {
  w.check_player(i);
  if (!w.players[i].stand) return;
  if (!w.steps) throw kovo_base::Panic("a stand needs the disc's step tables (World::install)");

  // 1, 2. The pose shown before the step, and the step. Only a plant reads that pose, and most
  // ticks have none: it is made from the stand, scales and placement of before the step when the
  // first plant asks for it. (The player's stand is the one of before the step until 7.)
  const body::player::Stand& stand_before = *w.players[i].stand;
  const body::pose::Scales scales_before = World::scales_of(w.players[i]);
  const body::pose::Placement placed_before = World::placement_of(w.players[i]);
  std::optional<std::optional<body::pose::WorldPose>> before_pose;
  const auto pose_before = [&]() -> const std::optional<body::pose::WorldPose>& {
    if (!before_pose) before_pose.emplace(w.stand_pose(stand_before, scales_before, placed_before));
    return *before_pose;
  };
  body::player::Stand stand = stand_before;
  const body::trick::Shown before = stand.run.shown();
  const auto program = w.steps->program(body::steps::Table::Stand, stand.script);
  auto draw = [&w] { return w.stand_random(); };
  const body::trick::RunStep out =
      stand.run.step_rolling(program, w.players[i].height, body::trick::Callback::of(draw));
  const body::trick::Shown after = stand.run.shown();
  Player& p = w.players[i];

  // 3. The stand's flags.
  if (stand.run.count == 0) {
    p.body_flags[kSeeker] = (out.marks & kSeekerBit) != 0 ? 1 : 0;
    p.body_flags[kBoxedHeld] = (out.marks & kHeldBit) != 0 ? 1 : 0;
    p.body_flags[kBusy] = (out.marks & kBusyBit) != 0 ? 1 : 0;
  } else if ((out.marks & kBusyBit) != 0) {
    p.body_flags[kBusy] = 1;
  }

  // 4, 5. Turns and plants.
  if (out.flag5) p.heading = facing_toward({w.ball.position[0], w.ball.position[2]}, p.position, 0);
  bool let_go = false;
  for (const Step& m : out.events) {
    if (m.kind == body::trick::kEmptyEvent) break;
    if (m.kind == kFaceHoop) {
      const Hoop& hoop = w.hoops[target_hoop(p.team)];
      p.heading = facing_toward({hoop.centre[0], hoop.centre[2]}, p.position, value_of(m));
    } else if (m.kind == kPlant) {
      if ((m.a & 1) == 0 && pose_before()) {
        const std::uint32_t present =
            stand.plant ? 1u | (std::uint32_t{stand.plant->a} << 8) | (std::uint32_t{stand.plant->b} << 16)
                        : 0u;
        const World::Plant plant = w.plant_point(i, std::uint64_t{value_of(m)} << 8, *pose_before(), true,
                                                 after.record.value_or(0), present);
        stand.plant = body::player::Stand::Plant{plant.bone1, plant.bone2, plant.point[0], plant.point[2]};
        let_go = false;
      } else {
        let_go = let_go && (m.a & 1) != 0;
      }
    } else if (m.kind == kLetGo) {
      let_go = true;
    }
  }
  if (let_go) stand.plant.reset();

  // 6. The clip's root motion, kept on the court.
  w.follow_root(i, before, after);

  // 7. Planted feet stay on their point.
  p.stand = stand;
  if (stand.plant) {
    if (const auto pose = w.stand_pose(i)) {
      const body::pose::Vec3& a = pose->bones[std::min(stand.plant->a, kLastBone)].position;
      const body::pose::Vec3& b = pose->bones[std::min(stand.plant->b, kLastBone)].position;
      p.position[0] += stand.plant->x - (a[0] + b[0]) * 0.5f;
      p.position[1] += stand.plant->z - (a[2] + b[2]) * 0.5f;
    }
  }

  // 8. The facing the pose's root shows; the wanted facing stays.
  if (out.flag16 && after.record) {
    if (const auto pose = w.stand_pose(i)) {
      const body::pose::Vec3 axis = body::pose::root_axis(*pose);
      p.facing = angle::facing_of_steps(angle::steps_of_direction(axis[0], axis[2]) ^ 512);
    }
  }

  // 9. The end.
  if (stand.run.done) p.stand.reset();
}

}  // namespace kovo_sim::tick
