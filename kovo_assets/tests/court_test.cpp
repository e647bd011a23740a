/*
 * Checks how a court, its hoops and its ball are read from archives on a disc. Small models and
 * texture sheets are encoded in memory, packed into a court archive, and disc() puts that next to
 * a fixed shared archive holding the flare sheet and the balls. court::load and court::ball then
 * run on the opened image. Model names and red values act as labels that show which entry a result
 * came from. The last tests let many archive entries point at one member, to check that decoding
 * is limited by the archive's size.
 */
#include "kovo_assets/models/court.hpp"

#include <string>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/meter/bounded_work.hpp"
#include "testkit/models/model_writer.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace court_test {
namespace {

using namespace kovo_assets;
using Bytes = std::vector<std::uint8_t>;

// message() already starts with the archive entry when one is at fault, as in "Bad.ssh: unexpected
// data: ...", which the tests below rely on.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// The three vertices (0, 0), (1, 1) and (2, 0) form one triangle. Positions, uvs and colours must
// keep the same length, as each index describes one vertex.
kovo_testkit::StaticBatch strip3() {
  kovo_testkit::StaticBatch b;
  for (int i = 0; i < 3; ++i) {
    b.positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    b.uvs.push_back({0, 0});
    b.colours.push_back({9, 9, 9, 9});
  }
  return b;
}

// name is stored inside the model and can differ from the name of its archive entry. The microcode
// list matters to the court, which files a model under models or shadows; the default makes an
// ordinary model.
Bytes model(const std::string& name, std::vector<std::string> microcode = {"static"}) {
  kovo_testkit::ModelBuilder m(name);
  m.microcode = std::move(microcode);
  m.piece("p", "tar_wood").payloads = {kovo_testkit::static_batch_stream(strip3())};
  return m.build().bytes;
}

// Makes 1 x 1 pictures whose red value tells them apart later. A list of pairs and not a map, so
// that one sheet can hold the same name twice.
Bytes sheet(std::vector<std::pair<std::string, std::uint8_t>> pictures) {
  std::vector<kovo_testkit::SshEntry> entries;
  for (auto& [name, red] : pictures) {
    entries.push_back({name, {kovo_testkit::ssh_picture(5, 1, 1, {red, 0, 0, 128})}});
  }
  return kovo_testkit::ssh_sheet(entries);
}

// "wood" also occurs in the court sheets, so it shows which one wins, while "flar" exists only
// here. balb.o is too short to be a model, and there is no entry for a ball c.
Bytes shared_archive() {
  return kovo_testkit::BigWriter()
      .add("FLARE.SSH", sheet({{"wood", 3}, {"flar", 4}}))
      .add("bala.o", model("ball"))
      .add("bala.ssh", sheet({{"ball", 1}, {"ball", 2}}))
      .add("balb.o", Bytes{1, 2, 3})
      .build();
}

// Only CT0001 exists on the disc, so any other court id must be reported as missing.
iso::Iso disc(const Bytes& court) {
  kovo_testkit::IsoBuilder b;
  b.add_file("/XF/CT0001.VIV", court).add_file("/XF/XF000003", shared_archive());
  return iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes)).value();
}

// Red is the first byte of the first pixel, the value that sheet() was given.
std::uint8_t red(const ssh::Texture& t) { return t.rgba.at(0); }

TEST(Court, LoadsModelsRigsShadowsAndSheetsByEntryName) {
  const auto rig = kovo_testkit::skeleton_object(kovo_testkit::player_skeleton(), "rim").bytes;
  // Suffixes and names mix upper and lower case on purpose, since entries are matched regardless
  // of case. notes.txt has no suffix the loader knows and must be passed over.
  const Bytes court = kovo_testkit::BigWriter()
                          .add("ct0001d.o", model("ct0001d"))
                          .add("stands.O", model("stands", {"static", "ArbitraryShadowX"}))
                          .add("shadow.o", model("floor_shadow", {"ArbitraryShadow"}))
                          .add("bare.o", model("bare_shadow", {}))
                          .add("CT0001DS.O.o", rig)
                          .add("first.ssh", sheet({{"wood", 10}, {"seat", 11}}))
                          .add("second.SSH", sheet({{"wood", 20}}))
                          .add("notes.txt", Bytes{1})
                          .build();
  auto iso = disc(court);
  const auto c = court::load(iso, "ct0001");
  ASSERT_TRUE(c) << error_of(c);
  // The id is given in lower case and comes back in upper case.
  EXPECT_EQ(c->id, "CT0001");
  ASSERT_EQ(c->models.size(), 2u);
  EXPECT_EQ(c->models[0].name, "ct0001d");
  EXPECT_EQ(c->models[1].name, "stands");
  // Shadows are listed by the name inside the model, "floor_shadow", and not by the entry
  // shadow.o. A model with no microcode at all also lands here, whereas "stands" with its static
  // microcode remains a model.
  EXPECT_EQ(c->shadows, (std::vector<std::string>{"floor_shadow", "bare_shadow"}));
  ASSERT_EQ(c->placements.size(), 1u);  // no far hoop model: its placement goes
  EXPECT_EQ(c->placements.at("ct0001d").translation, (std::array<float, 3>{-41.012074f, 9.3691f, -0.0026f}));
  // The key is the entry name CT0001DS.O.o in lower case with both endings removed.
  ASSERT_EQ(c->skeletons.count("ct0001ds"), 1u);
  // Looks up the model's name in lower case with an "s" added. The pointer leads to the element
  // inside the court's own map, so it is valid only while the court lives.
  EXPECT_EQ(c->hoop_skeleton("CT0001d"), &c->skeletons.at("ct0001ds"));
  EXPECT_EQ(c->hoop_skeleton("stands"), nullptr);
  EXPECT_EQ(red(c->textures.at("wood")), 20u);  // the later court sheet wins over the first and the flare
  EXPECT_EQ(red(c->textures.at("seat")), 11u);
  EXPECT_EQ(red(c->textures.at("flar")), 4u);  // flare pictures fill in
}

TEST(Court, ReportsMissingCourtsAndBadEntries) {
  auto iso = disc(kovo_testkit::BigWriter().add("junk.o", Bytes{1, 2, 3}).build());
  const auto missing = court::load(iso, "ct0002");
  ASSERT_FALSE(missing);
  // The message carries the id in upper case and the path made from it, although the caller passed
  // "ct0002".
  EXPECT_EQ(missing.error(), error::Error::not_found("court CT0002 (/XF/CT0002.VIV)"));
  EXPECT_THAT(error_of(court::load(iso, "CT0001")), ::testing::StartsWith("junk.o: unexpected data: "));
  auto bad_sheet = disc(kovo_testkit::BigWriter().add("Bad.ssh", Bytes{1, 2, 3, 4}).build());
  EXPECT_EQ(error_of(court::load(bad_sheet, "CT0001")),
            "Bad.ssh: unexpected data: not an SHPS texture sheet");
}

TEST(Court, BallReadsModelAndPicturesFromTheSharedArchive) {
  // The court archive is empty, so whatever ball() finds must come from the shared one.
  auto iso = disc(kovo_testkit::BigWriter().build());
  const auto ball = court::ball(iso, 'a');
  ASSERT_TRUE(ball) << error_of(ball);
  EXPECT_EQ(ball->first.name, "ball");
  // The sheet holds two pictures called "ball", which fold into one entry.
  ASSERT_EQ(ball->second.size(), 1u);
  EXPECT_EQ(red(ball->second.at("ball")), 2u);  // the later picture of the name
  // Ball b has no sheet either, yet the error names the model.
  EXPECT_THAT(error_of(court::ball(iso, 'b')), ::testing::StartsWith("balb.o: unexpected data: "));
  const auto none = court::ball(iso, 'c');
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), error::Error::not_found("balc.o"));
}

TEST(Court, HoopPlacementsAndRimGroups) {
  // Needs no disc: both placements follow from the id alone, with the "d" hoop first and the "b"
  // hoop second.
  const auto hoops = court::hoop_placements("ct0001");
  EXPECT_EQ(hoops[0].first, "ct0001d");
  EXPECT_EQ(hoops[1].first, "ct0001b");
  EXPECT_EQ(hoops[1].second.rotation, (std::array<float, 4>{0, 1, 0, 0}));
  // The two hoops are not exact mirror images: x is 41.023125 here and -41.012074 for the other,
  // so neither can be derived from the other by changing the sign.
  EXPECT_EQ(hoops[1].second.translation, (std::array<float, 3>{41.023125f, 9.3691f, -0.0026f}));
  struct Case {
    const char* name;
    bool hidden;
  };
  for (const Case c : {Case{"hoop_riml", true}, Case{"_rimr", true}, Case{"_rim", false},
                       Case{"hoop_rim", false}, Case{"hoop_RIML", false}, Case{"riml", false}}) {
    // Both the underscore and the case count: "riml" and "hoop_RIML" stay visible, as does a rim
    // with no side letter.
    EXPECT_EQ(court::hidden_group(c.name), c.hidden) << c.name;
  }
}

// ---- bounded work -------------------------------------------------------------------------------

// A model of `pieces` pieces, each one batch of a 200-vertex strip.
Bytes large_model(int pieces) {
  kovo_testkit::StaticBatch batch;
  for (int i = 0; i < 200; ++i) {
    batch.positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    batch.uvs.push_back({0, 0});
    batch.colours.push_back({9, 9, 9, 9});
  }
  kovo_testkit::ModelBuilder m("big");
  for (int p = 0; p < pieces; ++p) {
    m.piece("p" + std::to_string(p), "tar_wood").payloads = {kovo_testkit::static_batch_stream(batch)};
  }
  return m.build().bytes;
}

// Entries that all name one member would have it decoded once each: the court refuses to decode
// more than twice its archive's bytes.
TEST(CourtBoundedWork, EntriesSharingOneMemberAreDecodedWithinTheBudgetOfTheArchive) {
  std::vector<std::pair<const char*, Bytes>> shapes;
  {
    kovo_testkit::BigWriter w;
    w.add("m.o", large_model(8));
    // Index 0 is the member added first. An alias costs only a directory entry, so the archive
    // stays small while naming one model 4001 times.
    for (int k = 0; k < 4000; ++k) w.alias(fmt::format("m{:04}.o", k), 0);
    shapes.emplace_back("4000 entries naming one model", w.build());
  }
  {
    // 128 * 128 pixels of four bytes are 65,536 bytes. Decoded under 4001 names they would come to
    // 262,209,536.
    std::vector<std::uint8_t> pixels(128 * 128 * 4, 128);
    kovo_testkit::BigWriter w;
    w.add("s.ssh", kovo_testkit::ssh_sheet({{"wall", {kovo_testkit::ssh_picture(5, 128, 128, pixels)}}}));
    for (int k = 0; k < 4000; ++k) w.alias(fmt::format("s{:04}.ssh", k), 0);
    shapes.emplace_back("4000 entries naming one 128 x 128 sheet", w.build());
  }
  for (const auto& [what, archive] : shapes) {
    auto iso = disc(archive);
    // Work is measured against the archive's size and not the disc's, as the loader's own limit is
    // taken from the archive.
    const auto run = kovo_testkit::measure(archive.size(), [&] { return court::load(iso, "ct0001"); });
    kovo_testkit::expect_bounded_work(run, what);
    if (run.result) {
      // The load has to fail as a whole; a court with only the first few members would hide that
      // the limit was reached.
      EXPECT_EQ(error_of(*run.result),
                fmt::format("court CT0001: members add up to more than {} bytes", 2 * archive.size()))
          << what;
    }
  }
}

// A member named by a second entry is decoded under each name, as the console's loader reads it.
TEST(CourtBoundedWork, AMemberNamedTwiceLoadsTwice) {
  kovo_testkit::BigWriter w;
  w.add("ct0001d.o", model("ct0001d")).add("first.ssh", sheet({{"wood", 10}}));
  // The model now counts twice and the sheet once, which stays below twice the archive, so this
  // amount of sharing is accepted.
  w.alias("again.o", 0);
  auto iso = disc(w.build());
  const auto c = court::load(iso, "ct0001");
  ASSERT_TRUE(c) << error_of(c);
  ASSERT_EQ(c->models.size(), 2u);
  // Both models carry the name stored inside them, so the second is "ct0001d" and not "again".
  EXPECT_EQ(c->models[1].name, "ct0001d");
}

}  // namespace
}  // namespace court_test
