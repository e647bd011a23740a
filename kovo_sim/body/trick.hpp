// The step-program runner behind every scripted body motion of a match (tricks, reactions, stands,
// catches, counters, held moves, leaps, swipes), and the trick pieces built on it.
//
// A program is a list of at most 255 `Step`s; a `Run` executes it one tick at a time: it decides
// which animation record the body shows and at which frame, blends from one record into another,
// sweeps frames, waits, loops, branches and reports what the world code acts on (`RunStep`).
// Stepping is a pure function of the run, the program, the body's height and the callback's
// answers; a tick allocates nothing.
//
// Step kinds (fields a u8, b u16, c i32 with halves c_lo and c_hi or read as f32 bits, d f32,
// e0..e7 u16; h is max(int_frame, 0) as a float; "ends" ends the tick):
//
//   kind  effect
//   0     marks |= c                          1   marks2 |= c; bit10 |= c & 0x400
//   2     blend to record (c_hi when left, else c_lo; 0xFFFF keeps the record) at frame b_lo
//         over a ticks; a = 0 switches at once and goes on, otherwise ends
//   3     as 2, choosing c_hi by `side` (b & 0x100) or `handed`
//   4     cue4, event                         5 6 7  cue5 / cue6 / cue7 := (a, b_lo)
//   8     sweep to frame a over max(b_lo, 1) ticks
//   9     sweep to frame a over max(b, 1) ticks at 1 / max(c as f32, 0.001) frames per tick
//   10    synced; sweep to a until the landing tick (land_at, else landing)
//   11    sweep to a over max(flight, 1) ticks
//   12    jump := (c, b, d), event, landing by the airtime of d
//   13    a = 0, 5, 7, 16, 27, 53 set flag0 .. flag53; a = 18 is an event; else nothing
//   14    nothing                             15  done, ends
//   16, 17, 20..26  event                     18, 19  event, landing by the airtime of d
//   27    u = next + a: showing record c_lo jumps to u; otherwise run to u and skip b_lo after it
//   28    u = next + a: hang true runs to u and skips b_lo after it; otherwise jumps to u (asking
//         the hang question while it is unanswered)
//   29    loop the frame over 0..max(a, 1) at 1 / max(c as f32, 0.001) frames per tick, forever
//   30    pc := a                             31  pc := b_lo when callback() mod max(a, 1) is 0
//   32    pc := a when not left               33  pc := a when the record shown (else the one
//                                                 before) is non-zero and one of b, c_lo, c_hi,
//                                                 d's two bit halves or e0..e6
//   34    pc := a when asked
//
// Events are copied into the first of eight slots (kind 255 marks an empty slot); a ninth is
// dropped while the kind's other effects still happen.
//
// A program loops within one tick only by a fault of its own: more than 1024 steps executed in one
// tick is a broken invariant (a Panic naming the pc), which the server turns into the end of that
// match. Branch offsets of kinds 27 and 28 past 255 end the program.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/pose.hpp"
#include "kovo_sim/core/rng.hpp"

namespace kovo_sim::body::steps {
class StepTables;
}  // namespace kovo_sim::body::steps

namespace kovo_sim::body::trick {

// --- Records ----------------------------------------------------------------------------------

inline constexpr std::size_t kMaxProgramSteps = 255;
inline constexpr std::uint32_t kMaxStepsPerTick = 1024;
inline constexpr std::uint8_t kEmptyEvent = 255;

// One instruction.
struct Step {
  std::uint8_t kind = 0;
  std::uint8_t a = 0;
  std::uint16_t b = 0;
  std::int32_t c = 0;
  float d = 0.0f;
  std::array<std::uint16_t, 8> e{};

  [[nodiscard]] std::uint8_t b_lo() const noexcept { return static_cast<std::uint8_t>(b); }
  [[nodiscard]] std::uint16_t c_lo() const noexcept { return static_cast<std::uint16_t>(c); }
  [[nodiscard]] std::uint16_t c_hi() const noexcept {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(c) >> 16);
  }
  [[nodiscard]] float c_float() const noexcept { return std::bit_cast<float>(c); }
  [[nodiscard]] std::uint32_t d_bits() const noexcept { return std::bit_cast<std::uint32_t>(d); }
  // Steps compare by their bits, so a NaN in c or d compares equal to itself.
  bool operator==(const Step& o) const noexcept {
    return kind == o.kind && a == o.a && b == o.b && c == o.c && d_bits() == o.d_bits() && e == o.e;
  }
};

using Program = std::vector<Step>;

// A transition in progress: a cross-fade into another record (blend) or a frame sweep; `frames`
// not 0 loops the frame over 0..frames forever.
struct Span {
  bool blend = false;
  std::uint16_t length = 0;
  std::uint16_t counter = 0;  // ticks done, from 1
  float rate = 0.0f;          // frames per tick
  std::uint8_t to = 0;        // target frame
  std::optional<std::uint16_t> to_record;
  std::uint8_t frames = 0;
  bool operator==(const Span&) const = default;
};

// What a run shows: a record at a frame, or while it fades the fade's weight with the record and
// frame it fades into.
struct Shown {
  bool blend = false;
  float weight = 0.0f;  // counter / length while fading; 0 otherwise
  std::optional<std::uint16_t> record;
  float frame = 0.0f;
  bool operator==(const Shown&) const = default;
};

// A kind-12 step's (c, b, d): for a flight the speed word, the angle and the vertical speed in
// feet per tick; for a reaction's slide the speed's f32 bits, the angle and the rise.
struct Jump {
  std::int32_t c = 0;
  std::uint16_t b = 0;
  float d = 0.0f;
  bool operator==(const Jump&) const = default;
};

// Eight empty event slots, copied whole into every tick's result.
inline constexpr std::array<Step, 8> kNoEvents = [] {
  std::array<Step, 8> e{};
  for (Step& s : e) s.kind = kEmptyEvent;
  return e;
}();

// One tick's result.
struct RunStep {
  std::optional<Jump> jump;
  std::optional<Shown> start;              // what showed just before this tick's steps ran
  std::array<Step, 8> events = kNoEvents;  // kind 255: empty
  std::uint32_t marks = 0;
  std::uint32_t marks2 = 0;
  bool cue4 = false;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> cue5;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> cue6;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> cue7;
  bool flag53 = false;
  bool flag27 = false;
  bool flag7 = false;
  bool bit10 = false;
  bool flag5 = false;
  bool flag16 = false;
  bool flag0 = false;
  bool synced = false;
  bool hang_asked = false;

  // Back to an empty result, rewriting only the event slots in use (cheaper than a new one).
  void clear() noexcept;
  bool operator==(const RunStep&) const = default;
};

// The question kind 31 asks: a plain function and its context, so that stepping needs no
// allocation. `of` wraps any callable the caller keeps alive for the call.
struct Callback {
  std::uint32_t (*ask)(void*) = nullptr;
  void* context = nullptr;
  [[nodiscard]] std::uint32_t operator()() const { return ask(context); }
  template <class F>
  [[nodiscard]] static Callback of(F& f) {
    return {[](void* c) -> std::uint32_t { return (*static_cast<F*>(c))(); }, &f};
  }
};

// A running program. The defaults are a fresh run.
struct Run {
  std::uint8_t pc = 0;
  std::int8_t count = 1;   // the run waits while it stays above 0 after being decreased
  std::int16_t tick = -1;  // saturates at 32767
  std::optional<std::uint16_t> record;
  float frame = 0.0f;
  std::int16_t int_frame = -1;
  std::optional<Span> span;
  std::int16_t landing = -1;  // tick the body lands after the last jump step
  std::uint8_t flight = 0;
  bool left = false;
  bool handed = false;
  bool side = false;
  bool done = false;
  std::int16_t land_at = -1;  // a landing tick set by the world; -1: `landing` counts
  std::optional<std::pair<std::uint8_t, std::uint8_t>> join;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> outer;
  std::optional<bool> hang;
  bool asked = false;
  std::optional<std::uint16_t> before;
  bool operator==(const Run&) const = default;

  // One tick over `program`. `height` is the body's height above the floor in feet (0 for
  // tables built ahead of play); kind 31 asks `callback`.
  RunStep step_rolling(std::span<const Step> program, float height, const Callback& callback);
  // step_rolling with the callback that always answers 1.
  RunStep step(std::span<const Step> program, float height);
  // The same ticks written into `out`, which is emptied first: for code that steps many ticks
  // (replays, measures) and keeps one result.
  void step_rolling(std::span<const Step> program, float height, const Callback& callback, RunStep& out);
  void step(std::span<const Step> program, float height, RunStep& out);
  [[nodiscard]] Shown shown() const;
};

// Airborne ticks of tricks 21..69 (the self-toss tricks); 0 for every other id.
[[nodiscard]] std::uint8_t flight_ticks(std::uint16_t id) noexcept;

// A trick in play.
struct Play {
  Run run;
  std::array<float, 2> drift{};
  std::int32_t word = 0;  // upper 16 bits: the trick id
  std::uint8_t row = 0;
  std::uint8_t window = 0;
  std::optional<std::uint8_t> faked;
  ClipRef from;
  bool knock = false;   // armed by the trick's steps: his next contact may throw a defender
  bool landed = false;  // he threw `victim`
  std::optional<std::uint8_t> victim;
  bool operator==(const Play&) const = default;

  Play() = default;
  // A fresh run played for the left side or not, its flight from the trick's id; no drift, row,
  // window, fake or clip to fade from.
  Play(std::uint16_t id, bool left, std::int32_t word);
};

// A reaction (stumble, knock-down, celebration) in play.
struct Reacting {
  std::uint8_t script = 0;  // reaction 0..86
  Run run;
  ClipRef from;
  std::array<float, 2> drift{};
  float vy = 0.0f;
  bool up = false;
  std::uint8_t window = 0;
  bool shove = false;  // armed by the reaction's steps: his body may shove whom it meets
  bool operator==(const Reacting&) const = default;

  // The program of reaction `kind`; a kind above 86 is a broken invariant.
  [[nodiscard]] static std::span<const Step> steps(const steps::StepTables& tables, std::uint8_t kind);
};

// --- Lengths ----------------------------------------------------------------------------------
// The tick at which a fresh run with this flight, stepped at height 0, reports done; 4095 when it
// does not within 4096 ticks (a looping program).
[[nodiscard]] std::int16_t measure(std::span<const Step> program, std::uint8_t flight);
// The length of trick `id` (ids above 75 read row 75), computed once with the tables.
[[nodiscard]] std::int16_t length(const steps::StepTables& tables, std::uint16_t id);

// --- Poses ------------------------------------------------------------------------------------
// The world pose a run shows: a blend from `from` (played looping) into the shown record while it
// fades and `from` is present, else the shown record's local pose placed. None without a record or
// for a record the poses do not hold.
[[nodiscard]] std::optional<pose::WorldPose> pose(const pose::Poses& poses, const Shown& shown,
                                                  const ClipRef& from, const pose::Scales& scales,
                                                  const pose::Placement& at);
// How that pose is sampled; none without a record.
[[nodiscard]] std::optional<pose::Recipe> recipe(const Shown& shown, const ClipRef& from);

// --- Contacts and odds ------------------------------------------------------------------------
// Whether a body contact knocks a player (some) and knocks him down (true), from the absolute
// difference of the two contact strengths: one draw, and a second one always for a difference of
// 100 or less, only after a knock above that.
[[nodiscard]] std::optional<bool> knock_odds(rng::Rng& generator, std::int32_t difference);
// The percent chance that a trick is fumbled, from the trick rating 0..99 and the trick's level.
[[nodiscard]] std::uint32_t fumble_chance(std::int32_t rating, std::int32_t level);

// A body capsule: a segment, a radius, and an extension that lengthens it past p1.
struct Capsule {
  pose::Vec3 p0{};
  pose::Vec3 p1{};
  float radius = 0.0f;
  float extension = 0.0f;
};
// Whether two capsules meet (their radii reach across the distance between the segments' nearest
// points; parallel segments are compared by their start points), and that distance.
[[nodiscard]] std::pair<bool, float> capsules_meet(const Capsule& p, const Capsule& q);

// One capsule between two bones of a pose. Bones above 21 read bone 21.
struct BoneCapsule {
  std::uint8_t from = 0;
  std::uint8_t to = 0;
  float radius = 0.0f;
  float extension = 0.0f;
};
// Whether any capsule of `list` over pose `a` meets one of pose `b`'s nine body capsules (trunk,
// thighs, shins, upper arms, forearms), in list order.
[[nodiscard]] bool capsules_touch(std::span<const BoneCapsule> list, const pose::WorldPose& a,
                                  const pose::WorldPose& b);

// The trick buttons' direction: the eighth-turn sector and the quarter turn of the direction from
// q to p against `facing` (1024ths), as the sectors around a hoop count them.
[[nodiscard]] std::pair<std::uint8_t, std::uint8_t> sector_half(std::uint32_t facing, std::array<float, 2> p,
                                                                std::array<float, 2> q) noexcept;

}  // namespace kovo_sim::body::trick
