/*
 * Turns simulation state into a compact byte stream and back, and can keep an FNV-1a hash of the
 * stream while it is being written. Writing functions append fields to a Writer in a fixed order,
 * and their reading partners take the same fields from a Reader in that order, so the order of
 * statements is the format and both sides must change together. A read that meets a bad value
 * returns an error through KOVO_TRY, which ends the enclosing read at once. The quick_ forms try
 * the same bytes without building an error and answer false, leaving the checked reader to start
 * again from the same place.
 */
#include "kovo_sim/snapshot/snapshot.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "base/varint.hpp"
#include "kovo_sim/snapshot/fnv_planes.hpp"

#include <fmt/format.h>

namespace kovo_sim::snapshot {

namespace {

// The bit pattern is kept, not the value: 0xFFFFFFFF becomes -1 and as_u32 turns it back. Unsigned
// fields can so travel in the signed encoding, and signed ones in the unsigned, without loss.
std::int32_t as_i32(std::uint32_t v) { return std::bit_cast<std::int32_t>(v); }
std::uint32_t as_u32(std::int32_t v) { return std::bit_cast<std::uint32_t>(v); }

// A uv that must fit 16 bits, else `message`.
Result<std::uint16_t> u16_checked(Reader& r, std::string_view message) {
  KOVO_TRY(const std::uint64_t v, r.uv());
  if (v > 0xFFFF) return refuse(message);
  return static_cast<std::uint16_t>(v);
}

// An optional u16 as one uv: 0 absent, n + 1 for n.
void opt_u16_out(Writer& w, const std::optional<std::uint16_t>& v) {
  w.uv(v.has_value() ? std::uint64_t{*v} + 1 : 0);
}
Result<std::optional<std::uint16_t>> opt_u16_in(Reader& r, std::string_view message) {
  KOVO_TRY(const std::uint64_t v, r.uv());
  if (v == 0) return std::optional<std::uint16_t>{};
  // Zero has already returned, so v - 1 cannot wrap. The largest accepted value is 65536, which
  // stands for 65535.
  if (v - 1 > 0xFFFF) return refuse(message);
  return std::optional<std::uint16_t>{static_cast<std::uint16_t>(v - 1)};
}

// A zz that must fit an i32 and then `Narrow`, else `message`.
template <class Narrow>
Result<Narrow> narrow_in(Reader& r, std::string_view message) {
  KOVO_TRY(const std::int32_t v, r.i32());
  // The comparison is made on the full 32-bit value, before the cast could cut it: for an int8_t,
  // 127 passes and 128 is refused instead of turning into -128.
  if (v < std::numeric_limits<Narrow>::min() || v > std::numeric_limits<Narrow>::max())
    return refuse(message);
  return static_cast<Narrow>(v);
}

}  // namespace

// --- Primitives --------------------------------------------------------------------------------

namespace {

constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

}  // namespace

// Makes room for n more bytes, and on a hashing writer first brings the hash forward. set_limit
// may place the limit before the end of the buffer, so a call here need not mean the buffer is
// full; often the hash is the one thing to catch up. The size is read at the start because resize
// may move the buffer and at_ has to be rebuilt from it.
void Writer::grow(std::size_t n) {
  const std::size_t size = this->size();
  if (hashing_) {
    // A lag of more than a stretch (a blob's bytes, held back until its count was in) is taken up
    // one stretch more than is written at each catch-up, so that its chain of multiplications
    // runs beside the writing that follows instead of all at once; hash() takes what is left.
    const std::size_t upto = std::min(hold_.value_or(size), hashed_ + 2 * kHashStretch);
    // While a blob is open the hash stops at hold_, its start, since the bytes from there on will
    // still be moved. hashed_ is not past hold_, so the length of the subspan does not wrap.
    hash_ = fnv1a64(hash_, std::span(bytes_).subspan(hashed_, upto - hashed_));
    hashed_ = upto;
  }
  // bytes_.size() is the room and size() the part written. Doubling keeps the number of moves
  // small over many short writes, size + n covers one write larger than that, and kStartRoom keeps
  // a first small write from starting with a tiny buffer.
  if (bytes_.size() - size < n) bytes_.resize(std::max({bytes_.size() * 2, size + n, kStartRoom}));
  at_ = bytes_.data() + size;
  set_limit(n);
}

// Sets how far at_ may run before grow is needed again. A hashing writer stops after a stretch, or
// after n bytes if that is more, so that the hash keeps pace. With a blob open the limit is the
// whole buffer, because stopping early would gain nothing while the hash may not pass hold_.
void Writer::set_limit(std::size_t n) noexcept {
  const std::size_t size = this->size();
  limit_ = bytes_.data() +
           (hashing_ && !hold_ ? std::min(bytes_.size(), size + std::max(n, kHashStretch)) : bytes_.size());
}

namespace {
constexpr std::size_t kCountRoom = 10;  // the longest uv
}  // namespace

// Starts a blob whose length is not yet known: the longest possible count is left free, the
// contents are written after it, and close_blob gets the returned start to put the count in. hold_
// is set before the room is taken, so the hash cannot take in these unfinished bytes. There is a
// single hold_, so on a hashing writer one blob must be closed before the next is opened.
std::size_t Writer::open_blob() {
  const std::size_t start = size();
  if (hashing_) hold_ = start;
  (void)extend(kCountRoom);
  set_limit(0);
  return start;
}

// Writes the real count and closes the gap behind it. With 300 bytes of contents the count takes
// two bytes, so the contents move from start + 10 to start + 2 and at_ steps back by 8. The result
// is the same as if the count had been known from the beginning.
void Writer::close_blob(std::size_t start) {
  const std::size_t bytes = size() - start - kCountRoom;
  std::uint8_t count[kCountRoom];
  const std::size_t n = kovo_base::varint::put_uv(count, bytes);
  std::uint8_t* const at = bytes_.data() + start;
  // The two ranges can overlap, hence memmove. The contents must move before the count is copied
  // in only in the sense that both land in their final places before the hold is lifted.
  std::memmove(at + n, at + kCountRoom, bytes);
  std::memcpy(at, count, n);
  at_ -= kCountRoom - n;
  // From here the bytes are final and may be hashed. The limit is set again after the reset, as it
  // depends on hold_ and now returns to one stretch ahead.
  hold_.reset();
  set_limit(0);
}

// The hash starts from the same basis as the one-argument fnv1a64, so hash() gives what that
// function would give for all the bytes written.
Writer Writer::hashing(std::size_t room) {
  Writer w(room);
  w.hashing_ = true;
  w.hash_ = kFnvBasis;
  w.limit_ = w.at_ + std::min(room, kHashStretch);
  return w;
}

// Takes in whatever grow left behind and records it in hashed_, so a second call without writing
// returns the same value and later writing continues the chain. An open blob must be closed first:
// this goes to the end without looking at hold_, and close_blob would then move bytes already
// hashed.
std::uint64_t Writer::hash() {
  const std::size_t size = this->size();
  hash_ = fnv1a64(hash_, std::span(bytes_).subspan(hashed_, size - hashed_));
  hashed_ = size;
  return hash_;
}

namespace detail {

tl::unexpected<Error> cut_short() { return refuse(kCutShort); }
tl::unexpected<Error> bad_flag(std::uint8_t b) { return refuse("bad flag {}", b); }
tl::unexpected<Error> bad_tag(std::string_view pattern, std::uint8_t b) { return refuse_with(pattern, b); }
tl::unexpected<Error> out_of_range() { return refuse(kOutOfRange); }
tl::unexpected<Error> too_many(std::uint64_t count, std::size_t max) {
  return refuse("list of {}, more than {}", count, max);
}
// For failed reads: every status other than TooLong is reported as cut short, Ok included.
tl::unexpected<Error> uv_failure(kovo_base::varint::Status status) {
  return refuse(status == kovo_base::varint::Status::TooLong ? kVarintTooLong : kCutShort);
}
// Reads one uv, seven bits a byte with the lowest group first and the top bit set on all bytes but
// the last. The bytes 0xAC 0x02 give 0x2C + (2 << 7) = 300 and move `at` on by two.
kovo_base::varint::Read long_uv(const std::uint8_t*& at, const std::uint8_t* end) noexcept {
  if (end - at >= 10) {
    // The longest uv fits before the end: read by get_uv's rules without a test of the end at
    // every byte (get_uv reads those nearer the end).
    std::uint64_t v = 0;
    for (unsigned i = 0; i < 9; ++i) {
      const std::uint8_t b = at[i];
      v |= std::uint64_t{b & 0x7Fu} << (7 * i);
      if ((b & 0x80) == 0) {
        at += i + 1;
        return {kovo_base::varint::Status::Ok, v};
      }
    }
    // Nine bytes fill bits 0 to 62, so the tenth supplies bit 63 from its lowest bit and its other
    // value bits are ignored. A set top bit would call for an eleventh byte and is refused, with
    // `at` already moved past the ten.
    const std::uint8_t last = at[9];
    at += 10;
    if ((last & 0x80) != 0) return {kovo_base::varint::Status::TooLong, 0};
    return {kovo_base::varint::Status::Ok, v | (std::uint64_t{last} & 1) << 63};
  }
  std::size_t position = 0;
  const auto read = kovo_base::varint::get_uv(std::span(at, end), position);
  at += position;
  return read;
}

}  // namespace detail

std::uint64_t pack_input(const input::Input& in) noexcept {
  // From the lowest bit up: move_word 0 to 15, aim_word 16 to 31, buttons 32 to 47, yaw 48 to 57,
  // offscreen 58 to 63. The masks keep a yaw above 1023 from running into the offscreen bits.
  return std::uint64_t{in.move_word} | std::uint64_t{in.aim_word} << 16 | std::uint64_t{in.buttons} << 32 |
         std::uint64_t{in.yaw & 0x3FFu} << 48 | std::uint64_t{in.offscreen & 0x3Fu} << 58;
}

input::Input unpack_input(std::uint64_t p) noexcept {
  input::Input in;
  in.move_word = static_cast<std::uint16_t>(p);
  in.aim_word = static_cast<std::uint16_t>(p >> 16);
  // The mask clears bit 14 of buttons, which pack_input passes through, so an input with that bit
  // set comes back without it.
  in.buttons = static_cast<std::uint16_t>((p >> 32) & 0xBFFF);
  in.yaw = static_cast<std::uint16_t>((p >> 48) & 0x3FF);
  // No mask is needed here, as the shift leaves just the top six bits.
  in.offscreen = static_cast<std::uint8_t>(p >> 58);
  return in;
}

void input_out(Writer& w, const input::Input& in) { w.u64_le(pack_input(in)); }

Result<input::Input> input_in(Reader& r) {
  KOVO_TRY(const auto b, r.take(8));
  std::uint64_t p = 0;
  // Starting from the last byte makes the first one the lowest, matching u64_le whatever the byte
  // order of the machine.
  for (int i = 7; i >= 0; --i) p = p << 8 | b[static_cast<std::size_t>(i)];
  return unpack_input(p);
}

// Continues a hash from h, so hashing a first part and then the rest from its result equals
// hashing both at once. Writer::grow and fnv1a64_each depend on this. fnv1a64_planes takes a
// leading part of the bytes into h and returns how many it took; the loop below does the
// remainder, one byte at a time.
std::uint64_t fnv1a64(std::uint64_t h, std::span<const std::uint8_t> bytes) noexcept {
  bytes = bytes.subspan(detail::fnv1a64_planes(h, bytes.data(), bytes.size()));
  for (const std::uint8_t b : bytes) {
    h ^= b;
    h *= kFnvPrime;
  }
  return h;
}

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) noexcept { return fnv1a64(kFnvBasis, bytes); }

// Gives each input the same hash as fnv1a64, but runs four at a time. Within one chain every
// multiplication waits for the one before; four separate chains let the processor overlap them.
void fnv1a64_each(std::span<const std::span<const std::uint8_t>> inputs,
                  std::span<std::uint64_t> out) noexcept {
  std::size_t i = 0;
  for (; i + 4 <= inputs.size() && i + 4 <= out.size(); i += 4) {
    const std::uint8_t* a = inputs[i].data();
    const std::uint8_t* b = inputs[i + 1].data();
    const std::uint8_t* c = inputs[i + 2].data();
    const std::uint8_t* d = inputs[i + 3].data();
    // The chains run side by side up to the shortest input and each then finishes alone. Lengths
    // 5, 9, 9 and 12 share 5 steps and leave 0, 4, 4 and 7 bytes.
    const std::size_t common =
        std::min({inputs[i].size(), inputs[i + 1].size(), inputs[i + 2].size(), inputs[i + 3].size()});
    std::uint64_t ha = kFnvBasis, hb = kFnvBasis, hc = kFnvBasis, hd = kFnvBasis;
    for (std::size_t k = 0; k < common; ++k) {
      ha = (ha ^ a[k]) * kFnvPrime;
      hb = (hb ^ b[k]) * kFnvPrime;
      hc = (hc ^ c[k]) * kFnvPrime;
      hd = (hd ^ d[k]) * kFnvPrime;
    }
    out[i] = fnv1a64(ha, inputs[i].subspan(common));
    out[i + 1] = fnv1a64(hb, inputs[i + 1].subspan(common));
    out[i + 2] = fnv1a64(hc, inputs[i + 2].subspan(common));
    out[i + 3] = fnv1a64(hd, inputs[i + 3].subspan(common));
  }
  // Takes the last inputs that do not make a full four: of six, numbers 4 and 5 come here. If the
  // spans differ in length the shorter one decides, and further places in `out` keep their values.
  for (; i < inputs.size() && i < out.size(); ++i) out[i] = fnv1a64(inputs[i]);
}

// --- Shared move records -----------------------------------------------------------------------

void clip_out(Writer& w, const body::ClipRef& clip) {
  w.flag(clip.has_value());
  if (clip) {
    w.uv(clip->clip);
    w.f(clip->frame);
  }
}

Result<body::ClipRef> clip_in(Reader& r) { return inline_clip_in(r, "bad clip flag {}", "invalid clip"); }

// The caller supplies the texts for a bad presence byte and for a clip number above 16 bits, so
// the same layout can be reported differently by different records. A failure while reading the
// frame keeps the reader's own error.
Result<body::ClipRef> inline_clip_in(Reader& r, std::string_view flag, std::string_view invalid) {
  KOVO_TRY(const bool present, r.tag(flag));
  if (!present) return body::ClipRef{};
  body::ClipAt at;
  KOVO_TRY(at.clip, u16_checked(r, invalid));
  KOVO_TRY(at.frame, r.f());
  return body::ClipRef{at};
}

// Tries to read a clip without reporting errors. On false the reader is back where it began and
// `clip` is untouched, since it is assigned after the last step that can fail; the caller can then
// use clip_in, which accepts more or names the error.
bool quick_take(Reader& r, body::ClipRef& clip) {
  const std::uint8_t* const start = r.mark();
  std::uint8_t present = 0;
  if (!r.quick_byte_to(1, present)) return false;
  if (present == 0) {
    clip.reset();
    return true;
  }
  std::uint64_t at = 0;
  float frame = 0.0f;
  if (!r.quick_uv(0xFFFF, at) || !r.quick_f(frame)) {
    r.back_to(start);
    return false;
  }
  clip = body::ClipAt{static_cast<std::uint16_t>(at), frame};
  return true;
}

// Three cases share one byte: 0 for none, 1 for false, 2 for true.
void hang_out(Writer& w, const std::optional<bool>& h) { w.byte(!h.has_value() ? 0 : (*h ? 2 : 1)); }

Result<std::optional<bool>> hang_in(Reader& r) {
  KOVO_TRY(const std::uint8_t b, r.u8());
  if (b > 2) return refuse("bad hang flag {}", b);
  if (b == 0) return std::optional<bool>{};
  return std::optional<bool>{b == 2};
}

namespace {

void byte_pair_out(Writer& w, const std::optional<std::pair<std::uint8_t, std::uint8_t>>& p) {
  w.flag(p.has_value());
  if (p) {
    w.byte(p->first);
    w.byte(p->second);
  }
}

Result<std::optional<std::pair<std::uint8_t, std::uint8_t>>> byte_pair_in(Reader& r) {
  KOVO_TRY(const bool present, r.tag("bad join flag {}"));
  std::optional<std::pair<std::uint8_t, std::uint8_t>> out;
  if (!present) return out;
  KOVO_TRY(const std::uint8_t a, r.u8());
  KOVO_TRY(const std::uint8_t b, r.u8());
  out.emplace(a, b);
  return out;
}

constexpr std::string_view kScriptRecord = "script record out of range";
constexpr std::string_view kScriptClock = "script clock out of range";

}  // namespace

// This order is repeated in run_in and quick_run, so a new or moved field has to change in all
// three. The span's seven fields are present just when the flag before them is 1. Fields held in 8
// or 16 bits go out in the wider zz form, which is why run_in checks their range again.
void run_out(Writer& w, const body::trick::Run& run) {
  w.byte(run.pc);
  w.zz(run.count);
  w.zz(run.tick);
  opt_u16_out(w, run.record);
  w.f(run.frame);
  w.zz(run.int_frame);
  w.flag(run.span.has_value());
  if (run.span) {
    const body::trick::Span& s = *run.span;
    w.flag(s.blend);
    w.uv(s.length);
    w.uv(s.counter);
    w.f(s.rate);
    w.byte(s.to);
    opt_u16_out(w, s.to_record);
    w.byte(s.frames);
  }
  w.zz(run.landing);
  w.byte(run.flight);
  w.flag(run.left);
  w.flag(run.handed);
  w.flag(run.side);
  w.flag(run.done);
  w.zz(run.land_at);
  byte_pair_out(w, run.join);
  byte_pair_out(w, run.outer);
  hang_out(w, run.hang);
  w.flag(run.asked);
  opt_u16_out(w, run.before);
}

Result<body::trick::Run> run_in(Reader& r) {
  body::trick::Run run;
  KOVO_TRY(run.pc, r.u8());
  KOVO_TRY(run.count, narrow_in<std::int8_t>(r, "script count out of range"));
  KOVO_TRY(run.tick, narrow_in<std::int16_t>(r, kScriptClock));
  KOVO_TRY(run.record, opt_u16_in(r, kScriptRecord));
  KOVO_TRY(run.frame, r.f());
  KOVO_TRY(run.int_frame, narrow_in<std::int16_t>(r, kScriptClock));
  KOVO_TRY(const bool has_span, r.tag("bad span flag {}"));
  if (has_span) {
    body::trick::Span s;
    KOVO_TRY(s.blend, r.flag());
    KOVO_TRY(s.length, u16_checked(r, "span out of range"));
    KOVO_TRY(s.counter, u16_checked(r, "span out of range"));
    KOVO_TRY(s.rate, r.f());
    KOVO_TRY(s.to, r.u8());
    KOVO_TRY(s.to_record, opt_u16_in(r, kScriptRecord));
    KOVO_TRY(s.frames, r.u8());
    run.span = s;
  } else {
    // Set openly, so that an absent span does not depend on what a new Run starts with.
    run.span.reset();
  }
  KOVO_TRY(run.landing, narrow_in<std::int16_t>(r, kScriptClock));
  KOVO_TRY(run.flight, r.u8());
  KOVO_TRY(run.left, r.flag());
  KOVO_TRY(run.handed, r.flag());
  KOVO_TRY(run.side, r.flag());
  KOVO_TRY(run.done, r.flag());
  KOVO_TRY(run.land_at, narrow_in<std::int16_t>(r, kScriptClock));
  KOVO_TRY(run.join, byte_pair_in(r));
  KOVO_TRY(run.outer, byte_pair_in(r));
  KOVO_TRY(run.hang, hang_in(r));
  KOVO_TRY(run.asked, r.flag());
  KOVO_TRY(run.before, opt_u16_in(r, kScriptRecord));
  return run;
}

namespace {

// The plain forms of run_in's pieces: each taken whole, or false (the caller rewinds).
bool quick_narrow(Reader& r, std::int32_t lo, std::int32_t hi, std::int32_t& v) {
  // The wide value is tested before the caller narrows it. quick_run uses this for the count,
  // since a value such as 200 fits the short encoding but not an int8_t.
  return r.quick_i32(v) && v >= lo && v <= hi;
}
bool quick_opt_u16(Reader& r, std::optional<std::uint16_t>& v) {
  std::uint64_t u = 0;
  // The limit applies to the stored number, which is one above the value. 65535 is stored as
  // 65536, so it fails here and is left to opt_u16_in.
  if (!r.quick_uv(0xFFFF, u)) return false;
  v.reset();
  if (u != 0) v = static_cast<std::uint16_t>(u - 1);
  return true;
}
bool quick_pair(Reader& r, std::optional<std::pair<std::uint8_t, std::uint8_t>>& p) {
  std::uint8_t tag = 0;
  if (!r.quick_byte_to(1, tag)) return false;
  p.reset();
  if (tag == 0) return true;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  if (!r.quick_byte(a) || !r.quick_byte(b)) return false;
  p.emplace(a, b);
  return true;
}

// Reads in the order of run_out, with && both keeping that order and stopping at the first step
// that fails. Numbers and flags are collected in wide locals and moved into `run` at the end, but
// pc, record, frame and some others are written directly, so after false `run` may be partly
// filled.
bool quick_run(Reader& r, body::trick::Run& run) {
  std::int32_t count = 0;
  std::int32_t tick = 0;
  std::int32_t int_frame = 0;
  std::int32_t landing = 0;
  std::int32_t land_at = 0;
  std::uint8_t has_span = 0;
  std::uint8_t flags[5]{};
  std::uint8_t hang = 0;
  if (!(r.quick_byte(run.pc) && quick_narrow(r, -128, 127, count) && r.quick_i32(tick) &&
        quick_opt_u16(r, run.record) && r.quick_f(run.frame) && r.quick_i32(int_frame) &&
        r.quick_byte_to(1, has_span))) {
    return false;
  }
  run.span.reset();
  if (has_span == 1) {
    body::trick::Span s;
    std::uint8_t blend = 0;
    std::uint64_t length = 0;
    std::uint64_t counter = 0;
    if (!(r.quick_byte_to(1, blend) && r.quick_uv(0xFFFF, length) && r.quick_uv(0xFFFF, counter) &&
          r.quick_f(s.rate) && r.quick_byte(s.to) && quick_opt_u16(r, s.to_record) &&
          r.quick_byte(s.frames))) {
      return false;
    }
    s.blend = blend == 1;
    s.length = static_cast<std::uint16_t>(length);
    s.counter = static_cast<std::uint16_t>(counter);
    run.span = s;
  }
  // The first four flags are left, handed, side and done. The fifth, asked, stands apart because
  // it follows the hang byte in the stream.
  if (!(r.quick_i32(landing) && r.quick_byte(run.flight) && r.quick_byte_to(1, flags[0]) &&
        r.quick_byte_to(1, flags[1]) && r.quick_byte_to(1, flags[2]) && r.quick_byte_to(1, flags[3]) &&
        r.quick_i32(land_at) && quick_pair(r, run.join) && quick_pair(r, run.outer) &&
        r.quick_byte_to(2, hang) && r.quick_byte_to(1, flags[4]) && quick_opt_u16(r, run.before))) {
    return false;
  }
  // Two-byte zz values all fit 16 bits.
  run.count = static_cast<std::int8_t>(count);
  // Two bytes of seven bits each hold zz values from -8192 to 8191. A clock outside that range
  // makes quick_i32 fail, and run_in reads it instead.
  run.tick = static_cast<std::int16_t>(tick);
  run.int_frame = static_cast<std::int16_t>(int_frame);
  run.landing = static_cast<std::int16_t>(landing);
  run.land_at = static_cast<std::int16_t>(land_at);
  run.left = flags[0] == 1;
  run.handed = flags[1] == 1;
  run.side = flags[2] == 1;
  run.done = flags[3] == 1;
  run.asked = flags[4] == 1;
  run.hang.reset();
  if (hang != 0) run.hang = hang == 2;
  return true;
}

}  // namespace

// Unlike the clip form, this one clears `run` first and can leave it half filled on false. The
// reader is put back, but the caller must not use `run` until it has been read again in full.
bool quick_take(Reader& r, body::trick::Run& run) {
  const std::uint8_t* const start = r.mark();
  run = body::trick::Run{};
  if (quick_run(r, run)) return true;
  r.back_to(start);
  return false;
}

Result<ball::passing::PassStyle> pass_style_in(std::uint8_t byte) {
  // Tested before the cast, so no PassStyle outside 0 to 5 leaves this function.
  if (byte > 5) return refuse("bad pass style {}", byte);
  return static_cast<ball::passing::PassStyle>(byte);
}

void put(Writer& w, const ball::passing::PassStyle& style) { w.byte(static_cast<std::uint8_t>(style)); }

Result<void> take(Reader& r, ball::passing::PassStyle& style) {
  KOVO_TRY(const std::uint8_t b, r.u8());
  KOVO_TRY(style, pass_style_in(b));
  return {};
}

// --- Ball --------------------------------------------------------------------------------------

void ball_out(Writer& w, const ball::Ball& b) { write_fields(w, b); }

Result<ball::Ball> ball_in(Reader& r) {
  ball::Ball b;
  KOVO_TRY_VOID(read_fields(r, b));
  return b;
}

// The state byte is the state's index; a held ball adds its holder.
void put(Writer& w, const ball::BallState& state) {
  // take reads 0 as Held, 1 as Shot, 2 as Pass and 3 as Loose, so BallState must keep its
  // alternatives in that order; moving one would change the meaning of stored bytes.
  w.byte(static_cast<std::uint8_t>(state.index()));
  if (const auto* held = std::get_if<ball::Held>(&state)) w.uv(held->holder);
}

Result<void> take(Reader& r, ball::BallState& state) {
  KOVO_TRY(const std::uint8_t code, r.u8());
  switch (code) {
    case 0: {
      KOVO_TRY(const std::size_t holder, r.index());
      state = ball::Held{holder};
      return {};
    }
    case 1:
      state = ball::Shot{};
      return {};
    case 2:
      state = ball::Pass{};
      return {};
    case 3:
      state = ball::Loose{};
      return {};
    default:
      return refuse("bad ball state {}", code);
  }
}

// Route kinds in declared order 0, 1, 2, 3 go out as the bytes 0, 3, 1, 2.
void put(Writer& w, const ball::PassTarget& target) {
  // The byte follows from the type held, not from its index. The last branch expects ToHoop, and
  // std::get throws for anything else, so a further kind of target needs its own branch before it.
  if (std::holds_alternative<ball::ToReceiver>(target)) {
    w.byte(0);
  } else if (std::holds_alternative<ball::ToGlass>(target)) {
    w.byte(3);
  } else if (const auto* to = std::get_if<ball::ToPlayer>(&target)) {
    w.byte(1);
    w.uv(to->player);
  } else {
    w.byte(2);
    w.uv(std::get<ball::ToHoop>(target).hoop);
  }
}

Result<void> take(Reader& r, ball::PassTarget& target) {
  KOVO_TRY(const std::uint8_t route, r.u8());
  switch (route) {
    case 0:
      target = ball::ToReceiver{};
      return {};
    case 3:
      target = ball::ToGlass{};
      return {};
    case 1: {
      KOVO_TRY(const std::size_t to, r.index());
      target = ball::ToPlayer{to};
      return {};
    }
    case 2: {
      KOVO_TRY(const std::size_t to, r.index());
      target = ball::ToHoop{to};
      return {};
    }
    default:
      return refuse("bad pass route {}", route);
  }
}

// --- Basket ------------------------------------------------------------------------------------
// The record names the five kinds of basket by their own codes: 0 jumper (long flag), 1 dunk
// (advanced flag), 2 lay-up, 3 alley-oop (advanced flag), 4 special move (level, long flag, dunk
// flag). The world keeps a basket packed in three bytes: kind 0 or 1 a special move without or
// with the long flag, 2 jumper, 3 dunk, 4 lay-up, 5 alley-oop; the second byte the kind's flag
// (for a special move its dunk flag); the third the special-move level. A kind past 5 has no
// record and is written as 255, which no reader takes.
void basket(Writer& w, const rules::kovo::Basket& b) {
  // The lowest bit of flags is the one that is written; others do not survive a round trip. A
  // basket of kind 1, flags 1 and level 3 goes out as the bytes 4, 3, 1, 1, and basket_in rebuilds
  // the same three values from them.
  const bool bit = (b.flags & 1) != 0;
  switch (b.kind) {
    case 0:
    case 1:
      w.byte(4);
      w.byte(b.level);
      w.flag(b.kind == 1);
      w.flag(bit);
      return;
    case 2:
      w.byte(0);
      w.flag(bit);
      return;
    case 3:
      w.byte(1);
      w.flag(bit);
      return;
    case 4:
      w.byte(2);
      return;
    case 5:
      w.byte(3);
      w.flag(bit);
      return;
    default:
      w.byte(255);
      return;
  }
}

Result<rules::kovo::Basket> basket_in(Reader& r) {
  KOVO_TRY(const std::uint8_t code, r.u8());
  // Builds the world's form from the record's. Jumpers, dunks, lay-ups and alley-oops get level 0,
  // because their records carry none.
  const auto packed = [](std::uint8_t kind, bool flag, std::uint8_t level) {
    return rules::kovo::Basket{kind, static_cast<std::uint8_t>(flag ? 1 : 0), level};
  };
  switch (code) {
    case 0: {
      KOVO_TRY(const bool lng, r.flag());
      return packed(2, lng, 0);
    }
    case 1: {
      KOVO_TRY(const bool advanced, r.flag());
      return packed(3, advanced, 0);
    }
    case 2:
      return packed(4, false, 0);
    case 3: {
      KOVO_TRY(const bool advanced, r.flag());
      return packed(5, advanced, 0);
    }
    case 4: {
      KOVO_TRY(const std::uint8_t level, r.u8());
      KOVO_TRY(const bool lng, r.flag());
      KOVO_TRY(const bool dunk, r.flag());
      // The long flag becomes part of the kind, 1 with it and 0 without, while the dunk flag goes
      // to the flags byte.
      return packed(lng ? 1 : 0, dunk, level);
    }
    default:
      return refuse("bad basket {}", code);
  }
}

// --- Rules -------------------------------------------------------------------------------------
// Goal 0 points and 1 trick points carry their target, goal 2 its deciding special-move level.
// The flags byte holds the four game flags in bits 0..3 and the turbo refill (the set-up word's
// first byte not 0) in bit 4; bits 5..7 have no rule yet and are written clear.
void rules_out(Writer& w, const rules::Rules& rules) {
  // A target is written by its bit pattern, so -1 goes out as 4294967295 and as_i32 restores it.
  // goal_detail is not written for goals 0 and 1; rules_in sets it from the goal. A goal above 2
  // becomes 255, which rules_in refuses.
  if (rules.goal <= 1) {
    w.byte(rules.goal);
    w.uv(as_u32(rules.target));
  } else if (rules.goal == 2) {
    w.byte(2);
    w.byte(rules.goal_detail);
  } else {
    w.byte(255);
  }
  w.uv(rules.margin);
  const bool clock = rules.shot_clock_on != 0;
  w.flag(clock);
  // The seconds are written just for a running shot clock, so a value kept while the clock is off
  // is lost and reads back as 0.
  if (clock) w.f(rules.shot_clock_seconds);
  w.byte(rules.game_mode);
  std::uint8_t flags = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    // Game flags 1, 0, 1, 0 give 0x05. A set-up word of 0x0201 adds 0x10 for 0x15, while 0x0200
    // adds nothing because its low byte is 0.
    if (rules.game_flags[k] != 0) flags |= static_cast<std::uint8_t>(1u << k);
  }
  if ((rules.setup_word & 0xFF) != 0) flags |= 0x10;
  w.byte(flags);
  w.uv(rules.start_a[0]);
  w.uv(rules.start_a[1]);
  w.uv(rules.start_b[0]);
  w.uv(rules.start_b[1]);
  w.byte(static_cast<std::uint8_t>(rules.difficulty));
}

Result<rules::Rules> rules_in(Reader& r) {
  rules::Rules rules;
  KOVO_TRY(const std::uint8_t goal, r.u8());
  switch (goal) {
    case 0:
    case 1: {
      KOVO_TRY(const std::uint32_t target, r.u32());
      rules.goal = goal;
      rules.target = as_i32(target);
      // Matches the goal's own number, since the stream holds no detail for these two goals.
      rules.goal_detail = goal == 1 ? 1 : 0;
      break;
    }
    case 2: {
      rules.goal = 2;
      KOVO_TRY(rules.goal_detail, r.u8());
      rules.target = 0;
      break;
    }
    default:
      return refuse("bad goal {}", goal);
  }
  KOVO_TRY(rules.margin, r.u32());
  KOVO_TRY(const bool clock, r.any_tag());
  rules.shot_clock_on = clock ? 1 : 0;
  rules.shot_clock_seconds = 0.0f;
  if (clock) {
    KOVO_TRY(rules.shot_clock_seconds, r.f());
  }
  KOVO_TRY(const std::uint8_t scoring, r.u8());
  if (scoring > 2) return refuse("bad scoring {}", scoring);
  rules.game_mode = scoring;
  KOVO_TRY(const std::uint8_t flags, r.u8());
  for (std::size_t k = 0; k < 4; ++k) rules.game_flags[k] = (flags >> k) & 1;
  // Just the refill survives: any set-up word with a nonzero low byte comes back as 1, all others
  // as 0. Bits 5 to 7 of the flags byte are accepted and dropped.
  rules.setup_word = (flags & 0x10) != 0 ? 1 : 0;
  KOVO_TRY(rules.start_a[0], r.u32());
  KOVO_TRY(rules.start_a[1], r.u32());
  KOVO_TRY(rules.start_b[0], r.u32());
  KOVO_TRY(rules.start_b[1], r.u32());
  KOVO_TRY(const std::uint8_t difficulty, r.u8());
  if (difficulty > 2) return refuse("bad difficulty {}", difficulty);
  rules.difficulty = static_cast<rules::Difficulty>(difficulty);
  return rules;
}

// --- Team record and rim: their field lists ---------------------------------------------------

void team(Writer& w, const rules::kovo::TeamRecord& t) { write_fields(w, t); }

Result<rules::kovo::TeamRecord> team_in(Reader& r) {
  rules::kovo::TeamRecord t;
  KOVO_TRY_VOID(read_fields(r, t));
  return t;
}

void rim_out(Writer& w, const ball::rim::Rim& m) { write_fields(w, m); }

Result<ball::rim::Rim> rim_in(Reader& r) {
  ball::rim::Rim m;
  KOVO_TRY_VOID(read_fields(r, m));
  return m;
}

// --- Statistics --------------------------------------------------------------------------------

void stats_out(Writer& w, const rules::stats::Stats& s) {
  // The rows and the ticks each carry a count of their own. The team rows, team extras and meter
  // marks have none, so writer and reader must agree on their sizes, and changing one changes the
  // format.
  w.uv(s.rows.size());
  for (const rules::stats::Row& row : s.rows) w.zzs(row);
  for (const rules::stats::Row& row : s.team_rows) w.zzs(row);
  for (const auto& extra : s.team_extra) w.zzs(extra);
  w.uv(s.ticks.size());
  for (const std::uint32_t t : s.ticks) w.uv(t);
  w.flag(s.shot_up);
  w.flag(s.change_credited);
  w.flag(s.fake_pending);
  for (const rules::stats::MeterMarks& m : s.meter_marks) {
    w.zz(m.previous);
    w.zz(m.current);
  }
}

Result<rules::stats::Stats> stats_in(Reader& r) {
  rules::stats::Stats s;
  // The count is held to kMaxStatsRows before the resize, so a damaged stream cannot ask for a
  // huge allocation. The ticks below get the same bound.
  KOVO_TRY(const std::size_t rows, r.len(kMaxStatsRows));
  s.rows.resize(rows);
  for (rules::stats::Row& row : s.rows) KOVO_TRY_VOID(r.i32s(row));
  for (rules::stats::Row& row : s.team_rows) KOVO_TRY_VOID(r.i32s(row));
  for (auto& extra : s.team_extra) KOVO_TRY_VOID(r.i32s(extra));
  KOVO_TRY(const std::size_t ticks, r.len(kMaxStatsRows));
  s.ticks.resize(ticks);
  for (std::uint32_t& t : s.ticks) {
    KOVO_TRY(t, r.u32());
  }
  KOVO_TRY(s.shot_up, r.flag());
  KOVO_TRY(s.change_credited, r.flag());
  KOVO_TRY(s.fake_pending, r.flag());
  for (rules::stats::MeterMarks& m : s.meter_marks) {
    KOVO_TRY(m.previous, r.i32());
    KOVO_TRY(m.current, r.i32());
  }
  return s;
}

// --- Combo chain -------------------------------------------------------------------------------
// The chain's five flags: pending, clear, the pump-fake flag, then two the world does not keep
// (written clear, checked as flags and dropped on reading).
void combo_out(Writer& w, const body::combo::Chain& c) {
  // The slots go out without a count, so their number is part of the format. Ticks are unsigned
  // but use the signed form through as_i32: 0xFFFFFFFF is written as -1 and as_u32 brings it back.
  for (const body::combo::Slot& s : c.slots) {
    w.zz(s.kind);
    w.zz(s.extra);
    w.zz(as_i32(s.tick));
    w.zz(s.points);
    w.zz(s.span);
  }
  w.uv(c.side);
  w.zz(c.pattern);
  w.zz(c.first_tick);
  w.zz(c.bonus);
  w.zz(as_i32(c.pass_air));
  w.flag(c.pending);
  w.flag(c.clear);
  w.flag(c.pump_fake);
  w.flag(false);
  w.flag(false);
}

Result<body::combo::Chain> combo_in(Reader& r) {
  body::combo::Chain c;
  for (body::combo::Slot& s : c.slots) {
    KOVO_TRY(s.kind, r.i32());
    KOVO_TRY(s.extra, r.i32());
    KOVO_TRY(const std::int32_t tick, r.i32());
    s.tick = as_u32(tick);
    KOVO_TRY(s.points, r.i32());
    KOVO_TRY(s.span, r.i32());
  }
  KOVO_TRY(const std::uint64_t side, r.uv());
  c.side = static_cast<std::size_t>(side);
  KOVO_TRY(c.pattern, r.i32());
  KOVO_TRY(c.first_tick, r.i32());
  KOVO_TRY(c.bonus, r.i32());
  KOVO_TRY(const std::int32_t pass_air, r.i32());
  c.pass_air = as_u32(pass_air);
  KOVO_TRY(c.pending, r.flag());
  KOVO_TRY(c.clear, r.flag());
  KOVO_TRY(c.pump_fake, r.flag());
  // Steps over the two unused flags. Without these reads the next record would start two bytes
  // early.
  for (int k = 0; k < 2; ++k) {
    KOVO_TRY_VOID(r.flag());
  }
  return c;
}

// --- Gait profiles and configuration -----------------------------------------------------------

void profiles_out(Writer& w, std::span<const body::gait_select::GaitProfile> profiles) {
  w.uv(profiles.size());
  for (const auto& p : profiles) {
    w.uv(p.category);
    w.zz(p.identity);
    w.zz(p.handles);
  }
}

Result<std::vector<body::gait_select::GaitProfile>> profiles_in(Reader& r) {
  KOVO_TRY(const std::size_t n, r.len(kMaxProfiles));
  std::vector<body::gait_select::GaitProfile> out(n);
  for (auto& p : out) {
    KOVO_TRY(const std::uint64_t category, r.uv());
    // Read as a full uv and tested here, so a category above 32 bits is reported as an invalid
    // gait word and not silently cut by the cast below.
    if (category > std::numeric_limits<std::uint32_t>::max()) return refuse("invalid gait word");
    p.category = static_cast<std::uint32_t>(category);
    KOVO_TRY(p.identity, r.i32());
    KOVO_TRY(p.handles, r.i32());
  }
  return out;
}

// Lists are written in the order they are stored, so two configurations with the same records in a
// different order give different bytes. The profiles go through profiles_out and share its layout.
void gait_config_out(Writer& w, const body::gait_select::GaitConfig& config) {
  w.uv(config.records.size());
  for (const auto& g : config.records) {
    w.uv(g.clips[0]);
    w.uv(g.clips[1]);
    w.uv(g.category);
    w.zz(g.identity);
    w.zz(g.handles);
    w.f(g.stride);
    w.f(g.low);
    w.f(g.high);
    w.uv(g.flags);
  }
  profiles_out(w, config.profiles);
  w.uv(config.record_hands.size());
  for (const auto& e : config.record_hands) {
    w.uv(e.clip);
    w.blob(e.hands);
  }
  w.blob(config.flair_hands);
  w.uv(config.row_hands.size());
  for (const auto& e : config.row_hands) {
    w.uv(e.row);
    // Each blob carries its length, which keeps neighbouring lists apart: hands {1, 2} and {3}
    // give 2 1 2 1 3, while {1} and {2, 3} give 1 1 2 2 3.
    w.blob(e.hands[0]);
    w.blob(e.hands[1]);
  }
}

}  // namespace kovo_sim::snapshot

namespace kovo_sim::body::gait_select {

// Gives the configuration as the bytes of gait_config_out, so equal contents in equal order yield
// equal bytes. Any change to that function changes this result as well. The writer is moved from
// at the end because it is not needed again.
std::vector<std::uint8_t> GaitConfig::canonical() const {
  snapshot::Writer w;
  snapshot::gait_config_out(w, *this);
  return std::move(w).take();
}

}  // namespace kovo_sim::body::gait_select
