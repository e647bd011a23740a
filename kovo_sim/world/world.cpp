/*
 * Builds a match world and answers small questions about its players, teams and hoops. The
 * constructor sizes the per-player records and turns the rules' start values into scores or meters
 * without drawing. `from_generator` then installs the caller's generator and makes the opening
 * draws, whose order and number fix the random stream for everything after. The commit store here
 * holds the world copies that let a stopped operation be rolled back.
 */
#include "kovo_sim/world/world.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "base/panic.hpp"
#include "base/vec.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

// 11.91355 ft, the height of both rims' centres, exactly as the console stores it.
const float kHoopHeight = std::bit_cast<float>(std::uint32_t{0x413E9DE7});
constexpr float kLongRange = 24.5f;
const float kLongRangeSide = std::bit_cast<float>(std::uint32_t{0x41B33333});  // 22.4 ft

void check_hoop(std::size_t h) {
  if (h > 1) throw kovo_base::Panic(fmt::format("hoop index {} out of range (2 hoops)", h));
}

// A team's start value v of goal 2: 100 or more means the meter starts pocketed, counting v - 100;
// the meter takes min(v x 500, 50000), a v above 8589934 counting as the largest u32.
void start_meter(rules::kovo::TeamRecord& team, std::uint32_t v) {
  if (v >= 100) {
    team.level = 1;
    v -= 100;
  }
  // The cap is tested before multiplying because 8589935 x 500 = 4294967500 no longer fits 32 bits
  // and would wrap to 204. A start value of 150 gives level 1 and 50 x 500 = 25000 points.
  const std::uint32_t points = v > 8589934 ? std::numeric_limits<std::uint32_t>::max() : v * 500;
  team.meter = std::min(points, rules::kovo::kMeterCapacity);
}

}  // namespace

std::array<Hoop, 2> Hoop::native() {
  return {Hoop{{36.75f, kHoopHeight, 0.0f}, 0.75f}, Hoop{{-36.75f, kHoopHeight, 0.0f}, 0.75f}};
}

std::size_t target_hoop(std::size_t team) { return team == 0 ? 0 : 1; }

// Defined here, where World is complete: the header only forward-declares it, and destroying a
// `unique_ptr<World>` needs the full type.
CommitStore::CommitStore() noexcept = default;
CommitStore::~CommitStore() = default;
// Starts with no kept worlds and depth 0, so copying a world into a slot doesn't copy that world's
// own slots in turn.
CommitStore::CommitStore(const CommitStore&) noexcept {}

CommitStore::Scope::Scope(CommitStore& store, const World& w) : store_(store), depth_(store.depth_) {
  // Assigning into an existing slot reuses its lists' storage. The slots are pointers, so growing
  // `kept_` in a nested commit leaves an outer scope's world where it was.
  if (depth_ < store_.kept_.size()) {
    *store_.kept_[depth_] = w;
  } else {
    store_.kept_.push_back(std::make_unique<World>(w));
  }
  // Raised last: if the copy throws, the scope's destructor doesn't run and the depth is still
  // right.
  ++store_.depth_;
}

World::World(std::array<Hoop, 2> hoops_, std::vector<body::player::Player> players_, rules::Rules rules_,
             std::uint32_t seed)
    : players(std::move(players_)), hoops(hoops_), rules(rules_), generator(seed) {
  const std::size_t n = players.size();
  person.assign(n, 1);
  turbo_owner.assign(n, 0);
  turbo_taps.assign(n,
                    {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max(),
                     std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max()});
  last_inputs.assign(n, input::Input{});
  pump_fake_watch.assign(n, 0);
  stats = rules::stats::Stats(n);

  if (rules.goal == 2) {
    start_meter(teams[0], rules.start_a[0]);
    start_meter(teams[1], rules.start_a[1]);
  } else {
    goal_scores = rules.start_a;
  }
  teams[0].trick_points = rules.start_b[0];
  teams[1].trick_points = rules.start_b[1];

  restart_clock = n == 6 ? 20.0f : 1.0f;
  shot_clock = rules.shot_clock_on != 0 ? rules.shot_clock_seconds : 0.0f;
}

World World::from_generator(std::array<Hoop, 2> hoops, std::vector<body::player::Player> players,
                            rules::Rules rules, rng::Rng generator) {
  World w(hoops, std::move(players), rules, 0);
  w.generator = generator;

  // The console shuffles its six-player visiting order with 46 draws, inserting 1..5 into a list
  // that starts as {0} on draws 25, 28, 31, 34 and 37; the others only move the generator on.
  std::vector<std::uint8_t> order{0};
  for (std::uint32_t k = 0; k < 46; ++k) {
    const std::uint32_t draw = w.generator.next_u32();
    if (k >= 25 && k <= 37 && (k - 25) % 3 == 0) {
      const std::uint32_t slot = (k - 25) / 3;  // 0..4
      // The list holds slot + 1 entries here, so `at` may also be its end: for k = 31, slot is 2
      // and draw % 4 places 3 among three entries.
      const std::size_t at = draw % (slot + 2);
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(slot + 1));
    }
  }
  if (order.size() == 6) std::copy(order.begin(), order.end(), w.update_order.begin());

  // Other goals make no draw here and keep the thresholds 2 and 16.
  if (w.rules.goal == 0) {
    w.catch_up_low = w.generator.next_u32() % 6;
    w.catch_up_high = 15 + w.generator.next_u32() % 3;
  }
  return w;
}

void World::player_out_of_range(std::size_t i, std::size_t players) {
  throw kovo_base::Panic(fmt::format("player index {} out of range ({} players)", i, players));
}

std::size_t World::place_in_team(std::size_t player) const {
  check_player(player);
  std::size_t place = 0;
  for (std::size_t i = 0; i < player; ++i) place += players[i].team == players[player].team ? 1 : 0;
  return place;
}

Players World::team_members(std::size_t team) const {
  Players out;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (players[i].team == team) out.push_back(i);
  }
  return out;
}

void World::face(std::size_t player, std::int32_t ticks) {
  check_player(player);
  // Returning before the draw matters, since an extra draw would shift every later random choice.
  if (ticks <= 0) return;
  players[player].face_time = ticks;
  (void)generator.next_u32();
}

bool World::is_long_range(std::array<float, 2> point, std::size_t hoop) const {
  check_hoop(hoop);
  const float d =
      kovo_base::vec::planar_distance(point[0], point[1], hoops[hoop].centre[0], hoops[hoop].centre[2]);
  // Both limits are strict. From (36.75, 23) hoop 0 is only 23 ft away, yet the shot is long
  // because 23 exceeds 22.4.
  return d > kLongRange || std::fabs(point[1]) > kLongRangeSide;
}

}  // namespace kovo_sim
