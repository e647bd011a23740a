// The match world every program builds alike from the disc data and a plan: the client's match
// loading, the server and the self-play harness call `match::world`, so that a plan played by
// any of them starts from the same bits. It holds only what a world needs: no looks, cheats,
// story or draw assets (the client adds those around it).
//
// The world, in this order:
//   1. the plan checked against the disc's tables;
//   2. the six players, home's three then away's, each from his record (match::player) with his
//      gait profile (match::gait_profile), his staged scale (match::staged_scale) and his width
//      ratio (match::width_ratio), or what the player's part of the plan gives in their place;
//   3. World::from_generator on the native hoops with the plan's rules and its generator
//      (rng::Rng(seed) unless the plan brings one);
//   4. the rim rigs, the players' trick slots and dunk masks, the ball's radius and the ceiling;
//   5. the opening toss started, when there are six players and the plan wants one;
//   6. the match values (the profiles, the staged scales and width ratios) and the disc data
//      installed;
//   7. the meter fill of the plan's person flags and story weight (two computer teams, no
//      weight, unless the plan says otherwise);
//   8. with full meters: home's ready level, a full home meter and fresh statistics;
//   9. the two team indexes stored (each at most 65535).
// Every part of the plan the client adds defaults to what a match of two computer teams plays
// with (self-play and the server leave them so).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_matchdata/match/setup.hpp"
#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/ball/rim.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/core/rng.hpp"
#include "kovo_sim/rules/rules.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_matchdata::match {

// The normal game: a 24 s shot clock, first to 21 points by two, the game type's flags 0 1 1 1,
// difficulty medium: what a match is played with when nobody chose other rules.
[[nodiscard]] kovo_sim::rules::Rules normal_rules();

// What one player of a plan may bring besides his record index. Each value left at its default
// takes what his record gives.
struct PlayerPlan {
  std::optional<kovo_assets::db::Player> record;  // the record as dressed (created player, edits)
  std::optional<setup::Ratings> meters;           // the rating meters (bonuses, cheats)
  std::optional<kovo_sim::body::gait_select::GaitProfile> gait;
  float body_factor = 1.0f;  // times the native body scale's two components
  float head_factor = 1.0f;  // times the native head scale
  std::optional<float> staged_scale;
  std::optional<float> width_ratio;
  std::optional<std::array<kovo_sim::body::player::TrickIdentity, 11>> tricks;  // native trick slots
  std::optional<std::uint16_t> dunks;                                           // the advanced-dunk mask
};

// Who plays whom, by what rules, with which dice.
struct Plan {
  std::array<std::size_t, 2> teams{};                   // home, away: indexes of the team table
  std::array<std::array<std::size_t, 3>, 2> players{};  // player records, home's three first
  kovo_sim::rules::Rules rules = normal_rules();
  std::uint32_t seed = 2002;  // the match generator's seed

  // What the client brings; the defaults are a match of two computer teams.
  std::optional<kovo_sim::rng::Rng> generator;                      // none: rng::Rng(seed)
  std::array<std::array<PlayerPlan, 3>, 2> own{};                   // per player, like `players`
  std::optional<std::array<kovo_sim::ball::rim::Rig, 2>> rim_rigs;  // none: the world's own
  float ball_radius = kovo_sim::ball::kRadius;
  float ceiling = -1.0f;                    // none
  std::uint16_t person_flags = 0;           // low byte home, high byte away: a person plays that side
  std::optional<float> meter_weight;        // the story's weight of the meter fill
  std::optional<std::uint8_t> full_meters;  // home's ready level (1 level 2, 0 level 1)
  // A match starts with either the opening toss or a lesson: a lesson's world is staged by the
  // lesson itself, and a toss left waiting would take the ball from it.
  bool opening_toss = true;

  // The first three roster players of each team, the normal rules and seed 2002; "team {} has
  // fewer than three players" or "no team {} in this disc's database" (its index) otherwise.
  [[nodiscard]] static kovo_base::Result<Plan> make(const disc::DiscTables& tables, std::size_t home,
                                                    std::size_t away);
};

// Record `record` as world player `slot` (0..2) of side `side` (0 home, 1 away): on his starting
// spot (x, z) = (-12 d, 9 (slot - 1)) facing 1.57 d, d = +1 for home and -1 for away, with the
// record's eleven rating meters (no bonuses; the eleventh is his reach), his weight (below 2: 1),
// his left-handed flag and, when the record has a native body scale, his body scales: the body's
// first two components and the head's first (1.0 without a head scale).
[[nodiscard]] kovo_sim::body::player::Player player(const kovo_assets::db::Player& record, std::size_t side,
                                                    std::size_t slot);
// The same with what the player's part of a plan brings: his meters in place of the record's,
// his body scales times the two factors, his trick slots and dunk mask.
[[nodiscard]] kovo_sim::body::player::Player player(const kovo_assets::db::Player& record, std::size_t side,
                                                    std::size_t slot, const PlayerPlan& own);

// The gait profile of record `record` (his index in the player table `index`): family 4 at 240 lb
// or more, else 1 for a man and 2 for a woman; the record's index; quickness = rating meter 6 of
// `meters` x 99 to the nearest integer (NaN 0, saturating).
[[nodiscard]] kovo_sim::body::gait_select::GaitProfile gait_profile(const kovo_assets::db::Player& record,
                                                                    std::size_t index,
                                                                    const setup::Ratings& meters);

// The scale a staged scene draws record `record` at: his model height x 1.2 / 78 (the console's
// product, as his native body scale has it), 1.0 for a record of no model height. The server's
// roster check holds a world to these values.
[[nodiscard]] float staged_scale(const kovo_assets::db::Player& record);
// His hips' and shoulders' width against his general scale: the native body scale's second
// component over its first when that is above 1, else 1.0 (also without a native body scale).
[[nodiscard]] float width_ratio(const kovo_assets::db::Player& record);

// The plan's world, ready for its first step (the steps above). Fails with "The match references
// a team or player outside this disc's database." before building anything, or with the
// install's text.
[[nodiscard]] kovo_base::Result<kovo_sim::World> world(const disc::Disc& disc, const Plan& plan);

}  // namespace kovo_matchdata::match
