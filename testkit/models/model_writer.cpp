/*
 * Builds model, morph and skeleton objects by appending bytes to an ObjectBuilder and registering
 * symbols and pointers at the offsets reached. For a model, vertex batches first become VIF
 * streams padded to whole quadwords, which are the payloads of pieces; the build step then lays
 * out the tables, the call slots and the DMA chains. Data is written front to back, so a pointer
 * to something placed later is set once its target's offset is known. The last function runs this
 * whole path to make a large model.
 */
#include "testkit/models/model_writer.hpp"

#include <bit>
#include <map>
#include <stdexcept>
#include <string>

namespace kovo_testkit {

namespace {

// In an UNPACK code, bit 14 zero-extends the elements instead of sign-extending them, and bit 15
// adds the current double-buffer base (TOPS) to the address.
constexpr std::uint16_t kUsn = 1 << 14;
constexpr std::uint16_t kTops = 1 << 15;

std::uint16_t immediate(std::uint16_t addr, bool usn, bool tops) {
  return static_cast<std::uint16_t>((addr & 0x3FF) | (usn ? kUsn : 0) | (tops ? kTops : 0));
}

// The three one-element restart markers, below every vertex stream.
void restart_unpacks(VifStream& s, const std::array<std::uint8_t, 12>& restarts) {
  for (std::uint16_t k = 0; k < 3; ++k) {
    s.unpack(kV4_8, 1, static_cast<std::uint16_t>(1 + k), true, true,
             std::span<const std::uint8_t>(restarts).subspan(4 * k, 4));
  }
}

// The count field has eight bits, in which 0 means 256, so an empty batch must be refused: it
// would read as a full one.
std::uint8_t num_of(std::size_t count) {
  if (count == 0 || count > 256) throw std::invalid_argument("a batch holds 1 to 256 vertices");
  return static_cast<std::uint8_t>(count == 256 ? 0 : count);
}

}  // namespace

VifStream& VifStream::strow(const std::array<std::uint32_t, 4>& row) {
  code(vif_code(kVifStrow));
  for (std::uint32_t v : row) w_.u32_le(v);
  return *this;
}

// The next VIF code has to start on a word boundary, hence the padding after the data. `num` is
// not checked against the data's length; the caller must pass a matching pair.
VifStream& VifStream::unpack(std::uint8_t format, std::uint8_t num, std::uint16_t addr, bool usn, bool tops,
                             std::span<const std::uint8_t> data) {
  code(vif_code(format, num, immediate(addr, usn, tops)));
  w_.raw(data);
  w_.align(4);
  return *this;
}

std::vector<std::uint8_t> VifStream::quadwords() const {
  // Pads a copy, so the stream itself can still be extended after this call.
  Writer out = w_;
  while (out.size() % 16 != 0) out.u32_le(vif_code(kVifNop));
  return out.bytes();
}

std::vector<std::uint8_t> static_batch_stream(const StaticBatch& batch) {
  // The three streams are unpacked with the same count n, so a shorter one would make the VIF read
  // the codes after it as vertex data.
  const std::size_t n = batch.positions.size();
  if (batch.uvs.size() != n || batch.colours.size() != n)
    throw std::invalid_argument("stream lengths differ");
  Writer positions, uvs, colours;
  for (const auto& p : batch.positions) positions.f32_le(p[0]).f32_le(p[1]).f32_le(p[2]);
  for (const auto& t : batch.uvs) uvs.f32_le(t[0]).f32_le(t[1]);
  for (const auto& c : batch.colours) colours.u8(c[0]).u8(c[1]).u8(c[2]).u8(c[3]);
  VifStream s;
  s.stcycl(1, 1);
  restart_unpacks(s, batch.restarts);
  s.unpack(kV3_32, num_of(n), 10, false, true, positions.bytes());
  s.unpack(kV2_32, num_of(n), 11, false, true, uvs.bytes());
  s.unpack(kV4_8, num_of(n), 12, true, true, colours.bytes());
  s.mscal();
  return s.quadwords();
}

std::vector<std::uint8_t> skinned_batch_stream(const SkinnedBatch& batch) {
  const std::size_t n = batch.inputs.size();
  // Each input vertex names the output slots it fills (once or twice in the strip).
  std::vector<std::vector<std::uint16_t>> slots(n);
  // Inverts the strip order: with outputs 0, 1, 2, 1, input 1 gets slots 1 and 3. An output naming
  // an input past the end throws from at().
  for (std::size_t o = 0; o < batch.outputs.size(); ++o)
    slots.at(batch.outputs[o]).push_back(static_cast<std::uint16_t>(o));
  Writer header, positions, indices, colours, normals;
  header.u32_le(static_cast<std::uint32_t>(batch.outputs.size())).u32_le(0).u32_le(0).u32_le(0);
  for (std::size_t i = 0; i < n; ++i) {
    const SkinnedVertex& v = batch.inputs[i];
    if (slots[i].empty() || slots[i].size() > 2)
      throw std::invalid_argument("input vertex shown not once or twice");
    positions.u16_le(v.position[0]).u16_le(v.position[1]).u16_le(v.position[2]).u16_le(v.blend);
    indices.u16_le(static_cast<std::uint16_t>(v.uv[0])).u16_le(static_cast<std::uint16_t>(v.uv[1]));
    // Slots are stored times 3, so input 1 of outputs 0, 1, 2, 1 stores 3 and 9. An input shown
    // once stores the same number twice.
    indices.u16_le(static_cast<std::uint16_t>(slots[i].front() * 3))
        .u16_le(static_cast<std::uint16_t>(slots[i].back() * 3));
  }
  // Colours and normals are not checked for length: unless empty, each must hold n entries, as n
  // is what their UNPACK codes announce.
  for (const auto& c : batch.colours) colours.u8(c[0]).u8(c[1]).u8(c[2]).u8(c[3]);
  for (const auto& nv : batch.normals) normals.f32_le(nv[0]).f32_le(nv[1]).f32_le(nv[2]).f32_le(0);
  VifStream s;
  s.stcycl(1, 1);
  s.unpack(kV4_32, 1, 0, false, true, header.bytes());
  restart_unpacks(s, batch.restarts);
  // Mode 1 adds the row registers to the unpacked values; with a zero row the positions arrive
  // unchanged. The mode holds until the next STMOD, so it is reset before the indices.
  s.stmod(1).strow({0, 0, 0, 0});
  // Unsigned, because positions centre on 32768 and sign extension would turn the upper half
  // negative.
  s.unpack(kV4_16, num_of(n), 10, true, true, positions.bytes());
  s.stmod(0);
  s.unpack(kV4_16, num_of(n), 11, false, true, indices.bytes());
  if (!batch.colours.empty()) s.unpack(kV4_8, num_of(n), 12, true, true, colours.bytes());
  if (!batch.normals.empty()) s.unpack(kV4_32, num_of(n), 13, false, true, normals.bytes());
  s.mscal();
  return s.quadwords();
}

std::vector<std::uint8_t> blend_table_stream(std::span<const BlendRowLayout> rows) {
  Writer table;
  for (const BlendRowLayout& row : rows) {
    for (const BlendPairLayout& pair : row) {
      // The slot times 4 takes over the low byte of the weight's float bits: 0.75 (0x3F400000)
      // with slot 1 becomes 0x3F400004. Slots up to 63 fit in that byte.
      table.u32_le((std::bit_cast<std::uint32_t>(pair.weight) & 0xFFFFFF00u) |
                   (std::uint32_t{pair.slot} << 2));
    }
    table.u32_le(0);
  }
  VifStream s;
  s.unpack(kV4_32, num_of(rows.size()), 4, false, false, table.bytes());
  return s.quadwords();
}

// The reference points into a vector, so the next call to piece() may invalidate it; finish one
// piece before adding another.
ModelBuilder::Piece& ModelBuilder::piece(std::optional<std::string> part,
                                         std::optional<std::string> texture) {
  Piece& p = pieces_.emplace_back();
  p.part = std::move(part);
  p.texture = std::move(texture);
  return p;
}

BuiltObject ModelBuilder::build() const {
  ObjectBuilder b;
  Writer& d = b.data();
  const auto here = [&] { return static_cast<std::uint32_t>(d.size()); };

  // Header (the pointers are filled in below).
  const bool named = !name_.empty();
  if (named) {
    b.symbol("__Model:::" + name_, 0);
    d.fill(208);
    for (std::size_t k = 0; k < 3; ++k) d.patch_u32_le(92 + 4 * k, std::bit_cast<std::uint32_t>(scale[k]));
  }
  if (bbox) {
    b.symbol("__BBOX:::" + name_, here());
    for (float v : *bbox) d.f32_le(v);
  }
  std::map<std::string, std::uint32_t> textures;
  for (const Piece& p : pieces_) {
    if (p.texture && !textures.contains(*p.texture)) {
      textures[*p.texture] = here();
      b.symbol("__QWML::TAR:::" + *p.texture, here());
      d.fill(16);
    }
  }
  for (const std::string& m : microcode) b.symbol(m + "0__QWMLMicroCode", 0, kQwmlText);

  // Parts in order of first use, each with the pieces that draw it.
  std::vector<std::string> parts;
  std::vector<std::vector<std::size_t>> drawn_by;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    if (!pieces_[i].part) continue;
    std::size_t k = 0;
    while (k < parts.size() && parts[k] != *pieces_[i].part) ++k;
    if (k == parts.size()) {
      parts.push_back(*pieces_[i].part);
      drawn_by.emplace_back();
    }
    drawn_by[k].push_back(i);
  }
  std::vector<std::uint32_t> part_names;
  for (const std::string& part : parts) {
    part_names.push_back(here());
    d.cstr(part);
  }
  d.align(4);
  const std::uint32_t name_table = here();
  for (std::uint32_t at : part_names) b.pointer(here(), at);
  const std::uint32_t commands = here();
  d.u32_le(0xA0000000u).u32_le(0).u32_le(0);
  // 0 marks a piece without a part. No real cell can have that offset, as the words just written
  // come before it.
  std::vector<std::uint32_t> entry_cells(pieces_.size(), 0);
  for (const auto& pieces : drawn_by) {
    // The last word counts the words that follow, two per piece: a part drawn by three pieces has
    // 6.
    d.u32_le(0xA0000001u).u32_le(0).u32_le(static_cast<std::uint32_t>(2 * pieces.size()));
    for (std::size_t i : pieces) {
      d.u32_le(0xA000FFFFu);
      entry_cells[i] = here();
      d.u32_le(0);
    }
  }
  if (named) {
    d.patch_u32_le(156, static_cast<std::uint32_t>(parts.size()));
    b.pointer(160, name_table);
    b.pointer(204, commands);
  }
  // Two pointer cells per piece between the command entry and its call tag.
  std::vector<std::uint32_t> cells(pieces_.size());
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    cells[i] = here();
    d.fill(8);
  }

  d.align(16);
  std::vector<std::uint32_t> calls(pieces_.size());
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    calls[i] = here();
    // After the 16-byte tag and the gap come 24 bytes for the marker, reserved even without bones,
    // then the word 14 or 0 and the pointer cell. The next loop relies on this to find the texture
    // pointer at marker + 28. With no gap a slot is 48 bytes; a gap of 4 makes it 52, padded to
    // 64.
    d.u32_le(dma_tag_word(kDmaCall, 0)).fill(12 + pieces_[i].marker_gap);
    d.fill(24);
    d.u32_le(pieces_[i].texture ? 14 : 0).u32_le(0);
    d.align(16);
  }
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const Piece& p = pieces_[i];
    const std::uint32_t marker = calls[i] + 16 + p.marker_gap;
    if (p.bones) {
      const bool long_form = p.marker_form == 9;
      d.patch_u32_le(marker, 0x0E000000u);
      d.patch_u32_le(marker + 4, std::uint32_t{p.marker_form} << 24);
      d.patch_u32_le(marker + (long_form ? 16 : 12), static_cast<std::uint32_t>(p.bones->size()));
      b.pointer(marker + (long_form ? 20 : 16), here());
      for (std::uint16_t bone : *p.bones) d.u32_le(bone);
    }
    if (p.texture) b.pointer(marker + 28, textures.at(*p.texture));
    if (entry_cells[i] != 0) b.pointer(entry_cells[i], cells[i]);
    // A command entry reaches its call through two hops: the entry points to the first cell, that
    // to the second, and that to the quadword after the call tag.
    b.pointer(cells[i], cells[i] + 4);
    b.pointer(cells[i] + 4, calls[i] + 16);
  }
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    d.align(16);
    // The call tag's second word is its address field. DMA tags lie on quadword boundaries, hence
    // the alignment just before.
    b.pointer(calls[i] + 4, here());
    for (const auto& payload : pieces_[i].payloads) {
      // The tag counts quadwords, and the DMA controller takes the next tag from right after that
      // many; a 64-byte payload gets a count of 4.
      if (payload.size() % 16 != 0) throw std::invalid_argument("payload of whole quadwords");
      d.u32_le(dma_tag_word(kDmaCnt, static_cast<std::uint16_t>(payload.size() / 16))).fill(12);
      d.raw(payload);
    }
    d.u32_le(dma_tag_word(kDmaEnd, 0)).fill(12);
  }
  return b.build();
}

MorphBuilder& MorphBuilder::attribute(std::string name) {
  attributes_.push_back({std::move(name), {}});
  return *this;
}

MorphBuilder& MorphBuilder::chunk(std::uint32_t type, std::uint32_t vertices, std::uint32_t batch,
                                  std::vector<std::int16_t> values, std::optional<std::uint32_t> size) {
  const std::uint32_t s = size.value_or(static_cast<std::uint32_t>(2 * values.size()));
  // With no attribute yet the index wraps to the largest size_t and at() throws, so attribute()
  // has to come first.
  attributes_.at(attributes_.size() - 1)
      .chunks.push_back({(type << 24) | (s & 0xFFFFFF), vertices, batch, std::move(values)});
  return *this;
}

MorphBuilder& MorphBuilder::coordinates(std::uint32_t batch,
                                        std::span<const std::array<std::int16_t, 3>> offsets) {
  std::vector<std::int16_t> values;
  for (const auto& o : offsets) values.insert(values.end(), o.begin(), o.end());
  return chunk(0xE0, static_cast<std::uint32_t>(offsets.size()), batch, std::move(values));
}

MorphBuilder& MorphBuilder::uv(std::uint32_t batch, std::span<const std::array<std::int16_t, 2>> offsets) {
  std::vector<std::int16_t> values;
  for (const auto& o : offsets) values.insert(values.end(), o.begin(), o.end());
  return chunk(0xA0, static_cast<std::uint32_t>(offsets.size()), batch, std::move(values));
}

BuiltObject MorphBuilder::build() const {
  ObjectBuilder b;
  Writer& d = b.data();
  b.symbol("__Morph:::" + name_, 0);
  d.u32_le(targets_).fill(12).u32_le(static_cast<std::uint32_t>(attributes_.size()));
  std::vector<std::uint32_t> name_cells;
  for (const Attribute& a : attributes_) {
    name_cells.push_back(static_cast<std::uint32_t>(d.size()));
    d.u32_le(0).fill(8).u32_le(static_cast<std::uint32_t>(a.chunks.size()));
    for (const Chunk& c : a.chunks) {
      d.u32_le(c.head).u32_le(c.vertices).u32_le(0).u32_le(c.batch);
      // The values as given, cut to a smaller stated size (a larger one is not padded to).
      const std::size_t size = c.head & 0xFFFFFF;
      const std::size_t start = d.size();
      for (std::int16_t v : c.values) d.u16_le(static_cast<std::uint16_t>(v));
      // With a stated size of 5 and three values, 6 bytes are written, cut to 5 and then padded to
      // 8, while the head still says 5.
      if (d.size() > start + size) d.bytes().resize(start + size);
      d.align(4);
    }
  }
  for (std::size_t i = 0; i < attributes_.size(); ++i) {
    b.pointer(name_cells[i], static_cast<std::uint32_t>(d.size()));
    d.cstr(attributes_[i].name);
  }
  return b.build();
}

BuiltObject skeleton_object(std::span<const kovo_assets::qwml::Bone> bones, std::string_view name) {
  ObjectBuilder b;
  Writer& d = b.data();
  b.symbol("__Skeleton:::" + std::string(name), 0);
  d.u32_le(0).u32_le(0).u32_le(static_cast<std::uint32_t>(bones.size())).u32_le(0);
  for (const auto& bone : bones) {
    for (float v : bone.scale) d.f32_le(v);
    // 0 is a real parent index, the first bone's, so a missing parent needs a value of its own.
    d.u32_le(bone.parent ? static_cast<std::uint32_t>(*bone.parent) : 0xFFFFFFFFu);
    for (float v : bone.rotation) d.f32_le(v);
    for (float v : bone.translation) d.f32_le(v);
    d.u32_le(bone.extra);
    for (float v : bone.inverse_bind) d.f32_le(v);
  }
  for (std::size_t i = 0; i < bones.size(); ++i) {
    // An unnamed bone keeps its record but gets no symbol, so symbols may skip indices; the word
    // stored under each one gives the bone's index.
    if (bones[i].name.empty()) continue;
    b.symbol(bones[i].name == "Root" ? "__Bone:::Root" : "__Bone:::Root." + bones[i].name,
             static_cast<std::uint32_t>(d.size()));
    d.u32_le(static_cast<std::uint32_t>(i));
  }
  return b.build();
}

std::vector<kovo_assets::qwml::Bone> player_skeleton() {
  struct Row {
    const char* name;
    int parent;
  };
  // Each parent is an index into this table and comes before its children; inserting a row means
  // renumbering the parents after it.
  static constexpr Row kRows[] = {
      {"Root", -1},    {"LThigh", 0},       {"LLowLeg", 1},      {"LFoot", 2},      {"LToe", 3},
      {"RThigh", 0},   {"RLowLeg", 5},      {"RFoot", 6},        {"RToe", 7},       {"LowerTorso", 0},
      {"MidTorso", 9}, {"UpperTorso", 10},  {"LCollarBone", 11}, {"LUpperArm", 12}, {"LLowArm", 13},
      {"LHand", 14},   {"RCollarBone", 11}, {"RUpperArm", 16},   {"RLowArm", 17},   {"RHand", 18},
      {"Neck", 11},    {"Head", 20},
  };
  std::vector<kovo_assets::qwml::Bone> bones;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    kovo_assets::qwml::Bone bone;
    bone.name = kRows[i].name;
    if (kRows[i].parent >= 0) bone.parent = static_cast<std::size_t>(kRows[i].parent);
    const float side = bone.name[0] == 'L' ? 1.0f : bone.name[0] == 'R' ? -1.0f : 0.0f;
    bone.translation = {0.1f * side, i == 0 ? 1.0f : 0.25f, 0.0f};
    bone.extra = static_cast<std::uint32_t>(i);
    bone.inverse_bind[13] = -0.25f * static_cast<float>(i);
    bones.push_back(bone);
  }
  return bones;
}

// The defaults give 16 x 8 x 60 = 7680 output vertices. Unless there are no batches, `vertices`
// must be 1 to 256, or building a stream throws.
BuiltObject player_sized_model(std::size_t parts, std::size_t batches, std::size_t vertices) {
  ModelBuilder m("player");
  m.scale = {0.5f, 1.0f, 0.5f};
  m.bbox = std::array<float, 6>{-1, 0, -1, 1, 2, 1};
  m.microcode = {"skin", "static"};
  std::vector<BlendRowLayout> rows;
  for (std::uint8_t r = 0; r < 16; ++r) {
    // Each row's weights sum to 1, and its slots stay within 0 to 3, matching the four bones each
    // piece lists below: row 3 blends slots 3 and 0.
    rows.push_back({BlendPairLayout{static_cast<std::uint8_t>(r % 4), 0.75f},
                    BlendPairLayout{static_cast<std::uint8_t>((r + 1) % 4), 0.25f},
                    BlendPairLayout{0, 0.0f}});
  }
  for (std::size_t p = 0; p < parts; ++p) {
    auto& piece = m.piece("part" + std::to_string(p), "tar_skin_0" + std::to_string(p % 3));
    // Indices wrap at 22, the number of bones in player_skeleton(): part 20 lists 20, 21, 0 and 1.
    piece.bones = std::vector<std::uint16_t>{
        static_cast<std::uint16_t>(p % 22), static_cast<std::uint16_t>((p + 1) % 22),
        static_cast<std::uint16_t>((p + 2) % 22), static_cast<std::uint16_t>((p + 3) % 22)};
    if (p == 0) piece.payloads.push_back(blend_table_stream(rows));
    for (std::size_t k = 0; k < batches; ++k) {
      // One strip, every input vertex shown once, zigzagging so that no triangle is flat.
      SkinnedBatch batch;
      const std::size_t inputs = vertices;
      for (std::size_t i = 0; i < inputs; ++i) {
        SkinnedVertex v;
        // x and z grow linearly with i, so without the 7 added to y at odd vertices a strip's
        // points would all lie on one line.
        v.position = {static_cast<std::uint16_t>(30000 + 97 * i),
                      static_cast<std::uint16_t>(20000 + 131 * k + 7 * (i % 2)),
                      static_cast<std::uint16_t>(32768 + 53 * p + 11 * i)};
        v.blend = static_cast<std::uint16_t>(7 * ((i + k) % 16));
        v.uv = {static_cast<std::int16_t>(64 * i), static_cast<std::int16_t>(128 * k)};
        batch.inputs.push_back(v);
      }
      for (std::size_t o = 0; o < vertices; ++o) batch.outputs.push_back(static_cast<std::uint16_t>(o));
      batch.normals.assign(inputs, {0, 0, 1});
      piece.payloads.push_back(skinned_batch_stream(batch));
    }
  }
  return m.build();
}

}  // namespace kovo_testkit
