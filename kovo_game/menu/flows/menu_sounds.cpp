/*
 * Turns a frame's menu input into at most one sound and plays it. The system asks for a sound
 * number first, then hands it to the player with whichever optional resources exist. The clip
 * cache in Sounds is shared between frames, so a number decoded once is reused by its handle.
 */
#include "kovo_game/menu/flows/menu_sounds.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "engine/ecs/state.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/sound/volume.hpp"

namespace kovo_game::audio {

// The order of the tests is the priority: confirm and down in one frame give 9, not 3. Taking the
// pending number clears it, so one request sounds once.
std::optional<std::uint16_t> menu_sound(const menu::MenuInput& input, menu::Menus* menus) {
  if (menus != nullptr && menus->pending_sound) {
    const std::uint16_t n = *menus->pending_sound;
    menus->pending_sound.reset();
    return n;
  }
  if (input.back()) return 4;
  if (input.confirm()) return 9;
  if (input.up() || input.down()) return 3;
  if (input.left() || input.right()) return 2;
  return std::nullopt;
}

void play_menu_sound(engine::Commands& commands, Sounds& sounds, engine::Assets<Pcm>& clips,
                     std::uint8_t effects_step, sfx::MenuSfx* menu_sfx, std::uint16_t n) {
  // On this route the clip cache and `effects_step` are not used.
  if (menu_sfx != nullptr) {
    menu_sfx->effects.fire({1, static_cast<std::int32_t>(n)});
    return;
  }
  engine::Handle<Pcm> handle;
  if (const auto cached = sounds.menu_clips.find(n); cached != sounds.menu_clips.end()) {
    handle = cached->second;
  } else {
    // A missing bank or failed decode leaves nothing in the cache, so the next press of that sound
    // tries again.
    if (!sounds.menu_bank) return;
    auto clip = sounds.menu_bank->clip(n);
    if (!clip) return;
    Pcm pcm;
    pcm.samples = std::make_shared<const std::vector<std::int16_t>>(std::move(clip->samples));
    pcm.sample_rate = clip->rate;
    pcm.channels = clip->channels;
    handle = clips.add(std::move(pcm));
    sounds.menu_clips.emplace(n, handle);
  }
  // The volume is worked out per play, not stored with the clip, so a changed effects setting is
  // heard on the next press.
  commands.spawn(
      engine::AudioPlayer<Pcm>{
          handle, engine::PlaybackSettings::despawn().with_volume(gain(effects_step)).with_speed(1.0f)},
      Part::Effects);
}

void menu_sounds(menu::MenuInput input, engine::Commands commands, engine::ResMut<Sounds> sounds,
                 engine::ResMut<engine::Assets<Pcm>> clips, engine::OptRes<AudioSettings> settings,
                 engine::OptResMut<sfx::MenuSfx> menu_sfx, engine::OptResMut<menu::Menus> menus) {
  // Without Menus the keys alone decide; without settings the default effects step is used.
  const std::optional<std::uint16_t> n = menu_sound(input, menus ? &*menus : nullptr);
  if (!n) return;
  play_menu_sound(commands, *sounds, *clips, settings ? settings->effects : AudioSettings{}.effects,
                  menu_sfx ? &*menu_sfx : nullptr, *n);
}

void add_menu_sounds(engine::App& app) {
  app.add_systems(
      engine::Update,
      engine::system(menu_sounds).named("audio::menu_sounds").run_if(engine::in_state(Screen::Menu)));
}

}  // namespace kovo_game::audio
