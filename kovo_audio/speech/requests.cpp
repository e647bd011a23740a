/*
 * Turns match events into numbered packets, picks players' voices and runs the request queue that
 * the channels share. A packet enters through `SpeechMiddleware::post`, which draws against the
 * event's chance; one that passes goes to `SpeechQueue::enqueue`, which finds it a slot and stamps
 * a sequence number to order requests posted at one clock value. `service` later takes out one
 * channel's best request and discards what that channel posted before it. Posting and servicing
 * must use the same clock, since expiry compares the two times.
 */
#include "kovo_audio/speech/requests.hpp"

#include <algorithm>
#include <utility>

namespace kovo_audio::speech {
namespace {

// No number occurs in two of the tables below, so at most one of a dunker's three words is
// non-zero.
struct NumberBit {
  std::uint16_t number;
  std::uint8_t bit;
};

constexpr NumberBit kWordA[] = {{147, 0}, {146, 1}, {148, 2}, {151, 3}, {145, 4}, {149, 5}};
constexpr NumberBit kWordB[] = {{169, 0},  {157, 1},  {160, 2},  {163, 3},  {154, 4},  {166, 5},
                                {155, 7},  {158, 8},  {230, 9},  {164, 10}, {153, 11}, {170, 12},
                                {172, 13}, {171, 14}, {229, 15}, {161, 16}, {165, 17}, {159, 18},
                                {162, 19}, {156, 20}, {231, 21}, {168, 22}, {167, 23}, {152, 24}};
constexpr NumberBit kWordC[] = {{5, 0},    {501, 1},  {51, 2},   {512, 3}, {20, 4},  {21, 5},   {22, 6},
                                {32, 7},   {40, 8},   {16, 9},   {50, 10}, {55, 11}, {56, 12},  {60, 13},
                                {75, 14},  {80, 15},  {82, 16},  {86, 17}, {95, 18}, {100, 19}, {105, 20},
                                {115, 21}, {116, 22}, {130, 23}, {30, 24}};

// Player 160 is found in kWordB with bit 2 and gives 4; an unlisted number gives 0. The tables'
// numbers run from 5 to 512, so adding one outside that range also means widening the guard.
std::uint32_t word_of(std::span<const NumberBit> table, std::uint16_t player) {
  if (player < 5 || player > 512) return 0;
  for (const NumberBit& nb : table) {
    if (nb.number == player) return 1u << nb.bit;
  }
  return 0;
}

// Each row is a class: six voices in order of preference, the last doubling as the answer when all
// six are taken.
constexpr std::array<std::array<std::uint16_t, 6>, 6> kClasses{{{2, 3, 4, 5, 6, 9},
                                                                {3, 4, 1, 2, 9, 10},
                                                                {5, 6, 7, 8, 10, 1},
                                                                {10, 11, 12, 5, 6, 1},
                                                                {13, 14, 15, 16, 17, 18},
                                                                {15, 16, 13, 14, 19, 20}}};
// The created player's setting values by his voice field, for a man and for a woman.
constexpr std::array<std::int16_t, 18> kCreatedMen{4, 4, 2, 4, 4, 4, 1, 3, 1, 3, 4, 3, 4, 2, 2, 1, 4, 3};
constexpr std::array<std::int16_t, 6> kCreatedWomen{6, 5, 5, 6, 6, 5};
constexpr std::int16_t kCreatedRecord = 37;

// Takes the first voice of row `c` that is not in `taken`. With 13 to 16 taken, row 4 gives voice
// 17 and bank voice 13; with the whole row taken it gives 18, marked not free.
Voice from_class(std::size_t c, std::span<const std::uint16_t> taken) {
  const std::array<std::uint16_t, 6>& voices = kClasses[c];
  bool free = false;
  std::uint16_t voice = voices[5];
  for (const std::uint16_t v : voices) {
    if (std::find(taken.begin(), taken.end(), v) == taken.end()) {
      voice = v;
      free = true;
      break;
    }
  }
  return Voice{free, voice, static_cast<std::uint16_t>(voice > 16 ? voice - 4 : voice)};
}

// A setting value: above 6 a voice of its own, 1 to 6 a class, 0 or below class 3.
Voice from_setting(std::int16_t s, std::span<const std::uint16_t> taken) {
  if (s > 6) return Voice{true, static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(s)};
  // Settings count from 1 and rows from 0, so setting 4 and setting 0 both reach row 3.
  if (s >= 1) return from_class(static_cast<std::size_t>(s - 1), taken);
  return from_class(3, taken);
}

// Age of a request at `now` on the wrapping speech clock.
std::uint32_t age(const Request& r, std::uint32_t now) { return now - r.time; }
// Unsigned subtraction carries the age across a clock wrap: posted at 0xFFFFFFFB and read at 5 is
// age 10. With lifetime 100 a request still lives at age 100 and is expired at 101.
bool expired(const Request& r, std::uint32_t now) { return r.lifetime != 0 && age(r, now) > r.lifetime; }

}  // namespace

DunkerWords dunker_words(std::uint16_t player, bool first_only) {
  DunkerWords d;
  d.a = word_of(kWordA, player);
  if (first_only) return d;
  d.b = word_of(kWordB, player);
  d.c = word_of(kWordC, player);
  return d;
}

// Word 0 is the event's id. The order of the coded words differs by event: here the three-way
// value comes before the flag, in `steal_packet` after it.
Packet block_packet(std::uint16_t h, std::uint32_t t, bool f) {
  return Packet{0, h, three_way(t), flag_word(f)};
}

Packet dunk_packet(std::uint32_t k, const DunkerWords& dunker, bool f, std::uint16_t h, std::uint32_t x) {
  return Packet{1, k + 1, dunker.a, dunker.b, dunker.c, flag_word(f), h, x};
}

Packet move_packet(bool f, std::uint32_t t) { return Packet{4, 1, flag_word(f), three_way(t)}; }

Packet steal_packet(std::uint16_t h, bool f, std::uint32_t t) {
  return Packet{8, h, flag_word(f), three_way(t)};
}

Packet shot_packet(std::uint32_t n, std::uint16_t h, bool f, std::uint32_t x) {
  return Packet{12, n < 3 ? 1u : 2u, h, flag_word(f), x};
}

Packet nickname_packet(std::uint16_t h, bool f) { return Packet{18, h, flag_word(f)}; }

Packet words_packet(std::uint16_t id, std::span<const std::uint32_t> words) {
  Packet p{};
  p[0] = id;
  // Words past the nineteenth are dropped, so the last write is to p[19].
  for (std::size_t k = 0; k < words.size() && k < 19; ++k) p[k + 1] = words[k];
  return p;
}

Voice player_voice(std::span<const std::int16_t> f, std::span<const std::uint16_t> taken) {
  if (f.size() < 4) return from_class(3, taken);
  if (f[3] == kCreatedRecord) {
    // A record too short for field 32 counts as voice field 0, and as a man's if field 12 is
    // missing too.
    if (f.size() <= 32) {
      return from_setting(f.size() >= 13 && f[12] > 0 ? kCreatedWomen[0] : kCreatedMen[0], taken);
    }
    const std::int16_t c = f[32];
    // A negative voice field reads as 0. A man's 6 gives setting 1, so row 0; values past the end
    // of a table skip it and go straight to a row.
    const auto i = static_cast<std::size_t>(std::max<std::int16_t>(c, 0));
    if (f[12] > 0) return c < 6 ? from_setting(kCreatedWomen[i], taken) : from_class(4, taken);
    return c >= 18 ? from_class(3, taken) : from_setting(kCreatedMen[i], taken);
  }
  if (f.size() <= 7) return from_class(3, taken);
  return from_setting(f[7], taken);
}

std::optional<std::size_t> SpeechQueue::enqueue(const SpeechEvent& settings, std::uint64_t channel,
                                                std::uint32_t time, const Packet& packet) {
  std::optional<std::size_t> slot;
  for (std::size_t k = 0; k < slots.size() && !slot; ++k) {
    if (!slots[k]) slot = k;
  }
  // This pass searches only when the first found no empty slot, so each slot can be dereferenced.
  // An expired request is replaced whichever channel it belongs to.
  for (std::size_t k = 0; k < slots.size() && !slot; ++k) {
    if (expired(*slots[k], time)) slot = k;
  }
  // Equal priority gives way too, and the first match by slot is replaced, not the lowest
  // priority.
  for (std::size_t k = 0; k < slots.size() && !slot; ++k) {
    if (slots[k]->channel == channel && slots[k]->priority <= settings.priority) slot = k;
  }
  if (!slot) return std::nullopt;

  std::uint16_t sequence = 0;
  // `same_tick` is false until a request has gone in, so a first one at clock 0 is not mistaken
  // for a repeat.
  if (same_tick && last_time == time) {
    sequence = static_cast<std::uint16_t>(last_sequence + 1);
  } else {
    same_tick = true;
    last_time = time;
  }
  last_sequence = sequence;
  slots[*slot] = Request{packet, channel, time, settings.priority, settings.lifetime, sequence};
  return slot;
}

std::optional<Request> SpeechQueue::service(std::uint64_t channel, std::uint32_t now) {
  std::optional<std::size_t> best;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (!slots[k] || slots[k]->channel != channel) continue;
    const Request& r = *slots[k];
    if (expired(r, now)) {
      slots[k].reset();
      continue;
    }
    if (!best) {
      best = k;
      continue;
    }
    const Request& b = *slots[*best];
    const bool better = r.priority != b.priority     ? r.priority > b.priority
                        : age(r, now) != age(b, now) ? age(r, now) < age(b, now)
                                                     : r.sequence > b.sequence;
    if (better) best = k;
  }
  if (!best) return std::nullopt;
  Request taken = std::move(*slots[*best]);
  // A moved-from optional still holds a value, so without this reset the slot would stay occupied.
  slots[*best].reset();
  // After taking time 500, sequence 1, requests at 480 or at 500 with sequence 0 go, while one at
  // 510 waits for a later call.
  for (std::optional<Request>& s : slots) {
    if (s && s->channel == channel &&
        (s->time < taken.time || (s->time == taken.time && s->sequence < taken.sequence))) {
      s.reset();
    }
  }
  return taken;
}

bool SpeechMiddleware::post(const SpeechEvent& settings, std::uint64_t channel, std::uint32_t time,
                            const Packet& packet) {
  // Drawn before the queue is tried, so a refused request also advances the generator. Equality
  // passes: chance 50 accepts draws 0 to 50.
  const std::uint32_t d = selector.percent();
  if (static_cast<std::int32_t>(settings.chance) < static_cast<std::int32_t>(d)) return false;
  return queue.enqueue(settings, channel, time, packet).has_value();
}

void SpeechMiddleware::clear() {
  // A fresh queue also forgets the last clock value, so the next request starts at sequence 0.
  queue = SpeechQueue{};
  player_run = Run{};
  commentary_run = Run{};
}

}  // namespace kovo_audio::speech
