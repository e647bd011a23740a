/*
 * Turns a plan and the disc's tables into a simulation world ready for its first step.
 * `Plan::make` picks record indexes only; `world` checks those indexes, then resolves every
 * player's record, gait profile, scale and width ratio, letting the plan's own values win over the
 * record's. The four lists are filled in one pass, home before away, so that one index means the
 * same player in each of them. The world takes the players first and the other three after
 * construction, then the disc data, the meter settings and the team numbers.
 */
#include "kovo_matchdata/match/match.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "base/num.hpp"
#include "kovo_assets/db/models.hpp"
#include "kovo_sim/core/rng.hpp"

namespace kovo_matchdata::match {

namespace {

namespace db = kovo_assets::db;
using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;

// Must stay equal to the 3 in the plan's `players` and `own` arrays; a larger value would index
// past both.
constexpr std::size_t kSlots = 3;
constexpr std::int16_t kHeavy = 240;  // pounds: the heavy players' gaits from here on

}  // namespace

kovo_sim::rules::Rules normal_rules() {
  kovo_sim::rules::Rules r;
  r.shot_clock_on = 1;
  r.shot_clock_seconds = 24.0f;
  r.goal = 0;
  r.goal_detail = 0;
  r.target = 21;
  r.margin = 2;
  r.game_flags = {0, 1, 1, 1};
  r.game_mode = 0;
  r.difficulty = kovo_sim::rules::Difficulty::Medium;
  return r;
}

Result<Plan> Plan::make(const disc::DiscTables& tables, std::size_t home, std::size_t away) {
  Plan plan;
  plan.teams = {home, away};
  for (std::size_t side = 0; side < 2; ++side) {
    const std::size_t team = plan.teams[side];
    if (team >= tables.teams.size()) return fail(Error::text("no team {} in this disc's database", team));
    const auto& roster = tables.teams[team].players;
    if (roster.size() < kSlots) return fail(Error::text("team {} has fewer than three players", team));
    // Roster entries are copied without comparing them to the player table; `world` does that
    // before it reads a record.
    for (std::size_t k = 0; k < kSlots; ++k) plan.players[side][k] = roster[k];
  }
  return plan;
}

kovo_sim::body::player::Player player(const db::Player& record, std::size_t side, std::size_t slot) {
  return player(record, side, slot, PlayerPlan{});
}

kovo_sim::body::player::Player player(const db::Player& record, std::size_t side, std::size_t slot,
                                      const PlayerPlan& own) {
  // Mirrors the away side through the origin: home slot 0 stands at (-12, -9) facing 1.57, away
  // slot 2 at (12, 9) facing -1.57.
  const float d = side == 0 ? 1.0f : -1.0f;
  const kovo_sim::body::player::Player placed(side, {-12.0f * d, 9.0f * (static_cast<float>(slot) - 1.0f)},
                                              1.57f * d);
  // The floor is applied before the cast, since a negative weight would wrap to a large unsigned
  // one.
  auto p = placed.with_weight(record.weightLb < 2 ? 1 : static_cast<std::uint16_t>(record.weightLb));
  const setup::Ratings meters = own.meters ? *own.meters : setup::ratings(record, setup::Bonuses{});
  // The count is the destination's size, so `p.ratings` may not be longer than the eleven meters.
  std::copy_n(meters.begin(), p.ratings.size(), p.ratings.begin());
  p.reach = meters[10];
  // Without a native body scale `body_scales` keeps what the constructor gave it, and both plan
  // factors have no effect.
  if (const auto body = record.native_body_scale()) {
    const auto head = record.native_head_scale();
    p.body_scales = std::array<float, 3>{(*body)[0] * own.body_factor, (*body)[1] * own.body_factor,
                                         (head ? (*head)[0] : 1.0f) * own.head_factor};
  }
  p.native_tricks = own.tricks;
  p.native_dunks = own.dunks;
  p.left_handed = record.leftHanded;
  return p;
}

kovo_sim::body::gait_select::GaitProfile gait_profile(const db::Player& record, std::size_t index,
                                                      const setup::Ratings& meters) {
  kovo_sim::body::gait_select::GaitProfile profile;
  // Weight is tested first: a woman of 240 lb gets 4, one of 239 lb gets 2.
  profile.category = record.weightLb >= kHeavy ? 4 : (record.female ? 2 : 1);
  profile.identity =
      static_cast<std::int32_t>(std::min<std::size_t>(index, std::numeric_limits<std::int32_t>::max()));
  // Meter 6 comes from the record's rating 7, because `setup::ratings` shifts ratings 5..8 down by
  // one. A meter of 0.5 gives 49.5 and so 50.
  profile.handles = kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(meters[6] * 99.0f));
  return profile;
}

float staged_scale(const db::Player& record) {
  // A model height of 65 comes to about 1.0 (65 x 1.2 = 78), one of 78 to about 1.2.
  const float s = db::model_scale_mul(static_cast<float>(record.modelHeightIn), 1.2f) / 78.0f;
  return s > 0.0f ? s : 1.0f;
}

float width_ratio(const db::Player& record) {
  const auto body = record.native_body_scale();
  // The test for a positive first component keeps the division from running on zero; components
  // 1.0 and 1.25 give 1.25.
  return body && (*body)[1] > (*body)[0] && (*body)[0] > 0.0f ? (*body)[1] / (*body)[0] : 1.0f;
}

Result<kovo_sim::World> world(const disc::Disc& disc, const Plan& plan) {
  const auto& records = disc.tables.players;
  // An index must be in range even where the plan brings its own record: that record replaces the
  // table's, but the index still becomes the gait profile's identity.
  const bool inside =
      std::all_of(plan.teams.begin(), plan.teams.end(),
                  [&](std::size_t t) { return t < disc.tables.teams.size(); }) &&
      std::all_of(plan.players.begin(), plan.players.end(), [&](const auto& side) {
        return std::all_of(side.begin(), side.end(), [&](std::size_t n) { return n < records.size(); });
      });
  if (!inside)
    return fail(Error::text("The match references a team or player outside this disc's database."));

  std::vector<kovo_sim::body::player::Player> players;
  std::vector<kovo_sim::body::gait_select::GaitProfile> profiles;
  std::vector<float> scales;
  std::vector<float> ratios;
  for (std::size_t side = 0; side < 2; ++side) {
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      const std::size_t n = plan.players[side][slot];
      const PlayerPlan& own = plan.own[side][slot];
      const auto& record = own.record ? *own.record : records[n];
      players.push_back(player(record, side, slot, own));
      // A gait from the plan is taken whole. Otherwise it is derived from the same meters `player`
      // uses, so that bonuses in the plan reach both.
      profiles.push_back(
          own.gait
              ? *own.gait
              : gait_profile(record, n, own.meters ? *own.meters : setup::ratings(record, setup::Bonuses{})));
      scales.push_back(own.staged_scale ? *own.staged_scale : staged_scale(record));
      ratios.push_back(own.width_ratio ? *own.width_ratio : width_ratio(record));
    }
  }

  // `players` is moved from here on, so later steps read `w.players`. The seed counts only when
  // the plan has no generator.
  auto w = kovo_sim::World::from_generator(kovo_sim::Hoop::native(), std::move(players), plan.rules,
                                           plan.generator ? *plan.generator : kovo_sim::rng::Rng(plan.seed));
  if (plan.rim_rigs) w.rim_rigs = *plan.rim_rigs;
  w.ball.radius = plan.ball_radius;
  w.ball.ceiling = plan.ceiling;
  if (plan.opening_toss && w.players.size() == 6) w.start_opening_toss();
  // Entry side x 3 + slot belongs to the player at that place: away slot 1 is entry 4 in each
  // list.
  w.set_match_values(std::move(profiles), std::move(scales), std::move(ratios));
  if (auto installed = disc.install(w); !installed) return fail(installed.error());
  // Presence is passed apart from the value, so a weight of 0 differs from no weight.
  w.configure_meter_fill(plan.person_flags, plan.meter_weight ? 1 : 0, plan.meter_weight.value_or(0.0f));
  // Tests presence, not value: a level of 0 still fills the home meter and resets the statistics.
  if (plan.full_meters) {
    w.teams[0].level = *plan.full_meters;
    w.set_meter(0, 50000.0f);
    w.stats = kovo_sim::rules::stats::Stats(w.players.size());
  }
  for (std::size_t side = 0; side < 2; ++side) {
    w.team_numbers[side] = static_cast<std::uint16_t>(std::min<std::size_t>(plan.teams[side], 0xFFFF));
  }
  return w;
}

}  // namespace kovo_matchdata::match
