/*
 * Lays out one category of the records as placed, coloured and aligned text cells, leaving the
 * drawing to the caller. `table` picks the columns by category and makes one `Cells` per call,
 * whose two methods put the numbers into the templates through `fill`. First legends' names pass
 * through `legend_name`, high scores through `thousands`. Nothing is kept between calls.
 */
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
      // An empty marker matches everywhere but would not advance `i`, so without the first test
      // the loop would never end.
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

std::size_t title_line(std::size_t category) { return category == 0 ? 0 : category + 1; }

std::string thousands(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // `digits.size() - i` digits are still to come: 1234567 gets commas before index 1 (6 left)
    // and index 4 (3 left). The test on `i` keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string legend_name(std::string_view name, std::string_view nickname) {
  if (nickname.empty()) return std::string(name);
  const std::size_t space = name.find(' ');
  const std::string_view first = name.substr(0, space);
  // Without a space `first` is already the whole name, and npos + 1 would wrap to 0 and repeat it
  // here.
  const std::string_view rest = space == std::string_view::npos ? std::string_view() : name.substr(space + 1);
  std::string out = fmt::format("{} \"{}\" {}", first, nickname, rest);
  const std::string_view kept = kovo_base::trim(out);
  // `kept` is a view into `out`, so its offset plus its length is where the text ends, with
  // leading blanks still counted.
  const std::size_t end = static_cast<std::size_t>(kept.data() - out.data()) + kept.size();
  out.resize(kept.empty() ? 0 : end);
  return out;
}

std::vector<Cell> table(const look::Look& look, const kovo_sim::career::records::Records& records,
                        std::size_t category) {
  std::vector<Cell> out;
  const Cells texts = cells(look);
  const auto step = [](float from, float by, std::size_t i) { return from + by * static_cast<float>(i); };
  if (category == 0) {
    const auto legends = records.first_legends();
    for (std::size_t i = 0; i < legends.size(); ++i) {
      const auto& l = legends[i];
      out.push_back({legend_name(l.name, l.label), 320.0f, step(127.5f, 51.0f, i), kNameColour, 1});
      out.push_back({texts.record(l.wins, l.losses), 230.0f, step(150.0f, 51.0f, i), kValueColour, 0});
      out.push_back({texts.percentage(l.wins, l.losses), 350.0f, step(150.0f, 51.0f, i), kValueColour, 0});
    }
  } else if (category == 1) {
    for (std::size_t i = 0; i < records.win_rows.size(); ++i) {
      const auto& r = records.win_rows[i];
      const float y = step(133.0f, 24.0f, i);
      out.push_back({r.name, 280.0f, y, kNameColour, 2});
      out.push_back({texts.record(r.wins, r.losses), 300.0f, y, kValueColour, 0});
      out.push_back({texts.percentage(r.wins, r.losses), 420.0f, y, kValueColour, 0});
    }
  } else if (category < kCategories) {
    // Reached only for categories 2 to 9, so the index runs 0 to 7; 10 and above give an empty
    // result.
    const auto& rows = records.tables[category - 2];
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const float y = step(133.0f, 24.0f, i);
      out.push_back({rows[i].name, 310.0f, y, kNameColour, 2});
      out.push_back({thousands(rows[i].value), 330.0f, y, kValueColour, 0});
    }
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
  // Widened before the addition, so two large 32-bit counts cannot wrap.
  const std::uint64_t games = std::uint64_t{wins} + losses;
  std::string value;
  // Tested before the losses, since 0-0 has none either and would show "1.000"; it also keeps the
  // division below from a zero divisor.
  if (games == 0) {
    value = ".000";
  } else if (losses == 0) {
    value = "1.000";
  } else {
    const float share = static_cast<float>(wins) / static_cast<float>(games);
    // 12-3 gives 800 and ".800"; 1-19 gives 50, padded to ".050".
    const auto r = static_cast<std::uint32_t>(std::floor(share * 1000.0f + 0.5f));
    // A record with losses whose share rounds up to 1000 (1999 and 1) shows "1.000", as a record
    // without losses does. The console wrote the point before all four digits, ".1000", which
    // reads as a tenth.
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
