/*
 * Turns the stored option bytes into menu rows, steps them, and carries them over to the window,
 * the audio state and the camera viewports. items prints what value reads and step changes the
 * same rows, so the case numbers in both must match the order of ROWS; pc_items and pc_step share
 * a row order of their own. Stepping alters just the objects handed in: window and sound follow
 * once the world's Options resource changes and apply runs. letterbox works every frame instead,
 * and follow_switched_songs carries the story's song marks into the same bytes.
 */
#include "kovo_game/settings/options.hpp"

#include <algorithm>

#include "engine/platform/window.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/settings/switched_songs.hpp"
#include "kovo_game/settings/trax.hpp"

#include <fmt/format.h>

namespace kovo_game::options {

namespace {

constexpr std::array<std::string_view, 3> kSoundNames = {"Mono", "Stereo", "Dolby Pro Logic II"};
constexpr std::array<std::string_view, 3> kReplayNames = {"Always", "Automatic", "Manual"};

// C++ keeps the sign in a remainder, so 3 is added before the second one: 0 stepped left is -1,
// then 2, the last choice. A stored value out of range also lands in 0..2.
std::uint8_t wrap3(int v) { return static_cast<std::uint8_t>(((v % 3) + 3) % 3); }
void flip(std::uint8_t& b) { b = b == 0 ? 1 : 0; }
Text on_off(bool on) { return on ? Text{"On", 27} : Text{"Off", 28}; }
// The view returned points into the value's text or into `number`, so the caller must keep that
// string alive while using the view.
std::string_view shown(const Value& v, std::string& number) {
  if (const auto* t = std::get_if<Text>(&v)) return t->english;
  number = fmt::format("{}", std::get<std::uint8_t>(v));
  return number;
}
std::string_view on_off_text(bool on) { return on ? "On" : "Off"; }

// The actions of input bits 0..3 under each controller layout.
constexpr std::array<std::array<std::string_view, 4>, 3> kLayoutActions = {{
    {"shoot", "pass", "trick move / steal", "block / rebound"},
    {"pass", "shoot, block / rebound", "block / rebound", "trick move / steal"},
    {"shoot, block / rebound", "pass", "trick move / steal", "block / rebound"},
}};

}  // namespace

const std::array<std::string_view, 15> ROWS = {
    "Difficulty",     "Controller Layout", "Game Data",  "Trax",          "Audio Options",
    "Speech Volume",  "Music Volume",      "SFX Volume", "Replays",       "Onscreen Help",
    "Visual Effects", "Autosave",          "Widescreen", "Adjust Screen", "Exit"};
const std::array<std::string_view, 3> DIFFICULTY_NAMES = {"Got Game (Basic)", "Mad Game (Medium)",
                                                          "Legendary (Hard)"};

std::optional<Value> value(std::size_t row, const Options& o, const audio::AudioSettings& volumes,
                           std::uint8_t difficulty) {
  const std::uint8_t sound = o.bytes[byte::SOUND_MODE];
  const std::uint8_t replays = o.bytes[byte::REPLAYS];
  switch (row) {
    case 0:
      if (difficulty < 3) return Text{DIFFICULTY_NAMES[difficulty], 21u + difficulty};
      return std::nullopt;
    case 4:
      if (sound < 3) return Text{kSoundNames[sound], 24u + sound};
      return std::nullopt;
    case 5:
      return volumes.speech;
    case 6:
      return volumes.music;
    case 7:
      return volumes.effects;
    case 8:
      if (replays < 3) return Text{kReplayNames[replays], 47u + replays};
      return std::nullopt;
    case 9:
      return on_off(o.on(byte::HELP));
    case 10:
      return on_off(o.on(byte::VISUAL_EFFECTS));
    case 11:
      return on_off(o.on(byte::AUTOSAVE));
    case 12:
      return on_off(o.on(byte::WIDESCREEN));
    default:
      return std::nullopt;
  }
}

void step(std::size_t row, int delta, Options& o, audio::AudioSettings& volumes, std::uint8_t& difficulty) {
  // The sum is made as an int, so 0 stepped left reaches the clamp as -1 and stays 0 instead of
  // wrapping to 255 and ending at 10.
  auto volume = [&](std::uint8_t& v) { v = static_cast<std::uint8_t>(std::clamp(int{v} + delta, 0, 10)); };
  switch (row) {
    case 0:
      difficulty = wrap3(int{difficulty} + delta);
      break;
    case 4:
      o.bytes[byte::SOUND_MODE] = wrap3(int{o.bytes[byte::SOUND_MODE]} + delta);
      break;
    case 5:
      volume(volumes.speech);
      break;
    case 6:
      volume(volumes.music);
      break;
    case 7:
      volume(volumes.effects);
      break;
    case 8:
      o.bytes[byte::REPLAYS] = wrap3(int{o.bytes[byte::REPLAYS]} + delta);
      break;
    case 9:
      flip(o.bytes[byte::HELP]);
      break;
    case 10:
      flip(o.bytes[byte::VISUAL_EFFECTS]);
      break;
    case 11:
      flip(o.bytes[byte::AUTOSAVE]);
      break;
    case 12:
      flip(o.bytes[byte::WIDESCREEN]);
      break;
    default:
      break;
  }
}

// step puts volumes and difficulty into its other arguments, not into Options, so a change to them
// shows here only once it has been copied into bytes 8..11.
bool changed(const Options& a, const Options& b) {
  for (std::size_t k : {8, 9, 10, 11, 12, 13, 16, 17, 18, 20}) {
    if (a.bytes[k] != b.bytes[k]) return true;
  }
  return false;
}

std::vector<std::string> items(std::span<const std::string_view> rows, const Options& o,
                               const audio::AudioSettings& volumes, std::uint8_t difficulty) {
  std::vector<std::string> out;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const auto v = value(row, o, volumes, difficulty);
    if (!v) {
      out.emplace_back(rows[row]);
      continue;
    }
    // Declared afresh for each row, and it outlives the format call that reads the view shown
    // returns into it.
    std::string number;
    out.push_back(fmt::format("{}  < {} >", rows[row], shown(*v, number)));
  }
  return out;
}

std::vector<std::string> pc_items(const Options& o, bool vibration) {
  return {
      fmt::format("Display  < {} >", o.on(byte::DISPLAY) ? "Full Screen" : "Window"),
      fmt::format("Wide Picture  < {} >", on_off_text(o.on(byte::WIDE_PICTURE))),
      fmt::format("Vibration  < {} >", on_off_text(vibration)),
      fmt::format("Smooth Motion  < {} >", on_off_text(o.on(byte::SMOOTH))),
      "Online",
      "Watch A Game",
      "Created Teams",
      "Back",
  };
}

// Vibration is the caller's own flag here; byte 15 of Options is neither read nor written by the
// PC page. Rows 4..7 are plain labels and change nothing.
void pc_step(std::size_t row, Options& o, bool& vibration) {
  switch (row) {
    case 0:
      flip(o.bytes[byte::DISPLAY]);
      break;
    case 1:
      flip(o.bytes[byte::WIDE_PICTURE]);
      break;
    case 2:
      vibration = !vibration;
      break;
    case 3:
      flip(o.bytes[byte::SMOOTH]);
      break;
    default:
      break;
  }
}

std::string layout_help(std::uint8_t layout, pads::ButtonStyle style) {
  // A layout past 2 is read as layout 0, which keeps the index inside the table.
  const auto& actions = kLayoutActions[layout < 3 ? layout : 0];
  const auto& face = pads::names(style).face;
  return fmt::format("{} {}   {} {}   {} {}   {} {}", face[0], actions[0], face[1], actions[1], face[2],
                     actions[2], face[3], actions[3]);
}

bool effects_on(const Options* options) { return options == nullptr || options->on(byte::VISUAL_EFFECTS); }

void apply(engine::World& world) {
  const auto* options = world.find_resource<Options>();
  if (options == nullptr) return;
  const Options& o = *options;
  // Only choice 0 is mono; 1 and 2 both clear the switch.
  audio::MONO = o.bytes[byte::SOUND_MODE] == 0;
  if (auto* sounds = world.find_resource<audio::Sounds>()) {
    // The mask is stored little-endian; byte 23 is the in-order switch, byte 25 the path music's.
    std::uint32_t mask = 0;
    // With the default bytes 00 08 00 00 the second byte is shifted by 8, giving the mask 0x800,
    // which is bit 11 alone.
    for (std::size_t i = 0; i < 4; ++i) mask |= std::uint32_t{o.bytes[byte::kSoundtrack + i]} << (8 * i);
    const bool in_order = o.bytes[byte::SOUNDTRACK_FLAG_A] != 0;
    const bool path_music = o.bytes[byte::SOUNDTRACK_FLAG_B] != 0;
    // Sounds is opened for writing only when one of the three settings differs, so a change to
    // some other option leaves it alone.
    if (sounds->song_mask != mask || sounds->in_order != in_order || sounds->path_music != path_music) {
      audio::Sounds& s = world.resource_mut<audio::Sounds>();
      s.song_mask = mask;
      s.in_order = in_order;
      s.path_music = path_music;
    }
  }
  // Full screen covers the monitor the window is on; one kept on another monitor comes back.
  const engine::WindowMode wanted =
      o.on(byte::DISPLAY) ? engine::WindowMode::borderless_fullscreen() : engine::WindowMode::windowed();
  // The windows to change are collected first and written after the query has ended, so nothing is
  // modified while it is being walked.
  std::vector<engine::Entity> windows;
  engine::Query<engine::Entity, const engine::Window&, engine::With<engine::PrimaryWindow>>(world).each(
      [&](engine::Entity e, const engine::Window& w) {
        if (w.mode != wanted) windows.push_back(e);
      });
  for (engine::Entity e : windows) world.get_mut<engine::Window>(e)->mode = wanted;
}

// The picture's shape, from the primary window's physical size w x h:
//   wide picture and w > 2h: a centred pillarbox trunc(16h / 9) wide for every camera but the
//     3-D ones, which keep the whole window (their picture is wide already);
//   4:3 picture and 3w > 4h: a centred pillarbox trunc(4h / 3) wide for every camera;
//   otherwise the whole window for every camera.
// Only cameras that draw to the window are fitted, and a viewport is written only when it
// differs. The bars camera clears the whole window behind them: on for the 4:3 pillarbox, off
// without bars, and for the wide pillarbox on only while no active 3-D camera covers the window.
void letterbox(engine::World& world) {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>>(world).each(
      [&](const engine::Window& w) {
        size = std::pair{w.physical_width(), w.physical_height()};
      });
  // Without a primary window there is no shape to work out, and viewports and bars stay as they
  // were.
  if (!size) return;
  const auto [w, h] = *size;
  const auto* picture = world.find_resource<PictureOverride>();
  const auto* options = world.find_resource<Options>();
  // With neither resource present the picture counts as 4:3.
  const bool wide =
      picture != nullptr ? picture->wide() : options != nullptr && options->on(byte::WIDESCREEN);

  enum class Shape { Whole, Wide, Narrow } shape = Shape::Whole;
  std::uint32_t width = w;
  // The products are taken in 64 bits so that large sizes cannot overflow. A wide picture in 2560
  // x 1080 passes (2560 > 2160) and becomes 1920 wide with 320 on each side; 1920 x 1080 does not
  // pass and stays whole. A 4:3 picture in 1920 x 1080 passes (5760 > 4320) and becomes 1440 wide
  // with 240 on each side.
  if (wide && std::uint64_t{w} > 2 * std::uint64_t{h}) {
    shape = Shape::Wide;
    width = static_cast<std::uint32_t>(16 * std::uint64_t{h} / 9);
  } else if (!wide && 3 * std::uint64_t{w} > 4 * std::uint64_t{h}) {
    shape = Shape::Narrow;
    width = static_cast<std::uint32_t>(4 * std::uint64_t{h} / 3);
  }
  // The width never exceeds w, so the unsigned difference cannot wrap. An odd remainder leaves its
  // extra pixel on the right.
  const engine::Viewport pillar{{(w - width) / 2, 0}, {width, h}, 0.0f, 1.0f};

  struct Change {
    engine::Entity camera;
    std::optional<engine::Viewport> viewport;
  };
  std::vector<Change> changes;
  std::optional<engine::Entity> bars;
  bool bars_active = false;
  bool three_d_on_window = false;
  engine::Query<engine::Entity, const engine::Camera&, const engine::Camera3d*, const BarsCamera*>(world)
      .each([&](engine::Entity e, const engine::Camera& c, const engine::Camera3d* three_d,
                const BarsCamera* is_bars) {
        if (!c.target.is_window()) return;
        if (is_bars != nullptr) {
          bars = e;
          bars_active = c.is_active;
          return;
        }
        // The bars camera may be met before or after the 3-D ones, so this is only gathered here
        // and the bars are decided once the query is done.
        if (three_d != nullptr && c.is_active) three_d_on_window = true;
        // Left empty, this means the whole window, which also removes a pillarbox from an earlier
        // frame when the shape changes back.
        std::optional<engine::Viewport> wanted;
        if (shape == Shape::Narrow || (shape == Shape::Wide && three_d == nullptr)) wanted = pillar;
        if (c.viewport != wanted) changes.push_back({e, wanted});
      });
  for (const Change& change : changes)
    world.get_mut<engine::Camera>(change.camera)->viewport = change.viewport;
  if (bars) {
    const bool on = shape == Shape::Narrow || (shape == Shape::Wide && !three_d_on_window);
    if (on != bars_active) world.get_mut<engine::Camera>(*bars)->is_active = on;
  }
}

void follow_switched_songs(engine::OptResMut<story::Save> save, engine::OptResMut<Options> options,
                           engine::OptResMut<audio::Sounds> sounds) {
  if (!save || !options) return;
  // The marks are looked at every frame, so this read goes around change detection; the save is
  // written only further down, when there are marks to clear.
  const std::uint32_t marked = save.bypass_change_detection()->story.story_flags;
  if (marked == 0) return;
  Options& o = *options;
  story::set_song_mask(o, story::song_mask(o) & ~marked);
  // Clearing the marks makes them act once. Left set, they would clear the same mask bits again
  // next frame and undo whatever the player switches in the music list.
  save->story.story_flags = 0;
  // The same three fields that apply copies are set here directly; without Sounds the options
  // still take the change.
  if (sounds) {
    sounds->song_mask = story::song_mask(o);
    sounds->in_order = o.bytes[byte::SOUNDTRACK_FLAG_A] != 0;
    sounds->path_music = o.bytes[byte::SOUNDTRACK_FLAG_B] != 0;
  }
}

void spawn_bars(engine::Commands commands) {
  commands.spawn(engine::Camera(kBarsOrder), engine::Camera2d{}, BarsCamera{});
}

void OptionsPlugin::build(engine::App& app) {
  // Options already inserted by other code are kept; the defaults only fill a gap.
  app.insert_resource_if_absent(Options{});
  app.add_systems(engine::Startup, spawn_bars);
  app.add_systems(engine::Update, engine::system(apply).run_if(engine::resource_changed<Options>()));
  // Runs without a condition, because a window can be resized and a camera can appear while
  // Options stays the same.
  app.add_systems(engine::Update, letterbox);
  app.add_systems(engine::Update, follow_switched_songs);
}

}  // namespace kovo_game::options
