/*
 * Opens the character library of one disc, looks characters up by key, hands assembly to the title
 * that was recognised and picks the guest character of the third title. Library::open fixes both
 * the game and the alternative held in `inner`; later calls choose their path by which of v1() and
 * v3() is not null. Assembly goes through find, so stock_units and outside callers share one set
 * of key rules. find_guest works on a finished library and lays the settings stored at opening
 * over what it reads from the disc.
 */
#include "kovo_assets/gamecube/gc_character/library.hpp"

#include <map>

#include "base/text.hpp"
#include "kovo_assets/gamecube/gc_character/assembly.hpp"
#include "kovo_assets/gamecube/qwml_gc/skeleton.hpp"

namespace kovo_assets::gc_character {

namespace {

// The body bones of the primary skeleton: a title's stock rig has them all, its guest fewer.
constexpr std::size_t kBodyBones = 22;

}  // namespace

Result<Library> Library::open(gcdisc::GcDisc& disc, Settings settings) {
  const auto game = Game::from_id(disc.game_id());
  if (!game) return fail(error::Error::format("{} is not Kovo V1 or Kovo V3", disc.game_id()));
  if (*game == Game::V3) {
    KOVO_TRY(V3 v3, open_v3(disc));
    KOVO_TRY(Roster roster, v3.roster(settings.team_names));
    return Library{std::move(roster.characters), std::move(roster.teams), std::make_unique<V3>(std::move(v3)),
                   *game, std::move(settings)};
  }
  KOVO_TRY(gc_v1::V1 v1, gc_v1::V1::open(disc));
  KOVO_TRY(std::vector<CharacterInfo> characters, v1.roster());
  // This has to follow roster() and precede the move into the library, because it writes the
  // league teams' names into the characters it is given.
  KOVO_TRY(std::vector<TeamInfo> teams, v1.teams(disc, characters));
  return Library{std::move(characters), std::move(teams), std::move(v1), *game, std::move(settings)};
}

const V3* Library::v3() const {
  const auto* held = std::get_if<std::unique_ptr<V3>>(&inner);
  return held ? held->get() : nullptr;
}

const gc_v1::V1* Library::v1() const { return std::get_if<gc_v1::V1>(&inner); }

const CharacterInfo* Library::find(std::string_view key) const {
  const std::string_view prefix = game.prefix();
  // The prefix is tested before lowering: for the third title "v3gc:Ab1" is looked up as "ab1",
  // while "V3GC:Ab1" keeps its prefix and is compared whole.
  if (key.size() >= 5 && key.substr(0, 4) == prefix && key[4] == ':') key.remove_prefix(5);
  const std::string lowered = kovo_base::ascii_lower(key);
  for (const CharacterInfo& c : characters) {
    if (c.key == lowered) return &c;
  }
  return nullptr;
}

float Library::stock_units(gcdisc::GcDisc& disc) const {
  for (const CharacterInfo& c : characters) {
    if (c.kind != kKindLeague) continue;
    const auto model = assemble(disc, c.key, 0);
    if (!model) return 0;
    const auto bounds = model->bounds();
    return bounds ? bounds->max[1] - bounds->min[1] : 0.0f;
  }
  return 0;
}

Result<character::Character> Library::assemble(gcdisc::GcDisc& disc, std::string_view key, Look look) const {
  const CharacterInfo* entry = find(key);
  if (entry == nullptr) return fail(error::Error::not_found("character " + std::string(key)));
  if (const gc_v1::V1* first = v1()) return first->assemble(disc, *entry, look);
  // open stores one title or the other, so a null v1() means that v3() is set.
  return v3()->assemble(disc, *entry, look);
}

std::optional<Guest> find_guest(const Library& library, gcdisc::GcDisc& disc) {
  const V3* v3 = library.v3();
  if (v3 == nullptr) return std::nullopt;
  const Settings& s = library.settings;

  std::optional<Guest> guest;
  if (!(s.guest_key && s.guest_team && s.guest_skeleton)) {
    // A table of many guests whose recipes each parse to the limit, or whose skeletons are one
    // archive member under many names, would multiply the work: the whole search parses at most
    // kGuestSearchPieces pieces and reads at most twice the archive (and 4 MiB) of skeletons.
    std::size_t pieces = 0;
    const auto archive = disc.stat(kV3Archive);
    std::uint64_t reads_left = 2 * (archive ? archive->size : 0) + (std::uint64_t{4} << 20);
    std::map<std::string, bool, std::less<>> small;  // skeleton name -> reads and has fewer bones
    for (const CharacterInfo& c : library.characters) {
      if (c.kind != kKindGuest) continue;
      if (pieces >= kGuestSearchPieces) break;
      RecipeWork work;
      const auto recipe = v3->recipe(c, 0, work);
      // Pieces are charged before the result is checked, so what a failed parse counted still uses
      // up the budget.
      pieces += work.pieces;
      if (!recipe) continue;
      const std::string name = main_skeleton_name(recipe->models());
      if (name == "skeleton") continue;
      auto known = small.find(name);
      if (known == small.end()) {
        const auto bytes = v3->entry(disc, name + ".o");
        // An entry larger than the remainder ends the search, which also keeps the unsigned
        // subtraction below from wrapping. For a 10 MiB archive the allowance starts at 24 MiB.
        if (bytes && *bytes && (*bytes)->size() > reads_left) break;
        if (bytes && *bytes) reads_left -= (*bytes)->size();
        const auto bones =
            bytes && *bytes ? qwml_gc::parse_skeleton(**bytes) : Result<std::vector<qwml::Bone>>();
        // A missing or unreadable skeleton is remembered as false, just like one of 22 bones or
        // more, so later guests naming it cost no second read.
        known = small.emplace(name, bytes && *bytes && bones && bones->size() < kBodyBones).first;
      }
      if (known->second) {
        guest = Guest{c.key, c.team_name, name + ".o"};
        break;
      }
    }
  }
  if (!guest) {
    // A team name alone cannot make a guest, and its absence does not prevent one.
    if (!s.guest_key || !s.guest_skeleton) return std::nullopt;
    guest = Guest{};
  }
  if (s.guest_key) guest->key = *s.guest_key;
  if (s.guest_team) guest->team_name = *s.guest_team;
  if (s.guest_skeleton) guest->skeleton = *s.guest_skeleton;
  return guest;
}

}  // namespace kovo_assets::gc_character
