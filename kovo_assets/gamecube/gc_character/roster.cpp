/*
 * Turns the third title's team and player tables into characters with readable names, unique keys
 * and team rosters. The passes of the roster step depend on their order: team names are gathered
 * first because characters carry them, and keys are given out before the teams are filled because
 * rosters list character ids. Text read from a table is charged to a budget shared by the whole
 * step, and a failed read ends the step with that error. Name cleaning, key assignment and the
 * height calculation also work on their own, without the tables.
 */
#include "kovo_assets/gamecube/gc_character/roster.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "base/text.hpp"
#include "kovo_assets/gamecube/gc_character/text.hpp"
#include "kovo_assets/gamecube/gc_character/v3.hpp"

#include <fmt/format.h>

namespace kovo_assets::gc_character {

namespace {

// The stored kind codes of the player table, by stored value.
constexpr std::uint8_t kStoredKind[] = {kKindLeague, kKindKovo,    kKindLegend,
                                        kKindGuest,  kKindGeneric, kKindPreset};

// Looked up before the caller's rows, so a setting with one of these keys has no effect.
const TeamName BUILT_IN_TEAM_NAMES[] = {
    {"KtTEAM_CREATED_BALLERS", "Created Ballers"},
    {"KtTEAM_KOVO_LEGENDS", "Kovo Legends"},
};

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A lower rank picks its key earlier and so is likelier to keep the plain slug. League, legend and
// kovo players share a rank, which leaves their order to the record number.
int key_rank(std::uint8_t kind) {
  switch (kind) {
    case kKindGuest:
      return 0;
    case kKindLeague:
    case kKindLegend:
    case kKindKovo:
      return 1;
    case kKindGeneric:
      return 2;
    case kKindPreset:
      return 3;
    default:
      return 4;
  }
}

// Works byte by byte: "Jo-Ann O'Neal" gives "jo_ann_o_neal". The bytes of a non-ASCII letter count
// as separators, so a name without ASCII letters or digits gives an empty slug, which the caller
// has to replace.
std::string slug_of(std::string_view name) {
  std::string slug;
  for (char c : name) {
    const char lower = kovo_base::ascii_lower(c);
    if ((lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9')) {
      slug += lower;
    } else if (!slug.empty() && slug.back() != '_') {
      slug += '_';
    }
  }
  while (!slug.empty() && slug.back() == '_') slug.pop_back();
  return slug;
}

// Table reads of one roster step: signed cells, and texts through the table's text budget.
class Reader {
 public:
  // Holds a reference, so the table must outlive the reader. Use one reader per table for the
  // whole step, since a new one starts a new budget.
  explicit Reader(const db::Table& table) : table_(table), budget_(table) {}

  Result<std::int32_t> cell(std::size_t r, std::size_t f) const {
    KOVO_TRY(const std::int16_t v, table_.raw(r, f));
    return std::int32_t{v};
  }
  Result<std::optional<std::string>> text(std::size_t r, std::size_t f) {
    return table_.string(r, f, budget_);
  }
  // A copy of a text made for one more record: shared texts are paid for once per copy.
  Result<std::string> copy(const std::string& s) {
    KOVO_TRY_VOID(budget_.take(s.size()));
    return s;
  }

 private:
  const db::Table& table_;
  db::TextBudget budget_;
};

// City or nickname of a team: none when absent, "N/A" or beginning with "KT".
Result<std::optional<std::string>> team_text(Reader& teams, std::size_t r, std::size_t f) {
  KOVO_TRY(auto text, teams.text(r, f));
  if (text && (*text == "N/A" || starts(*text, "KT"))) text.reset();
  return text;
}

// `from` must not be empty: it would be found at 0 again and again without shortening `s`, and the
// loop would not end.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  while (true) {
    const std::size_t at = s.find(from);
    out += s.substr(0, at);
    if (at == std::string_view::npos) return out;
    out += to;
    s.remove_prefix(at + from.size());
  }
}

// The first rule that matches decides: built-in names, the caller's rows, the two key patterns,
// city with nickname, and last the key itself.
std::string team_display_name(const std::string& key, const std::optional<std::string>& city,
                              const std::optional<std::string>& nickname,
                              const std::vector<TeamName>& extra) {
  for (const TeamName& row : BUILT_IN_TEAM_NAMES) {
    if (row.key == key) return row.name;
  }
  for (const TeamName& row : extra) {
    if (row.key == key) return row.name;
  }
  const std::size_t length = detail::characters(key);
  // The prefix takes 7 characters and "_STARS" 6, so a length of 16 leaves exactly three between
  // them, as in "KtTEAM_ABC_STARS". The legends test below leaves three as well (7 + 3 + 8 = 18).
  if (length == 16 && starts(key, "KtTEAM_") && ends(key, "_STARS")) return "All-Stars";
  if (length == 18 && starts(key, "KtTEAM_") && ends(key, "_LEGENDS")) return "Legends";
  if ((starts(key, "Kt") || starts(key, "KT")) && city && nickname) return *city + " " + *nickname;
  // The text replaced is a backslash followed by the letter n, not a newline character.
  return replace_all(key, "\\n", " ");
}

}  // namespace

std::string clean_name(std::string_view text) {
  std::string_view rest;
  bool stripped = false;
  // Longer prefixes must be tried before "Kt"; otherwise "KtCM_JOHN" would lose only "Kt" and keep
  // "CM_".
  for (std::string_view prefix : {"KtCM_", "Kt_", "KT_", "Kt"}) {
    if (starts(text, prefix)) {
      rest = text.substr(prefix.size());
      stripped = true;
      break;
    }
  }
  if (!stripped) return std::string(text);
  // Small letters mean the capitals are already as wanted: "Kt_John_McKay" becomes "John McKay".
  // Here a double "_" gives two spaces.
  if (std::any_of(rest.begin(), rest.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    std::string out(rest);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
  }
  std::string out;
  while (!rest.empty()) {
    const std::size_t cut = rest.find('_');
    const std::string_view part = rest.substr(0, cut);
    // Empty parts are skipped, so "KtCM_JOHN__SMITH" gives "John Smith" with one space. A text
    // that is nothing but a prefix gives an empty name.
    if (!part.empty()) {
      if (!out.empty()) out += ' ';
      out += kovo_base::ascii_upper(part[0]);
      out += kovo_base::ascii_lower(part.substr(1));
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return out;
}

void assign_keys(std::vector<CharacterInfo>& characters) {
  std::vector<std::size_t> order(characters.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts indexes rather than characters, so the caller's vector keeps its order. Being stable, it
  // leaves entries of equal rank and record in their given order, which makes the keys repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const CharacterInfo& x = characters[a];
    const CharacterInfo& y = characters[b];
    return std::pair(key_rank(x.kind), x.record) < std::pair(key_rank(y.kind), y.record);
  });
  std::set<std::string, std::less<>> taken;
  // The next suffix to try after "{slug}_{player_id}", so that many equal names stay linear.
  std::map<std::string, std::size_t, std::less<>> next_suffix;
  for (std::size_t i : order) {
    CharacterInfo& c = characters[i];
    std::string key = slug_of(c.name);
    if (key.empty()) key = fmt::format("player_{}", c.player_id);
    // Four players named "Sam Lee", all with player id 7, get "sam_lee", "sam_lee_7",
    // "sam_lee_7_2" and "sam_lee_7_3".
    if (taken.contains(key)) {
      key = fmt::format("{}_{}", key, c.player_id);
      if (taken.contains(key)) {
        std::size_t& n = next_suffix.try_emplace(key, 2).first->second;
        while (taken.contains(fmt::format("{}_{}", key, n))) ++n;
        key = fmt::format("{}_{}", key, n++);
      }
    }
    taken.insert(key);
    // The title prefix keeps equal keys of the two titles apart. The id must be built before `key`
    // is moved from on the next line.
    c.id = fmt::format("{}:{}", c.first_title ? "v1gc" : "v3gc", key);
    c.key = std::move(key);
  }
}

float model_height_in(const CharacterInfo& character, const character::Character& model, float units) {
  const float h = character.height_in ? static_cast<float>(*character.height_in) : 78.0f;
  if (character.first_title) return h;
  const bool rigid = std::any_of(model.notes.begin(), model.notes.end(),
                                 [](const std::string& n) { return n.find("rigid") != std::string::npos; });
  const std::size_t bones = model.bones.size();
  // The conditional covers the whole `||` test: 43 or 44 bones need the rigid note as well as
  // positive units, while other counts need only the units.
  const bool measured = bones == 43 || bones == 44 ? rigid && units > 0 : units > 0;
  if (!measured) return h;
  const auto bounds = model.bounds();
  const float extent = bounds ? bounds->max[1] - bounds->min[1] : 0.0f;
  // With a roster height of 80, a model 1.5 high and units of 2, this gives 80 * 1.5 / 2 = 60. A
  // model without bounds has extent 0 and gives 0.
  return h * extent / units;
}

Result<Roster> V3::roster(const std::vector<TeamName>& team_names) const {
  Reader team_table(teams);
  Reader player_table(players);

  // Pass 1: the teams' display names, by team id.
  std::map<std::int32_t, std::string> display;
  for (std::size_t r = 0; r < teams.records(); ++r) {
    KOVO_TRY(const std::int32_t id, team_table.cell(r, 0));
    KOVO_TRY(const auto key, team_table.text(r, 1));
    KOVO_TRY(const auto city, team_text(team_table, r, 2));
    KOVO_TRY(const auto nickname, team_text(team_table, r, 3));
    // When two records share a team id, the later one's name stands.
    display.insert_or_assign(id, team_display_name(key.value_or(""), city, nickname, team_names));
  }

  // Pass 2: the characters.
  Roster out;
  for (std::size_t r = 0; r < players.records(); ++r) {
    KOVO_TRY(const std::int32_t stored_cell, player_table.cell(r, 5));
    // The unsigned cast turns a negative cell into a large number (-1 becomes 65535), so the
    // single test below drops both ends and keeps the later index into `kStoredKind` within its
    // six entries.
    const auto stored = static_cast<std::uint16_t>(stored_cell);
    if (stored > 5) continue;
    bool has_look = false;
    // A record counts as a character only if one of columns 30 to 69 holds a non-zero pool word. A
    // word that cannot be read counts as absent here and does not fail the step.
    for (std::size_t c = 30; c <= 69 && !has_look; ++c) {
      const auto word = players.pool_word(r, c);
      has_look = word && *word && **word != 0;
    }
    if (!has_look) continue;

    CharacterInfo ch;
    KOVO_TRY(const auto last, player_table.text(r, 1));
    KOVO_TRY(const auto first, player_table.text(r, 2));
    ch.last_name = clean_name(last.value_or(""));
    ch.first_name = clean_name(first.value_or(""));
    // Trimming removes the joining space when either name is missing.
    ch.name = std::string(kovo_base::trim(ch.first_name + " " + ch.last_name));
    if (ch.name.empty()) ch.name = ch.last_name;

    const auto& kinds = players.kinds();
    ch.raw.reserve(kinds.size());
    // Each column adds exactly one entry, so `raw[c]` belongs to column c. A pool column without a
    // word is stored as -1, and a string column stores its raw cell as well as its text.
    for (std::size_t c = 0; c < kinds.size(); ++c) {
      if (kinds[c] == db::FieldKind::PoolA || kinds[c] == db::FieldKind::PoolB) {
        KOVO_TRY(const auto word, players.pool_word(r, c));
        ch.raw.push_back(word ? std::int64_t{*word} : -1);
        continue;
      }
      if (kinds[c] == db::FieldKind::String) {
        KOVO_TRY(auto text, player_table.text(r, c));
        if (text) ch.strings.emplace(c, std::move(*text));
      }
      KOVO_TRY(const std::int32_t v, player_table.cell(r, c));
      ch.raw.push_back(v);
    }

    KOVO_TRY(ch.player_id, player_table.cell(r, 0));
    KOVO_TRY(auto nickname, player_table.text(r, 14));
    if (nickname && !nickname->empty()) ch.nickname = std::move(*nickname);
    KOVO_TRY(const std::int32_t team, player_table.cell(r, 12));
    // A negative cell means no team. An id that the team table lacks is still kept, only without a
    // name.
    if (team >= 0) {
      ch.team = team;
      if (const auto name = display.find(team); name != display.end()) {
        KOVO_TRY(ch.team_name, player_table.copy(name->second));
      }
    }
    KOVO_TRY(const std::int32_t jersey, player_table.cell(r, 4));
    if (jersey >= 0) ch.jersey = jersey;
    ch.kind = kStoredKind[stored];
    // Presets are left without a position whatever their cell holds.
    if (ch.kind != kKindPreset) {
      KOVO_TRY(const std::int32_t position, player_table.cell(r, 13));
      if (position >= 0) ch.position = position;
    }
    KOVO_TRY(const std::int32_t height, player_table.cell(r, 18));
    if (height > 0) ch.height_in = height;
    KOVO_TRY(const std::int32_t weight, player_table.cell(r, 19));
    if (weight > 0) ch.weight_lb = weight;
    KOVO_TRY(const std::int32_t female, player_table.cell(r, 22));
    KOVO_TRY(const std::int32_t kid, player_table.cell(r, 23));
    ch.female = female == 1;
    ch.kid = kid == 1;
    for (std::size_t c = 91; c <= 101; ++c) {
      KOVO_TRY(const std::int32_t rating, player_table.cell(r, c));
      ch.ratings.push_back(rating);
    }
    // This is the row in the player table, not the index in `out.characters`; the two drift apart
    // once a row is skipped.
    ch.record = r;
    ch.first_title = false;
    out.characters.push_back(std::move(ch));
  }

  // Pass 3: keys and ids.
  assign_keys(out.characters);

  // Pass 4: the teams' rosters.
  std::map<std::int32_t, const std::string*> ids;
  // The map points at ids inside `out.characters`, so that vector must not grow or be reordered
  // until the teams are done. Of several characters with one player id, the last is found.
  for (const CharacterInfo& c : out.characters) ids.insert_or_assign(c.player_id, &c.id);
  for (std::size_t r = 0; r < teams.records(); ++r) {
    TeamInfo team;
    KOVO_TRY(team.id, team_table.cell(r, 0));
    for (std::size_t c = 5; c <= 10; ++c) {
      KOVO_TRY(const std::int32_t player, team_table.cell(r, c));
      const auto found = ids.find(player);
      // Drops slots whose player id matches no character, including players left out in pass 2.
      if (found == ids.end()) continue;
      // A player listed in two slots of a team appears once, at the first slot.
      if (std::find(team.roster.begin(), team.roster.end(), *found->second) != team.roster.end()) continue;
      KOVO_TRY(auto id, team_table.copy(*found->second));
      team.roster.push_back(std::move(id));
    }
    KOVO_TRY(team.city, team_text(team_table, r, 2));
    KOVO_TRY(team.nickname, team_text(team_table, r, 3));
    // Looked up by id, so records sharing a team id also share the name that pass 1 kept.
    if (const auto name = display.find(team.id); name != display.end()) {
      KOVO_TRY(team.name, team_table.copy(name->second));
    }
    out.teams.push_back(std::move(team));
  }
  return out;
}

}  // namespace kovo_assets::gc_character
