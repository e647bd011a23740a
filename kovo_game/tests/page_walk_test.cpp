// Every page of the menus' page table, and every question and dialog the pages open, opened in
// turn in one headless client over the test kit's career disc and drawn by the menus' own plugin
// for one frame each: the page's title, its help line and a body of its own must be among the
// texts the frame shows, and a question or dialog must show texts its page alone does not. A
// picture of each frame goes to pages/ under the folder KOVO_TEST_SHOTS names, or under a
// temporary folder.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/log.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/platform/input.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/build.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/boards_plugin.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/flows/credits.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "kovo_game/menu/keys/builders.hpp"
#include "kovo_game/menu/keys/pickers.hpp"
#include "kovo_game/menu/keys/starts.hpp"
#include "kovo_game/menu/stack/items.hpp"
#include "kovo_game/pages/baller/art.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/pages/my_team/game_data.hpp"
#include "kovo_game/pages/play/choosecourt.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/shell/script.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace page_walk_test {
namespace {

using namespace kovo_game::menu;
using K = PageKind;
namespace g = kovo_game;

// One frame to look at: the stack it shows and what the page's opener leaves behind. A question
// is drawn over `base`, its page alone, drawn the frame before.
struct Case {
  std::string name;
  Stack stack;
  std::function<void(engine::World&)> prepare = [](engine::World&) {};
  std::optional<Stack> base;
  std::function<void(engine::World&)> prepare_base = [](engine::World&) {};
};

Entry at(Page page, std::uint64_t cursor = 0) { return Entry{page, cursor}; }
Entry at(K kind, std::uint64_t cursor = 0) { return Entry{Page(kind), cursor}; }

Stack on(std::initializer_list<Entry> pages) {
  Stack s{at(K::Title), at(K::MainMenu)};
  s.insert(s.end(), pages.begin(), pages.end());
  return s;
}

// The story the pages show: users and records, a career in slot 0 led by the created baller of
// slot 0, a created team, points for the reward cards.
g::story::Story fixture_story() {
  g::story::Story story;
  for (const char* name : {"ANN", "BOB"}) {
    kovo_sim::career::records::User user;
    user.name = name;
    story.records.users.push_back(user);
  }
  story.records.legends.push_back({"Ace Mann", "Dunker", 12, 3});
  story.records.win_rows.push_back({"ANN", 12, 4});
  for (std::size_t t = 0; t < story.records.tables.size(); ++t)
    story.records.tables[t].push_back({"BOB", "BOB", static_cast<std::uint32_t>(1234 + t)});
  kovo_sim::career::story::CreatedBaller baller;
  baller.slot = 0;
  baller.first_name = "CAL";
  baller.last_name = "DEE";
  baller.height_in = 75;
  baller.weight_lb = 190;
  story.ballers.push_back(baller);
  story.created_teams.push_back({"Oak", "Town", {0, 1, 2, 3, 4}, 31});
  EXPECT_TRUE(story.start_career(0, 234));
  story.crew = {234, 0, 2};
  story.reward_points = 5000;
  return story;
}

class PageWalk : public testing::Test {
 protected:
  // The test kit's career disc, with its front end.
  virtual kovo_testkit::SamplePrimaryDisc walk_disc() {
    auto sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.with_career();
    sample.with_match_texts();
    return sample;
  }
  virtual bool with_art() const { return true; }
  // Changes to the disc's tables as read, and to the app before its first frame; the story.
  virtual void adjust(g::setup::Disc&) {}
  virtual g::story::Story walk_story() { return fixture_story(); }
  virtual void more(engine::App&) {}

  void SetUp() override {
    engine_sdl_test::add_devices(app, 640.0f, 480.0f);
    auto disc = g::setup::Disc::read(walk_disc().open());
    ASSERT_TRUE(disc.has_value()) << disc.error().to_string();
    adjust(*disc);
    app.insert_resource(std::move(*disc));
    g::story::Save save;
    save.path = dir.path() / "save.dat";
    save.story = walk_story();
    story = save.story;
    app.insert_resource(std::move(save));
    app.insert_resource(g::setup::MatchSetup{});
    app.insert_resource(g::pads::PadNav{});
    app.init_state(g::Screen::Menu);
    app.add_plugin(MenuPlugin{});
    app.add_plugin(g::boards::BoardsPlugin{});
    app.add_systems(engine::Startup, engine::group(g::art::start, g::look::start, g::bracket_view::start,
                                                   g::portraits::start, g::cab_view::start));
    more(app);
    app.update();
    ASSERT_NE(world().find_resource<g::look::Look>(), nullptr);
    if (with_art()) {
      ASSERT_NE(world().find_resource<g::boards::Gm>(), nullptr);
    }
    setup = world().resource<g::setup::MatchSetup>();
    if (const char* shots = std::getenv("KOVO_TEST_SHOTS"); shots != nullptr && *shots != '\0')
      folder = std::filesystem::path(shots) / "pages";
    else
      folder = dir.path() / "pages";
    std::filesystem::create_directories(folder);
  }

  engine::World& world() { return app.world(); }
  const g::look::Look& look() { return world().resource<g::look::Look>(); }
  const g::setup::Disc& disc() { return world().resource<g::setup::Disc>(); }

  // The front end as a page opener finds it: fresh menus holding `stack`, nothing being edited or
  // typed, no dialog or notice, no change of screen under way.
  void reset(const Stack& stack) {
    Menus menus;
    menus.stack = stack;
    world().resource_mut<Menus>() = std::move(menus);
    world().resource_mut<g::story::Save>().story = story;
    world().resource_mut<g::setup::MatchSetup>() = setup;
    world().resource_mut<g::ballers::Editing>() = g::ballers::Editing{};
    world().resource_mut<g::teams::TeamEditing>() = g::teams::TeamEditing{};
    world().resource_mut<g::typing::Typing>() = g::typing::Typing{};
    world().resource_mut<g::card::Card>() = g::card::Card{};
    world().resource_mut<Message>() = Message{};
    world().resource_mut<ScreenRecord>() = ScreenRecord{};
    world().resource_mut<g::transition::Transition>().phase = g::transition::phase::Idle{};
    world().resource_mut<engine::ButtonInput<engine::KeyCode>>().release_all();
  }

  // The texts of the pieces shown this frame: each shown node's picture looked up in the label
  // cache.
  std::set<std::string> shown_texts() {
    std::map<std::uint64_t, std::string> by_image;
    for (const auto& [key, drawn] : world().resource<g::look::Labels>().cache)
      if (drawn.image) by_image[drawn.image.id().index] = key.text;
    std::set<std::string> out;
    engine::Query<const g::look::Slot&, const engine::ImageNode&, const engine::Visibility&>(world()).each(
        [&](const g::look::Slot&, const engine::ImageNode& node, const engine::Visibility& v) {
          if (v == engine::Visibility::Hidden || !node.image) return;
          if (const auto t = by_image.find(node.image.id().index); t != by_image.end()) out.insert(t->second);
        });
    return out;
  }

  // One frame of `stack` after `prepare`, with its picture written out; the texts it shows.
  std::set<std::string> frame(const std::string& name, const Stack& stack,
                              const std::function<void(engine::World&)>& prepare) {
    reset(stack);
    prepare(world());
    auto shot = std::make_shared<engine::Image>();
    world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    EXPECT_EQ(shot->width, 640u) << name << ": no picture";
    if (shot->width != 0) (void)engine::write_png(folder / (name + ".png"), *shot);
    return shown_texts();
  }

  // What the frame's own help line and title say, as the menus work them out.
  std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find('\n', start);
      std::string line(
          text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) out.push_back(line);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    return out;
  }

  void check(const Case& c) {
    SCOPED_TRACE(c.name);
    std::set<std::string> under;
    if (c.base) under = frame(c.name + "_under", *c.base, c.prepare_base);
    const std::set<std::string> texts = frame(c.name, c.stack, c.prepare);
    const Menus& menus = world().resource<Menus>();
    const Entry& top = menus.top();
    const Entry base = under_dialog(menus.stack).value_or(top);
    const auto& save = world().resource<g::story::Save>();
    const auto& options = world().resource<g::options::Options>();
    std::set<std::string> frame_texts;
    const std::string title = disc_title(top.page, base.page, menus, disc(), look());
    for (const std::string& line : lines_of(title)) {
      EXPECT_TRUE(texts.count(line)) << c.name << ": title \"" << line << "\" not drawn";
      frame_texts.insert(line);
    }
    HelpSources from{menus,   world().resource<g::setup::MatchSetup>(), options,
                     &look(), world().resource<Message>().text,         true};
    from.story = &save.story;
    from.disc = &disc();
    from.typing = &world().resource<g::typing::Typing>();
    from.online_form = world().find_resource<g::online::OnlineForm>();
    for (const std::string& line : lines_of(help_line(top, base, from))) {
      EXPECT_TRUE(texts.count(line)) << c.name << ": help line \"" << line << "\" not drawn";
      frame_texts.insert(line);
    }
    frame_texts.insert(key_hint(top.page, false, menus.button_style));
    std::vector<std::string> body;
    for (const std::string& t : texts)
      if (!frame_texts.count(t) && !under.count(t)) body.push_back(t);
    EXPECT_FALSE(body.empty()) << c.name
                               << (c.base ? ": the question draws nothing over its page"
                                          : ": the page draws no body");
  }

  // How each page is opened: the pages on the way to it and what its opener prepares.
  Case opened(K kind) {
    const std::string name = fmt::format("{:02}_{}", static_cast<int>(kind), kovo_game::menu::name(kind));
    const auto with = [&](
                          Stack stack, std::function<void(engine::World&)> prepare = [](engine::World&) {}) {
      return Case{name, std::move(stack), std::move(prepare), std::nullopt};
    };
    // A dialog is drawn over the page it asks about, drawn alone the frame before.
    const auto over = [&](
                          Stack under, Entry dialog,
                          std::function<void(engine::World&)> prepare = [](engine::World&) {}) {
      Stack stack = under;
      stack.push_back(dialog);
      Case c{name, std::move(stack), prepare, under, prepare};
      return c;
    };
    const auto editing_baller = [](engine::World& w) {
      g::ballers::Editing& e = w.resource_mut<g::ballers::Editing>();
      e.baller = w.resource<g::story::Save>().story.ballers.front();
    };
    const auto wizard = [](engine::World& w) {
      auto& editing = w.resource_mut<g::ballers::Editing>();
      auto& menus = w.resource_mut<Menus>();
      // The wizard's new baller; the step stays as the case names it.
      const Stack keep = menus.stack;
      start_wizard(1, false, editing, w.resource<g::setup::Disc>().players, menus);
      menus.stack = keep;
    };
    switch (kind) {
      case K::Title:
        return with({at(K::Title)});
      case K::MainMenu:
        return with(on({}));
      case K::PlayIt:
      case K::MyTeam:
      case K::Extras:
      case K::OnlineMenu:
      case K::HighScores:
      case K::Options:
      case K::PcSettings:
      case K::Controls:
      case K::Credits:
        return with(on({at(kind)}));
      case K::Difficulty:
      case K::ChooseSides:
        return with(on({at(K::PlayIt), at(kind)}));
      case K::ChooseTeam:
        return with(on({at(K::PlayIt), at(K::ChooseSides)}), [](engine::World& w) {
          push_choose_team(w.resource_mut<Menus>(), w.resource<g::setup::Disc>(),
                           w.resource<g::story::Save>().story, w.resource<g::setup::MatchSetup>().teams[0],
                           0);
        });
      case K::ChoosePlayers:
        return with(on({at(K::PlayIt), at(K::ChooseSides), at(kind)}), [](engine::World& w) {
          begin_players(w.resource_mut<Menus>(), w.resource<g::setup::Disc>(),
                        w.resource_mut<g::setup::MatchSetup>(), w.resource<g::story::Save>().story);
        });
      case K::ChooseCourt:
      case K::MyRules:
        return with(on({at(K::PlayIt), at(K::ChooseSides), at(kind)}));
      case K::CourtConfirm:
        return over(on({at(K::PlayIt), at(K::ChooseCourt)}), at(kind));
      case K::RulesCancelAsk:
        return over(on({at(K::PlayIt), at(K::MyRules, 1)}), at(kind));
      case K::ChooseBaller:
        return with(on({at(K::PlayIt), at(kind)}));
      case K::CareerSlot:
        return over(on({at(K::PlayIt), at(K::ChooseBaller)}), at(Page::career_slot(0)));
      case K::PremadeBaller:
        return with(
            on({at(K::PlayIt), at(K::ChooseBaller), at(Page::premade_baller(1))}), [](engine::World& w) {
              show_premade(w.resource_mut<g::ballers::Editing>(), w.resource<g::setup::Disc>().players, 0);
            });
      case K::PremadeAsk:
        return over(on({at(K::PlayIt), at(K::ChooseBaller), at(Page::premade_baller(1))}),
                    at(Page::premade_ask(1)), [](engine::World& w) {
                      show_premade(w.resource_mut<g::ballers::Editing>(),
                                   w.resource<g::setup::Disc>().players, 0);
                    });
      case K::CityMap:
        return with(on({at(K::PlayIt), at(kind)}));
      case K::City:
        return with(on({at(K::PlayIt), at(K::CityMap), at(Page::city(0))}));
      case K::CityEvent:
        return with(on({at(K::PlayIt), at(K::CityMap), at(Page::city(0)), at(Page::city_event(0))}));
      case K::CareerTeam:
        return with(on({at(K::PlayIt), at(kind)}), [](engine::World& w) {
          begin_crew(w.resource_mut<Menus>(), w.resource<g::setup::Disc>(),
                     w.resource<g::story::Save>().story.crew, nullptr);
        });
      case K::YourTeam:
        return with(on({at(K::PlayIt), at(K::CityMap), at(kind)}));
      case K::UpdateTeam:
        return with(on({at(K::PlayIt), at(K::CityMap), at(Page::update_team(0))}), [](engine::World& w) {
          w.resource_mut<Menus>().offer_update(0, {5, 6});
        });
      case K::Rewards:
        return with(on({at(kind)}));
      case K::RewardAsk:
        return over(on({at(K::Rewards)}), at(kind), [](engine::World& w) {
          w.resource_mut<Menus>().reward_ask = g::rewards_view::Ask{
              g::rewards_view::Ask::Kind::Buy, "Use 500 Reward Points to Unlock it?", 900};
        });
      case K::Congratulations:
        return with(on({at(K::PlayIt), at(Page::congratulations(1))}));
      case K::JoinTeam:
        return with(on({at(K::PlayIt), at(K::CityMap), at(kind)}),
                    [](engine::World& w) { w.resource_mut<Menus>().join.players = {5}; });
      case K::School:
      case K::LeagueChallenge:
        return with(on({at(K::PlayIt), at(kind)}));
      case K::LeagueTeam:
        return with(on({at(K::PlayIt), at(K::LeagueChallenge), at(kind)}));
      case K::DevelopmentAsk:
        return over(on({at(K::Rewards)}), at(Page::development_ask(0)));
      case K::LeagueRegion:
        return with(on({at(K::PlayIt), at(K::LeagueChallenge), at(Page::league_region(0))}));
      case K::CreateABaller:
        return with(on({at(K::MyTeam), at(kind)}));
      case K::BallerSlot:
        return over(on({at(K::MyTeam), at(K::CreateABaller)}), at(Page::baller_slot(0)));
      case K::BallerEditor:
        return with(on({at(K::MyTeam), at(K::CreateABaller), at(Page::baller_editor(0))}), editing_baller);
      case K::BallerWizard:
        return with(on({at(K::MyTeam), at(K::CreateABaller), at(Page::baller_wizard(1, 0))}), wizard);
      case K::BallerWizardAsk:
        return over(on({at(K::MyTeam), at(K::CreateABaller), at(Page::baller_wizard(1, 8))}),
                    at(Page::baller_wizard_ask(1)), wizard);
      case K::BallerAsk:
        return over(on({at(K::MyTeam), at(K::CreateABaller), at(Page::baller_editor(0))}),
                    at(Page::baller_ask(0)), [editing_baller](engine::World& w) {
                      editing_baller(w);
                      w.resource_mut<Menus>().baller_ask =
                          g::cab_view::CabAsk{g::cab_view::CabAsk::LeaveEdit{}};
                    });
      case K::EditMoves:
        return with(on({at(K::MyTeam), at(K::CreateABaller), at(Page::edit_moves(0))}), editing_baller);
      case K::MoveList:
        return with(
            on({at(K::MyTeam), at(K::CreateABaller), at(Page::edit_moves(0)), at(Page::move_list(0, 0))}),
            editing_baller);
      case K::MoveAsk:
        return over(
            on({at(K::MyTeam), at(K::CreateABaller), at(Page::edit_moves(0)), at(Page::move_list(0, 0))}),
            at(Page::move_ask(0, 0)), [editing_baller](engine::World& w) {
              editing_baller(w);
              MovesState& m = w.resource_mut<Menus>().moves_state;
              m.answer = 1;  // not enough development points
              m.answer_move = 0;
              m.answer_price = 9000;
            });
      case K::OptionsCancelAsk:
        return over(on({at(K::Options)}), at(kind));
      case K::Tournament:
        return with(on({at(K::PlayIt), at(K::CityMap), at(Page::city(0)), at(Page::tournament(2))}));
      case K::GameData:
        return with(on({at(K::Options), at(kind)}));
      case K::DeleteList:
        return over(on({at(K::Options), at(K::GameData, 2)}), at(Page::delete_list(0)));
      case K::DeleteAsk:
        return over(on({at(K::Options), at(K::GameData, 2)}), at(kind), [](engine::World& w) {
          w.resource_mut<Menus>().delete_ask = g::game_data::Ask{g::game_data::Ask::Confirmation{"ANN", 0}};
        });
      case K::WhatsNew:
      case K::Spotlight:
        return with(on({at(K::Extras), at(kind)}));
      case K::MoveGallery:
        return with(on({at(K::Extras), at(Page::move_gallery(0))}));
      case K::EnterNames:
        return with(on({at(K::PlayIt), at(K::ChooseSides)}), [](engine::World& w) {
          auto& setup = w.resource_mut<g::setup::MatchSetup>();
          setup.seats = {{g::controls::Device::keyboard(), 0}};
          begin_names(w.resource_mut<Menus>(), setup);
        });
      case K::CreatedTeams:
        return with(on({at(K::MyTeam), at(kind)}));
      case K::TeamWizard:
        return with(on({at(K::MyTeam), at(K::CreatedTeams), at(kind)}),
                    [](engine::World& w) { w.resource_mut<Menus>().wizard_step = 1; });
      case K::TeamEditor:
        return with(on({at(K::MyTeam), at(K::CreatedTeams), at(Page::team_editor(0))}), [](engine::World& w) {
          auto& editing = w.resource_mut<g::teams::TeamEditing>();
          editing.team = w.resource<g::story::Save>().story.created_teams.front();
          editing.slot = 0;
        });
      case K::ChooseAPlayer:
        return with(on({at(K::MyTeam), at(K::CreatedTeams), at(Page::team_editor(0)), at(kind)}),
                    [](engine::World& w) {
                      auto& editing = w.resource_mut<g::teams::TeamEditing>();
                      editing.team = w.resource<g::story::Save>().story.created_teams.front();
                      editing.slot = 0;
                    });
      case K::Trax:
        return with(on({at(K::Options), at(kind)}));
      case K::TraxAsk:
        return over(on({at(K::Options), at(K::Trax)}), at(kind));
      case K::ControllerLayout:
        return with(on({at(K::Options), at(kind)}));
      case K::Matches:
        return with(on({at(K::OnlineMenu), at(kind)}));
      case K::CreditsRoll:
        return with(on({at(K::Credits), at(Page::credits_roll(0))}), [](engine::World& w) {
          // The roll after a few seconds: the heading and the first rows are up.
          const auto file = w.resource_mut<g::setup::Disc>().iso.read(g::credits::kFile);
          g::credits::Roll roll;
          if (file) roll.rows = g::credits::rows_of(*file, 0);
          for (int s = 0; s < 240; ++s) roll.step(w.resource<g::look::Look>());
          w.resource_mut<Menus>().credits = std::move(roll);
        });
    }
    return with({at(K::Title)});
  }

  // The questions the pages open besides their dialog pages, each drawn over its page.
  std::vector<Case> questions() {
    std::vector<Case> out;
    const auto question = [&](std::string name, Stack stack, std::function<void(engine::World&)> base_state,
                              std::function<void(engine::World&)> asked) {
      out.push_back(Case{std::move(name), stack,
                         [base_state, asked](engine::World& w) {
                           base_state(w);
                           asked(w);
                         },
                         stack, base_state});
    };
    const auto nothing = [](engine::World&) {};
    question("exit_question", on({}), nothing,
             [](engine::World& w) { w.resource_mut<Menus>().ask_dialog = 0; });
    // The help page shows while its key is held.
    question("help_page", on({}), nothing, [](engine::World& w) {
      w.resource_mut<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::KeyL);
    });
    question("save_dialog", on({at(K::Options), at(K::GameData)}), nothing, [](engine::World& w) {
      auto& flow = w.resource_mut<g::card::Card>().flow;
      flow.state = g::card::kRunning;
      flow.show(g::card::Shows::SaveAsk);
    });
    // The keep question of stage 3 over the same offer at stage 2, which asks nothing.
    const auto offer = [](engine::World& w) { w.resource_mut<Menus>().offer_update(0, {5, 6}); };
    out.push_back(Case{"update_team_keep", on({at(K::PlayIt), at(K::CityMap), at(Page::update_team(3))}),
                       offer, on({at(K::PlayIt), at(K::CityMap), at(Page::update_team(2))}), offer});
    question(
        "join_question", on({at(K::PlayIt), at(K::CityMap), at(K::JoinTeam)}),
        [](engine::World& w) { w.resource_mut<Menus>().join.players = {5}; },
        [](engine::World& w) { w.resource_mut<Menus>().join.question = 0; });
    question("reward_not_enough", on({at(K::Rewards), at(K::RewardAsk)}), nothing, [](engine::World& w) {
      w.resource_mut<Menus>().reward_ask =
          g::rewards_view::Ask{g::rewards_view::Ask::Kind::NotEnough, "Not enough points.", 0};
    });
    for (std::uint64_t list : {1u, 2u})
      out.push_back(Case{fmt::format("delete_list_{}", list),
                         on({at(K::Options), at(K::GameData, 3 + list), at(Page::delete_list(list))}),
                         [](engine::World&) {}, on({at(K::Options), at(K::GameData, 3 + list)})});
    // The team builders' steps: the crew's welcome, the two names typed, the logo, the cancel
    // question, and the created team's save question.
    for (std::uint8_t step : {0, 2, 3, 4, 5}) {
      const auto crew = [step](engine::World& w) {
        begin_crew(w.resource_mut<Menus>(), w.resource<g::setup::Disc>(),
                   w.resource<g::story::Save>().story.crew, nullptr);
        w.resource_mut<Menus>().wizard_step = step;
      };
      const auto picking = [](engine::World& w) {
        begin_crew(w.resource_mut<Menus>(), w.resource<g::setup::Disc>(),
                   w.resource<g::story::Save>().story.crew, nullptr);
        w.resource_mut<Menus>().wizard_step = 1;
      };
      out.push_back(Case{fmt::format("crew_step_{}", step), on({at(K::PlayIt), at(K::CareerTeam)}), crew,
                         on({at(K::PlayIt), at(K::CareerTeam)}), picking});
    }
    out.push_back(Case{"team_wizard_save", on({at(K::MyTeam), at(K::CreatedTeams), at(K::TeamWizard)}),
                       [](engine::World& w) { w.resource_mut<Menus>().wizard_step = 6; },
                       on({at(K::MyTeam), at(K::CreatedTeams), at(K::TeamWizard)}),
                       [](engine::World& w) { w.resource_mut<Menus>().wizard_step = 1; }});
    return out;
  }

  kovo_testkit::TempDir dir;
  std::filesystem::path folder;
  engine::App app;
  g::story::Story story;
  g::setup::MatchSetup setup;
};

// The PC settings page's only block of its own: the four about lines, in our own words.
TEST_F(PageWalk, ThePcSettingsPageShowsItsFourAboutLines) {
  const std::set<std::string> texts =
      frame("pc_settings_about", on({at(K::PcSettings)}), [](engine::World&) {});
  for (const std::string& line : {"kovo " + std::string(g::look::kProgramVersion),
                                  std::string("Pictures, sounds and texts come from your own disc image."),
                                  std::string("Settings and saves are kept on this PC."),
                                  std::string("No game content ships with this program.")})
    EXPECT_TRUE(texts.count(line)) << "\"" << line << "\" not drawn";
  // The options page beneath it shows none of them.
  const std::set<std::string> options =
      frame("options_no_about", on({at(K::Options)}), [](engine::World&) {});
  EXPECT_FALSE(options.count("Settings and saves are kept on this PC."));
}

// The game data page's rows are the disc's texts where it has them.
TEST_F(PageWalk, TheGameDataPageShowsItsRowsInTheDiscsTexts) {
  const std::set<std::string> texts =
      frame("game_data_rows", on({at(K::Options), at(K::GameData)}), [](engine::World& w) {
        w.resource_mut<g::look::Look>().texts["gamedata.txt"] = {"", "KEEP IT", "GET IT BACK"};
      });
  EXPECT_TRUE(texts.count("KEEP IT"));
  EXPECT_TRUE(texts.count("GET IT BACK"));
  EXPECT_FALSE(texts.count("Save"));
}

TEST_F(PageWalk, EveryPageAndQuestionDrawsItsTitleBodyAndHelp) {
  for (std::size_t tag = 0; tag < kPageKinds; ++tag) check(opened(static_cast<K>(tag)));
  for (const Case& c : questions()) check(c);
}

// The career disc with its front end's art pictures gone (each of those files three bytes that no
// reader takes) and no movies: each page, and each question over its page, drawn for 120 frames
// (two seconds) reads no such file again and warns of it at most once.
class ArtlessWalk : public PageWalk, public testing::WithParamInterface<std::size_t> {
 protected:
  kovo_testkit::SamplePrimaryDisc walk_disc() override {
    auto sample = PageWalk::walk_disc();
    for (const char* art :
         {"/FE/XAFERWD.BIN", "/FE/XARWDBK.BIN", "/FE/XAPORTS.BIN", "/FE/XACOURTS.BIN", "/FE/XATEAMS.BIN",
          "/FE/XAFEBGEX.BIN", "/FE/XAFELOAD.BIN", "/FE/XAFEBG.BIN", "/CREDITS/XCREDITS.BIN"})
      sample.files[art] = {'a', 'r', 't'};
    return sample;
  }
  bool with_art() const override { return false; }

  // The warnings of 120 frames of the case, each line once.
  std::vector<std::string> warnings_of(const Case& c) {
    std::ostringstream text;
    engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(text));
    reset(c.stack);
    c.prepare(world());
    for (int f = 0; f < 120; ++f) app.update();
    engine::log::set_sink(nullptr);
    std::vector<std::string> out;
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);)
      if (line.find(" WARN ") != std::string::npos) out.push_back(line.substr(line.find(" WARN ") + 1));
    return out;
  }

  // No two lines name the same disc path (a path is a '/' and what follows it up to a space or a
  // colon), nor say the same.
  static void at_most_once(const std::string& name, const std::vector<std::string>& warnings) {
    std::map<std::string, int> per_path, per_line;
    for (const std::string& w : warnings) {
      ++per_line[w];
      std::set<std::string> paths;
      for (std::size_t at = w.find(" /"); at != std::string::npos; at = w.find(" /", at + 1)) {
        const std::size_t end = w.find_first_of(" :", at + 1);
        paths.insert(w.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
      }
      for (const std::string& p : paths) ++per_path[p];
    }
    for (const auto& [path, n] : per_path)
      EXPECT_LE(n, 1) << name << ": " << path << " warned " << n << " times";
    for (const auto& [line, n] : per_line)
      EXPECT_LE(n, 1) << name << ": \"" << line << "\" " << n << " times";
  }
};

TEST_P(ArtlessWalk, APageDrawnForTwoSecondsWarnsOfAMissingFileOnce) {
  const auto kind = static_cast<K>(GetParam());
  Case c = opened(kind);
  // The reward cards' page with a card shown full size, which its sheets would draw.
  if (kind == K::Rewards) {
    c.prepare = [](engine::World& w) {
      auto& rewards = w.resource_mut<Menus>().rewards;
      rewards.viewing = true;
      rewards.card = 0;
    };
  }
  const std::vector<std::string> warnings = warnings_of(c);
  at_most_once(c.name, warnings);
  if (kind == K::Rewards) {
    EXPECT_EQ(
        std::count_if(warnings.begin(), warnings.end(),
                      [](const std::string& w) { return w.find("reward cards: /FE/XAFERWD.BIN") != w.npos; }),
        1);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPage, ArtlessWalk, testing::Range<std::size_t>(0, kPageKinds),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return fmt::format("{:02}_{}", info.param,
                                              kovo_game::menu::name(static_cast<K>(info.param)));
                         });

class ArtlessQuestions : public ArtlessWalk {};

// The career disc's tables cut to one court and one team of one player: on every
// page whose cursor walks a list, the cursor stands on a row that exists (one of the list's, with
// a label: on Choose Court a court or Random Select, not an empty slot) as the page opens and
// after every step up and down.
class OneOfEach : public PageWalk, public testing::WithParamInterface<std::size_t> {
 protected:
  // The player table keeps its records (the created players' among them, whom the editors need):
  // the one team lists one player, and no other team lists any.
  void adjust(g::setup::Disc& disc) override {
    disc.courts.resize(1);
    disc.teams.resize(1);
    disc.teams[0].players = {0};
  }
  void more(engine::App& a) override {
    a.insert_resource(g::ScriptedKeys{{}, true});
    a.add_systems(engine::PreUpdate, engine::system(g::replay_keys).after(engine::InputSystems));
  }
  // The walk's story on the one player: the created team's roster and the crew him alone, beside
  // the created baller.
  g::story::Story walk_story() override {
    g::story::Story s = fixture_story();
    s.created_teams.front().roster = {0};
    s.crew = {234, 0};
    return s;
  }

  void key(engine::KeyCode k) {
    world().resource_mut<g::ScriptedKeys>().keys.push_back({0.0f, k, 0.0f});
    for (int f = 0; f < 3; ++f) app.update();
  }

  // The cursor of the page `kind` opened as, when it is still on top; nothing once a key led away.
  void check(K kind, const std::string& when) {
    const Menus& menus = world().resource<Menus>();
    const Entry& top = menus.top();
    if (top.page.kind != kind) return;
    const auto* options = world().find_resource<g::options::Options>();
    static const g::options::Options kNoOptions;
    static const g::audio::AudioSettings kNoVolumes;
    const auto* volumes = world().find_resource<g::audio::AudioSettings>();
    const ItemSources from{menus,
                           disc(),
                           world().resource<g::setup::MatchSetup>(),
                           world().resource<g::story::Save>(),
                           options != nullptr ? *options : kNoOptions,
                           volumes != nullptr ? *volumes : kNoVolumes,
                           true,
                           world().find_resource<g::ballers::Editing>(),
                           world().find_resource<g::teams::TeamEditing>(),
                           world().find_resource<g::online::OnlineForm>()};
    const std::vector<std::string> rows = items(top.page, from);
    if (rows.empty()) return;
    ASSERT_LT(top.cursor, rows.size()) << when;
    EXPECT_FALSE(rows[static_cast<std::size_t>(top.cursor)].empty())
        << when << ": the cursor stands on row " << top.cursor << ", which shows nothing";
  }
};

// The pages whose cursor walks their item list (the others move it over grids, seats or steps of
// their own).
bool walks_a_list(K kind) {
  switch (kind) {
    case K::ChooseTeam:
    case K::ChooseBaller:
    case K::City:
    case K::LeagueTeam:
    case K::CreateABaller:
    case K::PremadeBaller:
    case K::UpdateTeam:
    case K::JoinTeam:
    case K::School:
    case K::EnterNames:
    case K::ChooseSides:
    case K::ChoosePlayers:
    case K::CareerTeam:
    case K::TeamWizard:
    case K::LeagueChallenge:
    case K::LeagueRegion:
      return false;
    default:
      return true;
  }
}

TEST_P(OneOfEach, AListsCursorStandsOnARowThatExists) {
  const auto kind = static_cast<K>(GetParam());
  const Case c = opened(kind);
  reset(c.stack);
  c.prepare(world());
  app.update();
  check(kind, "opened");
  for (int k = 1; k <= 3; ++k) {
    key(engine::KeyCode::ArrowDown);
    check(kind, fmt::format("after {} down", k));
  }
  for (int k = 1; k <= 4; ++k) {
    key(engine::KeyCode::ArrowUp);
    check(kind, fmt::format("after {} up", k));
  }
}

std::vector<std::size_t> list_pages() {
  std::vector<std::size_t> out;
  for (std::size_t tag = 0; tag < kPageKinds; ++tag)
    if (walks_a_list(static_cast<K>(tag))) out.push_back(tag);
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryListPage, OneOfEach, testing::ValuesIn(list_pages()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return fmt::format("{:02}_{}", info.param,
                                              kovo_game::menu::name(static_cast<K>(info.param)));
                         });

// Choose Court on that disc: the page the console opened on row 6 stands on its one court, the
// cursor steps between the court and Random Select only, and Enter takes the court.
class OneCourt : public OneOfEach {};

TEST_F(OneCourt, ChooseCourtStandsOnTheOneCourtAndEnterTakesIt) {
  EXPECT_EQ(kovo_game::choosecourt::first_row(1), 0u);
  EXPECT_EQ(kovo_game::choosecourt::first_row(12), 6u);
  reset(on({at(K::PlayIt), at(K::ChooseSides), at(K::ChooseCourt, 6)}));
  app.update();
  EXPECT_EQ(world().resource<Menus>().top(), at(K::ChooseCourt, 0));
  key(engine::KeyCode::ArrowUp);
  EXPECT_EQ(world().resource<Menus>().top(), at(K::ChooseCourt, kovo_game::choosecourt::kRandomRow));
  key(engine::KeyCode::ArrowDown);
  EXPECT_EQ(world().resource<Menus>().top(), at(K::ChooseCourt, 0));
  key(engine::KeyCode::Enter);
  EXPECT_EQ(world().resource<Menus>().top().page, Page(K::CourtConfirm));
  EXPECT_EQ(world().resource<g::setup::MatchSetup>().court, disc().courts[0].archive);
}

TEST_F(ArtlessQuestions, AQuestionDrawnForTwoSecondsWarnsOfAMissingFileOnce) {
  for (const Case& c : questions()) at_most_once(c.name, warnings_of(c));
}

}  // namespace
}  // namespace page_walk_test
