/*
 * Draws the seat columns of the user setup page and supplies the text and keyboard helpers it is
 * built from. A caller gathers pictures with art_of and rectangles with places, then hands both to
 * pieces_in, which draws a frame and then the content for each column, branching on the column's
 * kind. Output goes to one growing list in which later pieces lie over earlier ones, so call order
 * is layer order. Drawing carries that list, the inputs and a second list for row markers, which
 * joins the first only after the last column.
 */
#include "kovo_game/pages/play/users.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/text.hpp"

#include <fmt/format.h>

namespace kovo_game::users {

namespace {

// Half the line spacing of a look font; 9 when the look has no such font.
float half_line(const look::Look& look, std::size_t font) {
  return font < look.fonts.size() ? static_cast<float>(look.fonts[font].line_height) / 2.0f : 9.0f;
}

// kLit marks what is selected or typed, kPlain the idle rows and instructions, kLight the headings
// and values.
constexpr std::uint32_t kLit = 0xFF00ACFB;
constexpr std::uint32_t kPlain = 0xFFBEA088;
constexpr std::uint32_t kLight = 0xFFBBDCDC;

// Falls back to 18 for a font the look lacks, twice the 9 of half_line, so both agree on the
// missing font's size.
float line_height(const look::Look& look, std::uint64_t font) {
  return font < look.fonts.size() ? static_cast<float>(look.fonts[font].line_height) : 18.0f;
}

// Seats count from 0 in the code and from 1 on screen: seat 2 reads "3".
std::string seat_number(std::string_view pattern, std::uint64_t seat) {
  return look::replace_all(pattern, "%1d", std::to_string(seat + 1));
}

}  // namespace

std::string count(std::uint32_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes in when the digits still to come, this one included, are a multiple of three.
    // For 1234567 that is at k = 1 (six left) and k = 4 (three left); the k != 0 test keeps 123
    // from becoming ",123".
    if (k != 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

std::string line(const look::Look& look, std::string_view file, std::uint64_t line,
                 std::string_view fallback) {
  std::string s = look.text(file, static_cast<std::size_t>(line)).value_or(std::string(fallback));
  // The longer escape has to go first. The other way round, four signs would shrink to two and
  // stay doubled. The fallback passes through the same two steps as a disc line.
  s = look::replace_all(s, "%%%%", "%");
  s = look::replace_all(s, "%%", "%");
  return s;
}

// Callers note pieces.size() before drawing and pass it as `first`, so that just the new pieces
// grow. With px = 100 and s = 1.5 a piece from 104 to 112 has its centre moved from 108 to 112 and
// its half width raised from 4 to 6, and so spans 106 to 118.
void enlarge(std::vector<look::Piece>& pieces, std::size_t first, float px, float py, float s) {
  for (std::size_t i = first; i < pieces.size(); ++i) {
    look::Rect& r = pieces[i].rect;
    const float cx = (r.min_x + r.max_x) / 2.0f;
    const float cy = (r.min_y + r.max_y) / 2.0f;
    const float hw = (r.max_x - r.min_x) / 2.0f * s;
    const float hh = (r.max_y - r.min_y) / 2.0f * s;
    const float nx = (cx - px) * s + px;
    const float ny = (cy - py) * s + py;
    r = {nx - hw, ny - hh, nx + hw, ny + hh};
  }
}

// Draws from KEYS and returns that same table, so a caller can look up the key under its cursor in
// the very layout that was drawn. The cursor is not clamped: on an empty slot or outside the table
// no key is lit.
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
      if (key.empty()) continue;
      // Letter keys sit on a grid 19 wide and 20 high: "K", at row 1 and column 4, lands at x +
      // 86, y + 45. The word keys below replace this with fixed spots, since their labels are
      // wider than a cell.
      float kx = x + 10.0f + 19.0f * static_cast<float>(v);
      float ky = y + 25.0f + 20.0f * static_cast<float>(t);
      std::string label(key);
      std::size_t font = 7;
      float scale = 1.5f;
      // Key names longer than one letter are commands. They are matched by their name in KEYS,
      // while the label shown comes from the disc, so a translated label does not affect the
      // match. Whatever is neither SPC nor DEL is treated as DONE.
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
      // Remembers where this key's piece will go. If the label yields no piece, enlarge starts at
      // the end of the list and changes nothing.
      const std::size_t before = pieces.size();
      // Raising the text by half a line puts its middle at ky, so the enlargement about (kx, ky)
      // grows the key in place instead of pushing it down.
      if (auto p = labels.text(look, images, font, label, kx, ky - half_line(look, font), lit ? kLit : kPlain,
                               std::nullopt, 1))
        pieces.push_back(*p);
      if (lit) enlarge(pieces, before, kx, ky, scale);
    }
  }
  return KEYS;
}

void text(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
          engine::Assets<engine::Image>& images, std::uint64_t font, std::string_view text, float x, float y,
          std::uint32_t colour, std::uint8_t align) {
  const float h = line_height(look, font);
  std::size_t i = 0;
  std::size_t from = 0;
  while (true) {
    // The separator is a backslash followed by the letter n, two characters as the disc lines hold
    // them, not a real line break. In "Enter\\nName" it is found at 5 and the next part starts at
    // 7.
    const std::size_t at = text.find("\\n", from);
    const std::string_view part =
        kovo_base::trim(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (auto p = labels.text(look, images, static_cast<std::size_t>(font), part, x,
                             y + static_cast<float>(i) * h, colour, std::nullopt, align))
      pieces.push_back(*p);
    // Leaving only after the part is drawn makes the last line, or a text without separators, come
    // out too. A part that gives no piece still advances i, so a blank line keeps its height.
    if (at == std::string_view::npos) break;
    from = at + 2;
    ++i;
  }
}

std::string default_name(const look::Look* look, std::uint64_t seat) {
  // A null look is allowed and uses the built-in pattern directly, without reading a disc line.
  const std::string pattern = look ? line(*look, "entername.txt", 45, "PLAYER%1d") : std::string("PLAYER%1d");
  return seat_number(pattern, seat);
}

void header(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
            engine::Assets<engine::Image>& images, std::uint64_t seat, std::uint64_t font, float x, float y) {
  text(pieces, look, labels, images, font, line(look, "entername.txt", 2, "Player"), x + 65.5f, y + 18.0f,
       kLight, 1);
  // The number of seat 0 stands 7 units left of the centre line, the numbers of the other seats on
  // it.
  text(pieces, look, labels, images, font, seat_number(line(look, "entername.txt", 3, "%1d"), seat),
       x + (seat == 0 ? 58.5f : 65.5f), y + 39.0f, kLight, 1);
}

// --- The seat columns ------------------------------------------------------------------------------

std::vector<Place> places(std::span<const std::uint64_t> seats) {
  std::vector<Place> out;
  const std::size_t n = seats.size();
  if (n <= 4) {
    // The step of 132 is the column width plus a gap of one. No seats also take this branch and
    // give an empty list, which keeps n - 1 below from wrapping round.
    for (std::size_t i = 0; i < n; ++i)
      out.push_back({57.0f + 132.0f * static_cast<float>(i), 113.0f, seats[i], 131.0f});
    return out;
  }
  // The n - 1 gaps come off first and the rest is shared in whole units. Six seats get (527 - 5) /
  // 6 = 87 and end at 584, just where four full columns end; five get 104 and leave 3 units free
  // on the right.
  const float w = std::floor((527.0f - static_cast<float>(n - 1)) / static_cast<float>(n));
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({57.0f + static_cast<float>(i) * (w + 1.0f), 113.0f, seats[i], w});
  return out;
}

std::string win_percent(std::uint32_t wins, std::uint32_t losses) {
  // Added in 64 bits, so two large 32-bit counts cannot wrap round to a small sum or to zero.
  const std::uint64_t games = std::uint64_t{wins} + losses;
  if (games == 0) return ".000";
  if (losses == 0) return "1.00";
  // Rounds to the nearest thousandth: 2 wins and 1 loss give 666.67 + 0.5, floored to 667.
  const double p = std::floor(static_cast<double>(wins) / static_cast<double>(games) * 1000.0 + 0.5);
  const auto whole = static_cast<std::uint32_t>(std::clamp(p, 0.0, 4294967295.0));
  // Rounding can reach 1000 in spite of a loss, as with 9999 wins and 1 loss, and three digits
  // could not show it. Small values are padded instead: 50 reads ".050".
  if (whole == 1000) return "1.00";
  return fmt::format(".{:03}", whole);
}

namespace {

using Kind = Column::Kind;

// What the drawing functions share during one pieces_in call. It holds references, so it must not
// outlive the arguments of that call.
struct Drawing {
  std::vector<look::Piece>& pieces;
  std::vector<look::Piece>& marks;
  const look::Look& look;
  look::Labels& labels;
  engine::Assets<engine::Image>& images;
  const Art& art;
  std::uint64_t tick;

  // A solid box is the plain picture stretched over the rectangle and coloured by its tint.
  void box(float x0, float y0, float x1, float y1, engine::Color tint) {
    look::Piece p;
    p.image = art.plain;
    p.rect = {x0, y0, x1, y1};
    p.tint = tint;
    pieces.push_back(p);
  }
  void picture(const look::ImageHandle& image, look::Rect rect, engine::Color tint = engine::Color::white()) {
    look::Piece p;
    p.image = image;
    p.rect = rect;
    p.tint = tint;
    pieces.push_back(p);
  }
  void say(std::uint64_t font, std::string_view t, float x, float y, std::uint32_t colour,
           std::uint8_t align = 1) {
    text(pieces, look, labels, images, font, t, x, y, colour, align);
  }
  // The one flag serves as both switches of screen_row. Markers go to `marks` rather than
  // `pieces`, so that no later column covers them.
  void row(std::uint64_t font, std::string_view t, float x, float y, bool lit) {
    look::RowSpot spot;
    spot.at = {x, y};
    spot.font = static_cast<std::size_t>(font);
    spot.h_align = 1;
    look::screen_row(pieces, marks, labels, look, images, spot, t, lit, lit, tick);
  }
  std::string entry(std::uint64_t n, std::string_view fallback) const {
    return line(look, "entername.txt", n, fallback);
  }
};

// Builds the outline from strokes 4 units thick, 284 high in total, with the top left corner cut
// off. The black inner line comes second because on the right and at the bottom it covers the
// inner half of the coloured strokes.
void frame(Drawing& d, const Place& at, float brightness) {
  const float X = at.x, Y = at.y, W = at.width;
  const auto& rgb = SEAT_COLOURS[std::min<std::uint64_t>(at.seat, 5)];
  // The brightness is the colour's fourth component; red, green and blue stay the seat's own.
  const engine::Color seat{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, brightness};
  d.box(X + 20, Y, X + W, Y + 4, seat);
  d.box(X, Y + 20, X + 4, Y + 284, seat);
  d.box(X + W - 4, Y, X + W, Y + 284, seat);
  d.box(X, Y + 280, X + W, Y + 284, seat);
  // Ten small squares, each 2 right of and 2 above the last, form the slanted corner. They run
  // from the top of the left stroke at Y + 20 to the start of the top stroke at X + 20.
  for (int j = 0; j <= 9; ++j) {
    const auto s = static_cast<float>(2 * j);
    d.box(X + s, Y + 17 - s, X + s + 4, Y + 21 - s, seat);
  }
  const engine::Color shade{0.0f, 0.0f, 0.0f, brightness};
  d.box(X + 20, Y + 4, X + W - 4, Y + 6, shade);
  d.box(X + 4, Y + 20, X + 6, Y + 280, shade);
  d.box(X + W - 4, Y + 4, X + W - 2, Y + 280, shade);
  d.box(X + 4, Y + 280, X + W - 4, Y + 282, shade);
  for (int k = 0; k <= 8; ++k) {
    const auto s = static_cast<float>(2 * k);
    d.box(X + 4 + s, Y + 19 - s, X + 6 + s, Y + 21 - s, shade);
  }
  const look::Rect tag{X + 18, Y, X + 78, Y + 14};
  // The ready-made tags cover seats 0 to 3 and keep their own colours. A higher seat, or a look
  // without them, takes the generic tag tinted like the frame, and without either picture the tag
  // is left out.
  if (d.art.seat_tags && at.seat < 4)
    d.picture((*d.art.seat_tags)[at.seat], tag, engine::Color{1.0f, 1.0f, 1.0f, brightness});
  else if (d.art.tag)
    d.picture(*d.art.tag, tag, seat);
}

void prompt(Drawing& d, float L, float Y, bool focused) {
  if (d.art.confirm) {
    look::Piece p;
    p.image = *d.art.confirm;
    p.source = engine::PixelRect{{36.0f, 52.0f}, {60.0f, 76.0f}};
    // The 24 pixel button is drawn 19.2 units wide and high, starting one unit below the frame.
    // The text follows 4 units to its right at L + 39.2.
    p.rect = {L + 16.0f, Y + 285.0f, L + 35.2f, Y + 304.2f};
    d.pieces.push_back(p);
  }
  const float h = line_height(d.look, 0);
  // Half the difference in height centres the text on the button: a line of 18 moves down by 0.6.
  d.say(0, d.entry(22, "Continue"), L + 39.2f, Y + 285.0f + (19.2f - h) / 2.0f, focused ? kLight : kPlain, 0);
}

// Side 1 is away, another set value is home, and no value means still undecided. A chosen word
// moves down 18 units from its idle height and the marker jumps above it; while undecided the
// marker waits between the two words, with the arrows around it.
void side(Drawing& d, const Column& col, float c, float Y) {
  const bool chosen = col.side.has_value();
  const bool away = chosen && *col.side == 1;
  const bool home = chosen && !away;
  d.row(2, d.entry(40, "AWAY"), c, Y + (away ? 108.0f : 90.0f), away);
  d.row(2, d.entry(42, "HOME"), c, Y + (home ? 248.0f : 230.0f), home);
  if (d.art.side_marker) {
    const look::Picture& m = *d.art.side_marker;
    const float top = Y + (away ? 68.0f : home ? 208.0f : 151.0f);
    d.picture(m.image, {c - 25.0f, top, c - 25.0f + m.size.x, top + m.size.y});
  }
  if (!chosen && d.art.arrows) {
    const look::Mirrored& a = *d.art.arrows;
    const float hw = a.size.x / 2.0f, hh = a.size.y / 2.0f;
    d.picture(a.image, {c - hw, Y + 128.0f - hh, c + hw, Y + 128.0f + hh});
    d.picture(a.mirrored, {c - hw, Y + 198.0f - hh, c + hw, Y + 198.0f + hh});
  }
}

void user(Drawing& d, const kovo_sim::career::records::User& u, float c, float L, float Y) {
  d.say(0, u.name, c, Y + 12.0f, kLit);
  std::string record = d.entry(29, "%1dW - %2dL");
  record = look::replace_all(record, "%1d", std::to_string(u.wins));
  record = look::replace_all(record, "%2d", std::to_string(u.losses));
  d.say(1, record, c, Y + 28.0f, kLight);
  d.say(1, d.entry(13, "WIN%"), L + 10.0f, Y + 48.0f, kLight, 0);
  d.say(1, win_percent(u.wins, u.losses), L + 118.0f, Y + 48.0f, kLight, 2);
  constexpr std::array<std::string_view, 5> kStats{"Points", "Trick Points", "Dunks", "Steals", "Blocks"};
  for (std::size_t i = 0; i < kStats.size(); ++i) {
    const float step = 42.0f * static_cast<float>(i);
    d.say(1, d.entry(15 + i, kStats[i]), c, Y + 69.0f + step, kPlain);
    d.say(1, count(u.totals[i]), c, Y + 90.0f + step, kLight);
  }
}

void content(Drawing& d, const Column& col, const Place& at,
             std::span<const kovo_sim::career::records::User> users, bool focused) {
  const float Y = at.y;
  const float c = at.x + at.width / 2.0f;
  // L is the left edge of a full 131 wide column centred on this one. In a narrower column it
  // falls outside the place: at width 87 it is 22 units left of at.x. Texts centred on c still fit
  // the middle.
  const float L = c - 65.5f;
  // Narrow columns, used from five seats on, switch the heading to font 2.
  const std::uint64_t head = at.width >= 131.0f ? 5 : 2;
  const auto heading = [&] { header(d.pieces, d.look, d.labels, d.images, at.seat, head, L, Y); };
  switch (col.kind) {
    case Kind::Empty: {
      // The console's lines name its own pad and adapter; ours name none.
      const std::uint64_t port = at.seat + 1;
      std::string t;
      // Seats 0 and 1 ask for a controller in ports 1 and 2; later seats ask for a multitap
      // instead.
      if (port >= 3) {
        t = line(d.look, "entername_ps2.txt", 1, "Insert a\\nmultitap\\ninto\\ncontroller\\nport 1.");
      } else {
        t = line(d.look, "entername_ps2.txt", 0,
                 "Insert an\\nanalog\\ncontroller\\ninto\\ncontroller\\nport %1s.");
        // A disc without the port names reads the port's number.
        t = look::replace_all(t, "%1s", line(d.look, "control_chk_ps2.txt", port + 2, std::to_string(port)));
      }
      d.say(0, t, c - 1.0f, Y + 76.0f, kPlain);
      break;
    }
    case Kind::NotJoined:
      d.say(0, line(d.look, "entername_ps2.txt", 2, "Press\\nSTART\\nTo\\nEnter\\nGame"), c - 1.0f, Y + 76.0f,
            kPlain);
      break;
    case Kind::Joined:
      heading();
      side(d, col, c, Y);
      break;
    case Kind::Choosing: {
      heading();
      d.say(3, d.entry(10, "Enter"), c, Y + 75.0f, kPlain);
      d.say(3, d.entry(11, "Name"), c, Y + 110.0f, kPlain);
      // Row 1 is Yes, drawn above No; any other row, the starting 0 included, selects No.
      const bool yes = col.row == 1;
      d.row(3, line(d.look, "common.txt", 2, "Yes"), c, Y + 151.0f, focused && yes);
      d.row(3, line(d.look, "common.txt", 3, "No"), c, Y + 185.0f, focused && !yes);
      break;
    }
    case Kind::Browsing:
      heading();
      d.say(3, d.entry(27, "Select"), c, Y + 75.0f, kPlain);
      d.say(3, d.entry(28, "Name"), c, Y + 110.0f, kPlain);
      // The list has one entry more than there are names, because entry 0 is "Enter New" and entry
      // e shows names[e - 1]. That is why the bound is <=: two names make three rows. The cursor
      // and scroll count these entries, not names, and at most five rows fit.
      for (std::uint64_t k = 0; k < 5 && col.scroll + k <= col.names.size(); ++k) {
        const std::uint64_t e = col.scroll + k;
        const std::string name = e == 0 ? d.entry(26, "Enter New") : col.names[e - 1];
        d.say(0, name, c, Y + 155.0f + 20.0f * static_cast<float>(k),
              focused && e == col.cursor ? kLit : kPlain);
      }
      break;
    case Kind::Typing:
      heading();
      d.say(3, d.entry(10, "Enter"), c, Y + 75.0f, kPlain);
      d.say(3, d.entry(11, "Name"), c, Y + 110.0f, kPlain);
      // While nothing is typed the title shows the name the seat would get by default.
      keyboard(d.pieces, d.labels, d.images, d.look,
               col.text.empty() ? default_name(&d.look, at.seat) : col.text, L + 6.0f, Y + 140.0f,
               col.keys.first, col.keys.second);
      break;
    case Kind::NoName:
      d.say(2, d.entry(23, "No Name\\nEntered"), c, Y + 45.0f, kLight);
      d.say(0, d.entry(24, "User stats\\ncannot\\nbe saved."), c, Y + 146.0f, kPlain);
      prompt(d, L, Y, focused);
      break;
    case Kind::Named:
      if (col.user < users.size()) user(d, users[col.user], c, L, Y);
      prompt(d, L, Y, focused);
      break;
    case Kind::Ready:
      heading();
      // An unset side does not equal 1 and so reads HOME here.
      d.say(2, col.side == 1 ? d.entry(40, "AWAY") : d.entry(42, "HOME"), c, Y + 76.0f, kLit);
      d.say(head, d.entry(25, "Ready"), c, Y + 112.0f, kLight);
      if (col.all_ready) prompt(d, L, Y, focused);
      break;
  }
}

}  // namespace

Art art_of(const look::Look& look, look::ImageHandle plain) {
  Art art;
  art.plain = plain;
  if (look.prematch) {
    const auto& tags = look.prematch->common0_t2_f0.images;
    // The tags are taken as a set of four or not at all; with fewer, frame uses the generic tag.
    if (tags.size() >= 4)
      art.seat_tags = std::array<look::ImageHandle, 4>{tags[0], tags[1], tags[2], tags[3]};
    art.arrows = look.prematch->common0_t0_f0;
  }
  if (look.tint_shape) art.tag = *look.tint_shape;
  if (look.buttons) art.confirm = look.buttons->image;
  return art;
}

void pieces_in(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
               engine::Assets<engine::Image>& images, const Art& art, std::span<const Column> columns,
               std::span<const Place> places, std::span<const kovo_sim::career::records::User> users,
               bool active, std::uint64_t focus, std::uint64_t tick) {
  std::vector<look::Piece> marks;
  Drawing d{pieces, marks, look, labels, images, art, tick};
  const std::size_t n = std::min(columns.size(), places.size());
  for (std::size_t i = 0; i < n; ++i) {
    frame(d, places[i], columns[i].kind == Kind::Empty ? 0.5f : 1.0f);
    content(d, columns[i], places[i], users, active && i == focus);
  }
  // Appended once the last column is done, so the markers lie above every frame and text.
  pieces.insert(pieces.end(), marks.begin(), marks.end());
}

}  // namespace kovo_game::users
