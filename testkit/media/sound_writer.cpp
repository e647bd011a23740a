/*
 * Builds sound, music, speech and WAV test data in memory, from single ADPCM frames up to whole
 * banks and a set of named files. The order of appends is the file layout: most container builders
 * reserve space for offsets and patch them once later data has a position, while others compute
 * the positions beforehand. Frame and header helpers feed the stream and bank builders, and the
 * sample builders fill layout structs and pass them to the serializers. Contents follow from the
 * arguments and constants alone, so repeated calls give the same bytes.
 */
#include "testkit/media/sound_writer.hpp"

#include <algorithm>
#include <cmath>

#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/locale_writer.hpp"

namespace kovo_testkit {

namespace {

// Keeps the low four bits of the two's complement form, so -1 becomes 0xF and -8 becomes 0x8.
// Codes outside -8 to 7 lose their upper bits.
std::uint8_t nibble(std::int8_t code) { return static_cast<std::uint8_t>(code) & 0x0F; }

// Writes the highest of the `length` bytes first: 0x1234 with length 2 gives 12 34, with length 3
// gives 00 12 34. Lengths above 4 would shift past the 32-bit value, so pt_header handles those
// itself.
void put_be(Writer& w, std::uint32_t value, std::size_t length) {
  for (std::size_t i = length; i-- > 0;) w.u8(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// Without an explicit length a value takes the fewest bytes that hold it, and at least one: 0 and
// 10 take one byte, 22050 (0x5622) takes two. An explicit length may pad or cut the value.
std::vector<std::uint8_t> pt_header(std::span<const PtTag> tags, bool end) {
  Writer w;
  w.text("PT").u16_le(0);
  for (const PtTag& t : tags) {
    w.u8(t.tag);
    if (t.tag >= 0xFC) continue;  // one-byte tags (and 0xFF) have no value
    std::size_t length = 1;
    if (t.length) {
      length = *t.length;
    } else {
      while (length < 4 && (t.value >> (8 * length)) != 0) ++length;
    }
    w.u8(static_cast<std::uint8_t>(length));
    // No 32-bit value fills more than four bytes, so a longer field is filler that a reader can
    // only step over by its length.
    if (length > 4) {
      w.fill(length, 0xAB);
    } else {
      put_be(w, t.value, length);
    }
  }
  if (end) w.u8(0xFF);
  return w.bytes();
}

std::vector<std::uint8_t> pt_xa_header(std::uint32_t rate, std::uint16_t channels, std::uint32_t samples) {
  const PtTag tags[] = {{0x82, channels}, {0x84, rate}, {0x85, samples}, {0xA0, 10}};
  return pt_header(tags);
}

// One header byte and 14 code bytes, 15 in all, for 28 samples. The earlier code of a pair goes
// into the high nibble, so codes 1 and -2 give 0x1E.
std::vector<std::uint8_t> xa_frame(std::uint8_t predictor, std::uint8_t shift_code,
                                   const std::array<std::int8_t, 28>& codes) {
  std::vector<std::uint8_t> f;
  f.push_back(static_cast<std::uint8_t>((predictor << 4) | (shift_code & 0x0F)));
  for (std::size_t i = 0; i < 28; i += 2)
    f.push_back(static_cast<std::uint8_t>((nibble(codes[i]) << 4) | nibble(codes[i + 1])));
  return f;
}

// An uncompressed frame: the 0xEE byte, two history values and 28 samples, 61 bytes. Its 16-bit
// values are big-endian, while the history that data() puts before the frames is little-endian.
std::vector<std::uint8_t> xa_raw_frame(std::int16_t hist1, std::int16_t hist2,
                                       const std::array<std::int16_t, 28>& samples) {
  Writer w;
  w.u8(0xEE).u16_be(static_cast<std::uint16_t>(hist1)).u16_be(static_cast<std::uint16_t>(hist2));
  for (std::int16_t s : samples) w.u16_be(static_cast<std::uint16_t>(s));
  return w.bytes();
}

// Two header bytes and 14 code bytes, 16 in all. The nibble order is the reverse of xa_frame: the
// earlier code goes into the low nibble, so codes 1 and -2 give 0xE1.
std::vector<std::uint8_t> vag_frame(std::uint8_t predictor, std::uint8_t shift, std::uint8_t flags,
                                    const std::array<std::int8_t, 28>& codes) {
  std::vector<std::uint8_t> f;
  f.push_back(static_cast<std::uint8_t>((predictor << 4) | (shift & 0x0F)));
  f.push_back(flags);
  for (std::size_t i = 0; i < 28; i += 2)
    f.push_back(static_cast<std::uint8_t>(nibble(codes[i]) | (nibble(codes[i + 1]) << 4)));
  return f;
}

// The size field counts the 8-byte chunk header as well, so 15 payload bytes give 23. A given
// `size` changes that field alone; the payload is still written whole.
SchlWriter& SchlWriter::chunk(std::string_view tag, std::span<const std::uint8_t> payload,
                              std::optional<std::uint32_t> size) {
  out_.fixed(tag, 4, 0).u32_le(size.value_or(static_cast<std::uint32_t>(8 + payload.size()))).raw(payload);
  return *this;
}

SchlWriter& SchlWriter::header(std::span<const std::uint8_t> pt, std::optional<std::uint32_t> size) {
  return chunk("SCHl", pt, size);
}

// The payload is the sample count, one offset per channel, then the channel bodies. `n` is written
// as given and not checked against the frames, so a test can make the two disagree.
SchlWriter& SchlWriter::data(std::uint32_t n, std::span<const SchlChannel> channels,
                             std::optional<std::vector<std::uint32_t>> offsets,
                             std::optional<std::uint32_t> size) {
  Writer body;
  std::vector<std::uint32_t> table;
  for (const SchlChannel& c : channels) {
    // Offsets count from the end of the offset table, so the first channel is at 0. With two
    // 15-byte frames behind its 4 history bytes, the second is at 34.
    table.push_back(static_cast<std::uint32_t>(body.size()));
    body.u16_le(static_cast<std::uint16_t>(c.hist1)).u16_le(static_cast<std::uint16_t>(c.hist2));
    for (const auto& f : c.frames) body.raw(f);
  }
  // The given table replaces the computed one whole and may differ in length; the bodies stay as
  // they are.
  if (offsets) table = *offsets;
  Writer payload;
  payload.u32_le(n);
  for (std::uint32_t o : table) payload.u32_le(o);
  payload.raw(body.bytes());
  return chunk("SCDl", payload.bytes(), size);
}

SchlWriter& SchlWriter::end(std::optional<std::uint32_t> size) { return chunk("SCEl", {}, size); }

SchlWriter& SchlWriter::align(std::size_t alignment) {
  out_.align(alignment);
  return *this;
}

SchlWriter& SchlWriter::pad_to(std::size_t offset) {
  out_.pad_to(offset);
  return *this;
}

SchlWriter& SchlWriter::raw(std::span<const std::uint8_t> bytes) {
  out_.raw(bytes);
  return *this;
}

// Splits `frames` into data chunks of at most `chunk_frames`, which must be above zero for the
// loop to advance: 10 frames by 4 give chunks of 4, 4 and 2. One generator runs through all
// channels and chunks, so changing the split with several channels also changes which codes each
// channel gets.
std::vector<std::uint8_t> schl_stream(std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                      std::size_t chunk_frames, std::uint32_t seed) {
  SchlWriter w;
  w.header(pt_xa_header(rate, channels, static_cast<std::uint32_t>(frames * 28)));
  // The xorshift steps below map 0 to 0 forever, so seed 0 is replaced and gives the same stream
  // as seed 1.
  std::uint32_t x = seed == 0 ? 1 : seed;
  auto code = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The remainder 0 to 15 moves down to -8 to 7, the full range of a signed nibble.
    return static_cast<std::int8_t>(static_cast<int>(x % 16) - 8);
  };
  for (std::size_t done = 0; done < frames; done += chunk_frames) {
    const std::size_t here = std::min(chunk_frames, frames - done);
    std::vector<SchlChannel> cs(channels);
    for (SchlChannel& c : cs) {
      for (std::size_t f = 0; f < here; ++f) {
        std::array<std::int8_t, 28> codes{};
        for (auto& k : codes) k = code();
        c.frames.push_back(xa_frame(1, 4, codes));
      }
    }
    w.data(static_cast<std::uint32_t>(here * 28), cs);
  }
  w.end();
  return w.bytes();
}

// Each clip holds one constant level, twice that of the clip before, so a test can tell from the
// output which clip played. The length rounds up to whole 28-sample frames: 100 becomes 4 frames,
// 112 samples.
std::vector<std::uint8_t> level_bank(std::size_t clips, std::uint32_t rate, std::size_t frames) {
  const std::size_t whole = (frames + 27) / 28;
  std::array<std::int8_t, 28> ones{};
  ones.fill(1);
  std::vector<std::optional<BankSound>> slots;
  // The shift is 11 - k, so at most 12 clips fit: clip 0 decodes to 4096 >> 11 = 2 and clip 11, at
  // shift 0, to 4096.
  for (std::size_t k = 0; k < clips && k < 12; ++k) {
    BankSound s;
    s.tags = {{0x84, rate}, {0x85, static_cast<std::uint32_t>(28 * whole)}};
    // A code of 1 decodes to 4096 >> shift, with no prediction at predictor 0.
    const std::vector<std::uint8_t> frame = vag_frame(0, static_cast<std::uint8_t>(11 - k), 0, ones);
    std::vector<std::uint8_t> data;
    for (std::size_t f = 0; f < whole; ++f) data.insert(data.end(), frame.begin(), frame.end());
    s.channels = {std::move(data)};
    slots.push_back(std::move(s));
  }
  return bnkl_bank(slots);
}

std::vector<std::uint8_t> bnkl_bank(std::span<const std::optional<BankSound>> slots) {
  // The headers first with placeholder offsets, to learn where the data starts.
  auto headers = [&](std::size_t data_at) {
    std::vector<std::vector<std::uint8_t>> out;
    std::size_t at = data_at;
    for (const auto& slot : slots) {
      if (!slot) {
        out.emplace_back();
        continue;
      }
      std::vector<PtTag> tags = slot->tags;
      if (slot->data_tags) {
        for (std::size_t c = 0; c < slot->channels.size(); ++c) {
          // The fixed length of 4 keeps a header's size independent of the offset in it. With the
          // shortest length, offset 0 would take one byte and 300 two, and the sizes measured in
          // the first pass would not hold in the second.
          tags.push_back({static_cast<std::uint8_t>(0x88 + c), static_cast<std::uint32_t>(at), 4});
          at += slot->channels[c].size();
        }
      }
      out.push_back(pt_header(tags));
    }
    return out;
  };
  // The fixed part is 4 + 2 + 2 + 12 = 20 bytes, followed by one 4-byte entry per slot.
  const std::size_t table = 20;
  std::size_t data_at = table + 4 * slots.size();
  for (const auto& h : headers(0)) data_at += h.size();

  Writer w;
  w.text("BNKl").u16_le(0).u16_le(static_cast<std::uint16_t>(slots.size())).fill(12);
  w.fill(4 * slots.size());
  const auto final_headers = headers(data_at);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    const std::size_t entry = table + 4 * i;
    // Entries are relative to their own position, not to the bank's start: with two slots the
    // first header is at 28 and entry 20 holds 8. An empty slot keeps its reserved entry
    // unpatched, so the later slots keep their numbers.
    w.patch_u32_le(entry, static_cast<std::uint32_t>(w.size() - entry));
    w.raw(final_headers[i]);
  }
  for (const auto& slot : slots) {
    if (!slot) continue;
    for (const auto& c : slot->channels) w.raw(c);
  }
  return w.bytes();
}

// Sizes include the 12-byte head shared by all nodes. Kinds 0, 26, 27 and those from 33 up give 0,
// and abk_file then writes the head alone.
std::size_t abk_record_size(std::uint8_t kind) {
  static constexpr std::uint8_t kSizes[33] = {0,  12, 12, 12, 20, 28, 24, 24, 28, 16, 16,
                                              20, 16, 20, 16, 12, 12, 24, 16, 16, 16, 16,
                                              12, 16, 16, 20, 0,  0,  12, 20, 32, 12, 12};
  return kind < 33 ? kSizes[kind] : 0;
}

// The layout is a 64-byte header, the module table, all node records, then the ports, tables and
// sound lists they point to, and last the streams and the bank. Offsets count from the start of
// the file.
std::vector<std::uint8_t> abk_file(const AbkFile& file) {
  // The stride of the module table depends on the version; the fields patched below lie in the
  // first 16 bytes, which both strides have.
  const std::size_t entry_size = file.version < 8 ? 20 : 28;
  Writer w;
  w.text("AB").u8(file.version).fill(61);
  const std::size_t modules_at = w.size();
  w.patch_u32_le(12, static_cast<std::uint32_t>(file.modules.size()));
  w.patch_u32_le(16, static_cast<std::uint32_t>(modules_at));
  w.patch_u16_le(20, file.program);
  w.fill(entry_size * file.modules.size());

  // Node records, module by module; remember each record's place for the tables behind them.
  std::vector<std::vector<std::size_t>> records(file.modules.size());
  for (std::size_t m = 0; m < file.modules.size(); ++m) {
    const AbkModule& mod = file.modules[m];
    const std::size_t entry = modules_at + entry_size * m;
    w.patch_u16_le(entry, mod.id);
    w.patch_u16_le(entry + 2, static_cast<std::uint16_t>(mod.max_instances));
    w.patch_u16_le(entry + 4, static_cast<std::uint16_t>(mod.nodes.size()));
    w.patch_u32_le(entry + 8, static_cast<std::uint32_t>(mod.event));
    w.patch_u32_le(entry + 12, static_cast<std::uint32_t>(w.size()));
    for (const AbkNode& n : mod.nodes) {
      records[m].push_back(w.size());
      const std::size_t size = abk_record_size(n.kind);
      w.u32_le(n.id).u8(n.kind).u8(n.inputs).u8(static_cast<std::uint8_t>(n.ports.size())).u8(0).u32_le(0);
      // Parameter words fill the record up to its kind's size: kind 4 has 20 bytes, so 2 words.
      // Missing parameters become 0 and surplus ones are dropped, so the records keep their
      // spacing.
      for (std::size_t i = 0; 12 + 4 * i < size; ++i) {
        w.u32_le(i < n.params.size() ? static_cast<std::uint32_t>(n.params[i]) : 0);
      }
    }
  }
  // Side data waits for this second pass so that a module's node records stay contiguous behind
  // the one offset in its table entry.
  for (std::size_t m = 0; m < file.modules.size(); ++m) {
    for (std::size_t k = 0; k < file.modules[m].nodes.size(); ++k) {
      const AbkNode& n = file.modules[m].nodes[k];
      const std::size_t record = records[m][k];
      if (!n.ports.empty()) {
        const std::size_t ports_at = w.size();
        w.patch_u32_le(record + 8, static_cast<std::uint32_t>(ports_at));
        // The whole port table is reserved before any links, so its 8-byte entries stay adjacent.
        // With two ports the first port's links start at +16, and one 4-byte link puts the
        // second's at +20.
        w.fill(8 * n.ports.size());
        for (std::size_t p = 0; p < n.ports.size(); ++p) {
          w.patch_u32_le(ports_at + 8 * p, static_cast<std::uint32_t>(w.size()));
          w.patch_u16_le(ports_at + 8 * p + 4, static_cast<std::uint16_t>(n.ports[p].size()));
          for (const AbkLink& l : n.ports[p]) w.u16_le(l.node).u16_le(l.input);
        }
      }
      if (n.table) {
        // `first` is the index of the parameter word that receives the table's offset, replacing
        // what was written there from `params`.
        w.patch_u32_le(record + 12 + 4 * n.table->first, static_cast<std::uint32_t>(w.size()));
        w.raw(n.table->second).align(4);
      }
      if (!n.sounds.empty()) {
        // The offset goes into the first parameter word, so the node's kind must have one. The
        // block begins with the offset of its own list, just behind this 8-byte head: a block at
        // 200 starts with 208.
        w.patch_u32_le(record + 12, static_cast<std::uint32_t>(w.size()));
        w.u32_le(static_cast<std::uint32_t>(w.size() + 8))
            .u16_le(static_cast<std::uint16_t>(n.sounds.size()))
            .u16_le(0);
        for (std::uint32_t s : n.sounds) w.u32_le(s);
      }
    }
  }
  if (!file.streams.empty()) {
    w.patch_u32_le(52, static_cast<std::uint32_t>(w.size()));
    w.patch_u16_le(26, static_cast<std::uint16_t>(file.streams.size()));
    for (const AbkStream& s : file.streams) w.fill(3).u8(s.looped ? 1 : 0).u32_le(s.offset).fill(4);
  }
  if (!file.bank.empty()) {
    // Padding comes before the offset is taken, so the header points at the aligned bank and not
    // at the gap.
    w.align(16);
    w.patch_u32_le(0x1C, static_cast<std::uint32_t>(w.size()));
    w.raw(file.bank);
  }
  return w.bytes();
}

// A 32-byte header holds the four counts and then four section offsets. Actions take 24 bytes,
// targets 16, events 32 and global list headers 8. Event and global tables are reserved whole
// first, since their lists have varying lengths and go behind both.
std::vector<std::uint8_t> aem_map(const AemMap& map) {
  Writer w;
  w.text("WQ").fill(6);
  w.u16_le(static_cast<std::uint16_t>(map.actions.size()))
      .u16_le(static_cast<std::uint16_t>(map.targets.size()));
  w.u16_le(static_cast<std::uint16_t>(map.events.size()))
      .u16_le(static_cast<std::uint16_t>(map.globals.size()));
  w.fill(16);
  w.patch_u32_le(16, static_cast<std::uint32_t>(w.size()));
  for (const AemAction& a : map.actions) {
    w.u32_le(static_cast<std::uint32_t>(a.min)).u32_le(static_cast<std::uint32_t>(a.max));
    // Bytes the map gives no value for are set to 0xCD and not 0, so a reader that uses them gets
    // a conspicuous number.
    w.u16_le(a.program).u16_le(a.module).u32_le(a.node).fill(8, 0xCD);
  }
  w.patch_u32_le(20, static_cast<std::uint32_t>(w.size()));
  for (const AemTarget& t : map.targets) w.u16_le(t.program).u16_le(t.module).u32_le(t.node).fill(8, 0xCD);
  const std::size_t events_at = w.size();
  w.patch_u32_le(24, static_cast<std::uint32_t>(events_at));
  w.fill(32 * map.events.size());
  const std::size_t globals_at = w.size();
  w.patch_u32_le(28, static_cast<std::uint32_t>(globals_at));
  w.fill(8 * map.globals.size());

  // A list header at `header`, its items written behind everything so far.
  auto list = [&w](std::size_t header, const std::vector<std::uint32_t>& items) {
    w.patch_u32_le(header, static_cast<std::uint32_t>(w.size()));
    w.patch_u16_le(header + 4, static_cast<std::uint16_t>(items.size()));
    for (std::uint32_t i : items) w.u32_le(i);
  };
  for (std::size_t e = 0; e < map.events.size(); ++e) {
    const AemEvent& ev = map.events[e];
    const std::size_t at = events_at + 32 * e;
    w.patch_u16_le(at, static_cast<std::uint16_t>(ev.params.size()));
    w.patch_u16_le(at + 2, 0xCDCD);
    const std::size_t headers = w.size();
    w.patch_u32_le(at + 4, static_cast<std::uint32_t>(headers));
    // All parameter list headers of an event are reserved together, because a reader steps through
    // them at 8 bytes each while the items grow behind them.
    w.fill(8 * ev.params.size());
    for (std::size_t p = 0; p < ev.params.size(); ++p) list(headers + 8 * p, ev.params[p]);
    list(at + 8, ev.start);
    list(at + 16, ev.steer_unflagged);
    list(at + 24, ev.steer);
  }
  for (std::size_t g = 0; g < map.globals.size(); ++g) list(globals_at + 8 * g, map.globals[g]);
  return w.bytes();
}

// Gives one module to each event in kMatchLoopEvents, with the event number as its id.
// match_event_map addresses these modules and their nodes 1 and 2 in program 1, so the two
// functions must change together.
AbkFile match_loop_program() {
  AbkFile f;
  f.program = 1;
  for (const std::int32_t e : kMatchLoopEvents)
    f.modules.push_back(AbkModule{static_cast<std::uint16_t>(e), 8, e, {AbkNode{1, 1}, AbkNode{2, 1}}});
  return f;
}

AemMap match_event_map(std::size_t globals) {
  AemMap m;
  // Events are indexed by their number, so the numbers in kMatchLoopEvents must lie between 0 and
  // 81; the other entries stay empty.
  m.events.resize(82);
  for (const std::int32_t e : kMatchLoopEvents) {
    // Each event adds two targets and refers to them by index, so the third event in the list uses
    // targets 4 and 5.
    const auto start = static_cast<std::uint32_t>(m.targets.size());
    m.targets.push_back({1, static_cast<std::uint16_t>(e), 1});
    m.targets.push_back({1, static_cast<std::uint16_t>(e), 2});
    m.events[static_cast<std::size_t>(e)] = AemEvent{{}, {start}, {}, {start + 1}};
  }
  m.globals.resize(globals);
  return m;
}

// Offsets in this format count 4-byte words, so each section must start on a multiple of 4. Node
// offsets are computed before the nodes are written, and must agree with the record sizes below.
std::vector<std::uint8_t> trvx_map(const TrvxMap& map) {
  Writer w;
  w.text("xVRT").u8(0x03).u8(0x04);
  while (w.size() < 13) w.u8(0);
  w.u8(map.tracks).u8(map.slots).u8(map.per_track).u8(static_cast<std::uint8_t>(map.routers.size())).u8(0);
  w.u16_le(static_cast<std::uint16_t>(map.nodes.size()));
  while (w.size() < 36) w.u8(0);
  // Node offsets take 2 bytes each behind the 36-byte header, and the sum is rounded up to a word:
  // 3 nodes end at 42, so the first record is at 44, word 11.
  std::size_t at = (36 + 2 * map.nodes.size() + 3) / 4 * 4;
  for (const TrvxNode& n : map.nodes) {
    w.u16_le(static_cast<std::uint16_t>(at / 4));
    at += 12 + 4 * n.branches.size();
  }
  while (w.size() % 4 != 0) w.u8(0);
  for (const TrvxNode& n : map.nodes) {
    w.u32_le(std::uint32_t{n.id} | (static_cast<std::uint32_t>(n.repeat) & 0xF) << 28);
    // Packs the transition with the branch count from bit 8, the random flag at bit 13 and the
    // beats from bits 16 and 20. One branch with beats 4 and 1 and transition 0 gives 0x140100.
    // The count has five bits, so a node can declare at most 31 branches, and beat_a must stay
    // below 16 to keep out of beat_b.
    w.u32_le(std::uint32_t{n.transition} | static_cast<std::uint32_t>(n.branches.size() & 0x1F) << 8 |
             (n.random ? 0x2000u : 0u) | std::uint32_t{n.beat_a} << 16 | std::uint32_t{n.beat_b} << 20);
    w.u32_le(0);
    for (const TrvxBranch& b : n.branches)
      w.u8(static_cast<std::uint8_t>(b.low)).u8(static_cast<std::uint8_t>(b.high)).u16_le(b.target);
  }
  w.raw(map.events);
  while (w.size() % 4 != 0) w.u8(0);
  for (std::uint32_t r : map.routers) w.u32_le(r);
  const std::size_t lists_at = w.size();
  // The table has one entry more than there are lists: each entry ends one list and starts the
  // next. With lists of 1 and 3 words and the table at byte 100, the entries are 28, 29 and 32.
  std::size_t end = lists_at + 4 * (map.transitions.size() + 1);
  w.u32_le(static_cast<std::uint32_t>(end / 4));
  for (const auto& list : map.transitions) {
    end += 4 * list.size();
    w.u32_le(static_cast<std::uint32_t>(end / 4));
  }
  for (const auto& list : map.transitions)
    for (std::uint32_t word : list) w.u32_le(word);
  std::size_t segment_at = w.size() + 4 * (std::size_t{map.tracks} + 1);
  // Same scheme, one entry per track and a closing one. A track without segments repeats the
  // offset, which reads as an empty range.
  for (std::size_t t = 0; t <= map.tracks; ++t) {
    w.u32_le(static_cast<std::uint32_t>(segment_at / 4));
    if (t < map.segments.size()) segment_at += 8 * map.segments[t].size();
  }
  for (std::size_t t = 0; t < map.tracks && t < map.segments.size(); ++t)
    for (const auto& [position, length] : map.segments[t]) w.u32_le(position).u32_le(length);
  return w.bytes();
}

// Track 0 has two segments and three events; each clip track adds one segment, one node and one
// router. A clip track's node names itself as its branch target, so it repeats: track 1's node has
// index 2 and leads to 2.
TrvxMap beat_song(std::uint8_t clip_tracks) {
  constexpr std::uint8_t kNone = 0xFF;  // an event no router serves
  TrvxMap m;
  m.tracks = static_cast<std::uint8_t>(1 + clip_tracks);
  m.per_track = 3;
  m.nodes = {TrvxNode{1, 0, false, 0, 4, 1, {{0, 127, 0}}}, TrvxNode{2}};
  m.events = {0, 1, 2};
  m.routers = {trvx_router(0, 0), trvx_router(1, 0x40), trvx_router(1, 0)};
  m.transitions = {{}};
  m.segments = {{{0, 2000}, {100, 500}}};
  for (std::uint16_t t = 1; t <= clip_tracks; ++t) {
    const auto node = static_cast<std::uint16_t>(t + 1);
    // Segments are numbered over all tracks: track t's one segment is number t + 1.
    m.nodes.push_back(TrvxNode{static_cast<std::uint16_t>(t + 2), 0, false, 0, 2, 2, {{0, 127, node}}});
    // The router's index is taken before the router is added, so track 1 gets router 3. Each track
    // must supply per_track = 3 events, hence the two unserved ones.
    m.events.insert(m.events.end(), {static_cast<std::uint8_t>(m.routers.size()), kNone, kNone});
    m.routers.push_back(trvx_router(node, 0));
    // Tracks 1 and 2 both start at 0, track 3 at 4 and track 4 at 8. The case for 1 keeps t - 2
    // from wrapping below zero.
    const std::uint32_t first = t == 1 ? 0 : 4u * (t - 2u);
    m.segments.push_back({{first, 1000}});
  }
  return m;
}

std::vector<std::uint8_t> speech_header(const SpeechHeaderLayout& layout) {
  Writer w;
  // A given count replaces the real one in the header and in the bitmap sizes below, but the rows
  // written are still those in `entries`.
  const std::size_t e = layout.entry_count.value_or(static_cast<std::uint8_t>(layout.entries.size()));
  w.u16_le(layout.kind).u16_le(layout.key);
  w.u8(static_cast<std::uint8_t>((layout.once ? 0x80 : 0) | (layout.columns & 0x0F)));
  w.u8(static_cast<std::uint8_t>(e)).u8(static_cast<std::uint8_t>(layout.ring.size())).fill(3);
  w.u16_le(layout.grid_rows);
  for (const auto& [line, columns] : layout.entries) {
    w.u16_be(line);
    // Each row has exactly `columns` bytes behind its big-endian line number, short rows being
    // filled with 0, so rows can be found by multiplication.
    for (std::size_t c = 0; c < layout.columns; ++c) w.u8(c < columns.size() ? columns[c] : 0);
  }
  w.align(4);
  for (const std::uint32_t m : layout.masks) w.u32_le(m);
  if (layout.once) {
    w.u8(layout.parts);
    // One bit per entry, lowest bit first, rounded up to whole bytes: 10 entries take 2 bytes, and
    // entry 9 is bit 1 of the second. Entries beyond `available` get 0.
    for (std::size_t b = 0; b < (e + 7) / 8; ++b) {
      std::uint8_t byte = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t i = b * 8 + k;
        if (i < layout.available.size() && layout.available[i])
          byte = static_cast<std::uint8_t>(byte | 1u << k);
      }
      w.u8(byte);
    }
  }
  if (!layout.ring.empty()) w.u8(layout.ring_position).raw(layout.ring);
  // Row counts 0 and 0xFFFF mean that no grid follows; otherwise it has a bit for each entry and
  // row, so 3 entries by 5 rows take 2 bytes.
  if (layout.grid_rows >= 1 && layout.grid_rows <= 0xFFFE) {
    const std::size_t cells = e * layout.grid_rows;
    for (std::size_t b = 0; b < (cells + 7) / 8; ++b) {
      std::uint8_t byte = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t i = b * 8 + k;
        if (i < layout.grid.size() && layout.grid[i]) byte = static_cast<std::uint8_t>(byte | 1u << k);
      }
      w.u8(byte);
    }
  }
  return w.bytes();
}

// Event offsets count words from the start of the file, branch offsets words from the start of
// their event. A single event starts at byte 28, word 7; with one branch and no predicates its
// branch is at byte 44, so 11 - 7 = 4 is stored.
std::vector<std::uint8_t> speech_events(const std::vector<SpeechEventLayout>& events) {
  Writer w;
  w.fill(16).u32_le(static_cast<std::uint32_t>(events.size())).fill(4);
  const std::size_t slots = w.size();
  w.fill(2 * events.size());
  w.align(4);
  for (std::size_t k = 0; k < events.size(); ++k) {
    const SpeechEventLayout& ev = events[k];
    const std::size_t at = w.size();
    const auto word = static_cast<std::uint16_t>(at / 4);
    w.bytes()[slots + 2 * k] = static_cast<std::uint8_t>(word);
    w.bytes()[slots + 2 * k + 1] = static_cast<std::uint8_t>(word >> 8);
    w.u16_le(ev.id).u16_le(ev.lifetime).u16_le(ev.priority);
    w.u8(static_cast<std::uint8_t>(ev.branches.size()));
    // The predicate count shares this byte with the low nibble, so it can be at most 15.
    w.u8(static_cast<std::uint8_t>(ev.predicates.size() << 4 | (ev.low_nibble & 0x0F)));
    w.u8(static_cast<std::uint8_t>(ev.repeat_limit))
        .u8(static_cast<std::uint8_t>(ev.chance))
        .u8(ev.byte10)
        .u8(0);
    const std::size_t positions = w.size();
    w.fill(2 * ev.branches.size()).align(4);
    for (const std::uint8_t p : ev.predicates) w.u8(0).u8(p).u8(0);
    w.align(4);
    for (std::size_t b = 0; b < ev.branches.size(); ++b) {
      const SpeechBranchLayout& br = ev.branches[b];
      const auto m = static_cast<std::uint16_t>(w.size() / 4 - word);
      w.bytes()[positions + 2 * b] = static_cast<std::uint8_t>(m);
      w.bytes()[positions + 2 * b + 1] = static_cast<std::uint8_t>(m >> 8);
      w.u8(br.weight_code).u8(br.chance).u8(br.byte2).u8(br.byte3).u8(br.byte4).u8(br.byte5).fill(2);
      // The descriptor's distance in words: 3 for the branch's 12 fixed bytes plus one per mask,
      // so 5 with two masks.
      w.u8(static_cast<std::uint8_t>(3 + br.masks.size())).fill(3);  // the descriptor right behind
      for (const std::uint32_t mask : br.masks) w.u32_le(mask);
      w.u16_le(br.kind).u8(br.key_word).u8(br.mode).u8(static_cast<std::uint8_t>(br.columns.size())).fill(3);
      // Columns are padded to 12 bytes, which keeps the column bits and the next branch on a word
      // boundary.
      w.raw(br.columns).fill(12 - std::min<std::size_t>(br.columns.size(), 12));
      for (const std::uint32_t bits : br.column_bits) w.u32_le(bits);
    }
  }
  return w.bytes();
}

SpeechEventLayout sample_speech_event(std::uint16_t id, std::int8_t repeat_limit) {
  SpeechEventLayout e;
  e.id = id;
  e.priority = 5;
  e.chance = 100;
  e.repeat_limit = repeat_limit;
  SpeechBranchLayout b;
  // Must equal the bank kind in sample_commentary_headers, which ties the event to its lines.
  b.kind = 5;
  e.branches = {b};
  return e;
}

std::vector<std::uint8_t> sample_commentary_headers() {
  SpeechHeaderLayout bank;
  bank.kind = 5;
  bank.entries = {{4, {}}, {8, {}}, {12, {}}};
  bank.ring = {0xFF, 0xFF};
  return c0fb_container({{"PBP.hdr", speech_header(bank)}});
}

std::vector<std::uint8_t> sample_commentary_data(std::uint32_t rate) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t n = 1; n <= 3; ++n) {
    // Pads to the next fixed start. A stream of 36 mono frames takes about 600 bytes; one over
    // 1024 would be cut here by the next resize.
    out.resize(1024 * n, 0);
    const std::vector<std::uint8_t> line = schl_stream(rate, 1, 36, 36, n);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

std::vector<std::uint8_t> sample_player_headers() {
  SpeechHeaderLayout voice;
  voice.kind = kSampleOrdinaryLines;
  voice.key = 1;
  voice.entries = {{0, {}}, {57, {}}};
  return c0fb_container({{"P1.hdr", speech_header(voice)}});
}

std::map<std::string, std::vector<std::uint8_t>> sample_speech_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  files["/SPEECH/PLYRHDRS.BIG"] = sample_player_headers();
  files["/SPEECH/SPCHHDRS.BIG"] = sample_commentary_headers();
  std::vector<SpeechEventLayout> events;
  for (const std::uint16_t id : kSampleCommentaryEvents) events.push_back(sample_speech_event(id));
  files["/SPEECH/COMNTARY.EVT"] = speech_events(events);
  files["/SPEECH/PLAYERS.EVT"] = speech_events({sample_speech_event(kSamplePlayerEvent)});
  files["/SPEECH/SPCHDATS.BIG"] = BigWriter().add("PBP.dat", sample_commentary_data()).build();
  return files;
}

std::vector<std::uint8_t> wav_file(std::span<const float> stereo, std::uint32_t rate) {
  // Counts whole stereo frames of two 16-bit samples, so an odd last value is left out: 5 floats
  // give 2 frames, 8 bytes.
  const auto bytes = static_cast<std::uint32_t>(stereo.size() / 2 * 4);
  Writer w;
  w.text("RIFF").u32_le(36 + bytes).text("WAVE");
  w.text("fmt ").u32_le(16).u16_le(1).u16_le(2).u32_le(rate).u32_le(rate * 4).u16_le(4).u16_le(16);
  w.text("data").u32_le(bytes);
  for (std::size_t i = 0; i < stereo.size() / 2 * 2; ++i) {
    // Clamping keeps the rounded value within 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
    const float x = std::clamp(stereo[i], -1.0f, 1.0f);
    w.u16_le(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(x * 32767.0f))));
  }
  return w.bytes();
}

}  // namespace kovo_testkit
