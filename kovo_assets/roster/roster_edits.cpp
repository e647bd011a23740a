// The roster file's schema and its application to the player and team tables. The process-wide
// state that applies it on every table read is in roster_edits_state.cpp.
#include "kovo_assets/roster/roster_edits.hpp"

#include <algorithm>
#include <limits>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_assets/gamecube/gc_discs.hpp"

#include <fmt/format.h>

namespace kovo_assets::roster_edits {

namespace {

using json::Value;
using kovo_base::debug_quote;

error::Error text_error(std::string message) { return error::Error::text(std::move(message)); }

// The length check comes first so that both sides compared have the prefix's length; a text
// shorter than the prefix never matches.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         kovo_base::equal_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// --- Reading the schema: every error names where it is, line and column included. ---

std::string found(const Value& v) {
  switch (v.kind()) {
    case json::Kind::Null:
      return "null";
    case json::Kind::Bool:
      return "a boolean";
    case json::Kind::Number:
      // A number is quoted as written so that the message shows the offending value; the other
      // kinds are only named.
      return json::number_text(v.number());
    case json::Kind::String:
      return "text";
    case json::Kind::Array:
      return "an array";
    case json::Kind::Object:
      return "an object";
  }
  return "a value";
}

error::Error wrong(const Value& v, std::string_view path, std::string_view expected) {
  return json::error_at(v.at, fmt::format("{}: expected {}, found {}", path, expected, found(v)));
}

// A member that counts as absent when it is null.
const Value* optional_member(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  return v == nullptr || v->is_null() ? nullptr : v;
}

// Absent and null both give an empty optional, while "" counts as a present text. A member of
// another type fails the Result.
Result<std::optional<std::string>> text_or_null(const Value& object, std::string_view key,
                                                std::string_view path) {
  const Value* v = optional_member(object, key);
  if (v == nullptr) return std::optional<std::string>();
  if (!v->is_string()) return fail(wrong(*v, path, "text or null"));
  return std::optional<std::string>(v->string());
}

// An integer in lo..hi; a number outside is out of range, anything else the wrong type.
Result<std::int64_t> integer_in(const Value& v, std::string_view path, std::string_view expected,
                                std::int64_t lo, std::int64_t hi) {
  // A fraction or a non-number is the wrong type. An integer for which integer() yields nothing is
  // reported as out of range, the same as one outside lo..hi.
  if (!v.is_number() || !v.number().is_integer()) return fail(wrong(v, path, expected));
  const auto n = v.number().integer();
  if (!n || *n < lo || *n > hi) {
    return fail(json::error_at(
        v.at, fmt::format("{}: {} is out of range ({}..{})", path, json::number_text(v.number()), lo, hi)));
  }
  return *n;
}

// Separate from integer_in because slots use the whole unsigned 64-bit range, whose upper half
// does not fit the signed bounds there.
Result<std::uint64_t> unsigned_of(const Value& v, std::string_view path) {
  if (!v.is_number() || !v.number().is_integer()) return fail(wrong(v, path, "an unsigned integer"));
  if (v.number().form != json::Number::Form::Unsigned) {
    return fail(json::error_at(v.at, fmt::format("{}: {} is out of range (0..{})", path,
                                                 json::number_text(v.number()), UINT64_MAX)));
  }
  return v.number().unsigned_value;
}

// A missing list stays an empty optional, which is not the same as []: move_bytes leaves the first
// alone and turns the second into a full list of 255s.
Result<std::optional<std::vector<std::int32_t>>> move_rows(const Value& moves, std::string_view key,
                                                           std::string_view path) {
  const Value* v = optional_member(moves, key);
  if (v == nullptr) return std::optional<std::vector<std::int32_t>>();
  const std::string here = fmt::format("{}.{}", path, key);
  if (!v->is_array()) return fail(wrong(*v, here, "an array of move rows or null"));
  std::vector<std::int32_t> rows;
  rows.reserve(v->array().size());
  for (std::size_t k = 0; k < v->array().size(); ++k) {
    // Only the 32-bit range is enforced here, so the cast below loses nothing. Reducing rows to
    // bytes and to the slots available is left to move_bytes.
    KOVO_TRY(std::int64_t row,
             integer_in(v->array()[k], fmt::format("{}[{}]", here, k), "an integer", INT32_MIN, INT32_MAX));
    rows.push_back(static_cast<std::int32_t>(row));
  }
  return std::optional<std::vector<std::int32_t>>(std::move(rows));
}

Result<std::optional<Animations>> animations_of(const Value& player, std::string_view path) {
  const Value* v = optional_member(player, "animations");
  if (v == nullptr) return std::optional<Animations>();
  const std::string here = fmt::format("{}.animations", path);
  if (!v->is_object()) return fail(wrong(*v, here, "an object or null"));
  Animations a;
  // Each key is paired with a pointer to the member of `a` it fills, so the loop writes straight
  // into `a`; every one of these texts may be missing or null.
  const std::pair<const char*, std::optional<std::string>*> sources[] = {{"from", &a.from},
                                                                         {"gait", &a.gait},
                                                                         {"shot", &a.shot},
                                                                         {"idle", &a.idle},
                                                                         {"celebrate", &a.celebrate}};
  for (auto [key, field] : sources) {
    KOVO_TRY(*field, text_or_null(*v, key, fmt::format("{}.{}", here, key)));
  }
  if (const Value* m = optional_member(*v, "moves")) {
    const std::string moves_path = here + ".moves";
    if (!m->is_object()) return fail(wrong(*m, moves_path, "an object or null"));
    MoveLists lists;
    KOVO_TRY(lists.layups, move_rows(*m, "layups", moves_path));
    KOVO_TRY(lists.dunks, move_rows(*m, "dunks", moves_path));
    KOVO_TRY(lists.tricks, move_rows(*m, "tricks", moves_path));
    a.moves = std::move(lists);
  }
  return std::optional<Animations>(std::move(a));
}

Result<RosterPlayer> player_of(const Value& v, std::string_view path) {
  if (!v.is_object()) return fail(wrong(v, path, "an object"));
  RosterPlayer p;
  // A null slot counts as absent, and that makes the entry an added player instead of a replacing
  // one.
  if (const Value* slot = optional_member(v, "slot")) {
    KOVO_TRY(p.slot, unsigned_of(*slot, fmt::format("{}.slot", path)));
  }
  const Value* character = v.find("character");
  if (character == nullptr) return fail(json::error_at(v.at, fmt::format("{}: missing \"character\"", path)));
  if (!character->is_string()) return fail(wrong(*character, fmt::format("{}.character", path), "text"));
  p.character = character->string();
  KOVO_TRY(p.model, text_or_null(v, "model", fmt::format("{}.model", path)));
  KOVO_TRY(p.team, text_or_null(v, "team", fmt::format("{}.team", path)));
  // Looked up with find, so an explicit null is an error here, unlike the optional members. Only
  // the object shape is checked; the names and values inside are judged later by apply_edits.
  if (const Value* edits = v.find("edits")) {
    if (!edits->is_object()) return fail(wrong(*edits, fmt::format("{}.edits", path), "an object"));
    p.edits = edits->object();
  }
  KOVO_TRY(p.animations, animations_of(v, path));
  return p;
}

Result<RosterFile> file_of(const Value& v) {
  if (!v.is_object()) return fail(wrong(v, "the file", "an object"));
  RosterFile file;
  // Without a version the member keeps its default. The value is only range-checked here;
  // RosterFile::parse decides whether that version can be read.
  if (const Value* version = v.find("version")) {
    if (!version->is_number()) return fail(wrong(*version, "version", "an unsigned 32-bit integer"));
    KOVO_TRY(std::int64_t n, integer_in(*version, "version", "an unsigned 32-bit integer", 0, UINT32_MAX));
    file.version = static_cast<std::uint32_t>(n);
  }
  KOVO_TRY(file.base, text_or_null(v, "base", "base"));
  if (const Value* players = v.find("players")) {
    if (!players->is_array()) return fail(wrong(*players, "players", "an array"));
    file.players.reserve(players->array().size());
    for (std::size_t i = 0; i < players->array().size(); ++i) {
      // The path grows as the readers descend, so an error deep in the file can name a place such
      // as players[2].animations.moves.dunks[0].
      KOVO_TRY(RosterPlayer p, player_of(players->array()[i], fmt::format("players[{}]", i)));
      file.players.push_back(std::move(p));
    }
  }
  return file;
}

// --- Edits ---

struct NamedField {
  std::string_view name;
  // Index into db::Player::cells of the first value the name covers.
  std::size_t first;
  std::size_t count;  // 1 for a single value
};

// Maps edit names to cell numbers, the same numbers "raw" uses: {"jersey": 7} and {"raw": {"5":
// 7}} write the same cell.
constexpr NamedField kSingleFields[] = {
    {"id", 0, 1},
    {"team", 3, 1},
    {"position", 4, 1},
    {"jersey", 5, 1},
    {"skinTone", 7, 1},
    {"heightIn", 8, 1},
    {"weightLb", 9, 1},
    {"modelHeightIn", 10, 1},
    {"modelWeightLb", 11, 1},
    {"female", 12, 1},
    {"leftHanded", 13, 1},
    {"portrait", 14, 1},
    {"style", 27, 1},
    {"star", 28, 1},
    {"build", 30, 1},
    {"look", 32, 1},
    {"clothing", 36, 1},
    {"shoes", 38, 1},
    {"hairStyle", 39, 1},
    {"hairColor", 40, 1},
    {"facialHairStyle", 41, 1},
    {"facialHairColor", 42, 1},
};
// The ranges are 16..26, 43..45 and 46..67. Cell 67 is the highest a name reaches, within the 68
// values that sync demands.
constexpr NamedField kListFields[] = {{"ratings", 16, 11}, {"bodyScale", 43, 3}, {"accessories", 46, 22}};

const NamedField* named(std::span<const NamedField> table, std::string_view name) {
  for (const NamedField& f : table) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// A JSON integer in the signed 16-bit range, or a boolean (1 or 0).
std::optional<std::int16_t> small_number(const Value& v) {
  // Accepting booleans lets an edit such as "female": true store 1. Numbers are refused and not
  // wrapped when they do not fit, so 40000 gives nothing.
  if (v.is_bool()) return static_cast<std::int16_t>(v.boolean() ? 1 : 0);
  if (!v.is_number()) return std::nullopt;
  const auto n = v.number().integer();
  if (!n || *n < INT16_MIN || *n > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(*n);
}

// Control characters dropped (below U+0020 and U+007F..U+009F), the first 64 characters kept.
std::string clean_text(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  // The limit counts characters, not bytes, so the result can be up to 256 bytes long, and a
  // multi-byte character is never split. Dropped characters do not use up the limit.
  for (std::size_t i = 0; i < text.size() && kept < 64;) {
    std::uint32_t cp = 0;
    std::size_t len = kovo_base::detail::utf8_scalar(text, i, cp);
    if (len == 0) {  // not reached for texts the JSON reader gave: they are UTF-8
      ++i;
      continue;
    }
    if (cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F)) {
      out.append(text.substr(i, len));
      ++kept;
    }
    i += len;
  }
  return out;
}

// Takes a 32-bit value so that a sum or difference of two 16-bit values arrives intact and is then
// clamped: 40000 becomes 32767.
std::int16_t sat16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

// Returns a pointer into the object, valid only while the object lives unchanged; with a repeated
// key it is the first one.
const Value* member_of(const json::Object& object, std::string_view key) {
  for (const json::Member& m : object) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// --- Applying a file ---

std::uint64_t created_record(std::uint64_t slot) {
  // No slot reaches this far in a real save; a hostile one names no record rather than wrapping.
  return slot > UINT64_MAX - kCreateAPlayerRecord ? UINT64_MAX : kCreateAPlayerRecord + slot;
}

// Caps instead of truncating: a record of 2^32 + 5 cut to 32 bits would become 5 and name an
// unrelated player.
std::uint32_t record32(std::uint64_t record) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(record, UINT32_MAX));
}

// The record that draws a character's look: its own record, the created slot's, or 234.
std::uint64_t look_record(const CharId& id) {
  switch (id.game) {
    case CharId::Game::Vexo2:
      return id.number;
    case CharId::Game::Created:
      return created_record(id.number);
    case CharId::Game::V3gc:
    case CharId::Game::V1gc:
      return kCreateAPlayerRecord;
  }
  return kCreateAPlayerRecord;
}

// Created players, stars past 145 and teams from 29 keep the team their record had before.
std::int16_t look_team(std::int16_t before, std::uint64_t record, std::int16_t now) {
  // With a starting team of 3 that is not the created players' team, record 12 moved to team 7
  // gives 7, and moved to team 30 gives 3. Record 150 gives 3 whatever the new team is.
  return before == db::kCreatedPlayerTeam || record >= 145 || now >= 29 ? before : now;
}

// What every player of one file is applied against. `base` is a copy made before the first player
// is applied, so a character id means the unedited record even if an earlier entry replaced it.
// `notes` is the result's own list. All members are references, so a Context must not outlive the
// locals of apply.
struct Context {
  const std::vector<db::Player>& base;
  const db::Player& template_record;
  const std::map<std::size_t, Created>& created;
  std::vector<std::string>& notes;
};

// The record a character id starts from.
Result<db::Player> start_record(const CharId& id, const Context& cx) {
  // A Vexo2 number past the table is an error, whereas a created player missing from the save, or
  // a GameCube character without an entry, only adds a note and starts from the template record.
  switch (id.game) {
    case CharId::Game::Vexo2:
      if (id.number >= cx.base.size()) {
        return fail(text_error(fmt::format("vexo2:{} is past the {} records", id.number, cx.base.size())));
      }
      return cx.base[id.number];
    case CharId::Game::Created: {
      // On a platform whose size_t is narrower than 64 bits, the cast below could otherwise turn a
      // huge number into another slot's key.
      if (id.number <= SIZE_MAX) {
        const auto it = cx.created.find(static_cast<std::size_t>(id.number));
        if (it != cx.created.end()) return it->second.player;
      }
      cx.notes.push_back(
          fmt::format("created:{} is not in this save; starting from the create-a-player record", id.number));
      return cx.template_record;
    }
    case CharId::Game::V3gc:
    case CharId::Game::V1gc:
      break;
  }
  db::Player record = cx.template_record;
  const GameCubeLookup found = gamecube_lookup(id.gamecube);
  if (!found.entry) {
    cx.notes.push_back(
        fmt::format("{}: its disc was not given; starting from the create-a-player record", id.gamecube));
    return record;
  }
  // The character's own name and size, as edits of the create-a-player record.
  const GameCubeCharacter& c = *found.entry;
  // Going through apply_edits, and not setting members directly, keeps the cells and the fields in
  // step and lets the body model follow the new height and weight.
  json::Object edits;
  auto add = [&](const char* key, Value v) { edits.push_back({key, std::move(v), {}}); };
  // A character with a single name gets it as the last name. The first name is blanked explicitly,
  // or the template's would remain.
  if (c.second_name.empty()) {
    add("firstName", Value(""));
    add("lastName", Value(c.first_name));
  } else {
    add("firstName", Value(c.first_name));
    add("lastName", Value(c.second_name));
  }
  const std::pair<const char*, std::optional<std::int64_t>> numbers[] = {
      {"position", c.position}, {"jersey", c.jersey}, {"heightIn", c.height_in}, {"weightLb", c.weight_lb}};
  for (const auto& [key, value] : numbers) {
    // small_number would refuse a value from 32768 up, and apply_edits would then discard all of
    // these edits, so such a value is left out on its own.
    if (value && *value < 32768) add(key, Value(json::Number::of(*value)));
  }
  add("female", Value(c.female));
  auto applied = apply_edits(record, edits);
  // apply_edits changes the record only once every edit is accepted, so after a failure `record`
  // is still the whole template and can be returned.
  if (!applied) cx.notes.push_back(fmt::format("{}: {}", id.gamecube, applied.error().to_string()));
  return record;
}

// An animation source: the record it names, or `fallback` when it is absent or preview-only.
Result<std::uint64_t> animation_source(std::string_view name, const std::optional<std::string>& value,
                                       std::uint64_t fallback, const RosterPlayer& player,
                                       const Context& cx) {
  // `fallback` is chosen by the caller, so one function serves both a source that defaults to the
  // look's record and one that defaults to another source.
  if (!value) return fallback;
  KOVO_TRY(CharId id, CharId::parse(*value));
  switch (id.game) {
    case CharId::Game::Vexo2:
      if (id.number >= cx.base.size()) {
        return fail(
            text_error(fmt::format("{}: vexo2:{} is past the {} records", name, id.number, cx.base.size())));
      }
      return id.number;
    case CharId::Game::Created:
      return created_record(id.number);
    case CharId::Game::V3gc:
    case CharId::Game::V1gc:
      break;
  }
  cx.notes.push_back(
      fmt::format("animations.{}: {} is preview-only; playing {}'s", name, id.gamecube, player.character));
  return fallback;
}

std::optional<std::vector<std::uint8_t>> move_bytes(const std::optional<std::vector<std::int32_t>>& rows,
                                                    std::string_view list, std::size_t slots,
                                                    std::vector<std::string>& notes) {
  // No list gives no override; a given list always gives exactly `slots` bytes, with 255 wherever
  // there is no usable row. With 6 slots, {3, -1, 300} becomes 3, 255, 255, 255, 255, 255.
  if (!rows) return std::nullopt;
  if (rows->size() > slots) {
    notes.push_back(fmt::format("animations.moves.{}: {} rows for {} slots; the rest dropped", list,
                                rows->size(), slots));
  }
  std::vector<std::uint8_t> out(slots, 255);
  for (std::size_t k = 0; k < slots && k < rows->size(); ++k) {
    const std::int32_t v = (*rows)[k];
    // 255 is the filler, so 254 is the highest row a list can name. The range test must come
    // before the cast, which would turn 300 into 44.
    out[k] = v < 0 || v >= 255 ? 255 : static_cast<std::uint8_t>(v);
  }
  return out;
}

// One player of the file, applied at record `r`.
Result<void> apply_player(std::size_t i, const RosterPlayer& p, std::uint64_t r, const Context& cx,
                          std::vector<db::Player>& players, Applied& out) {
  // `i` is the zero-based position in the file's player list, not the record number, so a message
  // points at the entry to correct.
  auto prefixed = [&](const error::Error& e) {
    return text_error(fmt::format("roster.json player {}: {}", i, e.to_string()));
  };
  auto note = [&](std::string text) {
    cx.notes.push_back(fmt::format("roster.json player {}: {}", i, text));
  };
  // Compared with the original table, because `players` grows as players are added. This check is
  // also what allows base[*p.slot] and players[r] to be indexed further down.
  if (p.slot && *p.slot >= cx.base.size()) {
    return fail(prefixed(text_error(fmt::format("slot {} is past the {} records", *p.slot, cx.base.size()))));
  }
  // Record numbers travel in 16 bits (shared and match rosters): a record past that could not be
  // sent, so it is refused here rather than cut short later.
  if (!p.slot && r > kMaxRecord) {
    return fail(prefixed(text_error(fmt::format("record {} is past {}", r, kMaxRecord))));
  }
  auto character = CharId::parse(p.character);
  if (!character) return fail(prefixed(character.error()));
  auto started = start_record(*character, cx);
  if (!started) return fail(prefixed(started.error()));
  db::Player record = std::move(*started);
  // Taken after the starting record is chosen but before the edits, since look_team needs the team
  // that record came with.
  const db::Player before = record;
  auto edit_notes = apply_edits(record, p.edits);
  if (!edit_notes) return fail(prefixed(edit_notes.error()));
  for (std::string& n : *edit_notes) note(std::move(n));

  // The team: an added player's "team" always; a replacing player keeps the replaced record's
  // team unless his edits set one.
  auto set_team = [&](std::int16_t team) {
    // The team is held both as a field and as cell 3. Both are set, because a later sync rebuilds
    // the fields from the cells and would bring back the old team.
    record.team = team;
    record.cells[3] = team;
  };
  if (!p.slot) {
    if (p.team) {
      auto n = team_number(*p.team);
      if (!n) return fail(prefixed(n.error()));
      set_team(static_cast<std::int16_t>(static_cast<std::uint16_t>(*n)));
    }
  } else {
    // apply_edits has already refused a "raw" that is not an object, so find can be called on it
    // here.
    const Value* raw = member_of(p.edits, "raw");
    const bool edited =
        member_of(p.edits, "team") != nullptr || (raw != nullptr && raw->find("3") != nullptr);
    // The record began as a copy of the character's, so it carries that character's team. With
    // vexo2:10 placed in slot 20 and no team edit, this puts back the team of record 20.
    if (!edited) set_team(cx.base[*p.slot].team);
  }

  const std::uint64_t m = look_record(*character);
  const std::int16_t t = look_team(before.team, m, record.team);

  // Two entries may name the same slot and the later one wins. Looks and profiles are overwritten
  // below, but a model is set only on some paths, so an earlier entry's has to be removed.
  out.models.erase(r);
  // The default look, drawn from the character's own record. It also stays in place beside a
  // GameCube model, so there is a look at this record in either case.
  Look look = StockLook{t, static_cast<std::size_t>(m)};
  if (p.model) {
    auto model = CharId::parse(*p.model);
    if (!model) return fail(prefixed(model.error()));
    if (!model->is_gamecube()) {
      auto drawn = start_record(*model, cx);
      if (!drawn) return fail(prefixed(drawn.error()));
      const std::uint64_t m2 = look_record(*model);
      // The drawn player is the model character's record with this player's names, shown size and
      // body size laid over it. Index and team stay those of the model's look and do not become
      // `r` and this player's team, except where look_team passes the new team on.
      db::Player whole = std::move(*drawn);
      const std::int16_t own_team = whole.team;
      whole.firstName = record.firstName;
      whole.lastName = record.lastName;
      whole.heightIn = record.heightIn;
      whole.weightLb = record.weightLb;
      whole.modelHeightIn = record.modelHeightIn;
      whole.modelWeightLb = record.modelWeightLb;
      whole.index = static_cast<std::size_t>(m2);
      whole.team = look_team(own_team, m2, record.team);
      look = std::move(whole);
    } else {
      if (!gamecube_lookup(model->gamecube).disc_registered) {
        note(fmt::format("{}: no disc for it (--v3 / --v1); drawing {}", model->gamecube,
                         character->is_gamecube() ? std::string("the create-a-player model") : p.character));
      }
      // Recorded even when the disc is absent; the note above only tells the user what is drawn
      // instead.
      out.models[r] = model->gamecube;
    }
  } else if (character->is_gamecube()) {
    if (!gamecube_lookup(character->gamecube).disc_registered) {
      note(fmt::format("{}: no disc for it (--v3 / --v1); drawing the create-a-player model",
                       character->gamecube));
    }
    out.models[r] = character->gamecube;
  }

  // The copied record still has the index of the character it came from; it must match the place
  // in the table where it is stored.
  record.index = static_cast<std::size_t>(r);
  if (p.slot) {
    players[r] = record;
  } else {
    // The table may end before the first added record, and a record number has to equal its
    // position, so the gap is filled with template copies. records() numbers added players
    // consecutively, so only the first of them can need fillers.
    while (players.size() < r) {
      db::Player filler = cx.template_record;
      filler.index = players.size();
      players.push_back(std::move(filler));
    }
    if (players.size() == r) {
      players.push_back(record);
    } else {
      players[r] = record;
    }
  }
  out.looks[r] = std::move(look);

  // Whose animations and moves he uses.
  static const Animations none;
  const Animations& a = p.animations ? *p.animations : none;
  auto source = [&](std::string_view name, const std::optional<std::string>& value,
                    std::uint64_t fallback) -> Result<std::uint64_t> {
    auto s = animation_source(name, value, fallback, p, cx);
    if (!s) return fail(prefixed(s.error()));
    return *s;
  };
  AnimProfile profile;
  // The defaults chain, so the order matters: `from` falls back to the look's record, then gait
  // and shot fall back to `from`. With only "from": "vexo2:12" given, all three are 12; adding
  // "shot": "vexo2:30" changes shot alone.
  KOVO_TRY(const std::uint64_t from, source("from", a.from, m));
  KOVO_TRY(const std::uint64_t gait, source("gait", a.gait, from));
  KOVO_TRY(const std::uint64_t shot, source("shot", a.shot, from));
  for (auto [name, value] : {std::pair<const char*, const std::optional<std::string>*>{"idle", &a.idle},
                             {"celebrate", &a.celebrate}}) {
    if (!*value) continue;
    // The resulting record is discarded, but the id is still resolved so that a malformed or
    // out-of-range one fails as it does for the other sources.
    KOVO_TRY_VOID(source(name, *value, m));
    cx.notes.push_back(
        fmt::format("animations.{}: every Vexo. 2 player shares the {} animations; kept", name, name));
  }
  if (a.moves) {
    // The slot counts fix the length of each byte list: 6 for layups and 11 each for dunks and
    // tricks.
    profile.layups = move_bytes(a.moves->layups, "layups", 6, cx.notes);
    profile.dunks = move_bytes(a.moves->dunks, "dunks", 11, cx.notes);
    profile.tricks = move_bytes(a.moves->tricks, "tricks", 11, cx.notes);
  }
  profile.from = record32(from);
  profile.gait = record32(gait);
  profile.shot = record32(shot);
  // Weight and sex in the profile come from the player whose gait is used. When that is the look's
  // own record, the edited record supplies them, so weight edits count.
  const db::Player* gait_record = &record;
  if (gait != m) {
    // Ten record numbers from kCreateAPlayerRecord stand for created slots, so created:2 arrives
    // as that constant plus 2 and is looked up as key 2. If the save has no such slot, the number
    // is tried as a plain table record, and past the table the player's own record stays in use.
    const auto created = gait >= kCreateAPlayerRecord && gait < kCreateAPlayerRecord + 10
                             ? cx.created.find(static_cast<std::size_t>(gait - kCreateAPlayerRecord))
                             : cx.created.end();
    if (created != cx.created.end()) {
      gait_record = &created->second.player;
    } else if (gait < cx.base.size()) {
      gait_record = &cx.base[gait];
    }
  }
  profile.weight = static_cast<std::uint16_t>(gait_record->weightLb);
  profile.female = gait_record->female;
  out.profiles[r] = std::move(profile);
  return {};
}

}  // namespace

// --- Ids ---

Result<CharId> CharId::parse(std::string_view text) {
  // Splits at the first colon, so any further colons belong to the key.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    return fail(text_error(fmt::format("{} is not a character id (game:key)", debug_quote(text))));
  }
  const std::string_view game_written = text.substr(0, colon);
  const std::string game = kovo_base::ascii_lower(game_written);
  const std::string_view key = text.substr(colon + 1);
  CharId id;
  if (game == "vexo2" || game == "created") {
    const auto n = kovo_base::parse_unsigned<std::uint64_t>(key);
    if (!n)
      return fail(text_error(fmt::format("{}: {} is not a number", debug_quote(text), debug_quote(key))));
    id.game = game == "vexo2" ? Game::Vexo2 : Game::Created;
    id.number = *n;
    return id;
  }
  if ((game == "v3gc" || game == "v1gc") && !key.empty()) {
    id.game = game == "v3gc" ? Game::V3gc : Game::V1gc;
    // The game and the key are both lowercased, so "V3GC:Abc" and "v3gc:abc" give the same id for
    // lookups and for the models map.
    id.gamecube = game + ":" + kovo_base::ascii_lower(key);
    return id;
  }
  return fail(text_error(fmt::format("{}: unknown game {}", debug_quote(text), debug_quote(game_written))));
}

// Accepts "vexo2:12" and plain "12" alike. Only the syntax is checked, because the number of teams
// is not known here; apply_teams compares the result with its table.
Result<std::uint64_t> team_number(std::string_view text) {
  std::string_view number = text;
  if (text.size() > 4 && text.starts_with("vexo2:")) number.remove_prefix(6);
  const auto n = kovo_base::parse_unsigned<std::uint64_t>(number);
  if (!n) return fail(text_error(fmt::format("team {} is not a team id (vexo2:<n>)", debug_quote(text))));
  return *n;
}

// --- The file ---

Result<RosterFile> RosterFile::parse(std::string_view text) {
  auto value = json::read(text);
  if (!value) return fail(text_error("roster.json: " + value.error().to_string()));
  auto file = file_of(*value);
  if (!file) return fail(text_error("roster.json: " + file.error().to_string()));
  // Checked after the schema, so a file of another version that also breaks this schema reports
  // the schema error and not its version.
  if (file->version != 1) {
    return fail(text_error(fmt::format("roster.json version {} (this game reads version 1)", file->version)));
  }
  return std::move(*file);
}

// Gives one record per player, in file order. With slots 5, none, 9, none the result is 5, F, 9, F
// + 1, where F is kFirstAddedRecord. apply and apply_teams both number players through this
// function, which is what makes the team lists point at the records that were written.
std::vector<std::uint64_t> RosterFile::records() const {
  std::vector<std::uint64_t> out;
  out.reserve(players.size());
  std::uint64_t next = kFirstAddedRecord;
  for (const RosterPlayer& p : players) out.push_back(p.slot ? *p.slot : next++);
  return out;
}

std::optional<bool> RosterFile::wants_mod() const {
  // Three answers: no "base" means the file states no preference, "original" in any letter case
  // means false, and any other text means true.
  if (!base) return std::nullopt;
  return !kovo_base::equal_ignoring_ascii_case(*base, "original");
}

bool RosterFile::uses_created() const {
  auto created = [](const std::optional<std::string>& id) {
    return id && starts_with_ignoring_case(*id, "created:");
  };
  for (const RosterPlayer& p : players) {
    if (starts_with_ignoring_case(p.character, "created:") || created(p.model)) return true;
    if (p.animations && (created(p.animations->from) || created(p.animations->shot))) return true;
  }
  return false;
}

// --- Edits ---

void sync(db::Player& r, std::vector<std::int16_t> values) {
  // The cells are the source and the named fields are derived from them, so replacing the cells
  // and recomputing the fields belong together. The length is checked before anything in the
  // record changes.
  kovo_base::ensure(values.size() >= 68, "a player record's field list holds at least 68 values");
  r.cells = std::move(values);
  r.fields_from_cells();
}

// All edits go to local copies, and the record is written only after the last check has passed, so
// a failure leaves it as it was. The returned notes name edits that were ignored.
Result<std::vector<std::string>> apply_edits(db::Player& record, const json::Object& edits) {
  std::vector<std::int16_t> cells = record.cells;
  // Padding with -1 lets "raw" address cells 0..100 even on a shorter record; a longer one keeps
  // its length.
  if (cells.size() < 101) cells.resize(101, -1);
  // The values before any edit are kept, because the body model rule at the end needs to know
  // whether height or weight changed and by how much the two weights differed.
  const std::int16_t old_height = cells[8];
  const std::int16_t old_weight = cells[9];
  const std::int16_t old_model_weight = cells[11];
  std::string first = record.firstName, last = record.lastName, code = record.code;
  std::vector<std::string> notes;

  // "raw" is applied before the named edits wherever it stands in the file, so a named edit wins
  // when both set the same cell.
  const Value* raw = member_of(edits, "raw");
  if (raw != nullptr) {
    if (!raw->is_object()) return fail(text_error("raw: not an object of field numbers"));
    for (const json::Member& m : raw->object()) {
      const auto field = kovo_base::parse_unsigned<std::uint64_t>(m.key);
      if (!field) return fail(text_error(fmt::format("raw: {} is not a field number", debug_quote(m.key))));
      const auto value = small_number(m.value);
      if (!value) {
        return fail(text_error(fmt::format("raw.{}: {} is not a small number", m.key, json::dump(m.value))));
      }
      if (*field >= cells.size()) {
        return fail(text_error(fmt::format("raw.{}: the record has no field {}", m.key, *field)));
      }
      cells[*field] = *value;
    }
  }
  for (const json::Member& m : edits) {
    if (m.key == "raw") continue;
    if (const NamedField* f = named(kSingleFields, m.key)) {
      const auto value = small_number(m.value);
      if (!value)
        return fail(text_error(fmt::format("{}: {} is not a small number", m.key, json::dump(m.value))));
      cells[f->first] = *value;
    } else if (const NamedField* list = named(kListFields, m.key)) {
      if (!m.value.is_array()) return fail(text_error(fmt::format("{}: not a list", m.key)));
      const json::Array& items = m.value.array();
      // A shorter list is allowed and sets only the leading cells: three ratings change cells
      // 16..18 and leave 19..26 alone. A longer one would run into the cells after the range.
      if (items.size() > list->count) {
        return fail(text_error(fmt::format("{}: {} values for {} fields", m.key, items.size(), list->count)));
      }
      for (std::size_t k = 0; k < items.size(); ++k) {
        const auto value = small_number(items[k]);
        if (!value)
          return fail(text_error(fmt::format("{}: {} is not a small number", m.key, json::dump(items[k]))));
        cells[list->first + k] = *value;
      }
    } else if (m.key == "firstName" || m.key == "lastName" || m.key == "code") {
      if (!m.value.is_string()) return fail(text_error(fmt::format("{}: not a string", m.key)));
      std::string& target = m.key == "firstName" ? first : m.key == "lastName" ? last : code;
      target = clean_text(m.value.string());
    } else {
      // An unknown name is noted and skipped, whereas a bad value under a known name fails the
      // whole call.
      notes.push_back(fmt::format("edits.{} is not a field this game knows; ignored", m.key));
    }
  }

  // The body model follows a changed shown height or weight unless the edits set it themselves.
  const bool model_height_given =
      member_of(edits, "modelHeightIn") != nullptr || (raw != nullptr && raw->find("10") != nullptr);
  const bool model_weight_given =
      member_of(edits, "modelWeightLb") != nullptr || (raw != nullptr && raw->find("11") != nullptr);
  // Height is copied as it is, while weight below keeps its old distance from the body weight.
  if (cells[8] != old_height && !model_height_given) cells[10] = cells[8];
  if (cells[9] != old_weight && !model_weight_given) {
    // With weight 200 and body weight 210, an edit to 230 gives 230 + (210 - 200) = 240. Both the
    // difference and the sum are clamped, as either can leave the 16-bit range.
    cells[11] = sat16(cells[9] + sat16(old_model_weight - old_weight));
  }
  sync(record, std::move(cells));
  record.firstName = std::move(first);
  record.lastName = std::move(last);
  record.code = std::move(code);
  return notes;
}

// --- Applying a file ---

Result<Applied> apply(const RosterFile& file, std::vector<db::Player>& players,
                      const std::map<std::size_t, Created>& created) {
  // Added players are numbered from kFirstAddedRecord, so a longer table would have existing
  // records overwritten by them.
  if (players.size() > kFirstAddedRecord) {
    return fail(text_error(fmt::format("the player table has {} records; roster.json adds from {}",
                                       players.size(), kFirstAddedRecord)));
  }
  // Must come before the template is chosen, since back() needs at least one record.
  if (players.empty()) return fail(text_error("the player table is empty"));
  // A full copy, because `players` is changed and may be reallocated in the loop while the
  // references in Context have to stay valid and unedited.
  const std::vector<db::Player> base = players;
  const db::Player& template_record =
      base.size() > kCreateAPlayerRecord ? base[kCreateAPlayerRecord] : base.back();
  Applied out;
  if (file.players.empty()) return out;
  const Context cx{base, template_record, created, out.notes};
  const std::vector<std::uint64_t> records = file.records();
  for (std::size_t i = 0; i < file.players.size(); ++i) {
    // The first failure ends the loop; players applied before it remain in the table.
    KOVO_TRY_VOID(apply_player(i, file.players[i], records[i], cx, players, out));
  }
  return out;
}

Result<void> apply_teams(const RosterFile& file, std::vector<db::Team>& teams) {
  if (file.players.empty()) return {};
  const std::vector<std::uint64_t> records = file.records();
  for (std::size_t j = 0; j < file.players.size(); ++j) {
    const RosterPlayer& p = file.players[j];
    // Only added players are put on a team list here. A replacing player takes over an existing
    // record number, so lists that hold that number already refer to him.
    if (p.slot || !p.team) continue;
    auto n = team_number(*p.team);
    if (!n) return fail(text_error(fmt::format("roster.json player {}: {}", j, n.error().to_string())));
    if (*n >= teams.size()) {
      return fail(text_error(fmt::format("roster.json player {}: team {} is not one of the teams", j, *n)));
    }
    teams[*n].players.push_back(static_cast<std::size_t>(records[j]));
  }
  // From three players up, an extra team gathers all of the file's players, replacing ones
  // included, in file order. Added players with a team are then listed both there and here.
  if (file.players.size() >= 3) {
    db::Team custom;
    custom.tag = "Custom Roster";
    custom.city = "Custom";
    custom.nickname = "Roster";
    for (std::uint64_t r : records) custom.players.push_back(static_cast<std::size_t>(r));
    // Read before the push, so the index equals the position the new team gets.
    custom.index = teams.size();
    custom.column10 = 41;
    teams.push_back(std::move(custom));
  }
  return {};
}

GameCubeLookup gamecube_lookup(std::string_view id) {
  GameCubeLookup out;
  // Answered separately from the entry below: start_record needs the character's data, while
  // apply_player asks only whether the disc is there.
  out.disc_registered = gc_discs::has(id);
  if (const auto info = gc_discs::info(id)) {
    GameCubeCharacter c;
    c.first_name = info->first_name;
    c.second_name = info->last_name;
    c.position = info->position;
    c.jersey = info->jersey;
    c.height_in = info->height_in;
    c.weight_lb = info->weight_lb;
    c.female = info->female;
    out.entry = std::move(c);
  }
  return out;
}

}  // namespace kovo_assets::roster_edits
