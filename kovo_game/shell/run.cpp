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
#include "kovo_game/match/boards_plugin.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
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
#include "kovo_game/menu/flows/menu_sounds.hpp"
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
                  audio::AudioPlugin{audio::add_menu_sounds}, movie::MoviePlugin{}, sfx::SfxPlugin{},
                  ambience::AmbiencePlugin{}, trails::TrailsPlugin{}, ballfx::BallFxPlugin{},
                  squeak::SqueakPlugin{}, pads::PadsPlugin{}, options::OptionsPlugin{},
                  online::OnlinePlugin{});
  // 24.5: the court sun, there from the first frame on, before any match is loaded, and the
  // front end's start-up readers (the bracket page's screen art and the create-a-player editor's
  // art among them).
  app.add_systems(engine::Startup, engine::group(kovo_render::app::spawn_sun, art::start, look::start,
                                                 bracket_view::start, portraits::start, cab_view::start));
}

namespace {

// 1, 2: the disc image (--iso, else the search), checked before anything else is read of it: a
// disc that is not the game's in good order stops the start here, whatever of it would still read;
// then opened.
kovo_base::Result<fs::path> disc_image(const GameArgs& args) {
  fs::path image;
  if (args.iso) {
    image = *args.iso;
  } else {
    KOVO_TRY(image, kovo_render::app::find_iso());
  }
  if (const auto finding = kovo_assets::game_disc::examine(image);
      finding.verdict != kovo_assets::game_disc::Verdict::TheGame) {
    return disc_refused(image, finding);
  }
  return image;
}

kovo_base::Result<kovo_assets::iso::Iso> open_image(const fs::path& image) {
  auto iso = kovo_assets::iso::Iso::open(image);
  if (!iso) return failure(image.string() + ": " + iso.error().to_string());
  return std::move(*iso);
}

// 3 to 6: the optional sources: the roster-mod tables, the GameCube discs, the roster file and the
// HD texture pack (whose failure is only said).
kovo_base::Result<void> use_sources(const GameArgs& args) {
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
  return {};
}

// 7: the disc's tables. A read that fails now is another source's (a roster mod's tables stand in
// for the disc's) or a file the disc holds but cannot be made sense of: the reader's words alone.
kovo_base::Result<setup::Disc> read_tables(kovo_assets::iso::Iso iso) {
  auto read = setup::Disc::read(std::move(iso));
  if (!read) return failure(read.error().to_string());
  return std::move(*read);
}

// 8: the save's place; at the default place an earlier save is brought over, and the save's folder
// is made (a failure shows when the save is stored).
void place_save(const fs::path& save_path, const fs::path& image) {
  if (save_path.lexically_normal() == story::default_path().lexically_normal()) {
    if (const auto from = story::adopt_earlier_save(save_path, earlier_save_candidates(image))) {
      say("save: copied " + from->string() + " to " + save_path.string());
    }
  }
  if (save_path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(save_path.parent_path(), ec);
  }
}

// 9: the console-save import into a new save at the save's place; true when --convert-save ends the
// run with it.
kovo_base::Result<bool> import_console_save(const GameArgs& args, const setup::Disc& disc) {
  if (!args.import_save && args.convert_save) return failure("--convert-save needs --import-save");
  if (!args.import_save) return false;
  KOVO_TRY(const std::vector<std::uint8_t> bytes, original_save::read_console_save(*args.import_save));
  KOVO_TRY(const original_save::Import imported,
           original_save::import(bytes, original_save::tables_of(disc)));
  KOVO_TRY_VOID(imported.store_new(args.save));
  for (const std::string& line : imported.report) say("save import: " + line);
  say("Imported save written to " + args.save.string());
  return args.convert_save;
}

// 12: the save (a missing or unreadable one gives a fresh story). A save made now starts with the
// console game's default record tables, when its executable gives them.
story::Save load_save(const fs::path& save_path, setup::Disc& disc) {
  std::error_code exists_error;
  const bool had_save = fs::exists(save_path, exists_error);
  story::Save save = story::Save::load(save_path);
  if (!had_save) {
    if (const auto executable = disc.iso.read("/SKPX_408.73")) {
      if (auto records = original_save::default_records(*executable))
        save.story.records = std::move(*records);
    }
  }
  return save;
}

// 13 to 15: the save's created players where the roster file uses them, and the file's notes; the
// story repaired against the tables, then its created players and teams in them. A move table that
// could not be read has no size to hold the move lists to: they stay.
kovo_base::Result<void> fit_save(setup::Disc& disc, story::Save& save) {
  KOVO_TRY(const std::vector<std::string> notes, roster::with_save(disc, save.story));
  for (const std::string& note : notes) say("roster: " + note);
  const std::size_t move_count = disc.moves.empty() ? 256 : disc.moves.size();
  if (const std::size_t dropped = save.story.sanitize(disc.players.size(), disc.teams.size(), move_count)) {
    say("save: dropped " + std::to_string(dropped) + " entries that point past the disc's tables");
  }
  ballers::apply_all(disc.players, save.story);
  teams::apply_all(disc, save.story);
  return {};
}

// 22: online play, hosting or joining from the command line; none without --host, --create or
// --join. The match is marked online, its seats left to the lobby, and people play it whatever
// --demo asked.
kovo_base::Result<std::optional<online::Online>> go_online(const GameArgs& args,
                                                           const roster::HostCheck& host_check,
                                                           const setup::GameClips& clips,
                                                           const roster::Original& original,
                                                           setup::MatchSetup& match) {
  if (!args.online) return std::optional<online::Online>();
  if ((args.online->host || args.online->create) && host_check.refusal) return failure(*host_check.refusal);
  if (!clips.disc) return failure("The disc's animations are not loaded.");
  auto made =
      online::Online::make(*args.online, &original, std::make_shared<kovo_net::netplay::SimDisc>(clips.disc));
  if (!made) return failure(made.error());
  match.online = true;
  match.seats.clear();
  match.computer_only = false;
  return std::optional<online::Online>(std::move(*made));
}

// What the start-up read, handed to the application whole.
struct Started {
  fs::path image;
  setup::Disc disc;
  setup::GameClips clips;
  ballers::Names names;
  story::Save save;
  roster::Original original;
  roster::HostCheck host_check;
  setup::MatchSetup match;
  session::Session session;
  std::uint32_t first_card = 0;
  std::optional<online::Online> online;
};

// 23, 24: the engine's default plugins with the render plugin, the clear colour and light, the
// fixed step, and KOVO_FRAME_TIME's fixed frame.
kovo_base::Result<void> add_engine(engine::App& app) {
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
  return {};
}

// The start-up's records as the application's resources.
void insert_started(engine::App& app, Started started, const GameArgs& args) {
  app.insert_resource(std::move(started.disc));
  app.insert_resource(std::move(started.original));
  app.insert_resource(std::move(started.host_check));
  app.insert_resource(setup::DiscPath{started.image});
  app.insert_resource(std::move(started.clips));
  app.insert_resource(std::move(started.match));
  app.insert_resource(loading_view::Waits{!args.quick});
  app.insert_resource(std::move(started.session));
  app.insert_resource(loading::LoadingCards::start(started.first_card));
  app.insert_resource(std::move(started.save));
  app.insert_resource(std::move(started.names));
  app.insert_resource(story::Running{});
  app.insert_resource(misses::Misses{});
  if (started.online) app.insert_resource(std::move(*started.online));
  // Closed until an owner opens a save dialog; the labels' cache starts empty. The menus insert
  // them too, so whoever comes first keeps them.
  app.insert_resource_if_absent(card::Card{});
  app.insert_resource_if_absent(look::Labels{});
}

// The run's aids of the command line: the speed, the meters, the School's spot, the picture, the
// play-by-play, the intro, the demo's delay, the events log and the scripted run.
kovo_base::Result<void> add_aids(engine::App& app, const GameArgs& args) {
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
  return {};
}

// 23, 24: the application over what the start-up read, at its first Screen.
kovo_base::Result<std::unique_ptr<engine::App>> application(const GameArgs& args, Started started) {
  const Screen screen = initial_screen(args);
  auto made = std::make_unique<engine::App>();
  engine::App& app = *made;
  KOVO_TRY_VOID(add_engine(app));
  insert_started(app, std::move(started), args);
  app.init_state(screen);
  add_client_plugins(app);
  app.add_systems(engine::Last, report_hires_warnings);
  KOVO_TRY_VOID(add_aids(app, args));
  engine::log::info("start", "starting at the {} screen", debug_name(screen));
  return made;
}

}  // namespace

kovo_base::Result<std::unique_ptr<engine::App>> assemble(const GameArgs& args) {
  KOVO_TRY(const fs::path image, disc_image(args));  // 1, 2
  KOVO_TRY(kovo_assets::iso::Iso iso, open_image(image));
  KOVO_TRY_VOID(use_sources(args));                                 // 3 to 6
  KOVO_TRY(setup::Disc disc, read_tables(std::move(iso)));          // 7
  place_save(args.save, image);                                     // 8
  KOVO_TRY(const bool converted, import_console_save(args, disc));  // 9
  if (converted) return std::unique_ptr<engine::App>();
  KOVO_TRY(setup::GameClips clips, setup::load_clips(disc.iso));  // 10
  ballers::Names names = ballers::Names::load(disc.iso);          // 11
  story::Save save = load_save(args.save, disc);                  // 12
  KOVO_TRY_VOID(fit_save(disc, save));                            // 13 to 15
  // 16, 17: the roster this run started from and whether it may host online.
  KOVO_TRY(roster::Original original, roster::Original::read(disc));
  roster::HostCheck host_check{roster::host_check(disc, original)};
  if (host_check.refusal) say("roster: not for hosting online: " + *host_check.refusal);
  // 18 to 20: teams, set-up and dice; the loading cards take the first draw, so the run's first
  // card is a random one.
  KOVO_TRY(setup::MatchSetup match, match_setup_for(args, disc, save.story.settings));
  session::Session session = dice_for(args);
  const std::uint32_t first_card = session.draw();
  if (args.level2_at) KOVO_TRY_VOID(school::prepare(disc, match));  // 21: the School's game
  KOVO_TRY(std::optional<online::Online> going_online,
           go_online(args, host_check, clips, original, match));  // 22
  return application(args,
                     Started{image, std::move(disc), std::move(clips), std::move(names), std::move(save),
                             std::move(original), std::move(host_check), std::move(match), std::move(session),
                             first_card, std::move(going_online)});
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
