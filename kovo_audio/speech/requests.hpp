// Asking for speech: the packets that describe the match's events, the request queue with its
// priorities, expiry and replacement, the middleware that owns it, and the players' voices.
//
// Packet parameters use two codings so that one mask can accept one value or both: a flag f is 3
// when set and 5 when clear (mask bit 1 matches only set, bit 2 only clear, bit 0 both); a
// three-way value t is 0xFFFFFFFF when 2 (matches any mask), 3 when odd, 5 otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kovo_audio/speech/banks.hpp"
#include "kovo_audio/speech/selector.hpp"

namespace kovo_audio::speech {

[[nodiscard]] constexpr std::uint32_t flag_word(bool f) { return f ? 3u : 5u; }
[[nodiscard]] constexpr std::uint32_t three_way(std::uint32_t t) {
  if (t == 2) return 0xFFFFFFFFu;
  return (t & 1u) != 0 ? 3u : 5u;
}

// Three words naming a dunker to the commentary: each 0 or one bit set.
struct DunkerWords {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  friend bool operator==(const DunkerWords&, const DunkerWords&) = default;
};

// The words of player number `player` (field 0 of his disc record); only word A with `first_only`.
[[nodiscard]] DunkerWords dunker_words(std::uint16_t player, bool first_only);

// The packets of the commentary's events (words not named are 0).
[[nodiscard]] Packet block_packet(std::uint16_t h, std::uint32_t t, bool f);
[[nodiscard]] Packet dunk_packet(std::uint32_t k, const DunkerWords& dunker, bool f, std::uint16_t h,
                                 std::uint32_t x);
[[nodiscard]] Packet move_packet(bool f, std::uint32_t t);
[[nodiscard]] Packet steal_packet(std::uint16_t h, bool f, std::uint32_t t);
[[nodiscard]] Packet shot_packet(std::uint32_t n, std::uint16_t h, bool f, std::uint32_t x);
[[nodiscard]] Packet nickname_packet(std::uint16_t h, bool f);
// Event `id` with up to 19 words from word 1 on.
[[nodiscard]] Packet words_packet(std::uint16_t id, std::span<const std::uint32_t> words);

// A player's voice: whether it was free, the voice, and the bank voice his requests name (voices
// 17 to 20 share the banks of 13 to 16).
struct Voice {
  bool free = false;
  std::uint16_t voice = 0;
  std::uint16_t bank_voice = 0;
  friend bool operator==(const Voice&, const Voice&) = default;
};
// The voice of a player from the raw 16-bit fields of his disc record, avoiding `taken`.
[[nodiscard]] Voice player_voice(std::span<const std::int16_t> fields, std::span<const std::uint16_t> taken);

// A queued request, as `SpeechQueue::service` hands it out.
struct Request {
  Packet packet{};
  std::uint64_t channel = 0;
  std::uint32_t time = 0;  // the speech clock when posted, 1/100 s
  std::uint16_t priority = 0;
  std::uint16_t lifetime = 0;  // 1/100 s; 0 never expires
  std::uint16_t sequence = 0;  // order among the requests posted at one clock value
  friend bool operator==(const Request&, const Request&) = default;
};

// Channel 0 carries the players' requests, channel 1 the commentary's.
inline constexpr std::uint64_t kPlayerChannel = 0;
inline constexpr std::uint64_t kCommentaryChannel = 1;

struct SpeechQueue {
  std::array<std::optional<Request>, 16> slots{};
  bool same_tick = false;
  std::uint32_t last_time = 0;
  std::uint16_t last_sequence = 0;

  // Puts the request into the first free slot, else the first expired one, else the first of
  // its channel whose priority is at most its own; the slot, or none when refused. The settings
  // (priority and lifetime) are those of the event the packet names.
  std::optional<std::size_t> enqueue(const SpeechEvent& settings, std::uint64_t channel, std::uint32_t time,
                                     const Packet& packet);
  // The best request of `channel` at `now` (highest priority, then youngest, then posted last),
  // taken out with every request of the channel posted before it; expired ones are dropped.
  std::optional<Request> service(std::uint64_t channel, std::uint32_t now);
};

// How many lines in a row one channel played for one event.
struct Run {
  bool active = false;
  std::uint16_t event = 0;
  std::uint32_t length = 0;
  friend bool operator==(const Run&, const Run&) = default;
};

struct SpeechMiddleware {
  SpeechQueue queue;
  Run player_run;
  Run commentary_run;
  PlayerSelectorRandom selector;

  explicit SpeechMiddleware(std::uint32_t seed) : selector(seed) {}

  // Draws the event's chance (a signed byte against a percent draw: 99 and above always passes,
  // 0x80 and above never), then queues the request; whether it went in.
  bool post(const SpeechEvent& settings, std::uint64_t channel, std::uint32_t time, const Packet& packet);
  // Empties the queue and both runs; the selector's history and generator stay.
  void clear();
};

}  // namespace kovo_audio::speech
