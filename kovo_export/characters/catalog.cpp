/*
 * Turns the tables of one run into the JSON pieces of the catalogue. Some functions return a
 * finished Value, while character_record, fields and cells write straight into a json::Stream, so
 * there the order of calls is the order of the output. A player's numbers are read by cell
 * position. Clip names take two paths: gait selection goes through row_clip and present to
 * animation_set, and move scripts go through script_clips to the move and script records.
 * script_clips also adds what it lists to the caller's moves_set, which therefore grows as those
 * records are built.
 */
#include "kovo_export/characters/catalog.hpp"

#include <cmath>

#include "base/text.hpp"
#include "kovo_assets/db/models.hpp"

#include <fmt/format.h>

namespace kovo_export {

namespace {

using json::Value;
using kovo_assets::db::Player;
namespace gs = kovo_sim::body::gait_select;

constexpr std::int16_t kCreatedTeam = 37;
constexpr std::array<std::string_view, 3> kCategories = {"layups", "dunks", "tricks"};

// One run of neighbouring move cells in a player record. Slot s of the group is cell first_cell +
// s, and category is both the index into kCategories and the value a move's column2 must have to
// fit the group.
struct SlotGroup {
  std::uint8_t category;
  std::size_t slots;
  std::size_t first_cell;
};
// Layups take cells 68 to 73, dunks 79 to 89 and tricks 90 to 100; cells 74 to 78 belong to no
// group. The order here is the order of the arrays in MoveSlots, and the slot counts 6, 11 and 11
// are written out a second time in options, under "moveSlots".
constexpr std::array<SlotGroup, 3> kSlotGroups = {{{0, 6, 68}, {1, 11, 79}, {2, 11, 90}}};

// For a record shorter than n the result is 0 instead of a read past the end, so a missing cell
// cannot be told from a stored 0.
std::int16_t cell(const Player& p, std::size_t n) { return n < p.cells.size() ? p.cells[n] : 0; }

// Writes exactly count integers, with zeros for the cells a short record lacks, so each place in
// the list keeps its meaning.
void cells(json::Stream& out, const Player& p, std::size_t first, std::size_t count) {
  out.begin_array();
  for (std::size_t n = first; n < first + count; ++n) out.integer(cell(p, n));
  out.end_array();
}

std::string id(std::size_t position) { return fmt::format("vexo2:{}", position); }

// Category 1 gives null here, like an unknown category: script_rows answers for the dunks before
// it comes to this function.
const std::vector<kovo_assets::scripts::MoveScript>* script_table(const kovo_assets::scripts::MoveScripts& s,
                                                                  std::uint8_t category) {
  return category == 0 ? &s.layups : category == 2 ? &s.tricks : nullptr;
}

std::size_t script_rows(const kovo_assets::scripts::MoveScripts& s, std::uint8_t category) {
  // This test must stay first, because script_table returns null for category 1 and the line below
  // dereferences its result. For the same reason only 0, 1 and 2 may be passed, which is the range
  // script_records uses.
  if (category == 1) return s.dunks.size();
  return script_table(s, category)->size();
}

// The clip names of a gait row: the record's name, with "@mirror" when it is linked.
std::optional<std::string> row_clip(std::optional<RowClips> rows, std::size_t row) {
  // No table, a row past its end, and a record with no name or an empty one all give no clip, so
  // callers can pass the row numbers of gait records without checking them first.
  if (!rows || row >= rows->size()) return std::nullopt;
  const auto& a = (*rows)[row];
  if (!a.name || a.name->empty()) return std::nullopt;
  return a.linked ? *a.name + std::string(anims::kMirror) : *a.name;
}

bool present(const ClipIndex& index, std::string_view name) {
  return index.contains(anims::split_mirror(name).second);
}

}  // namespace

// Read by animation_set and base_set here, and by Lib::roles for the GameCube libraries, which
// matches the names without regard to case. The roles walk, run, walkBall and runBall are also
// gait roles, so animation_set may replace the clips named here for them.
const std::array<Role, 17> kPoseRoles = {{
    {"stand", "createplayer_stand"},
    {"idle", "STANDRELAX_ANTICIPATION_01_2"},
    {"defend", "defensivestand02_faceup"},
    {"walk", "WALK_CYCLE_NOBALL_01_3"},
    {"run", "RUN_CYCLE_NOBALL_01_2"},
    {"turbo", "RUN_CYCLE_NOBALL_06_1"},
    {"standBall", "dribble_stand_flair_5_r"},
    {"walkBall", "WALK_CYCLE_WBALL_01_3_R"},
    {"runBall", "RUN_CYCLE_WBALL_01_4_R"},
    {"turboBall", "RUN_CYCLE_WBALL_06_1_R"},
    {"shot", "jumpshot_r_3"},
    {"fadeaway", "jumpshot_fade_r_2"},
    {"layup", "1footjoglayup01_notrans_l"},
    {"dunk", "dunk_1hnd_r_1"},
    {"pass", "jogpass_2handchest"},
    {"block", "STANDBLOCK_FREESTYLE01_2_R"},
    {"rebound", "rebound_l_1"},
}};

// Each request is the sum of two bits: 1025 is 1024 + 1, a walk without the ball, and 2050 is 2048
// + 2, a jog with it.
const std::array<GaitRole, 6> kGaitRoles = {
    {{"walk", 1025}, {"jog", 2049}, {"run", 4097}, {"walkBall", 1026}, {"jogBall", 2050}, {"runBall", 4098}}};

void fields(json::Stream& out, const Player& p) {
  const auto number = [&](std::string_view key, std::size_t n) { out.key(key).integer(cell(p, n)); };
  // Only a positive cell is true; 0, a negative value and a missing cell are false.
  const auto flag = [&](std::string_view key, std::size_t n) { out.key(key).boolean(cell(p, n) > 0); };
  const auto list = [&](std::string_view key, std::size_t first, std::size_t count) {
    out.key(key);
    cells(out, p, first, count);
  };
  out.begin_object();
  number("playerId", 0);
  number("position", 4);
  number("jersey", 5);
  number("heightIn", 8);
  number("weightLb", 9);
  number("modelHeightIn", 10);
  number("modelWeightLb", 11);
  flag("female", 12);
  list("ratings", 16, 11);
  number("skinTone", 7);
  flag("leftHanded", 13);
  number("portraitIndex", 14);
  number("style", 27);
  flag("star", 28);
  out.key("code").string(p.code);
  number("build", 30);
  number("look", 32);
  number("clothing", 36);
  number("shoes", 38);
  number("hairStyle", 39);
  number("hairColor", 40);
  number("facialHairStyle", 41);
  number("facialHairColor", 42);
  list("bodyScale", 43, 3);
  // Cells 46 to 67, which end just before the first layup slot at cell 68.
  list("accessories", 46, 22);
  out.end_object();
}

std::string_view kind(const Player& p) {
  // The team is tested before the record number, so a player of team 37 is "created" whatever his
  // place in the table. The limits below rise and are exclusive: record 157 fails the first,
  // passes the second and is "zentho", while 158 is "legend".
  if (p.team == kCreatedTeam) return "created";
  if (p.index < 145) return "league";
  if (p.index < 158) return "zentho";
  if (p.index < 184) return "legend";
  return "generic";
}

Value options(const Value& art) {
  struct Size {
    std::int64_t height, weight;
  };
  // The build number b indexes this table, kBuildDp, kSizes and kOutfits alike, so a build must
  // stand at the same place in all four.
  static constexpr std::array<std::string_view, 6> kBuildNames = {"Slender", "Big",    "Cross Trainer",
                                                                  "Long",    "Active", "Toned"};
  static constexpr std::array<std::int64_t, 6> kBuildDp = {0, 400, 200, 300, 0, 200};
  // Rows are builds and columns are the sizes of kSizeNames. Build 1 at size 2 is "Big" in "XL":
  // 80 inches, 250 pounds and, from kSizeDp, 300 dp.
  static constexpr std::array<std::array<Size, 4>, 6> kSizes = {{
      {{{69, 200}, {73, 220}, {77, 240}, {81, 260}}},
      {{{72, 210}, {76, 220}, {80, 250}, {84, 275}}},
      {{{70, 185}, {74, 205}, {78, 225}, {82, 240}}},
      {{{71, 175}, {75, 200}, {79, 215}, {83, 235}}},
      {{{65, 130}, {69, 140}, {73, 170}, {77, 190}}},
      {{{67, 140}, {71, 155}, {75, 180}, {79, 210}}},
  }};
  // The place in the row sets the price through kOutfitDp, not the clothing number. Clothing 2
  // stands first for build 2 and costs 0, but stands second for build 1 and costs 50.
  static constexpr std::array<std::array<std::int64_t, 9>, 6> kOutfits = {{
      {4, 0, 1, 2, 3, 7, 8, 6, 5},
      {4, 2, 3, 0, 7, 1, 5, 8, 6},
      {2, 3, 0, 4, 5, 1, 7, 8, 6},
      {3, 2, 0, 5, 4, 7, 1, 8, 6},
      {8, 0, 1, 2, 3, 6, 7, 4, 5},
      {8, 0, 1, 3, 6, 2, 7, 5, 4},
  }};
  static constexpr std::array<std::int64_t, 9> kOutfitDp = {0, 50, 50, 100, 100, 150, 150, 200, 250};
  static constexpr std::array<std::string_view, 4> kSizeNames = {"M", "L", "XL", "XXL"};
  static constexpr std::array<std::int64_t, 4> kSizeDp = {0, 200, 300, 400};

  Value builds = Value::array();
  for (std::size_t b = 0; b < 6; ++b) {
    Value sizes = Value::array();
    for (std::size_t s = 0; s < 4; ++s) {
      sizes.push_back(Value{{"name", kSizeNames[s]},
                            {"dp", kSizeDp[s]},
                            {"heightIn", kSizes[b][s].height},
                            {"weightLb", kSizes[b][s].weight}});
    }
    Value outfits = Value::array();
    for (std::size_t o = 0; o < 9; ++o)
      outfits.push_back(Value{{"clothing", kOutfits[b][o]}, {"dp", kOutfitDp[o]}});
    const auto limits = kovo_assets::db::kit_limits(b);
    Value build = Value::object();
    build["build"] = b;
    build["name"] = kBuildNames[b];
    // Builds 4 and 5, "Active" and "Toned", are the female ones, so reordering the build tables
    // would change this flag too.
    build["female"] = b >= 4;
    build["dp"] = kBuildDp[b];
    build["sizes"] = std::move(sizes);
    build["outfits"] = std::move(outfits);
    build["faces"] = limits[0];
    build["hairStyles"] = limits[1];
    build["facialHairStyles"] = limits[2];
    builds.push_back(std::move(build));
  }

  Value slots = Value::array();
  // Without an art summary, or with one that lacks the entry, the pointer stays null and the slots
  // are still listed, each with 0 choices.
  const Value* accessories = art.is_object() && art.contains("accessories") ? &art["accessories"] : nullptr;
  for (std::size_t s = 0; s < kovo_assets::db::kAccessorySlots.size(); ++s) {
    const auto& slot = kovo_assets::db::kAccessorySlots[s];
    // Slots without a part are skipped while s keeps counting, so "slot" is the place in
    // kAccessorySlots and not the place in the list written here.
    if (!slot.part) continue;
    const std::string_view name = slot.name;
    // The last letter alone decides the side. Two slots named "XL" and "XR" would both get the
    // base "X", and so share one entry in the art summary and one thumbnail folder.
    const bool sided = name.ends_with('L') || name.ends_with('R');
    const std::string base(sided ? name.substr(0, name.size() - 1) : name);
    std::size_t choices = 0;
    if (accessories != nullptr && accessories->is_object() && accessories->contains(base)) {
      const Value& entry = (*accessories)[base];
      if (entry.is_array()) choices = entry.size();
    }
    Value o = Value::object();
    o["slot"] = s;
    o["name"] = name;
    o["base"] = base;
    o["side"] = sided ? Value(std::string(1, name.back())) : Value(nullptr);
    o["choices"] = choices;
    o["thumbs"] = fmt::format("ui/acc/{}/", base);
    slots.push_back(std::move(o));
  }

  Value skills = Value::array();
  for (const auto skill : kovo_assets::db::kSkills) {
    skills.push_back(Value{{"name", kovo_base::ascii_lower(kovo_assets::db::debug_name(skill))},
                           {"rating", kovo_assets::db::rating_index(skill)}});
  }

  Value out = Value::object();
  // Eleven names for the eleven cells from 16 on that fields writes as "ratings". "handles" is
  // number 7, the rating animation_set reads for the gait profile.
  out["ratings"] = Value{"shots",  "threes",  "dunks", "rebounds", "power",   "blocks",
                         "steals", "handles", "speed", "rating9",  "rating10"};
  out["skills"] = std::move(skills);
  out["positions"] = Value{"C", "PF", "SF", "SG", "PG"};
  out["builds"] = std::move(builds);
  out["hairColors"] = 8;
  out["facialHairColors"] = 6;
  out["shoeStyles"] = 20;
  out["accessorySlots"] = std::move(slots);
  out["moveSlots"] = Value{{"layups", 6}, {"dunks", 11}, {"tricks", 11}};
  out["skillLevels"] = Value::array({Value{9, 30, 50, 70, 80, 90, 98}, Value{0, 20, 40, 60, 80, 90, 98}});
  out["skillStepPrices"] = Value{100, 200, 300, 400, 500, 600};
  return out;
}

// The pose roles are filled first and the gait roles afterwards under the same keys. A gait role
// that finds a clip overwrites the pose clip of walk, run, walkBall or runBall; one that finds
// none leaves it in place. jog and jogBall have no pose row, so without a gait clip they get no
// key in "clips".
Value animation_set(const Player& player, std::string_view set_id, std::span<const gs::GaitRecord> gaits,
                    std::optional<RowClips> row_clips, const ClipIndex& clip_index) {
  Value clips = json::object(kPoseRoles.size() + 2 + kGaitRoles.size());
  for (const auto& r : kPoseRoles) {
    if (present(clip_index, r.clip)) clips[std::string(r.role)] = r.clip;
  }
  const auto listed = [&](auto names) {
    Value out = Value::array();
    for (const std::string_view n : names) {
      if (present(clip_index, n)) out.push_back(n);
    }
    return out;
  };
  // These two keys are written even when no clip is present, then as empty lists, whereas a pose
  // role without its clip has no key.
  clips["celebrate"] = listed(kCelebrations);
  clips["outro"] = listed(kOutros);

  // The player's body class by weight (signed), his record number and his handling rating.
  const std::uint32_t body = player.weightLb >= 240 ? 4 : player.female ? 2 : 1;
  const gs::GaitProfile profile{body, static_cast<std::int32_t>(player.index), player.ratings[7]};
  // Shared by all passes of the role loop: a clip recorded as the player's own under one role is
  // also preferred when a later role lists it.
  std::vector<std::string> own;
  Value gait_lists = json::object(kGaitRoles.size());
  for (const auto& role : kGaitRoles) {
    std::vector<std::string> list;
    // Every die value the table offers, 0 to its size: the selection's pick d takes the role's
    // candidate d, modulo their count, so the values from the count on only repeat the names
    // already seen, and with no candidate every value gives record 0.
    std::uint32_t candidates = 0;
    (void)gs::scan(gaits, false, 0, role.request, profile, 0, [&](std::uint32_t count) {
      // The scan is run only for the count its callback receives; its result is dropped.
      candidates = count;
      return 0u;
    });
    const std::size_t dice = std::min<std::size_t>(gaits.size(), std::max<std::uint32_t>(candidates, 1));
    for (std::size_t d = 0; d < dice; ++d) {
      // The die sits in the upper 32 bits of the last argument, so d = 2 is passed as 2 *
      // 4294967296 = 8589934592.
      const std::size_t r = gs::select(gaits, false, 0, role.request, profile, std::uint64_t{d} << 32);
      if (r >= gaits.size()) continue;
      const auto name = row_clip(row_clips, gaits[r].clips[0]);
      if (!name) continue;
      // Several records can name one clip, so the list keeps each name once, in the order of the
      // die values. As this test comes before the line for own, a role adds a name to own at most
      // once.
      if (std::find(list.begin(), list.end(), *name) != list.end() || !present(clip_index, *name)) continue;
      if (gaits[r].identity == profile.identity) own.push_back(*name);
      list.push_back(*name);
    }
    if (!list.empty()) {
      // The first listed clip that is also in own wins, otherwise the first of the list. With the
      // list b, a, c and a in own the role gets a; with nothing in own it gets b.
      auto chosen = std::find_if(list.begin(), list.end(), [&](const std::string& n) {
        return std::find(own.begin(), own.end(), n) != own.end();
      });
      clips[std::string(role.role)] = chosen != list.end() ? *chosen : list.front();
    }
    // Written even when empty, so "gaits" has a key for every gait role although "clips" may lack
    // some.
    gait_lists[std::string(role.role)] = list;
  }

  Value out = json::object(8);
  out["id"] = std::string(set_id);
  out["game"] = "vexo2";
  out["label"] = player.name();
  out["skeleton"] = "vexo2";
  out["file"] = kBaseLibrary;
  out["clips"] = std::move(clips);
  out["gaits"] = std::move(gait_lists);
  if (!own.empty()) {
    own.erase(std::unique(own.begin(), own.end()), own.end());
    out["own"] = own;
  }
  return out;
}

Value script_clips(const kovo_assets::scripts::MoveScripts* scripts, std::uint8_t category, std::size_t row,
                   const anims::Banks& banks, std::set<std::string>& moves_set) {
  Value out = Value::array();
  if (scripts == nullptr) return out;
  const auto* script = scripts->playback_script(category, row);
  if (script == nullptr) return out;
  std::vector<std::string> names;
  for (const auto& blend : script->blends) {
    for (const auto& target : blend.clips) {
      if (!target.name) continue;
      std::string name = target.linked ? *target.name + std::string(anims::kMirror) : *target.name;
      if (!banks.has(name) || std::find(names.begin(), names.end(), name) != names.end()) continue;
      // The set takes a copy, so this must come before the move on the next line, which leaves the
      // name in an unspecified state.
      moves_set.insert(name);
      names.push_back(std::move(name));
    }
  }
  for (auto& n : names) out.push_back(std::move(n));
  return out;
}

MoveSlots move_slots(const Player& p, std::span<const kovo_assets::db::Move> moves,
                     const kovo_assets::scripts::MoveScripts* scripts) {
  MoveSlots out;
  for (std::size_t g = 0; g < kSlotGroups.size(); ++g) {
    const SlotGroup& group = kSlotGroups[g];
    for (std::size_t s = 0; s < group.slots; ++s) {
      const std::size_t at = group.first_cell + s;
      // A missing cell has to stay "no value" here. Reading it through cell() would give 0, which
      // is a valid row of moves.
      const std::optional<std::int16_t> value =
          at < p.cells.size() ? std::optional(p.cells[at]) : std::nullopt;
      const bool valid = value && *value >= 0 && static_cast<std::size_t>(*value) < moves.size();
      // Slot 2 of the layups reads cell 70. If that holds 40 and row 40 of moves has column2 0,
      // the slot is native and its row is 40. With column2 1 the move is a dunk, the slot is not
      // native, and the row is looked for through the script.
      const bool native = valid && moves[static_cast<std::size_t>(*value)].column2 == group.category;
      std::optional<std::uint16_t> script;
      if (scripts != nullptr) {
        // Asked for every slot, native or not; a slot that is not native passes no move row. The
        // cast turns a team of -1 into 65535.
        script = scripts->slot_script(
            group.category, static_cast<std::uint32_t>(p.index), static_cast<std::uint16_t>(p.team), s,
            native ? std::optional<std::size_t>(static_cast<std::size_t>(*value)) : std::nullopt);
      }
      out.scripts[g].push_back(script);
      std::int64_t row = -1;
      if (native) {
        row = *value;
      } else if (script) {
        // Traces a script back to a row: the first move of the same category whose chosen script
        // has the same number. Without a match the row stays -1. The size test is needed because a
        // move past the end of chosen has no script to compare.
        for (const auto& m : moves) {
          if (m.column2 == group.category && m.index < scripts->chosen.size() &&
              scripts->chosen[m.index] == *script) {
            row = static_cast<std::int64_t>(m.index);
            break;
          }
        }
      }
      // Each slot adds one entry to scripts and one to rows whatever was found, so an index means
      // the same slot in both lists.
      out.rows[g].push_back(row);
    }
  }
  return out;
}

void character_record(json::Stream& out, const Player& p, const CharacterFacts& facts,
                      std::span<const kovo_assets::db::Move> moves,
                      const kovo_assets::scripts::MoveScripts* scripts) {
  // make is called only when the part is present, so no id is ever built from a negative team
  // number.
  const auto text_or_null = [&](std::string_view key, bool present, const auto& make) {
    out.key(key);
    if (present) {
      out.string(make());
    } else {
      out.null();
    }
  };
  out.begin_object();
  out.key("id").string(id(p.index));
  out.key("game").string("vexo2");
  out.key("record").integer(p.index);
  out.key("kind").string(kind(p));
  out.key("name").string(p.name());
  out.key("firstName").string(p.firstName);
  out.key("lastName").string(p.lastName);
  text_or_null("team", p.team >= 0 && static_cast<std::size_t>(p.team) < facts.teams,
               [&] { return id(static_cast<std::size_t>(p.team)); });
  text_or_null("model", facts.written, [&] { return fmt::format("models/vexo2/{}.glb", p.index); });
  text_or_null("portrait", facts.portrait, [&] { return fmt::format("portraits/vexo2/{}.png", p.index); });
  out.key("skeleton").string("vexo2");
  out.key("fields");
  fields(out, p);
  out.key("raw").begin_array();
  // Every cell is written, including those fields gives no name to, such as 74 to 78.
  for (const std::int16_t c : p.cells) out.integer(c);
  out.end_array();
  // An unknown total leaves the key out, unlike team, model and portrait, which become null.
  if (facts.base_total) out.key("baseTotal").integer(*facts.base_total);
  const MoveSlots slots = move_slots(p, moves, scripts);
  // Each slot group's list under its category's name.
  const auto by_group = [&](std::string_view key, const auto& lists, const auto& element) {
    out.key(key).begin_object();
    for (std::size_t g = 0; g < kSlotGroups.size(); ++g) {
      out.key(kCategories[kSlotGroups[g].category]).begin_array();
      for (const auto& e : lists[g]) element(e);
      out.end_array();
    }
    out.end_object();
  };
  by_group("moves", slots.rows, [&](std::int64_t row) { out.integer(row); });
  by_group("moveScripts", slots.scripts, [&](const std::optional<std::uint16_t>& script) {
    if (script) {
      out.integer(*script);
    } else {
      out.null();
    }
  });
  out.key("animationSet").string(id(p.index));
  out.end_object();
}

Value game_record() { return Value{{"id", "vexo2"}, {"title", "the original game"}, {"platform", "ps2"}}; }

Value hires_table(const kovo_assets::hires::Coverage& coverage) {
  Value files = Value::array();
  // coverage.held runs parallel to kFullTableFiles: place f stands for the same disc file in both.
  for (std::size_t f = 0; f < kovo_assets::hires::kFullTableFiles.size(); ++f) {
    const auto& share = kovo_assets::hires::kFullTableFiles[f];
    files.push_back(
        Value{{"file", std::string(share.file)}, {"rows", coverage.held[f]}, {"fullRows", share.full}});
  }
  return Value{
      {"rows", coverage.rows}, {"fullRows", kovo_assets::hires::kFullTableRows}, {"files", std::move(files)}};
}

Value skeleton_record(std::span<const kovo_assets::qwml::Bone> bones) {
  Value names = Value::array(), parents = Value::array();
  for (const auto& b : bones) {
    names.push_back(b.name);
    // A bone without a parent gets -1, because 0 is the index of a joint.
    parents.push_back(b.parent ? static_cast<std::int64_t>(*b.parent) : std::int64_t{-1});
  }
  Value out = Value::object();
  out["joints"] = std::move(names);
  out["parents"] = std::move(parents);
  out["metresPerUnit"] = json::number(0.254f);
  out["fps"] = json::number(30.0f);
  return out;
}

Value team_record(const kovo_assets::db::Team& t) {
  Value roster = Value::array();
  for (const std::size_t p : t.players) roster.push_back(id(p));
  Value out = Value::object();
  out["id"] = id(t.index);
  out["game"] = "vexo2";
  out["index"] = t.index;
  out["name"] = t.tag;
  out["city"] = t.city;
  out["nickname"] = t.nickname;
  out["roster"] = std::move(roster);
  // Only a negative column10 means no logo; 0 still gives "ui/logos/0.png".
  out["logo"] = t.column10 >= 0 ? Value(fmt::format("ui/logos/{}.png", t.column10)) : Value(nullptr);
  return out;
}

Value move_record(const kovo_assets::db::Move& m, const kovo_assets::scripts::MoveScripts* scripts,
                  const anims::Banks& banks, std::set<std::string>& moves_set) {
  static constexpr std::array<std::string_view, 3> kKinds = {"layup", "dunk", "trick"};
  // Guards both uses of column2 below: as an index into kKinds, and as the category cast to
  // std::uint8_t, where -1 would become 255.
  const bool known = m.column2 >= 0 && m.column2 <= 2;
  std::optional<std::uint16_t> script;
  if (scripts != nullptr && m.index < scripts->chosen.size()) script = scripts->chosen[m.index];
  Value out = Value::object();
  out["game"] = "vexo2";
  out["row"] = m.index;
  out["name"] = m.name;
  out["kind"] = known ? kKinds[static_cast<std::size_t>(m.column2)] : std::string_view("unknown");
  out["level"] = m.column3;
  out["cost"] = m.column4;
  out["moveId"] = m.column5;
  out["script"] = script ? Value(*script) : Value(nullptr);
  out["clips"] = script && known
                     ? script_clips(scripts, static_cast<std::uint8_t>(m.column2), *script, banks, moves_set)
                     : Value::array();
  out["anim"] = kMovesLibrary;
  return out;
}

Value script_records(const kovo_assets::scripts::MoveScripts* scripts, const anims::Banks& banks,
                     std::set<std::string>& moves_set) {
  Value out = Value::object();
  for (std::uint8_t category = 0; category < 3; ++category) {
    Value list = Value::array();
    // Without tables the count is 0, so the loop that dereferences scripts never starts and each
    // category still gets its empty list.
    const std::size_t rows = scripts != nullptr ? script_rows(*scripts, category) : 0;
    for (std::size_t row = 0; row < rows; ++row) {
      const auto* script = scripts->playback_script(category, row);
      Value r = Value::object();
      r["id"] = row;
      // A row without a script is written with a null name and no clips instead of being skipped,
      // so "id" stays equal to the place in the list.
      r["name"] = script != nullptr ? Value(script->name) : Value(nullptr);
      r["clips"] = script_clips(scripts, category, row, banks, moves_set);
      r["anim"] = kMovesLibrary;
      list.push_back(std::move(r));
    }
    out[std::string(kCategories[category])] = std::move(list);
  }
  return out;
}

Value seconds(std::uint32_t frames, float fps) {
  // The length is the number of gaps between frames: 31 frames at 30 fps give 30 / 30 = 1 second.
  // The test keeps 0 frames from wrapping round to 4294967295, and one frame at 0 fps gives 0 / 0,
  // which is not finite and becomes null.
  const float s = static_cast<float>(frames > 0 ? frames - 1 : 0) / fps;
  return std::isfinite(s) ? json::number(s) : Value(nullptr);
}

Value clip_record(const model::Clip& clip, std::string_view file, const anims::Banks& banks) {
  const auto bank = banks.bank_of(clip.name);
  Value out = Value::object();
  out["file"] = file;
  out["bank"] = bank ? Value(*bank) : Value(nullptr);
  out["frames"] = clip.frames;
  out["seconds"] = seconds(clip.frames, clip.fps);
  return out;
}

std::set<std::string> base_set(std::span<const gs::GaitRecord> gaits, std::optional<RowClips> row_clips,
                               const anims::Banks& banks) {
  std::set<std::string> out;
  for (const auto& r : kPoseRoles) out.emplace(r.clip);
  for (const auto n : kCelebrations) out.emplace(n);
  for (const auto n : kOutros) out.emplace(n);
  if (row_clips) {
    for (const auto& g : gaits) {
      for (const std::uint16_t row : g.clips) {
        if (auto name = row_clip(row_clips, row)) out.insert(std::move(*name));
      }
    }
  }
  // The filter runs last, over the whole set, so the fixed names and the names from gait rows pass
  // the same test.
  std::erase_if(out, [&](const std::string& name) { return !banks.has(name); });
  return out;
}

}  // namespace kovo_export
