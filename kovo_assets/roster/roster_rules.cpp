/*
 * Judges a shared online roster against fixed bounds and collects a Problem for each broken rule
 * instead of stopping at the first. check_shared looks at the values as sent, then, when player
 * tables are supplied, rebuilds the full records and puts the shared ones through check_values,
 * which relates weight to height, ratings to the cap and moves to their slots. check_match runs
 * check_shared and then judges the line-up's own records. check_values leaves the record number
 * unset, so its callers stamp it on the entries they just appended. rules_json publishes the
 * bounds as JSON, partly from literals that have to match the checks.
 */
#include "kovo_assets/roster/roster_rules.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "base/text.hpp"

namespace kovo_assets::roster_rules {

namespace {

using roster_share::SharedPlayer;
using roster_share::SharedRoster;

// Indexed by list number: 0 layups, 1 dunks, 2 tricks. kListNames, MoveRow::list and the field
// offsets in check_values use the same numbering, so the order can't change here alone.
constexpr std::array<std::size_t, 3> kListSlots = {6, 11, 11};
constexpr std::array<std::string_view, 3> kListNames = {"layups", "dunks", "tricks"};
// The level slot i takes in a dunk or trick list. Layup lists are never held to it.
constexpr std::array<std::uint8_t, 11> kSlotLevels = {4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2};
// Ratings 9 and 10 are still range-checked but don't count towards the total.
constexpr std::size_t kRatingsInTotal = 9;  // shots..speed

// Created-player builds 0..5: the heights and weights each allows.
constexpr std::array<std::pair<std::int64_t, std::int64_t>, 6> kBuildHeights = {
    {{69, 81}, {72, 84}, {70, 82}, {71, 83}, {65, 77}, {67, 79}}};
// Paired by index with kBuildHeights, so build 0 means 69..81 in and 200..260 lb.
constexpr std::array<std::pair<std::int64_t, std::int64_t>, 6> kBuildWeights = {
    {{200, 260}, {210, 275}, {185, 240}, {175, 235}, {130, 190}, {140, 210}}};

// Builds a Problem whose value may be signed, text or null, which the public constructor's
// unsigned parameter can't carry. record and allowed stay unset for the caller to fill.
Problem with_value(std::string field, nlohmann::ordered_json value, std::string message) {
  Problem p;
  p.field = std::move(field);
  p.value = std::move(value);
  p.message = std::move(message);
  return p;
}

// Both ends are allowed. The field must be the shared field number, such as 16 + k for rating k,
// because the problem is named through field_name.
void range_check(std::vector<Problem>& out, std::size_t field, std::int64_t value, std::int64_t lo,
                 std::int64_t hi, std::string_view label) {
  if (value < lo || value > hi) out.push_back(Problem::range(field_name(field), value, {lo, hi}, label));
}

// Keeps the model-size bounds within 16 bits: for a shown height of 32767, h + 2 = 32769 becomes
// 32767.
std::int64_t sat16(std::int64_t v) { return std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX); }

std::int64_t ratings_total(const db::Player& p) { return total(p); }

// Stamps the tail of the list. A caller notes out.size() before appending, so problems found
// earlier keep the record they already have.
void set_record(std::vector<Problem>& problems, std::size_t from, std::size_t record) {
  for (std::size_t k = from; k < problems.size(); ++k) problems[k].record = record;
}

void append(std::vector<Problem>& out, std::vector<Problem> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The created kind of a shared player: 0 unless it was made from a created-player record; then
// 2 when a GameCube character draws it, 1 when not.
std::uint8_t created_kind(const SharedPlayer& p, const SharedRoster& shared) {
  // The kind follows the source, not the record: source 236 makes a created player wherever it
  // sits in the roster. The model lookup, in contrast, goes by p.record.
  if (!is_created(p.source)) return 0;
  const bool gamecube = std::any_of(shared.models.begin(), shared.models.end(),
                                    [&](const auto& m) { return m.first == p.record; });
  return gamecube ? 2 : 1;
}

// Null means there is nothing to compare with, because no base table was given or the record is
// past its end. check_values then has no base exemption from the cap to offer.
const db::Player* base_at(const Tables& tables, std::size_t record) {
  if (!tables.base || record >= tables.base->size()) return nullptr;
  return &(*tables.base)[record];
}

// Widening keeps 255 as 255, one of the two values check_move_list reads as an empty slot.
std::vector<std::int32_t> slots_of(std::span<const std::uint8_t> bytes) {
  return std::vector<std::int32_t>(bytes.begin(), bytes.end());
}

void check_list(std::vector<Problem>& out, std::uint8_t list,
                const std::optional<std::vector<std::uint8_t>>& bytes, std::optional<bool> strict,
                std::optional<std::size_t> record) {
  if (!bytes) return;
  const std::size_t from = out.size();
  // A created player's list is strict only when it fills every slot of its list.
  const bool is_strict = strict ? *strict : bytes->size() == kListSlots[list];
  // Slots holding 255 count towards the size, so with strict unset eleven dunk bytes are matched
  // slot by slot even if some are empty, while five draw on the pool of levels.
  append(out, check_move_list(list, slots_of(*bytes), is_strict));
  if (record) set_record(out, from, *record);
}

bool is_bad_name(std::string_view text) {
  // The limit is 64 decoded characters, not bytes, so 64 two-byte letters pass although they take
  // 128 bytes.
  const auto chars = kovo_base::utf8_decode_lossy(text);
  if (chars.size() > 64) return true;
  return std::any_of(chars.begin(), chars.end(),
                     [](char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); });
}

}  // namespace

Problem::Problem(std::string field_, std::uint64_t value_, std::string message_)
    : field(std::move(field_)), message(std::move(message_)), value(value_) {}

Problem Problem::range(std::string field, std::int64_t value, std::pair<std::int64_t, std::int64_t> allowed,
                       std::string_view label) {
  Problem p;
  p.field = std::move(field);
  p.value = value;
  p.allowed = allowed;
  p.message = fmt::format("{} {} is outside {}..{}", label, value, allowed.first, allowed.second);
  return p;
}

std::string Problem::to_string() const {
  // player takes precedence: when both are set, the record number is left out of the text.
  if (player) return fmt::format("roster.json player {}: {}", *player, message);
  if (record) return fmt::format("record {}: {}", *record, message);
  return message;
}

Limits Limits::from_players(std::span<const db::Player> players) {
  Limits l;
  if (players.empty()) return l;
  std::int64_t best = INT64_MIN;
  // Records from 184 on, the created players at 234..243 among them, don't raise the cap.
  for (std::size_t k = 0; k < players.size() && k < 184; ++k)
    best = std::max(best, ratings_total(players[k]));
  l.cap = static_cast<std::int32_t>(best);
  return l;
}

bool is_created(std::size_t record) { return record >= 234 && record <= 243; }

// The tests run upwards, so each branch relies on the ones before it for its lower bound: row 26
// fails row <= 25 and becomes dunks, level 3. rules_json finds its runs by calling this, and its
// loop expects 92 to be the last row.
std::optional<MoveRow> move_row(std::int64_t row) {
  if (row < 0) return std::nullopt;
  if (row <= 9) return MoveRow{0, 2};
  if (row <= 25) return MoveRow{1, 2};
  if (row <= 48) return MoveRow{1, 3};
  if (row <= 53) return MoveRow{1, 4};
  if (row <= 67) return MoveRow{2, 2};
  if (row <= 88) return MoveRow{2, 3};
  if (row <= 92) return MoveRow{2, 4};
  return std::nullopt;
}

std::string field_name(std::size_t n) {
  static constexpr std::pair<std::size_t, std::string_view> kNames[] = {
      {0, "id"},
      {1, "lastName"},
      {2, "firstName"},
      {3, "team"},
      {4, "position"},
      {5, "jersey"},
      {7, "skinTone"},
      {8, "heightIn"},
      {9, "weightLb"},
      {10, "modelHeightIn"},
      {11, "modelWeightLb"},
      {12, "female"},
      {13, "leftHanded"},
      {14, "portrait"},
      {27, "style"},
      {28, "star"},
      {29, "code"},
      {30, "build"},
      {32, "look"},
      {36, "clothing"},
      {38, "shoes"},
      {39, "hairStyle"},
      {40, "hairColor"},
      {41, "facialHairStyle"},
      {42, "facialHairColor"},
  };
  for (const auto& [number, name] : kNames) {
    if (number == n) return std::string(name);
  }
  // Indexes count from the first field of a group: 81 - 79 = 2 gives moves.dunks[2]. Numbers in no
  // group, such as 74..78, fall through to the raw form.
  if (n >= 16 && n <= 26) return fmt::format("ratings[{}]", n - 16);
  if (n >= 43 && n <= 45) return fmt::format("bodyScale[{}]", n - 43);
  if (n >= 46 && n <= 67) return fmt::format("accessories[{}]", n - 46);
  if (n >= 68 && n <= 73) return fmt::format("moves.{}[{}]", "layups", n - 68);
  if (n >= 79 && n <= 89) return fmt::format("moves.{}[{}]", "dunks", n - 79);
  if (n >= 90 && n <= 100) return fmt::format("moves.{}[{}]", "tricks", n - 90);
  return fmt::format("raw.{}", n);
}

std::vector<Problem> record_counts(std::size_t records) {
  if (records >= kMinRecords && records <= kMaxRecords) return {};
  // 308 is 244 + 64, so the literal 64 in the text has to follow kMaxRecords.
  Problem p(std::string("players"), records,
            fmt::format("{} player records; added players go up to {} past the career stars", records, 64));
  p.allowed = {static_cast<std::int64_t>(kMinRecords), static_cast<std::int64_t>(kMaxRecords)};
  return {std::move(p)};
}

// Reports at most one problem for each slot, since the first failed test moves on to the next
// slot. The order is row, list, duplicate, level; row->list may only be read once row is known to
// hold a value.
std::vector<Problem> check_move_list(std::uint8_t list, std::span<const std::int32_t> slots, bool strict) {
  std::vector<Problem> out;
  // at() throws std::out_of_range for a list above 2 instead of reading past the tables.
  const std::size_t count = kListSlots.at(list);
  const std::string_view name = kListNames.at(list);
  // An overlong list gets one problem here. The loop below stops at count, so surplus slots aren't
  // examined and kSlotLevels[i] stays in range.
  if (slots.size() > count) {
    Problem p(fmt::format("moves.{}", name), slots.size(),
              fmt::format("{} {} for {} slots", slots.size(), name, count));
    p.allowed = {0, static_cast<std::int64_t>(count)};
    out.push_back(std::move(p));
  }
  std::set<std::int32_t> seen;
  std::array<bool, kSlotLevels.size()> used{};
  for (std::size_t i = 0; i < slots.size() && i < count; ++i) {
    const std::int32_t v = slots[i];
    // Both values mean an empty slot; -1 is also the padding check_shared_player uses. Skipping
    // them before the duplicate test lets empty slots repeat.
    if (v == -1 || v == 255) continue;
    const std::string field = fmt::format("moves.{}[{}]", name, i);
    const auto row = move_row(v);
    if (!row) {
      Problem p = with_value(field, v, fmt::format("{} is not a move row", v));
      p.allowed = {0, 92};
      out.push_back(std::move(p));
      continue;
    }
    if (row->list != list) {
      out.push_back(with_value(field, v, fmt::format("move row {} is not one of the {}", v, name)));
      continue;
    }
    // A duplicate moves on here, before it can use up a level in the pool.
    if (!seen.insert(v).second) {
      out.push_back(with_value(field, v, fmt::format("move row {} is in two {} slots", v, name)));
      continue;
    }
    // move_row gives layups only level 2, so there is no level to compare.
    if (list == 0) continue;
    if (strict) {
      // Row 49 is level 4 and fits dunk slot 0; in slot 1, which takes level 3, it is a problem.
      if (row->level != kSlotLevels[i]) {
        out.push_back(with_value(field, v,
                                 fmt::format("move row {} is level {}; {} slot {} takes level {}", v,
                                             row->level, name, i, kSlotLevels[i])));
      }
      continue;
    }
    // Claims the first unused slot of the row's level, wherever the row itself stands. With rows
    // 49 and 50, both level 4, the first takes k = 0 and the second runs on to k = 11 and is
    // reported. First fit is enough because a row can only use slots of its own level.
    std::size_t k = 0;
    while (k < used.size() && (used[k] || kSlotLevels[k] != row->level)) ++k;
    if (k == used.size()) {
      out.push_back(
          with_value(field, v, fmt::format("no {} slot of level {} left for row {}", name, row->level, v)));
    } else {
      used[k] = true;
    }
  }
  return out;
}

// Judges each sent value alone, without the rest of the record. Rules that relate fields to each
// other wait for check_values, after the rebuild.
std::vector<Problem> check_shared_player(const SharedPlayer& p) {
  std::vector<Problem> out;
  // 239 is kMinRecords - 1 written out, so the two have to move together.
  if (p.source >= kMinRecords) out.push_back(Problem::range("source", p.source, {0, 239}, "source record"));
  for (const auto& entry : p.values) {
    const std::size_t f = entry.first;
    const std::int16_t v = entry.second;
    auto range = [&](std::int64_t lo, std::int64_t hi, std::string_view label) {
      range_check(out, f, v, lo, hi, label);
    };
    if (f == 8) {
      range(63, 90, "height");
    } else if (f == 9) {
      range(90, 338, "weight");
    } else if (f == 10) {
      // The widest span check_values could accept: 63 - 2 to 90 + 2, and likewise 90 + 0 to 338 +
      // 30 for the model weight. The exact tie to the shown size needs the whole record.
      range(61, 92, "model height");
    } else if (f == 11) {
      range(90, 368, "model weight");
    } else if (f >= 16 && f <= 26) {
      range(0, 99, "rating");
    } else if (f == 30) {
      range(0, 5, "build");
    } else if (f >= 43 && f <= 45) {
      static constexpr std::int64_t highest[] = {18, 15, 22};
      range(0, highest[f - 43], "body scale");
    } else if ((f >= 68 && f <= 73) || (f >= 79 && f <= 100)) {
      const std::uint8_t list = f <= 73 ? 0 : f <= 89 ? 1 : 2;
      const std::size_t k = f - (list == 0 ? 68 : list == 1 ? 79 : 90);
      // The value sits at its real index behind empty slots, so the strict check uses the right
      // level and names the right slot: field 81 is dunk slot 2 and gives {-1, -1, v}. A row
      // repeated in another field can't be seen here.
      std::vector<std::int32_t> slots(k + 1, -1);
      slots[k] = v;
      append(out, check_move_list(list, slots, true));
    } else if (f <= 7 || (f >= 12 && f <= 15) || (f >= 27 && f <= 29) || f == 32 || f == 36 ||
               (f >= 38 && f <= 42) || (f >= 46 && f <= 67)) {
      // free to change
    } else {
      // Up to 100, the fields that end here are 31, 33..35, 37 and 74..78. field_kind lists the
      // same ones as Fixed, and the two must agree.
      out.push_back(with_value(field_name(f), v, fmt::format("field {} may not change online", f)));
    }
  }
  set_record(out, 0, p.record);
  return out;
}

std::vector<Problem> check_values(const db::Player& rec, std::uint8_t created, const Limits& limits,
                                  const db::Player* base) {
  std::vector<Problem> out;
  const std::int64_t h = rec.heightIn;
  const std::int64_t w = rec.weightLb;
  range_check(out, 8, h, 63, 90, "height");
  range_check(out, 9, w, 90, 338, "weight");
  static constexpr std::int64_t body_highest[] = {18, 15, 22};
  for (std::size_t k = 0; k < 3; ++k)
    range_check(out, 43 + k, rec.bodyScale[k], 0, body_highest[k], "body scale");
  range_check(out, 30, rec.build, 0, 5, "build");
  for (std::size_t k = 0; k < rec.ratings.size(); ++k) {
    std::int64_t highest = 99;
    // The nine caps add up to 7 x 98 + 90 + 85 = 861, which is kCreatedTotal. Ratings 9 and 10
    // keep 99.
    if (created != 0 && k <= 8) highest = k == 1 ? 90 : k == 8 ? 85 : 98;
    range_check(out, 16 + k, rec.ratings[k], 0, highest, "rating");
  }
  // The bounds follow the record's own shown height even when that was refused above: a height of
  // 95 is reported, and the model height is still compared with 93..97.
  range_check(out, 10, rec.modelHeightIn, sat16(h - 2), sat16(h + 2),
              "model height (the shown height's, give or take 2)");
  range_check(out, 11, rec.modelWeightLb, sat16(w), sat16(w + 30),
              "model weight (the shown weight's, up to 30 more)");

  // Keeps h from being zero in the division and avoids a second report on a size already refused.
  if (h >= 63 && h <= 90 && w >= 90 && w <= 338) {
    // Pounds per inch times 100, truncated. At 72 in, 100 lb gives 138 and fails, while 101 lb
    // gives 140 and passes; lo agrees, since adding 99 rounds 100.8 up to 101.
    const std::int64_t q = 100 * w / h;
    if (q < 140 || q > 397) {
      const std::int64_t lo = (140 * h + 99) / 100;
      const std::int64_t hi = 397 * h / 100;
      Problem p = with_value(
          "weightLb", w, fmt::format("{} lb is not a plausible weight at {} in ({}..{} lb)", w, h, lo, hi));
      p.allowed = {lo, hi};
      out.push_back(std::move(p));
    }
  }

  const std::int64_t t = ratings_total(rec);
  if (created != 0) {
    // Passing 861 takes at least one rating above its own cap, so this problem comes together with
    // a rating problem.
    if (t > kCreatedTotal) {
      Problem p = with_value(
          "ratings", t,
          fmt::format("the ratings total {} (shots..speed), over Create A Baller's {}", t, kCreatedTotal));
      p.allowed = {0, kCreatedTotal};
      out.push_back(std::move(p));
    }
    // Kind 2 skips the build sizes. The range test guards the table index, because an illegal
    // build was only reported above and the function carried on.
    if (created == 1 && rec.build >= 0 && rec.build <= 5) {
      const auto [hlo, hhi] = kBuildHeights[static_cast<std::size_t>(rec.build)];
      const auto [wlo, whi] = kBuildWeights[static_cast<std::size_t>(rec.build)];
      range_check(out, 8, h, hlo, hhi, "a created baller's height for its build:");
      range_check(out, 9, w, wlo, whi, "a created baller's weight for its build:");
    }
  } else if (t > limits.cap && !limits.uncapped) {
    // Being over the cap is forgiven when no counted rating exceeds the base record's. With a cap
    // of 698 and a base total of 720, an unchanged copy passes, but raising one rating by 1 and
    // cutting another by 2 makes 719 and fails. Without a base there is no exemption.
    bool within_base = base != nullptr;
    for (std::size_t k = 0; within_base && k < kRatingsInTotal; ++k)
      within_base = base->ratings[k] >= rec.ratings[k];
    if (!within_base) {
      const std::int64_t b = base != nullptr ? ratings_total(*base) : 0;
      const std::int64_t highest = std::max<std::int64_t>(limits.cap, b);
      const std::string extra =
          base != nullptr && b > limits.cap
              ? fmt::format("; past it, no rating may rise above the base record's ({} in all)", b)
              : std::string();
      Problem p = with_value("ratings", t,
                             fmt::format("the ratings total {} (shots..speed) is over the cap of {} (the "
                                         "base roster's best real player){}",
                                         t, limits.cap, extra));
      p.allowed = {0, highest};
      out.push_back(std::move(p));
    }
  }

  const auto fields = roster_share::fields_of(rec);
  // First field and length of each list in the flat field array, in list order. Each list is
  // checked whole here, so a row used in two slots is found.
  const std::pair<std::size_t, std::size_t> lists[] = {{68, 6}, {79, 11}, {90, 11}};
  for (std::uint8_t list = 0; list < 3; ++list) {
    const auto [first, count] = lists[list];
    std::vector<std::int32_t> slots(fields.begin() + static_cast<std::ptrdiff_t>(first),
                                    fields.begin() + static_cast<std::ptrdiff_t>(first + count));
    append(out, check_move_list(list, slots, true));
  }
  return out;
}

std::vector<Problem> check_teams(std::span<const db::Team> teams, std::size_t records) {
  std::vector<Problem> out;
  if (teams.size() > kMaxTeams) {
    Problem p(std::string("teams"), teams.size(),
              fmt::format("{} teams (at most {})", teams.size(), kMaxTeams));
    p.allowed = {0, static_cast<std::int64_t>(kMaxTeams)};
    out.push_back(std::move(p));
  }
  for (std::size_t i = 0; i < teams.size(); ++i) {
    const db::Team& team = teams[i];
    const std::string field = fmt::format("teams[{}]", i);
    // check_shared drops this problem by searching the message for "out of order", so the wording
    // has to stay in step with that search.
    if (team.index != i) out.emplace_back(field, team.index, "a team out of order");
    // Starts empty for every team, so a record may be on several teams but only once on each.
    std::set<std::size_t> listed;
    for (std::size_t r : team.players) {
      if (r >= records) {
        Problem p(field, r, fmt::format("{} lists record {}, past the {} records", team.tag, r, records));
        p.allowed = {0, static_cast<std::int64_t>(records) - 1};
        out.push_back(std::move(p));
      } else if (!listed.insert(r).second) {
        out.emplace_back(field, r, fmt::format("{} lists record {} twice", team.tag, r));
      }
    }
    if (team.players.size() > kMaxTeamList)
      out.emplace_back(field, team.players.size(), "a team list too long");
    for (const std::string* name : {&team.tag, &team.city, &team.nickname}) {
      if (is_bad_name(*name)) out.push_back(with_value(field, *name, "a team name too long"));
    }
  }
  return out;
}

std::vector<Problem> check_shared(const SharedRoster& shared, const Tables& tables) {
  std::vector<Problem> out = record_counts(shared.player_count);
  const std::size_t P = shared.player_count;
  const std::size_t T = shared.team_count;
  const auto last = static_cast<std::int64_t>(P) - 1;
  if (T > kMaxTeams) out.push_back(Problem::range("teams", static_cast<std::int64_t>(T), {0, 50}, "teams"));
  for (const SharedPlayer& p : shared.players) {
    if (p.record >= P) out.push_back(Problem::range("record", p.record, {0, last}, "record"));
    append(out, check_shared_player(p));
  }
  for (const auto& [record, look] : shared.looks) {
    // A look may hold something other than a whole player, and then there are no field values to
    // judge.
    const auto* whole = std::get_if<SharedPlayer>(&look);
    if (whole == nullptr) continue;
    const std::size_t from = out.size();
    append(out, check_shared_player(*whole));
    // Replaces the number check_shared_player took from whole->record with the key the look is
    // stored under.
    set_record(out, from, record);
  }
  const std::size_t source_end = std::max<std::size_t>(P, 244);
  for (const auto& [record, profile] : shared.profiles) {
    for (auto [source, label] : {std::pair<std::uint32_t, const char*>{profile.from, "moves source"},
                                 {profile.shot, "shot source"}}) {
      if (source < source_end) continue;
      Problem p =
          with_value("animations", source, fmt::format("{} {} is outside {}..{}", label, source, 0, last));
      p.record = record;
      p.allowed = {0, last};
      out.push_back(std::move(p));
    }
    // Profile lists are strict whatever their length, unlike the created-move lists below, where
    // the length decides.
    check_list(out, 0, profile.layups, true, record);
    check_list(out, 1, profile.dunks, true, record);
    check_list(out, 2, profile.tricks, true, record);
  }
  for (const auto& c : shared.created_moves) {
    if (c.slot > 9) out.push_back(Problem::range("created", c.slot, {0, 9}, "created baller slot"));
    // These lists belong to a created slot, not to a record, so their problems carry no record
    // number.
    check_list(out, 0, c.moves.layups, std::nullopt, std::nullopt);
    check_list(out, 1, c.moves.dunks, std::nullopt, std::nullopt);
    check_list(out, 2, c.moves.tricks, std::nullopt, std::nullopt);
  }
  // A failed rebuild becomes one problem with a null value, and the checks that need whole records
  // are left out.
  if (tables.players) {
    auto rebuilt = shared.rebuild_players(*tables.players);
    if (!rebuilt) {
      out.push_back(with_value("players", nullptr, rebuilt.error().to_string()));
    } else {
      // Only records with an entry in the roster are judged; the other rebuilt records aren't
      // looked at. The base is found by p.source, the record the player was made from.
      for (const SharedPlayer& p : shared.players) {
        const std::size_t from = out.size();
        append(out, check_values(rebuilt->players[p.record], created_kind(p, shared), tables.limits,
                                 base_at(tables, p.source)));
        set_record(out, from, p.record);
      }
    }
    auto teams = shared.rebuild_teams(tables.teams);
    if (!teams) {
      out.push_back(with_value("teams", nullptr, teams.error().to_string()));
    } else {
      append(out, check_teams(*teams, P));
    }
  } else {
    for (const db::Team& team : shared.teams) {
      if (team.index >= T) out.emplace_back(std::string("teams"), team.index, "a team past the table");
      // Each team is passed as a span of one, so check_teams expects index 0 and would call team 7
      // out of order. That complaint is dropped, and the index is compared with T above instead.
      for (Problem& p : check_teams(std::span<const db::Team>(&team, 1), P)) {
        if (p.message.find("out of order") == std::string::npos) out.push_back(std::move(p));
      }
    }
  }
  return out;
}

std::vector<Problem> check_match(const roster_share::MatchRoster& match,
                                 std::span<const std::uint16_t> lineup, const Tables& tables) {
  std::vector<Problem> out = check_shared(match.shared, tables);
  // With unequal counts, players and line-up records can't be paired by position, so the check
  // ends here.
  if (match.players.size() != lineup.size()) {
    out.emplace_back(std::string("lineup"), match.players.size(),
                     fmt::format("{} line-up records for {} players", match.players.size(), lineup.size()));
    return out;
  }
  std::optional<roster_share::Rebuilt> rebuilt;
  if (tables.players) {
    // A failure needs no report, because check_shared has already made one from the same tables.
    // rebuilt stays empty and the comparison at the end of the loop is skipped.
    if (auto r = match.shared.rebuild_players(*tables.players)) rebuilt = std::move(*r);
  }
  for (std::size_t i = 0; i < lineup.size(); ++i) {
    const std::size_t l = lineup[i];
    const db::Player& m = match.players[i];
    // The values belong to a different record than l, so they aren't judged.
    if (m.index != l) {
      Problem p(std::string("lineup"), m.index,
                fmt::format("the line-up sends record {} for {}", m.index, l));
      p.record = l;
      out.push_back(std::move(p));
      continue;
    }
    // The roster's own entry for the record, when it has one (a later entry wins, as in the rebuild).
    const SharedPlayer* entry = nullptr;
    for (const SharedPlayer& p : match.shared.players) {
      if (p.record == l) entry = &p;
    }
    // A line-up record without an entry is its own base, and its number alone decides whether it
    // is a created player.
    const std::uint8_t kind = entry != nullptr ? created_kind(*entry, match.shared) : is_created(l) ? 1 : 0;
    const std::size_t lookup = entry != nullptr ? entry->source : l;
    const std::size_t from = out.size();
    append(out, check_values(m, kind, tables.limits, base_at(tables, lookup)));
    set_record(out, from, l);
    // Created players aren't compared. For ordinary ones both the fields and the name must match
    // the rebuilt record, and a number past the rebuilt table counts as different.
    if (kind == 0 && rebuilt) {
      const bool same = l < rebuilt->players.size() &&
                        roster_share::fields_of(rebuilt->players[l]) == roster_share::fields_of(m) &&
                        rebuilt->players[l].name() == m.name();
      if (!same) {
        Problem p(std::string("lineup"), l, "the line-up's record is not the roster's (on this disc)");
        p.record = l;
        out.push_back(std::move(p));
      }
    }
  }
  return out;
}

std::int32_t total(const db::Player& record) {
  std::int32_t t = 0;
  for (std::size_t k = 0; k < kRatingsInTotal; ++k) t += record.ratings[k];
  return t;
}

namespace {

enum class FieldKind { Cosmetic, Bounded, Moves, Fixed };

// How an online roster may change each of the 101 shared fields.
FieldKind field_kind(std::size_t n) {
  if (n == 31 || (n >= 33 && n <= 35) || n == 37 || (n >= 74 && n <= 78)) return FieldKind::Fixed;
  if ((n >= 68 && n <= 73) || (n >= 79 && n <= 100)) return FieldKind::Moves;
  if ((n >= 8 && n <= 11) || (n >= 16 && n <= 26) || n == 30 || (n >= 43 && n <= 45))
    return FieldKind::Bounded;
  // Cosmetic is the remainder, so a field missed by the tests above would be published as freely
  // editable.
  return FieldKind::Cosmetic;
}

constexpr std::size_t kSharedFields = 101;

nlohmann::ordered_json range(std::int64_t low, std::int64_t high) {
  return nlohmann::ordered_json::array({low, high});
}

nlohmann::ordered_json fields_of(FieldKind kind) {
  auto out = nlohmann::ordered_json::array();
  for (std::size_t n = 0; n < kSharedFields; ++n) {
    if (field_kind(n) == kind) out.push_back(n);
  }
  return out;
}

}  // namespace

nlohmann::ordered_json rules_json(const Limits& limits) {
  using Json = nlohmann::ordered_json;
  Json sizes = Json::array();
  for (std::size_t build = 0; build < kBuildHeights.size(); ++build) {
    Json size = Json::object();
    size["heightIn"] = range(kBuildHeights[build].first, kBuildHeights[build].second);
    size["weightLb"] = range(kBuildWeights[build].first, kBuildWeights[build].second);
    sizes.push_back(std::move(size));
  }
  Json created = Json::object();
  // These literals repeat other code: 234..243 is the test in is_created, and ratingCaps is the
  // choice of caps in check_values.
  created["records"] = range(234, 243);
  created["ratingCaps"] = Json::array({98, 90, 98, 98, 98, 98, 98, 98, 85, 99, 99});
  created["totalCap"] = kCreatedTotal;
  created["sizes"] = std::move(sizes);

  // The move rows of each list and level, in row order: runs of equal move_row answers.
  Json rows = Json::array();
  // A run is written once the next row's answer differs: row 10 closes 0..9 as layups level 2, and
  // first becomes 10. Row 93 is past the last move row and serves to close 89..92. Dereferencing
  // move_row(first) relies on 0..92 having no gap.
  std::int64_t first = 0;
  for (std::int64_t row = 1; row <= 93; ++row) {
    if (row < 93 && move_row(row) == move_row(first)) continue;
    const MoveRow kind = *move_row(first);
    Json entry = Json::object();
    entry["kind"] = kListNames[kind.list];
    entry["level"] = kind.level;
    entry["rows"] = range(first, row - 1);
    rows.push_back(std::move(entry));
    first = row;
  }
  Json moves = Json::object();
  // Each inner pair starts with a string, so nlohmann::json makes this an object, not an array of
  // arrays.
  moves["slots"] = Json{{"layups", kListSlots[0]}, {"dunks", kListSlots[1]}, {"tricks", kListSlots[2]}};
  moves["slotLevels"] = kSlotLevels;
  moves["rows"] = std::move(rows);
  moves["unique"] = true;

  Json editable = Json::array();
  for (std::size_t n = 0; n < kSharedFields; ++n) {
    if (field_kind(n) != FieldKind::Fixed) editable.push_back(n);
  }
  Json fields = Json::object();
  fields["cosmetic"] = fields_of(FieldKind::Cosmetic);
  fields["bounded"] = fields_of(FieldKind::Bounded);
  // Written as ranges, unlike the number lists beside it; they must match the Moves test in
  // field_kind.
  fields["moves"] = Json::array({range(68, 73), range(79, 100)});
  fields["fixed"] = fields_of(FieldKind::Fixed);
  Json names = Json::array();
  for (std::size_t n = 0; n < kSharedFields; ++n) names.push_back(field_name(n));

  Json rating_total = Json::object();
  rating_total["ratings"] = kRatingsInTotal;
  rating_total["cap"] = limits.cap;
  rating_total["capOriginal"] = kEmptyBaseCap;
  rating_total["capLegendary"] = 794;
  // The 184 records from_players looks at.
  rating_total["capRecords"] = range(0, 183);
  rating_total["rule"] =
      "total <= cap, or no rating above the character's own base record's (characters[].baseTotal)";

  Json out = Json::object();
  out["version"] = 1;
  out["heightIn"] = range(63, 90);
  out["weightLb"] = range(90, 338);
  // The 140 and 397 of check_values divided by 100.
  out["lbPerInch"] = Json::array({1.4, 3.97});
  // Offsets from the shown size, as check_values applies them: h - 2..h + 2, and w..w + 30 for the
  // weight.
  out["modelHeightOffset"] = range(-2, 2);
  out["modelWeightOffset"] = range(0, 30);
  out["bodyScale"] = Json::array({range(0, 18), range(0, 15), range(0, 22)});
  out["build"] = range(0, 5);
  out["rating"] = range(0, 99);
  out["ratingTotalCap"] = limits.cap;
  out["ratingTotal"] = std::move(rating_total);
  out["created"] = std::move(created);
  out["moves"] = std::move(moves);
  out["editableOnline"] = std::move(editable);
  out["fields"] = std::move(fields);
  out["fieldNames"] = std::move(names);
  out["maxAddedPlayers"] = 64;
  out["maxPlayers"] = 304;
  out["maxRecords"] = kMaxRecords;
  out["maxTeams"] = kMaxTeams;
  return out;
}

}  // namespace kovo_assets::roster_rules
