#include "kovo_assets/models/crowd.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <map>

#include "base/text.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/disc/iso.hpp"

namespace kovo_assets::crowd {

namespace {

constexpr std::uint32_t kMagic = 0x20040401;
constexpr std::uint32_t kFillerUpper = 0x2FF;  // the upper NOP; its lower word is zero

// A chunk's decode takes a step per position stored, two per microprogram instruction (loading
// and the data-flow pass) and one per data-packet quadword; one chunk alone takes at most some
// 330,000 (a program reaches 65,792 instructions, a packet 65,536 quadwords).
constexpr std::uint64_t kWorkFactor = 64;
constexpr std::uint64_t kWorkAllowance = std::uint64_t{4} << 20;
// Animation copies per byte of the file, plus a constant; a sound model's animations, each with
// its own positions and deltas (still ones copying the rest pose, 12 bytes a vertex against at
// least 16 stored), take about a byte per byte of the file each.
constexpr std::uint64_t kAnimationFactor = 32;
constexpr std::uint64_t kAnimationAllowance = std::uint64_t{4} << 20;

// --- text helpers --------------------------------------------------------------------------------

std::string lossy(bytes::Bytes b) {
  return kovo_base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                               kovo_base::Utf8Lossy::each_byte);
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < line.size();) {
    std::uint32_t cp = 0;
    std::size_t n = kovo_base::detail::utf8_scalar(line, i, cp);
    if (n == 0) {
      n = 1;
      cp = 0xFFFD;
    }
    if (kovo_base::is_unicode_white_space(cp)) {
      if (start != std::string_view::npos) out.push_back(line.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += n;
  }
  if (start != std::string_view::npos) out.push_back(line.substr(start));
  return out;
}

std::string_view trim(std::string_view s) {
  auto f = fields(s);  // only the outer bounds are wanted
  if (f.empty()) return {};
  const char* b = f.front().data();
  const char* e = f.back().data() + f.back().size();
  return {b, static_cast<std::size_t>(e - b)};
}

float float_field(std::string_view s) {
  while (!s.empty() && (s.back() == 'f' || s.back() == 'F')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return 0.0f;
  }
  if (s.empty()) return 0.0f;
  float v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ptr != s.data() + s.size()) return 0.0f;
  if (r.ec == std::errc::result_out_of_range) return 0.0f;
  if (r.ec != std::errc()) return 0.0f;
  return v;
}

std::array<std::uint8_t, 4> colour_field(std::string_view s) {
  while (s.starts_with("0x")) s.remove_prefix(2);
  const auto v = kovo_base::parse_unsigned<std::uint32_t>(s, 16);
  if (!v) return {0x80, 0x80, 0x80, 0xFF};
  return {static_cast<std::uint8_t>(*v >> 24), static_cast<std::uint8_t>(*v >> 16),
          static_cast<std::uint8_t>(*v >> 8), static_cast<std::uint8_t>(*v)};
}

std::size_t kind_of(std::string_view name) {
  const auto c = kovo_base::utf8_decode_lossy(name, kovo_base::Utf8Lossy::each_byte);
  if (c.size() < 3) return 1;
  if (c.size() >= 4 && c[2] == 'S') {
    if (c[3] == 'T') return 0;
    if (c[3] == 'D') return 1;
  }
  if (c[2] == 'W') return 4;
  if (c[2] == 'C') return 2;
  return 1;
}

// --- archive helpers -----------------------------------------------------------------------------

const big::BigEntry* find(const std::vector<big::BigEntry>& entries, std::string_view name) {
  for (const auto& e : entries) {
    if (kovo_base::equal_ignoring_ascii_case(e.name, name)) return &e;
  }
  return nullptr;
}

Result<std::vector<std::uint8_t>> member(iso::Iso& iso, const std::string& path,
                                         const std::vector<big::BigEntry>& entries, const std::string& name) {
  const auto* e = find(entries, name);
  if (e == nullptr) return fail(error::Error::not_found(fmt::format("{}: {}", path, name)));
  return iso.read_range(path, e->offset, e->size);
}

Pictures sheet_pictures(iso::Iso& iso, const std::string& path, const std::vector<big::BigEntry>& entries,
                        const std::string& name) {
  auto bytes = member(iso, path, entries, name);
  if (!bytes) return {};
  auto sheet = ssh::parse(*bytes);
  if (!sheet) return {};
  Pictures out;
  for (auto& t : sheet->textures) {
    std::string n = t.name;
    out.emplace_back(std::move(n), std::move(t));
  }
  return out;
}

// --- data flow -----------------------------------------------------------------------------------

struct Tag {
  bool set = false;
  std::int32_t slot = 0;
};

struct Flow_ {
  std::array<Tag, 32> vf{};
  Tag acc{};
  std::int32_t first = 0, last = 0;

  [[nodiscard]] bool valid(const Tag& t) const { return t.set && first <= t.slot && t.slot <= last; }
  [[nodiscard]] Tag pick(std::uint32_t fs, std::uint32_t ft) const {
    const bool vs = valid(vf[fs]);
    return {vs || valid(vf[ft]), vs ? vf[fs].slot : vf[ft].slot};
  }
  [[nodiscard]] Tag accumulate(Tag x) const { return acc.set ? Tag{true, acc.slot} : x; }
  [[nodiscard]] Tag only(std::uint32_t fs) const { return {valid(vf[fs]), vf[fs].slot}; }

  void upper(std::uint32_t w) {
    const std::uint32_t ft = (w >> 16) & 31, fs = (w >> 11) & 31, fd = (w >> 6) & 31, op = w & 0x3F;
    if (op < 0x3C) {
      if (op <= 0x07 || (op >= 0x10 && op <= 0x1B)) {
        vf[fd] = pick(fs, ft);
      } else if (op <= 0x0F) {
        vf[fd] = accumulate(pick(fs, ft));
      } else if (op <= 0x1F) {
        vf[fd] = vf[fs];
      } else if (op <= 0x27) {
        vf[fd] = (op & 1) == 0 ? vf[fs] : accumulate(only(fs));
      } else if (op == 0x28 || op == 0x2A || op == 0x2B || op == 0x2C || op == 0x2F) {
        vf[fd] = pick(fs, ft);
      } else if (op == 0x29 || op == 0x2D || op == 0x2E) {
        vf[fd] = accumulate(pick(fs, ft));
      }
      return;
    }
    const std::uint32_t g = (w >> 6) & 31, bc = w & 3;
    switch (g) {
      case 0:
      case 1:
      case 6:
        acc = pick(fs, ft);
        break;
      case 2:
      case 3:
        acc = accumulate(pick(fs, ft));
        break;
      case 4:
      case 5:
        vf[ft] = vf[fs];
        break;
      case 7:
        if (bc == 1)
          vf[ft] = vf[fs];
        else if (bc != 3)
          acc = only(fs);
        break;
      case 8:
      case 9:
        acc = (bc & 1) == 0 ? only(fs) : accumulate(pick(fs, ft));
        break;
      case 10:
      case 11:
        acc = (bc & 1) == 0 ? pick(fs, ft) : accumulate(pick(fs, ft));
        break;
      default:
        break;
    }
  }

  void lower(std::uint32_t w, std::vector<Flow>& out) {
    std::int32_t imm = static_cast<std::int32_t>(w & 0x7FF);
    if (imm >= 0x400) imm -= 0x800;
    const std::uint32_t code = w >> 25;
    if (code == 0) {
      vf[(w >> 16) & 31] = {true, imm};
    } else if (code == 1) {
      const Tag& t = vf[(w >> 11) & 31];
      out.push_back({imm, t.set ? t.slot : -1});
    }
  }
};

Result<std::array<float, 3>> vec3(bytes::Bytes f, std::size_t at) {
  KOVO_TRY(float x, bytes::f32_le(f, at));
  KOVO_TRY(float y, bytes::f32_le(f, at + 4));
  KOVO_TRY(float z, bytes::f32_le(f, at + 8));
  return std::array<float, 3>{x, y, z};
}

struct StripVertex {
  float u = 0, v = 0;
  bool no_draw = false;
  std::optional<std::uint16_t> index;
};

}  // namespace

// --- seats ---------------------------------------------------------------------------------------

std::vector<Seat> seats(std::string_view seat_table, std::string_view texture_table) {
  std::vector<std::string_view> rows;
  for (auto l : kovo_base::split_lines(seat_table)) {
    auto t = trim(l);
    if (!t.empty()) rows.push_back(t);
  }
  std::vector<Seat> out;
  if (rows.empty()) return out;
  const std::uint64_t count = kovo_base::parse_unsigned<std::uint64_t>(rows[0]).value_or(0);
  for (std::size_t r = 2; r < rows.size() && r - 2 < count; ++r) {
    const auto f = fields(rows[r]);
    if (f.size() < 11) continue;
    Seat s;
    s.name = std::string(f[0]);
    s.kind = kind_of(f[0]);
    s.rotation = {float_field(f[1]), float_field(f[2]), float_field(f[3])};
    s.position = {float_field(f[4]), float_field(f[5]), float_field(f[6])};
    s.group = kovo_base::parse_unsigned<std::size_t>(f[7]).value_or(0);
    s.variant = kovo_base::parse_unsigned<std::size_t>(f[8]).value_or(0);
    s.colour = colour_field(f[10]);
    out.push_back(std::move(s));
  }
  // Texture indices: one cursor over the texture table's lines for all seats.
  const auto tex = kovo_base::split_lines(texture_table);
  std::size_t cursor = 0;
  for (auto& s : out) {
    bool found = false;
    while (cursor < tex.size() && !found) {
      std::vector<std::size_t> numbers;
      for (auto token : fields(tex[cursor])) {
        if (auto v = kovo_base::parse_unsigned<std::size_t>(token)) numbers.push_back(*v);
        if (numbers.size() == 2) break;
      }
      ++cursor;
      if (!numbers.empty()) {
        s.texture = numbers[0];
        s.variant_texture = numbers.size() > 1 ? numbers[1] : 0;
        found = true;
      }
    }
    if (!found) break;  // the table is exhausted: this seat and the rest keep 0 and 0
  }
  return out;
}

// --- program and data flow -----------------------------------------------------------------------

Result<std::vector<Instruction>> program(bytes::Bytes file, std::size_t offset) {
  KOVO_TRY(std::uint16_t q, bytes::u16_le(file, offset));
  const std::uint64_t end =
      std::min<std::uint64_t>(file.size(), std::uint64_t{offset} + 16 + 16 * std::uint64_t{q});
  std::vector<Instruction> out;
  std::uint64_t x = std::uint64_t{offset} + 8;
  while (x + 4 <= end) {
    KOVO_TRY(std::uint32_t code, bytes::u32_le(file, x));
    const std::uint32_t cmd = (code >> 24) & 0x7F;
    if (cmd == 0x30 || cmd == 0x31) {
      x += 20;
    } else if (cmd == 0x20) {
      x += 8;
    } else if (cmd == 0x4A) {
      std::uint32_t num = (code >> 16) & 0xFF;
      if (num == 0) num = 256;
      const std::uint32_t at = code & 0xFFFF;
      // The microcode words may run past the packet's end, never past the file's.
      KOVO_TRY_VOID(bytes::range(file, x + 4, 8 * std::size_t{num}));
      if (out.size() < at + num) out.resize(at + num, Instruction{0, kFillerUpper});
      for (std::uint32_t i = 0; i < num; ++i) {
        out[at + i] = {bytes::load_u32_le(file.data() + x + 4 + 8 * i),
                       bytes::load_u32_le(file.data() + x + 8 + 8 * i)};
      }
      x += 4 + 8 * std::uint64_t{num};
    } else {
      x += 4;
    }
  }
  return out;
}

std::vector<Flow> data_flow(const std::vector<Instruction>& instructions, std::int32_t first,
                            std::int32_t last) {
  Flow_ state;
  state.first = first;
  state.last = last;
  std::vector<Flow> out;
  for (const auto& in : instructions) {
    state.upper(in.upper);
    // With bit 31 set the lower word is an immediate value, not an instruction.
    if ((in.upper & 0x80000000u) == 0) state.lower(in.lower, out);
  }
  return out;
}

// --- models --------------------------------------------------------------------------------------

namespace {

// The header's counts the decode checks itself against.
struct Header {
  std::uint32_t triangles = 0;
  std::uint32_t chunks = 0;
  std::uint32_t animations = 0;
};

// The magic, the counts and the name. Every vertex of a sound model is stored at least once as 12
// or more bytes; a larger count is damage, and is refused before the vertex list is allocated.
Result<Header> read_header(bytes::Bytes f, Model& m) {
  if (f.size() < 4 || bytes::load_u32_le(f.data()) != kMagic)
    return fail(error::Error::format("not a crowd model (.e3b)"));
  Header h;
  KOVO_TRY(h.triangles, bytes::u32_le(f, 0x04));
  KOVO_TRY(std::uint32_t v_count, bytes::u32_le(f, 0x08));
  KOVO_TRY(h.chunks, bytes::u32_le(f, 0x10));
  KOVO_TRY(h.animations, bytes::u32_le(f, 0x14));
  KOVO_TRY(m.name, bytes::cstr(f, 0x34));
  if (std::uint64_t{v_count} * 12 > f.size()) {
    return fail(error::Error::format("crowd model {}: vertex count {} too large for {} bytes", m.name,
                                     v_count, f.size()));
  }
  m.vertex_count = v_count;
  m.vertices.assign(v_count, {0.0f, 0.0f, 0.0f});
  return h;
}

// A chunk's record: its microprogram, its data packet with the packet's last quadword, and the
// run of `count` positions stored from quadword `stored` on that land at vertex `base`.
struct Chunk {
  std::uint32_t program = 0;
  std::uint32_t packet = 0;
  std::uint32_t stored = 0;
  std::uint32_t count = 0;
  std::uint32_t base = 0;
  std::uint16_t last_quad = 0;

  // The file offset of quadword `qw` of the packet's data.
  [[nodiscard]] std::uint64_t quad(std::uint64_t qw) const { return std::uint64_t{packet} + 32 + 16 * qw; }
};

Result<Chunk> chunk_at(bytes::Bytes f, std::uint64_t k) {
  const std::uint64_t rec = 0x44 + 32 * k;
  Chunk c;
  KOVO_TRY(c.program, bytes::u32_le(f, rec));
  KOVO_TRY(c.packet, bytes::u32_le(f, rec + 4));
  KOVO_TRY(c.stored, bytes::u32_le(f, rec + 8));
  KOVO_TRY(c.count, bytes::u32_le(f, rec + 12));
  KOVO_TRY(c.base, bytes::u32_le(f, rec + 16));
  KOVO_TRY(c.last_quad, bytes::u16_le(f, c.packet));
  return c;
}

// The chunk's positions into the vertex list; those that land past it are skipped unread.
// Returns how many were read.
Result<std::uint64_t> read_positions(bytes::Bytes f, const Chunk& c, Model& m) {
  const std::size_t V = m.vertex_count;
  if (c.base >= V) return std::uint64_t{0};
  const std::uint64_t stored = std::min<std::uint64_t>(c.count, V - c.base);
  for (std::uint64_t j = 0; j < stored; ++j) {
    KOVO_TRY(m.vertices[c.base + j], vec3(f, c.quad(std::uint64_t{c.stored} + j)));
  }
  return stored;
}

// The corners of the strip of `count` vertices whose tag is quadword p: each one's texture
// coordinates, its no-draw flag and the vertex its position quadword was loaded from (`slots`:
// the quadword each output slot was first stored from).
Result<std::vector<StripVertex>> strip_at(bytes::Bytes f, const Chunk& c, std::uint64_t p,
                                          std::uint64_t count,
                                          const std::map<std::int32_t, std::int32_t>& slots, std::size_t V) {
  std::vector<StripVertex> strip(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t uvq = p + 1 + 2 * i, xyzq = p + 2 + 2 * i;
    KOVO_TRY(std::uint32_t u, bytes::u32_le(f, c.quad(uvq)));
    KOVO_TRY(std::uint32_t v, bytes::u32_le(f, c.quad(uvq) + 4));
    KOVO_TRY(std::uint32_t flag, bytes::u32_le(f, c.quad(xyzq) + 12));
    StripVertex& sv = strip[i];
    sv.u = static_cast<float>(static_cast<std::int32_t>(u)) * 0.0625f;
    sv.v = static_cast<float>(static_cast<std::int32_t>(v)) * 0.0625f;
    sv.no_draw = (flag & 0x8000u) != 0;
    const auto it = slots.find(static_cast<std::int32_t>(xyzq));
    const std::int64_t source = it == slots.end() ? -1 : it->second;
    if (source >= std::int64_t{c.stored}) {
      // A damaged file can name a vertex past the list, or one past 16 bits; such a corner is
      // left unresolved rather than pointing outside the vertices.
      const std::int64_t index = source - std::int64_t{c.stored} + std::int64_t{c.base};
      if (index < static_cast<std::int64_t>(V) && index <= 0xFFFF)
        sv.index = static_cast<std::uint16_t>(index);
    }
  }
  return strip;
}

// The strip's triangles, every other one turned so all face one way; a triangle with a corner
// unresolved, or closing at a no-draw vertex, is skipped.
Result<void> add_triangles(const std::vector<StripVertex>& strip, std::uint32_t header_triangles,
                           std::size_t file_size, Model& m) {
  for (std::size_t i = 1; i + 1 < strip.size(); ++i) {
    const auto& a = strip[i - 1];
    const auto& c = strip[i];
    const auto& e = strip[i + 1];
    if (!a.index || !c.index || !e.index || e.no_draw) continue;
    auto corner = [](const StripVertex& sv) { return Corner{sv.u, sv.v, *sv.index}; };
    // Every triangle closes at a strip vertex of its own, two quadwords of a packet: more
    // than the file can hold, or than the header counts, is damage, and stops the decode.
    if (m.triangles.size() == header_triangles) {
      return fail(error::Error::format("crowd model {}: more triangles decoded than the header's {}", m.name,
                                       header_triangles));
    }
    if (32 * (std::uint64_t{m.triangles.size()} + 1) > file_size) {
      return fail(error::Error::format("crowd model {}: more triangles decoded than {} bytes hold", m.name,
                                       file_size));
    }
    if (i % 2 == 1) {
      m.triangles.push_back({corner(a), corner(c), corner(e)});
    } else {
      m.triangles.push_back({corner(c), corner(a), corner(e)});
    }
  }
  return {};
}

// The packet's strips, each a tag quadword (its vertex count, the strip's tag and register word)
// and two quadwords a vertex; a quadword that is no strip's tag is passed over.
Result<void> decode_strips(bytes::Bytes f, const Chunk& c, const std::map<std::int32_t, std::int32_t>& slots,
                           std::uint32_t header_triangles, Model& m) {
  std::uint64_t p = 0;
  while (p <= c.last_quad) {
    KOVO_TRY(std::uint32_t w0, bytes::u32_le(f, c.quad(p)));
    KOVO_TRY(std::uint32_t w1, bytes::u32_le(f, c.quad(p) + 4));
    KOVO_TRY(std::uint32_t w2, bytes::u32_le(f, c.quad(p) + 8));
    const std::uint64_t count = w0 & 0x7FFF;
    if (count == 0 || (w1 >> 28) != 2 || w2 != 0x43 || p + 2 * count > c.last_quad) {
      ++p;
      continue;
    }
    KOVO_TRY(const std::vector<StripVertex> strip, strip_at(f, c, p, count, slots, m.vertex_count));
    KOVO_TRY_VOID(add_triangles(strip, header_triangles, f.size(), m));
    p += 2 * count + 1;
  }
  return {};
}

// Chunk k: its positions, its microprogram's data flow (which quadword each output slot was
// stored from) and its strips' triangles, its work added to `steps`.
Result<void> decode_chunk(bytes::Bytes f, std::uint64_t k, std::uint32_t header_triangles,
                          std::uint64_t& steps, Model& m) {
  KOVO_TRY(const Chunk c, chunk_at(f, k));
  KOVO_TRY(const std::uint64_t stored, read_positions(f, c, m));
  KOVO_TRY(auto instructions, program(f, c.program));
  steps += stored + 2 * std::uint64_t{instructions.size()} + c.last_quad + 1;
  const auto first = static_cast<std::int32_t>(c.stored);
  const auto last = static_cast<std::int32_t>(c.stored + c.count - 1);
  std::map<std::int32_t, std::int32_t> slots;
  for (const auto& fl : data_flow(instructions, first, last))
    slots.emplace(fl.output, fl.source);  // the first store counts
  return decode_strips(f, c, slots, header_triangles, m);
}

// Animation k, whose record is at `rec`: a still one keeps the rest pose, a moving one its base
// positions, scale and the deltas of every frame. `take` charges its copies to the budget.
template <typename Take>
Result<Animation> decode_animation(bytes::Bytes f, std::uint64_t k, std::uint64_t rec, const Model& m,
                                   Take&& take) {
  const std::size_t V = m.vertex_count;
  Animation a;
  KOVO_TRY(a.tag, bytes::u32_le(f, rec));
  KOVO_TRY(std::uint32_t frames, bytes::u32_le(f, rec + 4));
  KOVO_TRY(std::uint32_t base_at, bytes::u32_le(f, rec + 8));
  KOVO_TRY(std::uint32_t delta_at, bytes::u32_le(f, rec + 16));
  if (frames == 0) {
    KOVO_TRY_VOID(take(k, sizeof(Animation) + 12 * std::uint64_t{V}));
    a.base = m.vertices;
    return a;
  }
  const std::uint64_t length = 3 * std::uint64_t{V} * frames;
  if (std::uint64_t{delta_at} + length > f.size()) {
    return fail(error::Error::format("crowd model {}: animation {}'s deltas run past the file", m.name, k));
  }
  KOVO_TRY_VOID(take(k, sizeof(Animation) + 12 * std::uint64_t{V} + length));
  KOVO_TRY(a.scale, vec3(f, rec + 0x14));
  KOVO_TRY(auto base, bytes::range(f, base_at, 12 * V));
  a.base.reserve(V);
  for (std::size_t i = 0; i < V; ++i) {
    const std::uint8_t* p = base.data() + 12 * i;
    a.base.push_back({std::bit_cast<float>(bytes::load_u32_le(p)),
                      std::bit_cast<float>(bytes::load_u32_le(p + 4)),
                      std::bit_cast<float>(bytes::load_u32_le(p + 8))});
  }
  a.deltas.assign(f.begin() + delta_at, f.begin() + static_cast<std::ptrdiff_t>(delta_at + length));
  a.frames = frames;
  return a;
}

}  // namespace

Result<Model> decode(bytes::Bytes f) {
  Model m;
  KOVO_TRY(const Header header, read_header(f, m));

  // The chunks of a sound model each have their own data packet, so their positions, strips and
  // triangles are bounded by the file; chunks that share one packet (or one long program) would
  // repeat its work once each. The decode may take kWorkFactor steps per byte plus a constant.
  const std::uint64_t steps_allowed = kWorkFactor * f.size() + kWorkAllowance;
  std::uint64_t steps = 0;
  for (std::uint64_t k = 0; k < header.chunks; ++k) {
    if (steps > steps_allowed) {
      return fail(error::Error::format("crowd model {}: chunk {} passes the work budget of {} steps", m.name,
                                       k, steps_allowed));
    }
    KOVO_TRY_VOID(decode_chunk(f, k, header.triangles, steps, m));
  }
  if (m.triangles.size() != header.triangles) {
    return fail(error::Error::format("crowd model {}: {} triangles decoded, header says {}", m.name,
                                     m.triangles.size(), header.triangles));
  }

  // Animations copy their positions and deltas out of the file, and still ones the rest pose:
  // records that share one region would copy it once each, so the copies together may take
  // kAnimationFactor bytes per byte of the file plus a constant.
  const std::uint64_t anim_allowed = kAnimationFactor * f.size() + kAnimationAllowance;
  std::uint64_t anim_bytes = 0;
  auto take = [&](std::uint64_t k, std::uint64_t bytes) -> Result<void> {
    anim_bytes += bytes;
    if (anim_bytes <= anim_allowed) return {};
    return fail(error::Error::format(
        "crowd model {}: animation {} passes the {} bytes allowed for animations", m.name, k, anim_allowed));
  };
  const std::uint64_t anims_at = 0x44 + 32 * std::uint64_t{header.chunks};
  for (std::uint64_t k = 0; k < header.animations; ++k) {
    KOVO_TRY(Animation a, decode_animation(f, k, anims_at + 64 * k, m, take));
    m.animations.push_back(std::move(a));
  }
  return m;
}

void Animation::pose(std::size_t frame, std::vector<std::array<float, 3>>& out) const {
  out.clear();
  if (frames == 0) {
    out = base;
    return;
  }
  const std::size_t f = frame % frames;
  const std::size_t count = base.size();
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 3 * (f * count + i);
    std::array<float, 3> p = base[i];
    if (at + 2 < deltas.size()) {
      for (std::size_t axis = 0; axis < 3; ++axis)
        p[axis] += static_cast<float>(deltas[at + axis]) * scale[axis];
    }
    out.push_back(p);
  }
}

// --- the court's crowd ---------------------------------------------------------------------------

Result<Crowd> load(iso::Iso& iso, std::string_view court_id) {
  const std::string id = kovo_base::ascii_lower(court_id), ID = kovo_base::ascii_upper(court_id);
  const std::string archive = fmt::format("/XF/{}C.VIV", ID);
  const std::string shared = "/XF/XF000003";
  KOVO_TRY(auto entries, big::read_index(iso, archive));
  KOVO_TRY(auto shared_entries, big::read_index(iso, shared));
  const std::string seat_name = id + "w.bin";
  const auto* seat_entry = find(shared_entries, seat_name);
  if (seat_entry == nullptr) return fail(error::Error::not_found(seat_name));
  KOVO_TRY(auto seat_bytes, iso.read_range(shared, seat_entry->offset, seat_entry->size));
  auto tex_bytes = member(iso, archive, entries, id + "t.bin");
  const std::vector<std::uint8_t> no_bytes;
  Crowd crowd;
  crowd.seats = seats(lossy(seat_bytes), lossy(tex_bytes ? *tex_bytes : no_bytes));
  KOVO_TRY(auto main_bytes, member(iso, archive, entries, id + "B.e3b"));
  KOVO_TRY(crowd.model, decode(main_bytes));
  crowd.textures = sheet_pictures(iso, archive, entries, id + "b.ssh");
  constexpr std::array<std::pair<char, char>, 4> kLetters = {
      {{'M', 'm'}, {'C', 'c'}, {'F', 'f'}, {'P', 'p'}}};
  for (std::size_t k = 0; k < kLetters.size(); ++k) {
    auto bytes = member(iso, archive, entries, id + kLetters[k].first + ".e3b");
    if (!bytes) continue;
    KOVO_TRY(auto model, decode(*bytes));
    crowd.variants[k] = std::move(model);
    crowd.variant_textures[k] = sheet_pictures(iso, archive, entries, id + kLetters[k].second + ".ssh");
  }
  return crowd;
}

}  // namespace kovo_assets::crowd
