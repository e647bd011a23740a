// Screen pieces: what every front-end page, board and HUD layer draws, as a flat list of pictures
// placed on a 640 x 480 screen (origin top left, y down), and `show`, which makes the engine's UI
// image nodes match such a list.
//
// A page builds a fresh list every frame and hands it to `show`; the list order is the drawing
// order. Nodes are kept per layer (the pages draw on layer 0, the HUD on 4): a node keeps its
// layer and slot index for its whole life, so piece i of a layer always lands on that layer's
// node i, which stacks at i + 5. A call reuses, spawns and hides only its own layer's nodes;
// the nodes are despawned when the screen they were made on is left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "kovo_game/data/screen.hpp"

#include <glm/vec2.hpp>

namespace kovo_game::look {

// In 640 x 480 screen units; min is not greater than max.
struct Rect {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// How the screen transitions move a piece.
inline constexpr std::uint8_t kTitleGroup = 0;  // a screen title's pieces: they fade
inline constexpr std::uint8_t kPageGroup = 1;   // the rest of a page: it slides

struct Piece {
  Rect rect;  // the picture is stretched over it
  engine::Handle<engine::Image> image;
  engine::Color tint = engine::Color::white();  // multiplied with the picture
  std::optional<engine::PixelRect> source;      // part of the picture, in its pixels; none: all of it
  std::uint8_t group = kPageGroup;              // transition group: 0 fades, 1 slides, others stay
  bool flip_x = false;
  bool flip_y = false;

  [[nodiscard]] bool title() const { return group == kTitleGroup; }
};

// A piece of `image` stretched over `rect` in `tint`, cut to `source` when given.
[[nodiscard]] Piece picture(const engine::Handle<engine::Image>& image, Rect rect,
                            engine::Color tint = engine::Color::white(),
                            std::optional<engine::PixelRect> source = std::nullopt);
// Appends such a piece.
void add_piece(std::vector<Piece>& out, const engine::Handle<engine::Image>& image, Rect rect,
               engine::Color tint = engine::Color::white());
void add_piece(std::vector<Piece>& out, const engine::Handle<engine::Image>& image, Rect rect,
               std::optional<engine::PixelRect> source, engine::Color tint = engine::Color::white());
// The rectangle of `size` centred on `at`.
[[nodiscard]] Rect centred(glm::vec2 at, glm::vec2 size);

// A piece node's picture, tint, crop and flips from its piece; the picture's handle is swapped
// only when the piece names another picture (a swap costs asset bookkeeping).
void paint(engine::ImageNode& node, const Piece& piece);
// A node's frame over a piece's rectangle.
[[nodiscard]] engine::Node frame_of(const Rect& r);

// Brings a pool of piece nodes in line with `pieces`, for every pool of kept nodes (the pages'
// layers, the pause screen, the lessons menu, the post-match boards). `nodes` queries the pool's
// tag with the node's picture, frame and visibility; `index_of(tag)` gives a node's place in the
// list, or none for a node of another pool. Node k shows piece k; nodes past the list are hidden
// and kept; the missing ones, from the highest place seen on, are made by
// `spawn(i, image, frame)`.
template <class Nodes, class IndexOf, class Spawn>
void show_pool(Nodes& nodes, std::span<const Piece> pieces, IndexOf index_of, Spawn spawn) {
  const std::size_t n = pieces.size();
  std::size_t next = 0;
  nodes.each(
      [&](const auto& tag, engine::ImageNode& image, engine::Node& node, engine::Visibility& visibility) {
        const std::optional<std::size_t> k = index_of(tag);
        if (!k) return;
        if (*k < n) {
          paint(image, pieces[*k]);
          node = frame_of(pieces[*k].rect);
          visibility = engine::Visibility::Inherited;
        } else {
          visibility = engine::Visibility::Hidden;
        }
        next = std::max(next, *k + 1);
      });
  for (std::size_t i = next; i < n; ++i) {
    engine::ImageNode image;
    paint(image, pieces[i]);
    spawn(i, std::move(image), frame_of(pieces[i].rect));
  }
}

// Marks a node made by `show`: its layer and its position in that layer's piece list.
struct Slot {
  std::uint8_t layer = 0;
  std::uint32_t index = 0;
};

using SlotNodes = engine::Query<const Slot&, engine::ImageNode&, engine::Node&, engine::Visibility&>;

// Makes layer `layer`'s nodes show `pieces`: node i shows piece i (its picture swapped only when
// the piece names another one), nodes past the list are hidden and kept, and missing nodes are
// spawned with `DespawnOnExit<Screen>{screen}`. Spawns go through `commands`.
void show(engine::Commands& commands, SlotNodes& nodes, std::span<const Piece> pieces, Screen screen,
          std::uint8_t layer = 0);

}  // namespace kovo_game::look
