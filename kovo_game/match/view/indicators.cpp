/*
 * Keeps the on-court markers and a few visibility choices in step with the match. spawn_indicator
 * creates hidden rings, and sync_indicator then places and shows both the rings and the badges,
 * using people_shown to decide whether they may appear at all. sync_hands sets the figures' hand
 * shapes, from the replay's world while a replay frame is shown. The systems that change entities
 * first gather them into a vector and edit them afterwards, so the world is not altered while a
 * query walks it. The rest are small pure functions over camera, window and match state.
 */
#include "kovo_game/match/view/indicators.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/num.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/view/replay_frames.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_render/figures/player.hpp"

namespace kovo_game::view {

namespace {

// Distances of the eye from the court's centre line beyond which hidden_sides reports a side.
constexpr float kSideX = 44.1f;
constexpr float kSideZ = 27.825f;

// The rings lie flat facing up: -90 degrees about +x.
const glm::quat kFlat = engine::quat_xyzw(-0.7071068f, 0.0f, 0.0f, 0.7071068f);

// Inserts only on a real change, so repeated calls with the same value leave the entity alone.
void set_visibility(engine::World& world, engine::Entity e, engine::Visibility v) {
  const auto* now = world.get<engine::Visibility>(e);
  if (now != nullptr && *now == v) return;
  world.insert(e, v);
}

// The range test comes before the cast, so a shape number past LeftStress yields nothing instead
// of an enum value without a name.
std::optional<kovo_render::player::HandPose> pose_of(std::uint8_t shape) {
  if (shape > static_cast<std::uint8_t>(kovo_render::player::HandPose::LeftStress)) return std::nullopt;
  return static_cast<kovo_render::player::HandPose>(shape);
}

}  // namespace

// Tags are searched for anywhere in the name and add up: one holding both clef and ctop gives 1 +
// 4 = 5, and one with no tag gives 0.
std::uint32_t scenery_mask(std::string_view name) {
  std::uint32_t mask = 0;
  if (name.find("clef") != std::string_view::npos) mask |= 1;
  if (name.find("crit") != std::string_view::npos) mask |= 2;
  if (name.find("ctop") != std::string_view::npos) mask |= 4;
  if (name.find("cbot") != std::string_view::npos) mask |= 8;
  return mask;
}

// Returns one bit per side the eye has moved past: an eye at x = 50, z = -30 gives 1 + 8 = 9. A
// staged scene overrides everything, the toss included, and hides nothing.
std::uint32_t hidden_sides(float eye_x, float eye_z, bool toss_active, bool staged_active) {
  if (staged_active) return 0;
  std::uint32_t c = 0;
  if (eye_x > kSideX) c |= 1;
  if (eye_x < -kSideX) c |= 2;
  // During the toss bit 8 is set wherever the eye is, while bit 4 still depends on its z.
  if (toss_active) return c | 8 | (eye_z > kSideZ ? 4u : 0u);
  if (eye_z > kSideZ) c |= 4;
  if (eye_z < -kSideZ) c |= 8;
  return c;
}

// A fill of 0.5 over 5 characters is 2.5, which rounds away from zero to 3 and gives [###--]. NaN
// draws an empty gauge, and fills outside 0..1 are clamped.
std::string bar(float fill, std::size_t width) {
  const float f = std::isnan(fill) ? 0.0f : kovo_base::clamp_number(fill, 0.0f, 1.0f);
  const double wanted = kovo_base::round_half_away(static_cast<double>(f) * static_cast<double>(width));
  // Holding n to width keeps the unsigned width - n below from wrapping.
  const std::size_t n = std::min(kovo_base::sat_cast<std::size_t>(wanted), width);
  std::string text;
  text.reserve(width + 2);
  text += '[';
  text.append(n, '#');
  text.append(width - n, '-');
  text += ']';
  return text;
}

// The width of one side bar in logical units. A 2400 x 1000 window has a picture 1777 wide, so the
// bar is 623 / 2 = 311 pixels, or 155.5 at a scale factor of 2. Windows up to 2:1 get no margin,
// and past that the picture is narrower than the window, so w - picture cannot wrap.
float badge_margin(std::uint32_t width, std::uint32_t height, float scale_factor, bool wide) {
  const std::uint64_t w = width, h = height;
  if (!wide || w <= 2 * h) return 0.0f;
  const std::uint64_t picture = 16 * h / 9;
  const float pixels = static_cast<float>((w - picture) / 2);
  return scale_factor > 0.0f ? pixels / scale_factor : pixels;
}

bool wide_picture(const options::Options* options, const options::PictureOverride* picture) {
  // An override decides alone, even when it turns the wide picture off and the saved option is on.
  if (picture != nullptr) return picture->wide();
  return options != nullptr && options->on(options::byte::WIDESCREEN);
}

bool hidden_after_match(const kovo_sim::World& world, const tape::Tape* tape) {
  return world.restart == 2 && !replay_coming(tape);
}

// A missing intro resource counts the same as an intro with no current scene.
bool people_shown(const kovo_sim::World& world, const intro::MatchIntro* intro, const tape::Tape* tape) {
  if (hidden_after_match(world, tape) || world.staged_running()) return false;
  return intro == nullptr || !intro->current.has_value();
}

void sync_hands(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  if (sim == nullptr) return;
  const auto shown = shown_frames(world.find_resource<tape::Tape>());
  // While a replay frame is shown its world replaces the live one, so the hands belong to the
  // moment on screen.
  const kovo_sim::World& w = shown ? shown->first->world : sim->world;
  std::vector<std::pair<std::size_t, std::vector<engine::Entity>>> figures;
  engine::Query<const SimPlayer&, const engine::Children&>(world).each(
      [&](const SimPlayer& p, const engine::Children& c) { figures.emplace_back(p.index, c.entities); });
  for (const auto& [i, children] : figures) {
    if (i >= w.players.size()) continue;
    const auto [a, b] = w.hand_shapes(i);
    const auto left = pose_of(a), right = pose_of(b);
    // Both shapes must be valid; otherwise the figure keeps the hands it already has.
    if (!left || !right) continue;
    kovo_render::player::show_hands(world, children, *left, *right);
  }
}

void spawn_indicator(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                     engine::Assets<engine::StandardMaterial>& materials) {
  // All rings share this mesh, but each gets its own material because the colour differs per
  // person.
  const engine::Handle<engine::Mesh> ring = meshes.add(engine::Mesh::annulus(kRingInner, kRingOuter));
  for (std::size_t k = 0; k < kPeople; ++k) {
    engine::StandardMaterial m;
    const auto& c = kIndicatorColours[k];
    m.base_color = engine::LinearColor::from_srgb(c[0], c[1], c[2], kIndicatorAlpha);
    m.alpha_mode = engine::AlphaMode::Blend;
    // Unlit, so the court's lighting does not change the colour that identifies a person.
    m.unlit = true;
    engine::Transform t = engine::Transform::from_rotation(kFlat);
    commands.spawn(engine::DrawMesh{ring}, engine::DrawMaterial<engine::StandardMaterial>{materials.add(m)},
                   t, engine::GlobalTransform{}, engine::Visibility::Hidden,
                   engine::InheritedVisibility{false}, Indicator{k},
                   engine::DespawnOnExit<Screen>{Screen::Playing});
  }
}

void sync_indicator(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  const auto* control = world.find_resource<controls::Control>();
  if (sim == nullptr || control == nullptr) return;
  const kovo_sim::World& w = sim->world;
  const bool show =
      people_shown(w, world.find_resource<intro::MatchIntro>(), world.find_resource<tape::Tape>());
  const std::vector<controls::PersonView> people = control->people();
  // Finds the player a person controls. The first entry for that person decides, and null means
  // that its ring or badge is hidden.
  auto player_of = [&](std::size_t person) -> const kovo_sim::body::player::Player* {
    for (const auto& p : people) {
      if (p.person != person) continue;
      // The seats never name a player past the list; one that did gets no ring.
      return p.player < w.players.size() ? &w.players[p.player] : nullptr;
    }
    return nullptr;
  };

  std::vector<std::pair<engine::Entity, std::size_t>> rings;
  engine::Query<engine::Entity, const Indicator&>(world).each(
      [&](engine::Entity e, const Indicator& i) { rings.emplace_back(e, i.person); });
  for (const auto& [e, k] : rings) {
    const auto* p = show ? player_of(k) : nullptr;
    if (p != nullptr) {
      if (auto* t = world.get_mut<engine::Transform>(e)) {
        // The player's position has two parts, the court's x and z; the height is fixed, so the
        // ring stays at floor level when the player jumps.
        t->translation = glm::vec3(p->position[0], kRingHeight, p->position[1]);
      }
      world.insert(e, engine::Visibility::Visible);
    } else {
      world.insert(e, engine::Visibility::Hidden);
    }
  }

  // The badges' side bar and the one sideline camera.
  float margin = 0.0f;
  {
    std::vector<const engine::Window*> windows;
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>>(world).each(
        [&](const engine::Window& win) { windows.push_back(&win); });
    // Without exactly one primary window the margin stays 0.
    if (windows.size() == 1) {
      const bool wide = wide_picture(world.find_resource<options::Options>(),
                                     world.find_resource<options::PictureOverride>());
      margin = badge_margin(windows[0]->physical_width(), windows[0]->physical_height(),
                            windows[0]->scale_factor(), wide);
    }
  }
  std::vector<std::pair<const engine::Camera*, const engine::GlobalTransform*>> cameras;
  engine::Query<const engine::Camera&, const engine::GlobalTransform&, engine::With<SidelineCamera>>(world)
      .each([&](const engine::Camera& c, const engine::GlobalTransform& g) { cameras.emplace_back(&c, &g); });
  // A badge needs a single camera to project through; with none or several, all badges are hidden.
  const bool camera = cameras.size() == 1;
  // Remote players count too. Someone playing alone gets a ring but no badge.
  const bool several = control->seats.size() + control->remotes.size() >= 2;

  std::vector<std::pair<engine::Entity, std::size_t>> badges;
  engine::Query<engine::Entity, const Badge&>(world).each(
      [&](engine::Entity e, const Badge& b) { badges.emplace_back(e, b.person); });
  for (const auto& [e, k] : badges) {
    const auto* p = show && camera && several ? player_of(k) : nullptr;
    // Stays empty when there is no player to mark and also when the camera cannot project the
    // point; both cases hide the badge.
    std::optional<glm::vec2> at;
    if (p != nullptr) {
      at = cameras[0].first->world_to_viewport(*cameras[0].second,
                                               glm::vec3(p->position[0], kBadgeHeightFeet, p->position[1]));
    }
    if (at) {
      if (auto* node = world.get_mut<engine::Node>(e)) {
        // Centres the badge on the projected point and rests its lower edge there. The side bar
        // comes off x: a point at 500 with a margin of 100 centres the badge at 400.
        node->left = engine::Val::px(at->x - margin - kBadgeWidth / 2.0f);
        node->top = engine::Val::px(at->y - kBadgeHeight);
      }
      world.insert(e, engine::Visibility::Visible);
    } else {
      world.insert(e, engine::Visibility::Hidden);
    }
  }
}

void hide_near_side(engine::World& world) {
  std::vector<engine::Entity> near;
  engine::Query<engine::Entity, const kovo_render::court::DrawGroup&>(world).each(
      [&](engine::Entity e, const kovo_render::court::DrawGroup& g) {
        // Matches only at the end of the name, unlike scenery_mask, which accepts cbot anywhere.
        // Nothing in this function shows the groups again.
        if (g.name.ends_with("cbot")) near.push_back(e);
      });
  for (engine::Entity e : near) set_visibility(world, e, engine::Visibility::Hidden);
}

}  // namespace kovo_game::view
