// A small synthetic disc for the disc-data builder's tests, made with the test kit: the player
// skeleton in its model archive, an executable with animation records, trick and finisher
// scripts, six animation banks, a staged script bank of two scripts and the sample database.
//
// Animation records (index: name):
//   0 walk, 1 walk (linked), 2 trick_spin, 3 trick_spin_left, 5 dribble_stand_flair_5_r,
//   7 nowhere (no clip on the disc), 900 finish_dunk
// Banks: ANIBIG walk, finish_dunk, orphan (no record names it); ANIBGB walk (a later copy, other
// data), trick_spin, trick_spin_left; ANIBIN dribble_stand_flair_5_r; the other three one
// orphan each.
// Staged script 0 (category 1, 60 frames): role 0 walking (cycling), role 1 on finish_dunk
// holding the ball from frame 10, role 6 on trick_spin; a facing key, an end at 50, a hold at 30
// and a replay window 5..25. Script 1 (category 0, 30 frames): role 0 on the linked walk.
// Region 1 plays scripts 0, 1 and 0 again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kovo_assets/anim.hpp"
#include "kovo_assets/clip.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/gait.hpp"
#include "kovo_assets/iso.hpp"
#include "kovo_assets/player.hpp"
#include "kovo_assets/scripts/finishers.hpp"
#include "kovo_assets/scripts/move_scripts.hpp"
#include "kovo_assets/timeline.hpp"
#include "kovo_net/disc.hpp"
#include "testkit/anim_writer.hpp"
#include "testkit/big_writer.hpp"
#include "testkit/db_tables.hpp"
#include "testkit/iso_writer.hpp"
#include "testkit/model_writer.hpp"
#include "testkit/scripts_writer.hpp"
#include "testkit/staged_writer.hpp"
#include "testkit/writer.hpp"

#include <fmt/format.h>

namespace kovo_net_test {

namespace ka = kovo_assets;
using Bytes = std::vector<std::uint8_t>;

// An actor record's 52-byte payload.
struct ActorSpec {
  std::array<float, 3> position{};
  std::uint16_t role = 0;
  std::uint16_t rate = 256;
  std::uint16_t animation = 0;
  std::int16_t facing = 0;
  std::int16_t end_fraction = 256;
  std::array<std::uint8_t, 16> flags{0, 1};  // byte 1 set: a playback the console supports
};

inline Bytes actor_payload(const ActorSpec& a) {
  kovo_testkit::Writer w;
  for (float v : a.position) w.f32_le(v);
  w.u16_le(a.role).u16_le(a.rate).u16_le(0).u16_le(a.animation);
  w.fill(8).fill(2);
  w.u16_le(static_cast<std::uint16_t>(a.facing)).u16_le(static_cast<std::uint16_t>(a.end_fraction)).fill(2);
  for (std::uint8_t b : a.flags) w.u8(b);
  return w.bytes();
}

// A command's 36 argument bytes: group at 33, number at 0, u32 words at 8, 12, 16.
inline Bytes command_payload(std::uint8_t group, std::uint16_t number,
                             std::array<std::uint32_t, 3> words = {}) {
  Bytes p(36, 0);
  p[0] = static_cast<std::uint8_t>(number);
  p[1] = static_cast<std::uint8_t>(number >> 8);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < 4; ++k) p[8 + 4 * i + k] = static_cast<std::uint8_t>(words[i] >> (8 * k));
  }
  p[33] = group;
  return p;
}

// A ball cue's payload: kind, source, target, and a marker byte at 20 to follow into shot cues.
inline Bytes cue_payload(std::uint16_t kind, std::int16_t source, std::int16_t target) {
  Bytes p = command_payload(0, kind);
  p[2] = static_cast<std::uint8_t>(source);
  p[3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(source) >> 8);
  p[4] = static_cast<std::uint8_t>(target);
  p[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(target) >> 8);
  p[12] = 7;  // shot kind
  return p;
}

inline kovo_testkit::AnimChannel rotation_frames(std::size_t frames, float turn) {
  std::vector<std::vector<std::array<float, 4>>> f;
  for (std::size_t i = 0; i < frames; ++i) {
    const float s = turn * static_cast<float>(i);
    f.push_back({{0, s, 0, 1}, {s, 0, 0, 1}, {0, 0, s, 1}});
  }
  return kovo_testkit::raw_pose_quaternions({0, 15, 19}, f);
}

struct DiscSpec {
  // The staged scripts as the bank stores them.
  std::vector<kovo_testkit::StagedScript> scripts;
  std::uint32_t walk_states = 0x4;
  std::int16_t player_cell = 17;  // a value cell of player 0 (column 5)
};

inline DiscSpec default_spec() {
  DiscSpec layout;
  kovo_testkit::StagedScript s0(1, 60);
  ActorSpec walker{{1, 0, 2}, 0, 256, 0, 90};
  walker.flags[6] = 1;  // cycles
  ActorSpec finisher{{3, 0, -2}, 1, 256, 900, 0};
  ActorSpec extra{{0, 0, 0}, 6, 512, 2, 0};
  s0.raw_record(0, 0, 60, actor_payload(walker))
      .raw_record(0, 0, 40, actor_payload(finisher))
      .raw_record(0, 0, 30, actor_payload(extra))
      .key(20, 180, 0, 0, 3, 1)
      .raw_record(1, 10, 5, cue_payload(1, 1, -1))
      .raw_record(1, 50, 0, command_payload(3, 0))
      .raw_record(1, 30, 0, command_payload(1, 2, {3, 1, 0}))
      .raw_record(1, 5, 20, command_payload(1, 0, {2, 0, 50}));
  kovo_testkit::StagedScript s1(0, 30);
  ActorSpec mirrored{{0, 0, 0}, 0, 384, 1, -45};
  s1.raw_record(0, 0, 30, actor_payload(mirrored));
  layout.scripts = {s0, s1};
  return layout;
}

struct SyntheticDisc {
  kovo_testkit::IsoImage image;
  Bytes executable;
  std::vector<ka::qwml::Bone> skeleton = kovo_testkit::player_skeleton();
  kovo_testkit::SampleDatabase database = kovo_testkit::SampleDatabase::make();

  explicit SyntheticDisc(const DiscSpec& layout = default_spec()) {
    using kovo_testkit::AnimBankBuilder;
    using kovo_testkit::constant_states;
    using kovo_testkit::still_translation;

    kovo_testkit::ScriptsExeBuilder exe;
    exe.animation(0, "walk")
        .animation(1, "walk", true)
        .animation(2, "trick_spin")
        .animation(3, "trick_spin_left");
    exe.animation(5, "dribble_stand_flair_5_r").animation(7, "nowhere").animation(900, "finish_dunk");
    const std::uint32_t spin =
        exe.script("spin", kovo_testkit::Bytecode().blend(2, 0, 4, {{0xF8, 3}}).step(3).end());
    exe.trick(0, {.script = spin});
    const std::uint32_t fin = exe.script(
        "fin", kovo_testkit::Bytecode().move_to(10, 5).op_9b(0x8080).move_to(2, 3).marker(21).end());
    exe.finisher(0, 900, fin);
    executable = exe.build();

    std::vector<AnimBankBuilder> banks;
    for (const char* name : {"ANIBIG", "ANIBGB", "ANIBIN", "ANIBOUT", "ANIBFE", "ANIFIG"})
      banks.emplace_back(name);
    banks[0].animation("walk", {rotation_frames(4, 0.1f)}, still_translation(4),
                       constant_states(4, layout.walk_states));
    banks[0].animation(
        "finish_dunk", {rotation_frames(6, 0.05f)},
        kovo_testkit::key_translation({{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}, {4, 8, 12}, {5, 10, 15}}),
        constant_states(6, 0x8));
    banks[0].animation("orphan", {rotation_frames(2, 0.2f)}, still_translation(2), constant_states(2, 0));
    banks[1].animation("walk", {rotation_frames(5, 0.3f)}, still_translation(5), constant_states(5, 0x8));
    banks[1].animation("trick_spin", {rotation_frames(3, 0.1f)}, still_translation(3),
                       constant_states(3, 0x8));
    banks[1].animation("trick_spin_left", {rotation_frames(3, 0.1f)}, still_translation(3),
                       constant_states(3, 0x4));
    banks[2].animation("dribble_stand_flair_5_r", {rotation_frames(2, 0.1f)}, still_translation(2),
                       constant_states(2, 0xC));
    for (std::size_t b = 3; b < banks.size(); ++b) {
      banks[b].animation("orphan_" + std::to_string(b), {rotation_frames(2, 0.1f)}, still_translation(2),
                         constant_states(2, 0));
    }

    kovo_testkit::BigWriter archive;
    for (std::size_t i = 0; i < ka::player::kSkeletonEntry; ++i)
      archive.add("m" + std::to_string(i), Bytes{});
    archive.add("skeleton", kovo_testkit::skeleton_object(skeleton).bytes);

    kovo_testkit::IsoBuilder b;
    b.add_file("/SKPX_408.73", executable);
    for (std::size_t i = 0; i < banks.size(); ++i) {
      b.add_file(ka::anim::BANK_PATHS[i], banks[i].build().bytes);
    }
    b.add_file("/XF/XF000002", archive.build());
    b.add_file("/SCRIPTS/SCRIPTS.BIN", kovo_testkit::staged_bank(layout.scripts));
    database.players.cell(0, 5, layout.player_cell);
    database.add_to(b);
    image = b.build();
  }

  [[nodiscard]] ka::iso::Iso open() const {
    auto iso = ka::iso::Iso::open(ka::iso::ImageReader::from_bytes(image.bytes));
    if (!iso) throw std::runtime_error(iso.error().to_string());
    return std::move(*iso);
  }
};

template <class T>
T value_of(ka::Result<T> r) {
  if (!r) throw std::runtime_error(r.error().to_string());
  return std::move(*r);
}

// Step programs for the synthetic disc: row 0 of each table plays a clip of the disc and every
// other row shares it.
inline std::string step_text() {
  std::string out;
  for (const auto& t : kovo_sim::body::steps::kTables) {
    out += fmt::format("{} 0\n  blend clip=walk frame=0 ticks=2\n  sweep to=3 ticks=3\n  end\n", t.name);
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
  std::string steps = step_text();

  [[nodiscard]] kovo_net::disc::Sources sources() const {
    return {poses, skeleton, clips, bank, move_scripts, gait, players, teams, executable, steps};
  }
};

inline ka::gait::GaitData gait_records() {
  ka::gait::GaitData g;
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

inline Read read(const SyntheticDisc& disc) {
  auto iso = disc.open();
  auto poses = kovo_net::disc::poses(iso);
  if (!poses) throw std::runtime_error(poses.error().to_string());

  ka::timeline::ScriptBank bank;
  bank.timelines = value_of(ka::timeline::parse_scripts(value_of(iso.read("/SCRIPTS/SCRIPTS.BIN"))));
  bank.animations = value_of(ka::timeline::animation_records(disc.executable));
  bank.region_scripts.assign(ka::timeline::kRegionScriptRows, {});
  bank.region_scripts[1] = {0, 1, 0, std::nullopt};
  for (std::size_t r = 0; r < ka::timeline::kRegionRows; ++r) {
    bank.regions.emplace_back(ka::timeline::kRegionRowLength, static_cast<std::uint8_t>(r % 13));
  }
  bank.finishers = value_of(ka::scripts::finishers_from_executable(disc.executable));
  bank.loop_distances = {{0, 1, 2.5f}};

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

}  // namespace kovo_net_test
