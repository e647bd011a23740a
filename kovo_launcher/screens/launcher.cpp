/*
 * Takes the launcher from its command line to a running game. run_program checks the arguments,
 * the offered disc, the icon and the fonts before it opens a window, then hands the window a
 * Launcher, whose update does one frame's work. The screen follows `stage_`: 0 asks for a disc, 1
 * is ready to play, 2 is starting the game. take_disc and start_game move it forward, and
 * watch_game brings it back to 1 if the game fails early. While `started_at_` is set, a countdown
 * runs that closes the launcher once the game has had its first moments.
 */
#include "kovo_launcher/screens/launcher.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <embedded/kovo_launcher_files.hpp>
#include <span>
#include <sys/wait.h>
#include <system_error>

#include "base/text.hpp"
#include "engine/draw/screenshot.hpp"
#include "kovo_assets/disc/game_disc.hpp"
#include "kovo_launcher/system/game.hpp"
#include "kovo_launcher/system/settings.hpp"
#include "kovo_launcher/system/spawn.hpp"

#include <fmt/format.h>

namespace kovo_launcher {

namespace {

namespace fs = std::filesystem;
namespace game_disc = kovo_assets::game_disc;

bool is_enter(SDL_Keycode k) { return k == SDLK_RETURN || k == SDLK_KP_ENTER; }

// Key repeats don't count, so a key held since an earlier screen can't set something off on this
// one.
bool pressed(const FrameInput& input, bool (*which)(SDL_Keycode)) {
  for (const auto& k : input.keys) {
    if (!k.repeat && which(k.key)) return true;
  }
  return false;
}

std::string disc_line(const std::optional<fs::path>& disc) {
  // A file name is raw bytes that need not be UTF-8, so it is converted for drawing only.
  std::string name = disc ? kovo_base::utf8_lossy(disc->filename().native()) : std::string();
  return name + "  \xC2\xB7  USA  \xC2\xB7  " + std::string(game_disc::kSerial);
}

}  // namespace

// Empty means the disc is the game's; a value is the problem to show. Callers that test the result
// are therefore asking whether something is wrong.
std::optional<std::string> check_disc(const fs::path& path) {
  const game_disc::Verdict verdict = game_disc::check(path);
  if (verdict == game_disc::Verdict::TheGame) return std::nullopt;
  return std::string(game_disc::message(verdict));
}

std::string_view usage() {
  return "usage: ZenthoMarlo [--iso <image>]\n"
         "  --iso <image>  the disc image, checked before the window opens and remembered as a\n"
         "                 chosen one is; one that is not the game's disc ends the launcher\n"
         "  --help         this text (also -h)\n";
}

tl::expected<Arguments, std::string> parse_arguments(std::span<const std::string> args) {
  Arguments out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      out.help = true;
    } else if (arg == "--iso") {
      if (i + 1 == args.size()) return tl::unexpected(std::string("--iso needs a value"));
      // Takes the next argument whatever it looks like, so "--iso --help" names an image called
      // "--help". If the option is given twice, the last one counts.
      out.iso = fs::path(args[++i]);
    } else {
      // Parsing goes on after --help, so an unknown option later in the line is still an error.
      return tl::unexpected(fmt::format("unknown option {}", arg));
    }
  }
  return out;
}

std::vector<dialog::Filter> disc_filters() { return {{"Disc image", {"iso"}}, {"All files", {"*"}}}; }

tl::expected<engine::Image, std::string> icon() {
  for (const auto& file : kovo_launcher_files::files) {
    if (file.name != "icon.png") continue;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
    auto image = engine::read_png(std::span<const std::uint8_t>(bytes, file.bytes.size()));
    // A file that can't be decoded is passed over and the search goes on; the error is returned
    // only when none gives a valid image.
    if (image && image->valid()) return std::move(*image);
  }
  return tl::unexpected(std::string("the icon's images are PNGs"));
}

Setup Setup::from_environment() {
  Setup s;
  s.settings_path = settings::path();
  s.launcher_folder = game::own_folder();
  // An empty variable counts as unset. With a path set, the launcher saves one picture of itself
  // and closes.
  if (const char* shot = std::getenv("KOVO_LAUNCHER_SHOT"); shot != nullptr && *shot != '\0') {
    s.screenshot_path = fs::path(shot);
  }
  s.dialog = dialog::SystemDialog::from_environment();
  return s;
}

Launcher::Launcher(Setup setup, const Clock& clock, look::Fonts fonts)
    : clock_(clock),
      fonts_(std::move(fonts)),
      settings_path_(std::move(setup.settings_path)),
      launcher_folder_(std::move(setup.launcher_folder)),
      screenshot_path_(std::move(setup.screenshot_path)),
      dialog_(std::move(setup.dialog)),
      backdrop_(clock.seconds()) {
  // Reads the member, since the path has been moved out of `setup`. Of `setup`, only `offered` is
  // still used after this.
  const auto remembered = settings::read(settings_path_);
  restart_screen();
  particles_ = look::particles();
  // A disc offered on the command line was checked before the window opened, and is taken in
  // place of the remembered one.
  if (setup.offered) {
    take_disc(*setup.offered);
  } else if (remembered) {
    std::error_code ec;
    // A remembered image that no longer exists is passed over without a message.
    if (fs::exists(*remembered, ec)) {
      // Kept even if the check below finds a problem: stage 0 then asks for a disc, and browse can
      // still open in this one's folder.
      disc_ = *remembered;
      disc_line_ = disc_line(disc_);
      stage_ = check_disc(*remembered) ? 0 : 1;
    }
  }
}

// False only while another program's dialog is open; the browser drawn in the window leaves input
// on.
bool Launcher::takes_input() const { return !(dialog_ && dialog_->is_open() && dialog_->blocks_window()); }

void Launcher::fail(std::string text) {
  message_ = look::Status{std::move(text), look::kFailure};
  backdrop_.stir(clock_.seconds());
}

void Launcher::restart_screen() {
  // The screen's age, handed to draw_middle each frame, is counted from here.
  screen_start_ = clock_.seconds();
  backdrop_.stir(screen_start_);
}

void Launcher::take_disc(const fs::path& path) {
  // A refused disc changes only the message: the disc held before and the current stage stay as
  // they were.
  if (auto problem = check_disc(path)) {
    fail(std::move(*problem));
    return;
  }
  // Cleared before the disc is remembered, so a failure to remember it leaves its own message
  // standing on the ready screen.
  message_.reset();
  // The disc is taken for this run even when it cannot be remembered.
  if (auto remembered = settings::remember(settings_path_, path); !remembered) {
    fail(std::string(kNotRemembered) + remembered.error());
  }
  disc_ = path;
  disc_line_ = disc_line(disc_);
  stage_ = 1;
  restart_screen();
}

void Launcher::start_game() {
  // Without a disc there is nothing to start, so the player is sent back to the screen that asks
  // for one.
  if (!disc_) {
    stage_ = 0;
    restart_screen();
    return;
  }
  std::optional<fs::path> program;
  if (launcher_folder_) program = game::find(*launcher_folder_);
  if (!program) {
    fail(std::string(kGameMissing));
    if (launcher_folder_) {
      std::string places;
      // The window shows a short message; the places that were searched go to standard error,
      // separated by commas.
      for (const auto& p : game::places(*launcher_folder_))
        places += (places.empty() ? "" : ", ") + p.string();
      std::fprintf(stderr, "ZenthoMarlo: no kovo-game at %s\n", places.c_str());
    } else {
      std::fprintf(stderr, "ZenthoMarlo: no kovo-game: the launcher's own folder is unknown\n");
    }
    return;
  }
  auto child = game::start(*program, *disc_, game::log_path(settings_path_));
  if (!child) {
    fail(std::string(kGameFailed) + child.error());
    return;
  }
  // Only one game is watched at a time. An earlier one moves to `games_`, which update passes to
  // game::reap each frame.
  if (watched_) games_.push_back(watched_->pid);
  watched_ = Watched{child->pid, child->log};
  message_ = look::Status{std::string(kStarting), look::kNotice};
  // Starts the countdown in update: unless watch_game clears it first, the launcher closes 1.6
  // seconds from now.
  started_at_ = clock_.seconds();
  stage_ = 2;
  restart_screen();
}

void Launcher::browse() {
  // A second request while a dialog is open is ignored, so the pick under way is not restarted.
  if (!dialog_ || dialog_->is_open()) return;
  std::optional<fs::path> start;
  // Opens where the current disc lies; without one, the dialog chooses its own starting folder.
  if (disc_ && disc_->has_parent_path()) start = disc_->parent_path();
  dialog_->pick(kDialogTitle, disc_filters(), start);
}

void Launcher::back() {
  message_.reset();
  stage_ = 1;
  restart_screen();
}

void Launcher::change_disc() {
  message_.reset();
  // `disc_` is kept, so the dialog opens in its folder and the old disc remains until another is
  // accepted.
  stage_ = 0;
  restart_screen();
}

void Launcher::save_screenshot(const engine::Image& image) const {
  // Called only when a path is set; the dereference relies on that.
  const fs::path& path = *screenshot_path_;
  // Letter case is ignored, so ".PNG" is accepted as well.
  if (!kovo_base::equal_ignoring_ascii_case(path.extension().native(), ".png")) {
    std::fprintf(stderr, "ZenthoMarlo: screenshot not written: %s does not end in .png\n", path.c_str());
    return;
  }
  // A failed write does not keep the launcher open; it is only reported.
  if (auto written = engine::write_png(path, image); !written) {
    std::fprintf(stderr, "ZenthoMarlo: %s\n", written.error().c_str());
  }
}

void Launcher::watch_game() {
  if (!watched_) return;
  int status = 0;
  if (!spawn::ended(watched_->pid, &status)) return;
  // Moved out before the reset, because the log's path is still needed for the message below.
  const Watched ended = std::move(*watched_);
  watched_.reset();
  // A normal exit is no failure: `started_at_` stays set and the launcher still closes when its
  // time is up.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  // The game ended with a failure within its first moments, before the launcher closed: the
  // player sees why, here, and can try again or choose another disc.
  std::optional<std::string> said;
  if (ended.log) said = game::first_error(*ended.log);
  // The first error found in the game's log is preferred; without a log or an error in it, the
  // exit status is described instead.
  const std::string why = said ? *said : game::ending(status);
  std::fprintf(stderr, "ZenthoMarlo: the game stopped (%s): %s\n", game::ending(status).c_str(), why.c_str());
  std::string text = std::string(kGameStopped) + why;
  if (ended.log) text += "\n" + std::string(kItsLog) + ended.log->string();
  fail(std::move(text));
  // Stops the countdown; otherwise update would close the window while the player is reading why
  // the game stopped.
  started_at_.reset();
  stage_ = 1;
  restart_screen();
}

void Launcher::update(const FrameInput& input, FrameOutput& output) {
  if (input.events > 0) backdrop_.stir(input.time);
  game::reap(games_);
  // Comes before the countdown test below, so a failure noticed in this frame still keeps the
  // launcher open.
  watch_game();
  // Noted before drawing, which may open or close the dialog within this same frame.
  const bool choosing = dialog_ && dialog_->is_open();

  // Dropped files: the first one is tried, the others ignored. While a dialog is open, it is in
  // charge and drops are not taken.
  if (!choosing && !input.dropped.empty()) take_disc(input.dropped.front());

  if (started_at_ && static_cast<float>(clock_.seconds() - *started_at_) > 1.6f) {
    // The game got going: it runs on alone, its output still going to its log.
    output.close = true;
    if (watched_) games_.push_back(watched_->pid);
    watched_.reset();
  }

  if (screenshot_path_) {
    // Asked for once, after two seconds. The picture arrives in the input of a later frame, where
    // it is saved and the launcher closes.
    if (!screenshot_requested_ && static_cast<float>(input.time) > 2.0f) {
      output.screenshot = true;
      screenshot_requested_ = true;
    }
    if (input.screenshot) {
      save_screenshot(*input.screenshot);
      output.close = true;
    }
  }

  draw(input, output);
  // Runs last because drawing can start a game or open a dialog, and the next wake time depends on
  // both.
  schedule(input, output);
}

void Launcher::schedule(const FrameInput& input, FrameOutput& output) const {
  output.moving = backdrop_.moving(input.time);
  std::optional<double> wake;
  // Keeps the earliest time asked for. A game started at 10.0 asks for 11.6; watching it at 10.2
  // asks for 10.25, and 10.25 wins.
  const auto sooner = [&wake](double t) { wake = wake ? std::min(*wake, t) : t; };
  if (started_at_) sooner(*started_at_ + 1.6);
  // A game just started is looked at often, so that a failure at its start shows at once.
  if (watched_) sooner(input.time + 0.05);
  if (screenshot_path_ && !screenshot_requested_) sooner(2.0);
  // Another program's dialog tells nothing when it closes; it is looked at once a second (and at
  // every event: its window closing gives the launcher's back its focus).
  if (!takes_input()) sooner(input.time + 1.0);
  // Stays empty when nothing is timed.
  output.wake_at = wake;
}

void Launcher::draw(const FrameInput& input, FrameOutput& output) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // One full-window panel, square, without margins or outline; its fill is the window's clear.
  ImGui::Begin("launcher", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
  const look::Painter painter{ImGui::GetWindowDrawList(), &fonts_};
  const ImRect panel(ImVec2(0, 0), io.DisplaySize);
  look::draw_backdrop(painter, particles_, panel, backdrop_.advance(input.time));

  bool drawn = false;
  if (dialog_ && dialog_->is_open()) {
    // Asked before poll, which may close the dialog or pass from a helper to the browser and so
    // change the answer.
    const bool in_window = dialog_->in_window();
    const dialog::Outcome outcome = dialog_->poll(input, painter, panel);
    // Handled before the middle is drawn, so the new disc or the reason for refusing it shows in
    // this same frame.
    if (outcome.kind == dialog::Outcome::Kind::Picked) take_disc(outcome.path);
    // The browser stands in for the screen's middle while it is open.
    drawn = in_window && outcome.kind == dialog::Outcome::Kind::Open;
    if (in_window && outcome.kind != dialog::Outcome::Kind::Open) {
      // Its last keys were its own: the screen below takes none this frame.
      look::draw_middle(painter, panel, stage_ == 0 ? look::Middle::Locate : look::Middle::Ready,
                        disc_.has_value(), disc_line_, message_,
                        static_cast<float>(clock_.seconds() - screen_start_));
      drawn = true;
    }
  }
  // Also reached while a helper's dialog is open, since that leaves the launcher's own screen in
  // place.
  if (!drawn) {
    const look::Middle middle = stage_ == 0   ? look::Middle::Locate
                                : stage_ == 1 ? look::Middle::Ready
                                              : look::Middle::Starting;
    const look::Action action =
        look::draw_middle(painter, panel, middle, disc_.has_value(), disc_line_, message_,
                          static_cast<float>(clock_.seconds() - screen_start_));
    const bool enter = pressed(input, is_enter);
    switch (action) {
      case look::Action::Browse:
        browse();
        break;
      case look::Action::Back:
        back();
        break;
      case look::Action::Play:
        start_game();
        break;
      case look::Action::ChangeDisc:
        change_disc();
        break;
      case look::Action::Quit:
        output.close = true;
        break;
      case look::Action::None:
        // Enter stands for the stage's main button, but only when no button was used in this
        // frame, so one frame can't do both. It does nothing at stage 2.
        if (enter && stage_ == 0)
          browse();
        else if (enter && stage_ == 1)
          start_game();
        break;
    }
    if (pressed(input, [](SDL_Keycode k) { return k == SDLK_ESCAPE; })) output.close = true;
  }
  look::draw_footer(painter, panel);
  ImGui::End();
  // Matches the three style pushes above; the two counts must change together.
  ImGui::PopStyleVar(3);
}

tl::expected<look::Fonts, std::string> install_window_fonts(Window& window) {
  auto defaults = look::default_fonts();
  if (!defaults) return tl::unexpected(defaults.error());
  std::optional<fs::path> windir;
  if (const char* w = std::getenv("WINDIR"); w != nullptr && *w != '\0') windir = fs::path(w);
  // ImGui works on one current context, so the window's own must be set before its font atlas is
  // reached through GetIO.
  ImGui::SetCurrentContext(window.imgui());
  auto fonts = look::Fonts::bake(*ImGui::GetIO().Fonts, look::install_fonts(std::move(*defaults), windir),
                                 window.scale_factor());
  // Follows the baking, to tell the window that its atlas has new contents.
  window.fonts_changed();
  return fonts;
}

// Returns 2 for a bad command line, 1 when the disc, icon, fonts or window fail, and 0 after help
// or a normal run.
int run_program(std::span<const std::string> args) {
  const auto arguments = parse_arguments(args);
  if (!arguments) {
    std::fprintf(stderr, "ZenthoMarlo: %s\n%s", arguments.error().c_str(), std::string(usage()).c_str());
    return 2;
  }
  // Comes before the disc check, so asking for help works even beside an image that would be
  // refused.
  if (arguments->help) {
    std::fputs(std::string(usage()).c_str(), stdout);
    return 0;
  }
  // A disc given on the command line is checked before anything else, as every program checks the
  // disc it is given.
  if (arguments->iso) {
    const auto finding = game_disc::examine(*arguments->iso);
    if (finding.verdict != game_disc::Verdict::TheGame) {
      std::fprintf(stderr, "ZenthoMarlo: %s\n",
                   game_disc::first_line(*arguments->iso, finding.verdict).c_str());
      // The detail is an extra line, printed only when the examination gave one.
      if (!finding.detail.empty()) std::fprintf(stderr, "ZenthoMarlo: %s\n", finding.detail.c_str());
      return 1;
    }
  }
  auto picture = icon();
  if (!picture) {
    std::fprintf(stderr, "ZenthoMarlo: %s\n", picture.error().c_str());
    return 1;
  }
  // Fonts are looked for before the window opens, so a missing font opens no window at all.
  if (auto found = look::default_fonts(); !found) {
    std::fprintf(stderr, "ZenthoMarlo: %s\n", found.error().c_str());
    return 1;
  }
  WindowOptions options;
  options.title = std::string(kWindowTitle);
  options.width = kWindowWidth;
  options.height = kWindowHeight;
  options.min_width = kMinWidth;
  options.min_height = kMinHeight;
  options.icon = std::move(*picture);
  auto window = Window::open(options);
  if (!window) {
    std::fprintf(stderr, "ZenthoMarlo: %s\n", window.error().c_str());
    return 1;
  }
  auto fonts = install_window_fonts(**window);
  if (!fonts) {
    std::fprintf(stderr, "ZenthoMarlo: %s\n", fonts.error().c_str());
    return 1;
  }
  // The window must be open by now: the dialog's order depends on SDL's video driver, which is
  // known only once SDL has started.
  Setup setup = Setup::from_environment();
  // Remembered whole: the next start may be in another folder.
  if (arguments->iso) {
    std::error_code ec;
    const fs::path whole = fs::absolute(*arguments->iso, ec);
    // Started in /games with "--iso disc.iso", this offers /games/disc.iso. If the working folder
    // can't be found, the path is passed on as typed.
    setup.offered = ec ? *arguments->iso : whole;
  }
  // Declared after the window whose clock it is given, so it is destroyed first, while that clock
  // still exists.
  Launcher launcher(std::move(setup), (*window)->clock(), std::move(*fonts));
  (*window)->run(launcher);
  return 0;
}

}  // namespace kovo_launcher
