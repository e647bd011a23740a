// The index over the primary disc's six animation banks, and the baking of named clips into
// model::Clip records for the animation libraries.
//
//   position  name     disc path
//   0         ANIBIG   /ANIM/ANIBIG.BIN
//   1         ANIBGB   /ANIM/ANIBGB.BIN
//   2         ANIBIN   /ANIM/ANIBIN.BIN
//   3         ANIBOUT  /ANIM/ANIBOUT.BIN
//   4         ANIBFE   /ANIM/ANIBFE.BIN
//   5         ANIFIG   /ANIM/ANIFIG.BIN
//
// An animation is a bank's "<name>_r" entry; the first bank in table order that holds a name
// supplies it. A name ending in "@mirror" (at least 7 bytes) names its base animation played
// mirrored left for right: joints 1-4 trade places with 5-8 and 12-15 with 16-19, the root's
// quaternions (x, y, z, w) become (z, w, x, y), those of joints 1 to 21 (x, y, -z, -w), joints above
// 21 stay as they are, and the root path's x is negated. The root path is scaled by 0.32573292 into
// skeleton units. Every baked clip plays at 30 frames per second.
//
// Loaded once per run, then only read, on the command's own thread.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/motion/anim.hpp"
#include "kovo_export/files/model.hpp"

namespace kovo_export::anims {

inline constexpr std::string_view kMirror = "@mirror";
inline constexpr float kRootScale = 0.32573292f;
inline constexpr float kFps = 30.0f;

// The mirror's flag and the base name.
[[nodiscard]] std::pair<bool, std::string_view> split_mirror(std::string_view name);
// The joint a joint becomes in the mirrored clip.
[[nodiscard]] std::size_t mirror_joint(std::size_t joint);

class Banks {
 public:
  // Reads and parses the six banks through the caller's handle; the first failure is returned.
  [[nodiscard]] static kovo_assets::Result<Banks> load(kovo_assets::iso::Iso& iso);
  // The index over banks already parsed, in table order (tests).
  [[nodiscard]] static Banks from(std::vector<std::pair<std::string, kovo_assets::anim::Bank>> banks);

  [[nodiscard]] std::vector<std::string> bank_names() const;
  // The bank supplying the name's base; none when no bank has it.
  [[nodiscard]] std::optional<std::string> bank_of(std::string_view name) const;
  // The names a bank supplies (byte order); empty for a name that is no bank's.
  [[nodiscard]] std::vector<std::string_view> bank_clips(std::string_view bank) const;
  // Whether the name's base is in the index.
  [[nodiscard]] bool has(std::string_view name) const;
  // The baked clip; none when the index lacks the base, it has no rotations, or its decoded
  // rotations leave no frame or no track (or a frame short of its channels); a decoding error as
  // the error.
  [[nodiscard]] kovo_assets::Result<std::optional<model::Clip>> clip(std::string_view name) const;

  // The clips of a set of names, in the set's order, and the names that gave none.
  struct Baked {
    std::vector<model::Clip> clips;
    std::vector<std::string> missing;
  };
  [[nodiscard]] Baked clips(const std::set<std::string>& names) const;

  [[nodiscard]] const std::map<std::string, std::size_t, std::less<>>& index() const { return index_; }

 private:
  std::vector<std::pair<std::string, kovo_assets::anim::Bank>> banks_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

}  // namespace kovo_export::anims
