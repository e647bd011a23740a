/*
 * Spawns the HUD's nodes once and then refreshes the text ones from the match. spawn_hud creates
 * the badges hidden and, when the look or the HUD picture is missing, the logos and three text
 * nodes, each with its own marker type. update_hud builds the strings with the hud_texts functions
 * and finds the nodes again by those markers, so no entity handles are kept between the two. With
 * the picture HUD in use its writes match no node.
 */
#include "kovo_game/match/view/hud_nodes.hpp"

#include <string>
#include <vector>

#include "engine/app/log.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/hud/art.hpp"
#include "kovo_game/match/hud/systems.hpp"
#include "kovo_game/match/view/hud_texts.hpp"
#include "kovo_game/match/view/indicators.hpp"

namespace kovo_game::view {

namespace {

constexpr std::size_t kBadges = 6;

// The logo picture of a team, or nothing when the art, the team or the picture is missing; the
// caller then spawns no node for it.
std::optional<look::ImageHandle> logo(const art::Art* art, const setup::Disc& disc, std::size_t team) {
  if (art == nullptr || team >= disc.teams.size()) return std::nullopt;
  // A negative column counts as logo 0. Without the clamp, -1 would turn into a huge index and
  // fail the range test below.
  const std::int16_t index = std::max<std::int16_t>(disc.teams[team].column10, 0);
  if (static_cast<std::size_t>(index) >= art->logos.size()) return std::nullopt;
  return art->logos[static_cast<std::size_t>(index)];
}

// Others names the remaining text markers, so a node that carried two of them would be written by
// none of the calls in update_hud.
template <class Marker, class... Others>
void write(engine::World& world, const std::string& text) {
  engine::Query<engine::TextNode&, engine::With<Marker>, engine::Without<Others>...>(world).each(
      [&](engine::TextNode& node) {
        if (node.text != text) node.text = text;
      });
}

}  // namespace

void spawn_hud(engine::World& world) {
  const auto* cheats = world.find_resource<setup::MatchCheats>();
  // Only the value 1 suppresses the HUD; without the cheats resource it is spawned.
  if (cheats != nullptr && cheats->words[hud::kNoHudCheat] == 1) return;
  const auto* art = world.find_resource<art::Art>();
  const auto* look = world.find_resource<look::Look>();
  engine::Commands commands(world);
  const engine::DespawnOnExit<Screen> with_the_match{Screen::Playing};
  if (art != nullptr) {
    for (std::size_t i = 0; i < art->badges.size() && i < kBadges; ++i) {
      // The zero position is a placeholder: sync_indicator sets left and top and shows the badge.
      // Badge{i} holds the person index it looks up.
      commands.spawn(engine::ImageNode(art->badges[i]),
                     engine::Node{engine::Val::px(0), engine::Val::px(0), engine::Val::px(kBadgeWidth),
                                  engine::Val::px(kBadgeHeight)},
                     engine::Visibility::Hidden, Badge{i}, with_the_match);
    }
  }
  // The badges are already queued here, so they exist under both kinds of HUD. Returning now keeps
  // the text nodes from being spawned over the pictures.
  if (look != nullptr && art != nullptr && art->hud) {
    engine::log::info(hud::kLogTarget, "match HUD: the disc's pictures");
    return;
  }
  engine::log::info(hud::kLogTarget, "match HUD: plain text bars (no front-end look or HUD picture)");

  // The plain HUD, in 640 x 480 units: a translucent strip along the top with both logos, the
  // score line and the meter lines, and the turbo line at the foot.
  const auto* setup = world.find_resource<setup::MatchSetup>();
  const auto* disc = world.find_resource<setup::Disc>();
  const engine::Color strip = engine::Color::srgba(0, 0, 0, 0.45f);
  if (setup != nullptr && disc != nullptr) {
    if (auto home = logo(art, *disc, setup->teams[0]))
      commands.spawn(engine::ImageNode(*home), engine::Node::frame(8, 8, 42, 42), with_the_match);
    if (auto away = logo(art, *disc, setup->teams[1]))
      commands.spawn(engine::ImageNode(*away), engine::Node::frame(598, 8, 632, 42), with_the_match);
  }
  engine::TextNode score;
  score.size = 24.0f;
  score.background = strip;
  score.padding = 4.0f;
  commands.spawn(engine::Node::frame(48, 8, 592, 34), score, ScoreText{}, with_the_match);
  engine::TextNode meters;
  meters.size = 18.0f;
  meters.background = strip;
  meters.padding = 4.0f;
  commands.spawn(engine::Node::frame(48, 36, 592, 80), meters, MeterText{}, with_the_match);
  engine::TextNode turbo;
  turbo.size = 18.0f;
  turbo.background = engine::Color::srgba(0, 0, 0, 0.5f);
  turbo.padding = 4.0f;
  commands.spawn(engine::Node::frame(8, 446, 632, 472), turbo, TurboText{}, with_the_match);
}

void update_hud(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  const auto* names = world.find_resource<setup::TeamNames>();
  const auto* controls = world.find_resource<controls::Control>();
  if (sim == nullptr || names == nullptr || controls == nullptr) return;
  const kovo_sim::World& w = sim->world;
  // Play-by-play is switched by the mere presence of its resource. The string is kept in a local
  // because turbo_line takes only a view of it.
  const std::string play = play_text(world.find_resource<hud::PlayByPlay>() != nullptr, sim->play_line);
  write<ScoreText, MeterText, TurboText>(world, score_line(w, *names, clock_text(w)));
  write<MeterText, ScoreText, TurboText>(world, meter_text(w, *names, bar));
  write<TurboText, ScoreText, MeterText>(world, turbo_line(w, *controls, play, bar));
}

}  // namespace kovo_game::view
