/*
 * Computes one step of a script node from the inputs in its Cell and leaves the results in the
 * cell's ports and state. make_cell() sizes and presets a cell, evaluate() picks the rule by the
 * node's kind number, and port_value() tells what a link carries away. Memory between steps lives
 * in the cell, mostly in out and state. Three rules reach beyond it: voice() calls the Mixer,
 * choose() draws from the shared generator and send() appends to the engine's queue.
 */
#include "kovo_audio/aems/nodes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.hpp"

namespace kovo_audio::aems {

namespace {

using kovo_base::wrapping_add;
using kovo_base::wrapping_mul;
using kovo_base::wrapping_sub;

constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
// Two signed 16-bit values can share one parameter: 0x0003FFFE splits into 3 here and -2 in
// low16().
std::int32_t high16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) >> 16); }
std::int32_t low16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) & 0xFFFF);
}
std::int32_t as_i16(std::int32_t v) { return low16(v); }
std::int32_t clamp(std::int32_t x, std::int32_t lo, std::int32_t hi) { return std::min(std::max(x, lo), hi); }
// A 64-bit value shifted left, wrapping.
std::int64_t shl64(std::int64_t v, unsigned n) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << n);
}

// Table entry i, or `fallback` past either end.
std::int32_t entry(const std::vector<std::int32_t>& table, std::int64_t i, std::int32_t fallback = 0) {
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  return i >= 0 && static_cast<std::uint64_t>(i) < table.size() ? table[static_cast<std::size_t>(i)]
                                                                : fallback;
}

// The inputs in_0 .. in_{count-1}; those past the node's inputs read 0.
template <typename F>
void over_inputs(const Cell& c, std::int32_t count, F f) {
  if (count < 1) return;
  const std::size_t n = static_cast<std::size_t>(count);
  for (std::size_t k = 0; k < std::min(n, c.inputs.size()); ++k) f(c.inputs[k]);
  // A single 0 stands for all the missing inputs. That is enough for the sums, minima and maxima
  // folded here, and keeps a huge count from looping.
  if (n > c.inputs.size()) f(0);
}

// Ends a trigger after one visible step. The engine writes 1 to out[0]; the first step marks it in
// out[1] and lets the 1 go out over the links, the second clears both.
void pulse(Cell& c) {
  if (c.out[0] <= 0) return;
  if (c.out[1] != 0) {
    c.out[0] = c.out[1] = 0;
  } else {
    c.out[1] = 1;
  }
}

// Follows the gate in input 7. Going from 0 to 1 starts a voice and going to 0 stops it; while the
// gate stays at 1, out[1] and out[2] report the remaining and elapsed time and changed parameters
// are passed on. out[0] is 1 while the started voice plays.
void voice(const Node& node, Cell& c, StepContext& ctx) {
  const auto stop = [&] {
    if (c.playing) ctx.mixer.stop(c.voice);
    c.playing = false;
    c.out[0] = c.out[1] = 0;
    c.last_gate = 0;
  };
  if (c.inputs.size() < 8) {
    if (c.last_gate != 0) stop();
    return;
  }
  const std::int32_t gate = c.inputs[7];
  if (gate != c.last_gate) {
    if (gate == 0) {
      stop();
    } else if (gate == 1 && c.last_gate == 0) {
      const auto& table = node.table;
      // Input 6 picks the table entry, held to the ends of the table.
      const std::int64_t index =
          table.empty() ? 0 : std::clamp<std::int64_t>(c.in(6), 0, std::int64_t(table.size()) - 1);
      const auto sound = table.empty() ? std::uint16_t{0}
                                       : static_cast<std::uint16_t>(table[static_cast<std::size_t>(index)]);
      c.sound = sound;
      c.last_params = voice_params(c);
      std::optional<std::uint64_t> word;
      // The top bits choose the kind of sound. 0xC002 is stream 2, which with offset 0x800 and
      // looping gives the word 0x0000080000000101; 0x4005 is bank sound 5 and gives 0x50000. Other
      // values, and streams past the table, leave the word empty and start nothing.
      if (sound >= 0xC000) {
        const std::size_t stream = sound & 0x3FFF;
        if (stream < ctx.program.streams.size()) {
          const StreamEntry& s = ctx.program.streams[stream];
          word = (std::uint64_t{s.offset} << 32) | (s.looped ? 0x100u : 0u) | 1u;
        }
      } else if (sound >= 0x4000 && sound <= 0x7FFF) {
        word = std::uint64_t{sound & 0x3FFFu} << 16;
      }
      if (!word) {
        c.playing = false;
        c.out[0] = c.out[1] = c.out[2] = 0;
      } else {
        const Started s = ctx.mixer.start(ctx.slot, *word, c.last_params);
        c.playing = s.started;
        c.voice = s.voice;
        c.out[0] = s.started ? 1 : 0;
        c.out[1] = s.started ? kMaxI32 : 0;
        c.out[2] = 0;
      }
      c.last_gate = c.inputs[7];
    } else if (gate == 2 && c.last_gate != 1) {
      // A 2 that does not follow a 1 is put back to 0. Were it remembered as 2, a following 1
      // would take the last branch and start no voice.
      c.inputs[7] = 0;
      c.last_gate = 0;
    } else {
      // Going from 1 to 2 and back to 1 passes through here, so the voice plays on without a
      // restart. During the 2 its times and parameters are not refreshed.
      c.last_gate = gate;
    }
  }
  // A voice started above falls through to here, so its first step already reports the mixer's
  // times.
  if (c.last_gate != 1 || !c.playing) return;
  if (const auto st = ctx.mixer.status(c.voice)) {
    c.out[1] = static_cast<std::int32_t>(std::min<std::uint32_t>(st->remaining_ms, kMaxI32));
    c.out[2] = static_cast<std::int32_t>(std::min<std::uint32_t>(st->elapsed_ms, kMaxI32));
    const VoiceParams params = voice_params(c);
    if (params != c.last_params) {
      c.last_params = params;
      ctx.mixer.update(c.voice, params);
    }
  } else {
    // The voice ended by itself. last_gate stays 1, so the gate has to return to 0 before a new
    // start.
    c.playing = false;
    c.out[0] = c.out[1] = c.out[2] = 0;
  }
}

// Fires when input 0 lies in p(0)..p(1), then stays locked by out[2] until the input is seen in
// p(2)..p(3). One branch runs per step: after the hit, one step counts out[1] down, and a later
// one either unlocks or clears out[0], so the output is 1 for at least two steps.
void window(const Node& node, Cell& c) {
  const std::int32_t w = c.in(0);
  if (node.p(0) <= w && w <= node.p(1) && c.out[2] == 0) {
    c.out[0] = c.out[1] = c.out[2] = 1;
    return;
  }
  if (c.out[1] > 0) {
    --c.out[1];
  } else if (node.p(2) <= w && w <= node.p(3) && c.out[2] == 1) {
    c.out[2] = 0;
  } else {
    c.out[0] = 0;
  }
}

// Plays a level curve from a table of (length, target) pairs: entry 2g is the length of segment g
// in ms, entry 2g + 1 its target. out[0] is the level, out[1] the time spent, out[2] the segment
// and out[3] the level it began at. Input 0 starts or runs the curve with 1, freezes it with 2 and
// jumps to the closing part with 3.
void envelope(const Node& node, Cell& c) {
  const bool has_p1 = node.params.size() >= 2;
  const std::int32_t pairs = has_p1 ? high16(node.p(1)) : 0;
  const std::int32_t segments = has_p1 ? low16(node.p(1)) : 0;
  const std::int32_t a = c.in(0);
  if (a == 2) {
    c.prev = 2;
    return;
  }
  // Only a 1 that follows a 0 restarts the curve; after a 2 it resumes where it stood. This step
  // just sets the opening level, and time counts from the next one.
  if (a == 1 && c.prev == 0) {
    c.out[1] = 0;
    c.out[2] = 0;
    c.out[0] = c.out[3] = node.p(2);
    c.prev = 1;
    return;
  }
  if (a == 3 && c.prev != 3 && c.out[2] < pairs - 1) {
    c.out[1] = 0;
    c.out[2] = pairs - 1;
    // The jump begins at the target of the segment before: with 3 pairs the segment is 2 and the
    // level comes from entry 3, which belongs to segment 1.
    c.out[0] = c.out[3] = entry(node.table, 2 * std::int64_t{std::max(pairs, 2)} - 3);
    c.prev = 3;
    return;
  }
  if (a != 1 && a != 3) {
    c.out[0] = 0;
    c.prev = a;
    return;
  }
  const std::int32_t g = c.out[2];
  if (g < segments) {
    const std::int32_t spent = wrapping_add(c.out[1], 10);
    c.out[1] = spent;
    // A missing length reads as 1, so such a segment is over in its first step of 10 ms.
    const std::int32_t length = g <= 0 ? entry(node.table, 0, 1) : entry(node.table, 2 * std::int64_t{g}, 1);
    const std::int32_t target = entry(node.table, 2 * std::int64_t{g} + 1);
    if (spent < length) {
      // The level moves from the segment's start to its target in 32.32 fixed point.
      const std::int64_t fraction = shl64(spent, 32) / std::max(length, 1);
      // From 0 to 1000 with 50 of 100 ms spent, the fraction is half of 2^32 and the level becomes
      // 500.
      const std::int64_t delta = std::int64_t{target} - c.out[3];
      c.out[0] = low32(std::int64_t{c.out[3]} + (wrapping_mul(fraction, delta) >> 32));
    } else {
      // Time past the end is dropped: a 25 ms segment ends at 30, and the next one starts from 0.
      // After the last segment the output falls to 0 and does not hold the target.
      c.out[1] = 0;
      c.out[3] = target;
      c.out[2] = g + 1;
      c.out[0] = g + 1 < segments ? target : 0;
    }
  } else {
    c.out[0] = 0;
  }
  c.prev = a;
}

// Counts rises of input 0 within p(0)..p(1), wrapping at the ends: in 1..3, counting up from 3
// gives 1 and counting down from 1 gives 3. An input 1 inside the range is loaded instead.
void counter(const Node& node, Cell& c) {
  const std::int32_t lo = node.p(0), hi = node.p(1);
  if (lo <= c.in(1) && c.in(1) <= hi) {
    c.out[0] = c.in(1);
    // Input 0 is remembered during a load too, so one that is already high does not count when the
    // load ends.
    c.out[1] = c.in(0);
    return;
  }
  if (c.in(0) > 0 && c.out[1] == 0) {
    if (node.params.size() >= 3 && node.p(2) != 0) {
      c.out[0] = wrapping_add(c.out[0], 1);
      if (c.out[0] > hi) c.out[0] = lo;
    } else {
      c.out[0] = wrapping_sub(c.out[0], 1);
      if (c.out[0] < lo) c.out[0] = hi;
    }
  }
  c.out[1] = c.in(0);
}

void choose(const Node& node, Cell& c, Random& rng) {
  const std::int32_t base = node.p(0);
  // Taken in 64 bits, since the distance between two 32-bit bounds may not fit in 32. The line
  // below keeps the divisor of the later remainders at 1 or more.
  const std::int64_t span = std::int64_t{node.p(1)} - node.p(0) + 1;
  const std::uint64_t h = span >= 2 ? static_cast<std::uint64_t>(span) : 1;
  const std::int32_t mode = node.params.size() >= 4 ? (node.p(3) & 0xFF) : 0;
  if (mode == 0) {
    const std::uint32_t r = rng.draw();
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < node.table.size(); ++i) {
      sum += node.table[i];
      // Table entries act as percentages. With 20, 30, 50 and a remainder of 35, the sums are 20
      // and then 50, so index 1 is chosen. If the sums stay too small, out[0] keeps its value.
      if (std::int64_t{r % 100} < sum) {
        c.out[0] = wrapping_add(base, static_cast<std::int32_t>(i));
        return;
      }
    }
  } else if (mode == 1) {
    const std::uint32_t r = rng.draw();
    // Bounds 5 and 8 give h = 4, so a draw of 10 yields 5 + 2 = 7.
    c.out[0] = low32(std::int64_t{base} + static_cast<std::int64_t>(r % h));
  } else if (mode == 2) {
    // No repeats until every choice was used: a use count per choice against the pass number.
    auto& counts = c.state;
    if (counts.empty()) return;
    const std::uint64_t len = counts.size();
    std::uint64_t i = rng.draw() % h;
    const std::uint64_t last =
        std::min<std::uint64_t>(len - 1, static_cast<std::uint32_t>(wrapping_sub(node.p(1), node.p(0))));
    const std::int32_t previous = c.out[0];
    for (std::uint64_t attempt = 0; attempt < len + 2; ++attempt) {
      // A choice is free while its count differs from the pass. Both start at 0, so the first draw
      // finds nothing, moves the pass to 1 and then takes a choice, whose count becomes 1.
      const std::int32_t pass = c.out[1];
      std::optional<std::uint64_t> found;
      for (std::uint64_t j = i; j <= last && !found; ++j) {
        if (counts[j] != pass) found = j;
      }
      // The search wraps to the choices below the drawn one before the pass is given up.
      for (std::uint64_t j = 0; j < std::min(i, len) && !found; ++j) {
        if (counts[j] != pass) found = j;
      }
      if (found) {
        counts[*found] = wrapping_add(counts[*found], 1);
        c.out[0] = low32(std::int64_t{base} + static_cast<std::int64_t>(*found));
        return;
      }
      // Reached when the pass is used up: starting one further keeps the previous result from
      // opening the new pass when there is another choice.
      if (low32(std::int64_t{base} + static_cast<std::int64_t>(i)) == previous) ++i;
      if (static_cast<std::int64_t>(i) > node.p(1)) i = static_cast<std::uint64_t>(std::max(base, 0));
      c.out[1] = (c.out[1] + 1) & 0xFFFF;
    }
  }
}

// Scales input 0 from lo..hi to an entry 0..n - 1. With lo 0, hi 100, n 5 and an input of 60, the
// index is 4 * 60 / 100 = 2. Inputs outside the range are held to its ends, and equal bounds skip
// the division and read entry 0.
void table_by_range(const Node& node, Cell& c) {
  std::int32_t lo = 0, n = 0, hi = 0;
  if (node.params.size() >= 2) {
    lo = high16(node.p(1));
    n = low16(node.p(1));
    hi = node.params.size() >= 3 ? low16(node.p(2)) : 0;
  }
  std::int32_t index = 0;
  if (hi != lo) {
    const std::int32_t in0 = c.in(0);
    const std::int32_t offset = in0 < lo ? 0 : wrapping_sub(std::min(in0, std::max(hi, lo)), lo);
    const std::int32_t product = wrapping_mul(wrapping_sub(n, 1), offset);
    // The quotient of -2^31 by -1 wraps to -2^31 (and so reads entry 0).
    index = std::max(low32(std::int64_t{product} / wrapping_sub(hi, lo)), 0);
  }
  c.out[0] = entry(node.table, index);
}

// Answers a rise of input 0 with a one-step pulse after input 1 ms, or once the time passes p(0)
// if that is sooner. out[1] is the timer, -1 when idle, and out[2] the previous input. With a
// delay of 20 and a larger limit, the timer reads 0, 10 and 20 in successive steps and the pulse
// comes in the third.
void delayed_trigger(const Node& node, Cell& c) {
  const std::int32_t j = c.in(0), d = c.in(1), limit = node.p(0);
  // A new rise restarts the timer even if one is running.
  if (j > 0 && c.out[2] == 0) c.out[1] = 0;
  const std::int32_t t = c.out[1];
  if ((t < d && t <= limit) || c.out[0] != 0) {
    c.out[0] = 0;
    if (t > d || t > limit) {
      c.out[1] = -1;
      c.out[2] = j;
      return;
    }
  } else {
    c.out[0] = 1;
  }
  c.out[2] = j;
  if (t >= 0) c.out[1] = wrapping_add(t, 10);
}

// Keeps recent inputs in a ring, with out[2] as the write position, and gives the one from input 1
// ms ago at 10 ms per entry. With 5 entries, position 1 and 30 ms, it reads entry (5 + 1 - 3) % 5
// = 3, written three steps earlier. Longer delays are cut to the oldest entry.
void delay_line(Cell& c) {
  auto& line = c.state;
  if (line.empty()) return;
  const auto w = static_cast<std::int64_t>(line.size());
  const std::int64_t at = kovo_base::rem_euclid<std::int64_t>(std::int64_t{c.out[2]} + 1, w);
  c.out[2] = static_cast<std::int32_t>(at);
  line[static_cast<std::size_t>(at)] = as_i16(c.in(0));
  const std::int64_t d = c.inputs.size() >= 2 ? std::max(c.in(1) / 10, 0) : 0;
  c.out[0] =
      line[static_cast<std::size_t>(kovo_base::rem_euclid<std::int64_t>(w + at - std::min(w - 1, d), w))];
}

// Oscillates with the period in input 0 and the amplitude in input 1. A full cycle is 65536 phase
// units, so a period of 1000 ms advances 655 units per 10 ms step. Parameter 0 holds the shape in
// its low half (0 sine, 1 square, 2 sawtooth, 3 triangle); a 1 in its high half moves the range
// from -a..a to 0..a.
void lfo(const Node& node, Cell& c) {
  const std::int32_t amplitude = c.inputs.size() >= 2 ? c.in(1) : 0;
  if (c.inputs.size() == 2) {
    const std::int32_t period = c.in(0) < 2 ? 1 : c.in(0);
    c.out[1] = static_cast<std::int32_t>(
        std::min<std::uint32_t>(655360u / static_cast<std::uint32_t>(period), 65535u));
  }
  const std::uint32_t phase =
      (static_cast<std::uint32_t>(c.out[1]) + static_cast<std::uint32_t>(c.out[2])) & 0xFFFF;
  c.out[2] = static_cast<std::int32_t>(phase);
  const std::int32_t shape = node.params.empty() ? 0 : low16(node.p(0));
  const bool unipolar = !node.params.empty() && high16(node.p(0)) == 1;
  const std::int64_t a = amplitude;
  switch (shape) {
    case 1:
      c.out[0] = phase >= 32768 ? amplitude : (unipolar ? 0 : low32(-a));
      break;
    case 2: {
      const std::int64_t product = std::int64_t{phase} * a;
      c.out[0] = unipolar ? low32(product >> 16) : low32((product >> 15) - a);
      break;
    }
    case 3: {
      const std::int64_t q = std::int64_t{phase >= 32768 ? 65536 - phase : phase} * a;
      c.out[0] = unipolar ? low32(q >> 15) : low32((q >> 14) - a);
      break;
    }
    case 0: {
      const double s = std::sin(static_cast<double>(phase) * 6.283185307179586 / 65536.0) * 65536.0;
      const auto x = kovo_base::sat_cast<std::int64_t>(s);
      const std::int64_t scaled = (a * x) >> 16;
      c.out[0] = unipolar ? low32((a + scaled) >> 1) : low32(scaled);
      break;
    }
    default:
      break;
  }
}

// Moves out[0] to the target in input 2 over input 0 ms. A new target or duration restarts from
// the current level, while a new speed just takes effect in the next addition.
void ramp(Cell& c) {
  const std::int32_t duration = c.in(0), speed = c.in(1), target = c.in(2);
  if (target == c.out[0]) return;
  if (target == c.out[3] && duration == c.out[1]) {
    // Under way: 28.36 fixed point, stepping at `speed` (4096 = the nominal rate).
    c.acc = wrapping_add(c.acc, wrapping_mul(std::int64_t{speed}, c.step));
    const std::int64_t g = c.acc >> 36;
    // Stopping at the target keeps the last step from overshooting, whichever way the ramp runs.
    c.out[0] = c.out[0] < target ? low32(std::min<std::int64_t>(target, g))
                                 : low32(std::max<std::int64_t>(target, g));
    return;
  }
  c.out[2] = c.out[0];
  c.acc = shl64(c.out[0], 36);
  c.out[3] = target;
  c.out[1] = duration;
  if (duration > 0) {
    // 0xA000000 is 10 * 2^24, and a speed of 4096 supplies the other 12 bits of the 36. From 0 to
    // 100 in 50 ms the level thus gains 20 per step, beginning with the step after this one.
    c.step = (std::int64_t{target} - c.out[0]) * 0xA000000 / duration;
  } else {
    c.out[0] = target;
  }
}

// Queues event p(1) with the watched inputs as arguments when one of them differs from the last
// step. The stored values start at 0, so inputs that are 0 from the outset send nothing.
void send(const Node& node, Cell& c, StepContext& ctx) {
  bool changed = false;
  for (std::size_t k = 0; k < c.state.size(); ++k) {
    const std::int32_t v = c.in(k);
    changed |= c.state[k] != v;
    // Stored even if the queue turns out to be full, so a dropped change is not sent again later.
    c.state[k] = v;
  }
  if (!changed) return;
  if (ctx.sends.size() >= kMaxQueuedSends) {
    ++ctx.dropped_sends;
    return;
  }
  std::vector<std::int32_t> args;
  args.reserve(1 + c.state.size());
  args.push_back(node.params.size() >= 2 ? node.p(1) : 0);
  args.insert(args.end(), c.state.begin(), c.state.end());
  ctx.sends.push_back(std::move(args));
}

}  // namespace

Cell make_cell(const Node& node) {
  Cell c;
  c.inputs.assign(node.inputs, 0);
  const std::size_t params = node.params.size();
  switch (node.kind) {
    case 7:
      // A counter starts at one end of its range, so that its first count moves inwards.
      if (params >= 3) {
        c.out[0] = (node.p(2) & 0xFF) != 0 ? node.p(0) : node.p(1);
      } else if (params == 2) {
        c.out[0] = node.p(1);
      }
      break;
    // These kinds need memory per entry: use counts for 8, the ports of 10, the ring of 19 and the
    // previous inputs of 25 and 29.
    case 8:
    case 10:
    case 19:
    case 25:
    case 29:
      // The parse refuses larger states; a node built by hand is held to the same cap.
      c.state.assign(static_cast<std::size_t>(std::min(state_entries(node), kMaxNodeState)), 0);
      break;
    case 18:
      // Marks the timer as idle; a 0 would set it running without a trigger.
      c.out[1] = -1;
      break;
    default:
      break;
  }
  return c;
}

std::int32_t port_value(const Node& node, const Cell& cell, std::size_t port) {
  // Kind 10 takes its ports from state, so it is not bound to the 8 entries of out.
  if (node.kind == 10) return port < cell.state.size() ? cell.state[port] : 0;
  if (node.kind == 20) return node.p(0);
  return port < cell.out.size() ? cell.out[port] : 0;
}

VoiceParams voice_params(const Cell& c) {
  // Signed values travel as 16-bit patterns, so -1 in input 4 becomes 0xFFFF. Input 3 is cut to
  // its low 16 bits, not clamped, and without an input 10 the last factor is full.
  return {static_cast<std::uint16_t>(clamp(c.in(0), 0, 65535)),
          static_cast<std::uint16_t>(clamp(c.in(2), 0, 32767)),
          static_cast<std::uint16_t>(static_cast<std::uint32_t>(c.in(3))),
          static_cast<std::uint16_t>(clamp(c.in(4), -16384, 16383)),
          static_cast<std::uint16_t>(clamp(c.in(5), 0, 32767)),
          static_cast<std::uint16_t>(c.inputs.size() >= 11 ? clamp(c.in(10), 0, 32767) : 32767)};
}

// Runs the rule for one node. Kinds 1, 20 and 28 are handled by step_instance(), and a kind
// without a case leaves its cell as it is.
void evaluate(const Node& node, Cell& c, StepContext& ctx) {
  switch (node.kind) {
    case 2:
    case 3:
      pulse(c);
      break;
    case 4:
      voice(node, c, ctx);
      break;
    case 5:
      window(node, c);
      break;
    case 6:
      envelope(node, c);
      break;
    case 7:
      counter(node, c);
      break;
    case 8:
      // Draws on a rise of input 0 alone; out[3] holds the previous input, so a held trigger does
      // not choose again.
      if (c.in(0) > 0 && c.out[3] <= 0) choose(node, c, ctx.rng);
      c.out[3] = c.in(0);
      break;
    case 9: {
      // Input 0 selects which other input to pass on; 0 would select itself and gives 0, as does a
      // number past the inputs.
      const std::int32_t j = c.in(0);
      c.out[0] =
          j > 0 && static_cast<std::size_t>(j) < c.inputs.size() ? c.inputs[static_cast<std::size_t>(j)] : 0;
      break;
    }
    case 10: {
      // Routes input 1 to the one port chosen by input 0, counted from 1; the other ports become
      // 0.
      const std::int64_t j = c.inputs.empty() ? -1 : std::int64_t{c.in(0)} - 1;
      for (std::size_t k = 0; k < c.state.size(); ++k)
        c.state[k] = static_cast<std::int64_t>(k) == j ? c.in(1) : 0;
      break;
    }
    case 11: {
      std::int32_t sum = 0;
      over_inputs(c, node.p(0), [&sum](std::int32_t v) { sum = wrapping_add(sum, v); });
      c.out[0] = std::min(node.params.size() >= 2 ? node.p(1) : 0, sum);
      break;
    }
    case 12:
      c.out[0] = std::max(wrapping_sub(c.in(0), c.in(1)), node.p(0));
      break;
    case 13: {
      if (node.params.size() < 2 || node.p(1) <= 1) {
        c.out[0] = c.in(0);
      } else if (node.p(0) == 0) {
        c.out[0] = 0;
      } else {
        // Inputs past the node's own read 0, and a 0 keeps the product at 0 from there on.
        std::int32_t w = c.in(0);
        // Each factor is scaled by p(0): with 100 there, inputs 50 and 80 give 50 * 80 / 100 = 40.
        const auto steps = static_cast<std::size_t>(node.p(1) - 1);
        for (std::size_t k = 1; k <= steps && w != 0; ++k) w = low32(std::int64_t{w} * c.in(k) / node.p(0));
        c.out[0] = w;
      }
      break;
    }
    case 14:
      c.out[0] = std::min(node.p(0), wrapping_mul(c.in(0), c.in(1)));
      break;
    case 15:
      // Requiring a divisor of at least 1 rules out both a division by zero and the overflow of
      // -2^31 / -1.
      c.out[0] = c.inputs.size() >= 2 && c.in(1) >= 1 ? c.in(0) / c.in(1) : 0;
      break;
    case 16:
      // -2^31 rem -1 is 0 (the quotient alone would overflow).
      c.out[0] = c.inputs.size() >= 2 && c.in(1) != 0 ? (c.in(1) == -1 ? 0 : c.in(0) % c.in(1)) : 0;
      break;
    case 17:
      table_by_range(node, c);
      break;
    case 18:
      delayed_trigger(node, c);
      break;
    case 19:
      delay_line(c);
      break;
    case 21:
      lfo(node, c);
      break;
    case 22:
      c.out[0] = c.in(0);
      break;
    case 23: {
      // Starting at 0 means that inputs which are all negative give 0.
      std::int32_t m = 0;
      over_inputs(c, node.p(0), [&m](std::int32_t v) { m = std::max(m, v); });
      c.out[0] = m;
      break;
    }
    case 24: {
      std::int32_t m = kMaxI32;
      over_inputs(c, node.p(0), [&m](std::int32_t v) { m = std::min(m, v); });
      c.out[0] = m;
      break;
    }
    case 25:
      for (std::size_t k = 0; k < c.state.size(); ++k) {
        const std::int32_t v = c.in(k);
        // The loop runs on after a hit, so if several inputs rise together the highest one
        // decides.
        if (v > 0 && c.state[k] < 1) c.out[0] = entry(node.table, static_cast<std::int64_t>(k));
        c.state[k] = as_i16(v);
      }
      break;
    case 29:
      send(node, c, ctx);
      break;
    case 30: {
      const bool range = node.params.size() >= 3;
      const std::int32_t lo = range ? node.p(2) : 0;
      const std::int32_t hi = range ? node.p(3) : 0;
      const std::int32_t in0 = c.in(0);
      const std::int32_t offset = in0 < lo ? 0 : wrapping_sub(std::min(in0, std::max(hi, lo)), lo);
      const std::int32_t m = wrapping_mul(offset, node.params.size() >= 2 ? node.p(1) : 0);
      const std::int32_t width = wrapping_sub(hi, lo);
      // Splits lo..hi into p(1) bands of equal width: for 0..99 with 4 bands, an input of 50 gives
      // 200 / 100 = 2 and 99 gives 3. The upper limit on width keeps width + 1 from overflowing.
      const std::int32_t index = width >= 1 && width <= kMaxI32 - 1 ? m / (width + 1) : m;
      c.out[0] = entry(node.table, std::max(index, 0));
      break;
    }
    case 31:
      ramp(c);
      break;
    case 32:
      // A 1 lasts one step, so an input held above 0 makes the output alternate between 1 and 0.
      if (c.out[0] == 1) {
        c.out[0] = 0;
      } else if (std::any_of(c.inputs.begin(), c.inputs.end(), [](std::int32_t v) { return v > 0; })) {
        c.out[0] = 1;
      }
      break;
    default:
      break;
  }
}

}  // namespace kovo_audio::aems
