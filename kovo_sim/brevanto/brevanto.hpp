// Brevantos, the game's special moves: the staged scene of up to seven actor roles and the ball
// that replaces normal play for a few seconds when a team cashes its full meter.
//
//   Config       the plans taken from the disc's staged scripts, the court region map that picks a
//                plan by where the trigger stands, the match's body scales and the hand tracks.
//   SequencePlan one staged scene: actor tracks, scalar curves, ball cues, finish tracks, controls.
//   Sequence     one running scene inside a world, with a NativeClock per role that plays the
//                role's disc animation the way the console's own animation player does, down to
//                its single-precision arithmetic.
//   Variety      per court region, the variant slots already played this match.
//
// Frames are simulation ticks (1/60 s); positions are court feet (x along the court, y up, z
// across); facings are radians; phases are animation frame numbers. Team 0 plays a plan mirrored
// (x and facing negated).
//
// Encodings (all little-endian, floats as their bit patterns, a count is a u32 before its items):
//   "BVC" 9  the configuration, written only: its bytes are what the disc-data fingerprint hashes.
//   "BVQ" 4  a running sequence (world snapshots).
//   "BVV" 1  the variant memory (world snapshots), exactly 17 bytes.
// Decoders return the one-line texts below and never a partial value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace kovo_sim::body::player {
struct Player;
}

namespace kovo_sim::brevanto {

using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;

using Point = std::array<float, 3>;  // (x, y, z)

inline constexpr std::size_t kRoleCount = 7;
inline constexpr std::size_t kRegionCount = 13;
inline constexpr std::size_t kVariantSlots = 4;
inline constexpr std::size_t kRegionRows = 206;
inline constexpr std::size_t kRegionColumns = 320;

// --- Console arithmetic -----------------------------------------------------------------------
// The console's float unit truncates and aligns where ours rounds. tz(v): v (exact, in double
// precision) converted to single precision toward zero; infinities and NaN pass unchanged.
// A console sum first clears the lowest d - 1 bits of the operand with the smaller exponent (d the
// difference of the two exponent fields; from d = 25 on that operand becomes a zero of its sign),
// then adds with tz.
[[nodiscard]] float tz(double v) noexcept;
[[nodiscard]] float console_sum(float a, float b) noexcept;
[[nodiscard]] float console_difference(float a, float b) noexcept;

// --- Plans ------------------------------------------------------------------------------------

// Result of NativePlayback::phase_at.
struct PlaybackPhase {
  float phase = 0.0f;
  float shown = 0.0f;
  bool cycle = false;
  bool waiting = false;  // a playback that is neither first in its slot nor held, before tick 6
  bool operator==(const PlaybackPhase&) const = default;
};

// The parameters with which the console's animation player plays an actor track's clip.
struct NativePlayback {
  std::optional<float> loop_distance;
  std::optional<float> linked_loop_distance;  // of the animation's linked (mirrored) neighbour
  std::array<std::uint8_t, 16> record{};      // the staged script's actor entry, byte 9 always 0
  std::uint16_t frames = 0;                   // the clip's frame count, 2..2048
  std::uint16_t speed = 0;                    // frames per tick x 256
  std::uint16_t end_fraction = 0;             // last playable frame in 256ths of `frames`; > 255 none
  bool first_in_slot = false;                 // no earlier track of the plan has this role

  [[nodiscard]] bool cycle() const noexcept { return record[6] != 0; }
  [[nodiscard]] bool held() const noexcept { return record[7] != 0; }
  [[nodiscard]] std::uint8_t start_fraction() const noexcept { return record[10]; }

  // Frames advanced per tick: 1 / r with r = 256 / speed; a playback that neither cycles nor is
  // first in its slot is compressed to finish 6 ticks sooner: r = tz(tz(r x n) - 6) / n, n = frames - 1.
  [[nodiscard]] float step() const noexcept;
  // The phase after `elapsed` ticks (0..10000, fractions interpolated) of a track of `ticks` ticks.
  [[nodiscard]] PlaybackPhase phase_at(std::uint32_t ticks, float elapsed) const;
  bool operator==(const NativePlayback&) const = default;
};

struct ActorTrack {
  std::uint32_t start = 0;  // first frame
  std::uint32_t ticks = 0;  // how many ticks its native playback runs
  std::uint16_t role = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float facing = 0.0f;
  std::uint16_t animation = 0;  // staged animation number
  float phase = 0.0f;           // start phase
  float rate = 0.0f;            // phase advance per frame
  bool keep_position = false;
  bool keep_facing = false;
  std::optional<NativePlayback> native;
  bool operator==(const ActorTrack&) const = default;
};

// A scalar curve that overrides one channel of one role.
struct Curve {
  std::uint8_t actor = 0;          // role
  std::uint8_t channel = 0;        // 0 x, 1 y, 2 z, 3 facing
  std::uint8_t interpolation = 0;  // 0 step, 1 linear, 2 cubic
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  float from = 0.0f, to = 0.0f, tangent_in = 0.0f, tangent_out = 0.0f;
  bool operator==(const Curve&) const = default;
};

// What the ball does from a frame on. The 36 payload bytes are the staged script's own:
//   0 u16 kind (0 flight, 1 held, 2 shot, 3 drop: the source sinks to the floor; 4, 5 carried)
//   2 i16 source role, 4 i16 target role (-1 none), 12 u32 shot kind,
//   16 u32 target mode (0 the target role's hand, 1 the hoop, 2 a fixed point),
//   20, 24, 28 f32 the fixed point's x, height and z, 33 reserved (0); the rest is carried unread.
struct BallCue {
  std::uint32_t start = 0;
  std::uint32_t duration = 0;
  std::array<std::uint8_t, 36> payload{};

  [[nodiscard]] std::uint16_t kind() const noexcept;
  [[nodiscard]] std::int16_t source() const noexcept;
  [[nodiscard]] std::int16_t target() const noexcept;
  [[nodiscard]] std::uint32_t shot_kind() const noexcept;
  [[nodiscard]] std::uint32_t target_mode() const noexcept;
  [[nodiscard]] Point point() const noexcept;  // (x, height, z)
  bool operator==(const BallCue&) const = default;
};

struct Hold {
  std::uint32_t frame = 0;
  std::uint32_t ticks = 0;  // 1..600
  std::uint8_t code = 0;    // 0..9
  std::uint8_t flag = 0;    // 0 or 1
  bool operator==(const Hold&) const = default;
};

// The replay window announced when the plan ends.
struct Rerun {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint8_t speed = 100;  // 25..150
  std::uint8_t camera = 0;   // 0..9
  bool operator==(const Rerun&) const = default;
};

// While start + offset <= t <= start + offset + duration the role shows the finish animation at a
// phase interpolated from `from` to `to`.
struct FinishSpan {
  std::uint32_t offset = 0;
  std::uint32_t duration = 0;
  float from = 0.0f, to = 0.0f;
  bool operator==(const FinishSpan&) const = default;
};

struct FinishTrack {
  std::uint8_t role = 0;
  std::uint32_t start = 0;
  std::uint16_t animation = 0;
  std::uint32_t flags = 0;               // bits 7 and 15: a finish at the rim
  std::optional<std::uint8_t> move_row;  // a row of the compiled move table
  std::vector<FinishSpan> spans;
  bool operator==(const FinishTrack&) const = default;
};

// One role's pose at a time.
struct Pose {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float facing = 0.0f;
  float phase = 0.0f;
  std::uint16_t animation = 0;
  bool operator==(const Pose&) const = default;
};
using Poses = std::array<std::optional<Pose>, kRoleCount>;
using ClipPose = Pose;

// The phase the presentation shows for a role.
struct DisplayPhase {
  float phase = 0.0f;
  float shown = 0.0f;
  bool cycle = false;
  bool blending = false;  // a native hand-over from one track to the next is running
  bool operator==(const DisplayPhase&) const = default;
};

// The ball for presentation (SequencePlan::ball_at).
struct BallAt {
  static constexpr std::uint8_t kFlight = 0;    // from source toward target
  static constexpr std::uint8_t kReleased = 1;  // toward the hoop
  static constexpr std::uint8_t kPlaced = 2;    // toward the cue's fixed point
  static constexpr std::uint8_t kHeld = 3;      // in role `source`'s hands; value = the role
  std::uint8_t state = kHeld;
  float value = 0.0f;  // progress 0..1 of a flight, or the holding role
  std::int16_t source = 0;
  std::int16_t target = 0;
  std::uint8_t mode = 0;
  bool operator==(const BallAt&) const = default;
};

struct Sequence;

struct SequencePlan {
  std::uint32_t id = 0;       // the disc staged script, 0..69
  std::uint32_t binding = 0;  // 0..2, see bind
  std::uint32_t frames = 0;   // 1..10000
  std::vector<ActorTrack> actors;
  std::vector<Curve> curves;
  std::vector<BallCue> ball_cues;
  std::optional<std::uint32_t> end_frame;
  std::optional<Hold> hold;
  std::optional<Rerun> rerun;
  std::vector<FinishTrack> finishers;

  // end_frame + 1 when that lies below `frames`, else `frames`.
  [[nodiscard]] std::uint32_t length() const noexcept;

  // Poses at time t (frames). `animated` clear gives every present role its track's start phase;
  // `console` marks roles with native playback for the console's curve arithmetic.
  [[nodiscard]] Poses authored_pose_with_position_policy(bool animated, bool console, float t) const;
  // The authored pose with console arithmetic, with drop cues (kind 3) sinking their source role.
  [[nodiscard]] Poses pose_with_animation(bool animated, float t) const;
  [[nodiscard]] Poses pose_at(float t) const { return pose_with_animation(true, t); }
  // Each role's (x, z) at frame 0.
  [[nodiscard]] std::array<std::optional<std::array<float, 2>>, kRoleCount> initial_positions() const;

  // Writes the poses of the sequence's pose frame into the bound players that are not finishing
  // (position, height above the floor, facing; speed 0). Nothing once the frame reaches `frames`.
  struct Applied {
    std::span<const BallCue> cues;
    std::uint32_t frame = 0;
  };
  Applied apply(const Sequence& sequence, std::span<body::player::Player> players) const;

  [[nodiscard]] std::optional<DisplayPhase> display_phase_at(std::size_t role, float t) const;
  [[nodiscard]] std::optional<DisplayPhase> runtime_display_phase(const Sequence& sequence,
                                                                  std::size_t role) const;
  [[nodiscard]] BallAt ball_at(std::uint32_t frame) const;

  bool operator==(const SequencePlan&) const = default;
};

// --- Running sequences ------------------------------------------------------------------------

// Plays one role's disc animation the way the console's own animation player does.
struct NativeClock {
  float phase = 0.0f;                 // the phase the role shows
  float shown = 0.0f;                 // the phase last shown while active
  float rate = 1.0f;                  // frames per tick
  float next_rate = 1.0f;             // the rate of the incoming track
  float final_phase = -1.0f;          // held when the clock runs out; -1 none
  float next_phase = 0.0f;            // start phase of the incoming track
  std::int32_t duration_counter = 0;  // ticks counted against the track's limit, -1..10001
  std::uint32_t manager_tick = 0;     // sequence frame of the last update, at most 10000
  std::array<float, 3> position{};
  std::array<float, 3> last_position{};
  std::uint16_t incoming_track = 0;  // below 1024
  std::uint16_t current_track = 0;   // below 1024
  std::uint8_t blend = 0;            // 0..6: the hand-over from current to incoming track
  std::uint8_t delay = 0;            // 0..7: ticks before a delayed playback takes its phase
  bool active = false;

  // One tick with the track it plays; a track without native playback is a broken invariant.
  void actor_update(const ActorTrack& track);
  [[nodiscard]] bool valid() const noexcept;
  bool operator==(const NativeClock&) const = default;
};

// Turns a looping clip's stride (its loop distance) into a clock rate, so that the clip keeps pace
// with the distance the authored position moved this tick.
struct NativeMotion {
  std::array<float, 3> position{};
  std::array<float, 3> last_position{};
  float height = 0.0f;
  float scale = 1.0f;
  std::uint32_t frame = 0;
  bool disabled = false;

  [[nodiscard]] std::optional<float> step(float distance) const noexcept;
};

// One running (or waiting) staged special move.
struct Sequence {
  std::array<std::optional<std::size_t>, 7> actors{};  // role -> bound player; role 6 never bound
  std::array<std::optional<NativeClock>, 7> clocks{};
  std::uint32_t script = 0;  // the running plan's id, 0..69
  std::size_t shooter = 0;   // who cashed the meter
  std::size_t team = 0;      // team 0 plays the plan mirrored (x and facing negated)
  std::uint32_t frame = 0;
  std::uint32_t freeze = 0;  // ticks already waited at the hold frame
  bool resume = false;
  std::uint8_t level = 2;
  std::uint8_t finishing = 0;  // bit r: role r's player left the plan for a finish move

  // Per role, makes, keeps or drops the native clock for the role's current track and advances it.
  void update_native_clocks(const SequencePlan& plan, std::span<const float> scales);
  // Advances every clock by one tick with its incoming track (after a hold).
  void resume_native_actors(const SequencePlan& plan);
  // The latest frame a clock was updated at, or `frame` without clocks.
  [[nodiscard]] std::uint32_t pose_frame() const noexcept;

  // "BVQ" 4: 55 bytes of header and bindings, then per role a presence byte and a 63-byte clock.
  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  [[nodiscard]] static Result<Sequence> decode(std::span<const std::uint8_t> bytes);
  bool operator==(const Sequence&) const = default;
};

// Per region, a 4-bit mask of the variant slots already played (values 0..15).
struct Variety {
  std::array<std::uint8_t, 13> masks{};

  // "BVV" 1 and the 13 masks, region 0 first.
  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  [[nodiscard]] static Result<Variety> decode(std::span<const std::uint8_t> bytes);
  bool operator==(const Variety&) const = default;
};

// Binds roles to players: binding 0 the trigger's team in index order to roles 0..2 and the other
// team to 3..5; binding 1 the trigger to role 0 and to each placed role the nearest unbound player
// of the right team; binding 2 the trigger to role 0 and everyone else in index order. Role 6 is
// never bound; a trigger out of range binds nothing. Call it qualified (`brevanto::bind`): with
// standard-library arguments an unqualified call also finds std::bind.
[[nodiscard]] std::array<std::optional<std::size_t>, kRoleCount> bind(
    std::span<const body::player::Player> players, std::size_t trigger, std::uint32_t binding,
    const std::array<std::optional<std::array<float, 2>>, kRoleCount>& initial);

// --- The configuration ------------------------------------------------------------------------

struct RegionRun {
  std::uint16_t length = 1;  // at least 1
  std::uint8_t region = 0;   // 0..12; 0 starts nothing
  bool operator==(const RegionRun&) const = default;
};

// Court rows (206, from z = 26.5 down) of runs covering columns (320, from x = 42 down).
struct RegionMap {
  std::vector<std::vector<RegionRun>> rows;
  // Run-length encodes rows of one region byte per column; a run ends where the byte changes or
  // its length would pass 65535.
  [[nodiscard]] static RegionMap from_rows(std::span<const std::vector<std::uint8_t>> rows);
  bool operator==(const RegionMap&) const = default;
};

// Where the ball sits in a staged actor's hands, per frame of one staged animation, and how that
// point moves for a wider body.
struct HandTrack {
  std::uint16_t animation = 0;       // below 1144
  std::vector<Point> points;         // 1..2048
  std::vector<Point> width_offsets;  // empty or one per point
  bool operator==(const HandTrack&) const = default;
};

using VariantTable = std::array<std::array<std::optional<std::uint32_t>, kVariantSlots>, kRegionCount>;

struct Config {
  std::vector<SequencePlan> plans;  // at most 16, ids unique and 0..69
  VariantTable variants{};          // per region, four optional plan ids
  RegionMap regions;                // 0 or 206 rows
  std::vector<float> scales;        // per match player, at most 6
  std::vector<float> width_ratios;  // per match player; empty or as long as `scales`
  std::vector<HandTrack> hands;     // at most 256

  // The first plan with this id.
  [[nodiscard]] const SequencePlan* plan(std::uint32_t id) const noexcept;

  // Picks a plan by the court region under the trigger and the variants not yet played there,
  // marks the slot in `variety` and starts it. Only level 2 is staged. `draw` is one draw of the
  // world's generator; the caller passes a scratch copy of its variety and keeps it on commit.
  [[nodiscard]] std::optional<Sequence> start(std::span<const body::player::Player> players,
                                              std::size_t trigger, std::uint8_t level, Variety& variety,
                                              std::uint32_t draw) const;

  // The pose a staged actor shows at plan time `time`: the authored one, with the native clock's
  // track and phase while a clock plays the role outside a finish span.
  [[nodiscard]] std::optional<ClipPose> clip_pose(const SequencePlan& plan, const Sequence& sequence,
                                                  std::size_t actor, float time) const;
  // Where the staged actor holds the ball at plan time `time`.
  [[nodiscard]] std::optional<Point> hand_position(const SequencePlan& plan, const Sequence& sequence,
                                                   std::size_t actor, float time) const;

  // The first broken limit, as its fixed text.
  [[nodiscard]] Result<void> validate() const;
  // "BVC" 9; the canonical form hashed into the disc-data fingerprint.
  [[nodiscard]] std::vector<std::uint8_t> encode_payload() const;
  [[nodiscard]] std::vector<std::uint8_t> canonical() const { return encode_payload(); }

  bool operator==(const Config&) const = default;
};

// --- The reader the decoders share ------------------------------------------------------------
class Input {
 public:
  explicit Input(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}
  // The next n bytes ("staged metadata offset overflow", "truncated staged metadata").
  [[nodiscard]] Result<std::span<const std::uint8_t>> take(std::size_t n);
  [[nodiscard]] Result<std::uint8_t> u8();
  [[nodiscard]] Result<std::uint16_t> u16();
  [[nodiscard]] Result<std::uint32_t> u32();
  [[nodiscard]] Result<float> f32();
  // "trailing staged metadata" unless every byte was read.
  [[nodiscard]] Result<void> done() const;
  [[nodiscard]] std::size_t position() const noexcept { return position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// A clock as "BVQ" stores it (63 bytes).
[[nodiscard]] Result<NativeClock> decode_clock(Input& in);

}  // namespace kovo_sim::brevanto
