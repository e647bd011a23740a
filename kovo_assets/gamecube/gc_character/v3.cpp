/*
 * Recognises the title from a disc id, opens its tables and archive index, and turns a character's
 * look columns into a recipe. open_v3 gathers everything into a V3, whose archive members are then
 * read one by one through the disc the caller passes. For a recipe, each look column goes to add,
 * which starts an item and has parse read the look's text; parse calls back into add or
 * inline_look when a piece refers to another look. These calls share one Build, which holds the
 * items so far, and one RecipeWork, whose running totals bound the whole recursion.
 */
#include "kovo_assets/gamecube/gc_character/v3.hpp"

#include <array>
#include <utility>

#include "base/text.hpp"
#include "kovo_assets/disc/refpack.hpp"
#include "kovo_assets/gamecube/gc_character/text.hpp"
#include "kovo_assets/gamecube/qwml_gc/skeleton.hpp"

namespace kovo_assets::gc_character {

namespace {

// At most one of these styles survives from look to look: add drops the earlier items of the other
// two. The names are lower case because they are compared with lowered names, and a name's
// position here is also its position in Build::hair.
constexpr std::array<std::string_view, 3> kHairFamily = {"hairnohat", "hairsmallhat", "hairlargehat"};

// The index of a lowered name in the hair family, or none.
std::optional<std::size_t> hair_member(std::string_view lowered) {
  for (std::size_t i = 0; i < kHairFamily.size(); ++i) {
    if (lowered == kHairFamily[i]) return i;
  }
  return std::nullopt;
}

// substr stops at the end of s, so a text shorter than the prefix compares unequal instead of
// failing.
bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The value of the first "key=value" part of a query whose key equals `key` ignoring ASCII case.
std::optional<std::string_view> query_value(std::string_view query, std::string_view key) {
  // A part without "=" is passed over, and the value runs from the first "=" of its part: in
  // "a&b=x=y" the key "B" gives "x=y".
  while (true) {
    const std::size_t end = query.find('&');
    const std::string_view part = query.substr(0, end);
    const std::size_t equals = part.find('=');
    if (equals != std::string_view::npos &&
        kovo_base::equal_ignoring_ascii_case(part.substr(0, equals), key)) {
      return part.substr(equals + 1);
    }
    if (end == std::string_view::npos) return std::nullopt;
    query.remove_prefix(end + 1);
  }
}

// "yes" must be in lower case while "true" counts in any case, so "tattoo=TRUE" sets the flag and
// "tattoo=YES" does not. A missing key is false.
bool query_flag(std::string_view query, std::string_view key) {
  const auto value = query_value(query, key);
  return value && (*value == "yes" || kovo_base::equal_ignoring_ascii_case(*value, "true"));
}

error::Error too_deep(std::uint32_t look) {
  return error::Error::format("look {}: recipes nest too deep", look);
}

}  // namespace

std::optional<Game> Game::from_id(std::string_view game_id) {
  if (game_id.size() < 4) return std::nullopt;
  // A fifth byte of the form 10xxxxxx continues a UTF-8 character, so the first four bytes would
  // not end on a character boundary; such an id is refused. Otherwise what follows the fourth byte
  // is ignored.
  if (game_id.size() > 4 && (static_cast<std::uint8_t>(game_id[4]) & 0xC0) == 0x80) return std::nullopt;
  const std::string_view code = game_id.substr(0, 3);
  const char region = game_id[3];
  if (region != 'E' && region != 'P' && region != 'J' && region != 'D' && region != 'F') return std::nullopt;
  if (code == "GW4") return Game(V3);
  if (code == "GQ9") return Game(V1);
  return std::nullopt;
}

// --- The archive -------------------------------------------------------------------------------

Result<std::optional<std::vector<std::uint8_t>>> V3::entry(gcdisc::GcDisc& disc,
                                                           std::string_view name) const {
  const auto found = archive.find(kovo_base::ascii_lower(name));
  // An absent member is a success holding no value, which lets callers tell it from a failed read
  // or unpack.
  if (found == archive.end()) return std::optional<std::vector<std::uint8_t>>();
  KOVO_TRY(const auto stored, disc.read_range(kV3Archive, found->second.offset, found->second.size));
  KOVO_TRY(auto bytes, refpack::unpack(stored));
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

Result<std::vector<qwml::Bone>> V3::skeleton(gcdisc::GcDisc& disc, std::string_view name) const {
  KOVO_TRY(const auto bytes, entry(disc, std::string(name) + ".o"));
  if (!bytes) return fail(error::Error::not_found("skeleton " + std::string(name)));
  return qwml_gc::parse_skeleton(*bytes);
}

// --- Recipes -----------------------------------------------------------------------------------

// A recipe being built. Items that a later look replaces are marked dead rather than erased, and
// found through indexes by (slot, name) and by hair-family name, so a recipe of many looks costs
// no more than its pieces; the dead ones are dropped when the recipe is done.
struct V3::Build {
  Recipe recipe;
  // Runs parallel to recipe.items: both grow together in add, and an item keeps its position until
  // finish, so the indexes stored below stay valid.
  std::vector<bool> dead;
  std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> by_key;
  std::array<std::vector<std::size_t>, kHairFamily.size()> hair;
  // A reference, so the caller's totals keep counting across columns and can be read even after a
  // failure.
  RecipeWork& work;

  explicit Build(RecipeWork& w) : work(w) {}

  // Adds first and checks afterwards: exactly kMaxRecipePieces pieces still pass, and the totals
  // of a failed recipe include the charge that broke the limit.
  Result<void> charge(std::size_t pieces, std::size_t bytes) {
    work.pieces += pieces;
    work.bytes += bytes;
    if (work.pieces > kMaxRecipePieces || work.bytes > kMaxRecipeBytes) {
      return fail(error::Error::format("look {}: recipe too large", work.look));
    }
    return {};
  }

  void kill(std::vector<std::size_t>& indexes) {
    for (std::size_t i : indexes) {
      // A hair item is listed under its key and under its hair name, so it may already have been
      // killed through the other list.
      if (dead[i]) continue;
      dead[i] = true;
      // Emptying the item drops its textures and models at once; only the blank place remains
      // until finish.
      recipe.items[i] = Item{};
    }
    indexes.clear();
  }

  // Uses up the build: the live items are moved out in the order they were added.
  Recipe finish() && {
    std::vector<Item> live;
    for (std::size_t i = 0; i < recipe.items.size(); ++i) {
      if (!dead[i]) live.push_back(std::move(recipe.items[i]));
    }
    recipe.items = std::move(live);
    return std::move(recipe);
  }
};

Result<Recipe> V3::recipe(const CharacterInfo& character, Look look) const {
  RecipeWork work;
  return recipe(character, look, work);
}

Result<Recipe> V3::recipe(const CharacterInfo& character, Look look, RecipeWork& work) const {
  std::vector<std::size_t> columns;
  const std::size_t last = look == 1 ? 74 : 69;
  for (std::size_t c = 30; c <= last; ++c) columns.push_back(c);
  if (look != 0 && look != 1) {
    for (std::size_t c = 75; c <= 89; ++c) columns.push_back(c);
  }
  Build build(work);
  // Both flags must be set before the first column is added, because parse tests female to choose
  // between arefmale and areffemale.
  build.recipe.female = character.female ? 1 : 0;
  build.recipe.kid = character.kid ? 1 : 0;
  for (std::size_t column : columns) {
    KOVO_TRY(const auto word, players.pool_word(character.record, column));
    if (!word || *word == 0) continue;
    // Set before add, so that a recipe growing too large is reported under the column's look,
    // however deeply nested the look that passed the limit.
    work.look = *word;
    KOVO_TRY_VOID(add(build, *word, 0));
  }
  return std::move(build).finish();
}

Result<void> V3::add(Build& build, std::uint32_t look_id, std::uint32_t level) const {
  if (level > kMaxLookLevel) return fail(too_deep(look_id));
  const auto found = looks.find(look_id);
  // A look id missing from the table adds nothing and is no error.
  if (found == looks.end()) return {};
  const LookRecord& record = found->second;
  KOVO_TRY_VOID(build.charge(0, record.slot.size() + record.name.size()));

  // Kept outside recipe.items while its text is parsed, since nested adds append to that vector
  // and could move its elements.
  Item item;
  item.slot = record.slot;
  item.name = record.name;
  item.look = look_id;
  auto key = std::make_pair(kovo_base::ascii_lower(item.slot), kovo_base::ascii_lower(item.name));
  const auto hair = hair_member(key.second);
  // Replacement comes before parsing, so it reaches only items that were there before this look.
  // An item that this look's own text adds under the same key stays, which is why a key maps to a
  // list of indexes.
  if (auto same = build.by_key.find(key); same != build.by_key.end()) build.kill(same->second);
  if (hair) {
    // The other two hair styles go whatever their slot: adding "HairNoHat" kills each listed
    // "hairsmallhat" and "hairlargehat".
    for (std::size_t m = 0; m < kHairFamily.size(); ++m) {
      if (m != *hair) build.kill(build.hair[m]);
    }
  }

  KOVO_TRY_VOID(parse(build, item, record.text, level));

  // Taken after parse, because the looks its text adds have already pushed their own items.
  const std::size_t index = build.recipe.items.size();
  build.recipe.items.push_back(std::move(item));
  build.dead.push_back(false);
  build.by_key[std::move(key)].push_back(index);
  if (hair) build.hair[*hair].push_back(index);
  return {};
}

Result<void> V3::inline_look(Build& build, Item& item, std::uint32_t look_id, std::uint32_t level) const {
  if (level > kMaxLookLevel) return fail(too_deep(look_id));
  const auto found = looks.find(look_id);
  if (found == looks.end()) return {};
  // Parsing one level down makes a look that inlines itself reach the level limit and fail instead
  // of recursing without end.
  return parse(build, item, found->second.text, level + 1);
}

// Textures and models go into the item, but morphs, hair colour and skin tone go into the recipe
// itself, so they remain when a later look replaces the item.
Result<void> V3::parse(Build& build, Item& item, std::string_view text, std::uint32_t level) const {
  KOVO_TRY_VOID(build.charge(0, text.size()));
  Recipe& recipe = build.recipe;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = kovo_base::trim(text.substr(0, comma));
    // Empty pieces are charged too: "a,,b" counts as three and an empty text as one.
    KOVO_TRY_VOID(build.charge(1, 0));

    const std::size_t mark = piece.find('?');
    const std::string_view head = piece.substr(0, mark);
    // Without the test, npos + 1 would wrap to 0 and the whole piece would be taken as its own
    // query.
    const std::string_view query =
        mark == std::string_view::npos ? std::string_view() : piece.substr(mark + 1);
    // None means either another prefix or a malformed number, so "aref:x" falls through the
    // remaining tests and is ignored. The prefixes include the colon, which keeps "aref:" from
    // matching "arefmale:5".
    auto number_after = [&](std::string_view prefix) -> std::optional<std::uint32_t> {
      if (!starts(head, prefix)) return std::nullopt;
      return detail::recipe_number(head.substr(prefix.size()));
    };

    if (const auto n = number_after("arefmale:")) {
      if (recipe.female == 0) KOVO_TRY_VOID(inline_look(build, item, *n, level));
    } else if (const auto n = number_after("areffemale:")) {
      if (recipe.female == 1) KOVO_TRY_VOID(inline_look(build, item, *n, level));
    } else if (const auto n = number_after("aref:")) {
      KOVO_TRY_VOID(inline_look(build, item, *n, level));
    } else if (const auto n = number_after("add:")) {
      KOVO_TRY_VOID(add(build, *n, level + 1));
    } else if (starts(head, "morph:")) {
      const std::string_view rest = head.substr(6);
      // The last underscore splits off the weight, so the name may hold others:
      // "morph:Big_Nose_250" gives "big_nose" at 0.25. A piece without an underscore or a readable
      // weight is skipped.
      const std::size_t cut = rest.rfind('_');
      if (cut != std::string_view::npos) {
        if (const auto weight = detail::recipe_float(rest.substr(cut + 1))) {
          recipe.morphs.push_back({kovo_base::ascii_lower(rest.substr(0, cut)), *weight / 1000.0f});
        }
      }
    } else if (const auto n = number_after("haircolour:")) {
      // The last colour parsed wins, across all the recipe's looks.
      recipe.hair_colour = *n;
    } else if (starts(head, "tex:")) {
      std::string name = kovo_base::ascii_lower(head.substr(4));
      if (name.size() >= 5 && starts(name, "hand_")) {
        // "hand_a_skin3" sets tone 3; a tail that is not a number leaves the tone alone. Either
        // way the texture is still added below, where the name is moved away, so this must come
        // first.
        if (const std::size_t skin = name.rfind("_skin"); skin != std::string::npos) {
          if (const auto tone = detail::recipe_number(std::string_view(name).substr(skin + 5)))
            recipe.skin = *tone;
        }
      }
      item.textures.push_back({std::move(name), query_flag(query, "tattoo")});
    } else if (starts(head, "mod:")) {
      ModelRef model;
      model.name = kovo_base::ascii_lower(head.substr(4));
      if (const auto type = query_value(query, "skeletontype"))
        model.skeleton = kovo_base::ascii_lower(*type);
      model.shorts = query_flag(query, "shorts");
      item.models.push_back(std::move(model));
    }

    if (comma == std::string_view::npos) return {};
    text.remove_prefix(comma + 1);
  }
}

// --- Opening -----------------------------------------------------------------------------------

namespace {

Result<db::Table> read_table(gcdisc::GcDisc& disc, std::string_view path) {
  const auto stat = disc.stat(path);
  if (!stat) return fail(error::Error::not_found(std::string(path)));
  KOVO_TRY(auto bytes, disc.read_range(path, 0, stat->size));
  return db::Table::parse(std::move(bytes));
}

}  // namespace

Result<std::unordered_map<std::uint32_t, LookRecord>> read_looks(const db::Table& table) {
  // One budget is shared by all the strings read from the table, rather than a fresh one for each
  // record.
  db::TextBudget budget(table);
  std::unordered_map<std::uint32_t, LookRecord> looks;
  for (std::size_t r = 0; r < table.records(); ++r) {
    KOVO_TRY(const auto id, table.pool_word(r, 0));
    if (!id) continue;
    LookRecord look;
    // Field f fills texts[f - 1]: 1 the slot, 2 the name, 3 the text.
    std::string* texts[] = {&look.slot, &look.name, &look.text};
    for (std::size_t f = 1; f <= 3; ++f) {
      KOVO_TRY(auto text, table.string(r, f, budget));
      if (text) *texts[f - 1] = std::move(*text);
    }
    looks.insert_or_assign(*id, std::move(look));
  }
  return looks;
}

Result<V3> open_v3(gcdisc::GcDisc& disc) {
  KOVO_TRY(db::Table players, read_table(disc, kV3Players));
  KOVO_TRY(db::Table teams, read_table(disc, kV3Teams));
  KOVO_TRY(auto look_bytes, disc.read(kV3Looks));
  // Needed only while the looks are read: their texts are moved into the map, whereas the player
  // and team tables are kept in the V3.
  KOVO_TRY(const db::Table look_table, db::Table::parse(std::move(look_bytes)));
  KOVO_TRY(auto looks, read_looks(look_table));
  KOVO_TRY(const auto index, disc.big_index(kV3Archive));
  return V3(std::move(players), std::move(teams), std::move(looks), gcdisc::big_name_map(index));
}

}  // namespace kovo_assets::gc_character
