// Hosted matches: set-up checks, seats, sides, the lobby, the start, rematches and closing.
#include "kovo_net/netplay/host.hpp"

#include "kovo_net/tests/server_rig.hpp"

namespace host_test {
namespace {

using namespace kovo_net::netplay;
using namespace kovo_net::netplay::protocol;
using namespace kovo_net_test;
using sv::assign_seats;

constexpr std::array<std::uint8_t, 6> kTeams{0, 0, 0, 1, 1, 1};

std::vector<Joiner> requests(std::initializer_list<std::optional<std::uint8_t>> sides) {
  std::vector<Joiner> out;
  for (const auto& s : sides) out.push_back({"x", s});
  return out;
}

struct SeatCase {
  const char* what;
  std::vector<std::uint8_t> taken;
  std::vector<Joiner> asks;
  std::size_t limit;
  std::optional<std::vector<std::uint8_t>> seats;
};

TEST(AssignSeats, FollowsTheTeamTurnsAndLimits) {
  using S = std::vector<std::uint8_t>;
  const std::vector<SeatCase> cases{
      {"three without a choice", {}, requests({std::nullopt, std::nullopt, std::nullopt}), 3, S{0, 3, 1}},
      {"one by one", {0, 3}, requests({std::nullopt}), 3, S{1}},
      {"a watcher", {0}, {}, 3, S{}},
      {"a wanted team", {}, requests({1, 1}), 3, S{3, 4}},
      {"per side 1: a second on team 0", {0}, requests({0}), 1, std::nullopt},
      {"per side 1: no choice goes to team 1", {0}, requests({std::nullopt}), 1, S{3}},
      {"a full team", {3, 4, 5}, requests({1}), 3, std::nullopt},
      {"two where one fits: nothing", {0, 1}, requests({0, 0}), 3, std::nullopt},
      {"a team past 1", {}, requests({2}), 3, std::nullopt},
  };
  for (const SeatCase& c : cases)
    EXPECT_EQ(assign_seats(kTeams, c.taken, c.asks, c.limit), c.seats) << c.what;
}

TEST(ValidSetup, RefusesWhatIsNotAMatch) {
  EXPECT_TRUE(sv::valid_setup(tiny_match()));
  const std::vector<std::pair<const char*, void (*)(MatchSetup&)>> breaks{
      {"four seats on one team", [](MatchSetup& s) { s.seat_teams = {0, 0, 0, 0, 1, 1}; }},
      {"seat teams 0,0,1,1,1,1", [](MatchSetup& s) { s.seat_teams = {0, 0, 1, 1, 1, 1}; }},
      {"a seat team 2", [](MatchSetup& s) { s.seat_teams = {0, 0, 2, 1, 1, 1}; }},
      {"five player records", [](MatchSetup& s) { s.players.pop_back(); }},
      {"a record past 307", [](MatchSetup& s) { s.players[2] = 308; }},
      {"a team past 49", [](MatchSetup& s) { s.teams[1] = 50; }},
      {"an invalid world", [](MatchSetup& s) { tiny(s).steered[0] = 3; }},
      {"no world", [](MatchSetup& s) { s.world = OwnedWorld(); }},
  };
  for (const auto& [what, change] : breaks) {
    MatchSetup s = tiny_match();
    change(s);
    EXPECT_FALSE(sv::valid_setup(s)) << what;
  }
  MatchSetup edge = tiny_match();
  edge.players[0] = 307;
  edge.teams = {49, 0};
  EXPECT_TRUE(sv::valid_setup(edge));
}

using Lobby_ = ServerRig;

// A Side is answered with a Welcome, moved or not (the last may have been lost, and the seats
// with it), at most once a second to one address, counting the Welcome its Join drew: one asked
// for before its turn waits for it and carries the seats of that moment.
TEST_F(Lobby_, SideChangesMoveWhenThereIsRoomAndAreWelcomedOnceASecond) {
  join(peer_at(0), "M", 1, tiny_match());  // seat 0
  join(peer_at(1), "M", 1);                // seat 3
  (void)opened(peer_at(0));
  send(peer_at(0), Message{Side{0}});
  step();
  EXPECT_TRUE(of<Welcome>(opened(peer_at(0))).empty());
  step(1s);
  auto w = of<Welcome>(opened(peer_at(0)));
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].seats, (std::vector<std::uint8_t>{0}));
  send(peer_at(0), Message{Ready{true}});
  send(peer_at(0), Message{Side{1}});
  step();
  EXPECT_EQ(host().remotes[0].seats, (std::vector<std::uint8_t>{4}));
  EXPECT_FALSE(host().remotes[0].ready);
  for (int k = 0; k < 5; ++k) {
    send(peer_at(0), Message{Side{static_cast<std::uint8_t>(k % 2)}});
    step(100ms);
  }
  EXPECT_TRUE(of<Welcome>(opened(peer_at(0))).empty());
  step(500ms);
  w = of<Welcome>(opened(peer_at(0)));
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].seats, (std::vector<std::uint8_t>{0}));
  join(peer_at(2), "M", 1);  // seat 1, the team with fewer
  Join to_one = join_msg(peer_at(3), "M", 1);
  to_one.joiners[0].side = 1;
  join(peer_at(3), to_one);
  Join to_one_more = join_msg(peer_at(4), "M", 1);
  to_one_more.joiners[0].side = 1;
  join(peer_at(4), to_one_more);
  step(1s);
  (void)opened(peer_at(2));
  // Team 1 is full now (3, 4, 5): the move fails, and the Welcome still comes.
  ASSERT_EQ(host().remotes[4].seats, (std::vector<std::uint8_t>{5}));
  send(peer_at(2), Message{Side{1}});
  step();
  w = of<Welcome>(opened(peer_at(2)));
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].seats, (std::vector<std::uint8_t>{1}));
}

// The server finds a sender's peer record where it was found last while the peers stay as they
// are; when a peer leaves and the others move up, every message still reaches its own sender's.
TEST_F(Lobby_, APeersMessagesReachItsOwnRecordAfterAnotherLeaves) {
  join(peer_at(0), "M", 1, tiny_match());
  for (std::size_t k = 1; k < 4; ++k) join(peer_at(k), "M", 1);
  const auto pick_all = [&](std::uint8_t round) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (host().remote(peer_at(k)) != nullptr)
        send(peer_at(k), Message{Pick{{static_cast<std::uint8_t>(round * 16 + k)}}});
    }
    step();
    for (std::size_t k = 0; k < 4; ++k) {
      if (const sv::Remote* r = host().remote(peer_at(k))) {
        EXPECT_EQ(r->pick, (Blob{static_cast<std::uint8_t>(round * 16 + k)})) << "peer " << k;
      }
    }
  };
  pick_all(1);
  send(peer_at(1), Message{Leave{}});
  step();
  ASSERT_EQ(host().remotes.size(), 3u);
  pick_all(2);
  send(peer_at(0), Message{Leave{}});
  step();
  ASSERT_EQ(host().remotes.size(), 2u);
  EXPECT_EQ(host().remotes[0].addr, peer_at(2));
  pick_all(3);
}

TEST_F(Lobby_, LobbyStateGoesOutOnChangeAtMostEvery100MsAndOnceASecond) {
  join(peer_at(0), "M", 1, tiny_match());
  (void)opened(peer_at(0));
  std::size_t lobbies = 0;
  for (int i = 0; i < 20; ++i) {
    step(100ms);
    lobbies += of<Lobby>(opened(peer_at(0))).size();
  }
  EXPECT_EQ(lobbies, 2u);  // the last one in this step
  // Changes within 100 ms of the last Lobby wait, and go out together when the 100 ms are up.
  send(peer_at(0), Message{Pick{{1, 2, 3}}});
  step(1ms);
  EXPECT_TRUE(of<Lobby>(opened(peer_at(0))).empty());
  send(peer_at(0), Message{Pick{{4, 5}}});
  step(98ms);
  EXPECT_TRUE(of<Lobby>(opened(peer_at(0))).empty());
  step(1ms);
  const auto l = of<Lobby>(opened(peer_at(0)));
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].seats, (std::vector<SeatEntry>{{0, 0, "P0", false, {4, 5}}}));
  // A change a while after the last Lobby goes out at the next step.
  step(300ms);
  send(peer_at(0), Message{Pick{{1, 2, 3}}});
  step(1ms);
  ASSERT_EQ(of<Lobby>(opened(peer_at(0))).size(), 1u);
  // A pick equal to the current one changes nothing, but it is heard.
  step(500ms);
  send(peer_at(0), Message{Pick{{1, 2, 3}}});
  step(1ms);
  EXPECT_TRUE(of<Lobby>(opened(peer_at(0))).empty());
  EXPECT_EQ(host().remotes[0].last_heard, net.now());
}

TEST_F(Lobby_, OnlySeatedPeersReadinessStartsTheMatch) {
  join(peer_at(0), "M", 1, tiny_match());
  join(peer_at(1), "M", 0);
  send(peer_at(0), Message{Ready{true}});
  step();
  EXPECT_TRUE(host().started_at);
  EXPECT_EQ(events_of<sv::Started>(), (std::vector<sv::Started>{{"M"}}));
  EXPECT_EQ(of<Start>(opened(peer_at(1))), (std::vector<Start>{{0}}));
  // A joiner after the start gets its Start right after the Welcome.
  const auto late = join(peer_at(2), "M", 1);
  ASSERT_GE(late.size(), 2u);
  EXPECT_TRUE(late[0].get_if<Welcome>());
  EXPECT_TRUE(late[1].get_if<Start>());
}

TEST_F(Lobby_, OwnerProposalsReplaceTheSetUpOrAreRefusedAsEvents) {
  join(peer_at(0), "M", 1, tiny_match());
  join(peer_at(1), "M", 1);
  (void)opened(peer_at(0));
  (void)opened(peer_at(1));
  // Not the owner: dropped.
  send(peer_at(1), Message{Propose{tiny_match(8)}});
  step();
  EXPECT_EQ(host().version, 0u);
  MatchSetup bad = tiny_match();
  bad.seat_teams = {0, 0, 0, 0, 1, 1};
  send(peer_at(0), Message{Propose{bad}});
  step();
  EXPECT_EQ(events_of<sv::Refused>(),
            (std::vector<sv::Refused>{{"M", peer_at(0), {"the lobby's setup is not a match"}}}));
  EXPECT_TRUE(of<Welcome>(opened(peer_at(0))).empty());
  // Proposals are looked at at most every 250 ms: one sooner is dropped.
  send(peer_at(0), Message{Propose{tiny_match(8)}});
  step();
  EXPECT_EQ(host().version, 0u);
  step(250ms);
  send(peer_at(0), Message{Propose{tiny_match(8)}});
  step();
  EXPECT_EQ(host().version, 1u);
  EXPECT_EQ(events_of<sv::Reconfigured>(), (std::vector<sv::Reconfigured>{{"M"}}));
  for (std::size_t k : {0, 1}) {
    const auto w = of<Welcome>(opened(peer_at(k)));
    ASSERT_EQ(w.size(), 1u) << k;
    EXPECT_EQ(w[0].version, 1u);
    EXPECT_EQ(dynamic_cast<const kovo_testkit::TinyWorld&>(*w[0].setup.world).mix, 8u);
  }
  // The owner repeating the lobby's set-up changes nothing and draws no Welcome.
  step(250ms);
  send(peer_at(0), Message{Propose{tiny_match(8)}});
  step();
  EXPECT_EQ(host().version, 1u);
  EXPECT_TRUE(of<Welcome>(opened(peer_at(0))).empty());
}

TEST_F(Lobby_, RematchNeedsEverySeatedPeerAfterTheGameAndRestartsAreResent) {
  MatchSetup s = tiny_match();
  tiny(s).over_at = 30;
  start_match(2, s);
  // Asked before the game is over: not kept.
  send(peer_at(0), Message{protocol::Rematch{0}});
  run_ticks(40);
  ASSERT_TRUE(host().game_over());
  EXPECT_FALSE(host().remotes[0].rematch);
  send(peer_at(0), Message{protocol::Rematch{0}});
  step(0ms);
  EXPECT_EQ(host().round, 0u);
  send(peer_at(1), Message{protocol::Rematch{0}});
  step(0ms);
  ASSERT_EQ(host().round, 1u);
  EXPECT_FALSE(host().started_at);
  EXPECT_EQ(host().game.tick(), 0u);
  (void)inbox(peer_at(0));
  (void)inbox(peer_at(1));
  // Peer 1 acknowledges; peer 0 keeps getting the Restart every 250 ms.
  send(peer_at(1), Message{RestartAck{1}});
  std::size_t restarts = 0;
  for (int i = 0; i < 10; ++i) {
    step(100ms);
    restarts += of<protocol::Restart>(opened(peer_at(0))).size();
  }
  EXPECT_EQ(restarts, 3u);
  EXPECT_FALSE(host().started_at);
  send(peer_at(0), Message{RestartAck{0}});  // an old round: ignored
  step();
  EXPECT_FALSE(host().started_at);
  send(peer_at(0), Message{RestartAck{1}});
  step();
  EXPECT_TRUE(host().started_at);
}

TEST_F(Lobby_, EmptyMatchClosesAfterFiveSecondsUnlessJoined) {
  join(peer_at(0), "M", 1, tiny_match());
  send(peer_at(0), Message{Leave{}});
  step(1ms);
  step(4s);
  join(peer_at(1), "M", 1);
  send(peer_at(1), Message{Leave{}});
  step(1ms);
  step(4s);
  EXPECT_TRUE(server->hosts().contains("M"));
  step(1001ms);
  step(1ms);
  EXPECT_FALSE(server->hosts().contains("M"));
  EXPECT_EQ(events_of<sv::Closed>(), (std::vector<sv::Closed>{{"M"}}));
}

TEST_F(Lobby_, FinishedMatchClosesOverTwoMinutesAfterItIsAtRest) {
  MatchSetup s = tiny_match();
  tiny(s).over_at = 30;
  start_match(1, s);
  run_ticks(40);
  ASSERT_TRUE(host().over_since);
  const Time over = *host().over_since;
  for (int i = 0; i < 119; ++i) {
    net.set_now(over + std::chrono::seconds(i + 1));
    send(peer_at(0), Message{Ping{1}});
    step(0ms);
  }
  EXPECT_TRUE(server->hosts().contains("M"));
  net.set_now(over + 120s + 1ms);
  send(peer_at(0), Message{Ping{1}});
  (void)inbox(peer_at(0));
  step(0ms);
  EXPECT_FALSE(server->hosts().contains("M"));
  EXPECT_EQ(of<Close>(opened(peer_at(0))), (std::vector<Close>{{CloseReason::Over}}));
}

// An update runs a match only when something of it falls due; each of the run's waits still ends
// on its nanosecond, whether updates come every millisecond up to it or only at its end, and the
// server's next due time is never past it.
enum class Wait { Silence, LobbyChange, LobbySecond, Tick, WelcomeTurn, RestartAgain, Empty, AtRest };

class RunWaits : public ServerRig, public ::testing::WithParamInterface<std::tuple<Wait, bool>> {
 protected:
  // Brings the match to the wait; the time it ends.
  Time begin(Wait w) {
    switch (w) {
      case Wait::Silence:
        join(peer_at(0), "M", 1, tiny_match());
        return host().remotes[0].last_heard + 5s + 1ns;
      case Wait::LobbyChange: {
        join(peer_at(0), "M", 1, tiny_match());
        const Time sent = *host().lobby_sent;
        send(peer_at(0), Message{Pick{{1}}});
        step(10ms);
        return sent + 100ms;
      }
      case Wait::LobbySecond:
        join(peer_at(0), "M", 1, tiny_match());
        step(300ms);
        return *host().lobby_sent + 1s;
      case Wait::Tick: {
        const Time s = start_match(1);
        net.set_now(s + 101ms);
        step(0ms);
        const std::uint64_t next = host().stepped + 1;
        return s + Time{(static_cast<std::int64_t>(next) * 1'000'000'000 + 59) / 60};
      }
      case Wait::WelcomeTurn:
        join(peer_at(0), "M", 1, tiny_match());
        send(peer_at(0), Message{Side{1}});
        step(10ms);
        // The answer to a Side waits a second from the Welcome its Join drew.
        return *server->standing(peer_at(0))->asked_welcome_sent + 1s;
      case Wait::RestartAgain: {
        MatchSetup s = tiny_match();
        tiny(s).over_at = 30;
        start_match(2, s);
        run_ticks(40);
        send(peer_at(0), Message{protocol::Rematch{0}});
        send(peer_at(1), Message{protocol::Rematch{0}});
        step(0ms);
        EXPECT_EQ(host().round, 1u);
        send(peer_at(1), Message{RestartAck{1}});
        step(1ms);
        return *host().remotes[0].setup_sent + 250ms;
      }
      case Wait::Empty:
        join(peer_at(0), "M", 1, tiny_match());
        send(peer_at(0), Message{Leave{}});
        step(1ms);
        return *host().empty_since + 5s + 1ns;
      case Wait::AtRest: {
        sv::ServerConfig c = fixed_config();
        c.peer_timeout = std::chrono::hours(1);
        remake(c);
        MatchSetup s = tiny_match();
        tiny(s).over_at = 30;
        start_match(1, s);
        run_ticks(40);
        return *host().over_since + 120s + 1ns;
      }
    }
    return {};
  }
  // Whether what the wait holds back has happened, from what reached peer 0 since the last look.
  bool ended(Wait w) {
    const auto in = opened(peer_at(0));
    switch (w) {
      case Wait::Silence:
        return !events_of<sv::Left>().empty();
      case Wait::LobbyChange:
      case Wait::LobbySecond:
        return !of<Lobby>(in).empty();
      case Wait::Tick:
        return !of<Frames>(in).empty();
      case Wait::WelcomeTurn:
        return !of<Welcome>(in).empty();
      case Wait::RestartAgain:
        return !of<protocol::Restart>(in).empty();
      case Wait::Empty:
      case Wait::AtRest:
        return !server->hosts().contains("M");
    }
    return false;
  }
};

TEST_P(RunWaits, EndOnTheirNanosecond) {
  const auto [w, often] = GetParam();
  const Time end = begin(w);
  (void)opened(peer_at(0));
  ASSERT_GT(end, net.now());
  std::vector<Time> updates;
  if (often) {
    // Every half second, and every millisecond over the last 100 ms.
    for (Time t = net.now() + 500ms; t < end - 100ms; t += 500ms) updates.push_back(t);
    for (Time t = std::max(net.now(), end - 100ms) + 1ms; t < end - 1ns; t += 1ms) updates.push_back(t);
  }
  updates.push_back(end - 1ns);
  for (const Time t : updates) {
    net.set_now(t);
    step(0ms);
    ASSERT_FALSE(ended(w)) << static_cast<int>(w) << " at " << (end - t).count() << " ns before its end";
    // An owner that waits until the server has something due wakes in time (a finished match's
    // close waits for a tick that brings the world to rest).
    if (w != Wait::AtRest || host().game.world().at_rest()) {
      ASSERT_LE(server->next_due(), end) << static_cast<int>(w);
    }
  }
  // A finished match closes at the first update from its end that finds the world at rest (not
  // inside a replay, which the tiny world plays now and then after the game too).
  for (Time t = end; t < end + 1s; t += 1ms) {
    const bool held = w == Wait::AtRest && !host().game.world().at_rest();
    net.set_now(t);
    step(0ms);
    if (!held) {
      EXPECT_TRUE(ended(w)) << static_cast<int>(w) << " at " << (t - end).count() << " ns after its end";
      return;
    }
    ASSERT_FALSE(ended(w)) << static_cast<int>(w);
  }
  ADD_FAILURE() << "the world was not at rest for a second";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunWaits,
    ::testing::Combine(::testing::Values(Wait::Silence, Wait::LobbyChange, Wait::LobbySecond, Wait::Tick,
                                         Wait::WelcomeTurn, Wait::RestartAgain, Wait::Empty, Wait::AtRest),
                       ::testing::Bool()));

}  // namespace
}  // namespace host_test
