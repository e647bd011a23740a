/*
 * Generates model parts, rigs, picture sheets and animation banks as bytes, and gathers them in
 * two disc builders, one per title. Adding a player, team or look writes a table record at once,
 * while members, banks and the executable's tables are kept until writer() lays them out. That
 * method is const and builds a fresh GcnWriter from the stored state on each call, so a test can
 * adjust the result before building it or keep adding to the builder; image() is the shortcut to
 * the final bytes. Text pointers in the first title's executable are computed from fixed load
 * addresses, which must also reach its header.
 */
#include "testkit/gamecube/gc_title_writer.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "testkit/art/shpg_writer.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/refpack_writer.hpp"
#include "testkit/gamecube/gc_model_writer.hpp"

namespace kovo_testkit {

namespace {

using FieldKind = kovo_assets::db::FieldKind;
using kovo_assets::qwml::Bone;

// The load address is used twice: as the base of the text pointers inside the section and as the
// address in the executable's header. Both have to agree, or the pointers would lead outside the
// section.
constexpr std::uint32_t kKitTable = 0x8025CAA8;
// A DOL numbers its sections through text and data together: 0 to 6 are text and 7 to 17 are data,
// so the four tables sit in the first four data sections.
constexpr std::size_t kKitSection = 7;
constexpr std::uint32_t kDeltaTable = 0x8025B668;
constexpr std::uint32_t kMirrorTable = 0x8025BB6C;
constexpr std::uint32_t kBotNames = 0x80252980;
constexpr std::size_t kDeltaSection = 8;
constexpr std::size_t kMirrorSection = 9;
constexpr std::size_t kNamesSection = 10;

std::vector<std::uint8_t> packed(std::span<const std::uint8_t> bytes) { return refpack_pack(bytes).bytes; }

std::vector<FieldKind> v3_player_kinds() {
  std::vector<FieldKind> kinds(102, FieldKind::Value);
  kinds[1] = kinds[2] = kinds[14] = FieldKind::String;
  // Both ends are included, giving 60 look columns. Player::looks has to name columns in this
  // range to hit cells of this kind; the ratings follow from column 91 to the last, 101.
  for (std::size_t c = 30; c <= 89; ++c) kinds[c] = FieldKind::PoolA;
  return kinds;
}

std::vector<FieldKind> v3_team_kinds() {
  std::vector<FieldKind> kinds(11, FieldKind::Value);
  kinds[1] = kinds[2] = kinds[3] = FieldKind::String;
  return kinds;
}

std::vector<FieldKind> v1_player_kinds() {
  std::vector<FieldKind> kinds(42, FieldKind::Value);
  kinds[1] = kinds[2] = kinds[35] = FieldKind::String;
  return kinds;
}

std::vector<FieldKind> v1_team_kinds() {
  std::vector<FieldKind> kinds(10, FieldKind::Value);
  kinds[0] = kinds[1] = kinds[2] = kinds[9] = FieldKind::String;
  return kinds;
}

void text_if(AdfWriter& t, std::size_t r, std::size_t f, const std::optional<std::string>& s) {
  // An absent value leaves the cell unwritten, whereas an empty string is still written as text.
  if (s) t.text(r, f, *s);
}

}  // namespace

// ---- archive members ----

std::vector<std::uint8_t> gc_part(const GcPart& part) {
  GcModelWriter m;
  m.symbol("__Model:::" + part.name, m.text(part.name));
  const std::size_t n = part.positions.size();
  // Vertex counts and indices are stored in 16 bits, hence the upper limit. Zero vertices pass the
  // check and give empty streams and a primitive without vertices.
  if (n % 3 != 0 || n > 65535) throw std::logic_error("gc_part: whole triangles of at most 65535 vertices");
  std::vector<float> xyz;
  std::vector<std::int16_t> normals, uvs;
  for (std::size_t i = 0; i < n; ++i) {
    xyz.insert(xyz.end(), part.positions[i].begin(), part.positions[i].end());
    normals.insert(normals.end(), {0, 0, 64});
    // The mask keeps the first coordinate from turning negative in its signed 16 bits; it equals
    // the vertex number up to 32767 and starts again at 0 for vertex 32768.
    uvs.insert(uvs.end(), {static_cast<std::int16_t>(i & 0x7FFF), 0});
  }
  const std::uint32_t positions = m.floats(xyz);
  const std::uint32_t normal_at = m.shorts(normals);
  const std::uint32_t uv_at = m.shorts(uvs);
  const auto count = static_cast<std::uint16_t>(n);
  // Sizes are in bytes: 12 per position, 6 per normal and 4 per uv pair. Nine vertices give 108,
  // 54 and 36.
  m.stream_table("Coordinates", {{0, count, static_cast<std::uint32_t>(n * 12), positions}});
  m.stream_table("Normals", {{0, count, static_cast<std::uint32_t>(n * 6), normal_at}});
  m.stream_table("UV", {{0, count, static_cast<std::uint32_t>(n * 4), uv_at}});

  // One blend row per distinct bone, in order of first use.
  std::vector<std::uint8_t> row_bones;
  GxPrimitive triangles{0x90, {}};
  for (std::size_t i = 0; i < n; ++i) {
    // One bone for the whole part unless a list is given; that list needs an entry per vertex,
    // since at() throws when it is too short.
    const std::uint8_t bone = part.bones.empty() ? part.bone : part.bones.at(i);
    auto at = std::find(row_bones.begin(), row_bones.end(), bone);
    // The iterator is taken anew from insert, because growing the vector can invalidate the old
    // one and the row number is computed from it.
    if (at == row_bones.end()) at = row_bones.insert(row_bones.end(), bone);
    const auto row = static_cast<std::uint8_t>(at - row_bones.begin());
    const auto index = static_cast<std::uint16_t>(i);
    // The matrix byte is three times the row, so row 2 is written as 6. It holds rows up to 85
    // (255), which limits a part to 86 distinct bones. One index serves position, normal and uv
    // because the three arrays run in parallel.
    triangles.vertices.push_back(GxVertex{static_cast<std::uint8_t>(row * 3), index, index, index});
  }
  // The width follows the vertex count: 255 vertices use one-byte indices, and the next whole
  // triangle, 258, switches all three to two bytes.
  const std::uint8_t width = n > 255 ? 2 : 1;
  std::vector<GxRow> rows;
  // Full weight goes to a single bone; the other three influences stay at their defaults and
  // become zero words.
  for (std::uint8_t b : row_bones) rows.push_back({GxInfluence{b, 1.0f}});
  const std::uint32_t rows_at = m.put(gx_rows(rows));
  // Each batch its own copy of the list: a list taken by one batch is not read again.
  for (std::size_t b = 0; b < part.batches; ++b) {
    const std::uint32_t list = m.put(gx_list({triangles}, GxWidths{width, width, width}));
    GcModelWriter::V3Batch batch{.display_list = list, .coordinates = positions};
    if (part.texture) batch.texture = "__QWML::TAR:::x;SHAPENAME=" + *part.texture;
    // All batches point at the same rows and positions; only the display list is repeated.
    batch.rows = rows_at;
    batch.row_count = static_cast<std::uint32_t>(rows.size());
    m.v3_batch(batch);
  }
  if (part.padding > 0) m.zeros(part.padding);
  if (!part.skeleton.empty()) {
    m.skeleton("__Skeleton::rig", part.skeleton);
    for (std::size_t i = 0; i < part.skeleton.size(); ++i) {
      // A bone without a name gets no symbol, but the index written for the others is still their
      // position in the skeleton.
      if (!part.skeleton[i].name.empty())
        m.bone_symbol("__Bone::" + part.skeleton[i].name, static_cast<std::uint32_t>(i));
    }
  }
  return m.build().bytes;
}

// Stacks separate triangles so that their vertices climb evenly from `low` to `high`, both reached
// exactly by the first and last vertex. Two triangles from 3 to 5 have heights 3, 3.4, 3.8, 4.2,
// 4.6 and 5.
GcPart gc_column(std::string name, std::size_t triangles, float low, float high, std::uint8_t bone) {
  GcPart part;
  part.name = std::move(name);
  part.bone = bone;
  const std::size_t n = triangles * 3;
  for (std::size_t i = 0; i < n; ++i) {
    const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    // The second vertex of each triangle moves out in x and the third in z, so no triangle
    // collapses to a line.
    const float x = (i % 3 == 1) ? 0.5f : 0.0f;
    const float z = (i % 3 == 2) ? 0.5f : 0.0f;
    part.positions.push_back({x, low + (high - low) * t, z});
  }
  return part;
}

std::vector<std::uint8_t> gc_skeleton_object(std::span<const Bone> bones) {
  GcModelWriter m;
  // These bytes put the skeleton at offset 8, so its symbol has a value other than 0.
  m.zeros(8);
  m.skeleton("__Skeleton::rig", bones);
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (!bones[i].name.empty()) m.bone_symbol("__Bone::" + bones[i].name, static_cast<std::uint32_t>(i));
  }
  return m.build().bytes;
}

std::vector<Bone> gc_body_skeleton(float root_y, std::size_t count) {
  struct Row {
    const char* name;
    int parent;
  };
  // Each parent stands before its children. The loop below relies on this when it reads world[p],
  // and cutting the list to a shorter `count` still leaves every parent present.
  static constexpr Row kRows[] = {
      {"Root", -1},    {"LThigh", 0},       {"LLowLeg", 1},      {"LFoot", 2},      {"LToe", 3},
      {"RThigh", 0},   {"RLowLeg", 5},      {"RFoot", 6},        {"RToe", 7},       {"LowerTorso", 0},
      {"MidTorso", 9}, {"UpperTorso", 10},  {"LCollarBone", 11}, {"LUpperArm", 12}, {"LLowArm", 13},
      {"LHand", 14},   {"RCollarBone", 11}, {"RUpperArm", 16},   {"RLowArm", 17},   {"RHand", 18},
      {"Neck", 11},    {"Head", 20},
  };
  count = std::min(count, std::size(kRows));
  std::vector<Bone> bones;
  std::vector<std::array<float, 3>> world;
  for (std::size_t i = 0; i < count; ++i) {
    Bone b;
    b.name = kRows[i].name;
    b.extra = static_cast<std::uint32_t>(i);
    std::array<float, 3> w{0, root_y, 0};
    if (kRows[i].parent >= 0) {
      const auto p = static_cast<std::size_t>(kRows[i].parent);
      b.parent = p;
      const float side = b.name[0] == 'L' ? 0.1f : b.name[0] == 'R' ? -0.1f : 0.0f;
      // Rows 1 to 8 step down by 0.4 and the others up by 0.25. With the root at 2.025, "LThigh"
      // is at height 1.625 and "LLowLeg" at 1.225.
      const bool leg = i >= 1 && i <= 8;
      b.translation = {side, leg ? -0.4f : 0.25f, 0.0f};
      // World positions are plain sums of translations, which holds because no bone here is given
      // a rotation.
      w = {world[p][0] + b.translation[0], world[p][1] + b.translation[1], world[p][2] + b.translation[2]};
    } else {
      b.translation = w;
    }
    // Elements 12 to 14 are the matrix's translation; negating the world position there moves the
    // joint back to the origin.
    b.inverse_bind[12] = -w[0];
    b.inverse_bind[13] = -w[1];
    b.inverse_bind[14] = -w[2];
    world.push_back(w);
    bones.push_back(std::move(b));
  }
  return bones;
}

std::vector<std::array<float, 3>> gc_joint_positions(std::span<const Bone> bones) {
  std::vector<std::array<float, 3>> out;
  // Undoes the negation made in gc_body_skeleton. It yields joint positions only for inverse binds
  // that are pure translations, as that function makes them.
  for (const Bone& b : bones) out.push_back({-b.inverse_bind[12], -b.inverse_bind[13], -b.inverse_bind[14]});
  return out;
}

std::vector<std::uint8_t> gc_sheet(const std::vector<GcPicture>& pictures) {
  std::vector<ShpgPicture> out;
  for (const GcPicture& p : pictures) {
    std::vector<std::uint8_t> rgba = p.rgba;
    // An empty pixel list means one flat colour: a 2 x 2 picture repeats `fill` four times, 16
    // bytes.
    if (rgba.empty()) {
      for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i)
        rgba.insert(rgba.end(), p.fill.begin(), p.fill.end());
    }
    out.push_back(
        {p.name, {shpg_picture(0x16, p.width, p.height, rgba8_tiles(p.width, p.height, rgba), p.x, p.y)}});
  }
  return shpg_sheet(out);
}

// ---- the third title ----

V3DiscBuilder::V3DiscBuilder()
    : players_(v3_player_kinds()),
      teams_(v3_team_kinds()),
      looks_({FieldKind::PoolA, FieldKind::String, FieldKind::String, FieldKind::String}) {
  players_.big_endian().string_shift(2);
  teams_.big_endian();
  looks_.big_endian().string_shift(2);
}

std::size_t V3DiscBuilder::player(const Player& p) {
  AdfWriter& t = players_;
  const std::size_t r = t.add_record();
  t.cell(r, 0, p.id);
  text_if(t, r, 1, p.last);
  text_if(t, r, 2, p.first);
  t.cell(r, 4, p.jersey).cell(r, 5, p.kind).cell(r, 12, p.team).cell(r, 13, p.position);
  text_if(t, r, 14, p.nickname);
  t.cell(r, 18, p.height).cell(r, 19, p.weight).cell(r, 22, p.female ? 1 : 0).cell(r, 23, p.kid ? 1 : 0);
  for (const auto& [column, id] : p.looks) t.word(r, column, id);
  // Eleven ratings fill columns 91 to 101, the end of the 102-column record.
  for (std::size_t i = 0; i < 11; ++i) t.cell(r, 91 + i, p.ratings[i]);
  return r;
}

V3DiscBuilder& V3DiscBuilder::team(const Team& team) {
  AdfWriter& t = teams_;
  const std::size_t r = t.add_record();
  t.cell(r, 0, team.id);
  text_if(t, r, 1, team.key);
  text_if(t, r, 2, team.city);
  text_if(t, r, 3, team.nickname);
  // All six slots are written: players {4, 9} give 4, 9, -1, -1, -1, -1, and ids after the sixth
  // are ignored.
  for (std::size_t i = 0; i < 6; ++i)
    t.cell(r, 5 + i, i < team.players.size() ? team.players[i] : std::int16_t{-1});
  return *this;
}

V3DiscBuilder& V3DiscBuilder::look(std::uint32_t id, std::string_view slot, std::string_view name,
                                   std::string_view text) {
  const std::size_t r = looks_.add_record();
  looks_.word(r, 0, id).text(r, 1, slot).text(r, 2, name).text(r, 3, text);
  return *this;
}

V3DiscBuilder& V3DiscBuilder::member(std::string_view name, std::vector<std::uint8_t> bytes, bool pack) {
  // Packing happens on adding, so the stored bytes are final. Members are appended without a check
  // for an equal name.
  members_.emplace_back(std::string(name), pack ? packed(bytes) : std::move(bytes));
  return *this;
}

V3DiscBuilder& V3DiscBuilder::bank(std::string_view name, std::vector<std::uint8_t> bytes) {
  banks_.emplace_back(std::string(name), packed(bytes));
  return *this;
}

V3DiscBuilder& V3DiscBuilder::game_id(std::string_view id) {
  game_id_ = std::string(id);
  return *this;
}

V3DiscBuilder& V3DiscBuilder::without(std::string_view path) {
  without_.emplace_back(path);
  return *this;
}

GcnWriter V3DiscBuilder::writer() const {
  GcnWriter w;
  w.game_id(game_id_).title("Street Game");
  w.dol_section(0, std::vector<std::uint8_t>(64, 0));
  const auto add = [&](std::string_view path, std::vector<std::uint8_t> bytes) {
    // Paths are compared whole and with their leading slash, which is then cut for GcnWriter. A
    // path given to without() that matches nothing has no effect.
    if (std::find(without_.begin(), without_.end(), path) == without_.end())
      w.file(path.substr(1), std::move(bytes));
  };
  add("/database/xdbplyr.ndf", players_.bytes());
  add("/database/xdbteam.ndf", teams_.bytes());
  add("/database/xdbagame.ndf", looks_.bytes());
  BigWriter big("BIGF");
  for (const auto& [name, bytes] : members_) big.add(name, bytes);
  add("/xf/player.viv", big.build());
  // Without banks the disc has no "/xf/anims.viv" at all, while "/xf/player.viv" is written even
  // when it is empty.
  if (!banks_.empty()) {
    BigWriter anims("BIGF");
    for (const auto& [name, bytes] : banks_) anims.add(name, bytes);
    add("/xf/anims.viv", anims.build());
  }
  return w;
}

std::vector<std::uint8_t> V3DiscBuilder::image() const { return writer().build().bytes; }

// ---- the first title ----

V1DiscBuilder::V1DiscBuilder() : players_(v1_player_kinds()), teams_(v1_team_kinds()) {
  players_.big_endian().string_shift(2);
  teams_.big_endian();
}

std::size_t V1DiscBuilder::player(const Player& p) {
  AdfWriter& t = players_;
  const std::size_t r = t.add_record();
  t.cell(r, 0, p.id);
  text_if(t, r, 1, p.last);
  text_if(t, r, 2, p.first);
  t.cell(r, 3, p.team)
      .cell(r, 5, p.position)
      .cell(r, 6, p.jersey)
      .cell(r, 15, p.height)
      .cell(r, 16, p.weight);
  for (std::size_t i = 0; i < 11; ++i) t.cell(r, 22 + i, p.ratings[i]);
  t.cell(r, 34, p.size);
  text_if(t, r, 35, p.model);
  t.cell(r, 36, p.skin).cell(r, 37, p.shoe).cell(r, 38, p.variant).cell(r, 39, p.own_body);
  t.cell(r, 40, p.body_kit).cell(r, 41, p.head_kit);
  return r;
}

V1DiscBuilder& V1DiscBuilder::team(const Team& team) {
  const std::size_t r = teams_.add_record();
  text_if(teams_, r, 0, team.full);
  text_if(teams_, r, 1, team.city);
  text_if(teams_, r, 2, team.nickname);
  text_if(teams_, r, 9, team.jersey);
  return *this;
}

V1DiscBuilder& V1DiscBuilder::member(std::size_t archive, std::string_view name,
                                     std::vector<std::uint8_t> bytes) {
  // at() throws for an archive index outside the array. Members of this title are always packed.
  archives_.at(archive).emplace_back(std::string(name), packed(bytes));
  return *this;
}

V1DiscBuilder& V1DiscBuilder::kits(std::vector<Kit> kits) {
  kits_ = std::move(kits);
  return *this;
}

V1DiscBuilder& V1DiscBuilder::first_kit_address(std::uint32_t address) {
  first_kit_address_ = address;
  return *this;
}

V1DiscBuilder& V1DiscBuilder::bank(std::string_view name, std::vector<std::uint8_t> bytes) {
  // Kept as given, unlike the third title's banks, which are RefPack-packed.
  banks_.emplace_back(std::string(name), std::move(bytes));
  return *this;
}

V1DiscBuilder& V1DiscBuilder::deltas(std::vector<float> deltas) {
  deltas_ = std::move(deltas);
  return *this;
}

V1DiscBuilder& V1DiscBuilder::mirror(std::vector<std::pair<std::uint32_t, std::uint32_t>> records) {
  mirror_ = std::move(records);
  return *this;
}

V1DiscBuilder& V1DiscBuilder::bot_names(std::vector<std::string> names,
                                        std::map<std::size_t, std::uint32_t> name_addresses) {
  bot_names_ = std::move(names);
  name_addresses_ = std::move(name_addresses);
  return *this;
}

std::vector<std::uint8_t> v1_bank(const std::vector<V1Animation>& animations) {
  Writer w;
  // The 16-byte records come first and are patched once each animation's data offset is known.
  w.fill(16 * animations.size());
  std::vector<std::uint32_t> data(animations.size());
  for (std::size_t i = 0; i < animations.size(); ++i) {
    const V1Animation& a = animations[i];
    // The frame count comes from the root keys, not the poses, since a delta-coded animation has
    // fewer poses than frames. Explicit values override both counts without changing the data
    // written.
    const std::uint32_t frames = a.frames.value_or(static_cast<std::uint32_t>(a.root.size()));
    const std::uint32_t bones =
        a.bones.value_or(a.poses.empty() ? 0u : static_cast<std::uint32_t>(a.poses.front().size()));
    if (a.data_of) {
      // Shares the data of an earlier animation; its own root, poses and deltas are not written.
      // The index must point backwards, because a later entry's offset is still 0 at this point.
      data[i] = data.at(*a.data_of);
    } else {
      // Offsets count from the start of the bank. With two animations, the first's data is at 32;
      // two root keys (32 bytes) and two six-bone poses (192 bytes) put the second at 256.
      data[i] = static_cast<std::uint32_t>(w.size());
      // A zero word pads each root key to 16 bytes, the size of one quaternion.
      for (const auto& p : a.root) w.f32_be(p[0]).f32_be(p[1]).f32_be(p[2]).u32_be(0);
      for (const auto& pose : a.poses) {
        for (const auto& q : pose) w.f32_be(q[0]).f32_be(q[1]).f32_be(q[2]).f32_be(q[3]);
      }
      w.raw(a.deltas);
    }
    w.patch_u32_be(16 * i, frames);
    w.patch_u32_be(16 * i + 4, bones);
    w.patch_u32_be(16 * i + 8, data[i]);
    w.patch_u32_be(16 * i + 12, a.flags);
  }
  return w.bytes();
}

GcnWriter V1DiscBuilder::writer() const {
  GcnWriter w;
  w.game_id("GQ9E69").title("Street Game");
  w.dol_section(0, std::vector<std::uint8_t>(64, 0));
  if (!kits_.empty()) {
    // The table, then the texts, each text once.
    Writer section;
    // Room for 40 records of 32 bytes, 1280 in all, so the first text lands at the table's address
    // plus 0x500.
    section.fill(40 * 32);
    std::map<std::string, std::uint32_t> placed;
    const auto text_at = [&](const std::string& s) {
      const auto [at, added] = placed.try_emplace(s, 0);
      if (added) {
        // The address is taken before the text is appended, so it names the text's first byte.
        // Equal strings share one address.
        at->second = kKitTable + static_cast<std::uint32_t>(section.size());
        section.cstr(s);
      }
      return at->second;
    };
    for (std::size_t i = 0; i < 40; ++i) {
      // The last kit is repeated for the records beyond the list, so a single kit fills all 40.
      const Kit& kit = kits_[std::min(i, kits_.size() - 1)];
      std::uint32_t first = text_at(kit.first);
      // Replaces only the pointer of record 0; the text itself has already been placed.
      if (i == 0 && first_kit_address_) first = *first_kit_address_;
      const std::uint32_t second = text_at(kit.second);
      section.patch_u32_be(32 * i, first);
      section.patch_u32_be(32 * i + 4, static_cast<std::uint32_t>(kit.value));
      section.patch_u32_be(32 * i + 8, second);
    }
    w.dol_section(kKitSection, section.bytes());
  }
  // The animation tables' sections, each loaded at its table's address.
  std::vector<std::pair<std::size_t, std::uint32_t>> loads;
  if (deltas_) {
    Writer section;
    // The table has 256 entries whatever was given: missing ones are 0 and surplus ones are
    // dropped.
    for (std::size_t i = 0; i < 256; ++i) section.f32_be(i < deltas_->size() ? (*deltas_)[i] : 0.0f);
    w.dol_section(kDeltaSection, section.bytes());
    loads.emplace_back(kDeltaSection, kDeltaTable);
  }
  if (mirror_) {
    Writer section;
    for (std::size_t i = 0; i < 22; ++i) {
      // Bones without a record get partner 99, which is none of the 22, and mode 0.
      const auto [partner, mode] =
          i < mirror_->size() ? (*mirror_)[i] : std::pair<std::uint32_t, std::uint32_t>{99, 0};
      section.u32_be(0).u32_be(partner).u32_be(mode);
    }
    w.dol_section(kMirrorSection, section.bytes());
    loads.emplace_back(kMirrorSection, kMirrorTable);
  }
  if (bot_names_) {
    Writer section;
    // The pointers come first and the texts follow. For "STANDTALL" and "RUN_3" the texts start at
    // 0x80252988 and 0x80252992, counting the ten bytes of the first with its terminator.
    section.fill(4 * bot_names_->size());
    for (std::size_t i = 0; i < bot_names_->size(); ++i) {
      const auto given = name_addresses_.find(i);
      // A given address replaces the pointer alone; the name's text is still written, so later
      // names keep their places.
      section.patch_u32_be(4 * i, given != name_addresses_.end()
                                      ? given->second
                                      : kBotNames + static_cast<std::uint32_t>(section.size()));
      section.cstr((*bot_names_)[i]);
    }
    w.dol_section(kNamesSection, section.bytes());
    loads.emplace_back(kNamesSection, kBotNames);
  }
  for (const auto& [name, bytes] : banks_) w.file("anim/" + name, bytes);
  w.file("database/xdbplyr.adf", players_.bytes());
  w.file("database/xdbteam.adf", teams_.bytes());
  static constexpr const char* kArchives[] = {"xbigf002.viv", "xbigf003.viv", "xbigf004.viv", "xbigf005.viv",
                                              "xbigf006.viv"};
  for (std::size_t a = 0; a < 5; ++a) {
    BigWriter big("BIGF");
    for (const auto& [name, bytes] : archives_[a]) big.add(name, bytes);
    w.file(kArchives[a], big.build());
  }
  // The kit section's load address: the table's own.
  if (!kits_.empty()) loads.emplace_back(kKitSection, kKitTable);
  // A DOL header lists its section load addresses from 0x48, four bytes each, so section 7 has its
  // word at 0x64.
  for (const auto& [section, address] : loads) w.header_word(kGcnDolOffset + 0x48 + 4 * section, address);
  return w;
}

std::vector<std::uint8_t> V1DiscBuilder::image() const { return writer().build().bytes; }

}  // namespace kovo_testkit
