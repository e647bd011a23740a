// Builders of the console game's sound data for tests: PT patch headers, SCHl streams with data
// chunks of XA frames, XA and VAG frames made from chosen codes, bare BNKl banks, ABK files with
// their sound-script programs, stream tables and banks, AEM event maps and TRVx music maps, speech
// headers and speech event tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

// One PT tag. With `length` unset the value is written in the fewest big-endian bytes that hold it
// (1 to 4); with it set, in exactly that many bytes (0 to 4), or, above 4, as that many 0xAB bytes
// (a tag the reader steps over).
struct PtTag {
  PtTag(std::uint8_t t, std::uint32_t v = 0, std::optional<std::uint8_t> l = {})
      : tag(t), value(v), length(l) {}
  std::uint8_t tag;
  std::uint32_t value;
  std::optional<std::uint8_t> length;
};

// "PT", two zero bytes, the tags in order, then 0xFF (left out with `end = false`).
std::vector<std::uint8_t> pt_header(std::span<const PtTag> tags, bool end = true);
// A header of an XA stream: rate, channels, sample count and the codec tag 10.
std::vector<std::uint8_t> pt_xa_header(std::uint32_t rate, std::uint16_t channels, std::uint32_t samples);

// One XA-style ADPCM frame (15 bytes): predictor 0-15, shift code 0-15 (shift = code + 8) and 28
// signed four-bit codes (-8..7).
std::vector<std::uint8_t> xa_frame(std::uint8_t predictor, std::uint8_t shift_code,
                                   const std::array<std::int8_t, 28>& codes);
// One raw XA frame (61 bytes): 0xEE, the new history and 28 samples, big-endian.
std::vector<std::uint8_t> xa_raw_frame(std::int16_t hist1, std::int16_t hist2,
                                       const std::array<std::int16_t, 28>& samples);
// One VAG frame (16 bytes): predictor, shift, flags and 28 codes, low nibble first.
std::vector<std::uint8_t> vag_frame(std::uint8_t predictor, std::uint8_t shift, std::uint8_t flags,
                                    const std::array<std::int8_t, 28>& codes);

// A data chunk's channel: the two history samples, then its frames.
struct SchlChannel {
  std::int16_t hist1 = 0;
  std::int16_t hist2 = 0;
  std::vector<std::vector<std::uint8_t>> frames;
};

class SchlWriter {
 public:
  // A chunk with any tag; `size` overrides the size field (the real size is 8 + payload).
  SchlWriter& chunk(std::string_view tag, std::span<const std::uint8_t> payload,
                    std::optional<std::uint32_t> size = {});
  // "SCHl" with the patch header bytes.
  SchlWriter& header(std::span<const std::uint8_t> pt, std::optional<std::uint32_t> size = {});
  // "SCDl" with n and the channels laid out one after another; `offsets` overrides the table.
  SchlWriter& data(std::uint32_t n, std::span<const SchlChannel> channels,
                   std::optional<std::vector<std::uint32_t>> offsets = {},
                   std::optional<std::uint32_t> size = {});
  // "SCEl".
  SchlWriter& end(std::optional<std::uint32_t> size = {});
  // Zero bytes up to the next multiple of `alignment`, or up to an absolute offset.
  SchlWriter& align(std::size_t alignment);
  SchlWriter& pad_to(std::size_t offset);
  SchlWriter& raw(std::span<const std::uint8_t> bytes);

  std::size_t size() const { return out_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return out_.bytes(); }

 private:
  Writer out_;
};

// A whole XA stream of `frames` frames per channel, `chunk_frames` of them per data chunk, with
// pseudo-random codes from `seed` at predictor 1, shift code 4, then "SCEl".
std::vector<std::uint8_t> schl_stream(std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                      std::size_t chunk_frames, std::uint32_t seed = 1);

// One sound of a bank: its PT tags and each channel's coded data. The writer adds a 4-byte
// data-offset tag 0x88 + c per channel (counted from "BNKl") unless `data_tags` is false.
struct BankSound {
  std::vector<PtTag> tags{};
  std::vector<std::vector<std::uint8_t>> channels{};
  bool data_tags = true;
};
// A bare BNKl bank: "BNKl", the slot count at 6, the offset table at 20 (0 for an empty slot),
// the PT headers in slot order, then every channel's data.
std::vector<std::uint8_t> bnkl_bank(std::span<const std::optional<BankSound>> slots);
// A bare BNKl bank of `clips` (up to 12) mono VAG sounds at `rate` Hz, each `frames` frames (rounded
// up to whole 28-sample frames) of one level: sound k holds the sample 2^(k + 1) throughout.
std::vector<std::uint8_t> level_bank(std::size_t clips, std::uint32_t rate, std::size_t frames);

// Sound-script programs of an ABK file.
struct AbkLink {
  std::uint16_t node = 0;   // target node position in the module
  std::uint16_t input = 0;  // target input index
};
struct AbkNode {
  std::uint32_t id = 0;
  std::uint8_t kind = 1;
  std::uint8_t inputs = 0;
  std::vector<std::vector<AbkLink>> ports{};
  // Cut or padded with zeros to the kind's parameter count.
  std::vector<std::int32_t> params{};
  // Bytes put in the file's data area, their offset written into parameter `first`.
  std::optional<std::pair<std::size_t, std::vector<std::uint8_t>>> table{};
  // Kind 4: the sound references, written as 4-byte items behind a list header (items offset,
  // count) whose offset goes into p0.
  std::vector<std::uint32_t> sounds{};
};
struct AbkModule {
  std::uint16_t id = 0;
  std::int16_t max_instances = 1;
  std::int32_t event = 0;
  std::vector<AbkNode> nodes{};
};
struct AbkStream {
  std::uint32_t offset = 0;
  bool looped = false;
};
struct AbkFile {
  std::uint8_t version = 8;  // module entries of 28 bytes from 8 on, else 20
  std::uint16_t program = 0;
  std::vector<AbkModule> modules{};
  std::vector<AbkStream> streams{};  // none: the stream table offset is 0
  std::vector<std::uint8_t> bank{};  // a BNKl bank placed behind everything, its offset at 0x1C
};
// The record size of a node kind (0 for the kinds that have none).
std::size_t abk_record_size(std::uint8_t kind);
// "AB", the version at 2, the module count at 12 and table at 16, the program id at 20, the
// stream count at 26 and table at 52, the bank offset at 0x1C; then the module table, the node
// records module by module, every port table with its links, the node tables, the stream table
// and the bank.
std::vector<std::uint8_t> abk_file(const AbkFile& file);

// AEM event maps.
struct AemAction {
  std::int32_t min = 0;
  std::int32_t max = 0;
  std::uint16_t program = 0;
  std::uint16_t module = 0;
  std::uint32_t node = 0;
};
struct AemTarget {
  std::uint16_t program = 0;
  std::uint16_t module = 0;
  std::uint32_t node = 0;
};
struct AemEvent {
  std::vector<std::vector<std::uint32_t>> params{};  // action indices for arguments 1, 2, ...
  std::vector<std::uint32_t> start{};
  std::vector<std::uint32_t> steer_unflagged{};
  std::vector<std::uint32_t> steer{};
};
struct AemMap {
  std::vector<AemAction> actions{};
  std::vector<AemTarget> targets{};
  std::vector<AemEvent> events{};
  std::vector<std::vector<std::uint32_t>> globals{};  // action indices per global parameter
};
// "WQ", the four counts at 8 and offsets at 16, then the action (24-byte), target (16-byte),
// event (32-byte) and global (8-byte) tables, then the list headers and items they point at.
std::vector<std::uint8_t> aem_map(const AemMap& map);

// The match's loop events (32 to 35) as the sample match sounds play them: each owns a module of
// program 1 whose node 1 the fire starts and whose node 2 a flagged steer triggers.
inline constexpr std::array<std::int32_t, 4> kMatchLoopEvents = {32, 33, 34, 35};
// Program 1: the loop events' modules, nothing else.
AbkFile match_loop_program();
// A match event map: every event of 0..81 known, the loop events wired to match_loop_program and
// every other doing nothing; `globals` global parameters without actions (the match has seven).
AemMap match_event_map(std::size_t globals = 7);

// A TRVx 3.4 music map. Nodes are laid out one after another from the first multiple of 4 behind
// the position table, then the event table, the routers at the next multiple of 4, the list
// table (its first entry the table's end, one entry per list's end, the last the track table),
// the transition lists, the track table and each track's segments (raw position and length).
struct TrvxBranch {
  std::int8_t low = 0;
  std::int8_t high = 0;
  std::uint16_t target = 0;
};
struct TrvxNode {
  std::uint16_t id = 0;
  std::int8_t repeat = 0;
  bool random = false;
  std::uint8_t transition = 0;
  std::uint8_t beat_a = 0, beat_b = 0;  // B bits 16-19 and 20-23
  std::vector<TrvxBranch> branches{};
};
struct TrvxMap {
  std::uint8_t tracks = 1, slots = 1, per_track = 1;
  std::vector<TrvxNode> nodes{};
  std::vector<std::uint8_t> events{};                                            // T x E x S bytes
  std::vector<std::uint32_t> routers{};                                          // raw router words
  std::vector<std::vector<std::uint32_t>> transitions{};                         // raw words per list
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> segments{};  // per track
};
std::vector<std::uint8_t> trvx_map(const TrvxMap& map);
// A router word: target (0xFFFF for none) and flags.
constexpr std::uint32_t trvx_router(std::uint16_t target, std::uint8_t flags) {
  return std::uint32_t{target} << 16 | std::uint32_t{flags} << 8;
}

// A path song's map. Track 0: node 0 plays segment 0 (2000 ms from the main file's first byte, in
// four beats) and loops to itself; node 1 plays segment 1 (at byte 400, where no stream starts).
// Event 0 sends track 0 to node 0, event 1 to node 1 at the next beat, event 2 to node 1 at the
// segment's end. Each of `clip_tracks` further tracks t (1, 2, ...) has node t + 1, which event 0
// sends it to: a 1000 ms segment of four clips, looping; track 1 plays clips 0 to 3 of its bank
// (WHOOSH), track t from 2 on clips 4 x (t - 2) to 4 x (t - 2) + 3 of its bank (TRICKS).
TrvxMap beat_song(std::uint8_t clip_tracks = 0);

// A speech header: kind, key, the entries (line number, column bytes; every entry has `columns`
// bytes, cut or padded with 0), the column masks, the once flag with parts and availability
// bits (entry i: available[i], false past the list), the ring (position byte and slots), the grid
// rows and bits (row x E + entry). `entry_count` overrides E.
struct SpeechHeaderLayout {
  std::uint16_t kind = 0;
  std::uint16_t key = 0;
  std::uint8_t columns = 0;
  std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> entries{};
  std::vector<std::uint32_t> masks{};
  bool once = false;
  std::uint8_t parts = 0;
  std::vector<bool> available{};
  std::uint8_t ring_position = 0;
  std::vector<std::uint8_t> ring{};
  std::uint16_t grid_rows = 0;
  std::vector<bool> grid{};
  std::optional<std::uint8_t> entry_count{};
};
std::vector<std::uint8_t> speech_header(const SpeechHeaderLayout& layout);

// A speech event table with one index slot per event, in order. Each event's record is followed by
// its predicates, then each branch with its masks and, right behind it, its descriptor. The raw
// bytes the reader checks can be set to bad values.
struct SpeechBranchLayout {
  std::uint8_t weight_code = 1;
  std::uint8_t chance = 100;
  std::uint8_t byte2 = 0, byte3 = 0, byte4 = 4, byte5 = 0;
  std::vector<std::uint32_t> masks{};  // one per predicate of the event
  std::uint16_t kind = 0;
  std::uint8_t key_word = 0;
  std::uint8_t mode = 0;
  std::vector<std::uint8_t> columns{};
  std::vector<std::uint32_t> column_bits{};
};
struct SpeechEventLayout {
  std::uint16_t id = 0;
  std::uint16_t lifetime = 0;
  std::uint16_t priority = 0;
  std::int8_t repeat_limit = 0;
  std::int8_t chance = 100;
  std::uint8_t low_nibble = 0;  // byte 7's low nibble
  std::uint8_t byte10 = 0;
  std::vector<std::uint8_t> predicates{};  // the packet words
  std::vector<SpeechBranchLayout> branches{};
};
std::vector<std::uint8_t> speech_events(const std::vector<SpeechEventLayout>& events);

// A small speech set as the game's five speech files hold it. The commentary bank "PBP.hdr" holds
// lines 4, 8 and 12 of kind 5 and a ring of two; its data file "PBP.dat" holds, at 1024 x n for
// n = 1..3, a 1008-sample mono stream at 22050 Hz. Every commentary event the game reads
// (kSampleCommentaryEvents) has one branch choosing from kind 5 at full chance, priority 5; the
// players' table holds the players' one event (kSamplePlayerEvent), and their headers one voice
// "P1.hdr" of ordinary lines (kind kSampleOrdinaryLines, key 1) with lines 0 and 57.
inline constexpr std::uint16_t kSampleCommentaryEvents[] = {0,  1,  2,  3,  4,  6,  8, 11,
                                                            12, 13, 14, 15, 17, 18, 19};
inline constexpr std::uint16_t kSamplePlayerEvent = 0x2000;
inline constexpr std::uint16_t kSampleOrdinaryLines = 0x2002;
SpeechEventLayout sample_speech_event(std::uint16_t id, std::int8_t repeat_limit = 0);
std::vector<std::uint8_t> sample_commentary_headers();
// The data file's streams are at `rate` Hz (22050: 46 ms a line).
std::vector<std::uint8_t> sample_commentary_data(std::uint32_t rate = 22050);
std::vector<std::uint8_t> sample_player_headers();
// "/SPEECH/PLYRHDRS.BIG", "/SPEECH/SPCHHDRS.BIG", "/SPEECH/COMNTARY.EVT", "/SPEECH/PLAYERS.EVT" and
// "/SPEECH/SPCHDATS.BIG" of that set, by path.
std::map<std::string, std::vector<std::uint8_t>> sample_speech_files();

// A 16-bit PCM WAV file of interleaved stereo floats (-1..1, clamped) at `rate` Hz.
std::vector<std::uint8_t> wav_file(std::span<const float> stereo, std::uint32_t rate);

}  // namespace kovo_testkit
