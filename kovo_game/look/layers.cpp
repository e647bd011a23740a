#include "kovo_game/look/layers.hpp"

#include <algorithm>

#include "engine/state.hpp"

namespace kovo_game::look {

namespace {

engine::Node frame_of(const Rect& r) { return engine::Node::frame(r.min_x, r.min_y, r.max_x, r.max_y); }

void paint(engine::ImageNode& node, const Piece& piece) {
  // Swapping the handle costs asset bookkeeping; an unchanged picture keeps its handle.
  if (!(node.image == piece.image)) node.image = piece.image;
  node.color = piece.tint;
  node.rect = piece.source;
  node.flip_x = piece.flip_x;
  node.flip_y = piece.flip_y;
}

}  // namespace

void show(engine::Commands& commands, SlotNodes& nodes, std::span<const Piece> pieces, Screen screen,
          std::uint8_t layer) {
  const std::size_t n = pieces.size();
  std::size_t next = 0;
  nodes.each(
      [&](const Slot& slot, engine::ImageNode& image, engine::Node& node, engine::Visibility& visibility) {
        if (slot.layer != layer) return;
        if (slot.index < n) {
          paint(image, pieces[slot.index]);
          node = frame_of(pieces[slot.index].rect);
          visibility = engine::Visibility::Inherited;
        } else {
          visibility = engine::Visibility::Hidden;
        }
        next = std::max<std::size_t>(next, std::size_t{slot.index} + 1);
      });
  for (std::size_t i = next; i < n; ++i) {
    engine::ImageNode image;
    paint(image, pieces[i]);
    commands.spawn(std::move(image), frame_of(pieces[i].rect), engine::Visibility::Inherited,
                   engine::GlobalZIndex{static_cast<std::int32_t>(i + 5)},
                   Slot{layer, static_cast<std::uint32_t>(i)}, engine::DespawnOnExit<Screen>{screen});
  }
}

}  // namespace kovo_game::look
