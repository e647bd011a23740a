#include "testkit/samples/showcase_disc.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/db/models.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/models/player.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/db/db_tables.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/media/mpeg2_writer.hpp"
#include "testkit/media/nfx_writer.hpp"
#include "testkit/models/model_writer.hpp"
#include "testkit/samples/front_end_disc.hpp"
#include "testkit/samples/online_roster.hpp"
#include "testkit/samples/showcase_texts.hpp"

#include <fmt/format.h>

namespace kovo_testkit {

namespace {

using Colour = std::array<std::uint8_t, 4>;

// The created players' places of the career's player table.
constexpr std::size_t kFirstCreated = 234;
constexpr std::size_t kCreatedEnd = 244;
// The kits a created player may wear: one per team of the first 29, in either of its two kits.
constexpr std::size_t kKitTeams = 29;

// Records 234 to 243 made created players dressed as record 3 is: the created team, build 1 and
// the look choices of its columns.
void make_created_players(SamplePrimaryDisc& disc) {
  auto& players = disc.database.players;
  for (std::size_t r = kFirstCreated; r < kCreatedEnd && r < players.records(); ++r) {
    players.cell(r, 0, static_cast<std::int16_t>(300 + r)).cell(r, 3, kovo_assets::db::kCreatedPlayerTeam);
    players.cell(r, 10, 74).cell(r, 11, 190).cell(r, 30, 1).cell(r, 32, 3).cell(r, 36, 2);
    players.cell(r, 38, 8).cell(r, 39, 4).cell(r, 40, 1).cell(r, 41, 5).cell(r, 42, 2);
  }
}

// Teams 3 to 16 of the team table, each with three of the stock reserves (records 10 on, three a
// team): the School plays team 16 at home against team 11.
void add_school_teams(SamplePrimaryDisc& disc) {
  constexpr std::array<std::array<const char*, 3>, 14> kTeams{{{"BAY", "Bay", "Herons"},
                                                               {"CNL", "Canal", "Foxes"},
                                                               {"DLT", "Delta", "Cranes"},
                                                               {"EST", "Eastside", "Wolves"},
                                                               {"FDY", "Foundry", "Bulls"},
                                                               {"GRD", "Garden", "Hawks"},
                                                               {"HLC", "Hillcrest", "Otters"},
                                                               {"IRN", "Ironworks", "Bears"},
                                                               {"JCT", "Junction", "Ravens"},
                                                               {"KNG", "Kingsway", "Lynx"},
                                                               {"LKS", "Lakeside", "Pikes"},
                                                               {"MDT", "Midtown", "Stags"},
                                                               {"NGT", "Northgate", "Badgers"},
                                                               {"OLD", "Old Town", "Falcons"}}};
  auto& teams = disc.database.teams;
  for (std::size_t t = 0; t < kTeams.size() && teams.records() == 3 + t; ++t) {
    const auto first = static_cast<std::int16_t>(10 + 3 * t);
    add_team(teams, kTeams[t][0], kTeams[t][1], kTeams[t][2],
             {first, static_cast<std::int16_t>(first + 1), static_cast<std::int16_t>(first + 2), -1, -1, -1});
  }
}

// Every entry a created player's look may read, whatever the records and the player editor
// choose, as the database computes them (kovo_assets::db::Player::created_model): body kits 0 to
// 5 (women from kit 4 on), every outfit (each clothing style and variant, and each kit team's
// kits), every look, hair style and colour, facial hair style and colour, and pair of shoes. An
// outfit changes the sheets and, through its style, the body and the face and shoe morphs; the
// other choices reach the same entries in every outfit.
CreatedParts every_created_part() {
  CreatedParts parts;
  kovo_assets::db::Player p;
  p.team = kovo_assets::db::kCreatedPlayerTeam;
  const auto add = [&](std::size_t choice, std::uint8_t mode) {
    if (auto look = p.created_model(choice, mode)) parts.add(kovo_assets::player::recipe(*look));
  };
  constexpr std::int16_t kHairColours = 8, kBeardColours = 6, kShoes = 20, kStyles = 83, kVariants = 4;
  for (std::int16_t build = 0; build <= 5; ++build) {
    const auto limits = kovo_assets::db::kit_limits(static_cast<std::size_t>(build));
    const auto looks = static_cast<std::int16_t>(limits[0]), hair = static_cast<std::int16_t>(limits[1]);
    const auto beards = static_cast<std::int16_t>(limits[2]);
    for (const bool female : {false, true}) {
      if (female && build < 4) continue;
      const bool bearded = !female && build <= 3;
      p = kovo_assets::db::Player{};
      p.team = kovo_assets::db::kCreatedPlayerTeam;
      p.build = build;
      p.female = female;
      p.facialHairStyle = bearded ? 0 : -1;
      // What every outfit reaches alike: hair models by look and style, hair sheets by style and
      // colour, beard sheets by style and colour, skin sheets by look.
      for (p.look = 0; p.look < looks; ++p.look)
        for (p.hairStyle = 0; p.hairStyle < hair; ++p.hairStyle) add(0, 2);
      p.look = 0;
      for (p.hairStyle = 0; p.hairStyle < hair; ++p.hairStyle)
        for (p.hairColor = 0; p.hairColor < kHairColours; ++p.hairColor) add(0, 2);
      p.hairStyle = p.hairColor = 0;
      if (bearded) {
        for (p.facialHairStyle = 0; p.facialHairStyle < beards; ++p.facialHairStyle)
          for (p.facialHairColor = 0; p.facialHairColor < kBeardColours; ++p.facialHairColor) add(0, 2);
        p.facialHairStyle = p.facialHairColor = 0;
      }
      // Each outfit with every look, beard and pair of shoes.
      const auto outfit = [&](std::size_t choice, std::uint8_t mode) {
        for (p.look = 0; p.look < looks; ++p.look) add(choice, mode);
        p.look = 0;
        if (bearded) {
          for (p.facialHairStyle = 0; p.facialHairStyle < beards; ++p.facialHairStyle) add(choice, mode);
          p.facialHairStyle = 0;
        }
        for (p.shoes = 0; p.shoes < kShoes; ++p.shoes) add(choice, mode);
        p.shoes = 0;
      };
      for (std::int16_t style = 0; style < kStyles; ++style) {
        for (std::int16_t variant = 0; variant < kVariants; ++variant) {
          p.clothing = static_cast<std::int16_t>(static_cast<std::uint16_t>(style | (variant << 14)));
          outfit(0, 2);
        }
      }
      for (std::size_t kit = 0; kit < kKitTeams; ++kit) {
        outfit(kit, 0);
        outfit(kit, 1);
      }
    }
  }
  return parts;
}

// The HUD picture: on a clear ground, each piece the HUD cuts (texel rectangles: left, top, right,
// bottom) painted as a box of its colour with a lighter rim.
std::vector<std::uint8_t> hud_sheet() {
  struct Box {
    int left, top, right, bottom;
    Colour fill;
  };
  constexpr Colour kPanel{24, 40, 86, 110}, kScore{12, 16, 40, 120}, kEmblem{200, 120, 30, 128};
  constexpr Colour kMeter{230, 140, 20, 128}, kHeld{250, 200, 40, 128}, kPlate{30, 70, 120, 110};
  constexpr Colour kTurbo{40, 190, 90, 128}, kLabel{60, 30, 100, 110}, kGlow{150, 90, 220, 110};
  constexpr Colour kMark{220, 40, 40, 128};
  const std::vector<Box> boxes = {
      {5, 55, 52, 99, kEmblem},    {6, 127, 180, 161, kPanel},   {59, 57, 107, 91, kScore},
      {8, 241, 176, 251, kMeter},  {8, 227, 176, 238, kHeld},    {8, 198, 176, 209, kMeter},
      {8, 213, 176, 224, kHeld},   {8, 183, 176, 194, kHeld},    {7, 163, 99, 180, kPlate},
      {228, 10, 246, 24, kTurbo},  {5, 21, 118, 38, kLabel},     {5, 0, 118, 17, kGlow},
      {194, 194, 238, 232, kMark}, {114, 112, 198, 124, kTurbo}, {114, 74, 197, 87, kTurbo},
      {114, 58, 198, 70, kTurbo},  {103, 164, 187, 176, kTurbo}, {114, 38, 198, 49, kHeld},
      {114, 93, 198, 104, kHeld},  {114, 7, 198, 18, kHeld},     {114, 23, 198, 34, kHeld},
  };
  return ssh_sheet({direct("hud", 256, 256, [&](int x, int y) -> Colour {
    // The last box that holds the texel wins.
    for (auto b = boxes.rbegin(); b != boxes.rend(); ++b) {
      if (x < b->left || x >= b->right || y < b->top || y >= b->bottom) continue;
      const bool rim = x == b->left || x == b->right - 1 || y == b->top || y == b->bottom - 1;
      if (!rim) return b->fill;
      const auto lift = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(255, c + 90)); };
      return Colour{lift(b->fill[0]), lift(b->fill[1]), lift(b->fill[2]), 128};
    }
    return Colour{0, 0, 0, 0};
  })});
}

// /FE/XAFEBG.BIN: the sample backdrops (sample_backdrop_colour) shaded from a third of their
// colour at the top of the screen to the whole of it at the foot, crossed by faint diagonal
// stripes a shade darker, so that text stays readable wherever a page puts it. Each is a sheet of
// one 8-bit picture of the whole 320 x 240 screen, then two sheets without pictures, as a
// backdrop takes three.
std::vector<std::uint8_t> shaded_backdrops() {
  std::vector<std::uint8_t> indices;
  indices.reserve(std::size_t{320} * 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool stripe = (x + y) % 40 < 4;
      indices.push_back(static_cast<std::uint8_t>(stripe ? std::max(0, y - 24) : y));
    }
  }
  std::vector<Member> members;
  for (std::size_t b = 0; b < kSampleBackdrops; ++b) {
    const auto colour = sample_backdrop_colour(b);
    std::vector<std::vector<std::uint8_t>> palette;
    for (int i = 0; i < 256; ++i) {
      std::vector<std::uint8_t> c(4, 128);
      for (std::size_t k = 0; k < 3; ++k) {
        const int shade = colour[k] * (80 + i) / 320;
        c[k] = static_cast<std::uint8_t>(shade);
      }
      palette.push_back(std::move(c));
    }
    const std::string name = "g" + std::to_string(b);
    members.push_back(
        {name + "a", ssh_sheet({{"back", {ssh_picture(2, 320, 240, indices), ssh_palette(palette)}}})});
    members.push_back({name + "b", ssh_sheet({})});
    members.push_back({name + "c", ssh_sheet({})});
  }
  return c0fb_container(members);
}

// The game texts the results' labels show: file 0x57 ("common_gm.txt", kShowcaseResultLabels).
constexpr std::uint32_t kLabelTexts = 0x5700;

// A layout element's property records: its id, kind and alignment, its place, and the rest.
struct Piece {
  std::uint32_t id, kind, align;
  std::uint32_t x, y;
  std::vector<std::pair<std::uint16_t, std::uint32_t>> rest = {};
};
// A layout element's id record (its number, kind and alignment) and its place record.
std::pair<std::uint16_t, std::uint32_t> id(std::uint32_t n, std::uint32_t kind, std::uint32_t align = 0) {
  return {0, n << 12 | kind << 4 | align};
}
std::pair<std::uint16_t, std::uint32_t> at(std::uint32_t x, std::uint32_t y) { return {3, x | y << 16}; }

LayoutElement element(const Piece& p) {
  LayoutElement e{{id(p.id, p.kind, p.align), at(p.x, p.y)}};
  e.props.insert(e.props.end(), p.rest.begin(), p.rest.end());
  return e;
}

// The two result boards of a pick-up match, in the in-game layouts: the teams' board (class 52)
// and the top ballers' (class 37), each on a dark box, with the disc's cells of each side (the
// visitors on the left) and a label of the results' texts per row between them. Element kinds:
// 0 the class, 2 a box, 3 a picture, 11 a text, 24 a portrait; the boards draw the table from
// its end, so the box comes last.
std::vector<LayoutElement> result_board(std::uint32_t class_, std::uint32_t title,
                                        const std::vector<std::array<std::uint32_t, 3>>& rows,
                                        const std::vector<Piece>& heads) {
  constexpr std::uint32_t kText = 11, kCentred = 1, kLeft = 220, kRight = 420;
  constexpr std::uint32_t kLabelColour = 0xFFF0B040, kValueColour = 0xFFFFFFFF;  // stored 0xAARRGGBB
  std::vector<LayoutElement> out = {{{{0, class_ << 12}}}};
  out.push_back(element({40, kText, kCentred, 320, 96, {{14, kLabelTexts + title}, {10, kLabelColour}}}));
  for (const Piece& head : heads) out.push_back(element(head));
  std::uint32_t y = 264;
  for (const auto& [label, away, home] : rows) {
    out.push_back(
        element({41 + label, kText, kCentred, 320, y, {{14, kLabelTexts + label}, {10, kLabelColour}}}));
    out.push_back(element({away, kText, kCentred, kLeft, y, {{10, kValueColour}}}));
    out.push_back(element({home, kText, kCentred, kRight, y, {{10, kValueColour}}}));
    y += 24;
  }
  out.push_back(element({60, 2, 0, 90, 70, {{4, 460u | (350u << 16)}, {10, 0xD0102048}}}));
  return out;
}

std::vector<std::uint8_t> result_layouts() {
  constexpr std::uint32_t kText = 11, kCentred = 1, kPicture = 3, kPortrait = 24;
  // The teams' board: logos, cities, nicknames and scores, then the counts.
  const std::vector<Piece> teams = {
      {4, kPicture, 0, 110, 120},      {15, kPicture, 0, 466, 120},     {2, kText, kCentred, 220, 130},
      {13, kText, kCentred, 420, 130}, {10, kText, kCentred, 220, 154}, {21, kText, kCentred, 420, 154},
      {5, kText, kCentred, 220, 200},  {16, kText, kCentred, 420, 200},
  };
  const std::vector<std::array<std::uint32_t, 3>> team_rows = {
      {1, 3, 14}, {2, 1, 12}, {3, 7, 18}, {4, 6, 17}, {5, 11, 22}};
  // The top ballers' board: portraits and names, then the counts.
  const std::vector<Piece> top = {
      {13, kPortrait, 0, 220, 160},
      {5, kPortrait, 0, 420, 160},
      {11, kText, kCentred, 220, 206},
      {3, kText, kCentred, 420, 206},
  };
  const std::vector<std::array<std::uint32_t, 3>> top_rows = {{7, 12, 4}, {1, 10, 2}, {2, 9, 1},
                                                              {3, 15, 7}, {4, 14, 6}, {5, 16, 8}};
  return c0fb_container({{"m0", layout_member({{{{0, 7u << 12}}}})},
                         {"teams", layout_member(result_board(52, 0, team_rows, teams))},
                         {"top", layout_member(result_board(37, 6, top_rows, top))}});
}

// A looping clip of 160 x 112 pictures, 30 of them at 25 a second: a ball flies in an arc from
// the left into a hoop with its backboard at the right, over a court floor of a colour of clip
// `n`'s own with a white line along it, under a dark sky. Every 8 x 8 block of a picture is of
// one colour (the writer's intra macroblocks hold only their DC terms).
std::vector<std::uint8_t> court_clip(std::uint8_t n) {
  struct Ycc {
    int y, cb, cr;
  };
  const auto ycc = [](int r, int g, int b) {
    return Ycc{(299 * r + 587 * g + 114 * b) / 1000, 128 + (-169 * r - 331 * g + 500 * b) / 1000,
               128 + (500 * r - 419 * g - 81 * b) / 1000};
  };
  constexpr int kCols = 20, kRows = 14, kFrames = 30;  // 8 x 8 blocks
  const Ycc floor = ycc(150 + 5 * (n % 6), 90 + 9 * (n % 5), 50 + 11 * (n % 4));
  const Ycc sky = ycc(20, 24, 60 + 4 * (n % 8)), line = ycc(235, 235, 235), board = ycc(245, 245, 250);
  const Ycc rim = ycc(230, 90, 20), ball = ycc(240, 120, 30), post = ycc(90, 90, 100);
  const auto colour = [&](int bx, int by, int frame) {
    // The ball, two blocks a side: from (2, 8) up and down into the rim at (14, 4).
    const float t = static_cast<float>(frame) / (kFrames - 1);
    const int ball_x = static_cast<int>(2.0f + 12.0f * t),
              ball_y = static_cast<int>(8.0f - 12.0f * t + 8.0f * t * t);
    if ((bx == ball_x || bx == ball_x + 1) && (by == ball_y || by == ball_y + 1)) return ball;
    if (bx >= 16 && bx <= 17 && by >= 2 && by <= 5) return board;
    if (bx >= 14 && bx <= 15 && by == 5) return rim;
    if (bx == 17 && by >= 6 && by <= 9) return post;
    if (by == 11) return line;
    return by >= 8 ? floor : sky;
  };
  Mpeg2Writer w;
  w.sequence(kCols * 8, kRows * 8, 3);
  for (std::uint16_t k = 0; k < kFrames; ++k) {
    w.picture(1, k).coding({});
    for (int row = 0; row < kRows / 2; ++row) {
      w.slice(static_cast<std::uint8_t>(row + 1), 8);
      // The predictors start at 128 in every slice; each block's term is its step from the last.
      Ycc last{128, 128, 128};
      for (int col = 0; col < kCols / 2; ++col) {
        std::array<std::int32_t, 6> dc{};
        for (int b = 0; b < 4; ++b) {
          const Ycc c = colour(2 * col + b % 2, 2 * row + b / 2, k);
          dc[b] = c.y - last.y;
          last.y = c.y;
        }
        // Chroma is kept a macroblock at a time: the mean of its four blocks'.
        Ycc mean{0, 0, 0};
        for (int b = 0; b < 4; ++b) {
          const Ycc c = colour(2 * col + b % 2, 2 * row + b / 2, k);
          mean.cb += c.cb;
          mean.cr += c.cr;
        }
        dc[4] = mean.cb / 4 - last.cb;
        dc[5] = mean.cr / 4 - last.cr;
        last.cb = mean.cb / 4;
        last.cr = mean.cr / 4;
        w.intra(1, dc);
      }
    }
  }
  return w.sequence_end().finish();
}

// --- The courts ---

using Rgb = std::array<std::uint8_t, 3>;
using Vec3 = std::array<float, 3>;

// A flat quad's strip (a, b, d, c) in one colour; a vertex colour of 128 is full strength.
std::vector<std::uint8_t> quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Rgb& rgb) {
  StaticBatch q;
  q.positions = {a, b, d, c};
  q.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const std::array<std::uint8_t, 4> colour{static_cast<std::uint8_t>(rgb[0] / 2),
                                           static_cast<std::uint8_t>(rgb[1] / 2),
                                           static_cast<std::uint8_t>(rgb[2] / 2), 128};
  q.colours.assign(4, colour);
  return static_batch_stream(q);
}
// A rectangle of the floor, x0..x1 by z0..z1, at height y.
std::vector<std::uint8_t> patch(float x0, float z0, float x1, float z1, float y, const Rgb& rgb) {
  return quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, rgb);
}
// A box's six faces.
void box(std::vector<std::vector<std::uint8_t>>& out, const Vec3& lo, const Vec3& hi, const Rgb& rgb) {
  const auto [x0, y0, z0] = lo;
  const auto [x1, y1, z1] = hi;
  out.push_back(quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, rgb));
  out.push_back(quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, rgb));
  out.push_back(quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, rgb));
  out.push_back(quad({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, rgb));
  out.push_back(quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, rgb));
  out.push_back(quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, rgb));
}

// The court's floor, as the match's world lays it out (hoops 36 ft either side of the middle,
// walls at 42 and 26.5 ft): the ground out to the walls, the playing area and, a hair above it,
// its lines: the boundary, the middle line and circle, and at each end the key, its free-throw
// circle and the three-point arc.
std::vector<std::uint8_t> court_floor(const std::string& name, const Rgb& ground, const Rgb& floor,
                                      const Rgb& paint, const Rgb& lines) {
  constexpr float kLine = 0.25f, kLift = 0.02f;
  std::vector<std::vector<std::uint8_t>> base{patch(-44, -28, 44, 28, -0.01f, ground),
                                              patch(-40, -25, 40, 25, 0.0f, floor)};
  for (const float end : {-1.0f, 1.0f}) base.push_back(patch(end * 40, -6, end * 21, 6, 0.01f, paint));
  std::vector<std::vector<std::uint8_t>> marks;
  const auto bar = [&](float x0, float z0, float x1, float z1) {
    marks.push_back(
        patch(std::min(x0, x1), std::min(z0, z1), std::max(x0, x1), std::max(z0, z1), kLift, lines));
  };
  bar(-40, -25, 40, -25 + kLine);
  bar(-40, 25 - kLine, 40, 25);
  bar(-40, -25, -40 + kLine, 25);
  bar(40 - kLine, -25, 40, 25);
  bar(-kLine / 2, -25, kLine / 2, 25);
  // Arcs as short bars: the middle circle (6 ft), the free-throw circles (6 ft) and the arcs
  // (22 ft about the rims, 36 ft from the middle).
  const auto arc = [&](float cx, float radius, float from, float to, int steps) {
    for (int k = 0; k < steps; ++k) {
      const float a0 = from + (to - from) * static_cast<float>(k) / steps;
      const float a1 = from + (to - from) * static_cast<float>(k + 1) / steps;
      const float x0 = cx + radius * std::cos(a0), z0 = radius * std::sin(a0);
      const float x1 = cx + radius * std::cos(a1), z1 = radius * std::sin(a1);
      // A thin quad along the chord.
      const float dx = x1 - x0, dz = z1 - z0, len = std::sqrt(dx * dx + dz * dz);
      const float nx = -dz / len * kLine / 2, nz = dx / len * kLine / 2;
      marks.push_back(quad({x0 - nx, kLift, z0 - nz}, {x1 - nx, kLift, z1 - nz}, {x1 + nx, kLift, z1 + nz},
                           {x0 + nx, kLift, z0 + nz}, lines));
    }
  };
  constexpr float kPi = 3.14159265f;
  arc(0, 6, 0, 2 * kPi, 24);
  for (const float end : {-1.0f, 1.0f}) {
    bar(end * 40, -6, end * 21, -6 + kLine);
    bar(end * 40, 6 - kLine, end * 21, 6);
    bar(end * 21, -6, end * 21 - end * kLine, 6);
    arc(end * 21, 6, end > 0 ? kPi / 2 : -kPi / 2, end > 0 ? 3 * kPi / 2 : kPi / 2, 12);
    const float hoop = end * 36;
    const float reach = std::acos(4.0f / 22.0f);  // meets the baseline 4 ft behind the rim
    arc(hoop, 22, end > 0 ? kPi - reach + 0.001f : -reach, end > 0 ? kPi + reach : reach, 20);
  }
  ModelBuilder m(name);
  m.microcode = {"static"};
  m.piece("floor", "tar_floor").payloads = std::move(base);
  m.piece("lines", "tar_lines").payloads = std::move(marks);
  return m.build().bytes;
}

// A hoop model as placed at its end (the "d" hoop at x -41.012 and 9.3691 up, the "b" hoop
// turned a half turn about y at x 41.023): in the hoop's own frame the court's middle lies
// along +x. Its rim (a ring of 0.79 ft about the sim's rim 36 ft from the middle, 11.96 up), the
// bracket to the board, the backboard (the world's box, 38 to 38.25 ft out, 11.5 to 15 up, 6 wide)
// with a square over the rim, and the post behind it down to the ground.
std::vector<std::uint8_t> hoop_model(const std::string& name, const Rgb& rim, const Rgb& post) {
  constexpr float kOut = 41.012f, kUp = 9.3691f;
  const auto local = [&](float x, float y, float z) { return Vec3{kOut - x, y - kUp, z}; };
  const Rgb board{245, 245, 245}, square{200, 40, 40};
  std::vector<std::vector<std::uint8_t>> ring, frame, glass;
  constexpr float kPi = 3.14159265f;
  for (int k = 0; k < 16; ++k) {
    const float a0 = 2 * kPi * static_cast<float>(k) / 16, a1 = 2 * kPi * static_cast<float>(k + 1) / 16;
    const float r = 0.793f, t = 0.06f, cx = 36.0f, y = 11.96f;
    ring.push_back(quad(local(cx + (r - t) * std::cos(a0), y, (r - t) * std::sin(a0)),
                        local(cx + (r - t) * std::cos(a1), y, (r - t) * std::sin(a1)),
                        local(cx + (r + t) * std::cos(a1), y, (r + t) * std::sin(a1)),
                        local(cx + (r + t) * std::cos(a0), y, (r + t) * std::sin(a0)), rim));
  }
  box(ring, local(38.0f, 11.9f, -0.25f), local(36.75f, 12.0f, 0.25f), rim);
  box(glass, local(38.25f, 11.5f, -3.0f), local(38.0f, 15.0f, 3.0f), board);
  // The square over the rim, a hair in front of the board.
  glass.push_back(quad(local(37.98f, 12.0f, -1.0f), local(37.98f, 12.0f, 1.0f), local(37.98f, 13.5f, 1.0f),
                       local(37.98f, 13.5f, -1.0f), square));
  box(frame, local(41.0f, 0.0f, -0.3f), local(40.4f, 13.0f, 0.3f), post);
  box(frame, local(40.4f, 12.4f, -0.2f), local(38.25f, 12.8f, 0.2f), post);
  ModelBuilder m(name);
  m.microcode = {"static"};
  m.piece("rim", "hoop").payloads = std::move(ring);
  m.piece("board", "tar_board").payloads = std::move(glass);
  m.piece("post", "tar_post").payloads = std::move(frame);
  return m.build().bytes;
}

// A court archive: the floor of `floor` with its lines, and the two hoops with their rigs.
std::vector<std::uint8_t> showcase_court(std::string_view id, const Rgb& ground, const Rgb& floor,
                                         const Rgb& paint, const Rgb& post) {
  const std::string near = std::string(id) + "d", far = std::string(id) + "b";
  return BigWriter()
      .add(std::string(id) + "f.o", court_floor(std::string(id) + "f", ground, floor, paint, {240, 240, 240}))
      .add(near + ".o", hoop_model(near, {240, 110, 30}, post))
      .add(far + ".o", hoop_model(far, {240, 110, 30}, post))
      .add(near + "s.o", skeleton_object(sample_hoop_skeleton(false), near + "s").bytes)
      .add(far + "s.o", skeleton_object(sample_hoop_skeleton(true), far + "s").bytes)
      .build();
}

// The shared archive /XF/XF000003 of the showcase: the sample's flare, and a ball of letter a
// that reads as one: an orange box of the ball's size (0.9 ft a side about its middle) with a dark
// seam, in "ball" of its sheet.
std::vector<std::uint8_t> shared_archive_with_ball() {
  std::vector<std::vector<std::uint8_t>> faces;
  box(faces, {-0.45f, -0.45f, -0.45f}, {0.45f, 0.45f, 0.45f}, {235, 110, 30});
  box(faces, {-0.46f, -0.03f, -0.46f}, {0.46f, 0.03f, 0.46f}, {40, 20, 10});
  ModelBuilder m("ball");
  m.microcode = {"static"};
  m.piece("ball", "tar_ball").payloads = std::move(faces);
  return BigWriter()
      .add("flare.ssh", ssh_sheet({{"flar", {ssh_picture(5, 1, 1, {9, 0, 0, 128})}}}))
      .add("bala.o", m.build().bytes)
      .add("bala.ssh", ssh_sheet({{"ball", {ssh_picture(5, 1, 1, {255, 255, 255, 128})}}}))
      .build();
}

// --- The reward cards ---

// Reward card `n`: 40 x 56, a gold rim about a field of the card's own colour, with a ball in the
// middle and a band across its foot; frame 0 covers it all.
SshEntry reward_card(std::size_t n) {
  const auto k = static_cast<int>(n);
  const Colour field{static_cast<std::uint8_t>(60 + 37 * k % 180),
                     static_cast<std::uint8_t>(40 + 53 * k % 170),
                     static_cast<std::uint8_t>(90 + 71 * k % 160), 128};
  return direct(fmt::format("c{:03}", n), 40, 56,
                [&](int x, int y) -> Colour {
                  if (x < 3 || x >= 37 || y < 3 || y >= 53) return {230, 180, 40, 128};
                  const int dx = x - 20, dy = y - 24;
                  if (dx * dx + dy * dy <= 64) return {240, 120, 30, 128};
                  if (y >= 42 && y < 48) return {240, 240, 240, 128};
                  return field;
                },
                {{0, 0, 40, 56}});
}
// Sheets of one card each, card `first` on.
std::vector<std::uint8_t> card_sheets(std::size_t count, std::size_t first) {
  std::vector<std::vector<std::uint8_t>> sheets;
  for (std::size_t n = 0; n < count; ++n) sheets.push_back(ssh_sheet({reward_card(first + n)}));
  return archive(sheets);
}
// The cards the grid shows: every picture a card's front may name (0 to 74).
constexpr std::size_t kCardPictures = 75, kCardBacks = 35;

// The fonts' letters sit 3 rows below the top of their lines of 22, as a font's
// capitals sit under its ascent: a text centred on its line centres its ink there, and a text
// placed by its line's top clears what lies just above it.
constexpr std::int8_t kShowcaseGlyphTop = 3;

// The legends' second item: "BACK", line 4 of the front end's "common.txt".
constexpr std::uint32_t kBackText = 0x0004;

// The main page (layout 3): its six rows, 36 apart from (100, 140), in the rows' group 19; the
// help block at the right under the legend, both clear of the rows and of the page's movie
// (the lower right quarter of the screen).
std::vector<std::uint8_t> main_page_layout() {
  std::vector<LayoutElement> e{{{id(3, 0)}}};
  constexpr std::array<std::uint32_t, 6> kRowTexts{0, 1, 23, 21, 26, 31};
  for (std::uint32_t k = 0; k < kRowTexts.size(); ++k) {
    e.push_back({{id(200 + k, 10), at(100, 140 + 36 * k), {33, 19}, {34, k}, {25, 1}, {27, 1}}});
    e.push_back({{id(kRowTexts[k], 19), {13, 4}}});
  }
  constexpr std::uint32_t kRight = 2;
  e.push_back({{id(5, 5, kRight), at(600, 96)}});
  e.push_back({{id(90, 34), at(600, 70), {56, 0x0001}, {60, 0}, {57, kBackText}, {61, 1}}});
  return layout_member(e);
}

// A list page of the extras (layouts 102 to 104): its rows, 34 apart from (60, 130), each a row
// text of `texts`, the help under them and the legend at the top right, all left of the page's
// movie (the lower right of the screen, from (265, 240)).
std::vector<std::uint8_t> extras_layout(std::uint32_t number, const std::vector<std::uint32_t>& texts) {
  std::vector<LayoutElement> e{{{id(number, 0)}}};
  for (std::uint32_t k = 0; k < texts.size(); ++k) {
    e.push_back({{id(200 + k, 10), at(60, 130 + 34 * k), {33, 0}, {34, k}, {25, 1}, {27, 1}}});
    e.push_back({{id(texts[k], 19), {13, 4}}});
  }
  e.push_back({{id(5, 5), at(60, 330)}});
  e.push_back({{id(90, 34), at(600, 70), {56, 0x0001}, {60, 0}, {57, kBackText}, {61, 1}}});
  return layout_member(e);
}

// The user pages (layout 11: Choose Sides, Enter Names and the online lobby): the title at
// (60, 40) and the legend at the top right as on the main page, so that the help lines at the
// foot (the lobby's status and its join code line) run the screen's width.
std::vector<std::uint8_t> users_layout() {
  return layout_member({{{id(11, 0)}},
                        {{id(90, 34), at(600, 70), {56, 0x0001}, {60, 0}, {57, kBackText}, {61, 1}}},
                        {{id(2, 35), at(60, 40), {14, 0x0300}}}});
}

// The ten slots of Choose Baller and Create-A-Baller (layout 54): each row's number, name and
// state, 32 apart from (70, 84), and its state mark at the right; the tenth row ends well above
// the help line the pages show at the foot of the list.
std::vector<std::uint8_t> slots_layout() {
  std::vector<LayoutElement> e{{{id(54, 0)}}};
  constexpr std::array<std::uint32_t, 3> kColumns{70, 120, 470};
  for (std::uint32_t i = 0; i < 10; ++i) {
    const std::uint32_t y = 84 + 32 * i;
    for (std::uint32_t part = 0; part < 3; ++part) {
      e.push_back({{id(300 + 3 * i + part, 10), at(kColumns[part], y), {33, 70}, {34, 3 * i + part}}});
      e.push_back({{id(i + 10 * part, 19), {13, 2}}});
    }
    e.push_back({{id(90 + i, 3), at(560, y)}});
  }
  return layout_member(e);
}

// The career's map and city pages (layout 56): the six city anchors on the map (drawn at
// (120, 113), 400 x 250), the selected city's description right of the map, the city page's five
// event rows from (300, 110) 66 apart, their box (ending above the help line at 420) and the box's
// corner, the readout (the names and the record at the left, their lines clear of the help's, the
// reputation under the box), the titles at the top and the legend.
std::vector<std::uint8_t> career_map_layout() {
  constexpr std::uint32_t kPicture = 3, kText = 19;
  std::vector<LayoutElement> e{{{{0, 56u << 12}}}};
  constexpr std::array<std::array<std::uint32_t, 2>, 6> kCities{
      {{470, 300}, {380, 250}, {290, 330}, {220, 240}, {160, 320}, {540, 360}}};
  for (std::uint32_t c = 0; c < 6; ++c) {
    e.push_back(element({c + 1, kPicture, 0, kCities[c][0], kCities[c][1]}));
    e.push_back(element({27 + c, kText, 0, 530, 130, {{14, 0x1C28u + c}}}));
  }
  for (std::uint32_t k = 0; k < 5; ++k) e.push_back(element({21 + k, kPicture, 0, 300, 110 + 66 * k}));
  e.push_back(element({43, kPicture, 0, 262, 60, {{4, 360u | 358u << 16}}}));
  e.push_back(element({42, kPicture, 0, 268, 66, {{4, 12u | 12u << 16}}}));
  for (const auto& [id, kind, x, y] : std::vector<std::array<std::uint32_t, 4>>{{10, kText, 40, 374},
                                                                                {11, kText, 40, 396},
                                                                                {12, kText, 40, 440},
                                                                                {9, kText, 180, 440},
                                                                                {44, kPicture, 180, 396},
                                                                                {45, kPicture, 200, 396},
                                                                                {20, kText, 380, 422},
                                                                                {33, kText, 40, 30},
                                                                                {34, kText, 440, 30}})
    e.push_back(element({id, kind, 0, x, y}));
  e.push_back(element({95, 29, 0, 600, 30, {{9, 5}}}));
  return layout_member(e);
}

// A tournament's bracket (layouts 88, 89 and 94): each game side's name element ((round + 1) 100
// + 10 + 10 game + side) on its plate (1000 more), the rounds' plates from 88 down, the headings
// over the rounds at 70, clear of the page's title above and of the plates below; then the
// layout's roles (texts 16 on of the bracket's file, in `roles`' order) at the right: the
// champion's plate at (480, 240), with `named` the champion's name on it, and the rest from 290
// down, 26 apart, clear of the plate; the button glyphs left of the last roles.
std::vector<std::uint8_t> bracket_layout(std::uint32_t number, const std::vector<std::uint32_t>& headings,
                                         const std::vector<std::uint32_t>& roles,
                                         const std::vector<std::uint32_t>& glyphs, bool named) {
  constexpr std::uint32_t kPicture = 3, kText = 19, kCentred = 1;
  std::vector<LayoutElement> e{{{{0, number << 12}}}};
  for (std::uint32_t r = 0; r < 4; ++r) {
    const std::uint32_t spacing = 84u << std::min(r, 2u);
    for (std::uint32_t k = 0; k < 8; ++k) {
      for (std::uint32_t side = 0; side < 2; ++side) {
        const std::uint32_t id = (r + 1) * 100 + 10 + 10 * k + side;
        const std::uint32_t x = 12 + 150 * r, y = std::min(88 + spacing * k + 36 * side, 440u);
        e.push_back(element({id + 1000, kPicture, 0, x, y}));
        e.push_back(element({id, kText, 0, x + 8, y + 10}));
      }
    }
  }
  for (std::uint32_t h = 0; h < headings.size(); ++h)
    e.push_back(element({headings[h], kText, kCentred, 74 + 150 * h, 70, {{14, 0x2000u + h}}}));
  std::vector<std::uint32_t> places;
  for (std::uint32_t r = 0, y = 290; r < roles.size(); ++r) {
    const bool name = named && r == 1;
    places.push_back(r == 0 ? 240 : name ? 250 : y);
    e.push_back(element(
        {roles[r], r == 0 ? kPicture : kText, 0, name ? 488u : 480u, places.back(), {{14, 0x2010u + r}}}));
    if (r != 0 && !name) y += 26;
  }
  for (std::size_t g = 0; g < glyphs.size(); ++g)
    e.push_back(element({glyphs[g], kPicture, 0, 460, places[roles.size() - glyphs.size() + g]}));
  return layout_member(e);
}

// The created baller's skill pages, the wizard's (layout 71) and the editor's (84): the seven
// rows' names, meters (120 across) and prices, the prices right of the meters.
std::vector<std::uint8_t> skills_layout(std::int32_t number) {
  BallerPanel panel;
  panel.skills = true;
  panel.skill_columns = {320, 420, 550};
  return baller_panel_layout(number, panel);
}

// The move editor (layout 85): its three slot rows (the client's boxes from 51 to 332 across),
// each slot's buttons ending at 284, inside its row's box and left of the panel box (from 296),
// its move rows and marks.
std::vector<std::uint8_t> move_editor_layout() {
  BallerPanel panel;
  panel.moves = true;
  panel.buttons_x = 284;
  return baller_panel_layout(85, panel);
}

// The controller layout page (layout 55): its help line's place, under the title and above the
// rows, as the pad drawing (80 to 336 across, 180 to 436 down) and the Continue row take the
// foot of the screen.
std::vector<std::uint8_t> controller_layout() {
  return layout_member({{{{0, 55u << 12}}}, element({5, 5, 0, 58, 66})});
}

}  // namespace

SamplePrimaryDisc showcase_disc() {
  SampleDiscSetup setup = MatchDisc::setup();
  setup.move_names = true;
  setup.move_name = &showcase_move_name;
  SamplePrimaryDisc disc = match_disc_with_ana(setup);
  disc.with_career();
  make_created_players(disc);
  add_school_teams(disc);
  pad_for_online(disc);
  disc.with_shell().with_audio().with_match_sounds().with_match_texts();

  PlayerArchiveDetail detail;
  detail.every_build = detail.referee = detail.box_figures = detail.white_second_kit = true;
  disc.player_archive = sample_player_archive(kFirstCreated, disc.skeleton, detail);
  disc.parts_archive = sample_parts_archive(every_created_part());
  // The menus' looping clips and the film room's: a shot at a hoop, each on a court of its own.
  // The pages that lay their panels and texts where the console plays a clip behind them (the
  // sides and names, the opponent, the league team and the players) have none.
  for (std::uint8_t n = 1; n <= 16; ++n) {
    if (n == 2 || n == 3 || n == 4 || n == 11) continue;
    disc.movies[fmt::format("/MOVIES/XLP{:04}.NFX", n)] = nfx_movie(court_clip(n), {});
  }
  disc.movies["/MOVIES/FILMROOM/TEMP.NFX"] = nfx_movie(court_clip(17), {});
  for (std::uint8_t n = 0; n < 2; ++n)
    disc.movies[fmt::format("/MOVIES/FILMROOM/XMT{:04}.NFX", n)] = nfx_movie(court_clip(18 + n), {});
  disc.files["/FE/HUD.SSH"] = hud_sheet();
  disc.files["/FE/XAFEBG.BIN"] = shaded_backdrops();
  disc.files["/FE/XFONTSEN.BIN"] =
      archive(std::vector<std::vector<std::uint8_t>>(12, readable_font(true, kShowcaseGlyphTop)));
  // Two courts: the pier's lot, a blue floor with orange keys, and the rooftop, green and red.
  disc.shared_archive = shared_archive_with_ball();
  disc.court_archive = showcase_court("pier01", {60, 60, 70}, {40, 90, 170}, {220, 120, 40}, {50, 50, 60});
  disc.files["/XF/ROOF02.VIV"] =
      showcase_court("roof02", {90, 80, 70}, {40, 130, 70}, {170, 40, 40}, {200, 200, 210});
  // The reward cards: the grid's pictures (the third sheet of the screens' art), the fronts
  // shown large and their backs.
  {
    std::vector<SshEntry> cards;
    for (std::size_t n = 0; n < kCardPictures; ++n) cards.push_back(reward_card(n));
    disc.files["/FE/XAFESCRN.BIN"] = career_screens(ssh_sheet(cards), true);
    disc.files["/FE/XAFERWD.BIN"] = card_sheets(kCardPictures, 0);
    disc.files["/FE/XARWDBK.BIN"] = card_sheets(kCardBacks, kCardPictures);
  }
  disc.game_layouts = result_layouts();
  disc.game_texts = showcase_game_texts();
  disc.files["/LOCALE/XLOC_FE.EUS"] = c0fb_container(showcase_front_end_texts());
  disc.files["/FE/XLAY_FE.BIN"] = career_front_end_layouts(
      {main_page_layout(), users_layout(), slots_layout(), career_map_layout(),
       bracket_layout(88, {20, 21, 22, 23}, {47, 33, 24, 44, 43, 45}, {42, 41, 46}, false),
       bracket_layout(89, {28, 27, 22, 23, 20}, {29, 26, 36, 37, 35, 21, 25}, {34, 32, 33}, true),
       bracket_layout(94, {20, 21, 22, 23}, {25, 24, 3, 26, 33, 2, 34}, {1, 0, 35}, true), skills_layout(71),
       skills_layout(84), move_editor_layout(), controller_layout(), extras_layout(102, {15, 17, 19, 22, 18}),
       extras_layout(103, {22, 16, 18, 19, 21}), extras_layout(104, {15, 16})},
      {kBackText, true});
  return disc;
}

}  // namespace kovo_testkit
