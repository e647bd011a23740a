// One frame of the menus drawn through the front-end look of the sample disc's full front end:
// `menu::draw` with the look's layout and its `look::show` of the pieces, on the main menu, the
// high scores, the options, the player pick and a list of 20 rows (the network's match list).
// Per frame: the time (target under 1 ms), the heap allocations, and the text images rendered
// after the first frame (0 on a page that does not change). The clock moves a 60th of a second a
// frame, so the highlight pulses as it does on screen. Beside them, the pickers' pages built per
// frame with a warm label cache over the synthetic front end: the choose-players page (a seated
// side picking, a finished computer side whose readout runs through its picks) and the
// choose-team page's two panels, the create-team page with its logo panel, the move editor's panel
// values and the pieces around them, the seat columns of four users, the court picker and the
// house rules, with the label-cache misses after the warm-up (target 0); and the
// tournament bracket page of a sixteen-crew bracket one round in (target well under 1 ms).
#include <memory>
#include <string>
#include <utility>

#include "engine/app/app.hpp"
#include "engine/app/log.hpp"
#include "engine/platform/input.hpp"
#include "engine/platform/window.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "kovo_game/pages/baller/edit_moves.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/pages/career/map_view.hpp"
#include "kovo_game/pages/my_team/create_team.hpp"
#include "kovo_game/pages/play/choose.hpp"
#include "kovo_game/pages/play/choosecourt.hpp"
#include "kovo_game/pages/play/chooseteam.hpp"
#include "kovo_game/pages/play/myrules.hpp"
#include "kovo_game/pages/play/users.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/samples/front_end_disc.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

namespace {

using namespace kovo_game;
using K = menu::PageKind;

const bool kQuiet = [] {
  engine::log::set_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  return true;
}();

// The menus over the sample disc with the full front end, one page on the title page.
struct MenuFrame {
  engine::App app;
  menu::PageTimer timer;
  bool ok = false;

  explicit MenuFrame(K kind) {
    auto sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.full_front_end = true;
    auto iso = sample.open();
    engine::Assets<engine::Image> images;
    auto look = look::make(iso, images);
    art::Art art = art::make(iso, images);
    auto disc = setup::Disc::read(std::move(iso));
    if (!look || !disc) return;
    ok = true;
    app.add_plugin(engine::InputPlugin{});
    app.add_plugin(engine::WindowPlugin{});
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
    menu::Menus menus;
    menu::Page page;
    page.kind = kind;
    menus.stack.push_back(menu::Entry{page, 2});
    if (kind == K::Matches) {
      for (int i = 0; i < 20; ++i)
        menus.matches.push_back(
            {"MATCH " + std::to_string(i), "THE PIER", std::uint8_t(1 + i % 6), i % 3 == 0, false});
      menus.stack.back().cursor = 12;
    }
    app.insert_resource(std::move(menus));
    app.insert_resource(std::move(*disc));
    app.insert_resource(setup::MatchSetup{});
    app.insert_resource(story::Save{});
    app.insert_resource(std::move(images));
    app.insert_resource(look::Labels{});
    app.insert_resource(std::move(*look));
    app.insert_resource(std::move(art));
    app.init_state(Screen::Menu);
    app.add_systems(engine::OnEnter(Screen::Menu), menu::spawn_menu);
    app.add_systems(engine::Update, menu::menu_bg);
    app.update();  // the menu's nodes and its background
    frame();       // the label cache and the slot nodes warm
  }
  void frame() {
    engine::World& world = app.world();
    world.resource_mut<engine::RealTime>().advance(engine::seconds(1.0 / 60.0));
    menu::draw(world, engine::Local<menu::PageTimer>(timer));
    world.flush();
  }
};

void BM_MenuFrame(benchmark::State& state, K kind) {
  MenuFrame menus(kind);
  if (!menus.ok) return state.SkipWithError("the sample disc gave no look");
  auto& images = menus.app.world().resource_mut<engine::Assets<engine::Image>>();
  (void)images.take_events();
  const std::size_t nodes = menus.app.world().entity_count();
  std::size_t allocations = 0;
  {
    const kovo_testkit::Meter meter;
    for (auto _ : state) menus.frame();
    allocations = meter.count();
  }
  std::size_t rendered = 0;
  for (const auto& event : images.take_events())
    rendered += event.kind == engine::AssetEventKind::Added ? 1 : 0;
  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
  state.counters["texts_rendered"] = static_cast<double>(rendered);
  if (menus.app.world().entity_count() != nodes)
    state.SkipWithError("the frame spawned nodes on a steady page");
}
BENCHMARK_CAPTURE(BM_MenuFrame, MainMenu, K::MainMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, HighScores, K::HighScores)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, Options, K::Options)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, ChoosePlayers, K::ChoosePlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, ListOf20, K::Matches)->Unit(benchmark::kMicrosecond);

kovo_assets::font::Element element(std::uint32_t id, std::uint16_t x, std::uint16_t y) {
  kovo_assets::font::Element e;
  e.id = static_cast<std::int32_t>(id);
  e.kind = 2;
  e.props[3] = std::uint32_t{x} | std::uint32_t{y} << 16;
  e.props[4] = 40u | 40u << 16;
  return e;
}

struct PickerPages {
  engine::Assets<engine::Image> images;
  look::Look look;
  look::Labels labels;
  art::Art art;
  std::optional<setup::Disc> disc;
  choose::Picker seated, computer;
  std::vector<chooseteam::Cell> grid;
  boards::Gm gm;
  boards::Panels panels;
  look::ImageHandle white;
  story::Story story;
  kovo_sim::career::story::CreatedBaller baller;
  std::array<std::uint64_t, 2> move_scroll{};
  cab_view::Elements move_layout;
  users::Art user_art;
  std::vector<users::Column> columns;
  std::vector<users::Place> places;
  std::vector<kovo_sim::career::records::User> users;
  std::unique_ptr<choosecourt::Drawing> court_drawing;
  myrules::Edit rules;
  std::uint64_t tick = 0;
  bool ok = false;

  PickerPages() {
    auto iso = kovo_testkit::FrontEndDisc::full().open();
    auto made = look::make(iso, images);
    if (!made || !made->prematch) return;
    look = std::move(*made);
    art = art::make(iso, images);
    // The choose-players layout: every element either side reads, spread over the screen.
    kovo_assets::font::Layout layout;
    layout.class_ = 29;
    for (std::uint32_t id = 0; id < 64; ++id)
      layout.elements.push_back(
          element(id, static_cast<std::uint16_t>(10 * id), static_cast<std::uint16_t>(5 * id)));
    look.layouts.push_back(std::move(layout));
    // The create-team layout alike.
    layout = kovo_assets::font::Layout{};
    layout.class_ = 53;
    for (std::uint32_t id = 0; id < 40; ++id)
      layout.elements.push_back(
          element(id, static_cast<std::uint16_t>(15 * id), static_cast<std::uint16_t>(10 * id)));
    look.layouts.push_back(std::move(layout));
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    disc.emplace(setup::Disc{kovo_testkit::FrontEndDisc::full().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
    disc->players.resize(40);
    for (std::size_t id = 0; id < disc->players.size(); ++id) {
      auto& p = disc->players[id];
      p.firstName = "FIRST" + std::to_string(id);
      p.lastName = "LAST" + std::to_string(id);
      p.heightIn = static_cast<std::int16_t>(70 + id % 12);
      p.weightLb = static_cast<std::int16_t>(180 + id);
      p.ratings.fill(static_cast<std::int16_t>(10 * (id % 10)));
    }
    disc->teams.resize(49);
    for (auto& t : disc->teams) {
      t.city = "CITY";
      t.nickname = "TEAM";
      t.players = {1, 2, 3, 4, 5};
    }
    for (std::uint64_t id = 1; id <= 9; ++id) seated.tiles.push_back(choose::Tile::available(id));
    seated.tiles[7] = choose::Tile::locked(8);
    seated.devices = {controls::Device::keyboard(), controls::Device::keyboard()};
    seated.seats = {0u, 1u};
    seated.picks = {0, 3};
    seated.cursor = 4;
    seated.scroll = 1;
    for (std::uint64_t id = 20; id <= 25; ++id) computer.tiles.push_back(choose::Tile::available(id));
    computer.picks = {1, 2, 5};
    computer.cursor = 5;
    computer.done = true;
    grid = chooseteam::grid(*disc, kovo_sim::career::story::Story{});
    white = gm.white;
    moves_page();
    user_page();
    court_drawing = std::make_unique<choosecourt::Drawing>(choosecourt::Drawing{images, white, std::nullopt});
    for (std::size_t c = 0; c < 11; ++c) {
      kovo_assets::db::Court court;
      court.name = "COURT" + std::to_string(c);
      court.label = "CITY" + std::to_string(c);
      disc->courts.push_back(court);
    }
    rules = myrules::Edit::from_rules(default_rules());
    ok = true;
  }
  // Moves 0..92 over the three lists, each priced, and a baller holding a full set.
  void moves_page() {
    for (std::size_t m = 0; m < 93; ++m) {
      kovo_assets::db::Move move;
      move.index = m;
      move.name = "MOVE" + std::to_string(m);
      move.column2 = m < 10 ? 0 : m <= 53 ? 1 : 2;
      const bool two = (m >= 10 && m <= 25) || (m >= 54 && m <= 67);
      const bool three = (m >= 26 && m <= 48) || (m >= 68 && m <= 83);
      move.column3 = m < 10 || two ? 2 : three ? 3 : 4;
      move.column4 = 2500;
      disc->moves.push_back(move);
    }
    baller.layups = {0, 1, 2, 3, 4, 5};
    baller.dunks = {49, 26, 27, 48, 28, 10, 11, 12, 13, 14, 15};
    baller.tricks = {89, 68, 69, 70, 71, 54, 55, 56, 57, 58, 59};
    for (std::uint32_t id : {22u, 24u, 26u, 143u}) move_layout.push_back(element(id, 330, 100 + id));
  }
  // Four seats: one typing, one browsing the saved names, one named and one ready.
  void user_page() {
    user_art = users::art_of(look, white);
    for (const char* name : {"ANN", "BOB", "CAT", "DEE", "EVE"}) {
      kovo_sim::career::records::User user;
      user.name = name;
      user.wins = 12;
      user.losses = 5;
      users.push_back(user);
    }
    users::Column typing, browsing, named, ready;
    typing.kind = users::Column::Kind::Typing;
    typing.text = "ZE";
    typing.keys = {2, 3};
    browsing.kind = users::Column::Kind::Browsing;
    for (const auto& u : users) browsing.names.push_back(u.name);
    browsing.cursor = 3;
    browsing.scroll = 1;
    named.kind = users::Column::Kind::Named;
    named.user = 2;
    ready.kind = users::Column::Kind::Ready;
    ready.side = 1;
    columns = {typing, browsing, named, ready};
    const std::vector<std::uint64_t> seats{0, 1, 2, 3};
    places = users::places(seats);
  }

  std::size_t players_frame() {
    const std::array<choose::Side, 2> sides{choose::Side{0u, {0, 1}, &seated},
                                            choose::Side{std::nullopt, {}, &computer}};
    const auto pieces = choose::pieces(look, labels, images, nullptr, *disc, sides, false, tick++);
    return pieces.size();
  }
  std::size_t team_frame() {
    std::vector<look::Piece> pieces;
    const chooseteam::Context c{look, labels, images, art, *disc, {}};
    chooseteam::Side picking{chooseteam::Side::State::Picking, 0u, 9, 1, 3};
    chooseteam::Side waiting{chooseteam::Side::State::Waiting, std::nullopt, 0, 0, 7};
    chooseteam::panel(pieces, c, grid, 1, "HOME", picking, tick);
    chooseteam::panel(pieces, c, grid, 0, "AWAY", waiting, tick++);
    return pieces.size();
  }
  // The wizard's page on a category of twelve with three picks, under its logo chooser.
  std::size_t create_team_frame() {
    create_team::TeamView view;
    for (std::uint64_t id = 1; id <= 12; ++id) view.category.players.push_back(id);
    view.category.row_names = {"ONE", "TWO", "THREE"};
    view.category.title_line = 2;
    view.picks = {2, 5, 9};
    view.row = 1;
    auto pieces = create_team::pieces(look, labels, images, nullptr, *disc, view, tick);
    const auto panel = create_team::logo_pieces(look, gm, labels, images, panels, art, 5, tick++);
    return pieces.size() + panel.size();
  }
  // Step 1 of the move editor on the dunks' four slots, the cursor on the second.
  std::size_t moves_frame() {
    const edit_moves::View view{false, 1, edit_moves::GROUPS[1], *disc, story, baller, move_scroll, 1, 2000};
    const cab_view::Values values = edit_moves::values(look, view);
    auto [under, over] = edit_moves::extra(look, labels, images, white, move_layout, view);
    ++tick;
    return values.rows.size() + under.size() + over.size();
  }
  std::size_t users_frame() {
    std::vector<look::Piece> pieces;
    users::pieces_in(pieces, look, labels, images, user_art, columns, places, users, true, 1, tick++);
    return pieces.size();
  }
  std::size_t court_frame() {
    return choosecourt::pieces(&look, labels, *court_drawing, art.courts, *disc, 4, std::nullopt, story,
                               tick++)
        .size();
  }
  std::size_t rules_frame() {
    ++tick;
    return myrules::pieces(&look, labels, images, rules, "ANN", "CPU", 1).size();
  }
};

template <class Frame>
void run(benchmark::State& state, Frame frame) {
  PickerPages pages;
  if (!pages.ok) return state.SkipWithError("the synthetic disc gave no pre-match art");
  // Long enough for the computer side's readout to have shown each of its picks.
  for (int i = 0; i < 240; ++i) frame(pages);
  const std::size_t cached = pages.labels.cache.size();
  std::size_t drawn = 0;
  for (auto _ : state) benchmark::DoNotOptimize(drawn = frame(pages));
  state.counters["label_misses"] = static_cast<double>(pages.labels.cache.size() - cached);
  state.counters["pieces"] = static_cast<double>(drawn);
  if (drawn == 0) state.SkipWithError("the page drew nothing");
}

void BM_ChoosePlayersPage(benchmark::State& state) {
  run(state, [](PickerPages& p) { return p.players_frame(); });
}
void BM_ChooseTeamPanelsTwice(benchmark::State& state) {
  run(state, [](PickerPages& p) { return p.team_frame(); });
}
BENCHMARK(BM_ChoosePlayersPage)->Unit(benchmark::kMicrosecond);
void BM_CreateTeamPageWithLogoPanel(benchmark::State& state) {
  run(state, [](PickerPages& p) { return p.create_team_frame(); });
}
BENCHMARK(BM_ChooseTeamPanelsTwice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateTeamPageWithLogoPanel)->Unit(benchmark::kMicrosecond);
void BM_MoveEditorValuesAndExtra(benchmark::State& state) {
  run(state, [](PickerPages& p) { return p.moves_frame(); });
}
void BM_UserColumnsOfFour(benchmark::State& state) {
  run(state, [](PickerPages& p) { return p.users_frame(); });
}
void BM_ChooseCourtPage(benchmark::State& state) {
  run(state, [](PickerPages& p) { return p.court_frame(); });
}
void BM_HouseRulesPage(benchmark::State& state) {
  run(state, [](PickerPages& p) { return p.rules_frame(); });
}
BENCHMARK(BM_MoveEditorValuesAndExtra)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UserColumnsOfFour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChooseCourtPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HouseRulesPage)->Unit(benchmark::kMicrosecond);

// A career page over the synthetic disc's look: the pictures it cuts from, the disc and the story.
struct CareerPage {
  engine::Assets<engine::Image> images;
  look::Look look;
  look::Labels labels;
  bracket_view::ScreenArt art;
  std::optional<setup::Disc> disc;
  story::Story story;
  bool ok = false;

  CareerPage() {
    auto iso = kovo_testkit::FrontEndDisc::full().open();
    auto made = look::make(iso, images);
    if (!made) return;
    look = std::move(*made);
    art.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    disc.emplace(setup::Disc{kovo_testkit::FrontEndDisc::full().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
    ok = true;
  }
  void numbered(int count) {
    for (int n = 0; n < count; ++n)
      art.numbered.push_back(images.add(engine::Image::filled(256, 128, 200, 200, 200)));
  }
};

// A sixteen-crew bracket after its first round, the user through, over a layout 88 holding every
// element the page reads (names, plates, marks, headings, title, buttons) and a text for each.
struct BracketPage : CareerPage {
  BracketPage() {
    if (!ok) return;
    kovo_assets::font::Layout layout;
    layout.class_ = 88;
    for (std::uint32_t r = 0; r < 4; ++r)
      for (std::uint32_t k = 0; k < 8; ++k)
        for (std::uint32_t side = 0; side < 2; ++side) {
          const std::uint32_t e = (r + 1) * 100 + 10 + 10 * k + side;
          layout.elements.push_back(
              element(e, static_cast<std::uint16_t>(20 + 150 * r), static_cast<std::uint16_t>(20 + 50 * k)));
          layout.elements.push_back(element(e + 1000, static_cast<std::uint16_t>(20 + 150 * r),
                                            static_cast<std::uint16_t>(20 + 50 * k)));
          layout.elements.push_back(element(510 + 100 * r + 10 * k + side,
                                            static_cast<std::uint16_t>(150 * r),
                                            static_cast<std::uint16_t>(50 * k)));
        }
    for (std::uint32_t id : {20, 21, 22, 23, 24, 33, 41, 42, 43, 44, 45, 46, 47}) {
      auto e = element(id, static_cast<std::uint16_t>(12 * id), 450);
      e.props[14] = 0x2000u | (id % 8);
      layout.elements.push_back(std::move(e));
    }
    look.layouts.push_back(std::move(layout));
    look.texts["singleko.txt"] = {"FIRST ROUND", "SECOND ROUND", "SEMI\\nFINALS", "FINAL",
                                  "CHAMPION",    "TOURNAMENT",   "PLAY",          "BACK"};
    numbered(3);
    for (int n = 0; n < 5; ++n) art.plates.push_back(images.add(engine::Image::filled(125, 32, 60, 70, 150)));
    disc->teams.resize(30);
    for (auto& t : disc->teams) t.nickname = "BALLERS";
    story.crew_team.name = "THE CREW";
    kovo_sim::career::bracket::Bracket b(1, true, 12, 500);
    b.record(0, 0);
    b.play_out(0);
    story.brackets.push_back({4, b});
  }

  std::size_t frame() {
    return bracket_view::page_pieces(menu::Page::tournament(4), 0, look, labels, images, art, story, *disc)
        .size();
  }
};

// The New York page of a career half way through its city: a layout 56 holding the boxes, the
// five row anchors, the readout and legend elements and three buttons, with every picture the page
// cuts from.
struct CityPage : CareerPage {
  CityPage() {
    if (!ok) return;
    kovo_assets::font::Layout layout;
    layout.class_ = map_view::kLayout;
    for (std::uint32_t k = 0; k < 5; ++k)
      layout.elements.push_back(element(21 + k, 300, static_cast<std::uint16_t>(100 + 60 * k)));
    for (std::uint32_t id : {9, 10, 11, 12, 20, 33, 34, 42, 43, 44, 45})
      layout.elements.push_back(element(id, static_cast<std::uint16_t>(10 * id), 400));
    for (std::uint32_t b = 0; b < 3; ++b) {
      auto e = element(90 + b, static_cast<std::uint16_t>(500 + 40 * b), 450);
      e.kind = 29;
      e.props[9] = b;
      layout.elements.push_back(std::move(e));
    }
    look.layouts.push_back(std::move(layout));
    numbered(16);
    art.banners = {images.add(engine::Image::filled(33, 136, 200, 200, 200)),
                   images.add(engine::Image::filled(33, 137, 200, 200, 200))};
    art.common = images.add(engine::Image::filled(64, 64, 255, 255, 0));
    art.mark = engine::PixelRect{{0, 0}, {100, 12}};
    disc->courts.resize(11);
    for (auto& c : disc->courts) c.name = "THE CAGE";
    disc->players.resize(240);
    disc->players[234].firstName = "ZED";
    disc->players[234].lastName = "ONE";
    story.crew = {234};
    story.event_points[0] = 15;
    story.event_points[4] = 20;
    story.wins = 7;
    story.losses = 2;
    story.reputation = 25;
  }

  std::size_t frame() { return map_view::city(look, labels, images, art, story, *disc, 0, 1).size(); }
};

// One page's frame, again and again; counts the labels rendered anew after the first frame.
template <class Page>
void page_frames(benchmark::State& state, const char* nothing_drawn) {
  Page page;
  if (!page.ok) return state.SkipWithError("the synthetic disc gave no look");
  if (page.frame() == 0) return state.SkipWithError(nothing_drawn);
  const std::size_t cached = page.labels.cache.size();
  for (auto _ : state) benchmark::DoNotOptimize(page.frame());
  state.counters["label_misses"] = static_cast<double>(page.labels.cache.size() - cached);
}

void BM_BracketPageShapeOne(benchmark::State& state) {
  page_frames<BracketPage>(state, "the bracket page drew nothing");
}
BENCHMARK(BM_BracketPageShapeOne)->Unit(benchmark::kMicrosecond);

void BM_CityPageNewYork(benchmark::State& state) {
  page_frames<CityPage>(state, "the city page drew nothing");
}
BENCHMARK(BM_CityPageNewYork)->Unit(benchmark::kMicrosecond);

}  // namespace
