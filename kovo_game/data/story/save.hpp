// data/story/: the story as the save holds it, what a match counts for in it, the shared selections.
//
// The save file "kovo_save.dat": where it lives, how an earlier one is brought over on first
// start, how it is read into the client's Save resource and when it is written back.
//
// The story in memory changes freely; the file changes only through Save::store_now, which
// writes a new file beside the save and renames it into place, so a crash never leaves a torn
// save. No save is lost to a file this game cannot read:
//   - a file the reader refuses (or that exists and cannot be read) is copied to the first free
//     "<save>.unreadable", "<save>.unreadable-2", ... (no new copy when the newest one holds the
//     same bytes) and a fresh story starts; when no copy could be made, store_now refuses to
//     write over that file;
//   - a file that read but was passed over in part or brought up from an older form is copied to
//     the first free "<save>.before-upgrade", "<save>.before-upgrade-2", ... just before the
//     first store_now replaces it.
// Each copy is reported with one line on the log stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/io/error.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::story {

using Story = kovo_sim::career::story::Story;

inline constexpr std::string_view kSaveName = "kovo_save.dat";

// The user folder's "kovo_save.dat"; the working folder's when there is no user folder; the bare
// name when the working folder cannot be found either. Creates and prints nothing.
[[nodiscard]] std::filesystem::path default_path();

// Copies the first candidate that is a regular file (links followed) and not the save path itself
// (compared component by component) to the save path, creating its folder; only that candidate is
// tried. Nothing happens when anything exists at the save path. Gives the candidate copied.
[[nodiscard]] std::optional<std::filesystem::path> adopt_earlier_save(
    const std::filesystem::path& save, std::span<const std::filesystem::path> candidates);

// The whole save file: an i/o error (with its system cause, "no such file" for a missing one) for
// anything that is not a regular file that can be read.
[[nodiscard]] kovo_assets::Result<std::vector<std::uint8_t>> read_save_file(
    const std::filesystem::path& path);
// How files are written; tests replace it to make a write fail.
using FileWriter = kovo_assets::Result<void> (*)(const std::filesystem::path&, std::span<const std::uint8_t>);
[[nodiscard]] kovo_assets::Result<void> write_whole_file(const std::filesystem::path& path,
                                                         std::span<const std::uint8_t> bytes);

// The client's save resource.
struct Save {
  std::filesystem::path path;
  Story story;
  // None after loading and after every successful store_now; "could not save: ..." after a
  // failed one.
  std::optional<std::string> last_write_error;

  // Reads the save at `path`: a missing file gives a fresh story silently; a refused or unreadable
  // one gives a fresh story and is kept aside first (see above), with its line on `log`. Trophy
  // rewards are settled.
  [[nodiscard]] static Save load(const std::filesystem::path& path, std::ostream& log,
                                 FileWriter write = write_whole_file);
  [[nodiscard]] static Save load(const std::filesystem::path& path);

  // Settles trophy rewards; writes nothing.
  void store();
  // Settles trophy rewards and writes the save (creating its folder), then sets or clears
  // last_write_error.
  void store_now();

  // Where the file that was there at load went, when it had to be kept (empty otherwise).
  std::optional<std::filesystem::path> unreadable_copy;

 private:
  // The bytes of a file that read but was passed over, upgraded or mended, until kept beside the
  // save.
  std::optional<std::vector<std::uint8_t>> before_upgrade_;
  // A file at the path that the reader refused and that could not be kept aside.
  std::optional<std::string> refusing_;
  std::ostream* log_ = nullptr;
  FileWriter write_ = write_whole_file;
};

}  // namespace kovo_game::story
