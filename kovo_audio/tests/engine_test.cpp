#include "kovo_audio/aems/engine.hpp"

#include <map>
#include <string>
#include <vector>

#include "testkit/media/sound_writer.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

namespace engine_test {
namespace {

using kovo_audio::aems::Engine;
using kovo_audio::aems::EventMap;
using kovo_audio::aems::Instance;
using kovo_audio::aems::Mixer;
using kovo_audio::aems::Program;
using kovo_audio::aems::Random;
using kovo_audio::aems::Started;
using kovo_audio::aems::VoiceParams;
using kovo_audio::aems::VoiceStatus;
using kovo_testkit::AbkFile;
using kovo_testkit::AbkModule;
using kovo_testkit::AbkNode;
using kovo_testkit::AemAction;
using kovo_testkit::AemEvent;
using kovo_testkit::AemMap;
using kovo_testkit::AemTarget;

// Writes down every call with its sound word and six parameters; voices it started answer their
// status until stopped or forgotten.
class Recorder : public Mixer {
 public:
  Started start(std::size_t slot, std::uint64_t sound, const VoiceParams& p) override {
    log.push_back(fmt::format("start {} {:#x} {}", slot, sound, fmt::join(p, " ")));
    ++last;
    voices[last] = {0, 1000};
    return {true, last};
  }
  void update(std::uint32_t voice, const VoiceParams& p) override {
    log.push_back(fmt::format("update {} {}", voice, fmt::join(p, " ")));
  }
  void stop(std::uint32_t voice) override {
    log.push_back(fmt::format("stop {}", voice));
    voices.erase(voice);
  }
  std::optional<VoiceStatus> status(std::uint32_t voice) override {
    const auto it = voices.find(voice);
    if (it == voices.end()) return std::nullopt;
    return it->second;
  }

  std::vector<std::string> log;
  std::map<std::uint32_t, VoiceStatus> voices;
  std::uint32_t last = 0;
};

Engine make_engine(const AemMap& map, const std::vector<AbkFile>& programs, std::uint32_t seed = 1) {
  auto parsed_map = EventMap::parse(kovo_testkit::aem_map(map));
  EXPECT_TRUE(parsed_map) << parsed_map.error();
  Engine engine(parsed_map ? std::move(*parsed_map) : EventMap{}, seed);
  for (const AbkFile& f : programs) {
    auto p = Program::parse(kovo_testkit::abk_file(f));
    EXPECT_TRUE(p) << p.error();
    engine.load(p ? std::move(*p) : Program{});
  }
  return engine;
}

const std::vector<Instance>& instances(const Engine& e, std::size_t slot, std::size_t module) {
  return e.slots()[slot]->instances[module];
}

std::int32_t out0(const Engine& e, std::size_t module, std::size_t instance, std::size_t node) {
  return instances(e, 0, module)[instance].cells[node].out[0];
}

// Program 1:
//   module 1 (owner event 5, at most 4 at once): 0 pulse, 1 hold (argument 1), 2 hold (steered)
//   module 2 (owner event 6, none at once): 0 pulse
//   module 3 (owner event 9): 0 hold, 1 hold (triggered by event 5)
// Event 7 runs argument 1 through [50, 60] then [0, 100], event 8 the other way round, event 4
// through an action whose max lies below its min.
struct Events : testing::Test {
  Events() {
    AbkFile f;
    f.program = 1;
    f.modules = {AbkModule{1, 4, 5, {AbkNode{10, 2}, AbkNode{11, 1}, AbkNode{12, 1}}},
                 AbkModule{2, 0, 6, {AbkNode{20, 2}}}, AbkModule{3, 4, 9, {AbkNode{30, 1}, AbkNode{31, 1}}}};
    AemMap m;
    m.targets = {{1, 1, 10}, {1, 1, 12}, {1, 2, 20}, {1, 3, 31}, {1, 3, 30}, {1, 9, 10}, {2, 1, 10}};
    m.actions = {{7, 9, 1, 1, 11}, {50, 60, 1, 1, 11}, {0, 100, 1, 1, 12}, {10, 5, 1, 1, 11}};
    m.events.resize(10);
    m.events[4] = AemEvent{{{3}}, {}, {}, {}};
    m.events[5] = AemEvent{{{0}}, {0, 3, 5, 6, 99}, {}, {0, 1}};
    m.events[6] = AemEvent{{}, {2}, {}, {}};
    m.events[7] = AemEvent{{{1, 2}}, {}, {}, {}};
    m.events[8] = AemEvent{{{2, 1}}, {}, {}, {}};
    m.events[9] = AemEvent{{}, {4}, {}, {}};
    engine.emplace(make_engine(m, {f}));
  }
  std::pair<bool, std::uint32_t> fire(std::vector<std::int32_t> args) { return engine->fire(args, mixer); }

  std::optional<Engine> engine;
  Recorder mixer;
};

TEST_F(Events, AFireWithoutArgumentsRunsEveryParameterListWithZero) {
  const auto [any, token] = fire({5});
  EXPECT_TRUE(any);
  EXPECT_EQ(token, 0u);
  ASSERT_EQ(instances(*engine, 0, 0).size(), 1u);
  EXPECT_EQ(out0(*engine, 0, 0, 0), 1);  // the trigger shows on node 0
  EXPECT_EQ(out0(*engine, 0, 0, 1), 7);  // 0 clamped to [7, 9]
  EXPECT_TRUE(mixer.log.empty());
}

TEST_F(Events, UnknownEventsAndEmptyListsDoNothing) {
  for (const auto& args : std::vector<std::vector<std::int32_t>>{{}, {10}, {-1}, {0x7FFFFFFF}}) {
    EXPECT_FALSE(fire(args).first) << args.size();
  }
  // None of them took a token.
  EXPECT_EQ(fire({5}).second, 0u);
}

TEST_F(Events, ArgumentsAndSteersReachOnlyTheirFiresInstances) {
  EXPECT_EQ(fire({5, 8}), (std::pair<bool, std::uint32_t>{true, 0}));
  EXPECT_EQ(fire({5, 9}), (std::pair<bool, std::uint32_t>{true, 1}));
  ASSERT_EQ(instances(*engine, 0, 0).size(), 2u);
  EXPECT_EQ(out0(*engine, 0, 0, 1), 8);
  EXPECT_EQ(out0(*engine, 0, 1, 1), 9);
  // Two steps end both pulses.
  engine->tick(mixer);
  engine->tick(mixer);
  EXPECT_EQ(out0(*engine, 0, 0, 0), 0);

  engine->steer(0, std::vector<std::int32_t>{5, 7}, true);
  EXPECT_EQ(out0(*engine, 0, 0, 1), 7);
  EXPECT_EQ(out0(*engine, 0, 1, 1), 9);
  // The steer targets: node 0 of the event's own module does nothing, node 2 triggers in the
  // token's instance alone.
  EXPECT_EQ(out0(*engine, 0, 0, 0), 0);
  EXPECT_EQ(out0(*engine, 0, 0, 2), 1);
  EXPECT_EQ(out0(*engine, 0, 1, 2), 0);
  // The unflagged steer list is empty; no instance is created by a steer.
  engine->steer(1, std::vector<std::int32_t>{5, 7}, false);
  EXPECT_EQ(out0(*engine, 0, 1, 1), 7);
  EXPECT_EQ(out0(*engine, 0, 1, 2), 0);
  EXPECT_EQ(instances(*engine, 0, 0).size(), 2u);
}

TEST_F(Events, InstanceLimitsHold) {
  // A module of no instances never runs one.
  EXPECT_FALSE(fire({6}).first);
  EXPECT_TRUE(instances(*engine, 0, 1).empty());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(fire({5, 8}).first);
  // The fifth fire finds the module full: no instance, and its argument reaches none.
  EXPECT_FALSE(fire({5, 8}).first);
  EXPECT_EQ(instances(*engine, 0, 0).size(), 4u);
}

TEST_F(Events, TriggersForOtherEventsModulesReachEveryInstance) {
  fire({9});
  fire({9});
  ASSERT_EQ(instances(*engine, 0, 2).size(), 2u);
  fire({5});
  EXPECT_EQ(out0(*engine, 2, 0, 1), 1);
  EXPECT_EQ(out0(*engine, 2, 1, 1), 1);
  EXPECT_EQ(out0(*engine, 2, 0, 0), 1);  // from the creating fires
}

TEST_F(Events, ActionChainsCarryTheClampedValue) {
  fire({5});
  // [50, 60] then [0, 100]: 20 becomes 50 for both nodes.
  EXPECT_TRUE(fire({7, 20}).first);
  EXPECT_EQ(out0(*engine, 0, 0, 1), 50);
  EXPECT_EQ(out0(*engine, 0, 0, 2), 50);
  // [0, 100] then [50, 60]: 20, then 50.
  fire({8, 20});
  EXPECT_EQ(out0(*engine, 0, 0, 2), 20);
  EXPECT_EQ(out0(*engine, 0, 0, 1), 50);
  // min 10, max 5: every value becomes 10.
  for (const std::int32_t v : {-100, 7, 10, 1000}) {
    fire({4, v});
    EXPECT_EQ(out0(*engine, 0, 0, 1), 10) << v;
  }
}

// A voice module (program 2, owner event 0): node 0 a hold that gates the voice, 1 a constant
// pitch 4096, 2 a hold for the volume (argument 1), 3 a hold for the sound choice (argument 2),
// 4 the voice, 5 a constant pan 0x4000, 6 a constant second volume 32767, 7 a hold for the end
// (argument 3) and 8 the end node. The holds lie before the voice, so it sees their values in the
// step they change.
struct Voices : testing::Test {
  Voices() {
    AbkNode gate{1, 1, 0, {{{4, 7}}}};
    AbkNode pitch{2, 20, 0, {{{4, 0}}}, {4096}};
    AbkNode volume{3, 1, 0, {{{4, 2}}}};
    AbkNode choice{6, 1, 0, {{{4, 6}}}};
    AbkNode voice{4, 4, 11};
    voice.sounds = {0x2005, 0x4005, 0xC001};
    AbkNode pan{5, 20, 0, {{{4, 3}}}, {0x4000}};
    AbkNode second{7, 20, 0, {{{4, 10}}}, {32767}};
    AbkNode end{8, 1, 0, {{{8, 0}}}};
    AbkNode finish{9, 28, 1};
    AbkFile other;
    other.program = 1;
    AbkFile f;
    f.program = 2;
    f.streams = {{0x1000, false}, {0x2000, true}};
    f.modules = {AbkModule{1, 3, 0, {gate, pitch, volume, choice, voice, pan, second, end, finish}}};
    AemMap m;
    m.targets = {{2, 1, 1}};
    m.actions = {{0, 32767, 2, 1, 3}, {0, 2, 2, 1, 6}, {0, 1, 2, 1, 8}};
    m.events = {AemEvent{{{0}, {1}, {2}}, {0}, {}, {}}};
    engine.emplace(make_engine(m, {other, f}));
  }
  const Instance& instance(std::size_t i) const { return engine->slots()[1]->instances[0][i]; }

  std::optional<Engine> engine;
  Recorder mixer;
};

TEST_F(Voices, SoundReferencesStartBankSoundsAndStreams) {
  // 0x2005 names nothing: no start, out0 0.
  engine->fire(std::vector<std::int32_t>{0, 32767, 0}, mixer);
  engine->tick(mixer);
  EXPECT_TRUE(mixer.log.empty());
  EXPECT_EQ(instance(0).cells[4].out[0], 0);
  // 0x4005: bank sound 5 of the program's slot; the voice's status comes back the same step.
  engine->fire(std::vector<std::int32_t>{0, 32767, 1}, mixer);
  engine->tick(mixer);
  ASSERT_EQ(mixer.log, (std::vector<std::string>{"start 1 0x50000 4096 32767 16384 0 0 32767"}));
  EXPECT_EQ(instance(1).cells[4].out[0], 1);
  EXPECT_EQ(instance(1).cells[4].out[1], 1000);
  EXPECT_EQ(instance(1).cells[4].out[2], 0);
  // 0xC001: stream entry 1 at 0x2000, looped.
  engine->fire(std::vector<std::int32_t>{0, 32767, 2}, mixer);
  engine->tick(mixer);
  ASSERT_EQ(mixer.log.size(), 2u);
  EXPECT_EQ(mixer.log[1], "start 1 0x200000000101 4096 32767 16384 0 0 32767");
}

TEST_F(Voices, ChangedParametersUpdateAndAnEndedInstanceStopsItsVoice) {
  const auto token = engine->fire(std::vector<std::int32_t>{0, 32767, 1}, mixer).second;
  engine->tick(mixer);
  engine->tick(mixer);  // nothing changed: no update
  ASSERT_EQ(mixer.log.size(), 1u);
  mixer.voices[1] = {250, 750};
  engine->steer(token, std::vector<std::int32_t>{0, 1000, 1}, true);
  engine->tick(mixer);
  EXPECT_EQ(mixer.log.back(), "update 1 4096 1000 16384 0 0 32767");
  EXPECT_EQ(instance(0).cells[4].out[1], 750);
  EXPECT_EQ(instance(0).cells[4].out[2], 250);
  engine->steer(token, std::vector<std::int32_t>{0, 1000, 1, 1}, true);
  engine->tick(mixer);
  EXPECT_EQ(mixer.log.back(), "stop 1");
  EXPECT_TRUE(engine->slots()[1]->instances[0].empty());
}

TEST_F(Voices, AVoiceTheMixerForgotEndsItsNode) {
  engine->fire(std::vector<std::int32_t>{0, 32767, 1}, mixer);
  engine->tick(mixer);
  mixer.voices.clear();
  engine->tick(mixer);
  EXPECT_EQ(instance(0).cells[4].out[0], 0);
  EXPECT_FALSE(instance(0).cells[4].playing);
  // The instance ending later has no voice to stop.
  engine->steer(0, std::vector<std::int32_t>{0, 0, 1, 1}, true);
  engine->tick(mixer);
  EXPECT_EQ(mixer.log.size(), 1u);
}

TEST(Engine, SendsFireQueuedEventsAfterTheStep) {
  // Module 1 (event 0): a hold feeding a send node of one value that fires event 1, and a last
  // hold of no inputs that keeps the instance running; module 2 (event 1) counts its instances.
  AbkNode hold{1, 1, 0, {{{1, 0}}}};
  AbkNode send{2, 29, 1, {}, {1, 1}};
  AbkFile f;
  f.modules = {AbkModule{1, 1, 0, {hold, send, AbkNode{5, 1}}},
               AbkModule{2, 100, 1, {AbkNode{3, 1}, AbkNode{4, 1}}}};
  AemMap m;
  m.targets = {{0, 1, 1}, {0, 2, 3}};
  m.actions = {{0, 1000, 0, 2, 4}};
  m.events = {AemEvent{{}, {0}, {}, {}}, AemEvent{{{0}}, {1}, {}, {}}};
  Engine engine = make_engine(m, {f});
  Recorder mixer;
  engine.fire(std::vector<std::int32_t>{0}, mixer);
  // The hold's 1 reaches the send in the first step: one send [1, 1] fired at the step's end.
  engine.tick(mixer);
  ASSERT_EQ(engine.slots()[0]->instances[1].size(), 1u);
  EXPECT_EQ(engine.slots()[0]->instances[1][0].cells[1].out[0], 1);
  // Unchanged inputs queue nothing.
  engine.tick(mixer);
  engine.tick(mixer);
  EXPECT_EQ(engine.slots()[0]->instances[0].size(), 1u);
  EXPECT_EQ(engine.slots()[0]->instances[1].size(), 1u);
  EXPECT_TRUE(engine.sends().empty());
}

TEST(Engine, LinksReachLaterNodesInTheSameStepAndEarlierOnesInTheNext) {
  // Node 0 (a hold the fire triggers) feeds node 2; node 2 feeds node 1, which comes before it;
  // a last hold of no inputs keeps the instance running.
  AbkFile f;
  f.modules = {AbkModule{
      1,
      1,
      0,
      {AbkNode{1, 1, 0, {{{2, 0}}}}, AbkNode{2, 22, 1}, AbkNode{3, 22, 1, {{{1, 0}}}}, AbkNode{4, 1}}}};
  AemMap m;
  m.targets = {{0, 1, 1}};
  m.events = {AemEvent{{}, {0}, {}, {}}};
  Engine engine = make_engine(m, {f});
  Recorder mixer;
  engine.fire(std::vector<std::int32_t>{0}, mixer);
  engine.tick(mixer);
  const auto& instances = engine.slots()[0]->instances[0];
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_EQ(instances[0].cells[2].out[0], 1);
  EXPECT_EQ(instances[0].cells[1].out[0], 0);
  engine.tick(mixer);
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_EQ(instances[0].cells[1].out[0], 1);
}

TEST(Engine, GlobalsRunThroughTheirActions) {
  AbkFile f;
  f.modules = {AbkModule{1, 2, 0, {AbkNode{1, 1}, AbkNode{2, 1}}}};
  AemMap m;
  m.targets = {{0, 1, 1}};
  m.actions = {{0, 50, 0, 1, 2}, {10, 20, 0, 1, 2}};
  m.events = {AemEvent{{}, {0}, {}, {}}};
  m.globals = {{0, 1}, {}};
  Engine engine = make_engine(m, {f});
  Recorder mixer;
  ASSERT_EQ(engine.globals(), (std::vector<std::int32_t>{0, 0}));
  engine.fire(std::vector<std::int32_t>{0}, mixer);
  // Every fire applies every global: 0 through [0, 50] and [10, 20] is 10, stored back.
  EXPECT_EQ(engine.slots()[0]->instances[0][0].cells[1].out[0], 10);
  EXPECT_EQ(engine.globals()[0], 10);
  engine.set_global(0, 45);
  EXPECT_EQ(engine.globals()[0], 20);
  EXPECT_EQ(engine.slots()[0]->instances[0][0].cells[1].out[0], 20);
  // A global of no actions keeps its value; an index past the list is ignored.
  engine.set_global(1, -77);
  engine.set_global(2, 5);
  EXPECT_EQ(engine.globals(), (std::vector<std::int32_t>{20, -77}));
}

TEST(Engine, AddressesNameTheFirstSlotModuleAndNodeOfTheirIds) {
  // Two programs of id 3: the first loaded wins, even where only the second has the module.
  AbkFile first;
  first.program = 3;
  first.modules = {AbkModule{1, 1, 0, {AbkNode{1, 1}, AbkNode{7, 1}, AbkNode{7, 1}}}};
  AbkFile second = first;
  second.modules.push_back(AbkModule{2, 1, 0, {AbkNode{1, 1}}});
  AemMap m;
  m.targets = {{3, 1, 1}, {3, 2, 1}};
  m.actions = {{0, 100, 3, 1, 7}};
  m.events = {AemEvent{{{0}}, {0, 1}, {}, {}}};
  Engine engine = make_engine(m, {first, second});
  Recorder mixer;
  engine.fire(std::vector<std::int32_t>{0, 42}, mixer);
  ASSERT_EQ(engine.slots()[0]->instances[0].size(), 1u);
  EXPECT_TRUE(engine.slots()[1]->instances[0].empty());
  EXPECT_TRUE(engine.slots()[1]->instances[1].empty());
  const auto& cells = engine.slots()[0]->instances[0][0].cells;
  EXPECT_EQ(cells[1].out[0], 42);
  EXPECT_EQ(cells[2].out[0], 0);
}

TEST(Random, FirstDrawsFromASeed) {
  Random rng(12345);
  std::vector<std::uint32_t> draws;
  for (int i = 0; i < 4; ++i) draws.push_back(rng.draw());
  EXPECT_EQ(draws, (std::vector<std::uint32_t>{0xe8ef3370, 0x766088c1, 0x44952225, 0xab35a023}));
}

TEST(Random, CarriesRunThroughAllOnesWords) {
  struct Case {
    std::array<std::uint32_t, 5> s;
    std::uint32_t n;
    std::uint32_t draw;
    std::array<std::uint32_t, 5> after;
  };
  const Case cases[] = {
      // A carry into an all-ones word: a = 0xFFFFFFFE carries, b = a + 0xFFFFFFFF + 1 carries
      // again; the counter's wrap adds 1 to s4.
      {{0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF},
       0xFFFFFFFF,
       0xFFFFFFFF,
       {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF}},
      // Every word all ones after the sums: the counter's carry runs up through all five.
      {{0, 0, 0, 0, 0}, 0xFFFFFFFF, 0xFFFFFFFF, {0, 0, 0, 0, 0}},
      {{5, 0, 0, 0, 0}, 0xFFFFFFFF, 4, {5, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Random rng(0);
    rng.s = c.s;
    rng.n = c.n;
    EXPECT_EQ(rng.draw(), c.draw);
    EXPECT_EQ(rng.s, c.after);
    EXPECT_EQ(rng.n, 0u);
  }
}

}  // namespace
}  // namespace engine_test
