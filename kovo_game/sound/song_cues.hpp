// The path song's cues: each fixed step of a match turns the tick's events and the score into the
// song's musical events (posted into its inbox) and its branch value, so the music follows the
// play: the main theme once the ball is up, the special-move themes, the drop-outs of a leap, the
// trick stings, and the end of the song at game over or after its time.
#pragma once

#include <cstddef>
#include <span>

#include "engine/app/time.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_sim/events/event.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::song {

// The song's event for a team's full meter at meter level 0 to 3 (higher levels as 3).
[[nodiscard]] std::uint8_t full_meter_event(std::uint8_t level);

// The music after a special move of team `team` ends: the other team's full-meter theme, the end
// of a song that has played 7200 ticks, else back to the main theme.
void brevanto_over(MusicLink& link, const kovo_sim::World& world, std::size_t team);

// One tick's cues over plain inputs: `now` is real time in seconds, `path_music` the options'
// path-music switch. Nothing once the song is over; an over or finished song takes no more of the
// tick's events.
void cue_tick(MusicLink& link, const kovo_sim::World& world, std::span<const kovo_sim::Event> events,
              double now, bool path_music);

// FixedUpdate while Playing, after the match step: nothing without a song link, the match's world
// and its tick events, or while the replay tape plays the events back.
void cues(engine::OptResMut<MusicLink> link, engine::OptRes<game::Sim> sim,
          engine::OptRes<game::TickEvents> events, engine::Res<engine::RealTime> real,
          engine::OptRes<options::Options> options);

}  // namespace kovo_game::song
