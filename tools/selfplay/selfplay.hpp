// Self-play: one whole match of the simulation stepped with six seats and no people, hashed loop
// step by loop step, so that two builds (another compiler, another optimisation level) or two
// paths (straight on, or through a snapshot every tick) can be compared by one number.
//
// A loop step is one world tick, or one tick of a replay during which the world rests: as the
// netplay match does, the world is not stepped while a replay plays back or a staged scene is
// re-run, and only world ticks count towards the ticks asked for. After each loop step the
// replays are stepped in mode 0 (every rolled score replayed).
//
// The hash is a 64-bit FNV-1a over, loop step by loop step, the 8 little-endian bytes of
// World::checksum and then the bytes of Replays::encode (left out with the replays off).
//
// With the round trip on, after every loop step the world goes to snapshot bytes, is read back
// and has the disc data installed; the read world must equal the stepped one field by field and
// the run goes on from it, so a field the snapshot loses also changes the hash. The replays go
// through their encoding the same way.
//
// A run stops at the first failure (a broken invariant or any other exception out of the step, a
// round trip that changes something, replays that hold the world still too long) with the tick
// and the reason; a match that ran its course is also checked for having been played: at least
// one Score, one Pass and one Shot, and the ball held by players of both teams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_matchdata/match/match.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/events/event.hpp"
#include "kovo_sim/snapshot/replay.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_selfplay {

using kovo_base::Result;

// The command line: --iso PATH, --ticks N, --seed S, --round-trip, --no-replays; --help (or -h)
// asks for the usage alone.
struct Options {
  std::optional<std::filesystem::path> iso;  // none: the synthetic match disc
  std::uint64_t ticks = 36000;
  std::uint32_t seed = 2002;
  bool round_trip = false;
  bool replays = true;
  bool help = false;
};
// The options, or "usage: ..." after the first word it does not take.
[[nodiscard]] Result<Options> parse(std::span<const std::string_view> args);
inline constexpr std::string_view kUsage =
    "usage: kovo-selfplay [--iso PATH] [--ticks N] [--seed S] [--round-trip] [--no-replays] [--help]";

// Who sits in the six seats.
enum class Seats : std::uint8_t {
  Computer,  // the zero input with the computer bit (0x8000)
  Idle,      // people who press nothing: the zero input
};

// What a run counts for its report and for the played check.
struct Tally {
  std::array<std::uint64_t, kovo_sim::kEventKinds> events{};
  std::optional<std::uint64_t> game_over;  // the world tick whose events hold GameOver
  std::array<bool, 2> held_by_team{};      // the ball was held by a player of team 0, team 1
};

// One match being played.
class Match {
 public:
  struct Settings {
    Seats seats = Seats::Computer;
    bool round_trip = false;
    bool replays = true;
  };

  // `world` has the disc data installed; `disc` outlives the match. `replays` are those held
  // beside the world (fresh ones for a new match).
  Match(kovo_sim::World world, const kovo_matchdata::disc::Disc& disc, Settings settings,
        kovo_sim::replay::Replays replays = {});
  // The plan's world (kovo_matchdata::match::world).
  [[nodiscard]] static Result<Match> start(const kovo_matchdata::disc::Disc& disc,
                                           const kovo_matchdata::match::Plan& plan, Settings settings);

  // One loop step: a world tick, or a replay tick in which the world rests. A failure's text
  // names the reason; the match is not to be stepped again after it.
  [[nodiscard]] Result<void> step();

  [[nodiscard]] const kovo_sim::World& world() const { return world_; }
  [[nodiscard]] const kovo_sim::replay::Replays& replays() const { return replays_; }
  [[nodiscard]] std::uint64_t hash() const { return hash_; }
  // World ticks stepped by this match (a match started from a snapshot counts from there).
  [[nodiscard]] std::uint64_t world_ticks() const { return world_ticks_; }
  [[nodiscard]] const Tally& tally() const { return tally_; }
  // Whether the last loop step stepped the world.
  [[nodiscard]] bool stepped() const { return stepped_; }

 private:
  void record(const std::vector<kovo_sim::Event>& events);
  [[nodiscard]] Result<void> round_trip();
  void fold(std::span<const std::uint8_t> bytes);

  kovo_sim::World world_;
  const kovo_matchdata::disc::Disc* disc_;
  Settings settings_;
  kovo_sim::replay::Replays replays_;
  std::vector<kovo_sim::input::Input> inputs_;
  std::uint64_t hash_;
  std::uint64_t world_ticks_ = 0;
  std::uint64_t resting_ = 0;  // loop steps in a row in which the world rested
  bool stepped_ = false;
  Tally tally_;
};

// The first field in which `back`, a world read back from `w`'s snapshot with the disc data
// installed, differs from `w`; none when they are equal. Each install joins its own gait table and
// staged configuration, so those two are compared by content (the field comparison holds shared
// data equal only by address).
[[nodiscard]] std::optional<std::string> read_back_difference(const kovo_sim::World& w, kovo_sim::World back);

// How a run ended.
struct Outcome {
  std::uint64_t ticks = 0;             // world ticks stepped
  std::optional<std::string> failure;  // "tick {}: {}" for a stop, else the played check's text
  bool played = false;                 // ran its course and passed the played check
};

// Steps until `ticks` world ticks, the match's end or the first failure, then checks that the
// match was played. `each` (when given) is called after every loop step.
[[nodiscard]] Outcome run(Match& match, std::uint64_t ticks,
                          const std::function<void(const Match&)>& each = nullptr);

// The played check on its own: none, or "the match was not played: " and what was missing.
[[nodiscard]] std::optional<std::string> not_played(const Tally& tally);

// The report: "hash 0123456789abcdef", "ticks N", "score A B", "game over at tick T" (or "game
// over none"), then "event <Kind> <count>" for every kind in kind order, one per line.
[[nodiscard]] std::string report(const Match& match, const Outcome& outcome);

// The disc data of the synthetic match disc (testkit's MatchDisc) or of a disc image.
[[nodiscard]] Result<kovo_matchdata::disc::Disc> read_disc(const std::optional<std::filesystem::path>& iso);
// The first two teams of the table that have three players each, as the plan's sides.
[[nodiscard]] Result<kovo_matchdata::match::Plan> first_two_teams(
    const kovo_matchdata::disc::DiscTables& tables, std::uint32_t seed);

// The whole program: prints the report (or, asked for it, the usage) to `out` and a failure to
// `err`; gives the exit status (0 played or the usage, 1 a stop or not played, 2 bad options or
// an unreadable disc).
int main(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

}  // namespace kovo_selfplay
