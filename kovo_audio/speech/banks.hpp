// The speech folder of the disc: the commentary's and the players' speech banks, their event
// tables, and the spoken lines of one bank.
//
//   /SPEECH/SPCHHDRS.BIG  C0FB container: one speech header per commentary bank
//   /SPEECH/PLYRHDRS.BIG  C0FB container: one speech header per player bank
//   /SPEECH/COMNTARY.EVT  the commentary's event table
//   /SPEECH/PLAYERS.EVT   the players' event table (one event, id 0x2000)
//   /SPEECH/SPCHDATS.BIG  BIG archive: one "<bank>.dat" per bank, one SCHl stream per line
//
// Speech header (one C0FB member; offsets from its start; E entries, N columns, R ring slots, G
// grid rows):
//   0   u16 LE kind (player banks: 0x2002 ordinary lines, 0x2003 shot lines)
//   2   u16 LE key (player banks: the voice)
//   4   u8  bit 7: availability bits present (a once-only bank); bits 0-3: N
//   5   u8  E            6  u8 R            10  u16 LE G (0 and 0xFFFF: no grid)
//   12  E x (2 + N)      entries: line number u16 BE (x 256 = the line's offset in the .dat file),
//                        then N column bytes
//   A   N x u32 LE       column masks; A = 12 + E x (2 + N) rounded up to 4
//   then, with bit 7:    parts (u8), ceil(E / 8) availability bytes (entry i: bit i mod 8 of byte
//                        i / 8)
//   then, with R > 0:    the ring position (u8) and R ring bytes (entry indices, 0xFF empty)
//   then, with G 1..0xFFFE: ceil(E x G / 8) grid bytes, bit (row x E + entry), low bit first
// A bank whose ring is not in its first state (position 0, every slot 0xFF) is skipped.
//
// Event table (.EVT), little-endian, positions in 4-byte words from the file's start:
//   16  u32 n index slots; 24  n x u16 event record positions
// Event record at 4w: 0 u16 id, 2 u16 lifetime (1/100 s, 0 none), 4 u16 priority, 6 u8 branch
//   count nb, 7 u8 (high nibble: predicate count np; low nibble 0), 8 i8 repeat limit, 9 i8 chance,
//   10 u8 0; 12 nb x u16 branch positions (words from w); at 12 + 2nb rounded up to 4, np
//   predicates of 3 bytes whose middle byte is the packet word tested (0..19).
// Branch at 4M: 0 u8 weight code ((code & 0x1F) x 4^(code >> 5)), 1 u8 chance, 2 and 3 u8 with
//   no common bit, 4 u8 4, 6 or 7, 5 u8 0, 8 u8 descriptor position (words from M); 12 np x u32
//   predicate masks.
// Descriptor at 4 x (M + position): 0 u16 bank kind, 2 u8 key word (<= 19), 3 u8 match mode
//   (0..2), 4 u8 P columns (<= 4), 8 P column words (<= 19); 20 P x u32 column bit sets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_audio/sound/clip.hpp"
#include "kovo_audio/sound/schl.hpp"
#include "kovo_audio/speech/selector.hpp"

namespace kovo_assets::iso {
class Iso;
}

namespace kovo_audio::speech {

using kovo_assets::Result;
using Bytes = std::span<const std::uint8_t>;

// The 20 words that describe a game event to the speech: word 0's low half names the event, the
// others are parameters the branches' predicates and the banks' columns test bit by bit.
using Packet = std::array<std::uint32_t, 20>;

// A line chosen for a packet: the branch taken, the bank (its index in its table and its id), the
// entry and where the entry's line starts in the bank's data file.
struct Choice {
  std::size_t branch = 0;
  std::size_t bank = 0;
  std::size_t entry = 0;
  std::uint32_t line_offset = 0;
  std::uint16_t bank_id = 0;
  friend bool operator==(const Choice&, const Choice&) = default;
};

// The bytes [start, start + count) of `data`, or "speech data outside its file".
[[nodiscard]] Result<Bytes> bytes(Bytes data, std::size_t start, std::size_t count);
// The little-endian u16 at `offset`, or "speech data outside its file".
[[nodiscard]] Result<std::uint16_t> u16_at(Bytes data, std::size_t offset);
// The error "unsupported speech " followed by `text`.
[[nodiscard]] kovo_assets::error::Error unsupported(std::string_view text);

struct SpeechEntry {
  std::uint32_t offset = 0;           // the line's SCHl stream in the bank's data file
  std::vector<std::uint8_t> columns;  // N column bytes
  friend bool operator==(const SpeechEntry&, const SpeechEntry&) = default;
};

struct SpeechHeader {
  std::string name;
  std::vector<std::uint32_t> column_masks;
  std::vector<SpeechEntry> entries;
  std::vector<std::uint8_t> recent;  // the ring: entry indices, 0xFF empty
  std::vector<bool> available;       // one per entry
  std::vector<bool> grid;            // E x G cells (row x E + entry), or empty
  bool once = false;
  std::uint8_t parts = 0;
  std::uint16_t kind = 0;
  std::uint16_t key = 0;
  std::uint16_t id = 0;
  std::uint16_t grid_rows = 0;       // G as read
  std::uint8_t recent_position = 0;  // the next ring slot to write

  // One header, or none for a bank whose ring is not in its first state.
  [[nodiscard]] static Result<std::optional<SpeechHeader>> parse(std::string name, Bytes data,
                                                                 std::uint16_t id);
  // The bank's data file in the archive: the name up to "_Clone", else without a final ".hdr",
  // then ".dat".
  [[nodiscard]] std::string dat() const;
  friend bool operator==(const SpeechHeader&, const SpeechHeader&) = default;
};

struct HeaderTable {
  std::vector<SpeechHeader> headers;  // the accepted ones, in container order, ids base, base + 1, ...

  // Every member of a C0FB container as a header. The members' bytes parsed in all may not pass 8
  // times the container's length ("speech headers larger than their file"): members can all point
  // at one large header.
  [[nodiscard]] static Result<HeaderTable> parse(Bytes container, std::uint16_t base);
  // Makes share n mod parts of every once-only bank available, and no other entry of it.
  void partition(std::uint32_t n);
  // Records that the chosen entry plays: a once-only entry is used up, and the bank's ring
  // remembers it. A choice of a bank outside the table changes nothing.
  void commit(const Choice& choice);
  friend bool operator==(const HeaderTable&, const HeaderTable&) = default;
};

struct EventBranch {
  std::vector<std::uint8_t> columns;       // the packet words the columns test (0: no test)
  std::vector<std::uint32_t> column_bits;  // one set per column
  std::vector<std::uint32_t> masks;        // one per predicate of the event
  std::uint32_t weight = 0;
  std::uint16_t kind = 0;  // the bank kind chosen from
  std::uint8_t chance = 0;
  std::uint8_t key_word = 0;
  std::uint8_t mode = 0;
  friend bool operator==(const EventBranch&, const EventBranch&) = default;
};

struct SpeechEvent {
  std::vector<std::uint8_t> predicates;  // the packet words tested
  std::vector<EventBranch> branches;
  std::uint16_t id = 0;
  std::uint16_t lifetime = 0;
  std::uint16_t priority = 0;
  std::int8_t chance = 0;
  std::int8_t repeat_limit = 0;

  // The event `id` of an event table: the first index slot whose record holds it. Only the slots
  // that lie inside the table are visited, whatever count the table declares.
  [[nodiscard]] static Result<SpeechEvent> parse(Bytes table, std::uint16_t id);

  // The order the branches are tried in: those with a weight in a weighted random order without
  // repeats, then the weightless ones in file order.
  [[nodiscard]] std::vector<std::size_t> order(PlayerSelectorRandom& selector) const;
  // The line of `table` that answers `packet`: the first branch in `order` that passes its chance,
  // its predicates and its bank's masks and has a candidate entry; none when no branch does, or
  // when the draw of the position fails.
  [[nodiscard]] std::optional<Choice> choose(const Packet& packet, const HeaderTable& table,
                                             PlayerSelectorRandom& selector) const;
  friend bool operator==(const SpeechEvent&, const SpeechEvent&) = default;
};

// The weight of a branch's weight code: the low 5 bits times 4 to the power of the high 3.
[[nodiscard]] constexpr std::uint32_t branch_weight(std::uint8_t code) {
  return static_cast<std::uint32_t>(code & 0x1F) << (2 * (code >> 5));
}

// The commentary events the match asks for.
inline constexpr std::uint16_t kCommentaryEvents[] = {0, 1, 2, 3, 4, 6, 8, 11, 12, 13, 14, 15, 17, 18, 19};
inline constexpr std::uint16_t kPlayerEvent = 0x2000;
inline constexpr std::uint16_t kOrdinaryLines = 0x2002;
inline constexpr std::uint16_t kShotLines = 0x2003;

// A commentary line: the bank's data file and the choice.
struct CommentaryChoice {
  std::string dat;
  Choice choice;
  friend bool operator==(const CommentaryChoice&, const CommentaryChoice&) = default;
};

struct Commentary {
  std::vector<kovo_assets::big::BigEntry> archive;  // the index of /SPEECH/SPCHDATS.BIG
  HeaderTable headers;                              // ids after the players' banks
  std::map<std::uint16_t, SpeechEvent> events;

  // The commentary of a disc, or the first error met (nothing is kept then). Reads only the
  // archive's index; a line's data is read when it is first played.
  [[nodiscard]] static Result<Commentary> open(kovo_assets::iso::Iso& disc);
  void partition(std::uint32_t n) { headers.partition(n); }

  // The event `id`, or none.
  [[nodiscard]] const SpeechEvent* event(std::uint16_t id) const;
  // A line for the event named by the low half of packet word 0, or none.
  [[nodiscard]] std::optional<CommentaryChoice> choose(const Packet& packet,
                                                       PlayerSelectorRandom& selector) const;
  void commit(const Choice& choice) { headers.commit(choice); }
};

// One entry of a player bank.
struct PlayerLine {
  std::optional<std::uint16_t> line;  // its line in the players' sound bank, when known
  std::uint16_t id = 0;               // the entry's line number
  std::uint8_t first = 0xFF;          // its first two column bytes, 0xFF where it has fewer
  std::uint8_t second = 0xFF;
  friend bool operator==(const PlayerLine&, const PlayerLine&) = default;
};
static_assert(sizeof(PlayerLine) == 8);

// A player's request to speak: the masks the players' event tests and his bank voice.
struct PlayerRequest {
  std::array<std::uint32_t, 2> masks{};
  std::uint32_t third_mask = 0;
  std::uint16_t voice = 0;

  // Word 0 names the players' event (0x2000, with 0x0100 in its high half), word 1 the voice,
  // words 2 to 4 the masks; the rest are 0.
  [[nodiscard]] Packet packet() const;
};

// A player's line: the entry, the choice, its line of the players' sound bank, the bank's id, and
// whether the bank holds shot lines.
struct PlayerLineChoice {
  std::size_t entry = 0;
  Choice choice;
  std::uint16_t line = 0;
  std::uint16_t bank_id = 0;
  bool shot = false;
  friend bool operator==(const PlayerLineChoice&, const PlayerLineChoice&) = default;
};

struct PlayerSpeech {
  HeaderTable headers;
  std::optional<SpeechEvent> event;
  std::map<std::uint16_t, std::vector<PlayerLine>> lines;       // by voice, banks of kind 0x2002
  std::map<std::uint16_t, std::vector<PlayerLine>> shot_lines;  // by voice, banks of kind 0x2003

  // The players' speech of a disc, or the first error met (nothing is kept then).
  [[nodiscard]] static Result<PlayerSpeech> load(kovo_assets::iso::Iso& disc);

  // A line for the request from the player event and banks, when the chosen entry has a line of
  // the players' sound bank; else none.
  [[nodiscard]] std::optional<PlayerLineChoice> select_request(const PlayerRequest& request,
                                                               PlayerSelectorRandom& selector) const;
  void commit(const Choice& choice) { headers.commit(choice); }
};

// The spoken lines of one bank: its data file and the SCHl streams in it.
struct Lines {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::vector<schl::Stream> streams;

  // The data file's streams, or the first error met.
  [[nodiscard]] static Result<Lines> from(std::string name, std::vector<std::uint8_t> bytes);
  // Stream `index` decoded, or none past the last stream.
  [[nodiscard]] std::optional<Clip> clip(std::size_t index) const;
};

}  // namespace kovo_audio::speech
