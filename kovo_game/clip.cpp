/*
 * Holds the fixed table of animation names that the match needs and hands it out as a read-only
 * view. The table is built at compile time and its length comes from kRequired in the header, so
 * the two have to change together.
 */
#include "kovo_game/clip.hpp"

#include <array>

namespace kovo_game::clip {

namespace {

// Extra names beyond kRequired do not compile, but missing ones do: the tail is filled with empty
// names, which would then count as required clips. Counting from 0, the single names take 0 to 33,
// the dribble groups 34 to 51, the celebrations and reactions 52 to 72, the outros 73 to 77 and
// the knock-down reactions 78 to 81. Three dribble names appear twice, so the 82 entries hold 79
// different names; removing a repeat would shift every later position.
constexpr std::array<std::string_view, kRequired> kAll{
    // Single names.
    "createplayer_stand",
    "createplayer_look",
    "STANDRELAX_ANTICIPATION_01_2",
    "defensivestand02_faceup",
    "WALK_CYCLE_NOBALL_01_3",
    "RUN_CYCLE_NOBALL_01_2",
    "RUN_CYCLE_NOBALL_06_1",
    "dribble_stand_flair_5_r",
    "WALK_CYCLE_WBALL_01_3_R",
    "RUN_CYCLE_WBALL_01_4_R",
    "RUN_CYCLE_WBALL_06_1_R",
    "jumpshot_r_3",
    "dunk_1hnd_r_1",
    "jogpass_2handchest",
    "swipe_in_mid_l_1",
    "STANDBLOCK_FREESTYLE01_2_R",
    "rebound_l_1",
    "SUPERDUNK_360_TOMMAHAWK_R",
    "STEALCOUNTER_1_2",
    "BVSHOTLVL1_SHORT_RANGE_3_R",
    "BVSHOTLVL1_LONG_RANGE_5_R",
    "BVSHOT_PRAYER_01_8_R",
    "alleyoop05_overhead_r",
    "KICKPASS01_3_R",
    "PASSOUT_OFFDEFENDER_NODRIBBLE_5_R",
    "PASSOUT_OFFBACKBOARD_NODRIBBLE_7_R",
    "postpass_2handlob_l",
    "relaxpass_2handchest",
    "1footjoglayup01_notrans_l",
    "STANDDRIB_FAKEPULLUP_2_L",
    "jumpshot_fade_r_2",
    "DNK_PUTBACK_ONEHAND_01_4_R",
    "standblock08_goaltend_notrans",
    "diveforball_notrans",
    // Dribble group 1.
    "jogdribxover02_fin_r_switch",
    "jogdribinsideout01_r",
    "standdrib_spin45_l",
    "jogdribinsideout03_l",
    // Group 2.
    "jogdribbehindback_l",
    "jogdrib360spin_l",
    "standdrib_xoverbetweenlegs_l",
    "jogdribxover05_double_l",
    // Group 3, without its standing crossover (third).
    "standdrib360spinthrulegs_l",
    "standdrib_xoveraroundhead_l",
    "jogdribxover07_killer2_r",
    // Group 4.
    "STANDDRIB_KICKTHRULEGS_4_R",
    "standdrib_xoverbehindheadthru_l",
    "standdribflair_jumpballxover_l",
    "standdrib_thrudefenderslegs_l",
    // Group 5, without the same crossover (second).
    "standdrib360spinthrulegs_l",
    "standdribflair_jumpballxover_l",
    "STANDDRIB_KICKTHRULEGS_4_R",
    // Celebrations and reactions.
    "celeb01_FINAL",
    "celeb03_FINAL",
    "celeb05_FINAL",
    "jogceleb_bringdownhouse_FINAL",
    "jogceleb_sidehistep_FINAL",
    "stand_dance_1",
    "CELEBRATE_FREESTYLE_08_1",
    "CELEBRATE_FREESTYLE_14_2",
    "CELEBRATE_FREESTYLE_16_2",
    "CELEBRATE_FREESTYLE_16_3",
    "CELEBRATE_FREESTYLE07_1",
    "CELEBRATE_FREESTYLE11_1",
    "CELEBRATE_FREESTYLE02_4",
    "CELEBRATE_FREESTYLE03_1",
    "CELEBRATE_FREESTYLE03_3",
    "CELEBRATE_FREESTYLE05_1",
    "SIG_MOVE_PICKUP_08_4",
    "REACTIONS_FREESTYLE_01_2",
    "REACTIONS_FREESTYLE_02_4",
    "REACTIONS_FREESTYLE_03_1",
    "REACTIONS_FREESTYLE_04_2",
    // Outros.
    "OUTRO_GENERIC_1_1_L",
    "OUTRO_GENERIC_2_1_L",
    "OUTRO_GENERIC_3_1_L",
    "OUTRO_GENERIC_4_2_L",
    "OUTRO_GENERIC_5_1_L",
    // Knock-down reactions.
    "react_brokenankles",
    "react_stumbleback",
    "react_sidestumble_r",
    "standfallbackward_notrans",
};

}  // namespace

// The view points into static storage, so it stays valid for the whole run and callers may keep it
// or the names in it without copying.
std::span<const std::string_view> all() { return kAll; }

}  // namespace kovo_game::clip
