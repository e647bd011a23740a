// The GameCube discs of the exporter's tests and benchmarks, one of each sibling title, whose
// characters assemble, rebind onto the primary skeleton and show in a head shot, and whose
// animation banks bake onto it. Each is a builder, so a test can add or replace what it needs.
//
// Third title, gc_sample_v3_disc():
//   characters, in roster order: `league` league players "Kt_SAM Kt_STOCK", "Kt_SAM Kt_STOCK_2",
//   ... (keys "sam_stock", "sam_stock_2", ...; 78 in; the 22-bone rig "player"; a textured column
//   4 units tall, texture "skin"), the guest "Kt_TOVA" (key "tova", kind guest, 70 in, team "Far
//   Away", the 16-bone rig "tovrig", an untextured column 3.8 units tall) and the kovo character
//   "Kt_FLOAT" (key "float", a column that floats above its root, which no rebinding takes)
//   teams: "KtTEAM_HOME" (id 1, "Home Town") with the league players, "KtTEAM_VISITORS" (id 7,
//   "Far Away") with the guest
//   "/xf/player.viv": "player.o", "skeleton.o" (the stock rig, 22 bones), "tovrig.o", the parts
//   and "skin.gsh" (2 x 2: red, green, blue, white)
//   "/xf/anims.viv" (banks RefPack-packed, big-endian), each animation 3 frames unless said:
//     "anibfe.bin"   "createplayer_stand" (rig 0xC036), "walk_cycle_noball_01_3" (0x1DC5),
//                    "celeb01_FINAL" (0xF79B, 31 frames)
//     "anibig.bin"   "CREATEPLAYER_STAND" (0xC036, dropped: the name is taken), "face_blink"
//                    (0x1234: no rig of ours), "run_cycle_noball_01_2" (0xC016, with a root path)
//     "anibtrex.bin" "tova_stand" (0xD423, the guest's rig)
//   no "anibs2.bin", "anibin.bin" or "anibju.bin" (V3Options adds the last two)
//
// First title, gc_sample_v1_disc():
//   league players "bob" (75 in) and "tim" (78 in) of team 0, "Home Team", on the 22-bone rig
//   "small.o" with head parts 4 units tall; main.dol's delta table (index i adds (i - 128) / 256),
//   mirror table (bone 0 by mode 2 on itself, bones 1 and 5 partners by mode 0) and the names
//   "STANDTALL" and "RUN_3"
//   "/anim/anibot.ani"   "STANDTALL" (raw, 2 frames, 6 bones), "RUN_3" (packed and mirrored, 3
//                        frames)
//   "/anim/anifront.ani" "0" (raw, 1 frame), "1" (flags 4: not decoded), with `frameless` "2" (a
//                        pose of 6 bones and no frames: it decodes, to nothing to play)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "testkit/gamecube/gc_title_writer.hpp"

namespace kovo_testkit {

struct V3SampleOptions {
  std::size_t league = 1;
  // The guest's bank "anibtrex.bin".
  bool guest_bank = true;
  // "face_blink" in "anibig.bin".
  bool stray_rig = true;
  // "anibin.bin" (intro) and "anibju.bin" (judges): intro holds "createplayer_stand" too, of 5
  // frames.
  bool all_banks = false;
};
[[nodiscard]] V3DiscBuilder gc_sample_v3_disc(const V3SampleOptions& options = {});

struct V1SampleOptions {
  bool bottom_bank = true;
  // The animations of "anifront.ani" in place of the two above.
  std::vector<V1Animation> front = {};
  // A third animation "2" of "anifront.ani": 6 bones' pose and no frames.
  bool frameless = false;
};
[[nodiscard]] V1DiscBuilder gc_sample_v1_disc(const V1SampleOptions& options = {});

}  // namespace kovo_testkit
