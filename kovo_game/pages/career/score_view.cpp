#include "kovo_game/pages/career/score_view.hpp"

#include <cmath>

#include "base/text.hpp"

#include <fmt/format.h>

namespace kovo_game::score_view {

std::string fill(std::string_view text,
                 const std::vector<std::pair<std::string_view, std::string>>& markers) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (const auto& [marker, value] : markers) {
      if (!marker.empty() && text.substr(i).starts_with(marker)) {
        out += value;
        i += marker.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

Cells cells(const look::Look& look) {
  return Cells{look.text("score.txt", 24).value_or("%1dW-%2dL"),
               look.text("score.txt", 25).value_or("%1S W%%%% ")};
}

std::string Cells::record(std::uint32_t wins, std::uint32_t losses) const {
  return fill(record_template, {{"%1d", fmt::format("{}", wins)}, {"%2d", fmt::format("{}", losses)}});
}

std::string Cells::percentage(std::uint32_t wins, std::uint32_t losses) const {
  const std::uint64_t games = std::uint64_t{wins} + losses;
  std::string value;
  if (games == 0) {
    value = ".000";
  } else if (losses == 0) {
    value = "1.000";
  } else {
    const float share = static_cast<float>(wins) / static_cast<float>(games);
    const auto r = static_cast<std::uint32_t>(std::floor(share * 1000.0f + 0.5f));
    value = r >= 1000 ? std::string("1.000") : fmt::format(".{:03}", r);
  }
  std::string text = fill(percentage_template, {{"%1S", value}, {"%%%%", "%"}});
  const std::string_view kept = kovo_base::trim(text);
  // Only the end is trimmed: a template's leading white space stays.
  const std::size_t end = static_cast<std::size_t>(kept.data() - text.data()) + kept.size();
  text.resize(kept.empty() ? 0 : end);
  return text;
}

}  // namespace kovo_game::score_view
