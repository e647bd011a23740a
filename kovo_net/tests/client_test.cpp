#include "kovo_net/netplay/client.hpp"

#include <limits>
#include <memory>
#include <vector>

#include "kovo_net/netplay/game.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"

#include <gtest/gtest.h>

namespace client_test {
namespace {

using namespace kovo_net::netplay;
using namespace kovo_net::netplay::protocol;
using kovo_net::netplay::client::Client;
using kovo_net::netplay::client::ClientEvent;
using kovo_net::netplay::client::ClientSettings;
using kovo_net::netplay::client::ClientState;
using kovo_testkit::TinyDisc;
using kovo_testkit::TinyWorld;
using kovo_testkit::netsim::Network;
using namespace std::chrono_literals;
namespace ce = kovo_net::netplay::client;

MatchSetup a_setup(std::uint64_t seed = 5) { return kovo_testkit::tiny_setup(seed); }

// The client's token in these tests, which the server end knows.
constexpr Token kToken{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

ClientSettings with_token() {
  ClientSettings s;
  s.token = kToken;
  return s;
}

Input pad(std::uint16_t move, std::uint16_t buttons = 0) {
  Input in;
  in.move_word = move;
  in.buttons = buttons;
  return in;
}

// One client and a server endpoint the test speaks for, on a clean in-process network.
class ClientRig : public ::testing::Test {
 protected:
  const Address server_at = Address::loopback_v4(7375);
  const Address client_at = Address::loopback_v4(40001);
  Network net{17};
  std::unique_ptr<transport::Transport> server = net.endpoint(server_at);
  std::shared_ptr<TinyDisc> disc = std::make_shared<TinyDisc>();
  std::optional<Client> client;
  std::vector<ClientEvent> events;
  Reassembly pieces;
  std::uint16_t counter = 0;

  void make(Join join = Join{"Ana", {}, std::nullopt, {}, {}}) {
    auto made = Client::make(net.endpoint(client_at), server_at, std::move(join), with_token(), disc);
    ASSERT_TRUE(made);
    client.emplace(std::move(*made));
  }
  // Time moves on and the client updates once.
  void step(Time by = 10ms) {
    net.advance(by);
    auto got = client->update(net.now());
    events.insert(events.end(), got.begin(), got.end());
  }
  void to_client(const Message& m, std::uint32_t round = 0, const Token& token = kToken) {
    const Message out = round != 0 ? Message{InRound{round, m.encode()}} : m;
    auto ds = datagrams(out, ++counter, token);
    ASSERT_TRUE(ds);
    for (const auto& d : *ds) server->send(client_at, d);
  }
  // Everything the client sent since the last call, reassembled; InRounds stay wrapped. Every
  // datagram ends in the client's token.
  std::vector<Message> from_client() {
    std::vector<Message> out;
    while (auto d = server->recv()) {
      const auto o = open(d->bytes);
      EXPECT_TRUE(o && o->token == kToken);
      if (!o) continue;
      auto m = Message::decode(o->body, *disc);
      if (!m) continue;
      if (const auto* p = m->get_if<Part>()) {
        auto whole = pieces.add(d->from, net.now(), p->id, p->index, p->count, p->piece);
        if (!whole) continue;
        m = Message::decode(*whole, *disc);
        if (!m) continue;
      }
      out.push_back(std::move(*m));
    }
    return out;
  }
  template <class T>
  std::vector<T> sent() {
    std::vector<T> out;
    for (const Message& m : from_client()) {
      if (const auto* t = m.get_if<T>()) out.push_back(*t);
    }
    return out;
  }
  // Welcomed into the lobby on seats `seats` before a Join went out, so with no round-trip
  // estimate.
  void in_lobby(std::vector<std::uint8_t> seats = {0}, MatchSetup setup = a_setup()) {
    make();
    to_client(Message{protocol::Welcome{seats, std::move(setup), 1}});
    step();
    ASSERT_EQ(client->state(), ClientState::InLobby);
    (void)from_client();
    events.clear();
  }
  void playing(std::vector<std::uint8_t> seats = {0}, std::uint64_t server_tick = 0) {
    in_lobby(std::move(seats));
    to_client(Message{Start{server_tick}});
    step();
    ASSERT_EQ(client->state(), ClientState::Playing);
    events.clear();
  }
};

TEST_F(ClientRig, AChallengeIsEchoedAtOnceAndOnlyThenTheSetUpGoesOut) {
  make(Join{"Ana", {}, a_setup(), {}, {}});
  EXPECT_EQ(client->join().disc, disc->fingerprint());
  step();
  auto first = sent<Join>();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(first[0].create);
  EXPECT_EQ(first[0].cookie, Cookie{});
  EXPECT_EQ(first[0].disc, disc->fingerprint());

  Cookie cookie{};
  cookie.fill(0xC5);
  to_client(Message{Challenge{cookie}});
  step(1ms);  // well inside the resend interval: the Challenge itself sends the Join again
  auto second = sent<Join>();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(second[0].create);
  EXPECT_EQ(second[0].cookie, cookie);

  step(300ms);
  auto third = sent<Join>();
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(third[0].cookie, cookie);

  // A Welcome long enough to be split comes back whole, its round trip a first estimate.
  MatchSetup setup = a_setup();
  setup.looks.assign(5000, 0x2A);
  to_client(Message{protocol::Welcome{{0, 3}, setup, 4}});
  step(1ms);
  EXPECT_EQ(client->state(), ClientState::InLobby);
  ASSERT_TRUE(client->setup());
  EXPECT_EQ(client->setup()->looks.size(), 5000u);
  EXPECT_EQ(client->setup_version(), 4u);
  ASSERT_TRUE(client->rtt());
  EXPECT_EQ(*client->rtt(), 1ms);  // since the latest Join
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Welcome>(events[0]).seats, (std::vector<std::uint8_t>{0, 3}));
}

TEST_F(ClientRig, AJoinOrProposalTooLongToSendIsRefused) {
  MatchSetup huge = a_setup();
  huge.looks.assign(kMaxMessage, 1);
  auto made =
      Client::make(net.endpoint(client_at), server_at, Join{"Ana", {}, huge, {}, {}}, ClientSettings{}, disc);
  ASSERT_FALSE(made);
  EXPECT_GT(made.error().bytes, kMaxMessage);

  in_lobby();
  EXPECT_FALSE(client->propose_setup(huge));
  EXPECT_FALSE(client->proposal());
  EXPECT_TRUE(client->propose_setup(a_setup()));
  EXPECT_EQ(sent<Propose>().size(), 1u);
}

TEST_F(ClientRig, AWelcomeInTheLobbyChangesOnlyWhatDiffers) {
  in_lobby({0});
  to_client(Message{protocol::Welcome{{0}, a_setup(), 1}});
  step();
  EXPECT_TRUE(events.empty());

  ASSERT_TRUE(client->propose_setup(a_setup(8)));
  to_client(Message{protocol::Welcome{{0}, a_setup(6), 2}});
  step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Setup>(events[0]).version, 2u);
  EXPECT_FALSE(client->proposal());  // made against version 1

  events.clear();
  to_client(Message{protocol::Welcome{{1}, a_setup(6), 2}});
  step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Welcome>(events[0]).seats, (std::vector<std::uint8_t>{1}));

  // Once playing, a Welcome is ignored.
  to_client(Message{Start{0}});
  step();
  events.clear();
  to_client(Message{protocol::Welcome{{4}, a_setup(), 9}});
  step();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client->seats(), (std::vector<std::uint8_t>{1}));
}

TEST_F(ClientRig, ASetUpWorldThatFailsItsCheckOrTheDiscEndsTheClient) {
  struct Case {
    const char* what;
    void (*spoil)(TinyWorld&, TinyDisc&);
    Refusal refusal;
  };
  const Case cases[] = {
      {"out of range", [](TinyWorld& w, TinyDisc&) { w.steered[1] = 3; }, Refusal::Invalid},
      {"past its last valid tick", [](TinyWorld& w, TinyDisc&) { w.invalid_after = 1; }, Refusal::Invalid},
      {"not for this disc", [](TinyWorld& w, TinyDisc& d) { d.refuse_mix = w.mix; }, Refusal::Disc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Network fresh(3);
    auto srv = fresh.endpoint(server_at);
    auto d = std::make_shared<TinyDisc>();
    auto world = std::make_unique<TinyWorld>(5);
    for (int k = 0; k < 3; ++k) {  // a world a few ticks in, so that the tick knob bites
      world->installed = true;
      world->step(std::vector<Input>(6));
    }
    c.spoil(*world, *d);
    MatchSetup s = a_setup();
    s.world = OwnedWorld(std::move(world));
    auto made = Client::make(fresh.endpoint(client_at), server_at, Join{"Ana", {}, std::nullopt, {}, {}},
                             with_token(), d);
    ASSERT_TRUE(made);
    (void)made->update(fresh.now());
    const auto welcome = datagrams(Message{protocol::Welcome{{0}, s, 1}}, 1, kToken);
    for (const auto& dg : *welcome) srv->send(client_at, dg);
    const auto got = made->update(fresh.now());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<ce::Refused>(got[0]).refusal, c.refusal);
    EXPECT_EQ(made->state(), ClientState::Ended);
    EXPECT_FALSE(made->setup());
  }
}

TEST_F(ClientRig, RestartsOfThisRoundAreAnsweredOfTheNextTakenOthersIgnored) {
  playing();
  to_client(Message{protocol::Restart{0, a_setup()}});
  step();
  EXPECT_EQ(sent<RestartAck>().size(), 1u);
  EXPECT_EQ(client->state(), ClientState::Playing);
  EXPECT_TRUE(events.empty());

  to_client(Message{protocol::Restart{2, a_setup()}});
  step();
  EXPECT_TRUE(sent<RestartAck>().empty());
  EXPECT_EQ(client->round(), 0u);

  to_client(Message{protocol::Restart{1, a_setup(7)}});
  step();
  EXPECT_EQ(client->state(), ClientState::InLobby);
  EXPECT_EQ(client->round(), 1u);
  EXPECT_TRUE(client->ready());
  EXPECT_EQ(client->session(), nullptr);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Restarted>(events[0]).round, 1u);
  const auto acks = sent<RestartAck>();
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].round, 1u);

  // Round-bound messages now travel wrapped, and unwrapped ones are dropped.
  client->set_ready(false);
  const auto wrapped = sent<InRound>();
  ASSERT_EQ(wrapped.size(), 1u);
  EXPECT_EQ(wrapped[0].round, 1u);
  EXPECT_TRUE(Message::decode(wrapped[0].inner, *disc)->get_if<Ready>());
  to_client(Message{Start{0}});
  step();
  EXPECT_EQ(client->state(), ClientState::InLobby);
  to_client(Message{Start{0}}, 1);
  step();
  EXPECT_EQ(client->state(), ClientState::Playing);
}

TEST_F(ClientRig, FramesInTheLobbyStartTheMatchWithoutAStart) {
  in_lobby();
  Frames f;
  f.first = 0;
  f.next_needed = 0;
  f.frames.resize(4);
  to_client(Message{f});
  step();
  EXPECT_EQ(client->state(), ClientState::Playing);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Started>(events[0]).tick, 0u);
  // No estimate: 6 ticks of round trip, the server at 0 + 4, the target lead 2, less the delay 2.
  EXPECT_EQ(client->tick_budget(), 10.0);
  EXPECT_EQ(client->settle_tick(), 10u + 51u);
  EXPECT_EQ(client->session()->frames.size(), 4u);
  EXPECT_FALSE(client->lead_sample());  // 32767 is no sample
}

TEST_F(ClientRig, TheStartWithoutAnEstimateAssumesSixTicksAndSettles51Later) {
  playing({0}, 100);
  EXPECT_EQ(client->tick_budget(), 106.0);
  EXPECT_EQ(client->settle_tick(), 157u);
  // Paid out at most 30 a step.
  EXPECT_EQ(client->ticks_due_fixed(), 30u);
  EXPECT_EQ(client->ticks_due_fixed(), 30u);
  EXPECT_EQ(client->ticks_due_fixed(), 30u);
  EXPECT_EQ(client->ticks_due_fixed(), 20u);
  EXPECT_EQ(client->ticks_due_fixed(), 1u);
}

TEST_F(ClientRig, AServerTickAtTheTopOfTheRangeSaturatesTheBudget) {
  playing({0}, std::numeric_limits<std::uint64_t>::max());
  EXPECT_GT(client->tick_budget(), 1.8e19);
  EXPECT_EQ(client->ticks_due_fixed(), 30u);
}

TEST_F(ClientRig, StatesOfAnotherTickAreIgnoredAndAMatchingOneResyncs) {
  playing();
  for (int k = 0; k < 5; ++k) (void)client->advance();
  auto world = std::make_unique<TinyWorld>(5);
  world->installed = true;
  for (int k = 0; k < 40; ++k) world->step(std::vector<Input>(6));
  const game::Match m(OwnedWorld(std::move(world)), {0, 0, 0, 1, 1, 1});
  to_client(Message{State{41, m.to_snapshot()}});
  step();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client->session()->confirmed.tick(), 0u);
  to_client(Message{State{40, m.to_snapshot()}});
  step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Resynced>(events[0]).tick, 40u);
  EXPECT_EQ(client->session()->confirmed.checksum(), m.checksum());
}

TEST_F(ClientRig, AfterLeavingTheServerHearsThreeLeavesAndNoTimeOutFollows) {
  in_lobby();
  client->leave();
  EXPECT_EQ(sent<Leave>().size(), 3u);
  EXPECT_EQ(client->state(), ClientState::Ended);
  for (int k = 0; k < 30; ++k) step(1s);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(from_client().empty());
}

TEST_F(ClientRig, SilenceLongerThanTheTimeOutEndsTheClient) {
  make();
  step();  // the Join goes out: silence counts from here
  step(10s);
  EXPECT_TRUE(events.empty());
  step(1ms);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ce::TimedOut>(events[0]));
  EXPECT_EQ(client->state(), ClientState::Ended);
}

TEST_F(ClientRig, AForeignVersionUnansweredInThisOneEndsTheJoinAndStrangersAreNotHeard) {
  make();
  step();
  auto stranger = net.endpoint(Address::loopback_v4(9999));
  const auto welcome = datagrams(Message{protocol::Welcome{{0}, a_setup(), 1}}, 1, kToken);
  stranger->send(client_at, welcome->front());
  step();
  EXPECT_EQ(client->state(), ClientState::Joining);

  const std::vector<std::uint8_t> old{0x53, 0x18, 0x11, 0x00};  // an older server's refusal
  server->send(client_at, old);
  step();
  // Anyone can write such a datagram: the join waits a second for an answer in this version.
  step(990ms);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client->state(), ClientState::Joining);
  server->send(client_at, old);
  step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Refused>(events[0]).refusal, Refusal::Version);
  EXPECT_EQ(client->state(), ClientState::Ended);

  // A forged one written while the server answers in this version ends nothing.
  client.reset();
  events.clear();
  make();
  step();
  server->send(client_at, old);
  step();
  to_client(Message{protocol::Welcome{{0}, a_setup(), 1}});
  step();
  for (int k = 0; k < 20; ++k) {
    server->send(client_at, old);
    step(100ms);
  }
  EXPECT_EQ(client->state(), ClientState::InLobby);
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(std::holds_alternative<ce::Welcome>(events[0]));
  for (const auto& e : events) EXPECT_FALSE(std::holds_alternative<ce::Refused>(e));

  // Once the server has answered in this version, a datagram of another is someone else's.
  client.reset();
  events.clear();
  playing();
  server->send(client_at, old);
  step();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client->state(), ClientState::Playing);
}

// Someone who knows the client's and the server's addresses, but has seen nothing of what they
// sent, writes the server's address on datagrams: none ends in the client's token, and the client
// takes nothing of them and decodes no world.
TEST_F(ClientRig, DatagramsFromTheServersAddressWithoutTheTokenAreDropped) {
  Token forged = kToken;
  forged[7] ^= 0x80;
  make();
  step();
  (void)from_client();
  const struct {
    const char* what;
    Message m;
  } joining[] = {
      {"a refusal", Message{Refuse{Refusal::Full}}},
      {"a challenge", Message{Challenge{Cookie{7}}}},
      {"a welcome", Message{protocol::Welcome{{0}, a_setup(9), 3}}},
  };
  for (const auto& f : joining) {
    to_client(f.m, 0, forged);
    step(1ms);
    EXPECT_EQ(client->state(), ClientState::Joining) << f.what;
    EXPECT_TRUE(sent<Join>().empty()) << f.what;
  }
  EXPECT_EQ(disc->worlds_read(), 0u);

  client.reset();
  playing();
  const std::size_t read = disc->worlds_read();
  auto match = std::make_unique<TinyWorld>(5);
  match->installed = true;
  const game::Match m(OwnedWorld(std::move(match)), {0, 0, 0, 1, 1, 1});
  const struct {
    const char* what;
    Message m;
    std::uint32_t round;
  } playing_cases[] = {
      {"a state", Message{State{0, m.to_snapshot()}}, 0},
      {"a close", Message{Close{CloseReason::Over}}, 0},
      {"a restart", Message{protocol::Restart{1, a_setup(4)}}, 0},
      {"a close in a round", Message{Close{CloseReason::Over}}, 1},
  };
  for (const auto& f : playing_cases) {
    to_client(f.m, f.round, forged);
    step(1ms);
    EXPECT_EQ(client->state(), ClientState::Playing) << f.what;
    EXPECT_TRUE(events.empty()) << f.what;
  }
  EXPECT_EQ(disc->worlds_read(), read);
  EXPECT_EQ(client->round(), 0u);
}

// With the right token, a kind the server never sends, or a set-up where none can be taken, is
// dropped by its kind byte: no world is decoded.
TEST_F(ClientRig, KindsItCannotTakeAreNotDecoded) {
  playing();
  const std::size_t read = disc->worlds_read();
  to_client(Message{protocol::Welcome{{1}, a_setup(9), 3}});
  to_client(Message{Propose{a_setup(8)}});
  to_client(Message{Join{"X", {}, a_setup(7), {}, {}}});
  to_client(Message{InRound{0, Message{protocol::Welcome{{1}, a_setup(9), 3}}.encode()}});
  step(1ms);
  EXPECT_EQ(disc->worlds_read(), read);
  EXPECT_EQ(client->seats(), (std::vector<std::uint8_t>{0}));
  EXPECT_TRUE(events.empty());
}

TEST_F(ClientRig, OneUpdateTakesAtMost1024Datagrams) {
  in_lobby();
  const auto before = net.counts().delivered;
  const auto pong = datagrams(Message{Pong{0, 0}}, 1, kToken);
  for (int k = 0; k < 3000; ++k) server->send(client_at, pong->front());
  step(1ms);
  EXPECT_EQ(net.counts().delivered - before, Client::kMaxDatagramsPerUpdate);
  step(1ms);
  step(1ms);
  EXPECT_EQ(net.counts().delivered - before, 3000u);
}

TEST_F(ClientRig, PicksOverTheLimitOrUnchangedAreNotSent) {
  in_lobby();
  client->set_pick(std::vector<std::uint8_t>(49, 1));
  client->set_pick({1, 2, 3});
  client->set_pick({1, 2, 3});
  const auto picks = sent<Pick>();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].pick, (Blob{1, 2, 3}));
}

TEST_F(ClientRig, ASideIsAskedOnlyWhenASeatIsOnTheOtherTeam) {
  in_lobby({0, 7});  // seat 7 has no team: it never asks for a change
  client->choose_side(0);
  EXPECT_EQ(sent<Side>().size(), 1u);  // choosing always says so
  step(600ms);
  EXPECT_TRUE(sent<Side>().empty());
  client->choose_side(1);
  (void)from_client();
  step(600ms);
  const auto sides = sent<Side>();
  ASSERT_EQ(sides.size(), 1u);
  EXPECT_EQ(sides[0].side, 1);
}

TEST_F(ClientRig, InputsStayInOneDatagramWithSixChangingSeats) {
  playing({0, 1, 2, 3, 4, 5});
  for (std::uint16_t k = 0; k < 40; ++k) {
    for (std::uint8_t s = 0; s < 6; ++s) {
      Input in = pad(static_cast<std::uint16_t>(k * 6 + s + 1), static_cast<std::uint16_t>(k & 0xFF));
      in.aim_word = static_cast<std::uint16_t>(k * 11 + s);
      in.yaw = static_cast<std::uint16_t>(k % 1024);
      client->add_local_input(s, in);
    }
    ASSERT_TRUE(client->advance());
  }
  // Nothing acknowledged: 32 ticks would need 1568 bytes, so 16 go (the network refuses >1200).
  const auto inputs = sent<Inputs>();
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(inputs.back().first, 0u);
  EXPECT_EQ(inputs.back().frames.size(), 16u);
  EXPECT_EQ(inputs.back().seats, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ClientRig, FramesFarAheadAreDroppedAndAcknowledgementsOnlyRise) {
  playing();
  for (int k = 0; k < 8; ++k) (void)client->advance();  // inputs scheduled up to tick 9
  Frames f;
  f.first = Client::kFrameReach;
  f.next_needed = 7;
  f.lead = 4;
  f.frames.resize(2);  // ticks 100000 (kept) and 100001 (dropped)
  to_client(Message{f});
  step();
  const auto* s = client->session();
  ASSERT_EQ(s->frames.size(), 1u);
  EXPECT_TRUE(s->frames.contains(Client::kFrameReach));
  EXPECT_EQ(s->acked, 7u);
  EXPECT_EQ(client->lead_sample(), std::optional<std::int16_t>(4));
  f.first = 0;
  f.next_needed = 3;
  f.frames.resize(1);
  to_client(Message{f});
  step();
  EXPECT_EQ(client->session()->acked, 7u);
  EXPECT_EQ(client->session()->last_frame_tick, Client::kFrameReach);
}

TEST_F(ClientRig, ARematchIsAskedOnceTheGameIsOverAndSentOncePerRound) {
  MatchSetup s = a_setup();
  static_cast<TinyWorld&>(*s.world).over_at = 3;
  in_lobby({0}, s);
  to_client(Message{Start{0}});
  step();
  EXPECT_FALSE(client->request_rematch());
  for (int k = 0; k < 3; ++k) (void)client->advance();
  events.clear();
  (void)from_client();
  EXPECT_TRUE(client->request_rematch());
  EXPECT_TRUE(client->request_rematch());
  step(1ms);
  EXPECT_EQ(sent<protocol::Rematch>().size(), 1u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Rematch>(events[0]).round, 0u);
  step(260ms);  // repeated every resend while playing
  EXPECT_EQ(sent<protocol::Rematch>().size(), 1u);
}

TEST_F(ClientRig, ALobbyOfAnotherVersionAsksForAFreshWelcomeAndTakesAChallengeOnTheWay) {
  in_lobby();
  std::vector<SeatEntry> seats{{0, 0, "Ana", false, {}}, {3, 1, "Bo", true, {9}}};
  to_client(Message{protocol::Lobby{seats, 1}});
  step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Lobby>(events[0]).seats, seats);
  EXPECT_TRUE(sent<Join>().empty());  // the same version asks for nothing
  events.clear();

  // A Challenge is only taken while a Join is wanted.
  Cookie cookie{};
  cookie.fill(0x3C);
  to_client(Message{Challenge{cookie}});
  step();
  EXPECT_TRUE(sent<Join>().empty());

  to_client(Message{protocol::Lobby{seats, 2}});
  step();
  EXPECT_TRUE(events.empty());  // the seat list is unchanged
  const auto asked = sent<Join>();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].cookie, Cookie{});
  to_client(Message{Challenge{cookie}});
  step(1ms);
  const auto echoed = sent<Join>();
  ASSERT_EQ(echoed.size(), 1u);
  EXPECT_EQ(echoed[0].cookie, cookie);
  // The same cookie again draws no Join (the Join goes again on its own time).
  to_client(Message{Challenge{cookie}});
  step(1ms);
  EXPECT_TRUE(sent<Join>().empty());

  to_client(Message{protocol::Welcome{{0}, a_setup(6), 2}});
  step(1ms);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ce::Setup>(events[0]).version, 2u);
  step(300ms);
  EXPECT_TRUE(sent<Join>().empty());  // the fresh Welcome ended the rejoin
}

TEST_F(ClientRig, PongsGiveRoundTripSamplesBlendedAFifthAtATime) {
  in_lobby();
  step(1s);  // now 1.01 s: the clock in milliseconds is 1010
  to_client(Message{Pong{970, 0}});
  to_client(Message{Pong{2000, 0}});  // from the future: no sample
  step(0ms);
  ASSERT_TRUE(client->rtt());
  EXPECT_EQ(*client->rtt(), 40ms);
  to_client(Message{Pong{920, 0}});
  step(0ms);
  EXPECT_EQ(*client->rtt(), 50ms);  // 0.8 x 40 + 0.2 x 90
}

TEST_F(ClientRig, ALongCatchUpSendsItsChecksums64AMessage) {
  playing();
  auto* s = client->session();
  for (std::uint64_t t = 0; t < 65 * 30; ++t) s->frames[t] = game::Frame{};
  (void)from_client();
  (void)client->advance();
  const auto sums = sent<Checksums>();
  ASSERT_EQ(sums.size(), 2u);
  EXPECT_EQ(sums[0].entries.size(), 64u);
  ASSERT_EQ(sums[1].entries.size(), 1u);
  EXPECT_EQ(sums[1].entries[0].tick, 65u * 30u);
}

// The pace correction: lead samples compared with the target of 2, once the settle tick is past.
struct PaceCase {
  int d;
  std::uint32_t first;    // ticks due in the first fixed step after the sample
  std::uint32_t in_1000;  // ticks due over 1000 fixed steps
};

class ClientPace : public ClientRig, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(ClientPace, LeadSamplesSetTheRateOrJump) {
  const PaceCase c = GetParam();
  playing();
  // Pay out the start budget and run past the settle tick.
  while (client->session()->predicted.tick() < client->settle_tick()) {
    for (std::uint32_t n = client->ticks_due_fixed(); n > 0; --n) (void)client->advance();
  }
  while (client->tick_budget() != 0.0) (void)client->ticks_due_fixed();
  Frames f;
  f.first = 0;
  f.lead = static_cast<std::int16_t>(2 + c.d);
  to_client(Message{f});
  step();
  ASSERT_EQ(client->lead_sample(), std::optional<std::int16_t>(f.lead));
  std::uint32_t total = client->ticks_due_fixed();
  EXPECT_EQ(total, c.first);
  for (int k = 1; k < 1000; ++k) total += client->ticks_due_fixed();
  EXPECT_NEAR(static_cast<double>(total), static_cast<double>(c.in_1000), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Leads, ClientPace,
                         ::testing::Values(PaceCase{0, 1, 1000}, PaceCase{2, 1, 1000}, PaceCase{3, 0, 940},
                                           PaceCase{10, 0, 940}, PaceCase{-1, 1, 1060},
                                           PaceCase{-10, 1, 1060}, PaceCase{11, 0, 989},
                                           PaceCase{-11, 12, 1011}, PaceCase{-40, 30, 1040}));

}  // namespace
}  // namespace client_test
