// The pages of kovo-sample-disc's default disc as a newcomer sees them, in the client assembled
// from the command line as the start-up does, headless, at 640 x 480 and at 1280 x 720: the
// title, the main menu, the save question, the HUD of a match and its first result board, the
// online guide's lobby, and every front-end page a user reaches by the keys on roads through the
// menus from the title (on a save of someone who has played a while). On each, the text
// pieces the frame shows (each a label picture of the label cache, read where the page laid it
// out, its ink the picture's own covered pixels) must read as words, never overlap one another,
// and never cross the edge of a panel beneath them; and every text the disc's tables give a page
// must be a real word, not a placeholder of the test kit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/shell/args.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/shell/script.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "testkit/host/scoped_env.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/showcase_disc.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

namespace sample_disc_pages_test {
namespace {

namespace fs = std::filesystem;
using kovo_game::Screen;
using kovo_game::menu::Entry;
using kovo_game::menu::Page;
using K = kovo_game::menu::PageKind;

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  [[nodiscard]] float width() const { return x1 - x0; }
  [[nodiscard]] float height() const { return y1 - y0; }
};
bool meet(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }
bool inside(const Box& a, const Box& in) {
  return a.x0 >= in.x0 && a.x1 <= in.x1 && a.y0 >= in.y0 && a.y1 <= in.y1;
}
std::string show(const Box& b) {
  return fmt::format("({:.1f}, {:.1f})-({:.1f}, {:.1f})", b.x0, b.y0, b.x1, b.y1);
}

// One picture the frame shows, in 640 x 480 units, and for a text its words and its ink.
struct Shown {
  Box rect;
  std::optional<std::string> text;
  Box ink;
  std::int32_t z = 0;
  float alpha = 1.0f;
};

// The covered pixels of a label picture, as a share of its size (none when nothing is covered).
std::optional<Box> ink_share(const engine::Image& image) {
  if (!image.valid() || image.width == 0 || image.height == 0) return std::nullopt;
  std::optional<Box> b;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (image.rgba[(std::size_t{y} * image.width + x) * 4 + 3] == 0) continue;
      const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
      if (!b) b = Box{fx, fy, fx + 1, fy + 1};
      b->x0 = std::min(b->x0, fx);
      b->y0 = std::min(b->y0, fy);
      b->x1 = std::max(b->x1, fx + 1);
      b->y1 = std::max(b->y1, fy + 1);
    }
  }
  if (!b) return std::nullopt;
  const auto w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  return Box{b->x0 / w, b->y0 / h, b->x1 / w, b->y1 / h};
}

// Every picture node the frame draws that is laid out on the 640 x 480 screen.
std::vector<Shown> shown(engine::World& world) {
  std::map<std::uint32_t, std::string> texts;
  for (const auto& [key, drawn] : world.resource<kovo_game::look::Labels>().cache)
    if (drawn.image) texts[drawn.image.id().index] = key.text;
  const auto& images = world.resource<engine::Assets<engine::Image>>();
  std::vector<Shown> out;
  engine::Query<const engine::ImageNode&, const engine::Node&, const engine::InheritedVisibility*,
                const engine::Visibility*, const engine::GlobalZIndex*>(world)
      .each([&](const engine::ImageNode& image, const engine::Node& node,
                const engine::InheritedVisibility* seen, const engine::Visibility* own,
                const engine::GlobalZIndex* z) {
        if ((seen != nullptr && !seen->visible) || (own != nullptr && *own == engine::Visibility::Hidden))
          return;
        if (!image.image || image.color.a <= 0.0f) return;
        using U = engine::Val::Unit;
        if (node.left.unit != U::Percent || node.top.unit != U::Percent || node.width.unit != U::Percent ||
            node.height.unit != U::Percent)
          return;
        Shown s;
        s.rect = {node.left.value * 6.4f, node.top.value * 4.8f, (node.left.value + node.width.value) * 6.4f,
                  (node.top.value + node.height.value) * 4.8f};
        if (s.rect.width() <= 0 || s.rect.height() <= 0) return;
        s.z = z != nullptr ? z->value : 0;
        s.alpha = image.color.a;
        if (const auto t = texts.find(image.image.id().index); t != texts.end()) {
          const engine::Image* picture = images.get(image.image);
          const auto share = picture != nullptr ? ink_share(*picture) : std::nullopt;
          if (!share) return;
          s.text = t->second;
          s.ink = {s.rect.x0 + share->x0 * s.rect.width(), s.rect.y0 + share->y0 * s.rect.height(),
                   s.rect.x0 + share->x1 * s.rect.width(), s.rect.y0 + share->y1 * s.rect.height()};
          if (image.flip_x) std::swap(s.ink.x0, s.ink.x1);
        }
        out.push_back(std::move(s));
      });
  return out;
}

// What is wrong with a frame's texts: two that overlap (but the passes of one outlined or shadowed
// text, drawn a few units apart), one that crosses the edge of a panel under it (a picture at
// least 40 units a side drawn before it), one that runs off the screen, and a placeholder's words.
std::vector<std::string> faults(const std::vector<Shown>& pieces, bool panels) {
  std::vector<std::string> out;
  // A text under a box drawn over it whole (a dialog's panel over the page) is not seen.
  const auto hidden = [&](const Shown& t) {
    return std::any_of(pieces.begin(), pieces.end(), [&](const Shown& q) {
      return !q.text && q.z > t.z && q.alpha >= 0.9f && inside(t.ink, q.rect);
    });
  };
  std::vector<const Shown*> texts;
  for (const Shown& s : pieces)
    if (s.text && !hidden(s)) texts.push_back(&s);
  const Box screen{0, 0, 640, 480};
  for (const Shown* t : texts) {
    if (!inside(t->ink, screen))
      out.push_back(fmt::format("\"{}\" runs off the screen at {}", *t->text, show(t->ink)));
    // The test kit's placeholders: "LINE 5", "HELP 0", "CARD LINE 6", a bare "OPTION", and the
    // pop-up move names "TRICK 7" or "DUNK 12" (the HUD may set a name between stars).
    std::string_view w = *t->text;
    while (w.starts_with('*')) w.remove_prefix(1);
    bool placeholder = w == "OPTION" || w == "Option";
    for (const std::string_view head :
         {"LINE ", "HELP ", "CARD LINE ", "TRICK ", "DUNK ", "LAYUP ", "PASS ", "ALLEY-OOP ", "MOVE "})
      placeholder |=
          w.size() > head.size() && w.starts_with(head) && w[head.size()] >= '0' && w[head.size()] <= '9';
    if (placeholder) out.push_back(fmt::format("\"{}\" is a placeholder, not a word", *t->text));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const Shown& a = *texts[i];
      const Shown& b = *texts[j];
      if (!meet(a.ink, b.ink)) continue;
      // A title's outline passes lie up to 3.5 units either way of its fill.
      const bool passes = *a.text == *b.text && std::abs(a.ink.x0 - b.ink.x0) <= 8.0f &&
                          std::abs(a.ink.y0 - b.ink.y0) <= 8.0f;
      // Where an opaque box drawn between the two (a dialog's panel) covers their meeting, the
      // lower one is not seen there.
      const Box both{std::max(a.ink.x0, b.ink.x0), std::max(a.ink.y0, b.ink.y0), std::min(a.ink.x1, b.ink.x1),
                     std::min(a.ink.y1, b.ink.y1)};
      const bool parted = std::any_of(pieces.begin(), pieces.end(), [&](const Shown& q) {
        return !q.text && q.alpha >= 0.9f && q.z > std::min(a.z, b.z) && q.z < std::max(a.z, b.z) &&
               inside(both, q.rect);
      });
      if (!passes && !parted)
        out.push_back(
            fmt::format("\"{}\" at {} overlaps \"{}\" at {}", *a.text, show(a.ink), *b.text, show(b.ink)));
    }
  }
  if (!panels) return out;
  const auto panel = [](const Shown& p) { return !p.text && p.rect.width() >= 4 && p.rect.height() >= 4; };
  for (const Shown* t : texts) {
    for (const Shown& p : pieces) {
      if (!panel(p) || p.z >= t->z || !meet(t->ink, p.rect) || inside(t->ink, p.rect)) continue;
      // A box drawn over the panel and under the text that holds the text whole hides the edge
      // (a dialog over a page).
      const bool covered = std::any_of(pieces.begin(), pieces.end(), [&](const Shown& q) {
        return panel(q) && q.z > p.z && q.z < t->z && inside(t->ink, q.rect);
      });
      if (!covered)
        out.push_back(fmt::format("\"{}\" at {} crosses the edge of the panel at {}", *t->text, show(t->ink),
                                  show(p.rect)));
    }
  }
  return out;
}

std::set<std::string> words(const std::vector<Shown>& pieces) {
  std::set<std::string> out;
  for (const Shown& s : pieces)
    if (s.text) out.insert(*s.text);
  return out;
}

// The client on the default sample disc, assembled from `words` after the disc's and the save's
// options, in a window of `window`, on the manual clock of 1/60 s a frame; with `story`, on a save
// that holds it.
struct Client {
  kovo_testkit::TempDir dir;
  std::unique_ptr<engine::App> app;

  Client(const std::string& window, std::vector<std::string> words,
         const std::optional<kovo_game::story::Story>& story = std::nullopt) {
    const fs::path image = dir.path() / "sample.iso";
    static const auto bytes = kovo_testkit::showcase_disc().image();
    {
      std::FILE* f = std::fopen(image.c_str(), "wb");
      if (f == nullptr) throw std::runtime_error("cannot write the disc image");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    const fs::path save = dir.path() / "save.dat";
    if (story) {
      kovo_game::story::Save written;
      written.path = save;
      written.story = *story;
      written.store_now();
      if (written.last_write_error) throw std::runtime_error(*written.last_write_error);
    }
    words.insert(words.begin(), {"--iso", image.string(), "--save", save.string()});
    const auto args = kovo_game::parse_args(words);
    if (!args) throw std::runtime_error(args.error());
    engine_sdl_test::use_headless_drivers();
    setenv("KOVO_WINDOW", window.c_str(), 1);
    auto made = kovo_game::assemble(*args);
    unsetenv("KOVO_WINDOW");
    if (!made) throw std::runtime_error(made.error().to_string());
    app = std::move(*made);
    app->insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
  }
  engine::World& world() { return app->world(); }
  Screen screen() { return world().resource<engine::State<Screen>>().get(); }
  void frames(std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) app->update();
  }
  // WALK_SHOTS=<folder> keeps a picture of the screen as `name`.png there, to look at.
  void keep(const std::string& name) {
    if (const char* folder = std::getenv("WALK_SHOTS")) {
      const fs::path file = fs::path(folder) / (name + ".png");
      world().spawn(engine::Screenshot::primary_window().then(engine::save_to_disk(file)));
      frames(2);
    }
  }
  bool dialog() { return world().resource<kovo_game::card::Card>().flow.state != kovo_game::card::kClosed; }
  // A key pressed as a user presses it (on a run with --keys, through the replay of its keys): its
  // press, its release and a frame for the page to settle, then the screen change it began.
  void press(engine::KeyCode key) {
    world().resource_mut<kovo_game::ScriptedKeys>().keys = {kovo_game::ScriptedKey{0.0f, key, 0.0f}};
    frames(3);
    settle();
  }
  // Frames until the screen change that plays has ended, within ten seconds of frames.
  void settle() {
    for (int f = 0; f < 600 && !kovo_game::transition::idle(world()); ++f) app->update();
  }
  // Frames until `done` holds, `at_most` of them; whether it came to hold.
  template <class Done>
  bool until(Done done, std::size_t at_most) {
    for (std::size_t k = 0; k < at_most; ++k) {
      app->update();
      if (done()) return true;
    }
    return false;
  }
};

class SampleDiscPages : public testing::TestWithParam<const char*> {};

// A page's frame: its faults, and the words it shows (which must hold `expected`).
void check(const std::string& page, const std::vector<Shown>& pieces,
           const std::vector<std::string>& expected, bool panels = true) {
  SCOPED_TRACE(page);
  const auto seen = words(pieces);
  for (const std::string& w : expected)
    EXPECT_TRUE(seen.count(w)) << page << " does not show \"" << w << "\"";
  for (const std::string& f : faults(pieces, panels)) ADD_FAILURE() << page << ": " << f;
}

TEST_P(SampleDiscPages, TheTitleTheMainMenuAndTheSaveQuestionReadAsAGameWithNoTextOverTheOther) {
  Client c(GetParam(), {"--menu", "--no-intro"});
  ASSERT_TRUE(c.until(
      [&] { return c.screen() == Screen::Menu && words(shown(c.world())).count("PRESS START"); }, 600))
      << "no title";
  check("the title", shown(c.world()), {"PRESS START", "KOVO STREET"});

  auto& menus = c.world().resource_mut<kovo_game::menu::Menus>();
  menus.stack = {Entry{Page(K::Title), 0}, Entry{Page(K::MainMenu), 0}};
  c.frames(90);
  check("the main menu", shown(c.world()),
        {"MAIN MENU", "PLAY IT", "MY TEAM", "REWARDS", "OPTIONS", "HIGH SCORES", "EXTRAS", "SELECT", "BACK"});

  // The save question over Game Data, as its Save row opens it: the answer on YES.
  c.world().resource_mut<kovo_game::menu::Menus>().stack = {
      Entry{Page(K::Title), 0}, Entry{Page(K::MainMenu), 3}, Entry{Page(K::Options), 2},
      Entry{Page(K::GameData), 0}};
  c.frames(60);
  auto& flow = c.world().resource_mut<kovo_game::card::Card>().flow;
  flow = kovo_game::card::Flow{};
  flow.task = kovo_game::card::kSaveAsking;
  flow.state = kovo_game::card::kRunning;
  flow.show(kovo_game::card::Shows::SaveAsk);
  c.frames(30);
  EXPECT_EQ(c.world().resource<kovo_game::card::Card>().flow.cursor, 0u);
  check("the save question", shown(c.world()), {"Save game data", "to this PC?", "YES", "NO"});
}

TEST_P(SampleDiscPages, AMatchAndItsResultsReadAsAGameWithNoTextOverTheOther) {
  Client c(GetParam(), {"--quick", "--demo", "--teams", "Gulls,Owls", "--play-to", "2", "--speed", "16"});
  ASSERT_TRUE(c.until([&] { return c.screen() == Screen::Playing; }, 1200)) << "no match";
  // A pop-up line flies in from its side of the screen at three times its size for a quarter of
  // a second, from past the edge by design; a frame is looked at once none is in that flight.
  const auto flying = [&] {
    const auto* hud = c.world().find_resource<kovo_game::hud::HudState>();
    if (hud == nullptr) return false;
    for (const auto& set : hud->popups)
      for (const auto& p : set)
        if (p.name_ticks >= 75 || p.points_ticks >= 45) return true;
    return false;
  };
  // The HUD's pictures are the disc's; where their art leaves room for the texts is the art's
  // business, so only the texts are held apart: six frames of play, half a second apart.
  for (int look = 0; look < 6 && c.screen() == Screen::Playing; ++look) {
    c.frames(30);
    (void)c.until([&] { return !flying(); }, 60);
    c.keep(fmt::format("match {} look {}", GetParam(), look));
    check(fmt::format("the match at look {}", look), shown(c.world()), {}, false);
  }
  ASSERT_TRUE(c.until([&] { return words(shown(c.world())).count("FINAL SCORE") > 0; }, 3000))
      << "no result board";
  c.frames(30);
  check("the results", shown(c.world()),
        {"FINAL SCORE", "DUNKS", "BLOCKS", "STEALS", "REBOUNDS", "TRICK POINTS", "Harbor", "Gulls", "Summit",
         "Owls"});
}

// The online guide's host on the default sample disc: its lobby asks for a side and names the
// join code or why there is none and the address on this network, in words, none over another. Every datagram
// stays on 127.0.0.1: the LAN beacon is aimed at a socket of the test's own, and a host with --bot asks no
// router and no address server.
TEST_P(SampleDiscPages, TheOnlineGuidesHostsLobbyReadsAsAGameWithNoTextOverTheOther) {
  auto beacons = kovo_net::netplay::transport::UdpTransport::bind("127.0.0.1", 0);
  ASSERT_TRUE(beacons) << beacons.error().to_string();
  const kovo_testkit::ScopedEnv beacon("KOVO_BEACON",
                                       "127.0.0.1:" + std::to_string((*beacons)->local().port()));
  Client c(GetParam(), {"--host", "--port", "0", "--bot"});
  const auto says = [&](std::string_view head) {
    const auto seen = words(shown(c.world()));
    return std::any_of(seen.begin(), seen.end(), [&](const std::string& w) { return w.starts_with(head); });
  };
  ASSERT_TRUE(c.until([&] { return c.screen() == Screen::Lobby && says("Choose a side"); }, 1200))
      << "no lobby: " << fmt::format("{}", fmt::join(words(shown(c.world())), " | "));
  c.frames(30);
  c.keep(fmt::format("lobby {}", GetParam()));
  check("the lobby", shown(c.world()), {"User Setup", "HOME", "AWAY"});
  EXPECT_TRUE(says("No join code")) << "the lobby does not say why there is no join code";
}

// --- Every page, walked as a user walks it ---

using engine::KeyCode;
constexpr KeyCode kOk = KeyCode::Enter, kBack = KeyCode::Escape, kUp = KeyCode::ArrowUp,
                  kDown = KeyCode::ArrowDown, kLeft = KeyCode::ArrowLeft, kRight = KeyCode::ArrowRight,
                  kSecond = KeyCode::KeyO, kPageLeft = KeyCode::KeyQ, kPageRight = KeyCode::KeyE;
// Two steps that are no key of the game: half a second without a press, and the save dialog's
// questions answered on their top rows until it closes (the frames between are looked at too).
constexpr KeyCode kWait = KeyCode::F11, kSave = KeyCode::F12;

// The story of someone who has played a while: two user names, a created team, a created baller in
// the first slot and points to spend.
kovo_game::story::Story played() {
  kovo_game::story::Story story;
  for (const char* name : {"ANN", "BOB"}) {
    kovo_sim::career::records::User user;
    user.name = name;
    story.records.users.push_back(user);
  }
  story.created_teams.push_back({"Docks", "Harbor", {0, 1, 2, 3, 4}, 3});
  kovo_sim::career::story::CreatedBaller baller;
  baller.slot = 0;
  baller.first_name = "CAL";
  baller.last_name = "DEE";
  baller.height_in = 75;
  baller.weight_lb = 190;
  baller.shoes = 1;
  story.ballers.push_back(baller);
  story.reward_points = 1000;
  story.development_points = 5000;
  return story;
}

// A press and the page on top after it.
struct Step {
  KeyCode key;
  K page;
};

// A road through the menus from the title; `start` readies the client beforehand (a career on
// the map, the menus entered after a match).
struct Road {
  const char* name;
  std::vector<Step> steps;
  void (*start)(Client&) = nullptr;
};

// The menus entered as after a match, with `ready` done to the world first.
void after_match(Client& c, void (*ready)(engine::World&)) {
  ready(c.world());
  c.world().resource_mut<engine::NextState<Screen>>().set(Screen::Loading);
  c.frames(1);
  c.world().resource_mut<engine::NextState<Screen>>().set(Screen::Menu);
  c.frames(2);
  c.settle();
}

void career_running(engine::World& world) {
  auto& story = world.resource_mut<kovo_game::story::Save>().story;
  (void)story.start_career(0, 100);
  story.crew = {100, 101, 102};
  world.resource_mut<kovo_game::menu::Menus>().stack = {Entry{Page(K::Title), 0},
                                                        Entry{Page(K::MainMenu), 0}};
}

const std::vector<Road> kRoads{
    {"pickup",
     {{kOk, K::MainMenu},         {kOk, K::PlayIt},        {kOk, K::Difficulty},     {kOk, K::ChooseSides},
      {kRight, K::ChooseSides},   {kOk, K::EnterNames},    {kDown, K::EnterNames},   {kOk, K::EnterNames},
      {kOk, K::EnterNames},       {kOk, K::ChooseTeam},    {kOk, K::ChooseTeam},     {kOk, K::ChoosePlayers},
      {kOk, K::ChoosePlayers},    {kOk, K::ChoosePlayers}, {kOk, K::ChooseCourt},    {kUp, K::ChooseCourt},
      {kUp, K::ChooseCourt},      {kUp, K::ChooseCourt},   {kUp, K::ChooseCourt},    {kUp, K::ChooseCourt},
      {kUp, K::ChooseCourt},      {kOk, K::CourtConfirm},  {kDown, K::CourtConfirm}, {kOk, K::MyRules},
      {kBack, K::RulesCancelAsk}, {kOk, K::MyRules}}},
    // The seat named from the save's users, and a name typed.
    {"names",
     {{kOk, K::MainMenu},
      {kOk, K::PlayIt},
      {kOk, K::Difficulty},
      {kOk, K::ChooseSides},
      {kRight, K::ChooseSides},
      {kOk, K::EnterNames},
      {kOk, K::EnterNames},
      {kDown, K::EnterNames},
      {kOk, K::EnterNames},
      {kBack, K::EnterNames},
      {kOk, K::EnterNames},
      {kOk, K::EnterNames},
      {kRight, K::EnterNames},
      {kDown, K::EnterNames}}},
    {"league",
     {{kOk, K::MainMenu},
      {kOk, K::PlayIt},
      {kDown, K::PlayIt},
      {kOk, K::Difficulty},
      {kOk, K::EnterNames},
      {kDown, K::EnterNames},
      {kOk, K::EnterNames},
      {kOk, K::EnterNames},
      {kOk, K::LeagueTeam},
      {kOk, K::LeagueChallenge},
      {kDown, K::LeagueChallenge},
      {kOk, K::LeagueRegion}}},
    {"lesson",
     {{kOk, K::MainMenu},
      {kOk, K::PlayIt},
      {kUp, K::PlayIt},
      {kOk, K::EnterNames},
      {kDown, K::EnterNames},
      {kOk, K::EnterNames},
      {kOk, K::EnterNames}}},
    {"extras",
     {{kOk, K::MainMenu},
      {kUp, K::MainMenu},
      {kOk, K::Extras},
      {kOk, K::WhatsNew},
      {kBack, K::Extras},
      {kDown, K::Extras},
      {kOk, K::MoveGallery},
      {kBack, K::Extras},
      {kDown, K::Extras},
      {kOk, K::Spotlight},
      {kBack, K::Extras},
      {kBack, K::MainMenu},
      {kUp, K::MainMenu},
      {kUp, K::MainMenu},
      {kOk, K::HighScores},
      {kDown, K::HighScores},
      {kDown, K::HighScores}}},
    {"career",
     {{kOk, K::MainMenu},
      {kOk, K::PlayIt},
      {kDown, K::PlayIt},
      {kDown, K::PlayIt},
      {kOk, K::Difficulty},
      {kOk, K::ChooseBaller},
      {kOk, K::CareerSlot},
      {kDown, K::CareerSlot},
      {kDown, K::CareerSlot},
      {kOk, K::PremadeBaller},
      {kPageRight, K::PremadeBaller},
      {kOk, K::PremadeAsk},
      {kUp, K::PremadeAsk},
      {kUp, K::PremadeAsk},
      {kOk, K::CareerTeam},
      {kOk, K::CareerTeam},
      {kOk, K::CareerTeam},
      {kRight, K::CareerTeam},
      {kOk, K::CareerTeam},
      {kOk, K::CareerTeam},
      {kOk, K::CareerTeam},
      {kOk, K::CareerTeam},
      {kSave, K::CityMap}}},
    {"wizard", {{kOk, K::MainMenu},        {kOk, K::PlayIt},          {kDown, K::PlayIt},
                {kDown, K::PlayIt},        {kOk, K::Difficulty},      {kOk, K::ChooseBaller},
                {kOk, K::CareerSlot},      {kOk, K::BallerWizard},    {kBack, K::BallerAsk},
                {kOk, K::BallerWizard},    {kOk, K::BallerWizard},    {kOk, K::BallerWizard},
                {kOk, K::BallerWizard},    {kOk, K::BallerWizard},    {kOk, K::BallerWizard},
                {kOk, K::BallerWizard},    {kOk, K::BallerWizard},    {kOk, K::BallerWizard},
                {kOk, K::BallerWizardAsk}, {kUp, K::BallerWizardAsk}, {kUp, K::BallerWizardAsk},
                {kOk, K::BallerWizardAsk}, {kSave, K::CareerTeam}}},
    {"myteam",
     {{kOk, K::MainMenu},
      {kDown, K::MainMenu},
      {kOk, K::MyTeam},
      {kOk, K::CreateABaller},
      {kOk, K::BallerSlot},
      {kBack, K::CreateABaller},
      {kOk, K::BallerSlot},
      {kOk, K::BallerEditor},
      {kDown, K::BallerEditor},
      {kDown, K::BallerEditor},
      {kRight, K::BallerEditor},
      {kOk, K::BallerAsk},
      {kUp, K::BallerAsk},
      {kOk, K::BallerAsk},
      {kSave, K::CreateABaller}}},
    {"moves",
     {{kOk, K::MainMenu},
      {kDown, K::MainMenu},
      {kOk, K::MyTeam},
      {kOk, K::CreateABaller},
      {kOk, K::BallerSlot},
      {kDown, K::BallerSlot},
      {kOk, K::EditMoves},
      {kDown, K::EditMoves},
      {kOk, K::MoveList},
      {kDown, K::MoveList},
      {kOk, K::MoveAsk},
      {kBack, K::MoveList}}},
    {"teams", {{kOk, K::MainMenu},      {kDown, K::MainMenu},   {kOk, K::MyTeam},        {kDown, K::MyTeam},
               {kOk, K::TeamWizard},    {kBack, K::TeamWizard}, {kOk, K::TeamWizard},    {kOk, K::TeamWizard},
               {kRight, K::TeamWizard}, {kOk, K::TeamWizard},   {kRight, K::TeamWizard}, {kOk, K::TeamWizard},
               {kRight, K::TeamWizard}, {kOk, K::TeamWizard},   {kRight, K::TeamWizard}, {kOk, K::TeamWizard},
               {kRight, K::TeamWizard}, {kOk, K::TeamWizard},   {kOk, K::TeamWizard},    {kOk, K::TeamWizard},
               {kOk, K::TeamWizard},    {kOk, K::TeamWizard},   {kSave, K::MyTeam}}},
    // The sample disc's reward cards are the grid's and its tabs': none of them asks a question.
    {"rewards",
     {{kOk, K::MainMenu},
      {kDown, K::MainMenu},
      {kDown, K::MainMenu},
      {kOk, K::Rewards},
      {kPageLeft, K::Rewards},
      {kPageLeft, K::Rewards},
      {kPageRight, K::Rewards},
      {kPageRight, K::Rewards},
      {kPageRight, K::Rewards},
      {kPageRight, K::Rewards}}},
    {"settings",
     {{kOk, K::MainMenu},     {kUp, K::MainMenu},     {kUp, K::MainMenu},     {kUp, K::MainMenu},
      {kOk, K::Options},      {kDown, K::Options},    {kDown, K::Options},    {kDown, K::Options},
      {kDown, K::Options},    {kDown, K::Options},    {kDown, K::Options},    {kDown, K::Options},
      {kDown, K::Options},    {kDown, K::Options},    {kDown, K::Options},    {kDown, K::Options},
      {kDown, K::Options},    {kDown, K::Options},    {kOk, K::PcSettings},   {kDown, K::PcSettings},
      {kDown, K::PcSettings}, {kDown, K::PcSettings}, {kDown, K::PcSettings}, {kOk, K::OnlineMenu},
      {kDown, K::OnlineMenu}, {kDown, K::OnlineMenu}, {kDown, K::OnlineMenu}, {kOk, K::Matches},
      {kBack, K::OnlineMenu}, {kBack, K::PcSettings}, {kDown, K::PcSettings}, {kDown, K::PcSettings},
      {kOk, K::CreatedTeams}, {kOk, K::TeamEditor},   {kDown, K::TeamEditor}, {kDown, K::TeamEditor},
      {kDown, K::TeamEditor}, {kOk, K::ChooseAPlayer}},
     // The server the online page browses, typed in before.
     [](Client& c) { c.world().resource_mut<kovo_game::online::OnlineForm>().text = "127.0.0.1:7420"; }},
    {"options",
     {{kOk, K::MainMenu},
      {kUp, K::MainMenu},
      {kUp, K::MainMenu},
      {kUp, K::MainMenu},
      {kOk, K::Options},
      {kDown, K::Options},
      {kOk, K::ControllerLayout},
      {kSecond, K::Controls},
      {kOk, K::ControllerLayout},
      {kBack, K::Options},
      {kDown, K::Options},
      {kOk, K::GameData},
      {kDown, K::GameData},
      {kDown, K::GameData},
      {kOk, K::DeleteList},
      {kOk, K::DeleteAsk},
      {kBack, K::DeleteList},
      {kBack, K::GameData},
      {kBack, K::Options},
      {kDown, K::Options},
      {kOk, K::Trax},
      {kDown, K::Trax},
      {kRight, K::Trax},
      {kBack, K::TraxAsk},
      {kOk, K::Trax},
      {kBack, K::TraxAsk},
      {kUp, K::TraxAsk},
      {kOk, K::Options},
      {kSecond, K::Credits},
      {kOk, K::CreditsRoll},
      {kWait, K::CreditsRoll},
      {kBack, K::Options},
      {kUp, K::Options},
      {kUp, K::Options},
      {kUp, K::Options},
      {kRight, K::Options},
      {kBack, K::OptionsCancelAsk}}},
    {"city",
     {{kWait, K::CityMap},
      {kOk, K::City},
      {kOk, K::CityEvent},
      {kBack, K::City},
      {kBack, K::CityMap},
      {kPageRight, K::YourTeam},
      {kDown, K::YourTeam}},
     [](Client& c) {
       auto& story = c.world().resource_mut<kovo_game::story::Save>().story;
       (void)story.start_career(0, 100);
       story.crew = {100, 101, 102};
       c.world().resource_mut<kovo_game::menu::Menus>().stack = {
           Entry{Page(K::Title), 0}, Entry{Page(K::MainMenu), 0}, Entry{Page(K::PlayIt), 2},
           Entry{Page(K::ChooseBaller), 0}, Entry{Page(K::CityMap), 0}};
       c.frames(2);
       c.settle();
     }},
    // A game of a city's tournament won, two players offered to the crew.
    {"update",
     {{kWait, K::UpdateTeam},
      {kOk, K::UpdateTeam},
      {kBack, K::UpdateTeam},
      {kUp, K::UpdateTeam},
      {kOk, K::UpdateTeam},
      {kOk, K::UpdateTeam},
      {kDown, K::UpdateTeam},
      {kOk, K::UpdateTeam},
      {kUp, K::UpdateTeam},
      {kOk, K::UpdateTeam},
      {kSave, K::Tournament},
      {kDown, K::Tournament}},
     [](Client& c) {
       after_match(c, [](engine::World& world) {
         career_running(world);
         world.resource_mut<kovo_game::menu::Menus>().offer_update(2, {5, 6});
       });
     }},
    // The league cleared while holding a team on whose roster a created baller plays.
    {"league_won",
     {{kWait, K::Congratulations},
      {kOk, K::JoinTeam},
      {kOk, K::JoinTeam},
      {kOk, K::JoinTeam},
      {kOk, K::JoinTeam},
      {kUp, K::JoinTeam},
      {kOk, K::JoinTeam}},
     [](Client& c) {
       after_match(c, [](engine::World& world) {
         career_running(world);
         auto& disc = world.resource_mut<kovo_game::setup::Disc>();
         disc.teams[0].players[0] = kovo_sim::career::story::kFirstCreatedPlayer;
         world.resource_mut<kovo_game::story::Save>().story.league_held = 0;
         world.resource_mut<kovo_game::menu::Menus>().return_page = Page::congratulations(0);
       });
     }},
};

// What the walk saw: per page kind, the faults found on it (each once, with the road and step it
// was first seen on).
struct Seen {
  std::set<K> pages;
  std::map<std::string, std::string> faults;  // fault -> where
};

// The pages whose texts stand on the disc's art by design: there the texts are held apart and on
// the screen, and where a picture of the disc leaves room for them is the art's business. Choose
// Opponent stamps its ready mark over the grid of the disc's team logos.
bool art_page(K kind) { return kind == K::ChooseTeam; }

void look_at(Client& c, K kind, const std::string& where, Seen& seen) {
  c.frames(20);
  c.keep(where);
  seen.pages.insert(kind);
  for (const std::string& f : faults(shown(c.world()), !art_page(kind)))
    seen.faults.emplace(std::string(kovo_game::menu::name(kind)) + ": " + f, where);
}

class SampleDiscRoads : public testing::TestWithParam<std::tuple<const char*, std::size_t>> {};

TEST_P(SampleDiscRoads, ShowEveryPageWithNoTextOverAnotherOrAPanelsEdge) {
  const auto [window, index] = GetParam();
  const Road& road = kRoads[index];
  Client c(window, {"--menu", "--no-intro", "--keys", "600:esc"}, played());
  ASSERT_TRUE(c.until(
      [&] { return c.screen() == Screen::Menu && words(shown(c.world())).count("PRESS START"); }, 600))
      << "no title";
  if (road.start != nullptr) road.start(c);
  Seen seen;
  for (std::size_t i = 0; i < road.steps.size(); ++i) {
    const Step& s = road.steps[i];
    const std::string where = fmt::format("{} step {}", road.name, i);
    if (s.key == kWait) {
      c.frames(30);
    } else if (s.key == kSave) {
      // Each step of the dialog shows for a while; each question is answered on its top row.
      for (int answer = 0; answer < 8 && c.dialog(); ++answer) {
        for (int f = 0; f < 200 && c.dialog() &&
                        !kovo_game::card::is_question(c.world().resource<kovo_game::card::Card>().flow.shows);
             ++f) {
          c.frames(1);
          if (f == 20) look_at(c, c.world().resource<kovo_game::menu::Menus>().top().page.kind, where, seen);
        }
        if (!c.dialog()) break;
        look_at(c, c.world().resource<kovo_game::menu::Menus>().top().page.kind, where, seen);
        c.press(kUp);
        c.press(kOk);
      }
      ASSERT_FALSE(c.dialog()) << where << ": the save dialog did not close";
      c.frames(1);
      c.settle();
    } else {
      c.press(s.key);
    }
    const auto& menus = c.world().resource<kovo_game::menu::Menus>();
    const K now = menus.top().page.kind;
    if (std::getenv("WALK_TRACE") != nullptr)
      fprintf(stderr, "%s: %s %llu\n", where.c_str(), std::string(kovo_game::menu::name(now)).c_str(),
              static_cast<unsigned long long>(menus.top().cursor));
    ASSERT_EQ(kovo_game::menu::name(now), kovo_game::menu::name(s.page))
        << where << " with \"" << c.world().resource<kovo_game::menu::Message>().text << "\"";
    look_at(c, now, where, seen);
  }
  for (const auto& [fault, where] : seen.faults) ADD_FAILURE() << fault << " (" << where << ")";
}

// A newcomer who names himself on the lesson row goes on through the School's page into the
// lesson's loading, the disc's team 16 at home against its team 11: the School's page passes on a
// key, so the walk does not stop on it.
TEST(SampleDiscSchool, TheLessonRowLoadsTheLessonOnTheDiscsOwnTeams) {
  Client c("640x480", {"--menu", "--no-intro", "--keys", "600:esc"}, played());
  ASSERT_TRUE(c.until(
      [&] { return c.screen() == Screen::Menu && words(shown(c.world())).count("PRESS START"); }, 600))
      << "no title";
  for (const KeyCode key : {kOk, kOk, kUp, kOk, kDown, kOk, kOk}) c.press(key);
  ASSERT_EQ(kovo_game::menu::name(c.world().resource<kovo_game::menu::Menus>().top().page.kind),
            kovo_game::menu::name(K::EnterNames));
  c.press(kOk);
  EXPECT_EQ(c.world().resource<kovo_game::menu::Message>().text, "");
  EXPECT_NE(c.screen(), Screen::Menu);
  const auto& teams = c.world().resource<kovo_game::setup::MatchSetup>().teams;
  EXPECT_EQ(teams[0], 16u);
  EXPECT_EQ(teams[1], 11u);
}

// The roads reach every page kind but three the default sample disc cannot show: its reward cards
// ask no question (no Reward Ask, no Development Ask), and the School's page passes on the key
// that reaches it.
TEST(SampleDiscRoadsCover, EveryPageKindButThoseTheDiscCannotShow) {
  std::set<K> reached{K::Title};
  for (const Road& road : kRoads)
    for (const Step& s : road.steps) reached.insert(s.page);
  const std::set<K> unreachable{K::RewardAsk, K::DevelopmentAsk, K::School};
  for (std::size_t k = 0; k < kovo_game::menu::kPageKinds; ++k) {
    const auto kind = static_cast<K>(k);
    EXPECT_NE(reached.count(kind) != 0, unreachable.count(kind) != 0) << kovo_game::menu::name(kind);
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, SampleDiscRoads,
                         testing::Combine(testing::Values("640x480", "1280x720"),
                                          testing::Range<std::size_t>(0, kRoads.size())),
                         [](const auto& info) {
                           const std::string w = std::get<0>(info.param);
                           return std::string(kRoads[std::get<1>(info.param)].name) + "_" +
                                  w.substr(0, w.find('x'));
                         });

INSTANTIATE_TEST_SUITE_P(Windows, SampleDiscPages, testing::Values("640x480", "1280x720"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, std::string(info.param).find('x'));
                         });

}  // namespace
}  // namespace sample_disc_pages_test
