// The files a user may give a program in place of the game's disc, for the tests of every
// program's first line about them (kovo_assets/disc/game_disc.hpp): each written into a folder, with
// what the disc check makes of it.
//
//   "another game's disc"       an ISO 9660 image of one file, /SLUS_000.01   NotTheGame
//   "a file of two bytes"       "i\n"                                            NotAnImage
//   "random bytes"              70,000 bytes of a fixed generator                NotAnImage
//   "a GameCube disc image"     a plain GameCube disc of one file                GameCube
//   "a folder"                  an empty folder                                  NotAnImage
//   "a path that names nothing" nothing is written there                         Missing
//   "the game's disc cut short" the sample disc (SamplePrimaryDisc::make) cut    Damaged
//                               after its first third: its directory stays whole
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kovo_assets/disc/game_disc.hpp"

namespace kovo_testkit {

struct WrongDisc {
  std::string what;
  std::filesystem::path path;
  kovo_assets::game_disc::Verdict verdict;
};

// Writes each file of the list above into `folder` (which must exist).
[[nodiscard]] std::vector<WrongDisc> write_wrong_discs(const std::filesystem::path& folder);

}  // namespace kovo_testkit
