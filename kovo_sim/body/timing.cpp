/*
 * Holds the constant move, shot, pass and catch tables, narrows a button press to the rows that
 * fit it, and measures the angles, air time and stick tilt such choices rest on. For a dunk or
 * lay-up press, press_gate sets the limits, press_candidates filters the move rows by them, and
 * press_pick draws a survivor or falls back to a jump shot. Passes run through pass_verdicts and
 * then pass_candidates, while catches need the single step of catch_candidates. The tables do not
 * change, so the one state that moves is the caller's random generator, whose draws must keep
 * their order and number.
 */
#include "kovo_sim/body/timing.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/core/input.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::timing {

namespace {

using timing_tables::CatchRow;
using timing_tables::MoveRow;
using timing_tables::PassRow;
using timing_tables::ShotRow;

// Upper bound, inclusive, of the scans in first_dunk_row and press_candidates and of the check in
// ordinary_row. The candidate lists are sized RowList<99> to hold ids 0..98, so raising this means
// widening those lists too.
constexpr std::uint8_t kLastOrdinaryRow = 98;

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

// Script, flags, minimum and maximum distance, legend, rating, release of pass rows 0..92.
constexpr std::array<PassRow, kPassRowCount> kPassRows{{
    {0x454DFA, 0x000201, -1.0f, 50.0f, 172, -1, 16}, {0x454EA6, 0x0031E0, 2.0f, 35.0f, 166, -1, 22},
    {0x454EA6, 0x00290E, 2.0f, 35.0f, 166, -1, 22},  {0x454F01, 0x003106, 2.0f, 35.0f, 169, -1, 22},
    {0x454F01, 0x0029C0, 2.0f, 35.0f, 169, -1, 22},  {0x454E50, 0x004210, 8.0f, 30.0f, 160, -1, 24},
    {0x454CD6, 0x000238, 19.5f, -1.0f, -1, 80, 26},  {0x454D3D, 0x000238, 8.0f, 20.5f, -1, 80, 32},
    {0x454DA4, 0x0012C1, 7.0f, 35.0f, -1, 80, 26},   {0x454DA4, 0x000A07, 7.0f, 35.0f, -1, 80, 26},
    {0x4548B8, 0x0102FF, -1.0f, -1.0f, -1, -1, 18},  {0x4548B8, 0x000238, 5.0f, 20.0f, -1, -1, 18},
    {0x45490E, 0x000138, 5.0f, 20.0f, -1, -1, 18},   {0x45496C, 0x000238, 15.0f, -1.0f, -1, -1, 20},
    {0x4549C6, 0x000138, 5.0f, -1.0f, -1, -1, 15},   {0x454A25, 0x002138, 20.0f, -1.0f, -1, -1, 20},
    {0x454A75, 0x000A20, -1.0f, -1.0f, -1, -1, 16},  {0x454A75, 0x001208, -1.0f, -1.0f, -1, -1, 16},
    {0x454AE5, 0x000940, -1.0f, -1.0f, -1, -1, 16},  {0x454AE5, 0x001104, -1.0f, -1.0f, -1, -1, 16},
    {0x454B43, 0x000A20, -1.0f, -1.0f, -1, -1, 21},  {0x454B43, 0x001208, -1.0f, -1.0f, -1, -1, 21},
    {0x454BAA, 0x000920, -1.0f, -1.0f, -1, -1, 21},  {0x454BAA, 0x001108, -1.0f, -1.0f, -1, -1, 21},
    {0x454F5C, 0x0829E0, 9.0f, 45.0f, -1, -1, 46},   {0x454F5C, 0x08310E, 9.0f, 45.0f, -1, -1, 46},
    {0x454C08, 0x000238, 30.0f, -1.0f, -1, -1, 10},  {0x454C6F, 0x000238, 30.0f, -1.0f, -1, -1, 14},
    {0x454FAD, 0x000A40, -1.0f, 20.0f, -1, -1, 17},  {0x45500C, 0x000940, -1.0f, 20.0f, -1, -1, 17},
    {0x45506A, 0x000A40, -1.0f, 25.0f, -1, -1, 18},  {0x4550CA, 0x000940, -1.0f, 25.0f, -1, -1, 23},
    {0x455128, 0x000A40, 7.0f, 25.0f, -1, -1, 21},   {0x45517E, 0x000940, 7.0f, 25.0f, -1, -1, 21},
    {0x4551DC, 0x001280, -1.0f, 55.0f, -1, -1, 31},  {0x45523B, 0x001180, -1.0f, 55.0f, -1, -1, 31},
    {0x455299, 0x007106, -1.0f, 30.0f, -1, -1, 24},  {0x4552F8, 0x0011C0, -1.0f, 35.0f, -1, -1, 31},
    {0x455356, 0x001106, -1.0f, 35.0f, -1, -1, 18},  {0x454FAD, 0x001206, -1.0f, 20.0f, -1, -1, 17},
    {0x45500C, 0x001106, -1.0f, 20.0f, -1, -1, 17},  {0x45506A, 0x001204, -1.0f, 25.0f, -1, -1, 18},
    {0x4550CA, 0x001104, -1.0f, 25.0f, -1, -1, 23},  {0x455128, 0x001204, 7.0f, 25.0f, -1, -1, 21},
    {0x45517E, 0x001104, 7.0f, 25.0f, -1, -1, 21},   {0x4551DC, 0x000A02, -1.0f, 55.0f, -1, -1, 31},
    {0x45523B, 0x000902, -1.0f, 55.0f, -1, -1, 31},  {0x455299, 0x0069C0, -1.0f, 30.0f, -1, -1, 24},
    {0x4552F8, 0x000906, -1.0f, 35.0f, -1, -1, 31},  {0x455356, 0x0009C0, -1.0f, 35.0f, -1, -1, 18},
    {0x4553B4, 0x000A81, -1.0f, 50.0f, -1, -1, 20},  {0x4553B4, 0x001203, -1.0f, 50.0f, -1, -1, 20},
    {0x455413, 0x000981, -1.0f, 50.0f, -1, -1, 20},  {0x455413, 0x001103, -1.0f, 50.0f, -1, -1, 20},
    {0x455471, 0x004201, 23.0f, 30.0f, -1, -1, 24},  {0x4554CD, 0x006101, 2.0f, 15.0f, -1, -1, 24},
    {0x455523, 0x000201, -1.0f, 50.0f, -1, -1, 28},  {0x455583, 0x000101, -1.0f, 50.0f, -1, -1, 26},
    {0x4555E1, 0x0082FF, -1.0f, -1.0f, -1, -1, 12},  {0x45564D, 0x0081FF, -1.0f, -1.0f, -1, -1, 12},
    {0x4556CA, 0x000238, 10.0f, 25.0f, -1, -1, 20},  {0x455740, 0x008444, -1.0f, -1.0f, -1, -1, 14},
    {0x4557D5, 0x008482, -1.0f, -1.0f, -1, -1, 15},  {0x45586A, 0x008482, -1.0f, -1.0f, -1, -1, 18},
    {0x4558FF, 0x008444, -1.0f, -1.0f, -1, -1, 23},  {0x455994, 0x008428, -1.0f, -1.0f, -1, -1, 22},
    {0x455A29, 0x008410, -1.0f, -1.0f, -1, -1, 21},  {0x455A9F, 0x008410, -1.0f, -1.0f, -1, -1, 19},
    {0x455B21, 0x008401, -1.0f, -1.0f, -1, -1, 22},  {0x455740, 0x000444, -1.0f, -1.0f, -1, -1, 14},
    {0x4557D5, 0x000482, -1.0f, -1.0f, -1, -1, 15},  {0x45586A, 0x000482, -1.0f, -1.0f, -1, -1, 18},
    {0x4558FF, 0x000444, -1.0f, -1.0f, -1, -1, 23},  {0x455994, 0x000428, -1.0f, -1.0f, -1, -1, 22},
    {0x455A29, 0x000410, -1.0f, -1.0f, -1, -1, 21},  {0x455A9F, 0x000410, -1.0f, -1.0f, -1, -1, 19},
    {0x455B21, 0x000401, -1.0f, -1.0f, -1, -1, 22},  {0x455BB6, 0x10046C, -1.0f, -1.0f, -1, -1, 6},
    {0x455C46, 0x100410, -1.0f, -1.0f, -1, -1, 4},   {0x455CB7, 0x100483, -1.0f, -1.0f, -1, -1, 6},
    {0x455D59, 0x1000FF, -1.0f, -1.0f, -1, -1, 12},  {0x455DA5, 0x1000FF, -1.0f, -1.0f, -1, -1, 10},
    {0x455DF1, 0x1000FF, -1.0f, -1.0f, -1, -1, 12},  {0x455E3D, 0x2000FF, -1.0f, 8.5f, -1, -1, 0},
    {0x455E3D, 0x2000FF, -1.0f, 8.5f, -1, -1, 0},    {0x456031, 0x2000FF, 7.5f, 24.0f, -1, -1, 0},
    {0x4560AE, 0x2000FF, 7.5f, 24.0f, -1, -1, 0},    {0x455E3D, 0x2000FF, 23.5f, 35.5f, -1, -1, 0},
    {0x45612B, 0x2040FF, 34.5f, -1.0f, -1, -1, 0},   {0x4561A8, 0x2040FF, 34.5f, -1.0f, -1, -1, 0},
    {0x455EBA, 0x2040FF, 60.0f, -1.0f, -1, -1, 0},   {0x456214, 0x4000FF, -1.0f, 25.5f, -1, -1, 14},
    {0x45627B, 0x4000FF, 24.5f, -1.0f, -1, -1, 26},
}};

// Name, script, sectors, flags, class, minimum flight, clip, hold, catch frame of catch rows 0..38.
constexpr std::array<CatchRow, kCatchRowCount> kCatchRows{{
    {"catch_stand_1", 0x44319A, 0x10, 0x41, 1, -1, 565, 9, 10},
    {"catch_run_1", 0x4431E7, 0x10, 0x21, 0, -1, 565, 0, 10},
    {"catch_stand_2r", 0x443240, 0x20, 0x44, 0, -1, 567, 15, 11},
    {"catch_run_2r", 0x443298, 0x20, 0x24, 0, -1, 567, 0, 11},
    {"catch_stand_2l", 0x44327C, 0x08, 0x42, 0, -1, 566, 15, 11},
    {"catch_run_2l", 0x4432F1, 0x08, 0x22, 0, -1, 566, 0, 11},
    {"catch_stand_3r", 0x44331B, 0x10, 0x44, 2, -1, 569, 15, 15},
    {"catch_run_3r", 0x443372, 0x10, 0x24, 0, -1, 569, 0, 15},
    {"catch_stand_3l", 0x443356, 0x10, 0x42, 2, -1, 568, 15, 15},
    {"catch_run_3l", 0x4433CB, 0x10, 0x22, 0, -1, 568, 0, 15},
    {"catch_stand_4r", 0x4433F5, 0x20, 0x44, 0, 20, 571, 20, 11},
    {"catch_run_4r", 0x44344C, 0x20, 0x24, 0, 20, 571, 0, 11},
    {"catch_stand_4l", 0x443430, 0x08, 0x42, 0, 20, 570, 20, 11},
    {"catch_run_4l", 0x4434A5, 0x08, 0x22, 0, 20, 570, 0, 11},
    {"catch_stand_5", 0x4434CF, 0x10, 0x01, 0, 15, 572, 9, 6},
    {"catch_stand_6r", 0x44350B, 0x81, 0x41, 0, -1, 573, 15, 17},
    {"catch_run_6r", 0x443562, 0x81, 0x21, 0, -1, 573, 9, 17},
    {"catch_stand_6l", 0x443546, 0x03, 0x41, 0, -1, 574, 15, 17},
    {"catch_run_6l", 0x4435BF, 0x03, 0x21, 0, -1, 574, 9, 17},
    {"catch_stand_7r", 0x4435E9, 0x04, 0x44, 0, -1, 576, 10, 17},
    {"catch_run_7r", 0x443640, 0x04, 0x24, 0, -1, 576, 9, 17},
    {"catch_stand_7l", 0x443624, 0x60, 0x42, 0, -1, 575, 10, 17},
    {"catch_run_7l", 0x44369D, 0x60, 0x22, 0, -1, 575, 9, 17},
    {"catch_stand_8r", 0x4436C7, 0x04, 0x44, 0, -1, 578, 10, 17},
    {"catch_run_8r", 0x44371E, 0x04, 0x24, 0, -1, 578, 0, 17},
    {"catch_stand_8l", 0x443702, 0x40, 0x42, 0, -1, 577, 10, 17},
    {"catch_run_8l", 0x443777, 0x40, 0x22, 0, -1, 577, 0, 17},
    {"catch_post_1", 0x442F92, 0xFF, 0xC1, 1, -1, 582, 9, 7},
    {"catch_post_2", 0x442FDF, 0xFF, 0xC4, 1, 10, 581, 9, 11},
    {"catch_post_3r", 0x44302C, 0xFF, 0xC4, 1, -1, 584, 9, 12},
    {"catch_post_3l", 0x443079, 0xFF, 0xC2, 1, -1, 583, 9, 12},
    {"catch_post_5r", 0x4430A6, 0xFF, 0xC4, 1, -1, 586, 9, 7},
    {"catch_post_5l", 0x4430F3, 0xFF, 0xC2, 1, -1, 585, 9, 7},
    {"catch_post_7r", 0x443120, 0xFF, 0xC4, 1, -1, 580, 9, 16},
    {"catch_post_7l", 0x44316D, 0xFF, 0xC2, 1, -1, 579, 9, 16},
    {"catch_passout_1l", 0x4437F2, 0xFF, 0x02, 5, -1, 554, 6, 5},
    {"catch_passout_1r", 0x4437A1, 0xFF, 0x04, 5, -1, 553, 6, 5},
    {"catch_passout_2l", 0x443870, 0xFF, 0x02, 5, -1, 560, 6, 7},
    {"catch_passout_2r", 0x44381F, 0xFF, 0x04, 5, -1, 559, 6, 7},
}};

}  // namespace

// An id without a row gives a null pointer here, not a panic, so the result has to be tested
// before use. The pointer refers to the static table and stays valid for the whole run.
const timing_tables::MoveRow* move_row(std::uint8_t id) {
  if (!has_move_row(id)) return nullptr;
  return &kMoveRows[id];
}

// The strict counterpart of move_row: ids 99 and up panic even where the table has a row, such as
// the super dunks and put-backs. The id is a size_t, so a large value reaches the check without
// being cut to a byte first.
const timing_tables::MoveRow& ordinary_row(std::size_t id) {
  if (id > kLastOrdinaryRow)
    throw kovo_base::Panic(fmt::format("move row {} is no ordinary move (0..98)", id));
  return kMoveRows[id];
}

// Gives the one bit that unlocks a dunk style. press_candidates masks it with 1 (no modifier) or 2
// (modifier), so styles answering 4, 8 or 16 do not pass that filter; they are the eleven styles
// chord_style lists, reached by a button chord. A style added to one of the two lists has to be
// added to the other.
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
    // Styles without a case, such as 1 or 7, share no bit with any mask, so an ordinary press does
    // not offer their dunks.
    default:
      return 0;
  }
}

// Maps a script back to its row by its place in the list: 0x44B62A sits at index 2 and gives 130 +
// 2 = 132. The list repeats the scripts of rows 130..137 in kMoveRows, so the two have to change
// together and keep the same order. Any other script gives an empty result.
std::optional<std::uint8_t> finish_row(std::uint32_t script) noexcept {
  // The eight staged finishes, rows 130 to 137 in script order.
  constexpr std::array<std::uint32_t, 8> kFinishScripts{0x44B4C2, 0x44B57E, 0x44B62A, 0x44B6DC,
                                                        0x44B798, 0x44B82B, 0x44B8D7, 0x44B988};
  for (std::size_t i = 0; i < kFinishScripts.size(); ++i) {
    if (kFinishScripts[i] == script) return static_cast<std::uint8_t>(130 + i);
  }
  return std::nullopt;
}

// The index is the position in kShotRows. The fallback shots of press_pick, 8..10 and 18..20, are
// indices of this kind, so inserting a row before them would silently change which shots they
// name.
const timing_tables::ShotRow& shot_row(std::size_t script) {
  if (script >= kShotRows.size()) {
    throw kovo_base::Panic(fmt::format("jump-shot script {} out of range (36 rows)", script));
  }
  return kShotRows[script];
}

// Ticks until a body at height h with upward speed vy comes down to height 0, from the roots of h
// + vy t - 0.005625 t² = 0. With vy 0.3 and h 4, s is 0.18, e about 0.424 and t2 about 64.4, which
// rounds up to 65 ticks.
std::uint8_t airtime(float vy, float h) noexcept {
  const float s = vy * vy + 0.0225f * h;
  // A negative or tiny s means there is no crossing to solve for. With e at 0 both roots fall on
  // vy / 0.01125, the tick of the peak, and the square root is not asked for a negative number.
  const float e = s >= 0.0001f ? std::sqrt(s) : 0.0f;
  const float t1 = (vy - e) / 0.01125f;
  const float t2 = (vy + e) / 0.01125f;
  // One tick is the least answer: it stands when neither root lies beyond 1, for instance with vy
  // 0 and h 0.
  std::int32_t n = 1;
  if (t1 > 1.0f) n = kovo_base::sat_cast<std::int32_t>(std::ceil(t1));
  // The later root is the way down, so it replaces t1 whenever it is larger. t1 decides when the
  // two coincide, as they do when e is 0.
  if (t2 > 1.0f && t2 > t1) n = kovo_base::sat_cast<std::int32_t>(std::ceil(t2));
  // The count has to fit a byte, so long flights stop at 255: vy 2 from height 0 gives about
  // 355.6, rounds up to 356 and returns 255.
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(n, 0, 255));
}

// Angles count 1024 steps to the turn. theta is the direction from q to p, and flipping bit 512
// adds half a turn, so the low ten bits tell how the facing stands to the direction from p to q.
// The subtraction wraps as unsigned and the higher bits are left in, so a caller has to mask the
// word, as sector does.
std::uint32_t sector_word(std::uint32_t facing, std::array<float, 2> p, std::array<float, 2> q) noexcept {
  const auto theta = static_cast<std::uint32_t>(angle::unmasked_steps_of_direction(p[0] - q[0], p[1] - q[1]));
  return (facing - theta) ^ 512u;
}

std::uint8_t sector(std::uint32_t facing, std::array<float, 2> p, std::array<float, 2> q) noexcept {
  // Each sector is 128 steps wide. Adding 64 first centres sector 0 on word 0, so it covers
  // 960..1023 and 0..63: 960 + 64 = 1024, shifted to 8, masked to 0. A word of 100 gives 164 >> 7
  // = 1. The final mask also drops the bits sector_word leaves above the turn.
  return static_cast<std::uint8_t>(((sector_word(facing, p, q) + 64u) >> 7) & 7u);
}

std::pair<std::int32_t, std::int32_t> facing_angle(std::array<float, 2> p, std::array<float, 2> q,
                                                   float facing) noexcept {
  const std::int32_t f = angle::unmasked_steps_of_facing_wrapped(facing);
  const std::int32_t theta = angle::unmasked_steps_of_direction(p[0] - q[0], p[1] - q[1]);
  // Unsigned subtraction avoids signed overflow, and the mask brings negative differences back
  // into one turn. A facing of 10 against a theta of 30 gives -20, masked to 1004, which folds to
  // 20.
  const auto d =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(f) - static_cast<std::uint32_t>(theta)) & 0x3FFu);
  return {d, d <= 512 ? d : 1024 - d};
}

std::uint32_t pass_script(std::uint8_t row) {
  if (row >= kPassRowCount) throw kovo_base::Panic(fmt::format("pass row {} out of range (93 rows)", row));
  return kPassRows[row].script;
}

// Both spans view the static tables without copying, so they stay valid for the whole run. An
// index into them is the same row number that pass_row_at, catch_row_at and the candidate lists
// use.
std::span<const timing_tables::PassRow, kPassRowCount> pass_rows() noexcept { return kPassRows; }
std::span<const timing_tables::CatchRow, kCatchRowCount> catch_rows() noexcept { return kCatchRows; }

const timing_tables::PassRow& pass_row_at(std::size_t row) {
  if (row >= kPassRowCount) throw kovo_base::Panic(fmt::format("pass row {} out of range (93 rows)", row));
  return kPassRows[row];
}

const timing_tables::CatchRow& catch_row_at(std::size_t row) {
  if (row >= kCatchRowCount) throw kovo_base::Panic(fmt::format("catch row {} out of range (39 rows)", row));
  return kCatchRows[row];
}

// --- Dunk and lay-up presses ---------------------------------------------------------------------

std::optional<std::uint8_t> chord(std::uint16_t buttons) noexcept {
  // Buttons other than the turbos are masked off before the lookup, so holding one of them does
  // not alter the chord. A combination that has no slot comes back empty.
  return player::NativeTricks::slot(static_cast<std::uint8_t>(buttons & input::button::kTurbos));
}

// The position in the list is the chord number: 0 is the four-button chord, 1..4 the three-button
// ones and 5..10 the two-button ones, the same grouping dunk_unlock marks with 16, 8 and 4.
// Reordering the list would rebind the chords.
std::uint8_t chord_style(std::uint8_t chord) {
  constexpr std::array<std::uint8_t, 11> kChordStyles{48, 21, 0, 35, 58, 20, 23, 2, 15, 37, 39};
  if (chord >= kChordStyles.size())
    throw kovo_base::Panic(fmt::format("chord {} out of range (11 chords)", chord));
  return kChordStyles[chord];
}

// Finds the lowest ordinary row that plays a dunk style. The form has to be tested too, since
// lay-ups reuse the same style numbers: style 0 belongs to the dunk in row 39 and also to the
// lay-ups in rows 68 and 69. Where several dunk rows share a style the first wins, so style 7
// gives row 21 and not the later 94 or 95.
std::optional<std::uint8_t> first_dunk_row(std::uint8_t style) noexcept {
  for (std::uint8_t id = 0; id <= kLastOrdinaryRow; ++id) {
    if (kMoveRows[id].form == timing_tables::kDunk && kMoveRows[id].style == style) return id;
  }
  return std::nullopt;
}

// Ratings fall into four bands, and the generator is drawn from only for 1..20 and for 60 and
// above. Moving a band edge therefore changes the random sequence for everything drawn afterwards,
// not just this gate.
PressGate press_gate(std::int32_t rating, bool dunk_lesson, rng::Rng& generator) {
  PressGate gate;
  if (rating <= 0) {
    gate.layups_only = true;
  } else if (rating <= 20) {
    const std::uint32_t v = generator.next_u32() % 100u;
    // The lower the rating, the likelier the press is held to lay-ups: at 5 the values 6..99 do
    // it, 94 of 100, and at 20 the values 21..99, 79 of 100.
    gate.layups_only = static_cast<std::uint32_t>(rating) < v;
  } else if (rating <= 59) {
    gate.showy = true;
  } else {
    const std::uint32_t v = generator.next_u32() % 100u;
    // Exactly one of the two limits is set: 0..50 asks for dunks only, 51 of 100, and 51..99 sets
    // showy, the other 49.
    gate.showy = v >= 51;
    gate.dunks_only = v < 51;
  }
  // The lesson overrides the band after the draw, so a lesson press uses up as many random numbers
  // as an ordinary one. Clearing layups_only matters: with both limits set press_candidates would
  // refuse every row. showy is left as the band set it.
  if (dunk_lesson) {
    gate.dunks_only = true;
    gate.layups_only = false;
  }
  return gate;
}

RowList<99> press_candidates(const PressSpot& spot) {
  using namespace timing_tables;
  // One bit, matched against dunk_unlock. The modifier swaps one set of dunk styles for another
  // and does not add to the first; lay-up rows skip this test.
  const std::uint32_t modifier = spot.modifier ? 2u : 1u;
  // The low eight bits of a row's flags are its sectors, and the mask keeps the shift within them.
  // Sector 3 tests 0x08.
  const std::uint32_t sector_bit = 1u << (spot.sector & 7u);
  // The near edge is inclusive and the middle edge is not: 8.0 is still near, 12.4 is middle and
  // 12.5 is already far. kAnyDistance joins every class, so a row with that flag passes at
  // whatever distance.
  const std::uint32_t distance_class = spot.distance <= 8.0f   ? kNear | kAnyDistance
                                       : spot.distance < 12.5f ? kMiddle | kAnyDistance
                                                               : kFar | kAnyDistance;
  RowList<99> kept;
  for (std::uint8_t id = 0; id <= kLastOrdinaryRow; ++id) {
    const MoveRow& r = kMoveRows[id];
    const bool layup_class = (r.flags & kLayupClass) != 0;
    if ((r.flags & kLeap) != 0) continue;
    if (r.form == kDunk && (dunk_unlock(r.style) & modifier) == 0) continue;
    if ((r.flags & sector_bit) == 0) continue;
    // Some moves fill two neighbouring rows with the same script and different flags, such as 68
    // and 69, so hand and sector together choose between them. A hand that is neither 1 nor 2 is
    // not filtered.
    if (spot.hand == 1 && (r.flags & kNotHandSide1) != 0) continue;
    if (spot.hand == 2 && (r.flags & kNotHandSide2) != 0) continue;
    if (spot.gate.layups_only && !layup_class) continue;
    if (spot.gate.dunks_only && layup_class) continue;
    if (spot.gate.showy && (r.flags & kPlainLayup) != 0) continue;
    if ((r.flags & distance_class) == 0) continue;
    // Rows 0..13 carry a positive owner and are dropped for everybody, so the survivors come from
    // row 14 upwards, in ascending order.
    if (r.owner > 0) continue;
    kept.push(id);
  }
  return kept;
}

// Expects the list press_candidates built; an empty one is a normal case and leads to a jump shot.
// A move costs one draw and a shot two, and the first draw is made before the list is looked at.
PressChoice press_pick(const RowList<99>& kept, bool advanced, rng::Rng& generator) {
  constexpr std::array<std::size_t, 3> kHookShots{8, 9, 10};
  constexpr std::array<std::size_t, 3> kDefaultShots{18, 19, 20};
  const std::uint32_t r1 = generator.next_u32();
  if (!kept.empty()) return PressMove{kept.pick(r1), advanced};
  const std::uint32_t r2 = generator.next_u32();
  // r1 is used again to choose the set, hooks for 75 values of 100, and r2 picks within it. With
  // r1 = 180 and r2 = 7, the 80 selects the default set and 7 % 3 = 1 gives shot 19.
  const auto& shots = r1 % 100u < 75u ? kHookShots : kDefaultShots;
  return PressShot{shots[r2 % 3u]};
}

// --- Pass rows -----------------------------------------------------------------------------------

std::optional<std::string_view> pass_verdict(const timing_tables::PassRow& row, const PassPress& press) {
  using namespace timing_tables;
  // Each test returns a label as soon as the row fails it, and an empty result means the row can
  // be used. Any failure refuses the row, so the order of the tests decides only which label is
  // reported. A rating of -1 marks a row without a rating; rows 6..9 have one, 80.
  const bool rated = row.rating >= 0;
  if (press.kick) {
    // A kick has to come from a human press and needs a rated row, which leaves rows 6..9.
    if (press.computer || !rated) return "kick";
  } else {
    // Without a kick the rule splits: the computer may use a rated row once its own rating reaches
    // the row's, 80 passing and 79 not, while a human press is refused rated rows altogether.
    if (press.computer && press.rating < row.rating) return "rating";
    if (!press.computer && rated) return "rating";
  }
  if ((row.flags & kPassSpecial) != 0) return "special";
  if ((row.flags & kPassHeave) != 0 && !press.heave) return "heave";
  // Both sides are compared as booleans, so the match has to hold in both directions: restart rows
  // are refused outside a restart, and all other rows are refused during one. The airborne and oop
  // tests below work the same way.
  if (((row.flags & kPassRestart) != 0) != press.restart) return "phase6";
  // Kicks skip the hand, distance, standing and running tests; sector, airborne and the rest still
  // apply to them.
  if (!press.kick && (((row.flags & kPassNotRightHand) != 0 && press.hand == 1) ||
                      ((row.flags & kPassNotLeftHand) != 0 && press.hand == 2))) {
    return "hand";
  }
  // The low byte of the flags is the sector set. Row 11 has 0x38 there and takes sectors 3, 4 and
  // 5, while row 10 has 0xFF and takes all eight.
  if ((row.flags & (1u << (press.sector & 7u))) == 0) return "sector";
  // A limit of -1 leaves that side open, and both limits are inclusive. Row 11 runs from 5 to 20,
  // so 20.0 passes and 20.1 is refused.
  if (!press.kick && ((row.min_distance > 0.0f && row.min_distance > press.distance) ||
                      (row.max_distance > 0.0f && press.distance > row.max_distance))) {
    return "distance";
  }
  if (((row.flags & kPassAirborne) != 0) != press.airborne) return "airborne";
  if (!press.kick) {
    // A row with neither flag accepts any movement. Running asks for more than the lack of
    // standing: the press has to be moving and not standing at once.
    if ((row.flags & kPassStanding) != 0 && !press.standing) return "standing";
    if ((row.flags & kPassRunning) != 0 && (!press.moving || press.standing)) return "running";
  }
  if (((row.flags & kPassOop) != 0) != press.oop) return "oop";
  // Rows 0..5 have a legend number and are refused here even when all else fits, so they do not
  // become candidates. As the last test, this label shows that nothing else stood in the way.
  if (row.legend > 0) return "legend";
  return std::nullopt;
}

// The index of a verdict is its pass row, which pass_candidates relies on to turn positions back
// into row numbers.
PassVerdicts pass_verdicts(const PassPress& press) {
  PassVerdicts verdicts;
  for (std::size_t r = 0; r < kPassRowCount; ++r) verdicts[r] = pass_verdict(kPassRows[r], press);
  return verdicts;
}

// An empty verdict marks a usable row, so the test is for the absence of a label. The rows come
// out in ascending order, and the list may well be empty.
RowList<kPassRowCount> pass_candidates(const PassVerdicts& verdicts) {
  RowList<kPassRowCount> rows;
  for (std::size_t r = 0; r < verdicts.size(); ++r) {
    if (!verdicts[r].has_value()) rows.push(static_cast<std::uint8_t>(r));
  }
  return rows;
}

// --- Catch rows ----------------------------------------------------------------------------------

RowList<kCatchRowCount> catch_candidates(const CatchPress& press) {
  using namespace timing_tables;
  RowList<kCatchRowCount> rows;
  for (std::size_t r = 0; r < kCatchRowCount; ++r) {
    const CatchRow& c = kCatchRows[r];
    // One shared bit is enough: sectors 0x81 fit a mask holding bit 0 or bit 7. An empty mask fits
    // no row, so the result is then empty.
    if ((c.sectors & press.mask) == 0) continue;
    // -1 means no minimum. Row 10 asks for 20, so a flight of 19 is refused and 20 is accepted.
    if (c.min_flight > 0 && press.flight < c.min_flight) continue;
    // This works one way: an opening press needs the flag, but rows that have it stay available to
    // other presses. The post and passout tests below have to match in both directions.
    if (press.opening && (c.catch_class & kCatchOpening) == 0) continue;
    if ((c.flags & kCatchNeedsMoving) != 0 && !press.moving) continue;
    if ((c.flags & kCatchStanding) != 0 && press.moving) continue;
    if ((c.flags & kCatchRunning) != 0 && !press.moving) continue;
    if (((c.flags & kCatchPost) != 0) != press.post) continue;
    if (((c.catch_class & kCatchPassout) != 0) != press.passout) continue;
    rows.push(static_cast<std::uint8_t>(r));
  }
  return rows;
}

// --- Sticks --------------------------------------------------------------------------------------

std::int32_t stick_magnitude(std::uint16_t word) noexcept {
  // The low byte is x and the high byte y, each read as signed, so 0xFF is -1 and not 255.
  const float x = static_cast<float>(static_cast<std::int8_t>(word & 0xFF)) / 127.0f;
  const float y = static_cast<float>(static_cast<std::int8_t>(word >> 8)) / 127.0f;
  // A full push along one axis gives 64, but the result is not capped there: 0x7F7F, both axes
  // full, gives 1.414 x 64 = 90.5 and rounds to 91.
  return kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(std::sqrt(x * x + y * y) * 64.0f));
}

}  // namespace kovo_sim::body::timing

namespace kovo_sim::body::timing_tables {

// The answer is derived from the script and not from the row's position, so a copy of a row gives
// the same result. Rows outside 130..137 give an empty one.
std::optional<std::uint8_t> MoveRow::finish() const noexcept { return timing::finish_row(script); }

}  // namespace kovo_sim::body::timing_tables
