/*
 * Fills a small synthetic primary disc in memory and turns it into an image. make() sets the
 * fields, add_to() places them at their disc paths, and image() and write() both go through
 * builder(), so a field changed after make() shows up in the next image built.
 */
#include "testkit/primary_disc.hpp"

#include "testkit/big_writer.hpp"
#include "testkit/locale_writer.hpp"
#include "testkit/model_writer.hpp"
#include "testkit/ssh_writer.hpp"

namespace kovo_testkit {

namespace {

std::vector<std::uint8_t> one_picture_sheet(const char* name, std::uint8_t red) {
  return ssh_sheet({{name, {ssh_picture(5, 1, 1, {red, 0, 0, 128})}}});
}

// A ball of one three-vertex strip.
std::vector<std::uint8_t> ball_model() {
  StaticBatch strip;
  for (int i = 0; i < 3; ++i) {
    // The vertices are (0, 0), (1, 1) and (2, 0): i % 2 lifts the middle one, so the triangle has
    // an area.
    strip.positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    strip.uvs.push_back({0, 0});
    strip.colours.push_back({128, 128, 128, 128});
  }
  ModelBuilder m("ball");
  m.microcode = {"static"};
  m.piece("ball", "tar_ball").payloads = {static_batch_stream(strip)};
  return m.build().bytes;
}

}  // namespace

SamplePrimaryDisc SamplePrimaryDisc::make() {
  SamplePrimaryDisc disc;
  disc.database = SampleDatabase::make();
  // The roster below counts on from this index, so the three players must be added in a row, with
  // none between them.
  const std::int16_t first = static_cast<std::int16_t>(
      add_player(disc.database.players, "Ines", "Barros", "IBA", {{0, 104}, {3, 2}, {8, 72}, {16, 60}}));
  add_player(disc.database.players, "Teo", "Lind", "TLI", {{0, 105}, {3, 2}, {8, 80}, {16, 70}});
  add_player(disc.database.players, "Rui", "Sato", "RSA", {{0, 106}, {3, 2}, {8, 76}, {16, 80}});
  add_team(disc.database.teams, "SUM", "Summit", "Owls",
           {first, static_cast<std::int16_t>(first + 1), static_cast<std::int16_t>(first + 2), -1, -1, -1});

  disc.executable.assign(4096, 0);
  // The cast keeps the low byte: i = 37 gives 259, stored as 3. The pattern repeats every 256
  // bytes.
  for (std::size_t i = 0; i < disc.executable.size(); ++i)
    disc.executable[i] = static_cast<std::uint8_t>(i * 7);
  disc.shared_archive = BigWriter()
                            .add("flare.ssh", one_picture_sheet("flar", 9))
                            .add("bala.o", ball_model())
                            .add("bala.ssh", one_picture_sheet("ball", 200))
                            .build();
  disc.front_end_texts = {{"poster.txt", locl_table({"Tonight", "The Pier"})},
                          {"score.txt", locl_table({"Home", "Away"})}};
  disc.game_texts = {{"common.txt", locl_table({"Yes", "No"})}};
  return disc;
}

void SamplePrimaryDisc::add_to(IsoBuilder& image) const {
  image.add_file("/SKPX_408.73", executable);
  database.add_to(image);
  image.add_file("/XF/XF000003", shared_archive);
  // The texts are packed here and not in make(), so they stay editable as members until then.
  image.add_file("/LOCALE/XLOC_FE.EUS", c0fb_container(front_end_texts));
  image.add_file("/LOCALE/XLOC_GM.EUS", c0fb_container(game_texts));
}

IsoBuilder SamplePrimaryDisc::builder() const {
  IsoBuilder image;
  add_to(image);
  return image;
}

std::vector<std::uint8_t> SamplePrimaryDisc::image() const { return builder().build().bytes; }

std::filesystem::path SamplePrimaryDisc::write(const std::filesystem::path& path) const {
  // A bare file name such as "out.iso" has an empty parent path, which leaves no folder to create.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  builder().build().write(path);
  return path;
}

}  // namespace kovo_testkit
