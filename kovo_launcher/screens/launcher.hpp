// The launcher: one window that asks for the disc image of the player's own disc, checks it,
// remembers it in launcher.json and starts the game client with it.
//
// Stages: 0 locate a disc, 1 ready to play, 2 starting the game.
//   0 -> 1  a disc that passes the check (from the dialog or a drop), or "Back"
//   1 -> 0  "Change disc"
//   1 -> 2  the game started, its output going to kovo-game.log beside launcher.json; the window
//           closes 1.6 s later and the game runs on
//   2 -> 1  the game ended with a failure before that: its first error line and its log's path
//           become the status line in red, and the launcher stays open
// Every stage ends on "Quit", Escape or the window's close button. Failures become the status
// line in red; none ends the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "engine/draw/render.hpp"
#include "kovo_launcher/dialog/dialog.hpp"
#include "kovo_launcher/window/look.hpp"
#include "kovo_launcher/window/window.hpp"

namespace kovo_launcher {

// Fixed texts.
inline constexpr std::string_view kWindowTitle = "Zentho Marlo";
inline constexpr std::string_view kDialogTitle = "Locate your disc image";
inline constexpr std::string_view kNotRemembered = "Found it, but couldn't remember it: ";
inline constexpr std::string_view kGameMissing =
    "The game's files weren't found or couldn't be unpacked. Download the release again and run it from "
    "there.";
inline constexpr std::string_view kGameFailed = "The game didn't start: ";
inline constexpr std::string_view kStarting = "Starting the game\xE2\x80\xA6";
// The game ended with a failure before the launcher closed: this, then what it said (or how it
// ended), then where its log is.
inline constexpr std::string_view kGameStopped = "The game stopped: ";
inline constexpr std::string_view kItsLog = "Its log: ";

// The window: 1040 x 620 points, at least 760 x 480.
inline constexpr int kWindowWidth = 1040, kWindowHeight = 620;
inline constexpr int kMinWidth = 760, kMinHeight = 480;

// The disc check: nothing when the image is the game's disc, else the message to show (the one the
// programs print first of it, kovo_assets/disc/game_disc.hpp).
[[nodiscard]] std::optional<std::string> check_disc(const std::filesystem::path& path);

// The dialog's filters: "Disc image" (iso), then "All files".
[[nodiscard]] std::vector<dialog::Filter> disc_filters();

// The program's icon: a 64 x 64 RGBA picture built into the program. Fails with "the icon's
// images are PNGs".
[[nodiscard]] tl::expected<engine::Image, std::string> icon();

// The command line: nothing, or `--iso <image>`, a disc offered as a dropped one is; -h and
// --help give the usage.
struct Arguments {
  std::optional<std::filesystem::path> iso;
  bool help = false;
};
// The usage, each line ending in a line break.
[[nodiscard]] std::string_view usage();
// The arguments after the program's name, or the message of the first one that is wrong ("unknown
// option X", "--iso needs a value").
[[nodiscard]] tl::expected<Arguments, std::string> parse_arguments(std::span<const std::string> args);

// What the launcher is given at start.
struct Setup {
  std::optional<std::filesystem::path> offered;          // --iso: taken as a dropped disc is
  std::filesystem::path settings_path;                   // launcher.json
  std::optional<std::filesystem::path> launcher_folder;  // where the game is looked for
  std::optional<std::filesystem::path> screenshot_path;  // KOVO_LAUNCHER_SHOT
  std::unique_ptr<dialog::FileDialog> dialog;            // the file dialog

  // settings::path(), the launcher's own folder, KOVO_LAUNCHER_SHOT and the system's dialog
  // (call after the window opened: the dialog's choice depends on SDL's video driver).
  [[nodiscard]] static Setup from_environment();
};

class Launcher final : public App {
 public:
  // The creation step: reads launcher.json, takes the screen start, makes the particles and
  // checks the remembered disc (a path that no longer exists is dropped silently; one that fails
  // the check stays chosen, on the locate screen, without a message). `fonts` may be empty when
  // nothing is drawn (then no text shows). The clock must outlive the launcher.
  Launcher(Setup setup, const Clock& clock, look::Fonts fonts = {});

  // The per-frame step. It also tells the window when the next frame is due: every display period
  // while the backdrop moves (any event and any change of the screen set it going), and otherwise
  // at the started game's close, the screenshot's time and, while another program's dialog is
  // open, once a second.
  void update(const FrameInput& input, FrameOutput& output) override;
  bool takes_input() const override;

  // Tries a newly offered disc: a failing one leaves disc, stage and launcher.json as they were;
  // a passing one is remembered (or the status line says why it could not be) and the ready
  // screen fades in.
  void take_disc(const std::filesystem::path& path);
  // "Play" or Enter on the ready screen.
  void start_game();
  // "Browse" or Enter on the locate screen.
  void browse();
  // "Back", "Change disc".
  void back();
  void change_disc();

  [[nodiscard]] std::uint8_t stage() const { return stage_; }
  [[nodiscard]] const std::optional<std::filesystem::path>& disc() const { return disc_; }
  [[nodiscard]] const std::optional<look::Status>& message() const { return message_; }
  [[nodiscard]] const std::filesystem::path& settings_path() const { return settings_path_; }
  [[nodiscard]] double screen_start() const { return screen_start_; }
  [[nodiscard]] const std::vector<look::Particle>& particles() const { return particles_; }
  [[nodiscard]] const std::vector<pid_t>& running_games() const { return games_; }
  // The game started last, while the launcher still waits to see that it got going.
  [[nodiscard]] std::optional<pid_t> watched_game() const {
    return watched_ ? std::optional<pid_t>(watched_->pid) : std::nullopt;
  }

 private:
  void fail(std::string text);
  void restart_screen();
  // When the next frame is due without an event.
  void schedule(const FrameInput& input, FrameOutput& output) const;
  void save_screenshot(const engine::Image& image) const;
  void draw(const FrameInput& input, FrameOutput& output);
  // Whether the watched game has ended; when it ended with a failure, says so (2 -> 1).
  void watch_game();

  const Clock& clock_;
  look::Fonts fonts_;
  std::filesystem::path settings_path_;
  std::optional<std::filesystem::path> launcher_folder_;
  std::optional<std::filesystem::path> screenshot_path_;
  std::unique_ptr<dialog::FileDialog> dialog_;
  std::vector<look::Particle> particles_;
  look::BackdropClock backdrop_;
  std::optional<std::filesystem::path> disc_;
  std::string disc_line_;  // the ready screen's line for the disc, made once per disc
  std::optional<look::Status> message_;
  double screen_start_ = 0.0;
  std::optional<double> started_at_;
  bool screenshot_requested_ = false;
  std::uint8_t stage_ = 0;
  std::vector<pid_t> games_;  // started games not yet reaped, past the watch
  struct Watched {
    pid_t pid = -1;
    std::optional<std::filesystem::path> log;
  };
  std::optional<Watched> watched_;  // the game started last, until the window closes or it ends
};

// The creation step's fonts for a window: DejaVu Sans (and, with WINDIR, the condensed face)
// baked at the window's scale factor into its ImGui atlas.
[[nodiscard]] tl::expected<look::Fonts, std::string> install_window_fonts(Window& window);

// The whole program: the command line, icon, fonts, window, launcher, frames until closed.
// Returns the exit code; a start-up failure is printed on standard error as "ZenthoMarlo: " and
// its message. A disc given with --iso is checked before the window opens: one that is not the
// game's disc in good order is said as every program says it (kovo_assets/disc/game_disc.hpp),
// each line after "ZenthoMarlo: ", and the program ends with exit code 1. A wrong argument gives
// its message and the usage on standard error and exit code 2; --help the usage on standard
// output and exit code 0.
int run_program(std::span<const std::string> args);

}  // namespace kovo_launcher
