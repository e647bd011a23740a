// The real kovo-export over the test kit's sample primary disc and its sample GameCube discs of
// both sibling titles (`characters --v3 --v1`): the lines it prints, the GameCube part of
// catalog.json against its golden copy (gamecube_catalog.golden.json), and the models, libraries
// and portraits it wrote, read back by readers of their own (the glTF validator, libspng).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kovo_export/tests/glb_reader.hpp"
#include "kovo_export/tests/png_reader.hpp"
#include "kovo_export/tests/program.hpp"
#include "testkit/gamecube/gc_sample_discs.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace gamecube_program_test {
namespace {

namespace fs = std::filesystem;
using kovo_export_test::exporter;
using kovo_export_test::Glb;
using kovo_export_test::Json;
using kovo_export_test::Ran;
using kovo_export_test::read_file;
using kovo_export_test::run;

fs::path source_dir() {
  const char* dir = std::getenv("KOVO_SOURCE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(KOVO_SOURCE_DIR_FALLBACK);
}

void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Json read_json(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

// Two characters of the sample primary disc are made to fail: a run of every character writes the
// rest and exits 1.
constexpr int kSampleExit = 1;

bool gamecube_id(const std::string& id) { return id.starts_with("v3gc") || id.starts_with("v1gc"); }

// The GameCube part of a catalogue: its games, characters, animation sets, teams and clips, and
// the warnings from the first GameCube one on.
Json gamecube_part(const Json& catalog) {
  Json out = Json::object();
  for (const char* list : {"games", "characters", "animationSets", "teams"}) {
    out[list] = Json::array();
    for (const Json& e : catalog.at(list)) {
      if (gamecube_id(e.at("id").get<std::string>())) out[list].push_back(e);
    }
  }
  out["clips"] = Json::object();
  for (const auto& [id, clip] : catalog.at("clips").items()) {
    if (gamecube_id(id)) out["clips"][id] = clip;
  }
  const Json& warnings = catalog.at("warnings");
  const auto first = std::find_if(warnings.begin(), warnings.end(), [](const Json& w) {
    const std::string text = w.get<std::string>();
    return gamecube_id(text) || text.starts_with("V3") || text.starts_with("Kovo V1") ||
           text.starts_with("--v");
  });
  out["warnings"] = Json(first, warnings.end());
  return out;
}

class GameCubeProgramRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("kovo_export_gamecube_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    const Ran wrote =
        run(kovo_export_test::sample_disc_writer(), {"--plain", (root_ / "sample.iso").string()});
    ASSERT_EQ(wrote.exit, 0) << wrote.err;
    // The first title's with an animation of no frames, which glTF cannot hold: it is left out
    // with a warning.
    write(root_ / "v3.iso", kovo_testkit::gc_sample_v3_disc().image());
    write(root_ / "v1.iso", kovo_testkit::gc_sample_v1_disc({.frameless = true}).image());
    ran_ = new Ran(characters("out", {"--v3", v3(), "--v1", v1()}));
  }
  static void TearDownTestSuite() {
    delete ran_;
    ran_ = nullptr;
    fs::remove_all(root_);
  }
  static std::string v3() { return (root_ / "v3.iso").string(); }
  static std::string v1() { return (root_ / "v1.iso").string(); }
  // `characters` of the sample disc into `out` below the root, with the GameCube settings unset.
  static Ran characters(const std::string& out, std::vector<std::string> more) {
    std::vector<std::string> args = {
        "characters", "--vexo2", (root_ / "sample.iso").string(), "--out", (root_ / out).string(), "--no-ui"};
    args.insert(args.end(), more.begin(), more.end());
    return run(exporter(), args,
               {{"KOVO_ISO", std::nullopt},
                {"KOVO_V3_TEAM_NAMES", std::nullopt},
                {"KOVO_V3_GUEST_KEY", std::nullopt},
                {"KOVO_V3_GUEST_TEAM", std::nullopt},
                {"KOVO_V3_GUEST_SKELETON", std::nullopt}});
  }
  static fs::path out() { return root_ / "out"; }

  static inline fs::path root_;
  static inline Ran* ran_ = nullptr;
};

TEST_F(GameCubeProgramRun, CataloguesBothDiscsAsTheGoldenCopySays) {
  ASSERT_EQ(ran_->exit, kSampleExit) << ran_->err;
  EXPECT_NE(ran_->err.find("kovo-export: --v3: 2 characters, 5 clips in "), std::string::npos) << ran_->err;
  EXPECT_NE(ran_->err.find("kovo-export: --v1: 2 characters, 3 clips in "), std::string::npos) << ran_->err;
  const Json golden = read_json(source_dir() / "kovo_export/tests/gamecube_catalog.golden.json");
  const Json got = gamecube_part(read_json(out() / "catalog.json"));
  EXPECT_EQ(got, golden) << got.dump(2);
}

TEST_F(GameCubeProgramRun, ModelsAndLibrariesPassTheValidatorAndReadBackOnThePrimarySkeleton) {
  ASSERT_EQ(ran_->exit, kSampleExit) << ran_->err;
  EXPECT_NE(ran_->err.find("warning: Kovo V1 anifront.ani: front_2 left out: no frames\n"), std::string::npos)
      << ran_->err;
  const Json catalog = read_json(out() / "catalog.json");
  const auto joints = catalog["skeletons"]["vexo2"]["joints"].get<std::vector<std::string>>();
  std::vector<std::string> files;
  for (const char* model :
       {"models/v3gc/sam_stock.glb", "models/v3gc/tova.glb", "models/v1gc/bob.glb", "models/v1gc/tim.glb"}) {
    files.push_back(model);
    const Glb glb(read_file(out() / model));
    const Json& skin = glb.doc.at("skins").at(0);
    ASSERT_EQ(skin.at("joints").size(), joints.size()) << model;
    for (std::size_t j = 0; j < joints.size(); ++j) {
      EXPECT_EQ(glb.doc.at("nodes").at(skin.at("joints").at(j).get<std::size_t>()).at("name"), joints[j])
          << model;
    }
  }
  EXPECT_FALSE(fs::exists(out() / "models/v3gc/float.glb"));
  // Each library holds the animations its clip entries name.
  std::map<std::string, std::vector<std::string>> animations;
  for (const char* library :
       {"anims/v3gc/base.glb", "anims/v3gc/tovani.glb", "anims/v1gc/base.glb", "anims/v1gc/front.glb"}) {
    files.push_back(library);
    const Glb glb(read_file(out() / library));
    if (!glb.doc.contains("animations")) continue;
    for (const Json& a : glb.doc.at("animations")) animations[library].push_back(a.at("name"));
  }
  for (const auto& [id, clip] : catalog["clips"].items()) {
    if (!gamecube_id(id)) continue;
    const std::string name = id.substr(id.rfind(':') + 1);
    const auto& held = animations[clip["file"].get<std::string>()];
    EXPECT_NE(std::find(held.begin(), held.end(), name), held.end()) << id;
  }

  const fs::path validator = source_dir() / "tools/gltf-validator/node_modules/gltf-validator";
  if (!fs::exists(validator) || std::system("node --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the glTF validator is not installed (make deps installs it into " << validator << ")";
  }
  std::vector<std::string> args = {"node", (source_dir() / "scripts/gltf-validate.mjs").string()};
  for (const std::string& f : files) args.push_back((out() / f).string());
  const Ran checked = run("/usr/bin/env", args);
  EXPECT_EQ(checked.exit, 0) << checked.out << checked.err;
  for (const std::string& f : files) {
    EXPECT_NE(checked.out.find((out() / f).string() + ": 0 errors"), std::string::npos) << f << "\n"
                                                                                        << checked.out;
  }
}

std::array<std::uint8_t, 4> pixel(const kovo_export_test::Decoded& d, std::size_t x, std::size_t y) {
  const std::size_t at = 4 * (y * d.width + x);
  return {d.rgba[at], d.rgba[at + 1], d.rgba[at + 2], d.rgba[at + 3]};
}

bool holds(const kovo_export_test::Decoded& d, const std::array<std::uint8_t, 4>& colour) {
  for (std::size_t at = 0; at + 4 <= d.rgba.size(); at += 4) {
    if (std::equal(colour.begin(), colour.end(), d.rgba.begin() + static_cast<std::ptrdiff_t>(at)))
      return true;
  }
  return false;
}

TEST_F(GameCubeProgramRun, PortraitsAreHeadShotsOnATransparentGround) {
  ASSERT_EQ(ran_->exit, kSampleExit) << ran_->err;
  struct Case {
    const char* file;
    std::array<std::uint8_t, 4> colour;  // a pixel the head shot must hold
  };
  // The league player's column samples its sheet's first texel (red); the guest and "tim" have
  // no texture and face the viewer: full grey.
  for (const Case& c : std::vector<Case>{{"portraits/v3gc/sam_stock.png", {200, 40, 40, 255}},
                                         {"portraits/v3gc/tova.png", {190, 190, 190, 255}},
                                         {"portraits/v1gc/tim.png", {190, 190, 190, 255}},
                                         {"portraits/v1gc/bob.png", {180, 120, 90, 255}}}) {
    const auto d = kovo_export_test::decode_png(read_file(out() / c.file));
    ASSERT_EQ(d.width, 128u) << c.file;
    ASSERT_EQ(d.height, 128u) << c.file;
    for (const auto& [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}}) {
      EXPECT_EQ(pixel(d, x, y)[3], 0) << c.file << " corner " << x << "," << y;
    }
    EXPECT_TRUE(holds(d, c.colour)) << c.file;
  }
}

TEST_F(GameCubeProgramRun, OnlyIdsInCapitalsAndAFirstTitleDiscGivenAsTheThird) {
  // The first title's disc given with --v3 is exported as what it is; --only picks one character
  // of it, in capitals, and the primary disc's characters are not chosen.
  const Ran ran = characters("only", {"--v3", v1(), "--only", "V1GC:TIM"});
  ASSERT_EQ(ran.exit, 0) << ran.err;
  const Json part = gamecube_part(read_json(root_ / "only/catalog.json"));
  ASSERT_EQ(part["games"].size(), 1u);
  EXPECT_EQ(part["games"][0]["id"], "v1gc");
  ASSERT_EQ(part["characters"].size(), 1u);
  EXPECT_EQ(part["characters"][0]["id"], "v1gc:tim");
  EXPECT_TRUE(fs::is_regular_file(root_ / "only/models/v1gc/tim.glb"));
  EXPECT_FALSE(fs::exists(root_ / "only/models/v1gc/bob.glb"));
  EXPECT_FALSE(fs::exists(root_ / "only/models/vexo2"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "only/anims/v1gc/base.glb"));
  EXPECT_NE(ran.err.find("kovo-export: --v3: 1 characters, 3 clips in "), std::string::npos) << ran.err;
}

}  // namespace
}  // namespace gamecube_program_test
