// The save-info command: a summary of the game's own story save as JSON. Not built yet: every
// read fails with "save-info is not built yet".
#pragma once

#include <string>

#include "kovo_export/json.hpp"

#include <tl/expected.hpp>

namespace kovo_export::save_info {

[[nodiscard]] tl::expected<json::Value, std::string> read(const std::string& path);

}  // namespace kovo_export::save_info
