// The server's receive path, cookies, joins, sending, time-outs, the round gate and shutdown.
#include "kovo_net/netplay/server.hpp"

#include <random>
#include <set>

#include "kovo_net/netplay/client.hpp"
#include "kovo_net/tests/server_rig.hpp"

namespace server_test {
namespace {

using namespace kovo_net::netplay;
using namespace kovo_net::netplay::protocol;
using namespace kovo_net_test;
using kovo_testkit::TinyDisc;

using ServerJoin = ServerRig;

TEST_F(ServerJoin, ForeignVersionIsAnsweredForeignMarkerAndShortDatagramsAreNot) {
  const Address a = peer_at(1);
  std::vector<std::uint8_t> bytes = Message{Ping{7}}.encode();
  bytes[1] = 23;
  send_bytes(a, bytes);
  step();
  EXPECT_EQ(inbox(a), (std::vector<Message>{Message{Refuse{Refusal::Version}}}));
  send_bytes(a, std::vector<std::uint8_t>{0x53, 23, 5});  // shorter than the answer would be
  bytes[0] = 0x54;
  bytes[1] = kVersion;
  send_bytes(a, bytes);
  step();
  EXPECT_TRUE(inbox(a).empty());
  EXPECT_EQ(server->dropped().undecodable, 2u);
  EXPECT_TRUE(events.empty());
}

TEST_F(ServerJoin, CookieIsChallengedBeforeAnythingIsRecordedAndAcceptedForTwoSlots) {
  const Address a = peer_at(1);
  Join j = join_msg(a, "M", 1, tiny_match());
  const Cookie right = j.cookie;
  j.cookie = {};
  auto back = join(a, j);
  EXPECT_EQ(back, (std::vector<Message>{Message{Challenge{right}}}));
  j.cookie[0] = 1;
  back = join(a, j);
  EXPECT_EQ(of<Challenge>(back).size(), 1u);
  EXPECT_TRUE(server->hosts().empty());
  EXPECT_TRUE(server->peers().empty());
  EXPECT_TRUE(events.empty());
  // A cookie of the previous 30-second slot still passes; one two slots old does not.
  net.set_now(45s);
  j.cookie = server->cookie_for(a, 20s);
  EXPECT_EQ(of<Welcome>(join(a, j)).size(), 1u);
  net.set_now(75s);
  const Address b = peer_at(2);
  Join late = join_msg(b, "M", 1);
  late.cookie = server->cookie_for(b, 20s);
  EXPECT_EQ(of<Challenge>(join(b, late)).size(), 1u);
  EXPECT_FALSE(server->peers().contains(b));
}

struct RefusedJoin {
  const char* what;
  std::size_t players;
  std::optional<std::uint8_t> side;
  bool create;
  bool existing;
  Refusal refusal;
};

class JoinRefusals : public ServerRig, public ::testing::WithParamInterface<RefusedJoin> {};

TEST_P(JoinRefusals, AreAnsweredWithTheirCodeAndRecordNothing) {
  const RefusedJoin& c = GetParam();
  if (c.existing) join(peer_at(0), "M", 1, tiny_match());
  events.clear();
  const Address a = peer_at(1);
  Join j =
      join_msg(a, c.existing ? "M" : "N", c.players, c.create ? std::optional(tiny_match()) : std::nullopt);
  if (c.side && !j.joiners.empty()) j.joiners.back().side = c.side;
  const auto back = join(a, j);
  EXPECT_EQ(back, (std::vector<Message>{Message{Refuse{c.refusal}}})) << c.what;
  EXPECT_FALSE(server->peers().contains(a));
  EXPECT_EQ(server->hosts().size(), c.existing ? 1u : 0u);
  EXPECT_TRUE(events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, JoinRefusals,
    ::testing::Values(RefusedJoin{"side 2", 2, 2, true, false, Refusal::Invalid},
                      RefusedJoin{"side 2 for an existing match", 1, 2, false, true, Refusal::Invalid},
                      RefusedJoin{"players without create", 2, std::nullopt, false, false, Refusal::NoMatch},
                      RefusedJoin{"watcher of no match", 0, std::nullopt, false, false, Refusal::Invalid},
                      RefusedJoin{"watcher creating", 0, std::nullopt, true, false, Refusal::Invalid}));

TEST_F(ServerJoin, UnplayableOrUninstallableSetUpsAreRefusedInvalid) {
  MatchSetup bad = tiny_match();
  bad.seat_teams = {0, 0, 1, 1, 1, 1};
  EXPECT_EQ(refusal(join(peer_at(1), "M", 1, bad)), Refusal::Invalid);
  EXPECT_TRUE(events.empty());
  disc->refuse_mix = 77;
  EXPECT_EQ(refusal(join(peer_at(1), "M", 1, tiny_match(77))), Refusal::Invalid);
  EXPECT_EQ(events_of<sv::Refused>(),
            (std::vector<sv::Refused>{{"M", peer_at(1), {"the world does not fit this disc"}}}));
  EXPECT_TRUE(server->hosts().empty());
}

TEST_F(ServerJoin, RosterRefusalsNameTheirCodeAndReasons) {
  disc->refuse_roster =
      TinyDisc::RosterRule{31, RosterRefusal{true, {"this server doesn't have the ab roster mod"}}};
  EXPECT_EQ(refusal(join(peer_at(1), "M", 1, tiny_match(31))), Refusal::RosterMod);
  disc->refuse_roster = TinyDisc::RosterRule{31, RosterRefusal{false, {"one", "two"}}};
  EXPECT_EQ(refusal(join(peer_at(1), "M", 1, tiny_match(31))), Refusal::Roster);
  EXPECT_EQ(events_of<sv::Refused>().size(), 2u);
  EXPECT_EQ(events_of<sv::Refused>()[1].reasons, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(server->hosts().empty());
}

TEST_F(ServerJoin, AnotherDiscGivesBothFingerprints) {
  Join j = join_msg(peer_at(1), "M", 1, tiny_match());
  j.disc[31] ^= 1;
  EXPECT_EQ(refusal(join(peer_at(1), j)), Refusal::Disc);
  std::string mine;
  for (int i = 0; i < 32; ++i) mine += "71";
  const std::string theirs = mine.substr(0, 62) + "70";
  EXPECT_EQ(events_of<sv::Refused>(),
            (std::vector<sv::Refused>{{"M",
                                       peer_at(1),
                                       {"its disc data " + theirs + " is not this server's " + mine +
                                        " (another region's disc, or a modded one)"}}}));
}

TEST_F(ServerJoin, SixtyFifthMatchIsBusyButExistingMatchesStillJoin) {
  for (std::size_t k = 0; k < 64; ++k) join(peer_at(k), "M" + std::to_string(k), 1, tiny_match());
  ASSERT_EQ(server->hosts().size(), 64u);
  EXPECT_EQ(refusal(join(peer_at(100), "X", 1, tiny_match())), Refusal::Busy);
  EXPECT_EQ(of<Welcome>(join(peer_at(101), "M3", 1)).size(), 1u);
}

TEST_F(ServerJoin, ThirtyThirdPeerIsFull) {
  join(peer_at(0), "M", 1, tiny_match());
  for (std::size_t k = 1; k < 32; ++k) join(peer_at(k), "M", 0);
  ASSERT_EQ(host().remotes.size(), 32u);
  EXPECT_EQ(refusal(join(peer_at(40), "M", 0)), Refusal::Full);
  EXPECT_EQ(refusal(join(peer_at(41), "M", 1)), Refusal::Full);
}

TEST_F(ServerJoin, CreatesJoinsAndWelcomesWithSeats) {
  const auto back = join(peer_at(0), "M", 2, tiny_match());
  const auto w = of<Welcome>(back);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].seats, (std::vector<std::uint8_t>{0, 3}));
  EXPECT_EQ(w[0].setup, host().setup);
  EXPECT_EQ(w[0].version, 0u);
  EXPECT_EQ(host().owner, peer_at(0));
  EXPECT_EQ(events, (std::vector<sv::ServerEvent>{sv::Created{"M"}, sv::Joined{"M", peer_at(0), {0, 3}}}));
}

TEST_F(ServerJoin, RepeatedJoinIsWelcomedAgainAndAnotherMatchLeavesTheFirst) {
  join(peer_at(0), "M", 1, tiny_match());
  step(3s);
  EXPECT_EQ(of<Welcome>(join(peer_at(0), "M", 1)).size(), 1u);
  EXPECT_EQ(host().remotes.size(), 1u);
  EXPECT_EQ(host().remotes[0].seats, (std::vector<std::uint8_t>{0}));
  // The repeat did not refresh it: 5 s after the first join it is still due to time out.
  step(2100ms);
  EXPECT_EQ(events_of<sv::Left>(), (std::vector<sv::Left>{{"M", peer_at(0), true}}));

  // The creator of "A" takes a seat in "B": "A", empty, waits for it no longer. "C" keeps a peer
  // when its creator leaves, and closes when that one leaves too.
  join(peer_at(1), "A", 1, tiny_match());
  events.clear();
  join(peer_at(1), "B", 1, tiny_match());
  EXPECT_EQ(events, (std::vector<sv::ServerEvent>{sv::Left{"A", peer_at(1), false}, sv::Created{"B"},
                                                  sv::Joined{"B", peer_at(1), {0}}, sv::Closed{"A"}}));
  EXPECT_EQ(server->peers().at(peer_at(1)), "B");
  EXPECT_FALSE(server->hosts().contains("A"));
  join(peer_at(2), "C", 1, tiny_match());
  join(peer_at(3), "C", 1);
  join(peer_at(2), "B", 1);
  EXPECT_EQ(server->hosts().at("C").remotes.size(), 1u);
  join(peer_at(3), "B", 0);
  EXPECT_FALSE(server->hosts().contains("C"));
}

TEST_F(ServerJoin, APeerReachesOnlyTheMatchItIsInNowNotOneClosedOrLeft) {
  // Peer 0 plays in "M" until it faults and closes; peer 2 makes a new "M"; peer 1 moves from "A"
  // to "B". A Ping draws a Pong only from the match the sender is a peer of now.
  MatchSetup broken = tiny_match(1);
  tiny(broken).panic_at = 3;
  start_match(1, broken);
  run_ticks(5);
  ASSERT_EQ(events_of<sv::Closed>(), (std::vector<sv::Closed>{{"M"}}));
  join(peer_at(2), "M", 1, tiny_match(2));
  join(peer_at(1), "A", 1, tiny_match(3));
  join(peer_at(1), "B", 1, tiny_match(4));
  for (std::size_t k : {0, 1, 2}) (void)inbox(peer_at(k));
  const auto pongs = [&](std::size_t k) {
    send(peer_at(k), Message{Ping{7}});
    step();
    return of<Pong>(opened(peer_at(k))).size();
  };
  EXPECT_EQ(pongs(0), 0u);
  EXPECT_EQ(pongs(1), 1u);
  EXPECT_EQ(pongs(2), 1u);
  send(peer_at(1), Message{Pick{{4}}});
  step();
  EXPECT_EQ(host("B").remotes.at(0).pick, (Blob{4}));
  EXPECT_FALSE(server->hosts().contains("A"));
  // Joined again, the former peer of the closed match is a peer of the new one.
  join(peer_at(0), "M", 1);
  EXPECT_EQ(pongs(0), 1u);
  EXPECT_EQ(host("M").remotes.size(), 2u);
}

TEST_F(ServerJoin, SilenceOfFiveSecondsStaysLongerIsDroppedWithClose) {
  join(peer_at(0), "M", 1, tiny_match());
  const Time joined = net.now();
  net.set_now(joined + 5s);
  step(0ms);
  EXPECT_EQ(host().remotes.size(), 1u);
  (void)inbox(peer_at(0));
  step(1ns);
  EXPECT_TRUE(host().remotes.empty());
  EXPECT_EQ(of<Close>(inbox(peer_at(0))), (std::vector<Close>{{CloseReason::TimedOut}}));
  EXPECT_EQ(events_of<sv::Left>(), (std::vector<sv::Left>{{"M", peer_at(0), true}}));
  EXPECT_TRUE(server->peers().empty());
}

// A joiner whose Welcome was lost asks again with its Join: it is welcomed at the shorter turn
// until it speaks (a game pings only once welcomed), then at most once a second.
TEST_F(ServerJoin, AJoinerIsWelcomedAgainAtTheShortTurnUntilItSpeaks) {
  join(peer_at(0), "M", 1, tiny_match());
  step(300ms);
  EXPECT_EQ(of<Welcome>(join(peer_at(0), "M", 1)).size(), 1u);
  step(300ms);
  EXPECT_EQ(of<Welcome>(join(peer_at(0), "M", 1)).size(), 1u);
  send(peer_at(0), Message{Ping{1}});
  step(300ms);
  EXPECT_TRUE(of<Welcome>(join(peer_at(0), "M", 1)).empty());
  step(700ms);
  EXPECT_EQ(of<Welcome>(opened(peer_at(0))).size(), 1u);
}

TEST_F(ServerJoin, PingIsAnsweredAndRefreshesItsSender) {
  join(peer_at(0), "M", 1, tiny_match());
  step(4s);
  send(peer_at(0), Message{Ping{99}});
  step(2s);
  EXPECT_EQ(host().remotes.size(), 1u);
  EXPECT_EQ(of<Pong>(opened(peer_at(0))), (std::vector<Pong>{{99, 0}}));
  // Messages from strangers are dropped unanswered.
  send(peer_at(9), Message{Ping{1}});
  step();
  EXPECT_TRUE(inbox(peer_at(9)).empty());
}

TEST_F(ServerJoin, ListsTheFirstSixtyFourMatchesInNameOrder) {
  sv::ServerConfig c = fixed_config();
  c.max_matches = 70;
  remake(c);
  for (std::size_t k = 0; k < 70; ++k) join(peer_at(k), fmt::format("m{:02}", 69 - k), 1, tiny_match());
  ListMatches ask{42, server->cookie_for(peer_at(200), net.now())};
  send(peer_at(200), Message{ask});
  step();
  const auto lists = of<MatchList>(inbox(peer_at(200)));
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].request, 42u);
  ASSERT_EQ(lists[0].rows.size(), 64u);
  EXPECT_EQ(lists[0].rows.front(), (MatchInfo{"m00", "Pier", 1, false, false}));
  EXPECT_EQ(lists[0].rows.back().name, "m63");
}

TEST_F(ServerJoin, ShutdownSendsOneCloseToEveryPeerAndForgetsAll) {
  start_match(2);
  join(peer_at(5), "Other", 1, tiny_match());
  for (std::size_t k : {0, 1, 5}) (void)inbox(peer_at(k));
  const std::size_t before = events.size();
  server->shutdown();
  for (std::size_t k : {0, 1, 5})
    EXPECT_EQ(inbox(peer_at(k)), (std::vector<Message>{Message{Close{CloseReason::Shutdown}}})) << k;
  EXPECT_TRUE(server->hosts().empty());
  EXPECT_TRUE(server->peers().empty());
  EXPECT_EQ(step().size(), 0u);
  EXPECT_EQ(events.size(), before);
}

// --- Floods -----------------------------------------------------------------------------------

TEST_F(ServerJoin, OneSenderIsTakenAtMost320DatagramsAnUpdate) {
  join(peer_at(0), "M", 1, tiny_match());
  (void)inbox(peer_at(0));
  for (std::uint32_t i = 0; i < 400; ++i) send(peer_at(0), Message{Ping{i}});
  step();
  EXPECT_EQ(of<Pong>(opened(peer_at(0))).size(), 320u);
  EXPECT_EQ(server->dropped().over_limit, 80u);
  // Each update counts afresh: the next one, and one after three updates of 4096 strangers each,
  // more senders than the counts are kept for.
  for (std::uint64_t strangers = 0; strangers < 2; ++strangers) {
    for (std::uint32_t u = 0; u < 3 * strangers; ++u) {
      for (std::uint32_t k = 0; k < sv::Server::kMaxDatagramsPerUpdate; ++k) {
        const auto n = u * sv::Server::kMaxDatagramsPerUpdate + k;
        send_bytes(Address::v4({127, 1, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}, 9),
                   std::vector<std::uint8_t>{0x53});
      }
      step();
    }
    for (std::uint32_t i = 0; i < 400; ++i) send(peer_at(0), Message{Ping{i}});
    step();
    EXPECT_EQ(of<Pong>(opened(peer_at(0))).size(), 320u) << strangers;
    EXPECT_EQ(server->dropped().over_limit, 80u * (2 + strangers)) << strangers;
  }
  // A sender's count goes with it as it is seated and as it leaves within the update: of its 402
  // datagrams, garbage, a Join, Pings, a Leave and more Pings, the last 82 are over the limit.
  const std::uint64_t over = server->dropped().over_limit;
  const Address b = peer_at(1);
  for (int i = 0; i < 100; ++i) send_bytes(b, std::vector<std::uint8_t>{0x53});
  send(b, Message{join_msg(b, "M", 1)});
  for (std::uint32_t i = 0; i < 100; ++i) send(b, Message{Ping{i}});
  send(b, Message{Leave{}});
  for (std::uint32_t i = 0; i < 200; ++i) send(b, Message{Ping{i}});
  step();
  EXPECT_EQ(of<Pong>(opened(b)).size(), 100u);
  EXPECT_EQ(server->dropped().over_limit - over, 82u);
}

TEST_F(ServerJoin, CookieBearingRequestsAreLimitedToTenASecondPerSender) {
  const Address a = peer_at(3);
  for (std::uint32_t i = 0; i < 15; ++i) send(a, Message{ListMatches{i, server->cookie_for(a, net.now())}});
  step();
  EXPECT_EQ(of<MatchList>(inbox(a)).size(), 10u);
  EXPECT_EQ(server->dropped().over_limit, 5u);
  step(1s);
  send(a, Message{ListMatches{99, server->cookie_for(a, net.now())}});
  step();
  EXPECT_EQ(of<MatchList>(inbox(a)).size(), 1u);
}

// From a fresh address nothing draws back more bytes than it sent, and nothing is recorded.
TEST_F(ServerJoin, UnverifiedSendersGainNothing) {
  join(peer_at(0), "M", 2, tiny_match());
  const std::size_t settled = events.size();
  std::vector<std::vector<std::uint8_t>> corpus;
  MatchSetup s = tiny_match();
  const std::vector<Message> kinds{
      Message{Join{"M", {{"A", std::nullopt}}, s, disc->fingerprint(), {}}},
      Message{Join{"N", {{"A", 1}}, std::nullopt, disc->fingerprint(), Cookie{1, 2, 3}}},
      Message{Ready{true}},
      Message{Inputs{0, 0, {0}, {{Input{}}}}},
      Message{Checksums{{{1, 2}}}},
      Message{Ping{1}},
      Message{Leave{}},
      Message{ListMatches{5, {}}},
      Message{protocol::Rematch{0}},
      Message{RestartAck{0}},
      Message{Side{1}},
      Message{Pick{{1, 2}}},
      Message{Propose{s}},
      Message{Welcome{{0}, s, 0}},
      Message{Refuse{Refusal::Full}},
      Message{Lobby{{}, 0}},
      Message{Start{3}},
      Message{Frames{}},
      Message{State{1, {1, 2}}},
      Message{Pong{1, 2}},
      Message{Close{}},
      Message{MatchList{1, {}}},
      Message{protocol::Restart{1, s}},
      Message{Challenge{}},
      Message{Part{3, 0, 2, std::vector<std::uint8_t>(kPiece, 7)}},
      Message{InRound{0, Message{Ready{true}}.encode()}},
  };
  for (const Message& m : kinds) {
    const auto bytes = m.encode();
    corpus.push_back(bytes);
    // As a datagram, ending in a token (any will do: the address has none bound to it).
    std::vector<std::uint8_t> sealed;
    seal(bytes, token_for(peer_at(0)), sealed);
    if (sealed.size() <= kMaxDatagram) corpus.push_back(std::move(sealed));
    for (std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, bytes.size() / 2})
      if (cut < bytes.size())
        corpus.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    auto other = bytes;
    other[1] = 9;
    corpus.push_back(other);
  }
  std::mt19937 rng(5);
  for (int i = 0; i < 200; ++i) {
    std::vector<std::uint8_t> junk(1 + rng() % 300);
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
    if (i % 2 == 0) junk[0] = kMarker;
    if (i % 4 == 0 && junk.size() > 1) junk[1] = kVersion;
    corpus.push_back(std::move(junk));
  }
  std::size_t k = 0;
  for (const auto& d : corpus) {
    const Address stranger = peer_at(1000 + k++);
    send_bytes(stranger, d);
    step();
    std::size_t back = 0;
    auto& e = end(stranger);
    while (auto got = e.recv()) back += got->bytes.size();
    EXPECT_LE(back, d.size()) << "datagram " << k;
    EXPECT_FALSE(server->peers().contains(stranger));
  }
  EXPECT_EQ(server->hosts().size(), 1u);
  EXPECT_EQ(host().remotes.size(), 1u);
  EXPECT_EQ(events.size(), settled);
}

// --- Tokens and kinds ----------------------------------------------------------------------------

Token other_than(const Token& t) {
  Token o = t;
  o[3] ^= 0x5A;
  return o;
}

// Someone who knows a seated peer's address writes it on datagrams; without the peer's token
// they are dropped and counted, and change nothing, not even the peer's last_heard.
TEST_F(ServerJoin, ASeatedPeersDatagramsWithoutItsTokenAreDroppedAndCounted) {
  const Address a = peer_at(0);
  join(a, "M", 1, tiny_match());
  (void)inbox(a);
  const Time heard = host().remotes[0].last_heard;
  const Token forged = other_than(token_for(a));
  for (const Message& m :
       {Message{Ping{1}}, Message{Ready{true}}, Message{Pick{{4}}}, Message{Side{1}},
        Message{Checksums{{{0, 1}}}}, Message{Leave{}}, Message{InRound{0, Message{Ready{true}}.encode()}}})
    send_with(a, forged, m);
  step();
  EXPECT_EQ(server->dropped().forged, 7u);
  EXPECT_TRUE(opened(a).empty());
  EXPECT_TRUE(inbox(a, forged).empty());
  EXPECT_EQ(host().remotes.size(), 1u);
  EXPECT_FALSE(host().remotes[0].ready);
  EXPECT_TRUE(host().remotes[0].pick.empty());
  EXPECT_EQ(host().remotes[0].last_heard, heard);
  // With the token the same message is taken.
  send(a, Message{Ping{2}});
  step();
  EXPECT_EQ(of<Pong>(opened(a)).size(), 1u);
}

// A Join from the seated address whose cookie checks out binds the seat to the token it came with
// (the player's game begun again); one whose cookie does not is challenged, and the seat keeps its
// token.
TEST_F(ServerJoin, AJoinWhoseCookieChecksOutBindsTheSeatToItsToken) {
  const Address a = peer_at(0);
  join(a, "M", 1, tiny_match());
  (void)inbox(a);
  const Token fresh = other_than(token_for(a));
  Join wrong = join_msg(a, "M", 1);
  wrong.cookie[0] ^= 1;
  send_with(a, fresh, Message{wrong});
  step();
  EXPECT_EQ(of<Challenge>(inbox(a, fresh)).size(), 1u);
  EXPECT_EQ(host().remotes[0].token, token_for(a));

  // The Welcome its Join asked for goes out a second after the one before, to the new token.
  step(300ms);
  send_with(a, fresh, Message{join_msg(a, "M", 1)});
  step();
  EXPECT_EQ(host().remotes[0].token, fresh);
  step(700ms);
  EXPECT_EQ(of<Welcome>(inbox(a, fresh)).size(), 1u);
  EXPECT_EQ(host().remotes[0].token, fresh);
  EXPECT_EQ(host().remotes.size(), 1u);
  const std::uint64_t forged = server->dropped().forged;
  send(a, Message{Ping{1}});  // the old token
  send_with(a, fresh, Message{Ping{2}});
  step();
  EXPECT_EQ(server->dropped().forged, forged + 1);
  EXPECT_EQ(of<Pong>(inbox(a, fresh)), (std::vector<Pong>{{2, 0}}));
}

// A proof holds for the token of the request that proved the address: pieces with another are a
// stranger's, and are not kept.
TEST_F(ServerJoin, AProofHoldsForTheTokenItCameWith) {
  const Address a = peer_at(5);
  send(a, Message{ListMatches{1, server->cookie_for(a, net.now())}});
  step();
  ASSERT_TRUE(server->proven(a));
  const Message piece{Part{9, 0, 3, std::vector<std::uint8_t>(kPiece, 1)}};
  send_with(a, other_than(token_for(a)), piece);
  step();
  EXPECT_EQ(server->reassembly().pending_from(a), 0u);
  send(a, piece);
  step();
  EXPECT_EQ(server->reassembly().pending_from(a), 1u);
}

// Of the datagrams with the right token, only the kinds the sender sends are read past the kind
// byte, and a proposal only when the lobby would take one: no world is decoded for the rest.
TEST_F(ServerJoin, KindsTheSenderDoesNotSendAreDroppedByTheirKindByte) {
  const Address owner = peer_at(0);
  const Address other = peer_at(1);
  const Address proven = peer_at(2);
  join(owner, "M", 1, tiny_match());
  join(other, "M", 1);
  send(proven, Message{ListMatches{1, server->cookie_for(proven, net.now())}});
  step();
  const std::size_t read = disc->worlds_read();
  const MatchSetup s = tiny_match(8);
  const std::vector<Message> not_theirs{
      Message{Welcome{{0}, s, 1}},
      Message{protocol::Restart{1, s}},
      Message{State{0, {1, 2}}},
      Message{Lobby{{}, 0}},
      Message{Frames{}},
      Message{Propose{s}},
      Message{InRound{0, Message{Welcome{{0}, s, 1}}.encode()}},
  };
  for (const Message& m : not_theirs) send(other, m);
  step();
  EXPECT_EQ(server->dropped().unwanted, not_theirs.size());
  for (const Message& m : {Message{Ready{true}}, Message{Inputs{0, 0, {0}, {}}}, Message{Propose{s}},
                           Message{InRound{0, Message{Ready{true}}.encode()}}})
    send(proven, m);
  step();
  EXPECT_EQ(server->dropped().unwanted, not_theirs.size() + 4);
  EXPECT_EQ(disc->worlds_read(), read);
  // The owner's proposal is read, and one more within 250 ms is not.
  send(owner, Message{Propose{s}});
  send(owner, Message{Propose{tiny_match(9)}});
  step();
  EXPECT_EQ(disc->worlds_read(), read + 1);
  EXPECT_EQ(events_of<sv::Reconfigured>().size(), 1u);
  EXPECT_EQ(server->dropped().unwanted, not_theirs.size() + 5);
}

// --- The round gate ------------------------------------------------------------------------------

class ServerRounds : public ServerRig {
 protected:
  std::vector<std::optional<client::Client>> clients;
  std::vector<std::vector<client::ClientEvent>> heard;
  std::set<std::size_t> silent;

  // A library client at peer_at(10 + k).
  void add_client(std::size_t k, std::optional<MatchSetup> create) {
    Join j{"M", {{"C" + std::to_string(k), std::nullopt}}, std::move(create), disc->fingerprint(), {}};
    auto made =
        client::Client::make(net.endpoint(peer_at(10 + k)), at, std::move(j), client::ClientSettings{}, disc);
    ASSERT_TRUE(made);
    clients.emplace_back(std::move(*made));
    heard.emplace_back();
  }
  void play(Time span) {
    const Time stop = net.now() + span;
    while (net.now() < stop) {
      step(Time{4'166'667});
      for (std::size_t k = 0; k < clients.size(); ++k) {
        auto& c = clients[k];
        if (!c || silent.contains(k) || c->state() == client::ClientState::Ended) continue;
        for (std::uint32_t n = c->ticks_due_fixed(); n > 0; --n) {
          for (const std::uint8_t seat : c->seats()) c->add_local_input(seat, Input{});
          (void)c->advance();
        }
        for (auto& e : c->update(net.now())) heard[k].push_back(std::move(e));
      }
    }
  }
  // A raw peer creates "M" whose game is over at tick 30, plays it out and asks for a rematch.
  void into_round_one() {
    MatchSetup s = tiny_match();
    tiny(s).over_at = 30;
    start_match(1, s);
    run_ticks(40);
    send(peer_at(0), Message{protocol::Rematch{0}});
    step(0ms);
    ASSERT_EQ(host().round, 1u);
    (void)inbox(peer_at(0));
  }
};

TEST_F(ServerRounds, AfterARematchOnlyMessagesOfTheCurrentRoundAreTaken) {
  into_round_one();
  const Time heard_before = host().remotes[0].last_heard;
  step(100ms);
  send(peer_at(0), Message{Pick{{9}}});
  step(0ms);
  EXPECT_EQ(host().remotes[0].last_heard, heard_before);
  EXPECT_TRUE(host().remotes[0].pick.empty());
  send_in(peer_at(0), 0, Message{Pick{{9}}});
  step(0ms);
  EXPECT_TRUE(host().remotes[0].pick.empty());
  send_in(peer_at(0), 1, Message{Pick{{9}}});
  step(0ms);
  EXPECT_EQ(host().remotes[0].pick, (Blob{9}));
  EXPECT_EQ(host().remotes[0].last_heard, net.now());
  // The server's own match messages to it travel wrapped in round 1.
  const auto in = inbox(peer_at(0));
  ASSERT_FALSE(in.empty());
  for (const Message& m : in) {
    if (wrapped_in_round(m.kind())) ADD_FAILURE() << "unwrapped kind " << int(m.kind());
    if (const auto* w = m.get_if<InRound>()) {
      EXPECT_EQ(w->round, 1u);
    }
  }
}

TEST_F(ServerRounds, LateJoinerAfterARematchPlays) {
  into_round_one();
  add_client(0, std::nullopt);
  play(300ms);
  ASSERT_EQ(clients[0]->state(), client::ClientState::InLobby);
  EXPECT_EQ(clients[0]->round(), 1u);
  clients[0]->set_ready(true);
  send(peer_at(0), Message{RestartAck{1}});
  play(2s);
  ASSERT_EQ(clients[0]->state(), client::ClientState::Playing);
  ASSERT_NE(clients[0]->session(), nullptr);
  EXPECT_GT(clients[0]->session()->confirmed.tick(), 60u);
}

TEST_F(ServerRounds, TimeOutInALaterRoundReachesTheClientAsClosed) {
  MatchSetup s = tiny_match();
  tiny(s).over_at = 30;
  add_client(0, s);
  play(300ms);
  clients[0]->set_ready(true);
  play(2s);
  ASSERT_TRUE(clients[0]->request_rematch());
  play(1s);
  ASSERT_EQ(host().round, 1u);
  silent.insert(0);
  play(5200ms);
  ASSERT_EQ(events_of<sv::Left>(), (std::vector<sv::Left>{{"M", peer_at(10), true}}));
  silent.clear();
  play(100ms);
  EXPECT_NE(
      std::find(heard[0].begin(), heard[0].end(), client::ClientEvent{client::Closed{CloseReason::TimedOut}}),
      heard[0].end());
}

}  // namespace
}  // namespace server_test
