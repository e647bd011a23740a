// Crafted GameCube images (testkit/gamecube/gcn_hostile.hpp) over the sample discs of both sibling titles,
// exported as --v3 and --v1 are: in the process under the allocation meter (gamecube::export_,
// within the house budget of the image's own size, one error line), and by the real kovo-export,
// which names the disc on one error line and exits 1.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kovo_export/characters/gamecube.hpp"
#include "kovo_export/tests/program.hpp"
#include "testkit/gamecube/gc_sample_discs.hpp"
#include "testkit/gamecube/gcn_hostile.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/bounded_work.hpp"
#include "testkit/models/model_writer.hpp"

#include <gtest/gtest.h>

namespace gamecube_hostile_test {
namespace {

namespace fs = std::filesystem;
using namespace kovo_export;
using kovo_testkit::HostileImage;

struct Title {
  const char* flag;
  kovo_testkit::GcnWriter disc;
  const char* table;
  // A part of the errors of shapes this title's library never reads (empty: it reads them all).
  const char* unread;
};

std::vector<Title> titles() {
  return {{"--v3", kovo_testkit::gc_sample_v3_disc().writer(), "database/xdbplyr.ndf", "main executable"},
          {"--v1", kovo_testkit::gc_sample_v1_disc().writer(), "database/xdbplyr.adf", ""}};
}

// Whether the disc's export must fail on the shape.
bool refused(const Title& t, const HostileImage& h) {
  return !h.error.empty() && (*t.unread == '\0' || h.error.find(t.unread) == std::string::npos);
}

void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(GameCubeHostile, EachShapeExportsWithinTheBudgetOrFailsWithOneLine) {
  const std::vector<kovo_assets::qwml::Bone> skeleton = kovo_testkit::player_skeleton();
  for (const Title& t : titles()) {
    for (const HostileImage& h : kovo_testkit::hostile_gcn_images(t.disc, t.table)) {
      kovo_testkit::TempDir dir;
      const fs::path image = dir.path() / "disc.img";
      write(image, h.bytes);
      out::Out out(dir.path() / "out");
      std::vector<std::string> warnings;
      std::vector<std::size_t> failed;
      const auto run = kovo_testkit::measure(h.bytes.size(), [&] {
        auto result = gamecube::export_(image.string(), skeleton, out, {}, false, 2, warnings, {}, &failed);
        return result ? std::string("exported") : result.error().to_string();
      });
      const std::string what = std::string(t.flag) + " " + h.name;
      kovo_testkit::expect_bounded(run, what);
      if (!run.result) continue;
      EXPECT_EQ(run.result->find('\n'), std::string::npos) << what;
      if (refused(t, h)) {
        EXPECT_NE(run.result->find(h.error), std::string::npos) << what << ": " << *run.result;
      } else {
        EXPECT_EQ(*run.result, "exported") << what;
      }
    }
  }
}

TEST(GameCubeHostile, TheProgramNamesTheDiscOnOneErrorLineAndExitsOne) {
  kovo_testkit::TempDir dir;
  const fs::path sample = dir.path() / "sample.iso";
  const auto wrote =
      kovo_export_test::run(kovo_export_test::sample_disc_writer(), {"--plain", sample.string()});
  ASSERT_EQ(wrote.exit, 0) << wrote.err;
  std::size_t runs = 0;
  for (const Title& t : titles()) {
    for (const HostileImage& h : kovo_testkit::hostile_gcn_images(t.disc, t.table)) {
      if (!refused(t, h)) continue;
      const fs::path image = dir.path() / "disc.img";
      write(image, h.bytes);
      // Only the GameCube disc's characters: the primary disc's own failures stay out of it.
      const auto ran = kovo_export_test::run(
          kovo_export_test::exporter(),
          {"characters", "--vexo2", sample.string(), "--out", (dir.path() / "out").string(), "--no-ui",
           "--only", "v3gc:sam_stock,v1gc:bob", t.flag, image.string()},
          {{"KOVO_ISO", std::nullopt}, {"KOVO_V3_GUEST_KEY", std::nullopt}});
      ++runs;
      const std::string what = std::string(t.flag) + " " + h.name;
      EXPECT_EQ(ran.exit, 1) << what << "\n" << ran.err;
      const std::string head = "kovo-export: " + std::string(t.flag) + " " + image.string() + ": ";
      const std::size_t at = ran.err.find(head);
      ASSERT_NE(at, std::string::npos) << what << "\n" << ran.err;
      const std::string line = ran.err.substr(at, ran.err.find('\n', at) - at);
      EXPECT_NE(line.find(h.error), std::string::npos) << what << ": " << line;
      EXPECT_EQ(ran.err.find(head, at + 1), std::string::npos) << what << "\n" << ran.err;
      EXPECT_EQ(ran.err.find("terminate"), std::string::npos) << what << "\n" << ran.err;
    }
  }
  EXPECT_GT(runs, 30u);
}

}  // namespace
}  // namespace gamecube_hostile_test
