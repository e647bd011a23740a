// The check of a whole roster file and its report as JSON (roster_rules.hpp).
#include <algorithm>
#include <set>

#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_rules.hpp"
#include "kovo_assets/roster/roster_share.hpp"

#include <fmt/format.h>

namespace kovo_assets::roster_rules {

namespace {

using roster_edits::CharId;
using roster_edits::Created;
using roster_edits::RosterFile;

// A file of 304 entries passes and one of 305 is reported. Neither this bound nor kMostAdded ends
// the check: check_file adds a problem and goes on.
constexpr std::size_t kMostEntries = 304;
constexpr std::size_t kMostAdded = 64;
constexpr std::size_t kTemplate = roster_edits::kCreateAPlayerRecord;
constexpr std::uint64_t kLastSource = 239;  // a shared player's source stays below 240
// The fields an entry keeps from its base record: the model and move-script cells.
constexpr std::array<std::size_t, 10> kSourceFields = {31, 33, 34, 35, 37, 74, 75, 76, 77, 78};

error::Error text_error(std::string message) { return error::Error::text(std::move(message)); }

// An empty optional becomes JSON null, so its key still appears in the object.
nlohmann::ordered_json optional_json(const auto& v) {
  if (!v) return nullptr;
  return nlohmann::ordered_json(*v);
}

void append(std::vector<Problem>& out, std::vector<Problem> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// What an entry is measured against: its base record, the kind check_values judges it as, the
// record a shared roster names as its source, and for a created player whether the save holds
// him (else the base is the create-a-player record).
struct Base {
  // Points into the player table or the map of created players handed to base_of, so it must not
  // outlive them.
  const db::Player* record = nullptr;
  std::uint8_t kind = 0;
  // Empty when the number has no source record. check_file then adds nothing to `sources`, and
  // best_source is left with its other candidates.
  std::optional<std::size_t> source;
  bool saved = false;
};

Base base_of(const CharId& id, std::span<const db::Player> players,
             const std::map<std::size_t, Created>& created) {
  // Needs a table longer than kTemplate. check_file returns an error for a shorter one before it
  // gets here.
  const db::Player& template_record = players[kTemplate];
  Base b;
  switch (id.game) {
    case CharId::Game::Vexo2:
      // The number is compared at full width before the cast, so one past the table falls back to
      // the template record and is never used as an index.
      b.record =
          id.number < players.size() ? &players[static_cast<std::size_t>(id.number)] : &template_record;
      b.kind = id.number >= 234 && id.number <= 243 ? 1 : 0;
      if (id.number <= kLastSource) b.source = static_cast<std::size_t>(id.number);
      break;
    case CharId::Game::Created: {
      // A number too large for std::size_t counts as not found; casting it first could cut it down
      // to another player's slot.
      const auto saved =
          id.number <= SIZE_MAX ? created.find(static_cast<std::size_t>(id.number)) : created.end();
      b.record = saved != created.end() ? &saved->second.player : &template_record;
      b.saved = saved != created.end();
      b.kind = id.number <= 9 ? 1 : 0;
      // 234 + n stays a source only up to 239; n is compared first, so no sum can wrap.
      if (id.number <= kLastSource - kTemplate) b.source = kTemplate + static_cast<std::size_t>(id.number);
      break;
    }
    case CharId::Game::V3gc:
    case CharId::Game::V1gc:
      // These characters have no record in the table, so they are measured against the template,
      // as kind 2 and without a source.
      b.record = &template_record;
      b.kind = 2;
      break;
  }
  return b;
}

// An entry without animations or moves has nothing to check, and a list it leaves out is skipped.
// The lists it does give are checked as strict whatever their length, unlike those in
// created_moves.
std::vector<Problem> entry_moves(const RosterFile& file, std::size_t i) {
  std::vector<Problem> out;
  const auto& animations = file.players[i].animations;
  if (!animations || !animations->moves) return out;
  const auto& m = *animations->moves;
  if (m.layups) append(out, check_move_list(0, *m.layups, true));
  if (m.dunks) append(out, check_move_list(1, *m.dunks, true));
  if (m.tricks) append(out, check_move_list(2, *m.tricks, true));
  return out;
}

// A created player's lists are strict only when they fill every slot of their list.
std::vector<Problem> created_moves(const roster_edits::Moves& moves) {
  std::vector<Problem> out;
  const std::array<const std::vector<std::uint8_t>*, 3> lists = {&moves.layups, &moves.dunks, &moves.tricks};
  // The full lengths of layups, dunks and tricks, in the order of `lists`. Six layups are checked
  // strictly, five are not.
  static constexpr std::array<std::size_t, 3> kSlots = {6, 11, 11};
  for (std::uint8_t list = 0; list < 3; ++list) {
    const std::vector<std::int32_t> wide(lists[list]->begin(), lists[list]->end());
    append(out, check_move_list(list, wide, lists[list]->size() == kSlots[list]));
  }
  return out;
}

}  // namespace

nlohmann::ordered_json Problem::to_json() const {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["player"] = optional_json(player);
  o["record"] = optional_json(record);
  o["character"] = optional_json(character);
  o["field"] = field;
  o["value"] = value;
  o["allowed"] = allowed ? nlohmann::ordered_json::array({allowed->first, allowed->second})
                         : nlohmann::ordered_json(nullptr);
  o["message"] = message;
  return o;
}

nlohmann::ordered_json Report::to_json() const {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["version"] = 1;
  o["legal"] = legal();
  o["fingerprint"] = fingerprint;
  o["ratingTotalCap"] = cap;
  // Built as an array from the start, because a default JSON value is null and an empty report
  // would then print null in place of [].
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const PlayerTotal& p : players) {
    nlohmann::ordered_json e = nlohmann::ordered_json::object();
    e["player"] = p.player;
    e["record"] = p.record;
    e["character"] = p.character;
    e["total"] = p.total;
    e["baseTotal"] = p.base_total;
    list.push_back(std::move(e));
  }
  o["players"] = std::move(list);
  nlohmann::ordered_json problem_list = nlohmann::ordered_json::array();
  for (const Problem& p : problems) problem_list.push_back(p.to_json());
  o["problems"] = std::move(problem_list);
  return o;
}

// Compares the two records field by field in their shared form. The allowed range is the base's
// own value twice: a base of 12 edited to 15 gives value 15 and allowed [12, 12].
std::vector<Problem> check_source(const db::Player& edited, const db::Player& base) {
  const std::vector<std::int16_t> now = roster_share::fields_of(edited);
  const std::vector<std::int16_t> was = roster_share::fields_of(base);
  std::vector<Problem> out;
  for (std::size_t f : kSourceFields) {
    if (now[f] == was[f]) continue;
    Problem p;
    p.field = field_name(f);
    p.value = now[f];
    p.allowed = {was[f], was[f]};
    p.message = fmt::format("field {} may not change online (the source record has {})", f, was[f]);
    out.push_back(std::move(p));
  }
  return out;
}

Result<Report> check_file(const RosterFile& file, const CheckTables& tables,
                          const std::map<std::size_t, Created>& created,
                          const std::optional<std::array<std::uint8_t, 32>>& mod_id) {
  Report report;
  // Taken from the table as it was handed in, before the file is applied, so the edits cannot move
  // the limits they are judged by.
  const Limits limits = Limits::from_players(tables.players);
  report.cap = limits.cap;
  std::vector<Problem>& problems = report.problems;

  const std::size_t entries = file.players.size();
  if (entries > kMostEntries) {
    Problem p("players", entries, fmt::format("{} players (at most {})", entries, kMostEntries));
    p.allowed = std::pair<std::int64_t, std::int64_t>(0, kMostEntries);
    problems.push_back(std::move(p));
  }
  // An entry with a slot replaces a record; one without a slot counts as added.
  const auto added = static_cast<std::size_t>(
      std::count_if(file.players.begin(), file.players.end(), [](const auto& p) { return !p.slot; }));
  if (added > kMostAdded) {
    Problem p("players", added, fmt::format("{} added players (at most {})", added, kMostAdded));
    p.allowed = std::pair<std::int64_t, std::int64_t>(0, kMostAdded);
    problems.push_back(std::move(p));
  }
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < entries; ++i) {
    const auto& slot = file.players[i].slot;
    // insert reports false for a slot already seen, so the problem names the later entry. Three
    // entries for one slot give two problems.
    if (!slot || seen.insert(*slot).second) continue;
    Problem p("slot", *slot, fmt::format("slot {} is replaced twice", *slot));
    p.player = i;
    p.character = file.players[i].character;
    problems.push_back(std::move(p));
  }

  // The edits go into copies. base_of and the totals below still need the unedited table to
  // compare with.
  std::vector<db::Player> players(tables.players.begin(), tables.players.end());
  std::vector<db::Team> teams(tables.teams.begin(), tables.teams.end());
  // A file that cannot be applied ends the check with an error and no report; broken rules, in
  // contrast, are collected in the report.
  KOVO_TRY(roster_edits::Applied applied, roster_edits::apply(file, players, created));
  KOVO_TRY_VOID(roster_edits::apply_teams(file, teams));
  append(problems, record_counts(players.size()));
  // base_of reads players[kTemplate] without a test of its own, so this has to come before the
  // loop.
  if (tables.players.size() <= kTemplate) return fail(text_error("no create-a-player record"));

  // Runs parallel to file.players: records[i] is the table record that entry i edits.
  const std::vector<std::uint64_t> records = file.records();
  std::map<std::size_t, std::size_t> sources;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string& character = file.players[i].character;
    KOVO_TRY(CharId id, CharId::parse(character));
    const Base base = base_of(id, tables.players, created);
    if (records[i] >= players.size()) {
      // The application grows the table to every entry's record; past it is our own fault.
      return fail(
          text_error(fmt::format("roster.json player {}: record {} is past the table", i, records[i])));
    }
    const auto r = static_cast<std::size_t>(records[i]);
    const db::Player& edited = players[r];
    // The row is added even for a created player the save does not hold; his base total is then
    // the template's.
    report.players.push_back({character, i, r, total(edited), total(*base.record)});
    // Keyed by the edited record, as best_source looks it up. If two entries share a record, the
    // later one's source stays.
    if (base.source) sources[r] = *base.source;

    std::vector<Problem> own;
    if (id.game == CharId::Game::Created && !base.saved) {
      // The entry stands on the create-a-player record, whose sizes and ratings are a template's
      // (a height of 0): the fault is the missing player, not his values.
      Problem missing;
      missing.field = "character";
      missing.value = character;
      missing.message = fmt::format("{} is not in the save", character);
      own.push_back(std::move(missing));
    } else {
      own = check_values(edited, base.kind, limits, base.record);
      append(own, check_source(edited, *base.record));
    }
    append(own, entry_moves(file, i));
    // The problems are gathered per entry so that they can be stamped here with the entry, record
    // and character they belong to.
    for (Problem& p : own) {
      p.player = i;
      p.record = r;
      p.character = character;
    }
    append(problems, std::move(own));
  }

  // Goes through every created player handed in, whether or not an entry uses him, so these
  // problems are labelled by save slot and not by entry.
  for (const auto& [slot, c] : created) {
    std::vector<Problem> own = created_moves(c.moves);
    for (Problem& p : own) p.character = fmt::format("created:{}", slot);
    append(problems, std::move(own));
  }
  append(problems, check_teams(teams, players.size()));

  std::map<std::size_t, roster_edits::Moves> moves;
  for (const auto& [slot, c] : created) moves[slot] = c.moves;
  // The shared form is measured against the disc's tables, while the entries above were measured
  // against tables.players. The two may differ.
  const roster_share::SharedRoster shared = roster_share::SharedRoster::diff(
      mod_id, tables.disc_players, tables.disc_teams, players, teams, applied, moves, sources);
  const Tables reference{tables.disc_players, tables.disc_teams, tables.players, limits};
  const std::set<std::uint64_t> edited_records(records.begin(), records.end());
  // Problems on records that an entry edits were looked for in the loop above, and those of teams
  // by check_teams, so both are dropped here to avoid reporting them twice. What stays concerns
  // records no entry touches, or no record at all.
  for (Problem& p : check_shared(shared, reference)) {
    if (p.record && edited_records.contains(*p.record)) continue;
    if (p.field.starts_with("teams")) continue;
    problems.push_back(std::move(p));
  }
  // Set even when problems were found, so an illegal roster has a fingerprint too.
  report.fingerprint = shared.fingerprint();
  return report;
}

}  // namespace kovo_assets::roster_rules
