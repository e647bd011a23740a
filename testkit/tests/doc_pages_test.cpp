// The documentation's pages hold together: every relative link of README.md and docs/ points at a
// file of the tree (and at a heading of the page it names), the README links every page of docs/
// and stays a short front door, the table of environment variables holds every KOVO_ variable the
// code names, and every command of the guides' shell blocks that starts one of the programs runs
// on the sample disc as the page says; and the page reader those checks and the options tests
// rest on finds what a page writes.
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "testkit/host/doc_page.hpp"
#include "testkit/host/program.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/sanitized.hpp"
#include "testkit/samples/showcase_disc.hpp"

#include <gtest/gtest.h>

namespace doc_pages_test {
namespace {

namespace fs = std::filesystem;
namespace doc = kovo_testkit::doc_page;

// README.md and the pages of docs/, as paths in the tree, in order.
std::vector<fs::path> pages() {
  std::vector<fs::path> out{"README.md"};
  for (const auto& entry : fs::directory_iterator(doc::source_dir() / "docs")) {
    if (entry.path().extension() == ".md") out.push_back(fs::path("docs") / entry.path().filename());
  }
  std::sort(out.begin() + 1, out.end());
  return out;
}

TEST(DocPages, EveryRelativeLinkOfThePagesPointsAtAFileAndHeadingOfTheTree) {
  const std::vector<fs::path> all = pages();
  ASSERT_GE(all.size(), 10u);
  std::size_t checked = 0;
  for (const fs::path& page : all) {
    const std::string text = doc::read(page.string());
    for (const doc::Link& link : doc::links(text)) {
      EXPECT_EQ(doc::broken(page, text, link), "");
      ++checked;
    }
  }
  EXPECT_GE(checked, 50u);
}

TEST(DocPages, TheReadmeLinksEveryPageOfDocsAndStaysShort) {
  const std::string readme = doc::read("README.md");
  std::set<fs::path> linked;
  for (const doc::Link& link : doc::links(readme)) {
    linked.insert(fs::path(link.target.substr(0, link.target.find('#'))).lexically_normal());
  }
  for (const fs::path& page : pages()) {
    if (page == "README.md") continue;
    EXPECT_TRUE(linked.contains(page)) << page << " is not linked from README.md";
  }
  EXPECT_LT(std::count(readme.begin(), readme.end(), '\n'), 150);
}

// The KOVO_ variables the C++ sources of the tree name as a whole string literal ("KOVO_ISO"), the
// form every reader of one takes; the build folders are not sources.
std::set<std::string> variables_in_the_code() {
  static const std::regex literal("\"(KOVO_[A-Z0-9_]+)\"");
  std::set<std::string> out;
  const fs::path root = doc::source_dir();
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory() && (name.starts_with(".") || name == "build" || name == "node_modules")) {
      it.disable_recursion_pending();
      continue;
    }
    if (path.extension() != ".cpp" && path.extension() != ".hpp") continue;
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (auto m = std::sregex_iterator(text.begin(), text.end(), literal); m != std::sregex_iterator(); ++m)
      out.insert((*m)[1].str());
  }
  return out;
}

TEST(DocPages, TheTableOfEnvironmentVariablesHoldsEveryVariableTheCodeNames) {
  static const std::regex variable("`(KOVO_[A-Z0-9_]+)`");
  std::set<std::string> listed;
  for (const std::string& cell :
       doc::first_cells(doc::read("docs/settings-and-files.md"), "## Environment variables")) {
    for (auto m = std::sregex_iterator(cell.begin(), cell.end(), variable); m != std::sregex_iterator(); ++m)
      EXPECT_TRUE(listed.insert((*m)[1].str()).second) << (*m)[1].str() << " is listed twice";
  }
  const std::set<std::string> named = variables_in_the_code();
  ASSERT_GE(named.size(), 20u);
  for (const std::string& v : named) EXPECT_TRUE(listed.contains(v)) << v << " is not in the table";
  for (const std::string& v : listed)
    EXPECT_TRUE(named.contains(v)) << v << " is listed, but no code reads it";
}

// --- The guides' commands, run on the sample disc ---

using kovo_testkit::build_dir;

// The built program a command starts, by its name as the guides write it (bare, as installed, or
// with its path in the build folder); none for any other command (make, cmake).
std::optional<fs::path> program_of(const std::string& word) {
  static const std::map<std::string, std::string> built = {
      {"kovo-game", "kovo_game/kovo-game"},
      {"kovo-server", "kovo_server/kovo-server"},
      {"kovo-export", "kovo_export/kovo-export"},
      {"ZenthoMarlo", "kovo_launcher/ZenthoMarlo"},
      {"kovo-sample-disc", "testkit/kovo-sample-disc"},
  };
  const auto it = built.find(fs::path(word).filename().string());
  if (it == built.end()) return std::nullopt;
  return build_dir() / it->second;
}

// What every command runs in besides its own NAME=value words: headless, with nothing of the
// user's (no disc, roster, mod, pack or GameCube disc named, the save and the launcher's file in
// the command's folder), and every datagram a hosting game might send aimed at this machine.
kovo_testkit::Environment environment_of(const doc::Command& c, const fs::path& folder) {
  kovo_testkit::Environment env = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
                                   {"KOVO_WINDOW", "320x240"},       {"HOME", folder.string()},
                                   {"USERPROFILE", std::nullopt},    {"KOVO_ISO", std::nullopt},
                                   {"KOVO_ROSTER", std::nullopt},    {"KOVO_ROSTER_DB", std::nullopt},
                                   {"KOVO_HIRES", std::nullopt},     {"KOVO_V3_GC", std::nullopt},
                                   {"KOVO_V1_GC", std::nullopt},     {"KOVO_V3_TEAM_NAMES", std::nullopt},
                                   {"KOVO_BEACON", "127.0.0.1:9"},   {"KOVO_STUN", "127.0.0.1:9"},
                                   {"KOVO_LOG", std::nullopt}};
#if defined(KOVO_TESTKIT_SANITIZED)
  // What the GL driver still holds when SDL unloads it reads as leaked.
  env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
  for (const auto& [name, value] : c.env) env[name] = value;
  return env;
}

// Whether a program can run in a network of its own here (a user and network namespace, as
// unshare(1) makes them): there a command that listens on a fixed port (the guides' 7375, 7400)
// holds it in its own network, beside any other program of this machine, and what it sends
// stays in that network.
bool own_networks() {
  static const bool can =
      kovo_testkit::run("/usr/bin/unshare", {"--net", "--map-root-user", "/bin/true"}).exit == 0;
  return can;
}

// The command as it runs: in `folder`, its program the built one, under a time limit, in a
// network of its own (its loopback up) where the machine allows one.
std::pair<fs::path, std::vector<std::string>> invocation_of(const doc::Command& c, const fs::path& program,
                                                            const fs::path& folder) {
  std::vector<std::string> args{"-C", folder.string(), "/usr/bin/timeout", "180", program.string()};
  args.insert(args.end(), c.words.begin() + 1, c.words.end());
  if (!own_networks()) return {"/usr/bin/env", args};
  std::vector<std::string> isolated{
      "--net", "--map-root-user", "/bin/sh", "-c", R"(ip link set lo up 2>/dev/null; exec "$@")",
      "sh",    "/usr/bin/env"};
  isolated.insert(isolated.end(), args.begin(), args.end());
  return {"/usr/bin/unshare", isolated};
}

// Without a network of its own, a UDP port the command asks for (--port N, N above 0), once no
// other program of this machine holds it, for at most a minute.
void wait_for_port(const doc::Command& c) {
  if (own_networks()) return;
  const auto at = std::find(c.words.begin(), c.words.end(), "--port");
  if (at == c.words.end() || at + 1 == c.words.end()) return;
  const int port = std::atoi(at[1].c_str());
  if (port <= 0 || port > 65535) return;
  for (int k = 0; k < 600; ++k) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(s);
    if (free) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Every command of the guides that starts one of the programs runs as the page writes it, in a
// folder of its own page that holds the sample disc as disc.iso (the name the guides give your
// disc image), and ends as its comment says: with exit code 0, with the exit code and words it
// names, or, running until stopped, beside the rest of its block until a signal ends it cleanly.
// Each runs in a network of its own where the machine allows one, so two commands of a block that
// would talk to each other (a host and a joiner) do not meet here; the online tests play such a
// pair.
TEST(DocPages, EveryCommandOfTheGuidesRunsOnTheSampleDiscAsThePageSays) {
  using namespace std::chrono_literals;
  const kovo_testkit::TempDir discs;
  const fs::path sample = kovo_testkit::showcase_disc().write(discs.path() / "disc.iso");
  std::size_t ran = 0;
  for (const fs::path& page : pages()) {
    const std::vector<doc::Command> all = doc::commands(doc::read(page.string()));
    const kovo_testkit::TempDir folder;
    fs::copy_file(sample, folder.path() / "disc.iso");
    std::vector<std::pair<std::string, std::unique_ptr<kovo_testkit::Running>>> running;
    const auto stop_the_block = [&] {
      for (auto& [where, program] : running) {
        program->signal(SIGTERM);
        const kovo_testkit::Ran r = program->finish();
        EXPECT_EQ(r.exit, 0) << where << ": stopped, it ended with " << r.exit << "\n" << r.err;
      }
      running.clear();
    };
    for (std::size_t k = 0; k < all.size(); ++k) {
      const doc::Command& c = all[k];
      if (k > 0 && all[k - 1].block != c.block) stop_the_block();
      const auto program = program_of(c.words[0]);
      if (!program) continue;
      const std::string where = page.string() + ":" + std::to_string(c.line) + ": " + c.words[0];
      const doc::Outcome outcome = doc::outcome_of(c);
      wait_for_port(c);
      ++ran;
      if (outcome.until_stopped) {
        const auto [runner, args] = invocation_of(c, *program, folder.path());
        auto started =
            std::make_unique<kovo_testkit::Running>(runner, args, environment_of(c, folder.path()));
        // Past its start: its first line, on either stream.
        for (int w = 0; w < 300; ++w) {
          if (started->err_line(100ms) || started->line(100ms)) break;
        }
        std::this_thread::sleep_for(1s);
        running.emplace_back(where, std::move(started));
        continue;
      }
      const auto [runner, args] = invocation_of(c, *program, folder.path());
      const kovo_testkit::Ran r = kovo_testkit::run(runner, args, environment_of(c, folder.path()));
      EXPECT_EQ(r.exit, outcome.exit) << where << "\n" << r.out << r.err;
      if (!outcome.says.empty()) {
        EXPECT_NE((r.out + r.err).find(outcome.says), std::string::npos)
            << where << ": no \"" << outcome.says << "\" in\n"
            << r.out << r.err;
      }
    }
    stop_the_block();
  }
  EXPECT_GE(ran, 6u);
}

TEST(DocPage, ReadsTheCommandsOfShellBlocksAndWhatTheirCommentsSay) {
  const std::string page =
      "Run `kovo-game --iso x.iso` (inline code is no command).\n"
      "```sh\n"
      "make build\n"
      "# a comment alone\n"
      "\n"
      "KOVO_BEACON=127.0.0.1:9 A=\"b c\" kovo-game --iso 'my disc.iso' \\\n"
      "  --name \"Ann \\\"A\\\"\" --x a#b   # runs until stopped\n"
      "kovo-server --vexo2 disc.iso --roster-db mods   # needs a mod, else exits 1: \"no xdbplyr.adf\"\n"
      "```\n"
      "```json\n"
      "{\"players\": []}\n"
      "```\n"
      "```\n"
      "kovo-export save-info a.dat  # exits 2\n"
      "```\n";
  const std::vector<doc::Command> found = doc::commands(page);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].words, (std::vector<std::string>{"make", "build"}));
  EXPECT_EQ(found[0].line, 3u);
  EXPECT_EQ(found[1].line, 6u);
  EXPECT_EQ(found[1].env,
            (std::vector<std::pair<std::string, std::string>>{{"KOVO_BEACON", "127.0.0.1:9"}, {"A", "b c"}}));
  EXPECT_EQ(found[1].words, (std::vector<std::string>{"kovo-game", "--iso", "my disc.iso", "--name",
                                                      "Ann \"A\"", "--x", "a#b"}));
  EXPECT_EQ(found[1].comment, "runs until stopped");
  EXPECT_EQ(found[1].block, 0u);
  EXPECT_EQ(found[2].words.size(), 5u);
  EXPECT_EQ(found[3].block, 1u);  // the JSON block is no shell block

  const doc::Outcome plain = doc::outcome_of(found[0]);
  EXPECT_FALSE(plain.until_stopped);
  EXPECT_EQ(plain.exit, 0);
  EXPECT_TRUE(doc::outcome_of(found[1]).until_stopped);
  const doc::Outcome refused = doc::outcome_of(found[2]);
  EXPECT_EQ(refused.exit, 1);
  EXPECT_EQ(refused.says, "no xdbplyr.adf");
  EXPECT_EQ(doc::outcome_of(found[3]).exit, 2);
  EXPECT_EQ(doc::outcome_of(found[3]).says, "");
}

TEST(DocPage, ReadsTheEntriesAndDefaultsOfAUsageAndAPageAlike) {
  const std::string usage =
      "usage: prog [--port N]\n"
      "  --port N        UDP port (default 7375; 0 for one the system chooses)\n"
      "  --v3, --v1      two discs; defaults $A, $B\n"
      "  --threads       workers (default: the machine's\n"
      "                  cores)\n"
      "  --long-option-name the text after one space. Default: none.\n"
      "  --help\n"
      "  move            left stick\n"
      "                  is no option's\n";
  const auto entries = doc::usage_entries(usage);
  EXPECT_EQ(entries, (std::map<std::string, std::string>{
                         {"--port", "UDP port (default 7375; 0 for one the system chooses)"},
                         {"--v3", "two discs; defaults $A, $B"},
                         {"--v1", "two discs; defaults $A, $B"},
                         {"--threads", "workers (default: the machine's cores)"},
                         {"--long-option-name", "the text after one space. Default: none."},
                         {"--help", ""}}));
  EXPECT_EQ(doc::text_columns(usage), (std::set<std::size_t>{18, 21}));
  EXPECT_EQ(doc::default_of(entries.at("--port")), "7375");
  EXPECT_EQ(doc::default_of(entries.at("--v3")), "$A, $B");
  EXPECT_EQ(doc::default_of(entries.at("--threads")), "the machine's cores");
  EXPECT_EQ(doc::default_of(entries.at("--long-option-name")), "none");
  EXPECT_EQ(doc::default_of("the host defaults to `home`)"), "to `home`");
  EXPECT_EQ(doc::default_of("a .iso file, by default)"), "");
  EXPECT_EQ(doc::default_of("no such word"), "");

  const std::string page =
      "## Options\n"
      "| option | effect |\n"
      "| --- | --- |\n"
      "| `--port <n>` | the UDP port (default 7000; see [the log](#log)) |\n"
      "| `--threads <n>` | workers (default the machine's cores) |\n";
  const auto rows = doc::table_entries(page, "## Options");
  EXPECT_EQ(rows.at("--port"), "the UDP port (default 7000; see the log)");
  EXPECT_EQ(doc::default_disagreement(entries, rows),
            "--port: the usage's default is \"7375\", the page's \"7000\"\n");
}

TEST(DocPage, ReadsTablesLinksAndAnchorsAsThePagesWriteThem) {
  const std::string page =
      "# The game: `kovo-game`\n"
      "See [the save](files.md#the-save) and ![x](pictures/a.png).\n"
      "Not a link: `[a](b.md)`, nor `one that goes\n"
      "on [e](f.md)` to the next line.\n"
      "```sh\n"
      "# not a heading [c](d.md)\n"
      "```\n"
      "## Options\n"
      "| option | effect |\n"
      "| --- | --- |\n"
      "| `--iso <path>` | the disc (not `--save`) |\n"
      "| `--v3 <image>`, `--v1 <image>` | discs |\n"
      "### Details\n"
      "| `--port <n>` | a deeper table counts |\n"
      "## Options\n"
      "| `--later` | the next section does not |\n"
      "<img src=\"pictures/b.png\" width=\"400\">\n";
  EXPECT_EQ(doc::table_options(page, "## Options"),
            (std::vector<std::string>{"--iso", "--v3", "--v1", "--port"}));
  EXPECT_THROW((void)doc::table_options(page, "## Missing"), std::runtime_error);

  std::vector<std::string> targets;
  for (const doc::Link& link : doc::links(page))
    targets.push_back(link.target + "@" + std::to_string(link.line));
  EXPECT_EQ(targets,
            (std::vector<std::string>{"files.md#the-save@2", "pictures/a.png@2", "pictures/b.png@17"}));
  EXPECT_EQ(doc::anchors(page),
            (std::set<std::string>{"the-game-kovo-game", "options", "details", "options-1"}));

  EXPECT_EQ(doc::disagreement(std::vector<std::string>{"--iso", "--iso", "--v3"},
                              std::vector<std::string>{"--iso", "--v3"}),
            "");
  EXPECT_EQ(doc::disagreement(std::vector<std::string>{"--iso", "--help"},
                              std::vector<std::string>{"--iso", "--iso", "--old"}),
            "in the usage, not on the page: --help\n"
            "on the page, not in the usage: --old\n"
            "listed twice on the page: --iso\n");
}

TEST(DocPage, FindsTheBrokenLinksOfAPage) {
  const std::string page = "# Here\n## The save\n";
  struct Case {
    std::string target;
    bool holds;
  };
  for (const Case& c : std::vector<Case>{
           {"#the-save", true},
           {"#the-saves", false},
           {"game.md", true},
           {"game.md#options", true},
           {"game.md#no-such-heading", false},
           {"missing.md", false},
           {"../README.md#not-yet", true},
           {"pictures/title.png", true},
           {"pictures/title.png#x", false},
           {"https://example.com/nowhere", true},
       }) {
    EXPECT_EQ(doc::broken("docs/here.md", page, {c.target, 1}).empty(), c.holds) << c.target;
  }
}

}  // namespace
}  // namespace doc_pages_test
