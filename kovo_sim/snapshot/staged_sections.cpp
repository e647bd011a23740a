// The staged special move's sections of the world snapshot: the match's two per-player lists of the
// staged configuration, the variant memory ("BVV" 1) and running or waiting sequences ("BVQ" 4).
#include "base/error.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

#include <fmt/format.h>

namespace kovo_sim::snapshot {

namespace {

constexpr std::size_t kVarietyBytes = 17;

void floats_out(Writer& w, const std::vector<float>& values) {
  w.uv(values.size());
  for (const float v : values) w.f(v);
}

Result<std::vector<float>> floats_in(Reader& r) {
  KOVO_TRY(const std::size_t n, r.len(kMaxStagedPlayers));
  std::vector<float> values(n);
  for (float& v : values) {
    KOVO_TRY(v, r.f());
  }
  return values;
}

}  // namespace

void staged_config_out(Writer& w, const brevanto::Config* config) {
  w.flag(config != nullptr);
  if (config == nullptr) return;
  floats_out(w, config->scales);
  floats_out(w, config->width_ratios);
}

Result<std::shared_ptr<const brevanto::Config>> staged_config_in(Reader& r) {
  KOVO_TRY(const std::uint8_t tag, r.u8());
  if (tag > 1) return refuse("bad staged players flag {}", tag);
  if (tag == 0) return std::shared_ptr<const brevanto::Config>{};
  // The disc's part (plans, regions, varieties, hand tracks) comes back with World::install.
  auto config = std::make_shared<brevanto::Config>();
  KOVO_TRY(config->scales, floats_in(r));
  KOVO_TRY(config->width_ratios, floats_in(r));
  KOVO_TRY_VOID(config->validate());
  return std::shared_ptr<const brevanto::Config>(std::move(config));
}

void variety_out(Writer& w, const brevanto::Variety& variety) { w.raw(variety.encode()); }

Result<brevanto::Variety> variety_in(Reader& r) {
  KOVO_TRY(const auto bytes, r.take(kVarietyBytes));
  return brevanto::Variety::decode(bytes);
}

std::vector<std::uint8_t> sequence_bytes(const brevanto::Sequence& sequence) { return sequence.encode(); }

Result<brevanto::Sequence> sequence_in(Reader& r) {
  KOVO_TRY(const std::size_t n, r.len(kMaxSequenceBytes));
  KOVO_TRY(const auto bytes, r.take(n));
  return brevanto::Sequence::decode(bytes);
}

void put(Writer& w, const brevanto::Sequence& sequence) { w.blob(sequence_bytes(sequence)); }

Result<void> take(Reader& r, brevanto::Sequence& sequence) {
  KOVO_TRY(sequence, sequence_in(r));
  return {};
}

}  // namespace kovo_sim::snapshot
