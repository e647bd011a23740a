// kovo-game itself, run as a player would run it, headless.
#include "testkit/host/program.hpp"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "kovo_assets/disc/game_disc.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/shell/args.hpp"
#include "kovo_game/tests/copy_support.hpp"
#include "kovo_render/app/window.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/disc/save_writer.hpp"
#include "testkit/gamecube/gc_title_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/sanitized.hpp"
#include "testkit/samples/primary_disc.hpp"
#include "testkit/samples/wrong_discs.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

extern char** environ;

namespace program_test {
namespace {

namespace fs = std::filesystem;
using kovo_testkit::TempDir;

constexpr std::string_view kHostWarning = "roster: not for hosting online: ";
// The host check's refusal of the sample disc's roster: seven records and no create-a-player
// record.
constexpr std::string_view kSampleRefusal =
    "This roster breaks the online rules (docs/roster-editor.md, Rules): 7 player records; added players go "
    "up "
    "to 64 past the career stars; the disc has no create-a-player record";

// The sample disc with the motion data the start reads: the clips played by name and the idle
// programs.
kovo_testkit::SamplePrimaryDisc client_disc(kovo_testkit::SampleDiscSetup setup = {}) {
  setup.game_clips = true;
  setup.idle_programs = true;
  return kovo_testkit::SamplePrimaryDisc::make(setup);
}

fs::path built_program() { return fs::read_symlink("/proc/self/exe").parent_path() / "kovo-game"; }

struct Outcome {
  int exit_code = -1;  // -1: did not end by itself in time (then it was killed)
  std::string out;
  std::string err;
};

// The environment with these variables set (or, with an empty value, removed).
std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : changes) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  return env;
}

struct Spawn {
  fs::path program = built_program();
  std::vector<std::string> args = {};
  fs::path folder = {};
  std::vector<std::pair<std::string, std::string>> env = {};
  bool opens_window = false;  // the run gets as far as the window
};

Outcome run(const Spawn& s) {
  std::vector<std::string> env = environment([&] {
    auto e = s.env;
    // Without a documents folder the save goes to the data folder: the run's own, never the
    // home of whoever runs the tests.
    e.insert(e.begin(), {{"XDG_DATA_HOME", (fs::absolute(s.folder) / "data").string()},
                         {"KOVO_ISO", ""},
                         {"KOVO_WINDOW", "320x240"},
                         {"KOVO_ROSTER", ""},
                         {"KOVO_ROSTER_DB", ""},
                         {"KOVO_HIRES", ""},
                         {"KOVO_V3_GC", ""},
                         {"KOVO_V1_GC", ""},
                         {"KOVO_V3_TEAM_NAMES", ""}});
#if defined(KOVO_TESTKIT_SANITIZED)
    // SDL unloads the GL driver when the program quits, and what the driver still held then
    // reads as leaked: a run that opens the window is checked for memory errors only. Runs that
    // stop before the window stay leak-checked.
    if (s.opens_window) e.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
#endif
    return e;
  }());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = {s.program.string()};
  argv_text.insert(argv_text.end(), s.args.begin(), s.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, s.folder.c_str());
  pid_t pid = -1;
  const int e = posix_spawn(&pid, s.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  Outcome r;
  if (e != 0) {
    ADD_FAILURE() << "cannot start " << s.program;
    return r;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::array<pollfd, 2> fds = {{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  int open_pipes = 2;
  while (open_pipes > 0 && std::chrono::steady_clock::now() < deadline) {
    if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        (k == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  if (open_pipes > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    for (auto& f : fds) {
      if (f.fd >= 0) ::close(f.fd);
    }
    return r;
  }
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  return r;
}

TEST(Program, HelpGoesToTheErrorStreamWithExitCodeTwo) {
  TempDir dir;
  const Outcome r = run({.args = {"--help"}, .folder = dir.path()});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kovo_game::usage() + "\n");
  const Outcome bad = run({.args = {"--speed", "-2"}, .folder = dir.path()});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.err, "--speed: -2 is not a speed (a finite number, 0 or more)\n");
}

TEST(Program, StartErrorsShowOneMessageAndExitOne) {
  TempDir dir;
  std::ofstream(dir.path() / "notes.iso") << "not a disc image";
  kovo_testkit::IsoBuilder()
      .add_file("/SKPX_408.73", std::string_view("exe"))
      .build()
      .write(dir.path() / "bare.iso");
  auto sample = client_disc();
  const fs::path disc = sample.write(dir.path() / "disc.iso");
  std::ofstream(dir.path() / "created.json") << R"({"players": [{"character": "created:0", "slot": 0}]})";
  struct Case {
    std::vector<std::string> args;
    std::string starts;
    // A disc that does not open is said in two lines: what the disc is, then the reader's words.
    std::size_t lines = 1;
  };
  const auto disc_line = [](const char* path, kovo_assets::game_disc::Verdict verdict) {
    return fmt::format("error: {}: {}\nerror: ", path, kovo_assets::game_disc::message(verdict));
  };
  using Verdict = kovo_assets::game_disc::Verdict;
  for (const Case& c : std::vector<Case>{
           {{"--iso", "missing.iso"}, "error: missing.iso: That file doesn't exist.\n"},
           {{"--iso", "notes.iso"}, disc_line("notes.iso", Verdict::NotAnImage), 2},
           // The game's disc (its executable) without its tables: the reader's words alone.
           {{"--iso", "bare.iso"}, "error: not found: /DATABASE/XDBTEAM.ADF"},
           {{"--iso", disc.string(), "--teams", "Gulls,Nobody"},
            "error: no team called \"Nobody\" with three players"},
           {{"--iso", disc.string(), "--roster"}, "--roster needs a value"},
           {{"--iso", disc.string(), "--roster", "r.json"}, "error: r.json: No such file or directory"},
           {{"--iso", disc.string(), "--roster", "created.json"}, "error: no create-a-player record"},
           {{"--iso", disc.string(), "--convert-save"}, "error: --convert-save needs --import-save"},
       }) {
    const Outcome r = run({.args = c.args, .folder = dir.path()});
    EXPECT_EQ(r.exit_code, c.starts.starts_with("error: ") ? 1 : 2) << c.starts;
    // The sample disc's seven players may not host online: starts that get past the roster's
    // checks say so first.
    std::string err = r.err;
    if (err.starts_with(kHostWarning)) err = err.substr(err.find('\n') + 1);
    EXPECT_TRUE(err.starts_with(c.starts)) << r.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), c.lines) << r.err;
  }
}

// Each file a user may give in place of the game's disc: first the line every program says of it,
// then the reader's own words of it (when the check has them), and exit code 1.
TEST(Program, AWrongDiscIsSaidFirstAsEveryProgramSaysIt) {
  TempDir dir;
  for (const auto& wrong : kovo_testkit::write_wrong_discs(dir.path())) {
    const Outcome r = run({.args = {"--iso", wrong.path.string()}, .folder = dir.path()});
    EXPECT_EQ(r.exit_code, 1) << wrong.what;
    EXPECT_EQ(r.out, "") << wrong.what;
    const std::string detail = kovo_assets::game_disc::examine(wrong.path).detail;
    EXPECT_EQ(r.err, fmt::format("error: {}: {}\n", wrong.path.string(),
                                 kovo_assets::game_disc::message(wrong.verdict)) +
                         (detail.empty() ? "" : "error: " + detail + "\n"))
        << wrong.what;
  }
}

// The refusals a player reads when his roster cannot be used, word for word: a roster file made
// on another kind of roster than the one installed, and hosting with a roster that breaks the
// online rules (the sample disc's roster).
TEST(Program, RosterRefusalsReachThePlayerWordForWord) {
  TempDir dir;
  const fs::path disc = client_disc().write(dir.path() / "disc.iso");
  std::ofstream(dir.path() / "modded.json") << R"({"base": "Street Kings", "players": []})";
  const Outcome modded =
      run({.args = {"--iso", disc.string(), "--roster", "modded.json"}, .folder = dir.path()});
  EXPECT_EQ(modded.exit_code, 1);
  EXPECT_EQ(modded.err,
            "error: modded.json was made on the Street Kings roster: start with --roster-db <its folder>\n");

  const std::string refusal = std::string(kSampleRefusal);
  // Hosting stops with it, after the warning every start past the roster's checks shows.
  const Outcome host = run({.args = {"--iso", disc.string(), "--host", "--port", "0"}, .folder = dir.path()});
  EXPECT_EQ(host.exit_code, 1);
  EXPECT_EQ(host.err, std::string(kHostWarning) + refusal + "\nerror: " + refusal + "\n");
}

// The motion data is read after the save's import and before the teams are picked: a disc whose
// banks lack a clip the match plays by name stops the start there, before the roster checks speak.
TEST(Program, AStartStopsOnMotionDataItCannotReadAndGoesOnWithIt) {
  TempDir dir;
  const fs::path lacking = client_disc({.without_clips = {"rebound_l_1"}}).write(dir.path() / "lacking.iso");
  const fs::path bare = kovo_testkit::SamplePrimaryDisc::make().write(dir.path() / "bare.iso");
  const fs::path whole = client_disc().write(dir.path() / "whole.iso");
  const Outcome missing = run({.args = {"--iso", lacking.string()}, .folder = dir.path()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "error: required gameplay clip \"rebound_l_1\" is missing\n");
  // Without the idle programs the executable's reader says what it lacks, alone.
  const Outcome no_idle =
      run({.args = {"--iso", bare.string(), "--teams", "Gulls,Nobody"}, .folder = dir.path()});
  EXPECT_EQ(no_idle.exit_code, 1);
  EXPECT_TRUE(no_idle.err.starts_with("error: ")) << no_idle.err;
  EXPECT_EQ(no_idle.err.find("no team called"), std::string::npos) << no_idle.err;
  EXPECT_EQ(std::count(no_idle.err.begin(), no_idle.err.end(), '\n'), 1) << no_idle.err;
  // With it the start goes on to the teams.
  const Outcome read =
      run({.args = {"--iso", whole.string(), "--teams", "Gulls,Nobody"}, .folder = dir.path()});
  EXPECT_EQ(read.exit_code, 1);
  EXPECT_TRUE(read.err.starts_with(std::string(kHostWarning))) << read.err;
  EXPECT_TRUE(read.err.ends_with("error: no team called \"Nobody\" with three players\n")) << read.err;
}

TEST(Program, RegistersTheGameCubeDiscsThirdTitleFirstAndWarnsOfOnesItCannotUse) {
  TempDir dir;
  const fs::path disc = client_disc().write(dir.path() / "disc.iso");
  kovo_testkit::V3DiscBuilder third;
  third.look(1, "Body", "Stock", "mod:stock");
  third.player({.id = 1, .last = "Kt_ONE", .looks = {{30, 1}}});
  third.player({.id = 2, .last = "Kt_TWO", .looks = {{30, 1}}});
  dir.write("v3.iso", third.image());
  kovo_testkit::V1DiscBuilder first;
  first.player({.id = 1, .last = "bob", .model = "bob"});
  dir.write("v1.iso", first.image());
  std::ofstream(dir.path() / "notes.iso") << "not a disc image";
  constexpr std::string_view kKeep = "; GameCube characters keep their Vexo. 2 stand-ins\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    // The lines' beginnings and, for a warning, its end.
    std::vector<std::pair<std::string, std::string_view>> lines;
  };
  for (const Case& c : std::vector<Case>{
           {{"--v1", "v1.iso", "--v3", "v3.iso"},
            {},
            {{"gamecube: v3gc (2 characters) from v3.iso\n", ""},
             {"gamecube: v1gc (1 characters) from v1.iso\n", ""}}},
           {{},
            {{"KOVO_V3_GC", "v3.iso"}, {"KOVO_V1_GC", "notes.iso"}},
            {{"gamecube: v3gc (2 characters) from v3.iso\n", ""}, {"--v1 notes.iso: ", kKeep}}},
           {{"--v3", "missing.iso"}, {{"KOVO_V3_GC", "v3.iso"}}, {{"--v3 missing.iso: ", kKeep}}},
           // A disc of the first title given as the third's is what its header says it is.
           {{"--v3", "v1.iso"}, {}, {{"gamecube: v1gc (1 characters) from v1.iso\n", ""}}},
           {{"--v3", "v3.iso"},
            {{"KOVO_V3_TEAM_NAMES", "KtTEAM_A"}},
            {{"--v3 v3.iso: KOVO_V3_TEAM_NAMES: \"KtTEAM_A\" is not KEY=Name", kKeep}}},
           // An HD pack that cannot be opened is a warning too, after the discs.
           {{"--hires", "no-pack"},
            {{"KOVO_V3_GC", "v3.iso"}},
            {{"gamecube: v3gc (2 characters) from v3.iso\n", ""}, {"--hires no-pack: ", ""}}},
       }) {
    std::vector<std::string> args = {"--iso", disc.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.emplace_back("--convert-save");  // stops the start once the discs are registered
    const Outcome r = run({.args = args, .folder = dir.path(), .env = c.env});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::string_view err = r.err;
    for (const auto& [starts, ends] : c.lines) {
      ASSERT_TRUE(err.starts_with(starts)) << r.err;
      const std::string_view line = err.substr(0, err.find('\n') + 1);
      EXPECT_TRUE(line.ends_with(ends.empty() ? "\n" : ends)) << r.err;
      err.remove_prefix(line.size());
    }
    EXPECT_EQ(err, "error: --convert-save needs --import-save\n") << r.err;
  }
}

TEST(Program, WithNoDiscAnywhereSaysWhereToPutIt) {
  TempDir dir;
  // A copy of the program in an empty folder, so that neither its folder nor the working one, nor
  // a folder above them, holds an image.
  const fs::path program = dir.path() / "bin" / "kovo-game";
  fs::create_directories(program.parent_path());
  fs::copy_file(built_program(), program);
  fs::create_directories(dir.path() / "work");
  const Outcome r = run({.program = program, .args = {"--no-intro"}, .folder = dir.path() / "work"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "error: " + std::string(kovo_render::app::kNotFound) + "\n");
}

TEST(Program, OpensTheWindowAndSavesAPictureOfTheClearColour) {
  TempDir dir;
  const auto sample = client_disc();
  const fs::path disc = sample.write(dir.path() / "disc.iso");
  // A roster mod of the disc's own player table, and a roster file on top of it.
  fs::create_directories(dir.path() / "mod" / "database");
  const auto players = sample.database.players.bytes();
  std::ofstream(dir.path() / "mod" / "database" / "xdbplyr.adf", std::ios::binary)
      .write(reinterpret_cast<const char*>(players.data()), static_cast<std::streamsize>(players.size()));
  std::ofstream(dir.path() / "roster.json") << R"({"players": [{"character": "vexo2:1", "slot": 0}]})";
  fs::create_directories(dir.path() / "pack");  // an HD pack without pictures
  // A screenshot starts at the loading screen, which on this disc draws nothing over the clear
  // colour. The console's load times hold it 1.2 s before the match loads, so the picture half a
  // second in is still the loading screen's, however quickly the program starts.
  const Outcome r = run({.args = {"--iso", disc.string(), "--screenshot", "out.png", "--at-real", "--at",
                                  "0.5", "--hires", "pack", "--v3", "v3.iso", "--roster-db", "mod",
                                  "--roster", "roster.json", "--original-load-times"},
                         .folder = dir.path(),
                         .opens_window = true});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "saved out.png\n");
  EXPECT_NE(r.err.find("\nhires: 0 of the pack's 0 images used\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--v3 v3.iso: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; GameCube characters keep their Vexo. 2 stand-ins\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("starting at the Loading screen"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.starts_with("roster: tables from mod/database\n")) << r.err;
  EXPECT_NE(r.err.find("\nroster: 1 players from roster.json\n" + std::string(kHostWarning)),
            std::string::npos)
      << r.err;
  std::ifstream in(dir.path() / "out.png", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto picture = engine::read_png(bytes);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 320u);
  EXPECT_EQ(picture->height, 240u);
  const std::array<int, 3> want = {135, 179, 219};  // 0.53, 0.70, 0.86 of 255
  for (std::uint32_t y = 0; y < picture->height; y += 17) {
    for (std::uint32_t x = 0; x < picture->width; x += 23) {
      const std::uint8_t* p = picture->pixel(x, y);
      ASSERT_TRUE(kovo_game_test::shows(want, {p[0], p[1], p[2]}, x, y, 1));
    }
  }
}

// The title page of the menus in a screenshot of the whole window.
struct TitleShot {
  std::vector<std::uint8_t> png;
  std::optional<engine::Image> picture;
};

TitleShot menu_screenshot(const kovo_testkit::SamplePrimaryDisc& sample, const TempDir& dir) {
  const fs::path disc = sample.write(dir.path() / "disc.iso");
  const Outcome r =
      run({.args = {"--iso", disc.string(), "--menu", "--screenshot", "title.png", "--at-real", "--at", "2"},
           .folder = dir.path(),
           .opens_window = true});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::ifstream in(dir.path() / "title.png", std::ios::binary);
  TitleShot shot{{std::istreambuf_iterator<char>(in), {}}, std::nullopt};
  auto picture = engine::read_png(shot.png);
  if (picture) shot.picture = std::move(*picture);
  return shot;
}

TEST(Program, TheMenusShowTheDiscsTitlePage) {
  TempDir dir;
  auto sample = client_disc();
  sample.full_front_end = true;
  const TitleShot shot = menu_screenshot(sample, dir);
  ASSERT_TRUE(shot.picture);
  const engine::Image& p = *shot.picture;
  // The blinking prompt sits around y 338 of 480: some pixel of that band carries its orange
  // (251, 172, 0) at the pulse's strength; none of the rest of the band is lit.
  const auto y = static_cast<std::uint32_t>(338.0 / 480.0 * p.height);
  bool prompt = false;
  for (std::uint32_t dy = 0; dy < 6 && !prompt; ++dy) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint8_t* c = p.pixel(x, y - 3 + dy);
      if (c[0] > 100 && c[0] > c[1] && c[1] > c[2] + 40) prompt = true;
    }
  }
  EXPECT_TRUE(prompt);
  // Behind the page's pieces the title page's own backdrop, 27, at full strength through the
  // display copy: at the top and the foot of the middle column, inside the 4:3 screen whatever the
  // window's shape.
  const auto [r, g, b] = kovo_testkit::sample_backdrop_colour(27);
  for (const auto& [x, yy] : {std::pair{p.width / 2, 2u}, std::pair{p.width / 2, p.height - 3}}) {
    const std::uint8_t* c = p.pixel(x, yy);
    EXPECT_TRUE(kovo_game_test::shows({r, g, b}, {c[0], c[1], c[2]}, x, yy));
  }
}

// A run's picture, read back from the PNG it wrote (none when it wrote no readable one).
std::optional<engine::Image> read_shot(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), {}};
  auto picture = engine::read_png(png);
  if (!picture) return std::nullopt;
  return std::move(*picture);
}

// The test kit's backdrop colour that a fresh start's menus show behind `page`.
std::array<int, 3> backdrop_colour(const kovo_game::menu::Page& page) {
  const kovo_game::menu::Menus menus;
  const kovo_game::story::Story story;
  const auto [r, g, b] =
      kovo_testkit::sample_backdrop_colour(kovo_game::menu::backdrop_of(page, menus, story));
  return {r, g, b};
}

std::array<int, 3> rgb_at(const engine::Image& picture, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* c = picture.pixel(x, y);
  return {c[0], c[1], c[2]};
}

// Whether pixel (x, y) shows a still `colour` through the display copy.
testing::AssertionResult shows_at(const engine::Image& picture, std::uint32_t x, std::uint32_t y,
                                  const std::array<int, 3>& colour, int slack = 0) {
  return kovo_game_test::shows(colour, rgb_at(picture, x, y), x, y, slack);
}

// The menus on `sample` with the full front end, walked by scripted keys and pictured `at` seconds
// in (as "shot.png" in `dir`, kept as `name` where KOVO_TEST_SHOTS asks), with more options.
struct MenuShot {
  Outcome outcome;
  std::optional<engine::Image> picture;
};
MenuShot menu_walk_shot(kovo_testkit::SamplePrimaryDisc sample, const TempDir& dir, const std::string& keys,
                        const std::string& at, const std::string& name, std::vector<std::string> more = {}) {
  sample.full_front_end = true;
  const fs::path disc = sample.write(dir.path() / "disc.iso");
  std::vector<std::string> args = {"--iso",        disc.string(), "--menu", "--keys", keys,
                                   "--screenshot", "shot.png",    "--at",   at};
  args.insert(args.end(), more.begin(), more.end());
  MenuShot shot{run({.args = args, .folder = dir.path(), .opens_window = true}), std::nullopt};
  shot.picture = read_shot(dir.path() / "shot.png");
  if (const auto file = kovo_testkit::shot_path(name); file && shot.picture)
    fs::copy_file(dir.path() / "shot.png", *file, fs::copy_options::overwrite_existing);
  return shot;
}

// Scripted keys walk the menus: two confirms lead from the title through the main menu to the
// play menu, whose own backdrop shows behind its pieces.
TEST(Program, ScriptedKeysWalkFromTheTitleToThePlayMenu) {
#if defined(KOVO_TESTKIT_SANITIZED)
  // The keys and the shot are timed on the front end's idle clock, which runs on real seconds: a
  // sanitized build's frames are slow enough that the shot finds another page than the walk's.
  GTEST_SKIP() << "idle-clock key timing under the sanitizer";
#endif
  TempDir dir;
  const MenuShot shot = menu_walk_shot(client_disc(), dir, "1:enter,2:enter", "3.5", "program_play.png");
  ASSERT_EQ(shot.outcome.exit_code, 0) << shot.outcome.err;
  ASSERT_TRUE(shot.picture);
  const engine::Image& picture = *shot.picture;
  const kovo_game::menu::Menus menus;
  const kovo_game::story::Story story;
  ASSERT_NE(
      kovo_game::menu::backdrop_of(kovo_game::menu::Page(kovo_game::menu::PageKind::PlayIt), menus, story),
      27u);  // not the title page's
  EXPECT_TRUE(shows_at(picture, picture.width / 2, 2,
                       backdrop_colour(kovo_game::menu::Page(kovo_game::menu::PageKind::PlayIt))));
}

// The pick-up game's set-up from the command line: the keyboard joins on the sides page, types a
// name and confirms it, and the shot finds the team picker drawn over its own backdrop. The run
// names its own save, which the walk leaves unwritten.
TEST(Program, ScriptedKeysSetUpAPickUpGameAsFarAsTheTeams) {
#if defined(KOVO_TESTKIT_SANITIZED)
  GTEST_SKIP() << "idle-clock key timing under the sanitizer";
#endif
  TempDir dir;
  auto sample = client_disc();
  sample.career_front_end = true;
  // The title, the main menu, pick-up, the difficulty; the keyboard joins and takes the home
  // side; the name typed and confirmed; the names page left.
  const char* keys =
      "1:enter,2:enter,3:enter,4:enter,5:enter,6:right,7:enter,8:enter,9:a,9.4:n,9.8:n,10.5:enter,"
      "11.5:enter,12.5:enter";
  const MenuShot shot =
      menu_walk_shot(sample, dir, keys, "14.5", "program_teams.png", {"--save", "walk.dat"});
  ASSERT_EQ(shot.outcome.exit_code, 0) << shot.outcome.err;
  ASSERT_TRUE(shot.picture);
  const engine::Image& picture = *shot.picture;
  const std::array<int, 3> want = backdrop_colour(kovo_game::menu::Page::choose_team(0));
  EXPECT_TRUE(shows_at(picture, picture.width / 2, 2, want));
  // The two team panels: over a tenth of the middle band is drawn over the backdrop.
  std::uint32_t drawn = 0;
  for (std::uint32_t x = 0; x < picture.width; ++x)
    drawn += shows_at(picture, x, picture.height / 2, want) ? 0 : 1;
  EXPECT_GT(drawn, picture.width / 10);
  // Nothing was saved on the way: a name is kept once the save dialog writes the records.
  EXPECT_FALSE(fs::exists(dir.path() / "walk.dat"));
}

// A created team edited from the command line: the save named on the command line holds the team;
// the walk opens it from the settings, steps its logo, stores it and answers the save dialog, and
// the file then holds the new logo.
TEST(Program, ScriptedKeysEditACreatedTeamAndSaveIt) {
#if defined(KOVO_TESTKIT_SANITIZED)
  GTEST_SKIP() << "idle-clock key timing under the sanitizer";
#endif
  TempDir dir;
  kovo_game::story::Save before;
  before.path = dir.path() / "walk.dat";
  before.story.created_teams.push_back({"Oak", "Town", {0, 1, 2, 3, 4}, 3});
  before.store_now();
  ASSERT_FALSE(before.last_write_error) << *before.last_write_error;
  auto sample = client_disc();
  sample.career_front_end = true;
  // The title; the options (three rows up from the first); the settings (thirteen rows down);
  // the created teams (six more); the team; the logo row stepped on; down to "Save Team"; then
  // yes to the save dialog, which leaves the walk back on the settings.
  std::string keys = "1:enter";
  double t = 1.0;
  const auto press = [&](const char* key, int times = 1, double gap = 0.4) {
    for (int i = 0; i < times; ++i) keys += fmt::format(",{:.1f}:{}", t += gap, key);
  };
  press("up", 3);
  press("enter", 1, 1.0);
  press("down", 13);
  press("enter", 1, 1.0);
  press("down", 6);
  press("enter", 1, 1.0);
  press("enter", 1, 1.0);
  press("down", 2, 1.0);
  press("right", 1, 1.0);
  press("down", 6);
  press("enter", 1, 1.0);
  press("up", 1, 4.0);
  press("enter", 1, 1.0);
  const MenuShot shot = menu_walk_shot(sample, dir, keys, fmt::format("{:.1f}", t + 2.0),
                                       "program_team_saved.png", {"--save", "walk.dat"});
  ASSERT_EQ(shot.outcome.exit_code, 0) << shot.outcome.err;
  ASSERT_TRUE(shot.picture);
  EXPECT_TRUE(shows_at(*shot.picture, shot.picture->width / 2, 2,
                       backdrop_colour(kovo_game::menu::Page(kovo_game::menu::PageKind::PcSettings))));
  const kovo_game::story::Save after = kovo_game::story::Save::load(dir.path() / "walk.dat");
  ASSERT_EQ(after.story.created_teams.size(), 1u);
  EXPECT_EQ(after.story.created_teams[0].logo, 4u) << shot.outcome.err;
  EXPECT_EQ(after.story.created_teams[0].roster, before.story.created_teams[0].roster);
}

TEST(Program, WithoutTheFrontEndFilesTheMenusArePlainText) {
  TempDir dir;
  const TitleShot shot = menu_screenshot(client_disc(), dir);
  ASSERT_TRUE(shot.picture);
  const engine::Image& p = *shot.picture;
  // The bottom left corner is the menu camera's clear colour (0.04, 0.04, 0.07), and the plain
  // lines are white text on the left.
  const std::uint8_t* corner = p.pixel(4, p.height - 4);
  EXPECT_TRUE(kovo_game_test::shows({10, 10, 18}, {corner[0], corner[1], corner[2]}, 4, p.height - 4, 1));
  bool white = false;
  for (std::uint32_t y = 0; y < p.height && !white; ++y)
    for (std::uint32_t x = 0; x < p.width / 2 && !white; ++x) {
      const std::uint8_t* c = p.pixel(x, y);
      white = c[0] > 200 && c[1] > 200 && c[2] > 200;
    }
  EXPECT_TRUE(white);
}

TEST(Program, TheBootScreenShowsTheDiscsBootPictureWithItsBar) {
#if defined(KOVO_TESTKIT_SANITIZED)
  // The boot hold runs on the real clock and the shot is taken half a second in: a sanitized
  // start takes longer than that before its first frame, so the shot would show the start.
  GTEST_SKIP() << "real-clock boot timing under the sanitizer";
#endif
  TempDir dir;
  auto sample = client_disc();
  sample.with_shell();
  const fs::path disc = sample.write(dir.path() / "disc.iso");
  // The console's own boot time (13.62 s) holds the picture long enough that a slow start on a
  // busy machine still finds it; eight seconds in, the bar is well grown.
  const Outcome r = run({.args = {"--iso", disc.string(), "--menu", "--intro", "--original-load-times",
                                  "--screenshot", "boot.png", "--at-real", "--at", "8"},
                         .folder = dir.path(),
                         .opens_window = true});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("starting at the Boot screen"), std::string::npos) << r.err;
  std::ifstream in(dir.path() / "boot.png", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto picture = engine::read_png(bytes);
  ASSERT_TRUE(picture) << picture.error();
  const engine::Image& p = *picture;
  const auto pixel = [&](double x, double y) {
    return std::pair{static_cast<std::uint32_t>(x / 640.0 * p.width),
                     static_cast<std::uint32_t>(y / 480.0 * p.height)};
  };
  // Whether point (x, y) of the 640 x 480 screen shows `colour` through the display copy.
  const auto shows = [&](double x, double y, const std::array<int, 3>& colour, int slack) {
    const auto [px, py] = pixel(x, y);
    return kovo_game_test::shows(colour, rgb_at(p, px, py), px, py, slack);
  };
  // The picture fills the screen between y 16 and 464; above it the screen stays dark.
  const auto [br, bg, bb] = kovo_testkit::kSampleBootColour;
  for (const auto& [x, y] : {std::pair{320.0, 240.0}, std::pair{40.0, 40.0}, std::pair{600.0, 440.0}})
    EXPECT_TRUE(shows(x, y, {br, bg, bb}, 2)) << x << "," << y;
  const auto [tx, ty] = pixel(320.0, 4.0);
  const auto top = rgb_at(p, tx, ty);
  EXPECT_GT(std::abs(top[0] - br) + std::abs(top[1] - bg) + std::abs(top[2] - bb), 60);
  // At 800 console hundredths the bar, orange (253, 184, 19), has grown about 32 units from x 226
  // on the band at y 396..403.
  bool bar = false;
  for (double y = 396.0; y < 403.0 && !bar; y += 0.5)
    bar = static_cast<bool>(shows(232.0, y, {253, 184, 19}, 4));
  EXPECT_TRUE(bar);
}

TEST(Program, AFailedWriteSaysSoAndExitsOne) {
  TempDir dir;
  const fs::path disc = client_disc().write(dir.path() / "disc.iso");
  const Outcome r =
      run({.args = {"--iso", disc.string(), "--screenshot", "missing/out.png", "--at-real", "--at", "0.2"},
           .folder = dir.path(),
           .opens_window = true});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("error: cannot write missing/out.png: No such file or directory\n"), std::string::npos)
      << r.err;
}

// An earlier save in the working folder comes to the user folder on the first start; one this
// game cannot read is kept aside before a fresh story starts. Both are said on the error stream.
TEST(Program, BringsOverAnEarlierSaveAndKeepsOneItCannotRead) {
  TempDir dir;
  const fs::path disc = client_disc().write(dir.path() / "disc.iso");
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / "Documents");
  fs::create_directories(dir.path() / "work");
  std::ofstream(dir.path() / "work" / "kovo_save.dat") << "not a save";
  const fs::path save = home / "Documents" / "Zentho Marlo" / "kovo_save.dat";
  const Outcome r = run({.args = {"--iso", disc.string(), "--teams", "Gulls,Nobody"},
                         .folder = dir.path() / "work",
                         .env = {{"HOME", home.string()}, {"USERPROFILE", ""}}});
  EXPECT_EQ(r.exit_code, 1);
  const fs::path from = fs::canonical(dir.path() / "work") / "kovo_save.dat";
  EXPECT_TRUE(r.err.starts_with("save: copied " + from.string() + " to " + save.string() + "\n")) << r.err;
  EXPECT_NE(r.err.find("save: " + save.string() + " can't be read (not a story save); kept a copy as " +
                       save.string() + ".unreadable; starting a fresh story\n"),
            std::string::npos)
      << r.err;
  std::ifstream copy(save.string() + ".unreadable");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "not a save");
}

// A console save given at start becomes the new save, its bytes kept beside it; with
// --convert-save the program ends there. A save already in place is never replaced.
TEST(Program, ConvertsAConsoleSaveIntoANewSaveAndEnds) {
  TempDir dir;
  const fs::path disc = client_disc().write(dir.path() / "disc.iso");
  const std::vector<std::uint8_t> console = kovo_testkit::gci_save({.seed = 0});
  std::ofstream(dir.path() / "card.gci", std::ios::binary)
      .write(reinterpret_cast<const char*>(console.data()), static_cast<std::streamsize>(console.size()));
  const std::vector<std::string> args = {"--iso",         disc.string(), "--save",        "new.dat",
                                         "--import-save", "card.gci",    "--convert-save"};
  const Outcome r = run({.args = args, .folder = dir.path()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 5) << r.err;
  EXPECT_TRUE(r.err.starts_with("save import: League Challenge progress imported")) << r.err;
  EXPECT_TRUE(
      r.err.ends_with("save import: GameCube scalar records, player fields, brackets, options, and "
                      "ordinary unlock bitsets imported. Full original container preserved.\n"
                      "Imported save written to new.dat\n"))
      << r.err;
  std::ifstream side(dir.path() / "new.dat.original.gci", std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(side), {}), console);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "new.dat"));

  const Outcome again = run({.args = args, .folder = dir.path()});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.err, "error: new.dat: File exists\n");
  const Outcome unreadable =
      run({.args = {"--iso", disc.string(), "--save", "other.dat", "--import-save", "disc.iso"},
           .folder = dir.path()});
  EXPECT_EQ(unreadable.exit_code, 1);
  EXPECT_TRUE(unreadable.err.starts_with("error: unexpected data: PS2 game data is ")) << unreadable.err;
  EXPECT_FALSE(fs::exists(dir.path() / "other.dat"));
}

TEST(Program, AStartErrorFromATerminalWithoutArgumentsWaitsForALine) {
  TempDir dir;
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::vector<std::string> env = environment({{"KOVO_ISO", (dir.path() / "missing.iso").string()}});
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string path = built_program().string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, slave, fd);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);

  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (seen.find("Press Enter to close.") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[1024];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_NE(seen.find("error: "), std::string::npos) << seen;
  ASSERT_NE(seen.find("Press Enter to close."), std::string::npos) << seen;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);  // still waiting
  ASSERT_EQ(::write(master, "\n", 1), 1);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ::close(master);
}

// `make run` starts the game in its own folder of the build, never in the checkout: a picture
// given as a bare name lands beside the built game, and without a documents folder the save's
// folder is made in the data folder. Make is told the build is made (-o build), so that the test
// builds nothing.
TEST(Program, MakeRunStartsTheGameInAFolderOfTheBuild) {
  const char* source = std::getenv("KOVO_SOURCE_DIR");
  if (source == nullptr || *source == '\0') GTEST_SKIP() << "KOVO_SOURCE_DIR names no source tree";
  if (!fs::exists("/usr/bin/make")) GTEST_SKIP() << "no make";
  const fs::path checkout = fs::canonical(source);
  const fs::path game_folder = fs::canonical(built_program().parent_path());
  TempDir dir;
  const fs::path disc = client_disc().write(dir.path() / "disc.iso");
  const std::string name = "make-run-" + std::to_string(::getpid()) + ".png";
  const bool save_there = fs::exists(checkout / "kovo_save.dat");  // an older run's, ignored by git
  const Outcome r =
      run({.program = "/usr/bin/make",
           .args = {"-s", "-o", "build", "-C", checkout.string(),
                    "BUILD_DIR=" + game_folder.parent_path().string(), "run",
                    "ARGS=--iso " + disc.string() + " --menu --screenshot " + name + " --at-real --at 0.3"},
           .folder = dir.path(),
           .env = {{"HOME", dir.path().string()}, {"USERPROFILE", ""}},
           .opens_window = true});
  const bool shot = fs::exists(game_folder / name);
  fs::remove(game_folder / name);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(shot) << "no " << name << " in " << game_folder;
  EXPECT_NE(game_folder, checkout);
  EXPECT_FALSE(fs::exists(checkout / name));
  EXPECT_EQ(fs::exists(checkout / "kovo_save.dat"), save_there);
  EXPECT_TRUE(fs::is_directory(dir.path() / "data" / "Zentho Marlo"));
}

// At the menus on the offscreen driver, a stop signal ends the game with exit code 0, as the
// window's close button does.
class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheGameAtTheMenus) {
  TempDir dir;
  fs::create_directories(dir.path() / "Documents");
  const fs::path disc = client_disc().write(dir.path() / "disc.iso");
  kovo_testkit::Environment env{{"HOME", dir.path().string()}, {"USERPROFILE", std::nullopt},
                                {"KOVO_ISO", std::nullopt},    {"KOVO_WINDOW", "320x240"},
                                {"KOVO_ROSTER", std::nullopt}, {"KOVO_ROSTER_DB", std::nullopt}};
#if defined(KOVO_TESTKIT_SANITIZED)
  env["ASAN_OPTIONS"] = "detect_leaks=0";  // as run() above, for a run that opens the window
#endif
  kovo_testkit::Running game(built_program(), {"--iso", disc.string(), "--no-intro"}, env);
  bool started = false;
  while (!started) {
    const auto line = game.err_line(std::chrono::seconds(60));
    if (!line) break;
    started = line->find("starting at the Menu screen") != std::string::npos;
  }
  ASSERT_TRUE(started) << game.finish().err;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  game.signal(GetParam());
  const bool ended = game.ends_within(std::chrono::seconds(10));
  EXPECT_TRUE(ended) << "still running after the signal";
  if (!ended) game.signal(SIGKILL);
  const kovo_testkit::Ran ran = game.finish();
  if (ended) {
    EXPECT_EQ(ran.exit, 0) << ran.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Program, StopSignal, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
}  // namespace program_test
