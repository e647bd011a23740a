// The sound-effects plugin: the bus asset, the front end's effects engine (loaded at start-up,
// stepped in Menu and Returning), the match's from entering Playing to leaving it with the banks
// of its court and its players' sounds, and the systems of the match's events, floor contacts and
// script steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/sound/sfx.hpp"

namespace kovo_game::sfx {

// The files of a court's own sounds: its court bank and its crowd bank with the crowd's stream.
struct CourtSounds {
  std::string bank;
  std::string crowd;
  std::string crowd_stream;
};
// By the court's position in the disc's court table; none (not found, or a lesson) gives the
// default court's. The positions whose files are not known play the default court's, with one
// information line.
[[nodiscard]] CourtSounds court_sounds(std::optional<std::size_t> position);
// The banks of a match, in slot order: the six shared banks, the court's, the crowd's with its
// stream, and the players' speech bank with its stream.
[[nodiscard]] std::vector<BankFiles> match_banks(const CourtSounds& court);

// Per match player, from his disc record: the build class (2 side flag, 1 for 201 lb or more,
// else 0), the speech voice and the signature bits of the special players.
struct PlayerSounds {
  std::vector<std::int32_t> builds;
  std::vector<std::optional<std::uint16_t>> voices;
  std::vector<std::uint8_t> signatures;
};
[[nodiscard]] PlayerSounds player_sounds(const std::vector<kovo_assets::db::Player>& table,
                                         const std::array<std::array<std::size_t, 3>, 2>& players);

struct SfxPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::sfx
