// The export of a GameCube disc's characters, portraits and animation libraries (the sibling
// titles' discs given with --v3 and --v1). Not built yet: every call fails with "GameCube export
// is not built yet", which the run reports as its "{flag} {disc}: {error}" warning.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/error.hpp"
#include "kovo_assets/qwml/bone.hpp"
#include "kovo_export/json.hpp"
#include "kovo_export/out.hpp"

namespace kovo_export::gamecube {

struct GameExport {
  json::Value characters = json::Value::array();
  json::Value teams = json::Value::array();
  json::Value animation_sets = json::Value::array();
  json::Value clips = json::Value::object();
  json::Value game;
  std::size_t characters_written = 0;
  std::size_t clips_written = 0;
};

// `export` is the language's own word, hence the trailing underscore.
[[nodiscard]] kovo_assets::Result<GameExport> export_(const std::string& disc,
                                                      std::span<const kovo_assets::qwml::Bone> skeleton,
                                                      out::Out& out, std::span<const std::string> only,
                                                      bool all_anims, std::size_t threads,
                                                      std::vector<std::string>& warnings);

}  // namespace kovo_export::gamecube
