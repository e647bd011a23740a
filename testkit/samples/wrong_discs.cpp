/*
 * Makes inputs that the disc check must tell apart from the game's disc, and pairs each with the
 * verdict expected of it. One helper records an entry and hands its path to whatever writes the
 * file, so the path a test opens is the one that was written. The entries come back in the order
 * they were added.
 */
#include "testkit/samples/wrong_discs.hpp"

#include <cstdint>
#include <fstream>
#include <string_view>

#include "testkit/disc/iso_writer.hpp"
#include "testkit/gamecube/gcn_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

namespace kovo_testkit {

namespace {

using Verdict = kovo_assets::game_disc::Verdict;

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::vector<WrongDisc> write_wrong_discs(const std::filesystem::path& folder) {
  std::vector<WrongDisc> out;
  const auto add = [&](std::string what, std::string_view name, Verdict verdict) {
    out.push_back({std::move(what), folder / name, verdict});
    // The path goes back as a copy, since a lambda's deduced return type drops references, so a
    // later push_back that moves the vector's storage cannot leave it dangling.
    return out.back().path;
  };

  IsoBuilder()
      .add_file("/SLUS_000.01", std::string_view("another game"))
      .build()
      .write(add("another game's disc", "other.iso", Verdict::NotTheGame));
  write_bytes(add("a file of two bytes", "short.iso", Verdict::NotAnImage), {'i', '\n'});
  std::vector<std::uint8_t> noise(70000);
  std::uint32_t x = 0x12345678;
  // The state wraps at 32 bits, so the bytes are the same on every run; the top byte is used
  // because the low bits of such a generator repeat after short cycles.
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  write_bytes(add("random bytes", "noise.iso", Verdict::NotAnImage), noise);
  GcnWriter gamecube;
  gamecube.game_id("GW4E69").title("Street Game").dol_section(0, std::vector<std::uint8_t>(64, 0x60));
  gamecube.file("XF/Player.VIV", std::vector<std::uint8_t>(256, 7));
  write_bytes(add("a GameCube disc image", "gamecube.iso", Verdict::GameCube), gamecube.build().bytes);
  std::filesystem::create_directory(add("a folder", "folder.iso", Verdict::NotAnImage));
  (void)add("a path that names nothing", "nothing.iso", Verdict::Missing);
  std::vector<std::uint8_t> game = SamplePrimaryDisc::make().image();
  game.resize(game.size() / 3);
  write_bytes(add("the game's disc cut short", "cut.iso", Verdict::Damaged), game);
  return out;
}

}  // namespace kovo_testkit
