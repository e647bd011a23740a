// The boot screen: the console's boot picture with its loading bar for as long as the console
// took to boot, then the save dialog that checks the save file, then a screen change to the title
// page and the menus.
//
// The bar follows the console's own timeline whatever the hold: console hundredths of a second
// l = 100 x (now - start) x 13.62 / hold, and its length (640 x 480 units, single precision):
//   l < 244: none; 244..251: 0 to 1.12; 251..416: 1.12; 416..1254: 1.12 to 69.58;
//   1254..1257: 69.58; from 1257: 146.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/state.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/pace.hpp"
#include "kovo_game/transitions/transition.hpp"

namespace kovo_game::boot {

// The boot screen's state (an engine resource).
struct Boot {
  double start = 0.0;                                    // real seconds at which Boot was entered
  std::optional<engine::Handle<engine::Image>> picture;  // released when the dialog starts
  card::Holds holds = card::Holds::Missing;              // what the save file held at entry
  bool dialog_started = false;
};

// The console's boot time in seconds.
inline constexpr double kConsoleBoot = 13.62;
// The picture's hold: the console's boot time with the console load times, else one second.
[[nodiscard]] double hold_seconds(bool console_times);
// Console hundredths of a second at `since` seconds into a hold of `hold` seconds.
[[nodiscard]] float console_hundredths(double since, double hold);
// The bar's length at console hundredths `l`; 0 draws no bar.
[[nodiscard]] float bar_length(float l);
// The boot picture as an image: x = width / 512, 320x by 240x pixels (rounded down), the
// picture's rows and columns that fit copied with alpha 255. None for a zero-sized image, and
// (with a warning) for a shape whose image would pass both kBootPixelsFloor and
// kBootPixelsPerPicturePixel times the picture's own pixels.
inline constexpr std::uint64_t kBootPixelsFloor = 1280 * 960;
inline constexpr std::uint64_t kBootPixelsPerPicturePixel = 4;
[[nodiscard]] std::optional<engine::Image> boot_image(const kovo_assets::ssh::Texture& picture);

// Carries out the dialog's request of this frame (write, read check, new story); true once the
// dialog has finished, when it is closed.
bool settle(card::Card& card, story::Save& save);

// Entering Boot: the camera, the picture of "/xldscrn.bin", the start time and the save's state.
void start(engine::Commands commands, engine::ResMut<Boot> boot, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images, engine::Res<engine::RealTime> real,
           engine::Res<story::Save> save);
// Each frame in Boot: the hold, the dialog, then the change to the title page and Menu.
void run(engine::Res<engine::RealTime> real, engine::ResMut<Boot> boot, engine::ResMut<card::Card> card,
         menu::MenuInput input, engine::ResMut<story::Save> save, engine::OptRes<options::Options> options,
         engine::ResMut<engine::NextState<Screen>> next, engine::ResMut<transition::Transition> change);
// The picture, the bar and the dialog.
void draw(engine::World& world, engine::Local<engine::Handle<engine::Image>> bar);

struct BootPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::boot
