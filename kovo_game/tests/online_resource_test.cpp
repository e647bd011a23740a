/*
 * Checks how an online match is set up, from arguments and typed addresses to a bound server or a
 * joining client. Most cases hand Online::make or MatchBrowser::make an Outside whose lookup,
 * bind, gateway and STUN settings are replaced, then inspect the returned value or its error text.
 * FakeLookup records what was asked, so a test can also prove that no name was looked up. The last
 * test covers mark_loaded, which copies a MatchSetup from the world into the Online resource.
 */
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ecs/ecs.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_net/netplay/code.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "testkit/net/net_world.hpp"

#include <gtest/gtest.h>

namespace online_resource_test {
namespace {

namespace online = kovo_game::online;
using kovo_net::netplay::Address;
using namespace std::chrono_literals;

// Sets or unsets an environment variable for the life of the value.
class Env {
 public:
  // An unset variable leaves old_ empty, which keeps it distinct from one set to an empty string.
  // A null value means unset for the scope.
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts back the earlier state: a variable that did not exist before is removed again, not left
  // empty.
  ~Env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // The pointer is kept, not the text, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  // A copy, because setenv and unsetenv may invalidate the pointer getenv returned.
  std::optional<std::string> old_;
};

TEST(OnlineArgs, DefaultsToPlayerWithoutUsernameOrUser) {
  // Both variables must go: with USER alone set, the name comes from it, as the inner block shows.
  Env a("USERNAME", nullptr), b("USER", nullptr);
  const auto args = online::OnlineArgs::make();
  EXPECT_EQ(args.name, "Player");
  EXPECT_EQ(args.match_name, "kovo");
  EXPECT_EQ(args.players, 6);
  {
    // At the end of the block c finds old_ empty, since USER was unset when it was made, and
    // unsets USER again.
    Env c("USER", "ada");
    EXPECT_EQ(online::OnlineArgs::make().name, "ada");
  }
}

TEST(OnlineArgs, PerSideIsHalfThePlayersFromOneToThree) {
  // The half is rounded down and then held within 1 and 3: 5 gives 2, 0 gives 0 and is raised to
  // 1, 9 gives 4 and is cut to 3.
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {9, 3}};
  for (const auto& [players, side] : cases)
    EXPECT_EQ(online::per_side(static_cast<std::uint8_t>(players)), side);
}

// Answers for loopback names only; records every question.
struct FakeLookup {
  std::vector<std::pair<std::string, std::uint16_t>> asked;
  online::Lookup fn() {
    // The returned function captures this, so the FakeLookup must outlive every copy of it.
    return [this](const std::string& host,
                  std::uint16_t port) -> tl::expected<std::vector<Address>, std::string> {
      asked.emplace_back(host, port);
      if (host == "ip6only.test") {
        // Answers with the IPv6 loopback address alone, so the lookup succeeds and resolve still
        // has no address it accepts.
        std::array<std::uint8_t, 16> v6{};
        v6[15] = 1;
        return std::vector<Address>{Address::v6(v6, port)};
      }
      if (host == "127.0.0.1" || host == "localhost") return std::vector<Address>{Address::loopback_v4(port)};
      return tl::unexpected(std::string("Name or service not known"));
    };
  }
};

TEST(Resolve, ReadsCodesPortsAndNamesAndNamesTheTextAsTyped) {
  // A join code carries address and port itself, so its case below expects an empty list of
  // questions.
  const std::string code = kovo_net::netplay::code::encode({203, 0, 113, 7}, 7375);
  struct Case {
    std::string text;
    tl::expected<Address, std::string> want;
    std::vector<std::pair<std::string, std::uint16_t>> asked;
  } cases[] = {
      {"127.0.0.1", Address::loopback_v4(7375), {{"127.0.0.1", 7375}}},
      {"localhost", Address::loopback_v4(7375), {{"localhost", 7375}}},
      {"127.0.0.1:9000", Address::loopback_v4(9000), {{"127.0.0.1", 9000}}},
      {"127.0.0.1:+9000", Address::loopback_v4(9000), {{"127.0.0.1", 9000}}},
      {"127.0.0.1:99999",
       tl::unexpected(std::string("127.0.0.1:99999: Name or service not known")),
       {{"127.0.0.1:99999", 7375}}},
      {"ip6only.test", tl::unexpected(std::string("ip6only.test: no address")), {{"ip6only.test", 7375}}},
      {code, Address::v4({203, 0, 113, 7}, 7375), {}},
  };
  for (const Case& c : cases) {
    // A new lookup for each case, so that asked holds the questions of this text alone.
    FakeLookup lookup;
    EXPECT_EQ(online::resolve(c.text, lookup.fn()), c.want) << c.text;
    EXPECT_EQ(lookup.asked, c.asked) << c.text;
  }
  // The system resolver on loopback names.
  EXPECT_EQ(online::resolve("127.0.0.1:9000"), Address::loopback_v4(9000));
  // A failed resolve becomes a default Address here, so the failure shows up as a port mismatch
  // instead of a read of a missing value.
  EXPECT_EQ(online::resolve("localhost:9001").value_or(Address()).port(), 9001);
}

// Everything aimed at loopback: sockets on 127.0.0.1 (any port), beacons to 127.0.0.1, no
// gateway, a STUN server nobody runs.
online::Outside loopback(FakeLookup* lookup = nullptr) {
  // The lookup, when given, is captured by pointer and must outlive the returned Outside and its
  // copies. Without one, the default lookup stays in place.
  online::Outside o;
  o.beacon_to = Address::loopback_v4(9);
  o.public_probe = Address::loopback_v4(80);
  o.stun = {"127.0.0.1", 9};
  o.stun_wait = 20ms;
  // A null pointer tells the probe that no gateway was found.
  o.gateway = [] { return std::unique_ptr<kovo_game::reach::Gateway>(); };
  o.bind = [](std::string_view, std::uint16_t) -> kovo_base::Result<online::Bound> {
    // Ignores the requested address and port and binds port 0, so the system picks a free port and
    // tests do not collide on a fixed one.
    auto t = kovo_net::netplay::transport::UdpTransport::bind("127.0.0.1", 0);
    if (!t) return tl::unexpected(t.error());
    // Read before the transport is moved into Bound, since *t can no longer be used for it
    // afterwards.
    const std::uint16_t port = (*t)->local().port();
    return online::Bound{std::move(*t), port};
  };
  if (lookup != nullptr) o.lookup = lookup->fn();
  return o;
}

// Each call builds a new disc from the same value, and the hosting test relies on two such discs
// having equal fingerprints.
std::shared_ptr<const kovo_net::netplay::DiscData> disc() {
  return std::make_shared<kovo_testkit::TinyDisc>(0x33);
}

TEST(OnlineMake, HostingRunsTheServerOnTheBoundPortAndWinsOverJoining) {
  FakeLookup lookup;
  auto args = online::OnlineArgs::make();
  args.host = 0;  // the system's choice
  args.join = "elsewhere.test";
  args.bot = true;
  args.players = 4;
  args.side = 1;
  auto made = online::Online::make(args, nullptr, disc(), loopback(&lookup));
  ASSERT_TRUE(made) << made.error();
  online::Online& o = *made;
  // args.join was set, yet nothing was looked up: hosting is chosen before the join name is
  // touched.
  EXPECT_TRUE(lookup.asked.empty());
  ASSERT_TRUE(o.host_port);
  // Port 0 was asked for, so host_port must hold the port the bind reported.
  EXPECT_NE(*o.host_port, 0);
  EXPECT_EQ(o.server_addr, Address::loopback_v4(*o.host_port));
  ASSERT_TRUE(o.server);
  // Four players make two a side.
  EXPECT_EQ(o.server->config().per_side, 2);
  EXPECT_TRUE(o.creator);
  EXPECT_FALSE(o.reach);  // bot: no router opening
  EXPECT_TRUE(o.announcer);
  EXPECT_EQ(o.local_ip, Address::loopback_v4(0));
  EXPECT_EQ(o.join.name, "kovo");
  ASSERT_EQ(o.join.joiners.size(), 1u);
  EXPECT_EQ(o.join.joiners[0].side, 1);
  EXPECT_EQ(o.join.disc, disc()->fingerprint());
  EXPECT_FALSE(o.join.create);
  EXPECT_TRUE(o.picks);
  EXPECT_FALSE(o.shut());
  // A second shut must give the same answer as the first, so shutting twice is allowed.
  EXPECT_FALSE(o.shut());
}

TEST(OnlineMake, HostingWithoutBotStartsTheProbe) {
  auto args = online::OnlineArgs::make();
  args.host = 0;
  auto made = online::Online::make(args, nullptr, disc(), loopback());
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(made->reach);
  // No gateway and no STUN answer: closed without an address, after two short waits.
  for (int k = 0; k < 400 && !made->reach->outcome(); ++k) {
    // Sleeps when poll reports nothing new; 400 rounds of 5 ms bound the wait to about two seconds
    // if no outcome comes.
    if (!made->reach->poll()) std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(made->reach->outcome(), kovo_game::reach::Outcome(kovo_game::reach::Closed{}));
  EXPECT_FALSE(made->shut());
  EXPECT_FALSE(made->reach);
}

// Hosting for this network alone: no probe, so neither the router is looked for nor the STUN
// server (a socket of this test) sent anything.
TEST(OnlineMake, HostingForThisNetworkAloneAsksNeitherTheRouterNorTheStunServer) {
  // A real bound socket, so a datagram sent to it would be waiting when recv is called below.
  auto stun = kovo_net::netplay::transport::UdpTransport::bind("127.0.0.1", 0);
  ASSERT_TRUE(stun);
  // Shared, because the lambda is copied along with Outside and its copies must count into the
  // same integer.
  auto gateways = std::make_shared<int>(0);
  online::Outside outside = loopback();
  outside.stun = {"127.0.0.1", (*stun)->local().port()};
  outside.gateway = [gateways] {
    ++*gateways;
    return std::unique_ptr<kovo_game::reach::Gateway>();
  };
  auto args = online::OnlineArgs::make();
  args.host = 0;
  args.local = true;
  auto made = online::Online::make(args, nullptr, disc(), outside);
  ASSERT_TRUE(made) << made.error();
  EXPECT_FALSE(made->reach);
  EXPECT_TRUE(made->server);
  EXPECT_TRUE(made->announcer);  // the network still hears of the match
  // An absence can be checked only after a probe would have had time to act.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(*gateways, 0);
  EXPECT_FALSE((*stun)->recv()) << "the STUN server was asked";
  EXPECT_FALSE(made->shut());
}

TEST(OnlineMake, JoiningWatchingAndFailing) {
  FakeLookup lookup;
  auto args = online::OnlineArgs::make();
  args.join = "localhost:7400";
  args.watch = true;
  auto made = online::Online::make(args, nullptr, disc(), loopback(&lookup));
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->server_addr, Address::loopback_v4(7400));
  // Watching takes no seat, so there are no joiners and nothing to pick.
  EXPECT_TRUE(made->join.joiners.empty());
  EXPECT_FALSE(made->picks);
  EXPECT_FALSE(made->creator);
  EXPECT_FALSE(made->server);
  EXPECT_FALSE(made->announcer);

  args.join = "nowhere.test";
  EXPECT_EQ(online::Online::make(args, nullptr, disc(), loopback(&lookup)).error(),
            "nowhere.test: Name or service not known");
  // With join cleared and host never set, make has neither role to take.
  args.join.reset();
  EXPECT_EQ(online::Online::make(args, nullptr, disc(), loopback(&lookup)).error(),
            "neither hosting nor joining");

  auto refusing = loopback();
  refusing.bind = [](std::string_view, std::uint16_t) -> kovo_base::Result<online::Bound> {
    return tl::unexpected(kovo_base::error::Error(std::make_error_code(std::errc::address_in_use)));
  };
  // The message names the port that was asked for, followed by the system's text for the error
  // code.
  args.host = 7375;
  EXPECT_EQ(online::Online::make(args, nullptr, disc(), refusing).error(),
            "cannot host on port 7375: " + std::make_error_code(std::errc::address_in_use).message());
}

TEST(MatchBrowser, ResolvesAndBindsOrNamesTheFailure) {
  FakeLookup lookup;
  EXPECT_TRUE(online::MatchBrowser::make("127.0.0.1:7400", loopback(&lookup)));
  EXPECT_EQ(online::MatchBrowser::make("nowhere.test", loopback(&lookup)).error(),
            "nowhere.test: Name or service not known");
}

TEST(MarkLoaded, RecordsTheLoadOnlyWithTheResource) {
  engine::World world;
  kovo_game::setup::MatchSetup setup;
  // Lower case on purpose for the check: the recorded court is expected as "RUCKER_B".
  setup.court = "rucker_b";
  setup.teams = {4, 9};
  setup.players = {{{1, 2, 3}, {4, 5, 6}}};
  world.insert_resource(setup);
  // Without the resource the call returns false and must not create one.
  EXPECT_FALSE(online::mark_loaded(world));
  EXPECT_FALSE(world.has_resource<online::Online>());

  online::Online o;
  // Set beforehand, so that finding it false afterwards proves mark_loaded cleared it.
  o.installed = true;
  world.insert_resource(std::move(o));
  EXPECT_TRUE(online::mark_loaded(world));
  const auto& after = world.resource<online::Online>();
  EXPECT_FALSE(after.installed);
  EXPECT_EQ(after.loaded, (online::Loaded{"RUCKER_B", {4, 9}, {{{1, 2, 3}, {4, 5, 6}}}}));
}

}  // namespace
}  // namespace online_resource_test
