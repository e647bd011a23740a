// The disc data the server hands its matches: the disc's fingerprint, and no match world until
// the simulation steps one.
#include "kovo_server/start.hpp"

#include "testkit/primary_disc.hpp"

#include <gtest/gtest.h>

namespace {

TEST(MatchDisc, CarriesTheDiscsFingerprintAndRefusesWorldsWithTheReason) {
  auto iso = kovo_testkit::SamplePrimaryDisc::make().open();
  auto read = kovo_net::disc::Disc::read(iso);
  ASSERT_TRUE(read) << read.error();
  const auto disc = std::make_shared<const kovo_net::disc::Disc>(std::move(*read));
  const auto data = kovo_server::match_disc(disc);
  EXPECT_EQ(data->fingerprint(), disc->digest);
  const auto world = data->read_world(std::vector<std::uint8_t>(16, 0));
  ASSERT_FALSE(world);
  EXPECT_EQ(world.error(),
            "this server cannot play matches yet: the match world does not step in this build");
}

}  // namespace
