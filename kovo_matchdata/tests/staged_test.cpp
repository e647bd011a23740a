/*
 * Builds small script timelines in memory and checks each stage that turns them into plans for the
 * simulation. plan() converts one timeline, add_finishers() appends finish tracks and shot cues to
 * a plan, and config() does both for the scripts that the region table names. attach_playback()
 * and attach_hands() then need the animation table and the clips as well, and fill in data that
 * the earlier stages leave empty. The refusal tests start from a valid World, spoil one thing
 * after the plans are built, and compare the exact error text.
 */
#include "kovo_matchdata/disc/staged.hpp"

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "testkit/models/model_writer.hpp"

#include <gtest/gtest.h>

namespace staged_test {
namespace {

namespace brevanto = kovo_sim::brevanto;
namespace staged = kovo_matchdata::disc::staged;
namespace timeline = kovo_assets::timeline;
using kovo_assets::clip::Clip;
using kovo_assets::clip::Clips;
using Bytes = std::vector<std::uint8_t>;

// --- Building blocks --------------------------------------------------------------------------

struct ActorArgs {
  std::uint16_t role = 0;
  std::uint16_t animation = 0;
  // Rates count in 256ths, so 256 is normal speed and 384 becomes 1.5 in the plan.
  std::uint16_t rate = 256;
  std::int16_t facing = 0;
  std::int16_t end_fraction = 256;
  // The second byte has to be 1 by default, because playback refuses a record where it is 0.
  std::array<std::uint8_t, 16> bytes{0, 1};
  std::array<float, 3> position{};
};

// Role and end_fraction land in the record's slot and word_32, the names under which the playback
// tests later change them.
timeline::Record actor(std::uint32_t frame, std::uint32_t ticks, const ActorArgs& a) {
  timeline::Actor entry;
  entry.position = a.position;
  entry.slot = a.role;
  entry.rate = a.rate;
  entry.animation = a.animation;
  entry.facing = a.facing;
  entry.word_32 = a.end_fraction;
  entry.bytes_36 = a.bytes;
  return {timeline::Kind::Actor, frame, ticks, entry};
}

// Lays out a command block the way the parser reads it: the number in bytes 0 and 1, low byte
// first, the words from byte 8 on, and the group in byte 33. The number and group are also stored
// in the decoded fields, so they survive even when the block is too short to hold byte 33.
timeline::Record command(std::uint32_t frame, std::uint32_t length, std::uint8_t group, std::uint16_t number,
                         std::vector<std::uint32_t> words = {}, std::size_t size = 36) {
  timeline::Command c;
  c.bytes.assign(size, 0);
  c.bytes[0] = static_cast<std::uint8_t>(number);
  c.bytes[1] = static_cast<std::uint8_t>(number >> 8);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Stops at the end of a short block instead of writing past it: with a size of 12 only the
    // first word, bytes 8 to 11, is kept.
    for (std::size_t k = 0; k < 4 && 8 + 4 * i + k < size; ++k) {
      c.bytes[8 + 4 * i + k] = static_cast<std::uint8_t>(words[i] >> (8 * k));
    }
  }
  if (size > 33) c.bytes[33] = group;
  c.id = number;
  c.command_kind = group;
  return {timeline::Kind::Command, frame, length, c};
}

// A held (1) or other ball cue from `source`, with a marker byte to follow into shot cues.
timeline::Record cue(std::uint32_t frame, std::uint16_t kind, std::int16_t source) {
  // Group 0 and the default 36-byte size are both needed, or plan() would not take the record as a
  // ball cue.
  timeline::Record r = command(frame, 4, 0, kind);
  auto& bytes = std::get<timeline::Command>(r.payload).bytes;
  bytes[2] = static_cast<std::uint8_t>(source);
  bytes[3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(source) >> 8);
  // Two 0xFF bytes read as -1 when taken as a signed 16-bit number.
  bytes[4] = bytes[5] = 0xFF;
  bytes[12] = 9;
  return r;
}

// The category comes out as the plan's binding, and the frame count is the limit that shots and
// replay windows are measured against.
timeline::Timeline script(std::uint32_t frames, std::vector<timeline::Record> records,
                          std::uint32_t category = 1) {
  timeline::Timeline t;
  t.category = category;
  t.frames = frames;
  t.records = std::move(records);
  return t;
}

// The states may be fewer than the frames, as in "finish" with six frames and one state. Bones are
// indexed last, before the clip becomes shared and const.
std::shared_ptr<const Clip> make_clip(const std::string& name, std::size_t frames,
                                      std::vector<std::uint32_t> states) {
  auto c = std::make_shared<Clip>();
  c->name = name;
  c->rotations.frames.assign(frames, {});
  c->states = std::move(states);
  c->index_bones();
  return c;
}

// Animation 0 "walk" (4 frames), 1 "walk" linked, 2 "spin" (3 frames), 3 unnamed, 4 "ghost" (no
// clip), 900 "finish" (6 frames), 901 "bare" (no frames).
struct World {
  timeline::ScriptBank bank;
  Clips clips;
  std::vector<kovo_assets::qwml::Bone> skeleton = kovo_testkit::player_skeleton();

  World() {
    // Filling the whole table first leaves entry 3 present but without a name, which is a
    // different refusal from a number beyond the table such as 1144.
    bank.animations.assign(timeline::kAnimations, {});
    bank.animations[0] = {"walk", false};
    bank.animations[1] = {"walk", true};
    bank.animations[2] = {"spin", false};
    bank.animations[4] = {"ghost", false};
    bank.animations[900] = {"finish", false};
    bank.animations[901] = {"bare", false};
    // One state per frame, covering each combination of the two hand bits: 0x4 left, 0x8 right,
    // 0xC both and 0x0 neither. The hand track test depends on this order.
    clips.insert(make_clip("walk", 4, {0x4, 0x8, 0xC, 0x0}));
    clips.insert(make_clip("spin", 3, {0x8, 0x8, 0x8}));
    clips.insert(make_clip("finish", 6, {0x8}));
    clips.insert(make_clip("bare", 0, {}));
    // Every row starts out naming no script, so a test that calls config() must fill in the rows
    // it needs; scripts that no row names get no plan.
    bank.region_scripts.assign(timeline::kRegionScriptRows, {});
  }
};

kovo_assets::scripts::Finisher finisher(std::uint16_t animation, std::uint32_t length, bool complete = true,
                                        std::uint32_t address = 0x44B57E) {
  kovo_assets::scripts::Finisher f;
  f.animation = animation;
  f.length = length;
  f.complete = complete;
  f.address = address;
  f.last_9b_operand = 0x8080;
  // The second span starts where the first ends, at tick 3 and value 12, and runs for the rest of
  // the length: 2 ticks for a length of 5. Lengths of 3 or less give it 1 tick, since the unsigned
  // subtraction would otherwise reach 0 or wrap.
  f.spans = {{0, 3, 0, 12}, {3, length > 3 ? length - 3 : 1, 12, -4}};
  return f;
}

// --- Plans ------------------------------------------------------------------------------------

TEST(StagedPlan, TakesActorsCurvesAndBallCuesInTheSimulationsUnits) {
  ActorArgs a{.role = 2, .animation = 7, .rate = 384, .facing = 90, .position = {1, 2, 3}};
  a.bytes[0] = 1;  // keeps its position
  timeline::Timeline t =
      script(60, {actor(4, 30, a), cue(8, 1, 2), command(9, 4, 0, 1, {}, 20), command(9, 4, 2, 1)}, 2);
  timeline::Key facing_key;
  facing_key.value = 180;
  // Reference 0 leads to the only actor track, so the curve must carry that track's role, 2, and
  // not the 0 written here.
  facing_key.reference = 0;
  facing_key.channel = 3;
  facing_key.mode = 1;
  t.records.push_back({timeline::Kind::Key, 20, 0, facing_key});
  // Copying the key keeps its reference and mode, so the two curves differ only in frame, channel
  // and value. Channel 3 is the facing and channel 0 is x.
  timeline::Key x_key = facing_key;
  x_key.channel = 0;
  x_key.value = 5;
  t.records.push_back({timeline::Kind::Key, 25, 0, x_key});

  const brevanto::SequencePlan p = staged::plan(t, 3);
  EXPECT_EQ(p.id, 3u);
  EXPECT_EQ(p.binding, 2u);
  EXPECT_EQ(p.frames, 60u);
  ASSERT_EQ(p.actors.size(), 1u);
  const brevanto::ActorTrack& track = p.actors[0];
  EXPECT_EQ(track.start, 4u);
  EXPECT_EQ(track.ticks, 30u);
  EXPECT_EQ(track.role, 2);
  EXPECT_EQ(track.animation, 7);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(track.facing), 0x3FC90FDBu);  // 90 x 0.017453292 in single precision
  EXPECT_EQ(track.rate, 1.5f);
  EXPECT_EQ(track.x, 1.0f);
  EXPECT_TRUE(track.keep_position);
  EXPECT_FALSE(track.keep_facing);
  // plan() sees only the timeline; the native playback stays empty until attach_playback() has the
  // bank and the clips.
  EXPECT_FALSE(track.native.has_value());

  ASSERT_EQ(p.curves.size(), 2u);
  EXPECT_EQ(p.curves[0].channel, 3);
  // The curve starts from the actor's own facing of 90 degrees, as the key supplies only the end
  // value.
  EXPECT_EQ(p.curves[0].from, 90.0f * 0.017453292f);
  EXPECT_EQ(p.curves[0].to, 180.0f * 0.017453292f);
  EXPECT_EQ(p.curves[1].to, 5.0f);  // positions are not turned into radians
  EXPECT_EQ(p.curves[1].actor, 2);

  // Only a group-0 command with a whole 36-byte block is a ball cue.
  ASSERT_EQ(p.ball_cues.size(), 1u);
  EXPECT_EQ(p.ball_cues[0].start, 8u);
  EXPECT_EQ(p.ball_cues[0].duration, 4u);
  EXPECT_EQ(p.ball_cues[0].source(), 2);
  EXPECT_TRUE(p.finishers.empty());
}

struct ControlsCase {
  const char* name;
  std::vector<timeline::Record> commands;
  // The members are the end frame, the hold and the replay window, in that order; those left empty
  // mean that no command of that kind took effect.
  staged::Controls expected;
};

TEST(StagedControls, FollowTheFirstCommandOfEachKind) {
  using brevanto::Hold;
  using brevanto::Rerun;
  // Group 3 number 0 ends the script, group 1 number 2 holds and group 1 number 0 replays. In the
  // replay case the window runs from 10 to 10 + 20 = 30, with 4 taken from the first word and 50
  // from the third. A third word of 0 or 200 gives 100 instead. An overlong window is passed over
  // for the next one, whereas one starting at the script's end stops the search.
  const ControlsCase cases[] = {
      {"no commands", {}, {}},
      {"the earliest end", {command(40, 0, 3, 0), command(30, 0, 3, 0), command(20, 0, 3, 1)}, {30, {}, {}}},
      {"a hold of length 0 waits a tick", {command(5, 0, 1, 2, {3, 1})}, {{}, Hold{5, 1, 3, 1}, {}}},
      {"a long hold waits 600 ticks", {command(5, 1000, 1, 2, {12, 2})}, {{}, Hold{5, 600, 0, 0}, {}}},
      {"a later hold is ignored",
       {command(5, 2, 1, 2), command(6, 9, 1, 2, {4})},
       {{}, Hold{5, 2, 0, 0}, {}}},
      {"a short block has no code or flag", {command(5, 2, 1, 2, {4, 1}, 12)}, {{}, Hold{5, 2, 4, 0}, {}}},
      {"a replay window", {command(10, 20, 1, 0, {4, 0, 50})}, {{}, {}, Rerun{10, 30, 50, 4}}},
      {"cut at the script's end", {command(50, 20, 1, 0, {0, 0, 200})}, {{}, {}, Rerun{50, 60, 100, 0}}},
      {"too long, the next one counts",
       {command(1, 301, 1, 0), command(2, 3, 1, 0)},
       {{}, {}, Rerun{2, 5, 100, 0}}},
      {"a window past the end gives none", {command(60, 5, 1, 0), command(2, 3, 1, 0)}, {}},
  };
  for (const ControlsCase& c : cases) {
    EXPECT_EQ(staged::controls(script(60, c.commands), 60), c.expected) << c.name;
  }
}

// --- Finishers --------------------------------------------------------------------------------

class Finishers : public testing::Test {
 protected:
  // Role 1 shows animation 900 from frame 0; held cues at 10 (role 1), 12 (role 0, walking).
  brevanto::SequencePlan p = staged::plan(
      script(60, {actor(0, 60, {.role = 0, .animation = 0}), actor(0, 60, {.role = 1, .animation = 900}),
                  cue(10, 1, 1), cue(12, 1, 0), cue(14, 1, 7), cue(16, 0, 1)}),
      0);
};

// Only the cue at 10 qualifies: role 0 shows animation 0, role 7 has no track, and the cue at 16
// is not a held one.
TEST_F(Finishers, AHeldCueOnAFinishingAnimationAddsItsTrackAndShot) {
  const std::vector fs{finisher(900, 5)};
  staged::add_finishers(p, fs);
  ASSERT_EQ(p.finishers.size(), 1u);
  const brevanto::FinishTrack& f = p.finishers[0];
  EXPECT_EQ(f.role, 1);
  EXPECT_EQ(f.start, 10u);
  EXPECT_EQ(f.animation, 900);
  EXPECT_EQ(f.flags, 0x8080u);
  // The row is found through the finisher's address; the next test uses another address and gets
  // no row, yet the track is still added.
  EXPECT_EQ(f.move_row, std::optional<std::uint8_t>(131));
  ASSERT_EQ(f.spans.size(), 2u);
  EXPECT_EQ(f.spans[1].from, 12.0f);
  EXPECT_EQ(f.spans[1].to, -4.0f);

  // The fixture's four cues plus the new shot, which falls at 10 + 5 = 15, the held cue's start
  // plus the finisher's length.
  ASSERT_EQ(p.ball_cues.size(), 5u);
  const brevanto::BallCue& shot = p.ball_cues.back();
  EXPECT_EQ(shot.start, 15u);
  EXPECT_EQ(shot.duration, 1u);
  EXPECT_EQ(shot.kind(), 2);
  EXPECT_EQ(shot.source(), 1);
  EXPECT_EQ(shot.target(), -1);
  EXPECT_EQ(shot.shot_kind(), 9u);  // carried from the held cue
}

TEST_F(Finishers, CuesThatLeadNowhereAreSkipped) {
  std::vector fs{finisher(900, 5, /*complete=*/false)};
  staged::add_finishers(p, fs);
  EXPECT_TRUE(p.finishers.empty());

  // The same plan is used again, which works because the incomplete finisher added nothing to it.
  // No track shows animation 901, so only the second entry leads to a finish track.
  fs = {finisher(901, 5), finisher(900, 5, true, 0x1234)};
  staged::add_finishers(p, fs);
  ASSERT_EQ(p.finishers.size(), 1u);
  EXPECT_FALSE(p.finishers[0].move_row.has_value());
}

TEST_F(Finishers, AShotAtOrPastThePlansEndIsLeftOut) {
  const std::vector fs{finisher(900, 50)};  // 10 + 50 = 60, the plan's length
  staged::add_finishers(p, fs);
  // Only the shot is dropped; the finish track itself stays.
  EXPECT_EQ(p.finishers.size(), 1u);
  EXPECT_EQ(p.ball_cues.size(), 4u);

  brevanto::SequencePlan late = p;
  // 0xFFFFFFF0 + 50 would wrap round to 34, which lies inside the 60 frames, and a shot would
  // wrongly appear there.
  late.ball_cues[0].start = 0xFFFFFFF0u;  // the sum overflows: held at the largest frame
  late.finishers.clear();
  staged::add_finishers(late, fs);
  EXPECT_EQ(late.ball_cues.size(), 4u);
}

// --- The configuration ------------------------------------------------------------------------

TEST(StagedConfig, BuildsOnePlanPerNamedScriptInIdOrder) {
  World w;
  w.bank.timelines = {
      script(30, {actor(0, 30, {})}),
      script(60, {actor(0, 60, {.role = 1, .animation = 900}), cue(10, 1, 1), cue(15, 0, 1), cue(15, 3, 1)})};
  w.bank.finishers = {finisher(900, 5)};
  // Row 3 is the only one that names script 0, and it comes after rows that name script 1, so the
  // plan order checked below follows the ids and not the order of the rows.
  for (auto& row : w.bank.region_scripts) row = {1, 1, 1, 1};
  w.bank.region_scripts[3] = {0, std::nullopt, 1, std::nullopt};

  const auto c = staged::config(w.bank);
  ASSERT_TRUE(c.has_value()) << c.error();
  ASSERT_EQ(c->plans.size(), 2u);
  EXPECT_EQ(c->plans[0].id, 0u);
  EXPECT_EQ(c->plans[1].id, 1u);
  EXPECT_EQ(c->variants[3][1], std::nullopt);
  EXPECT_EQ(c->variants[3][2], std::optional<std::uint32_t>(1));
  // The shot cue at 15 stands after the two cues already at 15.
  const auto& cues = c->plans[1].ball_cues;
  ASSERT_EQ(cues.size(), 4u);
  EXPECT_EQ(cues[1].kind(), 0);
  EXPECT_EQ(cues[2].kind(), 3);
  EXPECT_EQ(cues[3].kind(), 2);
  // Hand tracks need clips and a skeleton, so config() leaves them for attach_hands().
  EXPECT_TRUE(c->hands.empty());

  for (auto& row : w.bank.region_scripts) row = {1, 1, 1, 1};
  // No row names script 0 any more, so its plan is gone although its timeline is still in the
  // bank.
  EXPECT_EQ(staged::config(w.bank)->plans.size(), 1u);

  // The bank holds scripts 0 and 1, so 2 is the first number without a timeline.
  w.bank.region_scripts[12][0] = 2;
  EXPECT_EQ(staged::config(w.bank).error(), "missing staged script");
}

TEST(StagedConfig, RefusalsOfTheCheckComeBackAsTheyAre) {
  World w;
  w.bank.timelines = {script(30, {actor(0, 0, {})})};  // an actor track of no ticks
  w.bank.region_scripts[0][0] = 0;
  EXPECT_EQ(staged::config(w.bank).error(), "invalid staged actor track");
}

// --- Native playback --------------------------------------------------------------------------

TEST(StagedPlayback, GivesEveryTrackItsNativePlayback) {
  World w;
  ActorArgs cycling{.role = 0, .animation = 0, .rate = 128, .end_fraction = 200};
  // Byte 6 turns cycling on and byte 10 gives the start fraction, here 64.
  cycling.bytes[6] = 1;
  cycling.bytes[10] = 64;
  w.bank.timelines = {script(60, {actor(0, 30, cycling), actor(0, 30, {.role = 1, .animation = 2}),
                                  actor(30, 30, {.role = 0, .animation = 2, .rate = 64})})};
  w.bank.loop_distances = {{0, 1, 2.5f}};
  brevanto::SequencePlan p = staged::plan(w.bank.timelines[0], 0);
  ASSERT_TRUE(staged::attach_playback(p, w.bank, w.clips).has_value());

  const brevanto::NativePlayback& first = *p.actors[0].native;
  EXPECT_EQ(first.frames, 4);
  // The playback keeps the record's raw 128, unlike the track's rate, which is divided by 256.
  EXPECT_EQ(first.speed, 128);
  EXPECT_EQ(first.end_fraction, 200);
  EXPECT_TRUE(first.cycle());
  EXPECT_EQ(first.start_fraction(), 64);
  EXPECT_EQ(first.record, cycling.bytes);
  // Both distances are looked up for each track, since the plain and the linked form of an
  // animation can differ.
  EXPECT_EQ(first.loop_distance, w.bank.staged_loop_distance(0, false));
  EXPECT_EQ(first.linked_loop_distance, w.bank.staged_loop_distance(0, true));
  // Role 0 again after a role-1 track: not first in its slot any more.
  EXPECT_TRUE(first.first_in_slot);
  EXPECT_TRUE(p.actors[1].native->first_in_slot);
  EXPECT_FALSE(p.actors[2].native->first_in_slot);
}

TEST(StagedPlayback, AcceptsClipsOfUpTo2048Frames) {
  World w;
  // This takes the place of the four-frame walk that World inserted under the same name. The
  // refusal cases below use 2049 frames, so together they fix the limit at exactly 2048.
  w.clips.insert(make_clip("walk", 2048, {}));
  w.bank.timelines = {script(60, {actor(0, 30, {})})};
  brevanto::SequencePlan p = staged::plan(w.bank.timelines[0], 0);
  EXPECT_TRUE(staged::attach_playback(p, w.bank, w.clips).has_value());
}

struct PlaybackCase {
  const char* expected;
  // Called after the plan is built. A change to the bank therefore reaches attach_playback()
  // through the script's record, while the plan still holds the old values.
  void (*spoil)(World&, brevanto::SequencePlan&);
};

TEST(StagedPlayback, RefusesWhatTheConsolesPlayerCannotPlay) {
  // The plan starts with one track for one actor record, so pushing a copy of that track gives two
  // against one and breaks the pairing by position.
  const PlaybackCase cases[] = {
      {"missing staged playback script", [](World&, brevanto::SequencePlan& p) { p.id = 1; }},
      {"staged actor playback record count differs",
       [](World&, brevanto::SequencePlan& p) { p.actors.push_back(p.actors[0]); }},
      {"missing staged playback animation",
       [](World& w, brevanto::SequencePlan&) {
         std::get<timeline::Actor>(w.bank.timelines[0].records[0].payload).animation = 1144;
       }},
      {"unnamed staged playback animation",
       [](World& w, brevanto::SequencePlan&) {
         // Entry 3 lies inside the table but has no name.
         std::get<timeline::Actor>(w.bank.timelines[0].records[0].payload).animation = 3;
       }},
      {"missing staged playback clip ghost",
       [](World& w, brevanto::SequencePlan&) {
         // "ghost" has a name in the table, but no clip was inserted for it.
         std::get<timeline::Actor>(w.bank.timelines[0].records[0].payload).animation = 4;
       }},
      {"staged playback clip too long",
       [](World& w, brevanto::SequencePlan&) { w.clips.insert(make_clip("walk", 65536, {})); }},
      {"invalid staged playback slot",
       [](World& w, brevanto::SequencePlan&) {
         // The hand tests play a track in slot 6, so 7 is the first slot beyond the accepted ones.
         std::get<timeline::Actor>(w.bank.timelines[0].records[0].payload).slot = 7;
       }},
      {"unsupported staged playback for walk",
       [](World& w, brevanto::SequencePlan&) { w.clips.insert(make_clip("walk", 2049, {})); }},
      {"unsupported staged playback for walk",
       [](World& w, brevanto::SequencePlan&) { w.clips.insert(make_clip("walk", 1, {})); }},
      {"unsupported staged playback for walk",
       [](World& w, brevanto::SequencePlan&) {
         std::get<timeline::Actor>(w.bank.timelines[0].records[0].payload).rate = 0;
       }},
      {"unsupported staged playback for walk",
       [](World& w, brevanto::SequencePlan&) {
         std::get<timeline::Actor>(w.bank.timelines[0].records[0].payload).rate = 0x8000;  // negative
       }},
      {"unsupported staged playback for walk",
       [](World& w, brevanto::SequencePlan&) {
         std::get<timeline::Actor>(w.bank.timelines[0].records[0].payload).word_32 = -1;
       }},
      {"unsupported staged playback for walk",
       [](World& w, brevanto::SequencePlan&) {
         std::get<timeline::Actor>(w.bank.timelines[0].records[0].payload).bytes_36[1] = 0;
       }},
      {"unsupported staged playback for walk",
       [](World& w, brevanto::SequencePlan&) {
         std::get<timeline::Actor>(w.bank.timelines[0].records[0].payload).bytes_36[9] = 1;
       }},
  };
  for (const PlaybackCase& c : cases) {
    // Each case needs its own World, because the changes made by spoil stay in the bank and the
    // clips.
    World w;
    w.bank.timelines = {script(60, {actor(0, 30, {})})};
    brevanto::SequencePlan p = staged::plan(w.bank.timelines[0], 0);
    c.spoil(w, p);
    const auto r = staged::attach_playback(p, w.bank, w.clips);
    ASSERT_FALSE(r.has_value()) << c.expected;
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST(StagedPlayback, ARefusedEntryStillMarksItsSlot) {
  // A second non-cycling walk on role 0 is compressed by six ticks: over its one frame step that
  // runs backwards, so it is refused, after the first entry took the slot.
  World w;
  w.clips.insert(make_clip("walk", 2, {}));
  w.bank.timelines = {script(60, {actor(0, 30, {}), actor(30, 30, {})})};
  brevanto::SequencePlan p = staged::plan(w.bank.timelines[0], 0);
  const auto r = staged::attach_playback(p, w.bank, w.clips);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "unsupported staged playback for walk");
  // Playback is written into the plan track by track, so after a refusal the earlier tracks keep
  // theirs. A caller must not take a failed plan to be unchanged.
  EXPECT_TRUE(p.actors[0].native->first_in_slot);
}

// --- Hand tracks ------------------------------------------------------------------------------

brevanto::Config hands_config(World& w) {
  // The timelines are stored in the caller's World, because attach_hands() reads the same bank
  // again after this returns.
  w.bank.timelines = {
      script(60, {actor(0, 30, {.role = 0, .animation = 0}), actor(0, 30, {.role = 6, .animation = 2})}),
      script(60, {actor(0, 30, {.role = 3, .animation = 0}), actor(0, 30, {.role = 4, .animation = 1})})};
  // Both scripts must be named here, or config() would leave one of the plans out.
  w.bank.region_scripts[0] = {0, 1, std::nullopt, std::nullopt};
  auto c = staged::config(w.bank);
  // ASSERT macros only work in functions that return void, so a failed setup is reported by
  // throwing.
  if (!c) throw std::runtime_error(c.error().to_string());
  return *c;
}

TEST(StagedHands, PlaceTheBallBetweenOrInTheHoldingHand) {
  World w;
  brevanto::Config c = hands_config(w);
  ASSERT_TRUE(staged::attach_hands(c, w.bank, w.clips, w.skeleton).has_value());
  // Animation 0 in two plans gives one track; role 6's spin gives none.
  ASSERT_EQ(c.hands.size(), 2u);
  EXPECT_EQ(c.hands[0].animation, 0);
  EXPECT_EQ(c.hands[1].animation, 1);

  const Clip& walk = *w.clips.get("walk");
  // Works out the expected hand position straight from the clip. Joint 15 is the left hand and
  // joint 19 the right; the wide form asks for the same joint with the body scaled by 1, 2, 2.
  const auto at = [&](std::size_t joint, bool mirrored, float t, bool wide) {
    return wide ? *walk.joint_position_with_body_scale(w.skeleton, joint, mirrored, true, t,
                                                       kovo_assets::clip::Vec3{1.0f, 2.0f, 2.0f})
                : *walk.joint_position(w.skeleton, joint, mirrored, true, t);
  };
  const auto& h = c.hands[0];
  ASSERT_EQ(h.points.size(), 4u);
  ASSERT_EQ(h.width_offsets.size(), 4u);
  EXPECT_EQ(h.points[0], at(15, false, 0, false));  // state 0x4: the left hand
  EXPECT_EQ(h.points[1], at(19, false, 1, false));  // 0x8: the right hand
  for (std::size_t i : {2u, 3u}) {                  // both bits, or neither: midway
    const auto r = at(19, false, static_cast<float>(i), false),
               l = at(15, false, static_cast<float>(i), false);
    EXPECT_EQ(h.points[i],
              (brevanto::Point{(r[0] + l[0]) * 0.5f, (r[1] + l[1]) * 0.5f, (r[2] + l[2]) * 0.5f}));
  }
  // A width offset is the scaled position minus the normal one, taken for the hand that holds the
  // ball in that frame, here the right.
  const auto wide = at(19, false, 1, true);
  EXPECT_EQ(h.width_offsets[1],
            (brevanto::Point{wide[0] - h.points[1][0], wide[1] - h.points[1][1], wide[2] - h.points[1][2]}));

  // The linked walk plays mirrored: its first frame's left-hand bit becomes the right hand's.
  EXPECT_EQ(c.hands[1].points[0], at(19, true, 0, false));
  // attach_hands() also attaches the native playback for every plan, so no separate call to
  // attach_playback() is needed.
  for (const auto& plan : c.plans) {
    for (const auto& track : plan.actors) EXPECT_TRUE(track.native.has_value());
  }
}

struct HandsCase {
  const char* expected;
  void (*spoil)(World&, brevanto::Config&);
};

// Cutting the skeleton to 19 bones leaves joints 0 to 18, so the right hand at 19 is gone while
// the left at 15 remains. Animation 901 has a clip, but one without frames.
TEST(StagedHands, RefusalsNameWhatIsMissing) {
  // The plan's own animation numbers decide the hand tracks; the scripts' numbers the playback.
  const HandsCase cases[] = {
      {"missing staged animation record",
       [](World&, brevanto::Config& c) { c.plans[0].actors[0].animation = 1144; }},
      {"unnamed staged actor animation",
       [](World&, brevanto::Config& c) { c.plans[0].actors[0].animation = 3; }},
      {"missing staged clip ghost", [](World&, brevanto::Config& c) { c.plans[0].actors[0].animation = 4; }},
      {"missing right hand", [](World& w, brevanto::Config&) { w.skeleton.resize(19); }},
      {"invalid staged hand animation",
       [](World&, brevanto::Config& c) { c.plans[0].actors[0].animation = 901; }},
      {"missing staged playback clip ghost",
       [](World& w, brevanto::Config&) {
         // The plans were built before this change and still hold valid numbers, so the hand
         // tracks raise no error and the refusal comes from the playback step, with its own
         // wording.
         std::get<timeline::Actor>(w.bank.timelines[1].records[0].payload).animation = 4;
       }},
  };
  for (const HandsCase& hc : cases) {
    World w;
    brevanto::Config c = hands_config(w);
    hc.spoil(w, c);
    const auto r = staged::attach_hands(c, w.bank, w.clips, w.skeleton);
    ASSERT_FALSE(r.has_value()) << hc.expected;
    EXPECT_EQ(r.error(), hc.expected);
  }
}

}  // namespace
}  // namespace staged_test
