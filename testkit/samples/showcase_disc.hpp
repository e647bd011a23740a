// The disc a user tries the programs on without a disc of their own (kovo-sample-disc's
// default): every program's main work succeeds on it, through the same paths a console disc
// takes, and all of it is made up by the test kit.
//
// It is the match disc with Ana Pell (match_disc_with_ana, testkit/samples/online_roster.hpp) with the
// executable's pop-up move names, and besides:
//   - the career's disc (SamplePrimaryDisc::with_career): the career front end's art, layouts
//     and fonts, 244 player records and the move table the move pages list; records 234 to 243,
//     the created players' places, are created players as record 3 is ("New Player");
//   - the player table padded for online play (pad_for_online);
//   - the shell's files, the audio, the match's sounds and its texts (with_shell, with_audio,
//     with_match_sounds, with_match_texts);
//   - a look for every record: the player archive holds the stock players' entries of records 0
//     to 144 (with the body of build 2), the fixed models of records 145 to 233 and the referee,
//     and the parts archive every entry a created player's look may read, whatever the player
//     editor chooses;
//   - the words of a small made-up game, "Kovo Street", in the front end's and the game's text
//     files (testkit/samples/showcase_texts.hpp), and a main page (layout 3) of six labelled rows
//     with its legend and help clear of them and of its movie; the legends end at their place
//     and read "SELECT" and "BACK";
//   - the front end's backdrops shaded and striped rather than of one colour, and the menus' and
//     the film room's looping clips (/MOVIES/XLP0001.NFX to XLP0016.NFX, /MOVIES/FILMROOM/TEMP.NFX,
//     XMT0000.NFX and XMT0001.NFX), each a ball flying into a hoop over a floor of its own colour;
//   - two courts, /XF/PIER01.VIV and /XF/ROOF02.VIV: a floor with its lines and hoops with their
//     backboards and posts; a ball of the ball's size; players built of boxes (legs, arms, trunk,
//     neck and head);
//   - the reward cards: the grid's pictures, their fronts and backs, and a ring for the grid's
//     cursor;
//   - the match HUD's picture, /FE/HUD.SSH, of 256 x 256: panels, boxes, meters and bars in the
//     places the HUD cuts them from;
//   - the fonts with small letters (drawn as the capitals), so that names show whole;
//   - the result boards of a pick-up match in the in-game layouts (the teams' and the top
//     ballers'), with their labels in "common_gm.txt".
#pragma once

#include "testkit/samples/primary_disc.hpp"

namespace kovo_testkit {

[[nodiscard]] SamplePrimaryDisc showcase_disc();

}  // namespace kovo_testkit
