// Staged special-move plans for the simulation's tests: native playbacks, actor tracks, ball
// cues, six players and a configuration that passes every check.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kovo_sim/body/player.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"

namespace brevanto_fixture {

using namespace kovo_sim::brevanto;
using kovo_sim::body::player::Player;

// speed counts 256ths of a frame per tick, so 256 plays one frame a tick. record[1] must be 1, or
// validate() refuses the playback. record[6] makes it cycle. first says whether it runs at once
// and uncompressed or after a six-tick hand-over.
inline NativePlayback playback(std::uint16_t frames, std::uint16_t speed, bool first, bool cycle = false) {
  NativePlayback p;
  p.frames = frames;
  p.speed = speed;
  p.end_fraction = 256;  // no end fraction
  p.first_in_slot = first;
  p.record[1] = 1;
  p.record[6] = cycle ? 1 : 0;
  return p;
}

// Animation 10 is also the animation of the hand track in valid_config, which is how hand_position
// finds points for these tracks.
inline ActorTrack track(std::uint16_t role, std::uint32_t start, float x, float z, float facing = 0.0f) {
  ActorTrack a;
  a.role = role;
  a.start = start;
  a.ticks = 20;
  a.x = x;
  a.z = z;
  a.facing = facing;
  a.animation = 10;
  a.rate = 1.0f;
  return a;
}

// Packs kind, source and target as 16-bit values, low byte first. A role of -1 becomes 0xFFFF, so
// both its bytes are 0xFF. Just the low byte of target_mode is stored, so keep it below 256.
inline BallCue cue(std::uint32_t start, std::uint32_t duration, std::uint16_t kind, std::int16_t source,
                   std::int16_t target, std::uint32_t target_mode = 0) {
  BallCue c;
  c.start = start;
  c.duration = duration;
  c.payload[0] = static_cast<std::uint8_t>(kind);
  c.payload[1] = static_cast<std::uint8_t>(kind >> 8);
  c.payload[2] = static_cast<std::uint8_t>(source);
  c.payload[3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(source) >> 8);
  c.payload[4] = static_cast<std::uint8_t>(target);
  c.payload[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(target) >> 8);
  c.payload[16] = static_cast<std::uint8_t>(target_mode);
  return c;
}

// Three a side: players 0..2 on team 0, 3..5 on team 1.
inline std::vector<Player> six_players() {
  std::vector<Player> out;
  for (std::size_t i = 0; i < 6; ++i) {
    // Player i stands at (i, 2i). The nearest-player tests work out their distances from these
    // spots.
    out.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{static_cast<float>(i), static_cast<float>(i) * 2.0f},
                     0.0f);
  }
  return out;
}

inline RegionMap uniform_map(std::uint8_t region) {
  RegionMap m;
  // One run of 320 columns fills a row exactly, so a finite court position lands in this region.
  m.rows.assign(kRegionRows, std::vector<RegionRun>{{320, region}});
  return m;
}

// A configuration that passes every check, with one of each record.
inline Config valid_config() {
  Config c;
  SequencePlan p;
  p.id = 5;
  p.binding = 0;
  p.frames = 100;
  ActorTrack a = track(0, 0, 1.0f, 2.0f);
  a.native = playback(31, 256, true);
  p.actors.push_back(a);
  // Role 3 enters at frame 10, so it has no pose before that.
  p.actors.push_back(track(3, 10, -1.0f, 0.0f));
  p.curves.push_back(Curve{0, 1, 1, 5, 15, 0.0f, 2.0f, 0.0f, 0.0f});
  p.ball_cues.push_back(cue(20, 10, 0, 0, 3));
  p.end_frame = 90;
  p.hold = Hold{40, 30, 2, 1};
  p.rerun = Rerun{30, 90, 100, 3};
  FinishTrack f;
  f.role = 3;
  f.start = 50;
  f.animation = 12;
  f.move_row = 130;
  f.spans.push_back(FinishSpan{0, 20, 0.0f, 19.0f});
  p.finishers.push_back(f);
  c.plans.push_back(p);
  // Region 1 points at plan 5 and the map below is region 1 everywhere, so start() finds this plan
  // from any finite position.
  c.variants[1][0] = 5;
  c.regions = uniform_map(1);
  c.scales = {1.0f, 1.2f};
  c.width_ratios = {1.0f, 1.5f};
  HandTrack h;
  h.animation = 10;
  h.points.assign(31, Point{0.5f, 4.0f, 0.25f});
  // A width ratio other than 1 requires offsets, one for each point.
  h.width_offsets.assign(31, Point{0.1f, 0.0f, 0.0f});
  c.hands.push_back(h);
  return c;
}

}  // namespace brevanto_fixture
