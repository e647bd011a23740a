/*
 * Holds the text and number rules that board planning and drawing share, plus the entry points
 * that plan the boards and reset them. `height` counts lines through `lines_of`, so a block's
 * measured height follows the same splitting as its lines. The functions keep no state of their
 * own; `clear` overwrites the shared `PostGame` resource.
 */
#include "kovo_game/match/boards/boards.hpp"

#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/match/boards/draw.hpp"
#include "kovo_game/match/boards/plan.hpp"

namespace kovo_game::boards {

namespace {

// Each column is checked on its own, so a short one zeroes only its own counter.
std::uint32_t at(const std::vector<std::uint32_t>& column, std::size_t i) {
  return i < column.size() ? column[i] : 0;
}

}  // namespace

std::vector<Board> plan_for_results(const Report& report, const setup::Disc& disc, const look::Look* look,
                                    const Gm* gm) {
  return plan(report, disc, look != nullptr ? &look->fonts : nullptr, gm);
}

// The whole value is replaced, so the boards, the current index, the menu and the waiting flag all
// go back to their defaults together.
void clear(engine::ResMut<PostGame> post) { *post = PostGame{}; }

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  const auto split_newlines = [&out](std::string_view piece) {
    std::size_t start = 0;
    for (std::size_t nl = piece.find('\n'); nl != std::string_view::npos; nl = piece.find('\n', start)) {
      out.push_back(piece.substr(start, nl - start));
      start = nl + 1;
    }
    // The rest is pushed even when empty, so a text ending in a break has an empty last line.
    out.push_back(piece.substr(start));
  };
  for (std::size_t at = text.find("\\n"); at != std::string_view::npos; at = text.find("\\n", from)) {
    split_newlines(text.substr(from, at - from));
    from = at + 2;
  }
  split_newlines(text.substr(from));
  return out;
}

float height(std::span<const kovo_assets::font::Font> fonts, std::string_view text, std::size_t font) {
  const std::size_t n = lines_of(text).size();
  if (font >= fonts.size()) return static_cast<float>(n) * 20.0f;
  const auto& f = fonts[font];
  // `lines_of` gives at least one line, so n - 1 cannot wrap. Three lines with advance 24 and text
  // height 18 come to 2 x 24 + 18 = 66.
  return static_cast<float>(n - 1) * static_cast<float>(f.line_height) + static_cast<float>(f.text_height);
}

std::string number(std::uint32_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // For 12345 the comma comes at k = 2, where 3 digits are left: "12,345". The k != 0 test stops
    // 123 from becoming ",123".
    if (k != 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

std::string joined(std::span<const std::string> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i == 1) out += ", ";
    if (i > 1) out += ",\n";
    out += names[i];
  }
  return out;
}

Line6 line_of(const game::Stats& stats, std::size_t player) {
  // The values are positional, so this order has to match the order in which `Line6` is read.
  return {at(stats.points, player), at(stats.dunks, player),    at(stats.blocks, player),
          at(stats.steals, player), at(stats.rebounds, player), at(stats.trick_points, player)};
}

}  // namespace kovo_game::boards
