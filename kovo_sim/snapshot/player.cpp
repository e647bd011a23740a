// The player record of the world snapshot.
//
// INTERIM: only the record's first six fields are written (team, ratings, reach, position,
// facing, speed); reading rebuilds the player as a new player standing there with those values.
// The full record (action, gait channel, stand, head look, flight and the rest) replaces this.
#include "kovo_sim/snapshot/snapshot.hpp"
#include "base/error.hpp"

namespace kovo_sim::snapshot {

void player(Writer& w, const body::player::Player& p) {
  w.uv(p.team);
  for (const float r : p.ratings) w.f(r);
  w.f(p.reach);
  w.f2(p.position);
  w.f(p.facing);
  w.f(p.speed);
}

Result<body::player::Player> player_in(Reader& r) {
  KOVO_TRY(const std::uint64_t team, r.uv());
  std::array<float, 10> ratings{};
  for (float& v : ratings) {
    KOVO_TRY(v, r.f());
  }
  KOVO_TRY(const float reach, r.f());
  KOVO_TRY(const auto position, r.f2());
  KOVO_TRY(const float facing, r.f());
  KOVO_TRY(const float speed, r.f());
  body::player::Player p(static_cast<std::size_t>(team), position, facing);
  p.ratings = ratings;
  p.reach = reach;
  p.speed = speed;
  return p;
}

}  // namespace kovo_sim::snapshot
