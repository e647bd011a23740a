/*
 * Flattens a branching script into a list of operations, then replays that list against a Clock
 * one tick at a time. Compilation settles the conditional branches from the variant, so the
 * channel only ever moves forward through the list. Each step counts hold_ down; when it runs out,
 * the running segment advances, and if that segment has ended or none is running, operations are
 * fetched until one takes up time or the program ends. Timed operations other than Step live in
 * segment_, which pose reads together with the clip and frame.
 */
#include "kovo_assets/motion/playback.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>

#include "base/num.hpp"

namespace kovo_assets::playback {

namespace {

constexpr std::uint8_t kAbsoluteMove = 0xEE;
constexpr std::uint8_t kAtOnce = 0xEF;
constexpr std::uint8_t kUntilFlight = 0xFD;
constexpr std::uint8_t kUntilLanding = 0xFE;
constexpr std::uint8_t kLeftHandModifier = 0xF8;
constexpr std::uint32_t kEndingMarker = 1;
constexpr float kSlowestSpeed = 0.001f;

// The at-once mark overrides any count. Counts outside 1 to 127 that are not one of the two
// special values, such as 0 or 0x80, also mean at once.
std::uint8_t timing_of(std::uint8_t count, bool at_once) {
  if (at_once) return 3;
  if (count >= 1 && count <= 127) return 0;
  if (count == kUntilFlight) return 1;
  if (count == kUntilLanding) return 2;
  return 3;
}

// An 0xEE after the opcode shifts the other operands by one byte. For example, 8D EE 0A 05 moves
// to frame 10 in 5 ticks, while 8D FE 05 moves back 2 frames in 5 ticks. A relative offset of -18
// cannot be written, because its byte is 0xEE.
Result<Move> compile_move(const scripts::Executable& exe, std::uint32_t a) {
  KOVO_TRY(std::uint8_t form, exe.byte(a + 1));
  const bool absolute = form == kAbsoluteMove;
  const std::uint32_t value_at = absolute ? a + 2 : a + 1;
  KOVO_TRY(std::uint8_t value, exe.byte(value_at));
  KOVO_TRY(std::uint8_t count, exe.byte(value_at + 1));
  // An unmapped trailer is simply not the at-once mark.
  const auto trailer = exe.byte(value_at + 2);
  Move m;
  m.relative = absolute ? 0 : 1;
  m.value = static_cast<std::int8_t>(value);
  m.count = count;
  m.timing = timing_of(count, trailer && *trailer == kAtOnce);
  return m;
}

Result<float> float_operand(const scripts::Executable& exe, std::uint32_t a) {
  KOVO_TRY(std::uint32_t bits, exe.word(a + 1));
  return std::bit_cast<float>(bits);
}

bool branch_taken_84(std::uint8_t variant, std::uint32_t marker) {
  return (variant == 2 && marker == 28) || (variant == 3 && (marker == 47 || marker == 48));
}

bool falls_through_85(std::uint8_t variant, std::uint32_t marker) {
  return (variant == 1 && marker == 20) || (variant == 2 && marker == 28);
}

std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Result<Program> compile(bytes::Bytes executable, std::uint32_t start, std::uint8_t variant) {
  KOVO_TRY(scripts::Executable exe, scripts::Executable::make(executable, "playback programs"));
  Program program;
  program.address = start;
  std::set<std::uint32_t> visited;
  std::uint32_t processed = 0;
  std::uint32_t a = start;
  while (visited.insert(a).second) {
    ++processed;
    // An unmapped address ends the path quietly, whereas a decoding error at a mapped one fails
    // the whole compile.
    if (!exe.byte(a)) break;
    KOVO_TRY(scripts::Instruction ins, scripts::decode(exe, {}, a));
    const std::uint8_t op = ins.opcode;
    const std::uint32_t marker = ins.marker.value_or(0);
    std::optional<std::uint32_t> next;  // set when the opcode itself picks the next address

    if (op >= 0x01 && op <= 0x7F) {
      program.ops.emplace_back(Step{op});
    } else if (op == 0x81) {
      program.ops.emplace_back(End{});
      return program;
    } else if (op == 0x82 || op == 0x87 || op == 0x9A) {
      next = ins.targets.front();
    } else if (op == 0x83) {
      // The marker is stored before the End it may cause, so the channel still reports it in the
      // step that finishes the program.
      program.ops.emplace_back(Marker{marker});
      if (marker == kEndingMarker) {
        program.ops.emplace_back(End{});
        return program;
      }
    } else if (op == 0x84) {
      next = branch_taken_84(variant, marker) ? ins.targets.front() : ins.next;
    } else if (op == 0x85) {
      next = falls_through_85(variant, marker) ? ins.next : ins.targets.front();
    } else if (op == 0x8C) {
      KOVO_TRY(float speed, float_operand(exe, a));
      program.ops.emplace_back(PlayToEnd{speed});
    } else if (op == 0xAB) {
      KOVO_TRY(float speed, float_operand(exe, a));
      program.ops.emplace_back(Loop{speed});
    } else if (op == 0x8D) {
      KOVO_TRY(Move m, compile_move(exe, a));
      program.ops.emplace_back(m);
    } else if (op == 0x8E && ins.blend) {
      const scripts::Blend& b = *ins.blend;
      // A fade byte of 0x80 or above is negative when signed and becomes 0, an immediate switch:
      // 0xFF is stored as 0, 0x7F stays 127.
      const bool positive = static_cast<std::int8_t>(b.fade) > 0;
      program.ops.emplace_back(Blend{b.modifiers, b.clips, b.frame, positive ? b.fade : std::uint8_t{0}});
    }

    // Opcodes that chose no address continue in sequence, including those that emitted no
    // operation; one that cannot fall through ends the path.
    if (!next) {
      if (!ins.falls_through) break;
      next = ins.next;
    }
    // Checked after the operation is stored, so the last instruction allowed still contributes its
    // operation.
    if (processed >= kMaxCompiledInstructions) break;
    a = *next;
  }
  program.ops.emplace_back(End{});
  return program;
}

// ---------------------------------------------------------------------------------------------
// The channel
// ---------------------------------------------------------------------------------------------

void Channel::set_frame(float frame) {
  // Both forms of the frame must change together: Step and running segments add to frame_, while
  // PlayToEnd, Loop and Move start from frame_number_.
  frame_ = frame;
  frame_number_ = kovo_base::sat_cast<std::int32_t>(frame);
}

std::optional<std::int32_t> Channel::last_frame(const Clock& clock) const {
  if (!clip_) return std::nullopt;
  const std::optional<std::uint32_t> n = clock.frames(*clip_);
  if (!n) return std::nullopt;
  // Subtracting in 64 bits keeps a count of 0 from wrapping; it yields frame 0, and 31 frames
  // yield 30.
  return clamp_i32(std::max<std::int64_t>(std::int64_t{*n} - 1, 0));
}

void Channel::step(const Clock& clock) {
  ++tick_;  // unsigned: wraps
  markers_.clear();
  if (done_) return;
  // hold_ starts at 1, so the first step fetches at once. A Step of 3 ticks sets it to 3: the next
  // two steps return early and the third fetches, giving three ticks on that frame.
  --hold_;
  if (hold_ > 0) return;
  if (segment_ && advance_segment(clock)) return;
  fetch(clock);
}

bool Channel::advance_segment(const Clock& clock) {
  Segment& s = *segment_;
  // A loop never reports an end, so operations after it are not reached.
  if (s.kind == Kind::Loop) {
    float frame = frame_ + s.step;
    if (clip_) {
      const std::optional<std::uint32_t> n = clock.frames(*clip_);
      if (n && *n > 0 && frame >= static_cast<float>(*n)) frame -= static_cast<float>(*n);
    }
    set_frame(frame);
    hold_ = 1;
    return true;
  }
  // The counter was already 1 on the tick that started the segment. With length 4, the ticks show
  // counters 1 to 4, and the fifth step ends the segment and fetches within the same tick.
  ++s.counter;
  if (s.counter > s.length) {
    if (s.kind == Kind::Fade) clip_ = s.new_clip;
    frame_ = static_cast<float>(s.target);
    frame_number_ = s.target;
    // s refers into segment_, so the new clip and target must be copied out before this reset.
    segment_.reset();
    hold_ = 0;
    return false;
  }
  // The last tick takes the target itself, so rounding in the added steps cannot leave the frame
  // slightly off. A fade leaves the frame alone until it ends.
  if (s.kind != Kind::Fade) set_frame(s.counter == s.length ? static_cast<float>(s.target) : frame_ + s.step);
  hold_ = 1;
  return true;
}

void Channel::fetch(const Clock& clock) {
  const std::vector<Op>& ops = program_->ops;
  // Markers, fades of 0 and a PlayToEnd with nothing left to play take no time, so several
  // operations can run in one tick.
  while (next_op_ < ops.size()) {
    const Op& op = ops[next_op_++];
    if (std::holds_alternative<End>(op)) break;
    if (const auto* m = std::get_if<Marker>(&op)) {
      markers_.push_back(m->value);
    } else if (const auto* s = std::get_if<Step>(&op)) {
      set_frame(frame_ + 1.0f);
      hold_ = s->ticks;
      return;
    } else if (const auto* b = std::get_if<Blend>(&op)) {
      blend(*b, clock);
      if (segment_) return;
    } else if (const auto* p = std::get_if<PlayToEnd>(&op)) {
      if (play_to_end(*p, clock)) return;
    } else if (const auto* l = std::get_if<Loop>(&op)) {
      loop(*l, clock);
      return;
    } else if (const auto* mv = std::get_if<Move>(&op)) {
      move(*mv, clock);
      return;
    }
  }
  done_ = true;
}

void Channel::blend(const Blend& op, const Clock& clock) {
  const scripts::ClipTarget* chosen = nullptr;
  if (clock.left_hand()) {
    // The first clip is the default, and the modifier at index j selects clip j + 1. With
    // modifiers {0xF8} and clips {12, 40}, the left hand gets 40 and the right hand 12.
    const auto f8 = std::find(op.modifiers.begin(), op.modifiers.end(), kLeftHandModifier);
    const auto j = static_cast<std::size_t>(f8 - op.modifiers.begin());
    if (f8 != op.modifiers.end() && j + 1 < op.clips.size()) chosen = &op.clips[j + 1];
  }
  if (!chosen && !op.clips.empty()) chosen = &op.clips.front();
  std::optional<std::uint32_t> new_clip = clip_;
  if (chosen && chosen->index != scripts::kKeepAnimation) new_clip = chosen->index;

  Segment s;
  s.kind = Kind::Fade;
  s.new_clip = new_clip;
  s.old_clip = clip_;
  s.old_frame = frame_;
  s.length = op.fade;
  s.counter = 1;
  s.step = 1.0f / static_cast<float>(std::max<std::int32_t>(op.fade, 1));
  s.target = std::max(op.frame, 0);
  // A fade leaves clip_ on the old animation until it completes; without one the switch happens
  // here, and the empty segment_ tells fetch to go on.
  if (op.fade != 0) {
    segment_ = s;
    hold_ = 1;
    return;
  }
  clip_ = new_clip;
  frame_ = static_cast<float>(s.target);
  frame_number_ = s.target;
  segment_.reset();
  hold_ = 0;
}

bool Channel::play_to_end(const PlayToEnd& op, const Clock& clock) {
  const std::int32_t last = last_frame(clock).value_or(frame_number_);
  const std::int32_t cur = std::max(frame_number_, 0);
  Segment s;
  s.kind = Kind::PlayToEnd;
  s.target = std::max(last, cur);
  // Speed is ticks per frame: from frame 0 to last frame 10 at speed 2 takes 20 ticks of half a
  // frame each. An unknown frame count, or a position at or past the end, gives length 0 and no
  // backward motion.
  const float ticks = std::ceil(static_cast<float>(std::int64_t{last} - cur) * op.speed);
  s.length = std::max(kovo_base::sat_cast<std::int32_t>(ticks), 0);
  s.step = 1.0f / kovo_base::max_number(op.speed, kSlowestSpeed);
  s.counter = 1;
  frame_ = static_cast<float>(cur);
  if (s.length > 0) {
    segment_ = s;
    set_frame(s.length == 1 ? static_cast<float>(s.target) : static_cast<float>(cur) + s.step);
    hold_ = 1;
    return true;
  }
  frame_ = static_cast<float>(s.target);
  frame_number_ = s.target;
  segment_.reset();
  hold_ = 0;
  return false;
}

void Channel::loop(const Loop& op, const Clock& clock) {
  Segment s;
  s.kind = Kind::Loop;
  // These placeholders are not used, since a loop advances without looking at its counter, length
  // or target.
  s.length = -1;
  s.counter = -1;
  s.target = -1;
  s.step = 1.0f / kovo_base::max_number(op.speed, kSlowestSpeed);
  float frame = static_cast<float>(std::max(frame_number_, 0)) + s.step;
  if (clip_) {
    const std::optional<std::uint32_t> n = clock.frames(*clip_);
    // With 10 frames and a step of 0.5, frame 9.5 is followed by 10, which wraps to 0.
    if (n && *n > 0 && frame >= static_cast<float>(*n)) frame -= static_cast<float>(*n);
  }
  segment_ = s;
  set_frame(frame);
  hold_ = 1;
}

void Channel::move(const Move& op, const Clock& clock) {
  const std::optional<std::int32_t> last = last_frame(clock);
  const std::int32_t cur = std::max(frame_number_, 0);
  std::int32_t target = op.relative != 0 ? clamp_i32(std::int64_t{cur} + op.value) : op.value;
  if (last) target = std::min(target, *last);
  const std::int64_t distance = std::int64_t{target} - cur;

  // The console took `t - tick` on unsigned values, so once the channel's tick had passed the
  // flight or landing tick the duration wrapped to billions of ticks and the move never arrived.
  // We take it signed: a late timing-1 move keeps its distance rule and a late timing-2 move
  // lasts the one tick every other fallback gives it.
  std::int64_t duration = 1;
  switch (op.timing) {
    case 0:
      duration = op.count;
      break;
    case 1:
      // From frame 0 to 30 at tick 5 with flight at tick 20, the move takes max(10, 15) = 15
      // ticks, 2 frames each. With no flight tick it also takes 30 / 2 = 15.
      if (const auto t = clock.flight())
        duration = std::max(distance / 3, std::int64_t{*t} - std::int64_t{tick_});
      else
        duration = distance / 2;
      break;
    case 2:
      if (const auto t = clock.landing()) duration = std::int64_t{*t} - std::int64_t{tick_};
      break;
    default:
      break;
  }

  Segment s;
  s.kind = Kind::Move;
  // At least one tick keeps the division below defined when the duration is zero or negative, as
  // it is for backward moves without a flight tick.
  s.length = clamp_i32(std::max<std::int64_t>(duration, 1));
  s.step = static_cast<float>(distance) / static_cast<float>(s.length);
  s.target = target;
  s.counter = 1;
  segment_ = s;
  set_frame(duration >= 2 ? static_cast<float>(cur) + s.step : static_cast<float>(target));
  hold_ = 1;
}

ChannelPose Channel::pose() const {
  ChannelPose p;
  // During a fade clip_ still holds the old animation, so the new one comes from the segment and
  // stays on its target frame. The weight of a 4-tick fade runs 0.25, 0.5, 0.75, 1.
  if (segment_ && segment_->kind == Kind::Fade) {
    p.clip = segment_->new_clip;
    p.fade_from = FadeFrom{segment_->old_clip, segment_->old_frame};
    p.weight = static_cast<float>(segment_->counter) / static_cast<float>(std::max(segment_->length, 1));
    p.frame = static_cast<float>(segment_->target);
  } else {
    p.clip = clip_;
    p.frame = frame_;
  }
  p.done = done_;
  p.markers = markers_;
  return p;
}

ChannelPose pose_at(const Program& program, std::int32_t tick, const Clock& clock) {
  Channel channel(program);
  // Computed in 64 bits so that adding one to the largest tick cannot overflow. A negative tick
  // gives the pose of tick 0, and the cost grows with the tick.
  const std::int64_t steps = std::int64_t{std::max(tick, 0)} + 1;
  for (std::int64_t i = 0; i < steps; ++i) channel.step(clock);
  return channel.pose();
}

}  // namespace kovo_assets::playback
