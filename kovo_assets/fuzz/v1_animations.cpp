// Reads arbitrary bytes as a first-title animation bank and the executable beside it, on a disc in
// memory, then decodes the rotations and the root path of every animation the way the exporter
// does, within the bank's decoding budget.
//
// Input: byte 0 bit 0 names the bank "anibot.ani" (names from the executable) or "anifront.ani"
// (names by position); bytes 1 to 4 the executable's length (big-endian, cut to what follows);
// the executable; the bank.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/gc_v1.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"
#include "testkit/gamecube/gcn_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  if (size < 5) return 0;
  const std::string name = (data[0] & 1) != 0 ? "anibot.ani" : "anifront.ani";
  const std::size_t declared =
      std::size_t{data[1]} << 24 | std::size_t{data[2]} << 16 | std::size_t{data[3]} << 8 | data[4];
  const std::span<const std::uint8_t> rest(data + 5, size - 5);
  const std::span<const std::uint8_t> dol = rest.first(std::min(declared, rest.size()));
  const std::span<const std::uint8_t> bank = rest.subspan(dol.size());

  // The executable lies in a file of its own; the header's executable offset is turned to it.
  kovo_testkit::GcnWriter writer;
  writer.file("anim/" + name, {bank.begin(), bank.end()});
  writer.file("sys/exe.dol", {dol.begin(), dol.end()});
  kovo_testkit::GcnDisc built = writer.build();
  for (const kovo_testkit::GcnPlaced& placed : built.files) {
    if (placed.path != "sys/exe.dol") continue;
    for (std::size_t k = 0; k < 4; ++k)
      built.bytes[0x420 + k] = static_cast<std::uint8_t>(placed.offset >> (24 - 8 * k));
  }
  auto image = gcn::Image::from_bytes(std::move(built.bytes));
  if (!image) return 0;
  auto disc = gcdisc::GcDisc::open(std::move(*image));
  if (!disc) return 0;

  auto animations = gc_v1::V1Animations::load(*disc, name);
  if (!animations) return 0;
  if (animations->names.size() != animations->entries.size()) __builtin_trap();
  std::uint64_t budget = animations->decode_budget();
  for (std::size_t i = 0; i < animations->entries.size(); ++i) {
    const std::uint64_t cost = animations->decode_cost(i);
    if (cost > budget) continue;
    budget -= cost;
    auto rotations = animations->rotations(i);
    if (!rotations) continue;
    for (const auto& frame : rotations->frames) {
      if (frame.size() != rotations->bones.size()) __builtin_trap();
    }
    (void)animations->root(i);
  }
  return 0;
}
