/*
 * Turns a character or an animation library into the bytes of one binary glTF file. A Builder
 * gathers the numeric lists and pictures in one buffer, along with the JSON text of the views and
 * accessors that point into it; adding data gives back an index, which the caller writes into its
 * own JSON. `finish` comes last and joins the caller's members, the collected lists and the
 * buffer. Nodes follow a fixed numbering that skins and animation channels depend on: the armature
 * is 0, joint j is j + 1, and the mesh node follows the joints. Unusable rotations, normals and
 * skin weights are replaced with neutral values, not reported.
 */
#include "kovo_export/files/glb.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "base/json_number.hpp"
#include "kovo_export/files/picture.hpp"

namespace kovo_export::glb {

namespace {

// The shortest length, and the smallest weight sum, that is still divided by; at or below it
// `normalise`, `unit_normal` and `clean_skin` fall back to a fixed value.
constexpr float kTiny = 0.000001f;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const std::uint8_t le[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  out.insert(out.end(), le, le + 4);
}

// The buffer stores numbers little-endian: on a little-endian machine that is how a list of them
// lies in memory, and it goes in as it stands; elsewhere `scratch` holds its bytes turned round.
template <class T>
std::span<const std::uint8_t> little_endian(std::span<const T> values, std::vector<std::uint8_t>& scratch) {
  static_assert(std::is_arithmetic_v<T>);
  // The span borrows either the caller's list or `scratch`, so it must be used before either
  // changes. `Builder::view` copies the bytes at once, which is why one scratch buffer can serve
  // every call.
  if constexpr (std::endian::native == std::endian::little) {
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
  } else {
    scratch.clear();
    scratch.reserve(values.size_bytes());
    for (const T& v : values) {
      const auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(v);
      scratch.insert(scratch.end(), bytes.rbegin(), bytes.rend());
    }
    return scratch;
  }
}

// Grows the list to the next multiple of 4 and leaves it alone when it is already there: 10 bytes
// become 12, 12 stay 12.
void pad(std::vector<std::uint8_t>& bytes, std::uint8_t with) {
  while (bytes.size() % 4 != 0) bytes.push_back(with);
}

// Views a list of N-tuples as one run of floats without copying, so the list must outlive the
// span. `front()` may not be called on an empty list, hence the null pointer with size 0.
template <std::size_t N>
std::span<const float> flat(const std::vector<std::array<float, N>>& list) {
  return {list.empty() ? nullptr : list.front().data(), list.size() * N};
}

template <std::size_t N>
void numbers(json::Stream& out, const std::array<float, N>& values) {
  out.begin_array();
  for (const float f : values) out.number(f);
  out.end_array();
}

// The game word of an id: its text before the first ":", or the whole id.
std::string_view game_of(std::string_view id) { return id.substr(0, id.find(':')); }

void material_object(json::Stream& out, const model::Material& m) {
  out.begin_object().key("name").string(m.name);
  out.key("pbrMetallicRoughness").begin_object().key("baseColorFactor");
  numbers(out, m.color);
  // glTF takes a missing metallicFactor as 1, so the 0 has to be written out for the surface not
  // to be metal.
  out.key("metallicFactor").number(0.0).key("roughnessFactor").number(1.0);
  // `character` writes one texture per image, with the same number, so this index is also the
  // image's position in the character's list.
  if (m.texture) out.key("baseColorTexture").begin_object().key("index").integer(*m.texture).end_object();
  out.end_object().key("doubleSided").boolean(true);
  if (m.mask) out.key("alphaMode").string("MASK").key("alphaCutoff").number(0.5);
  out.end_object();
}

// Adds the primitive's lists to the builder and writes the JSON that refers to them. Every
// attribute of a glTF primitive must have as many entries as POSITION, so an optional list of any
// other length is left out whole.
void primitive_object(json::Stream& out, Builder& b, const model::Primitive& p, bool skinned) {
  const std::size_t n = p.positions.size();
  out.begin_object().key("attributes").begin_object();
  out.key("POSITION").integer(b.floats(flat(p.positions), 3, "VEC3", true, true));
  if (p.normals.size() == n) {
    std::vector<std::array<float, 3>> normals;
    normals.reserve(n);
    for (const auto& v : p.normals) normals.push_back(unit_normal(v));
    out.key("NORMAL").integer(b.floats(flat(normals), 3, "VEC3", false, true));
  }
  if (p.uvs.size() == n) out.key("TEXCOORD_0").integer(b.floats(flat(p.uvs), 2, "VEC2", false, true));
  if (p.colors.size() == n) {
    std::vector<std::array<float, 4>> colours;
    colours.reserve(n);
    for (const auto& c : p.colors) colours.push_back(clamped_colour(c));
    out.key("COLOR_0").integer(b.floats(flat(colours), 4, "VEC4", false, true));
  }
  if (skinned) {
    // In a skinned mesh each primitive gets joints and weights, even one whose own lists are
    // missing or of the wrong length: its vertices then hang on joint 0 with full weight. The
    // joint numbers are positions in the skin's joint list, not node numbers.
    std::vector<std::array<std::uint16_t, 4>> joints(n, {0, 0, 0, 0});
    std::vector<std::array<float, 4>> weights(n, {1, 0, 0, 0});
    if (p.joints.size() == n && p.weights.size() == n) {
      for (std::size_t v = 0; v < n; ++v) {
        joints[v] = p.joints[v];
        weights[v] = p.weights[v];
        clean_skin(joints[v], weights[v]);
      }
    }
    out.key("JOINTS_0").integer(b.joints(joints));
    out.key("WEIGHTS_0").integer(b.floats(flat(weights), 4, "VEC4", false, true));
  }
  out.end_object();
  out.key("indices").integer(b.indices(p.indices));
  out.key("material").integer(p.material);
  out.key("extras").begin_object().key("name").string(p.name).end_object();
  out.end_object();
}

// A list's items joined by commas.
void joined(std::vector<std::uint8_t>& file, std::span<const std::string> items) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) file.push_back(',');
    file.insert(file.end(), items[k].begin(), items[k].end());
  }
}

void text(std::vector<std::uint8_t>& file, std::string_view t) {
  file.insert(file.end(), t.begin(), t.end());
}

}  // namespace

// Appends the bytes to the buffer as a new view and gives the view's index. Padding comes before
// the offset is taken, so every view starts at a multiple of 4: with 10 bytes in the buffer, the
// next view has byteOffset 12. byteLength counts the data alone, without padding.
std::size_t Builder::view(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> target) {
  pad(bin_, 0);
  json::Stream v;
  v.begin_object().key("buffer").integer(0).key("byteOffset").integer(bin_.size());
  v.key("byteLength").integer(bytes.size());
  if (target) v.key("target").integer(*target);
  v.end_object();
  bin_.insert(bin_.end(), bytes.begin(), bytes.end());
  views_.push_back(std::move(v).take());
  return views_.size() - 1;
}

// Stores the floats as a view and describes them with an accessor, whose index it gives.
// `components` must agree with `type` (3 for VEC3, 16 for MAT4), since the element count is the
// number of floats divided by it. `vertex` marks the view as vertex data; animation keys and
// matrices go without a target.
std::size_t Builder::floats(std::span<const float> values, std::size_t components, std::string_view type,
                            bool bounds, bool vertex) {
  const std::size_t view_index = view(little_endian(values, scratch_),
                                      vertex ? std::optional<std::uint32_t>(kVertexTarget) : std::nullopt);
  const std::size_t count = values.size() / components;
  json::Stream a;
  a.begin_object().key("bufferView").integer(view_index).key("componentType").integer(kFloat);
  a.key("count").integer(count).key("type").string(type);
  // Least and greatest value per component, which glTF demands for positions and for key times.
  // With two components, the values 1, 5, 3, 2 give min [1, 2] and max [3, 5].
  if (bounds && count > 0) {
    std::vector<float> lo(components, std::numeric_limits<float>::infinity());
    std::vector<float> hi(components, -std::numeric_limits<float>::infinity());
    for (std::size_t e = 0; e < count; ++e) {
      for (std::size_t c = 0; c < components; ++c) {
        const float x = values[e * components + c];
        // A NaN would pass both negated tests below and replace the bound, so it is skipped.
        if (std::isnan(x)) continue;
        if (!(lo[c] < x)) lo[c] = x;
        if (!(hi[c] > x)) hi[c] = x;
      }
    }
    a.key("min").begin_array();
    for (const float x : lo) a.number(x);
    a.end_array().key("max").begin_array();
    for (const float x : hi) a.number(x);
    a.end_array();
  }
  a.end_object();
  accessors_.push_back(std::move(a).take());
  return accessors_.size() - 1;
}

// Stores four 16-bit joint numbers per vertex. The list goes in as it lies in memory only when the
// machine is little-endian and a quadruple is exactly 8 bytes; otherwise each number is written
// low byte first.
std::size_t Builder::joints(std::span<const std::array<std::uint16_t, 4>> quadruples) {
  std::span<const std::uint8_t> bytes;
  if constexpr (std::endian::native == std::endian::little && sizeof(quadruples[0]) == 8) {
    bytes = {reinterpret_cast<const std::uint8_t*>(quadruples.data()), quadruples.size_bytes()};
  } else {
    scratch_.clear();
    for (const auto& q : quadruples) {
      for (const std::uint16_t j : q) {
        scratch_.push_back(static_cast<std::uint8_t>(j));
        scratch_.push_back(static_cast<std::uint8_t>(j >> 8));
      }
    }
    bytes = scratch_;
  }
  json::Stream a;
  a.begin_object().key("bufferView").integer(view(bytes, kVertexTarget));
  a.key("componentType").integer(kUnsignedShort).key("count").integer(quadruples.size());
  a.key("type").string("VEC4").end_object();
  accessors_.push_back(std::move(a).take());
  return accessors_.size() - 1;
}

std::size_t Builder::indices(std::span<const std::uint32_t> list) {
  json::Stream a;
  a.begin_object().key("bufferView").integer(view(little_endian(list, scratch_), kIndexTarget));
  a.key("componentType").integer(kUnsignedInt).key("count").integer(list.size());
  a.key("type").string("SCALAR").end_object();
  accessors_.push_back(std::move(a).take());
  return accessors_.size() - 1;
}

// Puts the picture into the buffer as a PNG and writes the image object that names its view. The
// view has no target, as it holds neither vertices nor indices.
void Builder::image(json::Stream& out, const model::Image& image) {
  const auto png = picture::encode(image.width, image.height, image.rgba);
  out.begin_object().key("name").string(image.name);
  out.key("bufferView").integer(view(png, std::nullopt));
  out.key("mimeType").string("image/png").end_object();
}

// Writes the whole node list: the armature, the joints in their given order, then the mesh node if
// there is one. With 3 joints the armature is node 0, the joints are 1 to 3 and the mesh is 4. The
// scale and the half turn sit on the armature alone, and the nodes below inherit them.
void Builder::armature(json::Stream& out, std::string_view name, std::span<const model::Joint> joints,
                       bool half_turn, float scale, std::optional<MeshNode> mesh) {
  out.begin_array();
  out.begin_object().key("name").string(name).key("scale");
  numbers(out, std::array<float, 3>{scale, scale, scale});
  if (half_turn)
    out.key("rotation").begin_array().number(0.0).number(1.0).number(0.0).number(0.0).end_array();
  out.key("children").begin_array();
  for (std::size_t j = 0; j < joints.size(); ++j) {
    // A joint without a parent hangs directly from the armature.
    if (!joints[j].parent) out.integer(j + 1);
  }
  if (mesh) out.integer(joints.size() + 1);
  out.end_array().end_object();
  for (std::size_t i = 0; i < joints.size(); ++i) {
    const model::Joint& joint = joints[i];
    out.begin_object().key("name").string(joint.name).key("translation");
    numbers(out, joint.translation);
    out.key("rotation");
    numbers(out, normalise(joint.rotation));
    out.key("scale");
    numbers(out, joint.scale);
    bool any = false;
    for (std::size_t k = 0; k < joints.size(); ++k) {
      // `parent` is optional, and an empty one never equals a number, so root joints are not
      // listed here a second time.
      if (joints[k].parent != i) continue;
      // The array is opened at the first child found, because glTF does not allow an empty
      // `children` list; a leaf joint gets no such key.
      if (!any) out.key("children").begin_array();
      any = true;
      out.integer(k + 1);
    }
    if (any) out.end_array();
    out.end_object();
  }
  if (mesh) {
    // A file holds at most one mesh and one skin, so both are number 0.
    out.begin_object().key("name").string(mesh->name).key("mesh").integer(0);
    if (mesh->skinned) out.key("skin").integer(0);
    out.end_object();
  }
  out.end_array();
}

// Assembles the file and uses up the builder. `members` is the inside of the top-level JSON
// object, without its braces; the braces, `asset` and the lists the builder collected are added
// here, so the caller must not write those keys itself.
std::vector<std::uint8_t> Builder::finish(std::string_view members) && {
  pad(bin_, 0);
  std::size_t json_bytes = members.size() + 256;
  for (const auto& v : views_) json_bytes += v.size() + 1;
  for (const auto& a : accessors_) json_bytes += a.size() + 1;
  std::vector<std::uint8_t> file;
  // The file header (12 bytes) and the JSON chunk's own header (8) make the 20; then come the
  // JSON, up to 3 bytes of padding, the binary chunk's header (8) and the buffer. The 256 above
  // leaves room for the fixed text, and a low estimate would only cost a reallocation.
  file.reserve(20 + json_bytes + 3 + 8 + bin_.size());
  put_u32(file, 0x46546C67);
  put_u32(file, 2);
  put_u32(file, 0);  // the file's length and the JSON chunk's, once they are known
  put_u32(file, 0);
  put_u32(file, 0x4E4F534A);
  file.push_back('{');
  text(file, members);
  if (!members.empty()) file.push_back(',');
  text(file, R"("asset":{"version":"2.0","generator":"kovo-export"})");
  // glTF has no empty buffer and no empty top-level list: they are left out.
  if (!bin_.empty()) {
    std::string buffers = R"(,"buffers":[{"byteLength":)";
    kovo_base::json_number::append_unsigned(buffers, bin_.size());
    buffers += "}]";
    text(file, buffers);
  }
  if (!views_.empty()) {
    text(file, R"(,"bufferViews":[)");
    joined(file, views_);
    file.push_back(']');
  }
  if (!accessors_.empty()) {
    text(file, R"(,"accessors":[)");
    joined(file, accessors_);
    file.push_back(']');
  }
  file.push_back('}');
  // Chunks must end on a multiple of 4. JSON is padded with spaces, which a parser ignores, where
  // the buffer takes zeros.
  pad(file, 0x20);
  // Taken after the padding and before the binary chunk, so it is the JSON chunk's length alone: a
  // file of 120 bytes at this point has a chunk of 100.
  const std::size_t chunk = file.size() - 20;
  if (!bin_.empty()) {
    put_u32(file, static_cast<std::uint32_t>(bin_.size()));
    put_u32(file, 0x004E4942);
    file.insert(file.end(), bin_.begin(), bin_.end());
  }
  // Overwrites a zero placeholder in place, low byte first: the whole length at byte 8, the JSON
  // chunk's at byte 12.
  const auto patch = [&](std::size_t at, std::size_t v) {
    for (std::size_t k = 0; k < 4; ++k) file[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  patch(8, file.size());
  patch(12, chunk);
  return file;
}

// Gives a quaternion of length 1, or the identity when the length is tiny or not finite. The
// latter covers NaN and infinite components, and also ones so large that their squares overflow a
// float, such as 1e20.
std::array<float, 4> normalise(const std::array<float, 4>& q) {
  const auto [x, y, z, w] = q;
  const float length = std::sqrt(((x * x + y * y) + z * z) + w * w);
  if (std::isfinite(length) && length > kTiny) return {x / length, y / length, z / length, w / length};
  return {0, 0, 0, 1};
}

// The same rule for normals, with straight up the Y axis as the fallback, so that NORMAL holds
// unit vectors whatever the model had.
std::array<float, 3> unit_normal(const std::array<float, 3>& n) {
  const auto [x, y, z] = n;
  const float length = std::sqrt((x * x + y * y) + z * z);
  if (std::isfinite(length) && length > kTiny) return {x / length, y / length, z / length};
  return {0, 1, 0};
}

// Limits each channel to 0..1: (1.2, -0.1, 0.5, 1) becomes (1, 0, 0.5, 1).
std::array<float, 4> clamped_colour(const std::array<float, 4>& c) {
  std::array<float, 4> out = c;
  for (float& v : out) {
    if (v < 0) v = 0;
    if (v > 1) v = 1;
  }
  return out;
}

// Makes one vertex's weights add up to 1, within rounding. Weights (0.5, -0.2, 0.3, 0) on joints
// (7, 9, 4, 2) lose the negative one, sum to 0.8 and become (0.625, 0, 0.375, 0) on joints (7, 0,
// 4, 0).
void clean_skin(std::array<std::uint16_t, 4>& joints, std::array<float, 4>& weights) {
  for (float& w : weights) {
    if (!(std::isfinite(w) && w > 0)) w = 0;
  }
  const float sum = ((weights[0] + weights[1]) + weights[2]) + weights[3];
  // Nothing usable is left to scale up, so the vertex follows its first joint entirely.
  if (sum <= kTiny) {
    weights = {1, 0, 0, 0};
    joints = {joints[0], 0, 0, 0};
    return;
  }
  for (std::size_t k = 0; k < 4; ++k) {
    weights[k] /= sum;
    // A slot without weight must not name a joint, so its number goes back to 0.
    if (weights[k] == 0) joints[k] = 0;
  }
}

// Builds a character's file: pictures, materials, mesh and skin under one armature. The parts that
// add data to the builder are written to streams of their own first, and the document then takes
// in their text.
std::vector<std::uint8_t> character(const model::Character& c) {
  Builder b;
  const bool skinned = !c.joints.empty();

  // The builder's views and accessors are numbered in the order they are made: images first,
  // then the primitives' lists, then the inverse bind matrices. The document lists them later.
  json::Stream images, textures, materials;
  images.begin_array();
  textures.begin_array();
  for (std::size_t i = 0; i < c.images.size(); ++i) {
    b.image(images, c.images[i]);
    textures.begin_object().key("sampler").integer(0).key("source").integer(i).end_object();
  }
  images.end_array();
  textures.end_array();
  materials.begin_array();
  for (const auto& m : c.materials) material_object(materials, m);
  materials.end_array();

  json::Stream primitives;
  primitives.begin_array();
  bool mesh = false;
  for (const auto& p : c.primitives) {
    // glTF has no empty accessors, so a primitive without vertices or indices is dropped. If none
    // remains, the file has no mesh, mesh node or skin, but still has its armature and joints.
    if (p.positions.empty() || p.indices.empty()) continue;
    primitive_object(primitives, b, p, skinned);
    mesh = true;
  }
  primitives.end_array();
  std::optional<std::size_t> inverse_binds;
  // One matrix per joint, in the order of `c.joints`. The skin below lists its joints in that same
  // order, and the two must stay in step.
  if (mesh && skinned) {
    std::vector<float> matrices;
    matrices.reserve(c.joints.size() * 16);
    for (const auto& j : c.joints)
      matrices.insert(matrices.end(), j.inverse_bind.begin(), j.inverse_bind.end());
    inverse_binds = b.floats(matrices, 16, "MAT4", false, false);
  }

  // No object is opened here: the keys are written bare, since `finish` puts the braces around
  // them.
  json::Stream doc;
  doc.key("scene").integer(0);
  doc.key("scenes").begin_array().begin_object().key("name").string(c.name);
  doc.key("nodes").begin_array().integer(0).end_array();
  // The record's own extras after the id, the game and the skeleton; one of those three names
  // among them replaces its value in place.
  doc.key("extras").begin_object();
  const auto fixed = [&](std::string_view name, std::string_view text) {
    doc.key(name);
    const auto own = c.extras.is_object() ? c.extras.find(name) : c.extras.end();
    if (own != c.extras.end()) {
      doc.value(*own);
    } else {
      doc.string(text);
    }
  };
  fixed("id", c.id);
  fixed("game", game_of(c.id));
  fixed("skeleton", c.skeleton);
  for (const auto& [key, value] : c.extras.items()) {
    // These three were written above, with the record's own value where it had one; writing them
    // again would repeat a key.
    if (key == "id" || key == "game" || key == "skeleton") continue;
    doc.key(key).value(value);
  }
  doc.end_object().end_object().end_array();
  doc.key("nodes");
  const std::string mesh_name = c.name + " mesh";
  Builder::armature(doc, c.name, c.joints, c.half_turn, c.scale,
                    mesh ? std::optional<Builder::MeshNode>({mesh_name, skinned}) : std::nullopt);
  if (mesh) {
    doc.key("meshes").begin_array().begin_object().key("name").string(c.name);
    doc.key("primitives").raw(primitives.text()).end_object().end_array();
  }
  if (inverse_binds) {
    doc.key("skins").begin_array().begin_object().key("name").string(c.skeleton);
    doc.key("inverseBindMatrices").integer(*inverse_binds).key("joints").begin_array();
    // Joint j is node j + 1, because the armature holds node 0. The joint numbers stored per
    // vertex index this list, so it has to keep the order of `c.joints`.
    for (std::size_t j = 0; j < c.joints.size(); ++j) doc.integer(j + 1);
    doc.end_array().key("skeleton").integer(0).end_object().end_array();
  }
  if (!c.materials.empty()) doc.key("materials").raw(materials.text());
  if (!c.images.empty()) {
    doc.key("images").raw(images.text()).key("textures").raw(textures.text());
    // The single sampler that every texture above refers to as 0: linear filtering with mipmaps,
    // repeating in both directions.
    doc.key("samplers").begin_array().begin_object().key("magFilter").integer(9729);
    doc.key("minFilter").integer(9987).key("wrapS").integer(10497).key("wrapT").integer(10497);
    doc.end_object().end_array();
  }
  return std::move(b).finish(doc.text());
}

// Writes one clip as a glTF animation. Each track with keys becomes a sampler and a channel,
// sampled at every frame of the clip. `times` holds accessor numbers of `b`, so the two must be
// used together for the whole file.
void animation(json::Stream& out, Builder& b, TimeAccessors& times, const model::Clip& clip) {
  // A clip of 0 frames still gets one key, at time 0, as an accessor may not be empty; the extras
  // below keep the clip's own count.
  const std::uint32_t n = clip.frames > 0 ? clip.frames : 1;
  // Clips with the same length and rate share one list of times. The rate is compared by its bits,
  // so only an identical float matches.
  const auto key = std::make_pair(n, std::bit_cast<std::uint32_t>(clip.fps));
  auto time = times.find(key);
  if (time == times.end()) {
    std::vector<float> t(n);
    // Four frames at 30 per second give 0, 0.0333, 0.0667 and 0.1 seconds.
    for (std::uint32_t i = 0; i < n; ++i) t[i] = static_cast<float>(i) / clip.fps;
    time = times.emplace(key, b.floats(t, 1, "SCALAR", true, false)).first;
  }

  json::Stream samplers, channels;
  samplers.begin_array();
  channels.begin_array();
  std::size_t sampler = 0;
  // Adds a channel and its sampler as a pair with the same number, so the counter moves once per
  // call. The target is the joint's node, numbered as `armature` does it.
  const auto add = [&](std::size_t output, std::size_t joint, std::string_view path) {
    channels.begin_object().key("sampler").integer(sampler++);
    channels.key("target").begin_object().key("node").integer(joint + 1).key("path").string(path);
    channels.end_object().end_object();
    samplers.begin_object().key("input").integer(time->second).key("output").integer(output);
    samplers.key("interpolation").string("LINEAR").end_object();
  };
  std::vector<float> keys;
  for (const auto& track : clip.rotations) {
    // Without a channel the joint keeps the rotation of its node.
    if (track.keys.empty()) continue;
    const std::size_t m = track.keys.size();
    keys.clear();
    keys.reserve(4 * std::size_t{n});
    std::array<float, 4> previous = normalise(track.keys[0]);
    keys.insert(keys.end(), previous.begin(), previous.end());
    for (std::uint32_t i = 1; i < n; ++i) {
      // A track shorter than the clip holds its last key to the end, and a longer one is cut at n
      // keys. A track with a single key in a 4-frame clip is written as four equal keys.
      std::array<float, 4> q = normalise(track.keys[std::min<std::size_t>(i, m - 1)]);
      const float dot = ((previous[0] * q[0] + previous[1] * q[1]) + previous[2] * q[2]) + previous[3] * q[3];
      // q and -q are the same rotation, but blending between keys of opposite sign can take the
      // long way round. After (0, 0, 0, 1), the key (0, 0, 0.1, -0.995) has a dot product of
      // -0.995 and is stored as (0, 0, -0.1, 0.995).
      if (dot < 0) {
        for (float& v : q) v = -v;
      }
      keys.insert(keys.end(), q.begin(), q.end());
      // The key as stored, sign change included, so that each key is matched to the one really
      // before it in the file.
      previous = q;
    }
    add(b.floats(keys, 4, "VEC4", false, false), track.joint, "rotation");
  }
  for (const auto& track : clip.translations) {
    if (track.keys.empty()) continue;
    const std::size_t m = track.keys.size();
    keys.clear();
    keys.reserve(3 * std::size_t{n});
    for (std::uint32_t i = 0; i < n; ++i) {
      // Short and long tracks are treated as for rotations; positions need no sign matching.
      const auto& p = track.keys[std::min<std::size_t>(i, m - 1)];
      keys.insert(keys.end(), p.begin(), p.end());
    }
    add(b.floats(keys, 3, "VEC3", false, false), track.joint, "translation");
  }
  samplers.end_array();
  channels.end_array();

  out.begin_object().key("name").string(clip.name);
  out.key("samplers").raw(samplers.text()).key("channels").raw(channels.text());
  out.key("extras").begin_object().key("frames").integer(clip.frames).key("fps").number(clip.fps);
  out.end_object().end_object();
}

// Builds a file of clips on a bare skeleton, without mesh or skin. The clips come first because
// they fill the builder, and they share one table of times. The animations keep the order of
// `lib.clips`.
std::vector<std::uint8_t> library(const model::Library& lib) {
  Builder b;
  TimeAccessors times;
  json::Stream animations;
  animations.begin_array();
  for (const auto& clip : lib.clips) animation(animations, b, times, clip);
  animations.end_array();
  json::Stream doc;
  doc.key("scene").integer(0);
  doc.key("scenes").begin_array().begin_object().key("name").string(lib.name);
  doc.key("nodes").begin_array().integer(0).end_array();
  doc.key("extras").begin_object().key("library").string(lib.name).key("skeleton").string(lib.skeleton);
  doc.end_object().end_object().end_array();
  doc.key("nodes");
  Builder::armature(doc, lib.name, lib.joints, lib.half_turn, lib.scale);
  // An empty top-level list is not allowed in glTF, so a library without clips has no `animations`
  // key and holds just its skeleton.
  if (!lib.clips.empty()) doc.key("animations").raw(animations.text());
  return std::move(b).finish(doc.text());
}

}  // namespace kovo_export::glb
