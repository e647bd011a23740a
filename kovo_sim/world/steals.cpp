// A defender's hand on the ball: a steal swipe that reached the holder takes the ball or pokes it
// loose, and a swat slaps a shot or lay-in away.
#include <cmath>

#include "base/num.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using angle::rating_points;

// The lesson whose swipes never take the ball (they only poke it), and the one that lets a
// person steal as well as anybody.
constexpr std::uint8_t kPokeLesson = 16;
constexpr std::uint8_t kStealLesson = 8;

constexpr std::uint8_t kShaken = 60;  // the holder's reaction to a landed swipe

}  // namespace

void World::swipe_lands(std::size_t i, std::size_t j, std::uint32_t roll, bool hard) {
  check_player(i);
  check_player(j);
  const bool poke_lesson = lesson.on && lesson.kind == kPokeLesson;
  const bool person_i = i < person.size() && person[i] != 0;
  const std::int32_t c = lesson.on && (lesson.kind == kPokeLesson || lesson.kind == kStealLesson) && person_i
                             ? 99
                             : rating_points(players[i].ratings[5]);

  const auto h = kovo_base::sat_cast<std::int32_t>(static_cast<float>(c) / 99.0f * 64.0f);
  std::int32_t threshold = h + 20;
  if (rules.setup_byte == 0) {
    if (teams[players[i].team == 1 ? 1 : 0].own != 0) {
      threshold = h + 30;
    } else if (teams[players[j].team == 1 ? 1 : 0].own != 0) {
      threshold = h + 10;
    }
  }
  if (static_cast<std::int64_t>(roll) > threshold) return;

  // The take chance is negative below a rating of 50: such a swipe never takes the ball.
  const std::uint32_t r1 = generator.next_u32();
  const auto v = kovo_base::sat_cast<std::int32_t>(static_cast<float>(c - 50) / 50.0f * 65.0f);
  const bool taken = static_cast<std::int32_t>(r1 % 100) <= v && !poke_lesson;
  (void)generator.next_u32();
  face(j, 120);
  if (players[j].height <= 0.0f) {
    begin_reaction_by(j, kShaken, players[j].gait.side == 2 ? 1 : 0);
    reaction_tick(j);
  }

  if (taken) {
    take_ball(i);
    face(i, 120);
    events.push_back(event::Steal{i, j, false});
    return;
  }

  // Poked loose ahead of the swiper: straight on for a hard swipe, else a little to his left.
  const std::uint32_t r3 = generator.next_u32();
  const std::uint32_t f = angle::steps_of_facing(players[i].facing);
  const std::uint32_t m = (f + (hard ? 0u : 128u) - (r3 & 127u)) & 0x3FFu;
  const std::uint32_t r4 = generator.next_u32();
  players[j].catch_wait = static_cast<std::uint16_t>(25 + r4 % 5);
  players[i].catch_wait = poke_lesson ? 10 : 50;
  const std::array<float, 3> axis = ball::random_spin_axis(generator);
  const float spin = ball::knock_spin(generator.next_u32());
  const float vx = -0.35f * angle::sin1024(m) * 60.0f;
  const float vz = -0.35f * angle::cos1024(m) * 60.0f;
  ball.knock_loose({vx, 7.5f, vz}, axis, spin);
}

void World::swat(std::size_t b, std::size_t s, const std::array<float, 3>& point, std::array<float, 2> spot) {
  check_player(b);
  check_player(s);
  const std::array<float, 2>& at = players[s].position;
  const float dx = at[0] - spot[0];
  const float dz = at[1] - spot[1];
  const float d = std::sqrt(dx * dx + dz * dz);
  std::array<float, 2> dir{1.0f, 0.0f};
  if (!(d < 0.000001f)) dir = {dx / d, dz / d};

  const float t = static_cast<float>(generator.next_u32() >> 8) * 0x1p-24f - 0.5f;
  // The slap keeps the ball's spin and flight clock.
  ball.state = ball::Loose{};
  ball.shot.reset();
  ball.pass.reset();
  ball.rebound = false;
  ball.touched = false;
  ball.position = point;
  ball.velocity = {14.0f * dir[0] - 8.0f * t * dir[1], 2.0f, 14.0f * dir[1] + 8.0f * t * dir[0]};

  post_block(b, false);
  events.push_back(event::Block{b, s});
}

}  // namespace kovo_sim
