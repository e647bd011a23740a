/*
 * Turns the chosen MatchSetup into a running match. One load_match overload fetches the clip
 * tables from the world; the other checks the set-up, gathers looks, move lists and save data,
 * loads scene and players into a Plan, has the simulation built from it and stores the results as
 * resources. The order matters: the crew leader's record is edited before the meter weight and the
 * players read it, and the shorts are drawn from a copy of the session's seed that goes back only
 * after all six players have loaded. insert_match comes last, so a failed load does not replace
 * the Sim or Scene resource.
 */
#include "kovo_game/data/match_load.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

#include "base/num.hpp"
#include "base/text.hpp"
#include "base/vec.hpp"
#include "engine/app/log.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/cheats.hpp"
#include "kovo_game/data/clip.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/net_looks.hpp"
#include "kovo_game/data/prepare.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_matchdata/match/match.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "kovo_sim/ball/rim.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::setup {

namespace {

namespace court = kovo_assets::court;
namespace db = kovo_assets::db;
using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;
using kovo_sim::ball::rim::Rig;

constexpr std::size_t kCreatedType = 37;  // the create-a-player record's type field
// This and the next are positions in a record's raw cells, written through put_field.
constexpr std::size_t kReputationField = 15;
constexpr std::size_t kNicknameField = 6;
// Positions in the cheat words. A word can hold a choice and not just on or off: the two-pointer
// word means one thing at 1 and the opposite at 2.
constexpr std::size_t kCheatWomensBall = 0, kCheatBall = 4, kCheatKids = 12, kCheatHeads = 13,
                      kCheatQuicks = 16, kCheatTwoPointers = 19, kCheatTurbo = 27, kCheatCounters = 30;

// A key that orders floats as the total order does: -NaN < -inf < ... < -0 < +0 < ... < +inf < NaN.
std::uint32_t total_order_key(float x) {
  // Setting the top bit of positives lifts them above all negatives, and inverting negatives
  // reverses their order. 1.0 (0x3F800000) gives 0xBF800000, -1.0 (0xBF800000) gives 0x407FFFFF,
  // and -0 gives 0x7FFFFFFF, just below +0 at 0x80000000.
  const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
  return (b & 0x80000000u) != 0 ? ~b : b | 0x80000000u;
}

// True when bones 1 to 4 hang one from the next, starting at bone 0. rim_rigs copies just these
// four bones by position, so another layout would give it joints that do not form the rim's chain.
bool chained(const kovo_assets::qwml::Skeleton& skeleton) {
  if (skeleton.bones.size() <= 4) return false;
  for (std::size_t i = 1; i <= 4; ++i) {
    if (skeleton.bones[i].parent != std::optional<std::size_t>(i - 1)) return false;
  }
  return true;
}

}  // namespace

// ---- The scene's assets -------------------------------------------------------------------------

std::vector<std::array<float, 3>> rim_centres(const court::Court& court) {
  std::vector<std::array<float, 3>> centres;
  centres.reserve(court.placements.size());
  for (const auto& [name, placement] : court.placements) {
    // A placement gives the hoop's origin; the rim's offset has to be turned by the placement's
    // rotation before it is added, or a hoop facing the other way would get its rim on the wrong
    // side.
    centres.push_back(
        kovo_base::vec::add(placement.translation, kovo_base::vec::rotate(placement.rotation, kRimOffset)));
  }
  // Largest x first, which fixes the index check_hoops uses to pair a rim with the simulation's
  // own. The key gives a strict order even with NaN, which a plain comparison of floats would not
  // and the sort needs. Equal x values keep the order of the placements.
  std::stable_sort(centres.begin(), centres.end(), [](const auto& a, const auto& b) {
    return total_order_key(a[0]) > total_order_key(b[0]);
  });
  return centres;
}

// The simulation plays on fixed rims, so a court is accepted only if it has exactly two hoops and
// each rim centre lies less than 0.5 from the fixed one of the same index. A distance of exactly
// 0.5 is refused.
Result<void> check_hoops(const court::Court& court, std::string_view id) {
  const auto centres = rim_centres(court);
  if (centres.size() != 2) return fail(Error::text("court {} does not place two hoops", id));
  const auto fixed = kovo_sim::Hoop::native();
  for (std::size_t i = 0; i < 2; ++i) {
    // Written as "not below" so that a NaN distance fails rather than passing a broken court.
    if (!(kovo_base::vec::distance(centres[i], fixed[i].centre) < 0.5f)) {
      return fail(Error::text("court {} places its hoops away from the original's rims", id));
    }
  }
  return {};
}

// The stand-by rig for a hoop whose skeleton cannot be used. Entry i of both tables belongs to
// chain bone i + 1, as in rim_rigs. The rotations are unit quaternions to rounding: the first has
// 0.4983 + 0.5017 as its sum of squares.
Rig built_in_rim_rig() {
  Rig rig;
  rig.rotations = {{{0.0f, 0.0f, 0.7059f, 0.7083f},
                    {0.0f, 0.0f, 0.3649f, 0.931f},
                    {0.0f, 0.0f, -0.8971f, 0.4418f},
                    {0.0f, 0.0f, -0.0476f, 0.9989f}}};
  rig.offsets = {
      {{-2.8864f, -9.5973f, 0.0f}, {9.488515f, 0.0f, 0.0f}, {2.7912f, 0.0f, 0.0f}, {8.241899f, 0.0f, 0.0f}}};
  return rig;
}

std::array<Rig, 2> rim_rigs(std::array<char, 2> sides, const court::Court& court, std::string_view id) {
  std::array<Rig, 2> rigs;
  for (std::size_t s = 0; s < 2; ++s) {
    // The skeleton's name is the court id with the side letter appended; load_scene passes the id
    // in lower case.
    const auto* skeleton = court.hoop_skeleton(std::string(id) + sides[s]);
    // Set before any test, so each way out of this turn leaves a complete rig. The sides are
    // judged separately: one can keep the built-in rig while the other takes the court's.
    rigs[s] = built_in_rim_rig();
    if (skeleton == nullptr || !chained(*skeleton)) continue;
    // The rims' moves take the rest rotations for unit quaternions; a skeleton that breaks that
    // (or stores no finite numbers) would throw a hanging dunker far off the rim.
    Rig rig;
    // The court's rig is built aside and taken only when all four bones pass, so measured and
    // built-in joints are never mixed within one hoop.
    bool usable = true;
    for (std::size_t i = 0; i < 4 && usable; ++i) {
      const auto& bone = skeleton->bones[i + 1];
      const auto rotation = kovo_sim::ball::rim::rest_rotation(bone.rotation);
      const auto& t = bone.translation;
      usable = rotation && std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]);
      if (usable) rig.rotations[i] = *rotation;
      rig.offsets[i] = t;
    }
    if (usable) rigs[s] = rig;
  }
  return rigs;
}

// Loads what the court needs, in two grades. The ball, the court and the hoop check are required,
// and a failure of one ends the load. Court effects, crowd and referee are extras: without them
// the match still starts, with empty effects or an empty optional.
Result<SceneParts> load_scene(Disc& disc, std::string_view court_id, char letter) {
  KOVO_TRY(auto ball, court::ball(disc.iso, letter));
  disc.ball = std::move(ball);
  KOVO_TRY(auto loaded, court::load(disc.iso, court_id));
  KOVO_TRY_VOID(check_hoops(loaded, court_id));
  const std::string id = kovo_base::ascii_lower(court_id);
  SceneParts parts{std::move(loaded), {}, {}, {}, std::nullopt, std::nullopt};
  // Reads parts.court because the loaded court has been moved into parts by now. The letters fix
  // the order: rig 0 is side d, rig 1 side b.
  parts.rigs = rim_rigs({'d', 'b'}, parts.court, id);
  auto fx = kovo_assets::courtfx::CourtFx::read(disc.iso, court_id);
  parts.court_fx = fx ? std::move(*fx) : kovo_assets::courtfx::CourtFx{};
  parts.ambience = ambience::AmbientAssets::load(disc.iso, parts.court_fx);
  if (auto crowd = kovo_assets::crowd::load(disc.iso, court_id)) {
    // A court without a crowd file is normal and stays silent; other crowd errors are logged, and
    // the scene goes on without one.
    parts.crowd = std::move(*crowd);
  } else if (crowd.error().kind() != Error::Kind::NotFound) {
    engine::log::warn("setup", "crowd: {}", crowd.error().to_string());
  }
  if (auto referee = kovo_render::player::PlayerAssets::referee(disc.iso)) {
    parts.referee = std::move(*referee);
  } else {
    engine::log::warn("setup", "referee: {}", referee.error().to_string());
  }
  return parts;
}

// ---- The match's numbers ------------------------------------------------------------------------

char ball_letter(std::uint32_t word) {
  constexpr std::string_view kLetters = "aefgkhmija";
  // The word counts from 1: 1 gives a, 2 gives e, 9 gives j and 10 gives a again. 0 and anything
  // above 10 also give a, so there is no failing value.
  return word >= 1 && word <= kLetters.size() ? kLetters[word - 1] : 'a';
}

// 1 shrinks heads to 0.8, 2 enlarges them to 1.5, and every other word leaves them at their own
// size.
float head_factor(std::uint32_t word) { return word == 2 ? 1.5f : (word == 1 ? 0.8f : 1.0f); }

std::uint32_t draw_shorts(std::uint32_t& word) {
  // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The caller's word keeps
  // all 32 bits for the next draw, while the result drops the top one: from word 1 both become
  // 1103527590, but a word of 0x80000001 would return 1.
  word = word * 1103515245u + 12345u;
  return word & 0x7FFFFFFFu;
}

float court_ceiling(std::span<const db::Court> courts, std::string_view id) {
  const auto it = std::find_if(courts.begin(), courts.end(), [&](const db::Court& c) {
    return kovo_base::equal_ignoring_ascii_case(c.archive, id);
  });
  if (it == courts.end()) return -1.0f;
  // The cases are row numbers of the court table, not ids, so they hold only while the table keeps
  // the disc's order. An unknown id and all other rows give -1.
  switch (it - courts.begin()) {
    case 6:
      return 25.58f;
    case 8:
      return 33.77f;
    default:
      return -1.0f;
  }
}

// Packs which sides have a person: the low byte for side 0, the high byte for side 1. Online sets
// both, and computer-only clears both whatever the seats say. An empty seat list counts as a
// person on side 0, giving 0x0001; seats on side 1 alone give 0x0100.
std::uint16_t person_flags(const MatchSetup& setup) {
  if (setup.online) return 0x0101;
  if (setup.computer_only) return 0x0000;
  const auto on = [&](std::size_t side) {
    return std::any_of(setup.seats.begin(), setup.seats.end(), [&](const auto& s) { return s.side == side; });
  };
  const bool home = setup.seats.empty() || on(0);
  return static_cast<std::uint16_t>((home ? 0x0001 : 0) | (on(1) ? 0x0100 : 0));
}

kovo_sim::rules::Rules match_rules(kovo_sim::rules::Rules rules, const CheatWords& words) {
  // The set-up word's four bytes are the switches: unlimited turbo, no counters, easy and hard
  // two-pointers.
  const auto byte = [&](unsigned k) { return (rules.setup_word >> (8 * k)) & 0xFFu; };
  const auto put = [&](unsigned k, bool on) {
    // Clears the byte before setting it, so a switch ends up as exactly 0 or 1 and the other three
    // bytes stay as they are.
    rules.setup_word = (rules.setup_word & ~(0xFFu << (8 * k))) | ((on ? 1u : 0u) << (8 * k));
  };
  // The first two cheats can only turn a switch on; one already set in the rules stays on when its
  // cheat is off.
  put(0, byte(0) != 0 || words[kCheatTurbo] == 1);
  put(1, byte(1) != 0 || words[kCheatCounters] == 1);
  // This cheat replaces both switches, as easy and hard exclude each other. On a zero set-up word,
  // 2 gives 0x00010000 and 1 gives 0x01000000; 0 leaves the rules' own choice.
  if (words[kCheatTwoPointers] != 0) {
    put(2, words[kCheatTwoPointers] == 2);
    put(3, words[kCheatTwoPointers] == 1);
  }
  return rules;
}

kovo_matchdata::setup::Ratings match_meters(const db::Player& record,
                                            const kovo_matchdata::setup::Bonuses& bonuses,
                                            const CheatWords& words) {
  auto meters = ratings(record, bonuses);
  // The cheats overwrite after the bonuses are in, so neither a player's rating nor a crew boost
  // changes a forced meter. Word 2 fills the two-pointer meter and word 1 empties it, in step with
  // the easy and hard switches of match_rules.
  if (words[kCheatQuicks] == 2) meters[7] = 1.0f;
  if (words[kCheatTwoPointers] == 2) meters[1] = 1.0f;
  if (words[kCheatTwoPointers] == 1) meters[1] = 0.0f;
  return meters;
}

// A player with a gait source walks as that record: its number, weight and sex choose the profile,
// while the meters stay the player's own. The change is made on a copy, so the record used for the
// figure and the plan is untouched.
kovo_sim::body::gait_select::GaitProfile gait_of(
    const db::Player& record, std::size_t n, const kovo_matchdata::setup::Ratings& meters,
    const std::optional<kovo_assets::roster_edits::GaitSource>& source) {
  if (!source) return kovo_matchdata::match::gait_profile(record, n, meters);
  db::Player walker = record;
  // Capped before the cast, since a larger weight would turn negative in 16 bits: 40000 becomes
  // 32767.
  walker.weightLb = static_cast<std::int16_t>(std::min<std::uint16_t>(source->weight, 0x7FFF));
  walker.female = source->female;
  return kovo_matchdata::match::gait_profile(walker, source->record, meters);
}

std::optional<std::size_t> kit_team(std::size_t team, const db::Player& record, std::size_t n,
                                    std::span<const kovo_sim::career::story::SixthMan> sixth) {
  // The kit swap applies to teams 0 to 28, or to clothing whose low 14 bits are 80. The cast and
  // mask drop the top two bits, so 0x4050 counts as 80 too.
  const bool sixth_kit = team < 29 || (static_cast<std::uint16_t>(record.clothing) & 0x3FFF) == 80;
  if (!sixth_kit) return std::nullopt;
  // The first sixth-man entry for the player decides; with no entry there is no kit override.
  const auto it = std::find_if(sixth.begin(), sixth.end(), [&](const auto& p) { return p.player == n; });
  if (it == sixth.end()) return std::nullopt;
  return it->team;
}

// ---- The load -----------------------------------------------------------------------------------

namespace {

constexpr std::string_view kOutside = "The match references a team or player outside this disc's database.";

// Must pass before the rest of load_match runs: load_players indexes the player table with these
// numbers without checking again.
bool inside(const MatchSetup& setup, const Disc& disc) {
  const bool teams = std::all_of(setup.teams.begin(), setup.teams.end(),
                                 [&](std::size_t t) { return t < disc.teams.size(); });
  const bool players = std::all_of(setup.players.begin(), setup.players.end(), [&](const auto& side) {
    return std::all_of(side.begin(), side.end(), [&](std::size_t n) { return n < disc.players.size(); });
  });
  return teams && players;
}

const kovo_sim::career::story::CreatedBaller* created_for(
    std::span<const kovo_sim::career::story::CreatedBaller> created, std::size_t record) {
  // Created ballers take the player records from kFirstRecord on, one per slot, so the slot has to
  // be shifted before it is compared. The result points into the caller's list and lives no longer
  // than that.
  const auto it = std::find_if(created.begin(), created.end(),
                               [&](const auto& b) { return b.slot + ballers::kFirstRecord == record; });
  return it == created.end() ? nullptr : &*it;
}

std::optional<std::size_t> bone_named(std::span<const kovo_assets::qwml::Bone> bones, std::string_view name) {
  const auto it = std::find_if(bones.begin(), bones.end(), [&](const auto& b) { return b.name == name; });
  if (it == bones.end()) return std::nullopt;
  return static_cast<std::size_t>(it - bones.begin());
}

// Writes one raw field of a record when its field list reaches it.
void put_field(db::Player& record, std::size_t field, std::int16_t value) {
  if (field < record.cells.size()) record.cells[field] = value;
}

// 2. The looks and cheats: an online match's from its peers, else this game's cheats and the
// save's created players.
struct Looks {
  // Stays null when the match is offline or no peer looks are in the world. load_match tests it
  // again to choose the side names.
  const net_looks::NetLooks* net = nullptr;
  CheatWords words{};
  std::vector<kovo_sim::career::story::CreatedBaller> created;
};
Looks looks_of(engine::World& world, const MatchSetup& setup, const story::Save* save) {
  Looks out;
  out.net = setup.online ? world.find_resource<net_looks::NetLooks>() : nullptr;
  // One source supplies both parts: with peer looks, the local cheats and the save's created
  // players are ignored, so they cannot mix with what the peers agreed on.
  if (out.net != nullptr) {
    out.words = out.net->cheats;
    out.created = out.net->players;
  } else {
    if (const auto* cheats = world.find_resource<cheats::Settings>()) out.words = cheats->words;
    if (save != nullptr) out.created = save->story.ballers;
  }
  return out;
}

// 3. The move lists: each player's, a created baller with his own layups, dunks and tricks.
clip::PlayerMoves move_lists(const MatchSetup& setup,
                             std::span<const kovo_sim::career::story::CreatedBaller> created) {
  clip::PlayerMoves moves;
  for (const auto& side : setup.players) {
    for (const std::size_t n : side) {
      clip::PlayerMoves::Entry entry{n, {}};
      if (const auto* baller = created_for(created, n))
        entry.moves = {baller->layups, baller->dunks, baller->tricks};
      // Entries go in side by side, three each, so entry s * 3 + k is player k of side s. A player
      // who is not a created baller gets an entry with empty move lists.
      moves.players.push_back(std::move(entry));
    }
  }
  return moves;
}

// 4. What the save brings: the story, its crew, their boosts and the sixth men.
struct SaveBrings {
  // Empty without a save; then the crew and the sixth men are empty too, and the boosts keep their
  // defaults.
  std::optional<kovo_sim::career::story::Story> story;
  std::vector<std::uint16_t> crew;
  kovo_matchdata::setup::Bonuses boosts{};
  std::vector<kovo_sim::career::story::SixthMan> sixth;
};
SaveBrings save_brings(const story::Save* save) {
  SaveBrings out;
  if (save != nullptr) out.story = save->story;
  if (out.story) {
    out.crew = out.story->crew;
    out.boosts = out.story->boosts;
    out.sixth = out.story->sixth_men;
  }
  return out;
}

// 5. The story's edits of the crew leader's record (a created player), which the meter weight
// then reads.
void edit_leader(Disc& disc, const SaveBrings& brings) {
  const auto& crew = brings.crew;
  // Does nothing unless the leader exists in the table and is a created player, so a league
  // player's record keeps its disc values. The edit is made in the Disc itself, not in a copy.
  if (!brings.story || crew.empty() || crew[0] >= disc.players.size() ||
      disc.players[crew[0]].team != static_cast<std::int16_t>(kCreatedType))
    return;
  db::Player& leader = disc.players[crew[0]];
  put_field(leader, kReputationField, brings.story->reputation);
  put_field(leader, kNicknameField,
            brings.story->has_nickname ? static_cast<std::int16_t>(brings.story->nickname) : -1);
}

// 7. The six players' trick slots and dunk masks, where the clip tables give them; a player whose
// trick slots the disc does not hold refuses the match.
struct Slots {
  std::array<std::optional<TrickSlots>, 6> tricks{};
  std::array<std::optional<std::uint16_t>, 6> dunks{};
};
Result<Slots> slots_of(const ClipData& clips, const clip::PlayerMoves& moves, const Disc& disc) {
  Slots out;
  // Without animations the slots stay empty instead of failing; load_match refuses the match
  // itself further on.
  if (clips.disc == nullptr) return out;
  for (std::size_t i = 0; i < 6; ++i) {
    if (clips.tricks) {
      out.tricks[i] = clips.tricks(moves, disc, i);
      // Tricks are required where a table is given, unlike dunks, whose empty result is passed on
      // to the plan.
      if (!out.tricks[i]) return fail(Error::text("The player's native trick slots do not match this disc."));
    }
  }
  for (std::size_t i = 0; i < 6; ++i) {
    if (clips.dunks) out.dunks[i] = clips.dunks(moves, disc, i);
  }
  return out;
}

// 10. The players: each record with its created baller's edits, its figure (the kit and shorts
// drawn from the look-draw word, the kids' and heads' cheats on its scale), its meters (the
// crew's boosts for the home side's crew) and gait, its slots, and its name.
struct Players {
  PlayerNames names;
  std::vector<kovo_render::player::PlayerAssets> figures;
};
// Fills one half of the plan per side and returns what the scene keeps. Names and figures are
// appended in the order home 0 to 2, away 0 to 2, the same flat index the slots use.
Result<Players> load_players(const MatchSetup& setup, Disc& disc, const Looks& looks,
                             const SaveBrings& brings, const Slots& slots, bool draw, std::uint32_t& draws,
                             kovo_matchdata::match::Plan& plan) {
  Players out;
  const CheatWords& words = looks.words;
  const bool kids = words[kCheatKids] == 1;
  const float heads = head_factor(words[kCheatHeads]);
  for (std::size_t s = 0; s < 2; ++s) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t n = setup.players[s][k];
      // A copy, so a created baller's edits shape this match and leave the disc's record alone.
      db::Player record = disc.players[n];
      if (const auto* baller = created_for(looks.created, n)) ballers::apply(record, *baller);
      // One draw per player in loading order, so six per match; without a session the value is 0
      // and the word does not move. A changed loop order would give players other shorts for the
      // same seed.
      kovo_render::player::Choice choice{record, static_cast<std::uint8_t>(s == 0 ? 1 : 0),
                                         kit_team(setup.teams[s], record, n, brings.sixth),
                                         draw ? draw_shorts(draws) : 0};
      KOVO_TRY(auto figure, kovo_render::player::PlayerAssets::load(disc.iso, choice));
      if (kids) figure.scale *= 0.5f;
      // The figure's head carries the record's own head size; the cheat's scale goes on top.
      if (figure.head) {
        for (float& h : *figure.head) h *= heads;
      }
      // Boosts go by crew membership and side: a crew member who plays for the away side gets
      // none.
      const bool boosted =
          s == 0 && std::find(brings.crew.begin(), brings.crew.end(), n) != brings.crew.end();
      const auto meters =
          match_meters(record, boosted ? brings.boosts : kovo_matchdata::setup::Bonuses{}, words);
      auto& own = plan.own[s][k];
      own.meters = meters;
      own.gait = gait_of(record, n, meters, kovo_assets::roster_edits::gait_source(n));
      own.body_factor = kids ? 0.5f : 1.0f;
      own.head_factor = heads;
      // Read after the kids' cheat has halved the figure's scale, so the staged scale already
      // holds that 0.5.
      own.staged_scale = figure.scale;
      own.width_ratio = figure.width_factor();
      own.tricks = slots.tricks[s * 3 + k];
      own.dunks = slots.dunks[s * 3 + k];
      out.names.names.push_back(record.name());
      // Moved last, after the figure, the meters, the gait and the name have been taken from it.
      own.record = std::move(record);
      out.figures.push_back(std::move(figure));
    }
  }
  return out;
}

// 24. The match's resources: the simulation with its inputs, the box score, the cheats, the names,
// the move lists, the hand and mouth joints, the seats, the shadows and the scene.
struct Loaded {
  // Gathers the finished pieces so that insert_match can move them into the world in one go, after
  // the last step that can fail.
  kovo_sim::World match;
  controls::Control control;
  CheatWords words;
  TeamNames team_names;
  Players players;
  clip::PlayerMoves moves;
  std::size_t hand = 0;
  std::optional<std::size_t> jaw;
  SceneParts scene;
};
void insert_match(engine::World& world, Loaded loaded) {
  // Taken before the match is moved away; the inputs, pass styles and box score all need one entry
  // per player.
  const std::size_t count = loaded.match.players.size();
  game::Sim sim(std::move(loaded.match));
  sim.inputs.assign(count, kovo_sim::input::Input{});
  sim.pass_styles.assign(count, 0);
  world.insert_resource(std::move(sim));
  world.insert_resource(game::Stats::make(count));
  world.insert_resource(MatchCheats{loaded.words});
  world.insert_resource(std::move(loaded.team_names));
  world.insert_resource(std::move(loaded.players.names));
  world.insert_resource(std::move(loaded.moves));
  world.insert_resource(HandJoint{loaded.hand});
  if (loaded.jaw) {
    world.insert_resource(MouthJoint{*loaded.jaw});
  } else {
    // A joint from the match before would otherwise stay and be applied to a skeleton that has no
    // jaw.
    world.remove_resource<MouthJoint>();
  }
  world.insert_resource(std::move(loaded.control));
  SceneParts& scene = loaded.scene;
  // Reads the court effects, so it has to come before the next statement moves them into the
  // Scene.
  world.insert_resource(kovo_render::shadow::ShadowStyle::from_court(scene.court_fx));
  world.insert_resource(Scene{std::move(scene.court), std::move(loaded.players.figures),
                              std::move(scene.court_fx), std::move(scene.ambience), std::move(scene.referee),
                              std::move(scene.crowd)});
}

}  // namespace

Result<void> load_match(engine::World& world, const ClipData& clips) {
  // 1. The set-up against the disc's tables.
  const MatchSetup setup = world.resource<MatchSetup>();
  Disc& disc = world.resource<Disc>();
  if (!inside(setup, disc)) return fail(Error::text(std::string(kOutside)));
  const auto* save = world.find_resource<story::Save>();
  const Looks looks = looks_of(world, setup, save);            // 2
  clip::PlayerMoves moves = move_lists(setup, looks.created);  // 3
  const SaveBrings brings = save_brings(save);                 // 4
  edit_leader(disc, brings);                                   // 5
  // 6. The running career, the meter weight, and the ball's letter (without a save the cheats'
  // plain one).
  const auto* running_ = world.find_resource<story::Running>();
  // No running career reads as a default one, so the calls below need no special case.
  const story::Running running = running_ != nullptr ? *running_ : story::Running{};
  // Only a story gives a weight; otherwise the plan gets an empty one.
  const std::optional<float> meter_weight =
      brings.story ? story::meter_weight(running, *brings.story, disc, setup) : std::nullopt;
  const char letter = brings.story
                          ? story::match_ball_suffix(MatchCheats{looks.words}, running, *brings.story)
                          : ball_letter(looks.words[kCheatBall]);
  KOVO_TRY(const Slots slots, slots_of(clips, moves, disc));  // 7
  // 8. The look-draw word.
  auto* dice = world.find_resource<session::Session>();
  // A local copy: if the scene or the players fail to load, the session's seed has not moved and a
  // second try draws the same shorts.
  std::uint32_t draws = dice != nullptr ? dice->seed : 0;
  KOVO_TRY(SceneParts scene, load_scene(disc, setup.court, letter));  // 9
  kovo_matchdata::match::Plan plan;
  plan.teams = setup.teams;
  plan.players = setup.players;
  KOVO_TRY(Players players,
           load_players(setup, disc, looks, brings, slots, dice != nullptr, draws, plan));  // 10
  // 11. The hand and mouth bones.
  const auto hand = bone_named(players.figures.front().skeleton, "RHand");
  // The first figure's skeleton speaks for all six, as one hand joint and one mouth joint are
  // stored for the whole match. The hand is required, while a missing jaw merely leaves the match
  // without a mouth joint.
  if (!hand) return fail(Error::text("player skeleton has no RHand"));
  const auto jaw = bone_named(players.figures.front().skeleton, "jaw");
  // 12 and 13. Side names and rules.
  std::optional<OnlineSides> online_sides;
  if (looks.net != nullptr) online_sides = looks.net->sides;
  TeamNames team_names_ = team_names(online_sides, disc.teams, setup.teams);
  plan.rules = match_rules(setup.rules, looks.words);
  // 14 and 15. The dice: the look-draw word back, or new dice; their generator for the world.
  if (dice != nullptr) {
    // Holds the word after six draws, so the next match continues the sequence instead of
    // repeating these shorts.
    dice->seed = draws;
  } else {
    // With no session the shorts were not drawn at all; the set-up's seed alone decides the new
    // dice, which stay in the world for later loads.
    dice = &world.insert_resource(session::Session::fixed(setup.seed));
  }
  // Read after the branch above, since dice may just have been created there.
  plan.generator = dice->rng;
  // 16 to 22. The world.
  if (clips.disc == nullptr) return fail(Error::text("The disc's animations are not loaded."));
  plan.rim_rigs = scene.rigs;
  plan.ball_radius = looks.words[kCheatWomensBall] == 1 ? 0.45f : kovo_sim::ball::kRadius;
  plan.ceiling = court_ceiling(disc.courts, setup.court);
  // A lesson starts without the toss.
  plan.opening_toss = !running.lesson();
  plan.person_flags = person_flags(setup);
  plan.meter_weight = meter_weight;
  if (const auto* full = world.find_resource<FullMeters>()) plan.full_meters = full->level2;
  KOVO_TRY(kovo_sim::World match, kovo_matchdata::match::world(*clips.disc, plan));
  // Which moves play the disc's own timing and which play ours.
  engine::log::info("setup", "{}", clips.disc->steps_summary());
  for (const std::string& line : clips.disc->steps_fallback_lines()) engine::log::debug("setup", "{}", line);
  // 23. The seats.
  auto control = controls::Control::make(setup.seats, setup.computer_only, match);
  // The seats were bound while the match was still whole; from here on match, players and scene
  // are moved from and must not be read.
  insert_match(world, Loaded{std::move(match), std::move(control), looks.words, std::move(team_names_),
                             std::move(players), std::move(moves), *hand, jaw, std::move(scene)});  // 24
  return {};
}

Result<void> load_match(engine::World& world) {
  const auto* clips = world.find_resource<GameClips>();
  // Empty clip data still goes through the ordinary checks, so a bad set-up is reported first and
  // the missing animations only after that.
  if (clips == nullptr) return load_match(world, ClipData{});
  // The clip tables are read-only for the whole run, so the calls may keep a reference to them.
  const ClipData data{clips->disc.get(),
                      [clips](const clip::PlayerMoves& moves, const Disc& disc, std::size_t player) {
                        return clip::resolved_trick_slots(*clips, moves, disc, player);
                      },
                      [clips](const clip::PlayerMoves& moves, const Disc& disc, std::size_t player) {
                        return clip::advanced_dunk_slots(*clips, moves, disc, player);
                      }};
  return load_match(world, data);
}

}  // namespace kovo_game::setup
