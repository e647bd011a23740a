// The commands and exports whose code is not built yet, failing with the texts their callers
// show.
#include "kovo_export/ui.hpp"

namespace kovo_export {

namespace ui {

kovo_assets::Result<json::Value> export_(kovo_assets::iso::Iso&, out::Out&,
                                         std::span<const kovo_assets::db::Player>) {
  return kovo_assets::fail(
      kovo_assets::error::Error::text("front-end art export is not built yet (pass --no-ui)"));
}

}  // namespace ui

}  // namespace kovo_export
