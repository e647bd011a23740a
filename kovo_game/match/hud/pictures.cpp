/*
 * Turns the gauges, turbo values and team records into the scoreboard's picture pieces. `pictures`
 * appends them from back to front and relies on that order: turbo bars are split into a lower
 * layer, appended at once, and an upper one, queued until the plates, logos and icons are in.
 * `entries` decides whose bars each side shows, `meter` draws the layers of one meter, and both
 * layers and fixed art end in `sprite`, which places a part of a sheet by an anchor. The left side
 * shows team 1 and the right side team 0.
 */
#include "kovo_game/match/hud/pictures.hpp"

#include <algorithm>

#include "kovo_sim/world/world.hpp"

namespace kovo_game::hud {

namespace {

// The HUD picture's texel rectangles are stored on a 255 scale of a 256-texel picture.
constexpr float kTexelScale = 256.0f / 255.0f;

// An upper turbo layer waiting for its turn. The part is held by value because its texel window is
// computed for the current bar length and is in no table.
struct Queued {
  look::ImageHandle image;
  data::Part part;
  Anchor anchor;
  float width = 0.0f;
};

// Appends up to three layers over one another: the fill, the gain bar and, when ready, a blinking
// flash over the full length. An empty fill or gain has no width, and `sprite` drops it.
void meter(std::vector<look::Piece>& pieces, const look::ImageHandle& hud, std::uint32_t points,
           const MeterGauge& g, Anchor at, bool flip) {
  float v = 0.0f;
  const data::Part* first = &data::kMeter;
  if (!g.pocketed) {
    // 50000 points fill the meter and more is cut off; 25000 gives half the length and 84 of the
    // 168 source texels, so the art is uncovered rather than squeezed.
    v = std::min(kGaugeFull, static_cast<float>(points) / 50000.0f * kGaugeFull);
  } else {
    // Once pocketed, the points no longer matter: the bar stays full until it drains, then follows
    // `ghost`.
    v = std::clamp(g.draining ? g.ghost : kGaugeFull, 0.0f, kGaugeFull);
    first = &data::kMeterHeld;
  }
  sprite(pieces, hud, *first, at, flip, false, v, 12.0f, v / kGaugeFull * 168.0f, 1.0f);
  const float gain = std::clamp(g.shown, 0.0f, kGaugeFull);
  sprite(pieces, hud, g.pocketed ? data::kMeterGainHeld : data::kMeterGain, at, flip, false, gain, 12.0f,
         gain / kGaugeFull * 168.0f, 1.0f);
  if (g.ready)
    sprite(pieces, hud, data::kMeterFlash, at, flip, false, kGaugeFull, 12.0f, 168.0f,
           static_cast<float>(g.blink) / 255.0f);
}

}  // namespace

// The anchor's low two bits choose the point in x and the next two in y: 0 the near edge, 1 the
// middle, 2 the far edge. Code 5 therefore centres on both axes, and code 2 at x 544 puts an
// 84-wide picture at 460 to 544. `source_width` takes the place of the part's own right edge, so
// callers can show a bar in part.
void sprite(std::vector<look::Piece>& pieces, const look::ImageHandle& image, const data::Part& part,
            Anchor anchor, bool flip_x, bool flip_y, float width, float height, float source_width,
            float alpha) {
  // Written as negated tests so that NaN is refused along with zero and negative sizes.
  if (!(width > 0.0f) || !(height > 0.0f) || !(alpha > 0.0f)) return;
  const auto offset = [](std::uint8_t code, float size) {
    return code == 2 ? size : code == 1 ? size / 2.0f : 0.0f;
  };
  const float x0 = anchor.x - offset(anchor.align & 3, width);
  const float y0 = anchor.y - offset((anchor.align >> 2) & 3, height);
  const float u0 = part.left * kTexelScale, u1 = (part.left + source_width) * kTexelScale;
  const float v0 = part.top * kTexelScale, v1 = part.bottom * kTexelScale;
  look::Piece p;
  p.rect = {x0, y0, x0 + width, y0 + height};
  p.image = image;
  p.tint = engine::Color::srgba(1, 1, 1, alpha);
  // The corners are put in order because a part may name its edges in reverse.
  p.source = engine::PixelRect{{std::min(u0, u1), std::min(v0, v1)}, {std::max(u0, u1), std::max(v0, v1)}};
  p.flip_x = flip_x;
  p.flip_y = flip_y;
  pieces.push_back(p);
}

// Gives each side its people in the order of `people()`, at most two, or three when there are
// remotes. Slots are shared by both sides and used once; persons numbered 5 and up all fall on
// slot 5, so just the first of them that fits is listed.
std::array<std::vector<Entry>, 2> entries(const controls::Control& controls, const kovo_sim::World& world) {
  std::array<std::vector<Entry>, 2> out;
  std::array<bool, 6> used{};
  const std::size_t cap = controls.remotes.empty() ? 2 : 3;
  for (const controls::PersonView& v : controls.people()) {
    if (v.side > 1) continue;
    const std::size_t slot = std::min<std::size_t>(v.person, 5);
    if (used[slot]) continue;
    auto& list = out[side_of(v.side)];
    if (list.size() >= cap) continue;
    used[slot] = true;
    list.push_back({slot, v.player});
  }
  // A side without people borrows a free slot to show a player anyway. The right side looks from
  // slot 2 first: with one person in slot 0 on the left, it gets slot 2.
  static constexpr std::array<std::array<std::size_t, 6>, 2> kOrder = {
      {{0, 1, 2, 3, 4, 5}, {2, 3, 0, 1, 4, 5}}};
  for (std::size_t side = 0; side < 2; ++side) {
    if (!out[side].empty()) continue;
    const auto free =
        std::find_if(kOrder[side].begin(), kOrder[side].end(), [&](std::size_t s) { return !used[s]; });
    if (free == kOrder[side].end()) continue;
    const std::size_t team = side == 0 ? 1 : 0;
    std::size_t player = 0;
    for (std::size_t i = 0; i < world.players.size(); ++i) {
      if (world.players[i].team == team) {
        player = i;
        break;
      }
    }
    used[*free] = true;
    out[side].push_back({*free, player});
  }
  return out;
}

void pictures(std::vector<look::Piece>& pieces, const Sheets& sheets, const HudState& state,
              const kovo_sim::World& world, const controls::Control& controls, std::size_t home,
              std::size_t away, const std::vector<kovo_assets::db::Team>& teams, const HudArt* art) {
  const look::ImageHandle& hud = sheets.hud;

  // 1. Team panels and emblems.
  sprite(pieces, hud, data::kEmblem, {53, 38, 0}, true, false, 45, 44, 47, 1);
  sprite(pieces, hud, data::kPanel, {95, 38, 0}, true, false, 174, 34, 174, 1);
  sprite(pieces, hud, data::kEmblem, {587, 38, 2}, false, false, 45, 44, 47, 1);
  sprite(pieces, hud, data::kPanel, {545, 38, 2}, false, false, 174, 34, 174, 1);

  // 2 and 3. The meters: team 1's on the left, team 0's mirrored on the right.
  meter(pieces, hud, world.teams[1].meter, state.meters[0], {96, 42, 0}, false);
  meter(pieces, hud, world.teams[0].meter, state.meters[1], {544, 42, 2}, true);

  // 4. Score boxes.
  sprite(pieces, hud, data::kScoreBox, {267, 37, 0}, true, false, 47, 34, 48, 1);
  sprite(pieces, hud, data::kScoreBox, {373, 37, 2}, false, false, 47, 34, 48, 1);

  // 5 and 6. Each side's people: turbo bars and name plates.
  const auto sides = entries(controls, world);
  std::vector<Queued> upper;
  for (std::size_t side = 0; side < 2; ++side) {
    const bool right = side == 1;
    const std::uint8_t align = right ? 2 : 0;
    const auto& list = sides[side];
    for (std::size_t i = 0; i < list.size() && i < 3; ++i) {
      const Entry& e = list[i];
      // A player index outside the world gives an empty bar instead of a read past the end.
      const float turbo = e.player < world.players.size()
                              ? std::clamp(world.players[e.player].turbo, 0.0f, 1.0f) * 84.0f
                              : 0.0f;
      // The first bar sits at the outer end of the meter, the second further in, and the third 15
      // units below the second, matching the plates' 54 and 69.
      const Anchor at = i == 0 ? Anchor{right ? 544.0f : 96.0f, 56.0f, align}
                               : Anchor{right ? 461.0f : 179.0f, i == 1 ? 56.0f : 71.0f, align};
      look::ImageHandle image = hud;
      std::size_t row = e.slot;
      // Slots 4 and 5 take their art from the extra pictures 0 and 1, using rows 2 and 0 there; if
      // that picture is not supplied, both fall back to row 3 of the HUD picture.
      if (e.slot == 4 || e.slot == 5) {
        const std::size_t extra = e.slot - 4;
        if (extra < sheets.extra.size()) {
          image = sheets.extra[extra];
          row = e.slot == 4 ? 2 : 0;
        } else {
          row = 3;
        }
      }
      const data::TurboRow& r = data::kTurboRows[std::min<std::size_t>(row, 3)];
      if (turbo > 0.0f) sprite(pieces, image, r.lower, at, false, false, turbo, 12.0f, turbo, 1.0f);
      const float d = i == 0 ? 0.0f : right ? 2.0f : -2.0f;
      // The window keeps the end that stays still on screen: on the right a first bar of 42 reads
      // 166 to 208, on the left 124 to 166.
      const float from = right ? 208.0f + d - turbo : 124.0f + d;
      upper.push_back({image, {84, 10, from, r.upper_top, from + turbo, r.upper_bottom}, at, turbo});
    }
    const float plate_x = right ? 545.0f : 95.0f, second_x = right ? 466.0f : 174.0f;
    sprite(pieces, hud, data::kPlate, {plate_x, 54, align}, false, false, 92, 16, 92, 1);
    if (list.size() >= 2)
      sprite(pieces, hud, data::kPlate, {second_x, 54, align}, false, false, 92, 16, 92, 1);
    if (list.size() >= 3)
      sprite(pieces, hud, data::kPlate, {second_x, 69, align}, false, false, 92, 16, 92, 1);
  }

  // 7. The logos: home on the right, away on the left.
  if (art) {
    const std::array<std::pair<std::size_t, float>, 2> logos = {{{home, 545.0f}, {away, 55.0f}}};
    for (const auto& [index, x] : logos) {
      // An unknown team, a negative logo number or one past the art leaves that logo out and the
      // other unaffected.
      if (index >= teams.size()) continue;
      const std::int16_t logo = teams[index].column10;
      if (logo < 0 || static_cast<std::size_t>(logo) >= art->teams.size()) continue;
      const auto& picture = art->teams[static_cast<std::size_t>(logo)][1];
      if (!picture) continue;
      look::Piece p;
      p.rect = {x, 41.0f, x + picture->size.x, 41.0f + picture->size.y};
      p.image = picture->image;
      pieces.push_back(p);
    }
  }

  // 8. Plate icons.
  sprite(pieces, hud, data::kPlateIcon, {171, 55, 0}, true, false, 20, 13, 18, 1);
  // The icons cover the strip where the first and second plates overlap, 453 to 466 here, so they
  // must come after the plates.
  sprite(pieces, hud, data::kPlateIcon, {470, 55, 2}, false, false, 20, 13, 18, 1);

  // 9. The turbo bars' upper layers.
  for (const Queued& q : upper)
    sprite(pieces, q.image, q.part, q.anchor, false, false, q.width, 10.0f, q.width, 1.0f);

  // 10. The meter labels and their glow.
  const std::array<float, 2> label_x = {178.0f, 462.0f};
  for (std::size_t side = 0; side < 2; ++side) {
    // Centred on both axes, so the glow swells evenly around the label as its size changes.
    const Anchor at{label_x[side], 40.0f, 5};
    sprite(pieces, hud, data::kLabel, at, false, false, 113, 17, 113, 1);
    const MeterGauge& g = state.meters[side];
    if (g.glow)
      sprite(pieces, hud, data::kLabelGlow, at, false, false, g.size[0], g.size[1], 113,
             g.ready ? static_cast<float>(g.blink) / 255.0f : 1.0f);
  }
}

}  // namespace kovo_game::hud
