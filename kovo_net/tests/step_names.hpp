// The disc animation names the shipped step programs may use: those of the move, jump-shot and
// catch tables and the clips the client demands of every disc (reactions, celebrations, stances,
// dribble moves, passes). A name the disc's animation records lack fails the disc-data build, so
// the shipped file keeps to names every disc has.
#pragma once

#include <string>
#include <vector>

#include "kovo_assets/timeline.hpp"

namespace step_names {

// Builds the name list once and hands each caller the same read-only vector; records() walks that
// vector to make one animation record per name. Because the function is inline, every source file
// that includes this header shares a single list. The position of a name is part of the result,
// since it becomes the index of its record, so the order here matters as much as the spelling.
inline const std::vector<std::string>& allowed() {
  // Filled on the first call and kept until the program ends; the language makes that first fill
  // happen once even if several threads arrive together. The names are in no sorted order, so a
  // lookup has to scan, not bisect. Comparison of strings is exact: "SUPERDUNK_360_TOMMAHAWK" and
  // "SUPERDUNK_360_TOMMAHAWK_R" are two entries, and upper and lower case differ. Keep the comma
  // after each name: without it the compiler joins neighbours, so "dunk_32" "dunk_34" would become
  // the one name "dunk_32dunk_34" and every later name would move down an index.
  static const std::vector<std::string> names{
    "dunk_32", "dunk_34", "dunk_35", "dunk_36", "dunk_37", "dunk_26", "dunk_25", "dunk_24", "dunk_17",
    "dunk_13", "dunk_11", "dunk_10", "dunk_9", "dunk_7", "dunk_8", "dunk_6", "dunk_5", "dunk_4", "dunk_3",
    "dunk_2", "dunk_1", "dunk_28", "dunk_23", "dunk_18", "dunk_12", "bbpass_1", "dunk_30", "dunk_14",
    "dunk_19", "dunk_20", "dunk_21", "dunk_1h_2f_tomahawk", "dunk_2h_2f_rev_hang_tapglass",
    "dunk_1h_1f_spread_eagle", "dunk_1h_2f_180_tapglass", "dunk_2h_2f_windmill_hang", "dunk_2h_2f_360_hang",
    "dunk_1h_2f_spike", "dunk_2h_2f_180_hang", "dunk_1h_2f_spike_hang", "dunk_2h_2f_hang",
    "dunk_2h_2f_hang_swing", "dunk_2h_2f_rev_hang", "dunk_1h_2f_360_spread_eagle", "dunk_1h_2f_360_thrulegs",
    "dunk_1h_1f_tomahawk", "dunk_2h_1f_hang", "dunk_1h_2f_thrulegs_elbowhang", "dunk_2h_2f_thrulegs_revhang",
    "dunk_1h_2f_thrulegs_windmill", "dunk_2h_2f_touchheel_spread_eagle", "layup_1", "layup_2", "layup_3",
    "layup_4", "layup_5", "layup_6", "layup_7", "layup_8", "layup_9", "layup_10", "layup_11", "layup_12",
    "layup_13", "layup_14", "layup_15", "layup_boardslap", "layup_fingerroll", "layup_upandunder_1",
    "layup_upandunder_2", "layup_runner", "allydunk_2", "allydunk_1", "allydunk_1h_2f_spike",
    "allydunk_2h_2f_hang_swing", "SUPERDUNK_360_TOMMAHAWK", "SUPERDUNK_DINNERSERVED_360_WINDMILL",
    "layup_3_bboard", "midair_tipin_under", "dunk_to_layup_1", "dunk_to_layup_2", "dunk_to_layup_3",
    "dunk_to_layup_4", "dunk_to_layup_7", "midair_tipin_2handcatch", "midair_tipin_shot", "dunk_to_layup_5",
    "dunk_to_layup_6", "putback_1h_2f_tomahawk_r", "putback_1h_2f_tomahawk_l", "putback_2h_2f_hang_l",
    "putback_2h_2f_hang_r", "putback_2h_2f_windmill_hang", "putback_1h_2f_scoop", "putback_1h_2f_taprim",
    "putback_1h_2f_2handcatch_r", "putback_1h_2f_2handcatch_l", "putback_1h_2f_2handcatch_hang_r",
    "putback_1h_2f_2handcatch_hang_l", "putback_1h_2f_hang", "putback_2h_2f_hang_2_l",
    "putback_2h_2f_hang_2_r", "putback_2h_2f_hang_swing_l", "putback_2h_2f_hang_swing_r",
    "putback_2h_2f_hang_3_l", "putback_2h_2f_hang_3_r", "bvdunk_1_01_3_mo", "bvdunk_1_02_10_ho",
    "bvdunk_2_04_5_mo", "bvdunk_2_02_8_ho", "bvdunk_3_01_5_ho", "bvdunk_3_03_6_ho", "bvdunk_4_01_1",
    "bvdunk_4_02_11_mo", "jumpshot_1", "jumpshot_2", "jumpshot_360", "jumpshot_4", "jumpshot_5", "jumpshot_6",
    "jumpshot_7", "jumpshot_8", "jumpshot_hook_1", "jumpshot_hook_2", "jumpshot_hook_3",
    "jumpshot_1_fadeaway", "jumpshot_2_fadeaway", "jumpshot_runner_1", "jumpshot_2hand_legkick_1",
    "jumpshot_2hand_legkick_2", "jumpshot_stepback_2hand_legkick", "jumpshot_female_2hand_set",
    "jumpshot_female_2hand_stepforward_set", "jumpshot_sidefade_right_r", "jumpshot_sidefade_left_l",
    "jumpshot_sidefade_right_l", "jumpshot_sidefade_left_r", "heaveshot_1", "baseballshot_bv", "heaveshot_bv",
    "jumpshot_bv_longrange", "jumpshot_bv_shortrange", "catch_stand_1", "catch_run_1", "catch_stand_2r",
    "catch_run_2r", "catch_stand_2l", "catch_run_2l", "catch_stand_3r", "catch_run_3r", "catch_stand_3l",
    "catch_run_3l", "catch_stand_4r", "catch_run_4r", "catch_stand_4l", "catch_run_4l", "catch_stand_5",
    "catch_stand_6r", "catch_run_6r", "catch_stand_6l", "catch_run_6l", "catch_stand_7r", "catch_run_7r",
    "catch_stand_7l", "catch_run_7l", "catch_stand_8r", "catch_run_8r", "catch_stand_8l", "catch_run_8l",
    "catch_post_1", "catch_post_2", "catch_post_3r", "catch_post_3l", "catch_post_5r", "catch_post_5l",
    "catch_post_7r", "catch_post_7l", "catch_passout_1l", "catch_passout_1r", "catch_passout_2l",
    "catch_passout_2r", "createplayer_stand", "createplayer_look", "STANDRELAX_ANTICIPATION_01_2",
    "defensivestand02_faceup", "WALK_CYCLE_NOBALL_01_3", "RUN_CYCLE_NOBALL_01_2", "RUN_CYCLE_NOBALL_06_1",
    "dribble_stand_flair_5_r", "WALK_CYCLE_WBALL_01_3_R", "RUN_CYCLE_WBALL_01_4_R", "RUN_CYCLE_WBALL_06_1_R",
    "jumpshot_r_3", "dunk_1hnd_r_1", "jogpass_2handchest", "swipe_in_mid_l_1", "STANDBLOCK_FREESTYLE01_2_R",
    "rebound_l_1", "SUPERDUNK_360_TOMMAHAWK_R", "STEALCOUNTER_1_2", "BVSHOTLVL1_SHORT_RANGE_3_R",
    "BVSHOTLVL1_LONG_RANGE_5_R", "BVSHOT_PRAYER_01_8_R", "alleyoop05_overhead_r", "KICKPASS01_3_R",
    "PASSOUT_OFFDEFENDER_NODRIBBLE_5_R", "PASSOUT_OFFBACKBOARD_NODRIBBLE_7_R", "postpass_2handlob_l",
    "relaxpass_2handchest", "1footjoglayup01_notrans_l", "STANDDRIB_FAKEPULLUP_2_L", "jumpshot_fade_r_2",
    "DNK_PUTBACK_ONEHAND_01_4_R", "standblock08_goaltend_notrans", "diveforball_notrans",
    "jogdribxover02_fin_r_switch", "jogdribinsideout01_r", "standdrib_spin45_l", "jogdribinsideout03_l",
    "jogdribbehindback_l", "jogdrib360spin_l", "standdrib_xoverbetweenlegs_l", "jogdribxover05_double_l",
    "standdrib360spinthrulegs_l", "standdrib_xoveraroundhead_l", "jogdribxover07_killer2_r",
    "STANDDRIB_KICKTHRULEGS_4_R", "standdrib_xoverbehindheadthru_l", "standdribflair_jumpballxover_l",
    "standdrib_thrudefenderslegs_l", "celeb01_FINAL", "celeb03_FINAL", "celeb05_FINAL",
    "jogceleb_bringdownhouse_FINAL", "jogceleb_sidehistep_FINAL", "stand_dance_1", "CELEBRATE_FREESTYLE_08_1",
    "CELEBRATE_FREESTYLE_14_2", "CELEBRATE_FREESTYLE_16_2", "CELEBRATE_FREESTYLE_16_3",
    "CELEBRATE_FREESTYLE07_1", "CELEBRATE_FREESTYLE11_1", "CELEBRATE_FREESTYLE02_4",
    "CELEBRATE_FREESTYLE03_1", "CELEBRATE_FREESTYLE03_3", "CELEBRATE_FREESTYLE05_1", "SIG_MOVE_PICKUP_08_4",
    "REACTIONS_FREESTYLE_01_2", "REACTIONS_FREESTYLE_02_4", "REACTIONS_FREESTYLE_03_1",
    "REACTIONS_FREESTYLE_04_2", "OUTRO_GENERIC_1_1_L", "OUTRO_GENERIC_2_1_L", "OUTRO_GENERIC_3_1_L",
    "OUTRO_GENERIC_4_2_L", "OUTRO_GENERIC_5_1_L", "react_brokenankles", "react_stumbleback",
    "react_sidestumble_r", "standfallbackward_notrans",
  };
  // The reference stays good after the return because the vector is static, not a local of this
  // call. Callers can keep it or pointers to its strings, as nothing can add to or reorder a const
  // vector.
  return names;
}

// Animation records named by the list, record i the list's name i.
inline std::vector<kovo_assets::timeline::Animation> records() {
  // A new vector for each call, unlike the shared list, so a caller may change, add or drop
  // records without altering what the next call gives.
  std::vector<kovo_assets::timeline::Animation> out;
  // Appending in list order is what ties the indices together: "dunk_32" gives record 0, "dunk_34"
  // record 1 and "bbpass_1" record 25. A name inserted at the front would push each of these up by
  // one, so anything that stores an index must be rebuilt with the list. Names are not checked for
  // repeats here; one listed twice would give two records. The second value is false for every
  // record, so records differ only by name.
  for (const std::string& n : allowed()) out.push_back({n, false});
  // The caller owns the result. Keep it in a variable before taking references to its elements:
  // one taken straight from records()[0] dangles once that statement ends.
  return out;
}

}  // namespace step_names
