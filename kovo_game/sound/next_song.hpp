// The match's next path song: when the cues mark the playing song finished, the next song of the
// soundtrack is chosen (in order or at random, by the switches) and loaded on a thread of its own
// with its own handle on the disc image, while the old song plays on; the fixed step that finds
// the result starts the new song, or on a failure lets the old one play its main theme again.
//
// Nothing waits for the thread during play: the game side tries the result slot once a step. The
// `SongLoader` resource keeps every thread it started and joins them when it goes (at the app's
// teardown), so no thread outlives the logger. A thread owns copies of its inputs and its own
// disc image, and shares only the slot; an exception inside it becomes the failure mark.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_audio/music/music.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_game/sound/volume.hpp"

namespace kovo_game::audio {

// A song the loader made: its folder name, the song and its link.
struct LoadedSong {
  std::string name;
  song::PathSong song;
  song::MusicLink link;
};
// What a load leaves: the song, or none for the failure mark.
using LoadResult = std::optional<LoadedSong>;

// The slot a loader thread leaves its result in.
struct ResultSlot {
  std::mutex mutex;
  std::optional<LoadResult> result;  // none until the thread is done
};

// Opens the disc image at `image` ("{path}: {error}" and the failure mark when it does not open)
// and loads `song` with `seed` from it.
[[nodiscard]] LoadResult load_from_disc(const std::filesystem::path& image,
                                        const kovo_audio::music::Song& song, std::uint32_t seed);

struct SongLoader {
  using Load =
      std::function<LoadResult(const std::filesystem::path&, const kovo_audio::music::Song&, std::uint32_t)>;
  Load load = load_from_disc;  // tests put a loader of their own here
  struct Thread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Thread> threads;

  SongLoader() = default;
  SongLoader(SongLoader&&) = default;
  SongLoader& operator=(SongLoader&&) = delete;
  ~SongLoader();

  // Starts a thread that loads `song` and leaves the result in `slot`; threads that are done are
  // joined first. A thread that cannot start throws `kovo_base::Panic("failed to spawn thread")`.
  void start(std::filesystem::path image, kovo_audio::music::Song song, std::uint32_t seed,
             std::shared_ptr<ResultSlot> slot);
};

// The load a `next_song` run waits for: the match song playing when it began, its slot, and the
// song that was playing before the choice.
struct PendingLoad {
  engine::Entity entity;
  std::shared_ptr<ResultSlot> slot;
  std::optional<kovo_audio::music::Song> previous;
};

// The scan of the switched-on path songs from `n`: n, n + 1, ..., 15, then 1, ..., n - 1.
[[nodiscard]] std::optional<std::uint32_t> scan_songs(const Sounds& sounds, std::uint32_t n);

// FixedUpdate while Playing, after the cues.
void next_song(engine::Commands commands, engine::OptResMut<song::MusicLink> link,
               engine::Query<engine::Entity, engine::With<MatchSong>> songs,
               engine::OptRes<setup::DiscPath> path, engine::ResMut<Sounds> sounds,
               engine::ResMut<engine::Assets<song::PathSong>> path_songs,
               engine::OptRes<AudioSettings> settings, engine::OptRes<game::Sim> sim,
               engine::ResMut<SongLoader> loader, engine::Local<std::optional<PendingLoad>> pending);

}  // namespace kovo_game::audio
