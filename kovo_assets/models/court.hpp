// Courts and balls. A court is one BIG archive, "/XF/<ID>.VIV", of model objects (scenery, props,
// the two hoops; the hoops' rigs as skeleton objects) and SHPS sheets, taken by name:
//   *.ssh (any case)   a sheet: its pictures are the court's textures, later sheets winning
//   *.o (any case)     a model; an object without a model header is a skeleton, stored under its
//                      entry name in lower case without its ".o" endings; a model that uses only
//                      "ArbitraryShadow..." microprograms is a shadow caster, kept by name only
// The shared archive "/XF/XF000003" holds "flare.ssh", whose pictures every court gets where it
// has none of that name, and the balls: "bal<c>.o" with "bal<c>.ssh".
//
// Messages (format unless noted): not found "court <ID> (<path>)"; "<entry>: <error>" for an
// object that is no model; "<sheet>: <error>" for a bad sheet; "court <ID>: members add up to
// more than {} bytes" when the sheets and objects decoded would pass twice the archive's size
// (entries that share members); "bal<c>.o: <error>" and "bal<c>.ssh: <error>" for the ball.
// Disc, archive and member-lookup errors pass through.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/model.hpp"

namespace kovo_assets::iso {
class Iso;
}

namespace kovo_assets::court {

inline constexpr std::string_view kSharedArchive = "/XF/XF000003";

// A rigid placement in the court models' own units and axes.
struct Placement {
  std::array<float, 4> rotation = {0, 0, 0, 1};  // quaternion x, y, z, w
  std::array<float, 3> translation{};
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct Court {
  std::string id;                   // upper case
  std::vector<qwml::Model> models;  // archive order
  std::vector<std::string> shadows;
  std::vector<ssh::Skipped> skipped;            // of every sheet added, in order
  std::map<std::string, Placement> placements;  // only for models the court has
  std::map<std::string, ssh::Texture> textures;
  std::map<std::string, qwml::Skeleton> skeletons;

  // The rig of a hoop model: the skeleton under the name in lower case plus "s"; null when none.
  [[nodiscard]] const qwml::Skeleton* hoop_skeleton(std::string_view name) const;
};

using Textures = std::map<std::string, ssh::Texture>;

[[nodiscard]] Result<Court> load(iso::Iso& iso, std::string_view court_id);

// The match ball of letter `letter`, with its pictures by name (a later picture of a name wins).
[[nodiscard]] Result<std::pair<qwml::Model, Textures>> ball(iso::Iso& iso, char letter);

// Adds a sheet's pictures to the court: replacing pictures of the same name, or only filling in.
[[nodiscard]] Result<void> add_sheet(Court& court, std::string_view name, bytes::Bytes sheet, bool replace);

// The two hoops of a court (id in lower case): "<id>d" at the near end, "<id>b" turned half about
// y at the far end.
[[nodiscard]] std::array<std::pair<std::string, Placement>, 2> hoop_placements(std::string_view id);

// Rim groups, which the court's static meshes leave to the hoop rigs: names ending "_riml" or
// "_rimr".
[[nodiscard]] bool hidden_group(std::string_view group);

}  // namespace kovo_assets::court
