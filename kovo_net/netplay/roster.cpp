/*
 * Decides whether a proposed match may be played, by recomputing from each player's record what
 * the simulation world should hold and comparing. check_setup first picks the records, from the
 * disc's tables when the set-up carries no roster and otherwise from the unpacked roster, then
 * hands them to check_world as one pointer per match player. A null pointer means that no record
 * is at hand, and switches that player from exact comparison to range checks. The helpers append
 * to one list of texts, so their call order is the order of the report. An empty list means
 * acceptance.
 */
#include "kovo_net/netplay/roster.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>

#include "base/num.hpp"
#include "kovo_assets/db/models.hpp"
#include "kovo_assets/roster/roster_rules.hpp"
#include "kovo_matchdata/match/match.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "kovo_sim/body/gait_select.hpp"

#include <fmt/format.h>

namespace kovo_net::netplay::roster {

namespace {

namespace db = kovo_assets::db;
namespace rules = kovo_assets::roster_rules;
namespace share = kovo_assets::roster_share;

constexpr std::int32_t kDiscCap = rules::kEmptyBaseCap;  // 698
// The rating cap when the roster's mod is not among the known ones but is accepted on trust, so
// there are no mod players to derive limits from.
constexpr std::int32_t kTrustedCap = 794;
constexpr std::size_t kLastDiscRecord = 239;
constexpr std::uint16_t kLastDiscTeam = 48;
constexpr std::size_t kTrickSlots = 11;
constexpr std::uint8_t kTrickList = 2;
constexpr std::uint8_t kEmptySlot = 255;

// A value that is no number prints as such in every text.
std::optional<std::string> no_number(float v) {
  // NaN is tested first because it has no meaningful sign; infinities keep theirs.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return std::nullopt;
}

// The shortest fixed-notation text that reads back to `v` (never an exponent).
std::string num(float v) {
  if (auto none = no_number(v)) return *none;
  // Fixed notation of a float is longest at the extremes: 39 digits for the largest value, some 45
  // decimals for the smallest. Both fit with a sign, so the result's error code is not consulted.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// A rating on the record's scale (x 99) with one decimal.
std::string rating_text(float fraction) {
  // The test for no number comes after the multiplication, so a huge finite fraction that
  // overflows here prints as inf.
  const float v = fraction * 99.0f;
  if (auto none = no_number(v)) return *none;
  return fmt::format("{:.1f}", v);
}

// The two indices differ because the table skips record position 4: blocks is world rating 4 but
// record rating 5, and the later ones stay shifted by one.
struct Rating {
  const char* name;
  std::size_t world;   // index into the world player's ratings
  std::size_t record;  // rating position of the record
};
constexpr std::array<Rating, 8> kRatings{{{"shots", 0, 0},
                                          {"threes", 1, 1},
                                          {"dunks", 2, 2},
                                          {"rebounds", 3, 3},
                                          {"blocks", 4, 5},
                                          {"steals", 5, 6},
                                          {"handles", 6, 7},
                                          {"speed", 7, 8}}};

// Compares without tolerance: 0.0 and -0.0 differ, and a NaN equals itself when the bits agree.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Whole points of one rating, rounded before they are summed: 0.855 gives 84.645 and counts as 85.
std::int64_t points(float fraction) {
  return kovo_base::sat_cast<std::int64_t>(kovo_base::round_half_away(fraction * 99.0f));
}

std::string profile_text(const kovo_sim::body::gait_select::GaitProfile& p) {
  return fmt::format("GaitProfile {{ category: {}, identity: {}, handles: {} }}", p.category, p.identity,
                     p.handles);
}

std::string some(std::optional<std::uint8_t> v) { return v ? fmt::format("Some({})", *v) : "None"; }

// The problems of the world's staged body values, reported after all the others.
void staged_problems(const kovo_sim::World& world, std::span<const db::Player* const> records,
                     std::span<const std::uint16_t> numbers, std::vector<std::string>& out) {
  const auto& scales = world.staged_config->scales;
  const auto& ratios = world.staged_config->width_ratios;
  // Both lists are indexed by player below, so a wrong length ends the staged checks here.
  if (scales.size() != records.size() || ratios.size() != records.size()) {
    out.push_back(fmt::format("{} staged scales and {} width ratios for {} players", scales.size(),
                              ratios.size(), records.size()));
    return;
  }
  // A match may play its staged scenes at half scale, judged by the first player with a record.
  float f = 1.0f;
  // The first player with a record settles the factor for everyone. If his record gives 1.2 and
  // the world holds exactly 0.6, all are judged at half scale; on any other value the factor stays
  // 1.
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i] == nullptr) continue;
    if (scales[i] == kovo_matchdata::match::staged_scale(*records[i]) * 0.5f) f = 0.5f;
    break;
  }
  const std::size_t n = std::min(records.size(), numbers.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string label = fmt::format("world player {} (record {})", i, numbers[i]);
    const float s = scales[i];
    const float w = ratios[i];
    if (const db::Player* r = records[i]) {
      const float expected = kovo_matchdata::match::staged_scale(*r) * f;
      // Bit equality works because the expected value comes from the same kind of float
      // computation; a tolerance would let small changes through.
      if (!same_bits(s, expected)) {
        out.push_back(fmt::format("{}: staged scale {}, the record's {} (a {} in model)", label, num(s),
                                  num(expected), r->modelHeightIn));
      }
      const float ratio = kovo_matchdata::match::width_ratio(*r);
      if (!same_bits(w, ratio))
        out.push_back(fmt::format("{}: staged width ratio {}, the record's {}", label, num(w), num(ratio)));
    } else {
      // The factor applies to the scale bounds but not to the width ratio. At half scale the range
      // is about 0.4691 to 0.7078. A NaN fails these comparisons and so is not legal.
      const bool legal =
          s >= 0.9384616f * f - 0.0001f && s <= 1.4153847f * f + 0.0001f && w >= 1.0f && w <= 2.0f;
      if (!legal)
        out.push_back(fmt::format("{}: staged scale {} and width ratio {} are no legal model's", label,
                                  num(s), num(w)));
    }
  }
}

// The dribble-move slots of each world player against the list his record's animation profile
// keeps in the roster.
void trick_problems(const kovo_sim::World& world, const share::MatchRoster& roster,
                    std::span<const std::uint16_t> numbers, std::vector<std::string>& out) {
  const std::size_t n = std::min(numbers.size(), world.players.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& slots = world.players[i].native_tricks;
    if (!slots) continue;
    const std::vector<std::uint8_t>* view = nullptr;
    // The first profile with this record number decides. If it has no dribble-move list, the view
    // stays null and the slots are only checked for being real dribble moves of their level.
    for (const auto& [record, profile] : roster.shared.profiles) {
      if (record != numbers[i]) continue;
      if (profile.tricks) view = &*profile.tricks;
      break;
    }
    for (std::size_t k = 0; k < kTrickSlots; ++k) {
      const auto& slot = (*slots)[k];
      const std::optional<std::uint8_t> move = slot.equipped_row;
      if (move) {
        const auto row = rules::move_row(*move);
        if (!row || row->list != kTrickList || row->level != slot.level) {
          out.push_back(
              fmt::format("world player {}: dribble-move slot {} holds row {}, not a level {} dribble move",
                          i, k, *move, slot.level));
        }
      }
      if (view == nullptr) continue;
      // A list may be shorter than the slots: with 5 entries, slots 5 to 10 must be empty, just as
      // where the list holds 255.
      const std::optional<std::uint8_t> entry =
          k < view->size() && (*view)[k] != kEmptySlot ? std::optional((*view)[k]) : std::nullopt;
      if (move != entry) {
        out.push_back(fmt::format("world player {}: dribble-move slot {} holds {}, the roster's {}", i, k,
                                  some(move), some(entry)));
      }
    }
  }
}

// The result refers into the set-up's world, or to a static empty one that outlives the call, so
// the set-up must stay alive while it is used. The cast also yields null for a set-up without a
// world.
const kovo_sim::World& world_of(const protocol::MatchSetup& setup) {
  static const kovo_sim::World kEmpty =
      kovo_sim::World::from_generator(kovo_sim::Hoop::native(), {}, {}, kovo_sim::rng::Rng(0));
  const auto* sim = dynamic_cast<const SimWorld*>(setup.world.get());
  return sim != nullptr ? sim->world() : kEmpty;
}

}  // namespace

// A missing mod takes precedence: its text replaces the problems rather than joining them.
std::vector<std::string> RosterError::reasons() const {
  if (missing_mod)
    return {fmt::format("this server doesn't have the {} roster mod", share::hex(*missing_mod))};
  return problems;
}

std::vector<std::string> check_world(const kovo_sim::World& world, std::span<const db::Player* const> records,
                                     std::span<const std::uint16_t> numbers, std::int32_t cap) {
  const auto& players = world.players;
  // Players and records are paired by position below, so unequal counts leave nothing to compare.
  if (players.size() != records.size())
    return {fmt::format("the world has {} players, the line-up {}", players.size(), records.size())};

  const auto all = [&](std::size_t rating, float value) {
    return std::all_of(players.begin(), players.end(),
                       [&](const auto& p) { return p.ratings[rating] == value; });
  };
  // When all players share one of these exact values, the rating is neither compared with the
  // records nor added to a total. A single player with a different value brings the rating back
  // for everyone.
  const bool no_threes = all(1, 0.0f) || all(1, 1.0f);
  const bool no_speed = all(7, 1.0f);
  const auto counted = [&](const Rating& r) {
    return !((r.world == 1 && no_threes) || (r.world == 7 && no_speed));
  };

  std::vector<std::string> out;
  const auto* profiles = world.gait ? &world.gait->profiles : nullptr;
  const std::size_t n = std::min(records.size(), numbers.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = players[i];
    const std::string label = fmt::format("world player {} (record {})", i, numbers[i]);
    // Matters only for a player without a record; one with a record is compared value by value
    // instead.
    const std::int32_t player_cap = rules::is_created(numbers[i]) ? rules::kCreatedTotal : cap;
    if (const db::Player* r = records[i]) {
      for (const Rating& rating : kRatings) {
        if (!counted(rating)) continue;
        const std::int16_t v = r->ratings[rating.record];
        // A record value above 99 is expected as 1 in the world: 105 / 99 is clamped from about
        // 1.06.
        const float expected = kovo_base::clamp_number(static_cast<float>(v) / 99.0f, 0.0f, 1.0f);
        const float seen = p.ratings[rating.world];
        // The negated comparison also catches NaN, which a plain "greater than" would let pass.
        // The same form is used for the reach.
        if (!(std::fabs(seen - expected) <= 0.00001f)) {
          out.push_back(fmt::format("{}: {} {} in the world, the record's {}", label, rating.name,
                                    rating_text(seen), v));
        }
      }
      // For a 78 in player this is 6.5 x 1.33 x 1.18, about 10.2011.
      const float reach = static_cast<float>(r->heightIn) / 12.0f * 1.33f * 1.18f;
      if (!(std::fabs(p.reach - reach) <= 0.0001f)) {
        out.push_back(fmt::format("{}: reach {} in the world, a {} in player's is {}", label, num(p.reach),
                                  r->heightIn, num(reach)));
      }
      // A list of profiles that is too short is compared as far as it goes; its length is reported
      // once, after the loop.
      if (profiles != nullptr && i < profiles->size()) {
        const auto& seen = (*profiles)[i];
        const kovo_sim::body::gait_select::GaitProfile expected{
            r->weightLb >= 240 ? 4u : (r->female ? 2u : 1u), static_cast<std::int32_t>(numbers[i]),
            kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(p.ratings[6] * 99.0f))};
        if (!(seen == expected)) {
          out.push_back(fmt::format("{}: gait profile {}, the record's {}", label, profile_text(seen),
                                    profile_text(expected)));
        }
      }
    } else {
      std::int64_t total = 0;
      bool finite = true;
      for (const Rating& rating : kRatings) {
        if (!counted(rating)) continue;
        finite = finite && std::isfinite(p.ratings[rating.world]);
        total += points(p.ratings[rating.world]);
      }
      // A total equal to the cap passes: with a cap of 698, 698 is accepted and 699 reported. A
      // non-finite rating is a problem whatever the total.
      if (!finite || total > player_cap)
        out.push_back(fmt::format("{}: ratings total {}, over the cap of {}", label, total, player_cap));
      // The bounds are the reach formula at 63 in (8.23935) and 90 in (11.7705), each widened by
      // the 0.0001 tolerance used above.
      if (!(p.reach >= 8.239249f && p.reach <= 11.7706f))
        out.push_back(fmt::format("{}: reach {} is outside a 63..90 in player's", label, num(p.reach)));
    }
  }
  if (profiles != nullptr && profiles->size() != records.size())
    out.push_back(fmt::format("{} gait profiles for {} players", profiles->size(), records.size()));
  if (world.staged_config) staged_problems(world, records, numbers, out);
  return out;
}

// Ends early only where later checks would have nothing to work on: a roster that does not unpack,
// or a mod that is neither known nor trusted. Other findings are gathered and returned together.
Checked check_setup(const protocol::MatchSetup& setup, const Known& known) {
  const std::span<const std::uint16_t> numbers = setup.players;
  const kovo_sim::World& world = world_of(setup);
  const auto* disc = known.disc ? &*known.disc : nullptr;
  std::vector<std::string> problems;

  if (setup.roster.empty()) {
    const bool past =
        std::any_of(numbers.begin(), numbers.end(), [](std::uint16_t r) { return r > kLastDiscRecord; }) ||
        setup.teams[0] > kLastDiscTeam || setup.teams[1] > kLastDiscTeam;
    if (past) problems.emplace_back("the match names players or teams past the disc's own");
    std::vector<const db::Player*> records;
    for (const std::uint16_t r : numbers) {
      // Created players, numbers beyond the table and a side without disc tables all give a null
      // record, so check_world applies ranges and the cap. The size test also guards the index.
      const bool own = disc != nullptr && !rules::is_created(r) && r < disc->players.size();
      records.push_back(own ? &disc->players[r] : nullptr);
    }
    for (auto& p : check_world(world, records, numbers, kDiscCap)) problems.push_back(std::move(p));
    if (!problems.empty()) return tl::unexpected(RosterError{std::nullopt, std::move(problems)});
    // An accepted match with an empty optional inside: it plays the disc's own tables.
    return std::optional<share::MatchRoster>();
  }

  auto roster = share::MatchRoster::unpack(setup.roster);
  if (!roster) return tl::unexpected(RosterError{std::nullopt, {roster.error().message()}});

  rules::Limits limits;
  std::optional<std::span<const db::Player>> base;
  if (disc != nullptr) base = std::span<const db::Player>(disc->players);
  // A roster that names no mod keeps the default limits and has the disc's players, if read, as
  // its base.
  if (const auto& mod = roster->shared.mod_id) {
    const auto known_mod =
        std::find_if(known.mods.begin(), known.mods.end(), [&](const ModTables& m) { return m.id == *mod; });
    if (known_mod != known.mods.end()) {
      limits = rules::Limits::from_players(known_mod->players);
      base = std::span<const db::Player>(known_mod->players);
    } else if (!known.trust) {
      // Carries only the mod's id, with no problems, so a caller can tell this refusal from a
      // faulty roster.
      return tl::unexpected(RosterError{*mod, {}});
    } else {
      limits = rules::Limits{kTrustedCap, true};
      // The disc's players are not what this mod was built on, so no base is better than a wrong
      // one.
      base.reset();
    }
  }
  rules::Tables tables;
  if (disc != nullptr) {
    tables.players = std::span<const db::Player>(disc->players);
    tables.teams = disc->teams;
  }
  tables.base = base;
  tables.limits = limits;
  for (const auto& p : rules::check_match(*roster, numbers, tables)) problems.push_back(p.to_string());
  // Team numbers start at 0, so one equal to the count is already past the end.
  if (setup.teams[0] >= roster->shared.team_count || setup.teams[1] >= roster->shared.team_count)
    problems.emplace_back("the match names a team past the roster's");
  // Record i belongs to match player i, which holds only when the counts agree.
  if (roster->players.size() == numbers.size()) {
    std::vector<const db::Player*> records;
    // These pointers lead into the roster's own players, so the roster is moved out only after the
    // checks that use them.
    for (const auto& p : roster->players) records.push_back(&p);
    for (auto& p : check_world(world, records, numbers, limits.cap)) problems.push_back(std::move(p));
    trick_problems(world, *roster, numbers, problems);
  }
  if (!problems.empty()) return tl::unexpected(RosterError{std::nullopt, std::move(problems)});
  return std::optional<share::MatchRoster>(std::move(*roster));
}

}  // namespace kovo_net::netplay::roster
