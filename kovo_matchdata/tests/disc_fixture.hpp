// The disc-data builder's view of the test kit's sample primary disc (testkit/samples/primary_disc.hpp):
// the disc itself, and everything the build reads from it, read with the readers the client and
// the server use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kovo_assets/anim_scripts/finishers.hpp"
#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/models/player.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_assets/motion/gait.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/models/model_writer.hpp"
#include "testkit/motion/staged_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>

namespace kovo_matchdata_test {

namespace ka = kovo_assets;
using Bytes = std::vector<std::uint8_t>;

using kovo_testkit::actor_payload;
using kovo_testkit::ActorLayout;
using kovo_testkit::command_payload;
using kovo_testkit::cue_payload;
using DiscLayout = kovo_testkit::SampleDiscSetup;

inline DiscLayout default_layout() { return {}; }

// The base class is built from the finished sample disc that `make` returns for the layout. `read`
// takes the executable and the skeleton straight from its members and opens the image for the
// files.
struct SyntheticDisc : kovo_testkit::SamplePrimaryDisc {
  explicit SyntheticDisc(const DiscLayout& layout = default_layout()) : SamplePrimaryDisc(make(layout)) {}
};

template <class T>
T value_of(ka::Result<T> r) {
  // A failed read throws with the error's own text, so a test stops at the cause instead of going
  // on with an empty value. The value is moved out, which lets it serve types that cannot be
  // copied.
  if (!r) throw std::runtime_error(r.error().to_string());
  return std::move(*r);
}

// Step programs for the synthetic disc: row 0 of each table plays a clip of the disc and every
// other row shares it.
inline std::string step_text() {
  std::string out;
  for (const auto& t : kovo_sim::body::steps::kTables) {
    out += fmt::format("{} 0\n  blend clip=walk frame=0 ticks=2\n  sweep to=3 ticks=3\n  end\n", t.name);
    // Starts at 1 because row 0 has its own program above. The loader wants a header for every
    // row, so a table of three rows gets two sharing lines.
    for (std::size_t r = 1; r < t.rows; ++r) out += fmt::format("{} {} = {} 0\n", t.name, r, t.name);
  }
  return out;
}

// Everything the build reads, read from a synthetic disc.
struct Read {
  std::shared_ptr<const kovo_sim::body::pose::Poses> poses;
  std::vector<ka::qwml::Bone> skeleton;
  ka::clip::Clips clips;
  ka::timeline::ScriptBank bank;
  ka::scripts::MoveScripts move_scripts;
  ka::gait::GaitData gait;
  ka::db::Table players;
  ka::db::Table teams;
  Bytes executable;
  // `read` leaves this member out of its initialiser list, so it takes this default; a test can
  // replace the text before calling `sources`.
  std::string steps = step_text();

  [[nodiscard]] kovo_matchdata::disc::Sources sources() const {
    // The values are matched by position, so their order here must follow what `Sources` expects.
    return {poses, skeleton, clips, bank, move_scripts, gait, players, teams, executable, steps};
  }
};

inline ka::gait::GaitData gait_records() {
  ka::gait::GaitData g;
  // Only the two rows and `word_d` vary between records; the remaining fields are the same fixed
  // values in all four.
  const auto record = [](std::uint16_t a, std::uint16_t b, std::uint32_t flags) {
    ka::gait::GaitRecord r;
    r.address = 0x4B8790;
    r.call = 0x163E20;
    r.program = 0x1234;
    r.row_a = a;
    r.row_b = b;
    r.word_a = 5;
    r.word_b = 0xFFFFFFFF;
    r.word_c = 3;
    r.distance = 1.5f;
    r.float_b = 0.125f;
    r.float_c = 0.375f;
    r.word_d = flags;
    return r;
  };
  g.records = {record(0, 2, 2), record(0, 7, 3), record(900, 1000, 0), record(1000, 2, 2)};
  return g;
}

// Mixes data parsed from the disc with tables filled in by hand: the gait records, region scripts,
// regions and loop distances do not come from the image. Any failed read throws.
inline Read read(const SyntheticDisc& disc) {
  auto iso = disc.open();
  auto poses = kovo_matchdata::disc::poses(iso);
  if (!poses) throw std::runtime_error(poses.error().to_string());

  ka::timeline::ScriptBank bank;
  bank.timelines = value_of(ka::timeline::parse_scripts(value_of(iso.read("/SCRIPTS/SCRIPTS.BIN"))));
  bank.animations = value_of(ka::timeline::animation_records(disc.executable));
  // Sizes the table first, since the next line writes to row 1 by index; the other rows stay
  // default.
  bank.region_scripts.assign(ka::timeline::kRegionScriptRows, {});
  bank.region_scripts[1] = {0, 1, 0, std::nullopt};
  // Each row is filled with one repeated value that cycles through 0..12, so row 12 holds 12 and
  // row 13 holds 0 again.
  for (std::size_t r = 0; r < ka::timeline::kRegionRows; ++r) {
    bank.regions.emplace_back(ka::timeline::kRegionRowLength, static_cast<std::uint8_t>(r % 13));
  }
  bank.finishers = value_of(ka::scripts::finishers_from_executable(disc.executable));
  bank.loop_distances = {{0, 1, 2.5f}};

  // The initialisers follow the member order of `Read` and are evaluated left to right. `poses`
  // and `bank` are moved from here, so the bank has to be complete by now.
  return Read{std::make_shared<const kovo_sim::body::pose::Poses>(std::move(*poses)),
              disc.skeleton,
              value_of(ka::clip::Clips::load_all(iso)),
              std::move(bank),
              value_of(ka::scripts::MoveScripts::from_executable(disc.executable)),
              gait_records(),
              value_of(ka::db::Table::read(iso, "/DATABASE/XDBPLYR.ADF")),
              value_of(ka::db::Table::read(iso, "/DATABASE/XDBTEAM.ADF")),
              disc.executable};
}

}  // namespace kovo_matchdata_test
