// Loading a match: the set-up checked against the disc, the looks and cheats that apply, the
// scene's assets and the six players' figures read from the disc, the match world built from the
// set-up with the run's dice (kovo_matchdata::match::world, the one world builder every program
// shares), and the resources the match systems read.
//
// load_match, in order (the first failure ends it and inserts nothing of the match):
//   1. the set-up's two teams and six players inside the disc's tables;
//   2. the cheat words and created players: the online looks' in an online match, else the
//      cheat settings' (all 0 without) and the save's;
//   3. each player's move lists (his created player's, by record 234 + slot);
//   4. the save's crew, rating boosts and sixth men and a copy of its story;
//   5. the running career;
//   6. with a story: the crew leader's created record gets the story's reputation (field 15) and
//      nickname (field 6, -1 for none), for the rest of the run; the ball letter;
//   7. with the clip tables: each player's native trick slots and advanced-dunk mask;
//   8. the dice's look-draw word;
//   9. the scene: ball (swapped into the disc), court, hoop check, rim rigs, court effects,
//      ambience, crowd, referee;
//  10. the six players, home's three first: record, look request, figure, cheat scales, rating
//      meters, gait profile, world player;
//  11. the figure skeleton's "RHand" (required) and "jaw" (optional) bones;
//  12. the side names;  13. the rule switches with the cheats;  14. the look-draw word back;
//  15. the dice inserted when missing, and their generator copied for the world;
//  16-22. the world (kovo_matchdata::match::world with the plan these steps made), then one "setup"
//      information line of how many step-table rows play the disc's own scripts and how many are
//      authored (Disc::steps_summary) and a debug line per row whose script did not compile;
//  23. the seats;  24. the resources, in the order listed at load_match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/models/court.hpp"
#include "kovo_assets/models/courtfx.hpp"
#include "kovo_assets/models/crowd.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_game/data/ambient.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_matchdata/match/setup.hpp"
#include "kovo_render/figures/player.hpp"
#include "kovo_sim/ball/rim.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/career/story.hpp"
#include "kovo_sim/rules/rules.hpp"

namespace kovo_game::clip {

// Each match player's record and his three move lists (layups, dunks, tricks), home's three
// first: his created player's lists, or empty ones.
struct PlayerMoves {
  struct Entry {
    std::size_t record = 0;
    kovo_assets::roster_edits::Moves moves;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::vector<Entry> players;
  friend bool operator==(const PlayerMoves&, const PlayerMoves&) = default;
};

}  // namespace kovo_game::clip

namespace kovo_game::setup {

using CheatWords = std::array<std::uint32_t, 35>;
using TrickSlots = std::array<kovo_sim::body::player::TrickIdentity, 11>;

// ---- The scene's assets -------------------------------------------------------------------------
// The rim centre of a hoop model in its own space.
inline constexpr std::array<float, 3> kRimOffset{4.07f, 2.45f, 0.0f};

// Each hoop placement's rim centre (its translation plus its rotation applied to kRimOffset),
// in placement-map order and then sorted by x, largest first: a stable sort on the floats' total
// order, so a NaN centre sorts like any other value.
[[nodiscard]] std::vector<std::array<float, 3>> rim_centres(const kovo_assets::court::Court& court);

// The court's hoops must stand where the simulation's fixed hoops are, since the match plays on
// those: exactly two placements ("court <id> does not place two hoops"), the first centre less
// than 0.5 from the first fixed hoop's centre and the second from the second's ("court <id>
// places its hoops away from the original's rims"; a NaN distance fails too).
[[nodiscard]] kovo_base::Result<void> check_hoops(const kovo_assets::court::Court& court,
                                                  std::string_view id);

// The rig of a hoop without a usable skeleton.
[[nodiscard]] kovo_sim::ball::rim::Rig built_in_rim_rig();

// The rigs of the hoops of `sides` (the 'd' end, then the 'b' end): bones 1 to 4 of the court's
// hoop skeleton `id` + side, when the skeleton has more than four bones and those four hang one
// under the other from bone 0; the built-in rig for that side otherwise. `id` is lower case.
// The bones' rest rotations go through rim::rest_rotation (a rotation far from unit length is
// scaled to it); a bone whose rotation has no usable length or whose translation is not finite
// gives that side the built-in rig as well.
[[nodiscard]] std::array<kovo_sim::ball::rim::Rig, 2> rim_rigs(std::array<char, 2> sides,
                                                               const kovo_assets::court::Court& court,
                                                               std::string_view id);

// What the scene draws besides the players, with the rigs the world's rims move with.
struct SceneParts {
  kovo_assets::court::Court court;
  std::array<kovo_sim::ball::rim::Rig, 2> rigs;
  kovo_assets::courtfx::CourtFx court_fx;  // the fallback (CourtFx{}) when unreadable
  ambience::AmbientAssets ambience;
  std::optional<kovo_render::player::PlayerAssets> referee;
  std::optional<kovo_assets::crowd::Crowd> crowd;
};

// The ball of `letter` (which then replaces the disc's ball), the court, the hoop check, the rigs,
// the court effects, the ambience, the crowd and the referee. The ball's, the court's and the
// hoop check's errors end it; a court without crowd files has no crowd, silently; any other crowd
// error is the warning "crowd: <error>", a referee error "referee: <error>".
[[nodiscard]] kovo_base::Result<SceneParts> load_scene(Disc& disc, std::string_view court_id, char letter);

// ---- The match's numbers ------------------------------------------------------------------------
// The ball letter of cheat word 4: the n-th letter of "aefgkhmija" for n in 1..10, else 'a'.
[[nodiscard]] char ball_letter(std::uint32_t word);
// The head scale of cheat word 13: 1.5 for 2, 0.8 for 1, else 1.0.
[[nodiscard]] float head_factor(std::uint32_t word);
// One shorts pick from the look-draw word: word = word x 1103515245 + 12345 (32-bit wrap), the
// pick is the word with bit 31 clear.
[[nodiscard]] std::uint32_t draw_shorts(std::uint32_t& word);
// The ceiling of a court by its place in the court table (ids compared ignoring ASCII case):
// 25.58 at place 6, 33.77 at place 8, -1 (none) anywhere else or for a court not in the table.
[[nodiscard]] float court_ceiling(std::span<const kovo_assets::db::Court> courts, std::string_view id);
// Which sides a person plays (low byte home, high byte away, 1 each): both online, neither when
// the computer plays every seat, else home when a seat is on side 0 or there is none, away when
// a seat is on side 1.
[[nodiscard]] std::uint16_t person_flags(const MatchSetup& setup);
// The set-up's rules with the cheats' switches: unlimited turbo with word 27 = 1, no counters
// with word 30 = 1 (each also when the set-up has it), and with word 19 non-zero easy two-pointers
// for 2 and hard ones for 1 in place of the set-up's.
[[nodiscard]] kovo_sim::rules::Rules match_rules(kovo_sim::rules::Rules rules, const CheatWords& words);
// The rating meters with the boosts, then meter 7 full with word 16 = 2 and meter 1 full with
// word 19 = 2 or empty with 1.
[[nodiscard]] kovo_matchdata::setup::Ratings match_meters(const kovo_assets::db::Player& record,
                                                          const kovo_matchdata::setup::Bonuses& bonuses,
                                                          const CheatWords& words);
// The gait profile of record `n`: from the roster's gait source when it gives one (its weight, sex
// and player), else from the record.
[[nodiscard]] kovo_sim::body::gait_select::GaitProfile gait_of(
    const kovo_assets::db::Player& record, std::size_t n, const kovo_matchdata::setup::Ratings& meters,
    const std::optional<kovo_assets::roster_edits::GaitSource>& source);
// The team whose kit record `n` wears: when the side's team is below 29 or his clothing (low 14
// bits) is 80, the team of the first sixth-man pair naming him; else none.
[[nodiscard]] std::optional<std::size_t> kit_team(std::size_t team, const kovo_assets::db::Player& record,
                                                  std::size_t n,
                                                  std::span<const kovo_sim::career::story::SixthMan> sixth);

// ---- The load -----------------------------------------------------------------------------------
// What the clip tables give a load: the disc data every world installs and, for each match
// player, his native trick slots (none: they do not fit this disc) and advanced-dunk mask.
struct ClipData {
  const kovo_matchdata::disc::Disc* disc = nullptr;
  std::function<std::optional<TrickSlots>(const clip::PlayerMoves&, const Disc&, std::size_t)> tricks;
  std::function<std::optional<std::uint16_t>(const clip::PlayerMoves&, const Disc&, std::size_t)> dunks;
};

// The steps above on the engine world's MatchSetup and Disc, with `clips` for the clip tables'
// part (ClipData{} when the run has none: the load then fails with "The disc's animations are not
// loaded."). On success it inserts, replacing the previous match's, game::Sim, game::Stats,
// MatchCheats, TeamNames, PlayerNames, clip::PlayerMoves, HandJoint, MouthJoint (removed when the
// skeleton has no jaw), controls::Control, ShadowStyle and Scene; and session::Session when it was
// missing. A failure inserts none of them; the swapped ball, the story's record edits and the
// dice's changes stay.
[[nodiscard]] kovo_base::Result<void> load_match(engine::World& world, const ClipData& clips);
// The same with the clip tables the start-up read (setup::GameClips): their disc data, and each
// player's trick slots and dunk mask from his move lists (clip::resolved_trick_slots,
// clip::advanced_dunk_slots). Without GameClips it fails with "The disc's animations are not
// loaded."
[[nodiscard]] kovo_base::Result<void> load_match(engine::World& world);

}  // namespace kovo_game::setup
