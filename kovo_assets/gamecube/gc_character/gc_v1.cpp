/*
 * Builds characters and skeletal animations from the tables, archives and executable of a GameCube
 * disc. Opening the library loads the player table, the teams' texts, the kits and an index of the
 * archives; the roster turns player rows into entries, and the team step reads those entries and
 * writes team names back into them. Assembly returns to an entry's row, derives model, texture and
 * skeleton file names from its columns, and joins their contents into one character. A missing
 * model or texture file only adds a note there, while a missing skeleton is an error. The
 * animation half stands apart: parsing a bank also copies the delta and mirror tables out of
 * main.dol, and root paths and rotations are decoded on request.
 */
#include "kovo_assets/gamecube/gc_character/gc_v1.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/text.hpp"
#include "kovo_assets/art/gsh.hpp"
#include "kovo_assets/disc/refpack.hpp"
#include "kovo_assets/gamecube/gc_character/assembly.hpp"
#include "kovo_assets/gamecube/gc_character/roster.hpp"
#include "kovo_assets/gamecube/gc_character/text.hpp"
#include "kovo_assets/gamecube/qwml_gc/model.hpp"
#include "kovo_assets/gamecube/qwml_gc/skeleton.hpp"

#include <fmt/format.h>

namespace kovo_assets::gc_v1 {

namespace {

using gc_character::CharacterInfo;
using gc_character::TeamInfo;

// This table and the two letter tables below share one index, a size class clamped to 0 to 3, so
// their order must stay in step. Class 3 has its own head letter but uses the small shoe models.
constexpr std::string_view kSizeNames[] = {"small", "medium", "large", "female"};
constexpr std::string_view kHeadLetters[] = {"s", "m", "l", "w"};
constexpr std::string_view kShoeLetters[] = {"s", "m", "l", "s"};
// Indexed by the skin column clamped to 0 to 5. These are only prefixes: assembly appends 0 or 1
// and ".gsh".
constexpr std::string_view kSkinBodies[] = {"body0lw", "body1mw", "body2dw", "body3lb", "body4mb", "body5db"};

// Values of the team column: 0 to 28 are league teams, 29 and 30 the two special groups.
// kLeagueTeams is an exclusive bound, which is why it equals kTeamOwn.
constexpr std::int32_t kTeamOwn = 29;
constexpr std::int32_t kTeamCrew = 30;
constexpr std::int32_t kLeagueTeams = 29;

// Reads the whole file in one go, with its size taken from the disc's own listing; a path the disc
// does not list is a not-found error.
Result<db::Table> read_table(gcdisc::GcDisc& disc, std::string_view path) {
  const auto stat = disc.stat(path);
  if (!stat) return fail(error::Error::not_found(std::string(path)));
  KOVO_TRY(auto bytes, disc.read_range(path, 0, stat->size));
  return db::Table::parse(std::move(bytes));
}

// Widened from 16 bits so that the callers' range checks and the roster fields work in one integer
// type.
Result<std::int32_t> cell(const db::Table& table, std::size_t r, std::size_t f) {
  KOVO_TRY(const std::int16_t v, table.raw(r, f));
  return std::int32_t{v};
}

std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return std::min(std::max(v, lo), hi); }

// The notes of an assembly, a note equal to the one before it listed once.
struct Notes {
  // Only the last note is compared, so A, A, B, A is kept as A, B, A.
  std::vector<std::string> list;
  void add(std::string note) {
    if (list.empty() || list.back() != note) list.push_back(std::move(note));
  }
};

// A texture sheet to look for, with an optional second name under which its first picture can also
// be found. Shoe sheets use it, so that a mesh asking for "shoe" finds the picture whatever its
// own name is.
struct Request {
  std::string file;
  std::optional<std::string_view> alias;
};

// What assembly decides from the player row before it opens any archive entry. The order of both
// lists matters: earlier sheets win a shared picture name, and meshes come out in model order.
struct Files {
  std::vector<std::string> models;
  std::vector<Request> textures;
  std::string skeleton;
  // Prefix of the two hand models, and for league players also the stem of the skeleton file.
  std::string size;
};

// Strips every trailing ".o", not just one: "head.o.o" becomes "head". The result is the first
// half of each mesh's name.
std::string without_object_suffix(std::string_view file) {
  while (file.size() >= 2 && file.substr(file.size() - 2) == ".o") file.remove_suffix(2);
  return std::string(file);
}

// The picture a mesh's texture name finds in the sheets: the name itself, else for a name of
// four bytes its stand-in ("arm" for the two arms' "larm" and "rarm", "leg" for the legs,
// "body" for "tors").
const ssh::Texture* sheet_picture(const std::map<std::string, ssh::Texture, std::less<>>& sheets,
                                  std::string_view name) {
  // An exact match goes first, so a sheet that really holds a "larm" picture is preferred to the
  // shared "arm".
  if (const auto found = sheets.find(name); found != sheets.end()) return &found->second;
  if (name.size() != 4) return nullptr;
  std::string_view stand_in = name;
  if (name == "larm" || name == "rarm") {
    stand_in = "arm";
  } else if (name == "lleg" || name == "rleg") {
    stand_in = "leg";
  } else if (name == "tors") {
    stand_in = "body";
  }
  const auto found = sheets.find(stand_in);
  return found == sheets.end() ? nullptr : &found->second;
}

}  // namespace

// Raises each lower-case letter that starts a word and leaves the rest as it is. Letters, digits
// and the apostrophe continue a word, so "smith-jones" gives "Smith-Jones" but "o'neal" gives
// "O'neal".
std::string title(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Read from the string being changed, so the previous letter may already be a capital; the A
    // to Z test is what keeps "bob" from becoming "BOB".
    const char before = i == 0 ? '\0' : out[i - 1];
    const bool joins = (before >= 'a' && before <= 'z') || (before >= 'A' && before <= 'Z') ||
                       (before >= '0' && before <= '9') || before == '\'';
    if ((i == 0 || !joins) && out[i] >= 'a' && out[i] <= 'z') out[i] = kovo_base::ascii_upper(out[i]);
  }
  return out;
}

// Turns a memory address into a file offset through the executable's 18 section slots: file
// offsets from 0, load addresses from 0x48, sizes from 0x90. With offset 0x100, load 0x80003100
// and size 0x20, address 0x80003110 gives 0x110. The first section that covers the address wins.
// The result is not compared with the file's length, so readers must check their own bounds.
std::optional<std::uint64_t> dol_offset(bytes::Bytes executable, std::uint32_t address) {
  for (std::size_t i = 0; i < 18; ++i) {
    const std::size_t fields[] = {4 * i, 0x48 + 4 * i, 0x90 + 4 * i};
    // A slot whose fields lie past the end of a short file is passed over, so a truncated header
    // gives no match instead of a bad read.
    if (std::any_of(std::begin(fields), std::end(fields),
                    [&](std::size_t at) { return at + 4 > executable.size(); })) {
      continue;
    }
    const std::uint32_t offset = bytes::load_u32_be(executable.data() + fields[0]);
    const std::uint32_t load = bytes::load_u32_be(executable.data() + fields[1]);
    const std::uint32_t size = bytes::load_u32_be(executable.data() + fields[2]);
    if (size == 0) continue;
    // The end is computed in 64 bits because load + size could wrap in 32.
    if (load <= address && std::uint64_t{address} < std::uint64_t{load} + size) {
      return std::uint64_t{offset} + (address - load);
    }
  }
  return std::nullopt;
}

// Each record holds a string address, a number at +4 and a second string address at +8. The
// strings live elsewhere in the executable, so both addresses are translated again. One bad record
// fails the whole table, which keeps a kit's position equal to its number.
Result<std::vector<Kit>> read_kits(bytes::Bytes executable) {
  const auto base = dol_offset(executable, kKitTable);
  if (!base) return fail(error::Error::format("no kit table in main.dol"));
  auto text_at = [&](std::uint64_t field) -> Result<std::string> {
    KOVO_TRY(const std::uint32_t address, bytes::u32_be(executable, static_cast<std::size_t>(field)));
    const auto at = dol_offset(executable, address);
    if (!at) return fail(error::Error::format("kit name outside main.dol"));
    return bytes::cstr(executable, static_cast<std::size_t>(*at));
  };
  std::vector<Kit> kits;
  for (std::size_t i = 0; i < kKitCount; ++i) {
    const std::uint64_t record = *base + kKitRecord * i;
    Kit kit;
    KOVO_TRY(kit.first, text_at(record));
    KOVO_TRY(const std::uint32_t value, bytes::u32_be(executable, static_cast<std::size_t>(record + 4)));
    kit.value = static_cast<std::int32_t>(value);
    KOVO_TRY(kit.second, text_at(record + 8));
    kits.push_back(std::move(kit));
  }
  return kits;
}

// --- The library -------------------------------------------------------------------------------

Result<V1> V1::open(gcdisc::GcDisc& disc) {
  KOVO_TRY(db::Table players, read_table(disc, kPlayers));
  KOVO_TRY(const db::Table teams, read_table(disc, kTeams));
  std::map<std::string, ArchiveEntry> archive;
  for (std::string_view path : kArchives) {
    KOVO_TRY(auto index, disc.big_index(path));
    for (big::BigEntry& e : index) {
      std::string key = kovo_base::ascii_lower(e.name);
      // try_emplace keeps the first entry of a name, so an archive earlier in kArchives takes
      // precedence over a later one. Keys are lower case, and entry() lowers its argument to
      // match.
      archive.try_emplace(std::move(key), ArchiveEntry{path, std::move(e)});
    }
  }
  std::vector<std::string> team_texts;
  db::TextBudget budget(teams);
  for (std::size_t r = 0; r < teams.records(); ++r) {
    KOVO_TRY(auto text, teams.string(r, 9, budget));
    // A missing text is stored as an empty string, not skipped, because assembly indexes this list
    // by team number when it names the jersey sheet.
    team_texts.push_back(text.value_or(""));
  }
  KOVO_TRY(const auto dol, disc.main_dol());
  auto kits = read_kits(dol);
  // An unreadable kit table does not stop the library from opening. The list is then empty, and
  // only crew characters fail, when assembly finds their kit number out of range.
  return V1{std::move(players), std::move(team_texts), kits ? std::move(*kits) : std::vector<Kit>{},
            std::move(archive)};
}

// Has three outcomes: an error when reading or unpacking fails, an empty optional when no archive
// lists the name, and otherwise the unpacked bytes. Callers rely on the difference to turn absence
// into a note.
Result<std::optional<std::vector<std::uint8_t>>> V1::entry(gcdisc::GcDisc& disc,
                                                           std::string_view name) const {
  const auto found = archive.find(kovo_base::ascii_lower(name));
  if (found == archive.end()) return std::optional<std::vector<std::uint8_t>>();
  const ArchiveEntry& e = found->second;
  KOVO_TRY(const auto stored, disc.read_range(e.archive, e.entry.offset, e.entry.size));
  KOVO_TRY(auto bytes, refpack::unpack(stored));
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

// Makes one entry per player row whose team is known. A cell or string that cannot be read fails
// the whole roster rather than dropping one row.
Result<std::vector<CharacterInfo>> V1::roster() const {
  std::vector<CharacterInfo> characters;
  db::TextBudget budget(players);
  const auto& kinds = players.kinds();
  for (std::size_t r = 0; r < players.records(); ++r) {
    KOVO_TRY(const std::int32_t team, cell(players, r, 3));
    CharacterInfo c;
    if (team >= 0 && team < kLeagueTeams) {
      c.kind = gc_character::kKindLeague;
    } else if (team == kTeamOwn) {
      c.kind = gc_character::kKindKovo;
    } else if (team == kTeamCrew) {
      c.kind = gc_character::kKindGeneric;
    } else {
      // Rows of other teams leave no entry, so an entry's place in the list can differ from its
      // row number; `record` keeps the row.
      continue;
    }
    KOVO_TRY(const auto last, players.string(r, 1, budget));
    KOVO_TRY(const auto first, players.string(r, 2, budget));
    c.last_name = title(last.value_or(""));
    c.first_name = title(first.value_or(""));
    // The trim removes the joining space when either half of the name is empty.
    c.name = std::string(kovo_base::trim(c.first_name + " " + c.last_name));
    c.raw.reserve(kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (kinds[k] == db::FieldKind::String) {
        KOVO_TRY(auto text, players.string(r, k, budget));
        if (text) c.strings.emplace(k, std::move(*text));
      }
      // String columns get a raw number too, so that raw[k] is column k for every k; their text is
      // kept apart, under the same column number.
      KOVO_TRY(const std::int32_t v, cell(players, r, k));
      c.raw.push_back(v);
    }
    KOVO_TRY(c.player_id, cell(players, r, 0));
    KOVO_TRY(const std::int32_t position, cell(players, r, 5));
    KOVO_TRY(const std::int32_t jersey, cell(players, r, 6));
    KOVO_TRY(const std::int32_t height, cell(players, r, 15));
    KOVO_TRY(const std::int32_t weight, cell(players, r, 16));
    // Zero is a valid position and jersey number, so only negative values count as absent. For
    // height and weight below, zero means absent as well.
    if (position >= 0) c.position = position;
    if (jersey >= 0) c.jersey = jersey;
    if (height > 0) c.height_in = height;
    if (weight > 0) c.weight_lb = weight;
    // Both ends are included: eleven ratings, in column order.
    for (std::size_t k = 22; k <= 32; ++k) {
      KOVO_TRY(const std::int32_t rating, cell(players, r, k));
      c.ratings.push_back(rating);
    }
    KOVO_TRY(const std::int32_t size_class, cell(players, r, 34));
    // Size class 3 marks most of these rows; the fixed row range is the same one that assembly
    // gives the "female" hands.
    c.female = size_class == 3 || (team == kTeamOwn && r >= 155 && r <= 159);
    c.team = team;
    c.record = r;
    c.first_title = true;
    c.kid = false;
    characters.push_back(std::move(c));
  }
  // Runs once the list is complete. Nothing above fills in `id`, which teams() copies into the
  // team rosters.
  gc_character::assign_keys(characters);
  return characters;
}

// Expects the list made by roster(). A failure returns before any character is changed, because
// the names are written only after the last read.
Result<std::vector<TeamInfo>> V1::teams(gcdisc::GcDisc& disc, std::vector<CharacterInfo>& characters) const {
  KOVO_TRY(const db::Table table, read_table(disc, kTeams));
  db::TextBudget budget(table);
  std::vector<TeamInfo> teams;
  for (std::size_t j = 0; j < table.records(); ++j) {
    TeamInfo team;
    KOVO_TRY(const auto city, table.string(j, 1, budget));
    KOVO_TRY(const auto nickname, table.string(j, 2, budget));
    if (city) team.city = title(*city);
    if (nickname) team.nickname = title(*nickname);
    // Only a league row with both parts gets the joined name; the others fall back to the full
    // name in column 0.
    if (team.city && team.nickname && j < kLeagueTeams) {
      team.name = *team.city + " " + *team.nickname;
    } else {
      KOVO_TRY(const auto full, table.string(j, 0, budget));
      team.name = title(full.value_or(""));
    }
    if (j < kLeagueTeams) {
      for (const CharacterInfo& c : characters) {
        if (c.team && *c.team == static_cast<std::int32_t>(j)) {
          // Charges the team's name once per member, since the loop at the end copies that name
          // into each of them.
          KOVO_TRY_VOID(budget.take(team.name.size()));
          team.roster.push_back(c.id);
        }
      }
    }
    team.id = static_cast<std::int32_t>(j);
    teams.push_back(std::move(team));
  }
  // Every read done: now the characters learn their teams' names.
  for (CharacterInfo& c : characters) {
    // The table may have fewer rows than there are league teams; a character whose team has no row
    // keeps its team name unset.
    if (c.team && *c.team >= 0 && *c.team < kLeagueTeams &&
        static_cast<std::size_t>(*c.team) < teams.size()) {
      c.team_name = teams[static_cast<std::size_t>(*c.team)].name;
    }
  }
  return teams;
}

// --- Assembly ----------------------------------------------------------------------------------

Result<character::Character> V1::assemble(gcdisc::GcDisc& disc, const CharacterInfo& entry,
                                          gc_character::Look look) const {
  // The row is read again here, so the entry must come from this library's own roster.
  const std::size_t r = entry.record;
  KOVO_TRY(const auto model_text, players.string(r, 35));
  const std::string model_name = kovo_base::ascii_lower(model_text.value_or(""));
  KOVO_TRY(const std::int32_t team, cell(players, r, 3));
  KOVO_TRY(const std::int32_t size_class, cell(players, r, 34));
  KOVO_TRY(const std::int32_t shoe, cell(players, r, 37));
  // Forced into 0 to 3 so that it can index the size tables whatever the cell holds.
  const std::int32_t c34 = clamp(size_class, 0, 3);
  // Look 1 is away and every other value is home. Crew characters have no such variant and ignore
  // it.
  const bool away = look == 1;

  Files files;
  if (team == kTeamCrew) {
    KOVO_TRY(const std::int32_t body_kit, cell(players, r, 40));
    // The sign is tested first, because a negative number cast to size_t would turn into a huge
    // index.
    if (body_kit < 0 || static_cast<std::size_t>(body_kit) >= kits.size()) {
      return fail(error::Error::format("crew body kit not in main.dol's table"));
    }
    KOVO_TRY(const std::int32_t head_kit, cell(players, r, 41));
    if (head_kit < 0 || static_cast<std::size_t>(head_kit) >= kits.size()) {
      return fail(error::Error::format("crew head kit not in main.dol's table"));
    }
    const Kit& body = kits[static_cast<std::size_t>(body_kit)];
    const Kit& head = kits[static_cast<std::size_t>(head_kit)];
    // A crew member's size comes from the body kit, not from the size column of the player row.
    const auto c = static_cast<std::size_t>(clamp(body.value, 0, 3));
    // With a body kit named "a" of value 1, a head kit named "b" and shoe 7, this gives "bodya.o",
    // "headbm.o" and "m0007.o".
    files.models = {fmt::format("body{}.o", body.first),
                    fmt::format("head{}{}.o", head.first, kHeadLetters[c]),
                    fmt::format("{}{:04}.o", kShoeLetters[c], shoe)};
    files.textures = {{fmt::format("head{}.gsh", head.first), {}},
                      {fmt::format("clth{}.gsh", body.first), {}},
                      {fmt::format("body{}.gsh", head.second), {}},
                      {fmt::format("{:04}.gsh", shoe), "shoe"}};
    files.skeleton = files.models.front();
    files.size = kSizeNames[c];
  } else if (team == kTeamOwn) {
    // This group has one model and one sheet per character; the sheet's name ends in "ho" or "aw"
    // by look.
    files.models = {fmt::format("{}.o", model_name)};
    files.textures = {{fmt::format("{}{}.gsh", model_name, away ? "aw" : "ho"), {}}};
    files.skeleton = files.models.front();
    // Rows 151 to 153 have hand models of their own, named after the character's model instead of
    // a size.
    if (r >= 151 && r <= 153) {
      files.size = model_name;
    } else if (r >= 155 && r <= 159) {
      files.size = "female";
    } else {
      files.size = "small";
    }
  } else {
    // Capped at 2, so a league player of class 3 uses the "large" files.
    files.size = kSizeNames[static_cast<std::size_t>(std::min(c34, 2))];
    files.models = {fmt::format("head{}.o", model_name)};
    files.textures.push_back({fmt::format("head{}.gsh", model_name), {}});
    KOVO_TRY(const std::int32_t own_body, cell(players, r, 39));
    // A nonzero cell means the player has a body sheet of their own; otherwise a shared one is
    // picked by skin and variant. Skin 2 with variant 5 gives "body2dw1.gsh".
    if (own_body != 0) {
      files.textures.push_back({fmt::format("body{}.gsh", model_name), {}});
    } else {
      KOVO_TRY(const std::int32_t skin, cell(players, r, 36));
      KOVO_TRY(const std::int32_t variant, cell(players, r, 38));
      files.textures.push_back(
          {fmt::format("{}{}.gsh", kSkinBodies[static_cast<std::size_t>(clamp(skin, 0, 5))],
                       variant > 0 ? 1 : 0),
           {}});
    }
    const std::string_view jersey = team >= 0 && static_cast<std::size_t>(team) < team_texts.size()
                                        ? team_texts[static_cast<std::size_t>(team)]
                                        : std::string_view();
    files.textures.push_back({fmt::format("jers{}{}.gsh", jersey, away ? "a" : "h"), {}});
    // League shoe sheets are numbered one above the column: shoe 3 asks for "0004.gsh". Crew
    // sheets use the number unchanged.
    files.textures.push_back({fmt::format("{:04}.gsh", std::int64_t{shoe} + 1), "shoe"});
    // Unlike the other two groups, the skeleton file is not one of the models, so it supplies
    // bones and no meshes.
    files.skeleton = fmt::format("{}.o", files.size);
  }
  // Added last, so its pictures never displace one of the same name from the character's own
  // sheets.
  files.textures.push_back({"mout.gsh", {}});
  files.models.push_back(fmt::format("{}_lhand_relax.o", files.size));
  files.models.push_back(fmt::format("{}_rhand_relax.o", files.size));

  Notes notes;
  // Sheets: each picture under its trimmed, lowered name; the first picture of a sheet also
  // under the request's alias. The first picture stored under a name keeps it.
  std::map<std::string, ssh::Texture, std::less<>> sheets;
  for (const Request& request : files.textures) {
    KOVO_TRY(const auto bytes, this->entry(disc, request.file));
    if (!bytes) {
      notes.add(fmt::format("no texture {}", request.file));
      continue;
    }
    KOVO_TRY(gsh::Sheet sheet, gsh::parse(*bytes));
    for (std::size_t i = 0; i < sheet.textures.size(); ++i) {
      ssh::Texture& picture = sheet.textures[i];
      // The alias must be stored first and as a copy, because the next line may move the picture
      // away.
      if (i == 0 && request.alias) sheets.try_emplace(std::string(*request.alias), picture);
      sheets.try_emplace(kovo_base::ascii_lower(kovo_base::trim(picture.name)), std::move(picture));
    }
  }

  character::Character out;
  KOVO_TRY(const auto skeleton_bytes, this->entry(disc, files.skeleton));
  // The joints of every mesh refer to these bones, so a missing skeleton is an error, not a note.
  if (!skeleton_bytes) return fail(error::Error::not_found(files.skeleton));
  KOVO_TRY(out.bones, qwml_gc::parse_skeleton(*skeleton_bytes));

  // Maps a mesh's texture name to its place in out.textures, so meshes that share a name share one
  // texture across all model files.
  std::map<std::string, std::size_t, std::less<>> texture_index;
  for (const std::string& file : files.models) {
    KOVO_TRY(const auto bytes, this->entry(disc, file));
    if (!bytes) {
      notes.add(fmt::format("no model {}", file));
      continue;
    }
    auto model = qwml_gc::parse(*bytes);
    if (!model) return fail(error::Error::format("{}: {}", file, model.error().to_string()));
    if (model->undecoded_count > 0)
      notes.add(fmt::format("no decode for {} of {}'s batches", model->undecoded_count, file));
    std::optional<std::vector<std::uint16_t>> map;
    // Each model may number its bones differently, so its own skeleton is matched against the
    // character's. If the model has no readable skeleton there is no map, and its joints stay as
    // stored.
    if (const auto own = qwml_gc::parse_skeleton(*bytes)) map = gc_character::bone_map(*own, out.bones);
    const std::string stem = without_object_suffix(file);
    for (qwml::Mesh& mesh : model->meshes) {
      const std::string texture_name = mesh.texture.value_or("");
      std::optional<std::size_t> texture;
      if (const auto known = texture_index.find(texture_name); known != texture_index.end()) {
        texture = known->second;
      } else if (const ssh::Texture* picture = sheet_picture(sheets, texture_name)) {
        texture = out.textures.size();
        texture_index.emplace(texture_name, *texture);
        out.textures.push_back(character::Texture::from_ssh(texture_name, *picture));
      } else if (!texture_name.empty()) {
        // A failed lookup is not remembered, so later meshes try again; Notes drops the repeats
        // that follow directly.
        notes.add(fmt::format("no image for {}/{}", file, texture_name));
      }
      character::Mesh m;
      m.texture = texture;
      m.name = fmt::format("{}/{}", stem, texture_name);
      m.positions = std::move(mesh.positions);
      m.normals = std::move(mesh.normals);
      m.uvs = std::move(mesh.uvs);
      m.weights = std::move(mesh.weights);
      m.indices = std::move(mesh.indices);
      m.joints = std::move(mesh.joints);
      if (map) {
        for (auto& joint : m.joints) {
          // A joint outside the model's own skeleton falls back to bone 0, which keeps a stray
          // index from reading past the map.
          for (auto& j : joint) j = j < map->size() ? (*map)[j] : 0;
        }
      }
      out.meshes.push_back(std::move(m));
    }
  }

  out.id = entry.id;
  out.name = entry.name;
  out.notes = std::move(notes.list);
  if (entry.height_in) out.height_in = static_cast<float>(*entry.height_in);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Animations
// ---------------------------------------------------------------------------------------------

namespace {

Result<std::size_t> dol_table(bytes::Bytes dol, std::uint32_t address) {
  const std::optional<std::uint64_t> at = dol_offset(dol, address);
  if (!at) return fail(error::Error::format("main.dol table"));
  return static_cast<std::size_t>(*at);
}

// A 4-byte read at a 64-bit offset, with the byte readers' message past the end.
Result<std::uint32_t> word_at(bytes::Bytes buf, std::uint64_t offset) {
  // Tested before the cast, so a 64-bit offset cannot be cut down to a small, valid-looking one.
  // An offset within the last three bytes is left to u32_be to refuse.
  if (offset > buf.size()) {
    return fail(error::Error::format("read of {} bytes at {:#x} past end ({:#x})", 4, offset, buf.size()));
  }
  return bytes::u32_be(buf, static_cast<std::size_t>(offset));
}
Result<float> float_at(bytes::Bytes buf, std::uint64_t offset) {
  KOVO_TRY(const std::uint32_t bits, word_at(buf, offset));
  return std::bit_cast<float>(bits);
}
Result<anim::Quat> quat_at(bytes::Bytes buf, std::uint64_t offset) {
  anim::Quat q;
  for (std::size_t c = 0; c < 4; ++c) {
    KOVO_TRY(q[c], float_at(buf, offset + 4 * c));
  }
  return q;
}

// Smallest divisor used when normalising: an all-zero quaternion stays zero instead of becoming
// NaN.
constexpr float kUnitFloor = 1e-6f;

anim::Quat unit(const anim::Quat& q) {
  const float length =
      std::max(std::sqrt(((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3]), kUnitFloor);
  return {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
}

}  // namespace

// The first result is made from `bone` and belongs in the partner's slot; the second goes the
// other way. Each mode only reorders and negates components, so lengths are unchanged: mode 0
// turns (0.1, 0.2, 0.3, 0.9) into (0.1, -0.2, -0.3, 0.9).
std::optional<std::pair<anim::Quat, anim::Quat>> mirrored(std::uint32_t mode, const anim::Quat& bone,
                                                          const anim::Quat& partner) {
  const auto swap = [mode](const anim::Quat& q) -> anim::Quat {
    const auto [x, y, z, w] = q;
    switch (mode) {
      case 0:
        return {x, -y, -z, w};
      case 1:
        return {-z, -w, -x, -y};
      case 2:
        return {w, z, y, x};
      case 3:
        return {-x, y, -z, w};
      default:
        return {-x, -y, z, w};
    }
  };
  // The switch's default stands for mode 4 alone; larger modes give no result, and the caller then
  // leaves both bones as they are.
  if (mode > 4) return std::nullopt;
  return std::pair{swap(bone), swap(partner)};
}

Result<V1Animations> V1Animations::load(gcdisc::GcDisc& disc, std::string_view name) {
  const std::string path = fmt::format("/anim/{}", name);
  const std::optional<gcdisc::Stat> stat = disc.stat(path);
  if (!stat) return fail(error::Error::not_found(path));
  KOVO_TRY(std::vector<std::uint8_t> bank, disc.read_range(path, 0, stat->size));
  KOVO_TRY(const std::vector<std::uint8_t> dol, disc.main_dol());
  return parse(std::move(bank), dol, name);
}

// Takes over the bank's bytes, since frames are decoded from them later. `dol` is needed only
// during this call: everything used from it is copied. `name` appears in messages and decides how
// the animations are named.
Result<V1Animations> V1Animations::parse(std::vector<std::uint8_t> file, bytes::Bytes dol,
                                         std::string_view name) {
  V1Animations a;
  a.bytes = std::move(file);
  const bytes::Bytes bank = a.bytes;

  // The bank stores no count. The word at 8 is the first entry's data offset, and data is taken to
  // start right after the table of 16-byte entries, so 0x40 means 4 animations.
  KOVO_TRY(const std::uint32_t first_data, word_at(bank, 8));
  const std::uint32_t count = first_data >> 4;
  // The upper limit lets through at most 0x1000F, which is 4096 entries after the shift.
  if (count < 1 || first_data >= 0x10010) return fail(error::Error::format("{}: {} animations", name, count));
  a.entries.reserve(count);  // at most 4096
  for (std::uint64_t i = 0; i < count; ++i) {
    AnimationEntry e;
    KOVO_TRY(e.frames, word_at(bank, 16 * i));
    KOVO_TRY(e.bones, word_at(bank, 16 * i + 4));
    KOVO_TRY(e.data, word_at(bank, 16 * i + 8));
    KOVO_TRY(e.flags, word_at(bank, 16 * i + 12));
    a.entries.push_back(e);
  }

  KOVO_TRY(const std::size_t deltas, dol_table(dol, kDeltaTable));
  // One float for each possible byte value, so the packed decoder can index it with any byte
  // without a check.
  a.deltas.resize(256);
  for (std::size_t i = 0; i < 256; ++i) {
    KOVO_TRY(a.deltas[i], float_at(dol, std::uint64_t{deltas} + 4 * i));
  }
  KOVO_TRY(const std::size_t mirror, dol_table(dol, kMirrorTable));
  a.mirror.resize(kMirrorRecords);
  for (std::size_t i = 0; i < kMirrorRecords; ++i) {
    // Records are 12 bytes apart; the first word of each is not read.
    KOVO_TRY(a.mirror[i].partner, word_at(dol, std::uint64_t{mirror} + 12 * i + 4));
    KOVO_TRY(a.mirror[i].mode, word_at(dol, std::uint64_t{mirror} + 12 * i + 8));
  }

  a.names.reserve(count);
  // Only this bank has a table of name pointers in the executable. Other banks' animations are
  // named by number: "0", "1" and so on.
  if (kovo_base::equal_ignoring_ascii_case(name, "anibot.ani")) {
    KOVO_TRY(const std::size_t table, dol_table(dol, kBotNames));
    for (std::uint64_t i = 0; i < count; ++i) {
      KOVO_TRY(const std::uint32_t address, word_at(dol, table + 4 * i));
      const std::optional<std::uint64_t> at = dol_offset(dol, address);
      if (!at) return fail(error::Error::format("name pointer"));
      // dol_offset does not compare its result with the file's length, so that is done here before
      // the offset is narrowed.
      if (*at > dol.size()) return fail(error::Error::format("string at {:#x} past end", *at));
      KOVO_TRY(std::string text, bytes::cstr(dol, static_cast<std::size_t>(*at)));
      a.names.push_back(std::move(text));
    }
  } else {
    for (std::uint32_t i = 0; i < count; ++i) a.names.push_back(std::to_string(i));
  }
  return a;
}

// Reads one 16-byte record per frame, of which the first three floats are the position. The frame
// count is not capped, but a read past the end stops the loop with an error.
Result<std::vector<std::array<float, 3>>> V1Animations::root(std::size_t index) const {
  if (index >= entries.size()) return fail(error::Error::not_found(fmt::format("animation {}", index)));
  const AnimationEntry& e = entries[index];
  const bytes::Bytes bank = bytes;
  std::vector<std::array<float, 3>> path;
  // The root block is reserved for only when the file holds it.
  if (std::uint64_t{e.data} + 16 * std::uint64_t{e.frames} <= bank.size()) path.reserve(e.frames);
  for (std::uint64_t k = 0; k < e.frames; ++k) {
    std::array<float, 3> p;
    for (std::size_t c = 0; c < 3; ++c) {
      KOVO_TRY(p[c], float_at(bank, e.data + 16 * k + 4 * c));
    }
    // Flag bit 0 marks a mirrored animation: the path is reflected in x, to go with the bone swaps
    // in rotations().
    if (e.flags & 1) p[0] = -p[0];
    path.push_back(p);
  }
  return path;
}

// Returns unit quaternions for every frame and bone. Frames are either stored in full or, with
// flag bit 1, as one full frame followed by byte-coded steps.
Result<anim::Rotations> V1Animations::rotations(std::size_t index) const {
  if (index >= entries.size()) return fail(error::Error::not_found(fmt::format("animation {}", index)));
  const AnimationEntry& e = entries[index];
  if (e.frames > kMaxAnimationFrames || e.bones > kMaxAnimationBones) {
    return fail(error::Error::format("implausible animation entry"));
  }
  if (e.flags > 3) return fail(error::Error::format("animation flags {:#x} not decoded", e.flags));
  const bytes::Bytes bank = bytes;
  const std::size_t b = e.bones;
  // Rotations follow the root block: data at 0x100 with 10 frames puts them at 0x1A0.
  const std::uint64_t start = std::uint64_t{e.data} + 16 * std::uint64_t{e.frames};
  const bool packed = (e.flags & 2) != 0;
  const bool mirrors = (e.flags & 1) != 0;

  // Holds the current frame as stored. The first full frame is read even when the entry has no
  // frames, so a bank too short for it is an error.
  std::vector<anim::Quat> running(b);
  for (std::size_t j = 0; j < b; ++j) {
    KOVO_TRY(running[j], quat_at(bank, start + 16 * j));
  }
  anim::Rotations out;
  out.bones.resize(b);
  for (std::size_t j = 0; j < b; ++j) out.bones[j] = static_cast<std::uint8_t>(j);
  // Frames are added as they are read, so memory follows the bytes the bank really holds.
  for (std::uint64_t k = 0; k < e.frames; ++k) {
    if (!packed) {
      for (std::size_t j = 0; j < b; ++j) {
        KOVO_TRY(running[j], quat_at(bank, start + 16 * b * k + 16 * j));
      }
    } else if (k >= 1) {
      // Past the full frame of 16 bytes a bone, each later frame takes 4 bytes a bone. With 20
      // bones, frame 3 lies at start + 320 + 160.
      const std::uint64_t at = start + 16 * b + 4 * b * (k - 1);
      // Checks the frame's whole row at once, because the loop below indexes the bank directly.
      if (at + 4 * b > bank.size()) {
        return fail(error::Error::format("range {:#x}+{:#x} past end ({:#x})", at, 4 * b, bank.size()));
      }
      for (std::size_t j = 0; j < b; ++j) {
        for (std::size_t c = 0; c < 4; ++c)
          running[j][c] += deltas[bank[static_cast<std::size_t>(at) + 4 * j + c]];
      }
    }
    // Mirroring and normalising work on a copy. The steps add up on the raw values, so changing
    // `running` would carry into every later packed frame.
    std::vector<anim::Quat> frame = running;
    if (mirrors) {
      for (std::size_t i = 0; i < mirror.size(); ++i) {
        const Mirror& m = mirror[i];
        // The table is the same for every animation, so records that name a bone this one lacks
        // are skipped.
        if (i >= b || m.partner >= b) continue;
        const auto swapped = mirrored(m.mode, frame[i], frame[m.partner]);
        if (!swapped) continue;
        // Both new values were computed before either slot is written, so one record exchanges the
        // pair without losing a side.
        frame[m.partner] = swapped->first;
        frame[i] = swapped->second;
      }
    }
    // Comes last, as adding steps component by component does not keep a quaternion at unit
    // length.
    for (anim::Quat& q : frame) q = unit(q);
    out.frames.push_back(std::move(frame));
  }
  return out;
}

}  // namespace kovo_assets::gc_v1
