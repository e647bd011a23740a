/*
 * Compares the contact height of player models with the heights kept from the last tick it
 * handled, and turns a downward crossing of 1.5 into a knock, a flourish, an exertion sound and a
 * crowd reaction. FloorContacts carries those heights between calls, and a repeated tick returns
 * early so that a landing is not heard twice. contact_intensity sizes the crowd's answer from the
 * score.
 */
#include "kovo_game/sound/floor_contacts.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "kovo_game/sound/sound_ids.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::sfx {

// Runs from 0.5 with no score to 1.0 at the target: 14 points towards 21 give 14 / 21 * 0.5 + 0.5,
// about 0.83.
float contact_intensity(const kovo_sim::World& world) {
  std::uint32_t lead = 0;
  if (world.rules.goal == 0) {
    lead = std::max(world.goal_scores[0], world.goal_scores[1]);
  } else if (world.rules.goal == 1) {
    lead = std::max(world.teams[0].trick_points, world.teams[1].trick_points);
  } else {
    return 0.5f;
  }
  const auto target = static_cast<std::uint32_t>(world.rules.target);
  const float p = static_cast<float>(target == 0 ? 21 : target);
  return std::min(static_cast<float>(lead) / p * 0.5f + 0.5f, 1.0f);
}

void floor_contacts(Effects& fx, FloorContacts& state, const ContactView& view) {
  const kovo_sim::World& w = view.world;
  if (!view.active) {
    state = FloorContacts{};
    return;
  }
  if (state.valid && state.tick == w.tick) return;  // this tick has been heard
  // Time went back, so the kept heights belong to a later tick and must not serve as the height
  // before.
  if (state.valid && state.tick > w.tick) state.contacts.clear();
  state.valid = true;
  state.tick = w.tick;
  if (state.contacts.size() < w.players.size()) state.contacts.resize(w.players.size());
  if (view.camera == nullptr) {
    for (Contact& c : state.contacts) c.present = false;
    return;
  }
  for (const ModelBone& model : view.models) {
    const std::size_t b = model.player;
    if (b >= w.players.size() || b >= state.contacts.size()) continue;
    if (!model.height) {
      state.contacts[b].present = false;
      continue;
    }
    const float h = *model.height;
    const Contact before = state.contacts[b];
    state.contacts[b] = Contact{std::isfinite(h), h};
    if (!(before.present && std::isfinite(h) && h <= 1.5f && before.height > 1.5f)) continue;
    // A drop from 2.5 to 1.5 gives 500; 2 ft or more reaches the cap of 1000.
    const std::int32_t volume =
        std::clamp(kovo_base::sat_cast<std::int32_t>(std::trunc((before.height - h) * 500.0f)), 0, 1000);
    const auto& pl = w.players[b];
    const auto [pan, dist] = place(*view.camera, {pl.position[0], pl.height + 3.0f, pl.position[1]});
    fx.fire({id::kKnock, pan, dist, volume, knock::kLanding});
    fx.fire({id::kFlourish});
    if (view.crowd != nullptr) view.crowd->push_back(kovo_render::crowd::Reaction{contact_intensity(w), 0});
    fx.fire({id::kExertion, pan, dist, b < fx.builds.size() ? fx.builds[b] : 0});
  }
}

}  // namespace kovo_game::sfx
