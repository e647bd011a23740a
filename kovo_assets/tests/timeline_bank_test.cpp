/*
 * Builds a synthetic script bank and a matching MIPS executable in memory, parses them together,
 * and checks both the decoded result and the exact message of each refusal. Fixture is the centre:
 * a test changes its fields, and bank() and executable() then derive both inputs from the same
 * scripts, so the offsets in the executable's tables follow the bank. Parameterised cases each
 * apply one change to a valid fixture and compare the error text. The later tests call the ELF
 * reader and the scan for loop constructor calls directly, without the bank.
 */
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kovo_assets/motion/timeline.hpp"
#include "kovo_assets/tests/mips_assembler.hpp"
#include "testkit/executable/elf_writer.hpp"
#include "testkit/executable/scripts_writer.hpp"
#include "testkit/motion/staged_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace timeline_bank_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::ElfBuilder;
using kovo_testkit::StagedScript;
using Bytes = std::vector<std::uint8_t>;

// Gives a fixed text on success, so a case that parses when it should fail shows up as a plain
// string mismatch and r.error() is not called on a good result.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// ---------------------------------------------------------------------------------------------
// A synthetic bank and the executable tables that address it
// ---------------------------------------------------------------------------------------------

// Script 0 holds one record of every kind; the others one actor each.
std::vector<StagedScript> default_scripts() {
  std::vector<StagedScript> scripts;
  // Category 1, 60 frames. Records are numbered in the order added, actor 0 to the last key 6, and
  // the key references below use those numbers: the second key's reference 4 is the first key.
  StagedScript first(1, 60);
  first.actor(0, {1, 2, 3}, 4, 900, -90, 0xABCD)
      .sound(5, 77, {1.5F, 2.5F, 3.5F}, 0, 8, 9)
      .effect(6, {1, 2, 3, 4, 5, 6}, {10, 20, 30, 40}, 2, 3)
      .camera(7, {1, 2, 3, 4, 5, 6, 7, 8}, 5, 1, 0x3232)
      .key(10, 4.5F, 0.25F, 0, 0, 1)
      .key(20, 9, 0, 4, 0, 2)
      .key(59, 1, 0, 0xFFFF, 3, 3);  // no reference: the mode is not checked
  scripts.push_back(first);
  // The values stay inside what the parser accepts: i % 3 gives categories 0 to 2, since 3 is
  // refused, and the actor's frame is at most 9 while the shortest script here has 11 frames.
  // Script 69 gets 79 frames, so a timeline can be told apart by its length.
  for (std::uint32_t i = 1; i < timeline::kTimelines; ++i) {
    StagedScript s(i % 3, 10 + i);
    s.actor(i % 10, {0, 0, 0}, 0, static_cast<std::uint16_t>(i), 0);
    scripts.push_back(s);
  }
  return scripts;
}

// Each script starts where the one before it ends, so its offset is the running sum of the built
// sizes. The executable's tables are filled from this, so a case that makes script 3 longer still
// gets matching offsets for the later scripts and fails for its own reason.
std::vector<std::uint32_t> offsets_of(const std::vector<StagedScript>& scripts) {
  std::vector<std::uint32_t> out;
  std::uint32_t at = 0;
  for (const auto& s : scripts) {
    out.push_back(at);
    at += static_cast<std::uint32_t>(s.build().size());
  }
  return out;
}

// Half steps from 0.5 upward, so every call has its own distance. These small multiples of 0.5 fit
// in the upper 16 bits of a float, which matters because the generated code sets only those bits.
float loop_distance(int n) { return 0.5F * static_cast<float>(n + 1); }
std::uint32_t upper(float v) { return std::bit_cast<std::uint32_t>(v) >> 16; }

// One loop constructor call, in one of four shapes the scan follows: immediates, a copy through
// a temporary (addu, ori, mov.s), a row reloaded by a load the scan does not model, and words it
// skips (64-bit loads and stores).
std::string loop_call(int n, int row_a, int row_b, float distance) {
  // Calls take the shapes in turn, so the 108 calls use each one 27 times. In each shape the two
  // rows end up in $a2 and $a3 and the distance in $f12 before the jal; its delay slot holds a nop
  // and changes nothing.
  switch (n % 4) {
    case 0:
      return fmt::format(
          "        addiu   $a2, $zero, {}\n        addiu   $a3, $zero, {}\n        lui     $at, {:#x}\n"
          "        mtc1    $at, $f12\n        jal     0x191410\n        nop\n",
          row_a, row_b, upper(distance));
    case 1:
      return fmt::format(
          "        ori     $t0, $zero, {}\n        addu    $a2, $t0, $zero\n        lui     $t1, 0\n"
          "        ori     $t1, $t1, {}\n        daddu   $a3, $t1, $zero\n        lui     $at, {:#x}\n"
          "        mtc1    $at, $f4\n        mov.s   $f12, $f4\n        jal     0x191410\n        nop\n",
          row_a, row_b, upper(distance));
    case 2:
      // The load into $a2 comes after row A has been set, and the tests still expect row_a, so the
      // scan has to keep the immediate across it.
      return fmt::format(
          "        addiu   $a2, $zero, {}\n        lw      $a2, 0($sp)\n        addiu   $a3, $zero, {}\n"
          "        lui     $at, {:#x}\n        mtc1    $at, $f12\n        jal     0x191410\n        nop\n",
          row_a, row_b, upper(distance));
    default:
      // The load of $a2 stands before the immediate that replaces it and the store only reads the
      // register, so row A is still row_a when both words are skipped.
      return fmt::format(
          "        .word   0xDFA60000   # ld $a2, 0($sp)\n        addiu   $a2, $zero, {}\n"
          "        .word   0xFFA60008   # sd $a2, 8($sp)\n"
          "        addiu   $a3, $zero, {}\n        lui     $at, {:#x}\n        mtc1    $at, $f12\n"
          "        jal     0x191410\n        nop\n",
          row_a, row_b, upper(distance));
  }
}

// The one finisher: frame 16 over 5 ticks, then frame -4 over 3, then the end marker.
std::vector<std::uint8_t> finisher_code() {
  // The spans join up: the first runs from frame 0 to 16 over ticks 0 to 5, the second from 16 to
  // -4 over the next 3. The length is 5 + 3 = 8, so the marker adds no ticks.
  return kovo_testkit::Bytecode().move_to(16, 5).move_to(-4, 3).marker(21).end();
}

// Nothing is built until bank(), executable() or parse() is called, so a case must make its
// changes first. The defaults form a valid pair that parses without error.
struct Fixture {
  std::vector<StagedScript> scripts = default_scripts();
  // The exact number the scan demands; the cases with 107 and 109 calls are refused.
  int loop_calls = 108;
  std::map<int, std::string> loop_replace;  // call n written as given
  // Row A runs from 900 to 1007 over the 108 calls, row B from 1143 down to 1036, so the two
  // ranges do not meet.
  std::function<int(int)> row_a = [](int n) { return 900 + n; };
  // Starts at 1143, the last of the 1144 records. Call 1 repeats row 900, which call 0 already
  // names as row A, to show which call a lookup takes when two name the same row.
  std::function<int(int)> row_b = [](int n) { return n == 1 ? 900 : 1143 - n; };
  // Runs after all the tables are written, so what it puts replaces the default contents.
  std::function<void(ElfBuilder&)> tweak = [](ElfBuilder&) {};
  // One run-length coded row each, as pairs of count and value. The pair {0, 0} ends a row and has
  // to be given as part of it.
  std::vector<std::vector<std::pair<std::uint8_t, std::uint8_t>>> region_rows;
  // When false, the segment at 0x414000 ends at 0x416000. The finisher table at 0x415740 stays
  // mapped, but the name table at 0x416858 is outside the executable.
  bool names_segment = true;

  Fixture() {
    // Row r expands to 100 bytes of r % 13, which keeps the values within the accepted 0 to 12;
    // row 205, for example, holds 205 % 13 = 10.
    for (std::size_t r = 0; r < timeline::kRegionRows; ++r) {
      region_rows.push_back({{100, static_cast<std::uint8_t>(r % 13)}, {0, 0}});
    }
    // Exactly 320 entries, and a pair with count 0 that adds nothing.
    region_rows[1] = {{255, 3}, {0, 7}, {65, 4}, {0, 0}};
  }

  Bytes bank() const { return kovo_testkit::staged_bank(scripts); }

  std::string loop_source() const {
    std::string s;
    for (int n = 0; n < loop_calls; ++n) {
      auto it = loop_replace.find(n);
      // The replacement texts written in the cases end at their nop without a newline, so one is
      // added to keep the next call's first instruction on its own line.
      s += it != loop_replace.end() ? it->second + "\n" : loop_call(n, row_a(n), row_b(n), loop_distance(n));
    }
    return s;
  }

  Bytes executable() const {
    // Keyed by the assembly text, on which the machine code depends, so fixtures that leave the
    // loops alone share one assembly run. Anything else that affects the code would have to become
    // part of the key.
    static std::map<std::string, Bytes> cache;
    const std::string source = loop_source();
    auto it = cache.find(source);
    if (it == cache.end()) {
      // The address given here is the one the code is placed at below; the two must be changed
      // together.
      auto code = kovo_test_mips::assemble(source, 0x32C124);
      // Empty output counts as a failed assembly. Throwing with the log stops the test at the
      // cause, where going on would give a misleading count of loop calls.
      if (code.text.empty()) throw std::runtime_error("assembly failed:\n" + code.log);
      it = cache.emplace(source, code.text).first;
    }

    ElfBuilder b;
    // Words after the last call stay zero, which MIPS reads as nop, so they add no further call.
    b.zero_segment(0x32C000, 0x30C0);
    b.put_bytes(0x32C124, it->second);
    b.zero_segment(0x3D2000, 0x17000);
    // The script registry: one finisher's script and the boundary after it; every other entry
    // is address 0 with the empty name.
    b.put_u8(0x3E8F00, 0);
    for (std::uint32_t m = 0; m < 632; ++m) b.put_u32(0x3E7244 + 8 * m, 0x3E8F00);
    // Registry entries are 8 bytes, address first and name pointer second. The finisher's script
    // is entry 0 at 0x3E8800 and entry 1 at 0x3E8900 bounds it. No entry has a higher address,
    // which is why a finisher pointing to 0x3E9000 finds no boundary.
    b.put_u32(0x3E7240, 0x3E8800).put_u32(0x3E7248, 0x3E8900);
    b.put_bytes(0x3E8800, finisher_code());
    // The finisher tables; the name table after them only with `names_segment`.
    b.zero_segment(0x414000, names_segment ? 0x3000 : 0x2000);
    b.put_u32(0x415740, 950).put_u32(0x415744, 0x3E8800);
    // The rows are packed back to back with no index, so where a row starts depends on the ends of
    // all rows before it. A longer replacement row shifts those after it.
    std::uint32_t at = 0x3D2790;
    for (const auto& row : region_rows) {
      for (auto [count, value] : row) {
        b.put_u8(at, count).put_u8(at + 1, value);
        at += 2;
      }
    }
    const auto all = offsets_of(scripts);
    // A case may leave fewer than 70 scripts while the tables still have 70 entries. The stand-by
    // value avoids reading past the list, and it differs from 0xFFFFFFFF, which marks an empty
    // region slot below.
    auto offset = [&](std::size_t i) { return i < all.size() ? all[i] : 0xFFFFFFF0; };
    for (std::uint32_t r = 0; r < 13; ++r) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        // Leaves a third or so of the slots empty. Row 12, column 2 has sum 14, so it names script
        // 4 * 12 + 2 = 50; column 3 has sum 15 and is empty.
        const std::uint32_t v = (r + c) % 3 == 0 ? 0xFFFFFFFF : offset((4 * r + c) % 70);
        b.put_u32(0x3DB110 + 32 * r + 8 * c, v);
      }
    }
    std::uint32_t name_at = 0x3E6600;
    // Only these records get a name; the others keep a zero pointer, which reads as no name. They
    // include the first and last record and the neighbours that the partner test needs.
    for (std::uint32_t i : {0u, 4u, 5u, 6u, 10u, 11u, 1143u}) {
      b.put_u32(0x3DE8A0 + 28 * i, name_at).put_cstr(name_at, fmt::format("anim_{}", i));
      name_at += 16;
    }
    // The word at offset 24 of a 28-byte record is the linked flag. Record 0 has it with no record
    // before it, 5 has the unlinked 4 before it, and 11 follows the unlinked 10.
    for (std::uint32_t i : {0u, 5u, 11u}) b.put_u32(0x3DE8A0 + 28 * i + 24, 1);
    if (names_segment) {
      for (std::uint32_t i = 0; i < 70; ++i) {
        b.put_u32(0x416858 + 8 * i, 0x416B00 + 16 * i).put_u32(0x41685C + 8 * i, offset(i));
        b.put_cstr(0x416B00 + 16 * i, fmt::format("brevanto_{:02}", i));
      }
    }
    tweak(b);
    return b.build();
  }

  Result<timeline::ScriptBank> parse() const {
    // Both buffers end with this function while the returned bank lives on, so the bank must not
    // keep views into either of them.
    const Bytes exe = executable();
    const Bytes scripts_bin = bank();
    return timeline::ScriptBank::parse(scripts_bin, exe);
  }
};

// ---------------------------------------------------------------------------------------------
// Reading the bank
// ---------------------------------------------------------------------------------------------

TEST(ScriptBank, ReadsTheScriptsWithTheExecutablesTables) {
  const Fixture f;
  auto bank = f.parse();
  ASSERT_TRUE(bank) << error_of(bank);
  const auto offsets = offsets_of(f.scripts);

  ASSERT_EQ(bank->timelines.size(), 70u);
  const timeline::Timeline& first = bank->timelines[0];
  EXPECT_EQ(first.name, "brevanto_00");
  EXPECT_EQ(first.offset, 0u);
  EXPECT_EQ(first.category, 1u);
  EXPECT_EQ(first.frames, 60u);
  ASSERT_EQ(first.records.size(), 7u);
  const auto& actor = std::get<timeline::Actor>(first.records[0].payload);
  EXPECT_EQ(first.records[0].parameter, 0xABCDu);
  EXPECT_EQ(actor.position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(actor.slot, 4);
  EXPECT_EQ(actor.rate, 256);
  EXPECT_EQ(actor.animation, 900);
  EXPECT_EQ(actor.facing, -90);
  const auto& command = std::get<timeline::Command>(first.records[1].payload);
  EXPECT_EQ(first.records[1].kind, timeline::Kind::Command);
  EXPECT_EQ(command.id, 77);
  EXPECT_EQ(command.bytes.size(), 36u);
  // The script was written with 0 in the value field, and sound() reports that as 1000.
  EXPECT_EQ(command.sound(), (timeline::SoundCue{77, {1.5F, 2.5F, 3.5F}, 1000, 8, 9}));
  const auto& effect = std::get<timeline::Effect>(first.records[2].payload);
  EXPECT_EQ(effect.channels, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(effect.color, (std::array<std::int32_t, 4>{10, 20, 30, 40}));
  EXPECT_EQ(effect.layer, 2);
  EXPECT_EQ(effect.blend, 3);
  const auto& camera = std::get<timeline::Camera>(first.records[3].payload);
  EXPECT_EQ(camera.values, (std::array<float, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(camera.camera_id, 5);
  EXPECT_EQ(camera.keep, 1);
  EXPECT_EQ(camera.word_32, 0x3232);
  EXPECT_EQ(camera.byte_35, 0x35);
  EXPECT_EQ(camera.bytes_37, (std::array<std::uint8_t, 3>{0x37, 0x38, 0x39}));
  EXPECT_EQ(*first.records[4].key(), (timeline::Key{4.5F, 0.25F, 0, 0, 1}));
  EXPECT_EQ(first.records[6].frame, 59u);
  // Three keys but two curves: the first key starts from the actor and the second from the first
  // key, while the last has reference 0xFFFF and so no start.
  EXPECT_EQ(first.actor_curves().size(), 2u);
  EXPECT_EQ(bank->timelines[69].name, "brevanto_69");
  EXPECT_EQ(bank->timelines[69].offset, offsets[69]);
  EXPECT_EQ(bank->timelines[69].frames, 79u);

  ASSERT_EQ(bank->animations.size(), 1144u);
  EXPECT_EQ(bank->animations[4], (timeline::Animation{"anim_4", false}));
  EXPECT_EQ(bank->animations[5], (timeline::Animation{"anim_5", true}));
  EXPECT_EQ(bank->animations[7], (timeline::Animation{std::nullopt, false}));
  EXPECT_EQ(bank->animations[1143].name, "anim_1143");

  ASSERT_EQ(bank->region_scripts.size(), 13u);
  EXPECT_EQ(bank->region_scripts[0][0], std::nullopt);
  EXPECT_EQ(bank->region_scripts[0][1], 1u);
  EXPECT_EQ(bank->region_scripts[12][2], 50u);
  EXPECT_EQ(bank->region_scripts[12][3], std::nullopt);
  ASSERT_EQ(bank->regions.size(), 206u);
  EXPECT_EQ(bank->regions[0], std::vector<std::uint8_t>(100, 0));
  ASSERT_EQ(bank->regions[1].size(), 320u);
  // The last byte of the first run and, on the next line, the first byte of the second; an error
  // of one in the run length would show here.
  EXPECT_EQ(bank->regions[1][254], 3);
  EXPECT_EQ(bank->regions[1][255], 4);
  EXPECT_EQ(bank->regions[205], std::vector<std::uint8_t>(100, 205 % 13));

  ASSERT_EQ(bank->loop_distances.size(), 108u);
  for (int n = 0; n < 108; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(bank->loop_distances[n],
              (timeline::LoopDistance{static_cast<std::uint16_t>(f.row_a(n)),
                                      static_cast<std::uint16_t>(f.row_b(n)), loop_distance(n)}));
  }

  ASSERT_EQ(bank->finishers.size(), 1u);
  const scripts::Finisher& fin = bank->finishers[0];
  EXPECT_EQ(fin.animation, 950);
  EXPECT_EQ(fin.address, 0x3E8800u);
  EXPECT_TRUE(fin.complete);
  EXPECT_EQ(fin.length, 8u);
  EXPECT_EQ(fin.spans, (std::vector<scripts::FinisherSpan>{{0, 5, 0, 16}, {5, 3, 16, -4}}));

  // The same records on their own.
  const Bytes exe = f.executable();
  // The records can be read from the executable without a bank and must agree with what the full
  // parse gave.
  auto records = timeline::animation_records(exe);
  ASSERT_TRUE(records);
  EXPECT_EQ(*records, bank->animations);
}

TEST(ScriptBank, MovesAPartnerToTheLinkedRecordBesideIt) {
  auto bank = Fixture{}.parse();
  ASSERT_TRUE(bank) << error_of(bank);
  // Keeps an index outside the table, "(none)", apart from a record that exists but has no name,
  // "(unnamed)".
  auto name_of = [&](std::uint16_t i, bool partner) -> std::string {
    const timeline::Animation* a = bank->animation(i, partner);
    return a == nullptr ? "(none)" : a->name.value_or("(unnamed)");
  };
  EXPECT_EQ(name_of(5, false), "anim_5");
  EXPECT_EQ(name_of(5, true), "anim_4");    // 5 is linked: the one before it
  EXPECT_EQ(name_of(10, true), "anim_11");  // 11 is linked: the one after it
  EXPECT_EQ(name_of(6, true), "anim_6");    // neither
  EXPECT_EQ(name_of(0, true), "anim_0");    // linked at the first record: stays
  EXPECT_EQ(name_of(1143, true), "anim_1143");
  EXPECT_EQ(name_of(1144, true), "(none)");
  EXPECT_EQ(name_of(0xFFFF, false), "(none)");

  // Row 900 is named by calls 0 (row A) and 1 (row B): the first wins.
  EXPECT_EQ(bank->staged_loop_distance(900, false), loop_distance(0));
  EXPECT_EQ(bank->staged_loop_distance(901, false), loop_distance(1));
  // Row 1143 is row B of call 0, so a lookup has to search both rows of a call.
  EXPECT_EQ(bank->staged_loop_distance(1143, false), loop_distance(0));
  EXPECT_EQ(bank->staged_loop_distance(5, false), std::nullopt);
  EXPECT_EQ(bank->staged_loop_distance(1144, false), std::nullopt);
  // Partner of 10 plays 11, which no loop names; a partner of 1007 plays 1007 (not linked).
  EXPECT_EQ(bank->staged_loop_distance(10, true), std::nullopt);
  EXPECT_EQ(bank->staged_loop_distance(1007, true), loop_distance(107));
}

TEST(ScriptBank, MapsAnimationRecordsToClipsByName) {
  std::vector<timeline::Animation> animations = {
      {"dunk", true}, {std::nullopt, false}, {"lost", false}, {"run", false}};
  const std::map<std::string, std::uint16_t> clips = {{"dunk", 3}, {"run", 9}};
  // The result keeps one entry per record, so indexes still match. A record without a name and one
  // whose name has no clip both become empty, and the linked flag is carried over.
  const auto poses = timeline::pose_entries(animations, clips);
  ASSERT_EQ(poses.size(), 4u);
  EXPECT_EQ(poses[0], (timeline::PoseEntry{3, true}));
  EXPECT_EQ(poses[1], std::nullopt);
  EXPECT_EQ(poses[2], std::nullopt);
  EXPECT_EQ(poses[3], (timeline::PoseEntry{9, false}));
}

// ---------------------------------------------------------------------------------------------
// Refusals
// ---------------------------------------------------------------------------------------------

struct BadBank {
  // Also used as the suffix of the test's name, so GoogleTest needs it to be unique in its suite
  // and made of letters, digits or underscores.
  const char* name;
  std::function<void(Fixture&)> change;
  std::string message;
};

class ScriptBankFailures : public ::testing::TestWithParam<BadBank> {};

TEST_P(ScriptBankFailures, EndsWithItsMessage) {
  Fixture f;
  // Each case works on its own fresh fixture, so no change carries over to another case.
  GetParam().change(f);
  EXPECT_EQ(error_of(f.parse()), GetParam().message);
}

// The actor record every small script holds, for scripts built in the cases.
StagedScript one_actor(std::uint32_t frames = 10) {
  // The actor is record 0 on frame 0, so the first key added by a case is record 1 and may refer
  // to 0. A reference of 1 in that key points to itself.
  StagedScript s(0, frames);
  s.actor(0, {0, 0, 0}, 0, 0, 0);
  return s;
}

// The sizes behind these cases: a header of 20 bytes, then records with a 12-byte head. Three
// records of at least 24 bytes need 72, so 71 are refused. An actor's payload is 52 bytes: with 40
// supplied, the read at 20 + 12 = 0x20 passes the end at 0x48. A whole actor script is 84 bytes,
// so 4 more put the end at 0x58.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptBankFailures,
    ::testing::Values(
        BadBank{"SeventyOneScripts", [](Fixture& f) { f.scripts.push_back(one_actor()); },
                "expected 70 US PS2 staged scripts"},
        BadBank{"SixtyNineScripts", [](Fixture& f) { f.scripts.pop_back(); },
                "expected 70 US PS2 staged scripts"},
        BadBank{"WrongMagic", [](Fixture& f) { f.scripts[3].magic(0x11627374); },
                "unsupported staged script magic"},
        BadBank{"CategoryThree", [](Fixture& f) { f.scripts[3] = StagedScript(3, 10); },
                "invalid staged script header"},
        BadBank{"NoFrames", [](Fixture& f) { f.scripts[3] = StagedScript(0, 0); },
                "invalid staged script header"},
        BadBank{"SizeBelowTheHeader", [](Fixture& f) { f.scripts[3].declared_size(19); },
                "invalid staged script header"},
        BadBank{"MoreRecordsThanFit",
                [](Fixture& f) { f.scripts[3] = StagedScript(0, 10).declared_count(3).trailing(71); },
                "invalid staged script header"},
        BadBank{"EmptyScriptWithTrailingBytes",
                [](Fixture& f) { f.scripts[3] = StagedScript(0, 10).trailing(4); },
                "staged script has trailing record bytes"},
        BadBank{"RecordsEndingBeforeTheSize", [](Fixture& f) { f.scripts[3] = one_actor().trailing(24); },
                "staged script has trailing record bytes"},
        BadBank{"UnknownRecordKind",
                [](Fixture& f) { f.scripts[3] = StagedScript(0, 10).raw_record(5, 0, 0, Bytes(12, 0)); },
                "unknown staged script category"},
        BadBank{"EventOnTheFrameCount",
                [](Fixture& f) {
                  // With 10 frames the last valid frame is 9, so an actor on frame 10 is one too
                  // late.
                  f.scripts[3] = StagedScript(0, 10);
                  f.scripts[3].actor(10, {0, 0, 0}, 0, 0, 0);
                },
                "staged event past last frame"},
        BadBank{"KeyReferringToItself", [](Fixture& f) { f.scripts[3] = one_actor().key(1, 0, 0, 1, 0, 1); },
                "invalid staged keyframe reference"},
        BadBank{"KeyReferringToALaterRecord",
                [](Fixture& f) { f.scripts[3] = one_actor().key(1, 0, 0, 2, 0, 1).key(1, 0, 0, 0, 0, 1); },
                "invalid staged keyframe reference"},
        BadBank{"KeyOfModeThree", [](Fixture& f) { f.scripts[3] = one_actor().key(1, 0, 0, 0, 0, 3); },
                "invalid staged keyframe reference"},
        BadBank{"KeyBeforeItsStart",
                [](Fixture& f) {
                  f.scripts[3] = StagedScript(0, 10);
                  // The key's reference is valid, but its frame 4 lies before frame 5 of the actor
                  // it starts from.
                  f.scripts[3].actor(5, {0, 0, 0}, 0, 0, 0).key(4, 0, 0, 0, 0, 1);
                },
                "invalid staged keyframe reference"},
        BadBank{"PayloadPastTheScript",
                [](Fixture& f) { f.scripts[3] = StagedScript(0, 10).raw_record(0, 0, 0, Bytes(40, 0)); },
                "range 0x20+0x34 past end (0x48)"},
        BadBank{"HeadPastTheScript",
                [](Fixture& f) { f.scripts[3] = one_actor().declared_count(2).trailing(4); },
                "read of 4 bytes at 0x58 past end (0x58)"},
        BadBank{"OffsetDisagrees",
                [](Fixture& f) { f.tweak = [](ElfBuilder& b) { b.put_u32(0x41685C + 8 * 9, 4); }; },
                "staged script offset disagrees with executable"},
        BadBank{"NamesOutsideTheExecutable", [](Fixture& f) { f.names_segment = false; },
                "staged script table address outside ELF"},
        BadBank{"NameWithATab",
                [](Fixture& f) { f.tweak = [](ElfBuilder& b) { b.put_u8(0x416B00 + 16 * 2 + 3, '\t'); }; },
                "invalid staged script name"},
        BadBank{"NameOf256Characters",
                [](Fixture& f) {
                  f.tweak = [](ElfBuilder& b) {
                    // 0x416100 is unused space in the same segment, below the name table at
                    // 0x416858, so the long name overwrites no other entry.
                    b.put_u32(0x416858 + 8 * 4, 0x416100).put_cstr(0x416100, std::string(256, 'x'));
                  };
                },
                "unterminated staged script name"},
        BadBank{"NameAtTheTopOfTheAddressSpace",
                [](Fixture& f) {
                  f.tweak = [](ElfBuilder& b) {
                    // The segment fills the last 16 bytes of the 32-bit address space. The name
                    // starts 8 bytes before the top and has no terminator, so reading on would
                    // wrap the address round to 0.
                    b.segment(0xFFFFFFF0, Bytes(16, 'A'));
                    b.put_u32(0x416858 + 8 * 4, 0xFFFFFFF8);
                  };
                },
                "ELF string overflow"},
        BadBank{"AnimationNameOutsideTheExecutable",
                [](Fixture& f) { f.tweak = [](ElfBuilder& b) { b.put_u32(0x3DE8A0 + 28 * 7, 0x10); }; },
                "staged script table address outside ELF"},
        BadBank{"RegionScriptBetweenScripts",
                [](Fixture& f) { f.tweak = [](ElfBuilder& b) { b.put_u32(0x3DB110 + 32 * 2 + 8, 4); }; },
                "brevanto points outside staged script bank"},
        BadBank{"RegionRowOf321",
                [](Fixture& f) {
                  // 255 + 66 = 321, one more than the longest row accepted.
                  f.region_rows[7] = {{255, 3}, {66, 4}, {0, 0}};
                },
                "invalid brevanto region RLE"},
        BadBank{"RegionThirteen",
                [](Fixture& f) {
                  f.region_rows[205] = {{1, 13}, {0, 0}};
                },
                "invalid brevanto region RLE"},
        BadBank{"FinisherWithoutBoundary",
                [](Fixture& f) { f.tweak = [](ElfBuilder& b) { b.put_u32(0x415744, 0x3E9000); }; },
                "finisher lacks registry boundary"}),

    [](const ::testing::TestParamInfo<BadBank>& info) { return std::string(info.param.name); });

TEST(ScriptBank, RefusesStrayBytesAfterTheLastScriptWithTheHeaderRangeError) {
  Fixture f;
  Bytes bank = f.bank();
  const std::size_t end = bank.size();
  // The three bytes are taken as the start of another script, so reading its 20-byte header fails
  // before the scripts are counted. A complete extra script gives the count message instead.
  bank.insert(bank.end(), {0x73, 0x73, 0x62});
  auto r = timeline::ScriptBank::parse(bank, f.executable());
  EXPECT_EQ(error_of(r), fmt::format("range {:#x}+0x14 past end ({:#x})", end, end + 3));
  EXPECT_EQ(error_of(timeline::ScriptBank::parse({}, f.executable())), "expected 70 US PS2 staged scripts");
  // A script whose size runs past the file.
  f.scripts[69].declared_size(1000);
  const std::size_t last = offsets_of(f.scripts)[69];
  const Bytes cut = f.bank();
  EXPECT_EQ(error_of(timeline::ScriptBank::parse(cut, f.executable())),
            fmt::format("range {:#x}+0x3e8 past end ({:#x})", last, cut.size()));
}

TEST(ScriptBank, AcceptsAKeyWithoutReferenceAndNamesOf255Characters) {
  Fixture f;
  // Mode 9 passes because the key has no reference; with a reference to record 0, even mode 3 is
  // refused in the cases above.
  f.scripts[3] = one_actor().key(1, 0, 0, 0xFFFF, 0, 9);
  f.tweak = [](ElfBuilder& b) {
    b.put_u32(0x416858 + 8 * 4, 0x416100).put_cstr(0x416100, std::string(255, 'x'));
  };
  auto bank = f.parse();
  ASSERT_TRUE(bank) << error_of(bank);
  EXPECT_EQ(bank->timelines[4].name, std::string(255, 'x'));
}

// ---------------------------------------------------------------------------------------------
// The executable view and the loop constructors
// ---------------------------------------------------------------------------------------------

TEST(StagedElf, RefusesOtherFilesWithItsOwnMessages) {
  auto file = [](auto change) {
    // Every file starts from the same valid one-segment executable and gets one change. The first
    // expectation leaves it unchanged and proves that the message comes from the change.
    ElfBuilder b;
    b.zero_segment(0x100000, 16);
    change(b);
    return b.build();
  };
  auto parsed = [](const Bytes& bytes) { return error_of(timeline::Elf::parse(bytes)); };
  EXPECT_EQ(parsed(file([](ElfBuilder&) {})), "(no error)");
  EXPECT_EQ(parsed(Bytes{0x7F, 'E', 'L', 'F', 1}), "expected US PS2 ELF32 MIPS executable");
  EXPECT_EQ(parsed(file([](ElfBuilder& b) { b.ident_data(2); })), "expected US PS2 ELF32 MIPS executable");
  EXPECT_EQ(parsed(file([](ElfBuilder& b) { b.machine(3); })), "expected US PS2 ELF32 MIPS executable");
  EXPECT_EQ(parsed(file([](ElfBuilder& b) { b.truncate(10); })), "read of 2 bytes at 0x12 past end (0xa)");
  // An ELF32 program header is 32 bytes, so an entry size of 31 cannot hold one.
  EXPECT_EQ(parsed(file([](ElfBuilder& b) { b.entry_size(31); })), "invalid ELF program headers");
  EXPECT_EQ(parsed(file([](ElfBuilder& b) { b.count(129); })), "invalid ELF program headers");
  const Bytes past = file([](ElfBuilder& b) { b.raw_header(1, 0x40, 0x200000, 0x100000); });
  EXPECT_EQ(parsed(past), fmt::format("range 0x40+0x100000 past end ({:#x})", past.size()));

  // No loadable segment is no error here; every read is then outside.
  const Bytes bare = file([](ElfBuilder& b) { b.count(0); });
  auto none = timeline::Elf::parse(bare);
  ASSERT_TRUE(none);
  EXPECT_EQ(error_of(none->at(0x100000, 1)), "staged script table address outside ELF");
  EXPECT_EQ(error_of(timeline::staged_loop_distances(*none)), "staged script table address outside ELF");
  // A read across a segment's end is outside, even when the next byte is mapped elsewhere.
  const Bytes two_segments = file([](ElfBuilder& b) { b.zero_segment(0x100010, 16); });
  auto two = timeline::Elf::parse(two_segments);
  ASSERT_TRUE(two);
  // The read ends exactly at the segment's end, 0x100010, and is still inside. The next one starts
  // two bytes later and would need bytes from both segments.
  EXPECT_TRUE(two->at(0x10000C, 4));
  EXPECT_EQ(error_of(two->at(0x10000E, 4)), "staged script table address outside ELF");
}

struct BadLoops {
  const char* name;
  std::function<void(Fixture&)> change;
  std::string message;
};

class StagedLoopFailures : public ::testing::TestWithParam<BadLoops> {};

TEST_P(StagedLoopFailures, EndsWithItsMessage) {
  Fixture f;
  GetParam().change(f);
  const Bytes exe = f.executable();
  // Runs the scan on the ELF view alone, so no other table of the executable can fail first and
  // hide the message.
  auto elf = timeline::Elf::parse(exe);
  ASSERT_TRUE(elf);
  EXPECT_EQ(error_of(timeline::staged_loop_distances(*elf)), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, StagedLoopFailures,
    ::testing::Values(
        BadLoops{"RowANeverSet",
                 [](Fixture& f) {
                   // Replaces the first call, so no earlier call can have left a value in $a2.
                   f.loop_replace[0] =
                       "        addiu $a3, $zero, 5\n        lui $at, 0x3F80\n        mtc1 $at, $f12\n"
                       "        jal 0x191410\n        nop";
                 },
                 "unknown staged loop row A"},
        BadLoops{"RowBFromAnUnknownRegister",
                 [](Fixture& f) {
                   // None of the generated code sets $s3, so adding 5 to it gives no known row.
                   f.loop_replace[0] =
                       "        addiu $a2, $zero, 5\n        addiu $a3, $s3, 5\n        lui $at, 0x3F80\n"
                       "        mtc1 $at, $f12\n        jal 0x191410\n        nop";
                 },
                 "unknown staged loop row B"},
        BadLoops{"DistanceFromAnArithmeticResult",
                 [](Fixture& f) {
                   // $f12 holds a known 1.0 before the add.s, so this fails only if the scan
                   // forgets a register written by arithmetic it does not follow.
                   f.loop_replace[4] =
                       "        addiu $a2, $zero, 5\n        addiu $a3, $zero, 6\n        lui $at, 0x3F80\n"
                       "        mtc1 $at, $f12\n        add.s $f12, $f12, $f12\n"
                       "        jal 0x191410\n        nop";
                 },
                 "unknown staged root distance"},
        BadLoops{"DistanceLoadedFromMemory",
                 [](Fixture& f) {
                   f.loop_replace[4] =
                       "        addiu $a2, $zero, 5\n        addiu $a3, $zero, 6\n"
                       "        lwc1 $f12, 0($sp)\n        jal 0x191410\n        nop";
                 },
                 "unknown staged root distance"},
        BadLoops{"RowAPastTheRecords", [](Fixture& f) { f.row_a = [](int n) { return n == 8 ? 1144 : n; }; },
                 "invalid original staged loop constructor"},
        BadLoops{"RowBPastTheRecords", [](Fixture& f) { f.row_b = [](int n) { return n == 9 ? 1144 : n; }; },
                 "invalid original staged loop constructor"},
        BadLoops{"ZeroDistance", [](Fixture& f) { f.loop_replace[3] = loop_call(0, 5, 6, 0.0F); },
                 "invalid original staged loop constructor"},
        BadLoops{"NegativeDistance", [](Fixture& f) { f.loop_replace[3] = loop_call(0, 5, 6, -1.0F); },
                 "invalid original staged loop constructor"},
        BadLoops{"InfiniteDistance",
                 [](Fixture& f) {
                   // Shape 0 puts the distance straight into $f12. Infinity has only zeros in its
                   // low 16 bits, so it passes through the lui unchanged.
                   f.loop_replace[3] = loop_call(0, 5, 6, std::numeric_limits<float>::infinity());
                 },
                 "invalid original staged loop constructor"},
        BadLoops{"OneCallShort", [](Fixture& f) { f.loop_calls = 107; },
                 "expected 108 staged loop constructors"},
        BadLoops{"OneCallTooMany", [](Fixture& f) { f.loop_calls = 109; },
                 "expected 108 staged loop constructors"}),

    [](const ::testing::TestParamInfo<BadLoops>& info) { return std::string(info.param.name); });

TEST(StagedLoops, KeepsRegisterZeroAtZero) {
  // A copy into register 0 (which the console ignores) must not give row A a value.
  Fixture f;
  // If the copy took effect, register 0 would hold 0x120000, row A would become 0x120007 and row B
  // 0x120000. With register 0 fixed they are 7 and 0.
  f.loop_replace[0] =
      "        lui $t0, 0x12\n        addu $zero, $t0, $zero\n        addiu $a2, $zero, 7\n"
      "        daddu $a3, $zero, $zero\n        lui $at, 0x3F80\n        mtc1 $at, $f12\n"
      "        jal 0x191410\n        nop";
  const Bytes exe = f.executable();
  auto elf = timeline::Elf::parse(exe);
  ASSERT_TRUE(elf);
  auto loops = timeline::staged_loop_distances(*elf);
  ASSERT_TRUE(loops) << error_of(loops);
  EXPECT_EQ((*loops)[0], (timeline::LoopDistance{7, 0, 1.0F}));
}

}  // namespace
}  // namespace timeline_bank_test
