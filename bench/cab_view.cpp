// The create-a-player editor's skills section per frame with a warm label cache: its values, the
// panel's pieces and the header (it should stay well under 1 ms); the move editor's slot page and
// the user page's four seat columns likewise, with the label-cache misses after the first frame
// (the target is 0).
#include <memory>
#include <vector>

#include "engine/app/log.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/menu/draw/baller_preview.hpp"
#include "kovo_game/pages/baller/edit_moves.hpp"
#include "kovo_game/pages/baller/header.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/baller/values.hpp"
#include "kovo_game/pages/play/users.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

namespace {

using namespace kovo_game;
using kovo_assets::font::Element;

// Initialised before the benchmarks run, for the sake of the call inside it: log messages go to a
// sink that drops them, so writing them out costs no measured time. The value itself is not read.
const bool kQuiet = [] {
  engine::log::set_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  return true;
}();

// Packs x into the low and y into the high 16 bits. Both are cut to 16 bits first, so a negative x
// cannot spill its sign bits into y: at(-1, 2) is 0x0002FFFF.
std::uint32_t at(int x, int y) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) | static_cast<std::uint16_t>(x);
}

// The id comes before the kind here. Both are integers, so swapped arguments still compile and
// make a different element.
Element el(std::int32_t id, std::uint8_t kind, std::map<std::uint16_t, std::uint32_t> props) {
  Element e;
  e.id = id;
  e.kind = kind;
  e.props = std::move(props);
  return e;
}

// A look from the synthetic front end with a plain image and, unless told otherwise, a glyph sheet.
struct PageLook {
  engine::Assets<engine::Image> images;
  look::Look look;
  look::Labels labels;
  look::ImageHandle plain;
  bool ok = false;

  // If the look cannot be made, the constructor returns early with ok still false and the look at
  // its defaults, so callers have to test ok before drawing a frame.
  explicit PageLook(bool glyphs = true) {
    auto iso = kovo_testkit::FrontEndDisc::full().open();
    auto made = look::make(iso, images);
    if (!made) return;
    ok = true;
    look = std::move(*made);
    plain = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    if (!glyphs) return;
    // Twenty 16 x 16 cells side by side in one row, all on the plain image; cell 3 spans x 48 to
    // 64. With glyphs off, the look keeps the buttons that look::make gave it.
    look::ButtonAtlas sheet{plain, {}};
    for (int i = 0; i < 20; ++i)
      sheet.icons.push_back({glm::vec2(16.0f * i, 0.0f), glm::vec2(16.0f * i + 16.0f, 16.0f)});
    look.buttons = sheet;
  }
};

// The skills section with its layout and view set up once, so that frame() repeats only the work
// done per frame. It asks PageLook for no glyph sheet.
struct SkillsPage : PageLook {
  portraits::Portraits portraits;
  cab_view::CabArt art;
  cab_view::Elements layout;
  cab_view::WizardView view;

  SkillsPage() : PageLook(false) {
    if (!ok) return;
    // The panel's bullets and meters, so that every pass draws.
    look::PanelBullets kit;
    for (auto& b : kit.bullets) b = plain;
    kit.meter = kit.meter_full = plain;
    for (auto& f : kit.fills) f = plain;
    kit.small_size = {8, 8};
    kit.large_size = {12, 12};
    kit.meter_size = {80, 30};
    kit.fill_size = {70, 8};
    look.panel_bullets = kit;
    for (std::uint32_t i = 0; i < 5; ++i) layout.push_back(el(90 + i, 3, {{3, at(40 + 60 * i, 60)}}));
    // Seven rows of three cells, with the row number in property 34: i = 20 lands at x 340, y 300
    // with row 6. The seven rows match the seven skill values below.
    for (std::uint32_t i = 0; i < 21; ++i)
      layout.push_back(
          el(300 + i, 10, {{3, at(100 + 120 * (i % 3), 120 + 30 * (i / 3))}, {33, 20}, {34, i / 3}}));
    layout.push_back(el(152, 19, {{13, 1}}));
    layout.push_back(el(210, 19, {{13, 1}}));
    layout.push_back(el(3, 4, {{3, at(500, 40)}}));
    layout.push_back(el(21, 10, {{3, at(320, 30)}}));
    view.baller.skills = {50, 20, 40, 60, 0, 90, 98};
    // Worked out from the skills, so it has to follow them. It is done once here and is not part
    // of the frame time.
    view.skill_prices = ballers::skill_prices(view.baller);
    view.section = 4;
    view.step = 5;
    view.skill_row = 2;
    view.total = 1234;
  }

  // The values are made first because the panel is built from them. The header then adds its
  // pieces to the same list, and the labels are tidied only once both have used them.
  std::size_t frame() {
    const cab_view::Values values = cab_view::wizard_values(look, layout, view, portraits, images);
    auto pieces = cab_view::panel_pieces(look, labels, images, art, plain, layout, values);
    cab_view::header(pieces, look, labels, images, layout, std::nullopt, true, true, cab_view::kEditorHeader,
                     cab_view::kEditorLegends);
    labels.tidy();
    return pieces.size();
  }
};

void BM_EditorSkillsFrame(benchmark::State& state) {
  SkillsPage page;
  // Without a look there is nothing to draw, so the benchmark reports an error and returns before
  // its loop.
  if (!page.ok) {
    state.SkipWithError("the synthetic front end did not load");
    return;
  }
  page.frame();  // warms the label cache
  for (auto _ : state) benchmark::DoNotOptimize(page.frame());
}
BENCHMARK(BM_EditorSkillsFrame)->Unit(benchmark::kMicrosecond);

// The preview's run on a frame whose baller has not changed: the framing is checked and nothing
// is rebuilt (it should take microseconds and allocate nothing).
void BM_PreviewUnchanged(benchmark::State& state) {
  engine::World world;
  world.insert_resource(engine::Assets<engine::Image>{});
  world.insert_resource(engine::Assets<engine::Mesh>{});
  world.insert_resource(engine::Assets<engine::StandardMaterial>{});
  world.insert_resource(engine::Assets<engine::SkinnedMeshInverseBindposes>{});
  setup::Disc disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}};
  disc.players.resize(240);
  world.insert_resource(std::move(disc));
  setup::GameClips clips;
  // Two clips that carry nothing but the names they are looked up by.
  for (const std::string_view name : {ballers::kStandClip, ballers::kLookClip}) {
    auto clip = std::make_shared<kovo_assets::clip::Clip>();
    clip->name = std::string(name);
    clips.clips.insert(std::move(clip));
  }
  world.insert_resource(std::move(clips));
  world.insert_resource(menu::Menus{});
  ballers::Editing editing;
  editing.baller = ballers::CreatedBaller{};
  // At 33 characters the name does not fit the inline buffer of the common standard libraries, so
  // a copy of the baller made on an unchanged frame would show up as an allocation.
  editing.baller->first_name = "A NAME LONGER THAN A SHORT STRING";
  editing.baller->layups = {0, 1, 2, 3, 4, 5};
  world.insert_resource(std::move(editing));
  world.insert_resource(ballers::Preview{});
  // Returns assets with a single default model and reads nothing from the disc, so the warm-up
  // runs need no real player files.
  world.insert_resource(
      ballers::PreviewLoader{[](kovo_assets::iso::Iso&, const kovo_render::player::Choice&) {
        kovo_render::player::PlayerAssets a;
        a.models.emplace_back();
        return kovo_assets::Result<kovo_render::player::PlayerAssets>(std::move(a));
      }});
  // Two runs with a flush between them come before the meter starts, so building the preview for
  // the first time is neither timed nor counted.
  ballers::preview(world);
  world.flush();
  ballers::preview(world);
  std::size_t allocations = 0;
  {
    // Lives only in this block and is read before the block ends, which keeps the setup above and
    // the counter entry below out of the count.
    const kovo_testkit::Meter meter;
    for (auto _ : state) ballers::preview(world);
    allocations = meter.count();
  }
  // An average over the loop: 50 allocations in 100 frames give 0.5, and 0 means that no frame
  // allocated.
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PreviewUnchanged)->Unit(benchmark::kMicrosecond);

void BM_MoveEditorFrame(benchmark::State& state) {
  PageLook page;
  if (!page.ok) {
    state.SkipWithError("the synthetic front end did not load");
    return;
  }
  setup::Disc disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}};
  for (std::size_t m = 0; m < 93; ++m) {
    kovo_assets::db::Move move;
    move.name = "MOVE NUMBER " + std::to_string(m);
    // Moves 0 to 9 get 0, 10 to 53 get 1 and 54 to 92 get 2. The layups given to the baller below
    // fall in the first range and all the dunks in the second.
    move.column2 = m < 10 ? 0 : m <= 53 ? 1 : 2;
    move.column4 = 250;
    disc.moves.push_back(move);
  }
  const story::Story story;
  ballers::CreatedBaller baller;
  baller.layups = {0, 1, 2, 3, 4, 5};
  baller.dunks = {49, 26, 27, 48, 28, 10, 11, 12, 13, 14, 15};
  const std::array<std::uint64_t, 2> scroll{};
  const edit_moves::View view{false, 1, edit_moves::GROUPS[0], disc, story, baller, scroll, 1, 2000, false};
  cab_view::Elements layout;
  // Each row has a pair of elements, an odd id on the left and the next even id on the right, 30
  // lower. Row 2 gives id 25 at y 316 and id 26 at y 346.
  for (std::int32_t r = 0; r < 3; ++r) {
    layout.push_back(el(21 + 2 * r, 10, {{3, at(60, 160 + 78 * r)}}));
    layout.push_back(el(22 + 2 * r, 10, {{3, at(320, 190 + 78 * r)}}));
  }
  layout.push_back(el(152, 19, {{13, 1}}));
  layout.push_back(el(143, 10, {{3, at(190, 100)}}));
  layout.push_back(el(360, 4, {{13, 2}}));
  const cab_view::CabArt art;
  // One whole page: the values, the extra pieces that go under and over the panel, then the panel
  // itself. The three lists are only counted, not joined, and the labels are tidied after all of
  // them are made.
  const auto frame = [&] {
    const cab_view::Values values = edit_moves::values(page.look, view);
    auto [under, over] = edit_moves::extra(page.look, page.labels, page.images, page.plain, layout, view);
    auto pieces =
        cab_view::panel_pieces(page.look, page.labels, page.images, art, page.plain, layout, values);
    page.labels.tidy();
    return under.size() + pieces.size() + over.size();
  };
  frame();
  // The size after one untimed frame. The counter below is the growth from here, so 0 means that
  // the timed frames added no label.
  const std::size_t cached = page.labels.cache.size();
  for (auto _ : state) benchmark::DoNotOptimize(frame());
  state.counters["label misses"] = static_cast<double>(page.labels.cache.size() - cached);
}
BENCHMARK(BM_MoveEditorFrame)->Unit(benchmark::kMicrosecond);

void BM_UserPageFrame(benchmark::State& state) {
  PageLook page;
  if (!page.ok) {
    state.SkipWithError("the synthetic front end did not load");
    return;
  }
  users::Art art;
  art.plain = page.plain;
  kovo_sim::career::records::User user;
  user.name = "ANN";
  user.wins = 12;
  user.losses = 5;
  user.totals = {123456, 20000, 30, 4, 5, 6};
  const std::vector<kovo_sim::career::records::User> records{user};
  // Four columns, each of a different kind, so every frame goes through a named, a typing, a
  // browsing and a ready seat.
  std::vector<users::Column> columns(4);
  columns[0].kind = users::Column::Kind::Named;
  columns[1].kind = users::Column::Kind::Typing;
  columns[1].text = "BOB";
  columns[2].kind = users::Column::Kind::Browsing;
  columns[2].names = {"ANN", "BOB", "CY", "DEE"};
  columns[3].kind = users::Column::Kind::Ready;
  columns[3].side = 1;
  columns[3].all_ready = true;
  const std::vector<std::uint64_t> seats{0, 1, 2, 3};
  // The places depend only on the seats, which do not change, so they are worked out once outside
  // the frame.
  const std::vector<users::Place> places = users::places(seats);
  // Kept outside the frame and cleared at the start of each one. Clearing keeps the capacity, so
  // after the warm frame the list can be refilled to the same size without allocating.
  std::vector<look::Piece> pieces;
  const auto frame = [&] {
    pieces.clear();
    users::pieces_in(pieces, page.look, page.labels, page.images, art, columns, places, records, true, 2, 0);
    page.labels.tidy();
    return pieces.size();
  };
  frame();
  const std::size_t cached = page.labels.cache.size();
  for (auto _ : state) benchmark::DoNotOptimize(frame());
  state.counters["label misses"] = static_cast<double>(page.labels.cache.size() - cached);
}
BENCHMARK(BM_UserPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
