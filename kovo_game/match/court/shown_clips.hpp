// match/court/: what the court shows beside the simulation: intro, referee, shown clips, replay tape.
//
// What each player shows: the simulation decides what a player does, this module which frame of
// which disc clip is drawn for it. Scripted moves run the move script's compiled program (the
// console's animation channel) from its start up to the move's current frame; block jumps, steal
// swipes, tricks, reactions, stances and the simulation's own channel map straight to clips.
//
// Clip indexes are entries of the staged-script bank's animation list (an optional disc name and
// a mirrored flag). An index resolves when it lies inside the list, its entry has a name and the
// loaded clips hold that name; everything here that meets an index that does not resolve answers
// none, and the view falls back to its own clip. Nothing here keeps state between frames or
// changes the world, so a world put back by the replay tape shows as it did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "kovo_assets/motion/clip.hpp"
#include "kovo_assets/motion/playback.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/body/block.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/swipe.hpp"

namespace kovo_sim {
class World;
}
namespace kovo_game::setup {
struct GameClips;
}

namespace kovo_game::channel {

using ClipRef = std::shared_ptr<const kovo_assets::clip::Clip>;

// A resolved clip index: the loaded clip and whether its entry plays mirrored.
struct ClipEntry {
  ClipRef clip;
  bool mirrored = false;
  friend bool operator==(const ClipEntry&, const ClipEntry&) = default;
};
// Clip index `index` of the bank's animation list; none when it does not resolve (an index of
// 2^31 or more is a negative index of the programs).
[[nodiscard]] std::optional<ClipEntry> resolve(const setup::GameClips& clips, std::uint32_t index);

// ---- Scripted moves ------------------------------------------------------------------------------
// The program a player's move runs and where it stands.
struct ProgramKey {
  std::optional<std::uint32_t> flight;   // ticks until the ball arrives (catches)
  std::optional<std::uint32_t> landing;  // the frame the body lands at (tip jumps in the air)
  std::uint32_t script = 0;              // the script's address in the disc executable
  std::int32_t frame = 0;                // the move's frame; -1 on its first tick before any step
  std::uint8_t kind = 0;                 // 0..3, as channel::Programs holds them
  friend bool operator==(const ProgramKey&, const ProgramKey&) = default;
};

// The clock a program asks while it is stepped: clip lengths from the game clips, the stored
// flight, landing and hand.
class ClipClock final : public kovo_assets::playback::Clock {
 public:
  ClipClock(std::optional<std::uint32_t> flight, std::optional<std::uint32_t> landing,
            const setup::GameClips& clips, bool left_hand)
      : flight_(flight), landing_(landing), clips_(&clips), left_hand_(left_hand) {}

  // The frame count of clip index `clip`; none when it does not resolve.
  [[nodiscard]] std::optional<std::uint32_t> frames(std::uint32_t clip) const override;
  [[nodiscard]] std::optional<std::uint32_t> flight() const override { return flight_; }
  [[nodiscard]] bool left_hand() const override { return left_hand_; }
  [[nodiscard]] std::optional<std::uint32_t> landing() const override { return landing_; }

 private:
  std::optional<std::uint32_t> flight_;
  std::optional<std::uint32_t> landing_;
  const setup::GameClips* clips_;
  bool left_hand_;
};

// The program of player `player`'s action and its frame (tick - 1; a shot less its stall and,
// when it fades, its check):
//   Shooting            jump-shot row `script`, kind 0        Dunking, hang set   move row, kind 2
//   Dunking, Layup      move row `row`, kind 0                PumpFake            jump-shot row, kind 1
//   Passing, row < 93   pass row, kind 0                      Dive                dive script, kind 0
//   TipJump             tip-jump script, kind 0, landing at airtime + tick - 1 while `up`
// A rebound jump gives none: the simulation's tables carry no script for its rows, and its own
// channel (sim_shown) shows the jump. Every other action, and a pass without a row, answers only
// while the player catches: the catch record's row while he holds the ball before its end tick,
// else the pass in the air to him with a catch row (flight = its planned seconds x 60, rounded);
// its frame counts from the catch's start tick. None for a player past the world's list, a row
// past its table, or a move row the move table lacks.
[[nodiscard]] std::optional<ProgramKey> scripted(const kovo_sim::World& world, std::size_t player);

// ---- What a player shows ---------------------------------------------------------------------------
struct ShownBlend {
  std::optional<ClipEntry> from;  // none: fade from whatever the animator shows
  float from_frame = 0.0f;
  float progress = 0.0f;  // 0..1, the share of the shown clip
  friend bool operator==(const ShownBlend&, const ShownBlend&) = default;
};

struct Shown {
  std::vector<std::uint32_t> events;  // the program's markers of the last step; empty otherwise
  std::optional<ShownBlend> blend;
  ClipRef clip;
  float frame = 0.0f;  // in clip frames
  bool mirrored = false;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// What a scripted move's program answers: a shown clip; no program (none for the key, or it shows
// no clip that resolves): the view uses its action table; or the program has ended: the view
// shows the player's locomotion.
struct NoProgram {
  friend bool operator==(const NoProgram&, const NoProgram&) = default;
};
struct Ended {
  friend bool operator==(const Ended&, const Ended&) = default;
};
using ProgramShown = std::variant<Shown, NoProgram, Ended>;

// Replays the key's program from a fresh start up to its frame (a negative frame counts as 0).
[[nodiscard]] ProgramShown shown(const setup::GameClips& clips, const ProgramKey& key, bool left_hand);

// A block jump: its kind's clip for its branch at Jump::frame, blending from its `from` pose while
// its tick is below the branch's lead-in, by (tick + 1) / lead-in. A kind past the table is a bug
// (kovo_base::Panic).
[[nodiscard]] std::optional<Shown> block_shown(const setup::GameClips& clips,
                                               const kovo_sim::body::block::Jump& jump);
// A steal swipe: ticks 0..4 show frame 0 blending from its `from` pose by (tick + 1) / 5; from
// tick 5 on frame f32(min(tick - 4, length)) x span / length of its kind. A kind past the table is
// a bug (kovo_base::Panic).
[[nodiscard]] std::optional<Shown> swipe_shown(const setup::GameClips& clips,
                                               const kovo_sim::body::swipe::Swipe& swipe);
// The running trick of an action: a stand player's own stand (`stand`, for None), a stealer's
// stance, a trick's or scoop's play, a stumble's reaction; none for any other action, or when the
// run shows nothing that resolves. While the run blends, from its `from` pose by its progress.
[[nodiscard]] std::optional<Shown> script_or_stand_shown(
    const setup::GameClips& clips, const kovo_sim::body::player::Action& action,
    const std::optional<kovo_sim::body::player::Stand>& stand);
// What the simulation's own channel shows for player `player`; none past the world's list, without
// a channel, for the player's base clip (his locomotion is the view's), for a move a script drives
// (a scripted move or a catch hold: its program is the view's), or for a clip that does not
// resolve.
[[nodiscard]] std::optional<Shown> sim_shown(const setup::GameClips& clips, const kovo_sim::World& world,
                                             std::size_t player);

// ---- Applying it ---------------------------------------------------------------------------------
// The fade length apply gives a fade the shown blend drives: it never ends by itself.
inline constexpr float kDrivenFade = std::numeric_limits<float>::max();

// Puts a shown clip on a figure's animator (heading: the player's facing, radians). A new clip or
// mirror restarts, not looping and in place; while the blend's progress is below 1 the fade is
// driven from outside (its length is endless, its progress set here, its from pose replaced by the
// blend's); the animator's frame is the shown frame and nothing advances it (speed 0, and the
// fading pose's speed 0).
void apply(kovo_render::animation::Animator& animator, const Shown& shown, float heading);

}  // namespace kovo_game::channel
