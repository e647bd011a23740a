/*
 * Builds small disc images and other paths in a temporary folder and compares what the disc check
 * reports with the expected verdicts, details and sentences. IsoBuilder lays out the images, and
 * the damaged ones are made by cutting the built bytes at a position taken from the builder's own
 * file table. The resulting path goes through check for the verdict alone, or through examine for
 * the verdict with its detail, and message turns a verdict into the sentence a user reads. The
 * wording is compared exactly, so a change of text in the checked code has to be made here too.
 */
#include "kovo_assets/disc/game_disc.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "testkit/disc/iso_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/wrong_discs.hpp"

#include <gtest/gtest.h>

namespace game_disc_test {
namespace {

using kovo_assets::game_disc::check;
using kovo_assets::game_disc::Verdict;
using kovo_testkit::IsoBuilder;
using kovo_testkit::TempDir;
using Bytes = std::vector<std::uint8_t>;

// At 5000 bytes it fills two sectors of 2048 and 904 bytes of a third, so a cut can fall inside
// it. The expected end offset in SaysWhatTheReaderMet uses the same 5000 and must change with it.
Bytes executable() {
  Bytes exe(5000);
  for (std::size_t i = 0; i < exe.size(); ++i) exe[i] = static_cast<std::uint8_t>(i * 7);
  return exe;
}

struct Case {
  const char* name;
  // Makes the file (or nothing) at the given path.
  std::function<void(const std::filesystem::path&)> make;
  Verdict expected;
};

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before check opens it.
void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(GameDisc, TellsTheGameFromOtherFiles) {
  const std::vector<Case> cases = {
      {"the game",
       [](const auto& p) { IsoBuilder().add_file("/SKPX_408.73", executable()).build().write(p); },
       Verdict::TheGame},
      {"executable named in lower case",
       [](const auto& p) { IsoBuilder().add_file("/skpx_408.73;1", executable()).build().write(p); },
       Verdict::TheGame},
      {"random bytes",
       [](const auto& p) {
         // 70000 bytes reach past sector 16 (byte 32768), where ISO 9660 keeps its first volume
         // descriptor, so the content has to be refused and not merely a short length.
         Bytes noise(70000);
         std::uint32_t x = 0x12345678;
         // A fixed start value gives the same noise on every run. The unsigned product wraps, and
         // the top byte of the state is kept.
         for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
         write_bytes(p, noise);
       },
       Verdict::NotAnImage},
      {"another disc",
       [](const auto& p) { IsoBuilder().add_file("/SLUS_123.45", executable()).build().write(p); },
       Verdict::NotTheGame},
      {"executable in a folder is not the main one",
       [](const auto& p) { IsoBuilder().add_file("/DATA/SKPX_408.73", executable()).build().write(p); },
       Verdict::NotTheGame},
      {"image cut inside the executable",
       [](const auto& p) {
         auto image = IsoBuilder().add_file("/SKPX_408.73", executable()).build();
         const auto extent = image.files.at("/SKPX_408.73");
         // Keeps 100 of the executable's 5000 bytes: its directory entry is still there, but its
         // data runs past the end.
         image.bytes.resize(std::size_t{extent.sector} * 2048 + 100);
         write_bytes(p, image.bytes);
       },
       Verdict::Damaged},
      {"image cut inside a later file",
       [](const auto& p) {
         auto image = IsoBuilder()
                          .add_file("/SKPX_408.73", executable())
                          .add_file("/DATA/LAST.BIN", executable())
                          .build();
         const auto extent = image.files.at("/DATA/LAST.BIN");
         // The cut leaves 10 bytes of LAST.BIN, so the verdict must be Damaged although the file
         // that suffers isn't the executable.
         image.bytes.resize(std::size_t{extent.sector} * 2048 + 10);
         write_bytes(p, image.bytes);
       },
       Verdict::Damaged},
      {"missing path", [](const auto&) {}, Verdict::Missing},
      {"link to nothing",
       [](const auto& p) { std::filesystem::create_symlink(p.parent_path() / "gone.iso", p); },
       Verdict::Missing},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }, Verdict::NotAnImage},
      // Opening a pipe for reading would wait for a writer forever.
      {"a pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, Verdict::NotAnImage},
  };
  for (const auto& c : cases) {
    // A new folder for each case, because all of them use the name disc.iso and some leave a link,
    // a folder or a pipe there.
    TempDir dir;
    const auto path = dir.path() / "disc.iso";
    c.make(path);
    EXPECT_EQ(check(path), c.expected) << c.name;
  }
}

TEST(GameDisc, TellsEachWrongDiscApart) {
  TempDir dir;
  // The helper supplies the expected verdict with each path, so a disc added there is covered here
  // without a new case.
  for (const auto& wrong : kovo_testkit::write_wrong_discs(dir.path())) {
    EXPECT_EQ(check(wrong.path), wrong.verdict) << wrong.what;
    // A program whose start failed on one says first what the check says of it.
    EXPECT_EQ(kovo_assets::game_disc::message(check(wrong.path)),
              kovo_assets::game_disc::message(wrong.verdict))
        << wrong.what;
    EXPECT_EQ(kovo_assets::game_disc::first_line(wrong.path, wrong.verdict),
              wrong.path.string() + ": " + std::string(kovo_assets::game_disc::message(wrong.verdict)));
  }
}

// The second line names what the reader met: for a copy cut short, the first file that reaches
// past the image's end and both ends; nothing of a path that names nothing.
TEST(GameDisc, SaysWhatTheReaderMet) {
  using kovo_assets::game_disc::examine;
  TempDir dir;
  auto image =
      IsoBuilder().add_file("/SKPX_408.73", executable()).add_file("/DATA/LAST.BIN", executable()).build();
  const auto extent = image.files.at("/DATA/LAST.BIN");
  // Used both to cut the image and to build the expected text, so the two can't drift apart.
  const std::size_t cut = std::size_t{extent.sector} * 2048 + 10;
  image.bytes.resize(cut);
  write_bytes(dir.path() / "cut.iso", image.bytes);
  const auto damaged = examine(dir.path() / "cut.iso");
  EXPECT_EQ(damaged.verdict, Verdict::Damaged);
  // The end is the offset just after the last byte. With the file at sector 30, it would end at
  // 61440 + 5000 = 66440 and the image at 61450.
  EXPECT_EQ(damaged.detail, "/DATA/LAST.BIN ends at byte " + std::to_string(extent.sector * 2048 + 5000) +
                                ", past the image's end at byte " + std::to_string(cut));

  IsoBuilder().add_file("/SLUS_123.45", executable()).build().write(dir.path() / "other.iso");
  EXPECT_EQ(examine(dir.path() / "other.iso").detail, "no /SKPX_408.73 on it");
  std::filesystem::create_directory(dir.path() / "folder.iso");
  EXPECT_EQ(examine(dir.path() / "folder.iso").detail, "it is a folder");
  // Nothing was created under this name, so the detail stays empty.
  EXPECT_EQ(examine(dir.path() / "nothing.iso").detail, "");
  IsoBuilder().add_file("/SKPX_408.73", executable()).build().write(dir.path() / "game.iso");
  EXPECT_EQ(examine(dir.path() / "game.iso").verdict, Verdict::TheGame);
  EXPECT_EQ(examine(dir.path() / "game.iso").detail, "");
}

TEST(GameDisc, SaysInOneSentenceWhatTheDiscIs) {
  using kovo_assets::game_disc::message;
  // An empty sentence means there is nothing to report, which the end of this test checks again on
  // a real image.
  EXPECT_EQ(message(Verdict::TheGame), "");
  EXPECT_EQ(message(Verdict::Missing), "That file doesn't exist.");
  EXPECT_EQ(message(Verdict::NotAnImage), "That file isn't a disc image the game can read (.iso).");
  EXPECT_EQ(message(Verdict::NotTheGame),
            "This disc isn't the USA PlayStation 2 release the game needs (SKPX-40873).");
  EXPECT_EQ(
      message(Verdict::GameCube),
      "That's a GameCube disc image: it goes beside the game's disc (--v3, --v1), and the game's own disc "
      "is the USA PlayStation 2 release (SKPX-40873).");
  EXPECT_EQ(
      message(Verdict::Damaged),
      "This is the game's disc, but a file on it can't be read: the image may be cut short or damaged.");
  // Of the game's disc in good order a program says nothing first: its own message stands alone.
  TempDir dir;
  const auto path = dir.path() / "disc.iso";
  IsoBuilder().add_file("/SKPX_408.73", executable()).build().write(path);
  EXPECT_EQ(kovo_assets::game_disc::message(check(path)), "");
}

}  // namespace
}  // namespace game_disc_test
