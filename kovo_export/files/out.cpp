/*
 * Writes files below one root folder and keeps totals of what was written. The calls for texts,
 * JSON and pictures turn their input into bytes, and all of them end in pieces(), which checks the
 * relative path, makes the parent folder, writes the file and then adds to the totals. The list of
 * folders already made is shared between threads behind a mutex.
 */
#include "kovo_export/files/out.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "base/panic.hpp"
#include "kovo_assets/io/user_files.hpp"
#include "kovo_export/files/picture.hpp"

#include <fmt/format.h>

namespace kovo_export::out {

namespace {

using kovo_assets::fail;
using kovo_assets::error::Error;

// Backslash and colon are refused because Windows reads them as a separator and a drive or stream
// mark. Bytes from 0x80 up pass, so UTF-8 names are accepted; without the unsigned cast they could
// be negative and fall below 0x20.
bool plain_component(std::string_view c) {
  if (c.empty() || c == "." || c == "..") return false;
  for (const char ch : c) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F || ch == '\\' || ch == ':') return false;
  }
  return true;
}

}  // namespace

bool safe_relative(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative.find('/', start);
    // An empty component fails, so "a//b" and "a/" are refused: after the slash of "a/" start is
    // 2, the length, and substr gives an empty view.
    if (!plain_component(relative.substr(start, slash == std::string_view::npos ? slash : slash - start))) {
      return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

Result<void> make_folder(const std::filesystem::path& folder) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) return fail(Error::text("{}: {}", folder.string(), code.message()));
  return {};
}

Result<void> Out::folder(const std::filesystem::path& folder) {
  {
    const std::lock_guard lock(folders_made_mutex_);
    if (std::binary_search(folders_made_.begin(), folders_made_.end(), folder)) return {};
  }
  KOVO_TRY_VOID(make_folder(folder));
  // The folder was made without the lock, so another thread may have added it meanwhile; the
  // second search avoids a duplicate and finds the place that keeps the list sorted for
  // binary_search.
  const std::lock_guard lock(folders_made_mutex_);
  const auto at = std::lower_bound(folders_made_.begin(), folders_made_.end(), folder);
  if (at == folders_made_.end() || *at != folder) folders_made_.insert(at, folder);
  return {};
}

Result<void> Out::bytes(std::string_view relative, std::span<const std::uint8_t> data) {
  return pieces(relative, kovo_assets::user_files::Pieces(&data, 1));
}

Result<void> Out::texts(std::string_view relative, std::span<const std::string_view> texts) {
  std::vector<std::span<const std::uint8_t>> parts;
  parts.reserve(texts.size());
  for (const auto text : texts)
    parts.emplace_back(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return pieces(relative, parts);
}

Result<void> Out::pieces(std::string_view relative, kovo_assets::user_files::Pieces pieces) {
  const std::filesystem::path path = root_ / std::filesystem::path(relative);
  // Joining an absolute path would replace root_ altogether. Until this check passes, the joined
  // path serves only the message.
  if (!safe_relative(relative))
    return fail(Error::text("{}: not a path inside the output folder", path.string()));
  KOVO_TRY_VOID(folder(path.parent_path()));
  if (auto written = kovo_assets::user_files::write_file_atomically(path, pieces, folders_); !written) {
    return fail(Error::text("{}: {}", path.string(), written.error().message()));
  }
  std::size_t size = 0;
  for (const auto piece : pieces) size += piece.size();
  bytes_written_.fetch_add(size);
  files_written_.fetch_add(1);
  return {};
}

Result<void> Out::json(std::string_view relative, const json::Value& value) {
  std::string text = json::pretty(value);
  text += '\n';
  return bytes(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<void> Out::png(std::string_view relative, const kovo_assets::ssh::Texture& texture) {
  // A picture the encoder refuses is this file's failure, reported like a failed write.
  std::vector<std::uint8_t> png;
  try {
    png = picture::encode(texture.width, texture.height, texture.rgba);
  } catch (const kovo_base::Panic& e) {
    return fail(Error::text("{}: {}", (root_ / std::string(relative)).string(), e.what()));
  }
  return bytes(relative, png);
}

}  // namespace kovo_export::out
