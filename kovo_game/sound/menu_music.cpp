/*
 * Loads the front end's audio data and decides which song plays in the menus and in a match.
 * load_front_end has to fill Sounds first; the menu and match functions then share its cursor,
 * last song and random state, so a choice made in one place shapes the next one in the other. Menu
 * and playlist songs play once, and the rotating functions poll their sinks: when one runs empty,
 * they despawn it and start another. Path songs are not judged by their sink.
 */
#include "kovo_game/sound/menu_music.hpp"

#include <chrono>
#include <utility>

#include "base/text.hpp"
#include "engine/app/log.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/effect_rng.hpp"
#include "kovo_game/data/screen.hpp"

namespace kovo_game::audio {

namespace {

constexpr std::string_view kFrontEndFolder = "/MUSIC/FE_MUSIC/";

// One step of the C library's generator: the new state and its output.
std::uint32_t lcg(std::uint32_t& x) {
  // The product wraps modulo 2^32. The state keeps all 32 bits, while the output drops the top
  // one.
  x = x * 1103515245u + 12345u;
  return x & 2147483647u;
}

// Looping is off so that the sink runs empty at the song's end, the sign rotate_menu_music waits
// for.
void spawn_menu_song(engine::Commands& commands, engine::Assets<Streamed>& streamed_songs, Streamed song,
                     std::uint8_t music_step) {
  song.looping = false;
  const engine::Handle<Streamed> handle = streamed_songs.add(std::move(song));
  commands.spawn(
      engine::AudioPlayer<Streamed>{
          handle, engine::PlaybackSettings::once().with_volume(gain(music_step)).with_speed(1.0f)},
      Part::Music, MenuSong{}, engine::DespawnOnExit<Screen>{Screen::Menu});
}

std::uint8_t music_step(const engine::OptRes<AudioSettings>& settings) {
  return settings ? settings->music : AudioSettings{}.music;
}

// The title of front-end song `song` from the disc's text line: its two parts split at the two
// characters "\n".
kovo_audio::music::Song playlist_title(const setup::Disc& disc, std::uint8_t song) {
  const std::vector<std::string>& lines = disc.pages.bigradio;
  const std::size_t at = kMenuTitle[song];
  const std::string_view line = at < lines.size() ? std::string_view(lines[at]) : std::string_view();
  kovo_audio::music::Song title;
  const std::size_t split = line.find("\\n");
  title.first = std::string(line.substr(0, split));
  if (split != std::string_view::npos) {
    const std::string_view rest = line.substr(split + 2);
    title.second = std::string(rest.substr(0, rest.find("\\n")));
  }
  return title;
}

}  // namespace

// The new state is also the result, so one extra draw anywhere shifts the menu picks and path song
// numbers that follow.
std::uint32_t Sounds::step() {
  rng = effect_rng::step(rng);
  return rng;
}

// Songs count from 1 and a set bit means off: song 1 is bit 0, song 32 is bit 31. The range test
// comes first to keep the shift within the mask.
bool Sounds::path_song_on(std::uint32_t n) const {
  return n >= 1 && n <= 32 && (song_mask >> (n - 1) & 1u) == 0;
}

std::optional<std::string> Sounds::next_menu_song() {
  // A song the disc does not hold is never chosen, as if switched off.
  std::vector<std::uint8_t> enabled;
  for (const std::uint8_t i : kMenuOrder) {
    // Front-end songs count from 0 and have their switches from bit 20 up, so song 3 is off when
    // bit 23 is set.
    if ((song_mask >> (20 + i) & 1u) == 0 && i < menu_songs.size()) enabled.push_back(i);
  }
  if (enabled.empty()) return std::nullopt;
  const auto is_enabled = [&](std::uint8_t i) {
    for (const std::uint8_t e : enabled)
      if (e == i) return true;
    return false;
  };
  std::uint8_t chosen = enabled.front();
  if (in_order) {
    // Walks the play order from the cursor, wrapping round, to the first enabled song. The cursor
    // may be any number, as load_front_end sets it from a raw draw; the modulo brings it into
    // range.
    for (std::uint64_t k = 0; k < kMenuSongs; ++k) {
      const std::uint8_t i = kMenuOrder[(menu_cursor + k) % kMenuSongs];
      if (is_enabled(i)) {
        chosen = i;
        break;
      }
    }
  } else {
    std::vector<std::uint8_t> candidates;
    for (const std::uint8_t e : enabled) {
      // Avoids playing the same song twice running. A lone enabled song is exempt, since filtering
      // it out would leave no candidates and a modulo by zero below.
      if (enabled.size() == 1 || !last_menu_song || e != *last_menu_song) candidates.push_back(e);
    }
    chosen = candidates[step() % candidates.size()];
  }
  // Both modes update the cursor and the last song, so switching between them carries on from the
  // song chosen here.
  menu_cursor = kMenuNext[chosen];
  last_menu_song = chosen;
  return menu_songs[chosen];
}

// n counts from 1. The title is recorded before the caller loads the song, so now_playing changes
// even if that load fails. The number returned with the song is a fresh draw; an n out of range
// draws nothing.
std::optional<std::pair<kovo_audio::music::Song, std::uint32_t>> Sounds::path_song(std::uint32_t n) {
  if (n == 0 || n > songs.size()) return std::nullopt;
  kovo_audio::music::Song song = songs[n - 1];
  now_playing = song;
  return std::pair{std::move(song), step()};
}

// Ignores ASCII case and returns the first match. The position itself matters: start_song treats
// position 10 specially.
std::optional<std::size_t> court_position(const std::vector<kovo_assets::db::Court>& courts,
                                          std::string_view key) {
  for (std::size_t i = 0; i < courts.size(); ++i) {
    if (kovo_base::ascii_lower(courts[i].archive) == kovo_base::ascii_lower(key)) return i;
  }
  return std::nullopt;
}

std::vector<std::string> front_end_songs(const kovo_assets::iso::Files& files) {
  std::vector<std::string> out;
  // The paths are sorted, so those in the folder lie together and the first one without the prefix
  // ends the walk.
  for (auto it = files.lower_bound(kFrontEndFolder); it != files.end(); ++it) {
    const std::string_view path = it->first;
    if (path.substr(0, kFrontEndFolder.size()) != kFrontEndFolder) break;
    const std::string_view name = path.substr(kFrontEndFolder.size());
    // Takes files directly in the folder, not in subfolders, whose names end in .ASF in capitals.
    // The length test must precede the substr, which would otherwise start out of range.
    if (name.find('/') != std::string_view::npos || name.size() < 4 || name.substr(name.size() - 4) != ".ASF")
      continue;
    out.emplace_back(path);
  }
  return out;
}

// A bank, song list or commentary that cannot be read costs a warning and the rest still loads.
// The order matters in places: the generator is seeded before the first step(), and the commentary
// is opened before the manager is given its address.
void load_front_end(engine::ResMut<setup::Disc> disc, engine::ResMut<Sounds> sounds,
                    engine::ResMut<SpeechManager> manager, engine::OptResMut<session::Session> session) {
  kovo_assets::iso::Iso& iso = disc->iso;
  Sounds& s = *sounds;
  s.rng = 2654435769u;

  if (auto bytes = iso.read("/SFX/FE_MOD.ABK"); !bytes) {
    engine::log::warn("audio", "no menu sounds: {}", bytes.error().to_string());
  } else if (auto bank = kovo_audio::bank::Bank::parse(std::move(*bytes)); !bank) {
    engine::log::warn("audio", "no menu sounds: {}", bank.error().to_string());
  } else {
    s.menu_bank = std::move(*bank);
  }

  if (auto list = iso.read("/CSCRIPTS/PATHSONG.CFG"); !list) {
    engine::log::warn("audio", "no song list: {}", list.error().to_string());
  } else {
    const std::string text =
        kovo_base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(list->data()), list->size()));
    s.songs = kovo_audio::music::songs(text);
  }

  // The nine front-end songs are the folder's own files, in the disc's order.
  s.menu_songs = front_end_songs(iso.files());
  std::string names;
  for (const std::string& path : s.menu_songs) {
    if (!names.empty()) names += ", ";
    names += path.substr(kFrontEndFolder.size());
  }
  engine::log::info("audio", "front-end songs: {}", names);
  if (s.menu_songs.size() != kMenuSongs)
    engine::log::warn("audio", "front-end songs: {} files in /MUSIC/FE_MUSIC/, 9 expected",
                      s.menu_songs.size());

  if (auto commentary = kovo_audio::speech::Commentary::open(iso); !commentary) {
    engine::log::warn("audio", "no commentary: {}", commentary.error().to_string());
  } else {
    s.commentary = std::move(*commentary);
  }

  s.menu_cursor = s.step();

  // The first path song is one of 1..13, drawn from the run's seed without touching its dice.
  std::uint32_t x = session ? session->seed : 2002u;
  // This output is thrown away; the index comes from the second one. x is a copy, so the session's
  // seed stays as it was.
  lcg(x);
  s.path_index = lcg(x) % 13 + 1;

  // Time since the session's start in hundredths of a second, so 6320 ms also gives 632, the value
  // used when there is no start time. It replaces the seed only after the path index has been
  // drawn from the old one.
  std::uint32_t d = 632;
  if (session && session->start) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          *session->start)
                        .count();
    d = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms < 0 ? 0 : ms) / 10);
  }
  if (session) session->seed = d;
  std::uint32_t y = d;
  manager->counter = lcg(y) % 255;
  manager->init(iso, s.commentary ? &*s.commentary : nullptr);
  manager->open = false;  // no speech in the menus; each match opens it again
}

void menu_music(engine::Commands& commands, kovo_assets::iso::Iso& disc, Sounds& sounds,
                engine::Assets<Streamed>& streamed_songs, std::uint8_t music_step) {
  // The choice is committed before the file is opened. If opening fails nothing plays, and the
  // next call moves on from that song.
  const std::optional<std::string> path = sounds.next_menu_song();
  if (!path) return;
  std::optional<Streamed> song = streamed(disc, *path);
  if (!song) return;
  spawn_menu_song(commands, streamed_songs, std::move(*song), music_step);
}

void first_menu_song(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                     engine::ResMut<Sounds> sounds, engine::ResMut<engine::Assets<Streamed>> streamed_songs,
                     engine::OptRes<AudioSettings> settings, ChangeHold change) {
  if (change.held) return;
  menu_music(commands, disc->iso, *sounds, *streamed_songs, music_step(settings));
}

void rotate_menu_music(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                       engine::ResMut<Sounds> sounds, engine::ResMut<engine::Assets<Streamed>> streamed_songs,
                       engine::OptRes<AudioSettings> settings, engine::OptRes<MenuSongCue> cue,
                       ChangeHold change, MenuSongs songs) {
  std::vector<engine::Entity> playing;
  bool ended = false;
  songs.each([&](engine::Entity e, const engine::AudioSink* sink) {
    playing.push_back(e);
    // An entity with no sink yet counts as playing, not ended; otherwise a song just spawned could
    // be replaced before it starts.
    if (sink != nullptr && sink->empty()) ended = true;
  });
  // A hold silences the menu and starts nothing; once it is lifted, the empty list makes a later
  // call pick a new song.
  if ((cue && cue->hold) || change.held) {
    for (const engine::Entity e : playing) commands.despawn(e);
    return;
  }
  if (!playing.empty() && !ended) return;
  for (const engine::Entity e : playing) commands.despawn(e);
  menu_music(commands, disc->iso, *sounds, *streamed_songs, music_step(settings));
}

void preview_menu_song(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                       engine::ResMut<engine::Assets<Streamed>> streamed_songs,
                       engine::OptRes<AudioSettings> settings, engine::ResMut<Preview> preview,
                       MenuSongs songs) {
  if (!preview->path) return;
  const std::string path = std::move(*preview->path);
  // The request is used up before the file is opened, so a path that fails is not tried again on
  // the next call. Moving the string out does not empty the optional, hence the reset.
  preview->path.reset();
  std::optional<Streamed> song = streamed(disc->iso, path);
  if (!song) return;
  // The current songs go only once the new one has opened; a bad path leaves them playing.
  songs.each([&](engine::Entity e, const engine::AudioSink*) { commands.despawn(e); });
  spawn_menu_song(commands, *streamed_songs, std::move(*song), music_step(settings));
}

void start_song(engine::Commands& commands, setup::Disc& disc, Sounds& sounds,
                engine::Assets<Streamed>& streamed_songs, engine::Assets<song::PathSong>& path_songs,
                std::uint8_t music_step, std::optional<std::size_t> court) {
  const float volume = gain(music_step) * kMatchMusicShare;
  if (sounds.path_music) {
    std::uint32_t n = kNoPathSong;
    // This court gets song 12 even when that song is switched off. The choice is also stored in
    // path_index, so the next match elsewhere begins from 12.
    if (court && *court == 10) {
      n = 12;
    } else if (const std::uint32_t c = sounds.path_index; sounds.path_song_on(c)) {
      n = c;
    } else {
      // Searches upwards to 15, then wraps to 1 and stops short of the start. With c at 14 and
      // songs 14, 15 and 1 off, the result is 2. n still equal to kNoPathSong means nothing has
      // been found yet.
      const std::uint32_t start = c == kNoPathSong ? 1 : c;
      for (std::uint32_t s = start; s <= 15 && n == kNoPathSong; ++s)
        if (sounds.path_song_on(s)) n = s;
      for (std::uint32_t s = 1; s < start && n == kNoPathSong; ++s)
        if (sounds.path_song_on(s)) n = s;
    }
    // Stored even when no song was found; the search above then begins at 1 next time.
    sounds.path_index = n;
    auto chosen = sounds.path_song(n);
    if (!chosen) return;
    auto loaded = song::load(disc.iso, chosen->first, chosen->second);
    if (loaded) {
      engine::log::info("audio", "song {}", chosen->first.first);
      spawn_song(commands, path_songs, music_step, std::move(loaded->first), std::move(loaded->second));
      return;
    }
    // When the path song cannot be loaded, its main file is streamed instead. It loops because
    // playlist_music does not restart a path song that has run out.
    std::optional<Streamed> main = streamed(disc.iso, chosen->first.main());
    if (!main) return;
    const engine::Handle<Streamed> handle = streamed_songs.add(std::move(*main));
    commands.spawn(
        engine::AudioPlayer<Streamed>{handle,
                                      engine::PlaybackSettings::loop().with_volume(volume).with_speed(1.0f)},
        Part::Music, MatchSong{}, engine::DespawnOnExit<Screen>{Screen::Playing});
    return;
  }
  // Done before a song is chosen, so the link is gone even if no playlist song can start.
  commands.remove_resource<song::MusicLink>();
  const std::optional<std::string> path = sounds.next_menu_song();
  if (!path) return;
  std::optional<Streamed> song = streamed(disc.iso, *path);
  if (!song) return;
  // next_menu_song has just set last_menu_song, so it holds a value here. The title changes only
  // after the file has opened.
  sounds.now_playing = playlist_title(disc, *sounds.last_menu_song);
  song->looping = false;
  const engine::Handle<Streamed> handle = streamed_songs.add(std::move(*song));
  commands.spawn(
      engine::AudioPlayer<Streamed>{handle,
                                    engine::PlaybackSettings::once().with_volume(volume).with_speed(1.0f)},
      Part::Music, MatchSong{}, PlaylistSong{}, engine::DespawnOnExit<Screen>{Screen::Playing});
}

void playlist_music(
    engine::Commands commands, engine::ResMut<setup::Disc> disc, engine::ResMut<Sounds> sounds,
    engine::ResMut<engine::Assets<Streamed>> streamed_songs,
    engine::ResMut<engine::Assets<song::PathSong>> path_songs, engine::OptRes<AudioSettings> settings,
    engine::OptRes<setup::MatchSetup> setup,
    engine::Query<engine::Entity, const engine::AudioSink*, const PlaylistSong*, engine::With<MatchSong>>
        songs) {
  std::vector<engine::Entity> playing;
  bool restart = false;
  songs.each([&](engine::Entity e, const engine::AudioSink* sink, const PlaylistSong* playlist) {
    playing.push_back(e);
    const bool is_playlist = playlist != nullptr;
    // Equal values mean a mismatch: a playlist song while path music is on, or a path song while
    // it is off.
    if (is_playlist == sounds->path_music) restart = true;  // the wrong kind for the switch
    if (is_playlist && sink != nullptr && sink->empty()) restart = true;
  });
  if (!playing.empty() && !restart) return;
  for (const engine::Entity e : playing) commands.despawn(e);
  commands.remove_resource<song::MusicLink>();
  // Without a match setup or a matching court there is no position, and the special case for
  // position 10 does not apply.
  const std::optional<std::size_t> court = setup ? court_position(disc->courts, setup->court) : std::nullopt;
  start_song(commands, *disc, *sounds, *streamed_songs, *path_songs, music_step(settings), court);
}

}  // namespace kovo_game::audio
