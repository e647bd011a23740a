// settings/: the player's settings: options, soundtrack switches, volumes, the console's load times.
//
// The player's settings, the rows of the two options pages with their values and stepping, and
// the systems that apply the settings to the window, the audio state and the picture's shape.
//
// Options holds 26 bytes, in the save's layout:
//   0..3   controller layout (0, 1, 2) of persons 1..4      15  vibration (PadSettings' copy)
//   4..7   soundtrack settings word (00 08 00 00)          16  on-screen help (1)
//   8, 9, 10  music, effects, speech volume (10 each)      17  autosave (1)
//   11     difficulty as stored (0)                        18  widescreen (0)
//   12     replays: Always, Automatic (1), Manual          19  wide picture (0)
//   13     sound: Mono, Stereo (1), Dolby Pro Logic II     20  visual effects (1)
//   14     a further setting (0)                           21  display: window (0), full screen
//                                                          22  smooth motion (1)
//   23, 25 soundtrack flags (0, 1)                         24  a further setting (1)
//
// OptionsPlugin inserts Options when absent, spawns the bars camera at start-up, and in Update
// applies changed Options (apply) and fits the cameras' viewports every frame (letterbox).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_game/settings/volumes.hpp"

namespace kovo_game::pads {
enum class ButtonStyle : std::uint8_t;
}

namespace kovo_game::options {

namespace byte {
inline constexpr std::size_t kSoundtrack = 4, kMusic = 8, kEffects = 9, kSpeech = 10, kDifficulty = 11,
                             REPLAYS = 12, SOUND_MODE = 13, VIBRATION = 15, HELP = 16, AUTOSAVE = 17,
                             WIDESCREEN = 18, WIDE_PICTURE = 19, VISUAL_EFFECTS = 20, DISPLAY = 21,
                             SMOOTH = 22, SOUNDTRACK_FLAG_A = 23, SOUNDTRACK_FLAG_B = 25;
}  // namespace byte

inline constexpr std::array<std::uint8_t, 26> kDefaults = {
    0, 0, 0, 0, 0x00, 0x08, 0x00, 0x00, 10, 10, 10, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1};

struct Options {
  std::array<std::uint8_t, 26> bytes = kDefaults;

  // The controller layout of person `person` (0 for the first; persons past the fourth use the
  // fourth's).
  [[nodiscard]] std::uint8_t layout(std::size_t person) const { return bytes[person < 3 ? person : 3]; }
  [[nodiscard]] bool on(std::size_t b) const { return bytes[b] != 0; }
  friend bool operator==(const Options&, const Options&) = default;
};

// When present, decides alone whether the picture is wide: mode 0 the 4:3 picture, 1 or 2 wide.
struct PictureOverride {
  std::uint8_t mode = 0;
  [[nodiscard]] bool wide() const { return mode != 0; }
};

// Marks the camera (order -100) that clears the whole window, showing as bars beside smaller
// viewports.
struct BarsCamera {};
inline constexpr std::int32_t kBarsOrder = -100;

// --- The options page -----------------------------------------------------------------------------
// A row's value: an English text with its line in the disc's options.txt, or a number.
struct Text {
  std::string_view english;
  std::size_t line = 0;
  friend bool operator==(const Text&, const Text&) = default;
};
using Value = std::variant<Text, std::uint8_t>;

extern const std::array<std::string_view, 15> ROWS;
extern const std::array<std::string_view, 3> DIFFICULTY_NAMES;

// The row's value; none for rows without one (and for stored values out of range).
[[nodiscard]] std::optional<Value> value(std::size_t row, const Options& options,
                                         const audio::AudioSettings& volumes, std::uint8_t difficulty);
// Steps a row left (-1) or right (+1): difficulty, sound mode and replays wrap; volumes stop at
// 0 and 10; the four switches flip.
void step(std::size_t row, int delta, Options& options, audio::AudioSettings& volumes,
          std::uint8_t& difficulty);
// Whether leaving the page must apply and store: bytes 8..13, 16, 17, 18 and 20 compared.
[[nodiscard]] bool changed(const Options& a, const Options& b);
// "label  < value >", or the label alone.
[[nodiscard]] std::vector<std::string> items(std::span<const std::string_view> rows, const Options& options,
                                             const audio::AudioSettings& volumes, std::uint8_t difficulty);

// --- The PC page ----------------------------------------------------------------------------------
[[nodiscard]] std::vector<std::string> pc_items(const Options& options, bool vibration);
// Rows 0..3 flip display, wide picture, vibration and smooth motion.
void pc_step(std::size_t row, Options& options, bool& vibration);

// "B shoot   A pass   X trick move / steal   Y block / rebound" and the like: the four face
// buttons (input bits 0..3) each with its action under the layout.
[[nodiscard]] std::string layout_help(std::uint8_t layout, pads::ButtonStyle style);

// The run condition of the screen effects: true without Options or with visual effects on.
[[nodiscard]] bool effects_on(const Options* options);

// --- Systems --------------------------------------------------------------------------------------
// In frames where Options changed: the mono switch, the soundtrack settings into audio::Sounds,
// the primary window's mode (written only when it differs).
void apply(engine::World& world);
// Every frame: the picture's shape from the primary window's size (see options.cpp).
void letterbox(engine::World& world);
void spawn_bars(engine::Commands commands);

struct OptionsPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::options
