/*
 * Runs small step programs that decide, tick by tick, which animation record and frame a body
 * shows. Run::step_rolling advances the clock and any span in progress, and hands over to the
 * Executor when no span holds the tick; the Executor then performs steps until one ends the tick.
 * What happened in the tick goes to a RunStep, while the position in the program stays in the Run.
 * Run::shown, recipe and pose turn that state into a world pose. The rest is separate arithmetic:
 * knock and fumble odds, capsule contacts, sectors and trick slots.
 */
#include "kovo_sim/body/trick.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/timing.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::trick {

namespace {

using kovo_base::max_number;
using kovo_base::sat_cast;

std::int16_t int_frame_of(float frame) noexcept { return sat_cast<std::int16_t>(frame); }

// Stands in for the callback in the plain step calls. Since 1 % n is 0 just for n = 1, a kind 31
// step then jumps only when its operand is 0 or 1.
std::uint32_t answer_one(void*) { return 1; }

// Executes from the run's pc until a step ends the tick or the program runs out.
class Executor {
 public:
  // Keeps references to the run, the callback and the result, so an executor must not outlive the
  // call that builds it.
  Executor(Run& run, std::span<const Step> program, float height, const Callback& callback, RunStep& out)
      : r_(run), program_(program), height_(height), callback_(callback), out_(out) {}

  void run() {
    std::uint32_t executed = 0;
    for (;;) {
      // The pending redirects are tested before the size check and before each step. The join
      // comes first, so its target may itself be the start of the outer pair and be redirected
      // again in the same pass.
      if (r_.join && r_.pc == r_.join->first) {
        r_.pc = r_.join->second;
        r_.join.reset();
      }
      if (r_.outer && r_.pc == r_.outer->first) {
        r_.pc = r_.outer->second;
        r_.outer.reset();
      }
      if (r_.pc >= program_.size()) {
        r_.done = true;
        return;
      }
      // Jumps can form a loop in which no step ends the tick; this limit turns such a program into
      // a panic instead of a hang.
      if (++executed > kMaxStepsPerTick) {
        throw kovo_base::Panic(fmt::format("step program runs more than {} steps in one tick (at pc {})",
                                           kMaxStepsPerTick, r_.pc));
      }
      const Step& s = program_[r_.pc];
      // Programs hold at most 255 steps, so the next pc fits its byte.
      r_.pc = static_cast<std::uint8_t>(r_.pc + 1);
      if (perform(s)) return;
    }
  }

 private:
  // New sweeps start from the whole frame, so a fraction left by an earlier rate is dropped, and a
  // negative frame counts as 0.
  [[nodiscard]] float h() const noexcept {
    return static_cast<float>(std::max<std::int16_t>(r_.int_frame, 0));
  }

  void set_record(std::optional<std::uint16_t> record) {
    // The previous record is replaced just on a real change, so choosing the same record twice
    // keeps the older one for the list test of kind 33.
    if (record != r_.record) r_.before = r_.record;
    r_.record = record;
  }

  void set_frame(float frame) {
    r_.frame = frame;
    r_.int_frame = int_frame_of(frame);
  }

  // Ends the tick.
  bool sweep(std::uint8_t to, std::uint16_t ticks) {
    // From frame 4 to 10 over 3 ticks the rate is 2: this tick shows 6, the next two show 8 and
    // 10. The tick after that closes the span and performs the next step. A caller must pass at
    // least 1 tick, or this divides by zero.
    const float rate = (static_cast<float>(to) - h()) / static_cast<float>(ticks);
    // The counter starts at 1 because the current tick is already the first of the span.
    r_.span = Span{false, ticks, 1, rate, to, std::nullopt, 0};
    set_frame(ticks >= 2 ? h() + rate : static_cast<float>(to));
    r_.count = 1;
    return true;
  }

  // Fills the first free slot, which keeps events in program order without gaps; with all slots
  // taken the event is dropped.
  void event(const Step& s) {
    for (Step& slot : out_.events) {
      if (slot.kind == kEmptyEvent) {
        slot = s;
        return;
      }
    }
  }

  void land_by(float vy) {
    // Landing is stored as an absolute tick of this run. A rise of 0.2 ft per tick from height 0
    // lasts 36 ticks, so at tick 10 the landing is 46.
    const std::int32_t landing = std::int32_t{r_.tick} + timing::airtime(vy, height_);
    r_.landing = static_cast<std::int16_t>(std::min<std::int32_t>(landing, 32767));
  }

  // Kinds 2 and 3 once the record to blend to is chosen.
  bool blend(const Step& s, std::uint16_t v) {
    // 0xFFFF stands for the record already shown, which may be none.
    const std::optional<std::uint16_t> target = v == 0xFFFF ? r_.record : std::optional<std::uint16_t>(v);
    // With a duration, the record stays as it is until step_rolling closes the span, and the tick
    // ends here. With 0 ticks the change is immediate and the program goes on in the same tick.
    if (s.a != 0) {
      r_.span = Span{true, s.a, 1, 0.0f, s.b_lo(), target, 0};
      r_.count = 1;
      return true;
    }
    set_record(target);
    set_frame(static_cast<float>(s.b_lo()));
    r_.span.reset();
    r_.count = 0;
    return false;
  }

  // A branch target next + offset, computed wide; past the last pc it ends the program.
  [[nodiscard]] std::uint8_t ahead(std::int32_t offset) const noexcept {
    return static_cast<std::uint8_t>(std::min<std::int32_t>(std::int32_t{r_.pc} + offset, 255));
  }

  // The operand is ticks per frame: 2.0 gives half a frame per tick. The floor of 0.001 keeps a
  // zero or negative operand from dividing by zero or running backwards.
  [[nodiscard]] static float rate_of(const Step& s) { return 1.0f / max_number(s.c_float(), 0.001f); }

  // Performs one step; true when it ends the tick.
  bool perform(const Step& s) {
    switch (s.kind) {
      case 2:
      case 3:
      case 8:
      case 9:
      case 10:
      case 11:
      case 29:
        return show(s);
      case 15:
        r_.done = true;
        return true;
      case 27:
      case 28:
      case 30:
      case 31:
      case 32:
      case 33:
      case 34:
        branch(s);
        return false;
      default:
        mark(s);
        return false;
    }
  }

  // The steps that choose what the run shows: a blend into another record (2 by the mirror flag,
  // 3 by the side or hand flag), a sweep of the frame to a target (8 over its ticks, 9 at a rate,
  // 10 to the landing, 11 over the flight) and a frame loop (29); true when it ends the tick.
  bool show(const Step& s) {
    switch (s.kind) {
      case 2:
        return blend(s, r_.left ? s.c_hi() : s.c_lo());
      case 3: {
        // Bit 0x100 of b picks the flag to read, and the low byte of b remains the target frame
        // for the blend.
        const bool selector = (s.b & 0x100) != 0 ? r_.side : r_.handed;
        return blend(s, selector ? s.c_hi() : s.c_lo());
      }
      case 8:
        return sweep(s.a, std::max<std::uint16_t>(s.b_lo(), 1));
      case 9: {
        // Here the rate is given and not derived from the target. With b = 5 and c = 2.0 from
        // frame 0 the ticks show 0.5, 1.0, 1.5 and 2.0, and the fifth jumps to frame a wherever
        // the rate had got to.
        const float rate = rate_of(s);
        r_.span = Span{false, std::max<std::uint16_t>(s.b, 1), 1, rate, s.a, std::nullopt, 0};
        set_frame(s.b >= 2 ? h() + rate : static_cast<float>(s.a));
        r_.count = 1;
        return true;
      }
      case 10: {
        out_.synced = true;
        // A landing tick set in land_at takes precedence over the one computed by land_by;
        // negative means none is known. With landing 46 at tick 40 the sweep takes 6 ticks, and an
        // unknown or past landing takes 1.
        const std::int32_t t = r_.land_at >= 0 ? r_.land_at : r_.landing;
        const std::int32_t n = t < 0 ? 1 : std::max<std::int32_t>(t - std::int32_t{r_.tick}, 1);
        return sweep(s.a, static_cast<std::uint16_t>(n));
      }
      case 11:
        // A run whose flight is 0 reaches the target frame in this very tick.
        return sweep(s.a, std::max<std::uint16_t>(r_.flight, 1));
      case 29: {
        const std::uint8_t frames = std::max<std::uint8_t>(s.a, 1);
        const float rate = rate_of(s);
        // A non-zero frame count marks the span as a loop, and step_rolling handles that before it
        // looks at length or counter. The loop does not end by itself, so the steps after it wait
        // until something outside the runner clears the span.
        r_.span = Span{false, 65535, 0, rate, 0, std::nullopt, frames};
        float f = h() + rate;
        if (f >= static_cast<float>(frames)) f -= static_cast<float>(frames);
        set_frame(f);
        r_.count = 1;
        return true;
      }
      default:
        return false;
    }
  }

  // The steps that move the program elsewhere: a join when the record differs (27), the hang's
  // outer pair or its question (28), a jump (30), a jump every n-th answer of the callback (31), a
  // jump unless mirrored (32), a jump on a shown record of the list (33) and a jump once asked (34).
  void branch(const Step& s) {
    switch (s.kind) {
      case 27: {
        // Works as an if and else over two adjacent blocks of a and b steps. At pc 10 with a = 2
        // and b = 3, a matching record goes straight to 13; any other runs 11 and 12, and the join
        // then skips from 13 to 16.
        const std::uint8_t u = ahead(s.a);
        if (r_.record == std::optional<std::uint16_t>(s.c_lo())) {
          r_.pc = u;
        } else {
          r_.join = std::pair{u, static_cast<std::uint8_t>(std::min<std::int32_t>(u + s.b_lo(), 255))};
        }
        return;
      }
      case 28: {
        const std::uint8_t u = ahead(s.a);
        // The same two-block layout as kind 27, kept in its own pair so that a join can be pending
        // inside it. An unanswered hang runs as a no, and hang_asked reports that the question
        // came up.
        if (r_.hang == std::optional<bool>(true)) {
          r_.outer = std::pair{u, static_cast<std::uint8_t>(std::min<std::int32_t>(u + s.b_lo(), 255))};
        } else {
          out_.hang_asked = out_.hang_asked || !r_.hang.has_value();
          r_.pc = u;
        }
        return;
      }
      case 30:
        r_.pc = s.a;
        return;
      case 31: {
        const std::uint32_t n = callback_();
        // With a = 3 the answers 0, 3 and 6 jump. An operand of 0 counts as 1, which avoids a
        // modulo by zero and makes the jump certain.
        if (n % std::max<std::uint32_t>(s.a, 1) == 0) r_.pc = s.b_lo();
        return;
      }
      case 32:
        if (!r_.left) r_.pc = s.a;
        return;
      case 33: {
        // With no current record the test falls back on the one shown before it; a missing record
        // or record 0 matches nothing.
        const std::optional<std::uint16_t> w = r_.record ? r_.record : r_.before;
        if (!w || *w == 0) return;
        // The bits of d are read as two 16-bit record ids. The list thus holds twelve: one in b,
        // two in c, two in d and seven in e.
        const std::uint32_t d = s.d_bits();
        bool hit = *w == s.b || *w == s.c_lo() || *w == s.c_hi() || *w == static_cast<std::uint16_t>(d) ||
                   *w == static_cast<std::uint16_t>(d >> 16);
        for (std::size_t i = 0; i < 7 && !hit; ++i) hit = *w == s.e[i];
        if (hit) r_.pc = s.a;
        return;
      }
      case 34:
        if (r_.asked) r_.pc = s.a;
        return;
      default:
        return;
    }
  }

  // The steps that mark the tick's result and go on: the mark words (0, 1), the cues (4 to 7), a
  // jump (12), the flags (13), the events (16 to 26, 18 and 19 with a landing) and nothing (14).
  void mark(const Step& s) {
    switch (s.kind) {
      case 0:
        // Mark words are combined with OR, so several mark steps in one tick add up.
        out_.marks |= static_cast<std::uint32_t>(s.c);
        return;
      case 1:
        out_.marks2 |= static_cast<std::uint32_t>(s.c);
        out_.bit10 = out_.bit10 || (static_cast<std::uint32_t>(s.c) & 0x400u) != 0;
        return;
      case 4:
        out_.cue4 = true;
        event(s);
        return;
      case 5:
        out_.cue5 = std::pair{s.a, s.b_lo()};
        return;
      case 6:
        out_.cue6 = std::pair{s.a, s.b_lo()};
        return;
      case 7:
        out_.cue7 = std::pair{s.a, s.b_lo()};
        return;
      case 12:
        // A second jump in the same tick replaces this one and its landing, while the event list
        // can hold both.
        out_.jump = Jump{s.c, s.b, s.d};
        event(s);
        land_by(s.d);
        return;
      case 13:
        flag(s);
        return;
      case 16:
      case 17:
      case 20:
      case 21:
      case 22:
      case 23:
      case 24:
      case 25:
      case 26:
        event(s);
        return;
      case 18:
      case 19:
        event(s);
        land_by(s.d);
        return;
      default:
        // Kind 14 does nothing, nor do kinds past 34: the loader and the compiler never make them.
        return;
    }
  }

  // A flag step (13): the flag its first operand names, or (18) an event.
  void flag(const Step& s) {
    // Operands without a case here are ignored and the program goes on.
    switch (s.a) {
      case 0:
        out_.flag0 = true;
        break;
      case 5:
        out_.flag5 = true;
        break;
      case 7:
        out_.flag7 = true;
        break;
      case 16:
        out_.flag16 = true;
        break;
      case 27:
        out_.flag27 = true;
        break;
      case 53:
        out_.flag53 = true;
        break;
      case 18:
        event(s);
        break;
      default:
        break;
    }
  }

  Run& r_;
  std::span<const Step> program_;
  float height_;
  const Callback& callback_;
  RunStep& out_;
};

}  // namespace

// --- The runner --------------------------------------------------------------------------------

void RunStep::clear() noexcept {
  jump.reset();
  start.reset();
  // Events fill from the front, so the first empty slot ends the used part and a reused record
  // needs no full wipe.
  for (std::size_t i = 0; i < events.size() && events[i].kind != kEmptyEvent; ++i) events[i] = kNoEvents[i];
  marks = 0;
  marks2 = 0;
  cue4 = false;
  cue5.reset();
  cue6.reset();
  cue7.reset();
  flag53 = flag27 = flag7 = bit10 = flag5 = flag16 = flag0 = synced = hang_asked = false;
}

RunStep Run::step_rolling(std::span<const Step> program, float height, const Callback& callback) {
  RunStep out;
  step_rolling(program, height, callback, out);
  return out;
}

void Run::step_rolling(std::span<const Step> program, float height, const Callback& callback, RunStep& out) {
  out.clear();
  // The tick advances even after the program is done, and it stops at 32767 instead of wrapping to
  // a negative value.
  tick = static_cast<std::int16_t>(std::min<std::int32_t>(std::int32_t{tick} + 1, 32767));
  if (done) return;
  count = static_cast<std::int8_t>(std::max<std::int32_t>(std::int32_t{count} - 1, -128));
  // A count still above 0 holds the frame for this tick; the steps set 1, which lets the next tick
  // through.
  if (count > 0) return;

  if (span) {
    Span& sp = *span;
    if (sp.frames != 0) {
      float f = frame + sp.rate;
      if (f >= static_cast<float>(sp.frames)) f -= static_cast<float>(sp.frames);
      frame = f;
      int_frame = int_frame_of(f);
      count = 1;
      return;
    }
    // Counted wide: a span of 65535 ticks ends instead of wrapping its counter.
    const std::int32_t counter = std::int32_t{sp.counter} + 1;
    // A span is closed on the tick after its last one, and control then falls through to the
    // executor, so no tick is lost between two steps. A 3-tick blend passes counters 1, 2 and 3
    // and takes over its target record at 4.
    if (counter > sp.length) {
      if (sp.blend && sp.to_record != record) {
        before = record;
        record = sp.to_record;
      }
      frame = static_cast<float>(sp.to);
      int_frame = sp.to;
      span.reset();
      count = 0;
    } else {
      sp.counter = static_cast<std::uint16_t>(counter);
      if (sp.blend) {
        count = 1;
        return;
      }
      // The last tick takes the target itself, so rounding in the repeated additions cannot leave
      // the frame short.
      frame = counter == sp.length ? static_cast<float>(sp.to) : frame + sp.rate;
      int_frame = int_frame_of(frame);
      count = 1;
      return;
    }
  }

  // Records what was shown before the program moves on. It stays empty on ticks that merely hold
  // or continue a span, or come after the end.
  out.start = Shown{false, 0.0f, record, frame};
  Executor(*this, program, height, callback, out).run();
}

RunStep Run::step(std::span<const Step> program, float height) {
  return step_rolling(program, height, Callback{answer_one, nullptr});
}

void Run::step(std::span<const Step> program, float height, RunStep& out) {
  step_rolling(program, height, Callback{answer_one, nullptr}, out);
}

Shown Run::shown() const {
  if (span && span->blend) {
    // The weight is the part of the blend already elapsed: 1/3, 2/3 and 1 over three ticks. The
    // pose being left is not kept here; recipe takes it as an argument.
    const float weight =
        static_cast<float>(span->counter) / static_cast<float>(std::max<std::uint16_t>(span->length, 1));
    return Shown{true, weight, span->to_record, static_cast<float>(span->to)};
  }
  return Shown{false, 0.0f, record, frame};
}

std::uint8_t flight_ticks(std::uint16_t id) noexcept {
  switch (id) {
    case 21:
      return 42;
    case 23:
      return 54;
    case 36:
      return 32;
    case 60:
      return 69;
    case 61:
      return 38;
    case 69:
      return 28;
    // Ids without a flight get 0, which kind 11 treats as a single tick.
    default:
      return 0;
  }
}

Play::Play(std::uint16_t id, bool left, std::int32_t word) : word(word) {
  run.left = left;
  run.flight = flight_ticks(id);
}

// --- Lengths -----------------------------------------------------------------------------------

std::int16_t measure(std::span<const Step> program, std::uint8_t flight) {
  Run run;
  run.flight = flight;
  RunStep out;
  // The cap makes the measurement finish for programs that never set done, such as one caught in a
  // frame loop. Height 0 and the constant callback answer fix the branches and landings it
  // measures.
  for (int i = 0; i < 4096; ++i) {
    run.step(program, 0.0f, out);
    if (run.done) break;
  }
  return run.tick;
}

std::int16_t length(const steps::StepTables& tables, std::uint16_t id) { return tables.trick_length(id); }

// --- Poses -------------------------------------------------------------------------------------

std::optional<pose::Recipe> recipe(const Shown& shown, const ClipRef& from) {
  if (!shown.record) return std::nullopt;
  const pose::ClipArg to = pose::clip_arg(*shown.record, shown.frame, false);
  // Without a clip to blend from, the target is shown at full weight from the first tick.
  if (shown.blend && from)
    return pose::Recipe::blend(pose::clip_arg(from->clip, from->frame, true), to, shown.weight);
  return pose::Recipe::clip(to);
}

std::optional<pose::WorldPose> pose(const pose::Poses& poses, const Shown& shown, const ClipRef& from,
                                    const pose::Scales& scales, const pose::Placement& at) {
  const auto r = recipe(shown, from);
  if (!r) return std::nullopt;
  return poses.pose(*r, scales, at);
}

// --- Contacts and odds -------------------------------------------------------------------------

std::optional<bool> knock_odds(rng::Rng& generator, std::int32_t difference) {
  // Both chances, in percent, are linear between fixed points, in 64 bits so that a large
  // difference cannot overflow. A difference of 75 gives p1 = (30 * 25 + 50 * 25) / 50 = 40 and p2
  // = 10. Above 200 the starting 90 and 2 hold.
  const std::int64_t a = difference;
  std::int64_t p1 = 90;
  std::int64_t p2 = 2;
  if (a <= 20) {
    // There is no lower bound: at a difference of -20 or less p1 is not above 0, so no draw can
    // knock.
    p1 = (10 * (20 - a) + 20 * a) / 20;
    p2 = (10 * (20 - a) + 15 * a) / 20;
  } else if (a <= 50) {
    p1 = (20 * (50 - a) + 30 * (a - 20)) / 30;
    p2 = (15 * (50 - a) + 10 * (a - 20)) / 30;
  } else if (a <= 100) {
    p1 = (30 * (100 - a) + 50 * (a - 50)) / 50;
    p2 = 10;
  } else if (a <= 150) {
    p1 = (50 * (150 - a) + 75 * (a - 100)) / 50;
    p2 = (10 * (150 - a) + 5 * (a - 100)) / 50;
  } else if (a <= 200) {
    p1 = (75 * (200 - a) + 90 * (a - 150)) / 50;
    p2 = (5 * (200 - a) + 2 * (a - 150)) / 50;
  }
  const std::uint32_t r1 = generator.next_u32();
  const bool knocked = std::int64_t{r1 % 100} < p1;
  // The number of draws is part of the result, as later draws depend on it. Above 100 a failed
  // first draw ends the matter; at 100 or below a second draw is taken even though its value goes
  // unused.
  if (!knocked && a > 100) return std::nullopt;
  const std::uint32_t r2 = generator.next_u32();
  if (!knocked) return std::nullopt;
  // None means no knock at all; true and false both mean a knock, told apart by the second chance.
  return std::int64_t{r2 % 100} < p2;
}

std::uint32_t fumble_chance(std::int32_t rating, std::int32_t level) {
  // A rating of 0 or below always fumbles.
  if (rating <= 0) return 100;
  std::int64_t step = 0;
  float g = 0.0f;
  if (rating <= 80) {
    // Ratings up to 80 fall into four bands of 20, and g is how far into its band a rating lies.
    // 50 gives step 3 and g = 0.5; an exact multiple such as 60 is the end of step 3 with g = 1.
    const std::int32_t rest = rating % 20;
    step = rating / 20 + (rest != 0 ? 1 : 0);
    g = rest != 0 ? static_cast<float>(rest) / 20.0f : 1.0f;
  } else if (rating <= 90) {
    step = 5;
    g = static_cast<float>(rating - 80) / 10.0f;
  } else {
    step = 6;
    g = kovo_base::min_number(static_cast<float>(rating - 90) / 10.0f, 1.0f);
  }
  // The chance depends on the step's lead over the level. Rating 50 gives 15 at level 3, where t =
  // 0, and 45 at level 4, where t = -1. Neighbouring bands share their end values, so the chance
  // has no jump between them.
  const std::int64_t t = step - std::int64_t{level};
  float chance = 0.0f;
  if (t < -3) return 100;
  if (t == -3) {
    chance = (1.0f - g) * 100.0f + g * 90.0f;
  } else if (t == -2) {
    chance = (1.0f - g) * 90.0f + g * 60.0f;
  } else if (t == -1) {
    chance = (1.0f - g) * 60.0f + g * 30.0f;
  } else if (t == 0) {
    chance = (1.0f - g) * 30.0f;
  } else {
    return 0;
  }
  return sat_cast<std::uint32_t>(chance);
}

namespace {

using kovo_base::vec::add;
using kovo_base::vec::cross;
using kovo_base::vec::distance;
using kovo_base::vec::dot;
using kovo_base::vec::length;
using kovo_base::vec::scale;
using kovo_base::vec::sub;

// Lengthens a segment by `extension` past p1; a zero-length segment stays.
pose::Vec3 extended_end(const Capsule& c) {
  if (c.extension == 0.0f) return c.p1;
  const pose::Vec3 d = sub(c.p1, c.p0);
  const float l = length(d);
  // Written as a negated test so that a NaN length also returns p1 unchanged. Otherwise a segment
  // of length 2 with extension 1.5 ends 3.5 from p0.
  if (!(l > 0.0f)) return c.p1;
  return add(c.p0, pose::Vec3{d[0] * (l + c.extension) / l, d[1] * (l + c.extension) / l,
                              d[2] * (l + c.extension) / l});
}

// The point of segment (p0, p1) nearest the other segment's line, found through the plane that
// holds that line and the common perpendicular n; the segment's start when the ends lie too
// evenly about the plane or the crossing falls outside the segment.
pose::Vec3 nearest_on(const pose::Vec3& p0, const pose::Vec3& p1, const pose::Vec3& other0,
                      const pose::Vec3& other_dir, const pose::Vec3& n) {
  const pose::Vec3 normal = cross(other_dir, n);
  const float nl = length(normal);
  if (!(nl > 0.0f)) return p0;
  const pose::Vec3 m = scale(normal, 1.0f / nl);
  const float s0 = dot(sub(p0, other0), m);
  const float s1 = dot(sub(p1, other0), m);
  const float spread = std::fabs(s0 - s1) / (std::fabs(s0) + std::fabs(s1));
  // If both ends lie in the plane, spread is 0 / 0, a NaN, which this negated test also sends to
  // p0.
  if (!(spread >= 0.0001f)) return p0;
  // s0 and s1 are signed distances from the plane. With 3 and -1 the crossing lies at t = 0.75;
  // with 3 and 1 it would be at 1.5, beyond the segment, and p0 is used.
  const float t = s0 / (s0 - s1);
  if (!(t >= 0.0f && t <= 1.0f)) return p0;
  return add(p0, scale(sub(p1, p0), t));
}

}  // namespace

std::pair<bool, float> capsules_meet(const Capsule& p, const Capsule& q) {
  const pose::Vec3 p1 = extended_end(p);
  const pose::Vec3 q1 = extended_end(q);
  const pose::Vec3 dp = sub(p1, p.p0);
  const pose::Vec3 dq = sub(q1, q.p0);
  const pose::Vec3 n = cross(dp, dq);
  const float nl = length(n);
  pose::Vec3 a = p.p0;
  pose::Vec3 b = q.p0;
  // Nearly parallel segments give no usable common perpendicular, so the distance is then measured
  // between the two start points.
  if (nl >= 0.0001f) {
    const pose::Vec3 unit = scale(n, 1.0f / nl);
    a = nearest_on(p.p0, p1, q.p0, dq, unit);
    b = nearest_on(q.p0, q1, p.p0, dp, unit);
  }
  const float d = distance(a, b);
  // Surfaces that just touch count as meeting. The distance returned runs between the chosen axis
  // points, with the radii not subtracted.
  return {p.radius + q.radius >= d, d};
}

bool capsules_touch(std::span<const BoneCapsule> list, const pose::WorldPose& a, const pose::WorldPose& b) {
  // The struck body's nine capsules: the trunk (lengthened past the neck), thighs and shins, upper
  // arms and forearms.
  constexpr std::array<BoneCapsule, 9> kBody{{
      {0, 20, 0.7f, 1.5f},
      {1, 2, 0.4f, 0.0f},
      {2, 3, 0.3f, 0.0f},
      {5, 6, 0.4f, 0.0f},
      {6, 7, 0.3f, 0.0f},
      {13, 14, 0.3f, 0.0f},
      {14, 15, 0.3f, 0.0f},
      {17, 18, 0.3f, 0.0f},
      {18, 19, 0.3f, 0.0f},
  }};
  const auto at = [](const pose::WorldPose& p, std::uint8_t bone) -> const pose::Vec3& {
    // A bone index past the skeleton reads the last bone instead of running off the array.
    return p.bones[std::min<std::size_t>(bone, pose::kBones - 1)].position;
  };
  // The listed bones are taken from pose a and the fixed body from pose b, so swapping the poses
  // changes the question. The first meeting pair ends the search, and an empty list touches
  // nothing.
  for (const BoneCapsule& e : list) {
    const Capsule q{at(a, e.from), at(a, e.to), e.radius, e.extension};
    for (const BoneCapsule& body : kBody) {
      const Capsule p{at(b, body.from), at(b, body.to), body.radius, body.extension};
      if (capsules_meet(p, q).first) return true;
    }
  }
  return false;
}

std::pair<std::uint8_t, std::uint8_t> sector_half(std::uint32_t facing, std::array<float, 2> p,
                                                  std::array<float, 2> q) noexcept {
  const std::uint32_t x = timing::sector_word(facing, p, q);
  // Adding half a width before the shift centres the sectors: eight of 128 and four of 256. A word
  // of 200 gives sectors 2 and 1. The masks drop whole turns, so 1000 lands in sector 0 of both.
  return {static_cast<std::uint8_t>(((x + 64u) >> 7) & 7u),
          static_cast<std::uint8_t>(((x + 128u) >> 8) & 3u)};
}

}  // namespace kovo_sim::body::trick

namespace kovo_sim::body::player {

std::optional<std::uint8_t> NativeTricks::slot(std::uint8_t chord) noexcept {
  // Indexed by the held buttons 0x10, 0x20, 0x40, 0x80 as bits 0..3.
  constexpr std::array<std::uint8_t, 16> kSlot{255, 255, 255, 5, 255, 6, 8, 1, 255, 7, 9, 2, 10, 3, 4, 0};
  // The low four bits of the chord are ignored. 0x30 gives index 3 and slot 5, and 0xF0 gives slot
  // 0; 255 marks the entries with fewer than two buttons held.
  const std::uint8_t s = kSlot[chord >> 4];
  if (s == 255) return std::nullopt;
  return s;
}

TrickIdentity NativeTricks::of(const Player& p, std::uint8_t slot) {
  // Checked before either source is indexed, so the bound covers the player's own tricks as well
  // as the default tables.
  if (slot >= kLevels.size())
    throw kovo_base::Panic(fmt::format("trick slot {} out of range (11 slots)", slot));
  if (p.native_tricks) return (*p.native_tricks)[slot];
  return TrickIdentity{slot, kDefaultTricks[slot], kLevels[slot], std::nullopt};
}

}  // namespace kovo_sim::body::player
