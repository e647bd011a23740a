/*
 * Sets up the School's match, ties its lessons to a records user and starts a lesson in a running
 * world. The user comes from the first seat's name, and binding that user is also the gate for the
 * completion reward. Staging works out which side the lesson is for before it touches the world.
 */
#include "kovo_game/data/school.hpp"

#include "base/panic.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_sim/career/school.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_game::school {

namespace {

using kovo_base::error::Error;
using kovo_sim::career::story::Story;

constexpr std::size_t kRoster = 3;
// Index into the set-up's team pair, where home comes first.
constexpr std::size_t kAwaySide = 1;
constexpr std::uint64_t kDive = 16;

// The records user named by the set-up's first seat; none without a name or such a user.
std::optional<std::size_t> first_seat_user(const Story& story, const setup::MatchSetup& setup) {
  if (setup.user_names.empty() || !setup.user_names.front()) return std::nullopt;
  return story.records.user(*setup.user_names.front());
}

bool has_roster(const setup::Disc& disc, std::size_t team) {
  // The bounds test comes first, so a short team table gives false instead of an out-of-range
  // read. The size test lets prepare index the first three players directly.
  return team < disc.teams.size() && disc.teams[team].players.size() >= kRoster;
}

}  // namespace

kovo_base::Result<void> prepare(const setup::Disc& disc, setup::MatchSetup& setup) {
  setup.rules = default_rules();
  setup.rules.target = kPlayTo;
  setup.rules.difficulty = kovo_sim::rules::Difficulty::Medium;
  if (disc.courts.empty()) return kovo_base::fail(Error::text("the disc has no courts"));
  setup.court = disc.courts.front().archive;
  if (disc.teams.size() <= kHomeTeam || !has_roster(disc, kHomeTeam) || !has_roster(disc, kAwayTeam))
    return kovo_base::fail(Error::text("the School's teams are missing"));
  setup.teams = {kHomeTeam, kAwayTeam};
  for (std::size_t side = 0; side < 2; ++side) {
    const auto& roster = disc.teams[setup.teams[side]].players;
    for (std::size_t k = 0; k < kRoster; ++k) setup.players[side][k] = roster[k];
  }
  for (controls::Person& seat : setup.seats) seat.side = kAwaySide;
  return {};
}

void begin_for_setup(Story& story, const setup::MatchSetup& setup) {
  (void)story.select_school_user(first_seat_user(story, setup));
}

bool bind_for_setup(Story& story, const setup::MatchSetup& setup) {
  if (setup.online || setup.computer_only || setup.seats.size() != 1) return false;
  const std::optional<std::size_t> user = first_seat_user(story, setup);
  // The flag tells a deliberate choice of no user from no choice made yet; both leave
  // `school_user` empty. Users are compared by name, and a match skips selecting again.
  if (story.school_user_selected) {
    const bool same =
        user ? story.school_user == story.records.users[*user].name : !story.school_user.has_value();
    if (same) return true;
  }
  return story.select_school_user(user);
}

std::vector<kovo_sim::career::story::Notice> completion_rewards_for_setup(Story& story,
                                                                          const setup::MatchSetup& setup) {
  // Binding may change the lessons user, so it has to come before the rewards, which are paid from
  // the story's current selection.
  if (!bind_for_setup(story, setup)) return {};
  return story.school_completion_rewards();
}

std::uint8_t pages_seen(const Story& story) { return kovo_sim::career::story::pages_seen(story.school); }

std::size_t lesson_side(std::uint64_t lesson, std::optional<std::size_t> first_seat_player,
                        const kovo_sim::World& world) {
  const std::size_t player = first_seat_player.value_or(0);
  if (player >= world.players.size())
    throw kovo_base::Panic(fmt::format("the first seat's player {} is past the world's {} players", player,
                                       world.players.size()));
  // Team 0 is side 0 and any other value counts as side 1. For a player on side 1, lesson 9 gives
  // side 0 and lesson 12 gives side 1.
  const std::size_t side = world.players[player].team == 0 ? 0 : 1;
  const bool defence = (lesson >= 7 && lesson <= 11) || lesson == kDive;
  return defence ? 1 - side : side;
}

void stage_world(kovo_sim::World& world, std::uint8_t lesson, std::size_t player, std::uint8_t seen,
                 std::span<const kovo_sim::input::Input> inputs) {
  // Worked out first, so a bad player index panics before the world is changed.
  const std::size_t side = lesson_side(lesson, player, world);
  // When no page is due, 0 is passed on; instruction pages are numbered from 26, so it cannot be
  // mistaken for one.
  const std::optional<std::uint8_t> due = kovo_sim::career::school::page_due(lesson, seen);
  world.launch_lesson(lesson, side, due.value_or(0), inputs);
}

}  // namespace kovo_game::school
