#include "kovo_game/input/cheats.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace cheats_test {
namespace {

using namespace kovo_game::cheats;
using Action = EntryState::Action;

std::uint8_t press(EntryState& s, Button b, std::uint8_t gate = 0) {
  return s.handle_action(gate, Action::Face, b).second;
}

std::vector<Button> buttons_of(const char* code) {
  std::vector<Button> out;
  for (const char* c = code; *c != '\0'; ++c) {
    out.push_back(*c == 'C'   ? Button::Circle
                  : *c == 'S' ? Button::Square
                  : *c == 'T' ? Button::Triangle
                              : Button::Cross);
  }
  return out;
}

TEST(CheatEntry, NothingIsTakenWithoutTheShoulderHeldOrThroughTheGate) {
  EntryState s;
  for (Button b : buttons_of("TTSX"))
    EXPECT_EQ(s.handle_action(0, Action::Face, b), (std::pair<bool, std::uint8_t>{false, kNothing}));
  EXPECT_EQ(s.handle_action(0, Action::L1Down), (std::pair<bool, std::uint8_t>{false, kNothing}));
  for (Button b : buttons_of("TTSX")) EXPECT_EQ(press(s, b, 1), kNothing);
  EXPECT_EQ(s.total, 0);
  EXPECT_EQ(s.handle_action(0, Action::L1Up), (std::pair<bool, std::uint8_t>{true, kNothing}));
  EXPECT_EQ(s, EntryState{});
}

TEST(CheatEntry, AWrongFourthPressIsReportedAndTheFifthCanStillMatch) {
  EntryState s;
  s.handle_action(0, Action::L1Down);
  const auto five = buttons_of("XTTSX");  // the last four are cheat 0
  std::vector<std::uint8_t> outcomes;
  for (Button b : five) outcomes.push_back(press(s, b));
  EXPECT_EQ(outcomes, (std::vector<std::uint8_t>{kNothing, kNothing, kNothing, kInvalid, 0}));
  EXPECT_EQ(s.active, 1);  // still armed for the next cheat
  for (Button b : buttons_of("XSXS")) press(s, b);
  EXPECT_EQ(s.count, 0);
}

TEST(CheatEntry, InvalidComesAtMostOncePerFourPresses) {
  EntryState s;
  s.handle_action(0, Action::L1Down);
  std::vector<std::uint8_t> outcomes;
  for (Button b : buttons_of("CCCCCCCCC")) outcomes.push_back(press(s, b));
  EXPECT_EQ(outcomes, (std::vector<std::uint8_t>{kNothing, kNothing, kNothing, kInvalid, kNothing, kNothing,
                                                 kNothing, kInvalid, kNothing}));
}

TEST(CheatEntry, ReleasingTheShoulderStartsAgainFromNothing) {
  EntryState s;
  s.handle_action(0, Action::L1Down);
  for (Button b : buttons_of("TTS")) press(s, b);
  s.handle_action(0, Action::L1Up);
  s.handle_action(0, Action::L1Down);
  // Kept, the three would spell cheat 0 with this press.
  EXPECT_EQ(press(s, Button::Cross), kNothing);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.total, 1);
}

TEST(CheatEntry, AllSeventeenCodesAreDistinctAndEachIsFoundAfterAWrongPress) {
  std::set<std::uint32_t> codes;
  for (std::size_t n = 0; n < CHEATS.size(); ++n) {
    const Cheat& cheat = CHEATS[n];
    EXPECT_EQ(cheat.number, n);
    codes.insert(cheat.code);
    EntryState s;
    s.handle_action(0, Action::L1Down);
    // A press first that, with the code's first three, spells no cheat of its own.
    const auto seq = Cheat::button_sequence(cheat.code);
    Button wrong = Button::Circle;
    for (Button b : {Button::Circle, Button::Square, Button::Triangle, Button::Cross}) {
      const std::uint32_t spelt = std::uint32_t{static_cast<std::uint8_t>(b)} << 24 | cheat.code >> 8;
      if (std::none_of(CHEATS.begin(), CHEATS.end(), [&](const Cheat& c) { return c.code == spelt; })) {
        wrong = b;
        break;
      }
    }
    EXPECT_EQ(press(s, wrong), kNothing);
    std::uint8_t last = kNothing;
    for (Button b : seq) last = press(s, b);
    EXPECT_EQ(last, n);
  }
  EXPECT_EQ(codes.size(), 17u);
  EXPECT_EQ(Cheat::button_sequence(CHEATS[16].code),
            (std::array<Button, 4>{Button::Circle, Button::Square, Button::Triangle, Button::Cross}));
}

TEST(CheatSettings, WriteTheirWordsAndPackLittleEndian) {
  Settings s;
  EXPECT_EQ(s.to_bytes(), std::vector<std::uint8_t>(140, 0));
  s.switch_on(10);
  auto bytes = s.to_bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 40, bytes.begin() + 44),
            (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 139);
  s.switch_on(8);
  EXPECT_EQ(s.words[0], 1u);
  EXPECT_EQ(s.words[4], 3u);
  s.switch_on(9);
  EXPECT_EQ(s.words[4], 2u);
  const Settings before = s;
  for (std::uint8_t unlock = 12; unlock <= 16; ++unlock) s.switch_on(unlock);
  EXPECT_EQ(s, before);
}

TEST(CheatNames, TheSecretLegendIsPlayerRecord167) {
  EXPECT_EQ(name_of(10, {}), "No Hud");
  EXPECT_EQ(name_of(16, {}), "Unlock Secret Legend");
  std::vector<kovo_assets::db::Player> players(168);
  players[167].firstName = "Vito";
  players[167].lastName = "Alba";
  EXPECT_EQ(name_of(16, players), "Unlock Vito Alba");
}

}  // namespace
}  // namespace cheats_test
