// The file browser drawn inside the launcher's window, in its look: the folder, then its folders
// and its files, each group in byte order, hidden entries (names starting with ".") left out and
// the current filter applied to the files.
//
// Keys: Up/Down/Page Up/Page Down/Home/End move the selection, Enter opens the selected folder or
// picks the selected file, Backspace goes up a folder, Tab switches the filter, Escape cancels. A
// click selects, a double click opens. A folder that cannot be read shows one line saying so.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_launcher/window/look.hpp"
#include "kovo_launcher/window/window.hpp"

#include <SDL.h>

namespace kovo_launcher::dialog {

// A named file filter: extensions compared without regard to ASCII case, "*" for every file.
struct Filter {
  std::string name;
  std::vector<std::string> extensions;
};

// Whether `file_name` passes `filter`.
[[nodiscard]] bool matches(const Filter& filter, std::string_view file_name);

struct Outcome {
  enum class Kind { Open, Picked, Cancelled };
  Kind kind = Kind::Open;
  std::filesystem::path path;  // the picked file
};

class Browser {
 public:
  struct Entry {
    std::string name;  // the file system's bytes
    bool folder = false;
  };

  // More entries than this in one folder are not listed (a line says so).
  static constexpr std::size_t kMaxEntries = 20000;

  // Opens on `start` when it is a folder, else the home folder, else the working folder.
  void open(std::string title, std::vector<Filter> filters,
            const std::optional<std::filesystem::path>& start);
  // Lists `folder` (made absolute), selecting its first entry, or the entry named `select`.
  void enter(const std::filesystem::path& folder, std::string_view select = {});

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
  // The one line shown instead of (or after) the entries: an unreadable or overlong folder.
  [[nodiscard]] const std::optional<std::string>& problem() const { return problem_; }
  [[nodiscard]] std::size_t selected() const { return selected_; }
  [[nodiscard]] std::size_t filter() const { return filter_; }

  // One key press.
  Outcome key(SDL_Keycode key, bool repeat = false);
  // Opens the entry: a folder is entered, a file picked.
  Outcome activate(std::size_t index);

  // One frame: the frame's keys, then the pointer, then the drawing inside `panel`.
  Outcome frame(const FrameInput& input, const look::Painter& painter, ImRect panel);

 private:
  void relist(std::string_view select = {});
  void move(std::ptrdiff_t by);

  std::string title_;
  std::vector<Filter> filters_;
  std::size_t filter_ = 0;
  std::filesystem::path folder_;
  std::vector<Entry> entries_;
  std::optional<std::string> problem_;
  std::size_t selected_ = 0;
  std::size_t first_ = 0;  // first row shown
  std::size_t rows_ = 10;  // rows that fit, from the last frame drawn
};

}  // namespace kovo_launcher::dialog
