// Dressed players: the body model, morph targets, texture sheets and accessory models that make
// up one player on court, read from the disc's two player archives.
//
//   /XF/XF000002   league and fixed-model players: bodies, head morphs, kit and shorts sheets,
//                  accessories; the player skeleton at entry 941
//   /XF/XF000001   created players' bodies, morphs and sheets, and the named body-part models
//
// Both are BIG archives addressed by entry position. Entries are model objects, skeletons, morph
// targets or SHPS sheets, as each step expects.
//
// Failures end the operation; no partial look is returned. Messages (format unless noted):
//   "<name> has no model"                        the record describes no model
//   not found "<archive> entry <n>"              an entry past the archive's end
//   "<archive> entry <n>: <error>"               a model or sheet that does not parse
//   "morph target of <name>: <error>"            a league player's head morph
//   "morph target <n> of <name>: <error>"        a created player's morphs
//   not found "player skeleton", not found "player model <name>", "<name>: <error>"
//   "textures of <name> take more than <n> bytes"  the pictures copied into the look would pass
//                                                16 bytes per byte of the entries read, plus 32 MiB
// Disc read errors and morph application errors pass through unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/model.hpp"

namespace kovo_assets::player {

inline constexpr std::string_view kPlayerArchive = "/XF/XF000002";
inline constexpr std::string_view kPartsArchive = "/XF/XF000001";
// The player skeleton shared by every player model.
inline constexpr const char* kSkeletonArchive = "/XF/XF000002";
inline constexpr std::size_t kSkeletonEntry = 941;

struct Look {
  // The dressed body first, then accessory and extra models in the order read.
  std::vector<qwml::Model> models;
  // Mesh groups shown besides the default ones (a name may repeat).
  std::vector<std::string> shown;
  std::optional<std::array<float, 3>> body_scale;
  std::optional<std::array<float, 3>> head_scale;
  // By texture name; a mesh binds its texture through this map.
  std::map<std::string, ssh::Texture> textures;
  // The record's height times 1.2, cut toward zero to single precision, over 78.
  float height_scale = 0;

  // Whether a mesh group of the look is drawn: a group shown by default (default_groups), or one
  // the look turns on by exactly that name (byte for byte, letter case included).
  [[nodiscard]] bool shows(std::string_view group) const;
};

// A created player's parts, entries of /XF/XF000001.
struct Recipe {
  std::size_t body = 0;
  std::optional<std::size_t> extra_model;            // the hair model
  std::array<std::optional<std::size_t>, 3> morphs;  // face, beard (optional), shoe band
  std::array<std::optional<std::size_t>, 3> sheets;  // skin, top (optional), bottoms
  std::optional<std::size_t> hair;
  std::optional<std::size_t> beard;
  std::size_t shoe = 0;
  friend bool operator==(const Recipe&, const Recipe&) = default;
};

// The parts of the created-player look the database computes.
[[nodiscard]] Recipe recipe(const db::CreatedLook& look);

// The look of one player: the active roster file's look for the record when it has one, else
// the record's own. `second_kit` picks the second kit; `kit_team` (below 29) the side whose kit a
// created player wears; `shorts_pick` one of the shorts sheet's pictures (modulo their count).
[[nodiscard]] Result<Look> look_dressed(iso::Iso& iso, const db::Player& player, bool second_kit,
                                        std::optional<std::size_t> kit_team, std::uint32_t shorts_pick);

// The entry tables of the archives looks are dressed from, read once for many looks of one disc
// (a whole roster's), each with its failure kept: a look that needs a table which could not be
// read fails as reading it for that look would have.
struct Archives {
  Result<std::vector<big::BigEntry>> players;  // kPlayerArchive
  Result<std::vector<big::BigEntry>> parts;    // kPartsArchive
  [[nodiscard]] static Archives read(iso::Iso& iso);
};

// The same look from tables read before from the disc `iso` reads. Threads dressing looks at once
// may share the tables, each reading through a handle of its own.
[[nodiscard]] Result<Look> look_dressed(iso::Iso& iso, const Archives& archives, const db::Player& player,
                                        bool second_kit, std::optional<std::size_t> kit_team,
                                        std::uint32_t shorts_pick);

// The shared player skeleton, entry 941 of /XF/XF000002: NotFound "player skeleton" when the
// archive has no entry 941; the archive's and the skeleton reader's errors pass through.
[[nodiscard]] Result<qwml::Skeleton> skeleton(iso::Iso& iso);

// The named body-part models of /XF/XF000001.
struct Parts {
  std::vector<big::BigEntry> entries;
  std::map<std::string, std::size_t> index;  // model name -> entry position

  [[nodiscard]] Result<qwml::Model> model(iso::Iso& iso, std::string_view name) const;
};

// The name after the first "__Model:::" of an object, up to the next zero byte; none without the
// marker or without a zero byte after it.
[[nodiscard]] std::optional<std::string> model_name(bytes::Bytes object);

// Whether a mesh group shows by default: arm poses ("AL...", "AR..." but for "ALrelax" and
// "ARrelax"), "zz..." extras, "zdreds" and "HEADBAND" are hidden; everything else shows.
[[nodiscard]] bool default_groups(std::string_view group);

}  // namespace kovo_assets::player
