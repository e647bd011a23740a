// ZenthoMarlo itself, run as a player would run it, on the offscreen video driver.
#include "testkit/host/program.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "kovo_launcher/screens/launcher.hpp"
#include "kovo_launcher/tests/support.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/sanitized.hpp"

#include <gtest/gtest.h>

extern char** environ;

namespace program_test {
namespace {

namespace fs = std::filesystem;
using namespace kovo_launcher_test;
using kovo_testkit::TempDir;

struct Outcome {
  int exit_code = -1;  // -1: did not end by itself in time (then it was killed)
  std::string output;  // standard output and error together
};

fs::path program() { return fs::read_symlink("/proc/self/exe").parent_path() / "ZenthoMarlo"; }

// Runs the program with `environment` added to (or, with an empty value, removed from) ours.
Outcome run(std::vector<std::pair<std::string, std::string>> environment) {
#if defined(KOVO_TESTKIT_SANITIZED)
  // SDL unloads the GL driver when the program quits, and what the driver still held then reads
  // as leaked. The launcher's own code is leak-checked in process by the screen tests, which keep
  // the driver loaded; here the child is checked for memory errors only.
  environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
#endif
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : environment) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : environment) {
    if (!value.empty()) env.push_back(name + "=" + value);
  }

  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  const std::string path = program().string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int e = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  Outcome r;
  if (e != 0) {
    ::close(fds[0]);
    ADD_FAILURE() << "cannot start " << path;
    return r;
  }
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  int status = 0;
  const bool ended = eventually(
      [&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<std::size_t>(n));
        return ::waitpid(pid, &status, WNOHANG) == pid;
      },
      std::chrono::seconds(60));
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    r.exit_code = WEXITSTATUS(status);
  }
  ::close(fds[0]);
  return r;
}

TEST(Program, RemembersTheDiscShowsTheReadyScreenAndClosesAfterItsScreenshot) {
  TempDir home;
  fs::create_directories(home.path() / "Documents");
  const auto disc = write_game_disc(home.path() / "discs" / "my game.iso");
  write_text(home.path() / "Documents" / "Zentho Marlo" / "launcher.json",
             "{\n  \"disc\": \"" + disc.string() + "\"\n}");
  const auto shot = home.path() / "shot.png";
  const auto started = std::chrono::steady_clock::now();
  const Outcome r = run({{"SDL_VIDEODRIVER", "offscreen"},
                         {"HOME", home.path().string()},
                         {"USERPROFILE", ""},
                         {"KOVO_LAUNCHER_DIALOG", ""},
                         {"KOVO_LAUNCHER_SHOT", shot.string()}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  ASSERT_TRUE(fs::exists(shot)) << r.output;

  const std::string bytes = read_text(shot);
  auto picture =
      engine::read_png(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(picture) << picture.error();
  ASSERT_EQ(picture->width, 1040u);
  ASSERT_EQ(picture->height, 620u);
  // The ready screen: "Quit" right of the centre, below "Play". Its buttons do not fade in, so
  // they show whenever the picture is taken (a slow start may leave the heading mid-fade).
  auto mid_in = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    int n = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = x0; x < x1; ++x) {
        const std::uint8_t* p = picture->pixel(x, y);
        n += std::abs(p[0] - 164) <= 20 && std::abs(p[1] - 156) <= 20 && std::abs(p[2] - 184) <= 20;
      }
    }
    return n;
  };
  EXPECT_GT(mid_in(580, 395, 640, 430), 20);  // "QUIT"
  EXPECT_GT(mid_in(360, 395, 500, 430), 40);  // "CHANGE DISC"
  // Nothing but the picture was written beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(home.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Documents", "discs", "shot.png"}));
}

TEST(Program, ScreenshotPathOfAnotherKindWritesNothingAndStillCloses) {
  TempDir home;
  const auto shot = home.path() / "shot.jpg";
  const Outcome r = run({{"SDL_VIDEODRIVER", "offscreen"},
                         {"HOME", home.path().string()},
                         {"USERPROFILE", ""},
                         {"KOVO_LAUNCHER_SHOT", shot.string()}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(shot));
}

TEST(Program, ScreenshotThatCannotBeWrittenIsReportedAndTheLauncherStillCloses) {
  TempDir home;
  const auto shot = home.path() / "missing" / "shot.png";
  const Outcome r = run({{"SDL_VIDEODRIVER", "offscreen"},
                         {"HOME", home.path().string()},
                         {"USERPROFILE", ""},
                         {"KOVO_LAUNCHER_SHOT", shot.string()}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("ZenthoMarlo: cannot write " + shot.string()), std::string::npos) << r.output;
}

TEST(Program, WithoutItsFontItSaysWhatToInstall) {
  TempDir dir;
  write_text(dir.path() / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  const Outcome r = run({{"SDL_VIDEODRIVER", "offscreen"},
                         {"HOME", dir.path().string()},
                         {"FONTCONFIG_FILE", (dir.path() / "fonts.conf").string()}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "ZenthoMarlo: no DejaVu Sans font found (install fonts-dejavu-core)\n");
}

kovo_testkit::Environment headless(const fs::path& home) {
  kovo_testkit::Environment env{{"SDL_VIDEODRIVER", "offscreen"},
                                {"HOME", home.string()},
                                {"USERPROFILE", std::nullopt},
                                {"KOVO_LAUNCHER_DIALOG", std::nullopt},
                                {"KOVO_LAUNCHER_SHOT", std::nullopt}};
#if defined(KOVO_TESTKIT_SANITIZED)
  env["ASAN_OPTIONS"] = "detect_leaks=0";  // as run() above
#endif
  return env;
}

TEST(Program, AnswersHelpAndRefusesWhatIsNoOption) {
  TempDir home;
  const kovo_testkit::Ran help = kovo_testkit::run(program(), {"--help"}, headless(home.path()));
  EXPECT_EQ(help.exit, 0);
  EXPECT_EQ(help.out, kovo_launcher::usage());
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(kovo_testkit::run(program(), {"-h"}, headless(home.path())).out, help.out);
  for (const auto& [args, first] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--nope"}, "ZenthoMarlo: unknown option --nope\n"},
           {{"disc.iso"}, "ZenthoMarlo: unknown option disc.iso\n"},
           {{"--iso"}, "ZenthoMarlo: --iso needs a value\n"},
       }) {
    const kovo_testkit::Ran r = kovo_testkit::run(program(), args, headless(home.path()));
    EXPECT_EQ(r.exit, 2) << args.front();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, first + std::string(kovo_launcher::usage()));
  }
  EXPECT_TRUE(fs::is_empty(home.path()));
}

// A disc given on the command line is taken as a dropped one is: remembered whole, the ready
// screen shown.
TEST(Program, TakesAGoodDiscFromTheCommandLineAndRemembersItWhole) {
  TempDir home;
  fs::create_directories(home.path() / "Documents");
  const auto disc = write_game_disc(home.path() / "discs" / "my game.iso");
  auto env = headless(home.path());
  env["KOVO_LAUNCHER_SHOT"] = (home.path() / "shot.png").string();
  const kovo_testkit::Ran r = kovo_testkit::run(program(), {"--iso", disc.string()}, env);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(read_text(home.path() / "Documents" / "Zentho Marlo" / "launcher.json"),
            "{\n  \"disc\": \"" + disc.string() + "\"\n}");
  EXPECT_TRUE(fs::exists(home.path() / "shot.png"));
}

// The processor time the process has used so far, in clock ticks (user and system).
std::optional<long long> cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command's name, which is in parentheses and may hold spaces.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long long ticks = 0;
  // state is field 3, utime 14 and stime 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n >= 14) ticks += std::stoll(field);
  }
  return ticks;
}

// Whether the process draws nothing: no processor time used over most of a second.
bool at_rest(pid_t pid) {
  const auto before = cpu_ticks(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const auto after = cpu_ticks(pid);
  return before && after && *before == *after;
}

// At rest on the offscreen driver (its backdrop settled, nothing to draw until an event), the
// launcher still ends at once on a stop signal, and ends well.
class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheLauncherAtRestWithinASecond) {
  TempDir home;
  kovo_testkit::Running launcher(program(), {}, headless(home.path()));
  ASSERT_TRUE(eventually([&] { return at_rest(launcher.pid()); }, std::chrono::seconds(40)))
      << "the launcher never came to rest";
  launcher.signal(GetParam());
  const bool ended = launcher.ends_within(std::chrono::seconds(1));
  EXPECT_TRUE(ended) << "still running a second after the signal";
  if (!ended) launcher.signal(SIGKILL);
  const kovo_testkit::Ran ran = launcher.finish();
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
