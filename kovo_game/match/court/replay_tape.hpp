// The replay tape: every fixed step it keeps a whole copy of the world and each player's render
// pose, so that an instant replay can show any recorded tick again exactly as it looked. The
// simulation's replay manager decides when a replay runs and which stretch it shows; the tape
// covers exactly the stretch the manager can still show, at most ten seconds.
//
// `step` runs in the fixed step after the crowd's reactions: it hands the tick to the replay logic,
// records the frame the manager asks for, and while a replay plays keeps the live world aside and
// shows the recorded one in game::Sim, putting the live world back when the replay ends. During a
// replay the recorded bones replace the posed ones (`pose_bones`, PostUpdate, after the skeletons
// are posed and before the heads turn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/snapshot/replay.hpp"
#include "kovo_sim/world/world.hpp"

#include <glm/gtc/quaternion.hpp>

namespace kovo_game::controls {
struct Control;
}

namespace kovo_game::tape {

inline constexpr std::size_t kMaxFrames = 600;  // ten seconds at 60 ticks a second

// One player's render pose after a tick: his animator (clips shared, not copied), his root's
// rotation and translation, and every rig bone's local transform in rig order (the identity for a
// bone entity without one).
struct Pose {
  std::optional<kovo_render::animation::Animator> animator;
  glm::quat root_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 root_translation{0.0f};
  std::vector<engine::Transform> bones;
};

// The whole world as it was after one tick (its tick count is the frame's key) and one optional
// pose per world player.
struct Frame {
  kovo_sim::World world;
  std::vector<std::optional<Pose>> poses;

  [[nodiscard]] std::uint64_t key() const { return world.tick; }
};

// Engine resource, replaced by a new tape at every match start.
struct Tape {
  kovo_sim::replay::Manager manager;
  std::optional<kovo_sim::World> stash;                  // the live world, only while a replay plays
  std::deque<Frame> frames;                              // in key order, oldest first, at most kMaxFrames
  std::optional<kovo_sim::replay::StagedReplay> staged;  // the replay clock the replay logic advances

  // The newest frame at or before `tick`; the oldest when `tick` lies before every frame; null
  // for an empty tape.
  [[nodiscard]] const Frame* frame(std::uint64_t tick) const;
  // The frame whose key is `tick`, null when the tape has none.
  [[nodiscard]] const Frame* exact(std::uint64_t tick) const;
  // Appends a recorded frame: frames at or after its key go first (a rewound world overwrites its
  // future), then the front is trimmed to the last frame at or before the manager's oldest slot
  // (the new frame's key for an empty ring) and to kMaxFrames.
  void draw(Frame frame);
};

// The replay director and the special moves' double replay of the client's own world.
struct Director {
  kovo_sim::replay::Director director;
};
struct BrevantoTask {
  std::optional<kovo_sim::replay::BrevantoTask> task;
};

// A replay plays back or a staged scene is re-run: the match does not step, and game::Sim shows a
// recorded world or the re-run's.
[[nodiscard]] bool playing_back(const Tape& tape);

// The world of game::Sim as it stands with the pose of every player figure whose index lies in
// the world's player list; none without a match.
[[nodiscard]] std::optional<Frame> record(engine::World& world);

// --- The fixed step --------------------------------------------------------------------------------

// What the step keeps between ticks: the world tick it saw last and each seat's button word of
// the previous step, by seat position.
struct Seen {
  std::optional<std::uint64_t> tick;
  std::vector<std::uint16_t> buttons;
};

// The seats' presses of this step, in seat order: the seat's side, the buttons down now that were
// not down at the previous step, and whether the other side's team record has its own flag set.
// `previous` takes this step's words (growing with zeros for new seats).
// A demo's seats press nothing.
[[nodiscard]] std::vector<kovo_sim::replay::Press> presses(const controls::Control& control,
                                                           const kovo_sim::World& world,
                                                           std::vector<std::uint16_t>& previous);

// An online match: the netplay match runs the replay logic itself, and the tape takes its manager,
// director, special-move task and replay clock as they stand after its update (`match_tick` is
// the netplay match's tick, for the log). A frame is recorded whenever the world in game::Sim is
// the live one at a tick not seen before; the replay plays back as offline.
void follow(engine::World& world, Seen& seen, const kovo_sim::replay::Replays& replays,
            std::uint64_t match_tick);

// FixedUpdate, after game::crowd_reactions. Online (the set-up's online flag with a netplay
// client playing a match) the tape follows that match's replays. Offline: the replay setting (options byte
// 12, 1 without options) goes into the live world and the replay logic, which sees the tick's events only
// when the world moved on since the last step and nothing is being replayed; a recorded frame goes on the
// tape; while a replay plays the live world waits in the stash and game::Sim shows the frame of the slot
// being shown; when it ends the stash goes back. Afterwards game::Replay mirrors the manager. Nothing without
// a match.
void step(engine::World& world, engine::Local<Seen> seen);

// PostUpdate: while the manager shows a slot pair whose frames are both on the tape, every player
// figure with a rig takes the recorded bones of the first frame blended toward the second by the
// fraction (the first frame's pose where the second has none); players without a recorded pose
// keep theirs. Nothing without a tape.
void pose_bones(engine::World& world);

}  // namespace kovo_game::tape
