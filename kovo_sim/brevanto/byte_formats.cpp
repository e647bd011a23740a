// The staged special move's byte formats: "BVC" 9 (the configuration, written only), "BVQ" 4 (a
// running sequence) and "BVV" 1 (the variant memory).
//
// "BVQ" 4, little-endian:
//   offset size  field
//   0      4     "BVQ", 4
//   4      4     script (plan id)          8  4  frame        12 4  freeze
//   16     4     shooter                   20 4  team
//   24     1     level (2)                 25 1  resume flag  26 1  finishing roles (bits 0..6)
//   27     28    per role 0..6 the bound player or 0xFFFFFFFF
//   55     7..   per role a presence byte (0 or 1), then when 1 a 63-byte clock:
//                incoming u16, current u16, phase, shown, rate, next rate, final phase,
//                next phase (f32), duration counter i32, manager tick u32, position and last
//                position (3 x f32 each), blend, delay, active (u8)
// "BVV" 1: "BVV", 1, then the 13 region masks (0..15), region 0 first; 17 bytes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "kovo_sim/brevanto/brevanto.hpp"

namespace kovo_sim::brevanto {

namespace {

constexpr const char* kUnsupported = "unsupported staged metadata version";
constexpr const char* kTruncated = "truncated staged metadata";
// Stands for an absent plan id, frame or bound player. Valid ids stop at 69, frames at 10000 and
// bound players at 5, so it cannot be mistaken for a real value.
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Append-only little-endian writer behind the three encoders. It shifts values byte by byte
// instead of copying memory, so the result does not depend on the host's byte order.
class Output {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Stores the exact bit pattern, so negative zero and NaN payloads survive a round trip through
  // Input::f32.
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  // List lengths take 32 bits whatever the width of size_t; a larger length would be cut to its
  // low 32 bits.
  void count(std::size_t n) { u32(static_cast<std::uint32_t>(n)); }
  void bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void magic(const char* m, std::uint8_t version) {
    for (int i = 0; i < 3; ++i) u8(static_cast<std::uint8_t>(m[i]));
    u8(version);
  }
  // Byte plane by byte plane (least significant first), component x, y, z within a plane, point
  // after point within a component: the planes compress and hash alike on every platform.
  void points(const std::vector<Point>& pts) {
    // Two points give 24 bytes: the lowest bytes of x0, x1, y0, y1, z0, z1, then the same six for
    // the next byte up, and so on. No length is written here, so the caller puts a count in front.
    for (int b = 0; b < 4; ++b) {
      for (std::size_t c = 0; c < 3; ++c) {
        for (const Point& p : pts)
          u8(static_cast<std::uint8_t>(std::bit_cast<std::uint32_t>(p[c]) >> (8 * b)));
      }
    }
  }
  // Moves the buffer out, so it has to be the last call on an Output.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The size test comes first and short-circuits, so the four indexed reads stay inside the buffer.
// A buffer under four bytes therefore counts as a wrong version, not as a truncated one.
bool has_magic(std::span<const std::uint8_t> b, const char* m, std::uint8_t version) {
  return b.size() >= 4 && b[0] == static_cast<std::uint8_t>(m[0]) &&
         b[1] == static_cast<std::uint8_t>(m[1]) && b[2] == static_cast<std::uint8_t>(m[2]) &&
         b[3] == version;
}

tl::unexpected<Error> error(const char* text) { return fail(Error::text(text)); }

void put_track(Output& out, const ActorTrack& a) {
  out.u32(a.start);
  out.u32(a.ticks);
  out.u16(a.role);
  out.f32(a.x);
  out.f32(a.y);
  out.f32(a.z);
  out.f32(a.facing);
  out.u16(a.animation);
  out.f32(a.phase);
  out.f32(a.rate);
  // Packs two flags into one byte: bit 0 keeps the position, bit 1 the facing, so both together
  // give 3.
  out.u8(static_cast<std::uint8_t>((a.keep_position ? 1 : 0) | (a.keep_facing ? 2 : 0)));
  // The presence byte is written for each track; the early return then leaves out the playback
  // block, so a track's encoded size depends on this byte.
  out.u8(a.native ? 1 : 0);
  if (!a.native) return;
  const NativePlayback& n = *a.native;
  out.u16(n.frames);
  out.u16(n.speed);
  out.u16(n.end_fraction);
  out.bytes(n.record);
  out.u8(n.first_in_slot ? 1 : 0);
  // An absent distance is written as 0. The configuration check demands a present one above 0, so
  // the two cases stay distinct in a valid configuration.
  out.f32(n.loop_distance.value_or(0.0f));
  out.f32(n.linked_loop_distance.value_or(0.0f));
}

void put_plan(Output& out, const SequencePlan& p) {
  out.u32(p.id);
  out.u32(p.binding);
  out.u32(p.frames);
  out.count(p.actors.size());
  for (const ActorTrack& a : p.actors) put_track(out, a);
  out.count(p.curves.size());
  for (const Curve& c : p.curves) {
    out.u8(c.actor);
    out.u8(c.channel);
    out.u8(c.interpolation);
    out.u32(c.start);
    out.u32(c.end);
    out.f32(c.from);
    out.f32(c.to);
    out.f32(c.tangent_in);
    out.f32(c.tangent_out);
  }
  out.count(p.ball_cues.size());
  for (const BallCue& c : p.ball_cues) {
    out.u32(c.start);
    out.u32(c.duration);
    out.bytes(c.payload);
  }
  // A present end frame lies below the plan's frame count, which is at most 10000, so kNone can
  // mark its absence.
  out.u32(p.end_frame.value_or(kNone));
  if (p.hold) {
    out.u32(p.hold->frame);
    out.u32(p.hold->ticks);
    out.u8(p.hold->code);
    out.u8(p.hold->flag);
  } else {
    // The filler has the same width as a present hold, 4 + 4 + 1 + 1 = 10 bytes, with the final
    // u16 covering code and flag. Changing one branch means changing the other, or the later
    // fields shift. The rerun block below follows the same pattern.
    out.u32(kNone);
    out.u32(0);
    out.u16(0);
  }
  if (p.rerun) {
    out.u32(p.rerun->from);
    out.u32(p.rerun->to);
    out.u8(p.rerun->speed);
    out.u8(p.rerun->camera);
  } else {
    out.u32(kNone);
    out.u32(0);
    out.u16(0);
  }
  out.count(p.finishers.size());
  for (const FinishTrack& f : p.finishers) {
    out.u8(f.role);
    out.u32(f.start);
    out.u16(f.animation);
    out.u32(f.flags);
    // 255 marks a finisher without a move row, which keeps the field at one byte.
    out.u8(f.move_row.value_or(255));
    out.count(f.spans.size());
    for (const FinishSpan& s : f.spans) {
      out.u32(s.offset);
      out.u32(s.duration);
      out.f32(s.from);
      out.f32(s.to);
    }
  }
}

}  // namespace

// --- The shared reader ------------------------------------------------------------------------

Result<std::span<const std::uint8_t>> Input::take(std::size_t n) {
  // Tested before the addition below, which could otherwise wrap to a small number and pass the
  // size comparison.
  if (n > std::numeric_limits<std::size_t>::max() - position_)
    return error("staged metadata offset overflow");
  if (position_ + n > bytes_.size()) return error(kTruncated);
  const std::span<const std::uint8_t> out = bytes_.subspan(position_, n);
  position_ += n;
  return out;
}

Result<std::uint8_t> Input::u8() {
  auto b = take(1);
  if (!b) return fail(b.error());
  return (*b)[0];
}

Result<std::uint16_t> Input::u16() {
  auto b = take(2);
  if (!b) return fail(b.error());
  // The bytes 0x34, 0x12 give 0x1234. Both operands are promoted to int, so the shift by 8 loses
  // no bits.
  return static_cast<std::uint16_t>((*b)[0] | ((*b)[1] << 8));
}

Result<std::uint32_t> Input::u32() {
  auto b = take(4);
  if (!b) return fail(b.error());
  std::uint32_t v = 0;
  // The cast to 32 bits comes before the shift; a promoted byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>((*b)[static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

Result<float> Input::f32() {
  auto v = u32();
  if (!v) return fail(v.error());
  return std::bit_cast<float>(*v);
}

// Decoders call this after their last field, so that extra bytes are refused instead of ignored.
Result<void> Input::done() const {
  if (position_ != bytes_.size()) return error("trailing staged metadata");
  return {};
}

// --- Configuration ----------------------------------------------------------------------------

std::vector<std::uint8_t> Config::encode_payload() const {
  Output out;
  out.magic("BVC", 9);
  out.count(plans.size());
  for (const SequencePlan& p : plans) put_plan(out, p);
  for (const auto& row : variants) {
    for (const std::optional<std::uint32_t>& id : row) out.u32(id.value_or(kNone));
  }
  out.count(regions.rows.size());
  for (const std::vector<RegionRun>& row : regions.rows) {
    out.count(row.size());
    for (const RegionRun& run : row) {
      out.u16(run.length);
      out.u8(run.region);
    }
  }
  out.count(scales.size());
  for (float s : scales) out.f32(s);
  out.count(width_ratios.size());
  for (float r : width_ratios) out.f32(r);
  out.count(hands.size());
  for (const HandTrack& h : hands) {
    out.u16(h.animation);
    out.count(h.points.size());
    out.points(h.points);
    // The offsets have their own count because a track may have none, even though it has points.
    out.count(h.width_offsets.size());
    out.points(h.width_offsets);
  }
  return out.take();
}

// --- Sequence ---------------------------------------------------------------------------------

Result<NativeClock> decode_clock(Input& in) {
  NativeClock c;
  auto incoming = in.u16();
  if (!incoming) return fail(incoming.error());
  auto current = in.u16();
  if (!current) return fail(current.error());
  c.incoming_track = *incoming;
  c.current_track = *current;
  std::array<std::uint32_t, 14> words{};
  // The words are read raw and given their types afterwards, so one error path serves floats, the
  // signed counter and the tick. The indices below must follow the order in which Sequence::encode
  // writes the fields.
  for (std::uint32_t& w : words) {
    auto v = in.u32();
    if (!v) return fail(v.error());
    w = *v;
  }
  const auto f = [&](std::size_t i) { return std::bit_cast<float>(words[i]); };
  c.phase = f(0);
  c.shown = f(1);
  c.rate = f(2);
  c.next_rate = f(3);
  c.final_phase = f(4);
  c.next_phase = f(5);
  // Reinterprets the bits so a negative counter survives: 0xFFFFFFFF comes back as -1.
  c.duration_counter = std::bit_cast<std::int32_t>(words[6]);
  c.manager_tick = words[7];
  c.position = {f(8), f(9), f(10)};
  c.last_position = {f(11), f(12), f(13)};
  std::array<std::uint8_t, 3> tail{};
  for (std::uint8_t& b : tail) {
    auto v = in.u8();
    if (!v) return fail(v.error());
    b = *v;
  }
  c.blend = tail[0];
  c.delay = tail[1];
  // Other values are refused, so a decoded clock encodes back to the same flag byte.
  if (tail[2] > 1) return error("invalid native clock active flag");
  c.active = tail[2] == 1;
  // Runs last because it judges the clock as a whole and needs each field filled in.
  if (!c.valid()) return error("invalid native staged clock");
  return c;
}

// The result is 62 bytes without clocks, 55 of header and bindings plus seven presence bytes. Each
// present clock adds 63, so seven clocks give 503.
std::vector<std::uint8_t> Sequence::encode() const {
  Output out;
  out.magic("BVQ", 4);
  out.u32(script);
  out.u32(frame);
  out.u32(freeze);
  out.u32(static_cast<std::uint32_t>(shooter));
  out.u32(static_cast<std::uint32_t>(team));
  out.u8(level);
  out.u8(resume ? 1 : 0);
  out.u8(finishing);
  for (const std::optional<std::size_t>& a : actors) out.u32(a ? static_cast<std::uint32_t>(*a) : kNone);
  for (const std::optional<NativeClock>& c : clocks) {
    out.u8(c ? 1 : 0);
    if (!c) continue;
    out.u16(c->incoming_track);
    out.u16(c->current_track);
    out.f32(c->phase);
    out.f32(c->shown);
    out.f32(c->rate);
    out.f32(c->next_rate);
    out.f32(c->final_phase);
    out.f32(c->next_phase);
    out.u32(std::bit_cast<std::uint32_t>(c->duration_counter));
    out.u32(c->manager_tick);
    for (float v : c->position) out.f32(v);
    for (float v : c->last_position) out.f32(v);
    out.u8(c->blend);
    out.u8(c->delay);
    out.u8(c->active ? 1 : 0);
  }
  return out.take();
}

// Reads everything into raw values first, then checks that no bytes remain, then checks ranges. A
// sequence is returned only when all of it passed, so a caller never sees a half-filled one.
Result<Sequence> Sequence::decode(std::span<const std::uint8_t> bytes) {
  if (!has_magic(bytes, "BVQ", 4)) return error(kUnsupported);
  if (bytes.size() < 20) return error(kTruncated);
  Input in(bytes);
  (void)in.take(4);
  std::array<std::uint32_t, 5> head{};
  for (std::uint32_t& w : head) {
    auto v = in.u32();
    if (!v) return fail(v.error());
    w = *v;
  }
  std::array<std::uint8_t, 3> flags{};
  for (std::uint8_t& b : flags) {
    auto v = in.u8();
    if (!v) return fail(v.error());
    b = *v;
  }
  const auto [script, frame, freeze, shooter, team] = head;
  const auto [level, resume, finishing] = flags;
  if (resume > 1) return error("invalid native resume flag");
  // There are seven roles, in bits 0 to 6, so a set bit 7 names no role.
  if (finishing & 0x80) return error("invalid staged finishing roles");

  Sequence s;
  std::array<std::uint32_t, kRoleCount> bound{};
  for (std::uint32_t& b : bound) {
    auto v = in.u32();
    if (!v) return fail(v.error());
    b = *v;
  }
  for (std::optional<NativeClock>& c : s.clocks) {
    auto present = in.u8();
    if (!present) return fail(present.error());
    if (*present > 1) return error("invalid native clock presence flag");
    // An absent clock takes up no more than its presence byte; the optional stays empty and
    // reading goes on with the next role.
    if (*present == 0) continue;
    auto clock = decode_clock(in);
    if (!clock) return fail(clock.error());
    c = *clock;
  }
  if (auto d = in.done(); !d) return fail(d.error());

  const bool bound_ok =
      std::all_of(bound.begin(), bound.end(), [](std::uint32_t b) { return b == kNone || b <= 5; });
  // The limits match the configuration check: plan ids up to 69, plans up to 10000 frames, holds
  // up to 600 ticks and model scales for up to six players. Widening one side calls for widening
  // the other.
  if (!bound_ok || level != 2 || team > 1 || shooter > 5 || freeze > 600 || frame > 10000 || script >= 70) {
    return error("invalid staged playback state");
  }
  for (std::size_t i = 0; i < kRoleCount; ++i) {
    // Compares each role with the earlier ones, so a player can fill one role at most. Unbound
    // roles share kNone and are left out of the comparison.
    for (std::size_t j = 0; j < i; ++j) {
      if (bound[i] != kNone && bound[i] == bound[j]) return error("duplicate staged actor binding");
    }
    if (bound[i] != kNone) s.actors[i] = bound[i];
  }
  s.script = script;
  s.frame = frame;
  s.freeze = freeze;
  s.shooter = shooter;
  s.team = team;
  s.resume = resume == 1;
  s.level = 2;
  s.finishing = finishing;
  return s;
}

// --- Variety ----------------------------------------------------------------------------------

std::vector<std::uint8_t> Variety::encode() const {
  Output out;
  out.magic("BVV", 1);
  out.bytes(masks);
  return out.take();
}

Result<Variety> Variety::decode(std::span<const std::uint8_t> bytes) {
  if (!has_magic(bytes, "BVV", 1)) return error(kUnsupported);
  if (bytes.size() < 17) return error(kTruncated);
  Variety v;
  // Each mask is checked before it is stored. Region i sits at byte 4 + i, so the thirteenth is
  // byte 16, the last of the 17.
  for (std::size_t i = 0; i < kRegionCount; ++i) {
    if (bytes[4 + i] > 15) return error("invalid staged variant flags");
    v.masks[i] = bytes[4 + i];
  }
  if (bytes.size() > 17) return error("trailing staged metadata");
  return v;
}

}  // namespace kovo_sim::brevanto
