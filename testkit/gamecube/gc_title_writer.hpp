// Builders of the two sibling titles' GameCube character discs for tests and benchmarks, on the
// GameCube disc writer: their roster tables, look recipes, archives of model parts, skeletons and
// texture sheets, and the first title's kit table.
//
//   kovo_testkit::V3DiscBuilder d;
//   d.look(7, "body", "Body", "mod:body_a?skeletontype=player");
//   d.player({.id = 1, .last = "KtCM_BIG_RED", .looks = {{30, 7}}});
//   d.member("body_a.o", kovo_testkit::gc_part({.name = "body_a", .positions = ...}));
//   d.member("player.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton()));
//   auto disc = kovo_assets::gcdisc::GcDisc::open(*kovo_assets::gcn::Image::from_bytes(d.image()));
//
// The third title ("GW4E69"): big-endian NDF tables "/database/xdbplyr.ndf" (102 fields: texts 1,
// 2 and 14, pool-A look words 30 to 89, values elsewhere), "/database/xdbteam.ndf" (11 fields:
// texts 1 to 3) and "/database/xdbagame.ndf" (pool-A id, slot, name, text), and "/xf/player.viv"
// (members packed with RefPack or plain). The first title ("GQ9E69"): ADF tables
// "/database/xdbplyr.adf" (42 fields: texts 1, 2 and 35) and "/database/xdbteam.adf" (10 fields:
// texts 0, 1, 2 and 9), the five archives "/xbigf002.viv" to "/xbigf006.viv" (members RefPack-
// packed) and a DOL whose data section 0 is loaded at 0x8025CAA8 and holds the kit table (40
// records of 32 bytes) followed by the kits' texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovo_assets/models/qwml/bone.hpp"
#include "testkit/db/adf_writer.hpp"
#include "testkit/gamecube/gcn_writer.hpp"

namespace kovo_testkit {

// ---- archive members ----

// A model part in the third title's layout (which both titles' model reader takes): one mesh of
// triangles over the positions (three vertices a triangle, each its own position, normal (0, 0, 1)
// and UV (i, 0)); every vertex skinned wholly to `bone`, or to `bones[i]` when given. With
// `texture` the batch names that shape. With `skeleton` the object carries its own bones too.
struct GcPart {
  std::string name = "part";
  std::optional<std::string> texture = std::nullopt;
  std::vector<std::array<float, 3>> positions = {};
  std::uint8_t bone = 0;
  std::vector<std::uint8_t> bones = {};
  std::vector<kovo_assets::qwml::Bone> skeleton = {};
  // Batches drawing the same list (each becomes a mesh).
  std::size_t batches = 1;
  // Zero bytes at the end of the object's data.
  std::uint32_t padding = 0;
};
[[nodiscard]] std::vector<std::uint8_t> gc_part(const GcPart& part);
// A part of `triangles` triangles standing from y = `low` to y = `high` (the first vertex at
// `low`, the last at `high`), skinned to `bone`.
[[nodiscard]] GcPart gc_column(std::string name, std::size_t triangles, float low, float high,
                               std::uint8_t bone = 0);

// A skeleton object: the bones' records under "__Skeleton::rig" and a "__Bone::<name>" symbol
// for each named bone.
[[nodiscard]] std::vector<std::uint8_t> gc_skeleton_object(std::span<const kovo_assets::qwml::Bone> bones);
// The first `count` bones of a body rig named and parented as the primary player skeleton, with
// identity rotations, locals and inverse binds that agree (no bind mismatch): the root at
// (0, `root_y`, 0), each leg bone 0.1 out and 0.4 down from its parent, every other bone 0.1 out
// and 0.25 up ("out" is +x for "L" bones, -x for "R" bones, 0 otherwise).
[[nodiscard]] std::vector<kovo_assets::qwml::Bone> gc_body_skeleton(float root_y = 2.025f,
                                                                    std::size_t count = 22);
// The world position of each bone of a skeleton whose inverse binds are translations only.
[[nodiscard]] std::vector<std::array<float, 3>> gc_joint_positions(
    std::span<const kovo_assets::qwml::Bone> bones);

// A texture sheet of RGBA8 pictures, each with its position.
struct GcPicture {
  std::string name;
  std::uint16_t width = 1;
  std::uint16_t height = 1;
  std::vector<std::uint8_t> rgba = {};  // width x height x 4; empty: every pixel `fill`
  std::array<std::uint8_t, 4> fill = {255, 255, 255, 255};
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};
[[nodiscard]] std::vector<std::uint8_t> gc_sheet(const std::vector<GcPicture>& pictures);

// ---- the third title ----

class V3DiscBuilder {
 public:
  struct Player {
    std::int16_t id = 0;
    std::optional<std::string> last = std::nullopt;
    std::optional<std::string> first = std::nullopt;
    std::int16_t jersey = -1;
    std::int16_t kind = 0;  // as stored: 0 league, 1 kovo, 2 legend, 3 guest, 4 generic, 5 preset
    std::int16_t team = -1;
    std::int16_t position = -1;
    std::optional<std::string> nickname = std::nullopt;
    std::int16_t height = 0;
    std::int16_t weight = 0;
    bool female = false;
    bool kid = false;
    // (column 30..89, look id) pairs.
    std::vector<std::pair<std::size_t, std::uint32_t>> looks = {};
    std::array<std::int16_t, 11> ratings = {};
  };
  struct Team {
    std::int16_t id = 0;
    std::optional<std::string> key = std::nullopt;
    std::optional<std::string> city = std::nullopt;
    std::optional<std::string> nickname = std::nullopt;
    std::vector<std::int16_t> players = {};  // up to six player ids, fields 5..10 (-1 for the rest)
  };

  V3DiscBuilder();
  // Gives the record index.
  std::size_t player(const Player& p);
  V3DiscBuilder& team(const Team& t);
  V3DiscBuilder& look(std::uint32_t id, std::string_view slot, std::string_view name, std::string_view text);
  // A member of "/xf/player.viv"; `packed` stores it RefPack-packed.
  V3DiscBuilder& member(std::string_view name, std::vector<std::uint8_t> bytes, bool packed = true);
  // A member of "/xf/anims.viv" (an animation bank, AnimBankBuilder big-endian), RefPack-packed.
  // The archive is written once it has a member.
  V3DiscBuilder& bank(std::string_view name, std::vector<std::uint8_t> bytes);
  V3DiscBuilder& game_id(std::string_view id);
  // Leaves a table out of the disc ("/database/xdbteam.ndf" and so on).
  V3DiscBuilder& without(std::string_view path);

  AdfWriter& players() { return players_; }
  AdfWriter& teams() { return teams_; }
  AdfWriter& looks() { return looks_; }

  // The disc writer with every file added (more may be added before building it).
  [[nodiscard]] GcnWriter writer() const;
  [[nodiscard]] std::vector<std::uint8_t> image() const;

 private:
  AdfWriter players_;
  AdfWriter teams_;
  AdfWriter looks_;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members_;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> banks_;
  std::string game_id_ = "GW4E69";
  std::vector<std::string> without_;
};

// ---- the first title ----

// One animation of a first-title ".ani" bank. Frames F = the root path's length, bones B = the
// first frame's length, unless `frames`/`bones` say otherwise (written as given). Raw: `poses`
// holds every frame; delta-packed (flags bit 1): `poses` holds the first frame and `deltas` the
// B x 4 indices of each further frame.
struct V1Animation {
  std::uint32_t flags = 0;
  std::vector<std::array<float, 3>> root = {};
  std::vector<std::vector<std::array<float, 4>>> poses = {};
  std::vector<std::uint8_t> deltas = {};
  std::optional<std::uint32_t> frames = std::nullopt;
  std::optional<std::uint32_t> bones = std::nullopt;
  // The data offset of an earlier animation instead of data of its own.
  std::optional<std::size_t> data_of = std::nullopt;
};
// The table of 16-byte entries, then each animation's root block and rotations, big-endian.
[[nodiscard]] std::vector<std::uint8_t> v1_bank(const std::vector<V1Animation>& animations);

class V1DiscBuilder {
 public:
  struct Player {
    std::int16_t id = 0;
    std::optional<std::string> last = std::nullopt;
    std::optional<std::string> first = std::nullopt;
    std::int16_t team = 0;
    std::int16_t position = -1;
    std::int16_t jersey = -1;
    std::int16_t height = 0;
    std::int16_t weight = 0;
    std::array<std::int16_t, 11> ratings = {};
    std::int16_t size = 0;                            // field 34
    std::optional<std::string> model = std::nullopt;  // field 35
    std::int16_t skin = 0;                            // 36
    std::int16_t shoe = 0;                            // 37
    std::int16_t variant = 0;                         // 38
    std::int16_t own_body = 0;                        // 39
    std::int16_t body_kit = -1;                       // 40
    std::int16_t head_kit = -1;                       // 41
  };
  struct Team {
    std::optional<std::string> full = std::nullopt;
    std::optional<std::string> city = std::nullopt;
    std::optional<std::string> nickname = std::nullopt;
    std::optional<std::string> jersey = std::nullopt;  // field 9
  };
  struct Kit {
    std::string first;
    std::int32_t value = 0;
    std::string second;
  };

  V1DiscBuilder();
  std::size_t player(const Player& p);
  V1DiscBuilder& team(const Team& t);
  // A member of archive `archive` (0 to 4: "/xbigf002.viv" .. "/xbigf006.viv"), RefPack-packed.
  V1DiscBuilder& member(std::size_t archive, std::string_view name, std::vector<std::uint8_t> bytes);
  // The kit table's records (the first 40 are written; missing ones repeat the last, or are
  // empty texts of value 0). Without kits the DOL has no section at the table's address.
  V1DiscBuilder& kits(std::vector<Kit> kits);
  // Writes the first kit's first-text address as this value (one outside every section).
  V1DiscBuilder& first_kit_address(std::uint32_t address);
  // "/anim/<name>".
  V1DiscBuilder& bank(std::string_view name, std::vector<std::uint8_t> bytes);
  // main.dol's animation tables, each in a section of its own at its address, written only when
  // set (an empty list too): the 256 deltas (missing ones 0), the 22 mirror records (partner,
  // mode; missing ones (99, 0), a partner past every rig), and the bottom bank's names (the
  // address table followed by the texts; `name_addresses` replaces addresses by position).
  V1DiscBuilder& deltas(std::vector<float> deltas);
  V1DiscBuilder& mirror(std::vector<std::pair<std::uint32_t, std::uint32_t>> records);
  V1DiscBuilder& bot_names(std::vector<std::string> names,
                           std::map<std::size_t, std::uint32_t> name_addresses = {});

  AdfWriter& players() { return players_; }

  // The disc writer with every file and table added (more may be added before building it).
  [[nodiscard]] GcnWriter writer() const;
  [[nodiscard]] std::vector<std::uint8_t> image() const;

 private:
  AdfWriter players_;
  AdfWriter teams_;
  std::array<std::vector<std::pair<std::string, std::vector<std::uint8_t>>>, 5> archives_;
  std::vector<Kit> kits_;
  std::optional<std::uint32_t> first_kit_address_;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> banks_;
  std::optional<std::vector<float>> deltas_;
  std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> mirror_;
  std::optional<std::vector<std::string>> bot_names_;
  std::map<std::size_t, std::uint32_t> name_addresses_;
};

}  // namespace kovo_testkit
