#include "kovo_assets/gamecube/gc_discs.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/library.hpp"
#include "kovo_assets/gamecube/gc_character/roster.hpp"

namespace kovo_assets::gc_discs {

namespace {

using gc_character::Game;
using gc_character::Library;

// One registered disc. Its path, library and generation never change; the stock height is
// filled in by the first load of one of its characters.
struct Disc {
  std::filesystem::path path;
  std::shared_ptr<const Library> library;
  // Which registration this is: every add makes a new one.
  std::uint64_t generation = 0;
  std::mutex measure_lock;
  std::optional<float> measure;
};

struct Registry {
  std::shared_mutex lock;
  std::vector<std::shared_ptr<Disc>> discs;  // in the order registered, one per title
  std::uint64_t registrations = 0;
};

struct Key {
  std::string id;  // ASCII letters lowered
  gc_character::Look look = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    return std::hash<std::string>{}(k.id) * 31 + std::hash<gc_character::Look>{}(k.look);
  }
};

struct Cache {
  std::mutex lock;
  std::optional<std::unordered_map<Key, std::shared_ptr<const Loaded>, KeyHash>> map;
  // The registration each title's entries must come from to be stored (0: none yet).
  std::uint64_t current[2] = {0, 0};
};

Registry& registry() {
  static Registry r;
  return r;
}

Cache& cache() {
  static Cache c;
  return c;
}

std::size_t title_slot(Game game) { return game == Game::V3 ? 0 : 1; }

// The registered disc of a title; the caller holds the registry lock.
std::shared_ptr<Disc> disc_of(const Registry& r, Game game) {
  for (const auto& d : r.discs) {
    if (d->library->game == game) return d;
  }
  return nullptr;
}

// The id as the library looks it up: its title prefix lowered, the key as given. The library
// strips only a lower-case prefix, while the title and the cache key take the prefix in any
// case; without this "V3GC:Key" would be found only once "v3gc:key" had filled the cache.
std::string lookup_id(std::string_view id) {
  const std::size_t colon = id.find(':');
  return kovo_base::ascii_lower(id.substr(0, colon)) + std::string(id.substr(colon));
}

// Runs a registry operation, turning what the standard library throws when memory runs out (or
// a size it cannot hold) into the operation's error: the readers keep within their image's
// budget, and the callers, the game's start-up and its renderer, must never see an exception.
template <typename F>
auto guarded(std::string_view what, F&& operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return fail(error::Error::format("{}: out of memory", what));
  } catch (const std::length_error&) {
    return fail(error::Error::format("{}: out of memory", what));
  }
}

Result<Added> add_disc(const std::filesystem::path& path, const gc_character::Settings& settings) {
  KOVO_TRY(gcdisc::GcDisc disc, gcdisc::GcDisc::open(path));
  KOVO_TRY(Library opened, Library::open(disc, settings));
  auto library = std::make_shared<const Library>(std::move(opened));
  const Game game = library->game;
  const std::size_t characters = library->characters.size();

  Registry& r = registry();
  std::unique_lock registry_lock(r.lock);
  std::erase_if(r.discs, [&](const std::shared_ptr<Disc>& d) { return d->library->game == game; });
  auto entry = std::make_shared<Disc>();
  entry->path = path;
  entry->library = std::move(library);
  entry->generation = ++r.registrations;
  r.discs.push_back(entry);
  {
    Cache& c = cache();
    std::lock_guard cache_lock(c.lock);
    c.map.reset();
    c.current[title_slot(game)] = entry->generation;
  }
  return Added{game, characters};
}

}  // namespace

std::optional<Game> game_of(std::string_view id) {
  const std::size_t colon = id.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string prefix = kovo_base::ascii_lower(id.substr(0, colon));
  if (prefix == "v3gc") return Game(Game::V3);
  if (prefix == "v1gc") return Game(Game::V1);
  return std::nullopt;
}

bool has(std::string_view id) {
  const auto game = game_of(id);
  if (!game) return false;
  Registry& r = registry();
  std::shared_lock lock(r.lock);
  return disc_of(r, *game) != nullptr;
}

std::optional<gc_character::CharacterInfo> info(std::string_view id) {
  const auto game = game_of(id);
  if (!game) return std::nullopt;
  Registry& r = registry();
  std::shared_lock lock(r.lock);
  const auto disc = disc_of(r, *game);
  if (!disc) return std::nullopt;
  const gc_character::CharacterInfo* entry = disc->library->find(lookup_id(id));
  if (entry == nullptr) return std::nullopt;
  return *entry;
}

namespace {

Result<std::shared_ptr<const Loaded>> load_character(std::string_view id, gc_character::Look look,
                                                     std::span<const qwml::Bone> skeleton) {
  Key key{kovo_base::ascii_lower(id), look};
  Cache& c = cache();
  {
    std::lock_guard lock(c.lock);
    if (c.map) {
      if (const auto hit = c.map->find(key); hit != c.map->end()) return hit->second;
    }
  }

  const auto game = game_of(id);
  if (!game) return fail(error::Error::not_found(fmt::format("{}: not a GameCube id", id)));
  Registry& r = registry();
  std::shared_ptr<Disc> disc;
  {
    std::shared_lock lock(r.lock);
    disc = disc_of(r, *game);
  }
  if (!disc) return fail(error::Error::not_found(fmt::format("{}: no {} disc given", id, game->prefix())));
  const Library& library = *disc->library;
  const gc_character::CharacterInfo* found = library.find(lookup_id(id));
  if (found == nullptr) return fail(error::Error::not_found(fmt::format("{}: not on the disc", id)));
  const gc_character::CharacterInfo entry = *found;

  // Each miss reads the disc through a handle of its own.
  KOVO_TRY(gcdisc::GcDisc image, gcdisc::GcDisc::open(disc->path));

  std::optional<float> units;
  {
    std::shared_lock lock(r.lock);
    std::lock_guard measure_lock(disc->measure_lock);
    units = disc->measure;
  }
  if (!units) {
    units = library.stock_units(image);
    std::shared_lock lock(r.lock);
    // Stored only on the registration it was measured from; a disc given anew measures afresh.
    if (disc_of(r, *game) == disc) {
      std::lock_guard measure_lock(disc->measure_lock);
      disc->measure = units;
    }
  }

  KOVO_TRY(character::Character assembled, library.assemble(image, entry.key, look));
  const float height = gc_character::model_height_in(entry, assembled, *units);
  KOVO_TRY(canonical::Rebound rebound, canonical::rebind(std::move(assembled), skeleton));
  auto loaded = std::make_shared<const Loaded>(Loaded{entry, std::move(rebound), height});

  {
    std::lock_guard lock(c.lock);
    if (c.current[title_slot(*game)] == disc->generation) {
      if (!c.map) c.map.emplace();
      c.map->insert_or_assign(std::move(key), loaded);
    }
  }
  return std::shared_ptr<const Loaded>(std::move(loaded));
}

}  // namespace

Result<Added> add(const std::filesystem::path& path, const gc_character::Settings& settings) {
  return guarded(path.string(), [&] { return add_disc(path, settings); });
}

Result<std::shared_ptr<const Loaded>> load(std::string_view id, gc_character::Look look,
                                           std::span<const qwml::Bone> skeleton) {
  return guarded(id, [&] { return load_character(id, look, skeleton); });
}

namespace detail {

void reset() {
  Registry& r = registry();
  std::unique_lock registry_lock(r.lock);
  r.discs.clear();
  Cache& c = cache();
  std::lock_guard cache_lock(c.lock);
  c.map.reset();
  c.current[0] = c.current[1] = 0;
}

std::optional<std::size_t> cached() {
  Cache& c = cache();
  std::lock_guard lock(c.lock);
  if (!c.map) return std::nullopt;
  return c.map->size();
}

}  // namespace detail

}  // namespace kovo_assets::gc_discs
