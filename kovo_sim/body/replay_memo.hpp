// A memo of held-move replays. A replay runs a move's program from a fresh run up to the present
// tick, and the channel, the held ball, the hands and the flight each ask for it, tick after tick
// a frame further: the memo keeps the last runs and carries one on from where it stopped, so a
// query costs the ticks since it was last asked rather than the whole move.
//
// The answers are exactly those of `held::replay` (a test compares them): a replay is a pure
// function of its program, its start and its tick count, and carrying a run on runs the same ticks
// in the same order. A run's landing tick is read only by the landing sweep, so until a run has
// swept to a landing its ticks serve every landing tick alike (the move-step query asks a landing
// tick that moves on with the move). The memo is not part of any world's state: copying it gives
// an empty memo (so copies never share one), and two memos always compare equal.
//
// A memo is not safe to use from two threads at once, even through a const world.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/trick.hpp"

namespace kovo_sim::body::held {

class ReplayMemo {
 public:
  ReplayMemo() = default;
  ReplayMemo(const ReplayMemo&) noexcept {}
  ReplayMemo& operator=(const ReplayMemo&) noexcept {
    clear();
    return *this;
  }
  bool operator==(const ReplayMemo&) const noexcept { return true; }

  // held::replay(steps, ticks, start), or with `flight` the flight-counting replay, for a program
  // of `tables`. The memo keeps the tables its runs came from alive and starts afresh for others.
  [[nodiscard]] std::pair<trick::Run, trick::RunStep> replay(
      const std::shared_ptr<const steps::StepTables>& tables, std::span<const trick::Step> steps,
      std::int32_t ticks, const ReplayStart& start, std::optional<std::int32_t> flight = std::nullopt);
  // The same run without its last tick's result.
  [[nodiscard]] trick::Run run(const std::shared_ptr<const steps::StepTables>& tables,
                               std::span<const trick::Step> steps, std::int32_t ticks,
                               const ReplayStart& start, std::optional<std::int32_t> flight = std::nullopt);
  void clear() noexcept;

  // Runner ticks stepped since the memo was made or cleared (a measure for tests and benchmarks).
  [[nodiscard]] std::uint64_t stepped() const noexcept { return stepped_; }

 private:
  // Everything of a replay's inputs but the tick count and the landing tick.
  struct Key {
    const trick::Step* data = nullptr;
    std::size_t size = 0;
    std::uint64_t bits = 0;  // left, handed, side, hang, flight
    bool operator==(const Key&) const = default;
  };
  struct State {
    std::int32_t ticks = 0;  // ticks run (fewer when the run ended early)
    trick::Run run;
    trick::RunStep last;
  };
  struct Entry {
    Key key;
    std::int16_t land_at = -1;
    // The first tick that read the landing tick; states of no more ticks serve any landing tick.
    std::optional<std::int32_t> read_landing;
    State now;
    std::optional<State> before;  // the state one tick before `now`
    std::uint64_t used = 0;
  };
  static constexpr std::size_t kEntries = 32;  // one bit each in `occupied_`

  // The kept state of the replay, carried on or made as needed; valid until the next call.
  const State& find(const std::shared_ptr<const steps::StepTables>& tables,
                    std::span<const trick::Step> steps, std::int32_t ticks, const ReplayStart& start,
                    std::optional<std::int32_t> flight);
  void advance(Entry& e, std::int32_t n, std::optional<std::int32_t> flight);

  // An entry's room, valid while its bit in `occupied_` is set. Made without touching its bytes:
  // an empty std::optional is zeroed whole when made, 24 KiB for the memo, and every world holds a
  // memo, while worlds are made (each snapshot read makes one) and copied far more often than a
  // memo fills.
  union Room {
    Room() noexcept {}
    Entry entry;
  };
  static_assert(std::is_trivially_destructible_v<Entry>);  // an entry let go needs no call

  std::array<Room, kEntries> entries_;
  std::array<Key, kEntries> keys_{};  // the entries' keys, packed for the search
  std::uint32_t occupied_ = 0;        // bit k: entry k holds a run
  std::size_t last_ = 0;              // the entry asked last
  std::uint64_t clock_ = 0;
  std::uint64_t stepped_ = 0;
  std::shared_ptr<const steps::StepTables> tables_;
};

}  // namespace kovo_sim::body::held
