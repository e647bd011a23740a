/*
 * Turns an asset path into bytes, taking paths with the embedded prefix from the map that embed
 * fills and others from files below root_, and returns failures as texts.
 */
#include "engine/app/asset.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/text.hpp"

namespace engine {

void AssetServer::embed(std::string_view package, std::string_view name, std::string_view bytes) {
  std::string path(kEmbedded);
  path += package;
  path += '/';
  path += name;
  // Only the view is stored, not the text; the same package and name again replace the earlier
  // entry.
  embedded_[path] = bytes;
}

std::optional<std::string_view> AssetServer::embedded(std::string_view path) const {
  auto it = embedded_.find(path);
  if (it == embedded_.end()) return std::nullopt;
  return it->second;
}

tl::expected<std::vector<std::uint8_t>, std::string> AssetServer::read(std::string_view path) const {
  if (path.starts_with(kEmbedded)) {
    auto text = embedded(path);
    if (!text) return tl::unexpected("asset not found: " + std::string(path));
    return std::vector<std::uint8_t>(text->begin(), text->end());
  }
  std::filesystem::path full = root_ / std::filesystem::path(std::string(path));
  std::error_code ec;
  // With ec the check gives false instead of throwing, so a folder, a missing file and a failed
  // lookup all end as "asset not found".
  if (!std::filesystem::is_regular_file(full, ec))
    return tl::unexpected("asset not found: " + std::string(path));
  std::ifstream in(full, std::ios::binary);
  if (!in) return tl::unexpected("cannot open " + full.string());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return tl::unexpected("cannot read " + full.string());
  return bytes;
}

std::string AssetServer::lower(std::string_view s) { return kovo_base::ascii_lower(s); }

}  // namespace engine
