// The post-match boards: an inked panel drawn on a cache miss at a board's 496 x 346 and a
// dialog's 200 x 100 (target: under 5 ms each) and served on a hit (nanoseconds); and the pieces
// of a Teams board and of a full hook-ups page with the painter, per frame with a warm label
// cache (microseconds), counting the labels drawn after the first frame (0).
#include "kovo_game/match/boards/boards.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/match/boards/hookups.hpp"
#include "kovo_game/match/boards/painter.hpp"
#include "kovo_game/match/boards/plan.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace boards = kovo_game::boards;
using kovo_assets::font::Element;
using kovo_assets::font::Layout;

// Holds what board drawing reads and fills: fonts, texts, the label and panel caches, and the
// images they point into. Each benchmark builds its own, so its caches start empty and nothing
// drawn by one benchmark warms another.
struct Drawing {
  kovo_game::look::Look look;
  boards::Gm gm;
  kovo_game::look::Labels labels;
  boards::Panels panels;
  engine::Assets<engine::Image> images;

  Drawing() {
    auto font = kovo_assets::font::parse(kovo_testkit::block_font());
    // One parsed font is copied into all five slots, so whichever of them a label asks for, it is
    // drawn with the same glyphs.
    look.fonts.assign(5, *font);
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    gm.marker = images.add(engine::Image::filled(24, 24, 255, 255, 255));
    gm.texts["pickuprewards.txt"] = {
        "+%1d REWARD POINTS", "COURT", "TEAM", "JERSEYS", "MOVES", "PLAYER", "HOOK-UPS"};
  }
};

void panel_miss(benchmark::State& state, float w, float h) {
  Drawing d;
  // Counts the requests. x runs from 0 to 999 and then repeats, so a position comes back only
  // after 1000 requests, long after a cache of 256 has dropped it.
  std::uint32_t n = 0;
  // Read after the Drawing is built, so parsing the font stays out of the mean. The time of
  // collect() is in it.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A new position each time: every request misses (the cache keeps the last 256).
    const float x = static_cast<float>(n++ % 1000);
    benchmark::DoNotOptimize(d.panels.get_inked({x, 40.0f, w, h}, 230, boards::kCommonInk, d.gm, d.images));
    // A frame's start: the images of the panels the cache let go of are destroyed, as the game's
    // frame does.
    d.images.collect();
  }
  // A miss against its bar of 5 ms (at most 1 meets it).
  const double miss = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  // Mean seconds per miss over 0.005 s: a mean of 2 ms gives 0.4, one of 10 ms gives 2.
  state.counters["of_bar"] = miss / 5e-3;
}
void BM_PanelMissBoard(benchmark::State& state) { panel_miss(state, 496.0f, 346.0f); }
void BM_PanelMissDialog(benchmark::State& state) { panel_miss(state, 200.0f, 100.0f); }
BENCHMARK(BM_PanelMissBoard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelMissDialog)->Unit(benchmark::kMillisecond);

// The untimed call draws the panel and the timed ones repeat its arguments exactly. Changing the
// rectangle in one place only would turn the first timed call into a miss.
void BM_PanelHit(benchmark::State& state) {
  Drawing d;
  (void)d.panels.get_inked({72, 100, 496, 346}, 160, boards::kCommonInk, d.gm, d.images);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        d.panels.get_inked({72, 100, 496, 346}, 160, boards::kCommonInk, d.gm, d.images));
}
BENCHMARK(BM_PanelHit)->Unit(benchmark::kNanosecond);

// Packs a position into one property value, x in the low 16 bits and y in the high 16: at(120, 40)
// is 40 * 65536 + 120 = 2621560. y is widened before the shift so that the shift is done unsigned.
std::uint32_t at(std::uint16_t x, std::uint16_t y) { return std::uint32_t{x} | std::uint32_t{y} << 16; }

Element element(std::uint8_t kind, std::int32_t id, std::map<std::uint16_t, std::uint32_t> props) {
  Element e;
  e.kind = kind;
  e.id = id;
  e.props = std::move(props);
  return e;
}

// A board screen as the disc lays them out: a panel, 23 text cells and a title.
Layout board_screen(std::int32_t number) {
  Layout l;
  // The only thing that differs between two screens made here; their elements are the same.
  l.class_ = number;
  l.elements.push_back(element(35, 200, {{3, at(120, 40)}, {14, 0x5700}, {13, 4}}));
  // Three columns 200 apart and rows 25 apart, filled row by row. Id 22 falls in column 1 of row
  // 7, at x 280 and y 295, so the last row has two cells.
  for (std::int32_t id = 0; id < 23; ++id) {
    l.elements.push_back(element(4, id,
                                 {{3, at(static_cast<std::uint16_t>(80 + 200 * (id % 3)),
                                         static_cast<std::uint16_t>(120 + 25 * (id / 3)))},
                                  {14, 0x5701},
                                  {13, 2}}));
  }
  l.elements.push_back(element(0, 100, {{3, at(0, 110)}}));
  l.elements.push_back(element(0, 101, {{3, at(0, 400)}}));
  l.elements.push_back(element(28, 300, {{3, at(72, 100)}}));
  return l;
}

// An image built in memory with nothing added to it, and every other member empty. Match then
// fills in the players.
kovo_game::setup::Disc empty_disc() {
  kovo_testkit::IsoBuilder b;
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  return kovo_game::setup::Disc{std::move(*iso), {}, {}, {}, {}, {}, {}, {}, {}, {}};
}

struct Match {
  kovo_game::game::Sim sim;
  kovo_game::game::Stats stats = kovo_game::game::Stats::make(6);
  kovo_game::setup::MatchSetup setup;
  kovo_game::setup::TeamNames names{{{{"Harbor", "Gulls"}, {"Summit", "Owls"}}}};
  kovo_game::setup::Disc disc = empty_disc();

  // Static because the constructor calls it in its initializer list, before the other members
  // exist. i / 3 puts players 0 to 2 on side 0 and 3 to 5 on side 1.
  static kovo_sim::World six_players() {
    std::vector<kovo_sim::body::player::Player> players;
    for (std::size_t i = 0; i < 6; ++i)
      players.emplace_back(i / 3, std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 0.0f}, 0.0f);
    kovo_sim::rules::Rules rules;
    rules.target = 21;
    return kovo_sim::World(kovo_sim::Hoop::native(), std::move(players), rules, 11);
  }
  Match() : sim(six_players()) {
    // One value per player in index order, the first three belonging to side 0. The goal scores
    // below are set on their own and are not summed from these.
    stats.points = {10, 4, 10, 2, 0, 8};
    stats.dunks = {1, 0, 3, 0, 2, 1};
    stats.trick_points = {100, 2500, 0, 0, 0, 75000};
    sim.world.goal_scores = {21, 18};
    for (std::size_t i = 0; i < 6; ++i) {
      kovo_assets::db::Player p;
      p.index = i;
      p.firstName = "FIRST" + std::to_string(i);
      p.lastName = "LAST" + std::to_string(i);
      disc.players.push_back(p);
    }
    // The same numbers as the index values given to the players above, three to a side, so the
    // setup, the stats and the disc agree on who is who.
    setup.players = {{{0, 1, 2}, {3, 4, 5}}};
  }
};

// Draws one board again and again with the caches kept in d. The match and the layouts are built
// once, before the loop, so only the drawing is timed.
void board_frames(benchmark::State& state, const boards::Board& board) {
  Drawing d;
  for (const std::int32_t number : {52, 34}) d.gm.layouts.push_back(board_screen(number));
  d.gm.texts["common_gm.txt"] = {"RESULTS", "CELL"};
  Match m;
  // The painter is new each time, so its piece count is that of a single frame, while labels,
  // panels and images live on in d. The labels are tidied at the end of every frame, the warming
  // one included.
  const auto frame = [&] {
    boards::Painter painter{{}, d.look, d.gm, d.labels, d.images};
    boards::board_pieces(painter, board, m.sim, m.stats, m.setup, m.names, m.disc, nullptr, nullptr, d.panels,
                         {});
    d.labels.tidy();
    return painter.pieces.size();
  };
  std::size_t pieces = frame();
  // Taken after the first frame, which has already put the board's labels in the cache.
  const std::size_t warm = d.labels.cache.size();
  for (auto _ : state) {
    pieces = frame();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  // Growth of the cache since the warm frame: 40 entries then and 40 at the end gives 0.
  state.counters["label_misses_after_first_frame"] = static_cast<double>(d.labels.cache.size() - warm);
}

void BM_BoardPiecesTeams(benchmark::State& state) { board_frames(state, boards::board::Teams{}); }
BENCHMARK(BM_BoardPiecesTeams)->Unit(benchmark::kMicrosecond);

void BM_BoardPiecesHookupsPage(benchmark::State& state) {
  std::vector<boards::Item> items;
  for (int i = 0; i < 4; ++i) {
    items.push_back({"FIRST1 LAST1, FIRST2 LAST2,\nFIRST3 LAST3", 2, boards::kItemColour,
                     std::make_tuple(std::string("TEAM"), 3u, boards::kCaptionColour), 4.0f, false});
  }
  items.push_back({"+12,500 REWARD POINTS", 3, boards::kItemColour, std::nullopt, 0.0f, true});
  // The list is copied into a temporary board that lives until board_frames returns, so the
  // reference taken there stays valid through the whole loop.
  board_frames(state, boards::board::Items{items, 0});
}
BENCHMARK(BM_BoardPiecesHookupsPage)->Unit(benchmark::kMicrosecond);

}  // namespace
