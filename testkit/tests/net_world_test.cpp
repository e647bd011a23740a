/*
 * Checks TinyWorld first by itself, then as the world that a netplay Match steps. Each test builds
 * seeded worlds, feeds them one Input per seat and looks at the outcome through snapshot bytes,
 * checksum, tick or events. Disc data has to be installed before the first step, either by setting
 * the flag or through TinyDisc. Bad snapshots are refused in two stages, at reading and then by
 * the validate calls, and a step that can't go on panics.
 */
#include "testkit/net/net_world.hpp"

#include <memory>
#include <vector>

#include "base/panic.hpp"
#include "kovo_net/netplay/game.hpp"
#include "kovo_sim/core/input.hpp"

#include <gtest/gtest.h>

namespace net_world_test {
namespace {

using kovo_net::netplay::Input;
using kovo_net::netplay::OwnedWorld;
using kovo_net::netplay::game::Frame;
using kovo_net::netplay::game::Match;
using kovo_testkit::TinyDisc;
using kovo_testkit::TinyWorld;
namespace button = kovo_sim::input::button;
namespace ev = kovo_sim::event;

// Sets the flag directly instead of going through TinyDisc, which is enough for step to run. The
// default seed lets two calls give worlds that start alike.
std::unique_ptr<TinyWorld> installed(std::uint64_t seed = 1) {
  auto w = std::make_unique<TinyWorld>(seed);
  w->installed = true;
  return w;
}

// Six inputs that depend on k alone, so a run can be repeated exactly. Seat p passes when k + p is
// a multiple of 7: at k = 3 that is seat 4, and at k = 1 it is nobody.
std::vector<Input> pads(std::uint64_t k) {
  std::vector<Input> in(6);
  for (std::size_t p = 0; p < 6; ++p) {
    in[p].move_word = static_cast<std::uint16_t>(k * 13 + p);
    in[p].buttons = static_cast<std::uint16_t>((k + p) % 7 == 0 ? button::kPass : 0);
  }
  return in;
}

TEST(TinyWorld, SnapshotReadsBackAndEveryInputBitCounts) {
  auto w = installed();
  for (std::uint64_t k = 0; k < 100; ++k) w->step(pads(k));
  const auto bytes = w->world_bytes();
  ASSERT_EQ(bytes.size(), TinyWorld::kSnapshotSize);
  const auto back = TinyWorld::read(bytes);
  ASSERT_TRUE(back) << back.error();
  // Writing the read world out again and comparing all the bytes shows that nothing stored was
  // lost or changed on the way in.
  EXPECT_EQ((*back)->world_bytes(), bytes);
  EXPECT_EQ((*back)->tick(), 100u);

  // The bits that travel all change the state: the top of the yaw and of the off-screen bits too.
  using Flip = void (*)(Input&);
  for (const Flip flip :
       {Flip{[](Input& in) { in.yaw ^= 0x200; }}, Flip{[](Input& in) { in.offscreen ^= 0x20; }},
        Flip{[](Input& in) { in.buttons ^= 0x4000; }}, Flip{[](Input& in) { in.aim_word ^= 1; }}}) {
    // Both worlds share a seed and their inputs differ in one bit of seat 5, so that bit alone can
    // account for different checksums. The flip has to come after a has stepped, since both use
    // the same vector.
    auto a = installed();
    auto b = installed();
    auto in = pads(3);
    a->step(in);
    flip(in[5]);
    b->step(in);
    EXPECT_NE(a->world_checksum(), b->world_checksum());
  }
}

TEST(TinyWorld, ReadingAndTheChecksRefuseWhatIsOutOfRange) {
  const auto good = installed()->world_bytes();
  struct Case {
    const char* what;
    std::size_t at;  // the byte to change, or the size to cut to
    std::uint8_t value;
    bool cut;
  };
  // Index 66 serves twice: as a size it cuts off the end marker's byte, and as a position it
  // overwrites it.
  const Case cases[] = {
      {"short", 66, 0, true},
      {"marker", 0, 'X', false},
      {"end marker", 66, 'X', false},
      {"staged flag", 40, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    if (c.cut)
      bytes.resize(c.at);
    else
      bytes[c.at] = c.value;
    EXPECT_FALSE(TinyWorld::read(bytes));
  }
  // This snapshot is well formed and reads back; only validate_world objects. The validate calls
  // return something that tests true when there is a problem.
  auto steered = good;
  steered[19] = 3;
  const auto w = TinyWorld::read(steered);
  ASSERT_TRUE(w);
  EXPECT_TRUE((*w)->validate_world());

  // The limit is inclusive: the world is still valid after two steps and invalid after the third.
  auto late = installed();
  late->invalid_after = 2;
  for (std::uint64_t k = 0; k < 2; ++k) late->step(pads(k));
  EXPECT_FALSE(late->validate_world());
  late->step(pads(2));
  EXPECT_TRUE(late->validate_world());

  // Three bytes already fail at reading, while four bytes holding 41 are taken and only
  // validate_replays complains.
  EXPECT_FALSE(installed()->read_replays(std::vector<std::uint8_t>{1, 0, 0}));
  auto r = installed();
  ASSERT_TRUE(r->read_replays(std::vector<std::uint8_t>{41, 0, 0, 0}));
  EXPECT_TRUE(r->validate_replays());
}

TEST(TinyWorld, StepStopsWithoutDiscDataOnABadCountAndAtThePanicTick) {
  TinyWorld bare;
  EXPECT_THROW(bare.step(pads(0)), kovo_base::Panic);
  auto w = installed();
  // The refused step must leave the tick alone, because the same world then has to take exactly
  // three good steps, from ticks 0, 1 and 2, before the one from tick 3 panics.
  EXPECT_THROW(w->step(std::vector<Input>(5)), kovo_base::Panic);
  w->panic_at = 3;
  for (std::uint64_t k = 0; k < 3; ++k) w->step(pads(k));
  EXPECT_THROW(w->step(pads(3)), kovo_base::Panic);

  TinyDisc disc;
  TinyWorld fresh(9);
  // This is the value fresh was seeded with. A refused install must leave the world fit to be
  // installed later.
  disc.refuse_mix = 9;
  EXPECT_FALSE(disc.install(fresh));
  disc.refuse_mix.reset();
  EXPECT_TRUE(disc.install(fresh));
  EXPECT_TRUE(fresh.installed);
}

// Through the refereed match: a pass hands the steered player on, the pocket button holds the
// world 31 ticks, and a replay stops it 20 ticks from 40 ticks after a score.
TEST(TinyWorld, AMatchSeesPassesBurstHoldsAndReplays) {
  Match m(OwnedWorld(installed(4)), {0, 0, 0, 1, 1, 1});
  Frame f;
  f.seats[0] = Input{};
  m.step(f);
  EXPECT_EQ(m.world().person_on(0), std::optional<std::size_t>(0));
  f.seats[0]->buttons = button::kPass;
  m.step(f);
  EXPECT_EQ(m.world().person_on(0), std::optional<std::size_t>(1));

  f.seats[0]->buttons = button::kPocket;
  m.step(f);
  EXPECT_EQ(m.seats()[0].player, std::optional<std::uint8_t>(1));  // a lone seat follows
  ASSERT_FALSE(m.world().events().empty());
  const auto* b = m.world().events().front().get_if<ev::Brevanto>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->level, 2);
  EXPECT_EQ(m.burst_hold(), 31);
  // Taken after the step that pressed the button: the next 31 steps leave this tick unchanged and
  // the 32nd moves it by one.
  const std::uint64_t held_at = m.world().tick();
  f.seats[0]->buttons = 0;
  for (int k = 0; k < 31; ++k) m.step(f);
  EXPECT_EQ(m.world().tick(), held_at);
  m.step(f);
  EXPECT_EQ(m.world().tick(), held_at + 1);

  // The first score, then its replay.
  std::optional<std::uint64_t> scored;
  // The bound turns a world that never scores into a failed assertion instead of an endless loop.
  for (int k = 0; k < 5000 && !scored; ++k) {
    m.step(f);
    for (const auto& e : m.world().events()) {
      if (e.get_if<ev::Score>() != nullptr) scored = m.tick();
    }
  }
  ASSERT_TRUE(scored);
  std::vector<bool> world_moved;
  for (int k = 0; k < 70; ++k) {
    const std::uint64_t before = m.world().tick();
    m.step(f);
    world_moved.push_back(m.world().tick() != before);
  }
  // Entry k belongs to step k + 1 after the score, so steps 1 to 40 move the world, 41 to 60 hold
  // it and 61 to 70 move it again.
  for (int k = 0; k < 70; ++k)
    EXPECT_EQ(world_moved[k], k < 40 || k >= 60) << "tick " << k + 1 << " after the score";
}

}  // namespace
}  // namespace net_world_test
