/*
 * Builds the set-up of a match, reads the disc's tables and arms a staged special move for the
 * away team. Disc::read stops at the first required table that fails, while optional ones turn
 * into empty lists. Level2At is a small state machine on its stage: fill() takes it from 0 to 1
 * and notes the tick, then drive() takes it to 2 and 3, writing one press per step into the
 * simulation's inputs. A dead ball holds either step back without losing the stage.
 */
#include "kovo_game/data/setup.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "kovo_assets/disc/locale.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::setup {

namespace db = kovo_assets::db;
using kovo_base::error::Error;

namespace {

constexpr std::size_t kRoster = 3;
constexpr std::uint32_t kFullMeter = 50000;
constexpr std::uint64_t kHoldTicks = 40;  // from the fill to the first press

// Keeps only the text of a reader's error, so each failure of Disc::read comes out as a plain text
// error.
Error shown(const Error& e) { return Error::text(e.to_string()); }

std::vector<std::string> page(const std::vector<kovo_assets::locale::LocaleText>& archive,
                              std::string_view name) {
  for (const auto& member : archive) {
    if (member.name == name) return member.lines;
  }
  return {};
}

}  // namespace

MatchSetup MatchSetup::make(const std::vector<db::Team>& teams, std::size_t home, std::size_t away,
                            std::string court) {
  MatchSetup s;
  s.court = std::move(court);
  s.rules = default_rules();
  s.teams = {home, away};
  for (std::size_t side = 0; side < 2; ++side) {
    // An index outside the team table throws here. A roster with fewer than three players leaves
    // the side's other slots at 0, which reads like player record 0.
    const auto& roster = teams.at(s.teams[side]).players;
    for (std::size_t k = 0; k < kRoster && k < roster.size(); ++k) s.players[side][k] = roster[k];
  }
  return s;
}

kovo_base::Result<Disc> Disc::read(kovo_assets::iso::Iso iso) {
  auto teams = db::teams(iso);
  if (!teams) return kovo_base::fail(shown(teams.error()));
  const auto front_end = kovo_assets::locale::read(iso, "/LOCALE/XLOC_FE.EUS");
  auto moves = db::moves(iso);
  const auto game = kovo_assets::locale::read(iso, "/LOCALE/XLOC_GM.EUS");
  auto nicknames = db::nicknames(iso);
  auto players = db::players(iso);
  if (!players) return kovo_base::fail(shown(players.error()));
  auto courts = db::courts(iso);
  if (!courts) return kovo_base::fail(shown(courts.error()));
  auto cards = db::cards(iso);
  if (!cards) return kovo_base::fail(shown(cards.error()));
  auto ball = kovo_assets::court::ball(iso, 'a');
  if (!ball) return kovo_base::fail(shown(ball.error()));

  Pages pages;
  if (front_end) {
    pages.poster = page(*front_end, "poster.txt");
    pages.score = page(*front_end, "score.txt");
    pages.bigradio = page(*front_end, "bigradio.txt");
    pages.pickupintro = page(*front_end, "pickupintro.txt");
    pages.tourneyintro = page(*front_end, "tourneyintro.txt");
    pages.kovochallengeintro = page(*front_end, "kovochallengeintro.txt");
  }
  if (game) {
    pages.common = page(*game, "common.txt");
    pages.givenickname = page(*game, "givenickname.txt");
    pages.nicknames = page(*game, "nicknames.txt");
  }
  // The image is moved only now, since the readers above work on it. The values follow the field
  // order of Disc, with own_teams last and unset.
  return Disc{std::move(iso),
              std::move(*teams),
              moves ? std::move(*moves) : std::vector<db::Move>{},
              nicknames ? std::move(*nicknames) : std::vector<db::Nickname>{},
              std::move(*players),
              std::move(*courts),
              std::move(*cards),
              std::move(*ball),
              std::move(pages),
              std::nullopt};
}

kovo_base::Result<std::size_t> Disc::find_team(const std::vector<db::Team>& teams, std::string_view name) {
  const std::string wanted = kovo_base::ascii_lower(name);
  for (std::size_t t = 0; t < teams.size(); ++t) {
    const db::Team& team = teams[t];
    if (team.players.size() < kRoster) continue;
    // Table order outranks the kind of name: a city match on team 2 wins over a tag match on team
    // 5.
    for (const std::string& n : {team.tag, team.nickname, team.city, team.full_name()}) {
      if (kovo_base::ascii_lower(n) == wanted) return t;
    }
  }
  return kovo_base::fail(
      Error::text("no team called " + kovo_base::debug_quote(name) + " with three players"));
}

// A side with no online nickname and an index outside the table keeps two empty names.
TeamNames team_names(const std::optional<OnlineSides>& online, const std::vector<db::Team>& teams,
                     std::array<std::size_t, 2> sides) {
  TeamNames names;
  for (std::size_t s = 0; s < 2; ++s) {
    if (online && !(*online)[s].second.empty()) {
      names.sides[s] = (*online)[s];
    } else if (sides[s] < teams.size()) {
      names.sides[s] = {teams[sides[s]].city, teams[sides[s]].nickname};
    }
  }
  return names;
}

void Level2At::fill(kovo_sim::World& world) {
  if (stage != 0 || world.dead_ball) return;
  // The range check keeps the cast to 32 bits from wrapping onto another plan. A plan that no
  // group holds leaves the masks alone, yet the level and the meter are still set below.
  if (plan && *plan >= 0 && *plan <= std::int64_t{UINT32_MAX} && world.staged_config) {
    const auto& groups = world.staged_config->variants;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const auto slot = std::find(groups[g].begin(), groups[g].end(), static_cast<std::uint32_t>(*plan));
      if (slot == groups[g].end()) continue;
      // Every other plan of the group counts as drawn, so the next draw there takes this one.
      std::uint8_t drawn = 0;
      for (std::size_t k = 0; k < groups[g].size(); ++k) {
        if (groups[g][k]) drawn |= static_cast<std::uint8_t>(1u << k);
      }
      // With four filled slots and the plan in slot 2, binary 1111 becomes 1011: one clear bit,
      // one plan left to draw.
      drawn &= static_cast<std::uint8_t>(~(1u << (slot - groups[g].begin())));
      world.staged.variety.masks[g] = drawn;
      break;
    }
  }
  world.teams[1].level = 1;  // the next special move is level 2
  world.set_meter(1, static_cast<float>(kFullMeter));
  filled_at = world.tick;
  stage = 1;
}

void Level2At::drive(game::Sim& sim) {
  kovo_sim::World& world = sim.world;
  if ((stage != 1 && stage != 2) || world.dead_ball) return;
  const auto holder = world.ball.holder();
  // A loose ball, or one held by the other team, only delays the step; the stage waits until an
  // away player has it.
  if (!holder || *holder >= world.players.size() || world.players[*holder].team != 1) return;
  if (stage == 1) {
    // A fill at tick 100 holds the first press back until tick 140.
    if (world.tick < filled_at + kHoldTicks) return;
    world.players[*holder].position = at;
  }
  // The holder's index is below the player count, so growing the list to that size is enough to
  // make his slot exist.
  if (sim.inputs.size() <= *holder) sim.inputs.resize(world.players.size());
  kovo_sim::input::Input press;
  // 0x31 adds bit 0 to 0x30, so shoot goes down one step after the turbos.
  press.buttons = stage == 1 ? 0x30 : 0x31;  // two turbos, then two turbos and shoot
  sim.inputs[*holder] = press;
  ++stage;
}

}  // namespace kovo_game::setup
