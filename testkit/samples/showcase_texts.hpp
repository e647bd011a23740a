// The words of the showcase disc (testkit/samples/showcase_disc.hpp), a small made-up game of
// street basketball, "Kovo Street": every line of the text files its pages, its questions, its
// match HUD, its pause menu and its result boards read is a word or a sentence of that game in
// its place (the title, a row's label, a row's help line, a question and its answers), none of
// them a placeholder and none of them the console game's own.
//
//   showcase_front_end_texts()  /LOCALE/XLOC_FE.EUS: the career front end's files
//                      (career_front_end_texts, testkit/samples/front_end_disc.hpp) with these in
//                      place of theirs or besides: "titlescreen_ps2.txt", "mainmenu.txt",
//                      "main_help.txt", "playit.txt", "difficulty.txt", "myteam.txt",
//                      "options.txt", "common.txt", "common_fe.txt", "memcard_ps2.txt" and
//                      "delete.txt"; a page whose file is not there speaks the client's own words
//   showcase_game_texts()       /LOCALE/XLOC_GM.EUS: "common.txt", "common_gm.txt" (the result
//                      boards' labels, kShowcaseResultLabels), "pause.txt" and "overlays.txt" (the
//                      HUD's pop-ups, captions and notices; showcase_overlay)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "testkit/bytes/member.hpp"

namespace kovo_testkit {

// Lines 0 to 7 of the showcase's "common_gm.txt": the result boards' labels.
inline const std::vector<std::string> kShowcaseResultLabels = {
    "FINAL SCORE", "DUNKS", "BLOCKS", "STEALS", "REBOUNDS", "TRICK POINTS", "TOP BALLERS", "POINTS"};

// The showcase's pop-up name of entry `entry` of the executable's move list `list` (0 tricks,
// 1 dunks, 2 lay-ups, 3 passes, 4 alley-oops).
[[nodiscard]] std::string showcase_move_name(std::size_t list, std::size_t entry);

// Line `line` of the showcase's "overlays.txt" (60 lines).
[[nodiscard]] std::string showcase_overlay(std::size_t line);

[[nodiscard]] std::vector<Member> showcase_front_end_texts();
[[nodiscard]] std::vector<Member> showcase_game_texts();

}  // namespace kovo_testkit
