// Crafted GameCube images for the bounded-work tests of the disc-image readers and of what reads
// through them (the game's registration of a disc, the exporter): each is a small disc in one of
// the containers, a few kilobytes to 64 KiB, that declares far more than it holds or points its
// tables where they must not.
//
//   for (const kovo_testkit::HostileImage& h : kovo_testkit::hostile_gcn_images(base, "/database/t.ndf")) {
//     const auto run = kovo_testkit::measure(h.bytes.size(), [&] { return read_everything(h.bytes); });
//     ...  // within the budget, and the error holds h.error
//   }
//
// Shapes, in every container that can hold them (CISO of 32 KiB blocks; WIA purge and LZMA2;
// RVZ zstd, bzip2 and stored, 32 KiB chunks):
//   a whole disc declared, and `table` declared as nearly all of it (0x50000000 bytes; CISO,
//   whose disc is 0x3FFC0000 bytes, 0x30000000; RVZ stored, which stands for 64 MiB, 63 MiB)
//   the FST at its largest (16 MiB), the DOL at its largest (32 MiB)
// and in one container each:
//   WIA chunks of 32 MiB, the most the reader takes, so that one group is far past the image
//   a group record at its fields' maxima; a group record pointing past the end of the file;
//   every group record pointing at the first group's bytes
//   two raw-data stretches naming one group record for groups of other lengths (WIA purge, whose
//   groups decode to any length; RVZ, a group of zeros)
//   a packed group of hundreds of empty padding runs; one of a thousand one-byte padding runs
//   a CISO of 16 MiB blocks; a GCZ head declaring a whole disc (refused)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/gamecube/gcn_writer.hpp"

namespace kovo_testkit {

struct HostileImage {
  std::string name;
  std::vector<std::uint8_t> bytes;
  // A part of the one error that reading the disc ends in; empty for a shape that may also read
  // (its bytes are only wrong, or only larger than they look).
  std::string error;
};

// The shapes over the disc `base` builds, whose plain bytes should fit in 32 KiB. `table` is the
// path of a file the readers read whole, as added to `base` ("database/xdbplyr.ndf").
[[nodiscard]] std::vector<HostileImage> hostile_gcn_images(const GcnWriter& base, std::string_view table);

}  // namespace kovo_testkit
