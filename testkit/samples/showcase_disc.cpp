#include "testkit/samples/showcase_disc.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/db/models.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/models/player.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/media/nfx_writer.hpp"
#include "testkit/samples/front_end_disc.hpp"
#include "testkit/samples/online_roster.hpp"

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
// colour at the top of the screen to the whole of it at the foot, with a lighter band across the
// middle. Each is a sheet of one 8-bit picture of the whole 320 x 240 screen, then two sheets
// without pictures, as a backdrop takes three.
std::vector<std::uint8_t> shaded_backdrops() {
  std::vector<std::uint8_t> indices;
  indices.reserve(std::size_t{320} * 240);
  for (int y = 0; y < 240; ++y) {
    const bool band = y >= 150 && y < 156;
    for (int x = 0; x < 320; ++x) indices.push_back(static_cast<std::uint8_t>(band ? 255 : y));
  }
  std::vector<Member> members;
  for (std::size_t b = 0; b < kSampleBackdrops; ++b) {
    const auto colour = sample_backdrop_colour(b);
    std::vector<std::vector<std::uint8_t>> palette;
    for (int i = 0; i < 256; ++i) {
      std::vector<std::uint8_t> c(4, 128);
      for (std::size_t k = 0; k < 3; ++k) {
        const int shade = i == 255 ? std::min(255, colour[k] + 60) : colour[k] * (80 + i) / 320;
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

// The game texts the results' labels show: file 0x57 ("common_gm.txt"), by line.
const std::vector<std::string> kResultLabels = {"FINAL SCORE", "DUNKS",        "BLOCKS",      "STEALS",
                                                "REBOUNDS",    "TRICK POINTS", "TOP BALLERS", "POINTS"};
constexpr std::uint32_t kLabelTexts = 0x5700;

// A layout element's property records: its id, kind and alignment, its place, and the rest.
struct Piece {
  std::uint32_t id, kind, align;
  std::uint32_t x, y;
  std::vector<std::pair<std::uint16_t, std::uint32_t>> rest = {};
};
LayoutElement element(const Piece& p) {
  LayoutElement e{{{0, (p.id << 12) | (p.kind << 4) | p.align}, {3, p.x | (p.y << 16)}}};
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

}  // namespace

SamplePrimaryDisc showcase_disc() {
  SampleDiscSetup setup = MatchDisc::setup();
  setup.move_names = true;
  SamplePrimaryDisc disc = match_disc_with_ana(setup);
  disc.with_career();
  make_created_players(disc);
  pad_for_online(disc);
  disc.with_shell().with_audio().with_match_sounds().with_match_texts();

  PlayerArchiveDetail detail;
  detail.every_build = detail.referee = true;
  disc.player_archive = sample_player_archive(kFirstCreated, disc.skeleton, detail);
  disc.parts_archive = sample_parts_archive(every_created_part());
  // The menus' looping clips and the film room's, each of a dark colour of its own.
  for (std::uint8_t n = 1; n <= 16; ++n) {
    disc.movies[fmt::format("/MOVIES/XLP{:04}.NFX", n)] =
        nfx_movie(sample_video(static_cast<std::uint8_t>(40 + 2 * n), static_cast<std::uint8_t>(150 - 2 * n),
                               static_cast<std::uint8_t>(110 + 2 * n)),
                  {});
  }
  disc.movies["/MOVIES/FILMROOM/TEMP.NFX"] = nfx_movie(sample_video(100, 160, 100), {});
  for (std::uint8_t n = 0; n < 2; ++n)
    disc.movies[fmt::format("/MOVIES/FILMROOM/XMT{:04}.NFX", n)] =
        nfx_movie(sample_video(140, 100, 150 + 20 * n), {});
  disc.files["/FE/HUD.SSH"] = hud_sheet();
  disc.files["/FE/XAFEBG.BIN"] = shaded_backdrops();
  disc.files["/FE/XFONTSEN.BIN"] = archive(std::vector<std::vector<std::uint8_t>>(12, readable_font(true)));
  disc.game_layouts = result_layouts();
  disc.game_texts.push_back({"common_gm.txt", locl_table(kResultLabels)});
  return disc;
}

}  // namespace kovo_testkit
