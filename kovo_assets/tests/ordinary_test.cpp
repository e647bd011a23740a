/*
 * Builds a synthetic executable holding MIPS code, a script registry and bytecode programs, and
 * checks what OrdinaryPrograms recovers from it. The idle initialiser is kept as assembly text by
 * address, so a test can replace one instruction, have it assembled and see which check objects. A
 * fixture starts out valid; a test edits its members, and reading it builds a whole new image, so
 * edits count from the next read on. Other tests decode executables that multiply work through
 * aliased segments, under a memory and time budget, and read the image from a disc with a digest
 * set in the environment.
 */
#include "kovo_assets/motion/ordinary.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/tests/gait_fixture.hpp"
#include "kovo_assets/tests/mips_assembler.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/executable/elf_writer.hpp"
#include "testkit/executable/scripts_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ordinary_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::Bytecode;
using kovo_testkit::ElfBuilder;
using Bytes = std::vector<std::uint8_t>;

template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// ---------------------------------------------------------------------------------------------
// The idle initialiser, assembled at its addresses
// ---------------------------------------------------------------------------------------------

constexpr std::uint32_t kIdleBase = 0x178A60;
// One past the last byte: the code spans 0x3C0 bytes, 240 instruction words.
constexpr std::uint32_t kIdleEnd = 0x178E20;

// Instruction text by address, in the shape of the console's initialiser: the table base
// 0x4C1230 - 8 (lui 0x4C, addiu 0x1228), rows 1100 + k, the shared rate 1.5 and own rates 0.75
// and 2.0 for records 1 and 2.
std::map<std::uint32_t, std::string> idle_code() {
  // A lui fills the upper half of a word, so 0x3FC0 makes 0x3FC00000, the float 1.5, and 0x4270
  // makes 60.0, the divisor in $f22. 0x3F40 and 0x4000 give 0.75 and 2.0 in $f1. The entries here
  // are not in address order; the map sorts them, which assemble_idle needs.
  std::map<std::uint32_t, std::string> c = {
      {0x178A64, "lui $s0, 0x3FC0"},    {0x178A68, "mtc1 $s0, $f23"},
      {0x178B9C, "lui $s1, 0x4270"},    {0x178BA0, "mtc1 $s1, $f22"},
      {0x178BC0, "lui $a1, 0x004C"},    {0x178BC8, "addiu $a1, $a1, 0x1228"},
      {0x178CBC, "lui $v0, 0x004C"},    {0x178CD0, "addiu $t1, $v0, 0x1228"},
      {0x178BD0, "sw $a1, 0x914($sp)"}, {0x178BF4, "lw $a2, 0x914($sp)"},
      {0x178C04, "addiu $a2, $a2, 8"},  {0x178C10, "sw $a2, 0x914($sp)"},
      {0x178D34, "lw $v1, 0x914($sp)"}, {0x178D40, "addiu $v1, $v1, 8"},
      {0x178D48, "sw $v1, 0x914($sp)"}, {0x178D88, "lw $a0, 0x914($sp)"},
      {0x178D94, "addiu $a0, $a0, 8"},  {0x178D9C, "sw $a0, 0x914($sp)"},
      {0x178DD4, "lw $a0, 0x914($sp)"}, {0x178DE0, "addiu $a0, $a0, 8"},
      {0x178DE8, "sw $a0, 0x914($sp)"}, {0x178D10, "lw $v1, 0x914($sp)"},
      {0x178D64, "lw $a3, 0x914($sp)"}, {0x178DA8, "lw $a3, 0x914($sp)"},
      {0x178DF0, "lw $a1, 0x914($sp)"}, {0x178D00, "lui $s2, 0x3F40"},
      {0x178D04, "mtc1 $s2, $f1"},      {0x178D54, "lui $s3, 0x4000"},
      {0x178D58, "mtc1 $s3, $f1"},
  };
  struct Idle {
    // Addresses, except for f, t and p, which are register numbers: r loads the row number and s
    // stores it, c is a call, l loads a float, d divides it by $f22, m multiplies it by register
    // f, w stores the product. x and x + 4 load eight bytes into register t, and y and z store
    // them through register p.
    std::uint32_t r, s, c, l, d, m, w, f, x, y, z, t, p;
  };
  // Multiplier 23 is the shared rate, 1 the own rate loaded shortly before in records 1 and 2. The
  // two store halves have separate addresses because they are adjacent in the first record and
  // eight bytes apart in the others.
  const Idle idles[] = {
      {0x178CA8, 0x178CB0, 0x178CAC, 0x178CB4, 0x178CC4, 0x178CC8, 0x178CCC, 23, 0x178CD4, 0x178CDC, 0x178CE0,
       3, 9},
      {0x178CEC, 0x178CF4, 0x178CF0, 0x178CF8, 0x178D0C, 0x178D18, 0x178D1C, 1, 0x178D20, 0x178D28, 0x178D30,
       7, 3},
      {0x178D38, 0x178D3C, 0x178D44, 0x178D4C, 0x178D60, 0x178D6C, 0x178D70, 1, 0x178D74, 0x178D7C, 0x178D84,
       8, 7},
      {0x178D8C, 0x178D90, 0x178D98, 0x178DA0, 0x178DB0, 0x178DB8, 0x178DBC, 23, 0x178DC0, 0x178DC8, 0x178DD0,
       8, 7},
      {0x178DD8, 0x178DDC, 0x178DE4, 0x178DEC, 0x178DF4, 0x178DF8, 0x178DFC, 23, 0x178E00, 0x178E08, 0x178E10,
       6, 5},
  };
  for (std::uint32_t k = 0; k < 5; ++k) {
    // An address used twice would silently replace the earlier instruction, so these addresses
    // must not collide with those listed above.
    const Idle& i = idles[k];
    c[i.r] = fmt::format("addiu $t{}, $zero, {}", k, 1100 + k);
    c[i.s] = fmt::format("sw $t{}, 0($sp)", k);
    c[i.c] = "jal 0x30FA50";
    c[i.l] = "lwc1 $f0, 0x28($v0)";
    c[i.d] = "div.s $f0, $f0, $f22";
    c[i.m] = fmt::format("mul.s $f0, $f0, $f{}", i.f);
    c[i.w] = "swc1 $f0, 4($sp)";
    // ldl and ldr together load an unaligned doubleword; on this little-endian processor the left
    // half takes offset 7 and the right half offset 0. sdl and sdr below store it the same way.
    c[i.x] = fmt::format("ldl ${}, 7($sp)", i.t);
    c[i.x + 4] = fmt::format("ldr ${}, 0($sp)", i.t);
    c[i.y] = fmt::format("sdl ${}, 7(${})", i.t, i.p);
    c[i.z] = fmt::format("sdr ${}, 0(${})", i.t, i.p);
  }
  return c;
}

// Places each instruction with .org, which counts from the start of the section and can move
// forward but not back; the map's ascending order makes that work. 0x178A64 becomes .org 0x4. Gaps
// are filled with zeros, which are nops.
Bytes assemble_idle(const std::map<std::uint32_t, std::string>& code) {
  std::string s;
  for (const auto& [address, text] : code)
    s += fmt::format("        .org {:#x}\n        {}\n", address - kIdleBase, text);
  s += fmt::format("        .org {:#x}\n", kIdleEnd - kIdleBase);
  return kovo_test_gait::assembled(s, kIdleBase);
}

// ---------------------------------------------------------------------------------------------
// The programs and the registry
// ---------------------------------------------------------------------------------------------

constexpr std::uint32_t kFirstFixed = 0x4574FA;
// Lies 24 bytes below the first fixed program, whose start is therefore the end of this body: a
// program here may take 24 bytes at most.
constexpr std::uint32_t kSecondFixed = 0x4574E2;
constexpr std::uint32_t kShared = 0x457600;
constexpr std::uint32_t kSharedEnd = 0x457700;
constexpr std::uint32_t kGaitPrograms = 0x470000;
// 108 programs of 16 bytes take 0x6C0 bytes, so this is right behind the last one.
constexpr std::uint32_t kGaitEnd = 0x4706C0;

struct Fixture {
  std::map<std::uint32_t, std::string> idle = idle_code();
  // Program bytes by address; each address given is also registered under its name.
  std::map<std::uint32_t, std::pair<std::string, Bytes>> programs;
  // Added after the programs and two boundaries. The table has 632 entries, and what goes beyond
  // that is not written.
  std::vector<std::pair<std::uint32_t, std::string>> extra_registry;
  // Runs last in build, over the finished segments. The default does nothing, since calling an
  // empty std::function would throw.
  std::function<void(ElfBuilder&)> tweak = [](ElfBuilder&) {};
  std::set<std::uint32_t> unregistered;

  // Sets up programs that decode without error. A body is bounded by the next registered address,
  // so a replacement must fit in front of it; in the gait region that leaves 16 bytes.
  Fixture() {
    // Second fixed: a blend then on into the shared loop.
    programs[kSecondFixed] = {"walk_fixed_b", Bytecode().blend(1000, 0, 4).jump(kShared)};
    // First fixed: a callback, a blend that keeps the current animation (no row), a step, the loop.
    programs[kFirstFixed] = {"walk_fixed_a",
                             Bytecode().marker(5, {1, 2, 3}).blend(0xFFFFFFF8, 0, 2).step(3).jump(kShared)};
    // The shared loop comes back to its own start: that address is then skipped.
    programs[kShared] = {"idle_loop", Bytecode().blend(1143, 0, 4).step(2).branch(0x84, 7, kShared).end()};
    for (std::uint32_t n = 0; n < 108; ++n) {
      Bytecode code;
      if (n == 1) {
        // Exactly the 16 bytes of its body: accepted.
        code.blend(201, 0, 4).jump(kShared).end();
      } else if (n % 2 == 0) {
        code.blend(200 + n, 0, 4).end();
      } else {
        code.jump(kShared);
      }
      programs[kGaitPrograms + 16 * n] = {fmt::format("gait_{}", n), code};
    }
  }

  Bytes build() const {
    ElfBuilder b;
    kovo_test_gait::add_gait(b);
    b.zero_segment(kIdleBase, kIdleEnd - kIdleBase);
    b.put_bytes(kIdleBase, assemble_idle(idle));
    b.zero_segment(0x457000, 0x1000);
    b.zero_segment(kGaitPrograms, 0x1000);
    b.zero_segment(0x3E7000, 0x6000);  // registry, callback table, names
    b.zero_segment(0x490000, 0x5000);  // room for long programs
    std::vector<std::pair<std::uint32_t, std::string>> registry;
    for (const auto& [address, program] : programs) {
      b.put_bytes(address, program.second);
      if (!unregistered.contains(address)) registry.emplace_back(address, program.first);
    }
    registry.emplace_back(kSharedEnd, "shared_end");
    registry.emplace_back(kGaitEnd, "gait_end");
    registry.insert(registry.end(), extra_registry.begin(), extra_registry.end());
    // Names fill the mapped region up to 0x3ED000, 16,384 bytes for 632 names, so names averaging
    // more than about 17 bytes would run out of room.
    std::uint32_t name_at = 0x3E9000;
    for (std::uint32_t m = 0; m < 632; ++m) {
      // Unused entries repeat the first: the first entry of an address keeps its name.
      const auto& [address, name] = registry[m < registry.size() ? m : 0];
      b.put_u32(0x3E7240 + 8 * m, address).put_u32(0x3E7244 + 8 * m, name_at);
      // The repeats point at the first address under another name; taking the last entry instead
      // of the first would rename that body "repeat".
      b.put_cstr(name_at, m < registry.size() ? name : "repeat");
      name_at += static_cast<std::uint32_t>(name.size() + 8);
    }
    // A callback's table word is at 0x3E86D0 + 4 * marker: marker 5 reads 0x3E86E4. The highest
    // marker whose address fits in 32 bits is 0x3FF05E4B, giving 0xFFFFFFFC, and one more
    // overflows; two failure cases sit on either side.
    b.put_u32(0x3E86D0 + 4 * 5, 0xCAFE0005).put_u32(0x3E86D0 + 4 * 7, 0xCAFE0007);
    tweak(b);
    return b.build();
  }

  Result<ordinary::OrdinaryPrograms> read() const {
    return ordinary::OrdinaryPrograms::from_executable(build());
  }
};

// ---------------------------------------------------------------------------------------------
// Reading the programs
// ---------------------------------------------------------------------------------------------

TEST(OrdinaryPrograms, ReadsTheIdleRecordsAndWalksEveryReachableProgram) {
  const Fixture f;
  auto p = f.read();
  ASSERT_TRUE(p) << error_of(p);

  const float rates[] = {1.5F, 0.75F, 2.0F, 1.5F, 1.5F};
  const std::uint32_t stores[][2] = {{0x178CB0, 0x178CCC},
                                     {0x178CF4, 0x178D1C},
                                     {0x178D3C, 0x178D70},
                                     {0x178D90, 0x178DBC},
                                     {0x178DDC, 0x178DFC}};
  for (std::uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(p->idle[k], (ordinary::IdleRecord{0x4C1228 + 8 * k, stores[k][0], stores[k][1],
                                                static_cast<std::uint16_t>(1100 + k), rates[k]}));
  }

  // Two fixed programs and 108 gait programs. Entries keep that order, while bodies are sorted by
  // address, so the second fixed program is entry 1 but body 0.
  ASSERT_EQ(p->entries.size(), 110u);
  EXPECT_EQ(p->entries[0], (ordinary::Entry{ordinary::Source::FirstFixed, 0, kFirstFixed}));
  EXPECT_EQ(p->entries[1], (ordinary::Entry{ordinary::Source::SecondFixed, 0, kSecondFixed}));
  EXPECT_EQ(p->entries[109], (ordinary::Entry{ordinary::Source::Gait, 107, kGaitPrograms + 16 * 107}));

  // Rows: both rows of every gait record, the idle rows and the literal clips (not the kept one).
  std::set<std::uint16_t> rows = {1000, 1143, 201};
  // The set merges rows that several records share and sorts them, which is the form expected of
  // p->rows: n = 104 gives row 1040, and so does 1143 - 103.
  for (std::uint16_t n = 0; n < 108; ++n) {
    rows.insert(static_cast<std::uint16_t>(10 * n));
    rows.insert(static_cast<std::uint16_t>(1143 - n));
    if (n % 2 == 0) rows.insert(static_cast<std::uint16_t>(200 + n));
  }
  for (std::uint16_t k = 0; k < 5; ++k) rows.insert(static_cast<std::uint16_t>(1100 + k));
  EXPECT_EQ(p->rows, std::vector<std::uint16_t>(rows.begin(), rows.end()));

  // Bodies: the fixed two, the loop and all 108 gait programs, by start.
  ASSERT_EQ(p->bodies.size(), 111u);
  EXPECT_EQ(p->bodies[0].name, "walk_fixed_b");
  EXPECT_EQ(p->bodies[0].start, kSecondFixed);
  // A body reaches to the next registered address, not to its last instruction: 24 bytes here for
  // a program of 15.
  EXPECT_EQ(p->bodies[0].end, kFirstFixed);
  EXPECT_EQ(p->bodies[0].bytes.size(), kFirstFixed - kSecondFixed);
  EXPECT_EQ(p->bodies[2].name, "idle_loop");
  EXPECT_EQ(p->bodies[2].end, kSharedEnd);
  EXPECT_EQ(p->bodies[3].name, "gait_0");
  EXPECT_EQ(p->bodies[110].end, kGaitEnd);
  const Bytes gait_1 = f.programs.at(kGaitPrograms + 16).second;
  EXPECT_EQ(p->bodies[4].bytes, gait_1);

  // Instructions in address order; the callbacks carry their words and table entries.
  ASSERT_FALSE(p->instructions.empty());
  EXPECT_TRUE(std::is_sorted(p->instructions.begin(), p->instructions.end(),
                             [](const auto& a, const auto& b) { return a.address < b.address; }));
  const auto at = [&](std::uint32_t address) {
    return *std::find_if(p->instructions.begin(), p->instructions.end(),
                         [&](const auto& i) { return i.address == address; });
  };
  const auto marker = at(kFirstFixed);
  EXPECT_EQ(marker.opcode, 0x83);
  EXPECT_EQ(marker.next, kFirstFixed + 17);
  EXPECT_EQ(marker.callback, (ordinary::Callback{5, {1, 2, 3}, 0xCAFE0005}));
  // Ten bytes of blend and one step put the branch at + 11. Opcode 0x84 carries a marker as well
  // as a target, so it gets a table word like a marker instruction.
  const auto loop = at(kShared + 11);
  EXPECT_EQ(loop.opcode, 0x84);
  EXPECT_EQ(loop.targets, std::vector<std::uint32_t>{kShared});
  EXPECT_EQ(loop.callback->table_word, 0xCAFE0007u);
  EXPECT_FALSE(at(kSecondFixed).callback);
  // Gait 1's jump ends exactly at its body's end; its end byte is never reached.
  EXPECT_EQ(at(kGaitPrograms + 16 + 10).next, kGaitPrograms + 16 + 15);
  EXPECT_EQ(std::count_if(p->instructions.begin(), p->instructions.end(),
                          [](const auto& i) { return i.address == kGaitPrograms + 16 + 15; }),
            0);
  // 2 and 4 in the fixed programs, 4 in the loop, 2 in each even gait program, 2 in gait 1 and
  // one jump in each other odd one.
  EXPECT_EQ(p->instructions.size(), 2u + 4u + 4u + 54u * 2u + 2u + 53u);
}

TEST(OrdinaryPrograms, ReadsFloatLiteralsAndPinnedWords) {
  Fixture f;
  // 0x7F800000 is infinity and 0x80000000 negative zero; with plain zero they are refused, while
  // the largest finite value a lui alone can make, 0x7F7F0000, passes.
  f.idle[0x178A64] = "lui $s0, 0x7F80";
  EXPECT_EQ(error_of(f.read()), "ordinary idle rate literal is invalid");
  f.idle[0x178A64] = "lui $s0, 0x8000";
  EXPECT_EQ(error_of(f.read()), "ordinary idle rate literal is invalid");
  f.idle[0x178A64] = "lui $s0, 0";
  EXPECT_EQ(error_of(f.read()), "ordinary idle rate literal is invalid");
  f.idle[0x178A64] = "lui $s0, 0x7F7F";
  auto largest = f.read();
  ASSERT_TRUE(largest) << error_of(largest);
  EXPECT_EQ(largest->idle[0].rate, std::bit_cast<float>(0x7F7F0000u));

  Fixture other;
  const Bytes exe_bytes = other.build();
  auto exe = scripts::Executable::make(exe_bytes);
  ASSERT_TRUE(exe);
  // Takes the address of the lui and also checks the mtc1 in the word after it, here at 0x178BA0.
  // 0x42700000 is 60.0.
  EXPECT_EQ(ordinary::float_literal(*exe, 0x178B9C, 22).value(), 60.0F);
  // The move takes another register to f22, or moves to another float register.
  EXPECT_EQ(error_of(ordinary::float_literal(*exe, 0x178B9C, 21)),
            "ordinary idle initializer differs at 0x178ba0");
  EXPECT_EQ(error_of(ordinary::float_literal(*exe, 0x178BA0, 22)),
            "ordinary idle float producer is not a literal LUI");
  EXPECT_EQ(error_of(ordinary::float_literal(*exe, 0x100, 22)), "unmapped executable address 0x100+4");
  // 0xAFA50914 is sw $a1, 0x914($sp): the low half is the offset, so the word refused below
  // differs in the offset alone.
  EXPECT_TRUE(ordinary::expect(*exe, 0x178BD0, 0xAFA50914));
  EXPECT_EQ(error_of(ordinary::expect(*exe, 0x178BD0, 0xAFA50918)),
            "ordinary idle initializer differs at 0x178bd0");
}

// One edit to a valid fixture and the full message it must lead to. As the text must match
// exactly, an edit that trips an earlier check fails the case.
struct BadPrograms {
  const char* name;
  std::function<void(Fixture&)> change;
  std::string message;
};

class OrdinaryFailures : public ::testing::TestWithParam<BadPrograms> {};

TEST_P(OrdinaryFailures, EndsWithItsMessage) {
  Fixture f;
  GetParam().change(f);
  EXPECT_EQ(error_of(f.read()), GetParam().message);
}

// Many values sit just past a rule: 0x4274 makes 61.0 instead of 60.0, row 1144 is one past the
// last, 0x457000 lies below the lowest registered address 0x4574E2, and a 17-byte marker does not
// fit in a 16-byte body. Replaced instructions must still assemble, as the reader is what should
// refuse them.
INSTANTIATE_TEST_SUITE_P(
    Programs, OrdinaryFailures,
    ::testing::Values(
        BadPrograms{"GaitFailurePassesThrough",
                    [](Fixture& f) { f.tweak = [](ElfBuilder& b) { b.put_u32(0x191414, 0); }; },
                    "ordinary gait record constructor differs"},
        BadPrograms{"TimeBaseOf61", [](Fixture& f) { f.idle[0x178B9C] = "lui $s1, 0x4274"; },
                    "ordinary idle requires the recovered 60 Hz time base"},
        BadPrograms{"TimeBaseFromAnotherRegister", [](Fixture& f) { f.idle[0x178BA0] = "mtc1 $s0, $f22"; },
                    "ordinary idle initializer differs at 0x178ba0"},
        BadPrograms{"SharedRateNotALiteral", [](Fixture& f) { f.idle[0x178A64] = "ori $s0, $zero, 0x3FC0"; },
                    "ordinary idle float producer is not a literal LUI"},
        BadPrograms{"TableBaseProducer", [](Fixture& f) { f.idle[0x178CBC] = "lui $v1, 0x004C"; },
                    "ordinary idle table base producer differs"},
        BadPrograms{"TableBaseOffset", [](Fixture& f) { f.idle[0x178CD0] = "addiu $t1, $v1, 0x1228"; },
                    "ordinary idle table base offset differs"},
        BadPrograms{"TableBaseCopyDiffers", [](Fixture& f) { f.idle[0x178BC8] = "addiu $a1, $a1, 0x1230"; },
                    "ordinary idle initializer differs at 0x178bc8"},
        BadPrograms{"PointerStepOfSixteen", [](Fixture& f) { f.idle[0x178D94] = "addiu $a0, $a0, 16"; },
                    "ordinary idle initializer differs at 0x178d94"},
        BadPrograms{"LastPointerLoadDiffers", [](Fixture& f) { f.idle[0x178DF0] = "lw $a1, 0x918($sp)"; },
                    "ordinary idle initializer differs at 0x178df0"},
        BadPrograms{"RowFromARegister", [](Fixture& f) { f.idle[0x178D38] = "addiu $t2, $s0, 1102"; },
                    "ordinary idle row producer differs"},
        BadPrograms{"RowPastTheRecords", [](Fixture& f) { f.idle[0x178DD8] = "addiu $t4, $zero, 1144"; },
                    "ordinary idle row is out of range"},
        BadPrograms{"RowStoredFromAnotherRegister", [](Fixture& f) { f.idle[0x178CB0] = "sw $t1, 0($sp)"; },
                    "ordinary idle initializer differs at 0x178cb0"},
        BadPrograms{"DivisionByAnotherRegister",
                    [](Fixture& f) { f.idle[0x178DB0] = "div.s $f0, $f0, $f21"; },
                    "ordinary idle initializer differs at 0x178db0"},
        BadPrograms{"StoreThroughAnotherPointer", [](Fixture& f) { f.idle[0x178E10] = "sdr $6, 0($4)"; },
                    "ordinary idle initializer differs at 0x178e10"},
        BadPrograms{"OwnRateInfinite", [](Fixture& f) { f.idle[0x178D54] = "lui $s3, 0x7F80"; },
                    "ordinary idle rate literal is invalid"},
        BadPrograms{"RootNotRegistered", [](Fixture& f) { f.unregistered.insert(kGaitPrograms + 16 * 5); },
                    "ordinary root is absent from the source registry"},
        BadPrograms{"BranchBelowTheRegistry",
                    [](Fixture& f) { f.programs[kGaitPrograms + 16 * 3].second = Bytecode().jump(0x457000); },
                    "ordinary branch precedes the source registry"},
        BadPrograms{"BranchPastTheLastBody",
                    [](Fixture& f) { f.programs[kGaitPrograms + 16 * 3].second = Bytecode().jump(0x480000); },
                    "ordinary body has no next registry boundary"},
        BadPrograms{"OperandAcrossABody",
                    [](Fixture& f) { f.programs[kGaitPrograms + 16 * 3].second = Bytecode().marker(1); },
                    "ordinary operand crosses a source body boundary"},
        BadPrograms{"BranchIntoAnEarlierOperand",
                    [](Fixture& f) {
                      // The blend's frame bytes read as steps; the jump lands on one of them.
                      f.programs[kSecondFixed].second =
                          Bytecode().blend(1000, 0x01010101, 4).jump(kSecondFixed + 3);
                    },
                    "ordinary branch overlaps an instruction operand"},
        BadPrograms{"BranchIntoALaterDecodedOperand",
                    [](Fixture& f) {
                      // A jump to 0x4574F5, where a blend's last frame byte and its clip word
                      // read as a jump back to the blend at 0x4574F0: the blend is decoded second.
                      Bytes code = Bytecode().jump(0x4574F5);
                      // The jump takes 5 bytes; 9 end opcodes fill up to the blend at offset 14.
                      code.resize(0x4574F0 - kSecondFixed, 0x81);
                      // The byte 0x82 at offset 5 is the top byte of the frame word, and the clip
                      // word that follows reads as the target 0x4574F0. The jump at 0x4574F5 is
                      // decoded first, then the blend whose bytes cover it.
                      const Bytes blend = {0x8E, 0x04, 0x00, 0x00, 0x00, 0x82, 0xF0, 0x74, 0x45, 0x00};
                      code.insert(code.end(), blend.begin(), blend.end());
                      f.programs[kSecondFixed].second = code;
                    },
                    "ordinary branch overlaps an instruction operand"},
        BadPrograms{"CallbackMarkerPastTheTable",
                    [](Fixture& f) { f.programs[kFirstFixed].second = Bytecode().marker(0x3FF05E4C).end(); },
                    "ordinary callback table address overflow"},
        BadPrograms{"CallbackMarkerAtTheLimit",
                    [](Fixture& f) { f.programs[kFirstFixed].second = Bytecode().marker(0x3FF05E4B).end(); },
                    "idle programs: unmapped executable address 0xfffffffc+4"},
        BadPrograms{"ClipRowPastTheRecords",
                    [](Fixture& f) {
                      f.programs[kGaitPrograms + 16 * 4].second = Bytecode().blend(1144, 0, 4).end();
                    },
                    "ordinary literal animation row is out of range"},
        BadPrograms{
            "IllegalOpcode",
            [](Fixture& f) { f.programs[kGaitPrograms + 16 * 6].second = Bytecode().step(1).byte(0xAF); },
            "illegal animation opcode 0xaf at 0x470061"},
        BadPrograms{"MoreThan16384Instructions",
                    [](Fixture& f) {
                      f.programs[kGaitPrograms + 16 * 7].second = Bytecode().jump(0x490000);
                      // One more than the limit of 16384 by themselves, whatever the rest of the
                      // fixture adds.
                      Bytes steps(16385, 0x01);
                      steps.push_back(0x81);
                      f.programs[0x490000] = {"long_walk", steps};
                      // 0x4100 is 16640 bytes, enough for the 16386 written, so the body has an
                      // end and the instruction count is what stops the walk.
                      f.extra_registry.emplace_back(0x494100, "long_end");
                    },
                    "ordinary static instruction limit"}),
    [](const ::testing::TestParamInfo<BadPrograms>& info) { return std::string(info.param.name); });

TEST(OrdinaryPrograms, AcceptsTheLongestWalk) {
  // 16384 instructions in all, with the 220 or so of the fixture: a shorter long walk passes.
  Fixture f;
  f.programs[kGaitPrograms + 16 * 7].second = Bytecode().jump(0x490000);
  // 16001 instructions with the end opcode, and 173 in the rest of the fixture: 16174, under the
  // limit.
  Bytes steps(16000, 0x01);
  steps.push_back(0x81);
  f.programs[0x490000] = {"long_walk", steps};
  f.extra_registry.emplace_back(0x494100, "long_end");
  auto p = f.read();
  ASSERT_TRUE(p) << error_of(p);
  EXPECT_EQ(p->bodies.back().name, "long_walk");
  EXPECT_EQ(p->bodies.back().end, 0x494100u);
}

// The environment belongs to the whole process, so the variable is removed again near the end.
// After it is first set the checks are EXPECT and not ASSERT, since an early return would leave it
// in place for later tests.
TEST(OrdinaryPrograms, DiscReadTakesTheSupportedDigestFromTheSetting) {
  const Bytes exe = Fixture().build();
  kovo_testkit::IsoBuilder disc;
  disc.add_file("/SKPX_408.73", exe);
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(disc.build().bytes));
  ASSERT_TRUE(iso) << iso.error().message();

  ::setenv("KOVO_EXE_SHA256", gait::digest_hex(gait::sha256(exe)).c_str(), 1);
  EXPECT_TRUE(ordinary::OrdinaryPrograms::read(*iso));
  ::setenv("KOVO_EXE_SHA256", std::string(64, '0').c_str(), 1);
  EXPECT_EQ(error_of(ordinary::OrdinaryPrograms::read(*iso)),
            "ordinary gait data requires the recovered US SKPX_408.73 executable");
  // A digest given by the caller is the one checked.
  EXPECT_TRUE(ordinary::OrdinaryPrograms::read(*iso, std::nullopt));
  ::setenv("KOVO_EXE_SHA256", "0x12", 1);
  // A setting that is not a digest is an error of its own, not treated as if it were missing.
  EXPECT_EQ(error_of(ordinary::OrdinaryPrograms::read(*iso)),
            "KOVO_EXE_SHA256 must be 64 hexadecimal digits");
  ::unsetenv("KOVO_EXE_SHA256");
  EXPECT_TRUE(ordinary::OrdinaryPrograms::read(*iso));
}

// ---------------------------------------------------------------------------------------------
// Bounded work on crafted executables
// ---------------------------------------------------------------------------------------------

// Every gait program jumps into one of 96 segments that map one body at addresses of their own,
// each registered as a body of its own.
void jump_into_aliases(Fixture& f, const Bytes& body) {
  // 108 programs over 96 aliases: programs 96 to 107 return to the first twelve, so each alias is
  // reached.
  constexpr std::uint32_t kRegion = 0x700000, kAliases = 0x800000, kCount = 96;
  const auto size = static_cast<std::uint32_t>(body.size());
  for (std::uint32_t n = 0; n < 108; ++n) {
    f.programs[kGaitPrograms + 16 * n].second = Bytecode().jump(kAliases + size * (n % kCount));
  }
  for (std::uint32_t k = 0; k <= kCount; ++k)
    f.extra_registry.emplace_back(kAliases + size * k, fmt::format("alias{}", k));
  // Captured by value, since the function runs later in build, when size is gone and the caller's
  // body may be too; copying through the reference copies the bytes.
  f.tweak = [=](ElfBuilder& b) {
    b.zero_segment(kRegion, size).put_bytes(kRegion, body);
    for (std::uint32_t k = 0; k < kCount; ++k) b.alias(kAliases + size * k, kRegion, size);
  };
}

// A body of 1 MiB that ends at once: each alias copied whole.
Bytes aliases_of_one_long_body() {
  Fixture f;
  // The region starts at 0x700000 and the aliases at 0x800000, so 1 MiB is the longest body that
  // fits between. Copied for 96 aliases it would come to 96 MiB.
  Bytes body(1 << 20, 0);
  body[0] = 0x81;
  jump_into_aliases(f, body);
  return f.build();
}

// A body of 32 animation tests of 128 indices each (517 bytes apiece), then the end.
Bytes aliases_of_long_instructions() {
  Fixture f;
  Bytecode code;
  for (int i = 0; i < 32; ++i) {
    code.byte(0x98);
    // Index 0 is a valid row, so the list goes on until the first word past the rows. 1 + 128 * 4
    // + 4 gives the 517 bytes.
    for (int k = 0; k < 128; ++k) code.word(0);
    code.word(kSecondFixed);  // past the animation rows: the test's target
  }
  // 33 instructions per alias are 3168 for all 96, far below 16384, so the instruction limit is
  // not what stops this input; the limit on the amount decoded has to.
  jump_into_aliases(f, code.end());
  return f.build();
}

struct CraftedExecutable {
  const char* name;
  Bytes (*make)();
  const char* message;
};

class OrdinaryCrafted : public ::testing::TestWithParam<CraftedExecutable> {};

TEST_P(OrdinaryCrafted, IsRefusedWithinTheBudget) {
  const Bytes in = GetParam().make();
  kovo_testkit::Meter meter(std::size_t{256} << 20);
  const auto p = ordinary::OrdinaryPrograms::from_executable(in);
  EXPECT_LE(meter.peak(), kovo_testkit::budget(in.size(), 16, std::size_t{8} << 20));
  EXPECT_EQ(meter.refused(), 0u);
  EXPECT_LT(meter.elapsed(), kovo_testkit::kHangGuardSeconds);
  EXPECT_EQ(error_of(p).rfind(GetParam().message, 0), 0u) << error_of(p);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, OrdinaryCrafted,
    ::testing::Values(CraftedExecutable{"GaitProgramsJumpIntoAliasesOfOneLongBody", aliases_of_one_long_body,
                                        "ordinary bodies hold more bytes than the executable"},
                      CraftedExecutable{"GaitProgramsJumpIntoAliasesOfLongInstructions",
                                        aliases_of_long_instructions, "ordinary programs decode more than "}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes the seed of the ordinary fuzz target (the fixture with the long walk) into the source
// tree; run by hand after changing the fixture:
//   KOVO_SOURCE_DIR=$PWD build/release/kovo_assets/kovo_assets_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*WriteOrdinaryFuzzSeeds'
TEST(OrdinaryFuzzSeeds, DISABLED_WriteOrdinaryFuzzSeeds) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const auto dir = std::filesystem::path(root) / "kovo_assets" / "fuzz" / "corpus" / "ordinary";
  std::filesystem::create_directories(dir);
  Fixture f;
  // The same long walk as in AcceptsTheLongestWalk, so the seed holds the fixture's usual programs
  // plus a body that comes near the instruction limit.
  f.programs[kGaitPrograms + 16 * 7].second = Bytecode().jump(0x490000);
  Bytes steps(16000, 0x01);
  steps.push_back(0x81);
  f.programs[0x490000] = {"long_walk", steps};
  f.extra_registry.emplace_back(0x494100, "long_end");
  const Bytes exe = f.build();
  // Checked before the write, so a fixture that no longer decodes does not replace the seed on
  // disk.
  ASSERT_TRUE(ordinary::OrdinaryPrograms::from_executable(exe));
  std::ofstream(dir / "programs.elf", std::ios::binary)
      .write(reinterpret_cast<const char*>(exe.data()), static_cast<std::streamsize>(exe.size()));
}

}  // namespace
}  // namespace ordinary_test
