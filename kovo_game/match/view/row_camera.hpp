// The row camera: the console game's normal match camera. It rides along the sideline at a fixed
// height, pans with play, raises or lowers itself and narrows or widens its lens so that the player
// in focus, his head room and the hoop he attacks stay inside fixed zones of the 640 x 480 picture.
//
//   CameraSourceState::update   smooths the focus sample of each tick (cuts, bounces, standing still)
//   NativeCameraState::head     the row's height and lens for this tick, the shake, a possession change
//   NativeCameraState::zones    where a point falls on the picture, as zone bits
//   NativeCameraState::frame    one tick of panning, tilting, riding and the height modes
//   NativeCameraState::start    the first placement, stepped until the camera is at rest
//
// Sums and products marked in the console's code go through the float unit (console_math.hpp);
// everything else is ordinary single precision. Zone widths are whole pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "kovo_game/match/view/console_math.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_game::view {

// What a camera frames: play as it goes (the holder, else the ball), a player, or a fixed point.
struct DefaultFocus {
  bool operator==(const DefaultFocus&) const = default;
};
using Focus = std::variant<DefaultFocus, std::size_t, Vec3>;
[[nodiscard]] inline bool is_default(const Focus& f) { return std::holds_alternative<DefaultFocus>(f); }

// The angle up toward d (positive looks up): the console's arctangent of the rise over the run,
// +-pi/2 straight up or down, 0 for no direction.
[[nodiscard]] float elevation(const Vec3& d);
// Into -pi..pi by whole turns; an angle that is no number or infinite stays as it is.
[[nodiscard]] float wrap_angle(float a);

// One row of the camera distance table. The eye's x stays within +-x_limit; the x target leads the
// play by `lead` in the attack direction; the eye's z target is z_scale x focus z / 26.5 plus z_base,
// z_mode1, z_mode2 or -30 by the height mode; lead_zone and top_zone are the hoop's lead-side and top
// zones; low, high and min_lens bound row 0's dynamic height and lens.
struct RowWords {
  float x_limit, lead, height, z_scale, z_base, z_mode1, z_mode2, lens;
  std::int32_t lead_zone, top_zone;
  float low, high, min_lens;
};
// Rows 0, 1, 2, 3 and 5 (the options never give 4; it reads as row 0).
[[nodiscard]] const RowWords& row_words(std::uint32_t row);

// Zone widths in pixels from each edge of the picture, each with the soft band inside it.
struct ScreenZones {
  std::int32_t left, left_soft, right, right_soft, top, top_soft, bottom, bottom_soft;
};

// The zone bits of a point seen at `base` (its own projection) with `top` its top's screen y.
[[nodiscard]] std::uint32_t zone_bits(const Framing& base, float top, const ScreenZones& zones);

// Zone bits of a point.
namespace zone {
inline constexpr std::uint32_t kInsideX = 0x01, kInsideY = 0x02, kTopSoft = 0x04, kBottomSoft = 0x08;
inline constexpr std::uint32_t kLeftSoft = 0x10, kRightSoft = 0x20, kTopHard = 0x40, kBottomHard = 0x80;
inline constexpr std::uint32_t kLeftHard = 0x100, kRightHard = 0x200, kAbove = 0x400, kBelow = 0x800;
inline constexpr std::uint32_t kLeftOut = 0x1000, kRightOut = 0x2000, kUnprojectable = 0x4000;
}  // namespace zone

// What one tick of the row camera reads, built from the world by the camera manager.
struct FrameInput {
  bool ball_focus = false;        // the default focus, and it is the ball
  Vec3 ball{};                    // the ball (with ball_focus)
  Vec3 focus{};                   // the smoothed focus
  Vec3 motion{};                  // the smoothed focus motion per tick
  Vec3 hoop{};                    // the attacked hoop (36.75 x direction, 12, 0)
  float head_height = 0.0f;       // head room above a player in focus; 0 for a ball or a point
  std::int32_t side = -1;         // the side in possession; -1 during the opening toss
  float direction = 0.0f;         // the attack direction, +1, -1 or 0
  std::uint32_t ball_kind = 1;    // 3 held, 5 in flight, 4 the ball's state 2, 1 otherwise
  float release_distance = 0.0f;  // the ball's distance from the hoop at its last change of hands
  bool toss = false;              // the opening toss is on
  bool track = false;             // live play outside the toss: possession changes count
  bool brevanto_shot = false;     // a shot in flight at a special-move level
  bool scoring_holder = false;    // the holder dunks or lays up
  bool state2_leap = false;       // the ball's state 2 names a leaping player
  bool far_shot = false;          // a shot from more than 42 ft
  bool team_watch = false;        // a computer team-mate of a person holds, or the side leaps
};

// The focus sample of one tick.
struct CameraSourceSample {
  std::uint64_t has_actor = 0;  // 1 for a player (or the opening toss's marker)
  std::uint64_t actor = 0;      // the player; all ones while the opening toss waits
  Vec3 position{};              // court x, height above the floor, court z
  Vec3 motion{};                // per tick
  float floor = 0.0f;           // the world's floor height
  bool is_ball = false;
  bool airborne = false;
  bool special = false;
  std::uint8_t ball_code = 0;  // 5 the ball in flight, 4 its state 2, else 0

  // The focus as the world shows it now. The default focus follows the holder, else the ball,
  // and watches centre court during the opening toss (an actor of all ones while it waits); a
  // player past the list gives an empty sample.
  [[nodiscard]] static CameraSourceSample for_focus(const kovo_sim::World& world, const Focus& focus);
};

// The sample's actor as the caller keeps it from an earlier sample.
struct SourceKey {
  std::uint64_t has_actor = 0;
  std::uint64_t actor = 0;
  bool operator==(const SourceKey&) const = default;
};

// The smoothed focus.
struct CameraSourceState {
  bool valid = false;
  Vec3 last{};
  Vec3 output{};
  Vec3 motion{};
  float last_vertical = 0.0f;  // the ball's vertical speed at the last sample
  bool is_ball = false;
  bool bounce_watch = true;  // set for the row camera's source, clear for the positioned camera's
  bool bounced = false;

  // Takes this tick's sample (`reset` starts afresh) against `previous`, which it then replaces,
  // and returns the output's z.
  float update(const CameraSourceSample& sample, bool reset, SourceKey& previous);

  bool operator==(const CameraSourceState&) const = default;
};

struct NativeCameraState {
  float vx = 0.0f;
  float vz = 0.0f;
  float v_pitch = 0.0f;
  float v_yaw = 0.0f;
  std::uint32_t row = 0;  // 0, 1, 2, 3 or 5
  float pitch = 0.0f;
  float yaw = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float lens = 0.0f;
  RowShake shake;
  std::int32_t height_dir = 0;   // -1, 0 or +1 while a height change is on
  float push = 0.0f;             // the focus's sideways drift on the picture while framed
  float yaw_offset = 0.0f;       // extra yaw that frames the hoop
  std::uint32_t last_id = 0;     // the possession side the last tracking `head` saw
  float height_offset = 0.0f;    // row 0
  float lens_offset = 0.0f;      // row 0
  float far_weight = 0.0f;       // the lateral step's weight in height mode 3
  std::uint8_t height_mode = 0;  // 0 normal, 1 low, 2 high, 3 far
  bool initialised = false;
  bool framed = false;   // at rest on the current play
  bool settled = false;  // the last tick's settle test passed

  // The row's height and lens for this tick (row 0 with its dynamic offsets), less the shake; with
  // `track_id`, a new possession side `id` clears framed and push.
  void head(std::uint32_t id, bool track_id);
  // The zone bits of `point` (raised by `lift` for the top value) against `zones`.
  [[nodiscard]] std::uint32_t zones(const Vec3& point, const ScreenZones& zones, float lift) const;
  // One tick; with `classify_only` it stops once the pan and tilt codes are known. Returns the two
  // codes (pan: 1 and 2 turn the yaw, 16 drops the yaw tracking; tilt: 4 raises the view, 8 lowers
  // it, 32 drops the pitch tracking), before any vertical correction.
  struct Codes {
    std::uint32_t pan = 0;
    std::uint32_t tilt = 0;
    bool operator==(const Codes&) const = default;
  };
  Codes frame(const FrameInput& in, bool classify_only);
  // The first placement before the focus, then head and frame until settled (at most 501 passes);
  // returns the passes taken.
  std::uint32_t start(const FrameInput& in);

  // Where `point` falls on the picture with the current pose.
  [[nodiscard]] Framing view_of(const Vec3& point) const;

  bool operator==(const NativeCameraState&) const = default;
};

}  // namespace kovo_game::view
