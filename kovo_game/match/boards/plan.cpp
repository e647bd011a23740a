/*
 * Decides which boards follow a match and paints a chosen one. plan() builds the list from the
 * report in a fixed order, with paginate() cutting the hook-ups entries into pages; board_pieces()
 * takes one board and passes it to the function for its type. Those functions fill a map by
 * element id and hand it to Painter::layout(), or paint texts over the finished screen. paginate()
 * and items() must measure alike, through item_height() and hookups_room(), or a page could
 * overflow its band.
 */
#include "kovo_game/match/boards/plan.hpp"

#include <algorithm>
#include <array>
#include <bitset>

#include "base/text.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/boards/hookups.hpp"

namespace kovo_game::boards {

namespace {

namespace notice = kovo_sim::career::story::notice;
using kovo_assets::font::Font;
using kovo_sim::career::story::Notice;

// Layout screens of the boards.
constexpr std::int32_t kTeamsScreen = 52, kTopScreen = 37, kPlayerScreen = 38, kRewardScreen = 35,
                       kItemsScreen = 34, kMilestoneScreen = 87, kNicknameScreen = 95, kLinesScreen = 36;
constexpr std::uint32_t kLineColour = 0xFFBBDCDC;
constexpr std::uint16_t kFirstMilestoneCard = 46;
constexpr std::uint16_t kRewardLines = 0x5C00;  // "bealegendrewards.txt"
constexpr std::uint16_t kMilestoneLines = 0x6100;
constexpr float kCentre = 320.0f;
constexpr engine::PixelRect kMarkerSprite{{2.0f, 1.0f}, {21.0f, 19.0f}};
constexpr engine::PixelRect kBandSprite{{2.0f, 2.0f}, {307.0f, 32.0f}};

std::string replaced(std::string text, std::string_view placeholder, std::string_view with) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + with.size()))
    text.replace(at, placeholder.size(), with);
  return text;
}

// The 8 is the space below an entry, the last one included. A heading and a text each 20 high with
// a gap of 4 make 52. items() advances y by the same amounts, so a change here must be made there
// as well.
float item_height(std::span<const Font> fonts, const Item& item) {
  float h = height(fonts, item.text, item.font) + 8.0f;
  if (item.heading) h += item.gap + height(fonts, std::get<0>(*item.heading), std::get<1>(*item.heading));
  return h;
}

// Half the width of the widest line of `text` in `font`; 0 without the font.
float half_width(std::span<const Font> fonts, std::size_t font, std::string_view text) {
  if (font >= fonts.size()) return 0.0f;
  std::int32_t widest = 0;
  for (const std::string_view line : lines_of(text)) widest = std::max(widest, fonts[font].measure(line));
  return static_cast<float>(widest) / 2.0f;
}

// The two marker pictures beside a text of half width m, from y0 to y0 + 18.
void markers(Painter& painter, float m, float y0, float left, float right) {
  // `left` and `right` are where the two pictures start when m is 0. items() passes 297 and 328:
  // with m = 50 the text spans 270 to 370 around x 320, and the markers cover 247 to 266 and 378
  // to 397.
  if (!painter.gm.marker) return;
  for (const float x : {left - m, right + m}) {
    look::Piece p;
    p.rect = {x, y0, x + 19.0f, y0 + 18.0f};
    p.image = *painter.gm.marker;
    p.source = kMarkerSprite;
    painter.pieces.push_back(std::move(p));
  }
}

// A line of a game text file by name; empty without it.
std::string line_of_file(const Gm& gm, const std::string& file, std::size_t line) {
  const auto found = gm.texts.find(file);
  return found != gm.texts.end() && line < found->second.size() ? found->second[line] : std::string();
}

// What the boards read of the match.
struct Match {
  const kovo_sim::World& world;
  const game::Stats& stats;
  const setup::MatchSetup& setup;
  const setup::Disc& disc;

  // The disc record of world player `i`: the home three are players 0..2, the away three 3..5.
  [[nodiscard]] const kovo_assets::db::Player* record(std::size_t i) const {
    // World player 4 is players[1][1], the second of the away three. An index from 6 up or an id
    // past the disc table gives null, which name_lines() turns into an empty text.
    if (i >= 6) return nullptr;
    const std::size_t id = setup.players[i / 3][i % 3];
    return id < disc.players.size() ? &disc.players[id] : nullptr;
  }
  [[nodiscard]] std::vector<std::size_t> side(std::size_t team) const {
    // Membership follows the team in the world state, not the position, and the indices come out
    // ascending; top_ballers() settles ties by this order.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < world.players.size(); ++i)
      if (world.players[i].team == team) out.push_back(i);
    return out;
  }
  [[nodiscard]] bool scored() const { return world.rules.goal == 0; }
};

std::string name_lines(const kovo_assets::db::Player* record) {
  if (record == nullptr) return {};
  if (kovo_base::trim(record->lastName).empty()) return record->firstName;
  return record->firstName + "\n" + record->lastName;
}

std::uint32_t column(const std::vector<std::uint32_t>& c, std::size_t i) { return i < c.size() ? c[i] : 0; }

fill::Text text(std::string t) { return fill::Text{std::move(t)}; }
fill::Text counter(std::uint32_t n) { return fill::Text{number(n)}; }

void teams(Painter& painter, const Match& m, const setup::TeamNames& names, const art::Art* art,
           Panels& panels) {
  Fills fills;
  struct Cells {
    std::uint32_t score, logo, city, nickname, tricks, dunks, blocks, steals, rebounds, level1, level2;
  };
  // Element ids by side, side 0 first. The two rows share no id, so both sides fit in one map
  // whatever the order of filling. The numbers must stay in the order of the members of Cells.
  constexpr std::array<Cells, 2> kCells{
      {{16, 15, 13, 21, 22, 14, 12, 18, 17, 19, 20}, {5, 4, 2, 10, 11, 3, 1, 7, 6, 8, 9}}};
  for (const std::size_t side : {std::size_t{1}, std::size_t{0}}) {
    const Cells& c = kCells[side];
    if (m.scored()) {
      fills[c.score] = counter(m.world.goal_scores[side]);
    } else {
      fills[c.score] = fill::Blank{};
    }
    fill::Picture logo;
    const std::size_t team = m.setup.teams[side];
    if (art != nullptr && team < m.disc.teams.size()) {
      // A negative column10 is raised to 0 before the cast and so shows logo 0. An index past the
      // logos leaves the image unset, and Painter::layout() paints no picture without an image.
      const auto index = static_cast<std::size_t>(std::max<std::int16_t>(m.disc.teams[team].column10, 0));
      if (index < art->logos.size()) {
        logo.image = art->logos[index];
        // Picture fills are painted at the size of their source, so the image's own size is needed
        // here.
        if (const engine::Image* image = painter.images.get(logo.image))
          logo.source = {{0.0f, 0.0f}, {static_cast<float>(image->width), static_cast<float>(image->height)}};
      }
    }
    fills[c.logo] = logo;
    fills[c.city] = text(names.sides[side].first);
    fills[c.nickname] = text(names.sides[side].second);
    fills[c.tricks] = counter(m.world.teams[side].trick_points);
    std::uint32_t dunks = 0, blocks = 0, steals = 0, rebounds = 0, level1 = 0, level2 = 0;
    for (const std::size_t i : m.side(side)) {
      const Line6 l = line_of(m.stats, i);
      dunks += l.dunks;
      blocks += l.blocks;
      steals += l.steals;
      rebounds += l.rebounds;
      level1 += column(m.stats.level1, i);
      level2 += column(m.stats.level2, i);
    }
    fills[c.dunks] = counter(dunks);
    fills[c.blocks] = counter(blocks);
    fills[c.steals] = counter(steals);
    fills[c.rebounds] = counter(rebounds);
    fills[c.level1] = counter(level1);
    fills[c.level2] = counter(level2);
  }
  painter.layout(kTeamsScreen, fills, panels, false);
}

void top_ballers(Painter& painter, const Match& m, portraits::Portraits* portraits, Panels& panels) {
  Fills fills;
  struct Cells {
    std::uint32_t name, portrait, points, dunks, blocks, steals, rebounds, tricks;
  };
  constexpr std::array<Cells, 2> kCells{{{3, 5, 4, 2, 1, 7, 6, 8}, {11, 13, 12, 10, 9, 15, 14, 16}}};
  for (const std::size_t side : {std::size_t{1}, std::size_t{0}}) {
    const auto players = m.side(side);
    if (players.empty()) continue;
    std::size_t best = players.front();
    float best_score = 0.0f;
    for (std::size_t k = 0; k < players.size(); ++k) {
      const Line6 l = line_of(m.stats, players[k]);
      float score = 0.0f;
      // With goal 1 the trick points alone decide. Otherwise 10 points, 2 dunks, 4 blocks, 1 steal
      // and 3 rebounds make 10 + 0.5 + 3 + 0.5 + 1.5 = 15.5.
      if (m.world.rules.goal == 1) {
        score = static_cast<float>(l.trick_points);
      } else {
        score = static_cast<float>(l.points);
        score += 0.25f * static_cast<float>(l.dunks);
        score += 0.75f * static_cast<float>(l.blocks);
        score += 0.5f * static_cast<float>(l.steals);
        score += 0.5f * static_cast<float>(l.rebounds);
      }
      // The first player is taken whatever the score, so the initial 0 of best_score never
      // competes, and the strict comparison keeps the earlier player on a tie.
      if (k == 0 || score > best_score) {
        best = players[k];
        best_score = score;
      }
    }
    const Cells& c = kCells[side];
    const auto* record = m.record(best);
    fills[c.name] = text(name_lines(record));
    // A created player, a negative portrait number or absent portrait data leaves the fill out;
    // the portrait element is then painted without a picture inside.
    if (record != nullptr && record->team != kovo_assets::db::kCreatedPlayerTeam && portraits != nullptr &&
        record->portrait >= 0) {
      if (auto image = portraits->get(painter.images, static_cast<std::size_t>(record->portrait)))
        fills[c.portrait] = fill::Portrait{std::move(*image)};
    }
    const Line6 l = line_of(m.stats, best);
    if (m.scored()) {
      fills[c.points] = counter(l.points);
    } else {
      fills[c.points] = fill::Blank{};
    }
    fills[c.dunks] = counter(l.dunks);
    fills[c.blocks] = counter(l.blocks);
    fills[c.steals] = counter(l.steals);
    fills[c.rebounds] = counter(l.rebounds);
    fills[c.tricks] = counter(l.trick_points);
  }
  if (!m.scored()) fills[17] = fill::Blank{};
  painter.layout(kTopScreen, fills, panels, false);
}

void player(Painter& painter, const Match& m, const setup::TeamNames& names, std::optional<std::uint16_t> id,
            Panels& panels) {
  // The slot stays 0 when no id is given or none matches, so the board then shows the first world
  // player.
  std::size_t slot = 0;
  const std::size_t count = std::min<std::size_t>(m.world.players.size(), 6);
  for (std::size_t i = 0; id && i < count; ++i) {
    if (m.setup.players[i / 3][i % 3] == *id) {
      slot = i;
      break;
    }
  }
  Fills fills;
  fills[3] = text(name_lines(m.record(slot)));
  if (slot < m.world.players.size() && m.world.players[slot].team <= 1) {
    const auto& [city, nickname] = names.sides[m.world.players[slot].team];
    fills[13] = text(std::string(kovo_base::trim(city + " " + nickname)));
  }
  const Line6 l = line_of(m.stats, slot);
  fills[4] = counter(l.points);
  fills[2] = counter(l.dunks);
  fills[0] = counter(l.blocks);
  fills[6] = counter(l.steals);
  fills[5] = counter(l.rebounds);
  fills[14] = counter(l.trick_points);
  if (painter.gm.band)
    for (std::uint32_t e = 7; e <= 12; ++e) fills[e] = fill::Picture{*painter.gm.band, kBandSprite};
  painter.layout(kPlayerScreen, fills, panels, false);
}

void event_reward(Painter& painter, const board::EventReward& reward, Panels& panels) {
  const Gm& gm = painter.gm;
  Fills fills;
  fills[6] = text(gm.text(reward.flag == 0 ? kRewardLines + 4 : kRewardLines + 5));
  const std::string line = gm.text(kRewardLines);
  const auto& v = reward.values;
  std::uint32_t sum = 0;
  for (const std::uint32_t part : v) sum += part;  // wraps, as the console's sum did
  // Value k goes to element kCells[k]: the third value is shown in element 2 and the fifth in
  // element 0, while element 3 is kept for the sum. The table must be at least as long as the
  // values.
  constexpr std::array<std::uint32_t, 5> kCells{4, 1, 2, 5, 0};
  for (std::size_t k = 0; k < v.size(); ++k) fills[kCells[k]] = text(replaced(line, "%1d", number(v[k])));
  fills[3] = text(replaced(line, "%1d", number(sum)));
  painter.layout(kRewardScreen, fills, panels, false);
}

void items(Painter& painter, const board::Items& page, Panels& panels) {
  const std::span<const Font> fonts = painter.look.fonts;
  // Style 0 is screen 34 and style 1 screen 36. paginate() uses the same formula, so the band
  // measured there is the one filled here.
  const std::int32_t screen = kItemsScreen + 2 * page.style;
  painter.layout(screen, {}, panels, false);
  const Room room = hookups_room(fonts, painter.gm, screen);
  float block = 0.0f;
  for (const Item& item : page.items) block += item_height(fonts, item);
  // Centres the whole block in the band. With a centre of 238 and two entries of 52, the first
  // starts at 238 - 52 = 186 and the second at 238.
  float y = room.centre - block / 2.0f;
  for (const Item& item : page.items) {
    if (item.heading) {
      const auto& [heading, font, colour] = *item.heading;
      painter.text(font, heading, colour, std::nullopt, kCentre, y, 1);
      y += height(fonts, heading, font) + item.gap;
    }
    painter.text(item.font, item.text, item.colour, std::nullopt, kCentre, y, 1);
    const float h = height(fonts, item.text, item.font);
    // The marker is 18 high, so taking 9 from the text's middle centres it: a text 20 high at y
    // 200 gets markers from 201 to 219.
    if (item.marked)
      markers(painter, half_width(fonts, item.font, item.text), y + h / 2.0f - 9.0f, 297.0f, 328.0f);
    y += h + 8.0f;
  }
}

void milestone(Painter& painter, std::uint8_t n, const setup::Disc& disc, const CardName& card_name,
               Panels& panels) {
  const Gm& gm = painter.gm;
  Fills fills;
  // n counts from 0, and n + 1 is computed as an int, so 255 is shown as 256 and does not wrap.
  fills[7] = text(replaced(gm.text(kMilestoneLines), "%1d", std::to_string(n + 1)));
  // The console took text id 0x6103 + n, which runs into the next file for n above 252; the line
  // is looked up in the milestone file itself.
  fills[2] = text(line_of_file(gm, "milestone.txt", std::size_t{3} + n));
  std::string card;
  const auto id = static_cast<std::int16_t>(n + kFirstMilestoneCard);
  const auto found = std::find_if(disc.cards.begin(), disc.cards.end(),
                                  [id](const kovo_assets::db::Card& c) { return c.id == id; });
  if (found != disc.cards.end() && card_name) card = card_name(*found);
  fills[5] = text(card);
  fills[3] = fill::Blank{};
  fills[6] = fill::Blank{};
  painter.layout(kMilestoneScreen, fills, panels, false);
  // The name's width is measured in font 4, while element 5 is painted in the font its layout
  // names; the markers fit the name as long as the two agree.
  markers(painter, half_width(painter.look.fonts, 4, card), 239.0f, 290.5f, 330.5f);
}

void nickname(Painter& painter, std::uint16_t k, const setup::Disc& disc, Panels& panels) {
  Fills fills;
  fills[2] = text(k < disc.nicknames.size() ? disc.nicknames[k].text : std::string());
  fills[1] = text(k < disc.pages.nicknames.size() ? disc.pages.nicknames[k] : std::string());
  painter.layout(kNicknameScreen, fills, panels, false);
}

void lines(Painter& painter, const board::Lines& board, Panels& panels) {
  painter.layout(kLinesScreen, {}, panels, true);
  const auto& fonts = painter.look.fonts;
  const float step = fonts.size() >= 3 ? static_cast<float>(fonts[2].line_height) + 8.0f : 28.0f;
  std::size_t total = 0;
  for (const std::string& s : board.lines) total += lines_of(s).size();
  // `total` counts the lines inside the strings, not the strings, and the block is centred on y
  // 245. Without the fonts the step is 28, so three one-line strings start at 245 - 42 = 203, then
  // 231 and 259.
  float y = 245.0f - static_cast<float>(total) * step / 2.0f;
  for (const std::string& s : board.lines) {
    painter.text(2, s, kLineColour, std::nullopt, kCentre, y, 1);
    y += static_cast<float>(lines_of(s).size()) * step;
  }
}

}  // namespace

// A new page starts when the next entry would pass the room. With a room of 200 and heights of 90,
// 90 and 60, the first page takes two entries (180) and the third opens another, since 240 is over
// 200. An entry taller than the room gets a page to itself, a room below zero gives each entry its
// own page, and no entries give no pages.
std::vector<Board> paginate(std::span<const Font> fonts, const Gm& gm, std::uint8_t style,
                            std::vector<Item> items) {
  const float room = hookups_room(fonts, gm, kItemsScreen + 2 * style).room;
  std::vector<Board> out;
  float total = room;
  for (Item& item : items) {
    const float h = item_height(fonts, item);
    if (out.empty() || total + h > room) {
      out.emplace_back(board::Items{{}, style});
      total = h;
    } else {
      total += h;
    }
    std::get<board::Items>(out.back()).items.push_back(std::move(item));
  }
  return out;
}

std::vector<Board> plan(const Report& report, const setup::Disc& disc, const std::vector<Font>* fonts,
                        const Gm* gm) {
  std::vector<Board> out;
  // Without fonts and texts the pages cannot be measured, so the plan stays empty. After this
  // test, modes 0 and 1 get the two match boards and pages of style 0, mode 2 its own boards and
  // pages of style 1; higher modes skip these but still get milestones, nickname and lines.
  if (fonts == nullptr || gm == nullptr) return out;
  const auto pages = [&](std::uint8_t style) {
    for (Board& b : paginate(*fonts, *gm, style, hookups(report, disc, *gm))) out.push_back(std::move(b));
  };
  if (report.mode <= 1) {
    out.emplace_back(board::Teams{});
    out.emplace_back(board::TopBallers{});
    pages(0);
  } else if (report.mode == 2) {
    out.emplace_back(board::Teams{});
    out.emplace_back(board::Player{report.own_player});
    for (const Notice& n : report.notices) {
      if (const auto* b = std::get_if<notice::Breakdown>(&n)) {
        // The event must be below 32 before it serves as a shift, since shifting a 32-bit value by
        // 32 or more is undefined. Event 5 tests bit 5.
        const bool tournament = report.event < 32 && ((kTournamentEvents >> report.event) & 1u) != 0;
        out.emplace_back(board::EventReward{b->parts, static_cast<std::uint8_t>(tournament ? 1 : 0)});
        break;
      }
    }
    pages(1);
  }
  // A milestone reported twice gets one board, at its first place in the notices. The number
  // indexes the set unchecked, so it must stay below 256.
  std::bitset<256> seen;
  for (const Notice& n : report.notices) {
    if (const auto* m = std::get_if<notice::Milestone>(&n); m != nullptr && !seen[m->number]) {
      seen[m->number] = true;
      out.emplace_back(board::Milestone{m->number});
    }
  }
  const bool named = std::any_of(report.notices.begin(), report.notices.end(),
                                 [](const Notice& n) { return std::holds_alternative<notice::Nickname>(n); });
  if (named && report.nickname) out.emplace_back(board::Nickname{*report.nickname});
  for (std::size_t i = 0; i < report.lines.size(); i += kLinesPerBoard) {
    const auto end =
        report.lines.begin() + static_cast<std::ptrdiff_t>(std::min(i + kLinesPerBoard, report.lines.size()));
    out.emplace_back(board::Lines{{report.lines.begin() + static_cast<std::ptrdiff_t>(i), end}});
  }
  return out;
}

void board_pieces(Painter& painter, const Board& board, const game::Sim& sim, const game::Stats& stats,
                  const setup::MatchSetup& setup, const setup::TeamNames& names, const setup::Disc& disc,
                  const art::Art* art, portraits::Portraits* portraits, Panels& panels,
                  const CardName& card_name) {
  const Match m{sim.world, stats, setup, disc};
  // The last else stands for board::Lines, so a new board type needs its own branch before it.
  std::visit(
      [&](const auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, board::Teams>) {
          teams(painter, m, names, art, panels);
        } else if constexpr (std::is_same_v<T, board::TopBallers>) {
          top_ballers(painter, m, portraits, panels);
        } else if constexpr (std::is_same_v<T, board::Player>) {
          player(painter, m, names, b.player, panels);
        } else if constexpr (std::is_same_v<T, board::EventReward>) {
          event_reward(painter, b, panels);
        } else if constexpr (std::is_same_v<T, board::Items>) {
          items(painter, b, panels);
        } else if constexpr (std::is_same_v<T, board::Milestone>) {
          milestone(painter, b.number, disc, card_name, panels);
        } else if constexpr (std::is_same_v<T, board::Nickname>) {
          nickname(painter, b.index, disc, panels);
        } else {
          lines(painter, b, panels);
        }
      },
      board);
}

}  // namespace kovo_game::boards
