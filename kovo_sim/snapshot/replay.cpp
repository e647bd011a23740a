/*
 * Records match ticks into a ring, plays them back at an easing speed, and turns the whole replay
 * state into bytes and back. Each tick Manager::update eases the speed, counts down a scheduled
 * start, takes the pending command and then records, plays or holds according to the state. The
 * ring encodes a slot as it is pushed, so Replays::write copies those bytes instead of building
 * them. Decoding pushes the slots again, which rebuilds the encoded copy and the highest focus.
 * The read functions must take fields in exactly the order write puts them, and validate is a
 * separate step because the bytes don't tell how many players the match has.
 */
#include "kovo_sim/snapshot/replay.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "base/num.hpp"
#include "kovo_sim/snapshot/codec.hpp"

#include <fmt/format.h>

namespace kovo_sim::replay {

using kovo_base::fail;
using kovo_base::error::Error;

// --- The ring ------------------------------------------------------------------------------------

namespace {

// An index byte: 255 for none, the value saturated at 254.
std::uint8_t index_byte(const std::optional<std::size_t>& i) {
  // Saturating before the cast matters: 256 would otherwise wrap to 0 and name a different player,
  // and 255 would read back as none.
  return i ? static_cast<std::uint8_t>(std::min<std::size_t>(*i, 254)) : 255;
}

}  // namespace

// While the ring fills, head_ stays 0 and slots are appended. Once it is full, the new slot
// overwrites the one at head_ and head_ steps on, so the next slot becomes the oldest. The encoded
// bytes go to the same place as the slot, which keeps both vectors in step.
void Ring::push(const Slot& s) {
  std::size_t at = slots_.size();
  bool full = false;
  std::optional<std::size_t> gone;  // the focus of the oldest slot, which a full ring drops
  if (at < kRingSlots) {
    slots_.push_back(s);
    encoded_.resize(encoded_.size() + kSlotBytes);
  } else {
    at = head_;
    full = true;
    gone = slots_[head_].focus;
    slots_[head_] = s;
    head_ = (head_ + 1) % slots_.size();
  }
  // The new focus is counted before the dropped one is taken off. If both equal the highest, the
  // count goes up and down again and no walk is needed; if the new one is higher, top_ has moved
  // and the dropped one no longer matches it. The walk runs after the slot was overwritten, so it
  // sees the new contents.
  count_focus(s.focus);
  if (full && gone == top_ && --top_count_ == 0) find_top();
  std::uint8_t* p = encoded_.data() + at * kSlotBytes;
  std::uint64_t tick = s.tick;
  // The encoding is little-endian on every host, so the tick is swapped before its bytes are
  // copied out.
  if constexpr (std::endian::native == std::endian::big) tick = __builtin_bswap64(tick);
  std::memcpy(p, &tick, 8);
  p[8] = index_byte(s.focus);
  p[9] = static_cast<std::uint8_t>((s.shot ? 1 : 0) | (s.leap ? 2 : 0) | (s.takeoff ? 4 : 0));
  p[10] = s.staged ? 1 : 0;
}

void Ring::count_focus(const std::optional<std::size_t>& focus) noexcept {
  // An empty optional equals another empty one and ranks below any value, so slots without a focus
  // are counted too until the first real index replaces them.
  if (focus == top_) {
    ++top_count_;
  } else if (focus > top_) {
    top_ = focus;
    top_count_ = 1;
  }
}

void Ring::find_top() noexcept {
  top_.reset();
  top_count_ = 0;
  for (const Slot& s : slots_) count_focus(s.focus);
}

std::pair<std::span<const Slot>, std::span<const Slot>> Ring::runs() const noexcept {
  const std::span<const Slot> all(slots_);
  // A ring that is not yet full has head_ 0, so the first run is everything and the second is
  // empty. With head_ 5 in a full ring the runs are places 5 to 299, then 0 to 4.
  return {all.subspan(head_), all.first(head_)};
}

std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> Ring::encoded_runs() const noexcept {
  const std::span<const std::uint8_t> all(encoded_);
  return {all.subspan(head_ * kSlotBytes), all.first(head_ * kSlotBytes)};
}

// Compares by age, not by storage place: a decoded ring starts at head_ 0 while a running one may
// have wrapped, and both must count as equal when they hold the same slots.
bool Ring::operator==(const Ring& o) const {
  if (size() != o.size()) return false;
  for (std::size_t i = 0; i < size(); ++i) {
    if (!((*this)[i] == o[i])) return false;
  }
  return true;
}

// --- The playback machine ---------------------------------------------------------------------

std::size_t Manager::index_at(float pos) const noexcept {
  const auto i = kovo_base::sat_cast<std::int64_t>(pos);
  // Positions can lie below zero, because record lowers them as old slots leave; those read the
  // oldest slot, and positions past the end read the newest.
  if (i <= 0 || ring.empty()) return 0;
  return std::min(ring.size() - 1, static_cast<std::size_t>(i));
}

// Start and length are chosen so that the playback ends on the newest slot after the Start tick
// has recorded one more. With 300 slots and 120 frames, position is 181 and remaining 119; the
// recording shifts position to 180, and 119 steps at speed 1 reach 299. In a ring that isn't full
// the position stays and the ring grows by one instead, with the same result.
void Manager::arm(std::uint32_t frames) {
  const auto n = static_cast<std::int64_t>(ring.size());
  const auto l = static_cast<std::int64_t>(frames);
  std::int64_t start = 0;
  std::int64_t left = 0;
  // Signed arithmetic keeps n - 2 from wrapping on a ring of 0 or 1 slots. A request longer than
  // the ring allows is cut to n - 2 frames, starting at 3; with too few slots left falls below 1
  // and play asks for a stop at once.
  if (n - 2 < l) {
    start = n < 2 ? n + 1 : 3;
    left = n - 3;
  } else {
    start = n + 1 - l;
    left = l - 1;
  }
  position = static_cast<float>(start);
  remaining = static_cast<float>(left);
  pending = Command::Start;
  // Forgetting the last shown position makes show examine the first slot even if an earlier
  // playback stopped at the same place.
  shown.reset();
}

void Manager::record(const Slot& slot, Objects captured) {
  // This must be tested before the push: only a ring that is already full drops its oldest slot
  // and moves each remaining one down by an index. Shifting position and shown together keeps them
  // on the same slot and still equal to each other.
  if (ring.size() == kRingSlots) {
    position -= 1.0f;
    if (shown) *shown -= 1.0f;
  }
  ring.push(slot);
  objects = std::move(captured);
  recorded = true;
}

void Manager::show(const Director& director, bool quiet, bool task_active) {
  // A position already examined is skipped, so standing still on a marked slot doesn't restart the
  // slow-down.
  if (ring.empty() || (shown && *shown == position)) return;
  shown = position;
  const Slot& s = ring[index_at(position)];
  if (state != State::Playing || s.focus != director.focus || !director.kind) return;
  bool marked = false;
  std::uint32_t ease = 16;
  switch (*director.kind) {
    case 0:
      marked = s.shot;
      break;
    case 1:
      marked = s.takeoff;
      break;
    default:
      marked = s.leap;
      ease = 8;
      break;
  }
  if (!marked || quiet) return;
  if (!task_active) slowed = true;
  target = kSlowSpeed;
  // The ramp begins at the current speed, not at the old target, so a slow-down that interrupts
  // another ease causes no jump.
  ramp_from = speed;
  ramp_len = ease;
  ramp_step = 0;
}

std::optional<Shown> Manager::shown_slots() const {
  if (state != State::Playing || ring.empty()) return std::nullopt;
  const std::size_t n = ring.size();
  const std::size_t i = index_at(position);
  // The newest slot has no successor: it is paired with itself at fraction 0.
  const std::size_t j = std::min(i + 1, n - 1);
  const float fraction = i < n - 1 ? position - static_cast<float>(i) : 0.0f;
  return Shown{ring[i], ring[j], fraction};
}

void Manager::play(const Director& director, bool quiet, bool task_active) {
  // The stop is only requested here. It takes effect in the next update, since this one has
  // already taken its command.
  if (remaining < 1.0f) {
    pending = Command::Stop;
    if (armed) {
      offer.reset();
      armed = false;
    }
    return;
  }
  // Remaining counts ring frames, not ticks, so a slower speed stretches the playback over more
  // ticks.
  remaining -= speed;
  const float n = static_cast<float>(ring.size());
  if (position + speed < n) {
    position += speed;
  } else {
    position = n - 1.0f;
  }
  show(director, quiet, task_active);
  // The countdown runs on playing ticks alone, and the offer goes to the last scoring team when it
  // reaches 0. A guard that is already 0 makes no offer.
  if (armed && guard > 0) {
    --guard;
    if (guard == 0) offer = director.team;
  }
}

void Manager::hold(const Slot& tags, const std::function<Objects()>& capture) {
  // Holding with nothing left to record changes nothing; the state lasts until a command arrives.
  if (post == 0) return;
  record(tags, capture());
  --post;
}

void Manager::update(const Slot& tags, const std::function<Objects()>& capture, const Director& director,
                     bool quiet, bool task_active) {
  recorded = false;
  started = false;
  ended = false;

  // The ease. A ramp of no length (or one already run) lands on the target at once: the ramp's
  // blend would divide by zero and count the ticks left below zero.
  if (speed != target) {
    // Stops at the largest value, because wrapping to 0 would run the ramp again.
    if (ramp_step < std::numeric_limits<std::uint32_t>::max()) ++ramp_step;
    if (ramp_step >= ramp_len) {
      speed = target;
    } else {
      const auto done = static_cast<float>(ramp_step);
      const auto left = static_cast<float>(static_cast<std::int64_t>(ramp_len) - ramp_step);
      // A linear blend: going from 0.8125 to 0.53125 in 16 steps, step 4 gives (0.53125 * 4 +
      // 0.8125 * 12) / 16 = 0.7421875.
      speed = (target * done + ramp_from * left) / static_cast<float>(ramp_len);
    }
  }

  // The delay is handled before the pending command is taken, so the update that arms the playback
  // also starts it. With ticks 3, two updates count down and the third starts. A command that was
  // still pending is replaced by Start.
  if (delay) {
    if (delay->ticks <= 1) {
      const std::uint32_t rewind = delay->rewind;
      delay.reset();
      if (!quiet) {
        // Making the target equal to the speed ends any ease under way, and the playback begins at
        // the speed reached so far.
        target = speed;
        if (!task_active && speed < kRequestSpeed) slowed = true;
      }
      arm(rewind);
    } else {
      --delay->ticks;
    }
  }

  // Pending is cleared before the command runs, so a Stop that play sets during a Start survives
  // to the next update.
  const std::optional<Command> command = std::exchange(pending, std::nullopt);
  if (!command) {
    switch (state) {
      case State::Recording:
        record(tags, capture());
        break;
      case State::Playing:
        play(director, quiet, task_active);
        break;
      case State::Holding:
        hold(tags, capture);
        break;
    }
    return;
  }
  switch (*command) {
    case Command::Stop:
      delay.reset();
      // The tick that ends a playback shows the newest slot and records nothing; recording resumes
      // with the next update. In the other states a Stop records right away.
      if (state == State::Playing) {
        position = static_cast<float>(ring.size()) - 1.0f;
        show(director, quiet, task_active);
        ended = true;
        state = State::Recording;
        return;
      }
      state = State::Recording;
      record(tags, capture());
      return;
    case Command::Start:
      // This recording is the extra slot that arm counted on.
      if (state == State::Recording) record(tags, capture());
      delay.reset();
      state = State::Playing;
      started = true;
      play(director, quiet, task_active);
      return;
    case Command::Hold:
      delay.reset();
      state = State::Holding;
      hold(tags, capture);
      return;
  }
}

// --- The reader's cursor -------------------------------------------------------------------------

namespace {

Error bad(std::string_view word) { return Error::text(fmt::format("replays: bad {}", word)); }

}  // namespace

Result<std::span<const std::uint8_t>> In::take(std::size_t n) {
  // Comparing with what is left, instead of adding n to the position, can't overflow, and a failed
  // read leaves the cursor where it was.
  if (left() < n) return fail(Error::text("replays: truncated"));
  const auto s = bytes_.subspan(pos_, n);
  pos_ += n;
  return s;
}

Result<std::uint8_t> In::u8() {
  KOVO_TRY(const auto b, take(1));
  return b[0];
}

Result<std::uint32_t> In::u32() {
  KOVO_TRY(const auto b, take(4));
  std::uint32_t v = 0;
  // Building the value with shifts gives the same result on every host: bytes 1, 2, 0, 0 make 513.
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[i]) << (8 * i);
  return v;
}

Result<std::uint64_t> In::u64() {
  KOVO_TRY(const auto b, take(8));
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  return v;
}

Result<bool> In::boolean() {
  KOVO_TRY(const auto b, u8());
  if (b > 1) return fail(Error::text("replays: bad flag"));
  return b == 1;
}

Result<std::optional<std::size_t>> In::index() {
  KOVO_TRY(const auto b, u8());
  if (b == 255) return std::optional<std::size_t>();
  return std::optional<std::size_t>(b);
}

Result<float> In::f() {
  KOVO_TRY(const auto bits, u32());
  const float v = std::bit_cast<float>(bits);
  // Written so that NaN fails too.
  if (!(std::fabs(v) <= 1000000.0f)) return fail(Error::text("replays: bad number"));
  return v;
}

// Used for position and shown, which can't have the limit of f: record lowers the position on each
// tick recorded into a full ring, so in a long match it sinks far below zero.
Result<float> In::finite() {
  KOVO_TRY(const auto bits, u32());
  const float v = std::bit_cast<float>(bits);
  if (!std::isfinite(v)) return fail(Error::text("replays: bad number"));
  return v;
}

// --- Encoding ----------------------------------------------------------------------------------

namespace {

void put_index(snapshot::Writer& o, const std::optional<std::size_t>& i) { o.byte(index_byte(i)); }

// Rests on the order of the enumerators in State and Command: Stop, Start and Hold become 1, 2 and
// 4, which leaves 0 free for no pending command. Reordering either enum changes the encoding.
std::uint8_t one_hot(std::uint8_t ordinal) { return static_cast<std::uint8_t>(1u << ordinal); }

// 1, 2, 4 for the first, second and third enumerator; none otherwise.
std::optional<std::uint8_t> from_one_hot(std::uint8_t b) {
  switch (b) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    default:
      return std::nullopt;
  }
}

bool within_speed(float v) { return v >= 0.0f && v <= 4.0f; }

}  // namespace

void Replays::write(snapshot::Writer& o) const {
  const Manager& m = manager;
  o.u32_le(static_cast<std::uint32_t>(m.ring.size()));
  // The ring is most of the encoding: the ring keeps its slots encoded.
  const auto [older, newer] = m.ring.encoded_runs();
  o.raw(older);
  o.raw(newer);
  o.flag(m.objects.has_value());
  if (m.objects) {
    o.byte(static_cast<std::uint8_t>(m.objects->players.size()));
    for (const ObjectPose& p : m.objects->players) {
      o.f(p.x);
      o.f(p.z);
      o.f(p.facing);
      o.f(p.height);
    }
    for (const float v : m.objects->ball) o.f(v);
  }
  o.byte(one_hot(static_cast<std::uint8_t>(m.state)));
  o.byte(m.pending ? one_hot(static_cast<std::uint8_t>(*m.pending)) : 0);
  o.f(m.speed);
  o.f(m.target);
  o.f(m.ramp_from);
  o.u32_le(m.ramp_len);
  o.u32_le(m.ramp_step);
  o.f(m.remaining);
  o.f(m.position);
  o.flag(m.shown.has_value());
  if (m.shown) o.f(*m.shown);
  o.u32_le(m.reason);
  o.flag(m.delay.has_value());
  if (m.delay) {
    o.u32_le(m.delay->ticks);
    o.u32_le(m.delay->rewind);
  }
  o.flag(m.armed);
  o.u32_le(m.length);
  o.u32_le(m.post);
  o.u32_le(m.guard);
  put_index(o, m.offer);
  o.byte(m.mode);
  o.flag(m.recorded);
  o.flag(m.started);
  o.flag(m.ended);
  o.flag(m.slowed);

  const Director& d = director;
  o.byte(d.kind ? *d.kind : 255);
  put_index(o, d.focus);
  o.u64_le(d.shot_tick);
  o.u64_le(d.slam_tick);
  o.u64_le(d.takeoff_tick);
  o.u64_le(d.pass_tick);
  o.u64_le(d.leap_tick);
  o.flag(d.brevanto.has_value());
  if (d.brevanto) o.u64_le(*d.brevanto);
  o.byte(d.team);
  o.byte(static_cast<std::uint8_t>(d.heights.size()));
  for (const float h : d.heights) o.f(h);
  o.flag(d.was_shot);

  o.byte(static_cast<std::uint8_t>(task.phase));
  // The wait is stored for this phase alone; in the others it reads back as 0.
  if (task.phase == BrevantoTask::Phase::Waiting) o.u32_le(task.wait);
  o.flag(task.done);

  o.flag(staged.has_value());
  if (staged) {
    o.u32_le(static_cast<std::uint32_t>(staged->script));
    o.flag(staged->mirrored);
    o.byte(staged->camera);
    o.byte(staged->speed);
    o.f(staged->previous_clock);
    o.u32_le(staged->frame);
    o.f(staged->clock);
    o.flag(staged->phase == StagedReplay::Phase::Finished);
  }
}

std::vector<std::uint8_t> Replays::encode() const {
  // Room for a full ring (about 3.5 KiB) from the start.
  snapshot::Writer o(4096);
  write(o);
  return std::move(o).take();
}

std::size_t Replays::put_encoding(std::vector<std::uint8_t>& room, std::size_t at) const {
  return snapshot::Writer::put_into(room, at, [this](snapshot::Writer& o) { write(o); });
}

namespace {

Result<void> read_manager(In& in, Manager& m) {
  KOVO_TRY(const auto count, in.u32());
  // Checked before the loop, because pushing more than 300 slots would silently drop the oldest
  // ones instead of failing.
  if (count > kRingSlots) return fail(bad("ring"));
  for (std::uint32_t i = 0; i < count; ++i) {
    Slot s;
    KOVO_TRY(const auto tick, in.u64());
    KOVO_TRY(const auto focus, in.index());
    KOVO_TRY(const auto bits, in.u8());
    if (bits > 7) return fail(bad("note"));
    KOVO_TRY(const auto staged, in.boolean());
    s.tick = tick;
    s.focus = focus;
    // The bits combine freely: 5 means a shot and a take-off on the same tick.
    s.shot = (bits & 1) != 0;
    s.leap = (bits & 2) != 0;
    s.takeoff = (bits & 4) != 0;
    s.staged = staged;
    m.ring.push(s);
  }

  KOVO_TRY(const auto has_objects, in.u8());
  if (has_objects > 1) return fail(bad("objects"));
  if (has_objects == 1) {
    Objects o;
    KOVO_TRY(const auto c, in.u8());
    // The count is one byte: at most 255 records, so no budget is needed before reserving.
    o.players.reserve(c);
    for (std::uint8_t i = 0; i < c; ++i) {
      ObjectPose p;
      for (float* dst : {&p.x, &p.z, &p.facing, &p.height}) {
        KOVO_TRY(const float x, in.f());
        *dst = x;
      }
      o.players.push_back(p);
    }
    for (float& dst : o.ball) {
      KOVO_TRY(dst, in.f());
    }
    m.objects = std::move(o);
  }

  KOVO_TRY(const auto state, in.u8());
  const auto st = from_one_hot(state);
  if (!st) return fail(bad("state"));
  m.state = static_cast<State>(*st);
  KOVO_TRY(const auto pending, in.u8());
  if (pending != 0) {
    const auto c = from_one_hot(pending);
    if (!c) return fail(bad("pending"));
    m.pending = static_cast<Command>(*c);
  }

  KOVO_TRY(const auto speed, in.f());
  KOVO_TRY(const auto target, in.f());
  KOVO_TRY(const auto ramp_from, in.f());
  KOVO_TRY(const auto ramp_len, in.u32());
  KOVO_TRY(const auto ramp_step, in.u32());
  KOVO_TRY(const auto remaining, in.f());
  KOVO_TRY(const auto position, in.finite());
  m.speed = speed;
  m.target = target;
  m.ramp_from = ramp_from;
  m.ramp_len = ramp_len;
  m.ramp_step = ramp_step;
  m.remaining = remaining;
  m.position = position;

  KOVO_TRY(const auto has_shown, in.u8());
  if (has_shown > 1) return fail(bad("shown"));
  if (has_shown == 1) {
    KOVO_TRY(const auto v, in.finite());
    m.shown = v;
  }
  KOVO_TRY(const auto reason, in.u32());
  m.reason = reason;
  KOVO_TRY(const auto has_delay, in.u8());
  if (has_delay > 1) return fail(bad("delay"));
  if (has_delay == 1) {
    KOVO_TRY(const auto ticks, in.u32());
    KOVO_TRY(const auto rewind, in.u32());
    m.delay = Delay{ticks, rewind};
  }

  KOVO_TRY(const auto armed, in.boolean());
  KOVO_TRY(const auto length, in.u32());
  KOVO_TRY(const auto post, in.u32());
  KOVO_TRY(const auto guard, in.u32());
  KOVO_TRY(const auto offer, in.index());
  KOVO_TRY(const auto mode, in.u8());
  m.armed = armed;
  m.length = length;
  m.post = post;
  m.guard = guard;
  m.offer = offer;
  m.mode = mode;
  for (bool* flag : {&m.recorded, &m.started, &m.ended, &m.slowed}) {
    KOVO_TRY(const auto v, in.boolean());
    *flag = v;
  }

  // The limits are checked once the whole section is read, so truncated input is reported as such
  // before a value out of range. A limit changed here must agree with what the running match can
  // reach, or its own encoding would be refused.
  const bool fits = m.post <= 54 && m.length <= kRingSlots && m.ramp_len <= 1024 &&
                    m.ramp_step <= m.ramp_len && m.guard <= 60 && (!m.offer || *m.offer <= 1) &&
                    m.mode <= 2 && (!m.delay || (m.delay->ticks <= 1024 && m.delay->rewind <= 4096)) &&
                    within_speed(m.speed) && within_speed(m.target) && within_speed(m.ramp_from);
  if (!fits) return fail(bad("manager"));
  return {};
}

Result<void> read_director(In& in, Director& d) {
  KOVO_TRY(const auto kind, in.u8());
  if (kind != 255) {
    if (kind > 2) return fail(bad("director kind"));
    d.kind = kind;
  }
  KOVO_TRY(const auto focus, in.index());
  d.focus = focus;
  for (std::uint64_t* t : {&d.shot_tick, &d.slam_tick, &d.takeoff_tick, &d.pass_tick, &d.leap_tick}) {
    KOVO_TRY(const auto v, in.u64());
    *t = v;
  }
  KOVO_TRY(const auto has_brevanto, in.u8());
  if (has_brevanto > 1) return fail(bad("director brevanto"));
  if (has_brevanto == 1) {
    KOVO_TRY(const auto v, in.u64());
    d.brevanto = v;
  }
  KOVO_TRY(const auto team, in.u8());
  KOVO_TRY(const auto count, in.u8());
  d.heights.reserve(count);
  for (std::uint8_t i = 0; i < count; ++i) {
    KOVO_TRY(const auto h, in.f());
    d.heights.push_back(h);
  }
  KOVO_TRY(const auto was_shot, in.boolean());
  d.was_shot = was_shot;
  // Tested last, so a fault in the heights or the flag after it is reported first.
  if (team > 1) return fail(bad("director team"));
  d.team = team;
  return {};
}

Result<void> read_task(In& in, BrevantoTask& t) {
  KOVO_TRY(const auto tag, in.u8());
  switch (tag) {
    case 0:
      t.phase = BrevantoTask::Phase::Idle;
      break;
    case 1: {
      KOVO_TRY(const auto wait, in.u32());
      if (wait >= 61) return fail(bad("task wait"));
      t.phase = BrevantoTask::Phase::Waiting;
      t.wait = wait;
      break;
    }
    case 2:
      t.phase = BrevantoTask::Phase::First;
      break;
    case 3:
      t.phase = BrevantoTask::Phase::Second;
      break;
    default:
      return fail(bad("task"));
  }
  KOVO_TRY(const auto done, in.boolean());
  t.done = done;
  return {};
}

Result<void> read_staged(In& in, std::optional<StagedReplay>& out) {
  KOVO_TRY(const auto tag, in.u8());
  // Nothing is written to out, which is empty in the fresh Replays that decode fills.
  if (tag == 0) return {};
  if (tag != 1) return fail(bad("staged replay"));
  StagedReplay s;
  KOVO_TRY(const auto script, in.u32());
  KOVO_TRY(const auto mirrored, in.boolean());
  KOVO_TRY(const auto camera, in.u8());
  KOVO_TRY(const auto speed, in.u8());
  KOVO_TRY(const auto previous, in.f());
  KOVO_TRY(const auto frame, in.u32());
  KOVO_TRY(const auto clock, in.f());
  KOVO_TRY(const auto finished, in.boolean());
  s.script = script;
  s.mirrored = mirrored;
  s.camera = camera;
  s.speed = speed;
  s.previous_clock = previous;
  s.frame = frame;
  s.clock = clock;
  s.phase = finished ? StagedReplay::Phase::Finished : StagedReplay::Phase::Running;
  // The clock tests are negated so that a NaN would fail them. They also demand that the clock has
  // not run backwards: 12 after 15 is refused. Out is assigned after this check, so a bad record
  // leaves it untouched.
  if (s.camera >= 10 || s.script >= 256 || s.speed < 25 || s.speed > 150 || !(s.previous_clock >= 0.0f) ||
      !(s.clock >= s.previous_clock))
    return fail(bad("staged replay"));
  out = s;
  return {};
}

}  // namespace

Result<Replays> Replays::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return fail(Error::text("replays: truncated"));
  In in(bytes);
  Replays r;
  KOVO_TRY_VOID(read_manager(in, r.manager));
  KOVO_TRY_VOID(read_director(in, r.director));
  KOVO_TRY_VOID(read_task(in, r.task));
  KOVO_TRY_VOID(read_staged(in, r.staged));
  // Bytes left over are a fault, so the input must be exactly one encoding.
  if (in.left() != 0) return fail(bad("length"));
  return r;
}

Result<void> Replays::validate(std::size_t players) const {
  const auto check = [players](std::size_t v) -> Result<void> {
    if (v >= players) return fail(Error::text(fmt::format("replays: player {} of {}", v, players)));
    return {};
  };
  // The ring knows its highest focus: it is walked only to name the first slot past the list.
  const auto highest = manager.ring.highest_focus();
  if (highest && *highest >= players) {
    for (const std::span<const Slot> run : {manager.slots().first, manager.slots().second}) {
      for (const Slot& s : run) {
        if (s.focus) {
          KOVO_TRY_VOID(check(*s.focus));
        }
      }
    }
  }
  if (director.focus) {
    KOVO_TRY_VOID(check(*director.focus));
  }
  if (manager.objects) {
    const std::size_t c = manager.objects->players.size();
    // The highest index stands for the whole list: 10 poses in a match of 8 players give "replays:
    // player 9 of 8". An empty list is checked as index 0, which also keeps c - 1 from wrapping.
    KOVO_TRY_VOID(check(c == 0 ? 0 : c - 1));
  }
  if (!director.heights.empty()) {
    KOVO_TRY_VOID(check(director.heights.size() - 1));
  }
  return {};
}

}  // namespace kovo_sim::replay
