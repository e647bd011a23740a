/*
 * Checks how MoveScripts decodes a console executable, using images that a builder assembles in
 * memory. Tests place bytecode scripts, registry names and table records in the builder, then
 * decode the built image and compare the records or the error text. A second group feeds
 * executables whose small size hides a large amount of decoding, and measures memory and time
 * while they are refused. The last tests ask the decoded tables which script a given move plays,
 * one of them on tables filled by hand.
 */
#include "kovo_assets/anim_scripts/move_scripts.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/disc/iso_writer.hpp"
#include "testkit/executable/scripts_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace move_scripts_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::Bytecode;
using kovo_testkit::ScriptsExeBuilder;
using Bytes = std::vector<std::uint8_t>;

template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// The built image is a temporary that is gone once this returns, so nothing the tests inspect
// afterwards may point into it.
Result<scripts::MoveScripts> read(const ScriptsExeBuilder& b) {
  return scripts::MoveScripts::from_executable(b.build());
}

// ---------------------------------------------------------------------------------------------
// Exploring one script
// ---------------------------------------------------------------------------------------------

TEST(MoveScriptsRead, ExploresAScriptsBodyIntoBlendsAnimationsMarkersAndExits) {
  ScriptsExeBuilder b;
  b.animation(7, "lay_start").animation(8, "lay_left").animation(9, "lay_end", true);
  // The code holds absolute addresses, so the start is asked for before the script is placed; the
  // ASSERT_EQ on b.script confirms that the script landed there.
  const std::uint32_t s = b.next_script_address();
  // 0: blend to 7 (left hand 8); then a marker, a test that may branch to the next script, a
  // second marker 3, a loop back to the first marker, and a branch back into the body.
  Bytecode code;
  code.blend(7, 2, 4, {{0xF8, 8}});  // s+0, 19 bytes
  const std::uint32_t first_marker = s + static_cast<std::uint32_t>(code.size());
  code.marker(3, {0x3F800000, 0x40000000, 0xC0400000});  // s+19: 1.0, 2.0, -3.0
  code.bytes({0x99}).word(7).word(0);                    // animation test, target patched below
  // The target is the last word written, so it starts four bytes before the current end. Its
  // value, the address just past the body, is unknown until the body is complete.
  const std::size_t test_target = code.size() - 4;
  code.marker(5, {4, 5, 6});
  code.marker(3, {7, 8, 9});           // a repeated id keeps the first vector
  code.blend(9, 0, 0).blend(7, 0, 0);  // lay_start again: listed once
  code.bytes({0x87}).word(0).word(0).word(0).word(0).word(first_marker).word(0x470000);
  code.end();  // not reached: after a two-way branch
  Bytes bytes = code;
  const std::uint32_t after = s + static_cast<std::uint32_t>(bytes.size());
  // Words are little-endian: the loop stores the low byte first, so a target of 0x00451234 would
  // be written as 34 12 45 00.
  for (int i = 0; i < 4; ++i) bytes[test_target + i] = static_cast<std::uint8_t>(after >> (8 * i));
  ASSERT_EQ(b.script("lay_spin", bytes), s);
  b.script("lay_next", Bytecode().end());
  b.layup(4, s);

  auto m = read(b);
  ASSERT_TRUE(m) << m.error().message();
  ASSERT_EQ(m->layups.size(), 27u);
  const scripts::MoveScript& lay = m->layups[4];
  EXPECT_EQ(lay.name, "lay_spin");
  EXPECT_EQ(lay.address, s);
  EXPECT_EQ(lay.animations, (std::vector<std::string>{"lay_start", "lay_left", "lay_end"}));
  ASSERT_EQ(lay.blends.size(), 3u);
  EXPECT_EQ(lay.blends[0].modifiers, (std::vector<std::uint8_t>{0xF8}));
  EXPECT_EQ(lay.blends[0].clips[1].name, "lay_left");
  EXPECT_TRUE(lay.blends[1].clips[0].linked);
  // Ids and vectors are parallel lists: id 3 is at index 0 with 1.0, 2.0, -3.0 although the later
  // marker 3 carries 7, 8, 9.
  EXPECT_EQ(lay.marker_ids, (std::vector<std::uint32_t>{3, 5}));
  ASSERT_EQ(lay.marker_vectors.size(), 2u);
  EXPECT_EQ(lay.marker_vectors[0], (std::array<float, 3>{1.0f, 2.0f, -3.0f}));
  // The next script's start and a far target, ascending; the branch back is not an exit.
  EXPECT_EQ(lay.exits, (std::vector<std::uint32_t>{0x470000, after}));
  EXPECT_FALSE(lay.condition);
  EXPECT_EQ(lay.parameter, 0u);
  // Rows that the test did not set play the builder's idle script, so the whole table of 27 still
  // decodes.
  EXPECT_EQ(m->layups[0].name, "idle");
  ASSERT_EQ(m->fallbacks.size(), 5u);
  EXPECT_EQ(m->fallbacks[4].address, 0x447BBEu);
}

TEST(MoveScriptsRead, FirstRegistryEntryOfAnAddressNamesIt) {
  ScriptsExeBuilder b;
  const std::uint32_t s = b.script("first_name", Bytecode().end());
  b.registry_entry(s, "second_name").layup(0, s);
  auto m = read(b);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->layups[0].name, "first_name");
}

// Reaching the next boundary by falling through ends the script without an exit, unlike the branch
// to the next script's start in the first test, which is listed.
TEST(MoveScriptsRead, ScriptFallingThroughExactlyToItsEndIsComplete) {
  ScriptsExeBuilder b;
  const std::uint32_t s = b.script("steps", Bytecode().step(2).step(3));  // no end instruction
  b.layup(0, s);
  auto m = read(b);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_TRUE(m->layups[0].exits.empty());
}

// Of the four records for slot 3 the exact repeat goes and three remain, in table order.
TEST(MoveScriptsRead, KeepsDunkRecordsPerSlotWithoutRepeats) {
  ScriptsExeBuilder b;
  const std::uint32_t a = b.script("dunk_a", Bytecode().end());
  const std::uint32_t c = b.script("dunk_c", Bytecode().end());
  b.dunk({.script = a, .slot = 3})
      .dunk({.script = a, .slot = 3})                  // the same again: dropped
      .dunk({.script = a, .parameter = 9, .slot = 3})  // another parameter: kept
      .dunk({.script = c, .condition = 0xABCD1234, .slot = 3})
      .dunk({.script = 0xDEAD, .skip = 1, .slot = 77})  // skipped: neither slot nor script read
      .dunk({.script = c, .slot = 59});
  auto m = read(b);
  ASSERT_TRUE(m) << m.error().message();
  ASSERT_EQ(m->dunks.size(), 60u);
  ASSERT_EQ(m->dunks[3].size(), 3u);
  EXPECT_EQ(m->dunks[3][0].parameter, 0u);
  EXPECT_EQ(m->dunks[3][1].parameter, 9u);
  // The low 16 bits of the condition word are kept: 0xABCD1234 becomes 0x1234.
  EXPECT_EQ(m->dunks[3][2].condition, 0x1234);
  EXPECT_EQ(m->dunks[59].size(), 1u);
  EXPECT_TRUE(m->dunks[0].empty());
}

TEST(MoveScriptsRead, ReadsTricksAndTablesInPlace) {
  ScriptsExeBuilder b;
  const std::uint32_t t = b.script("spin", Bytecode().end());
  // A condition word of 0xFFFFFFFF means none, while 0x10002 keeps its low half and reads as 2.
  // Rows 74 and 0 are the two ends of the trick table.
  b.trick(74, {.script = t, .condition = 0xFFFFFFFF, .parameter = 4})
      .trick(0, {.script = t, .condition = 0x10002})
      .slot(0, 5, 26)
      .slot(1, 10, 59)
      .slot(2, 0, 74)
      .dunk_flag(59, 0x800)
      .chosen(92, 65535)
      .special(1, 10, 0xFFFF)
      .special(2, 3, 92);
  auto m = read(b);
  ASSERT_TRUE(m) << m.error().message();
  ASSERT_EQ(m->tricks.size(), 75u);
  EXPECT_EQ(m->tricks[74].name, "spin");
  EXPECT_EQ(m->tricks[74].parameter, 4u);
  EXPECT_FALSE(m->tricks[74].condition);
  EXPECT_EQ(m->tricks[0].condition, 2);
  EXPECT_EQ(m->slots[0].size(), 6u);
  EXPECT_EQ(m->slots[0][5], 26);
  EXPECT_EQ(m->slots[1][10], 59);
  EXPECT_EQ(m->slots[2][0], 74);
  EXPECT_EQ(m->dunk_flags.size(), 60u);
  EXPECT_EQ(m->dunk_flags[59], 0x800u);
  EXPECT_EQ(m->chosen.size(), 93u);
  EXPECT_EQ(m->chosen[92], 65535);
  EXPECT_EQ(m->special_slots[1][10], 0xFFFF);
  EXPECT_EQ(m->special_slots[2][3], 92);
}

TEST(MoveScriptsRead, ReadsTheExecutableFromTheDiscImage) {
  ScriptsExeBuilder b;
  b.layup(2, b.script("from_disc", Bytecode().end()));
  const Bytes exe = b.build();
  kovo_testkit::IsoBuilder disc;
  disc.add_file("/SKPX_408.73", exe);
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(disc.build().bytes));
  ASSERT_TRUE(iso) << iso.error().message();
  auto m = scripts::MoveScripts::read(*iso);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(*m, *scripts::MoveScripts::from_executable(exe));
  EXPECT_EQ(m->layups[2].name, "from_disc");

  kovo_testkit::IsoBuilder empty;
  // A valid disc without the executable: opening succeeds and the later read reports NotFound,
  // which a caller can tell from the Format errors of a damaged executable.
  empty.add_file("/OTHER.BIN", Bytes{1});
  auto no_exe = iso::Iso::open(iso::ImageReader::from_bytes(empty.build().bytes));
  ASSERT_TRUE(no_exe);
  auto missing = scripts::MoveScripts::read(*no_exe);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), error::Error::Kind::NotFound);
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------

struct BadTables {
  const char* name;
  ScriptsExeBuilder exe;
  // Compared in full, so a case that trips an earlier check than intended fails.
  std::string message;
};

// Every case starts from a fresh builder in its own scope and adds one fault, so the expected
// message can be traced to that fault.
std::vector<BadTables> bad_tables() {
  std::vector<BadTables> cases;
  {
    ScriptsExeBuilder b;
    // Slots run from 0 to 59, so 60 is the first bad one; the idle script is valid and leaves the
    // slot as the fault.
    b.dunk({.script = b.idle(), .slot = 60});
    cases.push_back({"DunkSlotSixty", b, "dunk script id out of range"});
  }
  {
    ScriptsExeBuilder b;
    b.slot(1, 4, 65536);
    cases.push_back({"SlotRowPastU16", b, "move script id exceeds u16"});
  }
  {
    ScriptsExeBuilder b;
    b.chosen(0, 0x10000);
    cases.push_back({"ChosenRowPastU16", b, "move script id exceeds u16"});
  }
  {
    ScriptsExeBuilder b;
    b.layup(3, 0x480123);
    cases.push_back({"ScriptMissingFromRegistry", b, "script 0x480123 absent from registry"});
  }
  {
    ScriptsExeBuilder b;
    // A body ends at the next higher registered address. This one is registered, but nothing lies
    // above it, so its end cannot be found.
    b.registry_entry(0x4FFFFF, "last").layup(3, 0x4FFFFF);
    cases.push_back({"ScriptWithoutNextBoundary", b, "script has no next registry boundary"});
  }
  {
    // The jump's target word runs on into the next script's bytes.
    ScriptsExeBuilder b;
    // The step takes one byte at s and the jump opcode sits at s + 1 with one of its four target
    // bytes before the body ends; the message gives the opcode's address.
    const std::uint32_t s = b.script("cut", Bytecode().step(1).bytes({0x82, 0x00}));
    b.script("after", Bytecode().end());
    b.trick(9, {.script = s});
    cases.push_back({"OperandRunsPastItsBody", b,
                     fmt::format("script cut: operand crosses body boundary at {:#x}", s + 1)});
  }
  {
    ScriptsExeBuilder b;
    Bytes runaway(4100, 0x00);  // 4100 one-byte instructions
    runaway.push_back(0x81);
    b.layup(0, b.script("runaway", runaway));
    cases.push_back({"MoreThan4096Instructions", b, "script inspection instruction limit"});
  }
  {
    ScriptsExeBuilder b;
    // The 0x00 is a one-byte instruction at the fallback's start, 0x447D0D, so the bad opcode is
    // reported one byte on.
    b.fallback(2, Bytecode().bytes({0x00, 0xB0}));
    cases.push_back({"IllegalOpcodeInAFallback", b, "illegal animation opcode 0xb0 at 0x447d0e"});
  }
  return cases;
}

TEST(MoveScriptsRead, RefusesBadTablesAndScriptsWithTheirMessage) {
  for (const BadTables& c : bad_tables()) {
    SCOPED_TRACE(c.name);
    auto m = read(c.exe);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().kind(), error::Error::Kind::Format);
    EXPECT_EQ(m.error().message(), c.message);
  }
}

TEST(MoveScriptsRead, RefusesAnUnreadableRegistryName) {
  ScriptsExeBuilder b;
  kovo_testkit::ElfBuilder elf = b.elf();
  // A registry entry is 8 bytes, the script address and then the name pointer, so 8 * 5 + 4 = 44
  // is the offset of entry 5's pointer. It is overwritten with an unmapped address after the
  // builder has laid out the tables.
  elf.put_u32(scripts::kRegistryAddress + 8 * 5 + 4, 0x900000);
  EXPECT_EQ(error_of(scripts::MoveScripts::from_executable(elf.build())),
            "move scripts: unmapped executable address 0x900000+1");
}

TEST(MoveScriptsRead, RecordsPlayingOneScriptEachGetTheirOwnCopy) {
  ScriptsExeBuilder b;
  b.animation(3, "shared_clip");
  const std::uint32_t s = b.script("shared", Bytecode().blend(3, 1, 2).end());
  b.layup(0, s)
      .layup(1, s)
      .trick(0, {.script = s, .condition = 7, .parameter = 1})
      .trick(1, {.script = s, .parameter = 2});
  b.dunk({.script = s, .parameter = 3, .slot = 4});
  auto m = read(b);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->layups[0], m->layups[1]);
  EXPECT_EQ(m->tricks[0].condition, 7);
  EXPECT_EQ(m->tricks[0].parameter, 1u);
  EXPECT_FALSE(m->tricks[1].condition);
  EXPECT_EQ(m->tricks[1].parameter, 2u);
  EXPECT_EQ(m->dunks[4].at(0).parameter, 3u);
  for (const scripts::MoveScript* played : {&m->layups[0], &m->tricks[0], &m->tricks[1], &m->dunks[4][0]}) {
    EXPECT_EQ(played->name, "shared");
    EXPECT_EQ(played->animations, (std::vector<std::string>{"shared_clip"}));
    ASSERT_EQ(played->blends.size(), 1u);
    EXPECT_EQ(played->blends[0].frame, 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Bounded work on crafted executables
// ---------------------------------------------------------------------------------------------

// 300 blends of six modifiers, every one of the 1144 animation records named by one string of
// 511 bytes (the longest the executable's strings may be): 1.2 MiB of names per script from 12
// KiB of code.
Bytes blends_of_long_names() {
  Bytecode code;
  for (std::uint32_t i = 0; i < 300; ++i) {
    // Seven clips per blend make 2100 names of 511 bytes, 1,073,100 bytes in the clips alone. The
    // highest row used is 299 + 6 = 305, well inside the 1144 records.
    code.blend(i, 0, 4,
               {{0xF2, i + 1}, {0xF8, i + 2}, {0xEC, i + 3}, {0xF5, i + 4}, {0xF4, i + 5}, {0xF3, i + 6}});
  }
  return code.end();
}

ScriptsExeBuilder long_names() {
  ScriptsExeBuilder b;
  for (std::uint32_t i = 0; i < scripts::kAnimationRecordCount; ++i) b.animation(i, std::string(511, 'a'));
  return b;
}

// Every layup, trick and dunk record plays script `of(record number)`.
template <typename Of>
void every_record_plays(ScriptsExeBuilder& b, Of of) {
  std::uint32_t n = 0;
  for (std::size_t row = 0; row < scripts::kLayupCount; ++row) b.layup(row, of(n++));
  for (std::size_t row = 0; row < scripts::kTrickCount; ++row) b.trick(row, {.script = of(n++)});
  for (std::uint32_t i = 0; i < scripts::kDunkRecordCount; ++i) {
    // The parameter differs from record to record, so none is dropped as a repeat and the dunk
    // table keeps its full weight; the modulo keeps the slot in range.
    b.dunk({.script = of(n++), .parameter = i, .slot = i % scripts::kDunkSlotCount});
  }
}

Bytes records_playing_one_script() {
  ScriptsExeBuilder b = long_names();
  const std::uint32_t s = b.script("long", blends_of_long_names());
  every_record_plays(b, [&](std::uint32_t) { return s; });
  return b.build();
}

// 120 segments mapping the bytes of one script at addresses of their own, each registered as a
// script of its own; the records play them in turn.
Bytes records_playing_aliases(ScriptsExeBuilder b, const Bytes& code) {
  // Aliases lie back to back, size bytes apart. The code passed in should hold no branch targets,
  // since an absolute address would mean the same place in every alias.
  constexpr std::uint32_t kAliases = 0x500000, kCount = 120;
  const std::uint32_t s = b.script("body", code);
  const auto size = static_cast<std::uint32_t>(code.size());
  // The bound is inclusive: the extra entry, alias120, is played by no record and serves as the
  // end boundary of alias119.
  for (std::uint32_t k = 0; k <= kCount; ++k)
    b.registry_entry(kAliases + size * k, fmt::format("alias{}", k));
  every_record_plays(b, [&](std::uint32_t n) { return kAliases + size * (n % kCount); });
  kovo_testkit::ElfBuilder elf = b.elf();
  // The segments share the bytes of the one body, so the file stays small while 120 aliases of
  // 4000 bytes present 480,000 bytes of code.
  for (std::uint32_t k = 0; k < kCount; ++k) elf.alias(kAliases + size * k, s, size);
  return elf.build();
}

struct CraftedExecutable {
  const char* name;
  Bytes (*make)();
  const char* message;
};

class MoveScriptsCrafted : public testing::TestWithParam<CraftedExecutable> {};

TEST_P(MoveScriptsCrafted, IsRefusedWithinTheBudget) {
  // Built before the meter exists, so the measured peak belongs to decoding and not to building
  // the input.
  const Bytes in = GetParam().make();
  kovo_testkit::Meter meter(std::size_t{256} << 20);
  const auto m = scripts::MoveScripts::from_executable(in);
  EXPECT_LE(meter.peak(), kovo_testkit::budget(in.size(), 16, std::size_t{8} << 20));
  EXPECT_EQ(meter.refused(), 0u);
  EXPECT_LT(meter.elapsed(), kovo_testkit::kHangGuardSeconds);
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // starts-with test. A success yields "(no error)" and fails it.
  EXPECT_EQ(error_of(m).rfind(GetParam().message, 0), 0u) << error_of(m);
}

// The first two shapes grow by the names copied, the third by instructions: 4000 one-byte steps
// stay under the 4096 allowed for one script, so it is the sum over the aliases that has to be
// refused.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MoveScriptsCrafted,
    testing::Values(
        CraftedExecutable{"EveryRecordPlaysOneScriptOfLongNames", records_playing_one_script,
                          "move scripts hold more than "},
        CraftedExecutable{"RecordsPlayAliasesOfOneScriptOfLongNames",
                          [] { return records_playing_aliases(long_names(), blends_of_long_names()); },
                          "move scripts hold more than "},
        CraftedExecutable{"RecordsPlayAliasesOfOneLongScript",
                          [] { return records_playing_aliases(ScriptsExeBuilder(), Bytes(4000, 0x01)); },
                          "move scripts decode more than "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Selectors
// ---------------------------------------------------------------------------------------------

TEST(MoveScriptsSelect, PlaybackScriptPrefersUnconditionedDunksAndSwapsThePlaceholder) {
  ScriptsExeBuilder b;
  const std::uint32_t cond = b.script("conditioned", Bytecode().end());
  const std::uint32_t plain = b.script("plain", Bytecode().end());
  // Slot 0 lists a conditioned record before an unconditioned one, slot 1 has conditioned ones
  // alone, and two slots hold the placeholder to show that its replacement depends on the slot.
  b.dunk({.script = cond, .condition = 1, .slot = 0})
      .dunk({.script = plain, .slot = 0})
      .dunk({.script = cond, .condition = 1, .slot = 1})
      .dunk({.script = cond, .condition = 2, .parameter = 1, .slot = 1})
      .dunk({.script = scripts::kPlaceholderDunk, .slot = 50})
      .dunk({.script = scripts::kPlaceholderDunk, .slot = 10})
      .layup(26, plain)
      .trick(74, {.script = plain});
  auto m = read(b);
  ASSERT_TRUE(m) << m.error().message();

  auto name_of = [&](std::uint8_t category, std::size_t row) -> std::string {
    const scripts::MoveScript* s = m->playback_script(category, row);
    return s ? s->name : "(none)";
  };
  EXPECT_EQ(name_of(1, 0), "plain");
  EXPECT_EQ(name_of(1, 1), "conditioned");  // no unconditioned script: the first
  // The result points into the decoded tables rather than to a copy, so it must not outlive m.
  EXPECT_EQ(m->playback_script(1, 1), &m->dunks[1][0]);
  EXPECT_EQ(name_of(1, 50), "fallback2");
  EXPECT_EQ(name_of(1, 10), "fallback4");
  EXPECT_EQ(name_of(1, 2), "(none)");  // empty slot
  EXPECT_EQ(name_of(1, 60), "(none)");
  EXPECT_EQ(name_of(0, 26), "plain");
  EXPECT_EQ(name_of(0, 27), "(none)");
  EXPECT_EQ(name_of(2, 74), "plain");
  EXPECT_EQ(name_of(9, 74), "plain");  // any other category reads the tricks
  EXPECT_EQ(name_of(2, 75), "(none)");
}

TEST(MoveScriptsSelect, SlotScriptFollowsSpecialTeamChosenMovesFixedRowsThenSlotTable) {
  scripts::MoveScripts m;
  m.slots = {std::vector<std::uint16_t>(6, 100), std::vector<std::uint16_t>(11, 200),
             std::vector<std::uint16_t>(11, 300)};
  // Column 1 gets a value of its own: 201 proves that the slot table was read at that column and
  // no fixed row was used.
  m.slots[1][1] = 201;
  m.chosen.assign(93, 0);
  m.chosen[5] = 555;
  m.chosen[92] = 592;
  // 0xFFFF lies past the 93 chosen moves, so such an entry gives way to the slot table; team 36 in
  // column 4 therefore gets 200.
  m.special_slots = {std::vector<std::uint16_t>(6, 0xFFFF), std::vector<std::uint16_t>(11, 0xFFFF),
                     std::vector<std::uint16_t>(11, 0xFFFF)};
  // Special entries are indices into chosen: 92 leads to chosen[92], which is 592.
  m.special_slots[1][2] = 92;
  m.special_slots[1][3] = 93;  // past the chosen-move table

  struct Case {
    const char* name;
    std::uint8_t category;
    std::uint32_t record;
    std::optional<std::uint16_t> team;
    std::size_t column;
    std::optional<std::size_t> chosen;
    std::optional<std::uint16_t> row;
  };
  // Traced for dunk record 145 in column 1: chosen move 5 gives 555; index 93 is past the table,
  // so the fixed row 53 applies; team 37 skips the fixed rows and reads slots[1][1], 201.
  const Case cases[] = {
      {"FixedDunkRowWithoutTeam", 1, 145, std::nullopt, 1, std::nullopt, 53},
      {"FixedDunkRowForOrdinaryTeam", 1, 181, 4, 1, std::nullopt, 45},
      {"Team37SkipsFixedRows", 1, 145, 37, 1, std::nullopt, 201},
      {"Team36SkipsFixedRows", 1, 145, 36, 1, std::nullopt, 201},
      {"FixedTrickRow", 2, 169, 1, 1, std::nullopt, 23},
      {"FixedRowsOnlyInColumnOne", 1, 145, std::nullopt, 2, std::nullopt, 200},
      {"LayupsHaveNoFixedRows", 0, 145, std::nullopt, 1, std::nullopt, 100},
      {"ChosenMoveFirst", 1, 145, 4, 1, 5, 555},
      {"ChosenMovePastTableFallsThrough", 1, 145, 4, 1, 93, 53},
      {"Team36UsesSpecialTable", 1, 3, 36, 2, std::nullopt, 592},
      {"Team36IgnoresItsChosenMove", 1, 3, 36, 4, 5, 200},
      {"Team36SpecialPastChosenTable", 1, 3, 36, 3, std::nullopt, 200},
      {"ColumnPastSlotTable", 0, 3, std::nullopt, 6, std::nullopt, std::nullopt},
      {"UnknownCategory", 3, 3, std::nullopt, 0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m.slot_script(c.category, c.record, c.team, c.column, c.chosen), c.row);
  }
}

}  // namespace
}  // namespace move_scripts_test
