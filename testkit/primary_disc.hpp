// A small primary disc for the client's tests: what its start-up reads before the window opens.
//
//   /SKPX_408.73           a stand-in for the main executable (bytes only: it reads whole, so the
//                          image counts as the game's disc; nothing parses it yet)
//   /DATABASE/*.ADF        the sample database (db_tables.hpp) with one more full team:
//                          team 0 Harbor Gulls (players 0..2), team 1 Created Team (player 3, too
//                          few to play), team 2 Summit Owls (players 4..6)
//   /XF/XF000003           the shared court archive: "flare.ssh" and the ball of letter a
//                          ("bala.o", "bala.ssh")
//   /LOCALE/XLOC_FE.EUS    front-end texts: "poster.txt", "score.txt"
//   /LOCALE/XLOC_GM.EUS    game texts: "common.txt"
//
// Tests change the fields before writing the image, or add files through `builder()`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "testkit/db_tables.hpp"
#include "testkit/iso_writer.hpp"
#include "testkit/member.hpp"

namespace kovo_testkit {

struct SamplePrimaryDisc {
  SampleDatabase database;
  std::vector<std::uint8_t> executable;
  std::vector<std::uint8_t> shared_archive;
  std::vector<Member> front_end_texts;
  std::vector<Member> game_texts;

  static SamplePrimaryDisc make();

  // The disc's files added to an image being built.
  void add_to(IsoBuilder& image) const;
  [[nodiscard]] IsoBuilder builder() const;
  [[nodiscard]] std::vector<std::uint8_t> image() const;
  // Writes the image to `path`, creating its folder; gives `path`.
  std::filesystem::path write(const std::filesystem::path& path) const;
};

}  // namespace kovo_testkit
