// The motion data read at start: the sample disc loads whole, with the disc data's fingerprint
// that kovo_matchdata reads from the same image; an executable of another build stops the load before
// the banks are touched; a missing required clip is named after everything else has loaded; a
// lookup outside the required list.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "testkit/executable/elf_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace clips_test {
namespace {

using kovo_game::setup::GameClips;
using kovo_game::setup::load_clips;

// The sample disc with what the client reads at start: the clips it plays by name, the idle programs.
kovo_testkit::SamplePrimaryDisc client_disc(kovo_testkit::SampleDiscSetup setup = {}) {
  setup.game_clips = true;
  setup.idle_programs = true;
  return kovo_testkit::SamplePrimaryDisc::make(setup);
}

kovo_assets::iso::Iso open(const kovo_testkit::IsoBuilder& builder) {
  return kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(builder.build().bytes))
      .value();
}

TEST(LoadClips, TheSampleDiscLoadsWithTheFingerprintOfTheNetplayRead) {
  const auto sample = client_disc();
  auto iso = sample.open();
  const auto loaded = load_clips(iso);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_TRUE(loaded->disc);
  ASSERT_TRUE(loaded->disc->data);

  auto again = sample.open();
  const auto read = kovo_matchdata::disc::Disc::read(again);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(loaded->disc->digest, read->digest);
  EXPECT_EQ(loaded->disc->tables, read->tables);
  EXPECT_EQ(*loaded->disc->data->poses, *read->data->poses);

  // The handles are the clip set's own: nothing was decoded twice.
  for (const std::string_view name : kovo_assets::clip::required()) {
    const auto clip = loaded->get(name);
    ASSERT_TRUE(clip) << name;
    EXPECT_EQ(clip, loaded->clips.get(name)) << name;
    EXPECT_EQ(clip->name, name);
  }
  EXPECT_EQ(loaded->bank.animations.size(), kovo_assets::timeline::kAnimations);
  EXPECT_FALSE(loaded->gait.records.empty());

  // Each simulation clip id shows the clip its animation record names, mirrored when it is
  // linked: the same entries as the poses' index.
  ASSERT_EQ(loaded->names.size(), loaded->bank.animations.size());
  const auto& poses = *loaded->disc->data->poses;
  std::size_t named = 0;
  for (std::size_t id = 0; id < loaded->names.size(); ++id) {
    const auto& record = loaded->bank.animations[id];
    const kovo_game::setup::ClipName* entry = loaded->name_of(id);
    ASSERT_EQ(entry != nullptr, record.name.has_value()) << id;
    if (entry == nullptr) continue;
    ++named;
    EXPECT_EQ(entry->name, *record.name) << id;
    EXPECT_EQ(entry->mirror, record.linked) << id;
    if (const auto pose = poses.entry(static_cast<std::uint16_t>(id))) {
      EXPECT_EQ(pose->mirrored, entry->mirror) << id;
      EXPECT_TRUE(loaded->find(entry->name)) << id;
    }
  }
  EXPECT_GT(named, 0u);
}

TEST(LoadClips, AMissingRequiredClipIsNamedAfterEveryOtherStepLoaded) {
  kovo_testkit::SampleDiscSetup setup;
  setup.without_clips = {"rebound_l_1"};
  const auto sample = client_disc(setup);
  auto iso = sample.open();
  const auto loaded = load_clips(iso);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "required gameplay clip \"rebound_l_1\" is missing");

  // Everything before the check reads from this disc.
  auto again = sample.open();
  EXPECT_TRUE(kovo_matchdata::disc::Disc::read(again));
}

TEST(LoadClips, AnExecutableOfAnotherBuildFailsAtTheMoveScriptsBeforeAnyBankIsRead) {
  const auto sample = client_disc();
  kovo_testkit::IsoBuilder image = sample.builder();
  kovo_testkit::ElfBuilder other;
  other.zero_segment(0x100000, 0x1000);
  const std::vector<std::uint8_t> executable = other.build();
  image.add_file("/SKPX_408.73", executable);
  // A bank that cannot be read: had the clips been decoded, this would be the error.
  image.add_file("/ANIM/ANIBIG.BIN", std::vector<std::uint8_t>{1, 2, 3});
  auto iso = open(image);

  const auto loaded = load_clips(iso);
  ASSERT_FALSE(loaded);
  const auto expected = kovo_assets::scripts::MoveScripts::from_executable(executable);
  ASSERT_FALSE(expected);
  EXPECT_EQ(loaded.error(), expected.error());
}

TEST(LoadClips, AMissingStagedBankIsTheReadersError) {
  auto sample = client_disc();
  sample.staged_bank.clear();  // leaves /SCRIPTS/SCRIPTS.BIN out
  auto iso = sample.open();
  const auto loaded = load_clips(iso);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "not found: /SCRIPTS/SCRIPTS.BIN");
}

TEST(GameClipsGet, GivesARequiredClipAndPanicsForAnyOtherName) {
  GameClips clips;
  for (const char* name : {"rebound_l_1", "walk"}) {
    kovo_assets::clip::Clip clip;
    clip.name = name;
    clips.clips.insert(std::make_shared<const kovo_assets::clip::Clip>(std::move(clip)));
  }
  const auto rebound = clips.get("rebound_l_1");
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound, clips.clips.get("rebound_l_1"));

  // "walk" is on the disc but not required, the referee's clip is not checked at start, and a
  // required name the set lacks was never loaded: each is a caller's bug.
  for (const std::string_view name : {"walk", "stndrlx_cradle", "", "REBOUND_L_1", "jumpshot_r_3"}) {
    try {
      (void)clips.get(name);
      ADD_FAILURE() << "no panic for " << name;
    } catch (const kovo_base::Panic& p) {
      EXPECT_STREQ(p.what(), "loaded at start") << name;
    }
  }
}

}  // namespace
}  // namespace clips_test
