/*
 * Indexes the clips of parsed animation banks by base name and bakes them, plain or mirrored, into
 * model::Clip records. Loading hands the banks to from(), which builds a map from name to bank
 * position; the lookups strip the mirror suffix and go through that map. Baking decodes rotations
 * first, remaps joints if mirrored, then adds the root path when there is one. The map stores
 * positions in banks_, so that vector must keep its order once indexed.
 */
#include "kovo_export/characters/anims.hpp"

#include <array>

namespace kovo_export::anims {

namespace {

using kovo_assets::error::Error;

// The table is its own inverse (1 gives 5, 5 gives 1), so no two joints land on the same target
// and mirroring twice restores the joint.
constexpr std::array<std::size_t, 22> kMirrorJoints = {0,  5,  6,  7,  8,  1,  2,  3,  4,  9,  10,
                                                       11, 16, 17, 18, 19, 12, 13, 14, 15, 20, 21};

std::string bank_name(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name.
  std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.ends_with(".BIN")) name.remove_suffix(4);
  return std::string(name);
}

// Takes the joint after remapping. Joint 0 maps to itself and 1 to 21 stay within that range, so
// the source joint would pick the same formula.
std::array<float, 4> mirrored(std::size_t target, const kovo_assets::anim::Quat& q) {
  if (target == 0) return {q[2], q[3], q[0], q[1]};
  if (target <= 21) return {q[0], q[1], -q[2], -q[3]};
  return q;
}

}  // namespace

// The returned view points into the caller's characters and must not outlive them.
std::pair<bool, std::string_view> split_mirror(std::string_view name) {
  if (name.size() >= kMirror.size() && name.ends_with(kMirror)) {
    return {true, name.substr(0, name.size() - kMirror.size())};
  }
  return {false, name};
}

std::size_t mirror_joint(std::size_t joint) {
  return joint < kMirrorJoints.size() ? kMirrorJoints[joint] : joint;
}

kovo_assets::Result<Banks> Banks::load(kovo_assets::iso::Iso& iso) {
  std::vector<std::pair<std::string, kovo_assets::anim::Bank>> banks;
  for (const std::string_view path : kovo_assets::anim::kBankPaths) {
    KOVO_TRY(auto bank, kovo_assets::anim::load(iso, path));
    banks.emplace_back(bank_name(path), std::move(bank));
  }
  return from(std::move(banks));
}

Banks Banks::from(std::vector<std::pair<std::string, kovo_assets::anim::Bank>> banks) {
  Banks out;
  out.banks_ = std::move(banks);
  for (std::size_t b = 0; b < out.banks_.size(); ++b) {
    for (const auto& [entry, offset] : out.banks_[b].second.records()) {
      if (entry.size() < 2 || !entry.ends_with("_r")) continue;
      // emplace leaves an existing key alone, which is what makes the earliest bank win a
      // duplicate name.
      out.index_.emplace(entry.substr(0, entry.size() - 2), b);
    }
  }
  return out;
}

std::vector<std::string> Banks::bank_names() const {
  std::vector<std::string> out;
  for (const auto& [name, bank] : banks_) out.push_back(name);
  return out;
}

std::optional<std::string> Banks::bank_of(std::string_view name) const {
  const auto it = index_.find(split_mirror(name).second);
  if (it == index_.end()) return std::nullopt;
  return banks_[it->second].first;
}

// A clip shadowed by an earlier bank isn't listed under the later one. The views point at the keys
// of index_, so they need this object alive.
std::vector<std::string_view> Banks::bank_clips(std::string_view bank) const {
  std::vector<std::string_view> out;
  for (const auto& [name, position] : index_) {
    if (banks_[position].first == bank) out.push_back(name);
  }
  return out;
}

bool Banks::has(std::string_view name) const { return index_.contains(split_mirror(name).second); }

kovo_assets::Result<std::optional<model::Clip>> Banks::clip(std::string_view name) const {
  const auto [mirror, base] = split_mirror(name);
  const auto it = index_.find(base);
  if (it == index_.end()) return std::nullopt;
  const kovo_assets::anim::Bank& bank = banks_[it->second].second;

  KOVO_TRY(auto rotations, bank.rotations(base));
  if (!rotations) return std::nullopt;
  const std::size_t channels = rotations->bones.size();
  std::map<std::size_t, std::vector<std::array<float, 4>>> tracks;
  // Checked before the channel loop, which indexes every frame up to the channel count.
  for (const auto& frame : rotations->frames) {
    if (frame.size() < channels) return std::nullopt;
  }
  for (std::size_t p = 0; p < channels; ++p) {
    const std::size_t joint = rotations->bones[p];
    const std::size_t target = mirror && joint <= 21 ? mirror_joint(joint) : joint;
    std::vector<std::array<float, 4>> keys;
    keys.reserve(rotations->frames.size());
    for (const auto& frame : rotations->frames)
      keys.push_back(mirror ? mirrored(target, frame[p]) : frame[p]);
    // The map orders tracks by target joint, so a mirrored clip also lists its joints in ascending
    // order.
    tracks[target] = std::move(keys);
  }

  model::Clip clip;
  clip.name = std::string(name);
  clip.frames = static_cast<std::uint32_t>(rotations->frames.size());
  clip.fps = kFps;
  for (auto& [joint, keys] : tracks) {
    if (!keys.empty()) clip.rotations.push_back({joint, std::move(keys)});
  }

  auto root = bank.root_motion(base);
  // A missing root path is no failure: the clip is baked with rotations alone. Other errors are
  // passed on.
  if (!root && root.error().kind() != Error::Kind::NotFound)
    return kovo_assets::fail(std::move(root).error());
  if (root && *root && !(*root)->empty()) {
    // The path moves joint 0, the root.
    model::Track<3> track{0, {}};
    track.keys.reserve((*root)->size());
    for (const auto& p : **root) {
      std::array<float, 3> v = {p[0] * kRootScale, p[1] * kRootScale, p[2] * kRootScale};
      // Negated after scaling: an x of 10 becomes 3.2573292, then -3.2573292 in the mirrored clip.
      if (mirror) v[0] = -v[0];
      track.keys.push_back(v);
    }
    clip.translations.push_back(std::move(track));
  }
  // A clip with nothing to play counts as not decoded: glTF has no animation without frames.
  if (clip.frames == 0 || (clip.rotations.empty() && clip.translations.empty())) return std::nullopt;
  return clip;
}

Banks::Baked Banks::clips(const std::set<std::string>& names) const {
  Baked out;
  for (const auto& name : names) {
    auto c = clip(name);
    // A decoding error and an empty result both put the name in missing, so one failing clip
    // doesn't stop the rest.
    if (c && *c) {
      out.clips.push_back(std::move(**c));
    } else {
      out.missing.push_back(name);
    }
  }
  return out;
}

}  // namespace kovo_export::anims
