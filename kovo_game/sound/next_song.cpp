/*
 * Replaces a finished path song without stalling the match. next_song picks the successor and
 * hands it to SongLoader, whose thread fills a ResultSlot that later runs of next_song poll. The
 * link's finished flag sets off a choice, and the pending load bars a second one until its result
 * is taken or dropped. A good result swaps the song entities, while a failed one restarts the old
 * link.
 */
#include "kovo_game/sound/next_song.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include "base/panic.hpp"
#include "engine/app/log.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/sound/sources.hpp"

namespace kovo_game::audio {

namespace {

// The playing song goes on from its main theme, its time limits counted again from `tick`.
void restart_link(song::MusicLink& link, std::uint64_t tick) {
  // Left set, this would make the next run of next_song choose yet another song.
  link.finished = false;
  link.started_tick = tick;
  link.started = true;
  link.theme = true;
  song::MusicLink::post(*link.inbox, song::Command::of(1));
}

}  // namespace

LoadResult load_from_disc(const std::filesystem::path& image, const kovo_audio::music::Song& song,
                          std::uint32_t seed) {
  auto disc = kovo_assets::iso::Iso::open(image);
  if (!disc) {
    engine::log::warn("audio", "{}: {}", image.string(), disc.error().to_string());
    return std::nullopt;
  }
  auto loaded = song::load(*disc, song, seed);
  if (!loaded) return std::nullopt;
  return LoadedSong{song.name, std::move(loaded->first), std::move(loaded->second)};
}

SongLoader::~SongLoader() {
  // Destroying a std::thread that is still joinable ends the program, so even one in mid-load is
  // waited for.
  for (Thread& t : threads)
    if (t.thread.joinable()) t.thread.join();
}

void SongLoader::start(std::filesystem::path image, kovo_audio::music::Song song, std::uint32_t seed,
                       std::shared_ptr<ResultSlot> slot) {
  // The predicate joins as it erases. The done flag is the thread's last act, so these joins
  // hardly wait, and a thread still loading is kept.
  std::erase_if(threads, [](Thread& t) {
    if (!t.done->load(std::memory_order_acquire)) return false;
    t.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([load = load, image = std::move(image), song = std::move(song), seed,
                        slot = std::move(slot), done]() mutable {
      LoadResult result;
      try {
        result = load(image, song, seed);
      } catch (const std::exception& e) {
        engine::log::warn("audio", "{}: {}", image.string(), e.what());
        result.reset();
      }
      {
        std::lock_guard lock(slot->mutex);
        // Filled even after a failure: an empty LoadResult in a filled slot means failed, an empty
        // slot means still loading.
        slot->result = std::move(result);
      }
      done->store(true, std::memory_order_release);
    });
    threads.push_back(Thread{std::move(thread), std::move(done)});
  } catch (const std::system_error&) {
    throw kovo_base::Panic("failed to spawn thread");
  }
}

std::optional<std::uint32_t> scan_songs(const Sounds& sounds, std::uint32_t n) {
  // With n = 13 this tries 13, 14 and 15, and the loop below then tries 1 to 12.
  for (std::uint32_t s = n; s <= 15; ++s)
    if (sounds.path_song_on(s)) return s;
  for (std::uint32_t s = 1; s < n && s <= 15; ++s)
    if (sounds.path_song_on(s)) return s;
  return std::nullopt;
}

void next_song(engine::Commands commands, engine::OptResMut<song::MusicLink> link,
               engine::Query<engine::Entity, engine::With<MatchSong>> songs,
               engine::OptRes<setup::DiscPath> path, engine::ResMut<Sounds> sounds,
               engine::ResMut<engine::Assets<song::PathSong>> path_songs,
               engine::OptRes<AudioSettings> settings, engine::OptRes<game::Sim> sim,
               engine::ResMut<SongLoader> loader, engine::Local<std::optional<PendingLoad>> pending) {
  Sounds& s = *sounds;
  std::optional<PendingLoad>& load = *pending;
  const std::uint64_t tick = sim ? sim->world.tick : 0;
  if (!s.path_music) {
    load.reset();  // a result that still comes is never read
    return;
  }
  if (load) {
    bool alive = false;
    // If the entity that was playing at the choice is gone, its late result must not displace
    // whatever music has followed it.
    songs.each([&](engine::Entity e) { alive = alive || e == load->entity; });
    if (!alive) {
      load.reset();
      return;
    }
    std::optional<LoadResult> result;
    {
      // A lock held by the loader counts as not ready, so the fixed step never blocks here and the
      // next one tries again.
      std::unique_lock lock(load->slot->mutex, std::try_to_lock);
      if (!lock.owns_lock() || !load->slot->result) return;
      result = std::move(load->slot->result);
    }
    std::optional<kovo_audio::music::Song> previous = std::move(load->previous);
    load.reset();
    if (!*result) {
      // path_index is not put back, so the next choice counts on from the song that failed.
      if (link) restart_link(*link, tick);
      s.now_playing = std::move(previous);
      return;
    }
    LoadedSong& loaded = **result;
    songs.each([&](engine::Entity e) { commands.despawn(e); });
    restart_link(loaded.link, tick);
    engine::log::info("audio", "next song {}", loaded.name);
    spawn_song(commands, *path_songs, settings ? settings->music : AudioSettings{}.music,
               std::move(loaded.song), std::move(loaded.link));
    return;
  }
  if (!link || !link->finished) return;
  std::optional<kovo_audio::music::Song> previous = s.now_playing;
  const auto w = static_cast<std::uint32_t>(s.songs.size());
  if (w == 0) return;
  const std::uint32_t c = s.path_index;
  const std::uint32_t n = c + 1 > w ? 1 : c + 1;  // 4294967295 wraps to 0: the scan starts at 1
  if (s.in_order) {
    const std::optional<std::uint32_t> next = s.path_song_on(n) ? std::optional(n) : scan_songs(s, n);
    // With no song on, the link stays finished, so each later step scans again and can pick up a
    // song switched on since.
    s.path_index = next.value_or(kNoPathSong);
    if (!next) return;
  } else {
    const std::optional<std::uint32_t> e = scan_songs(s, n);
    if (!e) {
      s.path_index = kNoPathSong;
      return;
    }
    // The scan began just past the current song, so landing on it means no other turned up first,
    // and it repeats.
    if (*e == c) {
      s.path_index = c;
    } else {
      // The draw lies in 1 to w: with w = 12, a step of 25 gives 2. A draw that is the current
      // song or switched off falls back to the scan.
      const std::uint32_t r = s.step() % w + 1;
      s.path_index =
          r != c && s.path_song_on(r) ? r : scan_songs(s, c + 1 > w ? 1 : c + 1).value_or(kNoPathSong);
    }
  }
  auto chosen = s.path_song(s.path_index);
  if (!chosen) return;
  std::optional<engine::Entity> playing;
  songs.each([&](engine::Entity e) {
    if (!playing) playing = e;
  });
  if (!path || !playing) return;  // the link stays finished: the next run chooses again
  auto slot = std::make_shared<ResultSlot>();
  loader->start(path->path, std::move(chosen->first), chosen->second, slot);
  load = PendingLoad{*playing, std::move(slot), std::move(previous)};
}

}  // namespace kovo_game::audio
