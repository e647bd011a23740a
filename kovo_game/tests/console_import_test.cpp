// Console saves brought into a new story: PlayStation 2 game data (bare and in a MAX Drive
// archive) and GameCube files, built field by field here, and the new save and its side file.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kovo_game/data/original_save.hpp"
#include "testkit/disc/save_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace console_import_test {
namespace {

namespace fs = std::filesystem;
namespace original_save = kovo_game::original_save;
namespace story = kovo_sim::career::story;
using kovo_assets::db::Card;
using kovo_assets::db::Team;
using kovo_sim::career::bracket::Entrant;
using Bytes = std::vector<std::uint8_t>;

// Bare game data, all zero, written field by field: `put` at a section's offset, little-endian.
struct GameData {
  Bytes bytes = kovo_testkit::ps2_game_data(0);

  std::uint8_t* at(std::size_t section, std::size_t offset) {
    return bytes.data() + kovo_testkit::kPs2SectionData[section] + offset;
  }
  GameData& u8(std::size_t section, std::size_t offset, std::uint8_t v) {
    *at(section, offset) = v;
    return *this;
  }
  GameData& u16(std::size_t section, std::size_t offset, std::uint16_t v) {
    for (int k = 0; k < 2; ++k) at(section, offset)[k] = static_cast<std::uint8_t>(v >> (8 * k));
    return *this;
  }
  GameData& u32(std::size_t section, std::size_t offset, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) at(section, offset)[k] = static_cast<std::uint8_t>(v >> (8 * k));
    return *this;
  }
  GameData& text(std::size_t section, std::size_t offset, std::string_view t) {
    std::memcpy(at(section, offset), t.data(), t.size());
    return *this;
  }
  // Career record j's offset within the careers section, and its created player's block.
  static std::size_t career(std::size_t j, std::size_t offset) { return 3208 * j + offset; }
  static std::size_t block(std::size_t j, std::size_t offset) { return 3208 * j + 1748 + offset; }
  static std::size_t user(std::size_t i, std::size_t offset) { return 188 * i + offset; }
  static std::size_t team(std::size_t i, std::size_t offset) { return 112 * i + offset; }

  // Career record j's created player named `first` `last`.
  GameData& created(std::size_t j, std::string_view first, std::string_view last) {
    return text(4, block(j, 34), first).text(4, block(j, 2), last);
  }
};

Team team_of(std::vector<std::size_t> players) {
  Team t;
  t.players = std::move(players);
  return t;
}

Card card(std::int16_t id, std::int16_t kind, std::int16_t value) { return Card{id, kind, value, 0, 0, 0}; }

// The disc's side: 244 players, three teams (team 2 with four players, team 1 with two), a card
// table.
struct DiscSide {
  std::vector<Team> teams = {team_of({0, 1, 2}), team_of({7, 8}), team_of({20, 21, 22, 23})};
  std::vector<Card> cards;
  original_save::Tables tables() const { return {244, teams, cards}; }
};

original_save::Import imported(const Bytes& bytes, const DiscSide& disc = {}) {
  auto r = original_save::import(bytes, disc.tables());
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : original_save::Import{};
}

const std::vector<std::string> kPs2Report = {
    "League Challenge progress imported separately for each user name; guest progress is not stored in "
    "original user records. Original team IDs and packed region flags are retained with each profile.",
    "Kovo School's33 result nibbles,26 signed launch counters and completion payout flag imported "
    "separately for each user. Shared lifetime School trophy follows the original game record.",
    "Original bytes retained, including unused records, extra player fields and memory-card-only metadata.",
};

TEST(ConsoleImport, HeaderPointsTrophiesAndCards) {
  GameData d;
  d.u32(0, 0, 1234).u32(0, 4, 7).u8(0, 24, 3).u32(0, 28, 0xFFFFFFFF);
  // Cards 3, 40, 100 and 120 owned; 5 not.
  d.u32(0, 8, 1u << 3).u32(0, 12, 1u << 8).u32(0, 20, (1u << 4) | (1u << 24));
  DiscSide disc;
  disc.cards = {card(5, 1, 1),   card(3, 1, 0),  card(40, 0, 2), card(100, 1, 26),
                card(120, 1, 3), card(-1, 1, 4), card(3, 0, 8)};
  const auto r = imported(d.bytes, disc);
  EXPECT_EQ(r.story.reward_points, 1234u);
  EXPECT_EQ(r.story.pickup_wins, 7u);
  EXPECT_EQ(r.story.milestones, 0x7FFFFu);
  EXPECT_TRUE(r.story.school_trophy);
  EXPECT_TRUE(r.story.league_complete);
  // In card-table order, each once; the card past 112 is not the console's.
  EXPECT_EQ(r.story.owned_cards, (std::vector<std::uint16_t>{3, 40, 100}));
  // Card 3 unlocks list entry 0 as a kind-1 card and group 8 as a kind-0 card; card 40 group 2;
  // card 100's value is past the list.
  EXPECT_EQ(r.story.unlocked_players, (std::vector<std::uint16_t>{146, 153, 154, 155, 156, 157, 165}));
  EXPECT_EQ(r.report, kPs2Report);
  EXPECT_TRUE(std::holds_alternative<kovo_assets::save::Ps2Save>(r.original));
  EXPECT_EQ(r.original_bytes(), d.bytes);

  GameData none;
  none.u8(0, 24, 0);
  const auto plain = imported(none.bytes);
  EXPECT_FALSE(plain.story.school_trophy);
  EXPECT_FALSE(plain.story.league_complete);
  EXPECT_TRUE(plain.story.owned_cards.empty());
  EXPECT_EQ(plain.story.active_career, std::nullopt);
}

TEST(ConsoleImport, OptionsBecomeTheSettings) {
  struct Case {
    std::uint16_t t;
    std::uint32_t u, f2, f;
    kovo_sim::career::records::Settings want;
  };
  using Settings = kovo_sim::career::records::Settings;
  const auto settings = [](auto edit) {
    Settings s;
    edit(s);
    return s;
  };
  // All zero: every song on (every song-off bit clear), controller layouts 0, volumes 0.
  const Settings zero = settings([](Settings& s) {
    s.modes = {0, 0, 0, 0};
    s.song_bits = 0x1FFFFFFF & ~0x8000u & ~0x10000u & ~0x20000u & ~0x40000u & ~0x80000u;
    s.volumes = {0, 0, 0};
    s.level = 0;
    s.show_mode = 0;
    s.sound_mode = 0;
    s.extra = 0;
    s.toggle = 0;
    s.switch_a = s.switch_c = s.switch_d = s.switch_b = 0;
    s.pc_switch_a = 0;
    s.full_screen = 0;
    s.pc_switch_b = 1;
    s.song_switch_b = 1;
    s.song_switch_c = 0;
    s.song_switch_a = 0;
  });
  const Case cases[] = {
      {0, 0, 0, 0, zero},
      // Layouts 1, 2 and 3 (read as 2), 0; vibration on.
      {0, 0, 0, (1u << 1) | (2u << 4) | (3u << 7) | 1u, settings([&](Settings& s) {
         s = zero;
         s.modes = {1, 2, 2, 0};
         s.toggle = 1;
       })},
      // Volumes 12 (read as 10), 4, 9; sound 7 (read as 2); difficulty 3 (read as 2), show mode
      // 1, extra 4 (read as 5), the four switches.
      {static_cast<std::uint16_t>(3 | (1u << 12) | (4u << 6) | 0x3C),
       (12u << 24) | (4u << 20) | (9u << 28) | (7u << 2), 0, 0, settings([&](Settings& s) {
         s = zero;
         s.volumes = {10, 4, 9};
         s.sound_mode = 2;
         s.level = 2;
         s.show_mode = 1;
         s.extra = 5;
         s.switch_a = s.switch_c = s.switch_d = s.switch_b = 1;
       })},
      // Extra 5..7 read as 0; show mode 3 as 2.
      {static_cast<std::uint16_t>((6u << 6) | (3u << 12)), 0, 0, 0, settings([&](Settings& s) {
         s = zero;
         s.show_mode = 2;
       })},
      // Song-off bits: song 0 is our 21, 1 is 20, 2..8 are 22..28, 9..23 are 0..14; bits 0..2
      // are the three song switches.
      {0, 0, 0xFFFFFFF8u, 0, settings([&](Settings& s) {
         s = zero;
         s.song_bits = 0;
       })},
      {0, 0, (1u << 3) | (1u << 4) | (1u << 5) | (1u << 12) | 0x7, 0, settings([&](Settings& s) {
         s = zero;
         s.song_bits &= ~((1u << 21) | (1u << 20) | (1u << 22) | (1u << 0));
         s.song_switch_a = 1;
         s.song_switch_b = 0;
         s.song_switch_c = 1;
       })},
  };
  for (const auto& c : cases) {
    GameData d;
    d.u16(1, 0, c.t).u32(1, 4, c.u).u32(1, 8, c.f2).u32(1, 12, c.f);
    const auto r = imported(d.bytes);
    ASSERT_TRUE(r.story.settings);
    EXPECT_EQ(*r.story.settings, c.want) << c.t << " " << c.u << " " << c.f2 << " " << c.f;
  }
}

TEST(ConsoleImport, UsersKeepTheirLeagueLessonsAndTotals) {
  GameData d;
  using G = GameData;
  // User 0: league team 2, every court bit, progress and lesson values.
  d.u8(3, G::user(0, 0), 1).text(3, G::user(0, 0), "Ann");
  d.u16(3, G::user(0, 50), 2).u32(3, G::user(0, 52), 0xFFFFFFFF).u16(3, G::user(0, 48), 0x43);
  d.u32(3, G::user(0, 56), 0xFF).u32(3, G::user(0, 60), 0xABCD);
  d.u32(3, G::user(0, 12), 9).u32(3, G::user(0, 16), 4);
  for (std::uint32_t k = 2; k <= 8; ++k) d.u32(3, G::user(0, 12 + 4 * k), 100 + k);
  d.u32(3, G::user(0, 12 + 4 * 5), 0xFFFFFFFF);  // a negative total reads as 0
  d.u32(3, G::user(0, 84), 0xFFFFFFFE);          // lesson 0's starts, signed -2, kept as they are
  d.u32(3, G::user(0, 84 + 4 * 25), 3);          // lesson 25's
  d.u32(3, G::user(0, 80), 0x9A000000);          // lessons 0 and 1: nibbles 9 and 10
  d.u32(3, G::user(0, 64), 0xF0000000);          // nibble 32 (the last page): 15
  // Skipped: a tab in the name, a U+0085, an unused record, a blank name, a repeated name.
  d.u8(3, G::user(1, 0), 1).text(3, G::user(1, 0), "Bo\tb");
  d.u8(3, G::user(2, 0), 1).text(3, G::user(2, 0), "D\xC2\x85");
  d.text(3, G::user(3, 1), "Unused");
  d.u8(3, G::user(4, 0), ' ').text(3, G::user(4, 0), "   ");
  d.text(3, G::user(5, 0), "ANN");
  // No team (bit 15), a team past the table, a team of two players.
  d.text(3, G::user(6, 0), "Cy").u16(3, G::user(6, 50), 0x8002);
  d.text(3, G::user(7, 0), "Di").u16(3, G::user(7, 50), 50);
  d.text(3, G::user(8, 0), "Ed").u16(3, G::user(8, 50), 1);
  const auto r = imported(d.bytes);
  const auto& users = r.story.records.users;
  ASSERT_EQ(users.size(), 4u);
  EXPECT_EQ(users[0].name, "Ann");
  EXPECT_EQ(users[0].league_held, std::optional<std::uint16_t>(2));
  EXPECT_EQ(users[0].league_roster, (std::vector<std::uint16_t>{20, 21, 22}));
  // Six bits per region, five in the last: region bytes 0x3F x 4 and 0x1F.
  EXPECT_EQ(users[0].league_wins, 0x1F3F3F3F3Fu);
  EXPECT_EQ(users[0].league_region, std::optional<std::uint16_t>(0x43));
  EXPECT_EQ(users[0].regions_cleared, 0x1F);
  EXPECT_EQ(users[0].regions_done, 0);
  EXPECT_EQ(users[0].wins, 9u);
  EXPECT_EQ(users[0].losses, 4u);
  EXPECT_EQ(users[0].totals, (std::array<std::uint32_t, 6>{102, 103, 104, 0, 106, 108}));
  EXPECT_EQ(users[0].school.attempts[0], 0xFFFFFFFEu);
  EXPECT_EQ(users[0].school.attempts[25], 3u);
  EXPECT_EQ(users[0].school.payouts, 0xABCDu);
  EXPECT_EQ(users[0].school.lessons[0], 9);
  EXPECT_EQ(users[0].school.lessons[1], 10);
  EXPECT_EQ(users[0].school.pages[6], 15);
  EXPECT_EQ(users[0].school.reward_open, 0);  // the console's completion reward counts as paid
  EXPECT_EQ(users[1].name, "Cy");
  EXPECT_EQ(users[1].league_held, std::nullopt);
  EXPECT_TRUE(users[1].league_roster.empty());
  EXPECT_EQ(users[2].name, "Di");  // keeps the team, has no players from it
  EXPECT_EQ(users[2].league_held, std::optional<std::uint16_t>(50));
  EXPECT_TRUE(users[2].league_roster.empty());
  EXPECT_EQ(users[3].league_held, std::optional<std::uint16_t>(1));
  EXPECT_TRUE(users[3].league_roster.empty());  // a league crew is three or none
  // The records write and read back as they are.
  const auto back = kovo_sim::career::story::Story::read(r.story.write());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->records.users, users);
}

TEST(ConsoleImport, CreatedPlayersTheirCareersAndTeams) {
  GameData d;
  using G = GameData;
  // Career 0's created player, every field; career 1 without names; career 2's player named by
  // his last name only.
  d.created(0, "  Rae ", "Quinn");
  const std::pair<std::size_t, std::uint16_t> fields[] = {
      {76, 50},   {78, 400},     {84, 1},       {88, 9},  {150, 7}, {154, 12}, {162, 0x8000 | 0x0107},
      {166, 300}, {168, 0xFFFF}, {170, 0xFFF0}, {172, 3}, {174, 2},
  };
  for (const auto& [o, v] : fields) d.u16(4, G::block(0, o), v);
  const std::int16_t ratings[] = {10, 20, 30, 40, 50, 60, 70, 80, -4, 120};
  for (std::size_t k = 0; k < 10; ++k)
    d.u16(4, G::block(0, 92 + 2 * k), static_cast<std::uint16_t>(ratings[k]));
  const std::uint16_t layups[] = {5, 93, 0xFFFF, 92, 255, 0};
  for (std::size_t k = 0; k < 6; ++k) d.u16(4, G::block(0, 226 + 2 * k), layups[k]);
  for (std::size_t k = 0; k < 11; ++k) d.u16(4, G::block(0, 248 + 2 * k), 0xFFFF);  // no dunks
  for (std::size_t k = 0; k < 11; ++k) d.u16(4, G::block(0, 270 + 2 * k), static_cast<std::uint16_t>(40 - k));
  d.u32(4, G::career(0, 1612), 1u << 1).u32(4, G::career(0, 1620), (1u << 28) | (1u << 31));  // 1, 92, 95
  d.u32(4, G::career(0, 1624), 0xFFFFFFFF)
      .u32(4, G::career(0, 1628), 0xFFFFFFFF)
      .u32(4, G::career(0, 1632), 0xFFFFFFFF);
  d.created(2, "", "Solo");
  // Career 0: counters, nickname, reputation, crew, team, events and brackets.
  d.u8(4, G::career(0, 1), 0x03).u32(4, G::career(0, 12), 0xFFFFFFFB).u32(4, G::career(0, 16), 6);
  d.u32(4, G::career(0, 20), 2).u32(4, G::career(0, 24), 500);
  d.u16(4, G::career(0, 1838), 0xFFFD).u16(4, G::career(0, 1820), 7);
  const std::uint16_t crew[] = {245, 100, 9999, 247, 3, 4};
  for (std::size_t k = 0; k < 6; ++k) d.u16(4, G::career(0, 1734 + 2 * k), crew[k]);
  d.text(4, G::career(0, 1636 + 34), "Rivers")
      .text(4, G::career(0, 1636 + 66), "Rats")
      .u16(4, G::career(0, 1636 + 110), 300);
  for (std::size_t e = 0; e < 17; ++e) d.u8(4, G::career(0, 28 + e), static_cast<std::uint8_t>(e + 1));
  d.u8(4, G::career(0, 1608), 0x03);  // events 10 and 11 cleared
  // Event 2's bracket (block 0): the user against computer crew 77 in slot 0, nobody and disc
  // team 5 in slot 1, a negative code in slot 2; the user in the champion's place.
  d.u16(4, G::career(0, 52), 37).u16(4, G::career(0, 54), 36).u32(4, G::career(0, 60), 77);
  d.u8(4, G::career(0, 64), 3).u8(4, G::career(0, 65), 1);
  d.u16(4, G::career(0, 52 + 16), 0xFFFF).u16(4, G::career(0, 54 + 16), 5);
  d.u16(4, G::career(0, 52 + 32), 0x8001).u16(4, G::career(0, 54 + 32), 37);
  d.u16(4, G::career(0, 52 + 16 * 14), 37);
  // Career 2's crew only names his own id.
  d.u16(4, G::career(2, 1734), 247);
  for (std::size_t k = 1; k < 6; ++k) d.u16(4, G::career(2, 1734 + 2 * k), 0xFFFF);
  // Crew joins: team 4 the first created player, team 5 a console id with no created player.
  d.u16(0, 36 + 2 * 4, 245).u16(0, 36 + 2 * 5, 246).u16(0, 36 + 2 * 28, 247);
  // Created teams: three known members; two; six.
  const std::array<std::array<std::uint16_t, 6>, 3> teams = {
      {{245, 247, 12, 0xFFFF, 246, 244}, {1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 9}, {1, 2, 3, 4, 5, 6}}};
  // Player 0 is a player of the disc: the other records name nobody.
  for (std::size_t i = 0; i < 10; ++i) {
    for (std::size_t k = 0; k < 6; ++k) d.u16(5, G::team(i, 98 + 2 * k), i < 3 ? teams[i][k] : 0xFFFF);
  }
  d.text(5, G::team(0, 34), "Brick").text(5, G::team(0, 66), "Layers").u16(5, G::team(0, 110), 12);
  d.text(5, G::team(2, 34), "\xC9te").u16(5, G::team(2, 110), 0xFFFF);

  const auto r = imported(d.bytes);
  const story::Story& s = r.story;
  ASSERT_EQ(s.ballers.size(), 2u);
  const story::CreatedBaller& p = s.ballers[0];
  EXPECT_EQ(p.slot, 0);
  EXPECT_EQ(p.first_name, "Rae");
  EXPECT_EQ(p.last_name, "Quinn");
  EXPECT_EQ(p.height_in, 60);
  EXPECT_EQ(p.weight_lb, 350);
  EXPECT_TRUE(p.female);
  EXPECT_EQ(p.icon, 6);
  EXPECT_EQ(p.build, 5);
  EXPECT_EQ(p.look, 12);
  EXPECT_EQ(p.clothing, 7);
  EXPECT_EQ(p.clothing_variant, 2);
  EXPECT_EQ(p.shoes, 255);
  EXPECT_EQ(p.hair_style, 0xFF);
  EXPECT_EQ(p.hair_color, 0);
  EXPECT_EQ(p.facial_hair_style, 3);
  EXPECT_EQ(p.facial_hair_color, 2);
  // Ratings 0, 2, 4, 5, 6, 7, 3 of the block, each within 0..99.
  EXPECT_EQ(p.skills, (std::array<std::uint8_t, 7>{10, 30, 50, 60, 70, 80, 40}));
  // Moves 93 and up are empty places; a list of only empty places is empty.
  EXPECT_EQ(p.layups, (std::vector<std::uint8_t>{5, 255, 255, 92, 255, 0}));
  EXPECT_TRUE(p.dunks.empty());
  EXPECT_EQ(p.tricks, (std::vector<std::uint8_t>{40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30}));
  EXPECT_EQ(p.unlocked_moves,
            (std::vector<std::uint8_t>{0, 1, 5, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 92}));
  EXPECT_EQ(p.wardrobe, (kovo_sim::career::cab::Wardrobe{0x1FF, 0x7FFFFFF, 0xFFFFF}));
  EXPECT_EQ(s.ballers[1].slot, 1);
  EXPECT_EQ(s.ballers[1].last_name, "Solo");

  // Career 0 is the running one; career 2 is stored; career 1 had no created player.
  EXPECT_EQ(s.active_career, std::optional<std::uint8_t>(0));
  EXPECT_FALSE(s.careers[1]);
  ASSERT_TRUE(s.careers[2]);
  EXPECT_EQ(s.careers[2]->crew, (std::vector<std::uint16_t>{235}));
  const story::Career c = s.career();
  EXPECT_EQ(c.game, 0u);
  EXPECT_EQ(c.wins, 6u);
  EXPECT_EQ(c.losses, 2u);
  EXPECT_EQ(c.reputation, 0);
  EXPECT_EQ(c.nickname, 7);
  EXPECT_TRUE(c.has_nickname);
  EXPECT_EQ(c.nickname_flag, 1);
  EXPECT_EQ(c.crew, (std::vector<std::uint16_t>{234, 100, 235, 3, 4}));
  EXPECT_EQ(c.crew_team, (story::CrewTeam{"Rivers", "Rats", 255}));
  for (std::size_t e : {0, 1, 4, 6}) EXPECT_EQ(c.event_points[e], e + 1) << e;
  EXPECT_EQ(c.event_points[10], 50);
  EXPECT_EQ(c.event_points[11], 0);
  EXPECT_EQ(c.event_points[12], 0);
  EXPECT_EQ(c.special_cleared, (1u << 6) | 1u);
  ASSERT_EQ(c.brackets.size(), 6u);
  const std::uint8_t events[] = {2, 3, 5, 7, 8, 9};
  for (std::size_t t = 0; t < 6; ++t) EXPECT_EQ(c.brackets[t].event, events[t]);
  const auto& b = c.brackets[0].bracket;
  EXPECT_EQ(b.slots[0].sides[0], Entrant::user());
  EXPECT_EQ(b.slots[0].sides[1], Entrant::cpu(77));
  EXPECT_EQ(b.slots[0].wins, (std::array<std::uint8_t, 2>{3, 1}));
  EXPECT_EQ(b.slots[1].sides[0], Entrant::open());
  EXPECT_EQ(b.slots[1].sides[1], Entrant::of_team(5));
  EXPECT_EQ(b.slots[2].sides[0], Entrant::open());
  EXPECT_EQ(b.slots[2].sides[1], Entrant::user());
  EXPECT_EQ(b.shape, s.tournament(2).shape);
  EXPECT_TRUE(b.won());
  EXPECT_EQ(c.tournaments_won, 1u << 2);
  // Development points credited to the created player of the career.
  EXPECT_EQ(s.points_for(234), 500u);

  // Crew joins of known created players only.
  EXPECT_EQ(s.sixth_men, (std::vector<story::SixthMan>{{4, 234}, {28, 235}}));

  ASSERT_EQ(s.created_teams.size(), 2u);
  EXPECT_EQ(s.created_teams[0], (story::CreatedTeam{"Brick", "Layers", {234, 235, 12, 234, 234}, 12}));
  EXPECT_EQ(s.created_teams[1], (story::CreatedTeam{"\xC3\x89te", "", {1, 2, 3, 4, 5}, 255}));

  // The new story writes and reads back whole.
  const auto back = story::Story::read(s.write());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ballers, s.ballers);
  EXPECT_EQ(back->created_teams, s.created_teams);
}

TEST(ConsoleImport, TenCreatedPlayersAtMost) {
  GameData d;
  for (std::size_t j = 0; j < 10; ++j) d.created(j, "P", std::string(1, static_cast<char>('a' + j)));
  const auto r = imported(d.bytes);
  ASSERT_EQ(r.story.ballers.size(), 10u);
  for (std::size_t j = 0; j < 10; ++j) {
    EXPECT_EQ(r.story.ballers[j].slot, j);
    ASSERT_TRUE(r.story.career_at(j)) << j;
  }
}

TEST(ConsoleImport, MaxDriveArchiveGivesTheSameStory) {
  GameData d;
  d.u32(0, 0, 99).u8(3, 0, 1).text(3, 0, "Ann").created(3, "Rae", "Quinn");
  const kovo_testkit::MaxFileLayout files[] = {{"ICON.SYS", Bytes(40, 7)}, {"BASKPX-40873GAMEDATA", d.bytes}};
  const Bytes archive = kovo_testkit::max_archive("BASKPX-40873GAMEDATA", files);
  const auto bare = imported(d.bytes);
  const auto packed = imported(archive);
  EXPECT_EQ(packed.story, bare.story);
  EXPECT_EQ(packed.report, kPs2Report);
  // The side file keeps the game data, not the archive around it.
  EXPECT_EQ(packed.original_bytes(), d.bytes);
  EXPECT_EQ(packed.side_path("/x/kovo_save.dat"), fs::path("/x/kovo_save.dat.original-ps2.dat"));
}

// A GameCube file whose sections are written big-endian at the file's offsets.
struct GameCubeFile {
  Bytes bytes = kovo_testkit::gci_save({.seed = 0});
  std::uint8_t* at(std::size_t section, std::size_t offset) {
    return bytes.data() + 64 + kovo_assets::save::GciSave::kSectionOffsets[section] + offset;
  }
  void u32(std::size_t section, std::size_t offset, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) at(section, offset)[k] = static_cast<std::uint8_t>(v >> (8 * (3 - k)));
  }
  void u16(std::size_t section, std::size_t offset, std::uint16_t v) {
    at(section, offset)[0] = static_cast<std::uint8_t>(v >> 8);
    at(section, offset)[1] = static_cast<std::uint8_t>(v);
  }
};

TEST(ConsoleImport, GameCubeFilesAreRebuiltThenImported) {
  GameCubeFile gc;
  gc.u32(0, 0, 4321);
  std::memcpy(gc.at(3, 0), "Gus", 3);
  gc.u16(3, 50, 0);
  std::memcpy(gc.at(4, 1748 + 34), "Vic", 3);
  gc.u16(4, 1748 + 78, 210);
  const auto r = imported(gc.bytes);
  EXPECT_EQ(r.story.reward_points, 4321u);
  // Byte 0 of a user record is its name's first letter here, so the record is in use.
  ASSERT_EQ(r.story.records.users.size(), 1u);
  EXPECT_EQ(r.story.records.users[0].name, "Gus");
  EXPECT_EQ(r.story.records.users[0].league_roster, (std::vector<std::uint16_t>{0, 1, 2}));
  ASSERT_EQ(r.story.ballers.size(), 1u);
  EXPECT_EQ(r.story.ballers[0].weight_lb, 210);
  std::vector<std::string> report = kPs2Report;
  report.emplace_back(
      "GameCube scalar records, player fields, brackets, options, and ordinary unlock bitsets imported. Full "
      "original container preserved.");
  EXPECT_EQ(r.report, report);
  EXPECT_EQ(r.original_bytes(), gc.bytes);
  EXPECT_EQ(r.side_path("kovo_save.dat"), fs::path("kovo_save.dat.original.gci"));
}

TEST(ConsoleImport, RefusesWhatTheReadersRefuse) {
  struct Case {
    Bytes bytes;
    const char* error;
  };
  Bytes wrong_length = kovo_testkit::ps2_game_data(0);
  wrong_length.pop_back();
  Bytes bad_section = kovo_testkit::ps2_game_data(0);
  bad_section[0] = 97;
  Bytes no_delimiter = kovo_testkit::gci_save({.seed = 0, .delimiters = false});
  const Case cases[] = {
      {{1, 2, 3}, "unexpected data: PS2 game data is 3 bytes; expected 42020"},
      {wrong_length, "unexpected data: PS2 game data is 42019 bytes; expected 42020"},
      {bad_section, "unexpected data: PS2 save section 0 has length 0x61; expected 0x60"},
      {Bytes{'G', 'Q', '8', 'E', '6', '9'}, "unexpected data: truncated GCI directory entry"},
  };
  for (const auto& c : cases) {
    auto r = original_save::import(c.bytes, DiscSide{}.tables());
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
  EXPECT_FALSE(original_save::import(no_delimiter, DiscSide{}.tables()));
}

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string name = (fs::temp_directory_path() / "kovo-import-XXXXXX").string();
    path = ::mkdtemp(name.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

Bytes file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ConsoleImport, StoreNewWritesTheSaveAndTheConsoleBytes) {
  TempFolder dir;
  const fs::path save = dir.path / "kovo_save.dat";
  GameCubeFile gc;
  gc.u32(0, 0, 55);
  const auto r = imported(gc.bytes);
  ASSERT_TRUE(r.store_new(save));
  EXPECT_EQ(file_bytes(save), r.story.write());
  EXPECT_EQ(file_bytes(dir.path / "kovo_save.dat.original.gci"), gc.bytes);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(save).permissions(), static_cast<fs::perms>(0666 & ~mask));

  // A second import never replaces the first: both files stay as they are.
  GameCubeFile other;
  other.u32(0, 0, 66);
  const auto again = imported(other.bytes);
  const auto refused = again.store_new(save);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), save.string() + ": File exists");
  EXPECT_EQ(file_bytes(save), r.story.write());
  EXPECT_EQ(file_bytes(dir.path / "kovo_save.dat.original.gci"), gc.bytes);
}

TEST(ConsoleImport, StoreNewRemovesWhatItMadeWhenTheSideFileIsTaken) {
  TempFolder dir;
  const fs::path save = dir.path / "kovo_save.dat";
  const fs::path side = dir.path / "kovo_save.dat.original-ps2.dat";
  { std::ofstream(side) << "kept"; }
  const auto r = imported(GameData{}.bytes);
  const auto refused = r.store_new(save);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), side.string() + ": File exists");
  EXPECT_FALSE(fs::exists(save));
  EXPECT_EQ(file_bytes(side), (Bytes{'k', 'e', 'p', 't'}));
  // A folder that does not exist: the system's text.
  EXPECT_EQ(r.store_new(dir.path / "none" / "kovo_save.dat").error().to_string(),
            (dir.path / "none" / "kovo_save.dat").string() + ": No such file or directory");
}

TEST(ConsoleImport, ReadsOnlyRegularFilesOfBoundedSize) {
  TempFolder dir;
  const fs::path big = dir.path / "big.max";
  { std::ofstream(big) << "x"; }
  fs::resize_file(big, original_save::kMaxConsoleSave + 1);  // sparse: nothing is written
  {
    kovo_testkit::Meter m(std::size_t{1} << 20);
    const auto r = original_save::read_console_save(big);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), big.string() + ": larger than 32 MiB, more than any console save holds");
    EXPECT_LE(m.peak(), kovo_testkit::budget(0));
    EXPECT_EQ(m.refused(), 0u);
  }
  EXPECT_EQ(original_save::read_console_save(dir.path).error().to_string(),
            dir.path.string() + ": Is a directory");
  EXPECT_EQ(original_save::read_console_save(dir.path / "none").error().to_string(),
            (dir.path / "none").string() + ": No such file or directory");
  const fs::path small = dir.path / "save.gci";
  { std::ofstream(small, std::ios::binary) << "GQ8E69"; }
  EXPECT_EQ(original_save::read_console_save(small).value(), (Bytes{'G', 'Q', '8', 'E', '6', '9'}));
}

}  // namespace
}  // namespace console_import_test
