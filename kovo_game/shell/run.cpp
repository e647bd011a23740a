#include "kovo_game/shell/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/panic.hpp"
#include "engine/app/log.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/state.hpp"
#include "engine/sdl/devices.hpp"
#include "kovo_assets/disc/game_disc.hpp"
#include "kovo_assets/gamecube/gc_character/settings.hpp"
#include "kovo_assets/gamecube/gc_discs.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/misses.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/original_save.hpp"
#include "kovo_game/data/roster.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/court/intro.hpp"
#include "kovo_game/match/effects/ambience.hpp"
#include "kovo_game/match/effects/ballfx.hpp"
#include "kovo_game/match/effects/trails.hpp"
#include "kovo_game/match/hud/systems.hpp"
#include "kovo_game/match/loading_cards.hpp"
#include "kovo_game/match/loading_view.hpp"
#include "kovo_game/match/plugin.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/flows/boot.hpp"
#include "kovo_game/menu/flows/credits.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "kovo_game/online/plugin.hpp"
#include "kovo_game/pages/baller/art.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/shell/script.hpp"
#include "kovo_game/sound/plugin.hpp"
#include "kovo_game/sound/sfx_plugin.hpp"
#include "kovo_game/sound/squeak.hpp"
#include "kovo_game/transitions/movie.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "kovo_render/app/plugin.hpp"
#include "kovo_render/app/screenshot.hpp"
#include "kovo_render/app/sun.hpp"
#include "kovo_render/app/window.hpp"
#include "kovo_render/picture/hires.hpp"

#include <fmt/format.h>

namespace kovo_game {

namespace fs = std::filesystem;
using kovo_base::error::Error;

namespace {

constexpr std::string_view kTitle = "Zentho Marlo";
constexpr float kAmbientBrightness = 400.0f;

tl::unexpected<Error> failure(std::string text) { return kovo_base::fail(Error::text(std::move(text))); }

// The disc at `image` is not the game's disc in good order: first what it is, as every program
// says it, then (when the check has them) the reader's own words on a line of their own.
tl::unexpected<Error> disc_refused(const fs::path& image, const kovo_assets::game_disc::Finding& finding) {
  std::string text = kovo_assets::game_disc::first_line(image, finding.verdict);
  if (!finding.detail.empty()) text += "\nerror: " + finding.detail;
  return failure(std::move(text));
}

// A start-up line on the error stream.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// An option's path, else its environment variable when set and not empty.
std::optional<fs::path> option_or_env(const std::optional<fs::path>& option, const char* variable) {
  if (option) return option;
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

// The HD pack's warning lines (a pack picture that does not decode), each frame that has any.
void report_hires_warnings() {
  for (const std::string& line : kovo_render::hires::take_warnings()) say(line);
}

// Step 4: the sibling titles' GameCube discs, third title first. A disc that cannot be used only
// warns; its characters keep their stand-ins.
void add_gamecube_discs(const GameArgs& args) {
  std::optional<kovo_base::Result<kovo_assets::gc_character::Settings>> settings;
  for (const auto& [option, disc] : {std::pair{"--v3", option_or_env(args.v3_disc, "KOVO_V3_GC")},
                                     std::pair{"--v1", option_or_env(args.v1_disc, "KOVO_V1_GC")}}) {
    const auto& path = disc;  // a structured binding is not captured by clang 14's lambdas
    if (!path) continue;
    if (!settings) settings = kovo_assets::gc_character::Settings::from_env();
    const auto added = [&]() -> kovo_base::Result<kovo_assets::gc_discs::Added> {
      if (!*settings) return tl::unexpected(settings->error());
      return kovo_assets::gc_discs::add(*path, **settings);
    }();
    if (added) {
      say(fmt::format("gamecube: {} ({} characters) from {}", added->game.prefix(), added->characters,
                      path->string()));
    } else {
      say(fmt::format("{} {}: {}; GameCube characters keep their Vexo. 2 stand-ins", option, path->string(),
                      added.error().to_string()));
    }
  }
}

// --teams, or the first two teams of the table that have three players.
kovo_base::Result<std::array<std::size_t, 2>> pick_teams(const GameArgs& args, const setup::Disc& disc) {
  if (args.teams) {
    KOVO_TRY(const std::size_t home, setup::Disc::find_team(disc.teams, args.teams->first));
    KOVO_TRY(const std::size_t away, setup::Disc::find_team(disc.teams, args.teams->second));
    return std::array<std::size_t, 2>{home, away};
  }
  std::vector<std::size_t> full;
  for (std::size_t t = 0; t < disc.teams.size() && full.size() < 2; ++t) {
    if (disc.teams[t].players.size() >= 3) full.push_back(t);
  }
  if (full.size() < 2) return failure("the disc has no two teams with three players");
  return std::array<std::size_t, 2>{full[0], full[1]};
}

// Where an earlier save may lie: the working folder, the disc image's folder and the program's
// folder; a folder that cannot be worked out is left out.
std::vector<fs::path> earlier_save_candidates(const fs::path& image) {
  std::vector<fs::path> out;
  const std::string name(story::kSaveName);
  std::error_code ec;
  if (const fs::path here = fs::current_path(ec); !ec) out.push_back(here / name);
  if (const fs::path disc = fs::absolute(image, ec); !ec && disc.has_parent_path())
    out.push_back(disc.parent_path() / name);
  if (const fs::path program = fs::read_symlink("/proc/self/exe", ec); !ec && program.has_parent_path()) {
    out.push_back(program.parent_path() / name);
  }
  return out;
}

}  // namespace

kovo_base::Result<setup::MatchSetup> match_setup_for(
    const GameArgs& args, const setup::Disc& disc,
    const std::optional<kovo_sim::career::records::Settings>& saved) {
  KOVO_TRY(const auto sides, pick_teams(args, disc));
  std::string court;
  if (args.court) {
    court = *args.court;
  } else if (!disc.courts.empty()) {
    court = disc.courts.front().archive;
  } else {
    return failure("the disc has no courts");
  }
  setup::MatchSetup s = setup::MatchSetup::make(disc.teams, sides[0], sides[1], std::move(court));
  s.rules = args.rules;
  // The saved difficulty option; easy for a save that carries no option values.
  if (!args.difficulty_given) {
    using kovo_sim::rules::Difficulty;
    const std::uint8_t level = saved ? saved->level : 0;
    s.rules.difficulty = level == 0 ? Difficulty::Easy : level == 1 ? Difficulty::Medium : Difficulty::Hard;
  }
  s.seed = args.seed.value_or(2002);
  s.computer_only = args.demo;
  s.demo = args.demo;
  return s;
}

session::Session dice_for(const GameArgs& args) {
  if (args.seed) return session::Session::fixed(*args.seed);
  if (args.scripted() || args.events) return session::Session::fixed(2002);
  return session::Session::boot();
}

Screen initial_screen(const GameArgs& args) {
  if (args.online) return args.online->host || args.online->create ? Screen::Loading : Screen::Lobby;
  if (args.quick) return Screen::Loading;
  if (!args.keys.empty()) return args.intro == Intro::On ? Screen::Boot : Screen::Menu;
  switch (args.intro) {
    case Intro::On:
      return Screen::Boot;
    case Intro::Off:
      return Screen::Menu;
    case Intro::NotGiven:
      break;
  }
  return args.screenshot ? Screen::Menu : Screen::Boot;
}

bool intro_enabled(const GameArgs& args) {
  switch (args.intro) {
    case Intro::On:
      return true;
    case Intro::Off:
      return false;
    case Intro::NotGiven:
      break;
  }
  return !args.scripted();
}

void add_client_plugins(engine::App& app) {
  app.add_plugin(credits::CreditsPlugin{});
  app.add_plugins(boot::BootPlugin{}, menu::MenuPlugin{}, attract::AttractPlugin{},
                  transition::TransitionPlugin{}, boards::BoardsPlugin{}, game::GamePlugin{},
                  audio::AudioPlugin{}, movie::MoviePlugin{}, sfx::SfxPlugin{}, ambience::AmbiencePlugin{},
                  trails::TrailsPlugin{}, ballfx::BallFxPlugin{}, squeak::SqueakPlugin{}, pads::PadsPlugin{},
                  options::OptionsPlugin{}, online::OnlinePlugin{});
  // 24.5: the court sun, there from the first frame on, before any match is loaded, and the
  // front end's start-up readers (the bracket page's screen art and the create-a-player editor's
  // art among them).
  app.add_systems(engine::Startup, engine::group(kovo_render::app::spawn_sun, art::start, look::start,
                                                 bracket_view::start, portraits::start, cab_view::start));
}

kovo_base::Result<std::unique_ptr<engine::App>> assemble(const GameArgs& args) {
  // 1, 2: the disc image.
  fs::path image;
  if (args.iso) {
    image = *args.iso;
  } else {
    KOVO_TRY(image, kovo_render::app::find_iso());
  }
  // Checked before anything else is read of it: a disc that is not the game's in good order stops
  // the start here, whatever of it would still read.
  if (const auto finding = kovo_assets::game_disc::examine(image);
      finding.verdict != kovo_assets::game_disc::Verdict::TheGame) {
    return disc_refused(image, finding);
  }
  auto iso = kovo_assets::iso::Iso::open(image);
  if (!iso) return failure(image.string() + ": " + iso.error().to_string());

  // 3 to 6: the optional sources.
  if (auto folder = option_or_env(args.roster_db, "KOVO_ROSTER_DB")) {
    KOVO_TRY(const fs::path found, roster::use_roster_db(*folder));
    say("roster: tables from " + found.string());
  }
  add_gamecube_discs(args);
  if (auto file = option_or_env(args.roster, "KOVO_ROSTER")) KOVO_TRY_VOID(roster::use_roster(*file));
  if (auto folder = option_or_env(args.hires, "KOVO_HIRES")) {
    if (auto pack = kovo_render::hires::set_pack(*folder)) {
      say(fmt::format("hires: {} of the pack's {} images used", (*pack)->used().size(),
                      (*pack)->files().size()));
    } else {
      say("--hires " + folder->string() + ": " + pack.error().to_string());
    }
  }

  // 7: the disc's tables.
  // A read that fails now is another source's (a roster mod's tables stand in for the disc's) or
  // a file the disc holds but cannot be made sense of: the reader's words alone.
  auto read = setup::Disc::read(std::move(*iso));
  if (!read) return failure(read.error().to_string());
  setup::Disc disc = std::move(*read);

  // 8: the save's place; at the default place an earlier save is brought over.
  const fs::path& save_path = args.save;
  if (save_path.lexically_normal() == story::default_path().lexically_normal()) {
    if (const auto from = story::adopt_earlier_save(save_path, earlier_save_candidates(image))) {
      say("save: copied " + from->string() + " to " + save_path.string());
    }
  }
  if (save_path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(save_path.parent_path(), ec);  // a failure shows when the save is stored
  }

  // 9: the console-save import.
  if (!args.import_save && args.convert_save) return failure("--convert-save needs --import-save");
  if (args.import_save) {
    KOVO_TRY(const std::vector<std::uint8_t> bytes, original_save::read_console_save(*args.import_save));
    KOVO_TRY(const original_save::Import imported,
             original_save::import(bytes, original_save::tables_of(disc)));
    KOVO_TRY_VOID(imported.store_new(save_path));
    for (const std::string& line : imported.report) say("save import: " + line);
    say("Imported save written to " + save_path.string());
    if (args.convert_save) return std::unique_ptr<engine::App>();
  }

  // 10: the motion data every match plays from, read once.
  KOVO_TRY(setup::GameClips clips, setup::load_clips(disc.iso));

  // 11: the random names of the created-player screens.
  ballers::Names names = ballers::Names::load(disc.iso);

  // 12: the save (a missing or unreadable one gives a fresh story). A save made now starts with
  // the console game's default record tables, when its executable gives them.
  std::error_code exists_error;
  const bool had_save = fs::exists(save_path, exists_error);
  story::Save save = story::Save::load(save_path);
  if (!had_save) {
    if (const auto executable = disc.iso.read("/SKPX_408.73")) {
      if (auto records = original_save::default_records(*executable))
        save.story.records = std::move(*records);
    }
  }

  // 13: the save's created players where the roster file uses them, and the file's notes.
  KOVO_TRY(const std::vector<std::string> notes, roster::with_save(disc, save.story));
  for (const std::string& note : notes) say("roster: " + note);
  // 14, 15: the story repaired against the tables, then its created players and teams in them. A
  // move table that could not be read has no size to hold the move lists to: they stay.
  const std::size_t move_count = disc.moves.empty() ? 256 : disc.moves.size();
  if (const std::size_t dropped = save.story.sanitize(disc.players.size(), disc.teams.size(), move_count)) {
    say("save: dropped " + std::to_string(dropped) + " entries that point past the disc's tables");
  }
  ballers::apply_all(disc.players, save.story);
  teams::apply_all(disc, save.story);

  // 16, 17: the roster this run started from and whether it may host online.
  KOVO_TRY(roster::Original original, roster::Original::read(disc));
  roster::HostCheck host_check{roster::host_check(disc, original)};
  if (host_check.refusal) say("roster: not for hosting online: " + *host_check.refusal);

  // 18 to 20: teams, set-up and dice.
  KOVO_TRY(setup::MatchSetup match, match_setup_for(args, disc, save.story.settings));
  session::Session session = dice_for(args);
  // The loading cards take the first draw: the run's first card is a random one.
  const std::uint32_t first_card = session.draw();

  // 21: the School's game.
  if (args.level2_at) {
    KOVO_TRY_VOID(school::prepare(disc, match));
  }
  // 22: online play, hosting or joining from the command line.
  std::optional<online::Online> going_online;
  if (args.online) {
    if ((args.online->host || args.online->create) && host_check.refusal) return failure(*host_check.refusal);
    if (!clips.disc) return failure("The disc's animations are not loaded.");
    auto made = online::Online::make(*args.online, &original,
                                     std::make_shared<kovo_net::netplay::SimDisc>(clips.disc));
    if (!made) return failure(made.error());
    match.online = true;
    match.seats.clear();
    match.computer_only = false;  // people play an online match, whatever --demo asked
    going_online = std::move(*made);
  }

  // 23, 24: the application.
  const Screen screen = initial_screen(args);
  auto made = std::make_unique<engine::App>();
  engine::App& app = *made;
  app.add_plugin(engine::sdl::DefaultPlugins{kovo_render::app::window_plugin(kTitle)});
  app.add_plugin(kovo_render::KovoRenderPlugin{});
  app.insert_resource(engine::ClearColor{engine::Color::srgb(kClearR, kClearG, kClearB)});
  app.insert_resource(engine::AmbientLight{engine::Color::white(), kAmbientBrightness});
  app.insert_resource(engine::FixedTime::from_hz(60.0));
  if (const char* step = std::getenv("KOVO_FRAME_TIME")) {
    // Every frame counts this many seconds on the game's clocks whatever the wall clock says, so
    // that a scripted run plays the same frames on a busy machine as on an idle one.
    char* end = nullptr;
    const double seconds = std::strtod(step, &end);
    if (end == step || *end != '\0' || !(seconds > 0.0) || !(seconds <= 1.0)) {
      return failure(fmt::format("KOVO_FRAME_TIME: {} is not seconds of a frame (above 0, at most 1)", step));
    }
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(seconds)));
  }
  app.insert_resource(std::move(disc));
  app.insert_resource(std::move(original));
  app.insert_resource(std::move(host_check));
  app.insert_resource(setup::DiscPath{image});
  app.insert_resource(std::move(clips));
  app.insert_resource(std::move(match));
  app.insert_resource(loading_view::Waits{!args.quick});
  app.insert_resource(std::move(session));
  app.insert_resource(loading::LoadingCards::start(first_card));
  app.insert_resource(std::move(save));
  app.insert_resource(std::move(names));
  app.insert_resource(story::Running{});
  app.insert_resource(misses::Misses{});
  if (going_online) app.insert_resource(std::move(*going_online));
  // Closed until an owner opens a save dialog; the labels' cache starts empty. The menus insert
  // them too, so whoever comes first keeps them.
  app.insert_resource_if_absent(card::Card{});
  app.insert_resource_if_absent(look::Labels{});
  app.init_state(screen);
  add_client_plugins(app);
  app.add_systems(engine::Last, report_hires_warnings);
  add_speed(app, args.speed);
  if (args.meters != Meters::None)
    app.insert_resource(setup::FullMeters{static_cast<std::uint8_t>(args.meters == Meters::Level2 ? 1 : 0)});
  if (args.level2_at) {
    setup::Level2At aid;
    if (args.level2_script)
      aid.plan = static_cast<std::int64_t>(std::min<std::uint64_t>(*args.level2_script, INT64_MAX));
    aid.at = *args.level2_at;
    app.insert_resource(aid);
  }
  if (args.widescreen) app.insert_resource(options::PictureOverride{*args.widescreen});
  if (args.play_by_play) app.insert_resource(hud::PlayByPlay{});
  app.insert_resource(intro::Enabled{intro_enabled(args)});
  if (args.demo_delay) app.insert_resource(attract::DelayOverride{*args.demo_delay});
  if (args.events) {
    auto log = game::EventLog::create(*args.events);
    if (!log) return failure("--events " + args.events->string() + ": " + log.error().message());
    app.insert_resource(std::move(*log));
  }
  add_scripted_run(app, args);
  engine::log::info("start", "starting at the {} screen", debug_name(screen));
  return made;
}

kovo_base::Result<int> run_frames(engine::App& app) {
  try {
    return app.run();
  } catch (const kovo_base::Panic& broken) {
    const engine::World& world = app.world();
    const auto* screen = world.find_resource<engine::State<Screen>>();
    const auto* sim = world.find_resource<game::Sim>();
    if (sim != nullptr && screen != nullptr && screen->get() == Screen::Playing) {
      return failure(fmt::format("the match stopped after tick {}: {}", sim->world.tick, broken.what()));
    }
    return failure(fmt::format("the game stopped: {}", broken.what()));
  }
}

kovo_base::Result<void> run(const GameArgs& args) {
  KOVO_TRY(const std::unique_ptr<engine::App> app, assemble(args));
  if (!app) return {};  // the run ended before the window

  // 25.
  KOVO_TRY(const int code, run_frames(*app));
  if (const auto* plan = app->world().find_resource<kovo_render::app::ScreenshotPlan>();
      plan && plan->failure) {
    return failure(*plan->failure);
  }
  if (code != 0) return failure("the game's window could not be opened");
  return {};
}

}  // namespace kovo_game
