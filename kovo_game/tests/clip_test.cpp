// A player's move lists in the console's native slots, the scripts the slots play, the trick slots
// and advanced-dunk mask the match load hands to the world, and the clip a move shows: over a move
// table, move-script tables and clip set written here.
#include "kovo_game/data/clip.hpp"

#include <memory>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace clip_test {
namespace {

namespace clip = kovo_game::clip;
namespace scripts = kovo_assets::scripts;
using Slots = std::vector<std::uint8_t>;

// Marks an unfilled slot in the expected lists. It also appears in some input lists, where a
// single one changes how dunks are placed.
constexpr std::uint8_t E = clip::kEmptySlot;

// Move ids of the table below.
enum : std::uint8_t {
  // Each value is an index into the disc.moves list that Rig builds, so the two must change
  // together. The digit in a name is the move's category: kDunk4 is 2, and entry 2 is move(1, 4).
  kLayupA = 0,
  kLayupB = 1,
  kDunk4 = 2,
  kDunk3a = 3,
  kDunk3b = 4,
  kDunk2 = 5,
  kTrick3a = 6,  // 6..10: five three-button tricks
  kTrick4 = 11,
  kTrick2 = 12,
  kDunkOddCategory = 13,
  // One past the last id, so the tests also use it as the smallest id the move table does not
  // have.
  kMoveCount = 14,
};

// Kind 0 is a layup, 1 a dunk and 2 a trick. For dunks and tricks the category decides which slots
// the move may take.
kovo_assets::db::Move move(std::int16_t kind, std::int16_t category) {
  kovo_assets::db::Move m;
  m.column2 = kind;
  m.column3 = category;
  return m;
}

scripts::MoveScript named(std::vector<std::string> animations) {
  scripts::MoveScript s;
  s.animations = std::move(animations);
  return s;
}

// The linked flag comes back as the second field of the Selection, so a test can tell which target
// was chosen.
scripts::ClipTarget target(std::string name, bool linked = false) { return {std::move(name), 0, linked}; }

// A disc, clip set and player moves in which every script row has its own number and clip name. A
// result such as 12 or "dunk_12" therefore shows which table and column the lookup went through.
// Each test builds its own Rig and may spoil it freely.
struct Rig {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::GameClips clips;
  clip::PlayerMoves moves;

  Rig() {
    disc.moves = {move(0, 2), move(0, 2), move(1, 4), move(1, 3), move(1, 3), move(1, 2), move(2, 3),
                  move(2, 3), move(2, 3), move(2, 3), move(2, 3), move(2, 4), move(2, 2), move(1, 5)};
    // Records 0..3 are ordinary players (team 0).
    disc.players.resize(4);

    scripts::MoveScripts& m = clips.move_scripts;
    // Default rows: layup column c plays row c, dunk column c row 10 + c, trick column c row 30 + c.
    for (std::uint16_t c = 0; c < 6; ++c) m.slots[0].push_back(c);
    // The kinds start at 0, 10 and 30 and equipped moves at 40, so a default dunk (10 to 20)
    // cannot be mistaken for an equipped one.
    for (std::uint16_t c = 0; c < 11; ++c) m.slots[1].push_back(static_cast<std::uint16_t>(10 + c));
    for (std::uint16_t c = 0; c < 11; ++c) m.slots[2].push_back(static_cast<std::uint16_t>(30 + c));
    // An equipped move m plays row 40 + m.
    for (std::uint16_t i = 0; i < scripts::kChosenCount; ++i)
      m.chosen.push_back(static_cast<std::uint16_t>(40 + i));
    // One flag word per dunk script row, all clear, so no dunk counts as advanced until a test
    // sets bit 11.
    m.dunk_flags.assign(scripts::kDunkSlotCount, 0);

    // Every script row names one animation "<kind>_<row>" the clip set has.
    for (std::size_t r = 0; r < scripts::kLayupCount; ++r)
      m.layups.push_back(named({"layup_" + std::to_string(r)}));
    // A dunk row holds a list of scripts, unlike a layup or trick row, hence the extra braces and
    // the slot[0] below.
    for (std::size_t r = 0; r < scripts::kDunkSlotCount; ++r)
      m.dunks.push_back({named({"dunk_" + std::to_string(r)})});
    for (std::size_t r = 0; r < scripts::kTrickCount; ++r)
      m.tricks.push_back(named({"trick_" + std::to_string(r)}));
    for (const auto& list : {m.layups, m.tricks}) {
      for (const auto& s : list) add_clip(s.animations[0]);
    }
    for (const auto& slot : m.dunks) add_clip(slot[0].animations[0]);

    // The first field is the record in disc.players. Three entries for four records leave index 3
    // as a player who exists on the disc but has no move entry.
    moves.players = {{0, {}}, {1, {}}, {2, {}}};
  }

  void add_clip(const std::string& name) {
    auto c = std::make_shared<kovo_assets::clip::Clip>();
    c->name = name;
    clips.clips.insert(std::move(c));
  }

  Slots slots(std::uint8_t kind, const Slots& list) const {
    return clip::native_move_slots(disc, kind, list);
  }
};

// The result's length depends on the kind alone: six slots for layups, eleven for dunks and for
// tricks.
TEST(NativeMoveSlots, AnEmptyListLeavesEverySlotEmpty) {
  const Rig r;
  EXPECT_EQ(r.slots(0, {}), Slots(6, E));
  EXPECT_EQ(r.slots(1, {}), Slots(11, E));
  EXPECT_EQ(r.slots(2, {}), Slots(11, E));
}

// Layups keep their positions. Dunks do so only when the list has eleven entries or contains a
// 255; otherwise they are placed like tricks: category 4 in slot 0, category 3 in slots 1 to 4,
// category 2 in slots 5 to 10, each in list order. Moves of the wrong kind, unknown ids and
// overflow are dropped.
TEST(NativeMoveSlots, PlacesByPositionOrByCategory) {
  const Rig r;
  struct Case {
    const char* name;
    std::uint8_t kind;
    Slots list;
    Slots expected;
  };
  const std::vector<Case> cases{
      // Eleven dunks are taken as they stand, the four-button one in slot 3 included.
      {"eleven dunks by position",
       1,
       {kDunk2, kDunk3a, kDunk3b, kDunk4, kLayupA, kDunk2, kDunk2, kDunk2, kDunk2, kDunk2, kDunk3a},
       {kDunk2, kDunk3a, kDunk3b, kDunk4, E, kDunk2, kDunk2, kDunk2, kDunk2, kDunk2, kDunk3a}},
      // Ten dunks without a 255 go by category; the odd category and a layup are dropped.
      {"ten dunks by category",
       1,
       {kDunk2, kDunk3a, kDunk3b, kDunk4, kDunkOddCategory, kLayupA, kDunk2, kDunk2, kDunk3a, kDunk3b},
       {kDunk4, kDunk3a, kDunk3b, kDunk3a, kDunk3b, kDunk2, kDunk2, kDunk2, E, E, E}},
      {"a 255 keeps the list positional",
       1,
       {kDunk2, E, kDunk4},
       {kDunk2, E, kDunk4, E, E, E, E, E, E, E, E}},
      {"five three-button tricks: the fifth is dropped",
       2,
       {6, 7, 8, 9, 10},
       {E, 6, 7, 8, 9, E, E, E, E, E, E}},
      {"tricks of each category",
       2,
       {kTrick2, kTrick3a, kTrick4, kTrick2},
       {kTrick4, kTrick3a, E, E, E, kTrick2, kTrick2, E, E, E, E}},
      {"a dunk never lands among the tricks",
       2,
       {kDunk4, kDunk3a, kTrick4},
       {kTrick4, E, E, E, E, E, E, E, E, E, E}},
      {"a trick never lands among eleven dunks",
       1,
       {kTrick4, kDunk4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {E, kDunk4, E, E, E, E, E, E, E, E, E}},
      {"an id past the move table", 1, {kMoveCount, 200, kDunk4}, {kDunk4, E, E, E, E, E, E, E, E, E, E}},
      {"short layups by position", 0, {kLayupB, kDunk4, kLayupA}, {kLayupB, E, kLayupA, E, E, E}},
      {"long layups by position, extras ignored", 0, {1, 1, 1, 0, 0, 0, 1, 1}, {1, 1, 1, 0, 0, 0}},
      {"an id past the move table among layups", 0, {kMoveCount, kLayupA}, {E, kLayupA, E, E, E, E}},
  };
  for (const Case& c : cases) EXPECT_EQ(r.slots(c.kind, c.list), c.expected) << c.name;
}

// An unknown kind panics, whereas a missing player or slot gives nullopt.
TEST(NativeMoveSlots, AFourthKindIsABug) {
  const Rig r;
  EXPECT_THROW((void)r.slots(3, {}), kovo_base::Panic);
  EXPECT_THROW((void)clip::move_script_id(r.clips, r.moves, r.disc, 0, 3, 0), kovo_base::Panic);
  EXPECT_THROW((void)clip::move_selection(r.clips, r.moves, r.disc, 0, 3, 0, 0), kovo_base::Panic);
}

TEST(MoveScriptId, AFilledSlotPlaysItsMoveAnEmptyOneTheKindsDefault) {
  Rig r;
  // Two dunks without a 255 go by category, so kDunk4 takes slot 0 and kDunk3a slot 1. Slot 2
  // stays empty and falls back to column 2 of the default dunk row, which is 12.
  r.moves.players[1].moves.dunks = {kDunk4, kDunk3a};
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 1, 1, 0), 40 + kDunk4);
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 1, 1, 1), 40 + kDunk3a);
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 1, 1, 2), 12);
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 1, 0, 5), 5);
  // Past the kind's slots, and a player without an entry.
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 1, 0, 6), std::nullopt);
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 1, 1, 11), std::nullopt);
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 3, 1, 0), std::nullopt);
}

TEST(MoveScriptId, TheRecordsTeamFieldChoosesTheSpecialTable) {
  Rig r;
  // Starting with kNoSpecial everywhere makes slot 2 the one special column; slot 3 then shows the
  // fallback to the default row 13.
  r.clips.move_scripts.special_slots[1].assign(11, scripts::kNoSpecial);
  r.clips.move_scripts.special_slots[1][2] = 7;  // chosen-move row 7 plays row 47
  r.disc.players[2].team = 36;
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 2, 1, 2), 47);
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 2, 1, 3), 13);
  // A record past the player table has no team field: the ordinary table.
  r.moves.players[2].record = 4;
  // The table has four records, 0 to 3, so record 4 is the first past its end. The player's index
  // is still 2; only the record it points to has changed.
  EXPECT_EQ(clip::move_script_id(r.clips, r.moves, r.disc, 2, 1, 2), 12);
}

TEST(ResolvedTrickSlots, FillsElevenSlotsWithScriptLevelAndEquippedMove) {
  Rig r;
  // All five are three-button tricks, so moves 6 to 9 fill slots 1 to 4 and move 10 is dropped.
  r.moves.players[0].moves.tricks = {6, 7, 8, 9, 10};
  const auto slots = clip::resolved_trick_slots(r.clips, r.moves, r.disc, 0);
  ASSERT_TRUE(slots);
  for (std::uint8_t s = 0; s < 11; ++s) {
    const auto& t = (*slots)[s];
    EXPECT_EQ(t.slot, s);
    EXPECT_EQ(t.level, kovo_sim::body::player::NativeTricks::kLevels[s]) << int(s);
    const bool equipped = s >= 1 && s <= 4;
    EXPECT_EQ(t.equipped_row, equipped ? std::optional<std::uint8_t>(5 + s) : std::nullopt) << int(s);
    // Slot 1 holds move 6, which is 5 + 1, and an equipped move plays row 40 + 6 = 46, hence 45 +
    // s. The other slots play their default row.
    EXPECT_EQ(t.script, equipped ? 45 + s : 30 + s) << int(s);
  }
  EXPECT_EQ(clip::resolved_trick_slots(r.clips, r.moves, r.disc, 3), std::nullopt);
}

// The result is all or nothing: one unusable slot out of eleven loses the whole set.
TEST(ResolvedTrickSlots, OneSlotWithoutAScriptGivesNothing) {
  struct Case {
    const char* name;
    void (*spoil)(scripts::MoveScripts&);
  };
  const Case cases[] = {
      {"a script id past the trick scripts", [](scripts::MoveScripts& m) { m.slots[2][7] = 75; }},
      {"an equipped move's row past them", [](scripts::MoveScripts& m) { m.chosen[kTrick2] = 200; }},
      {"a column past the slot table", [](scripts::MoveScripts& m) { m.slots[2].resize(10); }},
  };
  for (const Case& c : cases) {
    Rig r;
    // The one category 2 trick lands in slot 5, so the second case breaks an equipped slot while
    // the others break default ones, 7 and 10.
    r.moves.players[0].moves.tricks = {kTrick2};
    // Checked before spoiling, so the nullopt below can come only from the change the case makes.
    ASSERT_TRUE(clip::resolved_trick_slots(r.clips, r.moves, r.disc, 0)) << c.name;
    c.spoil(r.clips.move_scripts);
    EXPECT_EQ(clip::resolved_trick_slots(r.clips, r.moves, r.disc, 0), std::nullopt) << c.name;
  }
}

TEST(AdvancedDunkSlots, BitCIsBit11OfSlotCsFlagWord) {
  Rig r;
  auto& flags = r.clips.move_scripts.dunk_flags;
  flags[10] = 0x800;            // slot 0's default row
  flags[13] = 0xFFFFF7FF;       // slot 3: every bit but 11
  flags[20] = 0x0801;           // slot 10
  flags[40 + kDunk3a] = 0x800;  // slot 1 once equipped
  // Slots 0 and 10 have bit 11 set, giving mask bits 0 and 10. Slot 3 shows that no other flag bit
  // counts.
  EXPECT_EQ(clip::advanced_dunk_slots(r.clips, r.moves, r.disc, 0), 0b100'0000'0001);
  // A lone category 3 dunk goes to slot 1, which now plays row 43 instead of 11. That row's flag
  // adds mask bit 1.
  r.moves.players[0].moves.dunks = {kDunk3a};
  EXPECT_EQ(clip::advanced_dunk_slots(r.clips, r.moves, r.disc, 0), 0b100'0000'0011);

  // Slot 4 is still on its default row, so this one bad row makes the whole mask unavailable
  // instead of just clearing its bit.
  r.clips.move_scripts.slots[1][4] = 60;  // past the flag words
  EXPECT_EQ(clip::advanced_dunk_slots(r.clips, r.moves, r.disc, 0), std::nullopt);
  EXPECT_EQ(clip::advanced_dunk_slots(r.clips, r.moves, r.disc, 5), std::nullopt);
}

TEST(MoveSelection, TheCodeChoosesTheSlot) {
  const Rig r;
  // Player 0 has no moves equipped, so the clip's name gives the slot directly: dunk_15 is row 10
  // + 5, slot 5.
  const auto shown = [&](std::uint8_t kind, std::uint16_t native, std::uint32_t variety) {
    const auto s = clip::move_selection(r.clips, r.moves, r.disc, 0, kind, native, variety);
    return s ? std::string(s->name) : std::string("none");
  };
  // Dunks: the four buttons give slot 0, two of them slot 5..10; fewer than two variety mod 6 + 5.
  EXPECT_EQ(shown(1, 0xF0, 3), "dunk_10");
  EXPECT_EQ(shown(1, 0x30, 3), "dunk_15");
  EXPECT_EQ(shown(1, 0xC0, 3), "dunk_20");
  EXPECT_EQ(shown(1, 0x10, 7), "dunk_16");  // 7 mod 6 + 5
  EXPECT_EQ(shown(1, 0x000F, 11), "dunk_20");
  EXPECT_EQ(shown(1, 0xFF00, 0), "dunk_15");  // the high byte is no button
  // Three buttons choose slot 1, whose default trick row is 30 + 1.
  EXPECT_EQ(shown(2, 0x70, 0), "trick_31");
  // Layups by the high nibble of the low byte.
  const std::size_t layup_slot[16]{0, 0, 0, 0, 0, 1, 3, 0, 0, 2, 4, 0, 5, 0, 0, 0};
  // The 0x0500 and the low 0x9 are noise that must not matter. For n = 5 the code is 0x0559 and
  // the slot is 1; a nibble without an entry of its own gives slot 0.
  for (std::uint16_t n = 0; n < 16; ++n) {
    EXPECT_EQ(shown(0, static_cast<std::uint16_t>(0x0500 | (n << 4) | 0x9), 0),
              "layup_" + std::to_string(layup_slot[n]))
        << n;
  }
}

// The passes run in order, and a later one counts only if the earlier ones found no clip in the
// set. In the first case variety 0 skips the empty blend, finds "gone" missing in the second and
// takes "b0" from the third, although trick_30 is also available.
TEST(MoveSelection, BlendTargetsThenAnyTargetThenTheScriptsNames) {
  struct Case {
    const char* name;
    std::vector<std::vector<scripts::ClipTarget>> blends;
    std::vector<std::string> animations;
    std::uint32_t variety;
    std::optional<clip::Selection> expected;
  };
  // The variety is taken modulo each list's length: 3 over two targets picks index 1, "a1", and 5
  // over three names picks index 2, "n2".
  const std::vector<Case> cases{
      {"the variety's target of the first blend that has it",
       {{}, {target("gone"), target("a1")}, {target("b0", true), target("gone")}},
       {"trick_30"},
       0,
       clip::Selection{"b0", true}},
      {"the variety wraps over each blend's targets",
       {{target("gone"), target("a1", true)}, {target("b0")}},
       {},
       3,
       clip::Selection{"a1", true}},
      {"second pass: the first target the disc has",
       {{target("gone"), target("gone")}, {target("b0", true), target("gone")}},
       {"trick_30"},
       1,
       clip::Selection{"b0", true}},
      {"third pass: the variety's name",
       {{target("gone")}},
       {"gone", "n1", "n2"},
       5,
       clip::Selection{"n2", false}},
      {"third pass: else the first name the disc has",
       {},
       {"gone", "n1", "n2"},
       3,
       clip::Selection{"n1", false}},
      {"no name on the disc", {{target("gone")}}, {"gone"}, 0, std::nullopt},
      {"no names at all", {}, {}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    Rig r;
    // The name "gone" is deliberately left out of the set; it stands for a clip the disc lacks.
    for (const char* n : {"a1", "b0", "n1", "n2"}) r.add_clip(n);
    scripts::MoveScript& s = r.clips.move_scripts.tricks[30];
    // This replaces the whole script, so it has to come before the blends are added.
    s = named(c.animations);
    for (const auto& targets : c.blends) {
      scripts::Blend b;
      b.clips = targets;
      s.blends.push_back(b);
    }
    // Code 0xF0 has all four buttons, so it reaches trick slot 0 and the row 30 rewritten above.
    EXPECT_EQ(clip::move_selection(r.clips, r.moves, r.disc, 0, 2, 0xF0, c.variety), c.expected) << c.name;
  }
}

TEST(MoveSelection, NoScriptGivesNothing) {
  Rig r;
  EXPECT_EQ(clip::move_selection(r.clips, r.moves, r.disc, 4, 1, 0xF0, 0), std::nullopt);  // no entry
  r.clips.move_scripts.slots[0][0] = 27;  // past the layup scripts
  EXPECT_EQ(clip::move_selection(r.clips, r.moves, r.disc, 0, 0, 0, 0), std::nullopt);
  r.clips.move_scripts.slots[1].resize(5);  // slot 5 has no row
  // Buttons 0x30 ask for slot 5, but the resized table has only columns 0 to 4.
  EXPECT_EQ(clip::move_selection(r.clips, r.moves, r.disc, 0, 1, 0x30, 0), std::nullopt);
}

}  // namespace
}  // namespace clip_test
