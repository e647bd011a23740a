// The match intro: one or two of the disc's staged scripts acted out by the match's own players
// before the opening toss. The first is chosen by the court, the second by particular players of
// the away side or else from a generic set; a small generator that remembers what it has shown
// during the run keeps repeated matches varied. Nothing of the world moves while a part plays
// (the fixed step waits for `finished`); the view poses the bound players from the current part.
// The intro's own records, Part and MatchIntro, are data/match_intro.hpp.
//
// Times count frames at 60 a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/data/match_intro.hpp"
#include "kovo_game/menu/stack/input.hpp"

namespace kovo_sim {
class World;
}
namespace kovo_game::setup {
struct MatchSetup;
}
namespace kovo_game::game {
struct Paused;
}

namespace kovo_game::intro {

// Engine resource from the command line: the intro plays only when it is present and on.
struct Enabled {
  bool on = true;
};

// The system clock as the variety's seed reads it; tests hand in their own.
using ClockSource = std::function<std::chrono::system_clock::time_point()>;

// Engine resource for the whole run (a match never resets it): the timelines already drawn and
// the state of a 32-bit linear congruential generator.
struct Variety {
  std::set<std::size_t> used;
  std::uint32_t rng = 1;

  // Seeded from the sub-second nanoseconds of `now` since the Unix epoch, OR 1; a time before the
  // epoch seeds 1.
  [[nodiscard]] static Variety seeded(const ClockSource& now = std::chrono::system_clock::now);

  // One of `candidates`, preferring those not drawn yet; once every candidate has been drawn they
  // are all forgotten and drawn afresh. None, and nothing changes, for no candidates.
  std::optional<std::size_t> pick(std::span<const std::size_t> candidates);
};

// --- Choosing the parts -------------------------------------------------------------------------
// What the choice reads besides the world and the set-up.
struct Sources {
  const std::vector<kovo_assets::db::Court>* courts = nullptr;    // the disc's court table
  const std::vector<kovo_assets::db::Player>* players = nullptr;  // the disc's player table
  const kovo_assets::timeline::ScriptBank* bank = nullptr;
  const kovo_assets::clip::Clips* clips = nullptr;
  bool enabled = false;  // intro::Enabled present and on
  bool lesson = false;   // a lesson is running
};
// The intro of a match: no part for a lesson, an online match, a disabled intro or a court the
// table lacks; else the court part (courts 0 to 10) and then a player part or a generic one,
// the first of them current. A part whose timeline the bank lacks, whose playback cannot be
// attached (warned "intro playback: <error>") or that finds no trigger player is dropped alone.
[[nodiscard]] MatchIntro choose(const kovo_sim::World& world, const setup::MatchSetup& setup,
                                const Sources& sources, Variety& variety);

// --- Playing --------------------------------------------------------------------------------------
// One rendered frame of `d` frames (the frame's seconds x 60): `skip` ends every part at once;
// otherwise the current part plays, freezes at its hold for the hold's length, plays its slow
// replay segment again at its percent, and ends at its last frame, the next queued part taking
// over. One transition a frame; the time left over at a transition is dropped.
void advance(MatchIntro& intro, float d, bool skip);

// --- Systems --------------------------------------------------------------------------------------
// OnEnter(Playing): inserts the match's intro (an empty one first, replacing the last match's).
void start(engine::World& world);
// Update while Playing: the frame's virtual delta; confirm or pause skips. Nothing while absent,
// over, or while the pause freezes the match.
void step(engine::Res<engine::VirtualTime> time, menu::MenuInput input, engine::OptResMut<MatchIntro> intro,
          engine::OptRes<game::Paused> paused);
// Run condition: no intro is playing.
[[nodiscard]] bool finished(engine::OptRes<MatchIntro> intro);

}  // namespace kovo_game::intro
