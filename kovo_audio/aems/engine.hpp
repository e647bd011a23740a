// The sound-script engine: fires numbered events of an event map into loaded programs, creating
// script instances and writing node values, and advances every running instance in steps of
// 10 ms of script time. Voice nodes start, change and stop voices through `Mixer`.
//
// Rules:
// - Single-threaded: every call runs on the thread that owns the engine. Its only output is the
//   Mixer it is handed; it never fails and reports nothing. Event numbers, target and action
//   indices outside their tables are skipped, addresses that name no node do nothing, a full
//   module refuses new instances silently.
// - A (program id, module id, node id) address names the first loaded slot with that program id,
//   its first module with that id and that module's first node with that id, or nothing.
// - Arguments and steers reach only the instances their fire's token created, for nodes of
//   modules owned by the event; triggers and parameters for modules owned by other events reach
//   all of their instances.
// - Send nodes queue events for later fires; at most 4096 wait at once, further ones are dropped
//   (dropped_sends() counts them, for one warning by the owner).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kovo_audio/aems/event_map.hpp"
#include "kovo_audio/aems/program.hpp"

namespace kovo_audio::aems {

// The six voice parameters: pitch (4.12 fixed point, 4096 = the sound's own rate), volume
// (32767 = full), pan, two values the mixer carries without using, and a second volume factor.
using VoiceParams = std::array<std::uint16_t, 6>;

struct Started {
  bool started = false;
  std::uint32_t voice = 0;
};

struct VoiceStatus {
  std::uint32_t elapsed_ms = 0;
  std::uint32_t remaining_ms = 0;
};

// The engine's output side, implemented by the game over its effects mixer.
// Sound word: a bank sound is (sound number) << 16 with bit 0 clear; a stream is
// (offset in the .AST file) << 32 | (looped) << 8 | 1.
class Mixer {
 public:
  virtual ~Mixer() = default;
  virtual Started start(std::size_t slot, std::uint64_t sound, const VoiceParams& params) = 0;
  virtual void update(std::uint32_t voice, const VoiceParams& params) = 0;
  virtual void stop(std::uint32_t voice) = 0;
  // None once the voice has ended.
  virtual std::optional<VoiceStatus> status(std::uint32_t voice) = 0;
};

// The random generator of the random-choice nodes: five words and a counter, summed with the
// carries the console compared for (b < s3 and so on), which differ from true carries when a
// carry meets an all-ones sum.
struct Random {
  std::array<std::uint32_t, 5> s{};
  std::uint32_t n = 0;

  explicit Random(std::uint32_t seed) : s{seed, 0x2545F491, 0x9E3779B9, 0x6A09E667, 0xBB67AE85} {}
  std::uint32_t draw();
};

// The run-time state of one node in one instance.
struct Cell {
  std::vector<std::int32_t> inputs;
  std::vector<std::int32_t> state;
  std::array<std::int32_t, 8> out{};
  // Voice nodes.
  bool playing = false;
  std::uint32_t voice = 0;
  std::int32_t last_gate = 0;
  VoiceParams last_params{};
  std::uint16_t sound = 0;
  // Envelopes.
  std::int32_t prev = 0;
  // Ramps.
  std::int64_t step = 0;
  std::int64_t acc = 0;

  [[nodiscard]] std::int32_t in(std::size_t i) const { return i < inputs.size() ? inputs[i] : 0; }
};

struct Instance {
  std::vector<Cell> cells;
  std::uint32_t token = 0;
};

struct Slot {
  Program program;
  // Per module of the program, its running instances in creation order.
  std::vector<std::vector<Instance>> instances;
  // Lookups by id, first occurrence kept: (module id, module index) and per module (node id,
  // node position), each sorted by id.
  std::vector<std::pair<std::uint16_t, std::size_t>> module_ids;
  std::vector<std::vector<std::pair<std::uint32_t, std::size_t>>> node_ids;
};

inline constexpr std::size_t kMaxQueuedSends = 4096;

class Engine {
 public:
  // Takes the event map; one global per global list of the map, all 0.
  Engine(EventMap map, std::uint32_t seed);

  // Stores the program in the first empty slot, else a new one at the end; gives its index.
  std::size_t load(Program program);

  // Fires args[0] with the arguments args[1...]: triggers its start targets (creating instances
  // of the modules it owns), runs its parameter lists, applies every global and fires queued
  // sends. Gives whether any node was triggered or any value written, and the fire's token;
  // an empty list or an unknown event does nothing and gives false.
  std::pair<bool, std::uint32_t> fire(std::span<const std::int32_t> args, Mixer& mixer);
  // Changes the instances the fire with `token` created, without creating any: its parameter
  // lists, then the steer targets of the flag. Neither globals nor sends; callers run_sends().
  void steer(std::uint32_t token, std::span<const std::int32_t> args, bool flag);
  void set_global(std::size_t index, std::int32_t value);
  // Fires queued sends.
  void run_sends(Mixer& mixer);
  // Advances every instance by one 10 ms step, ends the instances that finished (stopping
  // their voices), then runs the sends.
  void tick(Mixer& mixer);

  [[nodiscard]] const EventMap& map() const { return map_; }
  [[nodiscard]] const std::vector<std::optional<Slot>>& slots() const { return slots_; }
  [[nodiscard]] const std::vector<std::int32_t>& globals() const { return globals_; }
  [[nodiscard]] const std::deque<std::vector<std::int32_t>>& sends() const { return sends_; }
  [[nodiscard]] std::uint64_t dropped_sends() const { return dropped_sends_; }
  [[nodiscard]] Random& random() { return rng_; }

 private:
  struct Address {
    Slot* slot = nullptr;
    std::size_t module = 0;
    std::size_t node = 0;
  };
  std::optional<Address> resolve(std::uint16_t program, std::uint16_t module, std::uint32_t node);
  bool trigger(std::int32_t event, std::span<const std::uint32_t> targets, std::uint32_t token, bool create);
  bool params(std::int32_t event, std::span<const std::uint32_t> actions, std::int32_t value,
              std::uint32_t token);
  void apply_global(std::size_t g);
  bool fire_one(std::span<const std::int32_t> args, std::uint32_t& token);
  void drain();

  EventMap map_;
  std::vector<std::optional<Slot>> slots_;
  std::vector<std::int32_t> globals_;
  std::deque<std::vector<std::int32_t>> sends_;
  Random rng_;
  std::uint32_t next_token_ = 0;
  std::uint64_t dropped_sends_ = 0;
};

}  // namespace kovo_audio::aems
