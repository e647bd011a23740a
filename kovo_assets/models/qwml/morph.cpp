/*
 * Reads per-batch vertex offsets from a morph object and adds them, weighted, to the meshes of an
 * already parsed model. `parse` walks the attribute records and their chunks with one running
 * offset and copies the values into maps keyed by batch, so the result does not borrow from the
 * input. `apply` first checks both maps against the model's `kicks`, then uses each mesh vertex's
 * source (batch, index) to find its offset. The model must therefore be the one whose batch
 * numbering the morph was made for.
 */
#include "kovo_assets/models/qwml/morph.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "kovo_assets/models/qwml/object.hpp"

namespace kovo_assets::morph {

namespace {

using error::Error;

constexpr std::string_view kMorph = "__Morph:::";
constexpr std::uint32_t kCoordinates = 0xE0;
constexpr std::uint32_t kUv = 0xA0;

// Does no length check of its own: `values` must hold 2 * N * vertices bytes, which `parse`
// establishes by comparing the chunk size first. With N = 3, the y of vertex 2 is read at byte 2 *
// (3 * 2 + 1) = 14.
template <std::size_t N>
std::vector<std::array<std::int16_t, N>> offsets(bytes::Bytes values, std::size_t vertices) {
  std::vector<std::array<std::int16_t, N>> out(vertices);
  for (std::size_t i = 0; i < vertices; ++i) {
    for (std::size_t k = 0; k < N; ++k) {
      out[i][k] = static_cast<std::int16_t>(bytes::load_u16_le(values.data() + 2 * (N * i + k)));
    }
  }
  return out;
}

// The four-iterator `std::equal` also compares lengths, so "UV2" does not match "UV".
bool named(bytes::Bytes name, std::string_view want) {
  return std::equal(name.begin(), name.end(), want.begin(), want.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

// The kick count of a batch as the message shows it.
std::string shown(const qwml::Model& model, std::uint32_t batch) {
  return batch < model.kicks.size() ? fmt::format("Some({})", model.kicks[batch]) : std::string("None");
}

// The bounds test comes first, so `kicks` is not indexed past its end. An empty map passes.
template <typename Map>
Result<void> check(const Map& entries, const qwml::Model& model) {
  for (const auto& [batch, list] : entries) {
    if (batch < model.kicks.size() && model.kicks[batch] == list.size()) continue;
    return fail(Error::format("morph offsets {} vertices of batch {}, {} has {}", list.size(), batch,
                              model.name, shown(model, batch)));
  }
  return {};
}

}  // namespace

Result<Morph> parse(bytes::Bytes in) {
  KOVO_TRY(const qwml::Object object, qwml::Object::read(in));
  const bytes::Bytes data = object.data;
  const auto header = std::find_if(object.symbols.begin(), object.symbols.end(), [&](const qwml::Symbol& s) {
    return s.section == object.data_section && s.name.starts_with(kMorph);
  });
  if (header == object.symbols.end()) return fail(Error::format("no __Morph symbol"));
  const std::size_t h = header->value;
  KOVO_TRY(const std::uint32_t targets, bytes::u32_le(data, h));
  if (targets != 1) return fail(Error::format("morph with more than one target"));
  KOVO_TRY(const std::uint32_t attributes, bytes::u32_le(data, h + 16));

  Morph morph;
  qwml::Strings names(data);
  // Every record and chunk moves `p` on by at least 16 bytes, so a count larger than the data
  // holds ends in a read error rather than a long loop.
  std::size_t p = h + 20;
  for (std::uint32_t a = 0; a < attributes; ++a) {
    // Without the range test, the cast could wrap a large `p` onto an unrelated pointer's key.
    const auto name_at =
        p <= 0xFFFFFFFFu ? object.pointers.find(static_cast<std::uint32_t>(p)) : object.pointers.end();
    if (name_at == object.pointers.end()) return fail(Error::format("morph attribute without a name"));
    // Borrowed: many attributes may name one long string, and only a failure's message copies it.
    KOVO_TRY(const bytes::Bytes name, names.at(name_at->second));
    KOVO_TRY(const std::uint32_t chunks, bytes::u32_le(data, p + 12));
    p += 16;
    for (std::uint32_t c = 0; c < chunks; ++c) {
      KOVO_TRY(const std::uint32_t head, bytes::u32_le(data, p));
      KOVO_TRY(const std::uint32_t vertices, bytes::u32_le(data, p + 4));
      KOVO_TRY(const std::uint32_t batch, bytes::u32_le(data, p + 12));
      const std::uint32_t type = head >> 24;
      const std::size_t size = head & 0xFFFFFF;
      KOVO_TRY(const bytes::Bytes values, bytes::range(data, p + 16, size));
      // The product is taken in 64 bits: in 32 bits, 0x2AAAAAAB vertices times 6 would wrap to 2
      // and let a 2-byte chunk pass as a huge one.
      if (named(name, "Coordinates") && type == kCoordinates && size == 6 * std::uint64_t{vertices}) {
        morph.positions[batch] = offsets<3>(values, vertices);
      } else if (named(name, "UV") && type == kUv && size == 4 * std::uint64_t{vertices}) {
        morph.uvs[batch] = offsets<2>(values, vertices);
      } else {
        return fail(Error::format("morph chunk {:#x} with {} vertices in attribute {}", head, vertices,
                                  bytes::latin1(name)));
      }
      // Rounds the offset within `.data`, not the chunk size: a chunk at 100 with 30 bytes ends at
      // 146, and the next starts at 148.
      p = (p + 16 + size + 3) / 4 * 4;
    }
  }
  return morph;
}

Result<void> Morph::apply(qwml::Model& model, float weight) const {
  if (!model.scale) return fail(Error::format("{} is not quantised", model.name));
  // Both checks run before the first write, so a failure cannot leave the model half morphed.
  KOVO_TRY_VOID(check(positions, model));
  KOVO_TRY_VOID(check(uvs, model));
  const std::array<float, 3>& scale = *model.scale;
  constexpr float kPositionUnit = 0x1p-15f;
  constexpr float kUvUnit = 0x1p-12f;
  for (qwml::Mesh& mesh : model.meshes) {
    for (std::size_t j = 0; j < mesh.sources.size(); ++j) {
      const qwml::Source source = mesh.sources[j];
      // A vertex id beyond the batch's offsets cannot come from the reader; a model built by hand
      // might carry one, and it is left alone.
      if (const auto found = positions.find(source.array);
          found != positions.end() && source.index < found->second.size() && j < mesh.positions.size()) {
        const auto& d = found->second[source.index];
        for (std::size_t k = 0; k < 3; ++k) {
          // Adds to the current position, so repeated calls accumulate. An offset of 16384 at
          // weight 0.5 and scale 2 moves the coordinate by 0.5.
          mesh.positions[j][k] += static_cast<float>(d[k]) * weight * kPositionUnit * scale[k];
        }
      }
      // Looked up separately from positions, as a batch may have offsets in just one of the maps.
      if (const auto found = uvs.find(source.array);
          found != uvs.end() && source.index < found->second.size() && j < mesh.uvs.size()) {
        const auto& d = found->second[source.index];
        for (std::size_t k = 0; k < 2; ++k) mesh.uvs[j][k] += static_cast<float>(d[k]) * weight * kUvUnit;
      }
    }
  }
  return {};
}

}  // namespace kovo_assets::morph
