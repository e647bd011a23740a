// The songs of the front end and the start of a match's music: the front-end load at start-up,
// the front-end songs played in the menus (in the built-in order or at random without an
// immediate repeat, filtered by the soundtrack switches), the preview of one from the soundtrack
// page, and the match's music: a path song, or with path music off the front-end songs one after
// another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_game/sound/sources.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_game/sound/volume.hpp"

namespace kovo_game::audio {

// While `hold` is set (the attract demo runs) no front-end song plays.
struct MenuSongCue {
  bool hold = false;
};

// A front-end song the soundtrack page asked to hear; taken by the next menu frame.
struct Preview {
  std::optional<std::string> path;
};

// The match's court: the position of the first court table entry whose key equals `key`,
// ignoring ASCII case; none when no entry does.
[[nodiscard]] std::optional<std::size_t> court_position(const std::vector<kovo_assets::db::Court>& courts,
                                                        std::string_view key);

// The ".ASF" files directly inside "/MUSIC/FE_MUSIC/", by canonical path in byte order.
[[nodiscard]] std::vector<std::string> front_end_songs(const kovo_assets::iso::Files& files);

// Startup: the music's generator, the front-end bank, the song list, the front-end songs, the
// commentary tables, the first path song and the run's seed; then the speech manager's first
// `init`, with requests closed again for the menus. Each missing file gives one warning.
void load_front_end(engine::ResMut<setup::Disc> disc, engine::ResMut<Sounds> sounds,
                    engine::ResMut<SpeechManager> manager, engine::OptResMut<session::Session> session);

// Chooses the next front-end song and plays it once at the music gain, as a menu song scoped to
// the Menu screen; nothing when no song is on or its file does not load.
void menu_music(engine::Commands& commands, kovo_assets::iso::Iso& disc, Sounds& sounds,
                engine::Assets<Streamed>& streamed_songs, std::uint8_t music_step);

using MenuSongs = engine::Query<engine::Entity, const engine::AudioSink*, engine::With<MenuSong>>;

// Whether a screen change holds the front-end music: one of its clips is loading or playing,
// other than the title's last. As a system parameter it is the answer of the screen change there
// is when the system runs (false without one); the screen change gives it (transitions/), which
// knows its clips.
struct ChangeHold {
  bool held = false;
};

// On entering Menu: a new front-end song, unless a screen change's clip holds the music.
void first_menu_song(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                     engine::ResMut<Sounds> sounds, engine::ResMut<engine::Assets<Streamed>> streamed_songs,
                     engine::OptRes<AudioSettings> settings, ChangeHold change);
// Every menu frame: held music stops (the cue, or a screen change's clip); a song that ended (or
// none playing) is followed by the next.
void rotate_menu_music(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                       engine::ResMut<Sounds> sounds, engine::ResMut<engine::Assets<Streamed>> streamed_songs,
                       engine::OptRes<AudioSettings> settings, engine::OptRes<MenuSongCue> cue,
                       ChangeHold change, MenuSongs songs);
// Every menu frame: a preview request replaces the menu song with the asked-for song; one whose
// file does not load is dropped and the menu song plays on.
void preview_menu_song(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                       engine::ResMut<engine::Assets<Streamed>> streamed_songs,
                       engine::OptRes<AudioSettings> settings, engine::ResMut<Preview> preview,
                       MenuSongs songs);

// Starts the match's music: with path music on, the path song the choice lands on (the court at
// position 10 always gets song 12), loaded as interactive music or, failing that, its main stream
// looping; with it off, the next front-end song once, as a playlist song with its title in
// `now_playing`.
void start_song(engine::Commands& commands, setup::Disc& disc, Sounds& sounds,
                engine::Assets<Streamed>& streamed_songs, engine::Assets<song::PathSong>& path_songs,
                std::uint8_t music_step, std::optional<std::size_t> court);

// FixedUpdate while Playing: no match music, music of the kind the switch no longer asks for, or
// a playlist song that ended starts the match music again.
void playlist_music(
    engine::Commands commands, engine::ResMut<setup::Disc> disc, engine::ResMut<Sounds> sounds,
    engine::ResMut<engine::Assets<Streamed>> streamed_songs,
    engine::ResMut<engine::Assets<song::PathSong>> path_songs, engine::OptRes<AudioSettings> settings,
    engine::OptRes<setup::MatchSetup> setup,
    engine::Query<engine::Entity, const engine::AudioSink*, const PlaylistSong*, engine::With<MatchSong>>
        songs);

}  // namespace kovo_game::audio

template <>
struct engine::SystemParam<kovo_game::audio::ChangeHold> {
  using State = std::monostate;
  static constexpr bool exclusive = false;
  // Defined beside the screen change (transitions/transition.cpp).
  static kovo_game::audio::ChangeHold fetch(State& state, SystemContext& c);
};
