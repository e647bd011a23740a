// The post-match boards on screen: every frame of a match the board being shown (or, past the last
// board, the end menu's dialog) becomes a list of screen pieces shown in a pool of UI image nodes;
// and the board of one player gets a small 3-D scene of him standing, rendered into a picture on
// the left of the screen. Both run only while the screen is Playing; all positions are in 640 x
// 480 units.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/match/boards/post_game.hpp"

namespace kovo_game::art {
struct Art;
}
namespace kovo_game::portraits {
struct Portraits;
}
namespace kovo_game::game {
struct Sim;
struct Stats;
}  // namespace kovo_game::game

namespace kovo_game::boards {

// A board node: it shows piece `index` of the frame's list.
struct BoardSlot {
  std::uint32_t index = 0;
};
// Every entity of the star player's scene: his model, its camera and the node showing the picture.
struct StarPart {};

// Board node i stacks at 200 + i, over the match and its HUD; the first piece is the veil.
inline constexpr std::int32_t kBoardStack = 200;
// The star's picture shows over the veil and under the board's texts: the veil (slot 0) takes 200,
// the star 201, and board slot i >= 1 takes 201 + i.
inline constexpr std::int32_t kStarStack = 201;
// The veil darkens the match behind a board: black at this strength.
inline constexpr float kVeil = 0.8860791f;
// Over the end menu's rows when an online rematch waits.
inline constexpr std::string_view kWaitingTitle = "Rematch: waiting for the other players...";

// The star's picture, two pixels a unit over (78, 92) to (254, 424).
inline constexpr std::uint32_t kStarWidth = 352, kStarHeight = 664;
inline constexpr std::string_view kStarClip = "createplayer_stand";
// Far off the court, turned about 162.8 degrees, so the match cameras never see him.
inline constexpr float kStarX = 3000.0f;

// What a board needs of the match; any of it may be missing, and the board is then left out.
struct Match {
  const game::Sim* sim = nullptr;
  const game::Stats* stats = nullptr;
  const setup::MatchSetup* setup = nullptr;
  const setup::TeamNames* names = nullptr;
  const setup::Disc* disc = nullptr;
  const art::Art* art = nullptr;
  portraits::Portraits* portraits = nullptr;
};

// What `draw` keeps from frame to frame.
struct DrawState {
  Panels panels;
  std::uint64_t frames = 0;  // of the end menu shown, for its blinking row
};

// The pieces of this frame: nothing without the look, `gm` or any board; the veil and the board
// at `current` while one is left; else the end menu's dialog when it has rows, titled by the
// waiting line, or for a 4-row menu by line 11 of "common_gm.txt".
[[nodiscard]] std::vector<look::Piece> frame_pieces(const PostGame& post, const look::Look* look,
                                                    const Gm* gm, look::Labels& labels,
                                                    engine::Assets<engine::Image>& images, const Match& match,
                                                    DrawState& state);

using BoardNodes = engine::Query<const BoardSlot&, engine::ImageNode&, engine::Node&, engine::Visibility&>;

// Makes the board nodes show `pieces`: node i shows piece i, nodes past the list are hidden and
// kept, and missing nodes are spawned (removed when Playing is left).
void show(engine::Commands& commands, BoardNodes& nodes, std::span<const look::Piece> pieces);

// Update, in Playing: builds the frame's pieces and shows them.
void draw(engine::Commands commands, engine::Res<PostGame> post, engine::OptRes<look::Look> look,
          engine::OptRes<Gm> gm, engine::OptRes<art::Art> art, engine::ResMut<look::Labels> labels,
          engine::ResMut<engine::Assets<engine::Image>> images, engine::OptRes<game::Sim> sim,
          engine::OptRes<game::Stats> stats, engine::OptRes<setup::TeamNames> names,
          engine::OptRes<setup::MatchSetup> setup, engine::OptRes<setup::Disc> disc,
          engine::OptResMut<portraits::Portraits> portraits, engine::Local<DrawState> state,
          BoardNodes nodes);

// --- The star player ---

// The set-up slot shown on the board at `current`: for a player board, the first of the six
// set-up players with the board's id, else 0; none for any other board or past the boards.
[[nodiscard]] std::optional<std::size_t> star_slot(const PostGame& post, const setup::MatchSetup& setup);

// The star camera's placement for a figure of hip height `h`: at (3000, 1.05 h, 4.4 h) looking
// towards (3000, 0.98 h, 0), +Y up; along -Z when h is 0.
[[nodiscard]] engine::Transform star_camera(float h);

struct StarState {
  std::optional<std::size_t> slot;  // of the scene that is up
};

// Update, in Playing: builds the star's scene when a player board comes up (once per board) and
// removes it when the board goes. Without the match's scene (or the renderer's stores), or for a
// slot past its players, nothing is built.
void star(engine::Commands commands, engine::Res<PostGame> post, engine::OptRes<setup::MatchSetup> setup,
          engine::OptRes<setup::Scene> scene, engine::OptRes<setup::GameClips> clips,
          engine::Local<StarState> state, engine::Query<engine::Entity, engine::With<StarPart>> parts,
          engine::ResMut<engine::Assets<engine::Image>> images,
          engine::OptResMut<engine::Assets<engine::Mesh>> meshes,
          engine::OptResMut<engine::Assets<engine::StandardMaterial>> materials,
          engine::OptResMut<engine::Assets<engine::SkinnedMeshInverseBindposes>> bindposes);

}  // namespace kovo_game::boards
