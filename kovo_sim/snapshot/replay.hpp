// The instant replays: a ring of the last 300 ticks' tags, the playback machine that moves a
// fractional position through it at an easing speed, the director that picks the moments worth
// replaying, the double replay after a staged special move and the re-run of a staged scene.
// Everything here is match state: every netplay peer steps it once per tick after the world step
// and hashes its encoding beside the world snapshot.
//
// Encoding (Replays::encode; fixed width, little-endian, no gaps):
//   size   content
//   4      ring length N (at most 300)
//   11 N   slots, oldest first: u64 tick, focus index byte, moment bits (1 shot, 2 leap, 4 take-off),
//          staged flag
//   1      objects: 0 none, 1 then u8 count C, C x (court x, court z, facing, height) and the ball's
//          x, y, z, all f32
//   1      state, one-hot: 1 Recording, 2 Playing, 4 Holding
//   1      pending: 0 none, 1 Stop, 2 Start, 4 Hold
//   12     f32 speed, target, ramp start
//   8      u32 ramp length, ramp step
//   8      f32 remaining, position
//   1(+4)  shown flag, then f32 position
//   4      u32 reason
//   1(+8)  delay flag, then u32 ticks, u32 rewind
//   1      armed
//   12     u32 requested length, post countdown, guard countdown
//   1      offer index byte
//   1      mode
//   4      flags: recorded, started, ended, slowed
//   1      director kind: 255 none, else 0..2
//   1      director focus index byte
//   40     u64 ticks: shot release, slam, take-off, pass, leap pass
//   1(+8)  brevanto flag, then u64 tick
//   1      director team
//   1+4H   count H, H f32 heights
//   1      previous-shot flag
//   1(+4)  task: 0 Idle, 1 Waiting then u32 ticks left, 2 first replay, 3 second replay
//   1      task done flag
//   1(+20) staged replay: 0 none, 1 then u32 script, mirrored, u8 camera, u8 speed, f32 previous
//          clock, u32 frame, f32 clock, finished flag
// An index byte is 255 for none, else the value (254 and above written as 254). The fixed part is
// 109 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "kovo_sim/events/event.hpp"

namespace kovo_sim {
class World;
namespace snapshot {
class Writer;
}
}  // namespace kovo_sim

namespace kovo_sim::replay {

using kovo_base::Result;

inline constexpr std::size_t kRingSlots = 300;
// Speeds of a playback: a requested or scheduled replay, the brevanto replays' first pass and the
// slow motion at a replay's key moment.
inline constexpr float kScoreSpeed = 0.90625f;
inline constexpr float kRequestSpeed = 0.8125f;
inline constexpr float kSlowSpeed = 0.53125f;
// Press bits of a person's newly pressed buttons.
inline constexpr std::uint16_t kSkipBit = 0x0002;
inline constexpr std::uint16_t kRequestBit = 0x0004;

// One recorded tick.
struct Slot {
  std::optional<std::size_t> focus;  // the director's focus player when recorded
  bool shot = false;                 // the director's shot-release tick is this tick
  bool leap = false;                 // its leap-pass tick is this tick
  bool takeoff = false;              // its take-off tick is this tick
  std::uint64_t tick = 0;
  bool staged = false;  // a staged special move was running
  bool operator==(const Slot&) const = default;
};

// Where the players and the ball stood at the last recorded tick, to put them back after a
// playback.
struct ObjectPose {
  float x = 0.0f;  // court x
  float z = 0.0f;  // court z
  float facing = 0.0f;
  float height = 0.0f;
  bool operator==(const ObjectPose&) const = default;
};
struct Objects {
  std::vector<ObjectPose> players;  // at most 255
  std::array<float, 3> ball{};
  bool operator==(const Objects&) const = default;
};

// The last 300 slots, oldest first, kept as a ring so that recording a tick moves nothing.
class Ring {
 public:
  [[nodiscard]] std::size_t size() const noexcept { return slots_.size(); }
  [[nodiscard]] bool empty() const noexcept { return slots_.empty(); }
  // i below size(): 0 is the oldest.
  [[nodiscard]] const Slot& operator[](std::size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
  // Appends; when full the oldest slot goes.
  void push(const Slot& s);
  // The slots as two runs, oldest first.
  [[nodiscard]] std::pair<std::span<const Slot>, std::span<const Slot>> runs() const noexcept;
  // The slots' encodings (kSlotBytes each, as Replays::encode writes them) as two runs, oldest
  // first.
  [[nodiscard]] std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> encoded_runs()
      const noexcept;
  // The highest focus index a slot holds; none when no slot holds one.
  [[nodiscard]] std::optional<std::size_t> highest_focus() const noexcept { return top_; }
  bool operator==(const Ring& o) const;

  static constexpr std::size_t kSlotBytes = 11;

 private:
  // Counts a slot's focus in the highest and its number.
  void count_focus(const std::optional<std::size_t>& focus) noexcept;
  // Walks the slots for the highest focus and how many hold it.
  void find_top() noexcept;

  std::vector<Slot> slots_;
  // Each slot's encoding at the same place: the ring is most of the replays' encoding, which is
  // hashed every tick, and is written in two copies from here.
  std::vector<std::uint8_t> encoded_;
  std::size_t head_ = 0;  // the oldest slot once the ring is full
  // The highest focus among the slots (none ranks lowest) and the number of slots holding it,
  // kept as slots come and go: the match's check after every tick reads it instead of walking
  // the 300 slots, and the ring is walked again only when the last slot holding it leaves.
  std::optional<std::size_t> top_;
  std::size_t top_count_ = 0;
};

enum class State : std::uint8_t { Recording, Playing, Holding };
enum class Command : std::uint8_t { Stop, Start, Hold };

// A scheduled start: ticks to wait (at most 1024), then frames to rewind (at most 4096).
struct Delay {
  std::uint32_t ticks = 0;
  std::uint32_t rewind = 0;
  bool operator==(const Delay&) const = default;
};

struct Director;

// What a playback shows this tick: two neighbouring slots and how far between them.
struct Shown {
  Slot slot;
  Slot next;
  float fraction = 0.0f;
};

struct Manager {
  Ring ring;
  std::optional<Objects> objects;
  State state = State::Recording;
  std::optional<Command> pending;
  float speed = 1.0f;  // frames of the ring per tick, 0..4
  float target = 1.0f;
  float ramp_from = 1.0f;
  std::uint32_t ramp_len = 0;  // at most 1024
  std::uint32_t ramp_step = 0;
  float remaining = 0.0f;  // frames left to play
  float position = 0.0f;   // a fractional index into the ring
  std::optional<float> shown;
  std::uint32_t reason = 0;  // 1 combo, 2 score or request, 3 alley-oop, 5 brevanto task, 7 staged rerun
  std::optional<Delay> delay;
  bool armed = false;                // an offered replay: presses may request or skip it
  std::uint32_t length = 0;          // frames a request rewinds, at most 300
  std::uint32_t post = 0;            // ticks still recorded while Holding, at most 54
  std::uint32_t guard = 0;           // ticks before the offer is made again, at most 60
  std::optional<std::size_t> offer;  // the team offered the replay
  std::uint8_t mode = 0;             // 0 every rolled score, 1 by chance, 2 on request
  // Set during one update only.
  bool recorded = false;
  bool started = false;
  bool ended = false;
  bool slowed = false;
  bool operator==(const Manager&) const = default;

  // One tick of the playback machine. `capture` is asked for the objects when a tick is recorded.
  void update(const Slot& tags, const std::function<Objects()>& capture, const Director& director, bool quiet,
              bool task_active);
  // Appends a slot (dropping the oldest of a full ring, the positions shifted with it).
  void record(const Slot& slot, Objects objects);
  // The slow-down check at the current position.
  void show(const Director& director, bool quiet, bool task_active);
  // Arms a playback of `frames` frames: position, remaining, pending Start, shown cleared.
  void arm(std::uint32_t frames);
  // During Playing with slots: the slot at the position, the next one and the fraction between.
  [[nodiscard]] std::optional<Shown> shown_slots() const;
  // The ring as two runs, oldest first.
  [[nodiscard]] std::pair<std::span<const Slot>, std::span<const Slot>> slots() const noexcept {
    return ring.runs();
  }

 private:
  void play(const Director& director, bool quiet, bool task_active);
  void hold(const Slot& tags, const std::function<Objects()>& capture);
  [[nodiscard]] std::size_t index_at(float pos) const noexcept;
};

struct Director {
  std::optional<std::size_t> focus;       // the player the replay follows
  std::optional<std::uint64_t> brevanto;  // tick of the last Brevanto event
  std::vector<float> heights;             // each player's height at the previous observation
  std::uint64_t shot_tick = 0;
  std::uint64_t slam_tick = 0;
  std::uint64_t takeoff_tick = 0;
  std::uint64_t pass_tick = 0;
  std::uint64_t leap_tick = 0;
  std::uint8_t team = 0;             // the last scoring team
  std::optional<std::uint8_t> kind;  // 0 shot release, 1 take-off, 2 leap pass
  bool was_shot = false;
  bool operator==(const Director&) const = default;

  // Reads a stepped tick's events and schedules replays on the manager.
  void observe(const World& w, const std::vector<Event>& events, Manager& m, bool quiet, bool task_active,
               bool suppress);

 private:
  void scored(const World& w, const std::vector<Event>& events, std::size_t at, Manager& m, bool quiet,
              bool task_active, bool suppress);
};

// The double replay after a staged special move.
struct BrevantoTask {
  enum class Phase : std::uint8_t { Idle, Waiting, First, Second };
  Phase phase = Phase::Idle;
  std::uint32_t wait = 0;  // ticks left while Waiting, at most 60
  bool done = false;       // set for the update that returns to Idle
  bool operator==(const BrevantoTask&) const = default;

  void update(const World& w, const std::vector<Event>& events, bool stepped, Manager& m, bool quiet);
};

// The re-run of a staged special move's scene as a replay.
struct StagedReplay {
  enum class Phase : std::uint8_t { Running, Finished };
  std::uint64_t script = 0;  // below 256
  float previous_clock = 0.0f;
  std::uint32_t frame = 0;
  float clock = 0.0f;        // frames
  std::uint8_t camera = 0;   // below 10
  std::uint8_t speed = 100;  // percent, 25..150
  bool mirrored = false;
  Phase phase = Phase::Running;
  bool operator==(const StagedReplay&) const = default;
};

// One person's presses of the tick: the side (0 or 1; other values are nobody's), the buttons
// newly pressed and whether the caller counts the press as the opposing side's.
struct Press {
  std::uint64_t side = 0;
  std::uint16_t pressed = 0;
  bool rival = false;
  bool operator==(const Press&) const = default;
};

// One tick of the replays after the world step. `events` is the tick's event list as the world
// made it; the formation snap at the end of a replay replaces it. `stepped` says whether the
// world was stepped this tick.
void update(Manager& m, Director& d, BrevantoTask& task, std::optional<StagedReplay>& staged, World& w,
            std::vector<Event>& events, bool stepped, std::span<const Press> presses, std::uint8_t mode,
            bool suppress);

struct Replays {
  Manager manager;
  Director director;
  std::optional<StagedReplay> staged;
  BrevantoTask task;
  bool operator==(const Replays&) const = default;

  void update(World& w, std::vector<Event>& events, bool stepped, std::span<const Press> presses,
              std::uint8_t mode, bool suppress) {
    replay::update(manager, director, task, staged, w, events, stepped, presses, mode, suppress);
  }

  // The byte form (the layout at the top of this file). Never fails.
  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  // The same bytes written into `room` from `at` on; the end of what was written. The room's bytes
  // past it are left as they were and its size only grows (a kept buffer neither allocates nor
  // clears once it has grown).
  [[nodiscard]] std::size_t put_encoding(std::vector<std::uint8_t>& room, std::size_t at) const;
  // Reads exactly the given bytes; the first fault's text ("replays: ...").
  [[nodiscard]] static Result<Replays> decode(std::span<const std::uint8_t> bytes);
  // Every player index held is below `players`, else "replays: player {} of {}".
  [[nodiscard]] Result<void> validate(std::size_t players) const;

 private:
  void write(snapshot::Writer& o) const;
};

// The cursor the replays reader takes its fields with; each read fails "replays: truncated" when
// too few bytes are left.
class In {
 public:
  explicit In(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}
  [[nodiscard]] std::size_t position() const noexcept { return pos_; }
  [[nodiscard]] std::size_t left() const noexcept { return bytes_.size() - pos_; }

  Result<std::uint8_t> u8();
  Result<std::uint32_t> u32();
  Result<std::uint64_t> u64();
  // 0 or 1, else "replays: bad flag".
  Result<bool> boolean();
  // 255 none, any other byte its value.
  Result<std::optional<std::size_t>> index();
  // Magnitude at most 1000000 (NaN fails), else "replays: bad number".
  Result<float> f();
  // Finite, else "replays: bad number".
  Result<float> finite();

 private:
  Result<std::span<const std::uint8_t>> take(std::size_t n);
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace kovo_sim::replay
