/*
 * Builds the bone list from a model object in two passes over its symbols and one over its
 * records. The bone count is read first because it sizes the name table that the second symbol
 * pass fills by index; the record loop then moves each name into its bone. A read outside the data
 * ends the parse at once, so a caller gets the full list or an error.
 */
#include "kovo_assets/gamecube/qwml_gc/skeleton.hpp"

#include <string>
#include <string_view>

#include "kovo_assets/models/qwml/object.hpp"

namespace kovo_assets::qwml_gc {

namespace {

constexpr std::string_view kSkeleton = "__Skeleton::";
constexpr std::string_view kBone3 = "__Bone:::";
constexpr std::string_view kBone = "__Bone::";
constexpr std::string_view kRoot = "Root.";
constexpr std::size_t kRecord = 112;

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

Result<std::vector<qwml::Bone>> parse_skeleton(bytes::Bytes bytes) {
  KOVO_TRY(qwml::Object object, qwml::Object::read(bytes));
  const bytes::Bytes data = object.data;
  const qwml::Symbol* skeleton = nullptr;
  for (const qwml::Symbol& s : object.symbols) {
    if (s.name.size() >= kSkeleton.size() && starts(s.name, kSkeleton)) {
      skeleton = &s;
      break;
    }
  }
  if (skeleton == nullptr) return fail(error::Error::format("no __Skeleton symbol"));
  const std::size_t g = skeleton->value;
  KOVO_TRY(std::uint32_t n, bytes::u32_be(data, g + 8));
  // Tested before n sizes the two vectors, so a corrupt count can't ask for a huge allocation. A
  // count of 0 passes and gives an empty list.
  if (n > kMaxBones) return fail(error::Error::format("skeleton with {} bones", n));

  std::vector<std::string> names(n);
  for (const qwml::Symbol& s : object.symbols) {
    std::string_view rest;
    // The longer prefix must be tried first: `__Bone:::Hip` also starts with `__Bone::`, and the
    // shorter test would leave the name as `:Hip`.
    if (starts(s.name, kBone3)) {
      rest = std::string_view(s.name).substr(kBone3.size());
    } else if (starts(s.name, kBone)) {
      rest = std::string_view(s.name).substr(kBone.size());
    } else {
      continue;
    }
    KOVO_TRY(std::uint32_t index, bytes::u32_be(data, s.value));
    if (index >= n) continue;
    if (starts(rest, kRoot)) rest.remove_prefix(kRoot.size());
    names[index] = std::string(rest);
  }

  std::vector<qwml::Bone> bones;
  bones.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Bone 2 starts at g + 16 + 224 = g + 240.
    const std::size_t r = g + 16 + kRecord * i;
    // Fields in the order they are stored, so a record cut short fails on its first missing word.
    qwml::Bone bone;
    for (std::size_t k = 0; k < 3; ++k) {
      KOVO_TRY(bone.scale[k], bytes::f32_be(data, r + 4 * k));
    }
    KOVO_TRY(std::uint32_t parent, bytes::u32_be(data, r + 12));
    for (std::size_t k = 0; k < 4; ++k) {
      KOVO_TRY(bone.rotation[k], bytes::f32_be(data, r + 16 + 4 * k));
    }
    for (std::size_t k = 0; k < 3; ++k) {
      KOVO_TRY(bone.translation[k], bytes::f32_be(data, r + 32 + 4 * k));
    }
    KOVO_TRY(bone.extra, bytes::u32_be(data, r + 44));
    for (std::size_t k = 0; k < 16; ++k) {
      KOVO_TRY(bone.inverse_bind[k], bytes::f32_be(data, r + 48 + 4 * k));
    }
    const auto stored = static_cast<std::int32_t>(parent);
    // A stored 0xFFFFFFFF becomes -1 and leaves the parent unset here, as does an index of i or
    // more. A kept parent therefore precedes its child in the list, and no cycle can form.
    if (stored >= 0 && static_cast<std::size_t>(stored) < i) bone.parent = static_cast<std::size_t>(stored);
    bone.name = std::move(names[i]);
    bones.push_back(std::move(bone));
  }
  return bones;
}

}  // namespace kovo_assets::qwml_gc
