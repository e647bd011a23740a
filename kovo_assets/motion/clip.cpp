/*
 * Turns bank tracks into named clips and samples them for poses. Clips::load_all parses the banks,
 * builds each clip through Clips::load and stores it by name under a shared memory limit. Rotation
 * and root sampling both go through pick, which turns a time into two neighbouring frames and a
 * fraction. Joint positions chain those samples down the skeleton as 3 x 4 transforms, with
 * mirroring and body scale applied per bone. A clip's bone index has to be filled after its
 * rotations are set and before it is sampled.
 */
#include "kovo_assets/motion/clip.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/text.hpp"
#include "base/vec.hpp"

namespace kovo_assets::clip {

namespace {

using error::Error;

// The required names in their groups (see required() in the header).
constexpr std::array<std::string_view, 34> kSingles{
    "createplayer_stand",
    "createplayer_look",
    "STANDRELAX_ANTICIPATION_01_2",
    "defensivestand02_faceup",
    "WALK_CYCLE_NOBALL_01_3",
    "RUN_CYCLE_NOBALL_01_2",
    "RUN_CYCLE_NOBALL_06_1",
    "dribble_stand_flair_5_r",
    "WALK_CYCLE_WBALL_01_3_R",
    "RUN_CYCLE_WBALL_01_4_R",
    "RUN_CYCLE_WBALL_06_1_R",
    "jumpshot_r_3",
    "dunk_1hnd_r_1",
    "jogpass_2handchest",
    "swipe_in_mid_l_1",
    "STANDBLOCK_FREESTYLE01_2_R",
    "rebound_l_1",
    "SUPERDUNK_360_TOMMAHAWK_R",
    "STEALCOUNTER_1_2",
    "BVSHOTLVL1_SHORT_RANGE_3_R",
    "BVSHOTLVL1_LONG_RANGE_5_R",
    "BVSHOT_PRAYER_01_8_R",
    "alleyoop05_overhead_r",
    "KICKPASS01_3_R",
    "PASSOUT_OFFDEFENDER_NODRIBBLE_5_R",
    "PASSOUT_OFFBACKBOARD_NODRIBBLE_7_R",
    "postpass_2handlob_l",
    "relaxpass_2handchest",
    "1footjoglayup01_notrans_l",
    "STANDDRIB_FAKEPULLUP_2_L",
    "jumpshot_fade_r_2",
    "DNK_PUTBACK_ONEHAND_01_4_R",
    "standblock08_goaltend_notrans",
    "diveforball_notrans",
};

// Groups 3, 4 and 5 share three names, so the required list counts entries and not distinct clips.
constexpr std::array<std::string_view, 18> kDribbles{
    // Dribble group 1.
    "jogdribxover02_fin_r_switch",
    "jogdribinsideout01_r",
    "standdrib_spin45_l",
    "jogdribinsideout03_l",
    // Group 2.
    "jogdribbehindback_l",
    "jogdrib360spin_l",
    "standdrib_xoverbetweenlegs_l",
    "jogdribxover05_double_l",
    // Group 3, without its standing crossover (third).
    "standdrib360spinthrulegs_l",
    "standdrib_xoveraroundhead_l",
    "jogdribxover07_killer2_r",
    // Group 4.
    "STANDDRIB_KICKTHRULEGS_4_R",
    "standdrib_xoverbehindheadthru_l",
    "standdribflair_jumpballxover_l",
    "standdrib_thrudefenderslegs_l",
    // Group 5, without the same crossover (second).
    "standdrib360spinthrulegs_l",
    "standdribflair_jumpballxover_l",
    "STANDDRIB_KICKTHRULEGS_4_R",
};

// The celebrations and reactions: the first three celebrations, the two jogging ones, a dance,
// the ten freestyle celebrations, a pick-up and four reactions.
constexpr std::array<std::string_view, 21> kCelebrationsAndReactions{
    kCelebrations[0],           kCelebrations[1],           kCelebrations[2],
    kCelebrations[13],          kCelebrations[14],          "stand_dance_1",
    kCelebrations[3],           kCelebrations[4],           kCelebrations[5],
    kCelebrations[6],           kCelebrations[7],           kCelebrations[8],
    kCelebrations[9],           kCelebrations[10],          kCelebrations[11],
    kCelebrations[12],          "SIG_MOVE_PICKUP_08_4",     "REACTIONS_FREESTYLE_01_2",
    "REACTIONS_FREESTYLE_02_4", "REACTIONS_FREESTYLE_03_1", "REACTIONS_FREESTYLE_04_2",
};

constexpr std::array<std::string_view, 4> kKnockDowns{
    "react_brokenankles",
    "react_stumbleback",
    "react_sidestumble_r",
    "standfallbackward_notrans",
};

// Concatenates the groups in argument order at compile time. The comma fold runs left to right, so
// `at` is the start of the group being copied: 0, 34, 52, 73 and 78 for the call below, ending at
// 82.
template <std::size_t... N>
constexpr std::array<std::string_view, (N + ...)> joined(const std::array<std::string_view, N>&... groups) {
  std::array<std::string_view, (N + ...)> out{};
  std::size_t at = 0;
  ((std::copy(groups.begin(), groups.end(), out.begin() + at), at += N), ...);
  return out;
}

// The declared size has to equal the sum of the group sizes, 34 + 18 + 21 + 5 + 4 = 82. Adding or
// removing a name without changing kRequired stops the build.
constexpr std::array<std::string_view, kRequired> kRequiredNames =
    joined(kSingles, kDribbles, kCelebrationsAndReactions, kOutros, kKnockDowns);

// The position in this table is the bone index. The partner table below and the hip and shoulder
// indices in sample_joint_position depend on this order.
constexpr std::array<std::string_view, kCanonicalBones> kCanonicalNames = {
    "Root",        "LThigh",     "LLowLeg",  "LFoot",      "LToe",        "RThigh",    "RLowLeg", "RFoot",
    "RToe",        "LowerTorso", "MidTorso", "UpperTorso", "LCollarBone", "LUpperArm", "LLowArm", "LHand",
    "RCollarBone", "RUpperArm",  "RLowArm",  "RHand",      "Neck",        "Head",
};

// Left legs, collar bones and arms exchange with the right ones.
constexpr std::array<std::size_t, kCanonicalBones> kCanonicalPartners = {
    0, 5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15, 20, 21,
};

// Two neighbouring frames and how far between them a time lies.
struct Pick {
  std::size_t i = 0;
  std::size_t next = 0;
  float t = 0;
};

// With 10 frames, time 12.5 clamps to frame 9 with t = 0, while looped it wraps to 2.5: frames 2
// and 3, t = 0.5. Looped time -0.5 becomes 9.5, which blends the last frame into frame 0.
Pick pick(std::size_t frames, bool looped, float time) {
  // Zero frames count as one, so that the remainder, the modulo and `count - 1` below stay
  // defined.
  const std::size_t count = std::max<std::size_t>(frames, 1);
  const float n = static_cast<float>(count);
  float w;
  if (looped) {
    w = std::fmod(time, n);
    // fmod keeps the sign of the time, so a negative remainder is moved up by one period.
    if (w < 0) w = w + n;
  } else {
    w = kovo_base::min_number(n - 1, kovo_base::max_number(0.0f, time));
  }
  Pick p;
  // The cap matters for looped times just below zero: with 10 frames, -1e-9 + 10 rounds to 10 in
  // single precision, one past the last frame.
  p.i = std::min(count - 1, kovo_base::sat_cast<std::size_t>(std::floor(w)));
  p.next = looped ? (p.i + 1) % count : std::min(count - 1, p.i + 1);
  p.t = w - std::trunc(w);
  return p;
}

using kovo_base::vec::dot;
using kovo_base::vec::normalised;

// The blend of two frames brought to unit length. The console divided by the blend's length even
// when it vanished (a frame and its negation, halfway), handing NaNs to the skinning; we take the
// nearer frame instead, and the identity when that has no length either.
Quat blend_to_unit(const Quat& q, const Quat& q0, const Quat& q1, float t) {
  // A vanished blend shows up as non-finite components after the division, hence the test on the
  // result and not on the length.
  const Quat u = normalised(q);
  if (std::isfinite(u[0]) && std::isfinite(u[1]) && std::isfinite(u[2]) && std::isfinite(u[3])) return u;
  const Quat near = normalised(t < 0.5f ? q0 : q1);
  if (std::isfinite(near[0]) && std::isfinite(near[1]) && std::isfinite(near[2]) && std::isfinite(near[3])) {
    return near;
  }
  return {0, 0, 0, 1};
}

// Row-major 3 x 4 affine transform.
using Affine = std::array<float, 12>;

// Scaling the columns of the rotation matrix means a point is scaled along the bone's own axes
// first, then rotated, then translated. The matrix formula expects a unit quaternion.
Affine local_transform(const Quat& q, const Vec3& scale, const Vec3& translation) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const std::array<float, 9> r = {
      1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
      2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
      2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y),
  };
  Affine m{};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t col = 0; col < 3; ++col) m[row * 4 + col] = r[row * 3 + col] * scale[col];
    m[row * 4 + 3] = translation[row];
  }
  return m;
}

// The product a * b, so b acts first and a is the parent. The missing fourth row is taken as (0,
// 0, 0, 1), which is why a's translation enters the last column alone.
Affine compose(const Affine& a, const Affine& b) {
  Affine m{};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      float v = a[row * 4] * b[col] + a[row * 4 + 1] * b[4 + col] + a[row * 4 + 2] * b[8 + col];
      if (col == 3) v += a[row * 4 + 3];
      m[row * 4 + col] = v;
    }
  }
  return m;
}

}  // namespace

std::span<const std::string_view> required() { return kRequiredNames; }

// ---------------------------------------------------------------------------------------------
// Sampling
// ---------------------------------------------------------------------------------------------

void Clip::index_bones() {
  // The array starts out as zeros, which would read as slot 0 for each bone, so this has to run
  // whenever `rotations` is replaced. Bone numbers are bytes and therefore fit the 256 entries.
  slot_of_bone.fill(-1);
  for (std::size_t k = 0; k < rotations.bones.size(); ++k)
    slot_of_bone[rotations.bones[k]] = static_cast<std::int16_t>(k);
}

// Looks up the bone's slot, reads that slot in the two picked frames and blends them as `source`
// demands.
std::optional<Quat> Clip::rotation(std::size_t bone, bool looped, float time) const {
  if (bone >= slot_of_bone.size() || slot_of_bone[bone] < 0 || rotations.frames.empty()) return std::nullopt;
  const auto slot = static_cast<std::size_t>(slot_of_bone[bone]);
  const Pick p = pick(frame_count(), looped, time);
  const std::vector<Quat>& f0 = rotations.frames[p.i];
  const std::vector<Quat>& f1 = rotations.frames[p.next];
  // Checked for both frames, since nothing here enforces that a frame holds one quaternion per
  // listed bone.
  if (slot >= f0.size() || slot >= f1.size()) return std::nullopt;
  const Quat q0 = f0[slot];
  Quat q1 = f1[slot];
  const float t = p.t;

  switch (source) {
    case RotationSource::Native: {
      Quat q;
      // The signs are not compared here, so a frame and its negation cancel to zero at t = 0.5;
      // blend_to_unit then returns the nearer frame, which at exactly 0.5 is q1.
      for (std::size_t k = 0; k < 4; ++k) q[k] = q0[k] + t * (q1[k] - q0[k]);
      return blend_to_unit(q, q0, q1, t);
    }
    case RotationSource::NativeRaw: {
      Quat diff, sum, a, b, q;
      for (std::size_t k = 0; k < 4; ++k) {
        diff[k] = q1[k] - q0[k];
        sum[k] = q1[k] + q0[k];
        a[k] = t * q1[k];
        b[k] = (1 - t) * q0[k];
      }
      // The difference is longer than the sum exactly when the dot product of q0 and q1 is
      // negative, apart from rounding. For q0 = (0, 0, 0, 1) and q1 = (0, 0, 0, -1) the squares
      // are 4 and 0, so q0 is negated and the blend stays at -1 instead of passing through zero.
      const bool flip = dot(diff, diff) > dot(sum, sum);
      for (std::size_t k = 0; k < 4; ++k) q[k] = a[k] + (flip ? -b[k] : b[k]);
      return blend_to_unit(q, q0, q1, t);
    }
    case RotationSource::Normalized:
      break;
  }

  // Spherical interpolation along the shorter arc; nearly equal rotations blend linearly.
  float d = dot(q0, q1);
  // q and -q are the same rotation, so negating the local copy of q1 changes the path and not the
  // end pose.
  if (d < 0) {
    for (float& c : q1) c = -c;
    d = -d;
  }
  Quat q;
  // The threshold is 1 - 2^-23, two float steps below 1. It keeps sin(theta) away from zero as a
  // divisor and catches products that round above 1, for which acos has no value.
  if (d > std::bit_cast<float>(std::uint32_t{0x3F7FFFFE})) {
    for (std::size_t k = 0; k < 4; ++k) q[k] = (1 - t) * q0[k] + t * q1[k];
    return blend_to_unit(q, q0, q1, t);
  }
  const float theta = kovo_base::math::acos(d);
  const float s0 = kovo_base::math::sin((1 - t) * theta), s1 = kovo_base::math::sin(t * theta),
              s = kovo_base::math::sin(theta);
  // The weights keep unit inputs at unit length apart from rounding, so no renormalising follows.
  // This relies on the unit quaternions that Bank::rotations delivers for this source.
  for (std::size_t k = 0; k < 4; ++k) q[k] = (q0[k] * s0 + q1[k] * s1) / s;
  return q;
}

// Time is picked on the rotation frame count, not the track's length. A shorter track holds its
// last position: with 10 frames and 8 positions, frames 8 and 9 read position 7. When looped, the
// last frame blends back towards the first position.
std::optional<Vec3> Clip::root(bool looped, bool in_place, float time) const {
  if (!root_track || root_track->empty()) return std::nullopt;
  const std::vector<Vec3>& track = *root_track;
  const Pick p = pick(frame_count(), looped, time);
  const std::size_t last = track.size() - 1;
  const Vec3& a = track[std::min(p.i, last)];
  const Vec3& b = track[std::min(p.next, last)];
  const float t = p.t;
  // Height is blended even with `in_place`, so jumps still leave the ground.
  const float y = b[1] * t + a[1] * (1 - t);
  float x, z;
  if (in_place) {
    x = track[0][0];
    z = track[0][2];
  } else {
    x = b[0] * t + a[0] * (1 - t);
    z = t * b[2] + (1 - t) * a[2];
  }
  return Vec3{x * kRootUnit, y * kRootUnit, z * kRootUnit};
}

// Bits outside the pairs pass through, and mirroring twice gives the word back. For example 0x41
// (bits 0 and 6) becomes 0x202 (bits 1 and 9).
std::uint32_t mirror_state(std::uint32_t s) {
  constexpr std::array<std::pair<unsigned, unsigned>, 5> kPairs = {
      {{0, 1}, {2, 3}, {6, 9}, {7, 10}, {8, 11}}};
  std::uint32_t out = s;
  for (const auto& [a, b] : kPairs) {
    const std::uint32_t bit_a = (s >> a) & 1u, bit_b = (s >> b) & 1u;
    // Both bits are read from `s` and both are cleared in `out` before being set crosswise, so
    // neither overwrites the other.
    out = (out & ~((1u << a) | (1u << b))) | (bit_a << b) | (bit_b << a);
  }
  return out;
}

std::uint32_t Clip::state_at_mirrored(std::size_t frame, bool mirrored) const {
  // Wraps on the number of state words, which may differ from the rotation frame count.
  const std::uint32_t s = states.empty() ? 0 : states[frame % states.size()];
  return mirrored ? mirror_state(s) : s;
}

// ---------------------------------------------------------------------------------------------
// Skeletons
// ---------------------------------------------------------------------------------------------

bool is_canonical(std::span<const qwml::Bone> skeleton) {
  // Extra bones after the first 22 are allowed; a shorter skeleton must be refused before the loop
  // indexes it.
  if (skeleton.size() < kCanonicalBones) return false;
  for (std::size_t i = 0; i < kCanonicalBones; ++i) {
    if (skeleton[i].name != kCanonicalNames[i]) return false;
  }
  return true;
}

MirrorLayout mirror_layout(std::span<const qwml::Bone> skeleton) {
  MirrorLayout layout;
  layout.canonical = is_canonical(skeleton);
  layout.partners.resize(skeleton.size());
  for (std::size_t j = 0; j < skeleton.size(); ++j) {
    if (layout.canonical) {
      layout.partners[j] = j < kCanonicalBones ? kCanonicalPartners[j] : j;
      continue;
    }
    layout.partners[j] = j;
    const std::string& name = skeleton[j].name;
    // The first letter is just a hint: "Root" looks for "Loot", finds none and stays its own
    // partner, while "LHand" finds "RHand". The first bone with the partner's name wins.
    if (name.empty() || (name[0] != 'L' && name[0] != 'R')) continue;
    const std::string partner = (name[0] == 'L' ? "R" : "L") + name.substr(1);
    const auto it = std::find_if(skeleton.begin(), skeleton.end(),
                                 [&](const qwml::Bone& b) { return b.name == partner; });
    if (it != skeleton.end()) layout.partners[j] = static_cast<std::size_t>(it - skeleton.begin());
  }
  return layout;
}

std::optional<Vec3> Clip::joint_position(std::span<const qwml::Bone> skeleton, std::size_t joint,
                                         bool mirrored, bool in_place, float time) const {
  return sample_joint_position(skeleton, joint, mirrored, in_place, time, {0, 0, 0}, std::nullopt);
}

std::optional<Vec3> Clip::joint_position_with_body_scale(std::span<const qwml::Bone> skeleton,
                                                         std::size_t joint, bool mirrored, bool in_place,
                                                         float time, std::optional<Vec3> body_scale) const {
  return sample_joint_position(skeleton, joint, mirrored, in_place, time, {0, 0, 0}, body_scale);
}

// Builds model-space transforms from bone 0 up to the joint and applies the joint's to
// `local_offset`, which is given in the joint's own axes. A zero offset yields the joint's origin.
std::optional<Vec3> Clip::sample_joint_position(std::span<const qwml::Bone> skeleton, std::size_t joint,
                                                bool mirrored, bool in_place, float time,
                                                const Vec3& local_offset,
                                                std::optional<Vec3> body_scale) const {
  if (joint >= skeleton.size()) return std::nullopt;
  const MirrorLayout layout = mirror_layout(skeleton);
  float k = 1;
  // A scale of (2, 3, c) gives k = 1.5. Other orders, zero or negative first values leave k at 1,
  // so bones are stretched and not shrunk.
  if (body_scale && 0 < (*body_scale)[0] && (*body_scale)[0] < (*body_scale)[1])
    k = (*body_scale)[1] / (*body_scale)[0];

  std::vector<Affine> world(joint + 1);
  for (std::size_t i = 0; i <= joint; ++i) {
    const qwml::Bone& bone = skeleton[i];
    Quat q = bone.rotation;
    // When mirrored, the partner's rotation drives this bone. If the clip does not animate the
    // partner, the bone keeps its own rest rotation, unmirrored.
    if (const auto r = rotation(mirrored ? layout.partners[i] : i, false, time)) {
      q = *r;
      if (mirrored) {
        const auto [x, y, z, w] = *r;
        if (!layout.canonical) {
          // Reflection across the x = 0 plane: the y and z parts of the axis change sign, matching
          // the negated root x below.
          q = {x, -y, -z, w};
        } else if (i == 0) {
          // The x reflection followed by a half turn about the root's own y axis: the identity (0,
          // 0, 0, 1) becomes (0, 1, 0, 0). This leaves the child frames reflected along z instead
          // of x.
          q = {z, w, x, y};
        } else if (i < kCanonicalBones) {
          // The same rotation as (-x, -y, z, w), a reflection along z. It goes together with the
          // root's form above; changing one without the other would break the mirrored pose.
          q = {x, y, -z, -w};
        }
      }
    }

    Vec3 t = bone.translation;
    if (i == 0) {
      // A sampled root position replaces the rest translation and is already in model units;
      // without a root track the rest translation stays.
      if (const auto r = root(false, in_place, time)) t = *r;
      if (mirrored) t[0] = -t[0];
    } else if (i == 1 || i == 5) {
      t[2] = t[2] * k;
    } else if (i == 13 || i == 17) {
      t[0] = t[0] * k;
    }

    const Affine local = local_transform(q, bone.scale, t);
    if (bone.parent) {
      // The parent's transform must already be in `world`; this test also keeps the index inside
      // the vector.
      if (*bone.parent >= i) return std::nullopt;
      world[i] = compose(world[*bone.parent], local);
    } else {
      world[i] = local;
    }
  }

  const Affine& m = world[joint];
  Vec3 out;
  for (std::size_t row = 0; row < 3; ++row) {
    out[row] = m[row * 4] * local_offset[0] + m[row * 4 + 1] * local_offset[1] +
               m[row * 4 + 2] * local_offset[2] + m[row * 4 + 3];
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

Result<Clip> Clips::load(const anim::Bank& bank, std::string_view name) {
  Clip clip;
  clip.name = std::string(name);
  // Native rotations are tried first, as they are the console's exact numbers. An empty result
  // leads to the normalised form, whereas an error ends the load at once.
  KOVO_TRY(anim::NativeRotations native, bank.native_rotations(name));
  if (native.rotations) {
    clip.rotations = std::move(*native.rotations);
    clip.source = native.raw ? RotationSource::NativeRaw : RotationSource::Native;
  } else {
    KOVO_TRY(std::optional<anim::Rotations> normal, bank.rotations(name));
    if (!normal) return fail(Error::format("{}: rotation channel type not decoded yet", name));
    clip.rotations = std::move(*normal);
    clip.source = RotationSource::Normalized;
  }
  clip.index_bones();
  KOVO_TRY(std::optional<std::vector<std::uint32_t>> states, bank.states(name));
  // States are mandatory, unlike the root track: an animation whose states come back empty gives
  // no clip.
  if (!states) return fail(Error::format("{}: state channel type not decoded", name));
  clip.states = std::move(*states);
  // A missing "_t" record is an error and fails the clip; a channel type that is not decoded just
  // leaves `root_track` empty.
  KOVO_TRY(clip.root_track, bank.root_motion(name));
  return clip;
}

namespace {

// The bytes a decoded clip holds.
std::uint64_t clip_bytes(const Clip& c) {
  // Counts elements in use, not vector capacity or map overhead, so the limit in load_all is an
  // estimate of memory.
  std::uint64_t n =
      sizeof(Clip) + c.name.size() + c.rotations.bones.size() + 4 * std::uint64_t{c.states.size()};
  n += sizeof(std::vector<Quat>) * std::uint64_t{c.rotations.frames.size()};
  for (const auto& frame : c.rotations.frames) n += sizeof(Quat) * std::uint64_t{frame.size()};
  if (c.root_track) n += sizeof(Vec3) * std::uint64_t{c.root_track->size()};
  return n;
}

// The clips of all banks may hold this many bytes per byte of the bank files, plus a constant.
// The console's encodings pack a quaternion into 2 to 16 bytes, a root position into one or two
// and a run of state words into one key, so its banks decode to some ten times their size; names
// that share records, or records that share one long channel, would decode it once each.
constexpr std::uint64_t kClipFactor = 32;
constexpr std::uint64_t kClipAllowance = std::uint64_t{32} << 20;

}  // namespace

Result<Clips> Clips::load_all(iso::Iso& disc) {
  // Every bank is read and parsed before any clip is built, so a bad bank fails the load
  // first; the banks are kept rather than read twice.
  std::vector<anim::Bank> banks;
  std::set<std::string> names;
  std::uint64_t bank_bytes = 0;
  for (std::string_view path : anim::kBankPaths) {
    KOVO_TRY(anim::Bank bank, anim::load(disc, path));
    // A file whose size is not found adds nothing, which makes the limit tighter, not looser.
    if (const auto file = disc.stat(path)) bank_bytes += file->size;
    for (std::string& name : bank.animations()) names.insert(std::move(name));
    banks.push_back(std::move(bank));
  }

  Clips table;
  // Bank files of 10 MiB in total would allow 32 * 10 + 32 = 352 MiB of clips.
  const std::uint64_t allowed = kClipFactor * bank_bytes + kClipAllowance;
  std::uint64_t decoded = 0;
  for (const anim::Bank& bank : banks) {
    const std::vector<std::string> own = bank.animations();
    for (const std::string& name : own) {
      // Tested before decoding, so the earlier bank wins and a repeated name costs neither time
      // nor allowance.
      if (table.clips_.contains(name)) continue;
      KOVO_TRY(Clip clip, load(bank, name));
      decoded += clip_bytes(clip);
      // Tested after each clip, so the total can pass the limit by at most the clip just decoded.
      if (decoded > allowed) return fail(Error::format("clips decode to more than {} bytes", allowed));
      table.clips_.emplace(name, std::make_shared<const Clip>(std::move(clip)));
      table.order_.push_back(name);
    }
  }
  for (const std::string& name : names) {
    if (!table.clips_.contains(name))
      return fail(Error::format("no animation named {}", kovo_base::debug_quote(name)));
  }
  return table;
}

// The map's transparent comparison takes the view without building a string. Matching is by exact
// bytes, upper and lower case included.
std::shared_ptr<const Clip> Clips::get(std::string_view name) const {
  const auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

// The clip must not be null, as its name is read first. The order list is updated before the map,
// because afterwards the name would count as present. Holders of a replaced clip keep the old one
// alive.
void Clips::insert(std::shared_ptr<const Clip> clip) {
  std::string name = clip->name;
  if (!clips_.contains(name)) order_.push_back(name);
  clips_[std::move(name)] = std::move(clip);
}

}  // namespace kovo_assets::clip
