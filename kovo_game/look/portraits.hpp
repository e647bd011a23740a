// Player portraits: the C0FB archive "/FE/XAPORTS.BIN" holds one small texture sheet a portrait.
// The archive is kept in memory from start-up; a portrait becomes an engine image the first time a
// screen asks for it (picture 0 of its sheet, cut to its first sprite frame, or the HD pack's
// replacement cut to the same frame), and the answer is remembered for the run, refusals too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/data/setup.hpp"

namespace kovo_game::portraits {

using ImageHandle = engine::Handle<engine::Image>;

struct Entry {
  std::size_t offset = 0;
  std::size_t size = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Portraits {
  std::vector<std::uint8_t> bytes;  // the archive; empty when missing, unreadable or not C0FB
  std::vector<Entry> entries;       // archive order
  std::unordered_map<std::size_t, std::optional<ImageHandle>> cache;

  // The archive read from the disc (empty without a valid one; nothing is logged).
  [[nodiscard]] static Portraits read(kovo_assets::iso::Iso& iso);
  // The portrait of archive entry `index`, made on its first request; none when it cannot be.
  std::optional<ImageHandle> get(engine::Assets<engine::Image>& images, std::size_t index);
};

// Reads the archive and inserts `Portraits`. Runs once in Startup.
void start(engine::Commands commands, engine::ResMut<setup::Disc> disc);

namespace detail {
// The cut of a portrait: `disc` is the disc's picture 0 and `frames` its sprite frames; `source` is
// what is shown (the disc picture or its HD replacement, whose scale to the disc picture's width
// scales the rectangle). None when a row would run past the source's pixels.
[[nodiscard]] std::optional<kovo_assets::ssh::Texture> cut(
    const kovo_assets::ssh::Texture& disc, const std::vector<kovo_assets::ssh::SpriteFrame>& frames,
    const kovo_assets::ssh::Texture& source);
}  // namespace detail

}  // namespace kovo_game::portraits
