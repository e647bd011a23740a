/*
 * Builds small models in memory, runs them through the glTF binary writer and checks the result,
 * either as exact JSON text or read back through Glb. The tests go from the buffer builder and the
 * container to the armature, then to whole characters and animation libraries. The later ones
 * start from shared fixtures (joint, triangle, character, clip, library) and change only what a
 * case needs, so a changed fixture default shifts node numbers, counts and expected text in
 * several tests. Many expectations are literal strings, which pin key order and number format as
 * well as values.
 */
#include "kovo_export/files/glb.hpp"

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_export/files/json.hpp"
#include "kovo_export/tests/glb_reader.hpp"
#include "kovo_export/tests/png_reader.hpp"

#include <gtest/gtest.h>

namespace glb_test {
namespace {

using namespace kovo_export;
using kovo_export_test::Glb;
using kovo_export_test::Json;
using kovo_export_test::keys_of;
using Bytes = std::vector<std::uint8_t>;
using Keys = std::vector<std::string>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The JSON text of a value as the writer puts it in a file.
std::string text(const json::Value& v) { return json::compact(v); }

// The armature's node list, read back.
Json nodes_of(std::string_view name, std::span<const model::Joint> joints, bool half_turn, float scale) {
  // The armature is written to a stream alone, with no Builder object and so no buffer. Parsing
  // the text also shows that it is valid JSON.
  json::Stream out;
  glb::Builder::armature(out, name, joints, half_turn, scale);
  return Json::parse(out.text());
}

// --- The builder and the container -------------------------------------------------------------

TEST(GlbBuilder, ViewsStartAtMultiplesOfFourAndFinishPadsTheBuffer) {
  // The first view ends at byte 5, so the second starts at 8, the next multiple of four.
  glb::Builder b;
  EXPECT_EQ(b.view(Bytes(5, 1), std::nullopt), 0u);
  EXPECT_EQ(b.view(Bytes(3, 2), glb::kVertexTarget), 1u);
  // byteLength is the data's own size, 5, without the filler bytes after it.
  EXPECT_EQ(b.views()[0], R"({"buffer":0,"byteOffset":0,"byteLength":5})");
  EXPECT_EQ(b.views()[1], R"({"buffer":0,"byteOffset":8,"byteLength":3,"target":34962})");
  // Three zeros fill the gap before the second view, but nothing follows it yet: 8 + 3 = 11 bytes.
  // Only finish rounds the buffer up to 12.
  EXPECT_EQ(b.bin(), (Bytes{1, 1, 1, 1, 1, 0, 0, 0, 2, 2, 2}));
  // finish is called on an rvalue and uses the builder up, so the checks on b's views and bytes
  // have to come before it.
  const Glb file(std::move(b).finish(""));
  EXPECT_EQ(file.doc["buffers"], Json::parse(R"([{"byteLength":12}])"));
  EXPECT_EQ(file.bin.size(), 12u);
  EXPECT_EQ(file.bin.back(), 0);
}

TEST(GlbBuilder, FloatAccessorsCountWholeElementsAndBoundThemIgnoringNaN) {
  glb::Builder b;
  // Seven floats make two whole VEC3 elements and one left over. The 99 stays in the 28-byte view
  // but is in neither the count nor the bounds. The second y is NaN, so y is bounded by the 5
  // alone.
  const std::vector<float> seven = {1, 5, -1, 2, kNaN, 3, 99};
  // Of the two flags, the first asks for min and max and the second marks the view as vertex data.
  // The next call swaps them to show that each works alone.
  b.floats(seven, 3, "VEC3", true, false);
  b.floats(seven, 3, "VEC3", false, true);
  b.floats({}, 3, "VEC3", true, true);
  b.floats(std::vector<float>{1, 2}, 3, "VEC3", true, true);
  b.floats(std::vector<float>{1, kNaN, 2, kNaN}, 2, "VEC2", true, true);
  EXPECT_EQ(
      b.accessors()[0],
      R"({"bufferView":0,"componentType":5126,"count":2,"type":"VEC3","min":[1.0,5.0,-1.0],"max":[2.0,5.0,3.0]})");
  EXPECT_EQ(b.views()[0], R"({"buffer":0,"byteOffset":0,"byteLength":28})");
  EXPECT_EQ(b.accessors()[1], R"({"bufferView":1,"componentType":5126,"count":2,"type":"VEC3"})");
  EXPECT_EQ(Json::parse(b.views()[1])["target"], 34962);
  // Bounds were asked for here too, but with no whole element there is nothing to bound, so min
  // and max are left out. The next accessor, made from two floats of a three-float element, comes
  // out the same.
  EXPECT_EQ(b.accessors()[2], R"({"bufferView":2,"componentType":5126,"count":0,"type":"VEC3"})");
  EXPECT_EQ(b.accessors()[3], R"({"bufferView":3,"componentType":5126,"count":0,"type":"VEC3"})");
  // A component that saw only NaN keeps its infinities, written null.
  EXPECT_EQ(
      b.accessors()[4],
      R"({"bufferView":4,"componentType":5126,"count":2,"type":"VEC2","min":[1.0,null],"max":[2.0,null]})");
}

TEST(GlbBuilder, JointsAndIndicesAreLittleEndianVertexAndIndexData) {
  glb::Builder b;
  const std::vector<std::array<std::uint16_t, 4>> j = {{1, 2, 0x0304, 5}};
  b.joints(j);
  b.indices(std::vector<std::uint32_t>{0x01020304});
  EXPECT_EQ(b.accessors()[0], R"({"bufferView":0,"componentType":5123,"count":1,"type":"VEC4"})");
  EXPECT_EQ(b.accessors()[1], R"({"bufferView":1,"componentType":5125,"count":1,"type":"SCALAR"})");
  EXPECT_EQ(Json::parse(b.views()[1])["target"], 34963);
  // Joint indices take two bytes each and vertex indices four, low byte first: 0x0304 becomes 4, 3
  // and 0x01020304 becomes 4, 3, 2, 1. The four joints fill 8 bytes, so the index view needs no
  // filler before it.
  EXPECT_EQ(b.bin(), (Bytes{1, 0, 2, 0, 4, 3, 5, 0, 4, 3, 2, 1}));
}

TEST(GlbContainer, PadsTheJsonWithSpacesAndPutsTheAssetAfterTheDocumentsMembers) {
  // A document whose finished JSON is 4k + 1 bytes long (here 73): 3 spaces pad the chunk.
  const std::string asset = R"(,"asset":{"version":"2.0","generator":"kovo-export"})";
  const std::string head = R"("scene":0,"x":")";
  // The sizes are unsigned, so if the fixed parts ever outgrew 73 bytes the subtraction below
  // would wrap to a huge length. The assertion stops the test first.
  ASSERT_LE(2 + head.size() + 1 + asset.size(), 73u);
  // The fixed parts are two braces, 15 bytes of head, one closing quote and 52 bytes of asset, 70
  // in all, so three letters p bring the text to 73.
  const std::string members = head + std::string(73 - 2 - head.size() - 1 - asset.size(), 'p') + '"';
  glb::Builder b;
  const Bytes file = std::move(b).finish(members);
  const Glb g(file);
  // The chunk's length field counts the padding: 73 + 3 = 76.
  EXPECT_EQ(kovo_export_test::u32_at(file, 12), 76u);
  EXPECT_EQ(g.json_text.substr(0, 73), "{" + members + asset + "}");
  EXPECT_EQ(g.json_text.substr(73), "   ");
  EXPECT_EQ(g.length, file.size());
  // 12 bytes of file header and 8 of chunk header come before the 76 bytes of JSON.
  EXPECT_EQ(file.size(), 20u + 76);
  // Nothing was stored: no buffer, no views, no accessors and no BIN chunk (glTF has none empty).
  EXPECT_FALSE(g.has_bin);
  EXPECT_EQ(g.keys(), (Keys{"scene", "x", "asset"}));
  EXPECT_EQ(g.doc["asset"]["generator"], "kovo-export");
  // A document of no members holds the asset alone.
  EXPECT_EQ(Glb(glb::Builder().finish("")).json_text,
            R"({"asset":{"version":"2.0","generator":"kovo-export"}})"
            "   ");
}

TEST(GlbContainer, FinishedDocumentsEndWithAssetBuffersViewsAccessors) {
  glb::Builder b;
  b.floats(std::vector<float>{1}, 1, "SCALAR", true, false);
  // finish takes the members as ready JSON text without the outer braces and puts its own keys
  // after them.
  const Glb g(std::move(b).finish(R"("scene":0,"scenes":0,"nodes":0,"animations":0)"));
  EXPECT_EQ(g.keys(),
            (Keys{"scene", "scenes", "nodes", "animations", "asset", "buffers", "bufferViews", "accessors"}));
  EXPECT_EQ(g.doc["buffers"], Json::parse(R"([{"byteLength":4}])"));
  // json_text still has its padding, so the sum is exact: 20 bytes before the JSON, the JSON, 8
  // bytes of BIN chunk header and one float.
  EXPECT_EQ(g.length, 20u + g.json_text.size() + 8 + 4);
}

TEST(GlbBuilder, AnEmptyImageIsStoredAsOneTransparentPixel) {
  glb::Builder b;
  json::Stream image;
  b.image(image, model::Image{"face", {}, 0, 0});
  EXPECT_EQ(image.text(), R"({"name":"face","bufferView":0,"mimeType":"image/png"})");
  // Image bytes are neither vertex nor index data, so their view has no target.
  EXPECT_FALSE(Json::parse(b.views()[0]).contains("target"));
  // The image is the only thing stored, so the whole buffer can go to the decoder as it is.
  const auto d = kovo_export_test::decode_png(b.bin());
  EXPECT_EQ(d.width, 1u);
  EXPECT_EQ(d.rgba, (Bytes{0, 0, 0, 0}));
}

// --- The armature ------------------------------------------------------------------------------

model::Joint joint(std::string name, std::optional<std::size_t> parent,
                   std::array<float, 4> rotation = {0, 0, 0, 1}) {
  model::Joint j;
  j.name = std::move(name);
  j.parent = parent;
  j.rotation = rotation;
  return j;
}

TEST(GlbArmature, RootThenOneNodePerJointWithChildrenByIndex) {
  // The root keeps an empty children array, while a joint without children has no such key, as
  // nodes 3 and 4 show below. Without the half turn there is no rotation key either.
  EXPECT_EQ(text(nodes_of("solo", {}, false, 1)), R"([{"name":"solo","scale":[1.0,1.0,1.0],"children":[]}])");

  // Parents are positions in this list, and joint i becomes node i + 1 because the root takes node
  // 0. So a is node 1 with children 2 and 3, and b is node 2 with child 4.
  const std::vector<model::Joint> tree = {joint("a", std::nullopt), joint("b", 0), joint("c", 0),
                                          joint("d", 1), joint("e", 9)};
  // The scale is a float, and the JSON shows its exact value widened to double, hence the long
  // digits. The half turn is the quaternion (0, 1, 0, 0), 180 degrees about the y axis.
  const json::Value nodes = nodes_of("rig", tree, true, 0.30480003f);
  EXPECT_EQ(text(nodes[0]),
            R"({"name":"rig","scale":[0.30480003356933594,0.30480003356933594,0.30480003356933594],)"
            R"("rotation":[0.0,1.0,0.0,0.0],"children":[1]})");
  EXPECT_EQ(text(nodes[1]["children"]), "[2,3]");
  EXPECT_EQ(text(nodes[2]["children"]), "[4]");
  EXPECT_FALSE(nodes[3].contains("children"));
  EXPECT_FALSE(nodes[4].contains("children"));
  EXPECT_EQ(keys_of(nodes[1]), (Keys{"name", "translation", "rotation", "scale", "children"}));
  // "e" names a parent that is not there: it is in no children list.
  EXPECT_EQ(nodes.size(), 6u);

  // The child is listed before its parent, so children can't be gathered on the assumption that a
  // parent comes first. Node 2, the parent, hangs from the root and holds node 1.
  const json::Value backwards =
      nodes_of("r", std::vector{joint("child", 1), joint("parent", std::nullopt)}, false, 1);
  EXPECT_EQ(text(backwards[0]["children"]), "[2]");
  EXPECT_EQ(text(backwards[2]["children"]), "[1]");
}

TEST(GlbArmature, JointRotationsAreWrittenUnitLengthOrIdentity) {
  struct Case {
    std::array<float, 4> q;
    const char* written;
  };
  // A quaternion that is zero, almost zero or not finite has no usable direction and becomes the
  // identity. The others are divided by their length: (0, 3, 0, 4) has length 5 and gives 0.6 and
  // 0.8, printed as widened floats.
  for (const Case& c :
       {Case{{0, 0, 0, 0}, "[0.0,0.0,0.0,1.0]"}, Case{{1e-7f, 0, 0, 0}, "[0.0,0.0,0.0,1.0]"},
        Case{{0, 0, 0, 2}, "[0.0,0.0,0.0,1.0]"},
        Case{{0, 3, 0, 4}, "[0.0,0.6000000238418579,0.0,0.800000011920929]"},
        Case{{kNaN, 0, 0, 1}, "[0.0,0.0,0.0,1.0]"}, Case{{kInf, 0, 0, 1}, "[0.0,0.0,0.0,1.0]"}}) {
    // Index 1 is the only joint; index 0 is the root.
    EXPECT_EQ(text(nodes_of("r", std::vector{joint("j", std::nullopt, c.q)}, false, 1)[1]["rotation"]),
              c.written);
  }
}

// --- Characters --------------------------------------------------------------------------------

model::Primitive triangle(std::string name, std::size_t material = 0) {
  model::Primitive p;
  p.name = std::move(name);
  // The third vertex is the only one with a y or z other than 0, which makes the bounds easy to
  // tell apart: min (0, 0, -1) and max (1, 2, 0).
  p.positions = {{0, 0, 0}, {1, 0, 0}, {0, 2, -1}};
  p.indices = {0, 1, 2};
  p.material = material;
  return p;
}

model::Character character(std::size_t joints) {
  model::Character c;
  // The part before the colon is written as the scene's "game"; an id without a colon is used
  // whole, as the "solo" case further down shows.
  c.id = "vexo2:17";
  c.name = "Ada Hoop";
  c.skeleton = "vexo2";
  // The joints form one chain, each the child of the one before, so the root has a single joint
  // child however many are asked for.
  for (std::size_t j = 0; j < joints; ++j)
    c.joints.push_back(joint("j" + std::to_string(j), j == 0 ? std::nullopt : std::optional(j - 1)));
  c.materials.push_back({"-", std::nullopt, {0.35f, 0.35f, 0.38f, 1}, false});
  c.scale = 0.3048f;
  c.half_turn = true;
  return c;
}

TEST(GlbCharacter, LaysOutOneMeshOneSkinAndTheArmature) {
  model::Character c = character(22);
  c.primitives = {triangle("body:torso:skin")};
  c.extras["skeleton"] = "other";  // replaces the value in place
  c.extras["heightIn"] = 78;
  const Glb g(glb::character(c));
  EXPECT_EQ(g.keys(), (Keys{"scene", "scenes", "nodes", "meshes", "skins", "materials", "asset", "buffers",
                            "bufferViews", "accessors"}));
  const Json& nodes = g.doc["nodes"];
  // One root, 22 joints and one mesh node, which comes last at index 23 and is a child of the root
  // beside joint node 1.
  ASSERT_EQ(nodes.size(), 24u);
  EXPECT_EQ(nodes[0]["children"], Json::parse("[1,23]"));
  EXPECT_EQ(nodes[23], Json::parse(R"({"name":"Ada Hoop mesh","mesh":0,"skin":0})"));
  // A skin lists node indices, not joint indices, so they run from 1 to 22.
  Json joints = Json::array();
  for (int j = 1; j <= 22; ++j) joints.push_back(j);
  EXPECT_EQ(g.doc["skins"][0]["joints"], joints);
  EXPECT_EQ(g.doc["skins"][0]["skeleton"], 0);
  EXPECT_EQ(g.doc["skins"][0]["name"], "vexo2");
  EXPECT_EQ(g.accessor(g.doc["skins"][0]["inverseBindMatrices"])["count"], 22);
  // ordered_json objects are equal only if their keys come in the same order. So the overridden
  // skeleton has to keep its third place and heightIn has to follow it.
  EXPECT_EQ(g.doc["scenes"][0]["extras"],
            Json::parse(R"({"id":"vexo2:17","game":"vexo2","skeleton":"other","heightIn":78})"));
  // Searching the raw text also fixes what parsing would hide, such as 0.0 and 1.0 being written
  // with their decimals.
  EXPECT_NE(g.json_text.find(
                R"({"name":"-","pbrMetallicRoughness":{"baseColorFactor":[0.3499999940395355,)"
                R"(0.3499999940395355,0.3799999952316284,1.0],"metallicFactor":0.0,"roughnessFactor":1.0},)"
                R"("doubleSided":true})"),
            std::string::npos);
  const Json& primitive = g.doc["meshes"][0]["primitives"][0];
  EXPECT_EQ(keys_of(primitive), (Keys{"attributes", "indices", "material", "extras"}));
  EXPECT_EQ(keys_of(primitive["attributes"]), (Keys{"POSITION", "JOINTS_0", "WEIGHTS_0"}));
  EXPECT_EQ(g.accessor(primitive["attributes"]["POSITION"])["min"], Json::parse("[0.0,0.0,-1.0]"));
  EXPECT_EQ(g.accessor(primitive["attributes"]["POSITION"])["max"], Json::parse("[1.0,2.0,0.0]"));
  // Without skin data every vertex is bound to joint 0 whole.
  EXPECT_EQ(g.floats(primitive["attributes"]["WEIGHTS_0"]),
            (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(primitive["extras"]["name"], "body:torso:skin");
  EXPECT_FALSE(g.doc.contains("images"));
  EXPECT_EQ(g.doc["scenes"][0]["extras"]["game"], "vexo2");
}

TEST(GlbCharacter, CleansNormalsColoursAndSkinWeights) {
  // Eleven joints, so that the highest index used below, 10, exists.
  model::Character c = character(11);
  model::Primitive p = triangle("p");
  // A fourth vertex, which no index uses, makes room for four cases per attribute. Every array
  // below needs four entries too, since one whose length differs from the positions is dropped.
  p.positions.resize(4, {0, 0, 0});
  p.normals = {{0, 3, 4}, {0, 0, 0}, {kInf, 0, 0}, {0, 0, 1e-7f}};
  p.colors = {{1.5f, -0.25f, 0.5f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}};
  p.joints = {{3, 4, 5, 6}, {7, 8, 9, 10}, {7, 8, 9, 10}, {1, 2, 3, 4}};
  p.weights = {{0.5f, -0.2f, 0.5f, kNaN}, {0, 0, 0, 0}, {-1, 0, 0, 0}, {1, 1, 1, 1}};
  c.primitives = {p};
  const Glb g(glb::character(c));
  const Json& a = g.doc["meshes"][0]["primitives"][0]["attributes"];
  // (0, 3, 4) is scaled to unit length. The zero, infinite and almost zero normals all become
  // straight up, (0, 1, 0).
  EXPECT_EQ(g.floats(a["NORMAL"]), (std::vector<float>{0, 0.6f, 0.8f, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
  // Each channel is clamped to 0..1, alpha included: 1.5 becomes 1 and -0.25 becomes 0.
  EXPECT_EQ(g.floats(a["COLOR_0"]), (std::vector<float>{1, 0, 0.5f, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
  // A slot whose weight is negative or NaN loses its joint as well as its weight, so {3, 4, 5, 6}
  // becomes {3, 0, 5, 0}. Where no positive weight is left, the vertex keeps its first joint, here
  // 7, with weight 1.
  EXPECT_EQ(g.shorts(a["JOINTS_0"]),
            (std::vector<std::uint16_t>{3, 0, 5, 0, 7, 0, 0, 0, 7, 0, 0, 0, 1, 2, 3, 4}));
  // The weights that remain are scaled to a sum of 1, so four ones become four quarters.
  EXPECT_EQ(g.floats(a["WEIGHTS_0"]),
            (std::vector<float>{0.5f, 0, 0.5f, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f}));
  for (const char* k : {"NORMAL", "COLOR_0", "JOINTS_0", "WEIGHTS_0"})
    EXPECT_EQ(g.view_of(a[k])["target"], 34962);
  EXPECT_EQ(keys_of(a), (Keys{"POSITION", "NORMAL", "COLOR_0", "JOINTS_0", "WEIGHTS_0"}));
}

TEST(GlbCharacter, AttributesOfTheWrongLengthAndEmptyPrimitivesAreLeftOut) {
  model::Character c = character(2);
  model::Primitive partial = triangle("partial");
  // The triangle has three vertices, so two normals, four texture coordinates and two colours all
  // miss the count. Too many is treated like too few.
  partial.normals.resize(2);
  partial.uvs.resize(4);
  partial.colors.resize(2);
  partial.joints = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  partial.weights = {{1, 0, 0, 0}, {1, 0, 0, 0}};  // one short: all bound to joint 0
  model::Primitive no_indices = triangle("no indices");
  no_indices.indices.clear();
  model::Primitive no_positions = triangle("no positions");
  no_positions.positions.clear();
  // One skipped primitive comes first and one lies between the two kept ones, so an accessor added
  // before the skip would shift the numbers checked below.
  c.primitives = {no_indices, partial, no_positions, triangle("last")};
  const Glb g(glb::character(c));
  const Json& primitives = g.doc["meshes"][0]["primitives"];
  ASSERT_EQ(primitives.size(), 2u);
  EXPECT_EQ(primitives[0]["extras"]["name"], "partial");
  EXPECT_EQ(keys_of(primitives[0]["attributes"]), (Keys{"POSITION", "JOINTS_0", "WEIGHTS_0"}));
  // Three vertices with four slots each, all joint 0. The joints array had the right length but is
  // not used without matching weights.
  EXPECT_EQ(g.shorts(primitives[0]["attributes"]["JOINTS_0"]), std::vector<std::uint16_t>(12, 0));
  // Accessors 0..3 are the first primitive's; no index was used up by the skipped ones.
  EXPECT_EQ(primitives[1]["attributes"]["POSITION"], 4);
}

TEST(GlbCharacter, ImagesComeFirstInTheBufferWithOneTexturePerImage) {
  model::Character c = character(1);
  c.images = {{"jers", {255, 0, 0, 255}, 1, 1}, {"skin", {0, 255, 0, 128}, 1, 1}};
  // The first two materials share image 0, so textures are counted by image and not by material:
  // three materials give two textures.
  c.materials = {
      {"jers", 0, {1, 1, 1, 1}, false}, {"shir", 0, {1, 1, 1, 1}, false}, {"skin", 1, {1, 1, 1, 1}, true}};
  c.primitives = {triangle("a", 0), triangle("b", 2)};
  const Glb g(glb::character(c));
  EXPECT_EQ(g.doc["textures"], Json::parse(R"([{"sampler":0,"source":0},{"sampler":0,"source":1}])"));
  EXPECT_EQ(g.doc["samplers"],
            Json::parse(R"([{"magFilter":9729,"minFilter":9987,"wrapS":10497,"wrapT":10497}])"));
  EXPECT_EQ(g.doc["materials"][1]["pbrMetallicRoughness"]["baseColorTexture"], Json::parse(R"({"index":0})"));
  // The material's last field, true only for this one, turns on the alpha cutout.
  EXPECT_EQ(g.doc["materials"][2]["alphaMode"], "MASK");
  EXPECT_EQ(g.doc["materials"][2]["alphaCutoff"], 0.5);
  EXPECT_EQ(g.doc["images"][0]["bufferView"], 0);
  EXPECT_EQ(g.doc["bufferViews"][0]["byteOffset"], 0);
  EXPECT_EQ(g.doc["images"][1]["bufferView"], 1);
  const Json& skin_view = g.doc["bufferViews"][1];
  // The second image is cut out by its view's offset and length, because filler and mesh data can
  // lie around it in the buffer.
  const Bytes png(g.bin.begin() + skin_view["byteOffset"].get<std::size_t>(),
                  g.bin.begin() + skin_view["byteOffset"].get<std::size_t>() +
                      skin_view["byteLength"].get<std::size_t>());
  EXPECT_EQ(kovo_export_test::decode_png(png).rgba, (Bytes{0, 255, 0, 128}));
  EXPECT_EQ(g.keys(), (Keys{"scene", "scenes", "nodes", "meshes", "skins", "materials", "images", "textures",
                            "samplers", "asset", "buffers", "bufferViews", "accessors"}));
}

// glTF has no mesh without primitives and no skin without joints: they are left out.
TEST(GlbCharacter, NoPrimitivesMeansNoMeshAndNoJointsNoSkin) {
  // There are joints but no mesh to bind to them. The skin is left out together with its inverse
  // bind matrices, so nothing at all reaches the buffer.
  model::Character empty = character(3);
  empty.id = "solo";
  empty.materials.clear();
  const Glb g(glb::character(empty));
  EXPECT_EQ(g.keys(), (Keys{"scene", "scenes", "nodes", "asset"}));
  EXPECT_EQ(g.doc["nodes"].size(), 4u);
  EXPECT_EQ(g.doc["nodes"][0]["children"], Json::parse("[1]"));
  EXPECT_EQ(g.doc["scenes"][0]["extras"]["game"], "solo");
  EXPECT_FALSE(g.has_bin);

  model::Character rigid = character(0);
  rigid.primitives = {triangle("t")};
  const Glb r(glb::character(rigid));
  EXPECT_FALSE(r.doc.contains("skins"));
  // With no joints the mesh node comes straight after the root, at index 1, and has no skin key.
  // The primitive then has no joint or weight attributes either.
  EXPECT_EQ(r.doc["nodes"][1], Json::parse(R"({"name":"Ada Hoop mesh","mesh":0})"));
  EXPECT_EQ(r.doc["nodes"][0]["children"], Json::parse("[1]"));
  EXPECT_EQ(keys_of(r.doc["meshes"][0]["primitives"][0]["attributes"]), (Keys{"POSITION"}));
}

// --- Animation libraries -----------------------------------------------------------------------

model::Clip clip(std::string name, std::uint32_t frames, float fps,
                 std::vector<std::array<float, 4>> keys = {{0, 0, 0, 1}}) {
  model::Clip c;
  c.name = std::move(name);
  c.frames = frames;
  c.fps = fps;
  // The track drives joint 2, which is node 3 in the file. library therefore needs at least three
  // joints.
  c.rotations.push_back({2, std::move(keys)});
  return c;
}

model::Library library(std::vector<model::Clip> clips) {
  model::Library l;
  l.name = "base";
  l.skeleton = "vexo2";
  l.joints = {joint("Root", std::nullopt), joint("a", 0), joint("b", 1)};
  l.clips = std::move(clips);
  l.scale = 0.30480003f;
  l.half_turn = true;
  return l;
}

TEST(GlbLibrary, KeyTimesAreSharedByCountAndRate) {
  // Clips a and b agree in both frame count and rate and share one accessor of key times. c
  // differs only in rate and d only in count, so each needs its own.
  const Glb g(
      glb::library(library({clip("a", 31, 30), clip("b", 31, 30), clip("c", 31, 60), clip("d", 30, 30)})));
  const Json& anims = g.doc["animations"];
  EXPECT_EQ(anims[0]["samplers"][0]["input"], anims[1]["samplers"][0]["input"]);
  EXPECT_NE(anims[0]["samplers"][0]["input"], anims[2]["samplers"][0]["input"]);
  EXPECT_NE(anims[0]["samplers"][0]["input"], anims[3]["samplers"][0]["input"]);
  const std::size_t times = anims[0]["samplers"][0]["input"];
  EXPECT_EQ(g.accessor(times)["count"], 31);
  EXPECT_EQ(g.accessor(times)["min"], Json::parse("[0.0]"));
  // Frame f is at f / fps, so the last of 31 frames at 30 per second is at 30 / 30 = 1 second.
  EXPECT_EQ(g.accessor(times)["max"], Json::parse("[1.0]"));
  EXPECT_EQ(g.floats(times)[1], 1.0f / 30.0f);
  EXPECT_EQ(anims[0]["channels"][0], Json::parse(R"({"sampler":0,"target":{"node":3,"path":"rotation"}})"));
  EXPECT_EQ(anims[0]["samplers"][0]["interpolation"], "LINEAR");
  EXPECT_EQ(anims[0]["extras"], Json::parse(R"({"frames":31,"fps":30.0})"));
  EXPECT_EQ(g.keys(),
            (Keys{"scene", "scenes", "nodes", "animations", "asset", "buffers", "bufferViews", "accessors"}));
  EXPECT_EQ(g.doc["scenes"],
            Json::parse(R"([{"name":"base","nodes":[0],"extras":{"library":"base","skeleton":"vexo2"}}])"));
  EXPECT_FALSE(g.doc.contains("meshes"));
}

TEST(GlbLibrary, EveryTrackGetsOneKeyPerFrameHeldOrCut) {
  // A clip of no frames still gets one key, at time 0, while its extras keep the true count of 0.
  model::Clip zero = clip("zero", 0, 30);
  std::vector<std::array<float, 4>> five;
  for (int i = 0; i < 5; ++i) five.push_back({0, 0, static_cast<float>(i) / 10, 1});
  // Five rotation keys for eight frames: the last one is held for frames 5 to 7. The ten
  // translation keys are cut to the first eight.
  model::Clip held = clip("held", 8, 30, five);
  std::vector<std::array<float, 3>> path;
  for (int i = 0; i < 10; ++i) path.push_back({static_cast<float>(i), 0, 0});
  held.translations.push_back({0, path});
  held.rotations.push_back({1, {}});  // a track without keys is skipped
  const Glb g(glb::library(library({zero, held})));
  const Json& a0 = g.doc["animations"][0];
  EXPECT_EQ(g.accessor(a0["samplers"][0]["input"])["count"], 1);
  EXPECT_EQ(g.accessor(a0["samplers"][0]["input"])["max"], Json::parse("[0.0]"));
  EXPECT_EQ(a0["extras"]["frames"], 0);
  const Json& a1 = g.doc["animations"][1];
  ASSERT_EQ(a1["channels"].size(), 2u);
  // Rotation channels come before translation channels. The track without keys used up no sampler,
  // so the translation has sampler 1, and its joint 0 is node 1.
  EXPECT_EQ(a1["channels"][1], Json::parse(R"({"sampler":1,"target":{"node":1,"path":"translation"}})"));
  const auto rotations = g.floats(a1["samplers"][0]["output"]);
  ASSERT_EQ(rotations.size(), 32u);
  // Four floats per key, so 4 * f + 2 is the z of frame f, and 4 * 4 + 2 that of the last key
  // given.
  for (int f = 5; f < 8; ++f) EXPECT_EQ(rotations[4 * f + 2], rotations[4 * 4 + 2]) << f;
  const auto positions = g.floats(a1["samplers"][1]["output"]);
  ASSERT_EQ(positions.size(), 24u);
  // Three floats per key: 21 is the x of frame 7, the last one kept.
  EXPECT_EQ(positions[21], 7.0f);
  EXPECT_FALSE(g.view_of(a1["samplers"][1]["output"]).contains("target"));
}

TEST(GlbLibrary, KeysAreNormalisedAndKeptOnOneSideOfTheirPredecessor) {
  // q and -q are the same rotation, but a linear blend between them would pass through zero. A key
  // whose dot product with the one before is negative is therefore negated, as in "flip", where it
  // is -1.
  const Glb g(glb::library(library({clip("flip", 2, 30, {{0, 0, 0, 1}, {0, 0, 0, -1}}),
                                    clip("zero", 2, 30, {{0, 0, 0, 1}, {0, 0, 0, 0}}),
                                    clip("chain", 3, 30, {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, -2}})})));
  const auto keys = [&](int a) { return g.floats(g.doc["animations"][a]["samplers"][0]["output"]); };
  const auto flip = keys(0);
  EXPECT_EQ(flip, (std::vector<float>{0, 0, 0, 1, -0.0f, -0.0f, -0.0f, 1}));
  // -0.0f equals 0.0f, so the comparison above can't see the sign. A set sign bit shows that the
  // whole key was negated, not just its w.
  EXPECT_TRUE(std::signbit(flip[4]));
  EXPECT_EQ(keys(1), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1}));
  // Each dot product with the key before is 0: nothing is negated.
  EXPECT_EQ(keys(2), (std::vector<float>{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, -1}));
}

TEST(GlbLibrary, ALibraryWithoutClipsHasNoAnimationsAndNoBuffer) {
  const Glb g(glb::library(library({})));
  EXPECT_EQ(g.keys(), (Keys{"scene", "scenes", "nodes", "asset"}));
  EXPECT_FALSE(g.has_bin);
  // A clip with frames but no tracks still gets its animation entry, with an empty channels array,
  // and its key times are stored as accessor 0.
  model::Clip bare;
  bare.name = "bare";
  bare.frames = 3;
  const Glb b(glb::library(library({bare})));
  EXPECT_EQ(b.doc["animations"][0]["channels"], Json::array());
  EXPECT_EQ(b.accessor(0)["count"], 3);
}

}  // namespace
}  // namespace glb_test
