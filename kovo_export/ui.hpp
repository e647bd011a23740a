// The export of the primary disc's front-end art under "ui/" with its manifest
// "ui/manifest.json". Not built yet: every call fails with "front-end art export is not built yet
// (pass --no-ui)".
#pragma once

#include <span>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/error.hpp"
#include "kovo_assets/iso.hpp"
#include "kovo_export/json.hpp"
#include "kovo_export/out.hpp"

namespace kovo_export::ui {

// The summary the catalogue's options read ("accessories"); `export` is the language's own word.
[[nodiscard]] kovo_assets::Result<json::Value> export_(kovo_assets::iso::Iso& iso, out::Out& out,
                                                       std::span<const kovo_assets::db::Player> players);

}  // namespace kovo_export::ui
