/*
 * Turns the uploads gathered between two microprogram starts into vertices and indexed triangles
 * added to one mesh. Events arrive one at a time: uploads fill a set ordered by address, and a
 * start tries that set as a static batch, then, if the chain has a scale, as a skinned one. The
 * batch decoders check stream lengths and slot numbers before reading, so the append step can rely
 * on per-vertex lists of equal length. The blend table, kick list and counters are reached through
 * pointers and outlive a chain, so the order in which chains run affects the result.
 */
#include "kovo_assets/models/qwml/mesh.hpp"

#include <bit>
#include <utility>

namespace kovo_assets::qwml {

namespace {

using bytes::load_u16_le;
using bytes::load_u32_le;

bool shape(const vif::Unpack& u, std::uint8_t components, std::uint8_t bits) {
  return u.components == components && u.bits == bits;
}

// The first unpack of the set (lowest address first) that `fits`.
template <typename Fits>
const vif::Unpack* find(const UnpackSet& set, Fits fits) {
  for (const auto& [addr, u] : set) {
    // The pointer leads into the set itself, so it holds until that entry is replaced or the set
    // is cleared.
    if (fits(u)) return &u;
  }
  return nullptr;
}

float f32_at(bytes::Bytes data, std::size_t at) {
  return std::bit_cast<float>(load_u32_le(data.data() + at));
}

std::array<float, 3> minus(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

// Gives one flag per output vertex, or nothing when the markers do not fit, which makes both batch
// decoders refuse the batch.
std::optional<std::vector<std::uint8_t>> restart_bits(const UnpackSet& set, std::uint16_t position_addr,
                                                      std::size_t count) {
  std::vector<std::uint8_t> bits(count, 0);
  const auto mark = [&](std::size_t j) {
    // A marker may point past the end of the strip; such flags are dropped.
    if (j < count) bits[j] = 1;
  };
  // The first two vertices have no two predecessors, so neither can complete a triangle.
  mark(0);
  mark(1);
  std::vector<const vif::Unpack*> markers;
  for (const auto& [addr, u] : set) {
    if (shape(u, 4, 8) && u.count == 1 && addr < position_addr) markers.push_back(&u);
  }
  if (markers.size() != 3) return std::nullopt;
  for (const vif::Unpack* u : markers) {
    for (std::size_t i = 0; i < 4 && i < u->data.size(); ++i) {
      const std::uint8_t v = u->data[i];
      if (v % 3 != 0) return std::nullopt;
      // Byte 12 flags vertices 4 and 5, so the next strip's first triangle ends at vertex 6. A
      // zero byte flags 0 and 1, which are set already, and so changes nothing.
      mark(v / 3);
      mark(v / 3 + 1);
    }
  }
  return bits;
}

std::optional<Batch> static_batch(const UnpackSet& set) {
  const vif::Unpack* p = find(set, [](const vif::Unpack& u) { return shape(u, 3, 32); });
  if (p == nullptr) return std::nullopt;
  const std::size_t n = p->count;
  const vif::Unpack* t = find(set, [&](const vif::Unpack& u) { return shape(u, 2, 32) && u.count == n; });
  const vif::Unpack* c = find(
      set, [&](const vif::Unpack& u) { return shape(u, 4, 8) && u.usn && u.addr > p->addr && u.count == n; });
  if (t == nullptr || c == nullptr) return std::nullopt;
  // Positions are taken as stored, so a batch that asks for a shift in x, y or z is refused rather
  // than decoded in the wrong place.
  if (p->offset && ((*p->offset)[0] != 0 || (*p->offset)[1] != 0 || (*p->offset)[2] != 0))
    return std::nullopt;
  if (p->data.size() < 12 * n || t->data.size() < 8 * n || c->data.size() < 4 * n) return std::nullopt;

  Batch b;
  b.positions.reserve(n);
  b.uvs.reserve(n);
  b.colours.reserve(n);
  b.ids.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    b.positions.push_back(
        {f32_at(p->data, 12 * i), f32_at(p->data, 12 * i + 4), f32_at(p->data, 12 * i + 8)});
    b.uvs.push_back({f32_at(t->data, 8 * i), f32_at(t->data, 8 * i + 4)});
    b.colours.push_back({c->data[4 * i], c->data[4 * i + 1], c->data[4 * i + 2], c->data[4 * i + 3]});
    // Input and output vertices are the same here, so each id is the vertex's own index.
    b.ids.push_back(static_cast<std::uint16_t>(i));
  }
  auto restart = restart_bits(set, p->addr, n);
  if (!restart) return std::nullopt;
  b.restart = std::move(*restart);
  b.count = n;
  return b;
}

// Works in two passes: the index stream first tells which input vertex fills each output slot,
// then the output is built in slot order. An input vertex used at two places in the strip is thus
// written twice, with the same id.
std::optional<Batch> skinned_batch(const UnpackSet& set, const std::array<float, 3>& scale) {
  const vif::Unpack* p = find(set, [](const vif::Unpack& u) { return shape(u, 4, 16) && u.usn && u.offset; });
  if (p == nullptr) return std::nullopt;
  const std::uint16_t m = p->addr;
  const std::size_t n = p->count;
  const auto above = [&](std::uint8_t components, std::uint8_t bits) {
    return [=](const vif::Unpack& u) { return shape(u, components, bits) && u.addr > m && u.count == n; };
  };
  const vif::Unpack* x = find(set, above(4, 16));
  // The lowest matching stream above the positions has to be the signed one; an unsigned stream
  // there ends the attempt, with no search further up.
  if (x == nullptr || x->usn) return std::nullopt;
  const vif::Unpack* c = find(set, above(4, 8));
  const vif::Unpack* normals = find(set, above(4, 32));
  const auto header = set.find(0);
  if (header == set.end() || !shape(header->second, 4, 32) || header->second.data.size() < 4)
    return std::nullopt;
  const std::uint32_t outputs = load_u32_le(header->second.data.data());
  if (outputs > 256) return std::nullopt;
  if (p->data.size() < 8 * n || x->data.size() < 8 * n) return std::nullopt;
  if ((c != nullptr && c->data.size() < 4 * n) || (normals != nullptr && normals->data.size() < 16 * n)) {
    return std::nullopt;
  }

  // Each input vertex names the (up to two) output slots of the strip it fills.
  constexpr std::size_t kEmpty = SIZE_MAX;
  std::vector<std::size_t> slots(outputs, kEmpty);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t half : {4, 6}) {
      const std::uint16_t v = load_u16_le(x->data.data() + 8 * i + half);
      // Slots are stored times 3: a value of 15 means slot 5, which needs at least 6 outputs.
      // Equal values in both halves fill a single slot.
      if (v % 3 != 0 || v / 3 >= outputs) return std::nullopt;
      slots[v / 3] = i;
    }
  }
  for (std::size_t s : slots) {
    // A slot no input names would have no vertex to copy, so a gap refuses the batch.
    if (s == kEmpty) return std::nullopt;
  }

  // Rows are resolved in input order, before the reordering into slots, because a repeat refers to
  // the previous input vertex. Words 14, 0xFFFF, 21 give rows 2, 2, 3; a repeat on the first
  // vertex gives row 0. 0xFFFF is not a multiple of 7, so it cannot clash with a stored row.
  std::vector<std::uint8_t> rows(n, 0);
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t w = load_u16_le(p->data.data() + 8 * i + 6);
    if (w != 0xFFFF) previous = static_cast<std::uint8_t>((w / 7) & 0xFF);
    rows[i] = previous;
  }

  Batch b;
  b.positions.reserve(outputs);
  b.uvs.reserve(outputs);
  b.colours.reserve(outputs);
  b.ids.reserve(outputs);
  std::vector<std::array<float, 3>> batch_normals;
  if (normals != nullptr) batch_normals.reserve(outputs);
  std::vector<std::uint8_t> blend;
  blend.reserve(outputs);
  for (std::size_t i : slots) {
    const std::uint8_t* pv = p->data.data() + 8 * i;
    const auto axis = [&](std::size_t k) {
      // Maps 0..65535 to -1 up to just under 1, then scales per axis: 49152 gives 0.5 times the
      // scale.
      return (static_cast<float>(load_u16_le(pv + 2 * k)) - 32768.0f) / 32768.0f * scale[k];
    };
    b.positions.push_back({axis(0), axis(1), axis(2)});
    const std::uint8_t* xv = x->data.data() + 8 * i;
    // The cast to signed keeps negative coordinates: 0xF000 is -4096, which gives -1.
    b.uvs.push_back({static_cast<float>(static_cast<std::int16_t>(load_u16_le(xv))) / 4096.0f,
                     static_cast<float>(static_cast<std::int16_t>(load_u16_le(xv + 2))) / 4096.0f});
    if (c != nullptr) {
      const std::uint8_t* cv = c->data.data() + 4 * i;
      b.colours.push_back({cv[0], cv[1], cv[2], cv[3]});
    } else {
      b.colours.push_back({128, 128, 128, 128});
    }
    if (normals != nullptr) {
      batch_normals.push_back({f32_at(normals->data, 16 * i), f32_at(normals->data, 16 * i + 4),
                               f32_at(normals->data, 16 * i + 8)});
    }
    blend.push_back(rows[i]);
    b.ids.push_back(static_cast<std::uint16_t>(i));
  }
  auto restart = restart_bits(set, m, outputs);
  if (!restart) return std::nullopt;
  b.restart = std::move(*restart);
  if (normals != nullptr) b.normals = std::move(batch_normals);
  b.blend = std::move(blend);
  // The input count, which can differ from the number of positions written; the kick list records
  // this one.
  b.count = n;
  return b;
}

// Indices are offset by the vertices already in the mesh, so the old size is taken before anything
// grows. Joints, weights and normals start empty and are padded once some batch brings them, which
// keeps them one per vertex.
std::uint32_t append(Mesh& mesh, const Batch& batch, std::uint32_t kick, std::span<const BlendRow> rows,
                     std::span<const std::uint16_t> bones) {
  const std::size_t e = mesh.positions.size();
  const std::size_t n = batch.positions.size();
  for (std::uint16_t id : batch.ids) mesh.sources.push_back({kick, id});

  constexpr std::array<std::uint16_t, 4> kNoJoints = {0, 0, 0, 0};
  constexpr std::array<float, 4> kWholeWeight = {1, 0, 0, 0};
  if (!bones.empty() && batch.blend) {
    // Vertices from earlier batches without blending get joint 0 at full weight.
    mesh.joints.resize(e, kNoJoints);
    mesh.weights.resize(e, kWholeWeight);
    for (std::uint8_t row : *batch.blend) {
      std::array<std::uint16_t, 4> joints = kNoJoints;
      std::array<float, 4> weights = {0, 0, 0, 0};
      if (row < rows.size()) {
        for (std::size_t k = 0; k < 3; ++k) {
          const BlendPair& pair = rows[row][k];
          // Written as a negation so that a NaN weight is dropped along with zero and negative
          // ones.
          if (!(pair.weight > 0)) continue;
          // A slot beyond the bone table falls back to bone 0 but keeps its weight.
          joints[k] = pair.slot < bones.size() ? bones[pair.slot] : 0;
          weights[k] = pair.weight;
        }
      }
      const float sum = weights[0] + weights[1] + weights[2] + weights[3];
      if (sum > 0) {
        // Weights are made to sum to 1: 0.5 and 0.25 become about 0.667 and 0.333.
        for (float& w : weights) w /= sum;
      } else {
        // Reached when the row is missing from the table or has no positive weight; all joints are
        // still 0 here, so the vertex follows bone 0 entirely.
        weights[0] = 1;
      }
      mesh.joints.push_back(joints);
      mesh.weights.push_back(weights);
    }
  } else if (!mesh.joints.empty()) {
    mesh.joints.resize(e + n, kNoJoints);
    mesh.weights.resize(e + n, kWholeWeight);
  }

  mesh.positions.insert(mesh.positions.end(), batch.positions.begin(), batch.positions.end());
  mesh.uvs.insert(mesh.uvs.end(), batch.uvs.begin(), batch.uvs.end());
  mesh.colours.insert(mesh.colours.end(), batch.colours.begin(), batch.colours.end());

  constexpr std::array<float, 3> kUp = {0, 1, 0};
  if (batch.normals) {
    mesh.normals.resize(e, kUp);
    mesh.normals.insert(mesh.normals.end(), batch.normals->begin(), batch.normals->end());
  } else if (!mesh.normals.empty()) {
    mesh.normals.resize(e + n, kUp);
  }

  std::uint32_t triangles = 0;
  std::size_t reference = 0;
  for (std::size_t j = 0; j < n && j < batch.restart.size(); ++j) {
    if (batch.restart[j] == 1) {
      // Of a flagged pair the second vertex stays as the reference, and winding is counted from
      // it.
      reference = j;
      continue;
    }
    // Keeps j - 2 from wrapping below zero if a batch comes without its first two flags set.
    if (j < 2) continue;
    std::size_t a = j - 1, b = j - 2;
    // Every other strip triangle runs the opposite way, so two corners are swapped to keep one
    // winding. With vertices 4 and 5 flagged, vertex 6 gives (4, 5, 6) and vertex 7 gives (6, 5,
    // 7).
    if ((j - reference) % 2 == 1) std::swap(a, b);
    const std::size_t c = j;
    const auto& pa = batch.positions[a];
    const auto& pb = batch.positions[b];
    const auto& pc = batch.positions[c];
    // Triangles with two identical corners have no area and are dropped. Parity depends on j
    // alone, so the triangles after them keep their winding.
    if (pa == pb || pb == pc || pa == pc) continue;
    if (batch.normals) {
      const auto& ns = *batch.normals;
      const auto u = minus(pb, pa), v = minus(pc, pa);
      const std::array<float, 3> cross = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                          u[0] * v[1] - u[1] * v[0]};
      const std::array<float, 3> sum = {ns[a][0] + ns[b][0] + ns[c][0], ns[a][1] + ns[b][1] + ns[c][1],
                                        ns[a][2] + ns[b][2] + ns[c][2]};
      const float d = cross[0] * sum[0] + cross[1] * sum[1] + cross[2] * sum[2];
      // When the face points against the sum of its corner normals, it is turned round, overriding
      // the strip's parity. A zero product leaves the order alone.
      if (d < 0) std::swap(a, b);
    }
    mesh.indices.push_back(static_cast<std::uint32_t>(e + a));
    mesh.indices.push_back(static_cast<std::uint32_t>(e + b));
    mesh.indices.push_back(static_cast<std::uint32_t>(e + c));
    ++triangles;
  }
  return triangles;
}

std::vector<BlendRow> blend_rows(bytes::Bytes table) {
  std::vector<BlendRow> rows;
  rows.reserve(table.size() / 16);
  for (std::size_t at = 0; at + 16 <= table.size(); at += 16) {
    BlendRow row;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t w = load_u32_le(table.data() + at + 4 * k);
      // One word packs both values: the low byte is the slot times 4, and the rest is a float
      // whose lowest 8 bits are cleared. 0x3F000008 gives slot 2 and weight 0.5. The row's fourth
      // word is not read.
      row[k] = {static_cast<std::uint8_t>((w & 0xFF) >> 2), std::bit_cast<float>(w & 0xFFFFFF00u)};
    }
    rows.push_back(row);
  }
  return rows;
}

void decode_chain(ChainDecoder& d, const vif::Event& event) {
  if (d.over) return;
  if (const auto* u = std::get_if<vif::Unpack>(&event)) {
    if (u->tops) {
      // A second upload to the same address within a batch replaces the first.
      d.unpacks.insert_or_assign(u->addr, *u);
    } else if (u->addr == 4 && shape(*u, 4, 32)) {
      *d.rows = blend_rows(u->data.first(u->size / 16 * 16));
    }
    return;
  }
  // Any event other than an unpack counts as a start. The ceiling is tested before decoding, so a
  // looping chain stops costing work once it is reached.
  if (*d.kick_count >= kMaxKicks) {
    d.over = true;
    return;
  }
  std::optional<Batch> batch = static_batch(d.unpacks);
  if (!batch && d.scale) batch = skinned_batch(d.unpacks, *d.scale);
  if (batch && d.vertices != nullptr) {
    // Tested before appending, so a batch that would pass the ceiling is left out whole and adds
    // neither a kick entry nor a skip.
    if (*d.vertices + batch->positions.size() > d.vertex_limit) {
      d.over = true;
      return;
    }
    *d.vertices += batch->positions.size();
  }
  // The number is used up even when no batch decodes, and one list entry is pushed for it either
  // way. This keeps the array number in a vertex's source in step with the kick list.
  const std::uint32_t kick = (*d.kick_count)++;
  if (batch) {
    d.kicks->push_back(static_cast<std::uint16_t>(batch->count));
    *d.triangles += append(*d.mesh, *batch, kick, *d.rows, d.bones);
  } else {
    d.kicks->push_back(0);
    ++*d.skipped;
  }
  // Streams left from this batch could otherwise be matched in the next one, or upset its count of
  // restart markers.
  d.unpacks.clear();
}

}  // namespace kovo_assets::qwml
