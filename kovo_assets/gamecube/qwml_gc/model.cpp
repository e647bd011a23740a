/*
 * Turns the bytes of a GameCube ELF model object into a Model with meshes, array sizes, bounds and
 * counts. parse reads the object, picks the layout from its symbol names and either carries on
 * itself or hands over to parse_v1. Both go through the relocation slots in ascending order, look
 * for targets that begin with a draw command, gather arrays, texture and skinning rows from what
 * lies near each slot, and send the result through decode and add_mesh; finish sets the totals
 * last. All decodes of one parse share a single Budget, so early lists can use up what later ones
 * would need. Stream tables must be read before the third title's batches, and all first-title
 * records before their common position scale.
 */
#include "kovo_assets/gamecube/qwml_gc/model.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/num.hpp"
#include "base/text.hpp"

namespace kovo_assets::qwml_gc {

namespace {

// The shorter "__Model::" and "__BBOX::" prefixes also match the names with three colons, so a
// match on them alone does not tell the layouts apart. The three-colon form has to be ruled out
// first, as parse does.
constexpr std::string_view kV3Model = "__Model:::";
constexpr std::string_view kV1Model = "__Model::";
constexpr std::string_view kV3Bounds = "__BBOX:::";
constexpr std::string_view kV1Bounds = "__BBOX::";
constexpr std::string_view kV3Texture = "__QWML::TAR:::";
constexpr std::string_view kShape = "SHAPENAME=";
constexpr std::string_view kV1Texture = "__TAR::";
constexpr std::string_view kAnimation = "QWMLAnimationBuffer";
constexpr std::string_view kStreamNames[] = {"Coordinates", "Normals", "UV"};

constexpr std::uint64_t kReach = 319;
constexpr std::uint32_t kMaxTable = 4096;
constexpr std::uint32_t kMaxRows = 64;
constexpr std::uint32_t kV1Back = 96;
constexpr std::uint32_t kV1Record = 28;

using Slot = std::pair<std::uint32_t, std::uint32_t>;  // (slot, target)

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The relocation map in ascending slot order: every run reads the same model.
std::vector<Slot> sorted_slots(const qwml::Object& o) {
  std::vector<Slot> slots(o.pointers.begin(), o.pointers.end());
  std::sort(slots.begin(), slots.end());
  return slots;
}

// The result points into o.symbols, so it is valid only while the object lives and that list is
// unchanged. Null means no match.
const qwml::Symbol* first_data_symbol(const qwml::Object& o, std::string_view prefix) {
  for (const qwml::Symbol& s : o.symbols) {
    if (s.section == o.data_section && starts(s.name, prefix)) return &s;
  }
  return nullptr;
}

bool any_symbol(const qwml::Object& o, std::string_view prefix) {
  return std::any_of(o.symbols.begin(), o.symbols.end(),
                     [&](const qwml::Symbol& s) { return starts(s.name, prefix); });
}

std::optional<std::array<float, 6>> bounds_of(const qwml::Object& o, std::string_view prefix) {
  const qwml::Symbol* s = first_data_symbol(o, prefix);
  // The offset is compared with the data size before the subtraction, because an unsigned
  // difference would wrap to a huge value and let the 24-byte check pass.
  if (s == nullptr || s->value > o.data.size() || o.data.size() - s->value < 24) return std::nullopt;
  std::array<float, 6> out{};
  for (std::size_t i = 0; i < 6; ++i)
    out[i] = std::bit_cast<float>(bytes::load_u32_be(o.data.data() + s->value + 4 * i));
  return out;
}

// Keys are 64-bit so that callers can pass sums such as p + k without wrapping. A sum beyond 32
// bits gives nothing instead of hitting an unrelated low offset.
std::optional<std::uint32_t> find(const std::unordered_map<std::uint32_t, std::uint32_t>& map,
                                  std::uint64_t key) {
  if (key > UINT32_MAX) return std::nullopt;
  const auto it = map.find(static_cast<std::uint32_t>(key));
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// What each symbol means when a reference names it, worked out once per symbol however many
// display lists look at it.
struct References {
  std::vector<std::optional<std::string>> textures;  // third title's "SHAPENAME=" texture
  std::vector<bool> animation;                       // names an animation buffer

  // Fills both vectors with one entry per symbol, in symbol order, so the symbol numbers held in
  // the object's externals map index them directly.
  explicit References(const qwml::Object& o) {
    textures.reserve(o.symbols.size());
    animation.reserve(o.symbols.size());
    for (const qwml::Symbol& s : o.symbols) {
      std::optional<std::string> texture;
      if (s.name.size() >= kV3Texture.size() && starts(s.name, kV3Texture)) {
        // The search for the key starts after the prefix, and the name runs to the first ';' or
        // ',' or else to the end of the symbol. "__QWML::TAR:::xSHAPENAME=Body;y" gives "body".
        const std::size_t at = s.name.find(kShape, kV3Texture.size());
        if (at != std::string::npos) {
          std::string_view rest = std::string_view(s.name).substr(at + kShape.size());
          rest = rest.substr(0, rest.find_first_of(";,"));
          texture = kovo_base::ascii_lower(rest);
        }
      }
      textures.push_back(std::move(texture));
      animation.push_back(s.name.find(kAnimation) != std::string::npos);
    }
  }
  // Gives null both for a symbol number out of range and for a symbol without a texture, so a
  // non-null result always holds a name. The pointer is into this object's vector and must not
  // outlive it.
  const std::optional<std::string>* texture(std::uint32_t symbol) const {
    return symbol < textures.size() && textures[symbol] ? &textures[symbol] : nullptr;
  }
  bool is_animation(std::uint32_t symbol) const { return symbol < animation.size() && animation[symbol]; }
};

// The skinning rows an animation-buffer reference at `q` gives: count at q + 4, rows through the
// slot at q + 8.
std::optional<std::vector<BlendRow>> rows_at(const qwml::Object& o, std::uint64_t q) {
  // Covers the read of the count word, which ends at q + 8. The word at q + 8 itself is not read;
  // its target comes from the relocation map.
  if (q + 8 > o.data.size()) return std::nullopt;
  const std::uint32_t count = bytes::load_u32_be(o.data.data() + q + 4);
  const auto target = find(o.pointers, q + 8);
  if (!target || count < 1 || count > kMaxRows) return std::nullopt;
  return blend_rows(o.data, *target, count);
}

// Limits grow with the data, so many slots aimed at overlapping lists cannot multiply the work.
// For 3000 bytes of data the parse may walk 30000 bytes and build 1000 keys.
detail::Budget budget_for(bytes::Bytes data) {
  return detail::Budget{10 * std::uint64_t{data.size()}, data.size() / 3, false};
}

// Decodes a list with the first width choice that works and builds its mesh, within the budget.
// Gives the mesh, nothing for an undecoded list, and sets budget.exhausted when it ran out.
std::optional<qwml::Mesh> decode(bytes::Bytes data, std::uint32_t start, std::span<const Widths> choices,
                                 ArraySizes sizes, bool texture_matrix, const VertexSource& source,
                                 const std::optional<std::vector<BlendRow>>& rows, std::uint32_t array_id,
                                 const std::optional<std::string>& texture, detail::Budget& budget) {
  for (const Widths& w : choices) {
    auto list = detail::display_list_with(data, start, w, sizes, texture_matrix, budget);
    // Exhaustion is tested before the ordinary failure, since a decode that runs out also fails.
    // Trying the next widths then would be pointless, and the caller has to see the flag to count
    // the remaining lists.
    if (budget.exhausted) return std::nullopt;
    if (!list) continue;
    const std::size_t keys = detail::key_count(*list);
    // Only a list that decoded is charged for its keys, and the charge is made before the mesh is
    // built. Comparing first keeps the unsigned subtraction below from wrapping.
    if (keys > budget.keys) {
      budget.exhausted = true;
      return std::nullopt;
    }
    budget.keys -= keys;
    auto mesh = batch_mesh(data, *list, source, rows, array_id, texture);
    // A list that decoded but gives no mesh ends the attempt; the remaining width choices are not
    // tried, and the keys already charged stay spent.
    if (!mesh) return std::nullopt;
    return std::move(*mesh);
  }
  return std::nullopt;
}

void add_mesh(Model& model, qwml::Mesh mesh) {
  // The indices must be counted before the move on the next line empties the mesh.
  model.triangle_count += static_cast<std::uint32_t>(mesh.indices.size() / 3);
  model.meshes.push_back(std::move(mesh));
}

// Call once, after the last add_mesh. Both counts are the number of meshes built; lists that
// failed appear only in undecoded_count, which the parse loops keep themselves.
void finish(Model& model) {
  model.batch_count = static_cast<std::uint32_t>(model.meshes.size());
  model.decoded_count = model.batch_count;
}

// The third title's width choices: the natural one, then every other that gives no 1-byte index
// to an array of 256 or more.
std::vector<Widths> width_choices(std::uint32_t positions, std::uint32_t normals, std::uint32_t uvs) {
  const auto natural = [](std::uint32_t n) -> std::uint8_t { return n < 256 ? 1 : 2; };
  const Widths first{natural(positions), natural(normals), natural(uvs)};
  std::vector<Widths> out{first};
  // Bits 0, 1 and 2 of b select two-byte position, normal and UV indices. With 300 positions, 20
  // normals and 20 UVs the natural choice is {2,1,1}; b = 0, 2, 4 and 6 are dropped for their
  // one-byte positions, b = 1 repeats the first, and b = 3, 5 and 7 add {2,2,1}, {2,1,2} and
  // {2,2,2}. The order matters because decode keeps the first that works.
  for (int b = 0; b < 8; ++b) {
    const Widths w{static_cast<std::uint8_t>(b & 1 ? 2 : 1), static_cast<std::uint8_t>(b & 2 ? 2 : 1),
                   static_cast<std::uint8_t>(b & 4 ? 2 : 1)};
    if (w == first) continue;
    if ((w.position == 1 && positions >= 256) || (w.normal == 1 && normals >= 256) ||
        (w.uv == 1 && uvs >= 256))
      continue;
    out.push_back(w);
  }
  return out;
}

std::optional<std::string_view> stream_name_at(bytes::Bytes data, std::uint32_t target) {
  for (std::string_view name : kStreamNames) {
    // The strict comparison leaves room for the terminating zero after the name, so neither memcmp
    // nor the check of that zero reads past the data.
    if (target <= data.size() && data.size() - target > name.size() &&
        std::memcmp(data.data() + target, name.data(), name.size()) == 0 && data[target + name.size()] == 0) {
      return name;
    }
  }
  return std::nullopt;
}

// The first title's texture name of a "__TAR::" symbol: "tar_" dropped, a trailing "_<digits>"
// cut, ASCII lowered.
std::string v1_texture_name(std::string_view rest) {
  if (rest.size() > 3 && starts(rest, "tar_")) rest.remove_prefix(4);
  const std::size_t cut = rest.rfind('_');
  if (cut != std::string_view::npos) {
    const std::string_view tail = rest.substr(cut + 1);
    if (std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; }))
      rest = rest.substr(0, cut);
  }
  return kovo_base::ascii_lower(rest);
}

// The largest |position value| of all records, each shared array read once: records whose arrays
// overlap with the same alignment read the same values. A record past the data fails.
Result<std::int32_t> largest_position(bytes::Bytes data, const std::vector<V1Batch>& batches) {
  // One list for even and one for odd start offsets: spans of different parity pair up the bytes
  // differently, so neither can stand in for the other.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans[2];
  for (const V1Batch& b : batches) {
    const std::uint64_t begin = b.positions.offset;
    const std::uint64_t end = begin + 6 * std::uint64_t{b.positions.count};
    if (end > data.size()) {
      // The first value the console's loop would have read past the end.
      const std::uint64_t at =
          begin + 2 > data.size() ? begin : begin + 2 * ((data.size() - begin - 2) / 2 + 1);
      KOVO_TRY_VOID(bytes::i16_be(data, static_cast<std::size_t>(at)));
    }
    spans[begin % 2].emplace_back(begin, end);
  }
  std::int32_t m = 0;
  for (auto& list : spans) {
    std::sort(list.begin(), list.end());
    std::uint64_t done = 0;  // values before this are read
    for (const auto& [begin, end] : list) {
      // Spans of one parity end on that parity too (6 bytes a vertex), so `done` stays aligned.
      for (std::uint64_t at = std::max(begin, done); at + 2 <= end; at += 2) {
        // The value is widened before abs, so -32768 becomes 32768, which 16 bits could not hold.
        m = std::max<std::int32_t>(m, std::abs(static_cast<std::int32_t>(
                                          static_cast<std::int16_t>(bytes::load_u16_be(data.data() + at)))));
      }
      done = std::max(done, end);
    }
  }
  return m;
}

// Fraction bits whose scaled largest magnitude lies nearest the bounds' largest; ties keep the
// smaller.
std::uint32_t fraction_bits(std::int32_t largest, const std::optional<std::array<float, 6>>& bounds) {
  if (!bounds) return 8;
  float c = 0;
  for (float v : *bounds) c = kovo_base::max_number(c, std::fabs(v));
  const float m = static_cast<float>(largest);
  // With a largest value of 1000 and bounds reaching 4, s = 7 gives 7.81, s = 8 gives 3.91 and s =
  // 9 gives 1.95, so 8 is chosen. If all values are zero, every distance is equal and s stays 0.
  const auto distance = [&](std::uint32_t s) { return std::fabs(m / static_cast<float>(1u << s) - c); };
  std::uint32_t s = 0;
  for (std::uint32_t t = 1; t <= 15; ++t) {
    if (distance(t) < distance(s)) s = t;
  }
  return s;
}

}  // namespace

Streams stream_tables(const qwml::Object& object) {
  const bytes::Bytes data = object.data;
  Streams out;
  // Overlapping tables could each read thousands of entries of the same bytes: all tables
  // together read no more entries than the data could hold.
  std::uint64_t entries_left = data.size() / 16;
  for (const auto& [slot, target] : sorted_slots(object)) {
    if (entries_left == 0) break;
    const auto name = stream_name_at(data, target);
    if (!name || std::uint64_t{slot} + 8 > data.size()) continue;
    const std::uint32_t count = bytes::load_u32_be(data.data() + slot + 4);
    if (count == 0 || count > kMaxTable) continue;
    // The map for this name is created here, before any entry is accepted, so a name can be
    // present in the result with no streams under it.
    std::map<std::uint32_t, Stream>& streams = out[std::string(*name)];
    for (std::uint64_t i = 0; i < count && entries_left > 0; ++i) {
      // Each entry looked at is charged, including those skipped below. A break ends only this
      // table and a continue only this entry; later tables go on with what is left.
      --entries_left;
      const std::uint64_t entry = std::uint64_t{slot} + 8 + 16 * i;
      if (entry + 12 > data.size()) break;
      const auto element0 = find(object.pointers, entry + 12);
      if (!element0) break;
      const std::uint32_t id = bytes::load_u32_be(data.data() + entry);
      const std::uint16_t elements = bytes::load_u16_be(data.data() + entry + 4);
      const std::uint32_t size = bytes::load_u32_be(data.data() + entry + 8);
      if (elements == 0) continue;
      // The remainder allowance accepts a size with some bytes beyond the last element: 100
      // elements in 1216 bytes give stride 12 and remainder 16, which is kept.
      const std::uint32_t stride = size / elements;
      if ((stride != 4 && stride != 6 && stride != 8 && stride != 12) || size % elements > 31) continue;
      // Array ids index the model's dense array sizes.
      if (*name == "Coordinates" && id > kMaxArrayId) continue;
      streams.insert_or_assign(id, Stream{elements, stride, *element0});
    }
  }
  return out;
}

Result<Model> parse(bytes::Bytes bytes) {
  KOVO_TRY(qwml::Object object, qwml::Object::read(bytes));
  if (!any_symbol(object, kV3Model) && any_symbol(object, kV1Model)) return parse_v1(object);
  const bytes::Bytes data = object.data;

  Model model;
  if (const qwml::Symbol* s = first_data_symbol(object, kV3Model))
    model.name = s->name.substr(kV3Model.size());
  model.bounds = bounds_of(object, kV3Bounds);

  const Streams streams = stream_tables(object);
  const auto coordinates = streams.find("Coordinates");
  if (coordinates == streams.end())
    return fail(error::Error::format("GameCube model has no Coordinates streams"));
  // An empty map with static lifetime, so that named can return a reference even when the object
  // has no such streams.
  static const std::map<std::uint32_t, Stream> none;
  const auto named = [&](std::string_view name) -> const std::map<std::uint32_t, Stream>& {
    const auto it = streams.find(std::string(name));
    return it == streams.end() ? none : it->second;
  };
  const auto& normals = named("Normals");
  const auto& uvs = named("UV");

  std::unordered_map<std::uint32_t, std::uint32_t> coordinate_ids;  // offset -> lowest id there
  // The map is ordered by id, so its last key is the highest and gives the vector's length.
  // stream_tables keeps Coordinates ids to kMaxArrayId, which limits this to 65536 elements and
  // keeps the + 1 from wrapping. The empty case is real: a table may yield no usable entry.
  if (!coordinates->second.empty()) model.array_sizes.assign(coordinates->second.rbegin()->first + 1, 0);
  for (const auto& [id, s] : coordinates->second) {
    model.array_sizes[id] = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.count, 65535));
    // Ids come in ascending order and emplace does not overwrite, so the lowest id wins when
    // several streams share an offset.
    coordinate_ids.emplace(s.offset, id);
  }
  // Vertex data may happen to begin with a byte that looks like a draw command; the offsets of all
  // streams are collected so that such slots are not taken for display lists.
  std::unordered_set<std::uint32_t> stream_offsets;
  for (const auto& [name, by_id] : streams) {
    for (const auto& [id, s] : by_id) stream_offsets.insert(s.offset);
  }

  std::vector<Slot> candidates;
  for (const Slot& slot : sorted_slots(object)) {
    if (slot.second < data.size() && !stream_offsets.count(slot.second) && is_draw(data[slot.second]))
      candidates.push_back(slot);
  }
  const References references(object);
  detail::Budget budget = budget_for(data);
  std::unordered_set<std::uint32_t> taken;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (budget.exhausted) {
      model.undecoded_count += static_cast<std::uint32_t>(candidates.size() - c);
      break;
    }
    const auto [p, target] = candidates[c];
    std::optional<std::uint32_t> array_id;
    // The search runs upward from the slot, so the nearest Coordinates pointer after it decides
    // the array id.
    for (std::uint64_t k = 1; k <= kReach && !array_id; ++k) {
      if (const auto to = find(object.pointers, p + k)) {
        if (const auto id = coordinate_ids.find(*to); id != coordinate_ids.end()) array_id = id->second;
      }
    }
    // The order of the two tests matters. A slot without an array id must not claim the target, so
    // that a later slot that has one can still use it. Once claimed, a list is tried only once,
    // even if it then fails.
    if (!array_id || !taken.insert(target).second) continue;

    std::optional<std::string> texture;
    for (std::uint64_t k = 1; k <= kReach; ++k) {
      const auto symbol = find(object.externals, p + k);
      if (symbol && references.texture(*symbol)) {
        texture = *references.texture(*symbol);
        break;
      }
    }
    std::optional<std::vector<BlendRow>> rows;
    for (std::uint64_t k = 1; k <= kReach; ++k) {
      const auto symbol = find(object.externals, p + k);
      if (symbol && references.is_animation(*symbol)) {
        // The nearest animation reference settles the matter even when rows_at gives nothing; the
        // mesh is then built without skinning rows.
        rows = rows_at(object, p + k);
        break;
      }
    }

    const auto n = normals.find(*array_id);
    const auto u = uvs.find(*array_id);
    if (n == normals.end() || u == uvs.end()) {
      ++model.undecoded_count;
      continue;
    }
    const StreamSource source{coordinates->second.at(*array_id), n->second, u->second};
    const ArraySizes sizes{source.coordinates.count, source.normals.count, source.uvs.count};
    const std::vector<Widths> choices = width_choices(sizes.positions, sizes.normals, sizes.uvs);
    auto mesh = decode(data, target, choices, sizes, true, source, rows, *array_id, texture, budget);
    if (budget.exhausted) {
      // Counts the current candidate and all after it without examining them: running out at c = 7
      // of 10 adds 3. Some of those might have been passed over as duplicates or as having no
      // array.
      model.undecoded_count += static_cast<std::uint32_t>(candidates.size() - c);
      break;
    }
    if (!mesh) {
      ++model.undecoded_count;
      continue;
    }
    add_mesh(model, std::move(*mesh));
  }
  finish(model);
  return model;
}

Result<Model> parse_v1(const qwml::Object& object) {
  const bytes::Bytes data = object.data;
  Model model;
  if (const qwml::Symbol* s = first_data_symbol(object, kV1Model))
    model.name = s->name.substr(kV1Model.size());
  model.bounds = bounds_of(object, kV1Bounds);

  // Texture names are keyed by symbol offset in the data, because a record reaches its texture
  // through a slot's target rather than a symbol reference. If two symbols share an offset, the
  // later one wins.
  std::unordered_map<std::uint32_t, std::string> textures;
  for (const qwml::Symbol& s : object.symbols) {
    if (s.section == object.data_section && starts(s.name, kV1Texture)) {
      textures.insert_or_assign(s.value, v1_texture_name(std::string_view(s.name).substr(kV1Texture.size())));
    }
  }
  const References references(object);

  const auto word = [&](std::uint64_t at) -> std::optional<std::uint32_t> {
    if (at + 4 > data.size()) return std::nullopt;
    return bytes::load_u32_be(data.data() + at);
  };
  std::vector<V1Batch> batches;
  std::unordered_set<std::uint32_t> taken;
  for (const auto& [p, target] : sorted_slots(object)) {
    // A render record starts 28 bytes before its display-list slot; a slot nearer the start of
    // the data has none (the console read before the data there).
    if (target >= data.size() || !is_draw(data[target]) || p < kV1Record) continue;
    const auto n = word(p - 28), n2 = word(p - 20), n3 = word(p - 12);
    // Three equal counts at fixed distances are what marks a render record. The upper limit of
    // 65535 lets the count fit the 16-bit array_sizes entry later.
    if (!n || !n2 || !n3 || *n != *n2 || *n != *n3 || *n < 1 || *n > 65535) continue;
    const auto positions = find(object.pointers, p - 24);
    const auto normals = find(object.pointers, p - 16);
    const auto uvs = find(object.pointers, p - 8);
    // The target is claimed last, so a slot that fails an earlier test leaves the list free for a
    // later one.
    if (!positions || !normals || !uvs || !taken.insert(target).second) continue;

    V1Batch b;
    const std::uint32_t lowest = p >= kV1Back ? p - kV1Back : 0;
    // The decrement happens in the condition, so the body sees p - 1 first and lowest last: for p
    // = 100 it goes from 99 down to 4. The nearest reference before the slot wins.
    for (std::uint64_t q = p; q-- > lowest;) {
      const auto symbol = find(object.externals, q);
      if (symbol && references.is_animation(*symbol)) {
        b.rows = rows_at(object, q);
        break;
      }
    }
    if (const auto t = find(object.pointers, std::uint64_t{p} + 8)) {
      if (const auto name = textures.find(*t); name != textures.end()) b.texture = name->second;
    }
    b.display_list = target;
    b.positions = {*positions, *n};
    b.normals = {*normals, *n};
    b.uvs = {*uvs, *n};
    batches.push_back(std::move(b));
  }
  if (batches.empty()) return fail(error::Error::format("Kovo V1 model has no render records"));

  // All records share one scale, so this needs the complete batch list. A record whose positions
  // run past the data fails the whole parse here, before any mesh is built.
  KOVO_TRY(std::int32_t largest, largest_position(data, batches));
  const float scale = 1.0f / static_cast<float>(1u << fraction_bits(largest, model.bounds));

  // Tried in this order for each record, and decode keeps the first that works, so reordering them
  // can change which reading of a list is used.
  static constexpr Widths kV1Widths[] = {{2, 2, 2}, {1, 1, 1}, {2, 2, 1}, {1, 1, 2}};
  detail::Budget budget = budget_for(data);
  for (std::size_t k = 0; k < batches.size(); ++k) {
    const V1Batch& b = batches[k];
    // Added for each record before anything can skip it, because the array id given to the mesh is
    // k. Leaving out undecoded records would shift the sizes of those after them.
    model.array_sizes.push_back(static_cast<std::uint16_t>(b.positions.count));
    if (budget.exhausted) {
      ++model.undecoded_count;
      continue;
    }
    const RecordSource source{b.positions.offset, b.normals.offset, b.uvs.offset, scale};
    const ArraySizes sizes{b.positions.count, b.normals.count, b.uvs.count};
    auto mesh = decode(data, b.display_list, kV1Widths, sizes, false, source, b.rows,
                       static_cast<std::uint32_t>(k), b.texture, budget);
    if (!mesh) {
      ++model.undecoded_count;
      continue;
    }
    add_mesh(model, std::move(*mesh));
  }
  finish(model);
  return model;
}

}  // namespace kovo_assets::qwml_gc
