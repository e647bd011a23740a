/*
 * Assembles small executables holding animation scripts and finisher records, then checks what
 * finishers_from_executable makes of them. A record names an animation and a script address; the
 * script is walked from there to its end marker, and its moves become spans laid end to end in
 * time. A script body ends where the next registry entry begins, so the order in which scripts are
 * registered matters to the tests. The first half covers the walk and the choice of records, the
 * second half the limits on instructions, decoding and output that keep crafted inputs cheap to
 * refuse.
 */
#include "kovo_assets/anim_scripts/finishers.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/executable/scripts_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace finishers_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::Bytecode;
using kovo_testkit::ScriptsExeBuilder;
using scripts::Finisher;
using scripts::FinisherSpan;

template <typename T>
std::string error_of(const Result<T>& r) {
  // Success gives a text of its own, so a comparison with an expected message fails readably when
  // nothing was refused.
  return r ? std::string("(no error)") : r.error().message();
}

Result<std::vector<Finisher>> read(const ScriptsExeBuilder& b) {
  return scripts::finishers_from_executable(b.build());
}

// The finisher of one script, given as the only record of table 0 for animation 900.
Result<Finisher> finisher_of(const Bytecode& code) {
  ScriptsExeBuilder b;
  b.finisher(0, 900, b.script("finisher", code));
  auto all = read(b);
  if (!all) return tl::unexpected(all.error());
  // A count other than one becomes an error, so a dropped or doubled record shows up in the test's
  // output instead of front() being called on an empty list.
  if (all->size() != 1) return tl::unexpected(error::Error::format("{} finishers", all->size()));
  return all->front();
}

// Marker 21 ends the walk. The step after it adds nothing to the length, and an empty finisher
// still counts as complete.
TEST(Finishers, EndMarkerFirstGivesACompleteEmptyFinisher) {
  auto f = finisher_of(Bytecode().marker(21).step(4).end());
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_TRUE(f->spans.empty());
  EXPECT_TRUE(f->complete);
  EXPECT_EQ(f->length, 0u);
  EXPECT_EQ(f->animation, 900);
  EXPECT_EQ(f->address, kovo_testkit::kScriptCodeAddress + 1);  // after the builder's idle script
}

TEST(Finishers, MovesFollowOneAnotherFromTheBlendFrame) {
  auto f = finisher_of(Bytecode()
                           .blend(950, 2, 4)
                           .op_9b(11)
                           .move_to(7, 5)
                           .marker(3)  // not the end marker
                           .move_to(-3, 3)
                           .op_9b(12)
                           .marker(21)
                           .move_to(40, 9));  // after the end: not walked
  ASSERT_TRUE(f) << f.error().message();
  // A span is start, duration, first frame and last frame. The blend supplies frame 2 for the
  // first move, which reaches 7 in 5 ticks; the second starts at tick 5 from frame 7 and takes 3
  // ticks to reach -3. The length is 5 + 3 = 8.
  EXPECT_EQ(f->spans, (std::vector<FinisherSpan>{{0, 5, 2, 7}, {5, 3, 7, -3}}));
  EXPECT_EQ(f->length, 8u);
  EXPECT_TRUE(f->complete);
  // The later of the two operands, 11 and 12, is kept.
  EXPECT_EQ(f->last_9b_operand, 12u);
}

// A move that cannot be walked is not an error: the spans gathered so far are kept and only
// `complete` turns false. Without a blend the first move starts at frame 0, which gives {0, 2, 0,
// 4} in every case.
TEST(Finishers, UnwalkableMoveEndsTheWalkIncomplete) {
  struct Case {
    const char* name;
    Bytecode code;
  };
  const Case cases[] = {
      {"RelativeForm", Bytecode().move_to(4, 2).move_by(1, 3).marker(21)},
      {"CountZero", Bytecode().move_to(4, 2).move_to(8, 0).marker(21)},
      {"Count0x80", Bytecode().move_to(4, 2).bytes({0x8D, 0xEE, 0x08, 0x80}).marker(21)},
      {"NoEndMarker", Bytecode().move_to(4, 2).end()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = finisher_of(c.code);
    ASSERT_TRUE(f) << f.error().message();
    EXPECT_FALSE(f->complete);
    EXPECT_EQ(f->spans, (std::vector<FinisherSpan>{{0, 2, 0, 4}}));
    EXPECT_EQ(f->length, 2u);
  }
}

TEST(Finishers, BranchIntoTheNextScriptIsNotFollowed) {
  ScriptsExeBuilder b;
  // The address is needed before the script is added, because the jump inside it has an absolute
  // target.
  const std::uint32_t s = b.next_script_address();
  const std::uint32_t next = s + 5 + 4;  // after the jump and one move
  // The jump takes 5 bytes and the move 4, so s + 9 is the first byte after this body. The next
  // script there is a valid finisher, and following the jump would wrongly give a complete result
  // with one span.
  b.script("finisher", Bytecode().jump(s + 9).move_to(1, 1));
  ASSERT_EQ(b.script("next", Bytecode().move_to(5, 5).marker(21)), next);
  b.finisher(0, 901, s);
  auto all = read(b);
  ASSERT_TRUE(all) << all.error().message();
  ASSERT_EQ(all->size(), 1u);
  EXPECT_TRUE(all->front().spans.empty());  // the move after the jump is never reached
  EXPECT_FALSE(all->front().complete);
}

// Animations 900 to 1143 are accepted, both ends included, and 899 and 1144 fall just outside. The
// result follows the order of the records, not the animation numbers, so 1143 comes before 900.
TEST(Finishers, TakesOnlyFinishingAnimationsOnceEachInTableOrder) {
  ScriptsExeBuilder b;
  const std::uint32_t first = b.script("first", Bytecode().move_to(3, 3).marker(21));
  const std::uint32_t second = b.script("second", Bytecode().move_to(6, 6).marker(21));
  // Out-of-range animations are skipped before their script address is read.
  b.finisher(0, 899, 0xDEAD0000)
      .finisher(0, 1144, 0xDEAD0000)
      .finisher(0, 1143, second)
      .finisher(1, 1143, first)  // already has one: the first table's record wins
      .finisher(1, 900, first);
  auto all = read(b);
  ASSERT_TRUE(all) << all.error().message();
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0].animation, 1143);
  EXPECT_EQ((*all)[0].address, second);
  EXPECT_EQ((*all)[1].animation, 900);
  EXPECT_EQ((*all)[1].address, first);
}

TEST(Finishers, RefusesScriptsWithoutBoundaryOrRunningPastTheirBody) {
  ScriptsExeBuilder past;
  // The body is only two bytes long because "after" starts right behind it, and the operand of
  // 0x9B needs more than the one byte left.
  const std::uint32_t s = past.script("cut", Bytecode().bytes({0x9B, 0x00}));
  past.script("after", Bytecode().end());
  past.finisher(1, 1000, s);
  EXPECT_EQ(error_of(read(past)), "finisher operand exceeds body");

  ScriptsExeBuilder last;
  // This is the last registry entry, so no later address exists to mark where its body ends.
  last.registry_entry(0x4FFFFF, "last").finisher(0, 1000, 0x4FFFFF);
  EXPECT_EQ(error_of(read(last)), "finisher lacks registry boundary");

  ScriptsExeBuilder illegal;
  // One bad script makes the whole read fail; no partial list is returned. The address in the
  // message is one past idle(), since the idle script takes a single byte.
  illegal.finisher(0, 1000, illegal.script("bad", Bytecode().bytes({0xC0})));
  EXPECT_EQ(error_of(read(illegal)),
            fmt::format("illegal animation opcode 0xc0 at {:#x}", illegal.idle() + 1));
}

TEST(Finishers, RecordsOfOneScriptShareItsWalk) {
  ScriptsExeBuilder b;
  const std::uint32_t s = b.script("shared", Bytecode().move_to(2, 3).marker(21));
  b.finisher(0, 900, s).finisher(0, 901, s).finisher(1, 1143, s);
  auto all = read(b);
  ASSERT_TRUE(all) << all.error().message();
  ASSERT_EQ(all->size(), 3u);
  // Sharing covers the walk only: each record still gives its own finisher, with its own animation
  // number and a copy of the spans.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*all)[i].spans, (std::vector<FinisherSpan>{{0, 3, 0, 2}}));
    EXPECT_EQ((*all)[i].address, s);
    EXPECT_TRUE((*all)[i].complete);
  }
  EXPECT_EQ((*all)[1].animation, 901);
  EXPECT_EQ((*all)[2].animation, 1143);
}

// ---------------------------------------------------------------------------------------------
// Bounded work on crafted executables
// ---------------------------------------------------------------------------------------------

constexpr std::uint32_t kAliases = 0x500000;

// `n` one-tick steps, then the end marker.
std::vector<std::uint8_t> steps_then_end(std::size_t n) {
  // Each step is a single byte, so the result holds n + 1 instructions, the end marker included.
  std::vector<std::uint8_t> code(n, 0x01);
  const std::vector<std::uint8_t> end = Bytecode().marker(21);
  code.insert(code.end(), end.begin(), end.end());
  return code;
}

// The 141 finisher records, for animations 900 to 1040, the n-th playing `of(n)`.
template <typename Of>
void every_finisher_plays(ScriptsExeBuilder& b, Of of) {
  // The first 22 records go into table 0 and the other 119 into table 1.
  for (std::uint32_t n = 0; n < 141; ++n) b.finisher(n < 22 ? 0 : 1, 900 + n, of(n));
}

// `count` segments mapping the bytes of script `s` one after another from kAliases.
std::vector<std::uint8_t> with_aliases(const ScriptsExeBuilder& b, std::uint32_t s, std::uint32_t size,
                                       std::uint32_t count) {
  kovo_testkit::ElfBuilder elf = b.elf();
  // Each segment starts where the one before it ends, so the aliases read as one unbroken stretch
  // of code. The file grows by segment entries, not by further copies of the script.
  for (std::uint32_t k = 0; k < count; ++k) elf.alias(kAliases + size * k, s, size);
  return elf.build();
}

// One body of 7.5 MiB of one-tick steps: 64 KiB of them mapped 120 times in a row.
std::vector<std::uint8_t> body_of_steps_through_aliases() {
  ScriptsExeBuilder b;
  const std::uint32_t size = 64 << 10;
  const std::uint32_t s = b.script("steps", std::vector<std::uint8_t>(size, 0x01));
  // Only the two ends are registered, so all 120 segments form one body of 120 * 65536 = 7864320
  // bytes. The walk must stop at the instruction limit long before the end.
  b.registry_entry(kAliases, "long").registry_entry(kAliases + 120 * size, "long_end");
  b.finisher(0, 900, kAliases);
  return with_aliases(b, s, size, 120);
}

// Every record plays one script of 4000 moves.
std::vector<std::uint8_t> finishers_of_one_script_of_moves() {
  ScriptsExeBuilder b;
  Bytecode code;
  // 4000 moves and the marker are 4001 instructions, under the limit of 4096 for one body. The
  // walk is shared, but 141 records with 4000 spans each would hold 564000 spans, so it is the
  // size of the output that has to be limited.
  for (int i = 0; i < 4000; ++i) code.move_to(1, 1);
  const std::uint32_t s = b.script("moves", code.marker(21));
  every_finisher_plays(b, [&](std::uint32_t) { return s; });
  return b.build();
}

// The records play 120 aliases of one script of 4000 steps, each registered on its own.
std::vector<std::uint8_t> finishers_playing_aliases() {
  ScriptsExeBuilder b;
  const std::vector<std::uint8_t> code = steps_then_end(4000);
  const auto size = static_cast<std::uint32_t>(code.size());
  const std::uint32_t s = b.script("steps", code);
  // Entry 120 plays no part as a script; it marks the end of alias 119.
  for (std::uint32_t k = 0; k <= 120; ++k) b.registry_entry(kAliases + size * k, fmt::format("alias{}", k));
  // Every alias has its own address, so sharing walks by address does not help. Each body passes
  // the limit for one script, and it is the total, about 120 * 4001 instructions, that must be
  // refused. Records 120 to 140 return to aliases 0 to 20.
  every_finisher_plays(b, [&](std::uint32_t n) { return kAliases + size * (n % 120); });
  return with_aliases(b, s, size, 120);
}

// `make` is a function pointer so that an executable is built only when its test runs. `message`
// is the start of the expected error, which leaves out the numbers that follow.
struct CraftedExecutable {
  const char* name;
  std::vector<std::uint8_t> (*make)();
  const char* message;
};

class FinishersCrafted : public testing::TestWithParam<CraftedExecutable> {};

TEST_P(FinishersCrafted, AreRefusedWithinTheBudget) {
  // The input is built before the meter exists, so the cost of making it is not counted against
  // the reader.
  const std::vector<std::uint8_t> in = GetParam().make();
  kovo_testkit::Meter meter(std::size_t{256} << 20);
  const auto all = scripts::finishers_from_executable(in);
  EXPECT_LE(meter.peak(), kovo_testkit::budget(in.size(), 16, std::size_t{8} << 20));
  EXPECT_EQ(meter.refused(), 0u);
  EXPECT_LT(meter.elapsed(), kovo_testkit::kHangGuardSeconds);
  // rfind with position 0 can match only at the start of the text, which makes this a prefix test.
  EXPECT_EQ(error_of(all).rfind(GetParam().message, 0), 0u) << error_of(all);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FinishersCrafted,
    testing::Values(CraftedExecutable{"ABodyOfStepsThroughAliasedSegments", body_of_steps_through_aliases,
                                      "finisher instruction limit"},
                    CraftedExecutable{"EveryRecordPlaysOneScriptOfManyMoves",
                                      finishers_of_one_script_of_moves, "finishers hold more than "},
                    CraftedExecutable{"RecordsPlayAliasesOfOneScript", finishers_playing_aliases,
                                      "finishers decode more than "}),
    [](const auto& info) { return std::string(info.param.name); });

// The end marker counts towards the limit: 4095 steps and the marker make 4096 instructions and
// are accepted, and one more step is refused.
TEST(Finishers, ABodyOf4096InstructionsIsCollected) {
  ScriptsExeBuilder fits;
  fits.finisher(0, 900, fits.script("fits", steps_then_end(4095)));
  auto f = read(fits);
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_TRUE(f->at(0).complete);
  ScriptsExeBuilder over;
  over.finisher(0, 900, over.script("over", steps_then_end(4096)));
  EXPECT_EQ(error_of(read(over)), "finisher instruction limit");
}

}  // namespace
}  // namespace finishers_test
