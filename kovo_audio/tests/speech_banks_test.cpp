// The speech folder: speech headers and their tables, event tables, the commentary and the
// players' speech read from a disc, and a bank's lines.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_audio/speech/banks.hpp"
#include "kovo_audio/speech/speech_lookup.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace kovo_audio::speech {
namespace speech_banks_test {
namespace {

using kovo_testkit::SpeechBranchLayout;
using kovo_testkit::SpeechEventLayout;
using kovo_testkit::SpeechHeaderLayout;
using Data = std::vector<std::uint8_t>;

// Header, container and event parsing are expected to report a read past their bytes in exactly
// this wording, so a change to the message in one parser breaks the comparisons here.
constexpr std::string_view kOutside = "speech data outside its file";

// A success maps to the empty string, so comparing with an expected message fails cleanly when
// parsing unexpectedly succeeds, and the result can be streamed into a failure text without first
// checking which state it is in.
template <class T>
std::string error_of(const Result<T>& r) {
  return r ? std::string() : r.error().message();
}

// Three entries of two columns, once-only in two parts, a ring of two and a grid of two rows.
SpeechHeaderLayout full_spec() {
  // Each optional part of the header is switched on here, so tests that cut or alter this layout
  // reach the reads for masks, parts, availability, ring and grid alike.
  SpeechHeaderLayout s;
  s.kind = 0x2002;
  s.key = 7;
  s.columns = 2;
  // Each entry is a line number followed by one byte per column. 0x0102 has two different bytes,
  // so reading it in the wrong order would give 0x0201 and be noticed.
  s.entries = {{3, {1, 2}}, {0x0102, {3, 4}}, {9, {5, 6}}};
  s.masks = {0x11223344, 0xA0B0C0D0};
  s.once = true;
  s.parts = 2;
  s.available = {true, false, true};
  // 0xFF in both places, together with position 0, is the first state that parsing accepts; a bank
  // with another value in the ring is skipped.
  s.ring = {0xFF, 0xFF};
  s.grid_rows = 2;
  // Two rows over three entries need six flags.
  s.grid = {true, false, false, false, true, true};
  return s;
}

// Parsing has two layers: an error for malformed bytes, and an empty optional for a well-formed
// bank that is skipped. This helper records a test failure for the error but not for the skip, and
// gives nullopt for both, so a caller that expects a header still has to check for one.
std::optional<SpeechHeader> parsed(const Data& bytes, std::uint16_t id = 0) {
  auto h = SpeechHeader::parse("BANK.hdr", bytes, id);
  EXPECT_TRUE(h) << error_of(h);
  return h ? *h : std::nullopt;
}

TEST(SpeechHeader, ReadsEveryField) {
  const auto h = parsed(kovo_testkit::speech_header(full_spec()), 40);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->name, "BANK.hdr");
  EXPECT_EQ(h->kind, 0x2002);
  EXPECT_EQ(h->key, 7);
  // The id is the caller's argument handed through, not something read from the header bytes.
  EXPECT_EQ(h->id, 40);
  ASSERT_EQ(h->entries.size(), 3u);
  EXPECT_EQ(h->entries[0], (SpeechEntry{3 * 256, {1, 2}}));
  EXPECT_EQ(h->entries[1].offset, 0x0102u * 256);  // big-endian line numbers
  EXPECT_EQ(h->column_masks, (std::vector<std::uint32_t>{0x11223344, 0xA0B0C0D0}));
  EXPECT_TRUE(h->once);
  EXPECT_EQ(h->parts, 2);
  EXPECT_EQ(h->available, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(h->recent, (std::vector<std::uint8_t>{0xFF, 0xFF}));
  EXPECT_EQ(h->grid_rows, 2);
  EXPECT_EQ(h->grid, (std::vector<bool>{true, false, false, false, true, true}));
  // Position 1 makes parsing skip the bank, so an accepted header starts its ring at 0.
  EXPECT_EQ(h->recent_position, 0);
}

TEST(SpeechHeader, Shapes) {
  // No columns: two-byte entries, no masks, empty column bytes; all available without bit 7.
  SpeechHeaderLayout plain;
  plain.entries = {{1, {}}, {2, {}}};
  auto h = parsed(kovo_testkit::speech_header(plain));
  ASSERT_TRUE(h.has_value());
  EXPECT_TRUE(h->column_masks.empty());
  EXPECT_TRUE(h->entries[1].columns.empty());
  // The layout sets no availability flags; without the once-only bit the parser fills in true for
  // each entry.
  EXPECT_EQ(h->available, (std::vector<bool>{true, true}));
  EXPECT_EQ(h->parts, 0);
  EXPECT_TRUE(h->grid.empty());

  // No entries with bit 7 still needs the parts byte.
  SpeechHeaderLayout empty_once;
  empty_once.once = true;
  empty_once.parts = 3;
  Data bytes = kovo_testkit::speech_header(empty_once);
  // Twelve fixed bytes and the parts byte: with no entries there are no entry bytes and no
  // availability bits to add.
  ASSERT_EQ(bytes.size(), 13u);
  EXPECT_TRUE(parsed(bytes).has_value());
  // The byte removed is the parts byte, so the fixed part is still whole and the failure comes
  // from the once-only read.
  bytes.pop_back();
  EXPECT_EQ(error_of(SpeechHeader::parse("x", bytes, 0)), kOutside);

  // Grid rows 0 and 0xFFFF give no grid; one row reads ceil(E / 8) bytes.
  for (const std::uint16_t rows : {std::uint16_t{0}, std::uint16_t{0xFFFF}}) {
    SpeechHeaderLayout s = plain;
    s.grid_rows = rows;
    EXPECT_TRUE(parsed(kovo_testkit::speech_header(s))->grid.empty());
  }
  SpeechHeaderLayout one_row = plain;
  // The two entries copied from the plain layout stay and seven are appended. Nine is the smallest
  // count whose flags spill into a second grid byte.
  one_row.entries.resize(9, {5, {}});
  one_row.grid_rows = 1;
  one_row.grid.assign(9, false);
  // Flag 8 is the first one in the second byte, so a parser that rounded 9 / 8 down to one byte
  // would lose it.
  one_row.grid[8] = true;
  bytes = kovo_testkit::speech_header(one_row);
  // The fixed part and nine two-byte entries end at 30, two bytes bring that to 32, and nine flags
  // take the last two.
  EXPECT_EQ(bytes.size(), 12u + 18u + 2u + 2u);  // the grid follows the column masks' aligned place
  EXPECT_TRUE(parsed(bytes)->grid[8]);
}

// Lengths run from zero to one byte short of the whole, so each field of the full layout is cut at
// some step. The whole length is left out because it parses.
TEST(SpeechHeader, EveryCutIsOutsideItsFile) {
  const Data whole = kovo_testkit::speech_header(full_spec());
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const Data cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(error_of(SpeechHeader::parse("x", cut, 0)), kOutside) << n << " bytes";
  }
  // More entries declared than fit.
  SpeechHeaderLayout s;
  s.entries = {{1, {}}};
  // This overrides the declared count alone: the header claims 200 entries while bytes for one are
  // written, so the count must be checked against the size before entries are read.
  s.entry_count = 200;
  EXPECT_EQ(error_of(SpeechHeader::parse("x", kovo_testkit::speech_header(s), 0)), kOutside);
}

// Either sign of use is enough on its own: the first variant moves the ring position, the second
// fills one ring slot while the position stays at 0.
TEST(SpeechHeader, BankNotInItsFirstStateIsSkipped) {
  SpeechHeaderLayout moved = full_spec();
  moved.ring_position = 1;
  SpeechHeaderLayout used = full_spec();
  used.ring = {0xFF, 2};
  for (const SpeechHeaderLayout& s : {moved, used}) {
    auto h = SpeechHeader::parse("x", kovo_testkit::speech_header(s), 0);
    ASSERT_TRUE(h) << error_of(h);
    // The result is a success holding nothing. HeaderTable relies on that difference: it steps
    // over a skipped bank but gives up on an error.
    EXPECT_FALSE(h->has_value());
  }
}

// The cases fix three rules: "_Clone" and what follows it are dropped, a single ".hdr" is removed
// from the end, and the match is case-sensitive. So "a.hdr.hdr" keeps its first suffix and
// "BANK.HDR" keeps its whole name before ".dat" is added.
TEST(SpeechHeader, DataFileName) {
  const std::pair<const char*, const char*> names[] = {
      {"BANK_Clone_X.hdr", "BANK.dat"}, {"BANK.HDR", "BANK.HDR.dat"}, {"X.hdr", "X.dat"},
      {"X_Clone.hdr", "X.dat"},         {"plain", "plain.dat"},       {"a.hdr.hdr", "a.hdr.dat"}};
  for (const auto& [name, dat] : names) {
    SpeechHeader h;
    h.name = name;
    EXPECT_EQ(h.dat(), dat) << name;
  }
}

// The second argument of parse is the first id to hand out. A skipped bank uses up no id, so ids
// stay consecutive over the accepted headers and can't be worked out from a member's place in the
// container.
TEST(HeaderTable, IdsInOrderOfAcceptance) {
  SpeechHeaderLayout skipped = full_spec();
  skipped.ring_position = 1;
  const Data container = kovo_testkit::c0fb_container({{"A.hdr", kovo_testkit::speech_header(full_spec())},
                                                       {"B.hdr", kovo_testkit::speech_header(skipped)},
                                                       {"C.hdr", kovo_testkit::speech_header(full_spec())}});
  auto table = HeaderTable::parse(container, 30);
  ASSERT_TRUE(table) << error_of(table);
  ASSERT_EQ(table->headers.size(), 2u);
  EXPECT_EQ(table->headers[0].name, "A.hdr");
  EXPECT_EQ(table->headers[0].id, 30);
  EXPECT_EQ(table->headers[1].name, "C.hdr");
  EXPECT_EQ(table->headers[1].id, 31);  // the one B would have had

  // One bad member ends the table; a member past the container is outside it.
  const Data bad = kovo_testkit::c0fb_container(
      {{"A.hdr", kovo_testkit::speech_header(full_spec())}, {"B.hdr", Data(5, 0)}});
  EXPECT_EQ(error_of(HeaderTable::parse(bad, 0)), kOutside);
  Data past = kovo_testkit::c0fb_container({{"A.hdr", kovo_testkit::speech_header(full_spec())}});
  // Dropping one byte leaves the directory as it was, so the last member now ends one byte beyond
  // the container.
  past.resize(past.size() - 1);
  EXPECT_FALSE(error_of(HeaderTable::parse(past, 0)).empty());
  EXPECT_FALSE(HeaderTable::parse(Data{1, 2, 3}, 0).has_value());  // not a container
}

// Members may point at the same bytes, so a small container can ask for far more parsing than its
// size suggests. The cap is on the total header length read, not on the number of members.
TEST(HeaderTable, MembersSharingOneLargeHeaderAreCapped) {
  SpeechHeaderLayout big;
  // At two bytes each, 255 entries make the shared header at least 522 bytes long. Eight readings
  // of it can't exceed eight times a container that holds it, so the small case passes whatever
  // the directory adds.
  big.entries.assign(255, {1, {}});
  const Data header = kovo_testkit::speech_header(big);
  // Few members over one header are read; hundreds stop at 8 times the container's length.
  auto few = HeaderTable::parse(kovo_testkit::c0fb_sharing(8, header), 0);
  ASSERT_TRUE(few) << error_of(few);
  EXPECT_EQ(few->headers.size(), 8u);
  const Data shared = kovo_testkit::c0fb_sharing(2000, header);
  // The container's length is the yardstick for the measured work, so the parse has to run inside
  // the lambda.
  const auto run = kovo_testkit::measure(shared.size(), [&] { return HeaderTable::parse(shared, 0); });
  kovo_testkit::expect_bounded_work(run, "2000 members over one header");
  ASSERT_TRUE(run.result);
  // The outer layer says whether the measured call delivered a result, the inner one is the parse
  // result itself, hence the dereference before the error is read.
  EXPECT_EQ(error_of(*run.result), "speech headers larger than their file");
}

// Ten entries in three parts give shares of 10 / 3 = 3, and the last share also takes the
// remainder: entries 0 to 2, 3 to 5 and 6 to 9. A number past the last part wraps, so 4 picks
// share 4 % 3 = 1.
TEST(HeaderTable, PartitionCutsOnceOnlyBanksIntoShares) {
  SpeechHeaderLayout once;
  once.entries.assign(10, {1, {}});
  once.once = true;
  once.parts = 3;
  once.available.assign(10, true);
  SpeechHeaderLayout always = once;
  // The parts count stays at 3 in this copy, which shows that the once-only bit, not the count,
  // decides whether partition touches a bank.
  always.once = false;
  const Data container = kovo_testkit::c0fb_container(
      {{"once", kovo_testkit::speech_header(once)}, {"always", kovo_testkit::speech_header(always)}});
  auto table = HeaderTable::parse(container, 0);
  ASSERT_TRUE(table) << error_of(table);
  // The range is half-open: entry `to` stays false.
  const auto share = [](std::size_t from, std::size_t to) {
    std::vector<bool> a(10, false);
    for (std::size_t k = from; k < to; ++k) a[k] = true;
    return a;
  };
  const std::pair<std::uint32_t, std::vector<bool>> cases[] = {
      {0, share(0, 3)}, {1, share(3, 6)}, {2, share(6, 10)}, {4, share(3, 6)}};
  for (const auto& [n, expected] : cases) {
    // One table is partitioned again and again, so each call must set the flags afresh. Merely
    // clearing flags would leave nothing of share 1 after share 0 had been applied.
    table->partition(n);
    EXPECT_EQ(table->headers[0].available, expected) << "share " << n;
    EXPECT_EQ(table->headers[1].available, std::vector<bool>(10, true));
  }
}

// An event of two predicates and two branches.
SpeechEventLayout full_event(std::uint16_t id = 0x12) {
  SpeechEventLayout e;
  e.id = id;
  e.lifetime = 300;
  e.priority = 7;
  e.repeat_limit = 2;
  e.chance = -5;
  // 19 is the largest predicate word these tests accept; FormatErrors uses 20 to go one past it.
  e.predicates = {3, 19};
  SpeechBranchLayout a;
  a.weight_code = 0x45;
  a.chance = 60;
  // These two bytes have no set bit in common. FormatErrors sets the same bit in both and expects
  // the branch to be refused.
  a.byte2 = 0x0F;
  a.byte3 = 0xF0;
  a.masks = {0x1, 0x80000000};
  a.kind = 0x2003;
  a.key_word = 19;
  a.mode = 2;
  a.columns = {0, 5, 19};
  a.column_bits = {0xF, 0xF0, 0xF00};
  SpeechBranchLayout b;
  b.weight_code = 0x20;
  // A value of 7 is accepted here, while FormatErrors expects 5 to be refused.
  b.byte4 = 7;
  // A branch carries one mask for each predicate of its event, so this length has to follow the
  // predicates above.
  b.masks = {0, 0};
  e.branches = {a, b};
  return e;
}

TEST(SpeechEvent, ReadsEveryField) {
  // The wanted event is placed second, so the lookup has to match the id and can't just take the
  // first record.
  const Data table = kovo_testkit::speech_events({full_event(1), full_event(0x12)});
  auto ev = SpeechEvent::parse(table, 0x12);
  ASSERT_TRUE(ev) << error_of(ev);
  EXPECT_EQ(ev->id, 0x12);
  EXPECT_EQ(ev->lifetime, 300);
  EXPECT_EQ(ev->priority, 7);
  EXPECT_EQ(ev->repeat_limit, 2);
  // A negative value shows that the chance is read as signed.
  EXPECT_EQ(ev->chance, -5);
  EXPECT_EQ(ev->predicates, (std::vector<std::uint8_t>{3, 19}));
  ASSERT_EQ(ev->branches.size(), 2u);
  const EventBranch& a = ev->branches[0];
  EXPECT_EQ(a.weight, 80u);  // 5 x 16
  EXPECT_EQ(a.chance, 60);
  EXPECT_EQ(a.masks, (std::vector<std::uint32_t>{0x1, 0x80000000}));
  EXPECT_EQ(a.kind, 0x2003);
  EXPECT_EQ(a.key_word, 19);
  EXPECT_EQ(a.mode, 2);
  EXPECT_EQ(a.columns, (std::vector<std::uint8_t>{0, 5, 19}));
  EXPECT_EQ(a.column_bits, (std::vector<std::uint32_t>{0xF, 0xF0, 0xF00}));
  EXPECT_EQ(ev->branches[1].weight, 0u);  // a zero low part weighs nothing
  EXPECT_TRUE(ev->branches[1].columns.empty());

  // No predicates: no masks.
  SpeechEventLayout bare;
  bare.id = 4;
  bare.branches = {SpeechBranchLayout{}};
  auto b = SpeechEvent::parse(kovo_testkit::speech_events({bare}), 4);
  ASSERT_TRUE(b) << error_of(b);
  EXPECT_TRUE(b->predicates.empty());
  EXPECT_TRUE(b->branches[0].masks.empty());
}

TEST(SpeechEvent, BranchWeights) {
  // The low five bits are multiplied by 4 to the power of the top three. 0x45 has 5 below and 2
  // above, giving 5 x 16 = 80; 0xE0 has 7 above but 0 below and so gives 0.
  const std::pair<std::uint8_t, std::uint32_t> codes[] = {
      {0x01, 1}, {0x1F, 31}, {0x45, 80}, {0x21, 4}, {0xE1, 16384}, {0xFF, 31u * 16384}, {0xE0, 0}};
  // The plus sign promotes the byte to int, so a failure prints a number and not a character.
  for (const auto& [code, weight] : codes) EXPECT_EQ(branch_weight(code), weight) << +code;
}

// The unchanged event parses, as ReadsEveryField shows, so each error comes from the single change
// its case makes. The messages also pin which part is blamed, and the index of the branch or
// descriptor.
TEST(SpeechEvent, FormatErrors) {
  struct Case {
    const char* name;
    // The lambdas below capture nothing, which is what lets them convert to a plain function
    // pointer.
    void (*change)(SpeechEventLayout&);
    const char* message;
  };
  const Case cases[] = {
      {"low nibble", [](SpeechEventLayout& e) { e.low_nibble = 1; }, "unsupported speech event 0x12 root"},
      {"byte 10", [](SpeechEventLayout& e) { e.byte10 = 1; }, "unsupported speech event 0x12 root"},
      {"predicate word", [](SpeechEventLayout& e) { e.predicates[1] = 20; },
       "unsupported speech event 0x12 predicates"},
      {"bytes 2 and 3", [](SpeechEventLayout& e) { e.branches[1].byte2 = e.branches[1].byte3 = 1; },
       "unsupported speech event 0x12 branch 1"},
      {"byte 4", [](SpeechEventLayout& e) { e.branches[1].byte4 = 5; },
       "unsupported speech event 0x12 branch 1"},
      {"byte 5", [](SpeechEventLayout& e) { e.branches[0].byte5 = 1; },
       "unsupported speech event 0x12 branch 0"},
      {"five columns",
       [](SpeechEventLayout& e) {
         // Columns and their bits are resized together, so the refusal is about the number of
         // columns and not about two lists of different length.
         e.branches[0].columns.assign(5, 1);
         e.branches[0].column_bits.assign(5, 0);
       },
       "unsupported speech event 0x12 descriptor 0"},
      {"mode", [](SpeechEventLayout& e) { e.branches[0].mode = 3; },
       "unsupported speech event 0x12 descriptor 0"},
      {"key word", [](SpeechEventLayout& e) { e.branches[1].key_word = 20; },
       "unsupported speech event 0x12 descriptor 1"},
      {"column word", [](SpeechEventLayout& e) { e.branches[0].columns[2] = 20; },
       "unsupported speech event 0x12 descriptor 0"},
  };
  for (const Case& c : cases) {
    SpeechEventLayout e = full_event();
    c.change(e);
    EXPECT_EQ(error_of(SpeechEvent::parse(kovo_testkit::speech_events({e}), 0x12)), c.message) << c.name;
  }
  EXPECT_EQ(error_of(SpeechEvent::parse(kovo_testkit::speech_events({full_event(1)}), 0x12)),
            "unsupported speech event 0x12: no root");
  // The slot count takes bytes 16 to 19, so 19 bytes end one short of it.
  EXPECT_EQ(error_of(SpeechEvent::parse(Data(19, 0), 0)), kOutside);
  // A record cut short of its branches.
  Data cut = kovo_testkit::speech_events({full_event()});
  cut.resize(cut.size() - 20);  // the last descriptor
  EXPECT_EQ(error_of(SpeechEvent::parse(cut, 0x12)), kOutside);
}

TEST(SpeechEvent, IndexSlots) {
  // Two slots with one id: the first wins.
  SpeechEventLayout first = full_event();
  first.lifetime = 1;
  SpeechEventLayout second = full_event();
  second.lifetime = 2;
  auto ev = SpeechEvent::parse(kovo_testkit::speech_events({first, second}), 0x12);
  ASSERT_TRUE(ev) << error_of(ev);
  EXPECT_EQ(ev->lifetime, 1);

  // A slot past the table's end is skipped.
  Data table = kovo_testkit::speech_events({first, second});
  // These two bytes belong to the first slot. Once they point past the table the lookup goes on to
  // the second slot, which has the same id, and finds lifetime 2.
  table[24] = 0xFF;
  table[25] = 0xFF;
  ev = SpeechEvent::parse(table, 0x12);
  ASSERT_TRUE(ev) << error_of(ev);
  EXPECT_EQ(ev->lifetime, 2);

  // A table declaring 2^32 - 1 slots visits only those inside it.
  Data huge(26, 0);
  // The declared count can't serve as the loop bound: the walk has to stop where the 26 bytes end,
  // or the measured work would grow with the count.
  huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;
  huge[24] = 0xFF;
  const auto run = kovo_testkit::measure(huge.size(), [&] { return SpeechEvent::parse(huge, 3); });
  kovo_testkit::expect_bounded_work(run, "2^32 - 1 slots in 26 bytes");
  ASSERT_TRUE(run.result);
  EXPECT_EQ(error_of(*run.result), "unsupported speech event 0x3: no root");
}

// A disc with the five speech files: two player banks (voice 1's ordinary lines and its shot
// lines), one commentary bank, the fifteen commentary events and the player event.
struct SpeechDisc {
  // The five buffers are the file contents that iso() writes. They stay separate so that a test
  // can copy the disc and replace one of them before building the image.
  Data player_headers;
  Data commentary_headers;
  Data commentary_events;
  Data player_events;
  Data data_archive;

  SpeechDisc() {
    SpeechHeaderLayout ordinary;
    ordinary.kind = kOrdinaryLines;
    ordinary.key = 1;
    ordinary.columns = 2;
    ordinary.entries = {{0, {4, 5}}, {57, {6, 7}}, {58, {8, 9}}};
    ordinary.masks = {1, 2};
    SpeechHeaderLayout shots = ordinary;
    shots.kind = kShotLines;
    // The entries are still those of the ordinary bank; with one column, just the first of their
    // two values counts, and the masks shrink to match.
    shots.columns = 1;
    shots.masks = {1};
    SpeechHeaderLayout other;
    other.kind = 0x2002;
    other.key = 150;
    other.entries = {{0, {}}};
    // None of these three is skipped, so they take ids 0 to 2 and the commentary bank begins at 3.
    player_headers = kovo_testkit::c0fb_container({{"P1.hdr", kovo_testkit::speech_header(ordinary)},
                                                   {"P1S.hdr", kovo_testkit::speech_header(shots)},
                                                   {"P150.hdr", kovo_testkit::speech_header(other)}});
    commentary_headers =
        kovo_testkit::c0fb_container({{"PBP.hdr", kovo_testkit::speech_header(full_spec())}});
    std::vector<SpeechEventLayout> events;
    for (const std::uint16_t id : kCommentaryEvents) events.push_back(full_event(id));
    commentary_events = kovo_testkit::speech_events(events);
    player_events = kovo_testkit::speech_events({full_event(kPlayerEvent)});
    // The 64 bytes hold no SCHl stream, and opening the commentary is still expected to succeed
    // with this member listed.
    data_archive = kovo_testkit::BigWriter().add("PBP.dat", Data(64, 1)).build();
  }

  kovo_assets::iso::Iso iso(const char* leave_out = nullptr) const {
    kovo_testkit::IsoBuilder b;
    const std::pair<const char*, const Data*> files[] = {{"/SPEECH/PLYRHDRS.BIG", &player_headers},
                                                         {"/SPEECH/SPCHHDRS.BIG", &commentary_headers},
                                                         {"/SPEECH/COMNTARY.EVT", &commentary_events},
                                                         {"/SPEECH/PLAYERS.EVT", &player_events},
                                                         {"/SPEECH/SPCHDATS.BIG", &data_archive}};
    for (const auto& [path, bytes] : files) {
      // Comparing through string_view matches the text; comparing the two pointers would depend on
      // where the literals are stored.
      if (leave_out == nullptr || std::string_view(path) != leave_out) b.add_file(path, *bytes);
    }
    auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
    // ASSERT_TRUE returns without a value, so it can't be used in a function that returns an Iso.
    EXPECT_TRUE(iso) << error_of(iso);
    return std::move(*iso);
  }
};

TEST(Commentary, OpensFromTheDisc) {
  const SpeechDisc disc;
  auto iso = disc.iso();
  auto c = Commentary::open(iso);
  ASSERT_TRUE(c) << error_of(c);
  ASSERT_EQ(c->headers.headers.size(), 1u);
  EXPECT_EQ(c->headers.headers[0].id, 3);  // after the three player banks
  EXPECT_EQ(c->events.size(), 15u);
  EXPECT_EQ(c->events.at(19).id, 19);
  ASSERT_EQ(c->archive.size(), 1u);
  EXPECT_EQ(c->archive[0].name, "PBP.dat");

  // All or nothing: one missing event, or one missing file, leaves no commentary.
  SpeechDisc without = disc;
  std::vector<SpeechEventLayout> events;
  for (const std::uint16_t id : kCommentaryEvents) {
    // Event 18 is the 0x12 named in the expected message, which prints ids in hex.
    if (id != 18) events.push_back(full_event(id));
  }
  without.commentary_events = kovo_testkit::speech_events(events);
  auto no_18 = without.iso();
  EXPECT_EQ(error_of(Commentary::open(no_18)), "unsupported speech event 0x12: no root");
  // The player headers are on this list because their count fixes the first commentary id, so the
  // commentary can't be numbered without them.
  for (const char* path :
       {"/SPEECH/PLYRHDRS.BIG", "/SPEECH/SPCHHDRS.BIG", "/SPEECH/COMNTARY.EVT", "/SPEECH/SPCHDATS.BIG"}) {
    auto missing = disc.iso(path);
    EXPECT_FALSE(Commentary::open(missing).has_value()) << path;
  }
}

TEST(PlayerSpeech, LinesByVoiceFromTheLineTables) {
  const SpeechDisc disc;
  auto iso = disc.iso();
  auto s = PlayerSpeech::load(iso);
  ASSERT_TRUE(s) << error_of(s);
  ASSERT_TRUE(s->event.has_value());
  EXPECT_EQ(s->event->id, kPlayerEvent);
  ASSERT_EQ(s->lines.count(1), 1u);
  // Each line holds the looked-up row if there is one, the line number, and the two column bytes.
  const std::vector<PlayerLine> expected = {
      {3258, 0, 4, 5}, {3259, 57, 6, 7}, {std::nullopt, 58, 8, 9}};  // 58 is no row of the table
  EXPECT_EQ(s->lines.at(1), expected);
  // Shot lines of voice 1: no row known; one column, so no second byte.
  ASSERT_EQ(s->shot_lines.count(1), 1u);
  EXPECT_EQ(s->shot_lines.at(1)[1], (PlayerLine{std::nullopt, 57, 6, 0xFF}));
  // Voice 150 has no table.
  EXPECT_EQ(s->lines.at(150), (std::vector<PlayerLine>{{std::nullopt, 0, 0xFF, 0xFF}}));

  // The event is held as an optional, but a missing event file still fails the whole load.
  auto missing = disc.iso("/SPEECH/PLAYERS.EVT");
  EXPECT_FALSE(PlayerSpeech::load(missing).has_value());
}

TEST(SpeechLookup, BisectsWhatTheTablesHold) {
  EXPECT_EQ(speech_lookup::lookup(1, 0), 3258);
  EXPECT_EQ(speech_lookup::lookup(1, 57), 3259);
  EXPECT_EQ(speech_lookup::lookup(1, 125), 3260);
  EXPECT_EQ(speech_lookup::lookup(1, 159), 3261);
  // 58 falls in the gap between the rows for 57 and 125, and 200 lies past the last row, so the
  // search is tried on both kinds of miss.
  EXPECT_EQ(speech_lookup::lookup(1, 58), std::nullopt);
  EXPECT_EQ(speech_lookup::lookup(1, 200), std::nullopt);
  EXPECT_EQ(speech_lookup::lookup(150, 0), std::nullopt);
  EXPECT_EQ(speech_lookup::lookup_shot(1, 0), std::nullopt);
  // This equals the number of hits above, so adding rows to the tables means updating the count,
  // and perhaps the expected misses too.
  EXPECT_EQ(speech_lookup::known_rows(), 4u);
}

TEST(Lines, DecodesEachStreamOfTheDataFile) {
  const auto stream = [](std::int8_t code) {
    kovo_testkit::SchlWriter w;
    w.header(kovo_testkit::pt_xa_header(22050, 1, 28));
    std::array<std::int8_t, 28> codes{};
    // With predictor 0 and shift code 12 each code is its own sample, so the sign of the code
    // tells later which of the two streams was decoded.
    codes.fill(code);
    const kovo_testkit::SchlChannel c[] = {
        kovo_testkit::SchlChannel{0, 0, {kovo_testkit::xa_frame(0, 12, codes)}}};
    w.data(28, c).end();
    // Padding puts the stream appended next on the 16-byte grid, where streams are searched for,
    // whatever length this one has.
    w.align(16);
    return w.bytes();
  };
  Data file = stream(1);
  const Data second = stream(-1);
  file.insert(file.end(), second.begin(), second.end());
  auto lines = Lines::from("PBP.dat", file);
  ASSERT_TRUE(lines) << error_of(lines);
  ASSERT_EQ(lines->streams.size(), 2u);
  const auto a = lines->clip(0);
  const auto b = lines->clip(1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->samples.size(), 28u);
  EXPECT_GT(a->samples[0], 0);
  EXPECT_LT(b->samples[0], 0);
  // An index equal to the number of streams gives an empty result.
  EXPECT_FALSE(lines->clip(2).has_value());
}

}  // namespace
}  // namespace speech_banks_test
}  // namespace kovo_audio::speech
