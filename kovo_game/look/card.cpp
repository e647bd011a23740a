/*
 * Runs the save dialog and builds its message box. `keys` advances a `Flow` once a frame: a timed
 * step runs until its hold time is over, a question waits for an answer, and `show` enters the
 * next step. The flow does no saving or loading itself: it stops at a pending `action` until the
 * owner has handled it and set it back. `pieces` turns the current step into filled text and
 * answer rows, and `box_pieces` sizes the panel around them and places the lines.
 */
#include "kovo_game/look/card.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/app/log.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/settings/pace.hpp"

namespace kovo_game::card {

namespace {

// The memory-card lines (0, 19, 20, 23 to 25, 32 to 43 and 53 to 58) as this client words them;
// "%2d" stays for the dialog to fill in.
constexpr std::array<std::pair<std::size_t, std::string_view>, 24> kPcWording = {{
    {0, "Do not close the game\nwhile it saves."},
    {19, "Checking for saved data\non this PC..."},
    {20, "Saving to PC..."},
    {23, "Loading from PC..."},
    {24, "Deleting from PC..."},
    {25, "Preparing saved data\non this PC..."},
    {32,
     "No saved game data\nfound on this PC.\n\nAt least %2d KB is needed\nto save game data.\nDo you want to "
     "start?"},
    {33, "Saved game data could not\nbe read on this PC.\n\nDo you want to retry?"},
    {34, "The saved game data\non this PC is not ready."},
    {35, "No game data\nfound on this PC."},
    {36, "There is not enough\nfree space on this PC.\n\nRequired: %2dKB\n\nDo you want to start?"},
    {37, "There is not enough\nfree space on this PC.\n\nRequired: %2dKB\n\nDo you want to try again?"},
    {38, "Saved game data could not\nbe read on this PC.\n\nDo you want to retry?"},
    {39, "Save game data\nto this PC?"},
    {40, "Load game data\nfrom this PC?\nAll unsaved data will\nbe overwritten."},
    {41, "The saved game data\non this PC is not ready.\n\nWould you like to prepare it?"},
    {42, "Create a new file for\nsaved game data\non this PC?\n\nFile size: %2dKB"},
    {43, "Overwrite the existing\ngame data\non this PC?"},
    {53, "This PC cannot save\nany more user names.\n(Maximum allowed: %2d)\n\nWould you like to try again?"},
    {54, "There are no created ballers\nsaved on this PC."},
    {55, "game data\ncannot be saved on this PC.\n\nDo you want to continue\nthe game without saving?"},
    {56, "There is not enough\nfree space on this PC.\n\nRequired: %2dKB\n\nDo you want to start?"},
    {57, "There is not enough\nfree space on this PC.\n\nRequired: %2dKB\n\nDo you want to try again?"},
    {58, "Create a new file for\nsaved game data\non this PC?\n\nFile size: %2dKB"},
}};

}  // namespace

// An entry whose id is not below the list's size is skipped: a list of 40 lines takes the entries
// up to 39 and stays 40 long.
void to_pc(std::vector<std::string>& lines) {
  for (const auto& [line, text] : kPcWording) {
    if (line < lines.size()) lines[line] = text;
  }
}

}  // namespace kovo_game::card

namespace kovo_game::card {

namespace {

struct StepInfo {
  std::string_view name;
  std::uint32_t number;
};
// Indexed by the value of `Shows`, so the entries must keep the enum's order: `Overwrite` is 9 and
// finds the tenth entry, dialog 19.
constexpr std::array<StepInfo, 14> kSteps{{{"Checking", 1},
                                           {"Saving", 2},
                                           {"Loading", 3},
                                           {"NoData", 9},
                                           {"Saved", 10},
                                           {"Loaded", 11},
                                           {"CreateFile", 14},
                                           {"SaveAgain", 15},
                                           {"LoadAsk", 16},
                                           {"Overwrite", 19},
                                           {"SaveAsk", 21},
                                           {"SaveFailed", 22},
                                           {"LoadFailed", 23},
                                           {"Deleted", 211}}};

constexpr std::string_view kMemcard = "memcard_ps2.txt";

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, as an empty string is found at every position.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

}  // namespace

// A file that exists but cannot be read or parsed is not Missing. `checked` sends it down the same
// branches as a Readable one.
Holds holds_of(const std::filesystem::path& path) {
  const auto bytes = story::read_save_file(path);
  if (!bytes) {
    return bytes.error().cause() == std::errc::no_such_file_or_directory ? Holds::Missing : Holds::Unreadable;
  }
  return kovo_sim::career::story::Story::read(*bytes) ? Holds::Readable : Holds::Unreadable;
}

std::string_view name(Shows s) { return kSteps[static_cast<std::size_t>(s)].name; }
std::uint32_t dialog_number(Shows s) { return kSteps[static_cast<std::size_t>(s)].number; }
// Tests a range of the enum, so the questions must stay together; a timed step placed among them
// would wait for an answer instead of running out.
bool is_question(Shows s) { return s >= Shows::CreateFile && s <= Shows::LoadFailed; }

// The hold time depends on `task`, `holds` and `auto_save`, so they must be set before the call.
// `action` and `state` are left alone, so a pending request survives the change of step.
void Flow::show(Shows s) {
  if (pace::ORIGINAL.load()) {
    switch (s) {
      case Shows::Checking:
        hold =
            (holds != Holds::Missing && task == kSaveAsking) || (task == kSave && !auto_save) ? 3.43 : 2.08;
        break;
      case Shows::Saving:
        // `shows` is still the step being left, which is why it is replaced only after this
        // switch: coming from Overwrite gives 3.12, an automatic save straight from Checking 4.41.
        hold = holds == Holds::Missing ? 4.42 : shows == Shows::Overwrite ? 3.12 : 4.41;
        break;
      case Shows::Loading:
        hold = task == kLoadAtBoot ? 3.1 : 3.12;
        break;
      default:
        hold = 2.02;
        break;
    }
  } else {
    hold = s == Shows::Checking || s == Shows::Saving || s == Shows::Loading ? 0.4 : 1.0;
  }
  shows = s;
  elapsed = 0.0;
  cursor = s == Shows::SaveAgain || s == Shows::SaveAsk ? 0 : 1;
  engine::log::debug("card", "memory card: dialog {} ({})", dialog_number(s), name(s));
}

Shows Flow::checked() const {
  const bool missing = holds == Holds::Missing;
  switch (task) {
    case kLoadAtBoot:
      return missing ? Shows::NoData : Shows::Loading;
    case kLoadFromMenu:
      return missing ? Shows::NoData : Shows::LoadAsk;
    case kSave:
      // An automatic save overwrites an existing file without asking, but with none it stops at
      // SaveAgain, so a file is not created without a yes.
      if (auto_save) return missing ? Shows::SaveAgain : Shows::Saving;
      [[fallthrough]];
    default:
      return missing ? Shows::CreateFile : Shows::Overwrite;
  }
}

// A question reacts to presses and ignores `dt`; a timed step does the opposite. A request pending
// in `action` holds up both until the owner clears it.
void Flow::keys(const Presses& presses, double dt) {
  if (is_question(shows)) {
    // Up and down together cancel out, and a confirm in that frame still counts; a lone direction
    // uses up the frame. The cursor stops at the ends: down on NO gives 1 + 1 = 2, which becomes
    // 1.
    const int d = (presses.down ? 1 : 0) - (presses.up ? 1 : 0);
    if (d != 0) {
      // The cursor is unsigned and d may be -1: the sum is taken signed.
      if (action == kNoAction) cursor = static_cast<std::int64_t>(cursor) + d > 0 ? 1 : 0;
      return;
    }
    if (!presses.confirm || state != kRunning || action != kNoAction) return;
    const bool yes = cursor == 0;
    switch (shows) {
      case Shows::CreateFile:
      case Shows::Overwrite:
        show(yes ? Shows::Saving : Shows::SaveAgain);
        break;
      case Shows::SaveAgain:
        if (yes) {
          show(holds == Holds::Missing ? Shows::CreateFile : Shows::Overwrite);
        } else {
          state = kFinished;
        }
        break;
      case Shows::LoadAsk:
        yes ? show(Shows::Loading) : void(state = kFinished);
        break;
      case Shows::SaveAsk:
        yes ? show(Shows::Checking) : void(state = kFinished);
        break;
      case Shows::SaveFailed:
        if (yes) {
          // Without this, the retry of an automatic save would write again unasked instead of
          // reaching a question.
          auto_save = false;
          show(Shows::Checking);
        } else {
          state = kFinished;
        }
        break;
      case Shows::LoadFailed:
        // Set for both answers, so it can be pending together with kFinished: the owner must take
        // the action before it closes the dialog. After a yes, Checking's clock waits until the
        // action is cleared.
        action = kNewStory;
        yes ? show(Shows::Checking) : void(state = kFinished);
        break;
      default:
        break;
    }
    return;
  }
  if (state != kRunning || action != kNoAction) return;
  elapsed += dt;
  if (elapsed < hold) return;
  switch (shows) {
    case Shows::Checking:
      show(checked());
      break;
    case Shows::Saving:
      // The step stays on screen while the owner works. If the owner cleared `action` without
      // showing another step, `elapsed` would still be past `hold` and the next call would ask
      // again.
      action = kWrite;
      break;
    case Shows::Loading:
      action = kRead;
      break;
    default:
      state = kFinished;
      break;
  }
}

// Placeholders such as %2d stay in the text for `fill`. A null `look` is allowed and gives the
// fallback wording.
std::string message(Shows s, const look::Look* look) {
  const auto disc = [&](std::string_view file, std::size_t id, std::string_view fallback) {
    if (look != nullptr) {
      if (auto text = look->text(file, id)) return *text;
    }
    return std::string(fallback);
  };
  switch (s) {
    case Shows::Checking:
      return "Checking for saved data\\non this PC...";
    case Shows::Saving:
      return "Saving to PC...";
    case Shows::Loading:
      return "Loading from PC...";
    case Shows::NoData:
      return "No game data\\nfound on this PC.";
    case Shows::Saved:
      return disc(kMemcard, 21, "Save successful.");
    case Shows::Loaded:
      return disc(kMemcard, 22, "Load successful.");
    case Shows::CreateFile:
      return "Create a new file for\\nsaved game data\\non this PC?\\n\\nFile size: %2dKB";
    case Shows::SaveAgain:
    case Shows::SaveAsk:
      return "Save game data\\nto this PC?";
    case Shows::LoadAsk:
      return "Load game data\\nfrom this PC?\\nAll unsaved data will\\nbe overwritten.";
    case Shows::Overwrite:
      return "Overwrite the existing\\ngame data\\non this PC?";
    case Shows::SaveFailed:
      return disc(kMemcard, 44, "Save failed.\\n\\nRetry?");
    case Shows::LoadFailed:
      return disc(kMemcard, 45, "Load failed.\\n\\nRetry?");
    case Shows::Deleted:
      return disc("delete.txt", 6, "Delete successful.");
  }
  return {};
}

std::array<std::string, 2> answers(const look::Look* look) {
  const auto disc = [&](std::size_t id, std::string_view fallback) {
    if (look != nullptr) {
      if (auto text = look->text(kMemcard, id)) return *text;
    }
    return std::string(fallback);
  };
  return {disc(5, "YES"), disc(6, "NO")};
}

// No inserted value contains a percent sign, so one replacement cannot make a placeholder for the
// next. "File size: %2dKB" becomes "File size: 103KB".
std::string fill(std::string_view text) {
  std::string s(text);
  replace_all(s, "%1s", "1");
  replace_all(s, "%2s", "1");
  replace_all(s, "%2d", thousands(103));
  replace_all(s, "%3d", thousands(8000));
  return s;
}

std::string thousands(std::uint32_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes in where the digits left are a multiple of three: in 8000 at k = 1, giving
    // 8,000. The test on k keeps 103 from starting with a comma.
    if (k != 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

namespace {

// A message's lines: a backslash and n, or a line feed, breaks a line.
std::vector<std::string> message_lines(std::string_view text) {
  // Starting with one empty line means the result is never empty, so `block_of` can subtract 1
  // from its size. A backslash not followed by n stays in the text.
  std::vector<std::string> lines(1);
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\\' && k + 1 < text.size() && text[k + 1] == 'n') {
      lines.emplace_back();
      ++k;
    } else if (text[k] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += text[k];
    }
  }
  return lines;
}

struct Block {
  std::vector<std::string> lines;
  float width = 0.0f;
  float height = 0.0f;
};

Block block_of(std::string_view text, const kovo_assets::font::Font& font) {
  Block b{message_lines(text)};
  for (const std::string& line : b.lines) b.width = std::max(b.width, static_cast<float>(font.measure(line)));
  b.height = static_cast<float>(font.text_height) +
             static_cast<float>(font.line_height) * static_cast<float>(b.lines.size() - 1);
  return b;
}

constexpr std::size_t kBoxFont = 2;

}  // namespace

std::vector<look::Piece> box_pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                    engine::Assets<engine::Image>& images, boards::Panels& panels,
                                    std::string_view message, std::optional<std::string_view> second,
                                    const std::vector<std::string>& rows, std::uint64_t cursor, float fade,
                                    std::uint64_t frame) {
  std::vector<look::Piece> out;
  if (look.fonts.size() <= kBoxFont) return out;
  const kovo_assets::font::Font& font = look.fonts[kBoxFont];
  const Block first = block_of(message, font);
  const Block more = second ? block_of(*second, font) : Block{};
  float w = std::max(first.width, more.width) + 100.0f;
  float h = 30.0f * static_cast<float>(rows.size()) + first.height + more.height + 100.0f;
  // Grows one side to reach about 4:3. With a widest line of 300, a text height of 68 and two
  // rows, w is 400 and h is 60 + 68 + 100 = 228, so h becomes 300 and the box runs from (120, 90)
  // to (520, 390).
  if (h < 0.75f * w) {
    h = 0.75f * w;
  } else {
    w = 1.33f * h;
  }
  const float left = 320.0f - w / 2, top = 240.0f - h / 2, bottom = 240.0f + h / 2;
  if (fade > 0.0f) {
    look::Piece layer;
    layer.rect = {0, 0, 640, 480};
    layer.image = gm.white;
    // The clamp to 1 keeps the base of `pow` from going negative, which would give no number. A
    // fade of 0.61 gives an alpha of about 0.87.
    layer.tint = engine::Color::srgba(0, 0, 0, 1.0f - std::pow(1.0f - std::min(fade, 1.0f), 2.2f));
    out.push_back(std::move(layer));
  }
  out.push_back(panels.get_inked({left, top, w, h}, 255, boards::kCommonInk, gm, images));
  const float step = static_cast<float>(font.line_height);
  const auto lines = [&](const Block& b, float y) {
    for (std::size_t k = 0; k < b.lines.size(); ++k) {
      if (auto p = labels.text(look, images, kBoxFont, b.lines[k], 320.0f, y + static_cast<float>(k) * step,
                               0xFFFFFFFF, std::nullopt, 1)) {
        out.push_back(std::move(*p));
      }
    }
  };
  lines(first, top + 35.0f);
  // The gap of 25 comes out of the 100 units of margin in `h`; in a box without rows the text
  // still ends at least 40 above the bottom edge.
  if (second) lines(more, top + 35.0f + first.height + 25.0f);
  std::vector<look::Piece> marks;
  for (std::size_t i = 0; i < rows.size() && i < 2; ++i) {
    // Rows are placed from the bottom edge up, and a lone row takes the lower of the two places.
    const float y = rows.size() >= 2 && i == 0 ? bottom - 95.0f : bottom - 65.0f;
    const look::RowSpot spot{{320.0f, y}, kBoxFont, 0, 1};
    look::screen_row(out, marks, labels, look, images, spot, rows[i], i == cursor, false, frame);
  }
  return out;
}

std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                engine::Assets<engine::Image>& images, boards::Panels& panels, float fade,
                                const Flow& flow, std::uint64_t frame) {
  const std::string text = fill(message(flow.shows, &look));
  const bool busy =
      flow.shows == Shows::Checking || flow.shows == Shows::Saving || flow.shows == Shows::Loading;
  // Needs a name of its own because the view passed to `box_pieces` points into it.
  const std::string second = busy ? fill(kDoNotClose) : std::string();
  std::vector<std::string> rows;
  if (is_question(flow.shows)) {
    const auto both = answers(&look);
    rows.assign(both.begin(), both.end());
  }
  return box_pieces(look, gm, labels, images, panels, text,
                    busy ? std::optional<std::string_view>(second) : std::nullopt, rows, flow.cursor, fade,
                    frame);
}

}  // namespace kovo_game::card
