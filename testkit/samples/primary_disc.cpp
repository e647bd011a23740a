/*
 * Builds a whole synthetic game disc in memory: an executable, a player and team database,
 * animation banks, model and picture archives, texts, sounds and movies. `make()` fills the fields
 * of a SamplePrimaryDisc from a SampleDiscSetup, and the `with_*` methods then replace or extend
 * fields in place and return the same disc, so they can be chained. Nothing becomes an image until
 * `add_to()` copies the fields into an IsoBuilder, which `builder()`, `image()`, `write()` and
 * `open()` all go through. Several parts are joined only by numbers: animation records, archive
 * entries and script offsets have to agree between the executable, the banks and the database.
 */
#include "testkit/samples/primary_disc.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

#include "kovo_assets/models/player.hpp"
#include "kovo_assets/motion/anim.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_matchdata/disc/steps.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/executable/console_code.hpp"
#include "testkit/executable/elf_writer.hpp"
#include "testkit/executable/scripts_writer.hpp"
#include "testkit/media/mpeg2_writer.hpp"
#include "testkit/media/nfx_writer.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/models/model_writer.hpp"
#include "testkit/motion/anim_writer.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <fmt/format.h>

namespace kovo_testkit {

// The linear search keeps the first occurrence of each name, so the result has no duplicates and
// stays in the order of the required list. The names are copied into strings that the caller owns.
std::vector<std::string> client_clips() {
  std::vector<std::string> names;
  for (const std::string_view name : kovo_assets::clip::required()) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> sample_game_clips() {
  // The client's required clips (each once), then the referee's.
  std::vector<std::string> names = client_clips();
  // The referee's names are appended without a duplicate check. The fill in animation_banks()
  // tolerates a repeat, because it adds a name only while no clip holds it.
  for (const char* referee :
       {"stndrlx_cradle", "ref01_regcourt_toss", "ref01_regcourt_runoff", "ref01_regcourt_runon"})
    names.emplace_back(referee);
  return names;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Archive entries of the stock players' looks.
constexpr std::size_t kEntries = 1024;
constexpr std::size_t kStagedScripts = 70;
// Ten shorts sheets, one a team, take entries 1014 to 1023 and so end exactly at the last of the
// 1024 entries. More teams would need a larger kEntries as well.
constexpr std::size_t kShortsEntry = 1014;
constexpr std::size_t kTeams = 10;
// The accessory ranges are inclusive at both ends: sheets 945 to 952, then models 953 to 1012,
// which stop just short of the shorts at 1014.
constexpr std::size_t kFirstAccessorySheet = 945;
constexpr std::size_t kLastAccessorySheet = 952;
constexpr std::size_t kFirstAccessoryModel = 953;
constexpr std::size_t kLastAccessoryModel = 1012;
constexpr std::array<std::size_t, 2> kBodies = {931, 934};  // builds 0 and 3, and build 1
// This entry holds a body only when the detail asks for every build; otherwise it stays empty like
// any other unfilled entry.
constexpr std::size_t kBuild2Body = 937;
constexpr std::array<std::size_t, 2> kRefereeEntries = {929, 930};  // the referee's model and sheet
// Records from here on wear fixed models (three entries of their own) rather than stock ones; the
// fixed models' entries end below the bodies at record 234.
constexpr std::size_t kFixedFirst = 145;
// One past the last fixed-model record. Record 233 takes entries 927 and 928; record 234 would
// take 929 and 930, which are the referee's, and record 235 would reach the first body at 931.
constexpr std::size_t kFixedModelsEnd = 234;

// Gives each frame one quaternion for bones 0, 15 and 19, turned about y, x and z in that order.
// The sideways part grows by `turn` a frame and the last component stays 1, so frame 0 is no
// rotation, and with turn 0.1 frame 3 holds 0.3. The quaternions are not scaled to unit length.
AnimChannel rotation_frames(std::size_t frames, float turn) {
  std::vector<std::vector<std::array<float, 4>>> f;
  for (std::size_t i = 0; i < frames; ++i) {
    const float s = turn * static_cast<float>(i);
    f.push_back({{0, s, 0, 1}, {s, 0, 0, 1}, {0, 0, s, 1}});
  }
  return raw_pose_quaternions({0, 15, 19}, f);
}

// A base clip: rotations of three bones, a still root and plain states.
void base_clip(AnimBankBuilder& bank, const std::string& name, std::uint16_t frames, float turn) {
  // State 0 on every frame marks these clips as plain; the clips that need a state word are built
  // directly in animation_banks().
  bank.animation(name, {rotation_frames(frames, turn)}, still_translation(frames),
                 constant_states(frames, 0));
}

// Every disc animation the shipped step programs name: row headers' quoted names and the clip
// values of steps and template uses (`clip=`, `alt=`), without record numbers and parameters.
std::set<std::string> step_program_clips() {
  // Scans the step text line by line: cut the comment, take the first quoted name, then collect
  // every clip and alt value. The set removes repeats and sorts the names, and animation_names()
  // relies on that order to number them the same way each time.
  std::set<std::string> names;
  const std::string_view text = kovo_matchdata::disc::steps::shipped_text();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline ends at the end of the text, and `at` then moves past it and
    // stops the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // A hash starts a comment only at the start of a line or after a blank. In "clip=#12" it
      // follows an equals sign, so the value survives this cut and is rejected below as a record
      // number.
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line = line.substr(0, i);
        break;
      }
    }
    if (const auto open = line.find('"'); open != std::string_view::npos) {
      const auto close = line.find('"', open + 1);
      if (close != std::string_view::npos) names.emplace(line.substr(open + 1, close - open - 1));
    }
    // The leading space is part of the key, so a longer word that merely ends in "clip=" does not
    // match.
    for (const std::string_view key : {std::string_view(" clip="), std::string_view(" alt=")}) {
      for (std::size_t k = line.find(key); k != std::string_view::npos; k = line.find(key, k + 1)) {
        const std::size_t from = k + key.size();
        // When the value runs to the end of the line, find_first_of gives npos and the length
        // becomes huge; substr clamps it to what is left, so the last value on a line is taken
        // whole.
        const std::string_view value = line.substr(from, line.find_first_of(" \t", from) - from);
        // Values that begin with a dollar sign are parameters, those that begin with a hash are
        // record numbers, and "keep" is a word of the step language; none of them names a clip.
        if (!value.empty() && value.front() != '$' && value.front() != '#' && value != "keep")
          names.emplace(value);
      }
    }
  }
  return names;
}

// The number of animation records, so the last is 1143. The staged loops count down from that end
// and rely on it.
constexpr std::uint32_t kAnimationRecords = 1144;

// The executable's animation records by index: 0 to 7 and 900 as the header says, from 10 on the
// step programs' further animations in name order, and with `whole_match` every record left up to
// the last a name of its own.
std::map<std::uint32_t, std::string> animation_names(bool whole_match) {
  // Records 0 and 1 share the name "walk"; main_executable() sets them apart by passing a flag for
  // record 1 alone. Other code here uses these numbers as literals, for example 900 in the
  // finisher and the slam script, so moving a name means changing those too.
  std::map<std::uint32_t, std::string> names = {{0, "walk"},         {1, "walk"},
                                                {2, "trick_spin"},   {3, "trick_spin_left"},
                                                {4, "rootless"},     {5, "dribble_stand_flair_5_r"},
                                                {6, "stateless"},    {7, "nowhere"},
                                                {900, "finish_dunk"}};
  // The names already placed, so that a step program which uses "walk" or "finish_dunk" does not
  // get a second record for it.
  std::set<std::string> named;
  for (const auto& [record, name] : names) named.insert(name);
  std::uint32_t record = 10;
  for (const std::string& name : step_program_clips()) {
    if (named.contains(name)) continue;
    while (names.contains(record)) ++record;
    // Numbers run upwards from 10 and the loop above steps over taken ones, so a name that would
    // land on 900 goes to 901.
    names.emplace(record++, name);
  }
  if (whole_match) {
    // Fills the gaps with names made from the record number, so record 8 becomes "match_0008".
    // animation_banks() calls this function again with the same flag and finds the same names,
    // which is what ties each record to its clip.
    for (std::uint32_t r = 0; r < kAnimationRecords; ++r) {
      if (!names.contains(r)) names.emplace(r, fmt::format("match_{:04}", r));
    }
  }
  return names;
}

// The clip of record `record` on the match disc (see the header).
void add_match_clip(AnimBankBuilder& bank, std::uint32_t record, const std::string& name) {
  (void)record;
  // Every match clip has the same content and differs only in name: 40 frames at 0.01 a frame, so
  // the last frame reaches 0.39, with state 0x4 throughout.
  constexpr std::uint16_t kFrames = 40;
  bank.animation(name, {rotation_frames(kFrames, 0.01f)}, still_translation(kFrames),
                 constant_states(kFrames, 0x4));
}

// Builds the six banks in a fixed order, which add_to() pairs by index with the bank paths. Some
// names stand in two banks with different content: "walk" has 4 frames in the first and 5 in the
// second, and RUN_CYCLE_NOBALL_01_2 has 6 and 9, so the length read back tells which bank it came
// from.
std::array<Bytes, 6> animation_banks(const SampleDiscSetup& setup) {
  std::vector<AnimBankBuilder> b;
  for (const char* name : {"ANIBIG", "ANIBGB", "ANIBIN", "ANIBOUT", "ANIBFE", "ANIFIG"}) b.emplace_back(name);
  b[0].animation("walk", {rotation_frames(4, 0.1f)}, still_translation(4),
                 constant_states(4, setup.walk_states));
  b[0].animation("finish_dunk", {rotation_frames(6, 0.05f)},
                 key_translation({{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}, {4, 8, 12}, {5, 10, 15}}),
                 constant_states(6, 0x8));
  b[0].animation("orphan", {rotation_frames(2, 0.2f)}, still_translation(2), constant_states(2, 0));
  base_clip(b[0], "createplayer_stand", 2, 0.01f);
  base_clip(b[0], "WALK_CYCLE_NOBALL_01_3", 8, 0.05f);
  base_clip(b[0], "RUN_CYCLE_NOBALL_01_2", 6, 0.07f);
  base_clip(b[0], "jumpshot_r_3", 10, 0.03f);
  base_clip(b[0], "celeb01_FINAL", 5, 0.02f);
  base_clip(b[0], "OUTRO_GENERIC_1_1_L", 3, 0.04f);
  AnimChannel later_walk = rotation_frames(5, 0.3f);
  if (setup.later_walk_undecodable) {
    // std::get throws if rotation_frames() ever gives something other than a raw pose channel, so
    // a change of channel kind there shows up here at once.
    auto& raw = std::get<RawPoseChannel>(later_walk);
    // The copy starts equal to the signature and its first element is then raised by one, so the
    // two are sure to disagree. This needs a signature that is not empty.
    raw.copy = raw.signature;
    raw.copy->front() += 1;
  }
  b[1].animation("walk", {later_walk}, still_translation(5), constant_states(5, 0x8));
  b[1].animation("trick_spin", {rotation_frames(3, 0.1f)}, still_translation(3), constant_states(3, 0x8));
  b[1].animation("trick_spin_left", {rotation_frames(3, 0.1f)}, still_translation(3),
                 constant_states(3, 0x4));
  base_clip(b[1], "RUN_CYCLE_NOBALL_01_2", 9, 0.2f);
  base_clip(b[1], "dunk_1hnd_r_1", 7, 0.06f);
  b[2].animation("dribble_stand_flair_5_r", {rotation_frames(2, 0.1f)}, still_translation(2),
                 constant_states(2, 0xC));
  base_clip(b[2], "1footjoglayup01_notrans_l", 31, 0.01f);
  // With the flag off no clip is built here, yet record 4 keeps its name in the executable. On the
  // match disc the fill below then supplies an ordinary clip under that name.
  if (setup.rootless_clip) {
    b[2].animation("rootless", {rotation_frames(3, 0.1f)},
                   OtherChannel{.type = 99, .tag = 0, .body = {0, 0, 0, 0}}, constant_states(3, 0x8));
  }
  if (setup.stateless_clip)
    b[2].animation("stateless", {rotation_frames(3, 0.1f)}, still_translation(3), std::nullopt);
  // The last three banks get a clip named after their index, from "orphan_3" to "orphan_5", so
  // each of them holds at least one animation even when no fill is asked for.
  for (std::size_t k = 3; k < b.size(); ++k) {
    b[k].animation("orphan_" + std::to_string(k), {rotation_frames(2, 0.1f)}, still_translation(2),
                   constant_states(2, 0));
  }
  std::array<Bytes, 6> out;
  // The names that have a clip so far. A bank's own names enter only after it is built, so while
  // the last bank is being filled this covers the five before it and whatever the fills themselves
  // added.
  std::set<std::string> held;
  for (std::size_t k = 0; k < b.size(); ++k) {
    if (setup.whole_match && k + 1 == b.size()) {
      // Runs before the game clips, so a name wanted by both gets the 40-frame match clip. Every
      // record without a clip is covered, even record 7, "nowhere". The second "walk" is skipped
      // because the first bank already put that name in the set.
      for (const auto& [record, name] : animation_names(true)) {
        if (!held.contains(name)) add_match_clip(b[k], record, name);
        held.insert(name);
      }
    }
    if (setup.game_clips && k + 1 == b.size()) {
      for (const std::string& name : sample_game_clips()) {
        // Leaving a clip out only stops this fill from adding it. A name that an earlier bank or
        // the match fill already supplied stays on the disc.
        const bool left_out = std::find(setup.without_clips.begin(), setup.without_clips.end(), name) !=
                              setup.without_clips.end();
        if (!left_out && !held.contains(name)) base_clip(b[k], name, 4, 0.02f);
        held.insert(name);
      }
    }
    BuiltBank built = b[k].build();
    for (const auto& [name, offset] : built.records) held.insert(name);
    out[k] = std::move(built.bytes);
  }
  return out;
}

// Rows the gait records name: the walk and its mirrored record.
constexpr std::array<std::uint16_t, 2> kNamedRows = {0, 1};
// A table of 8-byte rows, name address then script offset, followed at 0x416B00 by 16-byte name
// slots. Both lie in one zeroed segment that ends at 0x417000: the table has room for 85 rows and
// the slots for 80, so the 70 scripts fit. A name such as "brevanto_07" takes 12 bytes with its
// terminator.
constexpr std::uint32_t kStagedNames = 0x416858;
constexpr std::uint32_t kStagedNameTexts = 0x416B00;
constexpr std::uint32_t kRegionScripts = 0x3DB110;
constexpr std::uint32_t kRegionRows = 0x3D2790;

// Builds the whole script just to measure it, so the size cannot drift from the bytes that are
// written.
std::uint32_t script_size(const StagedScript& s) { return static_cast<std::uint32_t>(s.build().size()); }

// The gait block: 108 records over the walk's rows, the row table and the row classes. The match
// disc's records are gaits a player can run in: open to every body, identity and handling level,
// offering every situation, at 6 to 18 feet a second over a 4 ft loop.
void add_gaits(ElfBuilder& b, bool whole_match) {
  // The row pairs alternate: record 0 joins rows 0 and 1, record 1 joins rows 1 and 0, and so on
  // through 107. Only the match disc overrides the values; otherwise each call keeps the defaults
  // of GaitCall.
  std::vector<GaitCall> calls;
  for (int n = 0; n < 108; ++n) {
    calls.push_back({kNamedRows[static_cast<std::size_t>(n) % kNamedRows.size()],
                     kNamedRows[static_cast<std::size_t>(n + 1) % kNamedRows.size()], agreeing_numerator(n)});
    if (whole_match) calls.back().values = GaitValues{0x7, 0, -1, 0x7FFB, 4.0f, 0.1f, 0.3f};
  }
  std::vector<std::uint32_t> rows;
  for (std::uint32_t i = 0; i < 158; ++i) rows.push_back(kNamedRows[i % kNamedRows.size()]);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> classes;
  // Pairs a row with a class from 0 to 4, so the 144 entries run through all five classes again
  // and again.
  for (std::uint32_t i = 0; i < 144; ++i) classes.emplace_back(kNamedRows[i % kNamedRows.size()], i % 5);
  add_gait_code(b, calls, rows, classes);
}

// The staged tables: the scripts' names and offsets, region row 1 playing scripts 0, 1 and 0,
// 206 region rows of 320 entries, and 108 loop constructors (the first on the walk records).
void add_staged_tables(ElfBuilder& b, const std::vector<StagedScript>& scripts) {
  b.zero_segment(0x416000, 0x1000).zero_segment(0x3D2000, 0x5000);
  std::vector<std::uint32_t> offsets;
  // Each offset is the sum of the sizes before it: scripts of 100 and 60 bytes would give 0, 100
  // and then 160. This holds only for scripts that lie end to end in the same order, which is why
  // make() passes one list both here and to the bank.
  std::uint32_t at = 0;
  for (const auto& s : scripts) {
    offsets.push_back(at);
    at += script_size(s);
  }
  for (std::uint32_t i = 0; i < offsets.size(); ++i) {
    b.put_u32(kStagedNames + 8 * i, kStagedNameTexts + 16 * i).put_u32(kStagedNames + 8 * i + 4, offsets[i]);
    b.put_cstr(kStagedNameTexts + 16 * i, fmt::format("brevanto_{:02}", i));
  }
  for (std::uint32_t r = 0; r < 13; ++r) {
    for (std::uint32_t c = 0; c < 4; ++c) {
      // Only region row 1 plays anything: cells 0 and 2 get the first script's offset and cell 1
      // the second's, while all others hold 0xFFFFFFFF. With fewer than two scripts no cell plays,
      // which keeps the index 1 in range.
      const bool played = r == 1 && c < 3 && offsets.size() > 1;
      b.put_u32(kRegionScripts + 32 * r + 8 * c, played ? offsets[c == 1 ? 1 : 0] : 0xFFFFFFFF);
    }
  }
  for (std::uint32_t r = 0; r < 206; ++r) {
    const auto region = static_cast<std::uint8_t>(r % 13);
    // Rows are 6 bytes long but only four are written; the other two keep the zero of the segment
    // made above. Regions repeat every 13 rows, so row 14 belongs to region 1.
    const std::uint32_t row = kRegionRows + 6 * r;
    b.put_u8(row, 255).put_u8(row + 1, region).put_u8(row + 2, 65).put_u8(row + 3, region);
  }
  std::vector<StagedLoopCall> loops = {{0, 1, 2.5f}};
  // The two record numbers run towards each other without meeting: n = 1 gives 901 and 1142 with
  // 1.0, and n = 107 gives 1007 and 1036 with 54.0. All of them stay below kAnimationRecords.
  for (int n = 1; n < 108; ++n) {
    loops.push_back({static_cast<std::uint16_t>(900 + n), static_cast<std::uint16_t>(1143 - n),
                     0.5f * static_cast<float>(n + 1)});
  }
  add_staged_loop_code(b, loops);
}

// The idle programs the client reads at start (kovo_assets/motion/ordinary.hpp): the two fixed programs
// and one program per gait record, each playing the walk or its mirror, registered with the move
// scripts, and the idle initialiser's words with rows 1100..1104 at rate 1.5 (0.75 and 2.0 for
// records 1 and 2).
constexpr std::uint32_t kSecondFixed = 0x4574E2;
// The first fixed program lies above the second. It has just 6 bytes before kFixedEnd, against 24
// for the second, so a longer program here would run past the segment.
constexpr std::uint32_t kFirstFixed = 0x4574FA;
constexpr std::uint32_t kFixedEnd = 0x457500;
constexpr std::uint32_t kGaitPrograms = 0x470000;
constexpr std::uint32_t kIdleBase = 0x178A60;
constexpr std::uint32_t kIdleEnd = 0x178E20;

// Puts the programs' addresses in the registry, with an extra entry just past each group. Without
// "fixed_end" and "gait_end" nothing in the registry would mark where the last program of a group
// stops. It works on the script builder, so it has to run before the ELF is taken from it.
void register_idle_programs(ScriptsExeBuilder& exe) {
  exe.registry_entry(kSecondFixed, "walk_fixed_b").registry_entry(kFirstFixed, "walk_fixed_a");
  exe.registry_entry(kFixedEnd, "fixed_end");
  for (std::uint32_t n = 0; n < 108; ++n)
    exe.registry_entry(kGaitPrograms + 16 * n, fmt::format("gait_{}", n));
  exe.registry_entry(kGaitPrograms + 16 * 108, "gait_end");
}

// Writes the bytes behind the addresses that register_idle_programs() listed, and then the machine
// code that fills the idle table. The two functions share the address constants and the 16-byte
// spacing and must change together.
void add_idle_programs(ElfBuilder& b) {
  b.zero_segment(kSecondFixed, kFixedEnd - kSecondFixed);
  b.put_bytes(kSecondFixed, std::vector<std::uint8_t>(Bytecode().blend(0, 0, 4).end()));
  b.put_bytes(kFirstFixed, std::vector<std::uint8_t>(Bytecode().step(2).end()));
  b.zero_segment(kGaitPrograms, 16 * 108);
  // Even gait records play row 0, the walk, and odd ones row 1, its mirror. Each program has to
  // fit in 16 bytes or it would overwrite the next one.
  for (std::uint32_t n = 0; n < 108; ++n)
    b.put_bytes(kGaitPrograms + 16 * n,
                std::vector<std::uint8_t>(Bytecode().blend(kNamedRows[n % kNamedRows.size()], 0, 4).end()));

  // The initialiser: literals as lui + mtc1, the table base 0x4C1228 and its pointer walk, then
  // per record its row, the frame-rate call, the rate and the 8-byte copy.
  b.zero_segment(kIdleBase, kIdleEnd - kIdleBase);
  // Writes a load of the upper half of a float followed by its move to a float register. Only the
  // top 16 bits are given, so it can express just those values whose lower half is zero: 0x3FC0
  // becomes 0x3FC00000, which is 1.5. The first call below writes 0x3C103FC0 and 0x4490B800.
  const auto literal = [&](std::uint32_t at, std::uint32_t reg, std::uint32_t fpr, std::uint16_t high) {
    b.put_u32(at, 0x3C000000 | (reg << 16) | high).put_u32(at + 4, 0x44800000 | (reg << 16) | (fpr << 11));
  };
  literal(0x178A64, 16, 23, 0x3FC0);  // 1.5, shared
  literal(0x178B9C, 17, 22, 0x4270);  // 60.0, the frame rate
  // This and the next literal both use float register 1, so their places matter: 0.75 is loaded at
  // 0x178D00 and used at 0x178D18, and only then does 2.0 replace it at 0x178D54 for the use at
  // 0x178D6C.
  literal(0x178D00, 18, 1, 0x3F40);   // 0.75, record 1
  literal(0x178D54, 19, 1, 0x4000);   // 2.0, record 2
  // Both pairs form the table's address, 0x4C0000 + 0x1228. The first goes through register 5 to
  // the stack slot that the pointer walk uses; the second goes to register 9, through which record
  // 0 is stored.
  b.put_u32(0x178BC0, 0x3C05004C).put_u32(0x178BC8, 0x24A51228);
  b.put_u32(0x178CBC, 0x3C02004C).put_u32(0x178CD0, 0x24491228);
  // The table pointer lives at 0x914 on the stack. The first word stores the base, and four groups
  // of load, add 8 and store move it on, one before each of records 1 to 4. The last four words
  // load it into the register that the record's copy stores through, so record k lands at 0x4C1228
  // + 8 k.
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 17> walk = {{
      {0x178BD0, 0xAFA50914},
      {0x178BF4, 0x8FA60914},
      {0x178C04, 0x24C60008},
      {0x178C10, 0xAFA60914},
      {0x178D34, 0x8FA30914},
      {0x178D40, 0x24630008},
      {0x178D48, 0xAFA30914},
      {0x178D88, 0x8FA40914},
      {0x178D94, 0x24840008},
      {0x178D9C, 0xAFA40914},
      {0x178DD4, 0x8FA40914},
      {0x178DE0, 0x24840008},
      {0x178DE8, 0xAFA40914},
      {0x178D10, 0x8FA30914},
      {0x178D64, 0x8FA70914},
      {0x178DA8, 0x8FA70914},
      {0x178DF0, 0x8FA50914},
  }};
  for (const auto& [at, word] : walk) b.put_u32(at, word);
  // One idle record's code as addresses and registers. The fields r, s, c, l, d, m and w, then x,
  // y and z, are the addresses of the words written below; f is the float register that holds the
  // rate, t the register that carries the 8-byte copy and p the one that holds the destination.
  struct Idle {
    std::uint32_t r, s, c, l, d, m, w, f, x, y, z, t, p;
  };
  constexpr std::array<Idle, 5> idles = {{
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
  }};
  // Writes one record's instructions at scattered addresses, so the order of the puts is not the
  // order in which the code runs. Record 1, for example, gets 0x2409044D at 0x178CEC, which loads
  // row 1101 into register 9.
  for (std::uint32_t k = 0; k < idles.size(); ++k) {
    const Idle& i = idles[k];
    const std::uint32_t rt = 8 + k;                          // t0..t4
    b.put_u32(i.r, 0x24000000 | (rt << 16) | (1100 + k));    // addiu rt, zero, row
    // For records 0 and 1 this address directly follows the call. That is the delay slot of a MIPS
    // jump, which still runs before the called code, so the row is on the stack in time either
    // way.
    b.put_u32(i.s, 0xAFA00000 | (rt << 16));                 // sw rt, 0(sp)
    b.put_u32(i.c, 0x0C0C3E94);                              // jal 0x30FA50
    b.put_u32(i.l, 0xC4400028);                              // lwc1 f0, 0x28(v0)
    // The value loaded from the call's result is divided by the 60.0 in register 22 and then
    // multiplied by the rate: a frame rate of 60 leaves the rate at 1.5, and one of 30 would halve
    // it to 0.75.
    b.put_u32(i.d, 0x46160003);                              // div.s f0, f0, f22
    b.put_u32(i.m, 0x46000002 | (i.f << 16));                // mul.s f0, f0, f<f>
    b.put_u32(i.w, 0xE7A00004);                              // swc1 f0, 4(sp)
    // The row at 0(sp) and the rate at 4(sp) form one 8-byte record, moved as a unit by a left and
    // right load pair and then a matching store pair. These pairs work at any alignment, with
    // offset 7 for the left half and 0 for the right.
    b.put_u32(i.x, (i.t << 16) | 0x6BA00007);                // ldl t, 7(sp)
    b.put_u32(i.x + 4, (i.t << 16) | 0x6FA00000);            // ldr t, 0(sp)
    b.put_u32(i.y, (i.t << 16) | (i.p << 21) | 0xB0000007);  // sdl t, 7(p)
    b.put_u32(i.z, (i.t << 16) | (i.p << 21) | 0xB4000000);  // sdr t, 0(p)
  }
}

// Works in two stages: names, scripts and move rows go into the script builder, then its ELF is
// taken and the raw tables and code are written on top. Anything registered with `exe` after
// `elf()` has been called would not reach `b`.
Bytes main_executable(const std::vector<StagedScript>& scripts, const SampleDiscSetup& setup) {
  const bool whole_match = setup.whole_match, idle_programs = setup.idle_programs;
  ScriptsExeBuilder exe;
  if (setup.move_names) {
    // The number of names in each of the five lists, in the order sample_move_name() knows them. A
    // set-up may bring its own naming function; without one, the first entry of the first list is
    // "TRICK 0".
    constexpr std::array<std::size_t, 5> kNames = {75, 60, 28, 4, 4};
    const auto name = setup.move_name != nullptr ? setup.move_name : &sample_move_name;
    for (std::size_t list = 0; list < kNames.size(); ++list)
      for (std::size_t entry = 0; entry < kNames[list]; ++entry)
        exe.move_name(list, entry, name(list, entry));
  }
  for (const auto& [record, name] : animation_names(whole_match)) exe.animation(record, name, record == 1);
  const std::uint32_t spin = exe.script("spin", Bytecode().blend(2, 0, 4, {{0xF8, 3}}).step(3).end());
  exe.trick(0, {.script = spin});
  const std::uint32_t fin =
      exe.script("fin", Bytecode().move_to(10, 5).op_9b(0x8080).move_to(2, 3).marker(21).end());
  // Row 0 ends on record 900, "finish_dunk", the clip in the first bank whose root moves from
  // frame to frame rather than standing still.
  exe.finisher(0, 900, fin);
  const std::uint32_t glide = exe.script("glide", Bytecode().blend(0, 0, 4).step(4).blend(1, 0, 4).end());
  exe.layup(0, glide);
  const std::uint32_t slam = exe.script("slam", Bytecode().blend(900, 0, 2).step(6).end());
  exe.dunk({.script = slam, .slot = 0});
  exe.slot(0, 0, 0).slot(1, 0, 0);
  if (idle_programs) register_idle_programs(exe);
  ElfBuilder b = exe.elf();
  if (idle_programs) add_idle_programs(b);
  add_gaits(b, whole_match);
  add_staged_tables(b, scripts);
  return b.build();
}

// A sheet of one picture per (name, rgba), each `width` x `height`; alphas as the disc stores
// them (128 opaque).
Bytes sheet(const std::vector<std::pair<std::string, Bytes>>& pictures, std::uint16_t width,
            std::uint16_t height) {
  std::vector<SshEntry> entries;
  for (const auto& [name, rgba] : pictures) entries.push_back({name, {ssh_picture(5, width, height, rgba)}});
  return ssh_sheet(entries);
}

// The count is in pixels, not bytes: 4 pixels give 16 bytes, enough for a 2 x 2 picture. The
// callers' sizes must agree with the width and height they pass on.
Bytes solid(std::size_t pixels, std::array<std::uint8_t, 4> rgba) {
  Bytes out;
  for (std::size_t i = 0; i < pixels; ++i) out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

// A zigzag of `n` vertices half a unit apart, at heights 0 and 1 in turn: strip(4, 1) has x 1,
// 1.5, 2 and 2.5. The texture's u is i / n and so stops short of 1. The alpha of 128 is opaque.
StaticBatch strip(std::size_t n, float x) {
  StaticBatch b;
  for (std::size_t i = 0; i < n; ++i) {
    b.positions.push_back({x + static_cast<float>(i) * 0.5f, static_cast<float>(i % 2), 0.25f});
    b.uvs.push_back({static_cast<float>(i) / static_cast<float>(n), static_cast<float>(i % 2)});
    b.colours.push_back({static_cast<std::uint8_t>(64 * (i % 3)), 128, 200, 128});
  }
  return b;
}

// Four vertices around 32768, the middle of the unsigned 16-bit range. The outputs list indices
// into the inputs, here each vertex once and in order.
SkinnedBatch skinned_torso() {
  SkinnedBatch b;
  for (std::uint16_t i = 0; i < 4; ++i) {
    SkinnedVertex v;
    v.position = {static_cast<std::uint16_t>(32768 + 4096 * i),
                  static_cast<std::uint16_t>(32768 + 8192 * (i % 2)), 32768};
    v.uv = {static_cast<std::int16_t>(1024 * i), static_cast<std::int16_t>(4096 * (i % 2))};
    b.inputs.push_back(v);
    b.outputs.push_back(i);
  }
  return b;
}

// A skinned strip of `n` vertices, all on blend row 0, each shown once.
SkinnedBatch skinned_strip(std::size_t n, std::uint16_t x) {
  SkinnedBatch b;
  for (std::size_t i = 0; i < n; ++i) {
    SkinnedVertex v;
    const auto k = static_cast<std::uint16_t>(i);
    // The x coordinate is cut to 16 bits, so a long strip wraps round: starting from 1024, vertex
    // 251 lies at 65280 and vertex 252 is back at 0.
    v.position = {static_cast<std::uint16_t>(x + 256 * k), static_cast<std::uint16_t>(32768 + 4096 * (k % 2)),
                  static_cast<std::uint16_t>(32768 + 64 * (k % 7))};
    v.uv = {static_cast<std::int16_t>(4096 * k / n), static_cast<std::int16_t>(4096 * (k % 2))};
    b.inputs.push_back(v);
    b.outputs.push_back(k);
  }
  return b;
}

// A player figure of boxes on the figure's own frame (the feet at 0, 6.4 ft to the top of the
// head): legs and arms in "skin", the trunk (shorts and jersey) in "jers", a neck and a head in
// "skin". Static pieces, so the figure stands and turns whole with its player.
Bytes box_body_model() {
  // One face of a box a batch: four corners in strip order.
  const auto faces = [](std::vector<Bytes>& out, std::array<float, 3> lo, std::array<float, 3> hi) {
    // The bits of the corner number choose the high or low side: bit 0 for x, bit 1 for y and bit
    // 2 for z. Corner 5 is therefore high x, low y and high z.
    const auto corner = [&](int i) {
      return std::array<float, 3>{(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]};
    };
    // The faces in order are low z, high z, low y, high y, low x and high x. Each lists its
    // corners in zigzag order, so a strip of 0, 1, 2, 3 covers the square with the triangles 0 1 2
    // and 1 2 3.
    static constexpr std::array<std::array<int, 4>, 6> kFaces{
        {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}}};
    for (const auto& f : kFaces) {
      StaticBatch b;
      for (int k = 0; k < 4; ++k) {
        b.positions.push_back(corner(f[static_cast<std::size_t>(k)]));
        b.uvs.push_back({static_cast<float>(k & 1), static_cast<float>(k >> 1)});
        b.colours.push_back({128, 128, 128, 128});
      }
      out.push_back(static_batch_stream(b));
    }
  };
  std::vector<Bytes> skin, jersey;
  // The left limb is the right one with its x range negated and its ends swapped, from 0.08 to
  // 0.48 into -0.48 to -0.08, so `lo` stays below `hi` on both sides.
  for (const float side : {-1.0f, 1.0f}) {
    faces(skin, {side > 0 ? 0.08f : -0.48f, 0.0f, -0.2f}, {side > 0 ? 0.48f : -0.08f, 2.4f, 0.2f});  // a leg
    faces(skin, {side > 0 ? 0.62f : -0.9f, 3.0f, -0.16f}, {side > 0 ? 0.9f : -0.62f, 5.1f, 0.16f});  // an arm
  }
  faces(jersey, {-0.58f, 2.4f, -0.3f}, {0.58f, 5.2f, 0.3f});   // the trunk
  faces(skin, {-0.14f, 5.2f, -0.14f}, {0.14f, 5.45f, 0.14f});  // the neck
  faces(skin, {-0.32f, 5.45f, -0.32f}, {0.32f, 6.4f, 0.32f});  // the head
  ModelBuilder m("body");
  m.bbox = std::array<float, 6>{-1, 0, -0.5f, 1, 6.4f, 0.5f};
  m.piece("body", "tar_jers").payloads = std::move(jersey);
  m.piece("limbs", "tar_skin").payloads = std::move(skin);
  return m.build().bytes;
}

// The default figure has a piece for each of several texture names, with tiny strips as their
// shape. The box figure replaces it completely, so `batches` and `batch_vertices` have no effect
// when box figures are asked for.
Bytes body_model(const PlayerArchiveDetail& detail) {
  if (detail.box_figures) return box_body_model();
  // The one blend row that all the skinned vertices use: weights 0.75, 0.25 and 0, which add up to
  // 1.
  static const std::vector<BlendRowLayout> rows = {
      {BlendPairLayout{0, 0.75f}, BlendPairLayout{1, 0.25f}, BlendPairLayout{2, 0.0f}},
  };
  std::vector<Bytes> torso{blend_table_stream(rows), skinned_batch_stream(skinned_torso())};
  std::vector<Bytes> body{static_batch_stream(strip(4, 1))};
  std::vector<Bytes> shirt{static_batch_stream(strip(3, 3))};
  std::vector<Bytes> legs{static_batch_stream(strip(3, 11))};
  // Adds one batch to each of four pieces, so every step makes the figure heavier by 4 x
  // `batch_vertices` vertices. With `batches` 0 only the small base strips remain.
  for (std::size_t k = 0; k < detail.batches; ++k) {
    const auto x = static_cast<float>(k);
    torso.push_back(skinned_batch_stream(skinned_strip(detail.batch_vertices, 1024)));
    body.push_back(static_batch_stream(strip(detail.batch_vertices, x)));
    shirt.push_back(static_batch_stream(strip(detail.batch_vertices, x + 0.25f)));
    legs.push_back(static_batch_stream(strip(detail.batch_vertices, x - 0.25f)));
  }
  ModelBuilder m("body");
  m.scale = {2, 2, 2};
  m.bbox = std::array<float, 6>{-1, -2, -0.5f, 1, 2, 0.5f};
  auto& skinned = m.piece("torso", "tar_skin");
  skinned.bones = std::vector<std::uint16_t>{10, 11, 21, 0};
  skinned.payloads = std::move(torso);
  m.piece("body", "tar_jers").payloads = std::move(body);
  m.piece("shirt", "tar_shir").payloads = std::move(shirt);
  m.piece("ARpoint", "tar_skin").payloads = {static_batch_stream(strip(3, 5))};
  m.piece("zdreds", "tar_skin").payloads = {static_batch_stream(strip(3, 7))};
  m.piece("HEADBAND", "tar_hdbd").payloads = {static_batch_stream(strip(3, 9))};
  m.piece("legs", "tar_legs").payloads = std::move(legs);
  return m.build().bytes;
}

// A picture of `side` x `side` pixels: one colour when it is 4 pixels a side, as the plain
// archive's are; otherwise that colour with every pixel stirred, as a painted picture's are.
Bytes player_picture(std::uint16_t side, std::array<std::uint8_t, 4> rgba) {
  if (side <= 4) return solid(std::size_t{side} * side, rgba);
  Bytes out;
  out.reserve(std::size_t{4} * side * side);
  // The seed comes from the colour, so the same colour and side give the same picture on every
  // run. The colour reaches only the lower 24 bits and the top byte stays 0x9E, so the state can
  // never be 0, a value these shifts would never leave.
  std::uint32_t state = 0x9E3779B9u ^ (std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2]);
  for (std::size_t i = 0; i < std::size_t{side} * side; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The row number brightens the picture downwards by half a step a row, and the state adds 0 to
    // 15 to each channel. The sum is cut to a byte, so bright colours wrap: 200 in row 100 with 15
    // added is 265 and is stored as 9.
    const auto y = static_cast<std::uint8_t>(i / side);
    for (std::size_t c = 0; c < 3; ++c)
      out.push_back(static_cast<std::uint8_t>(rgba[c] + y / 2 + ((state >> (8 * c)) & 15)));
    out.push_back(rgba[3]);
  }
  return out;
}

Bytes accessory_model() {
  ModelBuilder m("pad");
  m.piece("pad", "tar_pad").payloads = {static_batch_stream(strip(3, -2))};
  return m.build().bytes;
}

// The player archive's entries of fixed-model record `record` (145 and up), as the console
// numbers them: its model, then its sheets of the first and the second kit (one entry for both up
// to record 157).
std::array<std::size_t, 3> fixed_entries(std::size_t record) {
  // The three ranges join without a gap. Record 145 takes 725 and 726, straight after the 5 x 145
  // stock entries; 157 takes 749 and 750; 158 takes 751 to 753; 183 ends at 828; 184 starts at
  // 829. Where both kits share a sheet, the last two numbers are equal.
  const std::size_t r = record;
  if (r < 158) return {2 * r + 435, 2 * r + 436, 2 * r + 436};
  if (r < 184) return {3 * r + 277, 3 * r + 278, 3 * r + 279};
  return {2 * r + 461, 2 * r + 462, 2 * r + 462};
}

// A player's main sheet: "skin" opaque and "jers" with one half see-through pixel, both of
// colours of their own for `shade`, the jersey red or with `white` white.
Bytes main_sheet(std::uint8_t shade, std::uint16_t picture_side, bool white = false) {
  // The grey stays between 204 and 235 whatever the shade, so white jerseys remain bright but
  // still differ from each other; shades 32 apart share a grey.
  const std::uint8_t grey = static_cast<std::uint8_t>(235 - shade % 32);
  Bytes jers = player_picture(picture_side, white ? std::array<std::uint8_t, 4>{grey, grey, 240, 128}
                                                  : std::array<std::uint8_t, 4>{200, shade, 40, 128});
  // Byte 7 is the alpha of the second pixel, and 64 is half of the opaque 128. The picture needs
  // at least two pixels for this.
  jers[7] = 64;  // one pixel half see-through
  return sheet({{"skin", player_picture(picture_side, {180, 140, shade, 128})}, {"jers", jers}}, picture_side,
               picture_side);
}

// What the archive holds beside the stock players' own entries: the fixed-model records' models
// and sheets, by entry (true for a model).
using FixedLooks = std::map<std::size_t, bool>;

// Entry `n` of the player archive.
Bytes archive_entry(std::size_t n, std::size_t stock, const FixedLooks& fixed,
                    const std::vector<kovo_assets::qwml::Bone>& skeleton, const Bytes& body,
                    const Bytes& accessory, const PlayerArchiveDetail& detail) {
  // The tests run from special entries to general ones and the first match wins, so an entry
  // number that two rules could claim goes to the earlier one.
  const std::uint16_t picture_side = detail.picture_side;
  if (n == kovo_assets::player::kSkeletonEntry) return skeleton_object(skeleton).bytes;
  if (n == kBodies[0] || n == kBodies[1] || (detail.every_build && n == kBuild2Body)) return body;
  if (n >= kFirstAccessorySheet && n <= kLastAccessorySheet) {
    return sheet({{"acc" + std::to_string(n - kFirstAccessorySheet), solid(4, {90, 90, 200, 128})}}, 2, 2);
  }
  if (n >= kFirstAccessoryModel && n <= kLastAccessoryModel) return accessory;
  if (n >= kShortsEntry && n < kShortsEntry + kTeams) {
    const auto team = static_cast<std::uint8_t>(n - kShortsEntry);
    return sheet({{"s0", solid(4, {team, 10, 10, 128})}, {"s1", solid(4, {team, 20, 20, 128})}}, 2, 2);
  }
  if (detail.referee && n == kRefereeEntries[0]) return body;
  if (detail.referee && n == kRefereeEntries[1]) return main_sheet(0, picture_side);
  if (const auto found = fixed.find(n); found != fixed.end()) {
    // The shade is the entry number cut to a byte, so entry 726 gets 214.
    return found->second ? body : main_sheet(static_cast<std::uint8_t>(n), picture_side);
  }
  // A stock player owns five entries in a row: the first a morph, the fourth and fifth the sheets
  // of the two kits. Entry 14 is record 2's second kit. The second and third entries fall through
  // to the empty result.
  if (n < 5 * stock) {
    if (n % 5 == 0) return MorphBuilder().build().bytes;
    if (n % 5 == 3 || n % 5 == 4)
      return main_sheet(static_cast<std::uint8_t>(n / 5), picture_side,
                        detail.white_second_kit && n % 5 == 4);
  }
  // An empty entry still takes a place in the archive; skipping it would shift the number of every
  // entry after it.
  return {};
}

std::vector<std::uint8_t> one_picture_sheet(const char* name, std::uint8_t red) {
  return ssh_sheet({{name, {ssh_picture(5, 1, 1, {red, 0, 0, 128})}}});
}

// A ball of one three-vertex strip.
std::vector<std::uint8_t> ball_model() {
  StaticBatch strip;
  for (int i = 0; i < 3; ++i) {
    strip.positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    strip.uvs.push_back({0, 0});
    strip.colours.push_back({128, 128, 128, 128});
  }
  ModelBuilder m("ball");
  m.microcode = {"static"};
  m.piece("ball", "tar_ball").payloads = {static_batch_stream(strip)};
  return m.build().bytes;
}

Bytes portrait_sheets() {
  // Three cases for a portrait: an opaque picture, a 3 x 2 one whose first pixel has alpha 32, a
  // quarter of opaque, and a sheet without pictures.
  Bytes see_through = solid(6, {30, 60, 90, 128});
  see_through[3] = 32;
  return c0fb_container({{"p0", sheet({{"face", solid(16, {220, 180, 150, 128})}}, 4, 4)},
                         {"p1", sheet({{"face", see_through}}, 3, 2)},
                         {"p2", ssh_sheet({})}});
}

// --- The front end ---

Bytes picture_sheet(const std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>>& pictures,
                    std::uint8_t red) {
  std::vector<SshEntry> entries;
  for (const auto& [name, w, h] : pictures) {
    entries.push_back({name, {ssh_picture(5, w, h, solid(std::size_t{w} * h, {red, 40, 80, 128}))}});
  }
  return ssh_sheet(entries);
}

// Picture i of the first common sheet with its sprite frames (four corners each).
SshEntry framed(std::string name, std::uint16_t w, std::uint16_t h,
                const std::vector<std::array<std::pair<std::int32_t, std::int32_t>, 4>>& frames) {
  // Each pixel stores its own number, the low byte in red and the high byte in green, so a pixel
  // that is read back tells where it came from in pictures of up to 65536 pixels.
  Bytes rgba;
  for (std::size_t p = 0; p < std::size_t{w} * h; ++p) {
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), 60, 128});
  }
  SshEntry e{std::move(name), {ssh_picture(5, w, h, rgba)}};
  std::vector<std::pair<std::int32_t, std::int32_t>> corners;
  for (const auto& f : frames) corners.insert(corners.end(), f.begin(), f.end());
  // A picture without frames gets no corner record at all, rather than an empty one.
  if (!corners.empty()) e.records.push_back(ssh_corners(corners));
  return e;
}

std::array<std::pair<std::int32_t, std::int32_t>, 4> box(std::int32_t x, std::int32_t y, std::int32_t w,
                                                         std::int32_t h) {
  // Corners go left to right and then top to bottom: box(1, 1, 4, 2) gives (1, 1), (5, 1), (1, 3)
  // and (5, 3).
  return {{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}};
}

Bytes common_sheets() {
  std::vector<SshEntry> first;
  for (int i = 0; i < 7; ++i) {
    std::vector<std::array<std::pair<std::int32_t, std::int32_t>, 4>> frames;
    if (i == 2) frames = {box(1, 1, 4, 2)};
    if (i == 5) frames = {box(0, 0, 3, 3), box(1, 1, 1, 1), box(2, 1, 4, 3)};
    if (i == 6) {
      for (int f = 0; f < 8; ++f) frames.push_back(box(f % 4, 0, 2, 2));
      frames[6] = box(-1, 0, 3, 2);  // reaches left of the picture: no widget
    }
    first.push_back(framed(fmt::format("c{}", i), 8, 4, frames));
  }
  return c0fb_container({{"common0", ssh_sheet(first)},
                         {"common1", picture_sheet({{"btns", 6, 2}, {"pad", 3, 3}}, 30)},
                         {"common2", picture_sheet({{"slid", 200, 70}}, 60)}});
}

// The two fonts built from this differ in line height and in the offset of 'A'. Two of the kerning
// pairs name V and T, for which the font has no glyph. The texels must number width x height, here
// 8.
FontContents font(std::uint32_t line_height, std::int8_t offset) {
  FontContents f;
  f.glyphs = {{'a', 1, 1, 1, 0, 2, 0, -1}, {'A', 2, 2, 0, 0, 3, offset, 1}, {'0', 1, 2, 3, 0, 2, 0, 0}};
  f.kerning = {{'A', -2, 'V'}, {'A', -1, 'T'}, {'0', 3, 'a'}};
  f.texture_width = 4;
  f.texture_height = 2;
  f.texels = {0, 255, 128, 64, 255, 0, 32, 16};
  f.line_height = line_height;
  f.text_height = 2;
  return f;
}

Bytes layout_archive() {
  // A text id is the table's number times 256 plus the line, so poster + 1 is the second line.
  // poster + 5 asks for a line beyond the two that this disc's "poster.txt" holds.
  const std::uint32_t poster = 9 * 256;  // "poster.txt"
  return c0fb_container({
      {"main", layout_member({{{{0, (3u << 12) | 1},
                                {3, 16u | (32u << 16)},
                                {4, 40u | (12u << 16)},
                                {10, 0x80FF0000},
                                {14, poster + 1}}},
                              {{{2, 7},
                                {0, (9u << 12) | (1u << 4)},
                                {10, 0x12345678},
                                {14, poster + 5},
                                {15, 0x1E00},
                                {56, 0x0700},
                                {3, 0}}}})},
      {"cab", layout_member({{{{0, 61u << 12}}}, {{}}})},
      {"none", layout_member({{{{0, (4u << 12) | (2u << 4)}}}, {{{{0, (5u << 12) | (3u << 4)}}}}})},
  });
}

}  // namespace

// Collects every archive entry a recipe refers to, so that sample_parts_archive() can fill just
// those. Calls add up over several recipes, and a part used by two of them is kept once. For a
// sheet entry the first picture name given stays, as emplace does not replace it.
void CreatedParts::add(const kovo_assets::player::Recipe& r) {
  bodies.insert(r.body);
  if (r.extra_model) extras.insert(*r.extra_model);
  for (const auto& m : r.morphs) {
    if (m) morphs.insert(*m);
  }
  const auto sheet = [&](std::optional<std::size_t> entry, const char* name) {
    if (entry) sheets.emplace(*entry, name);
  };
  sheet(r.sheets[0], "skin");
  sheet(r.sheets[1], "shir");
  sheet(r.sheets[2], "shor");
  sheet(r.hair, "hair");
  sheet(r.beard, "berd");
  sheet(r.shoe, "shoe");
}

// The kit's parts in /XF/XF000001: a few sheets at the entry numbers created players use, every
// other entry empty, but for the entries of `parts`.
std::vector<std::uint8_t> sample_parts_archive(const CreatedParts& parts) {
  std::map<std::size_t, Bytes> entries = {
      {514, picture_sheet({{"xxxx", 2, 2}, {"hair", 3, 1}}, 10)},  // male hair 0, colour 0
      {515, bytes_of("not a sheet")},
      {426, picture_sheet({{"hair", 1, 1}}, 11)},  // female hair 0, colour 0
      {650, picture_sheet({{"bear", 2, 1}}, 12)},  // facial hair 0, colour 0: no "berd", its first
      {84, picture_sheet({{"shir", 2, 2}}, 13)},   // male top 0, variant 0
      {252, picture_sheet({{"shor", 2, 2}}, 14)},  // male bottoms 0, variant 0
      {881, picture_sheet({{"shoe", 1, 2}}, 15)},  // shoes 15
      {196, ssh_sheet({})},                        // female top 0, variant 0: no picture
  };
  // The parts overwrite the fixed entries above, and later groups overwrite earlier ones: sheets,
  // morphs, extra models, then bodies.
  for (const auto& [entry, name] : parts.sheets) {
    const auto shade = static_cast<std::uint8_t>(entry);
    entries[entry] = sheet({{name, solid(4, {shade, 120, 90, 128})}}, 2, 2);
  }
  const Bytes morph = MorphBuilder().build().bytes;
  for (const std::size_t entry : parts.morphs) entries[entry] = morph;
  const Bytes hair = accessory_model();
  for (const std::size_t entry : parts.extras) entries[entry] = hair;
  const Bytes body = body_model({});
  for (const std::size_t entry : parts.bodies) entries[entry] = body;
  // The archive has at least 886 entries and grows when a part lies beyond that, so a part at
  // entry 900 makes it 901. The map always holds the fixed entries, so rbegin() is valid.
  const std::size_t count = std::max<std::size_t>(886, entries.rbegin()->first + 1);
  BigWriter archive;
  for (std::size_t n = 0; n < count; ++n) {
    const auto found = entries.find(n);
    archive.add(fmt::format("p{:04}", n), found != entries.end() ? found->second : Bytes{});
  }
  return archive.build();
}

Bytes actor_payload(const ActorLayout& a) {
  // Lays an actor out by byte offset: position at 0, role at 12, rate at 14, animation at 18,
  // facing at 30, end fraction at 32 and the flags from 36. The fills keep the later fields in
  // place. A negative facing is stored in two's complement, so -45 becomes 0xFFD3.
  Writer w;
  for (float v : a.position) w.f32_le(v);
  w.u16_le(a.role).u16_le(a.rate).u16_le(0).u16_le(a.animation);
  w.fill(8).fill(2);
  w.u16_le(static_cast<std::uint16_t>(a.facing)).u16_le(static_cast<std::uint16_t>(a.end_fraction)).fill(2);
  for (std::uint8_t b : a.flags) w.u8(b);
  return w.bytes();
}

Bytes command_payload(std::uint8_t group, std::uint16_t number, std::array<std::uint32_t, 3> words) {
  // A 36-byte record, zero except for the number at 0, three words at 8, 12 and 16, and the group
  // at 33, with all numbers low byte first.
  Bytes p(36, 0);
  p[0] = static_cast<std::uint8_t>(number);
  p[1] = static_cast<std::uint8_t>(number >> 8);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < 4; ++k) p[8 + 4 * i + k] = static_cast<std::uint8_t>(words[i] >> (8 * k));
  }
  p[33] = group;
  return p;
}

Bytes cue_payload(std::uint16_t kind, std::int16_t source, std::int16_t target) {
  // A cue is a command of group 0 with its kind as the number, plus two signed values at bytes 2
  // and 4. A target of -1 becomes the bytes FF FF. Byte 12 is also the lowest byte of the
  // command's second word, so it must be set after the command is built.
  Bytes p = command_payload(0, kind);
  p[2] = static_cast<std::uint8_t>(source);
  p[3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(source) >> 8);
  p[4] = static_cast<std::uint8_t>(target);
  p[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(target) >> 8);
  p[12] = 7;  // shot kind
  return p;
}

std::vector<StagedScript> SampleDiscSetup::standard_staged_scripts() {
  StagedScript s0(1, 60);
  // The actors name animations by record: 0 is the walk, 900 the dunk finish, 2 the spin and, in
  // the second script, 1 the mirrored walk. They have to stay in step with animation_names().
  ActorLayout walker{{1, 0, 2}, 0, 256, 0, 90};
  walker.flags[6] = 1;  // cycles
  ActorLayout finisher{{3, 0, -2}, 1, 256, 900, 0};
  ActorLayout extra{{0, 0, 0}, 6, 512, 2, 0};
  s0.raw_record(0, 0, 60, actor_payload(walker))
      .raw_record(0, 0, 40, actor_payload(finisher))
      .raw_record(0, 0, 30, actor_payload(extra))
      .key(20, 180, 0, 0, 3, 1)
      .raw_record(1, 10, 5, cue_payload(1, 1, -1))
      .raw_record(1, 50, 0, command_payload(3, 0))
      .raw_record(1, 30, 0, command_payload(1, 2, {3, 1, 0}))
      .raw_record(1, 5, 20, command_payload(1, 0, {2, 0, 50}));
  StagedScript s1(0, 30);
  ActorLayout mirrored{{0, 0, 0}, 0, 384, 1, -45};
  s1.raw_record(0, 0, 30, actor_payload(mirrored));
  return {s0, s1};
}

std::vector<std::uint8_t> sample_player_archive(std::size_t records,
                                                const std::vector<kovo_assets::qwml::Bone>& skeleton,
                                                const PlayerArchiveDetail& detail) {
  if (detail.picture_side < 4) throw std::invalid_argument("player pictures are 4 pixels a side or more");
  // A count of 234 is still accepted, since its last record is 233.
  if (records > kFixedModelsEnd)
    throw std::invalid_argument("fixed models past record 233 would overlay the bodies");
  const Bytes body = body_model(detail);
  const Bytes accessory = accessory_model();
  FixedLooks fixed;
  for (std::size_t r = kFixedFirst; r < records; ++r) {
    const auto entries = fixed_entries(r);
    fixed[entries[0]] = true;
    fixed[entries[1]] = fixed[entries[2]] = false;
  }
  const std::size_t stock = std::min(records, kFixedFirst);
  BigWriter archive;
  // At most 145 records are stock and need 725 entries, so the archive comes to 1024 entries.
  const std::size_t entries = std::max(kEntries, 5 * stock);
  for (std::size_t n = 0; n < entries; ++n)
    archive.add(fmt::format("e{:04}", n), archive_entry(n, stock, fixed, skeleton, body, accessory, detail));
  return archive.build();
}

// Fills the fields in dependency order: the database first, then the executable, banks and
// archives that its numbers point to. Later edits of a field do not flow back into the others; a
// new player, for example, does not rebuild the player archive.
SamplePrimaryDisc SamplePrimaryDisc::make(const SampleDiscSetup& setup) {
  SamplePrimaryDisc disc;
  disc.database = SampleDatabase::make();
  const std::int16_t first = static_cast<std::int16_t>(
      add_player(disc.database.players, "Ines", "Barros", "IBA", {{0, 104}, {3, 2}, {8, 72}, {16, 60}}));
  add_player(disc.database.players, "Teo", "Lind", "TLI", {{0, 105}, {3, 2}, {8, 80}, {16, 70}});
  add_player(disc.database.players, "Rui", "Sato", "RSA", {{0, 106}, {3, 2}, {8, 76}, {16, 80}});
  add_team(disc.database.teams, "SUM", "Summit", "Owls",
           {first, static_cast<std::int16_t>(first + 1), static_cast<std::int16_t>(first + 2), -1, -1, -1});
  disc.database.players.cell(0, 5, setup.player_cell);
  // Two full teams that can play a match: every player of Harbor Gulls and Summit Owls gets a
  // height, a weight and the ratings left unset above (record fields 8, 9 and 16..25).
  struct Body {
    std::size_t record;
    std::int16_t height, weight;
    std::array<std::int16_t, 9> ratings;  // fields 17..25
  };
  // The three Owls were added one after another, so their records are `first`, `first` + 1 and
  // `first` + 2. Both the team's roster and this table count on that.
  const std::size_t owls = static_cast<std::size_t>(first);
  for (const Body& b : {Body{0, 78, 210, {55, 62, 58, 70, 66, 72, 60, 64, 68}},
                        Body{1, 80, 240, {40, 45, 80, 75, 50, 55, 70, 48, 52}},
                        Body{2, 70, 160, {75, 70, 50, 55, 80, 85, 78, 82, 74}},
                        Body{owls, 72, 180, {70, 65, 55, 60, 75, 80, 72, 76, 70}},
                        Body{owls + 1, 80, 220, {45, 50, 78, 72, 55, 60, 66, 50, 58}},
                        Body{owls + 2, 76, 195, {60, 60, 65, 68, 70, 70, 65, 70, 66}}}) {
    disc.database.players.cell(b.record, 8, b.height).cell(b.record, 9, b.weight);
    // The match disc's Summit Owls are modelled at their own size, as the Gulls already are.
    if (setup.whole_match && b.record >= owls)
      disc.database.players.cell(b.record, 10, b.height).cell(b.record, 11, b.weight);
    for (std::size_t k = 0; k < b.ratings.size(); ++k)
      disc.database.players.cell(b.record, 17 + k, b.ratings[k]);
  }
  // Field 16 is missing from the table above because the Owls already got theirs when they were
  // added; this loop sets it for records 1 and 2.
  for (const auto& [record, rating] : {std::pair<std::size_t, std::int16_t>{1, 50}, {2, 65}}) {
    disc.database.players.cell(record, 16, rating);
  }
  // Record 4 points at the portrait sheet without pictures, and record 5 at number 9, past the
  // three sheets the disc has, so both the empty and the absent portrait occur.
  for (const auto& [record, portrait] :
       {std::pair{0, 0}, std::pair{2, 1}, std::pair{4, 2}, std::pair{5, 9}}) {
    disc.database.players.cell(static_cast<std::size_t>(record), 14, static_cast<std::int16_t>(portrait));
  }

  // The console's bank holds 70 scripts: those of the set-up, then scripts of no records.
  std::vector<StagedScript> scripts = setup.scripts;
  while (scripts.size() < kStagedScripts) scripts.emplace_back(0, 1);
  // The executable holds the scripts' offsets and the bank their bytes, so both take the same
  // padded list.
  disc.executable = main_executable(scripts, setup);
  disc.skeleton = player_skeleton();
  disc.banks = animation_banks(setup);
  // The namespace is spelled out because inside this class the plain name finds the member
  // `staged_bank` and not the function.
  disc.staged_bank = kovo_testkit::staged_bank(scripts);
  // Covers records 0 to 15. Players added later, from record 16 on, find empty entries unless the
  // caller builds this archive again.
  disc.player_archive = sample_player_archive(16, disc.skeleton);
  disc.shared_archive = BigWriter()
                            .add("flare.ssh", one_picture_sheet("flar", 9))
                            .add("bala.o", ball_model())
                            .add("bala.ssh", one_picture_sheet("ball", 200))
                            .build();
  disc.court_archive = sample_court_archive("pier01");
  disc.portraits = portrait_sheets();
  disc.front_end_texts = {{"poster.txt", locl_table({"Tonight", "The Pier"})},
                          {"score.txt", locl_table({"Home", "Away"})}};
  disc.game_texts = {{"common.txt", locl_table({"Yes", "No"})}};

  disc.backdrops = c0fb_container({{"b0", picture_sheet({{"left", 200, 3}}, 1)},
                                   {"b1", picture_sheet({{"mid", 150, 2}}, 2)},
                                   {"b2", picture_sheet({{"rite", 5, 5}}, 3)},
                                   {"b3", picture_sheet({{"solo", 4, 4}}, 4)}});
  disc.fonts = c0fb_container({{"f0", fnts_font(font(12, -2))}, {"f1", fnts_font(font(20, 1))}});
  disc.common = common_sheets();
  disc.screens = c0fb_container({{"s0", picture_sheet({{"scrn", 3, 2}}, 5)}});
  disc.team_logos = c0fb_container({{"t0", picture_sheet({{"tiny", 8, 8}, {"logo", 64, 64}}, 6)},
                                    {"t1", ssh_sheet({})},
                                    {"t2", picture_sheet({{"wide", 16, 8}, {"tall", 8, 16}}, 7)}});
  disc.hud = picture_sheet({{"clok", 4, 2}}, 8);
  disc.layouts = layout_archive();
  disc.parts_archive = sample_parts_archive();
  return disc;
}

// Colours depend on the index alone and repeat after kSampleBackdrops. Backdrop 0 is (20, 230,
// 90); each step adds 8 to red, takes 7 from green and adds 37 to blue, with blue wrapping at 256.
std::array<std::uint8_t, 3> sample_backdrop_colour(std::size_t backdrop) {
  const auto b = static_cast<std::uint8_t>(backdrop % kSampleBackdrops);
  return {static_cast<std::uint8_t>(20 + 8 * b), static_cast<std::uint8_t>(230 - 7 * b),
          static_cast<std::uint8_t>((90 + 37 * b) % 256)};
}

namespace {

// /FE/XAFEBG.BIN of the full front end: per backdrop a sheet of one 8-bit picture of the whole
// screen in its colour, then two sheets without pictures (a backdrop takes three sheets).
Bytes sample_backdrops() {
  // All pixels have index 0 and all 256 palette entries hold the same colour, so the picture has
  // its one colour whichever entry is read. Backdrop b's picture is in member 3 b.
  const Bytes indices(std::size_t{320} * 240, 0);
  std::vector<Member> members;
  for (std::size_t b = 0; b < kSampleBackdrops; ++b) {
    const auto [r, g, bl] = sample_backdrop_colour(b);
    const std::vector<std::vector<std::uint8_t>> colours(256, {r, g, bl, 128});
    const std::string name = "g" + std::to_string(b);
    members.push_back(
        {name + "a", ssh_sheet({{"back", {ssh_picture(2, 320, 240, indices), ssh_palette(colours)}}})});
    members.push_back({name + "b", ssh_sheet({})});
    members.push_back({name + "c", ssh_sheet({})});
  }
  return c0fb_container(members);
}

}  // namespace

// The three flags belong together: the first names and fills every animation record and opens the
// gaits, the second adds the clips that the game asks for by name, and the third writes the idle
// programs and their table.
SampleDiscSetup MatchDisc::setup() {
  SampleDiscSetup setup;
  setup.whole_match = true;
  setup.game_clips = true;
  setup.idle_programs = true;
  return setup;
}

std::vector<kovo_assets::qwml::Bone> sample_hoop_skeleton(bool far) {
  // Six bones in one chain, each the child of the one before, and bone 0 without a parent. The far
  // hoop's values differ so that the two cannot be confused: bone 2 stands at (3, 1, 0.25) on the
  // near hoop and (4, 1, 0.5) on the far one.
  std::vector<kovo_assets::qwml::Bone> bones(6);
  const float end = far ? 2.0f : 1.0f;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    auto& bone = bones[i];
    if (i > 0) bone.parent = i - 1;
    const float f = static_cast<float>(i);
    bone.rotation = {0.0f, 0.0f, 0.125f * f * end, 1.0f};
    bone.translation = {f + end, 0.5f * f, 0.25f * end};
  }
  return bones;
}

std::vector<std::uint8_t> sample_court_archive(std::string_view id) {
  const auto hoop = [](const std::string& name) {
    StaticBatch strip;
    for (int i = 0; i < 3; ++i) {
      strip.positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
      strip.uvs.push_back({0, 0});
      strip.colours.push_back({128, 128, 128, 128});
    }
    ModelBuilder m(name);
    m.microcode = {"static"};
    m.piece("rim", "hoop").payloads = {static_batch_stream(strip)};
    return m.build().bytes;
  };
  // Names come from the id: "pier01" gives the models pier01d.o and pier01b.o and the skeletons
  // pier01ds.o and pier01bs.o, with d for the near hoop and b for the far.
  const std::string near = std::string(id) + "d";
  const std::string far = std::string(id) + "b";
  return BigWriter()
      .add(near + ".o", hoop(near))
      .add(far + ".o", hoop(far))
      .add(near + "s.o", skeleton_object(sample_hoop_skeleton(false), near + "s").bytes)
      .add(far + "s.o", skeleton_object(sample_hoop_skeleton(true), far + "s").bytes)
      .build();
}

std::size_t SamplePrimaryDisc::add_stock_player(std::string_view first, std::string_view last,
                                                std::int16_t portrait) {
  const std::size_t record = kovo_testkit::add_player(database.players, first, last, "");
  // Ids start at 200 plus the record, so each added player has one of their own. The ratings
  // differ too: field r is 40 + r + record, which for record 6 runs from 62 to 72.
  const auto id = static_cast<std::int16_t>(200 + record);
  database.players.cell(record, 0, id).cell(record, 8, 77).cell(record, 9, 215).cell(record, 10, 78);
  database.players.cell(record, 11, 215).cell(record, 14, portrait);
  for (std::size_t r = 16; r <= 26; ++r)
    database.players.cell(record, r, static_cast<std::int16_t>(40 + r + record));
  for (std::size_t a = 46; a <= 67; ++a) database.players.cell(record, a, -1);
  return record;
}

// Copies the fields into the image and leaves the disc unchanged, so it can run more than once.
// Optional parts are written only when their field is not empty; the others are written as they
// stand.
void SamplePrimaryDisc::add_to(IsoBuilder& image) const {
  image.add_file("/SKPX_408.73", executable);
  for (std::size_t i = 0; i < banks.size(); ++i) image.add_file(kovo_assets::anim::kBankPaths[i], banks[i]);
  if (!staged_bank.empty()) image.add_file("/SCRIPTS/SCRIPTS.BIN", staged_bank);
  database.add_to(image);
  image.add_file("/XF/XF000002", player_archive);
  image.add_file("/XF/XF000003", shared_archive);
  if (!court_archive.empty()) image.add_file("/XF/PIER01.VIV", court_archive);
  image.add_file("/FE/XAPORTS.BIN", portraits);
  // The small front end's files in the order its images have always had.
  if (!full_front_end) image.add_file("/LOCALE/XLOC_FE.EUS", c0fb_container(front_end_texts));
  image.add_file("/LOCALE/XLOC_GM.EUS", c0fb_container(game_texts));
  if (!game_layouts.empty()) image.add_file("/FE/XLAY_GM.BIN", game_layouts);
  // With the full front end the disc's own fonts, common sheets, screens, logos, layouts and
  // front-end texts are ignored, and FrontEndDisc supplies these files. The career flag counts
  // only when this one is set as well.
  if (full_front_end) {
    const FrontEndDisc front = career_front_end ? FrontEndDisc::career() : FrontEndDisc::full();
    for (const auto& [path, bytes] : front.files) {
      // The backdrops are exchanged for the coloured ones of this file. The portraits and the
      // shared archive are passed over because the disc's own were added above, and each path
      // should go in once.
      if (path == "/FE/XAFEBG.BIN") {
        image.add_file(path, sample_backdrops());
      } else if (path != "/FE/XAPORTS.BIN" && path != "/XF/XF000003") {
        image.add_file(path, bytes);
      }
    }
  } else {
    image.add_file("/FE/XAFEBG.BIN", backdrops);
    image.add_file("/FE/XFONTSEN.BIN", fonts);
    image.add_file("/FE/XACOMMON.BIN", common);
    image.add_file("/FE/XAFESCRN.BIN", screens);
    image.add_file("/FE/XATEAMS.BIN", team_logos);
    image.add_file("/FE/HUD.SSH", hud);
    image.add_file("/FE/XLAY_FE.BIN", layouts);
  }
  image.add_file("/XF/XF000001", parts_archive);
  if (!boot_picture.empty()) image.add_file("/xldscrn.bin", boot_picture);
  if (!autoexec.empty()) image.add_file("/CSCRIPTS/AUTOEXEC.CFG", std::string_view(autoexec));
  if (!loading_pictures.empty()) image.add_file("/FE/XAFELOAD.BIN", loading_pictures);
  if (!credits.empty()) image.add_file("/CREDITS/XCREDITS.BIN", credits);
  for (const auto& [path, bytes] : movies) image.add_file(path, bytes);
  for (const auto& [path, bytes] : audio) image.add_file(path, bytes);
  for (const auto& [path, bytes] : files) image.add_file(path, bytes);
}

std::string sample_move_name(std::size_t list, std::size_t entry) {
  static constexpr std::array<const char*, 5> kLists = {"TRICK", "DUNK", "LAYUP", "PASS", "ALLEY-OOP"};
  return fmt::format("{} {}", list < kLists.size() ? kLists[list] : "MOVE", entry);
}

std::string sample_overlay(std::size_t line) {
  static const std::map<std::size_t, std::string> named{
      {3, "SPECIAL "},   {12, "MAX"},      {14, "FINISHED"},    {15, "COMBO"},         {19, "LONG SHOT"},
      {20, "JUMP SHOT"}, {21, "PUT BACK"}, {26, "PICK"},        {27, "PUMP FAKE"},     {29, "DIVE"},
      {30, "BLOCK"},     {31, "STEAL"},    {32, "REBOUND"},     {34, "COUNTER"},       {37, "POCKET"},
      {38, "CANCEL"},    {47, "VERSUS"},   {50, "NOW PLAYING"}, {53, "INSTANT REPLAY"}};
  const auto found = named.find(line);
  return found != named.end() ? found->second : fmt::format("LINE {}", line);
}

// Replaces the in-game layouts and sets the overlay texts. The old "overlays.txt" is erased before
// the new one is added, so a second call leaves one table and not two.
SamplePrimaryDisc& SamplePrimaryDisc::with_match_texts() {
  game_layouts = c0fb_container({{"m0", layout_member({{{{0, 7u << 12}}}})}});
  std::vector<std::string> lines;
  for (std::size_t n = 0; n < kSampleOverlays; ++n) lines.push_back(sample_overlay(n));
  std::erase_if(game_texts, [](const Member& m) { return m.name == "overlays.txt"; });
  game_texts.push_back({"overlays.txt", locl_table(lines)});
  return *this;
}

namespace {

// ASCII text as the credits store it: UTF-16 little-endian after a byte-order mark.
Bytes utf16_text(std::string_view text) {
  Bytes out{0xFF, 0xFE};
  for (const char c : text) out.insert(out.end(), {static_cast<std::uint8_t>(c), 0});
  return out;
}

}  // namespace

SamplePrimaryDisc& SamplePrimaryDisc::with_shell(double demo_delay) {
  boot_picture = ssh_sheet({direct("boot", 512, 256, [](int, int) {
    const auto [r, g, b] = kSampleBootColour;
    return std::array<std::uint8_t, 4>{r, g, b, 128};
  })});
  autoexec =
      fmt::format("// start-up settings\nset_volume 80\ndemo_delay {} // seconds on the title\n", demo_delay);
  // One 4-bit tile a picture keeps the 47 pictures under a megabyte.
  BigWriter pictures;
  // Two pixels share a byte, so a tile takes 16384 bytes. As in the backdrops, every palette entry
  // has the picture's colour, and the zero indices therefore need no thought.
  const Bytes indices(std::size_t{128} * 256 / 2, 0);
  for (std::size_t e = 0; e < kSampleLoadingPictures; ++e) {
    const auto [r, g, b] = sample_loading_colour(e);
    const std::vector<std::vector<std::uint8_t>> colours(16, {r, g, b, 128});
    pictures.add(fmt::format("LOAD{:02}.SSH", e),
                 ssh_sheet({{"tile", {ssh_picture(1, 128, 256, indices), ssh_palette(colours)}}}));
  }
  loading_pictures = pictures.build();
  std::vector<Member> texts;
  // Three text members, of which the middle one is not a credits text, so a reader that takes the
  // wrong member shows it at once.
  for (std::size_t e = 0; e < 3; ++e)
    texts.push_back({fmt::format("credits{}.txt", e), utf16_text(sample_credits(e))});
  credits = c0fb_container(texts);
  movies["/MOVIES/XMT0017.NFX"] = nfx_movie(sample_title_video(), {});
  return *this;
}

// For the last of the 47 pictures, entry 46, this gives (20, 214, 254). Red falls by 5 an entry,
// so more than 51 pictures would take it below zero and wrap it round.
std::array<std::uint8_t, 3> sample_loading_colour(std::size_t entry) {
  const auto e = static_cast<std::uint8_t>(entry % kSampleLoadingPictures);
  return {static_cast<std::uint8_t>(250 - 5 * e), static_cast<std::uint8_t>(30 + 4 * e),
          static_cast<std::uint8_t>((160 + 41 * e) % 256)};
}

std::string sample_credits(std::size_t entry) {
  if (entry == 1) return "NOT THE CREDITS\r\n";
  const std::string_view team = entry == 0 ? "KOVO STAFF" : "MORE STAFF";
  return fmt::format("/T\t{}\r\n\r\n/L LEAD\tADA LANE\r\n/L ART\tBO RINS\r\n/L SOUND\tCY DORN\r\n", team);
}

std::vector<std::uint8_t> sample_title_video() { return sample_video(120, 90, 180); }

// Makes 30 pictures of one flat colour. A side of 32 pixels is two macroblocks, hence two slices
// of two. Only the first luma block carries a difference, as the next three start from its value;
// the title video's 120, 90 and 180 are written as -8, -38 and 52.
std::vector<std::uint8_t> sample_video(std::uint8_t luma, std::uint8_t blue, std::uint8_t red) {
  Mpeg2Writer w;
  w.sequence(32, 32, 3);
  for (std::uint16_t k = 0; k < 30; ++k) {
    w.picture(1, k).coding({});
    for (std::uint8_t row = 0; row < 2; ++row) {
      w.slice(static_cast<std::uint8_t>(row + 1), 8);
      // The slice's predictors start at 128; the second macroblock repeats the first.
      w.intra(1, {luma - 128, 0, 0, 0, blue - 128, red - 128});
      w.intra(1, {0, 0, 0, 0, 0, 0});
    }
  }
  return w.sequence_end().finish();
}

SamplePrimaryDisc& SamplePrimaryDisc::with_audio() {
  // Assigns the whole map and so drops any sound that was there before. Calls that add to the map,
  // such as with_match_sounds(), have to come after this one.
  audio = sample_speech_files();
  // Lines of 0.2 s, so that the music is down under a line before it ends.
  audio["/SPEECH/SPCHDATS.BIG"] = BigWriter().add("PBP.dat", sample_commentary_data(5000)).build();
  audio["/SFX/FE_MOD.ABK"] = level_bank(4, 22050, 28 * 40);
  for (std::uint32_t k = 1; k <= 9; ++k)
    audio[fmt::format("/MUSIC/FE_MUSIC/FE_SONG{}.ASF", k)] = schl_stream(22050, 1, 197, 50, k);
  const std::string list = "// the path songs\npathsong song1 1 \"First\" \"Band\" \"\"\r\n";
  audio["/CSCRIPTS/PATHSONG.CFG"] = std::vector<std::uint8_t>(list.begin(), list.end());
  audio["/MUSIC/SONG1/SONG1.MPF"] = trvx_map(beat_song(3));
  audio["/MUSIC/SONG1/MAIN.MUS"] = schl_stream(32000, 1, 2286, 254, 11);
  audio["/MUSIC/SONG1/WHOOSH.MUS"] = level_bank(4, 22050, 5512);
  audio["/MUSIC/SONG1/TRICKS.MUS"] = level_bank(8, 22050, 5512);
  return *this;
}

SamplePrimaryDisc& SamplePrimaryDisc::with_match_sounds() {
  audio["/SFX/GAME_EVT.AEM"] = aem_map(match_event_map());
  audio["/SFX/SFX_COUR.ABK"] = abk_file(match_loop_program());
  return *this;
}

// Turns on both front-end flags and fills the player and move tables up to the career's sizes.
// Records that exist are kept and only the rest are added, so stock players should be added before
// this call: afterwards the next free record is 244, past the created players.
SamplePrimaryDisc& SamplePrimaryDisc::with_career() {
  full_front_end = career_front_end = true;
  constexpr std::size_t kFirstCreated = 234, kRecords = 244;
  for (std::size_t r = database.players.records(); r < kRecords; ++r) {
    // Records below 234 become reserves named by number; 234 to 243 are the ten places for created
    // players.
    if (r < kFirstCreated) {
      (void)add_player(database.players, "Reserve", std::to_string(r), "");
    } else {
      (void)add_player(database.players, "New", "Player", "");
    }
  }
  // The whole move table the move pages list: the move editor's seven groups reach move 92.
  constexpr std::size_t kMoves = 93;
  for (std::size_t m = database.moves.records(); m < kMoves; ++m)
    (void)add_move(database.moves, "Move " + std::to_string(m), {0, 0, 0, 0});
  return *this;
}

IsoBuilder SamplePrimaryDisc::builder() const {
  IsoBuilder image;
  add_to(image);
  return image;
}

// Every call builds the complete image again, so a caller that needs it twice should keep the
// bytes.
std::vector<std::uint8_t> SamplePrimaryDisc::image() const { return builder().build().bytes; }

std::filesystem::path SamplePrimaryDisc::write(const std::filesystem::path& path) const {
  // A bare file name has no parent, and asking for an empty directory path to be created would be
  // an error.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  builder().build().write(path);
  return path;
}

// Builds the image and reads it back from memory, with no file written. An image that the reader
// rejects raises std::runtime_error with the reader's own message.
kovo_assets::iso::Iso SamplePrimaryDisc::open() const {
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(image()));
  if (!iso) throw std::runtime_error(iso.error().to_string());
  return std::move(*iso);
}

}  // namespace kovo_testkit
