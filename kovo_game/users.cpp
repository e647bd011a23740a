/*
 * Builds text and label pieces for name entry. The keyboard walks the key table, asks the labels
 * for one piece per key and appends it to the caller's list, so pieces already there stay
 * untouched. The key under the cursor is then scaled in place, which works only because its piece
 * was just added at the end.
 */
#include "kovo_game/users.hpp"

#include <string>

#include "kovo_game/story/rows.hpp"

namespace kovo_game::users {

namespace {

// Half the line spacing of a look font; 9 when the look has no such font.
float half_line(const look::Look& look, std::size_t font) {
  return font < look.fonts.size() ? static_cast<float>(look.fonts[font].line_height) / 2.0f : 9.0f;
}

constexpr std::uint32_t kLit = 0xFF00ACFB;
constexpr std::uint32_t kPlain = 0xFFBEA088;

}  // namespace

std::string count(std::uint32_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // For 1234567 the comma falls where 6 and then 3 digits remain; the check on k keeps 123 from
    // becoming ",123".
    if (k != 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

std::string line(const look::Look& look, std::string_view file, std::uint64_t line,
                 std::string_view fallback) {
  std::string s = look.text(file, static_cast<std::size_t>(line)).value_or(std::string(fallback));
  // Runs of four go first, so that they become one sign instead of being taken as two pairs.
  s = story::replace_all(s, "%%%%", "%");
  s = story::replace_all(s, "%%", "%");
  return s;
}

void enlarge(std::vector<look::Piece>& pieces, std::size_t first, float px, float py, float s) {
  for (std::size_t i = first; i < pieces.size(); ++i) {
    look::Rect& r = pieces[i].rect;
    const float cx = (r.min_x + r.max_x) / 2.0f;
    const float cy = (r.min_y + r.max_y) / 2.0f;
    const float hw = (r.max_x - r.min_x) / 2.0f * s;
    const float hh = (r.max_y - r.min_y) / 2.0f * s;
    const float nx = (cx - px) * s + px;
    const float ny = (cy - py) * s + py;
    // A side from 10 to 20 scaled by 1.5 about 10 has its centre moved from 15 to 17.5 and its
    // half size from 5 to 7.5, giving 10 to 25.
    r = {nx - hw, ny - hh, nx + hw, ny + hh};
  }
}

const decltype(KEYS)& keyboard(std::vector<look::Piece>& pieces, look::Labels& labels,
                               engine::Assets<engine::Image>& images, const look::Look& look,
                               std::string_view title, float x, float y, std::uint32_t row,
                               std::uint32_t column) {
  if (auto p = labels.text(look, images, 0, title, x + 59.0f, y + 4.0f - half_line(look, 0), kLit,
                           std::nullopt, 1))
    pieces.push_back(*p);
  for (std::uint32_t t = 0; t < KEYS.size(); ++t) {
    for (std::uint32_t v = 0; v < KEYS[t].size(); ++v) {
      const std::string_view key = KEYS[t][v];
      // A cursor on an empty cell therefore highlights nothing.
      if (key.empty()) continue;
      float kx = x + 10.0f + 19.0f * static_cast<float>(v);
      float ky = y + 25.0f + 20.0f * static_cast<float>(t);
      std::string label(key);
      std::size_t font = 7;
      float scale = 1.5f;
      // Longer names leave the grid for fixed places. The last branch takes every name but SPC and
      // DEL, so another long key would land on DONE.
      if (key.size() > 1) {
        font = 0;
        scale = 1.25f;
        if (key == "SPC") {
          kx = x + 58.0f;
          ky = y + 104.0f;
          label = users::line(look, "entername.txt", 6, "SPC");
        } else if (key == "DEL") {
          kx = x + 93.0f;
          ky = y + 104.0f;
          label = users::line(look, "entername.txt", 7, "DEL");
        } else {
          kx = x + 57.5f;
          ky = y + 124.0f;
          label = users::line(look, "entername.txt", 9, "DONE");
        }
      }
      const bool lit = t == row && v == column;
      // Remembers the end of the list, so that enlarging touches this key alone, or nothing when
      // no label was made.
      const std::size_t before = pieces.size();
      if (auto p = labels.text(look, images, font, label, kx, ky - half_line(look, font), lit ? kLit : kPlain,
                               std::nullopt, 1))
        pieces.push_back(*p);
      if (lit) enlarge(pieces, before, kx, ky, scale);
    }
  }
  return KEYS;
}

}  // namespace kovo_game::users
