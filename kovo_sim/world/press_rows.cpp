// The rows a press starts: the dunk or lay-up of a dunk press, the jump-shot script of a shot
// press, the pass row of a pass and the catch row of its receiver. Each chooser makes exactly the
// draws its comment in the world's header names, in that order.
#include <cmath>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using body::player::Player;
namespace timing = body::timing;

// Duration handed to face() when a dunk or lay-up press turns the player.
constexpr std::int32_t kPressFaceTicks = 120;
// The advanced four-button dunk needs this much room to the hoop.
constexpr float kAdvancedDistance = 8.5f;
// Lesson kinds in which every press must dunk.
constexpr std::uint8_t kDunkLessons[] = {21, 3};

// The jump shots a press falls back on: the hooks and the default two-hand scripts.
constexpr std::array<std::size_t, 3> kHookShots{8, 9, 10};
constexpr std::array<std::size_t, 3> kDefaultShots{18, 19, 20};

// Drops the hoop's height so it can be compared with the players' two floor coordinates.
std::array<float, 2> court_point(const Hoop& hoop) { return {hoop.centre[0], hoop.centre[2]}; }

bool dunk_lesson(const Lesson& lesson) {
  if (!lesson.on) return false;
  for (const std::uint8_t kind : kDunkLessons) {
    if (lesson.kind == kind) return true;
  }
  return false;
}

// Both a speed and a locomotion are needed; a player with only one of them is treated as standing
// by the pass and catch choosers.
bool runs(const Player& p) { return p.speed != 0.0f && p.locomotion != 0; }

}  // namespace

// --- Dunk and lay-up presses ----------------------------------------------------------------------

timing::PressChoice World::press_move(std::size_t player, std::uint16_t buttons) {
  check_player(player);
  (void)generator.next_u32();  // drawn and left unused, as the console's press does
  face(player, kPressFaceTicks);
  const Player& p = players[player];
  const std::array<float, 2> hoop = court_point(hoops[target_hoop(p.team)]);
  const float d = kovo_base::vec::planar_distance(p.position, hoop);

  bool advanced = false;
  // A chord other than 0 that has a dunk row ends the press here, with no draw beyond the unused
  // one. Chord 0 goes on to the table and counts as advanced only from 8.5 or more away from the
  // hoop.
  if (const auto c = timing::chord(buttons)) {
    const auto row = timing::first_dunk_row(timing::chord_style(*c));
    if (row.has_value() && *c != 0) return timing::PressMove{*row, false};
    // The four-button chord only tells an advanced dunk; the move comes from the table below.
    if (row.has_value()) advanced = d >= kAdvancedDistance;
  }

  timing::PressSpot spot;
  // The gate takes the generator and press_pick takes it again below; swapping the two would hand
  // the same random values to different decisions and change every later result.
  spot.gate = timing::press_gate(angle::rating_points(p.ratings[2]), dunk_lesson(lesson), generator);
  // The reference heading is a quarter turn of 1024 for a hoop on the positive side and three
  // quarters for the other, so the sector depends on where he stands, not on where he faces.
  spot.sector = timing::sector(hoop[0] >= 0.0f ? 256u : 768u, hoop, p.position);
  spot.distance = d;
  spot.hand = p.gait.side;
  spot.modifier = (buttons & input::button::kTurbos) != 0;
  return timing::press_pick(timing::press_candidates(spot), advanced, generator);
}

// --- Shot presses ---------------------------------------------------------------------------------

std::size_t World::shot_script(std::size_t player, std::uint16_t buttons, bool long_range, bool brevanto,
                               bool runner) {
  check_player(player);
  // Returned ahead of the button pairs and without a draw, so held modifiers have no effect here.
  if (brevanto) return long_range ? 34 : 35;

  // Two modifier bits held pick a script; with more, the first pair in this order.
  struct Pair {
    std::uint16_t bits;
    std::size_t script;
  };
  // Order matters when more than two bits are held: all four (0xF0) match 0x30 first and give
  // script 4, while 0xE0 lacks bit 0x10 and falls through to 0x60, script 6.
  constexpr Pair kPairs[] = {{0x30, 4}, {0x50, 7}, {0x90, 5}, {0x60, 6}, {0xA0, 3}, {0xC0, 1}};
  for (const Pair& pair : kPairs) {
    if ((buttons & pair.bits) == pair.bits) return pair.script;
  }

  const Player& p = players[player];
  const std::array<float, 2> hoop = court_point(hoops[target_hoop(p.team)]);
  const float px = p.position[0];
  // Needs both the wrong half and more than 13 from the centre line, so a shot from just behind
  // halfway is still chosen by the rules below.
  if ((px >= 0.0f) != (hoop[0] >= 0.0f) && std::fabs(px) > 13.0f) return 31;  // the heave

  // D: the heading measured from the direction toward the hoop (0 straight at it, 512 away).
  const auto f = static_cast<std::uint32_t>(angle::unmasked_steps_of_facing_wrapped(p.heading));
  const auto theta =
      static_cast<std::uint32_t>(angle::unmasked_steps_of_direction(px - hoop[0], p.position[1] - hoop[1]));
  // Masking the unsigned difference wraps it into 0 to 1023: a heading of 10 against 1000 gives
  // 34. The next line folds that to the smaller side, so 980 becomes 44.
  const std::uint32_t d = (f - theta) & 1023u;
  const std::uint32_t a = std::min(d, 1024u - d);

  // Costs one draw each time it is called, so it is a lambda and not a value computed up front;
  // paths that return a fixed script must leave the generator untouched.
  const auto default_script = [&] { return kDefaultShots[generator.next_u32() % 3u]; };
  const auto fade_test = [&] {
    // The fade is measured to the hoop of the side in possession, whereas the angles above use the
    // shooter's own team. Script 16 takes no draw; a failed test takes the default's one.
    const std::array<float, 2> attacked = court_point(hoops[target_hoop(possession)]);
    if (p.body_flags[1] != 0 && kovo_base::vec::planar_distance(p.position, attacked) <= 25.0f)
      return std::size_t{16};
    return default_script();
  };
  const auto side_fade = [&](std::size_t fade) {
    // A remainder of 0 to 50 out of 100 takes the fade after one draw; the other 49 cost a second
    // draw to pick a hook.
    if (generator.next_u32() % 100u < 51u) return fade;
    return kHookShots[generator.next_u32() % 3u];
  };

  const bool facing_away = d >= 400 && d <= 600;
  // Without speed the side bands and the runner are never reached: only the facing decides.
  if (p.speed == 0.0f) return facing_away ? fade_test() : default_script();
  if (facing_away) return fade_test();
  if (p.locomotion == 0) return default_script();
  // Moving across the hoop. The matching gait side gets its fixed script with no draw, and the
  // other goes through side_fade; the band below does the same with the sides exchanged.
  if (d >= 160 && d <= 300) return p.gait.side == 1 ? std::size_t{30} : side_fade(28);
  if (d >= 672 && d <= 812) return p.gait.side != 1 ? std::size_t{29} : side_fade(27);
  // Within 100 steps of straight at the hoop on either side, about 35 degrees.
  if (runner && a < 101) return 17;
  return default_script();
}

bool World::fades_away(std::size_t player, std::uint16_t stick) const {
  const Player& p = player_at(player);
  if (timing::stick_magnitude(stick) < 16) return false;
  // Each byte of the stick word is a signed axis, x low and y high: 0x7F reads as 1.0 and 0x81 as
  // -1.0. The magnitude test above has already turned away a nearly centred stick.
  const float x = static_cast<float>(static_cast<std::int8_t>(stick & 0xFF)) / 127.0f;
  const float y = static_cast<float>(static_cast<std::int8_t>(stick >> 8)) / 127.0f;
  const std::array<float, 2> hoop = court_point(hoops[target_hoop(p.team)]);
  const auto a = static_cast<std::int32_t>(angle::steps_of_direction(x, y));
  // This direction runs from the hoop to the player, so a small difference means the stick points
  // away from the hoop. The test allows 128 of 1024 steps, an eighth of a turn, either way.
  const auto b =
      static_cast<std::int32_t>(angle::steps_of_direction(p.position[0] - hoop[0], p.position[1] - hoop[1]));
  const std::int32_t e = angle::fold(a - b);
  return e >= -128 && e <= 128;
}

// --- Pass rows ------------------------------------------------------------------------------------

timing::PassReach World::pass_reach(std::size_t i, std::size_t n, const ball::passing::PassAim& aim,
                                    std::array<float, 2> velocity,
                                    std::optional<timing::Bounce> bounce) const {
  using kovo_base::vec::planar_distance;
  const Player& passer = player_at(i);
  const Player& receiver = player_at(n);
  // Velocity is per second and a second is 60 ticks. At 12 per second he covers 0.2 a tick, so the
  // release point lies 3 ahead of him after 15 ticks.
  const std::array<float, 2> vt{velocity[0] / 60.0f, velocity[1] / 60.0f};
  timing::PassReach reach;
  reach.release = {passer.position[0] + 15.0f * vt[0], passer.position[1] + 15.0f * vt[1]};

  // For a lead pass this target, 25 ticks ahead of a running receiver, serves only to estimate the
  // flight time; the catch point itself comes from lead_spot once the ticks are known.
  std::array<float, 2> target{aim.x, aim.z};
  if (aim.lead) {
    const std::array<float, 2> vn = runs(receiver) ? receiver.velocity() : std::array<float, 2>{};
    target = {receiver.position[0] + 25.0f * vn[0] / 60.0f, receiver.position[1] + 25.0f * vn[1] / 60.0f};
  }
  if (bounce.has_value()) {
    // The legs before and after the bounce have their own speeds. The floor of 20 ticks applies
    // before the scale, so a scale below 1 can bring the result under 20.
    const float legs = planar_distance(reach.release, bounce->point) / timing::kPassSpeed +
                       planar_distance(bounce->point, target) / timing::kBounceSpeed;
    reach.ticks = kovo_base::max_number(legs, 20.0f) * bounce->scale;
  } else {
    reach.ticks = kovo_base::max_number(planar_distance(reach.release, target) / timing::kPassSpeed, 20.0f);
  }
  reach.catch_point = aim.lead ? lead_spot(n, kovo_base::sat_cast<std::int32_t>(reach.ticks))
                               : std::array<float, 2>{aim.x, aim.z};
  // The passer is carried on for the whole flight, not just the 15 ticks to the release;
  // pass_press takes its sector from this point but its distance from the release.
  reach.passer = velocity[0] == 0.0f && velocity[1] == 0.0f
                     ? passer.position
                     : std::array<float, 2>{passer.position[0] + vt[0] * reach.ticks,
                                            passer.position[1] + vt[1] * reach.ticks};
  return reach;
}

std::optional<timing::PassPress> World::pass_press(std::size_t i, std::size_t n,
                                                   const ball::passing::PassAim& aim,
                                                   const input::Input& input) const {
  const Player& passer = player_at(i);
  const Player& receiver = player_at(n);
  timing::PassPress press;
  press.kick = (input.buttons & input::button::kKick) != 0;
  press.computer = (input.buttons & input::button::kComputer) != 0;
  // Without a step list the leap cannot be read, and the receiver counts as not leaping.
  press.oop = steps != nullptr && body::leap::leaping(*steps, receiver.action);
  press.restart = restart == 1 && players.size() == 6 && !restart_hold;
  press.airborne = passer.height > 0.0f;

  // A computer player's press reads his virtual pad, when he has a brain.
  std::int32_t m = timing::stick_magnitude(input.move_word);
  // The pad's magnitude replaces the stick's and is capped at 64; a computer press with no pad
  // keeps the value from the input.
  if (press.computer) {
    if (const auto pad = ai.pad_magnitude(i))
      m = static_cast<std::int32_t>(std::min<std::uint32_t>(*pad, 64));
  }
  const float along_x = kovo_base::math::sin(passer.course) * passer.speed;
  const float along_z = kovo_base::math::cos(passer.course) * passer.speed;
  press.moving = runs(passer) && m >= 16;
  // Ten ticks ahead he would be near the court's edge.
  const bool edge = std::fabs(passer.position[0] + along_x / 6.0f) >= 32.0f ||
                    std::fabs(passer.position[1] + along_z / 6.0f) >= 16.5f;
  // The inequality works as an exclusive or: slow in open court stands, and so does fast near the
  // edge. At z 15 with speed 12, ten ticks lead to 17, past 16.5, so even a full stick gives
  // standing.
  press.standing =
      !press.moving || press.airborne || ((m < 41 || passer.speed * 0.016666668f <= 0.005f) != edge);

  // A receiver within 5 gets no pass row unless he is dunking; pass_row then returns its empty
  // choice without a draw.
  if (kovo_base::vec::planar_distance(passer.position, receiver.position) <= 5.0f &&
      receiver.action.get_if<body::player::Dunking>() == nullptr) {
    return std::nullopt;
  }

  const float hx = hoops[target_hoop(passer.team)].centre[0];
  const float x = passer.position[0];
  // The clock is truncated first, so 8.9 counts as 8 and fails while 9.0 passes.
  press.heave = ((x < 0.0f && hx >= 0.0f) || (x >= 0.0f && hx < 0.0f)) && std::trunc(shot_clock) >= 9.0f;

  std::array<float, 2> v{};
  // With body_flags[1] set he is treated as still, so the release point is simply where he stands.
  if (passer.body_flags[1] == 0 && (press.moving || press.airborne)) v = {along_x, along_z};
  const timing::PassReach reach = pass_reach(i, n, aim, v, std::nullopt);
  press.distance = kovo_base::vec::planar_distance(reach.release, reach.catch_point);
  press.sector =
      timing::sector(static_cast<std::uint32_t>(angle::unmasked_steps_of_facing_wrapped(passer.facing)),
                     reach.passer, reach.catch_point);
  press.hand = passer.gait.side;
  press.rating = angle::rating_points(passer.ratings[6]);
  return press;
}

timing::PassRowChoice World::pass_row(std::size_t i, std::size_t n, const ball::passing::PassAim& aim,
                                      const input::Input& input) {
  const auto press = pass_press(i, n, aim, input);
  if (!press.has_value()) return {};
  const auto rows = timing::pass_candidates(timing::pass_verdicts(*press));
  // The fallback is returned before the draw, so the generator advances only when there are rows
  // to pick from.
  if (rows.empty()) return timing::kFallbackPass;
  const std::uint8_t row = rows.pick(generator.next_u32());
  return {true, row, timing::pass_rows()[row].release};
}

// --- Catch rows -----------------------------------------------------------------------------------

std::optional<std::uint8_t> World::catch_row(std::size_t i, std::size_t n, std::array<float, 2> catch_point,
                                             std::int32_t flight, bool opening) {
  const Player& passer = player_at(i);
  const Player& receiver = player_at(n);
  // Row 0 is a real answer for a receiver in the air; an empty optional, further down, means that
  // no row fits.
  if (receiver.height > 0.0f) return 0;

  // A pending pass-out of the passer is thrown from its own point.
  const bool pending = passout.has_value() && passout->passer == i && !passout->released;
  const std::array<float, 2> from =
      pending ? std::array<float, 2>{passout->point[0], passout->point[2]} : passer.position;
  const auto f = static_cast<std::uint32_t>(angle::unmasked_steps_of_facing_wrapped(receiver.facing));
  const std::uint8_t s = timing::sector(f, catch_point, from);
  // One bit per sector. Sector 0 is replaced below, so its own bit never reaches the candidates.
  auto mask = static_cast<std::uint8_t>(1u << s);
  if (s == 0) {
    // Straight from behind: the side he stands on relative to the throw decides sector 1 or 7.
    const auto g = static_cast<std::int32_t>(
        angle::steps_of_direction(receiver.position[0] - from[0], receiver.position[1] - from[1]));
    // Both angles lie in 0 to 1023, so the plain difference may pass half a turn and each side
    // needs two ranges. 100 against 300 gives -200 and 900 against 100 gives 800, both 0x02; 300
    // against 100 gives 200 and 0x80.
    const std::int32_t e = static_cast<std::int32_t>(f & 0x3FFu) - g;
    mask = (e >= -512 && e <= -1) || (e >= 513 && e <= 1023) ? 0x02 : 0x80;
  }

  timing::CatchPress press;
  press.mask = mask;
  press.flight = flight;
  press.opening = opening;
  press.moving = runs(receiver);
  press.post = receiver.body_flags[1] != 0;
  press.passout = pending;
  const auto rows = timing::catch_candidates(press);
  // As in pass_row, an empty list returns before the draw.
  if (rows.empty()) return std::nullopt;
  return rows.pick(generator.next_u32());
}

}  // namespace kovo_sim
