// Choosing the line that answers a packet, and recording what plays.
#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_audio/speech/banks.hpp"

namespace kovo_audio::speech {
namespace {

// `s` must be below 32, as a wider shift is undefined; entry_passes checks this first.
bool bit(std::uint32_t word, std::uint32_t s) { return ((word >> s) & 1u) != 0; }

// The first header of the branch's kind (and key, in mode 1); in mode 2 one whose grid has the
// packet's row.
std::optional<std::size_t> bank_of(const EventBranch& b, const Packet& packet, const HeaderTable& table) {
  const std::uint32_t key = packet[b.key_word];
  for (std::size_t h = 0; h < table.headers.size(); ++h) {
    const SpeechHeader& header = table.headers[h];
    if (header.kind != b.kind) continue;
    // Only the low half of the packet word counts, as keys have 16 bits: 0x00010005 matches key 5.
    if (b.mode == 1 && header.key != (key & 0xFFFF)) continue;
    // A row outside the grid ends the search, so later headers of the same kind are not tried. A
    // bank with 0 rows has no valid row and ends here too.
    if (b.mode == 2 && (header.grid_rows == 0xFFFF || key >= header.grid_rows)) return std::nullopt;
    return h;
  }
  return std::nullopt;
}

// One matching predicate is enough, and a mask of 0 matches any packet. Mask 4 passes against a
// word of 6, but mask 1 does not.
bool predicates_pass(const SpeechEvent& ev, const EventBranch& b, const Packet& packet) {
  if (ev.predicates.empty()) return true;
  if (b.masks.empty()) return false;
  const std::size_t n = std::min(ev.predicates.size(), b.masks.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (b.masks[i] == 0 || (b.masks[i] & packet[ev.predicates[i]]) != 0) return true;
  }
  return false;
}

// Here every tested column must share a bit with its packet word, unlike the predicates, where one
// suffices. Word 0 means the column is not tested.
bool bank_masks_pass(const EventBranch& b, const SpeechHeader& h, const Packet& packet) {
  const std::size_t n = std::min(h.column_masks.size(), b.columns.size());
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint8_t c = b.columns[j];
    if (c != 0 && (h.column_masks[j] & packet[c]) == 0) return false;
  }
  return true;
}

bool entry_passes(const EventBranch& b, const SpeechHeader& h, std::size_t e, const Packet& packet) {
  const SpeechEntry& entry = h.entries[e];
  for (std::size_t j = 0; j < b.columns.size(); ++j) {
    if (j >= entry.columns.size()) return false;
    const std::uint8_t s = entry.columns[j];
    // A column byte is a bit number: 5 needs bit 5 in the branch's set, and in the packet word too
    // when the column names one. Values of 32 and up, such as 0xFF, fail before the shift.
    if (s >= 32 || !bit(b.column_bits[j], s)) return false;
    if (b.columns[j] != 0 && !bit(packet[b.columns[j]], s)) return false;
  }
  if (b.mode == 2) {
    // The grid is stored row by row: row 2 of a bank with 10 entries puts entry 3 in cell 23.
    const std::size_t cell = packet[b.key_word] * h.entries.size() + e;
    if (cell >= h.grid.size() || !h.grid[cell]) return false;
  }
  return e < h.available.size() && h.available[e];
}

// How long ago entry e played by the bank's ring (1 = last), or 0 when it is not in the ring.
std::size_t ring_distance(const SpeechHeader& h, std::size_t e) {
  // An empty ring skips the loop, so nothing is divided by 0. Empty slots never match, because a
  // parsed bank has at most 255 entries and its last index is 254.
  const std::size_t r = h.recent.size();
  for (std::size_t d = 1; d <= r; ++d) {
    // Adding r first keeps the unsigned subtraction from wrapping. With 4 slots and position 1, d
    // = 1 reads slot 0, the last written, and d = 4 reads slot 1, the next to be overwritten.
    if (h.recent[(h.recent_position + r - d % r) % r] == e) return d;
  }
  return 0;
}

constexpr std::size_t kMaxCandidates = 200;

}  // namespace

std::vector<std::size_t> SpeechEvent::order(PlayerSelectorRandom& selector) const {
  std::vector<std::uint32_t> weights(branches.size());
  std::uint32_t total = 0;
  for (std::size_t b = 0; b < branches.size(); ++b) {
    weights[b] = branches[b].weight;
    // Cannot overflow for a parsed event: 255 branches of the largest weight, 31 x 4^7, add up to
    // about 130 million.
    total += weights[b];
  }
  std::vector<std::size_t> out;
  out.reserve(branches.size());
  while (total != 0) {
    // Scales the random step to the weight still left. With weights 3 and 1, a step of 0xC000
    // gives v = 3; branch 0 brings it to 0 and branch 1 below 0, so branch 1 is taken.
    auto v = static_cast<std::int64_t>((std::uint64_t{total} * selector.step()) >> 16);
    std::size_t taken = branches.size() - 1;
    for (std::size_t b = 0; b < weights.size(); ++b) {
      v -= weights[b];
      if (v < 0) {
        taken = b;
        break;
      }
    }
    out.push_back(taken);
    total -= weights[taken];
    // A weight of 0 leaves v unchanged, so a taken branch cannot be the one that turns it negative
    // again.
    weights[taken] = 0;
  }
  for (std::size_t b = 0; b < branches.size(); ++b) {
    // Tests the branch's own weight, as the working copies have been cleared by now.
    if (branches[b].weight == 0) out.push_back(b);
  }
  return out;
}

std::optional<Choice> SpeechEvent::choose(const Packet& packet, const HeaderTable& table,
                                          PlayerSelectorRandom& selector) const {
  std::vector<std::size_t> candidates;
  candidates.reserve(kMaxCandidates);
  for (const std::size_t b : order(selector)) {
    const EventBranch& branch = branches[b];
    // Drawn before the other tests, so a branch that would fail them still uses up a random
    // number. Moving this line would change the later draws. A draw equal to the chance fails.
    if (selector.percent() >= branch.chance) continue;
    if (!predicates_pass(*this, branch, packet)) continue;
    const std::optional<std::size_t> bank = bank_of(branch, packet, table);
    if (!bank) continue;
    const SpeechHeader& h = table.headers[*bank];
    if (!bank_masks_pass(branch, h, packet)) continue;

    candidates.clear();
    std::optional<std::size_t> oldest;
    std::size_t oldest_distance = 0;
    for (std::size_t e = 0; e < h.entries.size(); ++e) {
      if (!entry_passes(branch, h, e, packet)) continue;
      // Entries still in the ring are held back, and only the one played longest ago is
      // remembered. Distances start at 1, so the first one found replaces the initial 0.
      if (const std::size_t d = ring_distance(h, e); d != 0) {
        if (d > oldest_distance) {
          oldest = e;
          oldest_distance = d;
        }
      } else if (candidates.size() < kMaxCandidates) {
        candidates.push_back(e);
      }
    }
    if (candidates.empty()) {
      // When all the passing entries played recently, the oldest is repeated; when none passes,
      // the next branch gets its turn.
      if (!oldest) continue;
      candidates.push_back(*oldest);
    }
    const std::optional<std::uint32_t> k = selector.mode0_index(candidates.size(), h.id);
    // Gives up altogether instead of trying the next branch.
    if (!k) return std::nullopt;
    const std::size_t e = candidates[*k];
    // The bank is an index, so the choice must be committed to the table it was made from.
    return Choice{b, *bank, e, h.entries[e].offset, h.id};
  }
  return std::nullopt;
}

// Choosing leaves the table unchanged; without this call the same line stays eligible.
void HeaderTable::commit(const Choice& choice) {
  if (choice.bank >= headers.size()) return;
  SpeechHeader& h = headers[choice.bank];
  if (h.once && choice.entry < h.available.size()) h.available[choice.entry] = false;
  const std::size_t r = h.recent.size();
  if (r == 0) return;
  if (h.recent_position < r) h.recent[h.recent_position] = static_cast<std::uint8_t>(choice.entry);
  // Moves to the next slot and wraps: with 3 slots the position runs 0, 1, 2, 0.
  h.recent_position = h.recent_position + 1u >= r ? 0 : static_cast<std::uint8_t>(h.recent_position + 1);
}

const SpeechEvent* Commentary::event(std::uint16_t id) const {
  const auto it = events.find(id);
  // Points into the map, so it is valid only while that event stays there.
  return it == events.end() ? nullptr : &it->second;
}

std::optional<CommentaryChoice> Commentary::choose(const Packet& packet,
                                                   PlayerSelectorRandom& selector) const {
  const SpeechEvent* ev = event(static_cast<std::uint16_t>(packet[0] & 0xFFFF));
  if (ev == nullptr) return std::nullopt;
  const std::optional<Choice> c = ev->choose(packet, headers, selector);
  if (!c) return std::nullopt;
  return CommentaryChoice{headers.headers[c->bank].dat(), *c};
}

Packet PlayerRequest::packet() const {
  Packet p{};
  p[0] = 0x01000000u | kPlayerEvent;
  p[1] = voice;
  p[2] = masks[0];
  p[3] = masks[1];
  p[4] = third_mask;
  return p;
}

std::optional<PlayerLineChoice> PlayerSpeech::select_request(const PlayerRequest& request,
                                                             PlayerSelectorRandom& selector) const {
  if (!event) return std::nullopt;
  const std::optional<Choice> c = event->choose(request.packet(), headers, selector);
  if (!c) return std::nullopt;
  const SpeechHeader& h = headers.headers[c->bank];
  const auto& map = h.kind == kShotLines ? shot_lines : lines;
  if (h.kind != kOrdinaryLines && h.kind != kShotLines) return std::nullopt;
  const auto list = map.find(h.key);
  // The entry index fits this list because load stores one line per bank entry, in order. A chosen
  // entry without a known sound line gives none, and no other entry is tried.
  if (list == map.end() || c->entry >= list->second.size() || !list->second[c->entry].line)
    return std::nullopt;
  return PlayerLineChoice{c->entry, *c, *list->second[c->entry].line, h.id, h.kind == kShotLines};
}

}  // namespace kovo_audio::speech
