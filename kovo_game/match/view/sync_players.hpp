// Every player figure follows its simulation player once per frame: shown or hidden, placed at his
// court point and facing, and playing the clip that shows what he does. The first system of the
// view chain.
//
// While an instant replay shows two recorded frames the tape poses every figure it recorded,
// blended between the frames, and the live world shows nowhere. Otherwise a figure shows a staged
// pose while a special move or the intro poses his player; otherwise the
// first clip the channel mappings give (a swipe, a block jump, his running trick or stand, the
// simulation's own channel, his scripted move's program), else the clip of his action from the
// action table, or his locomotion: stands, or the walking and running cycles kept in step with
// the simulation's gait phase. A scripted move whose program has ended goes to his locomotion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/ecs.hpp"

#include <glm/gtc/quaternion.hpp>

namespace kovo_sim {
class World;
}
namespace kovo_game::setup {
struct Disc;
struct GameClips;
}  // namespace kovo_game::setup
namespace kovo_game::clip {
struct PlayerMoves;
}
namespace kovo_render::animation {
struct Animator;
}

namespace kovo_game::view {

// The clip an action shows: its name, mirror flag, top playback rate and, when set, the seconds
// the clip is sped up to fit (never slowed below its own rate).
struct ActionClip {
  std::string name;
  bool mirror = false;
  float max_rate = 1.0f;
  std::optional<float> seconds;
  // Set for a name from the clip-name table or the trick lookup, which the disc may lack: the
  // fixed clip shown instead (unmirrored).
  std::optional<std::string> fallback;
};

// The action table's clip for player i; none for actions that leave it to his locomotion.
// `pass_styles` per player (a style past the six, or a player past the list, throws style 0).
// With the match's move lists and the disc, a plain jump shot and a dunk show the clip of the
// player's own move slot (clip::move_selection) when the disc has one.
[[nodiscard]] std::optional<ActionClip> action_clip(const kovo_sim::World& world, std::size_t i,
                                                    const std::vector<std::uint8_t>& pass_styles,
                                                    const setup::GameClips& clips,
                                                    const clip::PlayerMoves* moves = nullptr,
                                                    const setup::Disc* disc = nullptr);
// The locomotion clip name of player i: the holder's or the others' stand or cycle.
[[nodiscard]] std::string_view locomotion_clip(const kovo_sim::World& world, std::size_t i);
// The outro clip of player i (i modulo 5).
[[nodiscard]] std::string_view outro_clip(std::size_t i);
// An action clip's rate: frames / 30 / seconds clamped to 1 .. max_rate; 1 without seconds.
[[nodiscard]] float action_rate(std::size_t frames, const ActionClip& clip);
// The clip time a replay shows between the animators recorded in its two frames: the first's,
// moved toward the second's by `s` when both play the same clip the same way round (a looping
// clip that wrapped between the frames counts the second time one cycle on); else the first's.
[[nodiscard]] float replay_clip_time(const kovo_render::animation::Animator& first,
                                     const kovo_render::animation::Animator* second, float s);
// A figure turned to facing f: f + pi about +y.
[[nodiscard]] glm::quat facing_rotation(float facing);

// Names of fixed clips found missing, each warned about once.
struct MissingClips {
  std::set<std::string, std::less<>> names;
};

// The system.
void sync_players(engine::World& world);

}  // namespace kovo_game::view
