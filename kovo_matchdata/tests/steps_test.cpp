/*
 * Tests step programs at three stages: ks::load parsing authored text, ks::compile turning a disc
 * script into steps, and the shipped text as a whole. The text tests pass small snippets through
 * with_rows, because load refuses a text in which a row is missing, and compare the packed step
 * fields or the exact error message. The compiler tests build an executable holding one script,
 * run the playback compiler over it and compare the resulting steps, with and without authored
 * events to merge. The shipped tests load the real text afresh for each test and walk its rows for
 * ranges, catch frames, fakes and termination.
 */
#include "kovo_matchdata/disc/steps.hpp"

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_assets/motion/playback.hpp"
#include "kovo_matchdata/tests/step_names.hpp"
#include "testkit/executable/scripts_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace steps_test {
namespace {

namespace ks = kovo_matchdata::disc::steps;
using kovo_assets::timeline::Animation;
using kovo_sim::body::steps::kTables;
using kovo_sim::body::steps::Table;
using kovo_sim::body::trick::Program;
using kovo_sim::body::trick::Step;

// The per-table arrays in Authored (programs, names, lines) are indexed by the enum's value, and a
// scoped enum does not convert to an index by itself.
std::size_t at(Table t) { return static_cast<std::size_t>(t); }

// Records 0 walk, 1 run, 2 walk again, 3 unnamed, 4 jog.
std::vector<Animation> records() {
  // The second "walk" shows which record a repeated name picks, and the unnamed record can be
  // reached only by number. With five records #4 is the last valid number, so the refusal case for
  // #5 sits exactly on the limit.
  return {{"walk", false}, {"run", false}, {"walk", true}, {std::nullopt, false}, {"jog", false}};
}

// `custom` first (so its line numbers are its own), then an empty header for every row it does
// not declare.
std::string with_rows(const std::string& custom,
                      const std::vector<std::pair<Table, std::uint16_t>>& declared) {
  // Error messages quote line numbers, so the filler has to follow the custom text; put before it,
  // it would shift every expected number.
  std::string out = custom;
  for (const auto& t : kTables) {
    for (std::uint16_t r = 0; r < t.rows; ++r) {
      // `declared` must name exactly the rows that `custom` gives a header. A row left out of it
      // gets a second header and load answers "given twice"; a row listed but not written ends as
      // "has no program".
      if (std::find(declared.begin(), declared.end(), std::pair{t.table, r}) == declared.end()) {
        out += fmt::format("{} {}\n", t.name, r);
      }
    }
  }
  return out;
}

// A failed load throws, since a function that returns a value cannot use ASSERT; gtest reports the
// exception with load's own message as the failure of the calling test.
ks::Authored loaded(const std::string& text) {
  auto r = ks::load(text, records());
  if (!r) throw std::runtime_error(r.error().to_string());
  return std::move(*r);
}

const Program& program(const ks::Authored& a, Table t, std::size_t row) {
  return a.contents.programs[at(t)][row];
}

// --- The text --------------------------------------------------------------------------------------

TEST(StepText, StepsTakeTheirFieldsByName) {
  const ks::Authored a = loaded(with_rows(R"(# a comment
move 14 "jog"   # the row's own disc name
  blend clip=walk left=#4 frame=3 ticks=4
  blend_pick clip=run other=keep frame=2 ticks=0 by=side
  sweep to=0x10 ticks=5
  play to=20 ticks=40 speed=2.0
  jump angle=256 speed=0.25 rise=0.2
  plant sub=1 keep=1 rule=243 bone_a=15 bone_b=19
  takeoff countdown=24 aim_clip=run lead=-1 meet=24 frame=57 both=1
  reach first=0.4 ahead=4 frame=57 cap=1
  mark bits=0x80000000
  cue4 e3=7 c=-1 d=1.5
)",
                                          {{Table::Move, 14}}));
  const Program& p = program(a, Table::Move, 14);
  ASSERT_EQ(p.size(), 10u);
  EXPECT_EQ(a.contents.names[at(Table::Move)][14], std::optional<std::string>("jog"));
  EXPECT_EQ(a.lines[at(Table::Move)][14], 2u);
  // The lowest-numbered record of a name; a number as given; keep is 0xFFFF.
  EXPECT_EQ(p[0].kind, 2);
  EXPECT_EQ(p[0].c_lo(), 0);
  EXPECT_EQ(p[0].c_hi(), 4);
  EXPECT_EQ(p[0].b, 3);
  EXPECT_EQ(p[0].a, 4);
  // Packed values can be read off the text: 0x102 is by=side as 0x100 over frame 2, and further
  // down 0xF301 has rule 243 (0xF3) as its high byte. Numbers may be given in hex, so to=0x10
  // comes out as 16.
  EXPECT_EQ(p[1].c_lo(), 1);
  EXPECT_EQ(p[1].c_hi(), 0xFFFF);
  EXPECT_EQ(p[1].b, 0x102);
  EXPECT_EQ(p[2].a, 16);
  EXPECT_EQ(p[2].b, 5);
  EXPECT_EQ(p[3].c_float(), 2.0f);
  EXPECT_EQ(p[3].b, 40);
  EXPECT_EQ(p[4].b, 256);
  EXPECT_EQ(p[4].c_float(), 0.25f);
  EXPECT_EQ(p[4].d, 0.2f);
  EXPECT_EQ(p[5].a, 1);
  EXPECT_EQ(p[5].b, 0xF301);
  EXPECT_EQ(p[5].c, 15 | (19 << 8));
  // Small fields share the bits of a float here, so they are compared as integers under a mask; as
  // floats these patterns would mean nothing. Only the masked bits are checked. For the reach
  // step, ahead=4 fills bits 0 to 7, frame=57 bits 8 to 15 and cap=1 bit 16.
  EXPECT_EQ(p[6].d_bits() & 0xFF, 24u);
  EXPECT_EQ(p[6].e, (std::array<std::uint16_t, 8>{1, 0xFFFF, 0xFFFF, 0, 24, 57, 0, 1}));
  EXPECT_EQ(p[7].d_bits() & 0xFFFFFF, 4u | (57u << 8) | (1u << 16));
  EXPECT_EQ(p[7].c_float(), 0.4f);
  // All 32 bits of a mark are usable, the top one included, although the value is kept in a signed
  // integer; hence the cast in the expectation.
  EXPECT_EQ(p[8].c, static_cast<std::int32_t>(0x80000000u));
  EXPECT_EQ(p[9].kind, 4);
  EXPECT_EQ(p[9].e[3], 7);
  EXPECT_EQ(p[9].c, -1);
  EXPECT_EQ(p[9].d, 1.5f);
}

// Label lines take no pc of their own: @other is 2, @after 4, @after2 5 and @end 10, so the
// fourteen lines after the header that are not all steps give 11 steps. if_clip and if_hang store
// distances, the other branches store the target's pc itself.
TEST(StepText, LabelsBecomePcsAndTheOffsetsOfClipAndHangBranches) {
  const ks::Authored a = loaded(with_rows(R"(stand 3
  if_clip clip=run to=@other skip=@after
  mark bits=1
@other
  sweep to=2 ticks=1
  mark bits=4
@after
  if_hang to=@after2 skip=@after2
@after2
  every n=3 to=@other
  goto to=@end
  if_shown to=@other clips=walk,run,#4,keep
  if_right to=@end
  if_asked to=@other
@end
  end
)",
                                          {{Table::Stand, 3}}));
  const Program& p = program(a, Table::Stand, 3);
  ASSERT_EQ(p.size(), 11u);
  EXPECT_EQ(p[0].kind, 27);
  EXPECT_EQ(p[0].a, 1);  // next is 1, @other is 2
  EXPECT_EQ(p[0].b, 2);  // @other to @after
  EXPECT_EQ(p[0].c_lo(), 1);
  // Both labels name the step right after this one, so both distances are 0. That is the smallest
  // case allowed, as a label before the next step is refused.
  EXPECT_EQ(p[4].kind, 28);
  EXPECT_EQ(p[4].a, 0);
  EXPECT_EQ(p[4].b, 0);
  EXPECT_EQ(p[5].a, 3);
  EXPECT_EQ(p[5].b, 2);
  EXPECT_EQ(p[6].a, 10);
  EXPECT_EQ(p[7].a, 2);
  // The four clips of if_shown are spread over several fields in the order written: walk (0) here,
  // run (1) and #4 in the two halves of the next value, and keep as 0xFFFF in the first extra
  // slot.
  EXPECT_EQ(p[7].b, 0);
  EXPECT_EQ(p[7].c, static_cast<std::int32_t>(1u | (4u << 16)));
  EXPECT_EQ(p[7].e[0], 0xFFFF);
  EXPECT_EQ(p[8].a, 10);
  EXPECT_EQ(p[9].a, 2);
}

// Covers a template that uses another and passes its own $clip on, a default that one use
// overrides, arithmetic on a parameter, and rows that share a program declared further down the
// text.
TEST(StepText, TemplatesSubstituteTheirParametersAndRowsShare) {
  const ks::Authored a = loaded(
      with_rows(R"(template swing clip end fade=4
  blend clip=$clip frame=0 ticks=$fade
  sweep to=$end ticks=$end-2
endtemplate
template twice clip
  use swing clip=$clip end=10
  use swing clip=$clip end=20 fade=1
endtemplate
reaction 5
  use twice clip=run
  end
reaction 6 = reaction 7
reaction 7 = reaction 5
trick 21
  columns offsets=0.5,1,-0.5,1 flags=0x0B mask=0x21
  toss forward=1.5 up=4 side=-0.5
  use swing clip=walk end=8
)",
                {{Table::Reaction, 5}, {Table::Reaction, 6}, {Table::Reaction, 7}, {Table::Trick, 21}}));
  const Program& p = program(a, Table::Reaction, 5);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].a, 4);
  // $end-2 is worked out for each use: end=10 gives 8 ticks here, and end=20 gives 18 in the
  // second use. The fade is 4 by default in the first use and 1 where it is passed.
  EXPECT_EQ(p[1].a, 10);
  EXPECT_EQ(p[1].b, 8);
  EXPECT_EQ(p[2].a, 1);
  EXPECT_EQ(p[3].b, 18);
  // Row 6 points at row 7 before row 7 has been declared, and row 7 points on to row 5, so sharing
  // has to be resolved after the whole text is read and through more than one link.
  EXPECT_EQ(program(a, Table::Reaction, 6), p);
  EXPECT_EQ(program(a, Table::Reaction, 7), p);
  const auto& c = a.contents.tricks[21];
  EXPECT_EQ(c.offsets, (std::array<std::array<float, 2>, 2>{{{0.5f, 1.0f}, {-0.5f, 1.0f}}}));
  EXPECT_EQ(c.flags, 0x0B);
  EXPECT_EQ(c.mask, 0x21);
  // Toss offsets exist for trick rows 21..69 only and are stored from index 0, so row 21 is entry
  // 0 and entry 1 below is row 22.
  EXPECT_EQ(a.contents.toss.forward[0], 1.5f);
  EXPECT_EQ(a.contents.toss.side[0], -0.5f);
  EXPECT_EQ(a.contents.toss.up[1], 3.5f);  // untouched rows keep the defaults
  // A header without steps is a valid row with an empty program; only a row with no header at all
  // is refused.
  EXPECT_TRUE(program(a, Table::Dive, 1).empty());
}

// One bad text and the whole message expected for it, compared word for word, so rewording an
// error in the loader means changing its case here. The name becomes part of the gtest case name
// and must be unique within the list.
struct Refusal {
  const char* name;
  std::string text;
  std::string message;
};

class StepTextRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(StepTextRefuses, WithTheLineAndRow) {
  const auto r = ks::load(GetParam().text, records());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), GetParam().message);
}

std::string in_move_14(const std::string& steps) {
  return with_rows("move 14\n" + steps, {{Table::Move, 14}});
}

// Cases such as "trik 3" leave out nearly every row yet expect the error of their own line, so
// errors in a line must be reported before the check for missing rows. An error inside a template
// is reported at the row's outermost `use`. "loop in a tick" has only a mark and a goto, neither
// of which lets a tick pass, and is reported on the row's header line.
INSTANTIATE_TEST_SUITE_P(
    Messages, StepTextRefuses,
    testing::Values(
        Refusal{"kind", in_move_14("  blend clip=walk frame=0 ticks=2\n  swep to=4 ticks=2\n"),
                "step programs line 3: move 14: unknown kind \"swep\""},
        Refusal{"field", in_move_14("  sweep to=4 tick=2\n"),
                "step programs line 2: move 14: unknown field \"tick\" for sweep"},
        Refusal{"field form", in_move_14("  sweep 4\n"),
                "step programs line 2: move 14: a field is <name>=<value>, not \"4\""},
        Refusal{"value", in_move_14("  sweep to=ten\n"),
                "step programs line 2: move 14: bad value \"ten\" for to"},
        Refusal{"range", in_move_14("  sweep to=300\n"),
                "step programs line 2: move 14: to 300 out of range (0..255)"},
        Refusal{"clip", in_move_14("  blend clip=nowhere\n"),
                "step programs line 2: move 14: clip \"nowhere\" is not among the disc's animation records"},
        Refusal{"header clip", with_rows("move 14 \"nowhere\"\n", {{Table::Move, 14}}),
                "step programs line 1: move 14: clip \"nowhere\" is not among the disc's animation records"},
        Refusal{"record", in_move_14("  blend clip=#5\n"),
                "step programs line 2: move 14: record 5 past the disc's 5 animation records"},
        Refusal{"label", in_move_14("  goto to=@there\n"),
                "step programs line 2: move 14: unknown label \"there\""},
        Refusal{"label twice", in_move_14("@a\n  end\n@a\n"),
                "step programs line 4: move 14: label \"a\" given twice"},
        Refusal{"label behind", in_move_14("@a\n  end\n  if_hang to=@a\n"),
                "step programs line 4: move 14: label \"@a\" lies before the step after this one"},
        Refusal{"skip alone", in_move_14("  if_hang skip=@a\n@a\n"),
                "step programs line 2: move 14: skip needs a `to` label"},
        Refusal{"loop in a tick", in_move_14("@top\n  mark bits=1\n  goto to=@top\n"),
                "step programs line 1: move 14: its steps can loop within one tick (from pc 0)"},
        Refusal{"too long", in_move_14([] {
                  std::string s;
                  for (int i = 0; i < 256; ++i) s += "  nop\n";
                  return s;
                }()),
                "step programs line 257: move 14: more than 255 steps"},
        Refusal{"table", "trik 3\n", "step programs line 1: unknown table \"trik\""},
        Refusal{"outside", "  end\n", "step programs line 1: a step outside a row"},
        Refusal{"past the table", "reaction 87\n",
                "step programs line 1: reaction 87 past the table (87 rows)"},
        Refusal{"bad row", "reaction x\n", "step programs line 1: bad row \"x\""},
        Refusal{"no row", "reaction\n", "step programs line 1: a row header needs a table and a row"},
        Refusal{"header", "move 3 x\n",
                "step programs line 1: move 3: a row header is <table> <row> [\"name\"] [= <table> <row>]"},
        Refusal{"twice", "move 3\nmove 3\n", "step programs line 2: move 3 given twice"},
        Refusal{"quote", "move 3 \"walk\n", "step programs line 1: a name without its closing quote"},
        Refusal{"shared with steps", "move 3 = move 4\n  end\n",
                "step programs line 2: move 3: a row that shares another's program has no steps of its own"},
        Refusal{"circle",
                with_rows("move 3 = move 4\nmove 4 = move 3\n", {{Table::Move, 3}, {Table::Move, 4}}),
                "step programs line 1: move 3: shares in a circle"},
        Refusal{"missing", with_rows("", {{Table::Dive, 1}}), "step programs: dive 1 has no program"},
        Refusal{"template", in_move_14("  use nothing\n"),
                "step programs line 2: move 14: unknown template \"nothing\""},
        Refusal{"parameter", "template t a\n  end\nendtemplate\n" + in_move_14("  use t a=1 b=2\n"),
                "step programs line 5: move 14: template \"t\" has no parameter \"b\""},
        Refusal{"needs", "template t a\n  end\nendtemplate\n" + in_move_14("  use t\n"),
                "step programs line 5: move 14: template \"t\" needs \"a\""},
        Refusal{"deep", "template t\n  use t\nendtemplate\n" + in_move_14("  use t\n"),
                "step programs line 5: move 14: templates nest too deep"},
        Refusal{"template twice", "template t\nendtemplate\ntemplate t\nendtemplate\n",
                "step programs line 3: template \"t\" given twice"},
        Refusal{"endtemplate", "endtemplate\n", "step programs line 1: endtemplate outside a template"},
        Refusal{"unclosed", "template t\n  end\n", "step programs line 1: template \"t\" has no endtemplate"},
        Refusal{"columns", in_move_14("  columns flags=1\n"),
                "step programs line 2: move 14: columns belong to trick rows"},
        Refusal{"toss", with_rows("trick 3\n  toss up=1\n", {{Table::Trick, 3}}),
                "step programs line 2: trick 3: toss offsets belong to trick rows 21..69"},
        Refusal{"offsets", with_rows("trick 3\n  columns offsets=1,2,3\n", {{Table::Trick, 3}}),
                "step programs line 2: trick 3: bad value \"1,2,3\" for offsets"},
        Refusal{"mask", with_rows("trick 3\n  columns mask=256\n", {{Table::Trick, 3}}),
                "step programs line 2: trick 3: mask 256 out of range (0..255)"},
        Refusal{"flags", with_rows("trick 3\n  columns flags=x\n", {{Table::Trick, 3}}),
                "step programs line 2: trick 3: bad value \"x\" for flags"},
        Refusal{"columns field", with_rows("trick 3\n  columns script=1\n", {{Table::Trick, 3}}),
                "step programs line 2: trick 3: unknown field \"script\" for columns"},
        Refusal{"toss field", with_rows("trick 21\n  toss down=1\n", {{Table::Trick, 21}}),
                "step programs line 2: trick 21: unknown field \"down\" for toss"},
        Refusal{"toss value", with_rows("trick 21\n  toss up=high\n", {{Table::Trick, 21}}),
                "step programs line 2: trick 21: bad value \"high\" for up"},
        Refusal{"template name", "template\n", "step programs line 1: a template needs a name"},
        Refusal{"use alone", in_move_14("  use\n"), "step programs line 2: move 14: use needs a template"},
        Refusal{"template body",
                "template t a\n  sweep to=$b ticks=2\nendtemplate\n" + in_move_14("  use t a=1\n"),
                "step programs line 5: move 14: template \"t\" line 2 names no parameter \"$b\""},
        Refusal{"label line", in_move_14("@a @b\n"),
                "step programs line 2: move 14: a label line holds one @label"},
        Refusal{"bare at", in_move_14("@\n"), "step programs line 2: move 14: a label line holds one @label"},
        Refusal{"record number", in_move_14("  blend clip=#x\n"),
                "step programs line 2: move 14: bad value \"#x\" for clip"},
        Refusal{"not a label", in_move_14("  goto to=3\n"),
                "step programs line 2: move 14: bad value \"3\" for to: a label"},
        Refusal{"selector", in_move_14("  blend_pick clip=walk by=left\n"),
                "step programs line 2: move 14: bad value \"left\" for by: side or handed"},
        Refusal{"skip before to", in_move_14("  if_clip clip=walk to=@b skip=@a\n@a\n  nop\n@b\n  end\n"),
                "step programs line 2: move 14: the skip label lies before the `to` label"},
        Refusal{"thirteen clips",
                in_move_14("  if_shown to=@a "
                           "clips=walk,walk,walk,walk,walk,walk,walk,walk,walk,walk,walk,walk,walk\n@a\n"),
                "step programs line 2: move 14: if_shown tests at most 12 clips"},
        Refusal{"shared table", "move 3 = trik 4\n", "step programs line 1: move 3: unknown table \"trik\""}),
    [](const testing::TestParamInfo<Refusal>& info) {
      // gtest accepts only letters, digits and underscores in the names of parameterized tests, so
      // the spaces of the readable names have to go.
      std::string n = info.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

// --- The compiler ----------------------------------------------------------------------------------

// Clips 7 and 8 have 20 frames, 9 has 300, 10 none.
std::optional<std::uint32_t> frames_of(std::uint16_t record) {
  // The equal lengths of 7 and 8 let one be the other's left-hand clip, where 9 is refused. The
  // 300 frames of 9 leave room for frames that are valid in the clip but too large for a step's
  // 0..255.
  switch (record) {
    case 7:
    case 8:
      return 20;
    case 9:
      return 300;
    default:
      return std::nullopt;
  }
}

// Going through a built executable and the real playback compiler means ks::compile is tested on
// the input it gets from that compiler, not on operations put together by hand. Bytecode that the
// playback compiler refuses throws, so it shows up as a broken test case and not as a refusal by
// ks::compile.
kovo_assets::playback::Program compiled(const kovo_testkit::Bytecode& code) {
  kovo_testkit::ScriptsExeBuilder b;
  const std::uint32_t address = b.script("s", code);
  const std::vector<std::uint8_t> exe = b.build();
  auto p = kovo_assets::playback::compile(exe, address, 0);
  if (!p) throw std::runtime_error(p.error().to_string());
  return std::move(*p);
}

// The fields not passed in keep a Step's defaults. Whole steps are compared, so a compiled step
// that sets one of those fields differs from the expected one.
Step step(std::uint8_t kind, std::uint8_t a, std::uint16_t b, std::int32_t c) {
  Step s;
  s.kind = kind;
  s.a = a;
  s.b = b;
  s.c = c;
  return s;
}

// Both halves are 0xFFFF, the "keep" clip, so a blend with this value changes the frame and leaves
// the clips shown as they are.
constexpr std::int32_t kKeep = static_cast<std::int32_t>(0xFFFFFFFFu);
std::int32_t clips(std::uint16_t lo, std::uint16_t hi) {
  // The first clip goes in the low half and the left-hand one in the high half: clips(7, 8) is 7 +
  // 8 * 65536 = 524295. Widening hi before the shift keeps it an unsigned 32-bit shift.
  return static_cast<std::int32_t>(lo | (std::uint32_t{hi} << 16));
}

struct Mapping {
  const char* name;
  kovo_testkit::Bytecode code;
  Program steps;
};

class StepCompiler : public testing::TestWithParam<Mapping> {};

// The authored program is empty here, so nothing is merged and the output is the script's motion
// alone.
TEST_P(StepCompiler, WritesEachPlaybackOpAsSteps) {
  const auto out = ks::compile(compiled(GetParam().code), Program{}, frames_of);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, GetParam().steps);
}

using kovo_testkit::Bytecode;
// Edge cases worth tracing: in "moves" the move_to with 0 ticks becomes a sweep of 1 tick, and
// move_by(30) from frame 16 would reach 46 but stops at 19, the last of 20 frames. In
// "play_to_end" 19 frames at 2.0 take 38 ticks; begun on frame 19 there is nothing left to play,
// so a blend of 0 ticks stands in. After "loop" neither the later blend nor an end step is
// written, as a loop is never left.
INSTANTIATE_TEST_SUITE_P(
    Ops, StepCompiler,
    testing::Values(
        Mapping{"blend", Bytecode().blend(7, 3, 4).end(), {step(2, 4, 3, clips(7, 7)), step(15, 0, 0, 0)}},
        Mapping{"blend_left",
                Bytecode().blend(7, 3, 4, {{0xF8, 8}}).end(),
                {step(2, 4, 3, clips(7, 8)), step(15, 0, 0, 0)}},
        Mapping{"blend_keep",
                Bytecode().blend(7, 0, 0).blend(static_cast<std::uint32_t>(-1000), 5, 2).end(),
                {step(2, 0, 0, clips(7, 7)), step(2, 2, 5, kKeep), step(15, 0, 0, 0)}},
        Mapping{"step",
                Bytecode().blend(7, 4, 0).step(3).end(),
                {step(2, 0, 4, clips(7, 7)), step(2, 0, 5, kKeep), step(8, 5, 3, 0), step(15, 0, 0, 0)}},
        Mapping{"moves",
                Bytecode()
                    .blend(7, 0, 0)
                    .move_to(10, 5)
                    .bytes({0x8D, 0xEE, 12, 0xFD})
                    .bytes({0x8D, 0xEE, 14, 0xFE})
                    .move_to(16, 0)
                    .move_by(30, 2)
                    .end(),
                {step(2, 0, 0, clips(7, 7)), step(8, 10, 5, 0), step(11, 12, 0, 0), step(10, 14, 0, 0),
                 step(8, 16, 1, 0), step(8, 19, 2, 0), step(15, 0, 0, 0)}},
        Mapping{"play_to_end",
                Bytecode().blend(7, 0, 0).play_to_end(2.0f).end(),
                {step(2, 0, 0, clips(7, 7)), step(9, 19, 38, std::bit_cast<std::int32_t>(2.0f)),
                 step(15, 0, 0, 0)}},
        Mapping{"play_to_end_at_the_end",
                Bytecode().blend(7, 19, 0).play_to_end(2.0f).end(),
                {step(2, 0, 19, clips(7, 7)), step(2, 0, 19, kKeep), step(15, 0, 0, 0)}},
        Mapping{"loop",
                Bytecode().blend(8, 0, 0).loop(1.5f).blend(7, 0, 0).end(),
                {step(2, 0, 0, clips(8, 8)), step(29, 20, 0, std::bit_cast<std::int32_t>(1.5f))}},
        Mapping{"markers",
                Bytecode().blend(7, 0, 0).marker(5).marker(1).step(2).end(),
                {step(2, 0, 0, clips(7, 7)), step(15, 0, 0, 0)}}),
    [](const testing::TestParamInfo<Mapping>& info) { return std::string(info.param.name); });

// ks::compile answers with the reason alone and no partly converted program, so a caller has one
// clear case in which to keep the authored program.
TEST(StepCompilerFallback, UsesTheAuthoredProgramWholeWhenTheScriptDoesNotFitAndSaysWhy) {
  struct Case {
    const char* name;
    Bytecode code;
    Program authored;
    const char* why;
  };
  // The move to 260 lies inside the 300 frames of clip 9, so it is not cut back to the clip's end
  // and is refused for not fitting 0..255. An authored branch names pcs of the authored program,
  // which no longer hold once the script's steps replace its motion. The last case is the script's
  // blend and end added to 255 authored steps: 257.
  const Case cases[] = {
      {"a frame above 255", Bytecode().blend(9, 300, 0).end(), {}, "frame 300 does not fit a step (0..255)"},
      {"a move past 255",
       Bytecode().blend(9, 250, 0).move_by(10, 2).end(),
       {},
       "frame 260 does not fit a step (0..255)"},
      {"a clip without a frame count", Bytecode().blend(10, 0, 0).end(), {}, "clip 10 has no frame count"},
      {"a left clip of another length",
       Bytecode().blend(7, 0, 0, {{0xF8, 9}}).end(),
       {},
       "its left-hand clip 9 is not as long as clip 7"},
      {"no clip shown", Bytecode().step(3).end(), {}, "it shows no clip"},
      {"an authored branch",
       Bytecode().blend(7, 0, 0).end(),
       {step(30, 0, 0, 0)},
       "the authored program branches, which the script cannot carry"},
      {"more than 255 steps", Bytecode().blend(7, 0, 0).end(), Program(255, step(0, 0, 0, 1)),
       "it comes to 257 steps with the authored events (at most 255)"},
  };
  for (const Case& c : cases) {
    const auto out = ks::compile(compiled(c.code), c.authored, frames_of);
    ASSERT_FALSE(out.has_value()) << c.name;
    EXPECT_EQ(out.error().to_string(), c.why) << c.name;
  }
}

// Motion comes from the disc and events from the authored program; the authored blend, sweeps and
// end serve only to date the events.
TEST(StepCompilerMerge, AuthoredEventsLandBeforeTheMotionThatReachesTheirFrame) {
  // Authored: the catch's first step, a blend, the hold mark at frame 10, a release at 16 and a
  // mark past every frame the disc's motion reaches.
  const Program authored{step(4, 0, 0, 0),     step(2, 3, 0, clips(7, 7)), step(8, 10, 10, 0),
                         step(0, 0, 0, 0x200), step(8, 16, 6, 0),          step(1, 0, 0, 0x2),
                         step(8, 40, 6, 0),    step(0, 0, 0, 0x40),        step(15, 0, 0, 0)};
  const auto out =
      ks::compile(compiled(Bytecode().blend(7, 0, 4).move_to(6, 6).move_to(12, 6).move_to(18, 6).end()),
                  authored, frames_of);
  ASSERT_TRUE(out.has_value());
  // The mark dated 10 falls between the sweeps to 6 and 12, so it goes before the sweep to 12; the
  // one dated 16 goes before the sweep to 18. The mark at 40 is past all motion and is still kept,
  // just before the end step.
  const Program want{step(4, 0, 0, 0),     step(2, 4, 0, clips(7, 7)), step(8, 6, 6, 0),
                     step(0, 0, 0, 0x200), step(8, 12, 6, 0),          step(1, 0, 0, 0x2),
                     step(8, 18, 6, 0),    step(0, 0, 0, 0x40),        step(15, 0, 0, 0)};
  EXPECT_EQ(*out, want);
}

TEST(StepCompilerMerge, CatchesKeepTheirAuthoredFirstStepFirst) {
  for (const std::uint8_t first : {4, 13}) {
    // The kind 13 step gets a value other than zero so that the comparison below also shows that
    // its contents survive the merge, not only its kind.
    Step s = step(first, first == 13 ? 27 : 0, 0, 0);
    const auto out =
        ks::compile(compiled(Bytecode().blend(8, 2, 3).move_to(15, 10).end()),
                    Program{s, step(2, 3, 0, clips(8, 8)), step(8, 15, 15, 0), step(15, 0, 0, 0)}, frames_of);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->front(), s);
    EXPECT_EQ((*out)[1].kind, 2);
  }
}

// --- The shipped file ------------------------------------------------------------------------------

class ShippedPrograms : public testing::Test {
 protected:
  // The initializer runs for each test, so no test sees another's changes. If the shipped text
  // does not load, the fixture's construction throws and every test of this fixture fails with
  // load's message.
  ks::Authored a = [] {
    auto r = ks::load(ks::shipped_text(), step_names::records());
    if (!r) throw std::runtime_error(r.error().to_string());
    return std::move(*r);
  }();
};

TEST_F(ShippedPrograms, EveryRowParsesWithKindsAndBranchesInRange) {
  ASSERT_FALSE(ks::shipped_text().empty());
  for (const auto& t : kTables) {
    for (std::size_t r = 0; r < t.rows; ++r) {
      const Program& p = program(a, t.table, r);
      // With at most 255 steps even the pc just past the last step fits in one byte, which branch
      // targets depend on.
      ASSERT_LE(p.size(), 255u);
      for (std::size_t pc = 0; pc < p.size(); ++pc) {
        const Step& s = p[pc];
        const std::string where = fmt::format("{} {} pc {}", t.name, r, pc);
        EXPECT_LE(s.kind, 34) << where;
        switch (s.kind) {
          case 27:
          case 28:
            // These two kinds hold distances counted from the next step, the second one added to
            // the first. Landing exactly on p.size(), just past the last step, is allowed here and
            // for the pcs checked below.
            EXPECT_LE(pc + 1 + s.a + s.b_lo(), p.size()) << where;
            break;
          case 30:
          case 32:
          case 33:
          case 34:
            EXPECT_LE(s.a, p.size()) << where;
            break;
          case 31:
            // This kind keeps its count where the other branches keep their target, so the pc to
            // check is in the low byte of the other field.
            EXPECT_LE(s.b_lo(), p.size()) << where;
            break;
          case 8:
            // A sweep has to take at least one tick; the compiler keeps the same rule by raising 0
            // to 1.
            EXPECT_GE(s.b_lo(), 1) << where;
            break;
          default:
            break;
        }
        if (s.kind == 2 || s.kind == 3) {
          // Both clips are checked, the right and the left-hand one. 0xFFFF keeps the clip shown
          // and is no record number, so it must be let through before the range test.
          for (std::uint16_t clip : {s.c_lo(), s.c_hi()}) {
            EXPECT_TRUE(clip == 0xFFFF || clip < step_names::allowed().size()) << where;
          }
        }
      }
    }
  }
}

TEST_F(ShippedPrograms, CatchesStartAsTheirRowsSayAndShowTheirClipThroughTheCatchFrame) {
  // The first step of each catch row: 4 for a standing catch (it follows the clip's root), 13 for
  // a running one (it drifts with the catcher), and the frame at which the ball meets the hands.
  const std::pair<std::uint8_t, std::uint8_t> rows[39] = {
      {4, 10},  {13, 10}, {4, 11},  {13, 11}, {4, 11},  {13, 11}, {4, 15},  {13, 15}, {4, 15},  {13, 15},
      {4, 11},  {13, 11}, {4, 11},  {13, 11}, {4, 6},   {4, 17},  {13, 17}, {4, 17},  {13, 17}, {4, 17},
      {13, 17}, {4, 17},  {13, 17}, {4, 17},  {13, 17}, {4, 17},  {13, 17}, {4, 7},   {4, 11},  {4, 12},
      {4, 12},  {4, 7},   {4, 7},   {4, 16},  {4, 16},  {4, 5},   {4, 5},   {4, 7},   {4, 7}};
  for (std::size_t r = 0; r < 39; ++r) {
    const Program& p = program(a, Table::Catch, r);
    ASSERT_FALSE(p.empty()) << r;
    EXPECT_EQ(p.front().kind, rows[r].first) << r;
    // A blend that only keeps the current clip does not count as showing one. `reached` is the
    // furthest frame that any sweep goes to, which may lie beyond the catch frame: row 0 needs a
    // sweep to 10 or further.
    bool shown = false;
    std::int32_t reached = 0;
    for (const Step& s : p) {
      if (s.kind == 2) shown = shown || s.c_lo() != 0xFFFF;
      if (s.kind == 8) reached = std::max<std::int32_t>(reached, s.a);
    }
    EXPECT_TRUE(shown) << r;
    EXPECT_GE(reached, rows[r].second) << r;
  }
}

TEST_F(ShippedPrograms, PumpFakesExactlyForTheScriptsThatHaveThem) {
  const std::set<std::size_t> with_fakes{0, 3, 4, 5, 6, 7, 16, 18, 19, 20, 21, 23, 31};
  for (std::size_t r = 0; r < 36; ++r) {
    // Comparing the two truth values catches both a fake that has gone missing and one written for
    // a row outside the set.
    EXPECT_EQ(!program(a, Table::PumpFake, r).empty(), with_fakes.contains(r)) << r;
  }
}

TEST_F(ShippedPrograms, EveryProgramNotEndingInALoopIsDoneWithin4096Ticks) {
  for (const auto& t : kTables) {
    for (std::size_t r = 0; r < t.rows; ++r) {
      const Program& p = program(a, t.table, r);
      // A program with a loop step need not finish, so it is excused from the check on `done`
      // below, but it is still stepped through all 4096 ticks to show that it does not throw.
      const bool loops = std::any_of(p.begin(), p.end(), [](const Step& s) { return s.kind == 29; });
      // step() is given a height on each tick, so every program has to finish at both values; a
      // fresh Run for each keeps the first pass from affecting the second.
      for (const float height : {0.0f, 3.0f}) {
        kovo_sim::body::trick::Run run;
        int ticks = 0;
        ASSERT_NO_THROW({
          while (!run.done && ticks < 4096) {
            run.step(p, height);
            ++ticks;
          }
        }) << t.name
           << " " << r;
        if (!loops) {
          EXPECT_TRUE(run.done) << t.name << " " << r << " at height " << height;
        }
      }
    }
  }
}

TEST_F(ShippedPrograms, SignatureRowsNameTheirAnimations) {
  for (std::size_t r = 1; r <= 13; ++r) EXPECT_TRUE(a.contents.names[at(Table::Move)][r].has_value()) << r;
  for (std::size_t r : {11, 12, 13, 14, 23})
    EXPECT_TRUE(a.contents.names[at(Table::JumpShot)][r].has_value()) << r;
  // Row 14 is the first move after the named rows 1 to 13 and must stay without a name.
  EXPECT_FALSE(a.contents.names[at(Table::Move)][14].has_value());
}

}  // namespace
}  // namespace steps_test
