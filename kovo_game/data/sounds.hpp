// What the audio front end loaded from the disc at start-up and the state of the music choice:
// `Sounds`, which the shell and the menus write or read (the soundtrack switches are copied in from
// the options).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "kovo_audio/music/music.hpp"
#include "kovo_audio/sound/bank.hpp"
#include "kovo_audio/speech/banks.hpp"

namespace kovo_game::audio {

struct Pcm;

// The front-end songs: the ".ASF" files of "/MUSIC/FE_MUSIC/", offered in `kMenuOrder`; after
// song i the in-order choice looks next at position `kMenuNext[i]` of that order, and the disc's
// text line `kMenuTitle[i]` names it.
inline constexpr std::size_t kMenuSongs = 9;
inline constexpr std::array<std::uint8_t, kMenuSongs> kMenuOrder = {1, 0, 2, 3, 4, 5, 6, 7, 8};
inline constexpr std::array<std::uint8_t, kMenuSongs> kMenuNext = {2, 1, 3, 4, 5, 6, 7, 8, 9};
inline constexpr std::array<std::uint8_t, kMenuSongs> kMenuTitle = {10, 11, 12, 13, 14, 15, 16, 17, 20};
// `path_index` when no path song can be chosen.
inline constexpr std::uint32_t kNoPathSong = 4294967295u;

// What the audio front end loaded at start-up and the state of the music choice.
//
// The soundtrack switches: bit n - 1 of `song_mask` set turns path song n off (n = 1..20), bit
// 20 + i front-end song i (i = 0..8). Random choices step the music's own xorshift in `rng`.
struct Sounds {
  std::optional<std::uint8_t> last_menu_song;  // the front-end song started last
  std::vector<kovo_audio::music::Song> songs;  // the path songs, song n at n - 1
  std::optional<kovo_audio::bank::Bank> menu_bank;
  std::optional<kovo_audio::speech::Commentary> commentary;
  std::optional<kovo_audio::music::Song> now_playing;  // what the match music started last
  std::map<std::uint32_t, engine::Handle<Pcm>> menu_clips;
  std::map<std::string, kovo_audio::speech::Lines> lines;  // decoded commentary banks by entry name
  std::vector<std::string> menu_songs;                     // the front-end songs' paths, song i at i
  std::uint64_t menu_cursor = 0;
  std::uint32_t path_index = 0;  // the path song chosen last (from 1); 0 none yet
  std::uint32_t song_mask = 0;
  std::uint32_t rng = 0;
  bool in_order = false;
  bool path_music = false;

  // One xorshift step of `rng` (0 counting as 1); the new state.
  std::uint32_t step();
  // The next front-end song's path, or none when every front-end song is off (or missing).
  [[nodiscard]] std::optional<std::string> next_menu_song();
  // Path song n and a seed for its player, noting it in `now_playing`; none outside the list.
  [[nodiscard]] std::optional<std::pair<kovo_audio::music::Song, std::uint32_t>> path_song(std::uint32_t n);
  // Whether path song n (from 1) is on: n <= 32 and its bit of the mask clear.
  [[nodiscard]] bool path_song_on(std::uint32_t n) const;
};

}  // namespace kovo_game::audio
