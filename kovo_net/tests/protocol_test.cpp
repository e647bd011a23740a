/*
 * Checks the byte layout of the netplay messages, the limits their decoder enforces, and the path
 * of a long message through datagrams and back. Messages are encoded, compared with bytes written
 * by hand and decoded again, often with one byte changed or cut off. Pad traffic is coded as
 * differences from the frame before, so several tests hold stored or shortened runs against a
 * plain encoding of the same frames. On the sending side a message is split into pieces that each
 * end in a token; on the receiving side a datagram is opened, decoded as a piece and added to a
 * reassembly until the whole encoding comes out. Times are passed in by the tests, so expiry does
 * not depend on the clock.
 */
#include "kovo_net/netplay/protocol.hpp"

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "kovo_net/netplay/transport.hpp"
#include "kovo_net/tests/fake_world.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace protocol_test {
namespace {

using namespace kovo_net::netplay::protocol;
using kovo_net::netplay::Address;
using kovo_net::netplay::Input;
using kovo_net::netplay::OwnedWorld;
using kovo_net::netplay::Time;
using kovo_net::netplay::game::Frame;
using kovo_net::netplay::wire::DecodeError;
using kovo_net::netplay::wire::Reader;
using kovo_net::netplay::wire::Writer;
using kovo_net_test::FakeDisc;
using kovo_net_test::FakeWorld;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

const FakeDisc kDisc;

// The first argument is taken by value, so a shared head can be extended again and again without
// being changed itself.
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes zeros(std::size_t n) { return Bytes(n, std::uint8_t{0}); }

// The argument grows only the world's padding, which lets a test reach an exact world size while
// the other fields stay valid.
MatchSetup a_setup(std::size_t padding = 0) {
  auto world = std::make_unique<FakeWorld>();
  world->at_tick = 77;
  world->padding.assign(padding, std::uint8_t{0x5A});
  MatchSetup s;
  s.court = "pier";
  s.teams = {3, 49};
  s.players = {1, 2, 3, 305, 306, 307};
  s.seed = 0xDEADBEEF;
  s.seat_teams = {0, 1, 0, 1, 0, 1};
  s.world = OwnedWorld(std::move(world));
  s.looks = {1, 2, 3};
  s.roster = {9};
  return s;
}

// A run of frames coded in one go, each against the one before it: the reference the server's
// stored codes are held against.
FrameRun frame_run(std::span<const Frame> frames) {
  FrameRun run;
  // The first frame is coded against an empty one, so a run can be read without knowing any
  // earlier frame.
  Frame previous;
  for (const auto& frame : frames) {
    run.add(frame_code(frame, previous));
    previous = frame;
  }
  return run;
}

// Returns a fresh buffer for easy comparison. The tests of buffer reuse call the four-argument
// form with a buffer of their own.
Bytes fitted_frames(const Frames& head, const FrameRun& run, std::size_t count) {
  Bytes out;
  kovo_net::netplay::protocol::fitted_frames(head, run, count, out);
  return out;
}

Input rec(std::uint16_t move, std::uint16_t buttons = 0) {
  Input in;
  in.move_word = move;
  in.buttons = buttons;
  return in;
}

// --- Header and kinds ----------------------------------------------------------------------------

struct DecodeCase {
  const char* what;
  Bytes bytes;
  std::optional<Message> message;  // none: `error`
  // Counts only when no message is expected, and its default spares the cut-off cases from naming
  // an error.
  DecodeError error = DecodeError::short_data();
};

TEST(MessageDecode, HeaderAndSmallBodies) {
  // An encoding starts with the marker 0x53, the version 0x19 (25) and the kind. The marker is
  // checked before the version: 0x52 with version 0x18 is reported as not ours, while 0x53 with
  // 0x18 gives version 24.
  const DecodeCase cases[] = {
      {"leave", {0x53, 0x19, 0x06}, Message{Leave{}}},
      {"trailing byte", {0x53, 0x19, 0x06, 0x00}, {}, DecodeError::bad("trailing bytes")},
      {"older version", {0x53, 0x18, 0x06}, {}, DecodeError::version(24)},
      {"version 22", {0x53, 0x16, 0x06}, {}, DecodeError::version(22)},
      {"not ours", {0x52, 0x18, 0x06}, {}, DecodeError::not_ours()},
      {"marker alone", {0x53}, {}, DecodeError::short_data()},
      {"nothing", {}, {}, DecodeError::short_data()},
      {"no kind", {0x53, 0x19}, {}, DecodeError::short_data()},
      {"ready cut", {0x53, 0x19, 0x02}, {}, DecodeError::short_data()},
      {"ready 2", {0x53, 0x19, 0x02, 0x02}, {}, DecodeError::bad("flag")},
      {"ready 1", {0x53, 0x19, 0x02, 0x01}, Message{Ready{true}}},
      {"refuse no match", {0x53, 0x19, 0x11, 0x07}, Message{Refuse{Refusal::NoMatch}}},
      {"refuse 8", {0x53, 0x19, 0x11, 0x08}, {}, DecodeError::bad("refusal")},
      {"close 3", {0x53, 0x19, 0x17, 0x03}, Message{Close{CloseReason::Fault}}},
      {"close 4", {0x53, 0x19, 0x17, 0x04}, {}, DecodeError::bad("close reason")},
      {"side any byte", {0x53, 0x19, 0x0A, 0xEE}, Message{Side{0xEE}}},
      {"rematch cut", {0x53, 0x19, 0x08, 1, 0, 0}, {}, DecodeError::short_data()},
      {"list matches six bytes", {0x53, 0x19, 0x07, 1, 0, 0}, {}, DecodeError::short_data()},
      {"list matches without cookie", {0x53, 0x19, 0x07, 1, 0, 0, 0}, {}, DecodeError::short_data()},
      {"list matches", cat({0x53, 0x19, 0x07, 1, 0, 0, 0}, zeros(16)), Message{ListMatches{1, {}}}},
      {"challenge", cat({0x53, 0x19, 0x1A}, Bytes(16, 0xAB)),
       Message{Challenge{Cookie{0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB,
                                0xAB, 0xAB, 0xAB}}}},
      {"challenge cut", cat({0x53, 0x19, 0x1A}, Bytes(15, 0xAB)), {}, DecodeError::short_data()},
      {"part empty piece", {0x53, 0x19, 0x20, 0x34, 0x12, 0, 1}, Message{Part{0x1234, 0, 1, {}}}},
      {"part six bytes", {0x53, 0x19, 0x20, 0x34, 0x12, 0}, {}, DecodeError::short_data()},
      {"part index 3 of 3", {0x53, 0x19, 0x20, 0, 0, 3, 3}, {}, DecodeError::bad("part")},
      {"pick 49 bytes", cat({0x53, 0x19, 0x0B, 49}, zeros(49)), {}, DecodeError::bad("length")},
      {"ping", {0x53, 0x19, 0x05, 0xFF, 0xFF, 0xFF, 0xFF}, Message{Ping{4294967295u}}},
      {"pong", {0x53, 0x19, 0x16, 0xFF, 0xFF, 0xFF, 0xFF, 0x05}, Message{Pong{4294967295u, 5}}},
      {"lobby name not utf-8",
       {0x53, 0x19, 0x12, 1, 0, 0, 2, 0xC3, 0x28, 0, 0, 0, 0, 0, 0},
       {},
       DecodeError::bad("text")},
      {"lobby ready 2", {0x53, 0x19, 0x12, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0}, {}, DecodeError::bad("flag")},
  };
  for (const auto& c : cases) {
    const auto got = Message::decode(c.bytes, kDisc);
    if (c.message) {
      ASSERT_TRUE(got) << c.what << ": " << got.error().to_string();
      EXPECT_EQ(*got, *c.message) << c.what;
      // Encoding the decoded message must give the same bytes back, which also catches a field
      // that is read wrongly but compares equal.
      EXPECT_EQ(got->encode(), c.bytes) << c.what;
    } else {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error(), c.error) << c.what << ": " << got.error().to_string();
    }
  }
}

TEST(MessageDecode, UnknownKindBytesAreRefused) {
  for (int kind = 0; kind < 256; ++kind) {
    const bool known = (kind >= 1 && kind <= 12) || (kind >= 16 && kind <= 26) || kind == 32 || kind == 33;
    if (known) continue;
    // There is no body after the kind, yet the error is about the kind and not about short data,
    // so the kind has to be judged before any body is read.
    const Bytes bytes{0x53, 0x19, static_cast<std::uint8_t>(kind)};
    const auto got = Message::decode(bytes, kDisc);
    ASSERT_FALSE(got) << kind;
    EXPECT_EQ(got.error(), DecodeError::bad("message kind")) << kind;
  }
}

TEST(MessageEncode, SizesOfTheChallengeMessages) {
  const Message list{ListMatches{1, {}}};
  EXPECT_EQ(list.encode(), cat({0x53, 0x19, 0x07, 0x01, 0x00, 0x00, 0x00}, zeros(16)));
  // Three header bytes, a four-byte number and a 16-byte cookie make 23. The challenge has no
  // number and takes 19.
  EXPECT_EQ(Message{ListMatches{}}.encode().size(), 23u);
  EXPECT_EQ(Message{Challenge{}}.encode().size(), 19u);
  const Bytes join = Message{Join{}}.encode();
  // Three header bytes, one each for the empty name, the empty joiner list and the absent set-up,
  // then a 32-byte fingerprint and a 16-byte cookie: 3 + 3 + 48 = 54.
  EXPECT_EQ(join.size(), 54u);
  EXPECT_EQ(join, cat({0x53, 0x19, 0x01, 0x00, 0x00, 0x00}, zeros(48)));
  for (std::size_t cut = 3; cut < join.size(); ++cut) {
    const auto got = Message::decode(std::span(join).first(cut), kDisc);
    ASSERT_FALSE(got) << cut;
    EXPECT_EQ(got.error(), DecodeError::short_data()) << cut;
  }
}

TEST(MessageJoin, SidesCookieAndPresenceByte) {
  Join j;
  j.name = "Dock Street";
  j.joiners = {{"Ann", std::nullopt}, {"Bo", 1}};
  // One mark at the first byte of the fingerprint and one at the last byte of the cookie pin down
  // both ends of the fixed fields.
  j.disc[0] = 0x11;
  j.cookie[15] = 0x22;
  const Bytes bytes = Message{j}.encode();
  // name, count, "Ann" with 0xFF, "Bo" with 1, presence 0, then the fingerprint and the cookie
  const Bytes head = {0x53, 0x19, 0x01, 11,  'D', 'o', 'c',  'k', ' ', 'S', 't', 'r', 'e', 'e',
                      't',  2,    3,    'A', 'n', 'n', 0xFF, 2,   'B', 'o', 1,   0,   0x11};
  // The line below builds a range of this length from the encoding, so a shorter one has to end
  // the test first.
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
  EXPECT_EQ(bytes.back(), 0x22);
  EXPECT_EQ(Message::decode(bytes, kDisc), Message{j});

  Join creating = j;
  creating.create = a_setup();
  Bytes with = Message{creating}.encode();
  // The expected head ends with the presence byte and the first fingerprint byte, so presence is
  // the second from the end: index 25 of 27. Everything before it is the same with a set-up, so
  // the index holds there too.
  const std::size_t presence = head.size() - 2;
  ASSERT_EQ(with[presence], 1);
  with[presence] = 7;  // any non-zero presence byte is present
  const auto got = Message::decode(with, kDisc);
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ(*got, Message{creating});

  Join many = j;
  // Encoding does not enforce the limit, so the test can write seven joiners and see the decoder
  // refuse them.
  many.joiners.assign(7, Joiner{"x", 0});
  EXPECT_EQ(Message::decode(Message{many}.encode(), kDisc).error(), DecodeError::bad("length"));
}

TEST(MessageLists, LimitsOfLobbyMatchListChecksumsAndInRound) {
  Lobby lobby{std::vector<SeatEntry>(6, SeatEntry{1, 0, "p", true, {1, 2}}), 5};
  EXPECT_TRUE(Message::decode(Message{lobby}.encode(), kDisc));
  // Six seats were accepted just above. The same message with a seventh differs in nothing but the
  // count, so the refusal can only come from the limit. The lists below follow this pattern with
  // 64 and 65 entries.
  lobby.seats.push_back(lobby.seats[0]);
  EXPECT_EQ(Message::decode(Message{lobby}.encode(), kDisc).error(), DecodeError::bad("length"));

  MatchList list{9, std::vector<MatchInfo>(64, MatchInfo{"m", "court", 6, true, false})};
  EXPECT_EQ(Message::decode(Message{list}.encode(), kDisc), Message{list});
  list.rows.push_back(list.rows[0]);
  EXPECT_EQ(Message::decode(Message{list}.encode(), kDisc).error(), DecodeError::bad("length"));

  Checksums sums{std::vector<Checksum>(64, Checksum{1, 0xFFFFFFFFFFFFFFFFull})};
  EXPECT_EQ(Message::decode(Message{sums}.encode(), kDisc), Message{sums});
  sums.entries.push_back(sums.entries[0]);
  EXPECT_EQ(Message::decode(Message{sums}.encode(), kDisc).error(), DecodeError::bad("length"));

  const Bytes inner = Message{Ready{true}}.encode();
  const Message wrapped{InRound{3, inner}};
  const auto back = Message::decode(wrapped.encode(), kDisc);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->get_if<InRound>()->round, 3u);
  // The wrapper hands out the inner encoding as plain bytes. Reading it takes a second decode, as
  // the next check does.
  EXPECT_EQ(back->get_if<InRound>()->inner, inner);
  EXPECT_EQ(Message::decode(back->get_if<InRound>()->inner, kDisc), Message{Ready{true}});
  // All-zero bytes do not start with the marker and are no message, yet the wrapper is accepted:
  // its decoder checks the block's length, 306000 at most, and leaves the content alone.
  EXPECT_TRUE(Message::decode(Message{InRound{1, zeros(306000)}}.encode(), kDisc));
  EXPECT_EQ(Message::decode(Message{InRound{1, zeros(306001)}}.encode(), kDisc).error(),
            DecodeError::bad("length"));
  EXPECT_EQ(Message::decode(Message{State{1, zeros(306001)}}.encode(), kDisc).error(),
            DecodeError::bad("length"));
}

TEST(MessageRoundTrip, EveryKindReadsBackEqual) {
  Frame frame;
  frame.seats[0] = rec(0x0101);
  frame.seats[5] = rec(0x0202, 0x8000);
  const std::vector<Message> messages = {
      Join{"m", {{"a", 0}}, a_setup(), {}, {}},
      Ready{false},
      Inputs{10, 12, {0, 3}, {{rec(1), rec(2)}, {rec(1), rec(3)}}},
      Checksums{{{5, 0x0123456789ABCDEFull}}},
      Ping{123},
      Leave{},
      ListMatches{77, Cookie{1, 2, 3}},
      Rematch{4},
      RestartAck{5},
      Side{1},
      Pick{Bytes(48, 7)},
      Propose{a_setup()},
      Welcome{{2, 3}, a_setup(), 8},
      Refuse{Refusal::RosterMod},
      Lobby{{{0, 1, "Zoë", true, {1}}, {5, 0, "", false, {}}}, 9},
      Start{1000},
      Frames{100, 104, 103, -5, {frame, frame, Frame{}}},
      State{600, {1, 2, 3}},
      Pong{1, 2},
      Close{CloseReason::TimedOut},
      MatchList{3, {{"a", "b", 2, false, true}}},
      Restart{2, a_setup()},
      Challenge{Cookie{9, 8, 7}},
      Part{65535, 1, 2, {4, 5}},
      InRound{6, Message{Start{1}}.encode()},
  };
  std::set<std::uint8_t> kinds;
  for (const auto& m : messages) {
    kinds.insert(m.kind());
    const Bytes bytes = m.encode();
    EXPECT_EQ(bytes[2], m.kind());
    const auto back = Message::decode(bytes, kDisc);
    ASSERT_TRUE(back) << int{m.kind()} << ": " << back.error().to_string();
    EXPECT_EQ(*back, m) << int{m.kind()};
    EXPECT_EQ(back->encode(), bytes) << int{m.kind()};
  }
  // The set drops repeated kinds, so this fails when a new alternative joins the variant without a
  // sample in the list above.
  EXPECT_EQ(kinds.size(), std::variant_size_v<MessageValue>);
  // Read in turn into one kept message, whatever it held before: what a fresh read gives, the pad
  // traffic also after a longer one of its kind, after one cut short and after one of other seats.
  std::vector<Bytes> order;
  for (const auto& m : messages) order.push_back(m.encode());
  const Inputs longer{
      3, 4, {0, 1, 2}, {{rec(1), rec(2), rec(3)}, {rec(4), rec(2), rec(3)}, {rec(4), rec(5), rec(6)}}};
  // Losing its last byte makes the decode fail inside the final record, after earlier ones may
  // already have been written to the kept message. Whatever is decoded next must not show
  // leftovers of it.
  const Bytes cut = [&] {
    Bytes b = Message{longer}.encode();
    b.pop_back();
    return b;
  }();
  for (const Bytes& b :
       std::vector<Bytes>{Message{longer}.encode(), cut, Message{Inputs{9, 9, {4}, {{rec(7)}}}}.encode(),
                          Message{Inputs{1, 1, {}, {}}}.encode(), Message{longer}.encode(),
                          Message{InRound{1, Bytes(40, 3)}}.encode(), cut,
                          Message{InRound{2, Bytes(2, 1)}}.encode(), Bytes{0x53, 25, 3, 0}})
    order.push_back(b);
  // Built as a separate vector because inserting a vector's own range into itself is not allowed.
  // Going through the list both ways gives each message a different predecessor the second time.
  const std::vector<Bytes> backwards(order.rbegin(), order.rend());
  order.insert(order.end(), backwards.begin(), backwards.end());
  // Declared outside the loop on purpose: what it holds from one read is the starting state of the
  // next.
  Message kept;
  for (const Bytes& b : order) {
    const auto fresh = Message::decode(b, kDisc);
    const auto into = Message::decode_into(b, kDisc, kept);
    ASSERT_EQ(into.has_value(), fresh.has_value()) << int{b[2]};
    if (fresh) {
      EXPECT_EQ(kept, *fresh) << int{b[2]};
    } else {
      EXPECT_EQ(into.error(), fresh.error()) << int{b[2]};
    }
  }
}

TEST(MessageKinds, EachMessageHasItsNumberAndOnlyItsSenderSendsIt) {
  const std::vector<std::pair<Message, int>> numbers = {
      {Join{}, 1},       {Ready{}, 2},       {Inputs{}, 3},     {Checksums{}, 4},  {Ping{}, 5},
      {Leave{}, 6},      {ListMatches{}, 7}, {Rematch{}, 8},    {RestartAck{}, 9}, {Side{}, 10},
      {Pick{}, 11},      {Propose{}, 12},    {Welcome{}, 16},   {Refuse{}, 17},    {Lobby{}, 18},
      {Start{}, 19},     {Frames{}, 20},     {State{}, 21},     {Pong{}, 22},      {Close{}, 23},
      {MatchList{}, 24}, {Restart{}, 25},    {Challenge{}, 26}, {Part{}, 32},      {InRound{}, 33}};
  for (const auto& [m, number] : numbers) EXPECT_EQ(m.kind(), number) << number;
  for (int kind = 0; kind < 256; ++kind) {
    // Pieces and round wrappers carry other messages, so both sides may send them. The remaining
    // known kinds belong to one side: 1 to 12 to the client, 16 to 26 to the server.
    const bool both = kind == 32 || kind == 33;
    EXPECT_EQ(sent_by_client(static_cast<std::uint8_t>(kind)), both || (kind >= 1 && kind <= 12)) << kind;
    EXPECT_EQ(sent_by_server(static_cast<std::uint8_t>(kind)), both || (kind >= 16 && kind <= 26)) << kind;
  }
}

TEST(MessageRounds, WhichKindsTravelWrapped) {
  // The carriers 32 and 33 are not in the set, so neither a piece nor a wrapper is itself wrapped.
  // The check runs over all 256 values, so unknown kinds must give false as well.
  const std::set<int> wrapped = {2, 3, 4, 6, 10, 11, 12, 16, 18, 19, 20, 21, 23};
  for (int kind = 0; kind < 256; ++kind) {
    EXPECT_EQ(wrapped_in_round(static_cast<std::uint8_t>(kind)), wrapped.contains(kind)) << kind;
  }
}

// --- Pad records and frame codings --------------------------------------------------------------

TEST(PackedRecord, LayoutAndTheClearedButton) {
  Writer zero;
  record(zero, Input{});
  EXPECT_EQ(zero.data(), zeros(8));

  Input top;
  // Yaw fills the low 10 bits of the last word and offscreen the upper 6, so both at their maximum
  // give 0xFFFF.
  top.yaw = 1023;
  top.offscreen = 0x3F;
  Writer w;
  record(w, top);
  EXPECT_EQ(w.data()[6], 0xFF);
  EXPECT_EQ(w.data()[7], 0xFF);

  Input in;
  in.move_word = 0x8102;
  in.aim_word = 0x7F03;
  // Bit 14 is written, as the bytes 0x01 0xC0 below show (0xC001), and is dropped only on reading.
  // A sender that compares its own input with what the peer sees has to pass it through on_wire
  // first.
  in.buttons = 0x4000 | 0x8001;
  in.yaw = 700;
  in.offscreen = 0x21;
  Writer b;
  record(b, in);
  // Yaw 700 is 0x2BC: the low byte is 0xBC, and the upper two bits, 2, join 0x21 shifted left by
  // two (0x84) to give 0x86.
  EXPECT_EQ(b.data(), (Bytes{0x02, 0x81, 0x03, 0x7F, 0x01, 0xC0, 700 & 0xFF, (700 >> 8) | (0x21 << 2)}));
  Reader r(b.data());
  Input expect = in;
  expect.buttons = 0x8001;
  EXPECT_EQ(record_in(r), expect);
  EXPECT_EQ(on_wire(in), expect);
}

TEST(InputsCoding, MasksCarryOnlyChangedRecords) {
  const Input a = rec(0x0101), b = rec(0x0202), c = rec(0x0303);
  const Inputs m{0, 0, {0, 1}, {{a, b}, {a, b}, {a, c}}};
  const Bytes bytes = Message{m}.encode();
  // header 3, confirm_from 1, first 1, seats 3, count 1, then the frames
  const std::size_t at = 3 + 1 + 1 + 3 + 1;
  // The first frame is coded against zero records, so both seats are sent: a mask and 16 bytes.
  // The second repeats it and is a lone zero mask. In the third only the second seat changes,
  // giving mask 0x02 and 8 bytes; with the 9 bytes in front that makes 36.
  ASSERT_EQ(bytes.size(), at + (1 + 16) + 1 + (1 + 8));
  EXPECT_EQ(bytes[at], 0x03);
  EXPECT_EQ(bytes[at + 17], 0x00);
  EXPECT_EQ(bytes[at + 18], 0x02);
  EXPECT_EQ(Message::decode(bytes, kDisc), Message{m});
}

TEST(InputsCoding, ShortFramesAndAnEmptySeatList) {
  Writer w;
  const std::vector<std::vector<Input>> frames = {{rec(1), rec(2)}, {rec(3)}};
  seat_frames(w, 2, frames);
  Reader r(w.data());
  const auto back = seat_frames_in(r, 2, 2);
  ASSERT_TRUE(back);
  // The coder treats the absent record as unchanged, so its mask bit is clear and the reader fills
  // in the earlier value.
  EXPECT_EQ((*back)[1], (std::vector<Input>{rec(3), rec(2)}));  // the missing record is the previous one

  const Inputs empty{0, 0, {}, {{}, {}}};
  const Bytes bytes = Message{empty}.encode();
  Bytes tampered = bytes;
  // The last byte is the second frame's mask. With no seats listed its bits refer to nothing, and
  // no records are read for them.
  tampered.back() = 0xFF;  // the mask of an empty list is ignored
  const auto got = Message::decode(tampered, kDisc);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, Message{empty});
}

TEST(FramesCoding, AnAbsentSeatCountsAsZeroNextTime) {
  const Input r = rec(0x0505);
  Frame present;
  present.seats[3] = r;
  const Frames m{1, 2, 3, 0, {present, Frame{}, present}};
  const Bytes bytes = Message{m}.encode();
  const std::size_t at = 3 + 4 + 1;  // header, three varints and the lead, the count; then frames
  // A frame has two masks, present seats and changed records. Seat 3's record is the same in the
  // first and third frames, but the empty frame between them resets it to zero, so all 8 bytes are
  // sent again: 8 + 10 + 2 + 10 = 30.
  ASSERT_EQ(bytes.size(), at + (2 + 8) + 2 + (2 + 8));
  EXPECT_EQ(bytes[at], 0x08);
  EXPECT_EQ(bytes[at + 1], 0x08);
  EXPECT_EQ(bytes[at + 10], 0x00);
  EXPECT_EQ(bytes[at + 11], 0x00);
  EXPECT_EQ(bytes[at + 12], 0x08);
  EXPECT_EQ(bytes[at + 13], 0x08);
  EXPECT_EQ(Message::decode(bytes, kDisc), Message{m});
}

TEST(FramesCoding, MaskChecksAndLeadRange) {
  const Bytes head = {0x53, 0x19, 0x14, 0, 0, 0, 0};
  // The second mask marks seat 1 as changed while the first says only seat 0 is present. A changed
  // record for an absent seat is refused.
  EXPECT_EQ(Message::decode(cat(head, {1, 0x01, 0x02}), kDisc).error(), DecodeError::bad("frame mask"));
  // Bits 6 and 7 belong to no seat and are ignored in both masks, so the frame reads as empty.
  const auto high = Message::decode(cat(head, {1, 0xC0, 0xC0}), kDisc);
  ASSERT_TRUE(high);
  EXPECT_EQ(high->get_if<Frames>()->frames, std::vector<Frame>{Frame{}});
  // present but unchanged at first: the all-zero record
  const auto zero = Message::decode(cat(head, {1, 0x01, 0x00}), kDisc);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->get_if<Frames>()->frames[0].seats[0], Input{});

  for (const std::int16_t lead : {std::int16_t{-32768}, std::int16_t{32767}}) {
    Frames f;
    f.lead = lead;
    EXPECT_EQ(Message::decode(Message{f}.encode(), kDisc), Message{f}) << lead;
  }
  // Written field by field because 32768 is one more than a 16-bit signed lead can hold, so no
  // Frames value could produce it.
  Writer w;
  w.u8(0x53);
  w.u8(0x19);
  w.u8(0x14);
  w.uv(0);
  w.uv(0);
  w.uv(0);
  w.iv(32768);
  w.uv(0);
  EXPECT_EQ(Message::decode(w.data(), kDisc).error(), DecodeError::bad("lead"));
}

TEST(TrafficSize, PadMessagesAreHalvedUntilTheyFitOneDatagram) {
  // Six seats changing every tick: 49 bytes a frame in Inputs, 50 in Frames.
  Inputs inputs{0, 500, {0, 1, 2, 3, 4, 5}, {}};
  Frames frames;
  for (std::uint16_t k = 0; k < 64; ++k) {
    std::vector<Input> records;
    Frame f;
    for (std::uint16_t s = 0; s < 6; ++s) {
      // The values run from 1 to 384 without a repeat or a zero, so no record is ever coded as
      // unchanged and the frames have their largest size.
      records.push_back(rec(static_cast<std::uint16_t>(k * 6 + s + 1)));
      f.seats[s] = records.back();
    }
    inputs.frames.push_back(records);
    frames.frames.push_back(f);
  }
  const auto first_inputs = inputs.frames;
  fit_one_datagram(inputs);
  // Halving does not look for the largest count that fits: 24 frames would need only 1176 bytes of
  // codes, but the steps go from 32 straight to 16.
  EXPECT_EQ(inputs.frames.size(), 16u);  // 64 (3136 bytes), 32 (1568), 16 (784)
  EXPECT_EQ(inputs.frames, std::vector<std::vector<Input>>(first_inputs.begin(), first_inputs.begin() + 16));
  EXPECT_LE(Message{inputs}.encode().size(), kMaxUnsplit);

  // Frames from a run coded once: the message of its first 16 frames, byte for byte; frames that
  // fit stay whole, and a run's first frames alone give that shorter message.
  frames.first = 300;
  frames.next_needed = 301;
  frames.latest = 305;
  frames.lead = -4;
  const FrameRun run = frame_run(frames.frames);
  // The reference is a full encoding of a shortened copy, independent of the stored run. The
  // header fields stay the same, so only the count and the frames vary.
  const auto with_first = [&](std::size_t n) {
    Frames f = frames;
    f.frames.resize(n);
    return Message{f}.encode();
  };
  EXPECT_EQ(fitted_frames(frames, run, 64), with_first(16));
  EXPECT_LE(fitted_frames(frames, run, 64).size(), kMaxUnsplit);
  EXPECT_EQ(fitted_frames(frames, run, 10), with_first(10));
  EXPECT_EQ(fitted_frames(frames, run, 1), with_first(1));
  EXPECT_EQ(fitted_frames(frames, run, 0), with_first(0));
  EXPECT_EQ(fitted_frames(frames, run, 100), with_first(16));  // at most the run's 64, then halved
  // Into a buffer that held longer bytes, and then shorter ones: its bytes are replaced.
  std::vector<std::uint8_t> kept(5000, 0xEE);
  fitted_frames(frames, run, 10, kept);
  EXPECT_EQ(kept, with_first(10));
  fitted_frames(frames, run, 64, kept);
  EXPECT_EQ(kept, with_first(16));
  fitted_frames(frames, run, 0, kept);
  EXPECT_EQ(kept, with_first(0));
}

TEST(TrafficSize, WrappingAnEncodingInItsRoundIsTheInRoundMessage) {
  // Rounds across the u32's range, inner encodings whose length takes one to three bytes, into a
  // buffer that held other bytes.
  std::vector<std::uint8_t> out(30000, 0xEE);
  for (const std::uint32_t round : {1u, 300u, 0xFFFFFFFFu}) {
    for (const std::size_t n : {0, 5, 127, 128, 200, 20000}) {
      std::vector<std::uint8_t> inner(n);
      // The content depends on both position and round, so bytes shifted by a wrong length, or
      // kept from the previous pass, do not match.
      for (std::size_t i = 0; i < n; ++i) inner[i] = static_cast<std::uint8_t>(i * 7 + round);
      in_round(round, inner, out);
      const Message wrapped{InRound{round, inner}};
      EXPECT_EQ(out, wrapped.encode()) << round << " " << n;
    }
  }
}

TEST(TrafficSize, AFrameRunCodesLikeSixFrames) {
  // Seats that come and go and records that repeat: the run's bytes are six_frames' bytes, and
  // each prefix ends where that many frames of six_frames end.
  std::vector<Frame> frames(12);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    for (std::size_t s = 0; s < 6; ++s) {
      // Each seat is absent in one frame out of four, at a different point for each residue, so
      // the run meets seats leaving and coming back.
      if ((k + s) % 4 == 0) continue;
      // The integer division keeps a seat's value for three frames running, so many records are
      // unchanged and their bits stay clear.
      frames[k].seats[s] = rec(static_cast<std::uint16_t>((k / 3) * 10 + s));
    }
  }
  const FrameRun run = frame_run(frames);
  ASSERT_EQ(run.ends.size(), frames.size());
  for (std::size_t n = 1; n <= frames.size(); ++n) {
    Writer w;
    six_frames(w, std::span<const Frame>(frames).first(n));
    // An entry of ends is the offset just past its frame's code, so the one at n - 1 closes the
    // first n frames. That is what lets a shorter message be cut from the run without coding
    // again.
    EXPECT_EQ(std::vector<std::uint8_t>(run.bytes.begin(),
                                        run.bytes.begin() + static_cast<std::ptrdiff_t>(run.ends[n - 1])),
              w.data())
        << n;
  }
}

TEST(TrafficSize, ARunFromStoredCodesIsTheRunOfItsFrames) {
  // A server codes each frame once against the one before it and builds a run from any tick by
  // coding that tick's frame against none and copying the later codes: the run from every start
  // is frame_run's of the same frames, bytes and ends. Seats come and go, records repeat, a seat
  // goes back to the all-zero record.
  std::vector<Frame> frames(20);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    for (std::size_t s = 0; s < 6; ++s) {
      if ((k * 5 + s) % 7 == 0) continue;
      // The all-zero record here is a present seat, not an absent one. The two differ in the
      // presence mask even though both count as zero for the next frame.
      frames[k].seats[s] = k % 6 == s ? Input{} : rec(static_cast<std::uint16_t>((k / 4) * 10 + s));
    }
  }
  std::vector<FrameCode> codes;
  for (std::size_t k = 0; k < frames.size(); ++k)
    codes.push_back(frame_code(frames[k], k == 0 ? Frame{} : frames[k - 1]));
  for (std::size_t from = 0; from < frames.size(); ++from) {
    FrameRun stored;
    // The stored code of this frame assumes the reader has the one before it. A run that starts
    // here has no such frame, so this one is coded afresh against none.
    stored.add(frame_code(frames[from], Frame{}));
    for (std::size_t k = from + 1; k < frames.size(); ++k) stored.add(codes[k]);
    const FrameRun coded = frame_run(std::span<const Frame>(frames).subspan(from));
    EXPECT_EQ(stored.bytes, coded.bytes) << from;
    // The ends must be counted from the start of this run, so add has to place each code at its
    // new offset and not keep an old one.
    EXPECT_EQ(stored.ends, coded.ends) << from;
  }
  FrameRun reused = frame_run(frames);
  reused.clear();
  EXPECT_TRUE(reused.bytes.empty() && reused.ends.empty());
}

// --- The set-up ----------------------------------------------------------------------------------

TEST(Setup, ReadsBackWhatWasWritten) {
  const MatchSetup s = a_setup();
  Writer w;
  setup(w, s);
  Reader r(w.data());
  const auto back = setup_in(r, kDisc);
  ASSERT_TRUE(back) << back.error().to_string();
  // Nothing may be left over: a set-up is embedded in larger messages, and a stray byte would
  // shift the field after it.
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(back->court, s.court);
  EXPECT_EQ(back->teams, s.teams);
  EXPECT_EQ(back->players, s.players);
  EXPECT_EQ(back->seed, s.seed);
  EXPECT_EQ(back->seat_teams, s.seat_teams);
  EXPECT_EQ(back->looks, s.looks);
  EXPECT_EQ(back->roster, s.roster);
  EXPECT_EQ(back->world->world_bytes(), s.world->world_bytes());
  EXPECT_EQ(back->world->tick(), 77u);

  MatchSetup bare = s;
  bare.looks.clear();
  bare.roster.clear();
  Writer b;
  setup(b, bare);
  // Looks and roster come last, and each is a block with a length, so two empty ones end the
  // encoding in two zero bytes.
  EXPECT_EQ(b.data()[b.size() - 1], 0);
  EXPECT_EQ(b.data()[b.size() - 2], 0);
  Reader rb(b.data());
  EXPECT_EQ(setup_in(rb, kDisc), bare);
}

TEST(Setup, SeatTeamAndRosterChecks) {
  struct Case {
    const char* what;
    void (*change)(MatchSetup&);
    bool accepted;
  };
  // The pairs sit on both sides of each limit: teams up to 49, player ids up to 307, seat teams 0
  // or 1 and exactly six players. The refused cases all give the same error.
  const Case cases[] = {
      {"team 49",
       [](MatchSetup& s) {
         s.teams = {49, 49};
       },
       true},
      {"home team 50", [](MatchSetup& s) { s.teams[0] = 50; }, false},
      {"away team 50", [](MatchSetup& s) { s.teams[1] = 50; }, false},
      {"id 307", [](MatchSetup& s) { s.players[0] = 307; }, true},
      {"id 308", [](MatchSetup& s) { s.players[5] = 308; }, false},
      {"seat team 2", [](MatchSetup& s) { s.seat_teams[4] = 2; }, false},
      {"one player short", [](MatchSetup& s) { s.players.pop_back(); }, false},
      {"one player over", [](MatchSetup& s) { s.players.push_back(1); }, false},
  };
  for (const auto& c : cases) {
    MatchSetup s = a_setup();
    c.change(s);
    Writer w;
    setup(w, s);
    Reader r(w.data());
    const auto got = setup_in(r, kDisc);
    if (c.accepted) {
      EXPECT_TRUE(got) << c.what;
    } else {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error(), DecodeError::bad("setup seat teams/roster length")) << c.what;
    }
  }
}

// A disc that counts the worlds it was asked to read.
class CountingDisc final : public kovo_net::netplay::DiscData {
 public:
  // Mutable because reading a world is a const operation of the interface, yet has to be counted.
  mutable int reads = 0;
  const kovo_net::netplay::Fingerprint& fingerprint() const override { return disc_.fingerprint(); }
  tl::expected<std::unique_ptr<kovo_net::netplay::MatchWorld>, std::string> read_world(
      std::span<const std::uint8_t> b) const override {
    ++reads;
    return disc_.read_world(b);
  }
  tl::expected<void, std::string> install(kovo_net::netplay::MatchWorld& w) const override {
    return disc_.install(w);
  }

 private:
  FakeDisc disc_;
};

TEST(Setup, WorldBlockLimitAndForeignBytes) {
  // The world's own bytes are 3 + 6 + 12 = 21 before its padding.
  CountingDisc disc;
  for (const std::size_t size : {kMaxWorld, kMaxWorld + 1}) {
    Writer w;
    // The 21 bytes of the world itself are taken off, so the block is exactly the limit in the
    // first pass and one byte over in the second.
    setup(w, a_setup(size - 21));
    Reader r(w.data());
    const auto got = setup_in(r, disc);
    if (size == kMaxWorld) {
      EXPECT_TRUE(got);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), DecodeError::bad("length"));
    }
  }
  EXPECT_EQ(disc.reads, 1);  // the long block was refused before any reading

  MatchSetup s = a_setup();
  Writer w;
  w.str(s.court);
  w.u16(0);
  w.u16(0);
  // An empty player list would be refused too, but the world is read before that check, so the
  // world error is the one that comes out.
  w.uv(0);
  w.u32(0);
  w.raw(zeros(6));
  w.bytes(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'o', 'r', 'l', 'd'});
  w.bytes({});
  w.bytes({});
  Reader r(w.data());
  EXPECT_EQ(setup_in(r, kDisc).error(), DecodeError::bad("world"));
}

// --- Splitting and reassembly --------------------------------------------------------------------

// A State whose encoding is exactly `size` bytes (header, tick 5, the block).
Message state_of_size(std::size_t size, std::uint8_t fill = 0x33) {
  std::size_t len = 0;
  for (std::size_t k = 1; k <= 3; ++k) {
    // Four bytes are the header and the tick, and k is the width of the block's length. For 3000
    // bytes only k = 2 agrees with itself: 2994 lies between 128 and 16383.
    const std::size_t n = size - 4 - k;
    if ((k == 1 && n < 128) || (k == 2 && n >= 128 && n < 16384) || (k == 3 && n >= 16384)) len = n;
  }
  Bytes snapshot(len);
  for (std::size_t i = 0; i < snapshot.size(); ++i) snapshot[i] = static_cast<std::uint8_t>(i * 31 + fill);
  Message m{State{5, std::move(snapshot)}};
  // Some totals cannot be met, such as 133: 128 bytes need a two-byte length, and 127 need only
  // one. The length then stays 0 and this check reports it.
  EXPECT_EQ(m.encode().size(), size);
  return m;
}

// A message of any size from 4 bytes up: Pick blobs are limited, but encoding enforces nothing.
Message message_of_size(std::size_t size) {
  const std::size_t body = size - 3;
  // For 1192 bytes the body is 1189. 1188 is too long for a one-byte length, 1187 fits a two-byte
  // one, and 3 + 2 + 1187 gives the size asked for.
  const std::size_t len_bytes = body - 1 < 128 ? 1 : body - 2 < 16384 ? 2 : 3;
  return Message{Pick{Bytes(body - len_bytes, 0x44)}};
}

const Token kToken{0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87};

TEST(Split, WholeUpTo1192BytesAndPiecesBeyondEachEndingInTheToken) {
  const Message m1192 = message_of_size(1192);
  ASSERT_EQ(m1192.encode().size(), 1192u);
  const auto one = datagrams(m1192, 7, kToken);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(one->front(), cat(m1192.encode(), Bytes(kToken.begin(), kToken.end())));
  ASSERT_TRUE(open(one->front()));
  EXPECT_EQ(open(one->front())->token, kToken);
  EXPECT_EQ(Bytes(open(one->front())->body.begin(), open(one->front())->body.end()), m1192.encode());

  const Message m1193 = message_of_size(1193);
  ASSERT_EQ(m1193.encode().size(), 1193u);
  const auto two = datagrams(m1193, 0xBEEF, kToken);
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].size(), 1200u);  // 7 + 1185 + 8
  EXPECT_EQ((*two)[1].size(), 23u);    // 7 + 8 + 8
  // The head of a piece is marker, version, kind 0x20, the message id with its low byte first, the
  // index and the count. The receiver can therefore place each piece without having seen another.
  EXPECT_EQ(Bytes((*two)[1].begin(), (*two)[1].begin() + 7), (Bytes{0x53, 0x19, 0x20, 0xEF, 0xBE, 1, 2}));
  for (const auto& d : *two) EXPECT_EQ(open(d)->token, kToken);

  // Shorter than a header and a token: nothing to open.
  EXPECT_FALSE(open(Bytes(10, 0x53)));
  // Eleven bytes are a three-byte header plus the eight-byte token. Opening only separates the two
  // and does not judge the header, so repeated 0x53 bytes pass.
  EXPECT_TRUE(open(Bytes(11, 0x53)));
  // The one datagram without a token: a peer of any version reads it as a foreign version.
  EXPECT_EQ(Bytes(version_refusal().begin(), version_refusal().end()),
            Message{Refuse{Refusal::Version}}.encode());
}

TEST(Split, TheLongestMessageTakes255PiecesAndOneMoreByteIsRefused) {
  const auto most = datagrams(state_of_size(kMaxMessage), 1, kToken);
  ASSERT_TRUE(most);
  EXPECT_EQ(most->size(), 255u);
  // The last piece is full as well: 255 pieces of 1185 bytes are 302175, the longest message. One
  // more byte would need a 256th piece, beyond what the one-byte count can express.
  EXPECT_EQ(most->back().size(), 1200u);
  const auto over = datagrams(state_of_size(kMaxMessage + 1), 1, kToken);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().to_string(), "message of 302176 bytes");
}

// The piece of a Part datagram: after its 7-byte head, before its token.
std::span<const std::uint8_t> piece_of(const Bytes& datagram) {
  // A view into the datagram without a copy, so the datagram must outlive it. It also expects at
  // least 15 bytes, since the subtraction would otherwise wrap around.
  return std::span(datagram).subspan(kPartHeader, datagram.size() - kPartHeader - kTokenBytes);
}

const Address kA = Address::loopback_v4(1000);
const Address kB = Address::loopback_v4(2000);

// Takes the receiver's whole route: open, decode, then add. An empty result means either that the
// message is not complete yet or that a step failed, and in the second case the expectations have
// already marked the test as failed.
std::optional<Bytes> feed(Reassembly& r, const Address& from, Time now, const Bytes& datagram) {
  const auto o = open(datagram);
  EXPECT_TRUE(o);
  if (!o) return std::nullopt;
  const auto m = Message::decode(o->body, kDisc);
  EXPECT_TRUE(m);
  const auto* part = m ? m->get_if<Part>() : nullptr;
  EXPECT_TRUE(part);
  if (!part) return std::nullopt;
  return r.add(from, now, part->id, part->index, part->count, part->piece);
}

TEST(Reassembly, PiecesInAnyOrderAndTheLaterDuplicateWins) {
  const Message m = state_of_size(3000);
  const auto parts = *datagrams(m, 42, kToken);
  // 3000 bytes split into 1185, 1185 and 630.
  ASSERT_EQ(parts.size(), 3u);
  Reassembly r;
  EXPECT_FALSE(feed(r, kA, Time{0}, parts[2]));
  EXPECT_FALSE(feed(r, kA, Time{0}, parts[0]));
  const auto whole = feed(r, kA, Time{0}, parts[1]);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, m.encode());
  EXPECT_EQ(r.pending(), 0u);
  EXPECT_EQ(r.bytes(), 0u);

  // A piece sent twice does not complete early, and the later copy is the one kept.
  Bytes changed = parts[0];
  // Index 100 lies past the 7-byte head, so the id, index and count stay valid and only the
  // content differs.
  changed[100] ^= 0xFF;
  // The id 42 can be used again because completion removed the earlier message. The altered copy
  // goes in first, and the true one sent later must replace it for the result to match.
  EXPECT_FALSE(feed(r, kA, Time{0}, changed));
  EXPECT_FALSE(feed(r, kA, Time{0}, parts[2]));
  EXPECT_FALSE(feed(r, kA, Time{0}, parts[0]));
  EXPECT_EQ(feed(r, kA, Time{0}, parts[1]), m.encode());
}

TEST(Reassembly, AFifthMessageFromOneSenderDropsItsOldest) {
  const auto parts = *datagrams(state_of_size(3000), 0, kToken);
  Reassembly r;
  for (std::uint16_t id = 1; id <= 4; ++id) {
    // The stamps rise with the ids, which makes id 1 the oldest of this sender.
    EXPECT_FALSE(r.add(kA, milliseconds(id), id, 0, 3, piece_of(parts[0])));
  }
  // This stamp is the oldest of all, yet the message survives the fifth one from the other sender,
  // because the limit of four applies to each sender separately.
  EXPECT_FALSE(r.add(kB, milliseconds(0), 1, 0, 3, piece_of(parts[0])));
  EXPECT_FALSE(r.add(kA, milliseconds(10), 5, 0, 3, piece_of(parts[0])));
  EXPECT_EQ(r.pending(), 5u);
  // A's ids 2 to 5 and B's id 1 are still pending; A's id 1 is gone, so its last two pieces start
  // a new message that cannot complete.
  EXPECT_FALSE(r.add(kA, milliseconds(20), 2, 1, 3, piece_of(parts[1])));
  EXPECT_TRUE(r.add(kA, milliseconds(20), 2, 2, 3, piece_of(parts[2])));
  EXPECT_FALSE(r.add(kB, milliseconds(20), 1, 1, 3, piece_of(parts[1])));
  EXPECT_TRUE(r.add(kB, milliseconds(20), 1, 2, 3, piece_of(parts[2])));
  EXPECT_FALSE(r.add(kA, milliseconds(20), 1, 1, 3, piece_of(parts[1])));
  EXPECT_FALSE(r.add(kA, milliseconds(20), 1, 2, 3, piece_of(parts[2])));
  EXPECT_EQ(r.pending(), 4u);  // A's 3, 4, 5 and the new 1
}

TEST(Reassembly, ExpiresAfterThreeSeconds) {
  const auto parts = *datagrams(state_of_size(2000), 0, kToken);
  const auto first = piece_of(parts[0]);
  const auto last = piece_of(parts[1]);
  Reassembly r;
  // 2000 bytes make two pieces, so the first alone leaves the message waiting for one more.
  EXPECT_FALSE(r.add(kA, Time{0}, 1, 0, 2, first));
  EXPECT_FALSE(r.add(kB, milliseconds(2900), 9, 0, 2, first));  // an add at 2.9 s keeps A's
  EXPECT_EQ(r.pending(), 2u);
  EXPECT_TRUE(r.add(kA, milliseconds(2900), 1, 1, 2, last));

  EXPECT_FALSE(r.add(kA, Time{0}, 2, 0, 2, first));
  // An age of exactly three seconds already counts as expired. The old first piece is gone before
  // this one is stored, so the two cannot complete the message.
  EXPECT_FALSE(r.add(kA, milliseconds(3000), 2, 1, 2, last));  // expired first, then stored anew
  EXPECT_EQ(r.pending(), 2u);                                  // B's (2.9 s) and the new one

  // A stamp later than now stays.
  Reassembly future;
  // This message's age at the next add is negative, 100 ms less 5000 ms. It must count as young
  // and not wrap around to a huge age.
  EXPECT_FALSE(future.add(kA, milliseconds(5000), 1, 0, 2, first));
  EXPECT_FALSE(future.add(kB, milliseconds(100), 1, 0, 2, first));
  EXPECT_EQ(future.pending(), 2u);
}

TEST(Reassembly, RefusedPieces) {
  const auto parts = *datagrams(state_of_size(2500), 0, kToken);
  const auto p0 = piece_of(parts[0]);
  const auto p1 = piece_of(parts[1]);
  const auto p2 = piece_of(parts[2]);
  Reassembly r;
  EXPECT_FALSE(r.add(kA, Time{0}, 1, 0, 0, p0));  // count 0
  EXPECT_FALSE(r.add(kA, Time{0}, 1, 3, 3, p0));  // index past the count
  // One byte more than the 1185 a piece may hold, so it is refused even as a last piece, where
  // shorter ones are allowed.
  const Bytes long_piece(1186, 1);
  EXPECT_FALSE(r.add(kA, Time{0}, 1, 2, 3, long_piece));
  // Pieces before the last must be full, since a piece's place in the message follows from its
  // index times 1185.
  EXPECT_FALSE(r.add(kA, Time{0}, 1, 0, 3, p0.first(1184)));  // a short piece that is not the last
  EXPECT_EQ(r.pending(), 0u);

  EXPECT_FALSE(r.add(kA, Time{0}, 1, 0, 3, p0));
  // The first stored piece fixes the count at 3. One that claims 4 is ignored and does not disturb
  // what is stored, so the message still completes below.
  EXPECT_FALSE(r.add(kA, Time{0}, 1, 1, 4, p1));  // another count: dropped, the message stays
  EXPECT_EQ(r.pending(), 1u);
  EXPECT_FALSE(r.add(kA, Time{0}, 1, 1, 3, p1));
  EXPECT_TRUE(r.add(kA, Time{0}, 1, 2, 3, p2));
}

TEST(ReassemblyBounded, AStormOfSendersStaysUnderTheCaps) {
  const Bytes piece(kPiece, 0x77);
  kovo_testkit::Meter meter(64 << 20);
  Reassembly r;
  // 10,000 senders, each beginning messages of 255 pieces.
  for (std::uint32_t s = 0; s < 10000; ++s) {
    const Address from = Address::v4({10, static_cast<std::uint8_t>(s >> 16),
                                      static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s)},
                                     7000);
    for (std::uint16_t id = 0; id < 2; ++id) {
      // The stamps stay below one second, so nothing expires by age and only the caps can keep the
      // number of pending messages down.
      EXPECT_FALSE(r.add(from, milliseconds(s / 10), id, 0, 255, piece));
    }
    EXPECT_LE(r.pending(), Reassembly::kMaxPending);
  }
  EXPECT_EQ(r.pending(), Reassembly::kMaxPending);
  // Then a few senders fill long messages, past the byte cap.
  for (std::uint32_t s = 0; s < 120; ++s) {
    const Address from = Address::v4({11, 0, 0, static_cast<std::uint8_t>(s)}, 7000);
    for (std::uint8_t i = 0; i < 254; ++i)
      EXPECT_FALSE(r.add(from, milliseconds(1000 + s), 1, i, 255, piece));
    // With 254 of 255 pieces sent, no message completes. Kept in full they would hold 120 × 254 ×
    // 1185 bytes, about 36 million. The cap is checked after each sender and not only at the end,
    // so a passing excess shows up too.
    ASSERT_LE(r.bytes(), Reassembly::kMaxBytes);
  }
  EXPECT_LE(r.pending(), Reassembly::kMaxPending);
  // The reassembly counts only what it stores. The meter sees the allocations themselves, and 8
  // MiB are allowed on top for bookkeeping.
  EXPECT_LE(meter.peak(), Reassembly::kMaxBytes + (8u << 20));
  EXPECT_EQ(meter.refused(), 0u);
  EXPECT_LT(meter.elapsed(), kovo_testkit::kHangGuardSeconds);
}

TEST(UdpTransport, ASplitStateCrossesIntact) {
  // Port 0 lets the system choose a free one, so parallel runs do not collide. The real port is
  // then read from local().
  auto a = kovo_net::netplay::transport::UdpTransport::bind("127.0.0.1:0");
  auto b = kovo_net::netplay::transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(a && b);
  const Message m = state_of_size(50000);
  // The id is the largest a 16-bit field can hold, and 50000 bytes make 43 pieces, the last one
  // short.
  const auto parts = *datagrams(m, 65535, kToken);
  for (const auto& d : parts) {
    ASSERT_LE(d.size(), kMaxDatagram);
    (*a)->send((*b)->local(), d);
  }
  Reassembly r;
  std::optional<Bytes> whole;
  // A receive may find nothing yet, so the loop sleeps a millisecond and tries again. The bound of
  // 4000 rounds ends the test in seconds if a datagram is lost.
  for (int i = 0; i < 4000 && !whole; ++i) {
    auto d = (*b)->recv();
    if (!d) {
      std::this_thread::sleep_for(milliseconds(1));
      continue;
    }
    EXPECT_EQ(d->from, (*a)->local());
    const auto o = open(d->bytes);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->token, kToken);
    const auto got = Message::decode(o->body, kDisc);
    ASSERT_TRUE(got);
    const auto* part = got->get_if<Part>();
    ASSERT_TRUE(part);
    // The same time for each piece keeps expiry out of this test, however slowly the datagrams
    // arrive.
    whole = r.add(d->from, Time{0}, part->id, part->index, part->count, part->piece);
  }
  ASSERT_TRUE(whole);
  EXPECT_EQ(Message::decode(*whole, kDisc), m);
}

}  // namespace
}  // namespace protocol_test
