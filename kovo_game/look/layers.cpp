/*
 * Builds screen pieces and carries them over to UI image nodes. The helpers fill and place a
 * `Piece`; `show` hands a whole list to `show_pool`, which repaints existing nodes through `paint`
 * and asks back for the nodes still lacking.
 */
#include "kovo_game/look/layers.hpp"

#include <algorithm>

#include "engine/ecs/state.hpp"

namespace kovo_game::look {

Piece picture(const engine::Handle<engine::Image>& image, Rect rect, engine::Color tint,
              std::optional<engine::PixelRect> source) {
  Piece p;
  p.rect = rect;
  p.image = image;
  p.tint = tint;
  p.source = source;
  return p;
}

void add_piece(std::vector<Piece>& out, const engine::Handle<engine::Image>& image, Rect rect,
               engine::Color tint) {
  out.push_back(picture(image, rect, tint));
}

void add_piece(std::vector<Piece>& out, const engine::Handle<engine::Image>& image, Rect rect,
               std::optional<engine::PixelRect> source, engine::Color tint) {
  out.push_back(picture(image, rect, tint, source));
}

Rect centred(glm::vec2 at, glm::vec2 size) {
  return {at.x - size.x / 2, at.y - size.y / 2, at.x + size.x / 2, at.y + size.y / 2};
}

engine::Node frame_of(const Rect& r) { return engine::Node::frame(r.min_x, r.min_y, r.max_x, r.max_y); }

void paint(engine::ImageNode& node, const Piece& piece) {
  if (!(node.image == piece.image)) node.image = piece.image;
  // Written on every call, so a node reused for another piece keeps no crop, tint or flip of the
  // last one.
  node.color = piece.tint;
  node.rect = piece.source;
  node.flip_x = piece.flip_x;
  node.flip_y = piece.flip_y;
}

void show(engine::Commands& commands, SlotNodes& nodes, std::span<const Piece> pieces, Screen screen,
          std::uint8_t layer) {
  // The query yields the nodes of all layers; answering none for a foreign one keeps this call
  // from repainting or hiding it.
  show_pool(
      nodes, pieces,
      [layer](const Slot& slot) {
        return slot.layer == layer ? std::optional<std::size_t>(slot.index) : std::nullopt;
      },
      [&](std::size_t i, engine::ImageNode image, engine::Node frame) {
        // With nodes 0 to 2 present and five pieces, this runs for 3 and 4, stacked at 8 and 9.
        commands.spawn(std::move(image), frame, engine::Visibility::Inherited,
                       engine::GlobalZIndex{static_cast<std::int32_t>(i + 5)},
                       Slot{layer, static_cast<std::uint32_t>(i)}, engine::DespawnOnExit<Screen>{screen});
      });
}

}  // namespace kovo_game::look
