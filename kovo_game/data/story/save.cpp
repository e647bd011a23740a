/*
 * Loads the story, works out what must be kept of the file it came from, and writes the story back
 * without losing that file. load() can leave one of two debts: before_upgrade_ holds the original
 * bytes of a file that decoded with changes, and refusing_ holds the reason when an unreadable
 * file could not be copied. store_now() settles these before it writes, and returns with
 * last_write_error set when it can't. Both methods make their copies through keep_copy() and write
 * through the same FileWriter.
 */
#include "kovo_game/data/story/save.hpp"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <system_error>

#include "kovo_assets/io/user_files.hpp"

namespace kovo_game::story {

namespace fs = std::filesystem;
using kovo_assets::error::Error;

namespace {

// The whole of a regular file; a folder, a device or a file that cannot be opened is an error
// with the system's text.

bool anything_at(const fs::path& path) {
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link still counts as something
  // there and its name is not taken for a free one.
  return fs::exists(fs::symlink_status(path, ec));
}

// "<save><suffix>", then "<save><suffix>-2", "-3", ...
fs::path numbered(const fs::path& save, std::string_view suffix, unsigned n) {
  // The first copy carries no number: n = 1 gives "<save>.unreadable", n = 2 gives
  // "<save>.unreadable-2".
  std::string name = save.filename().string() + std::string(suffix);
  if (n > 1) name += "-" + std::to_string(n);
  return save.parent_path() / name;
}

// Far more copies than anyone keeps; past it the copy fails rather than searching on.
constexpr unsigned kMostCopies = 10000;

struct Kept {
  fs::path path;
  bool written = false;  // false: the newest copy already held these bytes
};

// Keeps `bytes` as the first free numbered copy of the save, or names the newest copy when it
// already holds them (`reuse_same`).
kovo_assets::Result<Kept> keep_copy(const fs::path& save, std::string_view suffix,
                                    std::span<const std::uint8_t> bytes, bool reuse_same, FileWriter write) {
  // The search stops at the first gap. With the plain copy and "-2" present, n ends at 3, so "-2"
  // is the newest and "-3" gets written; if "-2" were deleted while "-3" stayed, the next copy
  // would fill "-2".
  unsigned n = 1;
  while (n <= kMostCopies && anything_at(numbered(save, suffix, n))) ++n;
  if (n > kMostCopies) return kovo_assets::fail(Error::io("too many earlier copies"));
  if (reuse_same && n > 1) {
    const fs::path newest = numbered(save, suffix, n - 1);
    const auto held = read_save_file(newest);
    // A newest copy that can't be read counts as different, so the bytes still get a copy of their
    // own.
    if (held && std::equal(held->begin(), held->end(), bytes.begin(), bytes.end()))
      return Kept{newest, false};
  }
  const fs::path copy = numbered(save, suffix, n);
  KOVO_TRY_VOID(write(copy, bytes));
  return Kept{copy, true};
}

void create_folder_of(const fs::path& path) {
  if (path.parent_path().empty()) return;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);  // a failure shows in the write that follows
}

}  // namespace

kovo_assets::Result<std::vector<std::uint8_t>> read_save_file(const fs::path& path) {
  std::error_code ec;
  // Links are followed here, and the kind of file is settled before opening, since opening
  // something like a pipe could block.
  const fs::file_status st = fs::status(path, ec);
  if (ec) return kovo_assets::fail(Error(ec));
  if (fs::is_directory(st)) return kovo_assets::fail(Error(std::make_error_code(std::errc::is_a_directory)));
  if (!fs::is_regular_file(st)) return kovo_assets::fail(Error::io("not a regular file"));
  // The size only reserves memory; the read below runs to the end of the stream even if the file
  // has grown or shrunk since.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return kovo_assets::fail(Error(ec));
  std::ifstream in(path, std::ios::binary);
  // The stream does not promise to set errno, so a zero there is reported as access denied rather
  // than as success.
  if (!in)
    return kovo_assets::fail(Error(std::make_error_code(static_cast<std::errc>(errno ? errno : EACCES))));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(
      static_cast<std::size_t>(std::min<std::uintmax_t>(size, std::numeric_limits<std::size_t>::max())));
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return kovo_assets::fail(Error::io("the file could not be read to its end"));
  return bytes;
}

kovo_assets::Result<void> write_whole_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return kovo_assets::user_files::write_file_atomically(path, bytes);
}

fs::path default_path() {
  if (const auto folder = kovo_assets::user_files::user_folder()) return *folder / std::string(kSaveName);
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (ec) return fs::path(std::string(kSaveName));
  return here / std::string(kSaveName);
}

// An empty result covers both "nothing to bring over" and a failed copy; the caller can't tell
// them apart.
std::optional<fs::path> adopt_earlier_save(const fs::path& save, std::span<const fs::path> candidates) {
  std::error_code ec;
  if (fs::exists(save, ec)) return std::nullopt;  // an existing save is never replaced
  for (const fs::path& candidate : candidates) {
    if (!fs::is_regular_file(candidate, ec)) continue;
    // Copying the save onto itself is ruled out by the text of the two paths alone, without
    // resolving links.
    if (candidate.lexically_normal() == save.lexically_normal()) continue;
    if (!save.parent_path().empty()) {
      fs::create_directories(save.parent_path(), ec);
      if (ec) return std::nullopt;
    }
    const auto bytes = read_save_file(candidate);
    if (!bytes || !write_whole_file(save, *bytes)) return std::nullopt;
    return candidate;
  }
  return std::nullopt;
}

Save Save::load(const fs::path& path) { return load(path, std::cerr); }

Save Save::load(const fs::path& path, std::ostream& log, FileWriter write) {
  Save s;
  s.path = path;
  s.log_ = &log;
  s.write_ = write;
  // A dangling link at the path passes this test and then fails to read, so it is handled as an
  // unreadable save and not as a missing one.
  if (anything_at(path)) {
    std::string reason;
    const auto bytes = read_save_file(path);
    if (!bytes) {
      reason = bytes.error().message();
    } else if (auto decoded = kovo_sim::career::story::decode(*bytes); !decoded) {
      reason = decoded.error().message();
    } else {
      s.story = std::move(decoded->story);
      // The bytes are held in memory as they were read, so the later copy shows the file as it was
      // at load.
      if (decoded->passed_over() || decoded->upgraded() || decoded->mended()) s.before_upgrade_ = *bytes;
    }
    if (!reason.empty()) {
      // When the read itself failed there are no bytes to copy, so this goes straight to the
      // refusing branch. Reusing an identical copy keeps repeated starts on the same bad file from
      // piling up copies.
      const auto kept = bytes ? keep_copy(path, ".unreadable", *bytes, true, write)
                              : kovo_assets::Result<Kept>(kovo_assets::fail(Error::io(reason)));
      if (kept) {
        s.unreadable_copy = kept->path;
        log << "save: " << path.string() << " can't be read (" << reason << "); kept a copy as "
            << kept->path.string() << "; starting a fresh story\n";
      } else {
        s.refusing_ = reason;
        log << "save: " << path.string() << " can't be read (" << reason
            << "); no copy of it could be kept, so it will not be saved over; starting a fresh story\n";
      }
    }
  }
  (void)s.story.trophy_rewards();
  return s;
}

void Save::store() { (void)story.trophy_rewards(); }

void Save::store_now() {
  (void)story.trophy_rewards();
  // A file this game could not read or keep stays until the player moves it away.
  if (refusing_ && anything_at(path)) {
    // The story stays in memory, and a later call can succeed once the path is free.
    last_write_error =
        "could not save: " + path.string() + " holds a save this game can't read; move it away first";
    return;
  }
  refusing_.reset();
  create_folder_of(path);
  if (before_upgrade_) {
    // If the file has gone since load there is nothing to protect, and the held bytes are dropped
    // without a copy.
    if (anything_at(path)) {
      const auto kept = keep_copy(path, ".before-upgrade", *before_upgrade_, false, write_);
      if (!kept) {
        last_write_error = "could not save: a copy of " + path.string() + " as it was could not be kept (" +
                           kept.error().message() + ")";
        // Returning here leaves before_upgrade_ set, so the next call tries the copy again before
        // it replaces the file.
        return;
      }
      if (log_ != nullptr) {
        *log_ << "save: kept " << path.string() << " as it was before this game brought it up to date, as "
              << kept->path.string() << "\n";
      }
    }
    before_upgrade_.reset();
  }
  const auto bytes = story.write();
  // The old file's copy is settled by now, so a retry after a failed write does not make a second
  // one.
  if (auto done = write_(path, bytes); !done) {
    last_write_error = "could not save: " + done.error().message();
    return;
  }
  last_write_error.reset();
}

}  // namespace kovo_game::story
