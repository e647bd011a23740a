/*
 * Turns a character or an animation library into the bytes of one binary glTF file. character()
 * and library() each drive one Builder, whose methods append raw bytes to a single buffer, record
 * a view and usually an accessor for them, and return the index that the JSON refers to. Those
 * indices mean something only within the Builder that gave them. armature() puts the root at node
 * 0 and joint i at node i + 1, a numbering the skin and the animation channels rely on. finish()
 * comes last, wraps the JSON and any buffer into chunks, and uses the Builder up.
 */
#include "kovo_export/glb.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "kovo_export/picture.hpp"

namespace kovo_export::glb {

namespace {

using json::Value;

// Lengths and weight sums up to this count as zero, so that nothing is divided by them.
constexpr float kTiny = 0.000001f;

// Shifts give the low byte first on every machine: 0x46546C67 goes out as 67 6C 54 46.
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
  // The result only views the values or the scratch list, so it must be used before either
  // changes. view() copies the bytes at once, which lets the Builder reuse one scratch list.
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

// Adds at most three bytes. The size is counted from the start of the vector, so whatever is
// already in it must itself end on a multiple of 4 for a later part to be aligned.
void pad(std::vector<std::uint8_t>& bytes, std::uint8_t with) {
  while (bytes.size() % 4 != 0) bytes.push_back(with);
}

template <std::size_t N>
std::span<const float> flat(const std::vector<std::array<float, N>>& list) {
  // Reads the arrays as one run of floats, N to an element; front() may not be called on an empty
  // list.
  return {list.empty() ? nullptr : list.front().data(), list.size() * N};
}

template <std::size_t N>
Value numbers(const std::array<float, N>& values) {
  Value out = Value::array();
  for (const float f : values) out.push_back(json::number(f));
  return out;
}

// The game word of an id: its text before the first ":", or the whole id.
std::string game_of(const std::string& id) { return id.substr(0, id.find(':')); }

// The metallic factor is written out because glTF takes 1 when it is missing. The texture index
// can be the image's index, since character() makes one texture for each image in the same order.
// Without a mask no alpha mode is written, which glTF reads as opaque.
Value material_object(const model::Material& m) {
  Value pbr = Value::object();
  pbr["baseColorFactor"] = numbers(m.color);
  pbr["metallicFactor"] = 0.0;
  pbr["roughnessFactor"] = 1.0;
  if (m.texture) pbr["baseColorTexture"] = Value{{"index", *m.texture}};
  Value out = Value::object();
  out["name"] = m.name;
  out["pbrMetallicRoughness"] = std::move(pbr);
  out["doubleSided"] = true;
  if (m.mask) {
    out["alphaMode"] = "MASK";
    out["alphaCutoff"] = 0.5;
  }
  return out;
}

// glTF wants the same count in each attribute of a primitive, so normals, texture coordinates and
// colours go in only when they have one entry per position. A list of another length is left out
// as a whole.
Value primitive_object(Builder& b, const model::Primitive& p, bool skinned) {
  const std::size_t n = p.positions.size();
  Value attributes = Value::object();
  attributes["POSITION"] = b.floats(flat(p.positions), 3, "VEC3", true, true);
  if (p.normals.size() == n) {
    std::vector<std::array<float, 3>> normals;
    normals.reserve(n);
    for (const auto& v : p.normals) normals.push_back(unit_normal(v));
    attributes["NORMAL"] = b.floats(flat(normals), 3, "VEC3", false, true);
  }
  if (p.uvs.size() == n) attributes["TEXCOORD_0"] = b.floats(flat(p.uvs), 2, "VEC2", false, true);
  if (p.colors.size() == n) {
    std::vector<std::array<float, 4>> colours;
    colours.reserve(n);
    for (const auto& c : p.colors) colours.push_back(clamped_colour(c));
    attributes["COLOR_0"] = b.floats(flat(colours), 4, "VEC4", false, true);
  }
  if (skinned) {
    // A skinned mesh needs joints and weights on each primitive. Where the primitive has no full
    // set, its vertices follow joint 0 with weight 1.
    std::vector<std::array<std::uint16_t, 4>> joints(n, {0, 0, 0, 0});
    std::vector<std::array<float, 4>> weights(n, {1, 0, 0, 0});
    if (p.joints.size() == n && p.weights.size() == n) {
      for (std::size_t v = 0; v < n; ++v) {
        joints[v] = p.joints[v];
        weights[v] = p.weights[v];
        clean_skin(joints[v], weights[v]);
      }
    }
    attributes["JOINTS_0"] = b.joints(joints);
    attributes["WEIGHTS_0"] = b.floats(flat(weights), 4, "VEC4", false, true);
  }
  Value out = Value::object();
  out["attributes"] = std::move(attributes);
  out["indices"] = b.indices(p.indices);
  out["material"] = p.material;
  out["extras"] = Value{{"name", p.name}};
  return out;
}

}  // namespace

std::size_t Builder::view(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> target) {
  // Padding goes in before the offset is taken, so each view starts on a multiple of 4, as floats
  // and 32-bit indices need. With 10 bytes in the buffer, the next view starts at 12; the length
  // of the earlier view does not count the two filler bytes.
  pad(bin_, 0);
  Value v = Value::object();
  v["buffer"] = 0;
  v["byteOffset"] = bin_.size();
  v["byteLength"] = bytes.size();
  if (target) v["target"] = *target;
  bin_.insert(bin_.end(), bytes.begin(), bytes.end());
  views_.push_back(std::move(v));
  return views_.size() - 1;
}

std::size_t Builder::floats(std::span<const float> values, std::size_t components, std::string_view type,
                            bool bounds, bool vertex) {
  const std::size_t view_index = view(little_endian(values, scratch_),
                                      vertex ? std::optional<std::uint32_t>(kVertexTarget) : std::nullopt);
  // Counts elements, not floats: 6 values of 3 components make 2.
  const std::size_t count = values.size() / components;
  Value a = Value::object();
  a["bufferView"] = view_index;
  a["componentType"] = kFloat;
  a["count"] = count;
  a["type"] = std::string(type);
  // glTF requires min and max for positions and for animation times; other callers pass false.
  if (bounds && count > 0) {
    std::vector<float> lo(components, std::numeric_limits<float>::infinity());
    std::vector<float> hi(components, -std::numeric_limits<float>::infinity());
    for (std::size_t e = 0; e < count; ++e) {
      for (std::size_t c = 0; c < components; ++c) {
        const float x = values[e * components + c];
        if (std::isnan(x)) continue;
        // The infinities give way to the first number met. For x values 2 and -1, lo goes to 2 and
        // then -1, while hi stays at 2. The NaN test above is needed because a NaN makes both
        // negated comparisons true and would replace the bound.
        if (!(lo[c] < x)) lo[c] = x;
        if (!(hi[c] > x)) hi[c] = x;
      }
    }
    Value min = Value::array(), max = Value::array();
    for (std::size_t c = 0; c < components; ++c) {
      min.push_back(json::number(lo[c]));
      max.push_back(json::number(hi[c]));
    }
    a["min"] = std::move(min);
    a["max"] = std::move(max);
  }
  accessors_.push_back(std::move(a));
  return accessors_.size() - 1;
}

std::size_t Builder::joints(std::span<const std::array<std::uint16_t, 4>> quadruples) {
  std::span<const std::uint8_t> bytes;
  // The quadruples may be copied as they lie only if the array has no filler after its four 16-bit
  // numbers, hence the size test.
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
  Value a = Value::object();
  a["bufferView"] = view(bytes, kVertexTarget);
  a["componentType"] = kUnsignedShort;
  a["count"] = quadruples.size();
  a["type"] = "VEC4";
  accessors_.push_back(std::move(a));
  return accessors_.size() - 1;
}

std::size_t Builder::indices(std::span<const std::uint32_t> list) {
  Value a = Value::object();
  // Indices get their own target, because glTF keeps index data and vertex data in separate views.
  a["bufferView"] = view(little_endian(list, scratch_), kIndexTarget);
  a["componentType"] = kUnsignedInt;
  a["count"] = list.size();
  a["type"] = "SCALAR";
  accessors_.push_back(std::move(a));
  return accessors_.size() - 1;
}

// The PNG goes into the same buffer as the geometry. It is neither vertex nor index data, so its
// view has no target. Pixels that do not match the size make encode() throw.
Value Builder::image(const model::Image& image) {
  const auto png = picture::encode(image.width, image.height, image.rgba);
  Value out = Value::object();
  out["name"] = image.name;
  out["bufferView"] = view(png, std::nullopt);
  out["mimeType"] = "image/png";
  return out;
}

// Joint i becomes node i + 1, after the root that carries the name, the scale and the optional
// half turn. The order of the joints must therefore be the one that the skin and the tracks use.
Value Builder::armature(std::string_view name, std::span<const model::Joint> joints, bool half_turn,
                        float scale) {
  Value nodes = Value::array();
  Value root = Value::object();
  root["name"] = std::string(name);
  root["scale"] = numbers(std::array<float, 3>{scale, scale, scale});
  // A quaternion in x, y, z, w order: 180 degrees about the Y axis.
  if (half_turn) root["rotation"] = Value{0.0, 1.0, 0.0, 0.0};
  Value roots = Value::array();
  for (std::size_t j = 0; j < joints.size(); ++j) {
    if (!joints[j].parent) roots.push_back(j + 1);
  }
  root["children"] = std::move(roots);
  nodes.push_back(std::move(root));
  for (std::size_t i = 0; i < joints.size(); ++i) {
    const model::Joint& joint = joints[i];
    Value node = Value::object();
    node["name"] = joint.name;
    node["translation"] = numbers(joint.translation);
    node["rotation"] = numbers(normalise(joint.rotation));
    node["scale"] = numbers(joint.scale);
    Value children = Value::array();
    for (std::size_t k = 0; k < joints.size(); ++k) {
      if (joints[k].parent == i) children.push_back(k + 1);
    }
    // glTF does not allow an empty child list, so a leaf joint has none.
    if (!children.empty()) node["children"] = std::move(children);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// Callable only on an expiring Builder, because the views and accessors are moved out into the
// document.
std::vector<std::uint8_t> Builder::finish(Value document) && {
  // Must come before the buffer's byteLength is written below, so that the JSON and the chunk
  // header state the same padded size.
  pad(bin_, 0);
  document["asset"] = Value{{"version", "2.0"}, {"generator", "kovo-export"}};
  // glTF has no empty buffer and no empty top-level list: they are left out.
  if (!bin_.empty()) document["buffers"] = Value::array({Value{{"byteLength", bin_.size()}}});
  if (!views_.empty()) document["bufferViews"] = Value(std::move(views_));
  if (!accessors_.empty()) document["accessors"] = Value(std::move(accessors_));

  const std::string text = json::compact(document);
  const std::size_t chunk = (text.size() + 3) / 4 * 4;  // padded with spaces
  // 12 bytes of file header, then 8 of header before each chunk. A text of 41 bytes is padded to
  // 44; with a buffer of 100 bytes the file has 12 + 8 + 44 + 8 + 100 = 172.
  const std::size_t length = 12 + 8 + chunk + (bin_.empty() ? 0 : 8 + bin_.size());
  std::vector<std::uint8_t> file;
  file.reserve(length);
  put_u32(file, 0x46546C67);
  put_u32(file, 2);
  put_u32(file, static_cast<std::uint32_t>(length));
  put_u32(file, static_cast<std::uint32_t>(chunk));
  put_u32(file, 0x4E4F534A);
  file.insert(file.end(), text.begin(), text.end());
  // Works on the whole file because the 20 bytes before the text are a multiple of 4: 61 bytes
  // become 64, which is 20 + 44.
  pad(file, 0x20);
  if (!bin_.empty()) {
    put_u32(file, static_cast<std::uint32_t>(bin_.size()));
    put_u32(file, 0x004E4942);
    file.insert(file.end(), bin_.begin(), bin_.end());
  }
  return file;
}

// A quaternion that is too short, or whose length is infinite or NaN, becomes the identity
// rotation, since glTF accepts only unit quaternions.
std::array<float, 4> normalise(const std::array<float, 4>& q) {
  const auto [x, y, z, w] = q;
  const float length = std::sqrt(((x * x + y * y) + z * z) + w * w);
  if (std::isfinite(length) && length > kTiny) return {x / length, y / length, z / length, w / length};
  return {0, 0, 0, 1};
}

// The same rule for normals, with straight up along Y standing in where no direction can be found.
std::array<float, 3> unit_normal(const std::array<float, 3>& n) {
  const auto [x, y, z] = n;
  const float length = std::sqrt((x * x + y * y) + z * z);
  if (std::isfinite(length) && length > kTiny) return {x / length, y / length, z / length};
  return {0, 1, 0};
}

std::array<float, 4> clamped_colour(const std::array<float, 4>& c) {
  std::array<float, 4> out = c;
  for (float& v : out) {
    if (v < 0) v = 0;
    if (v > 1) v = 1;
  }
  return out;
}

// Leaves weights that add up to about 1, and joint 0 wherever the weight is 0. Weights {2, NaN, 2,
// -1} become {2, 0, 2, 0} and then {0.5, 0, 0.5, 0}, and the second and fourth joints become 0.
void clean_skin(std::array<std::uint16_t, 4>& joints, std::array<float, 4>& weights) {
  for (float& w : weights) {
    if (!(std::isfinite(w) && w > 0)) w = 0;
  }
  const float sum = ((weights[0] + weights[1]) + weights[2]) + weights[3];
  // With no usable weight the vertex hangs wholly on its first joint.
  if (sum <= kTiny) {
    weights = {1, 0, 0, 0};
    joints = {joints[0], 0, 0, 0};
    return;
  }
  for (std::size_t k = 0; k < 4; ++k) {
    weights[k] /= sum;
    if (weights[k] == 0) joints[k] = 0;
  }
}

std::vector<std::uint8_t> character(const model::Character& c) {
  Builder b;
  Value nodes = Builder::armature(c.name, c.joints, c.half_turn, c.scale);
  const bool skinned = !c.joints.empty();

  Value images = Value::array(), textures = Value::array(), materials = Value::array();
  for (std::size_t i = 0; i < c.images.size(); ++i) {
    images.push_back(b.image(c.images[i]));
    textures.push_back(Value{{"sampler", 0}, {"source", i}});
  }
  for (const auto& m : c.materials) materials.push_back(material_object(m));

  Value primitives = Value::array();
  for (const auto& p : c.primitives) {
    // Skipped here because an accessor needs at least one element; if no primitive is left, the
    // file gets neither mesh nor skin.
    if (p.positions.empty() || p.indices.empty()) continue;
    primitives.push_back(primitive_object(b, p, skinned));
  }
  const bool mesh = !primitives.empty();
  std::optional<std::size_t> inverse_binds;
  if (mesh && skinned) {
    std::vector<float> matrices;
    matrices.reserve(c.joints.size() * 16);
    // One matrix of 16 floats a joint, in the order of the skin's joint list below; glTF pairs the
    // two by position.
    for (const auto& j : c.joints)
      matrices.insert(matrices.end(), j.inverse_bind.begin(), j.inverse_bind.end());
    inverse_binds = b.floats(matrices, 16, "MAT4", false, false);
  }
  if (mesh) {
    Value node = Value::object();
    node["name"] = c.name + " mesh";
    node["mesh"] = 0;
    if (skinned) node["skin"] = 0;
    // The mesh node is appended right after the root and the joints, so its index is known
    // beforehand: with 3 joints the nodes are 0 to 3 and the mesh is node 4.
    nodes[0]["children"].push_back(c.joints.size() + 1);
    nodes.push_back(std::move(node));
  }

  Value extras = Value::object();
  extras["id"] = c.id;
  extras["game"] = game_of(c.id);
  extras["skeleton"] = c.skeleton;
  // Copied last, so an extra named id, game or skeleton replaces the value set above.
  for (const auto& [key, value] : c.extras.items()) extras[key] = value;

  Value doc = Value::object();
  doc["scene"] = 0;
  doc["scenes"] =
      Value::array({Value{{"name", c.name}, {"nodes", Value::array({0})}, {"extras", std::move(extras)}}});
  doc["nodes"] = std::move(nodes);
  if (mesh) doc["meshes"] = Value::array({Value{{"name", c.name}, {"primitives", std::move(primitives)}}});
  if (inverse_binds) {
    Value joints = Value::array();
    for (std::size_t j = 0; j < c.joints.size(); ++j) joints.push_back(j + 1);
    doc["skins"] = Value::array({Value{{"name", c.skeleton},
                                       {"inverseBindMatrices", *inverse_binds},
                                       {"joints", std::move(joints)},
                                       {"skeleton", 0}}});
  }
  if (!materials.empty()) doc["materials"] = std::move(materials);
  if (!images.empty()) {
    doc["images"] = std::move(images);
    doc["textures"] = std::move(textures);
    doc["samplers"] =
        Value::array({Value{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}});
  }
  return std::move(b).finish(std::move(doc));
}

// Adds the clip's keys to the Builder and returns its animation object. The times map must belong
// to the same Builder, because it holds accessor indices. Each track is stretched or cut to n
// keys, since a sampler needs as many outputs as times.
Value animation(Builder& b, TimeAccessors& times, const model::Clip& clip) {
  const std::uint32_t n = clip.frames > 0 ? clip.frames : 1;
  // Clips of equal length and speed share one time accessor. The bits of the speed are compared,
  // so only the very same float matches. For 3 frames at 30 a second the times are 0, 1/30 and
  // 2/30.
  const auto key = std::make_pair(n, std::bit_cast<std::uint32_t>(clip.fps));
  auto time = times.find(key);
  if (time == times.end()) {
    std::vector<float> t(n);
    for (std::uint32_t i = 0; i < n; ++i) t[i] = static_cast<float>(i) / clip.fps;
    time = times.emplace(key, b.floats(t, 1, "SCALAR", true, false)).first;
  }

  Value samplers = Value::array(), channels = Value::array();
  const auto add = [&](std::size_t output, std::size_t joint, const char* path) {
    // The channel takes the sampler's index before the sampler is pushed, so these two steps must
    // keep their order.
    channels.push_back(
        Value{{"sampler", samplers.size()}, {"target", Value{{"node", joint + 1}, {"path", path}}}});
    samplers.push_back(Value{{"input", time->second}, {"output", output}, {"interpolation", "LINEAR"}});
  };
  for (const auto& track : clip.rotations) {
    if (track.keys.empty()) continue;
    const std::size_t m = track.keys.size();
    std::vector<float> keys;
    keys.reserve(4 * std::size_t{n});
    std::array<float, 4> previous = normalise(track.keys[0]);
    keys.insert(keys.end(), previous.begin(), previous.end());
    for (std::uint32_t i = 1; i < n; ++i) {
      // A short track holds its last key: 2 keys over 4 frames give keys 0, 1, 1, 1.
      std::array<float, 4> q = normalise(track.keys[std::min<std::size_t>(i, m - 1)]);
      const float dot = ((previous[0] * q[0] + previous[1] * q[1]) + previous[2] * q[2]) + previous[3] * q[3];
      // q and -q are the same rotation, but blending between opposite signs can go the long way
      // round. Each key is compared with the previous one as written, after any flip, so the
      // choice carries along the track.
      if (dot < 0) {
        for (float& v : q) v = -v;
      }
      keys.insert(keys.end(), q.begin(), q.end());
      previous = q;
    }
    add(b.floats(keys, 4, "VEC4", false, false), track.joint, "rotation");
  }
  for (const auto& track : clip.translations) {
    if (track.keys.empty()) continue;
    const std::size_t m = track.keys.size();
    std::vector<float> keys;
    keys.reserve(3 * std::size_t{n});
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto& p = track.keys[std::min<std::size_t>(i, m - 1)];
      keys.insert(keys.end(), p.begin(), p.end());
    }
    add(b.floats(keys, 3, "VEC3", false, false), track.joint, "translation");
  }

  Value out = Value::object();
  out["name"] = clip.name;
  out["samplers"] = std::move(samplers);
  out["channels"] = std::move(channels);
  // The clip's own frame count, which may be 0 although one key was written.
  out["extras"] = Value{{"frames", clip.frames}, {"fps", json::number(clip.fps)}};
  return out;
}

std::vector<std::uint8_t> library(const model::Library& lib) {
  Builder b;
  // Shared by the clips of this library, so that those with the same timing reuse one accessor.
  TimeAccessors times;
  Value nodes = Builder::armature(lib.name, lib.joints, lib.half_turn, lib.scale);
  Value animations = Value::array();
  for (const auto& clip : lib.clips) animations.push_back(animation(b, times, clip));
  Value doc = Value::object();
  doc["scene"] = 0;
  doc["scenes"] = Value::array({Value{{"name", lib.name},
                                      {"nodes", Value::array({0})},
                                      {"extras", Value{{"library", lib.name}, {"skeleton", lib.skeleton}}}}});
  doc["nodes"] = std::move(nodes);
  if (!animations.empty()) doc["animations"] = std::move(animations);
  return std::move(b).finish(std::move(doc));
}

}  // namespace kovo_export::glb
