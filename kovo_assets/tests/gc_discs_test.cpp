// The GameCube disc registry and character cache, end to end on synthetic discs of both titles,
// and the third title's guest found from the disc's own data.
#include "kovo_assets/gamecube/gc_discs.hpp"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/tests/gc_fixture.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/models/model_writer.hpp"

#include <gtest/gtest.h>

namespace gc_discs_test {
namespace {

using namespace kovo_assets;
using gc_character::Game;
using gc_fixture::error_of;
using kovo_testkit::V3DiscBuilder;

// Built on the first call and shared from then on. Initialisation of a local static is
// thread-safe, so the racing threads further down can all call this at once.
const std::vector<qwml::Bone>& primary() {
  static const std::vector<qwml::Bone> bones = kovo_testkit::player_skeleton();
  return bones;
}

// A third-title disc: the body rig "player" (root 2.025 above the soles), the league player
// "Stock" standing 4 units tall, the legend "Key" 5 units tall and 80 inches, and three guests:
// one on the stock rig "skeleton", one on the 22-bone "player" and one on the 16-bone "tovrig".
V3DiscBuilder third_title(const std::string& key_last = "Kt_KEY") {
  V3DiscBuilder d;
  d.member("player.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton()));
  // The stock rig gets 10 bones, fewer than the 16 of "tovrig", so a low bone count alone cannot
  // be what makes a guest's rig count: G_ONE stands on this one and is still passed over.
  d.member("skeleton.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton(2.025f, 10)));
  d.member("tovrig.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton(2.025f, 16)));
  d.look(1, "Body", "Stock", "mod:stock?skeletontype=player, tex:skin");
  d.look(2, "Body", "Tall", "mod:tall?skeletontype=player");
  // Names no skeletontype, which is what puts its wearer on the stock rig "skeleton".
  d.look(3, "Body", "Plain", "mod:stock");
  d.look(4, "Body", "Small", "mod:stock?skeletontype=tovrig");
  // The column runs from 0 to 4. The "tall" one runs from 0 to 5, and this 4 to 5 ratio is what
  // the height check of "Key" rests on.
  auto stock = kovo_testkit::gc_column("stock", 4, 0, 4);
  stock.texture = "skin";
  d.member("stock.o", kovo_testkit::gc_part(stock));
  d.member("tall.o", kovo_testkit::gc_part(kovo_testkit::gc_column("tall", 4, 0, 5)));
  d.member("skin.gsh", kovo_testkit::gc_sheet({{.name = "skin", .width = 2, .height = 2}}));
  // Each pair in looks is a column and the id of the look in it, so this player wears look 3
  // through column 30.
  d.player({.id = 1, .last = "Kt_G_ONE", .kind = 3, .team = 7, .looks = {{30, 3}}});
  d.player({.id = 2, .last = "Kt_G_TWO", .kind = 3, .team = 7, .looks = {{30, 1}}});
  d.player({.id = 3, .last = "Kt_STOCK", .kind = 0, .looks = {{30, 1}}});
  // The only player whose name a caller can change: a second disc built with another name lacks
  // "key" and has the new one instead.
  d.player({.id = 4, .last = key_last, .kind = 2, .height = 80, .looks = {{30, 2}}});
  d.player({.id = 5, .last = "Kt_G_THREE", .kind = 3, .team = 7, .looks = {{30, 4}}});
  // Also on "tovrig" but after G_THREE and without a team, so a search for the first fitting guest
  // has a later candidate to leave alone.
  d.player({.id = 6, .last = "Kt_G_FOUR", .kind = 3, .looks = {{30, 4}}});
  d.team({.id = 7, .key = "KtTEAM_VISITORS", .city = "Far", .nickname = "Away"});
  return d;
}

// One player whose model "bob" is found as the part headbob.o. No headbob.gsh is written, and that
// gap is what gives the loaded character its note about a missing texture.
kovo_testkit::V1DiscBuilder first_title() {
  kovo_testkit::V1DiscBuilder d;
  d.player({.id = 1, .last = "bob", .team = 0, .height = 75, .model = "bob"});
  d.member(0, "small.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton()));
  d.member(1, "headbob.o", kovo_testkit::gc_part(kovo_testkit::gc_column("headbob", 2, 0, 4)));
  return d;
}

// The registry and its cache live outside the fixture, so they are reset on both sides of each
// test; otherwise a disc added by one test would answer the lookups of the next. The image files
// lie in a directory of the fixture's own, which is destroyed only after TearDown has run.
class GcDiscs : public ::testing::Test {
 protected:
  void SetUp() override { gc_discs::detail::reset(); }
  void TearDown() override { gc_discs::detail::reset(); }
  std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& image) {
    return dir_.write(name, image);
  }
  kovo_testkit::TempDir dir_;
};

// The prefix matches in any case and must be followed directly by a colon. Nothing after the colon
// is needed, so "v1gc:" names a title, while "v3gc" has no colon and "v3gc :x" has a space that is
// not trimmed.
TEST(GcDiscsGameOf, ReadsThePrefixBeforeTheFirstColon) {
  EXPECT_EQ(gc_discs::game_of("V3GC:abc"), Game(Game::V3));
  EXPECT_EQ(gc_discs::game_of("v1gc:"), Game(Game::V1));
  EXPECT_EQ(gc_discs::game_of("v1Gc:a:b"), Game(Game::V1));
  for (const char* id : {"v3gc", ":x", "vexo2:abc", "v3gc :x", ""}) EXPECT_FALSE(gc_discs::game_of(id)) << id;
}

TEST_F(GcDiscs, LoadsRegisteredCharactersOfBothTitles) {
  auto v3 = gc_discs::add(write("v3.iso", third_title().image()));
  ASSERT_TRUE(v3) << error_of(v3);
  EXPECT_EQ(v3->game, Game(Game::V3));
  // Every player record counts, the four guests included.
  EXPECT_EQ(v3->characters, 6u);
  auto v1 = gc_discs::add(write("v1.gcm", first_title().image()));
  ASSERT_TRUE(v1) << error_of(v1);
  EXPECT_EQ(v1->game, Game(Game::V1));
  EXPECT_EQ(v1->characters, 1u);

  auto key = gc_discs::load("V3GC:Key", 0, primary());
  ASSERT_TRUE(key) << error_of(key);
  const gc_discs::Loaded& k = **key;
  EXPECT_EQ(k.info.id, "v3gc:key");
  EXPECT_EQ(k.rebound.matched, 22u);
  // The body is doubled to fit the primary skeleton, so the two heights that follow are twice the
  // disc's: the root goes from 2.025 to 4.05 and the model from 5 to 10.
  EXPECT_EQ(k.rebound.scale, 2.0f);
  EXPECT_FLOAT_EQ(k.rebound.root_height, 4.05f);
  EXPECT_FLOAT_EQ(k.rebound.model_height, 10.0f);
  // 80 inches scaled by its 5 units over the stock player's 4.
  EXPECT_FLOAT_EQ(k.height_in, 100.0f);
  EXPECT_EQ(k.rebound.character.bones.size(), 22u);
  EXPECT_TRUE(k.rebound.character.notes.empty());

  auto bob = gc_discs::load("v1gc:bob", 1, primary());
  ASSERT_TRUE(bob) << error_of(bob);
  EXPECT_EQ((*bob)->rebound.matched, 22u);
  EXPECT_EQ((*bob)->rebound.scale, 2.0f);
  EXPECT_FLOAT_EQ((*bob)->height_in, 75.0f);  // the first title is drawn at its roster height
  EXPECT_EQ((*bob)->rebound.character.notes.front(), "no texture headbob.gsh");

  // Hits share the entry; another look is another entry.
  auto again = gc_discs::load("v3gc:KEY", 0, primary());
  ASSERT_TRUE(again);
  // Comparing the pointers shows that "V3GC:Key" and "v3gc:KEY" reach one cached object, not two
  // equal ones.
  EXPECT_EQ(again->get(), key->get());
  auto look1 = gc_discs::load("v3gc:key", 1, primary());
  ASSERT_TRUE(look1);
  EXPECT_NE(look1->get(), key->get());
  // The three are "key" at look 0, "bob" at look 1 and "key" at look 1; the repeated load added
  // none.
  EXPECT_EQ(gc_discs::detail::cached(), 3u);

  // has() answers for the title's disc and not for the character, so it is true for a name that
  // only info() finds to be absent.
  EXPECT_TRUE(gc_discs::has("v3gc:nobody"));
  EXPECT_FALSE(gc_discs::info("v3gc:nobody"));
  ASSERT_TRUE(gc_discs::info("V3GC:stock"));
  EXPECT_EQ(gc_discs::info("V3GC:stock")->key, "stock");
  EXPECT_FALSE(gc_discs::has("vexo2:x"));
}

TEST_F(GcDiscs, ExplainsWhatItCannotLoad) {
  // The three refusals come in order: an unknown prefix, a title without a disc, a character the
  // disc lacks. Each message repeats the id in the caller's own spelling.
  EXPECT_EQ(error_of(gc_discs::load("x:abc", 0, primary())), "not found: x:abc: not a GameCube id");
  ASSERT_TRUE(gc_discs::add(write("v1.gcm", first_title().image())));
  EXPECT_EQ(error_of(gc_discs::load("V3GC:x", 0, primary())), "not found: V3GC:x: no v3gc disc given");
  EXPECT_FALSE(gc_discs::has("v3gc:x"));
  EXPECT_EQ(error_of(gc_discs::load("v1gc:Nobody", 0, primary())), "not found: v1gc:Nobody: not on the disc");
  // Failed loads leave nothing behind, and a cache without entries shows as nullopt rather than 0.
  EXPECT_EQ(gc_discs::detail::cached(), std::nullopt);
}

TEST_F(GcDiscs, AFailedAddChangesNothing) {
  ASSERT_TRUE(gc_discs::add(write("v3.iso", third_title().image())));
  // Fills the cache first, so the failed adds below have an entry they could wrongly drop.
  ASSERT_TRUE(gc_discs::load("v3gc:key", 0, primary()));
  V3DiscBuilder other = third_title();
  // Only the game id differs from a disc that loads, so the refusal can come from nothing else.
  other.game_id("GZLE01");
  const auto path = write("other.iso", other.image());
  EXPECT_EQ(error_of(gc_discs::add(path)), "unexpected data: GZLE01 is not Kovo V1 or Kovo V3");
  EXPECT_FALSE(gc_discs::add(dir_.path() / "missing.iso"));
  EXPECT_EQ(gc_discs::detail::cached(), 1u);
  EXPECT_TRUE(gc_discs::info("v3gc:key"));
}

TEST_F(GcDiscs, ASecondDiscReplacesItsTitleAndEmptiesTheCache) {
  ASSERT_TRUE(gc_discs::add(write("v3.iso", third_title().image())));
  ASSERT_TRUE(gc_discs::add(write("v1.gcm", first_title().image())));
  auto held = gc_discs::load("v3gc:key", 0, primary());
  ASSERT_TRUE(held);
  // Same title, but player 4 is now "other", so the lookups below can tell which of the two discs
  // is answering.
  ASSERT_TRUE(gc_discs::add(write("v3b.iso", third_title("Kt_OTHER").image())));
  EXPECT_EQ(gc_discs::detail::cached(), std::nullopt);
  // The old entry stays valid for its holder; the new disc answers now; the other title stays.
  EXPECT_EQ((*held)->info.key, "key");
  EXPECT_EQ((*held)->rebound.matched, 22u);
  EXPECT_FALSE(gc_discs::info("v3gc:key"));
  EXPECT_TRUE(gc_discs::info("v3gc:other"));
  EXPECT_TRUE(gc_discs::has("v1gc:bob"));
  EXPECT_EQ(error_of(gc_discs::load("v3gc:key", 0, primary())), "not found: v3gc:key: not on the disc");
}

TEST_F(GcDiscs, ThreadsRacingOnOneKeyLeaveOneEntry) {
  ASSERT_TRUE(gc_discs::add(write("v3.iso", third_title().image())));
  // Sized before the threads start: each one writes only its own slot, so the vector needs no
  // lock, and the main thread reads it after the joins.
  std::vector<std::shared_ptr<const gc_discs::Loaded>> got(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t) {
    // The index is captured by value because the loop changes it while earlier threads may still
    // be running.
    threads.emplace_back([&, t] {
      auto r = gc_discs::load("v3gc:key", 0, primary());
      if (r) got[t] = *r;
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& g : got) {
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->rebound.matched, 22u);
  }
  // Only the number of entries is fixed here. The threads' pointers are not compared with one
  // another, so the test does not demand that all of them got the same object.
  EXPECT_EQ(gc_discs::detail::cached(), 1u);
}

TEST_F(GcDiscs, AnswersTheRosterEditsLookups) {
  // The two fields tell two failures apart: disc_registered is false when the title has no disc,
  // while a missing entry on a registered disc means an unknown character.
  EXPECT_FALSE(roster_edits::gamecube_lookup("v3gc:key").disc_registered);
  ASSERT_TRUE(gc_discs::add(write("v3.iso", third_title().image())));
  const auto key = roster_edits::gamecube_lookup("V3GC:Key");
  EXPECT_TRUE(key.disc_registered);
  ASSERT_TRUE(key.entry);
  EXPECT_EQ(key.entry->first_name, "");
  EXPECT_EQ(key.entry->second_name, "Key");
  // This is the roster height as stored, 80, and not the 100 that load() derives from the model's
  // size.
  EXPECT_EQ(key.entry->height_in, 80);
  EXPECT_EQ(key.entry->jersey, std::nullopt);
  const auto nobody = roster_edits::gamecube_lookup("v3gc:nobody");
  EXPECT_TRUE(nobody.disc_registered);
  EXPECT_FALSE(nobody.entry);
  EXPECT_FALSE(roster_edits::gamecube_lookup("v1gc:bob").disc_registered);
}

TEST(GcGuest, IsTheFirstGuestOnASmallSkeleton) {
  auto o = gc_fixture::open_library(third_title().image());
  ASSERT_TRUE(o);
  // G_ONE stands on "skeleton" and G_TWO on the 22-bone "player": passed over.
  const auto guest = gc_character::find_guest(o->library, o->disc);
  ASSERT_TRUE(guest);
  // The team name is the city and the nickname joined by a space, "Far" and "Away".
  EXPECT_EQ(*guest, (gc_character::Guest{"g_three", "Far Away", "tovrig.o"}));

  gc_character::Settings settings;
  // Team and skeleton override what the disc says, but the key is left open, so the guest is still
  // searched for and stays "g_three".
  settings.guest_team = "Visitors";
  settings.guest_skeleton = "rig.o";
  auto overridden = gc_fixture::open_library(third_title().image(), settings);
  ASSERT_TRUE(overridden);
  EXPECT_EQ(gc_character::find_guest(overridden->library, overridden->disc),
            (gc_character::Guest{"g_three", "Visitors", "rig.o"}));

  // No guest on a small skeleton: none, unless the settings name one.
  V3DiscBuilder none = third_title();
  // With the default 22-bone body in "tovrig.o" too, no guest is left on a small rig, although
  // G_ONE's has just 10 bones.
  none.member("tovrig.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton()));
  auto plain = gc_fixture::open_library(none.image());
  ASSERT_TRUE(plain);
  EXPECT_EQ(gc_character::find_guest(plain->library, plain->disc), std::nullopt);
  // A named guest skips the skeleton test, so even G_ONE is accepted. The team and skeleton set
  // earlier still apply, since open_library takes its settings by value.
  settings.guest_key = "g_one";
  auto named = gc_fixture::open_library(none.image(), settings);
  ASSERT_TRUE(named);
  EXPECT_EQ(gc_character::find_guest(named->library, named->disc),
            (gc_character::Guest{"g_one", "Visitors", "rig.o"}));

  // The first title has no guest, even with a key, team and skeleton set.
  auto first = gc_fixture::open_library(first_title().image(), settings);
  ASSERT_TRUE(first);
  EXPECT_EQ(gc_character::find_guest(first->library, first->disc), std::nullopt);
}

}  // namespace
}  // namespace gc_discs_test
