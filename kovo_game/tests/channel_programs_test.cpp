#include "kovo_game/data/channel_programs.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/timing.hpp"

#include <gtest/gtest.h>

namespace channel_programs_test {
namespace {

namespace channel = kovo_game::channel;
using kovo_assets::playback::Program;

// A compiler that records every (address, mode) asked for and answers a program of one marker
// naming the mode, or fails for the addresses in `broken`.
struct CountingCompiler {
  std::map<std::pair<std::uint32_t, std::uint8_t>, int> calls;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> order;
  std::set<std::uint32_t> broken;

  channel::Compiler get() {
    return [this](std::uint32_t address, std::uint8_t mode) -> kovo_assets::Result<Program> {
      ++calls[{address, mode}];
      order.emplace_back(address, mode);
      if (broken.contains(address))
        return kovo_assets::fail(
            kovo_assets::error::Error::format(fmt::format("script {:#x} broken", address)));
      Program p;
      p.address = address;
      p.ops = {kovo_assets::playback::Marker{mode}, kovo_assets::playback::End{}};
      return p;
    };
  }
};

// Three jump shots (the second with no second timing byte), 112 move rows of which rows 0..100
// use 0x100 + r % 7 and rows 101..111 use 0x200 (only they name it) or 0x300 (a jump shot's),
// one dive, one pass, one catch and one rebound jump.
channel::ScriptTables small_tables() {
  channel::ScriptTables t;
  t.jump_shots = {{0x300, 15}, {0x301, 0}, {0x302, 8}};
  for (std::uint32_t r = 0; r < 112; ++r) t.moves.push_back(r <= 100 ? 0x100 + r % 7 : r % 2 ? 0x200 : 0x300);
  t.dives = {0x400};
  t.tip_jumps = {0x301};
  t.passes = {0x500};
  t.catches = {0x600};
  t.rebound_jumps = {0x700};
  return t;
}

std::set<std::uint32_t> keys(const std::map<std::uint32_t, Program>& map) {
  std::set<std::uint32_t> out;
  for (const auto& [address, program] : map) out.insert(address);
  return out;
}

TEST(ChannelPrograms, EachKindHoldsTheScriptsOfItsTablesCompiledInItsMode) {
  CountingCompiler compiler;
  const auto programs = channel::Programs::compile(small_tables(), compiler.get());
  ASSERT_TRUE(programs.has_value()) << programs.error().to_string();
  // No kind-1 program for the shot whose second timing byte is 0.
  EXPECT_EQ(keys(programs->kinds[1]), (std::set<std::uint32_t>{0x300, 0x302}));
  // 0x200 and 0x300 are named only by rows 101..111: no kind-2 program.
  EXPECT_EQ(keys(programs->kinds[2]),
            (std::set<std::uint32_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106}));
  EXPECT_EQ(keys(programs->kinds[0]),
            (std::set<std::uint32_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x200, 0x300, 0x301,
                                     0x302, 0x400, 0x500, 0x600, 0x700}));
  EXPECT_EQ(keys(programs->kinds[3]), (std::set<std::uint32_t>{0x700}));
  for (std::size_t kind = 0; kind < 4; ++kind) {
    for (const auto& [address, program] : programs->kinds[kind]) {
      EXPECT_EQ(program.address, address);
      EXPECT_EQ(std::get<kovo_assets::playback::Marker>(program.ops[0]).value, kind) << kind;
    }
  }
  EXPECT_EQ(programs->find(2, 0x103), &programs->kinds[2].at(0x103));
  EXPECT_EQ(programs->find(1, 0x301), nullptr);
  EXPECT_EQ(programs->find(4, 0x300), nullptr);
}

TEST(ChannelPrograms, AScriptIsCompiledOncePerKind) {
  CountingCompiler compiler;
  ASSERT_TRUE(channel::Programs::compile(small_tables(), compiler.get()).has_value());
  for (const auto& [call, count] : compiler.calls)
    EXPECT_EQ(count, 1) << std::hex << call.first << " mode " << int(call.second);
  // 0x300 has its map-0 program from the jump-shot table; the move rows and the tip jump do not
  // compile it again.
  EXPECT_EQ(compiler.calls.at({0x300, 0}), 1);
  EXPECT_EQ(compiler.calls.at({0x301, 0}), 1);
}

TEST(ChannelPrograms, TheFirstFailingScriptStopsTheCompileWithItsError) {
  CountingCompiler compiler;
  compiler.broken = {0x104, 0x500};
  const auto programs = channel::Programs::compile(small_tables(), compiler.get());
  ASSERT_FALSE(programs.has_value());
  EXPECT_EQ(programs.error().to_string(), "unexpected data: script 0x104 broken");
  // Nothing is compiled after it: rows 0..4 of the hanging kind ran, the failing one last.
  EXPECT_EQ(compiler.order.back(), (std::pair<std::uint32_t, std::uint8_t>{0x104, 2}));
  EXPECT_FALSE(compiler.calls.contains({0x500, 0}));
}

TEST(ChannelPrograms, TheSimulationTablesNameEveryScriptOfTheMoveTables) {
  namespace timing = kovo_sim::body::timing;
  const channel::ScriptTables t = channel::ScriptTables::simulation();
  ASSERT_EQ(t.jump_shots.size(), 36u);
  ASSERT_EQ(t.moves.size(), 112u);
  EXPECT_EQ(t.passes.size(), 93u);
  EXPECT_EQ(t.catches.size(), 39u);
  EXPECT_EQ(t.moves[111], timing::move_row(111)->script);
  EXPECT_EQ(t.dives, (std::vector<std::uint32_t>{0x4576D1, 0x45776A}));
  EXPECT_EQ(t.tip_jumps, (std::vector<std::uint32_t>{0x457A7B, 0x457A12, 0x457AE4}));

  CountingCompiler compiler;
  const auto programs = channel::Programs::compile(t, compiler.get());
  ASSERT_TRUE(programs.has_value());
  // The second timing byte is set in 13 jump-shot rows, each its own script.
  EXPECT_EQ(programs->kinds[1].size(), 13u);
  EXPECT_NE(programs->find(0, 0x4576D1), nullptr);
  EXPECT_NE(programs->find(0, 0x457AE4), nullptr);
  EXPECT_NE(programs->find(0, timing::pass_script(92)), nullptr);
}

}  // namespace
}  // namespace channel_programs_test
