#include "kovo_sim/body/timing.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/body/angle.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::timing {

namespace {

using timing_tables::MoveRow;
using timing_tables::ShotRow;

// Ids 0..98 the ordinary moves, 99..100 the super dunks, 101..111 lay-ups and tip-ins, 112..129
// put-backs, 130..137 the staged finishes: name, script, flags, owner, form, style, release, end.
constexpr std::array<MoveRow, kMoveRowCount> kMoveRows{{
    {"dunk_32", 0x44960A, 0x3FF, 175, 0, 29, 54, 68},
    {"", 0x44A05F, 0x438, 173, 0, 43, 54, 63},
    {"", 0x449D18, 0x6FF, 159, 0, 44, 59, 70},
    {"", 0x449DEE, 0x3FF, 181, 0, 45, 57, 70},
    {"", 0x449EC8, 0x6FF, 167, 0, 46, 56, 68},
    {"", 0x449EC8, 0x6FF, 168, 0, 46, 56, 68},
    {"", 0x449F89, 0x1FF, 178, 0, 47, 57, 73},
    {"", 0x44718E, 0xC040C, 158, 2, 23, 46, 55},
    {"", 0x44718E, 0xA0460, 158, 2, 23, 46, 55},
    {"", 0x4474BA, 0x80438, 162, 2, 24, 34, 41},
    {"", 0x447266, 0xC060C, 170, 2, 25, 46, 55},
    {"", 0x447266, 0xA0660, 170, 2, 25, 46, 55},
    {"", 0x44733E, 0x804FF, 174, 2, 26, 47, 54},
    {"", 0x44740A, 0x80438, 180, 2, 27, 46, 53},
    {"dunk_34", 0x4496E6, 0x8FF, -1, 0, 25, 59, 68},
    {"dunk_35", 0x4497E6, 0x8FF, -1, 0, 26, 63, 82},
    {"dunk_36", 0x4498A7, 0x6FF, -1, 0, 27, 57, 74},
    {"dunk_37", 0x449964, 0x8FF, -1, 0, 28, 56, 102},
    {"dunk_26", 0x4493F6, 0x6FF, -1, 0, 8, 59, 68},
    {"dunk_25", 0x449320, 0x16C, -1, 0, 2, 59, 74},
    {"dunk_24", 0x44924A, 0x8FF, -1, 0, 17, 57, 70},
    {"dunk_17", 0x448CFC, 0x8FF, -1, 0, 7, 60, 83},
    {"dunk_13", 0x448B09, 0x8FF, -1, 0, 10, 57, 77},
    {"dunk_11", 0x448900, 0x1FF, -1, 0, 13, 47, 74},
    {"dunk_10", 0x44880A, 0x8FF, -1, 0, 12, 57, 119},
    {"dunk_9", 0x44871F, 0x2FF, -1, 0, 14, 52, 66},
    {"dunk_7", 0x448562, 0x3FF, -1, 0, 18, 45, 58},
    {"dunk_8", 0x44861F, 0x2FF, -1, 0, 16, 56, 78},
    {"dunk_6", 0x448486, 0x638, -1, 0, 19, 60, 72},
    {"dunk_5", 0x448377, 0x16C, -1, 0, 22, 42, 58},
    {"dunk_4", 0x4482A1, 0x16C, -1, 0, 20, 55, 70},
    {"dunk_3", 0x4481AC, 0x138, -1, 0, 21, 55, 84},
    {"dunk_2", 0x4480E6, 0x8FF, -1, 0, 23, 51, 77},
    {"dunk_1", 0x448025, 0x8FF, -1, 0, 24, 59, 78},
    {"dunk_28", 0x4494D0, 0x8FF, -1, 0, 1, 62, 75},
    {"dunk_23", 0x449189, 0x8FF, -1, 0, 3, 49, 77},
    {"dunk_18", 0x448E2C, 0x8FF, -1, 0, 6, 66, 93},
    {"dunk_12", 0x448A05, 0x8FF, -1, 0, 11, 54, 116},
    {"bbpass_1", 0x447B53, 0x8FF, -1, 0, 30, 0, 10},
    {"dunk_30", 0x44956F, 0x8FF, -1, 0, 0, 61, 74},
    {"dunk_14", 0x448BE3, 0x8FF, -1, 0, 9, 53, 69},
    {"dunk_19", 0x448EED, 0x8FF, -1, 0, 15, 57, 68},
    {"dunk_20", 0x448FAA, 0x8FF, -1, 0, 5, 53, 78},
    {"dunk_21", 0x4490C8, 0x8FF, -1, 0, 4, 61, 76},
    {"dunk_1h_2f_tomahawk", 0x449A39, 0x8FF, -1, 0, 31, 57, 68},
    {"dunk_2h_2f_rev_hang_tapglass", 0x449AFA, 0x144, -1, 0, 32, 51, 77},
    {"dunk_1h_1f_spread_eagle", 0x449C5B, 0x638, -1, 0, 33, 57, 70},
    {"dunk_1h_2f_180_tapglass", 0x44A870, 0x144, -1, 0, 34, 59, 70},
    {"dunk_2h_2f_windmill_hang", 0x44A95D, 0x6FF, -1, 0, 35, 57, 119},
    {"dunk_2h_2f_360_hang", 0x44AA5C, 0x844, -1, 0, 36, 59, 121},
    {"dunk_1h_2f_spike", 0x44AB5F, 0x8FF, -1, 0, 37, 57, 73},
    {"dunk_2h_2f_180_hang", 0x44AC3E, 0x844, -1, 0, 38, 57, 74},
    {"dunk_1h_2f_spike_hang", 0x44AD51, 0x6FF, -1, 0, 39, 57, 69},
    {"dunk_2h_2f_hang", 0x44AE55, 0x8FF, -1, 0, 40, 57, 76},
    {"dunk_2h_2f_hang_swing", 0x44AF68, 0x8FF, -1, 0, 41, 57, 119},
    {"dunk_2h_2f_rev_hang", 0x44B070, 0x1FF, -1, 0, 42, 57, 119},
    {"bbpass_1", 0x447B53, 0x8FF, -1, 0, 48, 0, 10},
    {"bbpass_1", 0x447B53, 0x8FF, -1, 0, 49, 0, 10},
    {"bbpass_1", 0x447B53, 0x8FF, -1, 0, 50, 0, 10},
    {"bbpass_1", 0x447B53, 0x8FF, -1, 0, 51, 0, 10},
    {"dunk_1h_2f_360_spread_eagle", 0x44A11C, 0x638, -1, 0, 52, 65, 83},
    {"dunk_1h_2f_360_thrulegs", 0x44A1F2, 0x144, -1, 0, 53, 65, 76},
    {"dunk_1h_1f_tomahawk", 0x44A2F2, 0x6FF, -1, 0, 54, 57, 71},
    {"dunk_2h_1f_hang", 0x44A3C8, 0x6FF, -1, 0, 55, 57, 119},
    {"dunk_1h_2f_thrulegs_elbowhang", 0x44A4C7, 0x138, -1, 0, 56, 57, 83},
    {"dunk_2h_2f_thrulegs_revhang", 0x44A5CD, 0x3FF, -1, 0, 57, 54, 75},
    {"dunk_1h_2f_thrulegs_windmill", 0x44A6DD, 0x3FF, -1, 0, 58, 60, 74},
    {"dunk_2h_2f_touchheel_spread_eagle", 0x44A7B3, 0x8FF, -1, 0, 59, 61, 75},
    {"layup_1", 0x4461D1, 0x4C063C, -1, 2, 0, 54, 65},
    {"layup_1", 0x4461D1, 0x4A0678, -1, 2, 0, 54, 65},
    {"layup_2", 0x446285, 0x4806FF, -1, 2, 3, 57, 67},
    {"layup_3", 0x446339, 0x48046C, -1, 2, 5, 49, 62},
    {"layup_4", 0x446488, 0x4C0640, -1, 2, 7, 50, 61},
    {"layup_4", 0x446488, 0x4A0604, -1, 2, 7, 50, 61},
    {"layup_5", 0x446565, 0x4C060C, -1, 2, 11, 45, 56},
    {"layup_5", 0x446565, 0x4A0660, -1, 2, 11, 45, 56},
    {"layup_6", 0x44663E, 0x4A060C, -1, 2, 12, 49, 56},
    {"layup_6", 0x44663E, 0x4C0660, -1, 2, 12, 49, 56},
    {"layup_7", 0x44671B, 0x4802FF, -1, 2, 8, 39, 46},
    {"layup_8", 0x4467F4, 0x4806FF, -1, 2, 14, 43, 52},
    {"layup_9", 0x4468A5, 0x808FF, -1, 2, 17, 41, 44},
    {"layup_10", 0x446956, 0x808FF, -1, 2, 1, 42, 60},
    {"layup_11", 0x446A0A, 0x808FF, -1, 2, 16, 39, 60},
    {"layup_12", 0x446ADA, 0x4C043C, -1, 2, 2, 69, 84},
    {"layup_12", 0x446ADA, 0x4A0478, -1, 2, 2, 69, 84},
    {"layup_13", 0x446BBA, 0x806FF, -1, 2, 6, 44, 53},
    {"layup_14", 0x446C97, 0x46C, -1, 2, 18, 56, 63},
    {"layup_15", 0x446D47, 0x480438, -1, 2, 15, 75, 82},
    {"layup_boardslap", 0x446DEA, 0x4C0304, -1, 2, 4, 31, 44},
    {"layup_boardslap", 0x446DEA, 0x4A0340, -1, 2, 4, 31, 44},
    {"layup_fingerroll", 0x446E96, 0x4806FF, -1, 2, 13, 44, 55},
    {"layup_upandunder_1", 0x446F46, 0x48036C, -1, 2, 9, 41, 51},
    {"layup_upandunder_2", 0x447012, 0x48036C, -1, 2, 10, 42, 51},
    {"layup_runner", 0x4470DE, 0x804FF, -1, 2, 19, 37, 48},
    {"allydunk_2", 0x447900, 0x1008C0, -1, 0, 7, 89, 112},
    {"allydunk_2", 0x447900, 0x100806, -1, 0, 7, 89, 112},
    {"allydunk_1", 0x447969, 0x10087C, -1, 0, 24, 91, 117},
    {"allydunk_1h_2f_spike", 0x447A85, 0x10087C, -1, 0, 37, 92, 108},
    {"allydunk_2h_2f_hang_swing", 0x447AEC, 0x100883, -1, 0, 41, 92, 154},
    {"SUPERDUNK_360_TOMMAHAWK", 0x4479B7, 0x100000, -1, 0, 24, 94, 109},
    {"SUPERDUNK_DINNERSERVED_360_WINDMILL", 0x447A1E, 0x100000, -1, 0, 24, 92, 107},
    {"layup_3_bboard", 0x446416, 0x0, -1, 2, 5, 49, 62},
    {"midair_tipin_under", 0x447586, 0x0, -1, 2, 0, 22, 33},
    {"dunk_to_layup_1", 0x447747, 0x0, -1, 2, 0, 23, 36},
    {"dunk_to_layup_2", 0x447786, 0x0, -1, 2, 0, 14, 25},
    {"dunk_to_layup_3", 0x4477C5, 0x0, -1, 2, 0, 15, 22},
    {"dunk_to_layup_4", 0x447804, 0x0, -1, 2, 0, 14, 24},
    {"dunk_to_layup_7", 0x4478C1, 0x0, -1, 2, 0, 18, 25},
    {"midair_tipin_2handcatch", 0x44761F, 0x0, -1, 2, 0, 18, 31},
    {"midair_tipin_shot", 0x4476B3, 0x0, -1, 2, 0, 22, 33},
    {"dunk_to_layup_5", 0x447843, 0x0, -1, 2, 0, 17, 27},
    {"dunk_to_layup_6", 0x447882, 0x0, -1, 2, 0, 18, 25},
    {"putback_1h_2f_tomahawk_r", 0x4455A5, 0x0, -1, 0, 0, 57, 76},
    {"putback_1h_2f_tomahawk_l", 0x4455D2, 0x0, -1, 0, 0, 57, 76},
    {"putback_2h_2f_hang_l", 0x4456AC, 0x0, -1, 0, 0, 56, 77},
    {"putback_2h_2f_hang_r", 0x4456D9, 0x0, -1, 0, 0, 56, 77},
    {"putback_2h_2f_windmill_hang", 0x4457ED, 0x0, -1, 0, 0, 52, 72},
    {"putback_1h_2f_scoop", 0x4458F6, 0x0, -1, 0, 0, 51, 64},
    {"putback_1h_2f_taprim", 0x4459D5, 0x0, -1, 0, 0, 54, 72},
    {"putback_1h_2f_2handcatch_r", 0x445AE1, 0x0, -1, 0, 0, 51, 63},
    {"putback_1h_2f_2handcatch_l", 0x445AB4, 0x0, -1, 0, 0, 51, 63},
    {"putback_1h_2f_2handcatch_hang_r", 0x445BE0, 0x0, -1, 0, 0, 57, 68},
    {"putback_1h_2f_2handcatch_hang_l", 0x445BA2, 0x0, -1, 0, 0, 57, 68},
    {"putback_1h_2f_hang", 0x445CF4, 0x0, -1, 0, 0, 52, 67},
    {"putback_2h_2f_hang_2_l", 0x445E1E, 0x0, -1, 0, 0, 57, 79},
    {"putback_2h_2f_hang_2_r", 0x445E4B, 0x0, -1, 0, 0, 57, 79},
    {"putback_2h_2f_hang_swing_l", 0x445F5F, 0x0, -1, 0, 0, 57, 119},
    {"putback_2h_2f_hang_swing_r", 0x445F8C, 0x0, -1, 0, 0, 57, 119},
    {"putback_2h_2f_hang_3_l", 0x446090, 0x0, -1, 0, 0, 56, 77},
    {"putback_2h_2f_hang_3_r", 0x4460BD, 0x0, -1, 0, 0, 56, 77},
    {"bvdunk_1_01_3_mo", 0x44B4C2, 0x0, -1, 0, 0, 98, 156},
    {"bvdunk_1_02_10_ho", 0x44B57E, 0x0, -1, 0, 0, 84, 86},
    {"bvdunk_2_04_5_mo", 0x44B62A, 0x0, -1, 0, 0, 64, 82},
    {"bvdunk_2_02_8_ho", 0x44B6DC, 0x0, -1, 0, 0, 90, 126},
    {"bvdunk_3_01_5_ho", 0x44B798, 0x0, -1, 0, 0, 98, 100},
    {"bvdunk_3_03_6_ho", 0x44B82B, 0x0, -1, 0, 0, 88, 90},
    {"bvdunk_4_01_1", 0x44B8D7, 0x0, -1, 0, 0, 53, 55},
    {"bvdunk_4_02_11_mo", 0x44B988, 0x0, -1, 0, 0, 98, 128},
}};

// Name, script, fade, release, check, end, gate, latest.
constexpr std::array<ShotRow, kShotRowCount> kShotRows{{
    {"jumpshot_1", 0x44E51E, 1, 30, 15, 40, 26, 47},
    {"jumpshot_2", 0x44E605, 0, 41, 0, 49, 35, 41},
    {"jumpshot_360", 0x44E6A7, 0, 41, 0, 50, 35, 43},
    {"jumpshot_4", 0x44E763, 1, 34, 14, 46, 30, 44},
    {"jumpshot_5", 0x44ED73, 1, 42, 28, 49, 38, 54},
    {"jumpshot_6", 0x44EE5A, 1, 37, 12, 50, 33, 45},
    {"jumpshot_7", 0x44EF45, 1, 38, 15, 54, 33, 41},
    {"jumpshot_8", 0x44F02C, 1, 31, 15, 42, 26, 40},
    {"jumpshot_hook_1", 0x44F138, 0, 32, 0, 46, 0, 0},
    {"jumpshot_hook_2", 0x44F1DE, 0, 27, 0, 40, 0, 0},
    {"jumpshot_hook_3", 0x44F284, 0, 29, 0, 42, 0, 0},
    {"", 0x44F346, 0, 30, 0, 37, 0, 0},
    {"", 0x44F3E8, 0, 32, 0, 41, 0, 0},
    {"", 0x44F564, 0, 32, 0, 41, 0, 0},
    {"", 0x44F4A6, 0, 32, 0, 41, 0, 0},
    {"jumpshot_1_fadeaway", 0x44F945, 0, 19, 0, 35, 15, 30},
    {"jumpshot_2_fadeaway", 0x44F9EC, 0, 44, 24, 59, 41, 69},
    {"jumpshot_runner_1", 0x44FC7F, 0, 24, 0, 31, 20, 40},
    {"jumpshot_2hand_legkick_1", 0x44E846, 1, 34, 14, 45, 30, 44},
    {"jumpshot_2hand_legkick_2", 0x44E92D, 1, 34, 13, 49, 32, 46},
    {"jumpshot_stepback_2hand_legkick", 0x44EA18, 1, 33, 12, 50, 31, 45},
    {"jumpshot_female_2hand_set", 0x44EBA5, 1, 15, 12, 26, 0, 0},
    {"jumpshot_female_2hand_stepforward_set", 0x44EB03, 0, 28, 0, 43, 0, 0},
    {"", 0x44EC83, 1, 28, 11, 41, 24, 47},
    {"jumpshot_hook_1", 0x44F138, 0, 32, 0, 46, 0, 0},
    {"jumpshot_hook_2", 0x44F1DE, 0, 27, 0, 40, 0, 0},
    {"jumpshot_hook_3", 0x44F284, 0, 29, 0, 42, 0, 0},
    {"jumpshot_sidefade_right_r", 0x44FACB, 0, 39, 0, 58, 33, 45},
    {"jumpshot_sidefade_left_l", 0x44FB78, 0, 39, 0, 58, 33, 45},
    {"jumpshot_sidefade_right_l", 0x44FBA5, 0, 32, 0, 49, 28, 50},
    {"jumpshot_sidefade_left_r", 0x44FC52, 0, 32, 0, 49, 28, 50},
    {"heaveshot_1", 0x44F622, 0, 19, 8, 70, 0, 0},
    {"baseballshot_bv", 0x44F785, 0, 48, 0, 98, 0, 0},
    {"heaveshot_bv", 0x44F6C3, 0, 24, 0, 40, 0, 0},
    {"jumpshot_bv_longrange", 0x44F7F8, 0, 33, 0, 46, 29, 49},
    {"jumpshot_bv_shortrange", 0x44F89E, 0, 33, 0, 44, 29, 49},
}};

// The native scripts of pass rows 0..92.
constexpr std::array<std::uint32_t, kPassRowCount> kPassScripts{
    0x454DFA, 0x454EA6, 0x454EA6, 0x454F01, 0x454F01, 0x454E50, 0x454CD6, 0x454D3D, 0x454DA4, 0x454DA4,
    0x4548B8, 0x4548B8, 0x45490E, 0x45496C, 0x4549C6, 0x454A25, 0x454A75, 0x454A75, 0x454AE5, 0x454AE5,
    0x454B43, 0x454B43, 0x454BAA, 0x454BAA, 0x454F5C, 0x454F5C, 0x454C08, 0x454C6F, 0x454FAD, 0x45500C,
    0x45506A, 0x4550CA, 0x455128, 0x45517E, 0x4551DC, 0x45523B, 0x455299, 0x4552F8, 0x455356, 0x454FAD,
    0x45500C, 0x45506A, 0x4550CA, 0x455128, 0x45517E, 0x4551DC, 0x45523B, 0x455299, 0x4552F8, 0x455356,
    0x4553B4, 0x4553B4, 0x455413, 0x455413, 0x455471, 0x4554CD, 0x455523, 0x455583, 0x4555E1, 0x45564D,
    0x4556CA, 0x455740, 0x4557D5, 0x45586A, 0x4558FF, 0x455994, 0x455A29, 0x455A9F, 0x455B21, 0x455740,
    0x4557D5, 0x45586A, 0x4558FF, 0x455994, 0x455A29, 0x455A9F, 0x455B21, 0x455BB6, 0x455C46, 0x455CB7,
    0x455D59, 0x455DA5, 0x455DF1, 0x455E3D, 0x455E3D, 0x456031, 0x4560AE, 0x455E3D, 0x45612B, 0x4561A8,
    0x455EBA, 0x456214, 0x45627B,
};

}  // namespace

const timing_tables::MoveRow* move_row(std::uint8_t id) {
  if (!has_move_row(id)) return nullptr;
  return &kMoveRows[id];
}

const timing_tables::MoveRow& ordinary_row(std::size_t id) {
  if (id > 98) throw kovo_base::Panic(fmt::format("move row {} is no ordinary move (0..98)", id));
  return kMoveRows[id];
}

std::uint32_t dunk_unlock(std::uint8_t style) noexcept {
  switch (style) {
    case 3:
    case 5:
    case 10:
    case 13:
    case 22:
    case 32:
    case 34:
    case 38:
      return 1;
    case 4:
    case 6:
    case 9:
    case 11:
    case 12:
    case 16:
    case 41:
    case 42:
      return 2;
    case 48:
      return 16;  // the four-button chord: a level-4 slot
    case 21:
    case 0:
    case 35:
    case 58:
      return 8;  // three-button chords: level 3
    case 20:
    case 23:
    case 2:
    case 15:
    case 37:
    case 39:
      return 4;  // two-button chords: level 2
    default:
      return 0;
  }
}

std::optional<std::uint8_t> finish_row(std::uint32_t script) noexcept {
  // The eight staged finishes, rows 130 to 137 in script order.
  constexpr std::array<std::uint32_t, 8> kFinishScripts{0x44B4C2, 0x44B57E, 0x44B62A, 0x44B6DC,
                                                        0x44B798, 0x44B82B, 0x44B8D7, 0x44B988};
  for (std::size_t i = 0; i < kFinishScripts.size(); ++i) {
    if (kFinishScripts[i] == script) return static_cast<std::uint8_t>(130 + i);
  }
  return std::nullopt;
}

const timing_tables::ShotRow& shot_row(std::size_t script) {
  if (script >= kShotRows.size()) {
    throw kovo_base::Panic(fmt::format("jump-shot script {} out of range (36 rows)", script));
  }
  return kShotRows[script];
}

std::uint8_t airtime(float vy, float h) noexcept {
  const float s = vy * vy + 0.0225f * h;
  const float e = s >= 0.0001f ? std::sqrt(s) : 0.0f;
  const float t1 = (vy - e) / 0.01125f;
  const float t2 = (vy + e) / 0.01125f;
  std::int32_t n = 1;
  if (t1 > 1.0f) n = kovo_base::sat_cast<std::int32_t>(std::ceil(t1));
  if (t2 > 1.0f && t2 > t1) n = kovo_base::sat_cast<std::int32_t>(std::ceil(t2));
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(n, 0, 255));
}

std::uint32_t sector_word(std::uint32_t facing, std::array<float, 2> p, std::array<float, 2> q) noexcept {
  const auto theta = static_cast<std::uint32_t>(angle::unmasked_steps_of_direction(p[0] - q[0], p[1] - q[1]));
  return (facing - theta) ^ 512u;
}

std::uint8_t sector(std::uint32_t facing, std::array<float, 2> p, std::array<float, 2> q) noexcept {
  return static_cast<std::uint8_t>(((sector_word(facing, p, q) + 64u) >> 7) & 7u);
}

std::pair<std::int32_t, std::int32_t> facing_angle(std::array<float, 2> p, std::array<float, 2> q,
                                                   float facing) noexcept {
  const std::int32_t f = angle::unmasked_steps_of_facing_wrapped(facing);
  const std::int32_t theta = angle::unmasked_steps_of_direction(p[0] - q[0], p[1] - q[1]);
  const auto d =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(f) - static_cast<std::uint32_t>(theta)) & 0x3FFu);
  return {d, d <= 512 ? d : 1024 - d};
}

std::uint32_t pass_script(std::uint8_t row) {
  if (row >= kPassRowCount) throw kovo_base::Panic(fmt::format("pass row {} out of range (93 rows)", row));
  return kPassScripts[row];
}

}  // namespace kovo_sim::body::timing

namespace kovo_sim::body::timing_tables {

std::optional<std::uint8_t> MoveRow::finish() const noexcept { return timing::finish_row(script); }

}  // namespace kovo_sim::body::timing_tables
