// The menus' save data: the saved settings put into the live resources after start-up, the save
// and load dialogs that pages queue as card jobs, the reload of the whole save after a load, and
// two small repairs that pages ask for.
//
// The settings record is 26 bytes (the options pages' byte numbers): 0..3 controller layouts,
// 4..7 soundtrack mask (little-endian), 8 music, 9 effects, 10 speech volume, 11 difficulty,
// 12 Replays, 13 Audio Options, 14 a carried value, 15 vibration, 16 Onscreen Help, 17 Autosave,
// 18 Widescreen, 19 Wide Picture, 20 Visual Effects, 21 Display, 22 Smooth Motion, 23 soundtrack
// rotation, 24 a carried switch, 25 soundtrack experience. The volumes also live in
// audio::AudioSettings, the vibration switch in pads::PadSettings, the difficulty in the match
// set-up and the soundtrack mask with bytes 23 and 25 in audio::Sounds.
//
// A dialog's life: a page queues a card job (Menus::save_to_card, Menus::card_work); `card_hold`
// opens the dialog with the job's stack on show and puts the live stack aside; `card_menu`
// advances it every frame, carries out its save, load and fresh-story requests, and when it
// finishes closes it and puts the stack back. A load inserts ReloadData, and `reload_data`
// replaces the story, the player table, the created players and teams and the live settings in
// one step, or changes nothing and says why on the notice line.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "engine/ecs/system.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_sim/career/records.hpp"

namespace kovo_game::menu {

using Settings = kovo_sim::career::records::Settings;
using SettingsBytes = std::array<std::uint8_t, 26>;

// Asks reload_data to read the save again.
struct ReloadData {};

// The record as its 26 bytes, and back.
[[nodiscard]] SettingsBytes bytes_of(const Settings& settings);
[[nodiscard]] Settings settings_of(const SettingsBytes& bytes);

// The live resources the settings reach; absent ones are passed over.
struct LiveSettings {
  options::Options* options = nullptr;
  audio::AudioSettings* volumes = nullptr;
  pads::PadSettings* pads = nullptr;
  audio::Sounds* sounds = nullptr;
};
// The record into the options, volumes, vibration and (when given) the music service.
void apply_to(const Settings& settings, const LiveSettings& live);
// The record a save writes: the options' bytes with the volumes, the set-up's difficulty and the
// vibration switch in their places.
[[nodiscard]] Settings saved_settings(const options::Options& options, const audio::AudioSettings& volumes,
                                      const pads::PadSettings& pads, kovo_sim::rules::Difficulty difficulty);
// Byte 11 as the set-up's difficulty: 0 and 1 as they are, anything else the hardest.
[[nodiscard]] kovo_sim::rules::Difficulty difficulty_of(std::uint8_t byte);

// The step a card job of `kind` opens with.
[[nodiscard]] card::Shows first_step(std::uint8_t kind, bool autosave);

// -- The systems ------------------------------------------------------------------------------
void apply_settings(engine::Res<story::Save> save, engine::OptResMut<options::Options> options,
                    engine::OptResMut<audio::AudioSettings> volumes,
                    engine::OptResMut<pads::PadSettings> pads, engine::OptResMut<audio::Sounds> sounds);
void card_hold(engine::ResMut<Menus> menus, engine::ResMut<card::Card> card, engine::Res<story::Save> save,
               engine::OptRes<options::Options> options);
void card_menu(MenuInput input, engine::Res<engine::RealTime> real, engine::ResMut<card::Card> card,
               engine::ResMut<Menus> menus, engine::ResMut<story::Save> save, engine::Commands commands,
               engine::OptRes<options::Options> options, engine::OptRes<audio::AudioSettings> volumes,
               engine::OptRes<pads::PadSettings> pads, engine::OptRes<setup::MatchSetup> setup);
void reload_data(engine::World& world);
void restore_records(engine::ResMut<Menus> menus, engine::ResMut<setup::Disc> disc,
                     engine::Res<story::Save> save);

// -- Their cores, over plain values -----------------------------------------------------------
// card_hold's work: opens the queued job's dialog; false when none is queued.
bool open_card_job(Menus& menus, card::Card& card, card::Holds holds, bool autosave);
// What card_menu's requests need besides the dialog.
struct CardWork {
  story::Save& save;
  Settings live;  // the settings a save writes
  card::Holds (*holds_of)(const std::filesystem::path&) = card::holds_of;
};
// One frame of card_menu after the dialog's keys; true when a load asks for the reload.
bool settle_card(Menus& menus, card::Card& card, CardWork work);
// reload_data's work over the world's resources, once ReloadData has been taken: true when the
// save was read and applied.
bool reload(engine::World& world);

}  // namespace kovo_game::menu
