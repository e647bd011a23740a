// The pages of kovo-sample-disc's default disc as a newcomer sees them, in the client assembled
// from the command line as the start-up does, headless, at 640 x 480 and at 1280 x 720: the
// title, the main menu, the save question, a match and its first result board. On each, the text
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
#include <vector>

#include "engine/app/time.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/shell/args.hpp"
#include "kovo_game/shell/run.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/showcase_disc.hpp"

#include <fmt/format.h>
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
  std::vector<const Shown*> texts;
  for (const Shown& s : pieces)
    if (s.text) texts.push_back(&s);
  const Box screen{0, 0, 640, 480};
  for (const Shown* t : texts) {
    if (!inside(t->ink, screen))
      out.push_back(fmt::format("\"{}\" runs off the screen at {}", *t->text, show(t->ink)));
    // The test kit's placeholders: "LINE 5", "HELP 0", "CARD LINE 6", a bare "OPTION".
    const std::string& w = *t->text;
    bool placeholder = w == "OPTION" || w == "Option";
    for (const std::string_view head : {"LINE ", "HELP ", "CARD LINE "})
      placeholder |=
          w.size() > head.size() && w.starts_with(head) && w[head.size()] >= '0' && w[head.size()] <= '9';
    if (placeholder) out.push_back(fmt::format("\"{}\" is a placeholder, not a word", w));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const Shown& a = *texts[i];
      const Shown& b = *texts[j];
      if (!meet(a.ink, b.ink)) continue;
      // A title's outline passes lie up to 3.5 units either way of its fill.
      const bool passes = *a.text == *b.text && std::abs(a.ink.x0 - b.ink.x0) <= 8.0f &&
                          std::abs(a.ink.y0 - b.ink.y0) <= 8.0f;
      if (!passes)
        out.push_back(
            fmt::format("\"{}\" at {} overlaps \"{}\" at {}", *a.text, show(a.ink), *b.text, show(b.ink)));
    }
  }
  if (!panels) return out;
  for (const Shown* t : texts) {
    for (const Shown& p : pieces) {
      if (p.text || p.z >= t->z || p.rect.width() < 40 || p.rect.height() < 40) continue;
      if (meet(t->ink, p.rect) && !inside(t->ink, p.rect))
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
// options, in a window of `window`, on the manual clock of 1/60 s a frame.
struct Client {
  kovo_testkit::TempDir dir;
  std::unique_ptr<engine::App> app;

  Client(const std::string& window, std::vector<std::string> words) {
    const fs::path image = dir.path() / "sample.iso";
    static const auto bytes = kovo_testkit::showcase_disc().image();
    {
      std::FILE* f = std::fopen(image.c_str(), "wb");
      if (f == nullptr) throw std::runtime_error("cannot write the disc image");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    words.insert(words.begin(), {"--iso", image.string(), "--save", (dir.path() / "save.dat").string()});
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
  c.frames(120);
  // The HUD's pictures are the disc's; where their art leaves room for the texts is the art's
  // business, so only the texts are held apart.
  check("the match", shown(c.world()), {}, false);
  ASSERT_TRUE(c.until([&] { return words(shown(c.world())).count("FINAL SCORE") > 0; }, 3000))
      << "no result board";
  c.frames(30);
  check("the results", shown(c.world()),
        {"FINAL SCORE", "DUNKS", "BLOCKS", "STEALS", "REBOUNDS", "TRICK POINTS", "Harbor", "Gulls", "Summit",
         "Owls"});
}

INSTANTIATE_TEST_SUITE_P(Windows, SampleDiscPages, testing::Values("640x480", "1280x720"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, std::string(info.param).find('x'));
                         });

}  // namespace
}  // namespace sample_disc_pages_test
