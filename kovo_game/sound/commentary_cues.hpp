// The match's commentary cues: each fixed step turns the tick's events into commentary requests
// and posts those that pass to the speech queue, from which the commentary service plays lines.
//
// A request is a 20-word packet whose word 0 names an event of the disc's commentary table. The
// counts of baskets, steals and shot-clock violations run on across matches for the whole run, so
// the every-fourth, every-fifth and every-third lines continue from the match before.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ecs/system.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_audio/speech/banks.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_sim/events/event.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::audio {

// One request of a step; only a forced one passes during a staged special move.
struct Cue {
  kovo_audio::speech::Packet packet{};
  bool forced = false;
  friend bool operator==(const Cue&, const Cue&) = default;
};

// What the cues read of the match, gathered once a step.
struct CueMatch {
  const kovo_sim::World& world;
  std::span<const kovo_sim::Event> events;
  const std::vector<kovo_assets::db::Player>& records;
  const std::vector<kovo_assets::db::Nickname>& nicknames;
  std::array<std::array<std::size_t, 3>, 2> players{};  // the set-up's player records, home first
  std::optional<std::size_t> court;                     // the match court's table position
  bool story = false;                                   // a story event
  bool path_music = false;
};

// The commentary's court word of table position `court`: 128, 1, 2, 512, 32, 8, 64, 256, 4 for
// positions 0 to 8, 16 otherwise.
[[nodiscard]] std::uint32_t court_word(std::optional<std::size_t> court);
// The length word of the rules: 2 outside a points game, else by the play-to target.
[[nodiscard]] std::uint32_t length_word(const kovo_sim::rules::Rules& rules);

// The step's requests in order, into `out` (emptied first, its storage kept), with the manager's
// counts and match flags brought up to date. A nickname line clears the save's nickname flag and
// stores the save; without a save there are none.
void match_cues(const CueMatch& match, SpeechManager& manager, story::Save* save, std::vector<Cue>& out);

// Posts the requests that pass: never in a lesson, only while requests are open and the match has
// path music, during a staged special move only forced ones, and only those whose event the disc's
// commentary table holds (event 6 lets the next line cut the playing one).
void post_cues(std::span<const Cue> cues, SpeechManager& manager,
               const kovo_audio::speech::Commentary& commentary, bool lesson, bool path_music, bool special);

// FixedUpdate while Playing, before the match's sound events; nothing before the match's world and
// its tick events exist, or while the replay tape plays the events back.
void match_sounds(engine::ResMut<setup::Disc> disc, engine::Res<Sounds> sounds,
                  engine::ResMut<SpeechManager> manager, engine::OptRes<game::Sim> sim,
                  engine::OptRes<game::TickEvents> events, engine::Res<setup::MatchSetup> setup,
                  engine::OptRes<story::Running> running, engine::OptResMut<story::Save> save,
                  engine::Local<std::vector<Cue>> cues);

}  // namespace kovo_game::audio
