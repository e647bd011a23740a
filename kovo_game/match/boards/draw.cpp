/*
 * Rebuilds the post-match picture on every run of `draw` as a list of pieces, then hands the list
 * to a pool of UI nodes. `frame_pieces` chooses board or menu from `PostGame`, and `show` ties
 * list position to node and stacking order, so the order of the pieces decides what covers what.
 * `star` works beside that list: it follows the same current index and keeps a 3-D scene whose
 * picture sits just above the first piece. Between frames, `DrawState` keeps the panels and the
 * menu's frame count, and `StarState` the slot last handled.
 */
#include "kovo_game/match/boards/draw.hpp"

#include <algorithm>
#include <utility>

#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/dialog.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/match/boards/painter.hpp"
#include "kovo_game/match/boards/plan.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/figures/player.hpp"

#include <glm/gtc/quaternion.hpp>

namespace kovo_game::boards {

namespace {

// Counted from 0, so the file needs at least 12 lines for this title to be found.
constexpr std::size_t kMenuTitleLine = 11;  // of "common_gm.txt", over the four-row end menu
constexpr std::size_t kMenuFont = 2;

look::Piece veil(const Gm& gm) {
  look::Piece p;
  p.rect = {0.0f, 0.0f, 640.0f, 480.0f};
  p.image = gm.white;
  p.tint = engine::Color::srgba(0.0f, 0.0f, 0.0f, kVeil);
  return p;
}

std::string menu_title(const PostGame& post, const Gm& gm) {
  // Waiting comes first, whatever the number of rows. A menu of another size, or a text file that
  // is absent or too short, gives an empty title, not an error.
  if (post.waiting) return std::string(kWaitingTitle);
  if (post.menu.size() != 4) return {};
  const auto file = gm.texts.find("common_gm.txt");
  if (file == gm.texts.end() || file->second.size() <= kMenuTitleLine) return {};
  return file->second[kMenuTitleLine];
}

// Slot 0 gets 200, slot 1 gets 202 and slot 2 gets 203; 201 is left free for the star's picture.
std::int32_t stack_of(std::size_t slot) {
  return slot == 0 ? kBoardStack : kStarStack + static_cast<std::int32_t>(slot);
}

engine::DespawnOnExit<Screen> with_the_match() { return engine::DespawnOnExit<Screen>{Screen::Playing}; }

}  // namespace

std::vector<look::Piece> frame_pieces(const PostGame& post, const look::Look* look, const Gm* gm,
                                      look::Labels& labels, engine::Assets<engine::Image>& images,
                                      const Match& match, DrawState& state) {
  std::vector<look::Piece> out;
  if (look == nullptr || gm == nullptr || post.boards.empty()) return out;
  labels.tidy();
  if (post.current < post.boards.size()) {
    // The veil has to be the first piece, because `stack_of` puts only slot 0 beneath the star's
    // picture. When match data is missing, the veil is returned alone.
    out.push_back(veil(*gm));
    if (match.sim == nullptr || match.stats == nullptr || match.setup == nullptr || match.names == nullptr ||
        match.disc == nullptr)
      return out;
    // The list moves into the painter, so the board's pieces are added after the veil, and the
    // full list moves out again at the end. `out` must not be used after this line.
    Painter painter{std::move(out), *look, *gm, labels, images};
    const setup::Disc& disc = *match.disc;
    const CardName card_name = [&disc](const kovo_assets::db::Card& card) {
      return rewards::card_name(disc.pages.poster, card);
    };
    board_pieces(painter, post.boards[post.current], *match.sim, *match.stats, *match.setup, *match.names,
                 disc, match.art, match.portraits, state.panels, card_name);
    return std::move(painter.pieces);
  }
  if (post.menu.empty()) return out;
  // Counts only frames on which the menu is built, so the count stands still while boards are up.
  ++state.frames;
  pause::Dialog dialog;
  dialog.title = menu_title(post, *gm);
  dialog.rows = post.menu;
  dialog.font = kMenuFont;
  dialog.selected = post.cursor;
  dialog.frames = state.frames;
  // The dialog's own list is returned in place of `out`, which is still empty here.
  return pause::dialog(*look, *gm, labels, images, state.panels, dialog);
}

void show(engine::Commands& commands, BoardNodes& nodes, std::span<const look::Piece> pieces) {
  look::show_pool(
      nodes, pieces, [](const BoardSlot& slot) { return std::optional<std::size_t>(slot.index); },
      [&](std::size_t i, engine::ImageNode image, engine::Node frame) {
        // The slot index stored on the node is what pairs it with piece i on later frames. Its
        // stacking order is set here from the same index, so a reused node keeps its depth.
        commands.spawn(std::move(image), frame, engine::Visibility::Inherited,
                       engine::GlobalZIndex{stack_of(i)}, BoardSlot{static_cast<std::uint32_t>(i)},
                       with_the_match());
      });
}

void draw(engine::Commands commands, engine::Res<PostGame> post, engine::OptRes<look::Look> look,
          engine::OptRes<Gm> gm, engine::OptRes<art::Art> art, engine::ResMut<look::Labels> labels,
          engine::ResMut<engine::Assets<engine::Image>> images, engine::OptRes<game::Sim> sim,
          engine::OptRes<game::Stats> stats, engine::OptRes<setup::TeamNames> names,
          engine::OptRes<setup::MatchSetup> setup, engine::OptRes<setup::Disc> disc,
          engine::OptResMut<portraits::Portraits> portraits, engine::Local<DrawState> state,
          BoardNodes nodes) {
  // The portraits' cache fills as the boards ask for pictures; no reader takes that for a change.
  const Match match{sim.get(),
                    stats.get(),
                    setup.get(),
                    names.get(),
                    disc.get(),
                    art.get(),
                    portraits.bypass_change_detection()};
  const std::vector<look::Piece> pieces =
      frame_pieces(*post, look.get(), gm.get(), *labels, *images, match, *state);
  show(commands, nodes, pieces);
}

// --- The star player ---

std::optional<std::size_t> star_slot(const PostGame& post, const setup::MatchSetup& setup) {
  if (post.current >= post.boards.size()) return std::nullopt;
  const auto* board = std::get_if<board::Player>(&post.boards[post.current]);
  if (board == nullptr) return std::nullopt;
  // Slots 0 to 2 are the first team and 3 to 5 the second: i = 4 reads players[1][1]. A board
  // without a player id skips the loop and falls to slot 0.
  for (std::size_t i = 0; board->player && i < 6; ++i)
    if (setup.players[i / 3][i % 3] == *board->player) return i;
  return 0;
}

engine::Transform star_camera(float h) {
  // Height and distance both scale with h, so tall and short figures fill the picture alike. The
  // view drops 0.07 h over 4.4 h, a tilt of about 0.9 degrees.
  engine::Transform at = engine::Transform::from_translation(glm::vec3(kStarX, 1.05f * h, 4.4f * h));
  // With no height the direction has no length and the camera keeps looking along -Z.
  at.look_at(at.translation + glm::vec3(0.0f, 0.98f * h - 1.05f * h, -4.4f * h), glm::vec3(0.0f, 1.0f, 0.0f));
  return at;
}

void star(engine::Commands commands, engine::Res<PostGame> post, engine::OptRes<setup::MatchSetup> setup,
          engine::OptRes<setup::Scene> scene, engine::OptRes<setup::GameClips> clips,
          engine::Local<StarState> state, engine::Query<engine::Entity, engine::With<StarPart>> parts,
          engine::ResMut<engine::Assets<engine::Image>> images,
          engine::OptResMut<engine::Assets<engine::Mesh>> meshes,
          engine::OptResMut<engine::Assets<engine::StandardMaterial>> materials,
          engine::OptResMut<engine::Assets<engine::SkinnedMeshInverseBindposes>> bindposes) {
  const std::optional<std::size_t> wanted = setup ? star_slot(*post, *setup) : std::nullopt;
  // Slots are compared, not boards: two player boards in a row that give the same slot keep the
  // scene already up.
  if (wanted == state->slot) return;
  parts.each([&](engine::Entity e) { commands.despawn(e); });
  // Stored before the checks below, so when something is missing the build is not tried again
  // until the wanted slot changes.
  state->slot = wanted;
  if (!wanted || !scene || *wanted >= scene->players.size() || !meshes || !materials || !bindposes) return;
  const kovo_render::player::PlayerAssets& assets = scene->players[*wanted];

  engine::Handle<engine::Image> picture = images->add(engine::Image::render_target(kStarWidth, kStarHeight));

  engine::Transform placement = engine::Transform::from_translation(glm::vec3(kStarX, 0.0f, 0.0f));
  // A turn about +Y: 2 x acos(0.1494381) is about 162.8 degrees.
  placement.rotation = glm::quat(0.1494381f, 0.0f, 0.9887711f, 0.0f);  // w, x, y, z
  const engine::Entity model = kovo_render::player::spawn(
      commands, assets, placement, kovo_render::player::Stores{*meshes, *materials, *images, *bindposes});
  // Without the clips the model is still spawned, just with no animator.
  if (clips) commands.insert(model, kovo_render::animation::Animator(clips->get(kStarClip)));
  // The tag is how the next change of slot finds the model to despawn; the camera and the
  // picture's node carry it for the same reason.
  commands.insert(model, StarPart{});
  commands.insert(model, with_the_match());

  engine::Camera camera(-1);
  camera.clear = engine::ClearConfig::custom(engine::Color::none());
  // The camera draws into the same image that the node below shows, so this handle is copied here
  // and moved only at its last use.
  camera.target = engine::RenderTarget::image(picture);
  commands.spawn(camera, engine::Camera3d{}, engine::Projection(engine::PerspectiveProjection{}),
                 star_camera(assets.hip_height()), engine::GlobalTransform{}, StarPart{}, with_the_match());

  // The frame is 176 x 332 units, exactly half the picture's 352 x 664 pixels, so the figure is
  // not distorted. Changing one size means changing the other.
  commands.spawn(engine::ImageNode(std::move(picture)), engine::Node::frame(78.0f, 92.0f, 254.0f, 424.0f),
                 engine::Visibility::Inherited, engine::GlobalZIndex{kStarStack}, StarPart{},
                 with_the_match());
}

}  // namespace kovo_game::boards
