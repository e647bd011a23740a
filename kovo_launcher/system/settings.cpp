/*
 * Keeps the chosen disc's path as the "disc" string of a small JSON file. read() passes the file's
 * text to parse(), and remember() stores what encode() makes, replacing the whole file. Reading
 * treats a missing, oversized or malformed file as no remembered disc, while remember() gives a
 * message the caller can show.
 */
#include "kovo_launcher/system/settings.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/text.hpp"
#include "kovo_assets/io/json.hpp"
#include "kovo_assets/io/user_files.hpp"

#include <nlohmann/json.hpp>

namespace kovo_launcher::settings {

std::filesystem::path path() {
  if (auto folder = kovo_assets::user_files::user_folder()) return *folder / std::string(kFileName);
  // Without a user folder the bare name is relative, so the file is looked for in the working
  // folder.
  return std::filesystem::path(std::string(kFileName));
}

std::optional<std::string> parse(std::string_view json) {
  // A broken file is simply no remembered disc.
  const auto value = kovo_assets::json::read(json);
  if (!value) return std::nullopt;
  const auto* disc = value->find("disc");
  if (disc == nullptr || !disc->is_string()) return std::nullopt;
  return disc->string();
}

std::optional<std::filesystem::path> read(const std::filesystem::path& settings) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(settings, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(settings, ec);
  if (ec || size > kMaxFileSize) return std::nullopt;
  std::ifstream in(settings, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The size is checked again because the file can grow between file_size() and the read; exactly
  // kMaxFileSize bytes still pass.
  if (in.bad() || text.size() > kMaxFileSize) return std::nullopt;
  auto disc = parse(text);
  if (!disc) return std::nullopt;
  return std::filesystem::path(*disc);
}

std::optional<std::string> encode(const std::filesystem::path& disc) {
  const std::string& bytes = disc.native();
  // nlohmann's dump() throws on a string that isn't valid UTF-8, and a Linux path may hold such
  // bytes, so they are turned away first.
  if (!kovo_base::utf8_valid(bytes)) return std::nullopt;
  nlohmann::ordered_json object;
  object["disc"] = bytes;
  return object.dump(2);
}

tl::expected<void, std::string> remember(const std::filesystem::path& settings,
                                         const std::filesystem::path& disc) {
  const auto text = encode(disc);
  if (!text) return tl::unexpected(std::string("its path is not valid UTF-8"));
  if (settings.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(settings.parent_path(), ec);
    if (ec) return tl::unexpected(ec.message());
  }
  auto written = kovo_assets::user_files::write_file_atomically(settings, *text);
  if (!written) return tl::unexpected(written.error().message());
  return {};
}

}  // namespace kovo_launcher::settings
