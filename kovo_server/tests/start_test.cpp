// The disc data the server hands its matches: the disc's fingerprint and the simulation's worlds,
// read from a peer's bytes and installed with the disc's data.
#include "kovo_server/serving/start.hpp"

#include "testkit/net/sim_match.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace start_test {
namespace {

TEST(MatchDisc, CarriesTheDiscsFingerprintAndInstallsTheWorldsItReads) {
  auto iso = kovo_testkit::SamplePrimaryDisc::make().open();
  auto read = kovo_matchdata::disc::Disc::read(iso);
  ASSERT_TRUE(read) << read.error();
  const auto disc = std::make_shared<const kovo_matchdata::disc::Disc>(std::move(*read));
  const auto data = kovo_server::match_disc(disc);
  EXPECT_EQ(data->fingerprint(), disc->digest);

  const auto bytes = kovo_testkit::sim_world(3).to_snapshot();
  auto world = data->read_world(bytes);
  ASSERT_TRUE(world) << world.error();
  const auto installed = data->install(**world);
  ASSERT_TRUE(installed) << installed.error();
  const std::vector<kovo_net::netplay::Input> inputs(6);
  (*world)->step(inputs);
  EXPECT_EQ((*world)->tick(), 1u);

  const auto junk = data->read_world(std::vector<std::uint8_t>(16, 0));
  EXPECT_FALSE(junk);
}

}  // namespace
}  // namespace start_test
