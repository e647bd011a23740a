/*
 * Checks which sound a frame of menu input calls for, and how a sound from the menu bank becomes
 * an audio player. The first test runs menu_sound on a table of presses with no app behind it. The
 * second builds a small bank in memory, plays one slot twice through play_menu_sound and counts
 * the cached clips and spawned players. Commands take effect only at a flush, so the players are
 * looked at after it.
 */
#include "kovo_game/menu/flows/menu_sounds.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/platform/audio.hpp"
#include "engine/platform/input.hpp"
#include "kovo_audio/sound/bank.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/sources.hpp"
#include "testkit/media/sound_writer.hpp"

#include <gtest/gtest.h>

namespace menu_sounds_test {
namespace {

using engine::GamepadButton;
using engine::KeyCode;
using kovo_game::menu::MenuInput;

// Holds the devices that one frame of input reads. Pads are looked up in the world, so a pad has
// to be spawned there before input() is called.
struct Frame {
  engine::World world;
  engine::ButtonInput<KeyCode> keys;
  kovo_game::pads::PadNav nav;
  MenuInput::Lock lock;
  MenuInput input() { return MenuInput(keys, MenuInput::Pads(world), nav, lock); }
};

TEST(MenuSounds, APageSoundWinsThenBackConfirmAndTheArrowsInThatOrder) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::optional<GamepadButton> button;
    std::optional<std::uint16_t> pending;
    std::optional<std::uint16_t> sound;
  };
  // Escape with Enter gives 4, the back sound, and not the 9 of confirm, which shows the order
  // between them. Up and S give 3 and left gives 2. An empty sound means silence.
  const Case cases[] = {
      {"a pending sound wins over a key", {KeyCode::Enter}, std::nullopt, 17, 17},
      {"Escape and Enter: back only", {KeyCode::Escape, KeyCode::Enter}, std::nullopt, std::nullopt, 4},
      {"Space alone", {KeyCode::Space}, std::nullopt, std::nullopt, 9},
      {"the pad's North", {}, GamepadButton::North, std::nullopt, 4},
      {"the pad's Start", {}, GamepadButton::Start, std::nullopt, 9},
      {"an up arrow", {KeyCode::ArrowUp}, std::nullopt, std::nullopt, 3},
      {"S", {KeyCode::KeyS}, std::nullopt, std::nullopt, 3},
      {"a left arrow", {KeyCode::ArrowLeft}, std::nullopt, std::nullopt, 2},
      {"nothing", {}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new Frame for each case keeps the keys and pads of one case out of the next.
    Frame f;
    for (const KeyCode k : c.keys) f.keys.press(k);
    if (c.button) {
      const engine::Entity pad = f.world.spawn(engine::Gamepad{});
      f.world.get_mut<engine::Gamepad>(pad)->buttons.press(*c.button);
    }
    kovo_game::menu::Menus menus;
    menus.pending_sound = c.pending;
    EXPECT_EQ(kovo_game::audio::menu_sound(f.input(), &menus), c.sound) << c.name;
    // Choosing the sound uses up the pending one; if it stayed, it would play again on the next
    // frame.
    EXPECT_FALSE(menus.pending_sound) << c.name;
  }
}

TEST(MenuSounds, WithoutTheFrontEndEngineAClipIsDecodedOnceAndPlayedAtTheEffectsVolume) {
  engine::App app;
  app.add_plugin(engine::AudioPlugin{});
  app.add_audio_source<kovo_game::audio::Pcm>();
  kovo_game::audio::Sounds sounds;
  // Only slot 3 of the four gets a sound, which leaves slot 1 as the empty one for the last check.
  std::vector<std::optional<kovo_testkit::BankSound>> slots(4);
  kovo_testkit::BankSound s;
  s.tags = {{0x85, 28}};
  std::array<std::int8_t, 28> codes{};
  codes.fill(1);
  s.channels = {kovo_testkit::vag_frame(0, 0, 0, codes)};
  slots[3] = s;
  auto bank = kovo_audio::bank::Bank::parse(kovo_testkit::bnkl_bank(slots));
  ASSERT_TRUE(bank) << bank.error().to_string();
  sounds.menu_bank = std::move(*bank);
  app.insert_resource(std::move(sounds));
  engine::World& w = app.world();
  // Each press is flushed on its own, so the second finds the clip that the first left in the
  // cache.
  for (int press = 0; press < 2; ++press) {
    engine::Commands commands(w);
    kovo_game::audio::play_menu_sound(commands, w.resource_mut<kovo_game::audio::Sounds>(),
                                      w.resource_mut<engine::Assets<kovo_game::audio::Pcm>>(), 5, nullptr, 3);
    w.flush();
  }
  EXPECT_EQ(w.resource<kovo_game::audio::Sounds>().menu_clips.size(), 1u);
  std::vector<engine::Handle<kovo_game::audio::Pcm>> played;
  // The app is never updated here, so neither player has been despawned and both can be counted.
  engine::Query<const engine::AudioPlayer<kovo_game::audio::Pcm>&, const kovo_game::audio::Part&>(w).each(
      [&](const auto& p, kovo_game::audio::Part part) {
        played.push_back(p.source);
        // An effects volume of 5 comes out as 0.25 and not 0.5, so the setting does not scale the
        // sound linearly.
        EXPECT_FLOAT_EQ(p.settings.volume, 0.25f);
        EXPECT_EQ(p.settings.mode, engine::PlaybackSettings::Mode::Despawn);
        EXPECT_EQ(part, kovo_game::audio::Part::Effects);
      });
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0], played[1]);  // the cached clip
  // No bank, or a slot without a sound: nothing plays.
  engine::Commands commands(w);
  // Slot 1 is inside the bank but empty. The cache must still hold one clip afterwards, so a
  // missing sound leaves no entry behind.
  kovo_game::audio::play_menu_sound(commands, w.resource_mut<kovo_game::audio::Sounds>(),
                                    w.resource_mut<engine::Assets<kovo_game::audio::Pcm>>(), 5, nullptr, 1);
  w.flush();
  EXPECT_EQ(w.resource<kovo_game::audio::Sounds>().menu_clips.size(), 1u);
}

}  // namespace
}  // namespace menu_sounds_test
