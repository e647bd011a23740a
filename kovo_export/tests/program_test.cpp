// The real kovo-export over the test kit's sample disc, as a user runs it: the lines it prints,
// the progress line on a terminal, and every file it writes checked by tools of their own (the
// glTF validator, libtinygltf's reader, libspng's decoder).
#include "kovo_export/tests/program.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kovo_export/tests/glb_reader.hpp"
#include "kovo_export/tests/png_reader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Last: the reader includes its JSON library under hidden symbol visibility, which would also
// hide any system function a header after it declared first.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace program_test {
namespace {

namespace fs = std::filesystem;
using kovo_export_test::exporter;
using kovo_export_test::Ran;
using kovo_export_test::read_file;
using kovo_export_test::run;
using kovo_export_test::sample_disc_writer;

fs::path source_dir() {
  const char* dir = std::getenv("KOVO_SOURCE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(KOVO_SOURCE_DIR_FALLBACK);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

std::vector<fs::path> files_ending(const fs::path& root, std::string_view ending) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && e.path().string().ends_with(ending)) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The sample disc's characters 1 and 3 are made to fail (a part read past its archive's end, a
// part missing): a run writes every other file and the catalogue, names the two on its error
// lines and exits 1.
constexpr int kSampleExit = 1;

// One export of the sample disc shared by the tests below.
class ExportProgramRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("kovo_export_program_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    image_ = root_ / "sample.iso";
    const Ran wrote = run(sample_disc_writer(), {"--plain", image_.string()});
    ASSERT_EQ(wrote.exit, 0) << wrote.err;
    out_ = root_ / "out";
    ran_ = new Ran(run(exporter(),
                       {"characters", "--vexo2", image_.string(), "--out", out_.string(), "--all-anims"},
                       {{"KOVO_ISO", std::nullopt}}));
  }
  static void TearDownTestSuite() {
    delete ran_;
    ran_ = nullptr;
    fs::remove_all(root_);
  }
  static nlohmann::ordered_json catalog() {
    std::ifstream in(out_ / "catalog.json");
    return nlohmann::ordered_json::parse(in);
  }

  static inline fs::path root_, image_, out_;
  static inline Ran* ran_ = nullptr;
};

TEST_F(ExportProgramRun, PrintsTheStartLineWarningsAndSummaryOnStandardErrorOnly) {
  ASSERT_EQ(ran_->exit, kSampleExit) << ran_->err;
  EXPECT_EQ(ran_->out, "");
  const auto err = lines(ran_->err);
  ASSERT_GE(err.size(), 2u) << ran_->err;
  EXPECT_EQ(err.front(), "kovo-export: every character from " + image_.string() + " into " + out_.string());
  // Through a pipe no progress line is drawn: nothing but whole lines.
  EXPECT_EQ(ran_->err.find('\r'), std::string::npos);
  EXPECT_EQ(ran_->err.find("characters 0/"), std::string::npos);
  const auto cat = catalog();
  // The warnings, the summary, then one error line for each character that failed; the
  // catalogue keeps them all, in the order they arose.
  std::vector<std::string> warned, failed;
  std::optional<std::size_t> summary;
  for (std::size_t i = 0; i < err.size(); ++i) {
    if (err[i].starts_with("warning: ")) {
      EXPECT_FALSE(summary) << err[i];
      warned.push_back(err[i].substr(9));
    } else if (err[i].starts_with("kovo-export: 5 characters, ")) {
      summary = i;
      EXPECT_TRUE(err[i].ends_with(" s")) << err[i];
    } else if (summary) {
      ASSERT_TRUE(err[i].starts_with("kovo-export: vexo2:")) << err[i];
      failed.push_back(err[i].substr(13));
    }
  }
  ASSERT_TRUE(summary) << ran_->err;
  ASSERT_EQ(failed.size(), 2u) << ran_->err;
  EXPECT_TRUE(failed[0].starts_with("vexo2:1 Okonkwo: ") || failed[1].starts_with("vexo2:1 Okonkwo: "));
  std::vector<std::string> all = warned;
  all.insert(all.end(), failed.begin(), failed.end());
  std::vector<std::string> stored = cat["warnings"].get<std::vector<std::string>>();
  std::sort(all.begin(), all.end());
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(all, stored);
}

// Runs the validator script over every written .glb; all must report no error.
TEST_F(ExportProgramRun, EveryGlbPassesTheGltfValidator) {
  ASSERT_EQ(ran_->exit, kSampleExit) << ran_->err;
  const auto glbs = files_ending(out_, ".glb");
  ASSERT_EQ(glbs.size(), 5u + 8u);
  const auto validated = kovo_testkit::validate_gltf(source_dir(), glbs);
  if (!validated) GTEST_SKIP() << "the glTF validator is not installed (make deps installs it)";
  const Ran& checked = *validated;
  EXPECT_EQ(checked.exit, 0) << checked.out << checked.err;
  for (const auto& g : glbs) {
    EXPECT_NE(checked.out.find(g.string() + ": 0 errors"), std::string::npos) << g << "\n" << checked.out;
  }
}

// tinygltf's images come through libspng, so the embedded pictures are decoded by another reader.
bool load_image(tinygltf::Image* image, const int, std::string* err, std::string*, int, int,
                const unsigned char* bytes, int size, void*) {
  try {
    const auto d = kovo_export_test::decode_png(std::vector<std::uint8_t>(bytes, bytes + size));
    image->width = static_cast<int>(d.width);
    image->height = static_cast<int>(d.height);
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = d.rgba;
    return true;
  } catch (const std::exception& e) {
    *err = e.what();
    return false;
  }
}

tinygltf::Model load(const fs::path& path) {
  const auto bytes = read_file(path);
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(load_image, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  const bool ok =
      loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()));
  EXPECT_TRUE(ok) << path << ": " << err;
  EXPECT_EQ(err, "") << path;
  return model;
}

// The floats of an accessor (every component), read back through its buffer view.
std::vector<float> floats(const tinygltf::Model& m, int index) {
  const auto& a = m.accessors.at(static_cast<std::size_t>(index));
  EXPECT_EQ(a.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
  const auto& view = m.bufferViews.at(static_cast<std::size_t>(a.bufferView));
  const auto& buffer = m.buffers.at(static_cast<std::size_t>(view.buffer));
  const std::size_t components = static_cast<std::size_t>(tinygltf::GetNumComponentsInType(a.type));
  const std::size_t stride = view.byteStride != 0 ? view.byteStride : components * 4;
  std::vector<float> out;
  for (std::size_t i = 0; i < a.count; ++i) {
    for (std::size_t c = 0; c < components; ++c) {
      const std::size_t at = view.byteOffset + a.byteOffset + i * stride + c * 4;
      EXPECT_LE(at + 4, buffer.data.size());
      if (at + 4 > buffer.data.size()) return out;
      float f;
      std::memcpy(&f, buffer.data.data() + at, 4);
      out.push_back(f);
    }
  }
  return out;
}

TEST_F(ExportProgramRun, ModelsReadBackWithTheSkeletonsJointsAndSkinWeights) {
  ASSERT_EQ(ran_->exit, kSampleExit) << ran_->err;
  const auto cat = catalog();
  const auto joints = cat["skeletons"]["vexo2"]["joints"].get<std::vector<std::string>>();
  std::size_t models = 0;
  for (const auto& c : cat["characters"]) {
    if (c["model"].is_null()) continue;
    ++models;
    const auto m = load(out_ / c["model"].get<std::string>());
    ASSERT_EQ(m.skins.size(), 1u) << c["id"];
    ASSERT_EQ(m.skins[0].joints.size(), joints.size());
    for (std::size_t j = 0; j < joints.size(); ++j) {
      EXPECT_EQ(m.nodes.at(static_cast<std::size_t>(m.skins[0].joints[j])).name, joints[j]);
    }
    EXPECT_EQ(floats(m, m.skins[0].inverseBindMatrices).size(), joints.size() * 16);
    ASSERT_FALSE(m.meshes.empty());
    for (const auto& mesh : m.meshes) {
      for (const auto& p : mesh.primitives) {
        const auto positions = floats(m, p.attributes.at("POSITION"));
        const std::size_t vertices = positions.size() / 3;
        ASSERT_GT(vertices, 0u);
        for (const float f : positions) EXPECT_TRUE(std::isfinite(f));
        // The weights of every vertex add up to one.
        const auto weights = floats(m, p.attributes.at("WEIGHTS_0"));
        ASSERT_EQ(weights.size(), vertices * 4);
        for (std::size_t v = 0; v < vertices; ++v) {
          const float sum = weights[4 * v] + weights[4 * v + 1] + weights[4 * v + 2] + weights[4 * v + 3];
          EXPECT_NEAR(sum, 1.0f, 1e-5f);
        }
        EXPECT_EQ(m.accessors.at(static_cast<std::size_t>(p.attributes.at("JOINTS_0"))).count, vertices);
        EXPECT_GE(p.indices, 0);
      }
    }
    for (const auto& image : m.images) {
      EXPECT_GT(image.width, 0);
      EXPECT_EQ(image.image.size(), static_cast<std::size_t>(image.width) * image.height * 4);
    }
  }
  EXPECT_EQ(models, 5u);
}

TEST_F(ExportProgramRun, LibrariesHoldTheCataloguesClipsWithMatchingKeyCounts) {
  ASSERT_EQ(ran_->exit, kSampleExit) << ran_->err;
  const auto cat = catalog();
  std::map<std::string, std::set<std::string>> animations;  // library file -> animation names
  for (const auto& path : files_ending(out_ / "anims", ".glb")) {
    const auto m = load(path);
    auto& names = animations[fs::relative(path, out_).generic_string()];
    for (const auto& a : m.animations) {
      names.insert(a.name);
      ASSERT_FALSE(a.channels.empty()) << a.name;
      for (const auto& s : a.samplers) {
        const auto times = floats(m, s.input);
        ASSERT_FALSE(times.empty());
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << a.name;
        const auto& output = m.accessors.at(static_cast<std::size_t>(s.output));
        EXPECT_EQ(output.count, times.size()) << a.name;
      }
    }
  }
  EXPECT_EQ(animations.size(), 8u);
  ASSERT_FALSE(cat["clips"].empty());
  for (const auto& [name, clip] : cat["clips"].items()) {
    const auto file = clip["file"].get<std::string>();
    EXPECT_TRUE(animations[file].contains(name)) << name << " in " << file;
  }
}

TEST_F(ExportProgramRun, PortraitsDecodeBackAsTheirPictures) {
  ASSERT_EQ(ran_->exit, kSampleExit) << ran_->err;
  const auto pngs = files_ending(out_ / "portraits", ".png");
  ASSERT_EQ(pngs.size(), 3u);
  for (const auto& p : pngs) {
    const auto d = kovo_export_test::decode_png(read_file(p));
    EXPECT_GT(d.width, 0u) << p;
    EXPECT_EQ(d.bit_depth, 8u);
    EXPECT_EQ(d.rgba.size(), std::size_t{d.width} * d.height * 4);
  }
}

// The front-end art: every picture of the whole output decodes, and the manifest keeps its order.
TEST_F(ExportProgramRun, EveryPngDecodesAndTheUiManifestKeepsItsKeyOrder) {
  ASSERT_EQ(ran_->exit, kSampleExit) << ran_->err;
  const auto pngs = files_ending(out_, ".png");
  ASSERT_GT(files_ending(out_ / "ui", ".png").size(), 20u);
  for (const auto& p : pngs) {
    kovo_export_test::Decoded d;
    ASSERT_NO_THROW(d = kovo_export_test::decode_png(read_file(p))) << p;
    EXPECT_EQ(d.rgba.size(), std::size_t{d.width} * d.height * 4) << p;
  }
  std::ifstream in(out_ / "ui/manifest.json");
  const auto manifest = nlohmann::ordered_json::parse(in);
  EXPECT_EQ(kovo_export_test::keys_of(manifest),
            (std::vector<std::string>{"version", "screen", "backdrops", "fonts", "common", "screens", "hud",
                                      "logos", "kit", "accessories", "named"}));
  EXPECT_EQ(catalog()["ui"], "ui/manifest.json");
  for (const auto& [key, value] : manifest["named"].items()) {
    if (value.contains("file")) {
      EXPECT_TRUE(fs::exists(out_ / value["file"].get<std::string>())) << key;
    }
  }
}

// ---- the progress line ----

TEST_F(ExportProgramRun, OnATerminalTheProgressLineIsDrawnAndClearedBeforeTheSummary) {
  const auto out = root_ / "pty";
  const Ran ran =
      run(exporter(), {"characters", "--vexo2", image_.string(), "--out", out.string(), "--no-ui"},
          {{"TERM", "xterm"}}, true);
  ASSERT_EQ(ran.exit, kSampleExit) << ran.err;
  EXPECT_NE(ran.err.find("\rkovo-export: characters 0/7\x1b[K"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("\rkovo-export: animation libraries 0/2\x1b[K"), std::string::npos) << ran.err;
  // Every drawing of the line is followed by another drawing or by the clearing ("\r\x1b[K"),
  // never by a line of text, so every printed line starts at the left margin.
  const std::regex drawing("\rkovo-export: (characters|animation libraries) [0-9]+/[0-9]+\x1b\\[K");
  std::size_t drawings = 0;
  for (auto it = std::sregex_iterator(ran.err.begin(), ran.err.end(), drawing); it != std::sregex_iterator();
       ++it) {
    ++drawings;
    const std::string next = ran.err.substr(static_cast<std::size_t>(it->position() + it->length()), 2);
    EXPECT_TRUE(next == "\r\x1b" || next == "\rk") << it->position() << ": " << ran.err;
  }
  EXPECT_GE(drawings, 2u);
  // Without the drawings and clearings the lines are those of a run through a pipe (the terminal
  // shows each line feed as "\r\n").
  std::string plain = std::regex_replace(ran.err, drawing, "");
  plain = std::regex_replace(plain, std::regex("\r\x1b\\[K"), "");
  plain = std::regex_replace(plain, std::regex("\r\n"), "\n");
  EXPECT_EQ(plain.find('\r'), std::string::npos) << plain;
  for (const auto& line : lines(plain)) {
    EXPECT_TRUE(line.starts_with("kovo-export: ") || line.starts_with("warning: ")) << line;
  }
}

TEST_F(ExportProgramRun, WithTermDumbNothingButTheLinesIsPrinted) {
  const auto out = root_ / "dumb";
  const Ran ran =
      run(exporter(), {"characters", "--vexo2", image_.string(), "--out", out.string(), "--no-ui"},
          {{"TERM", "dumb"}}, true);
  ASSERT_EQ(ran.exit, kSampleExit) << ran.err;
  EXPECT_EQ(ran.err.find("characters 0/"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.err.find("\x1b["), std::string::npos) << ran.err;
}

}  // namespace
}  // namespace program_test
