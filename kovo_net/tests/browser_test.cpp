// The match browser: its request pace, the answers it takes, split answers and the cookie.
#include "kovo_net/netplay/browser.hpp"

#include "kovo_net/tests/server_rig.hpp"

namespace browser_test {
namespace {

using namespace kovo_net::netplay;
using namespace kovo_net::netplay::protocol;
using namespace std::chrono_literals;
using kovo_testkit::TinyDisc;
using kovo_testkit::netsim::Network;

// Plays the server's end by hand against one browser on an in-process network, with time moved
// only by the test. Members initialise in declaration order, so the addresses and the network must
// stay above the endpoints and the browser built from them.
class BrowserRig : public ::testing::Test {
 protected:
  const Address server_at = Address::loopback_v4(7375);
  const Address me = Address::loopback_v4(40100);
  Network net{3};
  std::unique_ptr<transport::Transport> server = net.endpoint(server_at);
  TinyDisc disc;
  browser::Browser b{net.endpoint(me), server_at};
  std::uint16_t counter = 0;
  Token token{};  // the browser's, as its requests carry it

  // Drains what reached the server's end, skipping what does not open or decode. It also records
  // the token that answer() sends back, so a test calls it before its first answer.
  std::vector<ListMatches> requests() {
    std::vector<ListMatches> out;
    while (auto d = server->recv()) {
      const auto o = open(d->bytes);
      if (!o) continue;
      token = o->token;
      auto m = Message::decode(o->body, disc);
      if (m && m->get_if<ListMatches>()) out.push_back(*m->get_if<ListMatches>());
    }
    return out;
  }
  // Sends from a temporary endpoint when `from` is not the server's address. Each call takes a new
  // message number, so parts of two answers cannot share one.
  void answer(const Message& m, const Address& from, std::optional<Token> with = std::nullopt) {
    auto ds = datagrams(m, ++counter, with.value_or(token));
    ASSERT_TRUE(ds);
    auto other = from == server_at ? nullptr : net.endpoint(from);
    for (const auto& d : *ds) (other ? *other : *server).send(me, d);
  }
  void at(Time t) {
    net.set_now(t);
    b.update(t);
  }
};

// `name_length` must be at least 2: the subtraction is unsigned and would wrap. With 3, the names
// run "m00", "m01" and so on.
std::vector<MatchInfo> rows(std::size_t n, std::size_t name_length = 3) {
  std::vector<MatchInfo> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(
        {std::string(name_length - 2, 'm') + fmt::format("{:02}", i), std::string(32, 'c'), 2, true, false});
  return out;
}

TEST_F(BrowserRig, AsksOnceASecondAndTakesOnlyTheNewestAnswer) {
  at(0ms);
  at(300ms);
  at(900ms);
  EXPECT_EQ(requests(), (std::vector<ListMatches>{{1, {}}}));
  EXPECT_FALSE(b.answered());
  at(1000ms);
  EXPECT_EQ(requests(), (std::vector<ListMatches>{{2, {}}}));
  // Request 2 is already out, so an answer numbered 1 is stale.
  answer(Message{MatchList{1, rows(2)}}, server_at);
  at(1100ms);
  EXPECT_FALSE(b.answered());
  // From the server's address but without the browser's token: someone else wrote it.
  Token other = token;
  other[0] ^= 1;
  answer(Message{MatchList{2, rows(2)}}, server_at, other);
  at(1150ms);
  EXPECT_FALSE(b.answered());
  answer(Message{MatchList{2, rows(2)}}, Address::loopback_v4(7376));  // another port of the machine
  at(1200ms);
  EXPECT_FALSE(b.answered());
  answer(Message{MatchList{2, rows(2)}}, server_at);
  at(1300ms);
  EXPECT_TRUE(b.answered());
  EXPECT_EQ(b.list(), rows(2));
  // Unanswered requests change nothing; an empty answer empties the list.
  at(2300ms);
  at(3300ms);
  EXPECT_EQ(b.list(), rows(2));
  // The updates at 2300 and 3300 ms sent requests 3 and 4, so 4 is now the newest.
  answer(Message{MatchList{4, {}}}, server_at);
  at(3400ms);
  EXPECT_TRUE(b.list().empty());
  EXPECT_TRUE(b.answered());
}

TEST_F(BrowserRig, TakesASplitAnswerWhenItsLastPartArrives) {
  at(0ms);
  (void)requests();
  // Names and second strings alone are 40 x 64 = 2560 bytes, too much for two datagrams of 1200.
  const Message list{MatchList{1, rows(40, 32)}};
  auto ds = datagrams(list, 9, token);
  ASSERT_TRUE(ds);
  ASSERT_EQ(ds->size(), 3u);
  // The middle part is held back, so arrival order is tested too.
  for (std::size_t i : {2, 0}) {
    server->send(me, (*ds)[i]);
    at(net.now() + 1ms);
    EXPECT_FALSE(b.answered());
  }
  server->send(me, (*ds)[1]);
  at(net.now() + 1ms);
  EXPECT_TRUE(b.answered());
  EXPECT_EQ(b.list(), rows(40, 32));
}

TEST_F(BrowserRig, EchoesAChallengeCookieAndAsksAgainAtOnce) {
  at(0ms);
  (void)requests();
  const Cookie c{9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 2, 3, 4, 5, 6, 7};
  answer(Message{Challenge{c}}, server_at);
  at(10ms);
  // The repeat keeps number 1; only the cookie is new.
  EXPECT_EQ(requests(), (std::vector<ListMatches>{{1, c}}));
  at(1010ms);
  // The second counts from the repeat at 10 ms, and the cookie stays for later requests.
  EXPECT_EQ(requests(), (std::vector<ListMatches>{{2, c}}));
}

using BrowserAndServer = kovo_net_test::ServerRig;

TEST_F(BrowserAndServer, ListsTheServersMatches) {
  join(kovo_net_test::peer_at(0), "Pier match", 1, kovo_net_test::tiny_match());
  browser::Browser b{net.endpoint(Address::loopback_v4(40200)), at};
  for (int i = 0; i < 10 && !b.answered(); ++i) {
    b.update(net.now());
    step(5ms);
  }
  ASSERT_TRUE(b.answered());
  EXPECT_EQ(b.list(), (std::vector<MatchInfo>{{"Pier match", "Pier", 1, false, false}}));
  // Ten rounds of 5 ms stay well inside the one-second pace, so no second request falls due.
  EXPECT_EQ(b.request(), 1u);
}

}  // namespace
}  // namespace browser_test
