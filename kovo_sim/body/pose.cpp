/*
 * Turns a skeleton and its animation clips into body poses, and answers questions about those
 * poses. A packed clip argument or a recipe is looked up through the index, sampled between two
 * frames into rotations relative to the parent bone, mirrored, blended or overlaid if asked, and
 * then placed in the world from the root outward. Sampling and placing rely on checks made once in
 * `make`: parents come before their bones, and each index entry that is kept leads to a clip with
 * frames and enough channels. Bone sets are closed over their parents at each stage, so a caller
 * may ask for just the bones it needs. The free functions at the end read finished world poses to
 * find where a hand holds the ball and whether a moving ball meets the body.
 */
#include "kovo_sim/body/pose.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"

namespace kovo_sim::body::pose {

namespace {

using kovo_base::clamp_number;
using namespace kovo_base::vec;
using kovo_base::max_number;
using kovo_base::min_number;

// A zero quaternion has no direction and would divide by zero, so it becomes the identity.
// Otherwise {0, 0, 0, 2} has n = 4 and comes back as {0, 0, 0, 1}.
[[gnu::always_inline]] inline Quat normalised_or_identity(const Quat& r) {
  const float n = dot(r, r);
  if (n == 0.0f) return kIdentity;
  return divide(r, std::sqrt(n));
}

Quat lerp_normalised(const Quat& a, const Quat& b, float t) {
  return normalised_or_identity({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]),
                                 a[3] + t * (b[3] - a[3])});
}

// The yaw of a facing in 1024ths of a turn: (0, sin h, 0, cos h) with h half the angle.
Quat yaw(std::int32_t facing) {
  // The factor 0.0009765625 is 1/1024. A facing of 256 is a quarter turn, so h is about 0.785 and
  // the result about (0, 0.707, 0, 0.707).
  const float h = static_cast<float>(facing) * 6.2831855f * 0.0009765625f * 0.5f;
  return {0.0f, kovo_base::math::sin(h), 0.0f, kovo_base::math::cos(h)};
}

// Exchanges the state bits that name a side of the body: hand bits, foot bits and the side pairs.
std::uint32_t mirror_state(std::uint32_t s) {
  constexpr std::array<std::pair<unsigned, unsigned>, 5> kPairs{{{0, 1}, {2, 3}, {6, 9}, {7, 10}, {8, 11}}};
  for (const auto& [a, b] : kPairs) {
    // Both bits are read before either is cleared, or the exchange would lose one. With only bit 6
    // set, 0x40 becomes 0x200; bits outside the pairs pass through, and a second call restores the
    // input.
    const std::uint32_t ba = (s >> a) & 1u;
    const std::uint32_t bb = (s >> b) & 1u;
    s &= ~((1u << a) | (1u << b));
    s |= (ba << b) | (bb << a);
  }
  return s;
}

// A clip's frame pair and the fraction between them.
struct FramePair {
  std::size_t i0 = 0;
  std::size_t i1 = 0;
  float t = 0.0f;
};

// Needs n of at least 1, since n - 1 is unsigned and n is a divisor; `local` gets this from the
// entries `make` keeps. With n = 10 and f = 9.25, a looping clip gives frames 9 and 0 with t =
// 0.25, while one that does not loop stops at frame 9 with t = 0.
FramePair frame_pair(float f, std::size_t n, bool looping) {
  const float nf = static_cast<float>(n);
  const float last = static_cast<float>(n - 1);
  FramePair p;
  float g;
  if (looping) {
    g = kovo_base::math::fmod(f, nf);
    // A negative remainder is moved up into the clip: f = -0.5 with n = 10 becomes 9.5, a point
    // between the last frame and the first.
    if (g < 0.0f) g += nf;
    // Adding nf to a tiny negative remainder can round to nf itself. The cap then gives i0 = n -
    // 1, i1 = 0 and t = 1, which is exactly frame 0, instead of an index past the end.
    p.i0 = std::min(n - 1, static_cast<std::size_t>(kovo_base::sat_cast<std::uint32_t>(g)));
    p.i1 = (p.i0 + 1) % n;
  } else {
    g = min_number(max_number(f, 0.0f), last);
    p.i0 = std::min(n - 1, static_cast<std::size_t>(kovo_base::sat_cast<std::uint32_t>(g)));
    // On the last frame both indices are the same, so the mix has nothing to reach for beyond the
    // clip.
    p.i1 = std::min(n - 1, p.i0 + 1);
  }
  p.t = g - static_cast<float>(p.i0);
  return p;
}

Quat sample_channel(const Clip& clip, std::uint8_t channel, const FramePair& p) {
  const auto& f0 = clip.frames[p.i0];
  const auto& f1 = clip.frames[p.i1];
  // `Poses::make` drops the index entries of clips whose frames are short of a channel.
  kovo_base::ensure(channel < f0.size() && channel < f1.size(), "clip channel past the frame's rotations");
  const Quat& q0 = f0[channel];
  const Quat& q1 = f1[channel];
  // The clip's own flag picks the mix. Clips with `shortest` set turn the near way round between
  // frames; the others follow the stored signs, even where that is the longer way.
  return clip.shortest != 0 ? nearer_mix(q0, q1, p.t) : lerp_normalised(q0, q1, p.t);
}

// A bone's rest offset at the body's scales: hips (z) and shoulders (x) widen with s1 when it is
// the larger scale, and the head scales with s2 as well.
Vec3 scaled_offset(std::size_t k, const Vec3& t, const Scales& s) {
  Vec3 o = scale(t, s[0]);
  // With s = {1, 1.2, 1}, a hip's z of 0.5 becomes 0.6 while its x and y keep the factor 1. With s
  // = {1.2, 1, 1} nothing is replaced and all three axes take 1.2.
  if (s[0] < s[1]) {
    if (k == 1 || k == 5) o[2] = t[2] * s[1];
    if (k == 13 || k == 17) o[0] = t[0] * s[1];
  }
  // Applied to the offset already scaled by s0, so the head's total factor is s0 times s2.
  if (k == 21) o = scale(o, s[2]);
  return o;
}

// Finds the highest channel any bone uses and checks each frame against it: channels 0 and 7 need
// frames of at least 8 rotations. A clip that drives no bone needs none and passes. `make` uses
// this so that the check in `sample_channel` holds for indexed clips.
bool frames_carry_channels(const Clip& clip) {
  std::size_t need = 0;
  for (const auto& d : clip.map) {
    if (d.present) need = std::max<std::size_t>(need, std::size_t{d.channel} + 1);
  }
  for (const auto& frame : clip.frames) {
    if (frame.size() < need) return false;
  }
  return true;
}

// Little-endian byte writer for the canonical bytes, handing out full pieces.
class CanonicalWriter {
 public:
  // The sink is held by reference, so the function must outlive the writer.
  explicit CanonicalWriter(const std::function<void(std::span<const std::uint8_t>)>& sink) : sink_(sink) {}
  ~CanonicalWriter() = default;
  CanonicalWriter(const CanonicalWriter&) = delete;
  CanonicalWriter& operator=(const CanonicalWriter&) = delete;

  // Every write comes through here, and a full buffer is handed out before the next byte is
  // stored. A wider value may therefore straddle two pieces, and a sink must not expect pieces to
  // end on value boundaries.
  void u8(std::uint8_t v) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = v;
  }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Counts take four bytes whatever the width of `std::size_t`, which keeps the layout the same
  // across platforms.
  void count(std::size_t n) { u32(static_cast<std::uint32_t>(n)); }
  // Writes the bit pattern rather than the value, so 1.0 becomes 00 00 80 3F, and 0.0 and -0.0
  // give different bytes.
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  // The destructor writes nothing, so the user must call this at the end or lose the last partial
  // piece. The span looks into the writer's own buffer, which later writes reuse, so a sink has to
  // consume or copy it before returning. Nothing is sent when the buffer is empty.
  void flush() {
    if (used_ > 0) sink_(std::span<const std::uint8_t>(buffer_.data(), used_));
    used_ = 0;
  }

 private:
  const std::function<void(std::span<const std::uint8_t>)>& sink_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t used_ = 0;
};

}  // namespace

// --- Clip arguments ---------------------------------------------------------------------------

ClipArg clip_arg(std::uint16_t clip, float frame, bool looping) noexcept {
  // Bits 0 to 31 hold the frame's float bits, 32 to 47 the clip and 48 the looping flag. Clip 5 at
  // frame 1.0, looping, packs to 0x000100053F800000.
  return std::uint64_t{std::bit_cast<std::uint32_t>(frame)} | (std::uint64_t{clip} << 32) |
         (looping ? std::uint64_t{1} << 48 : 0);
}
float arg_frame(ClipArg arg) noexcept { return std::bit_cast<float>(static_cast<std::uint32_t>(arg)); }
// The cast to 16 bits also cuts off the looping flag, which lies just above the clip number after
// the shift.
std::uint16_t arg_clip(ClipArg arg) noexcept { return static_cast<std::uint16_t>(arg >> 32); }
bool arg_looping(ClipArg arg) noexcept { return ((arg >> 48) & 1u) != 0; }

// --- Quaternions ------------------------------------------------------------------------------

Quat nearer_mix(const Quat& a, const Quat& b, float t) {
  std::array<float, 4> d{}, s{};
  for (std::size_t i = 0; i < 4; ++i) {
    d[i] = (b[i] - a[i]) * (b[i] - a[i]);
    s[i] = (b[i] + a[i]) * (b[i] + a[i]);
  }
  // Summed from the first component on, as dot products are.
  const float dd = ((d[0] + d[1]) + d[2]) + d[3];
  const float ss = ((s[0] + s[1]) + s[2]) + s[3];
  // A quaternion and its negative are the same rotation, so a is negated when b lies closer to -a.
  // For a = {0, 0, 0, 1} and b = {0, 0, 0, -1}, dd is 4 and ss is 0, so a flips onto b and the mix
  // is b at any t. As a is flipped and not b, t = 1 ends on b's own sign; a tie leaves a
  // unchanged.
  const float sign = dd > ss ? -1.0f : 1.0f;
  Quat r{};
  for (std::size_t i = 0; i < 4; ++i) r[i] = (1.0f - t) * (sign * a[i]) + t * b[i];
  return normalised_or_identity(r);
}

// --- Building ---------------------------------------------------------------------------------

std::optional<Poses> Poses::make(std::span<const SkeletonBone> bones, std::vector<ClipData> clips,
                                 Index index) {
  // Too few bones refuse the whole build, while bones past `kBones` are ignored. Bone 0 must be
  // the root, and each other bone's parent must have a smaller number, which lets `place_into` run
  // once upward and `with_parents` once downward.
  if (bones.size() < kBones) return std::nullopt;
  if (bones[0].parent.has_value()) return std::nullopt;
  for (std::size_t k = 1; k < kBones; ++k) {
    // A bone without a parent could not be placed, so it is refused with the misordered ones.
    if (!bones[k].parent.has_value() || *bones[k].parent >= k) return std::nullopt;
  }
  Poses poses;
  std::copy_n(bones.begin(), kBones, poses.skeleton_.begin());
  // chain_[k] sums the rest lengths from the root's children out to bone k; the parent's sum is
  // ready because parents come first. A parent sum of 1.5 and an own length of 0.5 give 2.0. The
  // head's own length stays apart in `head_`, since `farthest` scales it by s2 as well.
  for (std::size_t k = 1; k < kBones; ++k) {
    const float own = length(poses.skeleton_[k].translation);
    if (k == 21) poses.head_ = own;
    poses.chain_[k] = poses.chain_[*poses.skeleton_[k].parent] + (k == 21 ? 0.0f : own);
  }
  for (const SkeletonBone& bone : poses.skeleton_) {
    // Rest rotations are used without normalising where a clip does not drive a bone, so any
    // squared length above one can lengthen what hangs from it. Shorter ones count as one, because
    // a chain that does not pass through that bone gains nothing from its shrinking.
    poses.stretch_ *= max_number(dot(bone.rotation, bone.rotation), 1.0f);
  }
  poses.clips_.reserve(clips.size());
  for (auto& data : clips) {
    Clip clip;
    // A channel's number is one byte: channels past 255 cannot be named and drive nothing.
    const std::size_t channels = std::min<std::size_t>(data.bones.size(), 256);
    for (std::size_t i = 0; i < channels; ++i) {
      const std::uint8_t b = data.bones[i];
      // Turns the channel-to-bone list into a bone-to-channel map. With data.bones = {0, 3, 3},
      // bone 0 reads channel 0 and bone 3 reads channel 2, as the later entry wins. A bone number
      // out of range is skipped, but its channel still counts, so later channels keep their
      // numbers.
      if (b < kBones) clip.map[b] = Drive{true, static_cast<std::uint8_t>(i)};
    }
    clip.frames = std::move(data.frames);
    clip.root = std::move(data.root);
    clip.states = std::move(data.states);
    clip.shortest = data.shortest;
    poses.clips_.push_back(std::move(clip));
  }
  for (auto& e : index) {
    if (!e) continue;
    // An unusable entry is emptied instead of failing the build, and its clip stays in the list so
    // that other entries' clip numbers still fit. The range check must come first, since the other
    // two tests index `clips_`. Past this loop, whatever `find` returns leads to a clip with at
    // least one frame.
    const bool usable = e->clip < poses.clips_.size() && !poses.clips_[e->clip].frames.empty() &&
                        frames_carry_channels(poses.clips_[e->clip]);
    if (!usable) e.reset();
  }
  poses.index_ = std::move(index);
  return poses;
}

std::optional<IndexEntry> Poses::entry(std::uint16_t clip) const {
  if (clip >= index_.size()) return std::nullopt;
  return index_[clip];
}

// The number passed in is a place in the index, not in `clips_`: two entries may share one clip,
// one of them mirrored. An out-of-range number and an empty slot both give null. The pointer looks
// into `index_`, so it holds only as long as that does.
const IndexEntry* Poses::find(std::uint16_t clip) const noexcept {
  if (clip >= index_.size() || !index_[clip]) return nullptr;
  return &*index_[clip];
}

std::size_t Poses::frame_count(std::uint16_t clip) const {
  const IndexEntry* e = find(clip);
  // Zero means there is no usable entry, because `make` drops the entries of clips without frames.
  return e ? clips_[e->clip].frames.size() : 0;
}

// --- Sampling ---------------------------------------------------------------------------------

std::optional<LocalPose> Poses::local(ClipArg arg, Bones bones) const {
  const IndexEntry* e = find(arg_clip(arg));
  if (e == nullptr) return std::nullopt;
  const Clip& clip = clips_[e->clip];
  const bool mirrored = e->mirrored;
  const FramePair p = frame_pair(arg_frame(arg), clip.frames.size(), arg_looping(arg));
  bones = with_parents(bones);

  // Made in the result itself: a pose is hundreds of bytes, and a copy into the result costs more
  // than sampling a few bones.
  std::optional<LocalPose> result(std::in_place);
  LocalPose& out = *result;
  // The root is sampled apart from the loop because it is mirrored in a different way.
  Quat r = clip.map[0].present ? sample_channel(clip, clip.map[0].channel, p) : skeleton_[0].rotation;
  // Swaps the two halves, so {0, 0, 0, 1} becomes {0, 1, 0, 0}, a half turn about y. Like the sign
  // changes for the other bones, this keeps the length, so no new normalising is needed.
  if (mirrored) r = {r[2], r[3], r[0], r[1]};
  out.rotations[0] = r;
  for (std::size_t k = 1; k < kBones; ++k) {
    if ((bones >> k & 1u) == 0) continue;
    // A mirrored bone takes the channel of its partner on the other side. The partner need not be
    // in `bones`, as its channel is read straight from the clip. If the partner is not driven, the
    // rest rotation used is that of k itself.
    const std::size_t source = mirrored ? kMirrorBone[k] : k;
    Quat q =
        clip.map[source].present ? sample_channel(clip, clip.map[source].channel, p) : skeleton_[k].rotation;
    if (mirrored) {
      q[2] = -q[2];
      q[3] = -q[3];
    }
    out.rotations[k] = q;
  }
  if (!clip.root.empty()) {
    const std::size_t last = clip.root.size() - 1;
    // The root track may be shorter than the frames, so both indices are held to its last entry; a
    // track with one entry gives a constant root.
    const Vec3& p0 = clip.root[std::min(p.i0, last)];
    const Vec3& p1 = clip.root[std::min(last, p.i1)];
    for (std::size_t c = 0; c < 3; ++c) out.root[c] = p0[c] + (p1[c] - p0[c]) * p.t;
    if (mirrored) out.root[0] = -out.root[0];
  } else {
    out.root = skeleton_[0].translation;
  }
  return result;
}

Bones Poses::with_parents(Bones bones) const noexcept {
  // Bone 0 is always added, so even an empty set yields the root, and bits beyond the skeleton are
  // dropped.
  bones = (bones & kAllBones) | 1u;
  if (bones == kAllBones) return bones;
  // Parents are below their bones (checked by `make`): one pass downward closes the set.
  for (std::size_t k = kBones; k-- > 1;) {
    // A parent's bit set here is met later in the same pass. If bone 4's parent is 3 and 3's is 1,
    // asking for 4 alone ends with 4, 3, 1 and 0.
    if ((bones >> k & 1u) != 0) bones |= Bones{1} << *skeleton_[k].parent;
  }
  return bones;
}

WorldPose Poses::place(const LocalPose& local, const Scales& scales, const Placement& at, Bones bones) const {
  WorldPose out;
  place_into(out, local, scales, at, bones);
  return out;
}

void Poses::place_into(WorldPose& out, const LocalPose& local, const Scales& scales, const Placement& at,
                       Bones bones) const {
  // `local` must have been sampled for at least these bones. Bones outside the closed set are left
  // in `out` as they were.
  bones = with_parents(bones);
  // The facing is multiplied in front of the clip's root rotation, so it turns the whole body
  // about the world's vertical axis. A root height of 3 at scale 1.1 with at.height = 2 puts the
  // root at y = 5.3.
  out.bones[0].rotation = multiply(yaw(at.facing), local.rotations[0]);
  // The root track's x and z are the body's own travel, which the world applies itself.
  out.bones[0].position = {at.x, local.root[1] * scales[0] + at.height, at.z};
  // Must run upward: each bone reads its parent's finished world rotation and position.
  for (std::size_t k = 1; k < kBones; ++k) {
    if ((bones >> k & 1u) == 0) continue;
    const std::size_t p = *skeleton_[k].parent;  // below k, checked by `make`
    const Vec3 offset = scaled_offset(k, skeleton_[k].translation, scales);
    const Quat& parent = out.bones[p].rotation;
    out.bones[k].rotation = multiply(parent, local.rotations[k]);
    // The offset turns with the parent's rotation, not with the bone's own, which moves only what
    // hangs from the bone.
    out.bones[k].position = add(out.bones[p].position, rotate(parent, offset));
  }
}

std::optional<WorldPose> Poses::pose(const Recipe& recipe, const Scales& scales, const Placement& at,
                                     Bones bones) const {
  // Placed in the result itself, as the local pose is sampled in its own.
  std::optional<WorldPose> out;
  if (const auto l = local(recipe, bones)) {
    out.emplace();
    place_into(*out, *l, scales, at, bones);
  }
  return out;
}

bool Poses::pose_into(WorldPose& out, const Recipe& recipe, const Scales& scales, const Placement& at,
                      Bones bones) const {
  // If sampling fails, `out` is left untouched.
  const auto l = local(recipe, bones);
  if (!l) return false;
  // Made only once the local pose is sampled: hundreds of bytes stored right before the sampling
  // would hold up its own stores.
  std::construct_at(&out);
  place_into(out, *l, scales, at, bones);
  return true;
}

std::optional<WorldPose> Poses::pose(ClipArg arg, const Scales& scales, const Placement& at,
                                     Bones bones) const {
  return pose(Recipe::clip(arg), scales, at, bones);
}

std::optional<LocalPose> Poses::local(const Recipe& recipe, Bones bones) const {
  switch (recipe.kind) {
    case Recipe::Kind::Blend:
      return blend_local(recipe.first, recipe.second, recipe.weight, bones);
    case Recipe::Kind::Overlay:
      return overlay_local(recipe.first, recipe.second, recipe.mix, recipe.split, bones);
    case Recipe::Kind::Clip:
      break;
  }
  return local(recipe.first, bones);
}

// Tells whether `local` would give a pose for the recipe without sampling anything, so its rules
// have to change together with those of `blend_local` and `overlay_local`.
bool Poses::samples(const Recipe& recipe) const {
  const auto has = [&](ClipArg arg) { return find(arg_clip(arg)) != nullptr; };
  switch (recipe.kind) {
    case Recipe::Kind::Blend:
      // A blend needs only its target, because `blend_local` falls back to it when the first clip
      // is absent.
      return has(recipe.second);
    case Recipe::Kind::Overlay:
      // The optional mix clip is not asked about, since `overlay_local` goes on without it.
      return has(recipe.first) && has(recipe.second);
    case Recipe::Kind::Clip:
      break;
  }
  return has(recipe.first);
}

std::optional<LocalPose> Poses::blend_local(ClipArg from, ClipArg to, float weight, Bones bones) const {
  bones = with_parents(bones);
  const auto target = local(to, bones);
  // The two clips are not treated alike: without the target there is no pose, while without the
  // source the target is returned unmixed.
  if (!target) return std::nullopt;
  const auto source = local(from, bones);
  if (!source) return target;
  // Weight 0 is the source and 1 the target; values outside are clamped, so the mix never runs
  // past either clip.
  const float w = clamp_number(weight, 0.0f, 1.0f);
  std::optional<LocalPose> result(std::in_place);
  LocalPose& mixed = *result;
  for (std::size_t k = 0; k < kBones; ++k) {
    if ((bones >> k & 1u) != 0)
      mixed.rotations[k] = nearer_mix(source->rotations[k], target->rotations[k], w);
  }
  for (std::size_t c = 0; c < 3; ++c)
    mixed.root[c] = source->root[c] + (target->root[c] - source->root[c]) * w;
  return result;
}

std::optional<WorldPose> Poses::blend(ClipArg from, ClipArg to, const Scales& scales, const Placement& at,
                                      float weight, Bones bones) const {
  return pose(Recipe::blend(from, to, weight), scales, at, bones);
}

std::optional<WorldPose> Poses::overlay(ClipArg first, ClipArg second,
                                        const std::optional<std::pair<ClipArg, float>>& mix,
                                        std::size_t split, const Scales& scales, const Placement& at) const {
  return pose(Recipe::overlay(first, second, mix, split), scales, at);
}

std::optional<LocalPose> Poses::overlay_local(ClipArg first, ClipArg second,
                                              const std::optional<std::pair<ClipArg, float>>& mix,
                                              std::size_t split, Bones bones) const {
  bones = with_parents(bones);
  const auto a = local(first, bones);
  if (!a) return std::nullopt;
  auto b = local(second, bones);
  if (!b) return std::nullopt;
  if (mix) {
    if (const auto m = local(mix->first, bones)) {
      // The weight leans toward the second clip: 1 keeps it as it is and 0 replaces its rotations
      // with those of the mix clip. Only rotations are mixed, as the second clip's root is not
      // used.
      const float w = clamp_number(mix->second, 0.0f, 1.0f);
      for (std::size_t k = 0; k < kBones; ++k) {
        if ((bones >> k & 1u) != 0) b->rotations[k] = nearer_mix(m->rotations[k], b->rotations[k], w);
      }
    }
  }
  std::optional<LocalPose> result(std::in_place);
  LocalPose& composed = *result;
  // Bones numbered below `split` follow the first clip and the rest the second. As rotations are
  // relative to the parent, the second clip's bones hang from the first clip's body. A split of 0
  // takes all rotations from the second, yet the root position still comes from the first.
  for (std::size_t k = 0; k < kBones; ++k)
    composed.rotations[k] = k < split ? a->rotations[k] : b->rotations[k];
  composed.root = a->root;
  return result;
}

// --- Questions --------------------------------------------------------------------------------

float Poses::reach(const Scales& scales) const {
  // Applies the same scaling as `scaled_offset`, but only for the shoulder and hip that the chains
  // below use, so a change to one must be made in both.
  const auto bone_length = [&](std::size_t k) {
    const Vec3& t = skeleton_[k].translation;
    Vec3 o = scale(t, scales[0]);
    if (scales[0] < scales[1]) {
      if (k == 13) o[0] = t[0] * scales[1];
      if (k == 1) o[2] = t[2] * scales[1];
    }
    if (k == 21) o = scale(o, scales[2]);
    return length(o);
  };
  const auto chain = [&](std::initializer_list<std::size_t> bones) {
    float sum = 0.0f;
    for (const std::size_t k : bones) sum += bone_length(k);
    return sum;
  };
  // The chains are fixed bone numbers, not walks up the parents, and measure one arm and one leg.
  // Adding lengths treats each chain as pulled straight. A head of 3.0, an arm of 5.5 and a leg of
  // 4.0 give 6.5 with the added 1.
  const float head = chain({9, 10, 11, 20, 21});
  const float arm = chain({9, 10, 11, 12, 13, 14, 15});
  const float leg = chain({1, 2, 3, 4});
  return max_number(max_number(max_number(head, arm), leg), 0.0f) + 1.0f;
}

float Poses::farthest(const Scales& scales, Bones bones) const {
  // Each offset is its rest offset scaled by s0, a hip's or shoulder's side by s1 instead, the
  // head's by s0 and s2; a turn by a product of rotations stretches it by their squared lengths,
  // sampled ones being one to within rounding.
  const float widest = max_number(std::fabs(scales[0]), std::fabs(scales[1]));
  float longest = 0.0f;
  // Each round takes the lowest set bit and clears it. Parents need not be added first, because
  // `chain_` already sums through them. An empty set leaves `longest` at 0 and gives just the
  // margin of 0.001.
  for (Bones rest = bones & kAllBones; rest != 0; rest &= rest - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(rest));
    float chain = chain_[k];
    if (k == 21) chain += std::fabs(scales[2]) * head_;
    longest = max_number(longest, chain);
  }
  // The bound is a distance from the root, with a small margin on top for rounding. A widest scale
  // of 1.1, a longest chain of 5 and a stretch of 1 give 5.5 * 1.001 + 0.001 = 5.5065.
  return widest * longest * stretch_ * 1.001f + 0.001f;
}

std::uint32_t Poses::state(std::uint16_t clip, std::int32_t frame) const {
  const IndexEntry* e = find(clip);
  if (e == nullptr) return 0;
  const auto& states = clips_[e->clip].states;
  // Without this an empty list would reach the remainder with a divisor of zero.
  if (states.empty()) return 0;
  // A frame inside the clip, the usual one, needs no division.
  const auto n = static_cast<std::int64_t>(states.size());
  // Frames wrap both ways whether or not the clip is played looping: with 30 states, frame 30
  // reads state 0 and frame -1 reads state 29.
  const auto at =
      frame >= 0 && frame < n ? std::int64_t{frame} : kovo_base::rem_euclid<std::int64_t>(frame, n);
  const std::uint32_t s = states[static_cast<std::size_t>(at)];
  return e->mirrored ? mirror_state(s) : s;
}

// Writes skeleton, clips and index in a fixed order, so any change of order or width changes the
// bytes. `chain_`, `head_` and `stretch_` are left out because they follow from the skeleton.
void Poses::canonical(const std::function<void(std::span<const std::uint8_t>)>& sink) const {
  CanonicalWriter w(sink);
  for (const auto& bone : skeleton_) {
    // Only the root lacks a parent, so 255 stands for it alone.
    w.u8(bone.parent.value_or(255));
    for (const float v : bone.translation) w.f32(v);
    for (const float v : bone.rotation) w.f32(v);
  }
  w.count(clips_.size());
  for (const auto& clip : clips_) {
    w.u8(clip.shortest);
    for (const auto& d : clip.map) w.u8(d.present ? d.channel : 255);
    // Each list of varying length is preceded by its count; otherwise frames of 1 and 2 rotations
    // would give the same bytes as frames of 2 and 1.
    w.count(clip.frames.size());
    for (const auto& frame : clip.frames) {
      w.count(frame.size());
      for (const auto& q : frame) {
        for (const float v : q) w.f32(v);
      }
    }
    w.count(clip.root.size());
    for (const auto& r : clip.root) {
      for (const float v : r) w.f32(v);
    }
    w.count(clip.states.size());
    for (const std::uint32_t s : clip.states) w.u32(s);
  }
  w.count(index_.size());
  for (const auto& e : index_) {
    // An empty slot is a single 0 byte, which keeps later entries in their places. Clip 3 mirrored
    // is written as 01 03 00 01. Entries that `make` dropped appear as empty.
    if (!e) {
      w.u8(0);
      continue;
    }
    w.u8(1);
    w.u16(e->clip);
    w.u8(e->mirrored ? 1 : 0);
  }
  w.flush();
}

std::vector<std::uint8_t> Poses::canonical_bytes() const {
  std::vector<std::uint8_t> out;
  // Each piece is copied at once, as the writer reuses the memory behind it.
  canonical([&](std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
  return out;
}

// --- Hands ------------------------------------------------------------------------------------

namespace {

enum class Axis : std::uint8_t { PlusX, PlusY, MinusY, PlusZ };

// One way of holding the ball: the bone for hand 1 and for the other hand, an offset from that
// bone, and the axis along which `hand_point` adds its extra distance. With `turn` the offset
// follows the bone's rotation; without it the offset stays in world axes.
struct HandRow {
  std::uint8_t bone_hand1;
  std::uint8_t bone_other;
  Vec3 offset;
  Axis axis;
  bool turn;
  bool negate_z;
};

// `hand_row` returns positions in this table, so rows cannot be reordered without changing its
// numbers.
constexpr std::array<HandRow, 9> kHandRows{{
    {19, 15, {0.4f, 0.0f, 0.0f}, Axis::PlusZ, true, true},     // 0: palm
    {18, 14, {0.0f, 0.0f, 0.0f}, Axis::MinusY, false, false},  // 1: elbow
    {8, 4, {0.2f, 0.0f, 0.0f}, Axis::PlusX, true, true},       // 2: toe
    {8, 4, {0.0f, 0.2f, 0.0f}, Axis::PlusY, false, false},     // 3: over the toe
    {5, 1, {0.0f, 0.2f, -0.2f}, Axis::PlusY, true, true},      // 4: hip
    {8, 4, {0.0f, 0.0f, 0.2f}, Axis::PlusZ, true, true},       // 5: beside the toe
    {6, 2, {0.0f, -0.2f, 0.0f}, Axis::MinusY, true, true},     // 6: knee
    {8, 4, {0.0f, -0.2f, 0.0f}, Axis::MinusY, false, false},   // 7: under the toe
    {6, 2, {0.0f, 0.0f, 0.2f}, Axis::PlusZ, true, true},       // 8: in front of the knee
}};

bool in(std::int32_t f, std::initializer_list<std::int32_t> frames) {
  for (const auto v : frames) {
    if (f == v) return true;
  }
  return false;
}

// Which contact row a script shows at a frame: the ball on a knee, a foot or an elbow in the
// moves that carry it there, the palm otherwise.
std::size_t hand_row(std::uint32_t script, std::int32_t f) {
  // Scripts come in twos: pair(290) matches 290 and 291. Script 291 gives row 6 at frame 30 and
  // the palm, row 0, at frame 65.
  const auto pair = [script](std::uint32_t a) { return script == a || script == a + 1; };
  if (pair(132) && in(f, {8, 9})) return 1;
  if (pair(200) && in(f, {11, 12, 15, 16})) return 7;
  if (pair(204) && in(f, {20, 21})) return 4;
  if (pair(206) && in(f, {18, 19})) return 5;
  if (pair(214) && in(f, {24, 25})) return 6;
  if (pair(222) && in(f, {21, 22})) return 2;
  if (pair(270) && in(f, {23, 24})) return 2;
  if (pair(290) && f >= 2 && f <= 64) return 6;
  if (pair(292) && in(f, {8, 9})) return 8;
  if (pair(302) && in(f, {10, 11})) return 5;
  if (pair(519) && f >= 10) return 2;
  if (pair(521) && f >= 18) return 6;
  if (pair(523) && f >= 9) return 5;
  if (pair(678) && in(f, {14, 15})) return 1;
  return 0;
}

}  // namespace

Vec3 state_hand(const WorldPose& pose, std::uint32_t state) {
  const Vec3& left = pose.bones[15].position;
  const Vec3& right = pose.bones[19].position;
  // Bits 2 and 3 choose the hand; both or neither gives the midpoint. `mirror_state` exchanges
  // these same bits, so the state of a mirrored clip names the opposite hand.
  switch (state & 0xCu) {
    case 0x4:
      return left;
    case 0x8:
      return right;
    default:
      return kovo_base::vec::midpoint(left, right);
  }
}

Bones hand_bone(std::uint32_t script, std::int32_t frame, std::uint8_t hand) {
  const HandRow& row = kHandRows[hand_row(script, frame)];
  // Uses the same row as `hand_point`, so a pose sampled for this set holds the bone that function
  // reads. Parents are added when the set is passed on to sampling.
  return bones_of({hand == 1 ? row.bone_hand1 : row.bone_other});
}

Vec3 hand_point(const WorldPose& pose, std::uint32_t script, std::int32_t frame, std::uint8_t hand,
                const Scales& scales, float extra, bool add_extra) {
  const HandRow& row = kHandRows[hand_row(script, frame)];
  const std::size_t bone = hand == 1 ? row.bone_hand1 : row.bone_other;
  // The x offset scales with s0, y and z with s1.
  Vec3 o{row.offset[0] * scales[0], row.offset[1] * scales[1], row.offset[2] * scales[1]};
  if (add_extra) {
    switch (row.axis) {
      case Axis::PlusX:
        o[0] += extra;
        break;
      case Axis::PlusY:
        o[1] += extra;
        break;
      case Axis::MinusY:
        o[1] -= extra;
        break;
      case Axis::PlusZ:
        o[2] += extra;
        break;
    }
  }
  // Has to follow the extra, so that an extra along z changes side too. In row 5 with s1 = 1 and
  // extra = 0.3, z is 0.5 for hand 1 and -0.5 for hand 2.
  if (hand == 2 && row.negate_z) o[2] = -o[2];
  if (row.turn) o = rotate(pose.bones[bone].rotation, o);
  return add(pose.bones[bone].position, o);
}

// --- The ball against the body ----------------------------------------------------------------

namespace {

struct Capsule {
  Vec3 a;
  Vec3 b;
  float radius;
  // The two bones that span the segment, passed on in the contact so a caller can tell which part
  // was met.
  std::array<std::uint8_t, 2> bones;
};

// The segment from bone a to bone b, carried `past` feet beyond b (a hand or a foot's reach).
Capsule segment(const WorldPose& pose, std::uint8_t a, std::uint8_t b, float radius, float past) {
  const Vec3& pa = pose.bones[a].position;
  const Vec3& pb = pose.bones[b].position;
  if (past == 0.0f) return {pa, pb, radius, {a, b}};
  const Vec3 d = sub(pb, pa);
  const float l = length(d);
  // Stretches the segment from a through b: with l = 2 and past = 0.5 the factor is 1.25, so the
  // end lies 2.5 from a.
  const Vec3 end{pa[0] + d[0] * (l + past) / l, pa[1] + d[1] * (l + past) / l, pa[2] + d[2] * (l + past) / l};
  return {pa, end, radius, {a, b}};
}

}  // namespace

std::optional<Contact> sweep(const WorldPose& pose, const Vec3& from, const Vec3& to, float radius,
                             float limit) {
  // A cheap early exit that looks only at the end of the path and its distance from the root.
  if (length(sub(to, pose.bones[0].position)) > limit) return std::nullopt;
  // The order matters: the first capsule met at a step is returned, not the nearest, so the trunk
  // and head win over limbs that overlap them.
  const std::array<Capsule, 14> capsules{
      segment(pose, 20, 0, 0.73f, 1.0f), segment(pose, 20, 21, 0.35f, 0.85f),
      segment(pose, 1, 2, 0.4f, 0.0f),   segment(pose, 2, 3, 0.3f, 0.0f),
      segment(pose, 3, 4, 0.3f, 0.5f),   segment(pose, 5, 6, 0.4f, 0.0f),
      segment(pose, 6, 7, 0.3f, 0.0f),   segment(pose, 7, 8, 0.3f, 0.5f),
      segment(pose, 12, 13, 0.3f, 0.0f), segment(pose, 13, 14, 0.3f, 0.0f),
      segment(pose, 14, 15, 0.3f, 1.0f), segment(pose, 16, 17, 0.3f, 0.0f),
      segment(pose, 17, 18, 0.3f, 0.0f), segment(pose, 18, 19, 0.3f, 1.0f),
  };
  // The path is tested at four evenly spaced points, the last being `to`; `from` itself is not
  // tested. From x = 0 to x = 2 the tests fall at 0.5, 1, 1.5 and 2.
  const Vec3 d = scale(sub(to, from), 0.25f);
  Vec3 p = from;
  for (int step = 0; step < 4; ++step) {
    p = add(p, d);
    // Points at or below height 0 cannot touch the body. The step has already been added, so the
    // next one carries on from here.
    if (!(p[1] > 0.0f)) continue;
    for (const auto& c : capsules) {
      const Vec3 u = sub(c.b, c.a);
      const float uu = dot(u, u);
      // A segment without length has no direction and would divide by zero below.
      if (!(uu > 0.0f)) continue;
      const Vec3 pa = sub(p, c.a);
      const float along = dot(pa, u);
      // The point must lie between the planes through both ends, so the ends are flat and not
      // rounded. For a segment from x = 0 to x = 2, a point at x = 2.1 gives 0.1 * -2 = -0.2 in
      // the second product and is passed over.
      if (!(along >= 0.0f) || !(dot(sub(p, c.b), sub(c.a, c.b)) >= 0.0f)) continue;
      const Vec3 closest = add(c.a, scale(u, along / uu));
      const Vec3 off = sub(p, closest);
      // The ball must overlap; exact touching does not count. The contact holds the tested point,
      // not the exact moment of first touch, and `off` points from the segment's axis to the
      // ball's centre.
      if (length(off) < c.radius + radius) return Contact{c.bones, c.radius, p, closest, off};
    }
  }
  return std::nullopt;
}

}  // namespace kovo_sim::body::pose
