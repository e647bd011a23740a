// The process-wide front door to GameCube characters: the registered discs of the two sibling
// titles (at most one each) and the cache of finished characters, rebound onto the primary
// skeleton and ready to draw.
//
// Characters are named by ids "v3gc:<key>" (third title) and "v1gc:<key>" (first title). Every
// function here may be called from any thread at any time; none keeps a disc file open between
// calls.
//
// Locks, always taken in this order: the registry's read-write lock, then a disc's measure mutex
// (load reads or stores the title's stock height under both) or the cache mutex (add empties the
// cache under both). load never holds the cache mutex together with another lock, and nothing
// holds a lock while a disc is opened or a character is assembled, measured or rebound.
//
// Cache: (id with ASCII letters lowered, look) -> a shared, immutable Loaded. A hit costs one
// lock, one lookup and one reference count. Every successful add empties it; entries handed out
// stay valid for their holders. A load that was building while add replaced its title's disc
// returns its character but does not store it: the registration it started from is gone.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "kovo_assets/gamecube/gc_character/records.hpp"
#include "kovo_assets/gamecube/gc_character/settings.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"

namespace kovo_assets::gc_discs {

// One finished character.
struct Loaded {
  gc_character::CharacterInfo info;
  canonical::Rebound rebound;
  // The height in inches to draw it at.
  float height_in = 0;
};

struct Added {
  gc_character::Game game;
  // The characters in the library's roster.
  std::size_t characters = 0;
};

// Opens the image and its character library and registers it, replacing any disc of the same
// title, and empties the cache. The opening runs before any lock is taken: on failure (the
// image's or the library's error) the registry and the cache are as they were. Here and in load
// memory running out is the error "{path or id}: out of memory", never an exception.
[[nodiscard]] Result<Added> add(const std::filesystem::path& path,
                                const gc_character::Settings& settings = {});

// The title an id names: the text before its first ':' is "v3gc" or "v1gc" in any letter case.
[[nodiscard]] std::optional<gc_character::Game> game_of(std::string_view id);
// Whether a disc of the id's title is registered (whether or not its roster has the key).
[[nodiscard]] bool has(std::string_view id);
// A copy of the id's roster entry on the registered disc of its title. Here and in load the
// title prefix counts in any letter case, as it does for the title and the cache key.
[[nodiscard]] std::optional<gc_character::CharacterInfo> info(std::string_view id);

// The character of an id and look, rebound onto `skeleton` (the primary disc's player skeleton):
// from the cache, or built and stored there. Not found "{id}: not a GameCube id", "{id}: no
// {v3gc|v1gc} disc given", "{id}: not on the disc"; otherwise the image's, the assembly's or the
// rebinding's error. A failure leaves the registry and the cache as they were.
[[nodiscard]] Result<std::shared_ptr<const Loaded>> load(std::string_view id, gc_character::Look look,
                                                         std::span<const qwml::Bone> skeleton);

namespace detail {
// Forgets every registered disc and the cache (tests start from an empty registry).
void reset();
// The number of entries in the cache; none while it is absent.
[[nodiscard]] std::optional<std::size_t> cached();
}  // namespace detail

}  // namespace kovo_assets::gc_discs
