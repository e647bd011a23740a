// The AI state's word codec, its blob and its check against the world. Expected bytes are worked
// out by hand from the zig-zag LEB128 layout in kovo_sim/ai/words.hpp.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_words_reader.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace ai_state_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using words::Words;

// Writes the given words as they stand. State::encode turns a default state into no bytes, so the
// tests that need a spelled-out or malformed blob build its words and pass them through here.
Bytes bytes_of(const Words& w) {
  Bytes out;
  words::to_bytes(w, out);
  return out;
}

// Success comes back as "(decoded)", text that matches no decoder message, so one string
// comparison covers both outcomes and a mismatch prints what happened.
std::string decode_error(const Bytes& bytes) {
  const auto s = State::decode(bytes);
  return s ? std::string("(decoded)") : s.error().to_string();
}

// The words of a default game memory and both default coaches: the head of every blob.
Words head() {
  // The order must match what State::decode reads: game memory, coach 0, coach 1, then the Brain
  // count. The tests below append their words straight after this head, so a change of order here
  // would shift each of them.
  Words w = words::of(Game{});
  for (const auto& c : {team::Coach{}, team::Coach{}}) {
    const Words cw = words::of(c);
    w.insert(w.end(), cw.begin(), cw.end());
  }
  return w;
}

// The words of a blob with the given Brains.
Words blob_words(const std::vector<Brain>& brains) {
  // The count is taken from the vector and so agrees with the Brains that follow. Tests that need
  // a count at odds with its contents push it onto head() themselves.
  Words w = head();
  w.push_back(static_cast<std::uint32_t>(brains.size()));
  for (const Brain& b : brains) b.put(w);
  return w;
}

// --- The byte layer ----------------------------------------------------------------------------------

TEST(AiWords, WordsBecomeZigZagVarints) {
  const std::vector<std::pair<std::int32_t, Bytes>> cases{
      {0, {0x00}},
      {-1, {0x01}},
      {1, {0x02}},
      {63, {0x7E}},
      {64, {0x80, 0x01}},
      {-65, {0x81, 0x01}},
      {std::numeric_limits<std::int32_t>::min(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {std::numeric_limits<std::int32_t>::max(), {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  // Zig-zag maps n to 2n for n >= 0 and to -2n - 1 below zero, and the result goes out seven bits
  // at a time, low bits first. 64 becomes 128, which needs a second byte: 0x80 0x01. -65 becomes
  // 129: 0x81 0x01. The minimum becomes 0xFFFFFFFF, four full bytes and then the last four bits,
  // 0x0F.
  for (const auto& [word, bytes] : cases) {
    const Words w{static_cast<std::uint32_t>(word)};
    EXPECT_EQ(bytes_of(w), bytes) << word;
    const auto back = kovo_sim::ai::words_reader::decode(bytes);
    ASSERT_TRUE(back) << word;
    EXPECT_EQ(*back, w) << word;
  }
}

// Reading is looser than writing: 0x80 0x00 is a zero with a needless continuation byte, and
// writing it again gives the single byte 0x00. Two different byte strings can therefore hold equal
// words.
TEST(AiWords, NonCanonicalVarintsAreAccepted) {
  const auto zero = kovo_sim::ai::words_reader::decode(Bytes{0x80, 0x00});
  ASSERT_TRUE(zero);
  EXPECT_EQ(*zero, Words{0});
  EXPECT_EQ(bytes_of(*zero), Bytes{0x00});
  // The fifth byte's three spare high bits are dropped.
  const auto spare = kovo_sim::ai::words_reader::decode(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  const auto plain = kovo_sim::ai::words_reader::decode(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
  ASSERT_TRUE(spare);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*spare, *plain);
  // The 32 bits read are 0xFFFFFFFF. That is odd, so it undoes to a negative number, -(0xFFFFFFFF
  // + 1) / 2 = -2^31, whose word is 0x80000000.
  EXPECT_EQ(*plain, Words{0x80000000u});
}

// A varint holds at most five bytes. Five bytes that all have the high bit set count as cut short
// when the input ends there, and as too long once a sixth byte follows.
TEST(AiWords, VarintTooLongOrCutShort) {
  const std::vector<std::pair<Bytes, std::string>> cases{
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "AI varint too long"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "AI state cut short"},
      {{0x00, 0x80}, "AI state cut short"},
      {{0x80}, "AI state cut short"},
  };
  for (const auto& [bytes, message] : cases) {
    const auto w = kovo_sim::ai::words_reader::decode(bytes);
    ASSERT_FALSE(w) << message;
    EXPECT_EQ(w.error(), message);
    // State::decode passes on the byte layer's message unchanged, even though these inputs hold
    // far fewer words than a game memory needs.
    EXPECT_EQ(decode_error(bytes), message);
  }
}

// --- Primitive reads ---------------------------------------------------------------------------------

TEST(AiWords, PrimitiveReadsAndTheirMessages) {
  // The value passed in serves to pick the type to read; its content is not looked at. An ASSERT
  // that fails inside the lambda returns from the lambda alone, so the later cases still run.
  const auto fails = [](auto value, Words w, std::string message) {
    kovo_sim::ai::words_reader::Over r(w);
    const auto got = words_reader::get(r, value);
    ASSERT_FALSE(got) << message;
    EXPECT_EQ(got.error(), message);
  };
  fails(bool{}, {2}, "bad AI flag 2");
  // Words are reported unsigned, so a word of all ones prints as 4294967295 and not as -1.
  fails(bool{}, {0xFFFFFFFFu}, "bad AI flag 4294967295");
  fails(std::uint8_t{}, {256}, "AI byte out of range");
  fails(float{}, {std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity())},
        "AI float not finite");
  fails(float{}, {0x7FC00000u}, "AI float not finite");
  // A 64-bit value takes two words, so a single word runs out halfway through it.
  fails(std::int64_t{}, {1}, "AI state cut short");
  // Elements are read in order: 1 and 0 pass as flags, and the third word, 7, is the one named.
  fails(std::array<bool, 3>{}, {1, 0, 7}, "bad AI flag 7");

  // Six words feed five reads, because the 64-bit read at the end takes two: low word 0xFFFFFFFE
  // and high word 0x7FFFFFFF make 0x7FFFFFFFFFFFFFFE. The reads below must keep this order.
  Words ok{std::bit_cast<std::uint32_t>(std::numeric_limits<float>::max()),
           std::bit_cast<std::uint32_t>(-0.0f),
           0x00000001u,
           255,
           0xFFFFFFFEu,
           0x7FFFFFFFu};
  kovo_sim::ai::words_reader::Over r(ok);
  float big = 0, negative_zero = 0, tiny = 0;
  std::uint8_t byte = 0;
  std::int64_t wide = 0;
  ASSERT_TRUE(words_reader::get(r, big));
  ASSERT_TRUE(words_reader::get(r, negative_zero));
  ASSERT_TRUE(words_reader::get(r, tiny));
  ASSERT_TRUE(words_reader::get(r, byte));
  ASSERT_TRUE(words_reader::get(r, wide));
  EXPECT_EQ(big, std::numeric_limits<float>::max());
  // -0.0f == 0.0f holds, so a plain comparison could not tell whether the sign survived.
  EXPECT_TRUE(std::signbit(negative_zero));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(tiny), 1u);  // a subnormal passes unchanged
  EXPECT_EQ(byte, 255);
  EXPECT_EQ(wide, std::int64_t{0x7FFFFFFFFFFFFFFE});  // low word first
}

// --- The blob ----------------------------------------------------------------------------------------

TEST(AiBlob, DefaultStateIsNoBytesEvenWithNegativeZero) {
  // Empty bytes and the default state stand for each other. A negative zero compares equal to the
  // default's zero, so a state that differs in nothing else is also dropped to no bytes and its
  // sign is lost.
  EXPECT_TRUE(State{}.encode().empty());
  State zero;
  zero.game.special_point[1] = -0.0f;
  zero.coaches[1].defence.turbo_marks[0] = -0.0f;
  EXPECT_TRUE(zero.encode().empty());
  const auto back = State::decode({});
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, State{});
  // A NaN never equals the default, so it is written (and refused on reading).
  State nan;
  nan.game.special_point[0] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan.encode().empty());
  EXPECT_EQ(decode_error(nan.encode()), "AI float not finite");
}

TEST(AiBlob, BrainAndQueueCounts) {
  // At most 64 Brains are written whatever the count says. For 65 and 0xFFFFFFFF the words would
  // run out, so the expected message also shows that the count is refused before the Brains are
  // read.
  const auto with_count = [](std::uint32_t count) {
    Words w = head();
    w.push_back(count);
    for (std::uint32_t k = 0; k < count && k < 64; ++k) Brain{}.put(w);
    return bytes_of(w);
  };
  EXPECT_EQ(decode_error(with_count(64)), "(decoded)");
  EXPECT_EQ(decode_error(with_count(65)), "too many AI players");
  EXPECT_EQ(decode_error(with_count(0xFFFFFFFFu)), "too many AI players");

  Brain full;
  // 64 nodes is the longest queue the reader takes. push itself accepts the 65th below, and the
  // refusal comes on decoding.
  for (int k = 0; k < 64; ++k) full.push(offball::Pause{k});
  EXPECT_EQ(decode_error(bytes_of(blob_words({full}))), "(decoded)");
  full.push(PhaseWait{});
  EXPECT_EQ(decode_error(bytes_of(blob_words({full}))), "AI queue too long");
}

TEST(AiBlob, NodeFramingMessages) {
  // One Brain with one node: started, age, kind, then the payload.
  const auto node = [](std::uint32_t started, std::uint32_t age, std::uint32_t kind) {
    Words w = head();
    // The first 1 is the Brain count and the second is that Brain's node count.
    w.push_back(1);
    w.push_back(1);
    w.insert(w.end(), {started, age, kind});
    return w;
  };
  EXPECT_EQ(decode_error(bytes_of(node(2, 0, 14))), "bad AI flag 2");
  // The age must fit in 16 bits: 65535 passes in the round trips below, and 65536 is the first
  // value refused.
  EXPECT_EQ(decode_error(bytes_of(node(1, 65536, 14))), "AI node age out of range");
  EXPECT_EQ(decode_error(bytes_of(node(1, 0, 42))), "bad AI behaviour 42");
  EXPECT_EQ(decode_error(bytes_of(node(1, 0, 0xFFFFFFFFu))), "bad AI behaviour 4294967295");
  // Kind 14 (the phase wait) carries nothing: the Brain's own fields follow and are missing here.
  EXPECT_EQ(decode_error(bytes_of(node(1, 0, 14))), "AI state cut short");

  // A decode must use up the words exactly. One word beyond a complete blob is refused, and so is
  // one word fewer.
  Words extra = blob_words({Brain{}});
  extra.push_back(0);
  EXPECT_EQ(decode_error(bytes_of(extra)), "AI state has words left over");
  Words cut = blob_words({Brain{}});
  cut.pop_back();
  EXPECT_EQ(decode_error(bytes_of(cut)), "AI state cut short");
}

TEST(AiBlob, ActsGoOnTheWireByTheirOwnNumbers) {
  // The Brain is put without the blob's head, so the indexes below start at its own node count.
  Brain b;
  b.push(moves::CarrierMove{{1.0f, 2.0f}, true, 3});
  b.push(spots::CutMove{});
  b.push(offball::Goto{{-4.0f, 5.5f}, true, 2, false, 90});
  Words w;
  b.put(w);
  // count, then started, age, kind of the first node
  ASSERT_GE(w.size(), 4u);
  EXPECT_EQ(w[0], 3u);
  EXPECT_EQ(w[3], 13u);          // the carrier move is wire 13
  // The first node fills words 1 to 7: three framing words and a payload of four. The second
  // starts at 8, which puts its kind at 10; fourteen payload words fill 11 to 24, and the third
  // node's kind lands at 27.
  EXPECT_EQ(w[3 + 4 + 3], 25u);  // after its four words: the cut move, wire 25
  // The goto (wire 16) after the cut's fourteen words, its target first.
  EXPECT_EQ(w[10 + 14 + 3], 16u);
  EXPECT_EQ(w[10 + 14 + 3 + 1], std::bit_cast<std::uint32_t>(-4.0f));
}

// Every act kind: a node with the payload's words all turned 0 <-> 1 (valid for every word type)
// survives a read and a write, started and at the top age.
template <std::size_t K>
void round_trip_kind() {
  using A = std::variant_alternative_t<K, Act>;
  Words payload = words::of(A{});
  // Fields whose default is 0 or 1 thus differ from a fresh payload, so one that the reader skips
  // or the writer leaves out shows up in the comparison. Other words, such as -1 for none, stay as
  // they are.
  for (std::uint32_t& v : payload) v = v == 0 ? 1 : v == 1 ? 0 : v;
  kovo_sim::ai::words_reader::Over r(payload);
  const auto act = words_reader::read<A>(r);
  ASSERT_TRUE(act) << "act " << K << ": " << act.error();
  // The read must consume just as many words as the write produced; otherwise whatever follows the
  // payload in a blob would be read from the wrong place.
  EXPECT_TRUE(r.at_end()) << "act " << K;
  EXPECT_EQ(words::of(*act), payload) << "act " << K;

  State s;
  s.brains.resize(2);
  // The node sits in the second Brain, so decoding has to get past the first one before it reaches
  // the payload. The act is placed by index K, the same number that is compared after reading.
  s.brains[1].nodes.push_back(Node{Act{std::in_place_index<K>, *act}, 65535, true});
  // The Brain's own fields come after its nodes, so these values return intact only if the payload
  // ended on the right word.
  s.brains[1].pad = {0x100, 1023, 64, 0};
  const auto back = State::decode(s.encode());
  ASSERT_TRUE(back) << "act " << K << ": " << back.error();
  EXPECT_EQ(*back, s) << "act " << K;
  EXPECT_EQ(back->brains[1].nodes[0].act.index(), K);
}

template <std::size_t... K>
void round_trip_kinds(std::index_sequence<K...>) {
  (round_trip_kind<K>(), ...);
}

// The sequence is built from kActKinds, so an act added to the variant is tested here without a
// new case. Its fields must accept the swapped words.
TEST(AiBlob, EveryActKindRoundTrips) { round_trip_kinds(std::make_index_sequence<kActKinds>{}); }

TEST(AiBlob, WireNumbersAreOneTableBothWays) {
  // Getting k back for each k also proves that no two acts share a wire number. The two numberings
  // differ: wire 13 is act 16, while act 13 is wire 25, so an index must not be used where a wire
  // number is meant.
  for (std::size_t k = 0; k < kActKinds; ++k) EXPECT_EQ(kActOfWire[kWireOfAct[k]], k);
  EXPECT_EQ(kActOfWire[13], 16u);  // the carrier move
  EXPECT_EQ(kWireOfAct[13], 25u);  // the cut move
}

TEST(AiBlob, PayloadFailuresUseThePrimitiveMessages) {
  const auto with_payload = [](std::uint32_t kind, Words payload) {
    Words w = head();
    // One Brain, one node, started, age 0, then the kind. No Brain fields follow the payload, so a
    // payload that passes still ends in "AI state cut short".
    w.insert(w.end(), {1, 1, 1, 0, kind});
    w.insert(w.end(), payload.begin(), payload.end());
    return bytes_of(w);
  };
  // A goto (wire 16) whose stop flag is 3; a cut move (wire 25) whose shape is 4.
  EXPECT_EQ(decode_error(with_payload(16, {0, 0, 3})), "bad AI flag 3");
  // One word is enough here: the shape is checked as it is read, before the missing remainder of
  // the payload is noticed.
  EXPECT_EQ(decode_error(with_payload(25, {4})), "bad AI cut 4");
  EXPECT_EQ(decode_error(with_payload(7, {0, 0})), "AI state cut short");
}

// The first failure stands, whatever follows it; a varint that is not whole, wherever it is, comes
// before any word's failure.
TEST(AiBlob, TheFirstFailureStandsAndDamagedBytesComeFirst) {
  Words w = head();
  // The first five words frame a goto, and 0, 0, 3 are its target and the bad stop flag. The three
  // words after that are never reported, because reading stops at the flag.
  w.insert(w.end(), {1, 1, 1, 0, 16, 0, 0, 3, 42, 7, 0xFFFFFFFFu});
  Bytes bytes = bytes_of(w);
  EXPECT_EQ(decode_error(bytes), "bad AI flag 3");
  const Bytes too_long{0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
  Bytes damaged = bytes;
  damaged.insert(damaged.end(), too_long.begin(), too_long.end());
  // The damaged varint lies after the bad flag and still wins, so the bytes must be checked as
  // varints to the end before a word failure is reported.
  EXPECT_EQ(decode_error(damaged), "AI varint too long");
  // Ahead of the bad flag, inside the game memory's words.
  Bytes early = bytes;
  early.insert(early.begin() + 3, too_long.begin(), too_long.end());
  EXPECT_EQ(decode_error(early), "AI varint too long");
  Bytes cut = bytes;
  // 0x81 has its high bit set and so promises another byte that does not come.
  cut.push_back(0x81);
  EXPECT_EQ(decode_error(cut), "AI state cut short");
}

// --- The check against the world ----------------------------------------------------------------------

State with_brains(std::size_t n) {
  State s;
  s.brains.resize(n);
  return s;
}

TEST(AiValidate, PlayerCountAndEachPart) {
  // A state with no Brains fits a world of any size here, 0 or 6 players. Once there are Brains,
  // their number must equal the player count.
  EXPECT_TRUE(State{}.validate(0));
  EXPECT_TRUE(State{}.validate(6));
  EXPECT_TRUE(with_brains(4).validate(4));
  const auto error = [](const State& s, std::size_t n) {
    const auto v = s.validate(n);
    return v ? std::string("(valid)") : v.error().to_string();
  };
  EXPECT_EQ(error(with_brains(3), 4), "invalid world field: AI player count");

  struct Case {
    std::string part;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*spoil)(State&);
  };
  // The states are checked against four players, so indexes 0 to 3 name a player and 4 is the
  // first past the end. Where -1 stands for none, as with the screener and the pick partner, the
  // spoiling value is -2; for last_holder and stalled_chaser -1 is itself refused.
  const Case cases[] = {
      {"game", [](State& s) { s.game.holder = 4; }},
      {"game", [](State& s) { s.game.phase_side = 2; }},
      {"game", [](State& s) { s.game.special_passer = 5; }},
      {"game", [](State& s) { s.game.stalled_chaser = -1; }},
      {"team", [](State& s) { s.coaches[1].defence.men[2] = 4; }},
      {"team", [](State& s) { s.coaches[0].last_holder = -1; }},
      {"team", [](State& s) { s.coaches[0].playbook.play.kind = 16; }},
      {"team", [](State& s) { s.coaches[0].playbook.screener = -2; }},
      {"restart", [](State& s) { s.game.restart.kind = 6; }},
      {"restart", [](State& s) { s.game.restart.countdown = -1; }},
      {"restart", [](State& s) { s.game.restart.stolen = 5; }},
      {"pad", [](State& s) { s.brains[3].pad.aim_at = 4; }},
      {"pad", [](State& s) { s.brains[0].style = 4; }},
      {"pad", [](State& s) { s.brains[0].lane = 3; }},
      {"pick", [](State& s) { s.brains[1].pick_side = 2; }},
      {"pick", [](State& s) { s.brains[1].pick_partner = -2; }},
      {"act",
       [](State& s) {
         s.brains[2].push(offence::Pass{4, false, false, 6});
       }},
      {"act",
       [](State& s) {
         s.brains[2].push(offence::TrickPass{-2, 0, false, false});
       }},
      {"act", [](State& s) { s.brains[2].push(picks::RunPick{.screener = 9}); }},
      {"act",
       [](State& s) {
         s.brains[2].push(moves::Follower{7, false, true});
       }},
      {"act", [](State& s) { s.brains[2].push(inbound::InboundPos{.thrower = 4}); }},
      {"act", [](State& s) { s.brains[2].push(offence::CarrierPause{.margin = 26.6f}); }},
      {"act",
       [](State& s) {
         offence::Feeder f;
         f.receiver = 1;
         // The receiver is a valid player, which leaves the margin inside the nested pause as the
         // reason for refusal: the check looks into acts held by other acts.
         f.pause.margin = 30.0f;
         s.brains[2].push(f);
       }},
  };
  for (const Case& c : cases) {
    // Each case spoils a fresh state, so an earlier case cannot cause the refusal.
    State s = with_brains(4);
    c.spoil(s);
    EXPECT_EQ(error(s, 4), "invalid world field: AI " + c.part) << c.part;
  }

  // The edges that pass.
  State fine = with_brains(4);
  // 4 is refused as a holder but passes here, so the index fields do not share one range.
  fine.game.special_look = 4;
  fine.game.restart = {5, {2, 2, 2}, true, true, 10, {}, 4};
  fine.brains[0].pad.aim_at = -1;
  fine.brains[0].push(offence::Pass{3, false, false, 6});
  // The margin's upper limit lies between this value, which passes, and the 26.6 refused above.
  fine.brains[0].push(offence::CarrierPause{.margin = 26.5f});
  fine.brains[1].push(picks::SetPick{});  // -1 for none
  EXPECT_EQ(error(fine, 4), "(valid)");
}

// --- In the world snapshot ---------------------------------------------------------------------------

World six() {
  // Three players a side, spaced 3 apart from x = -7.5 to 7.5. Each call builds the same world, so
  // two results differ only by what a test changes afterwards.
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i) {
    ps.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{static_cast<float>(i) * 3.0f - 7.5f, 1.0f}, 0.5f);
  }
  rules::Rules r;
  r.target = 21;
  return World(Hoop::native(), std::move(ps), r, 7);
}

State populated() {
  // Values differ from the defaults across the game memory, both coaches and two Brains. They must
  // stay valid for six players, because reading a snapshot checks the state and a later test
  // relies on its added pass being the one thing refused.
  State s = with_brains(6);
  s.game.holder = 2;
  s.game.spots_tick = -5;
  s.game.rebound_spots[3] = {12.5f, -3.25f};
  s.game.restart.ready = {true, true, false, true, true, false};
  s.coaches[1].defence.men = {0, 1, 2};
  s.coaches[0].playbook.play.memo[9] = -77;
  s.brains[0].push(offball::Goto{{10.0f, -2.0f}, true, 3, true, 300});
  s.brains[0].push(defence::Defense{});
  s.brains[0].nodes[0].started = true;
  s.brains[0].nodes[0].age = 12;
  s.brains[5].motion.history[11] = 1023;
  s.brains[5].motion.speed_since = -10;
  // 2^40 does not fit in 32 bits: it is written as low word 0 and high word 256, so losing the
  // high word would read back as 0.
  s.brains[5].last_run = std::int64_t{1} << 40;
  return s;
}

TEST(AiInSnapshot, APopulatedStateReadsBackEqual) {
  World w = six();
  w.ai = populated();
  const Bytes bytes = w.to_snapshot();
  const auto back = World::from_snapshot(bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(*back == w);
  EXPECT_EQ(back->ai, w.ai);
  // Writing the restored world again must give the same bytes, which would also expose a
  // difference that the equality operators do not see.
  EXPECT_EQ(back->to_snapshot(), bytes);
}

TEST(AiInSnapshot, ChecksumFollowsOnePadField) {
  World w = six();
  w.ai = populated();
  World v = w;
  v.ai.brains[4].pad.magnitude = 38;
  EXPECT_NE(v.checksum(), w.checksum());
  EXPECT_NE(six().checksum(), w.checksum());
}

TEST(AiInSnapshot, TheWorldRefusesAStateThatDoesNotFitIt) {
  World w = six();
  // Five Brains for six players: to_snapshot writes the state without objecting, and the refusal
  // comes when the snapshot is read.
  w.ai = with_brains(5);
  const auto read = World::from_snapshot(w.to_snapshot());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid world field: AI player count");
  w.ai = populated();
  // Receiver 6 is the first index past six players. The rest of the state is valid, as the round
  // trip above shows, so the message can name the act.
  w.ai.brains[1].push(offence::Pass{6, false, false, 6});
  EXPECT_EQ(w.validate().error(), "invalid world field: AI act");
}

}  // namespace
}  // namespace ai_state_test
}  // namespace kovo_sim::ai
