/*
 * Decodes a bank of staged scenes with the executable tables that describe it, and evaluates a
 * decoded scene at a given time. ScriptBank::parse first splits the bank into timelines, because
 * their offsets are then used to check the name table and to resolve the region table. Keys form
 * chains through their references: key_value evaluates one link, while roots_of finds the record
 * at the far end, which tells a query whose key it is. The camera and effect queries take the
 * latest matching record and lay keys over it, with a mark per channel deciding which key wins.
 */
#include "kovo_assets/motion/timeline.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/console_float.hpp"
#include "base/num.hpp"
#include "kovo_assets/anim_scripts/mips.hpp"

namespace kovo_assets::timeline {

// ---------------------------------------------------------------------------------------------
// The console arithmetic
// ---------------------------------------------------------------------------------------------

// The staged bank's keys keep an overflowing result infinite.
float console_add(float a, float b) {
  return kovo_base::console_add(a, b, kovo_base::ConsoleOverflow::infinity);
}

float console_mul(float a, float b) {
  return kovo_base::console_mul(a, b, kovo_base::ConsoleOverflow::infinity);
}

namespace {

// 2 x v, as the console doubles: v + v.
float twice(float v) { return console_add(v, v); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

float Key::interpolate(std::uint32_t span, float y0, float s0, float u) const {
  // The negated test is what catches NaN, since a NaN fails every ordered comparison. There is no
  // lower cut, so a time before the start record gives a negative u and modes 1 and 2 extrapolate.
  if (!(u < 1.0F)) u = 1.0F;
  switch (mode) {
    // A step holds the start value for the whole span and jumps only when u reaches 1.
    case 0:
      return u >= 1.0F ? value : y0;
    case 1:
      return console_add(y0, console_mul(console_add(value, -y0), u));
    case 2: {
      // A Hermite segment with both tangents scaled by span + 1, evaluated from the inside out:
      // y0 + u (m0 + u (b + u a)).
      const float d = static_cast<float>(static_cast<std::uint64_t>(span) + 1);
      const float m0 = console_mul(s0, d);
      const float m1 = console_mul(d, slope);
      // With y0 = 0, value = 10 and both slopes 0, a is -20 and b is 30. At u = 0.5 the nested
      // form gives ((-10 + 30) x 0.5) x 0.5 = 5, halfway as expected.
      const float a = console_add(console_add(m0, m1), twice(console_add(y0, -value)));
      const float b = console_add(console_add(console_mul(console_add(value, -y0), 3.0F), -m1), -twice(m0));
      // Each console_add and console_mul cuts its own result, so regrouping the terms, even in a
      // way that is algebraically equal, can change the low bits.
      return console_add(console_mul(console_add(console_mul(console_add(console_mul(a, u), b), u), m0), u),
                         y0);
    }
    // An unknown mode holds the start value. The bank parser checks the mode only of keys that
    // have a reference, and timelines built in memory skip that check.
    default:
      return y0;
  }
}

namespace {

// What a curve segment needs from its beginning. Actor, effect and camera records supply a slope
// of 0, so a cubic key leaves them flat; only a key supplies a slope of its own.
struct Start {
  float value = 0;
  float slope = 0;
};

// The start value and slope that a key on `channel` takes from its start record.
std::optional<Start> start_of(const Record& r, std::uint8_t channel) {
  if (const auto* actor = std::get_if<Actor>(&r.payload)) {
    if (channel <= 2) return Start{actor->position[channel], 0};
    if (channel == 3) return Start{static_cast<float>(actor->facing), 0};
    return std::nullopt;
  }
  if (const auto* effect = std::get_if<Effect>(&r.payload)) {
    if (channel <= 5) return Start{effect->channels[channel], 0};
    // Colour channels follow the six float channels, so channel 7 reads color[1]. The integer is
    // converted to float because keys interpolate in float.
    if (channel <= 9) return Start{static_cast<float>(effect->color[channel - 6]), 0};
    return std::nullopt;
  }
  if (const auto* camera = std::get_if<Camera>(&r.payload)) {
    if (channel <= 7) return Start{camera->values[channel], 0};
    return std::nullopt;
  }
  // A key hands on its own end value and slope, so the next segment begins where this one ended.
  // The channel is not compared here.
  if (const auto* key = std::get_if<Key>(&r.payload)) return Start{key->value, key->slope};
  return std::nullopt;  // commands carry no channels
}

// The record at the root of each record's chain of references (a record that is no key is its
// own root): none for a chain that leaves the records or loops (it can only loop through forward
// references, which the bank refuses; a timeline built in memory may still hold one). One pass
// over all records, each chain followed once: walking every key's chain on its own would take
// the square of a long chain's length at every query.
std::vector<std::optional<std::size_t>> roots_of(const std::vector<Record>& records) {
  // kOnPath marks records of the walk in progress only. Every walk ends by turning its path to
  // kDone, so meeting kOnPath means that the walk has come back to itself.
  enum : std::uint8_t { kNew, kOnPath, kDone };
  std::vector<std::uint8_t> state(records.size(), kNew);
  std::vector<std::optional<std::size_t>> roots(records.size());
  std::vector<std::size_t> path;
  for (std::size_t start = 0; start < records.size(); ++start) {
    std::optional<std::size_t> root;
    for (std::size_t at = start;;) {
      // A finished record already knows its root, which may be none. With record 0 an actor, key 1
      // referring to 0 and key 2 referring to 1, the walk from 2 stops at 1 and takes root 0 from
      // it.
      if (state[at] == kDone) {
        root = roots[at];
        break;
      }
      if (state[at] == kOnPath) break;  // a loop: no root
      state[at] = kOnPath;
      path.push_back(at);
      const Key* key = records[at].key();
      if (key == nullptr) {
        root = at;
        break;
      }
      // The chain leaves the records, as it does for 0xFFFF in a bank of ordinary size, and root
      // stays empty.
      if (key->reference >= records.size()) break;
      at = key->reference;
    }
    // All records on the path lead to the same end, so they share one answer. This also gives no
    // root to keys that merely lead into a loop.
    for (std::size_t k : path) {
      roots[k] = root;
      state[k] = kDone;
    }
    path.clear();
  }
  return roots;
}

}  // namespace

// Evaluates one segment only: the start comes from the directly referenced record, not from the
// chain's root, and that record is not itself evaluated at t.
std::optional<float> Timeline::key_value(const std::vector<Record>& records, std::size_t index, float t) {
  if (index >= records.size()) return std::nullopt;
  const Key* key = records[index].key();
  if (key == nullptr || key->reference >= records.size()) return std::nullopt;
  const Record& from = records[key->reference];
  const auto start = start_of(from, key->channel);
  if (!start) return std::nullopt;
  const std::uint32_t key_frame = records[index].frame;
  // A key on its start record's frame or before it takes effect at once. Returning here also keeps
  // the unsigned subtraction below from wrapping and the division from dividing by 0.
  if (key_frame <= from.frame) return key->value;
  const std::uint32_t span = key_frame - from.frame;
  // From frame 10 to frame 30 the span is 20, so t = 15 gives u = 0.25, and a linear key from 2 to
  // 6 yields 3. The subtraction uses the console's addition, the division is the ordinary one.
  const float u = console_add(t, -static_cast<float>(from.frame)) / static_cast<float>(span);
  return key->interpolate(span, start->value, start->slope, u);
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

std::optional<StagedCamera> Timeline::camera(float t, bool mirror, std::uint8_t camera_id) const {
  // An empty scene is handled apart because frames - 1 would wrap around to the largest 32-bit
  // number.
  const float last = frames == 0 ? 0.0F : static_cast<float>(frames - 1);
  t = kovo_base::min_number(kovo_base::max_number(t, 0.0F), last);  // NaN evaluates at frame 0
  // Whole frames select records and order the keys, while the fractional t is kept for
  // interpolation.
  const auto f = kovo_base::sat_cast<std::uint32_t>(t);

  // For each channel, the frame of the latest write so far. A key may write a channel only if it
  // acts at that frame or later.
  std::array<std::uint32_t, 8> marks{};
  std::optional<StagedCamera> shot;
  // Later records in file order replace earlier ones, so the shot is the last match in the file,
  // which need not be the one with the highest frame.
  for (const Record& r : records) {
    const auto* cam = std::get_if<Camera>(&r.payload);
    if (cam == nullptr || r.frame > f || cam->camera_id != camera_id) continue;
    StagedCamera next{cam->values, cam->word_32, cam->keep, cam->byte_35, cam->camera_id, cam->bytes_37};
    // A keeping shot inherits values 0 to 2 along with their marks, so keys that moved them during
    // the shot before still count. Channels 3 to 7 restart at this shot's frame, which shuts out
    // older keys.
    if (cam->keep != 0) {
      // These are the stored values of the shot before, since keys are applied only after the
      // final shot is known. A first shot with nothing before it uses its own.
      if (shot) std::copy_n(shot->values.begin(), 3, next.values.begin());
      std::fill(marks.begin() + 3, marks.end(), r.frame);
    } else {
      // A shot that keeps nothing restarts every channel, so a key that finished before its frame
      // can no longer change it.
      marks.fill(r.frame);
    }
    shot = next;
  }
  if (!shot) return std::nullopt;

  const auto roots = roots_of(records);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Key* key = records[i].key();
    // A key begins to act only once f is past its start record's frame; on that very frame the
    // start value still holds.
    if (key == nullptr || key->reference >= records.size() || records[key->reference].frame >= f) continue;
    const auto root = roots[i];
    if (!root) continue;
    // Keys are matched by camera id, not by the selected shot, so a key rooted in an earlier shot
    // of the same camera can still apply if the marks let it.
    const auto* cam = std::get_if<Camera>(&records[*root].payload);
    if (cam == nullptr || cam->camera_id != camera_id || key->channel > 7) continue;
    const auto value = key_value(records, i, t);
    if (!value) continue;
    // The frame at which the key last acted: its own frame once finished, or f while it runs. With
    // a shot at frame 40 and f = 50, a key ending at 30 is dropped, while one ending at 60 gets g
    // = 50 and applies.
    const std::uint32_t g = std::min(records[i].frame, f);
    // The comparison admits equality, so of two keys with the same g the later record wins.
    if (g >= marks[key->channel]) {
      marks[key->channel] = g;
      shot->values[key->channel] = *value;
    }
  }
  // Done after the keys so that keyed values are mirrored too.
  if (mirror) {
    shot->values[0] = -shot->values[0];
    shot->values[3] = -shot->values[3];
  }
  return shot;
}

// Unlike camera, this does not clamp t to the scene. A NaN fails the frame test, which leaves all
// layers empty.
std::array<std::optional<EffectLayer>, 4> Timeline::effect_layers(float t) const {
  std::array<std::optional<std::size_t>, 4> current;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto* effect = std::get_if<Effect>(&records[i].payload);
    if (effect != nullptr && effect->layer < 4 && static_cast<float>(records[i].frame) <= t)
      current[effect->layer] = i;
  }

  std::array<std::optional<EffectLayer>, 4> layers;
  const auto roots = roots_of(records);
  for (std::size_t layer = 0; layer < 4; ++layer) {
    if (!current[layer]) continue;
    const std::size_t e = *current[layer];
    const Effect& effect = std::get<Effect>(records[e].payload);
    // Laid out in key channel numbering, with the six floats at 0 to 5 and the colour at 6 to 9,
    // so a key's channel is a direct index.
    std::array<float, 10> values{};
    std::copy(effect.channels.begin(), effect.channels.end(), values.begin());
    for (std::size_t c = 0; c < 4; ++c) values[6 + c] = static_cast<float>(effect.color[c]);
    std::array<float, 10> marks;
    // Starting from minus infinity lets the first key on a channel through, whatever its frame.
    marks.fill(-std::numeric_limits<float>::infinity());

    for (std::size_t i = 0; i < records.size(); ++i) {
      const Key* key = records[i].key();
      // Only chains rooted in exactly this effect record count. When a newer effect takes over the
      // layer, keys belonging to the older one stop applying, which is stricter than the match by
      // id in camera.
      if (key == nullptr || roots[i] != e) continue;
      if (key->reference >= records.size() || !(static_cast<float>(records[key->reference].frame) < t))
        continue;
      if (key->channel > 9) continue;
      // A finished key is evaluated at its own frame, so it stays at its final value. A running
      // key is evaluated at t.
      const float g = kovo_base::min_number(t, static_cast<float>(records[i].frame));
      // An equal mark does not skip the key, so the later record wins a tie.
      if (marks[key->channel] > g) continue;
      const auto value = key_value(records, i, g);
      if (!value) continue;
      marks[key->channel] = g;
      values[key->channel] = *value;
    }

    EffectLayer out;
    for (std::size_t c = 0; c < 4; ++c)
      out.color[c] = std::min(kovo_base::sat_cast<std::int32_t>(values[6 + c]), 255);
    out.blend = effect.blend;
    layers[layer] = out;
  }
  return layers;
}

// Exports the segments without evaluating them. The root names the actor that moves, while the
// start value comes from the record directly referenced; for the second key of a chain that is the
// first key, not the actor.
std::vector<ActorCurve> Timeline::actor_curves() const {
  std::vector<ActorCurve> curves;
  const auto roots = roots_of(records);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Key* key = records[i].key();
    if (key == nullptr) continue;
    const auto root = roots[i];
    if (!root) continue;
    const auto* actor = std::get_if<Actor>(&records[*root].payload);
    if (actor == nullptr || key->channel > 3 || key->reference >= records.size()) continue;
    const Record& start = records[key->reference];
    ActorCurve c;
    if (const Key* from = start.key()) {
      c.from = from->value;
      // Passing on the slope keeps a cubic curve consistent with what start_of feeds to key_value.
      c.from_slope = from->slope;
    } else if (const auto* at = std::get_if<Actor>(&start.payload)) {
      c.from = key->channel <= 2 ? at->position[key->channel] : static_cast<float>(at->facing);
      c.from_slope = 0;
    } else {
      continue;
    }
    c.start = start.frame;
    c.end = records[i].frame;
    c.to = key->value;
    c.to_slope = key->slope;
    c.actor = actor->slot;
    c.channel = key->channel;
    c.mode = key->mode;
    curves.push_back(c);
  }
  return curves;
}

std::optional<SoundCue> Command::sound() const {
  // 32 bytes is exactly what is read below: the last position component occupies bytes 28 to 31.
  if (command_kind != 2 || bytes.size() < 32) return std::nullopt;
  const std::uint8_t* p = bytes.data();
  SoundCue cue;
  cue.sound = bytes::load_u16_le(p);
  for (std::size_t i = 0; i < 3; ++i)
    cue.position[i] = std::bit_cast<float>(bytes::load_u32_le(p + 20 + 4 * i));
  cue.value = bytes::load_u32_le(p + 16);
  if (cue.value == 0) cue.value = 1000;
  cue.param_a = bytes::load_u32_le(p + 8);
  cue.param_b = bytes::load_u32_le(p + 12);
  return cue;
}

// ---------------------------------------------------------------------------------------------
// The executable view
// ---------------------------------------------------------------------------------------------

namespace {

error::Error not_the_executable() { return error::Error::format("expected US PS2 ELF32 MIPS executable"); }
error::Error outside_elf() { return error::Error::format("staged script table address outside ELF"); }

}  // namespace

// Checks the identification bytes (32-bit class, little-endian) and the MIPS machine number, then
// collects the loadable segments. The view keeps the caller's bytes and copies only the segment
// list.
Result<Elf> Elf::parse(bytes::Bytes file) {
  if (file.size() <= 5 || file[0] != 0x7F || file[1] != 'E' || file[2] != 'L' || file[3] != 'F' ||
      file[4] != 1 || file[5] != 1) {
    return fail(not_the_executable());
  }
  KOVO_TRY(const std::uint16_t machine, bytes::u16_le(file, 18));
  if (machine != 8) return fail(not_the_executable());
  KOVO_TRY(const std::uint32_t table, bytes::u32_le(file, 28));
  KOVO_TRY(const std::uint16_t entry_size, bytes::u16_le(file, 42));
  KOVO_TRY(const std::uint16_t count, bytes::u16_le(file, 44));
  // A 32-bit ELF program header takes 32 bytes. Larger entries are accepted, since the loop steps
  // by entry_size and reads only the leading fields.
  if (entry_size < 32 || count > 128) return fail(error::Error::format("invalid ELF program headers"));
  std::vector<ElfSegment> segments;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t h = std::size_t{table} + i * entry_size;
    KOVO_TRY(const std::uint32_t type, bytes::u32_le(file, h));
    // Type 1 is a loadable segment; the others are not used to map addresses.
    if (type != 1) continue;
    KOVO_TRY(const std::uint32_t offset, bytes::u32_le(file, h + 4));
    // This is the size stored in the file, not the size in memory, so addresses in a segment's
    // zero-filled tail do not resolve.
    KOVO_TRY(const std::uint32_t size, bytes::u32_le(file, h + 16));
    KOVO_TRY_VOID(bytes::range(file, offset, size));
    KOVO_TRY(const std::uint32_t address, bytes::u32_le(file, h + 8));
    segments.push_back({offset, address, size});
  }
  return Elf(file, std::move(segments));
}

Result<bytes::Bytes> Elf::at(std::uint32_t address, std::size_t length) const {
  for (const ElfSegment& s : segments_) {
    // The lower bound is tested first because the subtraction is unsigned and would wrap. For a
    // segment at 0x1000 of size 0x100, 4 bytes at 0x10FE need 0xFE + 4 = 0x102 and are refused,
    // though 2 bytes would fit.
    if (s.virtual_address <= address && std::uint64_t{address - s.virtual_address} + length <= s.size) {
      return bytes::range(file_, s.file_offset + (address - s.virtual_address), length);
    }
  }
  return fail(outside_elf());
}

Result<std::uint32_t> Elf::word(std::uint32_t address) const {
  KOVO_TRY(const bytes::Bytes b, at(address, 4));
  return bytes::load_u32_le(b.data());
}

// Reads a byte at a time through at, so a short name near the end of a segment works without
// asking for bytes beyond it.
Result<std::string> Elf::string(std::uint32_t address) const {
  std::string text;
  for (std::uint64_t i = 0;; ++i) {
    // The sum is formed in 64 bits, so running past the top of the address space is an error and
    // not a wrap to address 0.
    if (address + i > 0xFFFFFFFFULL) return fail(error::Error::format("ELF string overflow"));
    KOVO_TRY(const bytes::Bytes b, at(static_cast<std::uint32_t>(address + i), 1));
    const std::uint8_t c = b[0];
    if (c == 0) return text;
    if (c < 32 || c > 126) return fail(error::Error::format("invalid staged script name"));
    text.push_back(static_cast<char>(c));
    if (text.size() >= 256) return fail(error::Error::format("unterminated staged script name"));
  }
}

// ---------------------------------------------------------------------------------------------
// The bank
// ---------------------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kMagic = 0x11627373;
constexpr std::uint32_t kNames = 0x416858;
constexpr std::uint32_t kAnimationTable = 0x3DE8A0;
constexpr std::uint32_t kAnimationRecordSize = 28;
constexpr std::uint32_t kRegionScriptTable = 0x3DB110;
constexpr std::uint32_t kRegionTable = 0x3D2790;
constexpr std::uint32_t kLoopCodeStart = 0x32C124;
// The last byte of the scanned range, not its last word. In steps of 4 from the start, the final
// word read is at 0x32F0BC.
constexpr std::uint32_t kLoopCodeLast = 0x32F0BF;
constexpr std::uint32_t kLoopConstructorTarget = 0x64504;  // 0x191410 / 4

// Indexed without a check, so the caller must refuse kinds above 4 first.
constexpr std::size_t payload_size(std::uint32_t kind) {
  constexpr std::size_t sizes[] = {52, 36, 48, 40, 12};
  return sizes[kind];
}

float f32_at(const std::uint8_t* p) { return std::bit_cast<float>(bytes::load_u32_le(p)); }
std::int16_t i16_at(const std::uint8_t* p) { return static_cast<std::int16_t>(bytes::load_u16_le(p)); }

// Reads at fixed offsets without bounds checks. The caller must pass a kind of at most 4 and a
// payload of payload_size(kind) bytes.
Record decode(std::uint32_t kind, std::uint32_t frame, std::uint32_t parameter, const std::uint8_t* p) {
  Record r;
  r.kind = static_cast<Kind>(kind);
  r.frame = frame;
  r.parameter = parameter;
  switch (r.kind) {
    case Kind::Actor: {
      Actor a;
      for (std::size_t i = 0; i < 3; ++i) a.position[i] = f32_at(p + 4 * i);
      a.slot = bytes::load_u16_le(p + 12);
      a.rate = bytes::load_u16_le(p + 14);
      a.word_16 = bytes::load_u16_le(p + 16);
      a.animation = bytes::load_u16_le(p + 18);
      for (std::size_t i = 0; i < 4; ++i) a.words_20[i] = bytes::load_u16_le(p + 20 + 2 * i);
      a.facing = i16_at(p + 30);
      a.word_32 = i16_at(p + 32);
      std::memcpy(a.bytes_36.data(), p + 36, 16);
      r.payload = a;
      break;
    }
    case Kind::Command: {
      Command c;
      c.bytes.assign(p, p + 36);
      c.id = bytes::load_u16_le(p);
      c.command_kind = p[33];
      r.payload = std::move(c);
      break;
    }
    case Kind::Effect: {
      Effect e;
      for (std::size_t i = 0; i < 6; ++i) e.channels[i] = f32_at(p + 4 * i);
      for (std::size_t i = 0; i < 4; ++i)
        e.color[i] = static_cast<std::int32_t>(bytes::load_u32_le(p + 24 + 4 * i));
      e.word_40 = bytes::load_u16_le(p + 40);
      e.bytes_42 = {p[42], p[43]};
      e.layer = p[44];
      e.blend = p[45];
      e.word_46 = bytes::load_u16_le(p + 46);
      r.payload = e;
      break;
    }
    case Kind::Camera: {
      Camera c;
      for (std::size_t i = 0; i < 8; ++i) c.values[i] = f32_at(p + 4 * i);
      c.word_32 = bytes::load_u16_le(p + 32);
      c.keep = p[34];
      c.byte_35 = p[35];
      c.camera_id = p[36];
      c.bytes_37 = {p[37], p[38], p[39]};
      r.payload = c;
      break;
    }
    case Kind::Key: {
      Key k;
      k.value = f32_at(p);
      k.slope = f32_at(p + 4);
      k.reference = bytes::load_u16_le(p + 8);
      k.channel = p[10];
      k.mode = p[11];
      r.payload = k;
      break;
    }
  }
  return r;
}

// One script at `offset` of the bank; its size is returned through `size`.
Result<Timeline> parse_script(bytes::Bytes bank, std::size_t offset, std::uint32_t& size) {
  KOVO_TRY(const bytes::Bytes head, bytes::range(bank, offset, 20));
  if (bytes::load_u32_le(head.data()) != kMagic)
    return fail(error::Error::format("unsupported staged script magic"));
  const std::uint32_t category = bytes::load_u32_le(head.data() + 4);
  const std::uint32_t frames = bytes::load_u32_le(head.data() + 8);
  size = bytes::load_u32_le(head.data() + 12);
  const std::uint32_t count = bytes::load_u32_le(head.data() + 16);
  // The test size < 20 comes before size - 20 so that the subtraction cannot wrap. 24 is a 12-byte
  // head plus the smallest payload of 12, so a script of 92 bytes may claim at most 3 records.
  if (category > 2 || frames < 1 || size < 20 || count > (size - 20) / 24) {
    return fail(error::Error::format("invalid staged script header"));
  }
  // Records are read from this slice, so a damaged one cannot run on into the next script.
  KOVO_TRY(const bytes::Bytes script, bytes::range(bank, offset, size));

  Timeline t;
  t.offset = static_cast<std::uint32_t>(offset);
  t.category = category;
  t.frames = frames;
  t.records.reserve(count);  // bounded: at least 24 bytes of the script per record
  std::size_t at = 20;
  for (std::uint32_t i = 0; i < count; ++i) {
    KOVO_TRY(const std::uint32_t kind, bytes::u32_le(script, at));
    KOVO_TRY(const std::uint32_t frame, bytes::u32_le(script, at + 4));
    KOVO_TRY(const std::uint32_t parameter, bytes::u32_le(script, at + 8));
    // This has to precede payload_size, which uses the kind as an array index.
    if (kind > 4) return fail(error::Error::format("unknown staged script category"));
    KOVO_TRY(const bytes::Bytes payload, bytes::range(script, at + 12, payload_size(kind)));
    if (frame >= frames) return fail(error::Error::format("staged event past last frame"));
    t.records.push_back(decode(kind, frame, parameter, payload.data()));
    at += 12 + payload_size(kind);
  }
  // The range checks stop a record from passing the end, so a difference here means bytes left
  // over after the last record.
  if (at != size) return fail(error::Error::format("staged script has trailing record bytes"));

  // Runs after all records are decoded. Requiring an earlier record rules out loops, and requiring
  // a frame no later than the key's keeps spans from being negative. Equal frames are allowed, and
  // key_value then returns the key's value directly.
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    const Key* key = t.records[i].key();
    if (key == nullptr || key->reference == 0xFFFF) continue;
    if (key->reference >= i || key->mode > 2 || t.records[key->reference].frame > t.records[i].frame) {
      return fail(error::Error::format("invalid staged keyframe reference"));
    }
  }
  return t;
}

Result<std::vector<Animation>> read_animations(const Elf& elf) {
  std::vector<Animation> out;
  out.reserve(kAnimations);
  for (std::uint32_t i = 0; i < kAnimations; ++i) {
    const std::uint32_t base = kAnimationTable + kAnimationRecordSize * i;
    KOVO_TRY(const std::uint32_t name_address, elf.word(base));
    Animation a;
    // A record without a name is still added, so positions in the result stay equal to the indices
    // used by the bank.
    if (name_address != 0) {
      KOVO_TRY(std::string name, elf.string(name_address));
      a.name = std::move(name);
    }
    KOVO_TRY(const std::uint32_t linked, elf.word(base + 24));
    a.linked = linked != 0;
    out.push_back(std::move(a));
  }
  return out;
}

// Rows lie back to back with no index, so each starts where the terminator of the row before it
// ended and a row cannot be read on its own. The pairs {3, 5}, {2, 0}, {0, 0} give the row 5 5 5 0
// 0.
Result<std::vector<std::vector<std::uint8_t>>> read_regions(const Elf& elf) {
  std::vector<std::vector<std::uint8_t>> rows;
  rows.reserve(kRegionRows);
  std::uint32_t address = kRegionTable;
  for (std::size_t r = 0; r < kRegionRows; ++r) {
    std::vector<std::uint8_t> row;
    for (;; address += 2) {
      KOVO_TRY(const bytes::Bytes pair, elf.at(address, 2));
      const std::uint8_t count = pair[0];
      const std::uint8_t value = pair[1];
      if (count == 0 && value == 0) break;
      // Checked before the insertion, so a row never grows past kRegionRowLength. Shorter rows are
      // accepted.
      if (value > 12 || row.size() + count > kRegionRowLength) {
        return fail(error::Error::format("invalid brevanto region RLE"));
      }
      row.insert(row.end(), count, value);
    }
    // The break above skips the inner loop's increment, so the terminator is stepped over here.
    address += 2;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

// Walks the code in address order without following branches, carrying constants from register to
// register until a call to the constructor. The call's arguments are then read from the tracked
// registers.
Result<std::vector<LoopDistance>> staged_loop_distances(const Elf& elf) {
  // What the scan knows of each register: the value last given to it by an instruction it models.
  struct Tracked {
    bool defined = false;
    std::uint32_t value = 0;
  };
  std::array<Tracked, 32> ints{};
  std::array<Tracked, 32> floats{};
  ints[0] = {true, 0};
  // Register 0 is wired to zero on the console: a write to it changes nothing.
  auto set_int = [&](std::uint32_t reg, Tracked v) {
    if (reg != 0) ints[reg] = v;
  };

  std::vector<LoopDistance> out;
  for (std::uint32_t address = kLoopCodeStart; address <= kLoopCodeLast; address += 4) {
    KOVO_TRY(const std::uint32_t word, elf.word(address));
    // A floating-point instruction's fs and fd stand in rd and sa.
    const mips::Fields f = mips::fields(word);
    // No case below has an opcode this high, so skipping these words leaves the tracked values as
    // they are.
    if (f.op >= 50) continue;
    if (f.op == 0 && (f.funct == 0x21 || f.funct == 0x2D) && f.rt == 0) {
      // An addition whose second operand is register 0 is a plain move, and it passes on an
      // undefined state as well.
      set_int(f.rd, ints[f.rs]);
    } else if (f.op == 9) {
      // Adding an immediate to an unknown register makes the target unknown too, so a stale
      // constant does not survive.
      set_int(f.rt, ints[f.rs].defined ? Tracked{true, ints[f.rs].value + f.offset} : Tracked{});
    } else if (f.op == 13) {
      set_int(f.rt, ints[f.rs].defined ? Tracked{true, ints[f.rs].value | f.immediate} : Tracked{});
    } else if (f.op == 15) {
      // Loads the upper half and clears the lower. An immediate of 0x3F80 gives 0x3F800000, the
      // bits of 1.0F, and a following move to a float register carries them across unchanged.
      set_int(f.rt, {true, f.immediate << 16});
    } else if (f.op == 17 && f.rs == 4) {
      // Moves raw bits without a numeric conversion, which is why the distance is recovered by
      // bit_cast at the call.
      floats[f.rd] = {ints[f.rt].defined, ints[f.rt].value};
    } else if (f.op == 17 && f.rs == 16 && f.funct == 6) {
      floats[f.sa] = floats[f.rd];
    } else if (f.op == 17 && f.rs == 16 && f.funct <= 3) {
      // The result of single-precision arithmetic is not computed. It is marked unknown, so a call
      // that depends on it fails instead of using an old value.
      floats[f.sa] = {};
    } else if (f.op == 49) {
      // A float loaded from memory is likewise unknown to the scan.
      floats[f.rt] = {};
    } else if (f.op == 3 && f.target == kLoopConstructorTarget) {
      // Integer registers 6 and 7 carry the two rows and float register 12 the distance. An
      // undefined one is an error, so no call is silently left out.
      if (!ints[6].defined) return fail(error::Error::format("unknown staged loop row A"));
      if (!ints[7].defined) return fail(error::Error::format("unknown staged loop row B"));
      if (!floats[12].defined) return fail(error::Error::format("unknown staged root distance"));
      const float distance = std::bit_cast<float>(floats[12].value);
      // 1143 is the last animation record, so both rows are valid indices and fit the 16-bit
      // fields. NaN, infinite, zero and negative distances are refused.
      if (ints[6].value > 1143 || ints[7].value > 1143 || !std::isfinite(distance) || !(distance > 0.0F)) {
        return fail(error::Error::format("invalid original staged loop constructor"));
      }
      out.push_back(
          {static_cast<std::uint16_t>(ints[6].value), static_cast<std::uint16_t>(ints[7].value), distance});
    }
  }
  if (out.size() != kLoopDistances)
    return fail(error::Error::format("expected 108 staged loop constructors"));
  return out;
}

Result<std::vector<Timeline>> parse_scripts(bytes::Bytes scripts) {
  std::vector<Timeline> timelines;
  for (std::size_t offset = 0; offset < scripts.size();) {
    std::uint32_t size = 0;
    KOVO_TRY(Timeline t, parse_script(scripts, offset, size));
    timelines.push_back(std::move(t));
    // parse_script refuses sizes below 20, so the offset advances on each pass and the loop ends.
    // Empty input yields an empty list.
    offset += size;
  }
  return timelines;
}

Result<std::vector<Animation>> animation_records(bytes::Bytes executable) {
  KOVO_TRY(const Elf elf, Elf::parse(executable));
  return read_animations(elf);
}

Result<ScriptBank> ScriptBank::parse(bytes::Bytes scripts, bytes::Bytes executable) {
  KOVO_TRY(const Elf elf, Elf::parse(executable));
  ScriptBank bank;

  KOVO_TRY(bank.timelines, parse_scripts(scripts));
  if (bank.timelines.size() != kTimelines)
    return fail(error::Error::format("expected 70 US PS2 staged scripts"));

  // Each 8-byte entry holds a name address and then an offset. Comparing the offset with the
  // parsed position first ensures that entry i describes timeline i before its name is attached.
  for (std::uint32_t i = 0; i < kTimelines; ++i) {
    KOVO_TRY(const std::uint32_t offset, elf.word(kNames + 4 + 8 * i));
    if (offset != bank.timelines[i].offset) {
      return fail(error::Error::format("staged script offset disagrees with executable"));
    }
    KOVO_TRY(const std::uint32_t name_address, elf.word(kNames + 8 * i));
    KOVO_TRY(bank.timelines[i].name, elf.string(name_address));
  }

  KOVO_TRY(bank.animations, read_animations(elf));

  // Resizing leaves each cell empty, and entries of 0xFFFFFFFF stay that way.
  bank.region_scripts.resize(kRegionScriptRows);
  for (std::uint32_t r = 0; r < kRegionScriptRows; ++r) {
    for (std::uint32_t c = 0; c < 4; ++c) {
      KOVO_TRY(const std::uint32_t offset, elf.word(kRegionScriptTable + 32 * r + 8 * c));
      if (offset == 0xFFFFFFFF) continue;
      std::optional<std::size_t> index;
      // Turns a byte offset into a timeline index. Only the exact start of a script matches; an
      // offset inside one is refused.
      for (std::size_t i = 0; i < bank.timelines.size() && !index; ++i) {
        if (bank.timelines[i].offset == offset) index = i;
      }
      if (!index) return fail(error::Error::format("brevanto points outside staged script bank"));
      bank.region_scripts[r][c] = index;
    }
  }

  KOVO_TRY(bank.regions, read_regions(elf));
  KOVO_TRY(bank.finishers, scripts::finishers_from_executable(executable));
  KOVO_TRY(bank.loop_distances, staged_loop_distances(elf));
  return bank;
}

Result<ScriptBank> ScriptBank::read(iso::Iso& image) {
  KOVO_TRY(const std::vector<std::uint8_t> scripts, image.read(kScriptsPath));
  KOVO_TRY(const std::vector<std::uint8_t> executable, image.read("/SKPX_408.73"));
  return parse(scripts, executable);
}

namespace {

// An actor's partner plays the record linked beside its own.
std::uint16_t partner_index(const std::vector<Animation>& animations, std::uint16_t index) {
  // With record 10 unlinked and record 11 linked, the partner of 10 is 11 and the partner of 11 is
  // 10. A record without a linked neighbour, and an index out of range, come back unchanged.
  if (index >= animations.size()) return index;
  // A linked first record has nothing before it, so it is its own partner; index - 1 would become
  // 65535.
  if (animations[index].linked) return index == 0 ? 0 : static_cast<std::uint16_t>(index - 1);
  if (std::size_t{index} + 1 < animations.size() && animations[index + 1].linked) {
    return static_cast<std::uint16_t>(index + 1);
  }
  return index;
}

}  // namespace

const Animation* ScriptBank::animation(std::uint16_t index, bool partner) const {
  if (partner) index = partner_index(animations, index);
  // The bound is tested after the move to the partner. The pointer refers into the animations
  // vector, so it is valid only while the bank lives and that vector is unchanged.
  return index < animations.size() ? &animations[index] : nullptr;
}

std::optional<float> ScriptBank::staged_loop_distance(std::uint16_t index, bool partner) const {
  if (index >= kAnimations) return std::nullopt;
  if (partner) index = partner_index(animations, index);
  for (const LoopDistance& l : loop_distances) {
    // Either row of a constructor matches, so both members of a pair find the same distance.
    if (l.row_a == index || l.row_b == index) return l.distance;
  }
  return std::nullopt;
}

std::vector<std::optional<PoseEntry>> pose_entries(const std::vector<Animation>& animations,
                                                   const std::map<std::string, std::uint16_t>& clips) {
  std::vector<std::optional<PoseEntry>> out;
  out.reserve(animations.size());
  for (const Animation& a : animations) {
    std::optional<PoseEntry> entry;
    if (a.name) {
      if (auto it = clips.find(*a.name); it != clips.end()) entry = PoseEntry{it->second, a.linked};
    }
    // Pushed even when empty, so entry i of the result belongs to animation i.
    out.push_back(entry);
  }
  return out;
}

}  // namespace kovo_assets::timeline
