// The sample disc as an online host needs it. The online roster rules ask a disc's player table
// for 240 to 308 records (the console disc's 234 stock and created players, then the records
// roster mods add), and the sample disc holds a handful; and they read the move lists of a
// match's players as rows of the move table, each row once, where the sample records hold row 0
// in every slot. Padding adds records that no team lists, each with a name of its own and every
// value cell 0, and leaves every record the one layup of row 0 with its other slots empty (-1);
// the teams, their players and their looks stay as they were.
#pragma once

#include <cstddef>

#include "testkit/samples/primary_disc.hpp"

namespace kovo_testkit {

inline constexpr std::size_t kOnlineRecords = 240;

// Empties the move slots past the first layup of every record of `disc`'s player table, then adds
// unlisted records up to kOnlineRecords (a table that holds as many gains none). Gives `disc`.
SamplePrimaryDisc& pad_for_online(SamplePrimaryDisc& disc);

// The disc `setup` makes (by default the match disc, MatchDisc) with one more stock player, Ana
// Pell (her model as tall as she is shown, as the server's check of a match world wants it), in
// the Harbor Gulls' line-up in place of the player without a body model.
[[nodiscard]] SamplePrimaryDisc match_disc_with_ana(const SampleDiscSetup& setup = MatchDisc::setup());

// The match disc on which the client starts, plays and hosts a whole match from the command
// line: match_disc_with_ana() with the player table padded for online play.
[[nodiscard]] SamplePrimaryDisc online_match_disc();

}  // namespace kovo_testkit
