// Whether a player may dunk from where he stands, and whether a defender blocks his way.
#include <cmath>

#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using body::player::Player;

// Whether a player moves: by his flight in the scripted airborne actions, else by his ground speed
// and gait.
bool moving(const Player& p) {
  using namespace body::player;
  const auto& a = p.action;
  bool airborne = a.get_if<Shooting>() || a.get_if<Layup>() || a.get_if<Dive>();
  // A dunk whose row has no move row is judged by ground speed, not flight.
  if (const auto* d = a.get_if<Dunking>()) airborne = body::timing::move_row(d->row) != nullptr;
  // Pass rows below 93 count as airborne, except 83 to 90, which are judged on the ground.
  if (const auto* s = a.get_if<Passing>()) airborne = s->row < 93 && !(s->row >= 83 && s->row <= 90);
  if (airborne) {
    const auto& v = p.flight.velocity;
    return v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f;
  }
  return p.speed != 0.0f && p.locomotion != 0;
}

bool post_up_clip(std::uint16_t clip) { return (clip >= 704 && clip <= 707) || clip == 712 || clip == 713; }

}  // namespace

// Returns 1 when he is out of range or too near a sideline, 2 when he may dunk and 0 when he is in
// range but may not.
std::uint8_t World::dunk_on(std::size_t i, bool standing_start) const {
  const Player& p = player_at(i);
  const float x = p.position[0];
  const float y = p.position[1];
  const Hoop& hoop = hoops[target_hoop(p.team)];
  const float d = kovo_base::vec::planar_distance(x, y, hoop.centre[0], hoop.centre[2]);
  if (std::fabs(y) >= 22.5f || d >= 23.75f) return 1;

  const bool moves = moving(p);
  const auto g = nearest_opponent(i);
  // The body's yaw (the heading it turns toward), not its facing of the moment.
  const std::uint32_t u = (angle::steps_of_facing_wrapped(p.heading) -
                           angle::steps_of_direction(x - hoop.centre[0], y - hoop.centre[2])) &
                          0x3FF;
  // The mask keeps u in 0..1023, so 674 is 350 steps the other way: heading 10 against direction
  // 1000 gives 34, which is facing.
  const bool facing = u <= 350 || u >= 674;
  const bool away = !facing;

  // Half-width of the blocking cone in 1024ths of a turn. During a dunk that is no lay-up a better
  // rating narrows it: 99 gives 100, 50 gives 199, 0 gives 300.
  std::uint32_t half = 200;
  if (const auto* dunk = p.action.get_if<body::player::Dunking>(); dunk != nullptr && !dunk->layup) {
    const float r = static_cast<float>(angle::rating_points(p.ratings[2]));
    half = static_cast<std::uint32_t>(kovo_base::round_half_away((1.0f - r / 99.0f) * 200.0f + 100.0f));
  }

  const bool lesson_clear = lesson.on && (lesson.kind == 3 || lesson.kind == 5 || lesson.kind == 21);
  // With no nearest opponent, or in these lesson kinds, no defender can block the way.
  bool clear = true;
  if (!lesson_clear && g) {
    clear =
        !(in_cone(i, *g, half) && kovo_base::vec::planar_distance(p.position, players[*g].position) <= 4.5f);
  }
  // Tested last, so a post-up clip blocks even in those lessons.
  if (const auto c = channel(i); c && c->clip && post_up_clip(*c->clip)) clear = false;

  const bool own_half = p.team == 0 ? x >= 0.0f : x <= 0.0f;
  const bool under = own_half && ((std::fabs(x) > 37.0f && std::fabs(y) <= 2.0f) ||
                                  (std::fabs(x) > 38.0f && std::fabs(y) <= 10.0f));
  const bool meter_full = teams[p.team == 0 ? 0 : 1].meter >= rules::kovo::kMeterCapacity;

  // A full meter outweighs a blocked way only when he faces the hoop and is not under it.
  if (d <= 15.0f && (clear || (facing && meter_full && !under))) {
    if (!under && !(standing_start && !moves) && !away) return 2;
  }
  // A player standing still within 7.5 feet may dunk whatever the tests above found; a moving one
  // who failed them may not.
  return d <= 7.5f && !moves ? 2 : 0;
}

// True when j is no farther from the hoop than i and his direction from it is within `half` steps
// of i's. The hoop is the possessing side's target, not player i's own.
bool World::in_cone(std::size_t i, std::size_t j, std::uint32_t half) const {
  const Player& a = player_at(i);
  const Player& b = player_at(j);
  if (i == j) return false;
  const float hx = hoops[target_hoop(possession)].centre[0];
  const auto ai = static_cast<std::int32_t>(angle::steps_of_direction(a.position[0] - hx, a.position[1]));
  const auto aj = static_cast<std::int32_t>(angle::steps_of_direction(b.position[0] - hx, b.position[1]));
  const std::int32_t diff = angle::fold(ai - aj);
  // A `half` of 0 means a quarter turn each way, not an empty cone.
  const std::int32_t width = half == 0 ? 256 : static_cast<std::int32_t>(half);
  return std::abs(diff) <= width &&
         kovo_base::vec::planar_distance(b.position[0], b.position[1], hx, 0.0f) <=
             kovo_base::vec::planar_distance(a.position[0], a.position[1], hx, 0.0f);
}

}  // namespace kovo_sim
