// The player record of the world snapshot.
//
// INTERIM: only the record's first six fields are stored (team, ratings, reach, position, facing,
// speed: Player::fields); reading rebuilds the player as a new player standing there with those
// values. The full record (action, gait channel, stand, head look, flight and the rest) replaces
// this.
#include "kovo_sim/snapshot/snapshot.hpp"

namespace kovo_sim::snapshot {

void player(Writer& w, const body::player::Player& p) { write_fields(w, p); }

Result<body::player::Player> player_in(Reader& r) {
  body::player::Player p;
  KOVO_TRY_VOID(read_fields(r, p));
  // A new player moves and turns the way he faces.
  p.course = p.facing;
  p.heading = p.facing;
  return p;
}

void put(Writer& w, const body::player::Player& p) { player(w, p); }

Result<void> take(Reader& r, body::player::Player& p) {
  KOVO_TRY(p, player_in(r));
  return {};
}

}  // namespace kovo_sim::snapshot
