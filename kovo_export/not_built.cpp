// The commands and exports whose code is not built yet, failing with the texts their callers
// show.
#include "kovo_export/check.hpp"
#include "kovo_export/save_info.hpp"
#include "kovo_export/ui.hpp"

namespace kovo_export {

namespace ui {

kovo_assets::Result<json::Value> export_(kovo_assets::iso::Iso&, out::Out&,
                                         std::span<const kovo_assets::db::Player>) {
  return kovo_assets::fail(
      kovo_assets::error::Error::text("front-end art export is not built yet (pass --no-ui)"));
}

}  // namespace ui

namespace check {

tl::expected<Options, std::string> parse(std::span<const std::string>) {
  return tl::unexpected(std::string("check-roster is not built yet"));
}

tl::expected<Report, std::string> run(const Options&) {
  return tl::unexpected(std::string("check-roster is not built yet"));
}

}  // namespace check

namespace save_info {

tl::expected<json::Value, std::string> read(const std::string&) {
  return tl::unexpected(std::string("save-info is not built yet"));
}

}  // namespace save_info

}  // namespace kovo_export
