/*
 * Lists one folder at a time and turns keys, clicks and buttons into a picked file, a cancel or a
 * step into another folder. Each change of folder goes through enter, which settles the path, and
 * then relist, which rebuilds the entries and resets the selection and scroll position; a change
 * of filter calls relist alone. frame handles the keys first, then the pointer, then draws from
 * the state they left. It returns early, without drawing the rest, as soon as an outcome is
 * reached or an entry is opened by double click.
 */
#include "kovo_launcher/dialog/browser.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "base/text.hpp"

namespace kovo_launcher::dialog {

namespace {

namespace fs = std::filesystem;
using look::Align;
using look::HAlign;
using look::VAlign;

constexpr float kRowHeight = 24.0f;
constexpr float kListTop = 134.0f;      // below the panel's top
constexpr float kListBottom = 170.0f;   // above the panel's bottom
constexpr float kButtonsAbove = 84.0f;  // the buttons' line above the panel's bottom
constexpr float kHintAbove = 130.0f;    // the hint line above the panel's bottom

// The part after the last dot, without the dot: "a.tar.gz" gives "gz". A name with no dot, or
// whose only dot comes first, has no extension, and neither does one that ends in its dot.
std::string extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

// The text's tail that fits in `width` points, with an ellipsis in front when cut.
std::string fit_from_left(const look::Painter& painter, const std::string& text, float size, float width) {
  // A painter with a null draw list is passed here, because only the width of the returned
  // rectangle is wanted.
  auto measure = [&](std::string_view t) {
    return look::words(look::Painter{nullptr, painter.fonts}, ImVec2(0, 0), Align{}, t, size, 0.0f, 0, false)
        .GetWidth();
  };
  if (measure(text) <= width) return text;
  // Characters are dropped from the front one at a time and the rest measured again, so the first
  // tail that fits is also the longest.
  std::size_t cut = 0;
  std::string shown;
  while (cut < text.size()) {
    // Step over one whole UTF-8 sequence.
    ++cut;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
    shown = "\xE2\x80\xA6" + text.substr(cut);
    if (measure(shown) <= width) return shown;
  }
  // Reached when no tail fits: by then the text is used up and the ellipsis stands alone.
  return shown;
}

}  // namespace

bool matches(const Filter& filter, std::string_view file_name) {
  const std::string ext = extension_of(file_name);
  for (const auto& wanted : filter.extensions) {
    // The wildcard is tested before the extension, so it also lets through names that have none.
    if (wanted == "*") return true;
    if (!ext.empty() && kovo_base::equal_ignoring_ascii_case(ext, wanted)) return true;
  }
  return false;
}

void Browser::open(std::string title, std::vector<Filter> filters, const std::optional<fs::path>& start) {
  title_ = std::move(title);
  filters_ = std::move(filters);
  // Reset before entering a folder: relist indexes `filters_` with it, and an index kept from a
  // longer filter list could be out of range.
  filter_ = 0;
  std::error_code ec;
  if (start && fs::is_directory(*start, ec)) {
    enter(*start);
    return;
  }
  // An unset or empty HOME, or one that is not a folder, falls through to the working folder.
  if (const char* home = std::getenv("HOME");
      home != nullptr && *home != '\0' && fs::is_directory(home, ec)) {
    enter(home);
    return;
  }
  enter(fs::current_path(ec));
}

void Browser::enter(const fs::path& folder, std::string_view select) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec);
  // If the path can't be made absolute it is used as given. Normalising is lexical, so ".." is
  // removed from the text without looking at symbolic links.
  folder_ = (ec ? folder : absolute).lexically_normal();
  // "a/b/" normalises to "a/b/": keep the folder's own name last, so its parent is one step up.
  if (folder_.has_relative_path() && folder_.filename().empty()) folder_ = folder_.parent_path();
  relist(select);
}

void Browser::relist(std::string_view select) {
  entries_.clear();
  problem_.reset();
  selected_ = 0;
  first_ = 0;

  std::error_code ec;
  fs::directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    problem_ = "This folder can't be read: " + ec.message();
    return;
  }
  std::vector<Entry> folders, files;
  std::size_t seen = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Hidden and filtered-out entries count too, so the limit bounds the reading work, not just
    // the rows. Which entries make it in depends on the directory's own order, since sorting comes
    // later.
    if (++seen > kMaxEntries) {
      problem_ = "Only the first " + std::to_string(kMaxEntries) + " entries of this folder are listed.";
      break;
    }
    std::string name = it->path().filename().native();
    if (name.empty() || name.front() == '.') continue;
    // Has its own error code, apart from the iteration's: an entry whose type can't be read is
    // treated as a file and does not stop the listing.
    std::error_code type_ec;
    if (it->is_directory(type_ec)) {
      folders.push_back({std::move(name), true});
    } else if (!filters_.empty() && matches(filters_[filter_], name)) {
      files.push_back({std::move(name), false});
    } else if (filters_.empty()) {
      files.push_back({std::move(name), false});
    }
  }
  // An increment that fails turns the iterator into the end iterator, which leaves the loop before
  // its own check, so the error is reported here. The entries read until then stay listed.
  if (ec && !problem_) problem_ = "This folder can't be read: " + ec.message();
  // Plain byte comparison: "Z" sorts before "a", and no locale is involved.
  auto by_bytes = [](const Entry& a, const Entry& b) { return a.name < b.name; };
  std::sort(folders.begin(), folders.end(), by_bytes);
  std::sort(files.begin(), files.end(), by_bytes);
  entries_ = std::move(folders);
  entries_.insert(entries_.end(), std::make_move_iterator(files.begin()),
                  std::make_move_iterator(files.end()));
  // The name is looked up only now, as sorting and joining the two groups settle the indices. If
  // it isn't found, the first entry stays selected.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!select.empty() && entries_[i].name == select) selected_ = i;
  }
}

void Browser::move(std::ptrdiff_t by) {
  if (entries_.empty()) return;
  const auto last = static_cast<std::ptrdiff_t>(entries_.size()) - 1;
  // Worked out in signed numbers so that a step above the top goes negative and is clamped, not
  // wrapped. With 5 entries, 3 + 10 gives 4 and 3 - 10 gives 0.
  selected_ = static_cast<std::size_t>(
      std::clamp(static_cast<std::ptrdiff_t>(selected_) + by, std::ptrdiff_t{0}, last));
}

Outcome Browser::activate(std::size_t index) {
  // Also covers an empty list, where `selected_` is 0 but there is no entry 0.
  if (index >= entries_.size()) return {};
  const Entry& e = entries_[index];
  if (e.folder) {
    // The joined path is a new object, built before enter clears `entries_` and leaves `e`
    // dangling.
    enter(folder_ / e.name);
    return {};
  }
  return Outcome{Outcome::Kind::Picked, folder_ / e.name};
}

Outcome Browser::key(SDL_Keycode key, bool repeat) {
  // A page is the number of rows measured by the last drawn frame, since keys are handled before
  // this frame's layout.
  const auto page = static_cast<std::ptrdiff_t>(std::max<std::size_t>(rows_, 1));
  switch (key) {
    case SDLK_UP:
      move(-1);
      break;
    case SDLK_DOWN:
      move(1);
      break;
    case SDLK_PAGEUP:
      move(-page);
      break;
    case SDLK_PAGEDOWN:
      move(page);
      break;
    case SDLK_HOME:
      // A step as long as the whole list overshoots from wherever the selection is, and move
      // clamps it to the end.
      move(-static_cast<std::ptrdiff_t>(entries_.size()));
      break;
    case SDLK_END:
      move(static_cast<std::ptrdiff_t>(entries_.size()));
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // Repeats are ignored, so holding Enter doesn't run down through one folder after another.
      if (!repeat) return activate(selected_);
      break;
    case SDLK_BACKSPACE:
      if (folder_.has_relative_path()) {
        // Copied out before enter overwrites `folder_`; relist then selects the folder just left.
        // At the root there is no relative path and the key does nothing.
        const std::string from = folder_.filename().native();
        enter(folder_.parent_path(), from);
      }
      break;
    case SDLK_TAB:
      if (!filters_.empty()) {
        filter_ = (filter_ + 1) % filters_.size();
        relist();
      }
      break;
    case SDLK_ESCAPE:
      if (!repeat) return Outcome{Outcome::Kind::Cancelled, {}};
      break;
    default:
      break;
  }
  return {};
}

Outcome Browser::frame(const FrameInput& input, const look::Painter& painter, ImRect panel) {
  for (const auto& k : input.keys) {
    Outcome o = key(k.key, k.repeat);
    if (o.kind != Outcome::Kind::Open) return o;
  }

  const float cx = panel.GetCenter().x;
  const float half = std::min(320.0f, panel.GetWidth() * 0.5f - 40.0f);
  const ImRect list(ImVec2(cx - half, panel.Min.y + kListTop), ImVec2(cx + half, panel.Max.y - kListBottom));
  // Whole rows only, and at least one: a panel 600 high leaves 296 for the list, and 296 / 24
  // gives 12 rows.
  rows_ = static_cast<std::size_t>(std::max(1.0f, list.GetHeight() / kRowHeight));

  // The pointer: the wheel scrolls, a click selects, a double click opens.
  const ImGuiIO& io = ImGui::GetIO();
  // The last scroll position that still fills the list: 50 entries in 12 rows give 38. The
  // comparison keeps the unsigned subtraction from wrapping on short lists.
  const std::size_t most_first = entries_.size() > rows_ ? entries_.size() - rows_ : 0;
  if (ImGui::IsMouseHoveringRect(list.Min, list.Max) && io.MouseWheel != 0.0f) {
    const auto step = static_cast<std::ptrdiff_t>(io.MouseWheel > 0 ? -3 : 3);
    first_ = static_cast<std::size_t>(std::clamp(static_cast<std::ptrdiff_t>(first_) + step,
                                                 std::ptrdiff_t{0}, static_cast<std::ptrdiff_t>(most_first)));
  } else {
    if (selected_ < first_) first_ = selected_;
    // Puts the selection on the bottom row: entry 20 with 12 rows gives a first row of 9, showing
    // 9 to 20.
    if (selected_ >= first_ + rows_) first_ = selected_ + 1 - rows_;
  }
  for (std::size_t row = 0; row < rows_ && first_ + row < entries_.size(); ++row) {
    const ImVec2 min(list.Min.x, list.Min.y + static_cast<float>(row) * kRowHeight);
    const ImVec2 max(list.Max.x, min.y + kRowHeight);
    if (!ImGui::IsMouseHoveringRect(min, max)) continue;
    // Tested before the single click, because ImGui reports the second press as a click as well.
    // Returning at once matters, since entering a folder has replaced the entries this loop walks.
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) return activate(first_ + row);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) selected_ = first_ + row;
  }

  // The drawing.
  const Align centred{HAlign::Centre, VAlign::Centre};
  look::words(painter, ImVec2(cx, panel.Min.y + 92.0f), centred, title_, 22.0f, 0.04f,
              look::colour(look::kLight), true);
  look::words(painter, ImVec2(cx, panel.Min.y + 118.0f), centred,
              fit_from_left(painter, kovo_base::utf8_lossy(folder_.native()), 14.0f, half * 2.0f), 14.0f,
              0.02f, look::colour(look::kMid), false);
  painter.list->AddRectFilled(list.Min, list.Max, look::colour(look::kWhite, 0.03f));
  for (std::size_t row = 0; row < rows_ && first_ + row < entries_.size(); ++row) {
    const std::size_t i = first_ + row;
    const Entry& e = entries_[i];
    const ImVec2 min(list.Min.x, list.Min.y + static_cast<float>(row) * kRowHeight);
    const bool chosen = i == selected_;
    if (chosen) {
      painter.list->AddRectFilled(min, ImVec2(list.Max.x, min.y + kRowHeight),
                                  look::colour(look::kAccent, 0.22f));
    }
    // Only the drawn text is made valid UTF-8; the entry keeps its raw bytes, which are needed to
    // build the path.
    const std::string shown = kovo_base::utf8_lossy(e.name) + (e.folder ? "/" : "");
    const look::Rgb rgb = chosen ? look::kWhite : e.folder ? look::kMid : look::kLight;
    look::words(painter, ImVec2(min.x + 12.0f, min.y + kRowHeight * 0.5f),
                Align{HAlign::Left, VAlign::Centre}, shown, 16.0f, 0.0f, look::colour(rgb), false);
  }
  if (problem_ || entries_.empty()) {
    // The number of rows in use, so the line lands just below the last entry. The inner minimum
    // keeps the subtraction from wrapping if `first_` lies past the end.
    const std::size_t shown_rows = std::min(entries_.size() - std::min(entries_.size(), first_), rows_);
    const float y = list.Min.y + static_cast<float>(shown_rows) * kRowHeight + kRowHeight * 0.5f;
    const std::string line = problem_ ? *problem_ : std::string("Nothing here to choose.");
    // With a full list the line is held on the last row instead of running out below it.
    look::words(painter, ImVec2(list.Min.x + 12.0f, std::min(y, list.Max.y - kRowHeight * 0.5f)),
                Align{HAlign::Left, VAlign::Centre}, line, 14.0f, 0.02f,
                look::colour(problem_ ? look::kFailure : look::kDim), false);
  }

  std::string hint = "Enter opens  \xC2\xB7  Backspace goes up  \xC2\xB7  Escape cancels";
  if (filters_.size() > 1) hint += "  \xC2\xB7  Tab: " + filters_[(filter_ + 1) % filters_.size()].name;
  look::words(painter, ImVec2(cx, panel.Max.y - kHintAbove), centred,
              filters_.empty() ? hint : "Showing: " + filters_[filter_].name + "   " + hint, 11.5f, 0.02f,
              look::colour(look::kDim), false);

  const float buttons_y = panel.Max.y - kButtonsAbove;
  if (look::line_button(painter, ImVec2(cx - 150.0f, buttons_y), "Cancel", false)) {
    return Outcome{Outcome::Kind::Cancelled, {}};
  }
  if (filters_.size() > 1) {
    const std::string& other = filters_[(filter_ + 1) % filters_.size()].name;
    if (look::line_button(painter, ImVec2(cx, buttons_y), other, false)) {
      // The outcome can be dropped, as Tab never picks or cancels. The rows are already drawn, so
      // the new filter shows from the next frame.
      key(SDLK_TAB);
    }
  }
  if (look::line_button(painter, ImVec2(cx + 150.0f, buttons_y), "Open", true)) return activate(selected_);
  return {};
}

}  // namespace kovo_launcher::dialog
