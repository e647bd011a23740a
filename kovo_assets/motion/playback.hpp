// Playback programs: a move script compiled once into the straight line of playback operations it
// takes, and the channel that replays such a program tick by tick, the way the console's animation
// channel plays the script (which animation, which frame, when to cross-fade, how long to hold).
//
// compile() follows the script from its start through the executable's bytecode:
//
//   opcode        operation
//   0x01..0x7F    Step: show the next frame for that many ticks
//   0x81          End
//   0x82 0x87 0x9A  jump to the (first) branch target
//   0x83          Marker; marker 1 also ends the program
//   0x84 0x85     conditional branches, taken or not by the variant (see compile)
//   0x8C          PlayToEnd, f32 ticks per frame
//   0x8D          Move to a frame: [EE] <value i8> <count> [EF]
//   0x8E          Blend: cross-fade to a new animation
//   0xAB          Loop, f32 ticks per frame
//
// The path is cut at the first address reached twice, at an unmapped address and after 600
// instructions; each cut ends the program with End.
//
// pose_at() replays a program from tick 0 every call; nothing is cached between calls. The
// channel learns about the world only through a Clock, which the match implements.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "kovo_assets/anim_scripts/bytecode.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::playback {

inline constexpr std::uint32_t kMaxCompiledInstructions = 600;

// ---------------------------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------------------------

struct Move {
  std::uint32_t relative = 0;  // 1: value is an offset from the current frame; 0: a frame
  std::int32_t value = 0;
  std::uint8_t timing = 0;  // 0 count ticks, 1 until the flight tick, 2 until landing, 3 at once
  std::uint8_t count = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
struct PlayToEnd {
  float speed = 0;  // ticks per animation frame
  friend bool operator==(const PlayToEnd&, const PlayToEnd&) = default;
};
struct Loop {
  float speed = 0;  // ticks per animation frame
  friend bool operator==(const Loop&, const Loop&) = default;
};
struct Marker {
  std::uint32_t value = 0;
  friend bool operator==(const Marker&, const Marker&) = default;
};
struct Step {
  std::uint8_t ticks = 0;  // 1 to 127
  friend bool operator==(const Step&, const Step&) = default;
};
struct End {
  friend bool operator==(const End&, const End&) = default;
};
struct Blend {
  std::vector<std::uint8_t> modifiers;
  std::vector<scripts::ClipTarget> clips;
  std::int32_t frame = 0;
  std::uint8_t fade = 0;  // ticks; a stored fade that is not positive as a signed byte is 0
  friend bool operator==(const Blend&, const Blend&) = default;
};

using Op = std::variant<Move, PlayToEnd, Loop, Marker, Step, End, Blend>;

struct Program {
  std::vector<Op> ops;  // in execution order; the last is End
  std::uint32_t address = 0;
  friend bool operator==(const Program&, const Program&) = default;
};

// Compiles the script at `address`. The variant (0 to 3) decides the two conditional branches:
//   0x84 branches under variant 2 with marker 28 and variant 3 with marker 47 or 48, else falls
//   through; 0x85 falls through under variant 1 with marker 20 and variant 2 with marker 28, else
//   branches.
// Fails only with the decoder's errors and unmapped operand reads of 0x8C, 0xAB and 0x8D.
[[nodiscard]] Result<Program> compile(bytes::Bytes executable, std::uint32_t address, std::uint8_t variant);

// ---------------------------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------------------------

// What the channel asks of the world; every answer may be none, and the channel then falls back.
class Clock {
 public:
  virtual ~Clock() = default;
  // The frame count of the animation with that index.
  [[nodiscard]] virtual std::optional<std::uint32_t> frames(std::uint32_t clip) const = 0;
  // The current move's flight tick, on the channel's tick counter (moves of timing 1).
  [[nodiscard]] virtual std::optional<std::uint32_t> flight() const = 0;
  // The move is done with the left hand (blends then take their 0xF8 alternative).
  [[nodiscard]] virtual bool left_hand() const = 0;
  // The current move's landing tick, on the channel's tick counter (moves of timing 2).
  [[nodiscard]] virtual std::optional<std::uint32_t> landing() const = 0;
};

struct FadeFrom {
  std::optional<std::uint32_t> clip;
  float frame = 0;
  friend bool operator==(const FadeFrom&, const FadeFrom&) = default;
};

struct ChannelPose {
  std::optional<std::uint32_t> clip;
  std::optional<FadeFrom> fade_from;  // set while a cross-fade runs
  float weight = 0;                   // the cross-fade's progress; 0 without fade_from
  float frame = 0;
  bool done = false;
  std::vector<std::uint32_t> markers;  // fetched in the last step
  friend bool operator==(const ChannelPose&, const ChannelPose&) = default;
};

// The playing state of one program. Borrows the program, which must outlive the channel.
class Channel {
 public:
  explicit Channel(const Program& program) : program_(&program) {}

  // Advances by one tick.
  void step(const Clock& clock);
  [[nodiscard]] ChannelPose pose() const;

 private:
  enum class Kind { Fade, Move, PlayToEnd, Loop };
  struct Segment {
    Kind kind = Kind::Fade;
    std::optional<std::uint32_t> new_clip;  // fades
    std::optional<std::uint32_t> old_clip;  // fades
    float old_frame = 0;                    // fades
    std::int32_t length = 0;                // steps
    // Wider than the length so that it can pass a length of INT32_MAX by one.
    std::int64_t counter = 0;
    float step = 0;  // frames per step
    std::int32_t target = 0;
  };

  void fetch(const Clock& clock);
  void set_frame(float frame);
  // Steps taken by a running segment; false when it ended and ops are to be fetched.
  bool advance_segment(const Clock& clock);
  void blend(const Blend& op, const Clock& clock);
  bool play_to_end(const PlayToEnd& op, const Clock& clock);
  void loop(const Loop& op, const Clock& clock);
  void move(const Move& op, const Clock& clock);
  [[nodiscard]] std::optional<std::int32_t> last_frame(const Clock& clock) const;

  std::vector<std::uint32_t> markers_;
  std::optional<std::uint32_t> clip_;
  std::optional<Segment> segment_;
  const Program* program_;
  std::size_t next_op_ = 0;
  std::int32_t hold_ = 1;
  float frame_ = 0;
  std::int32_t frame_number_ = -1;
  std::uint32_t tick_ = 0xFFFFFFFF;  // the first step is tick 0
  bool done_ = false;
};

// The channel's state after max(tick, 0) + 1 steps from a fresh start.
[[nodiscard]] ChannelPose pose_at(const Program& program, std::int32_t tick, const Clock& clock);

}  // namespace kovo_assets::playback
