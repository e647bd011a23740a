// The off-ball attackers' acts: the cuts and their ends, the post cut, and the perimeter and post
// players' decisions, with the draws each makes, on small courts where team 0 attacks the hoop at
// (36.75, 0).
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace {

using ai_court_fixture::View;
using spots::CutMove;

// --- Readings ----------------------------------------------------------------------------------------

TEST(SpotReadings, DefendedByAnOpponentCloseAndNearerTheHoop) {
  struct Case {
    const char* name;
    std::vector<ai_court_fixture::Spot> them;
    float radius;
    float slack;
    bool defended;
  };
  // Player 0 stands 16.75 ft from the hoop.
  for (const Case& c : {
           Case{"nobody", {}, 6.5f, 1.0f, false},
           Case{"between him and the rim", {{1, 25.0f, 0.0f}}, 6.5f, 1.0f, true},
           Case{"behind him", {{1, 15.0f, 0.0f}}, 6.5f, 1.0f, false},
           Case{"exactly at the radius", {{1, 26.5f, 0.0f}}, 6.5f, 1.0f, false},
           Case{"beside him, within the slack", {{1, 20.0f, 3.0f}}, 6.5f, 1.0f, true},
           Case{"beside him, no slack", {{1, 20.0f, 3.0f}}, 5.5f, 0.0f, false},
           Case{"the second of two", {{1, 0.0f, 0.0f}, {1, 24.0f, 1.0f}}, 5.5f, 0.0f, true},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<ai_court_fixture::Spot> spots{{0, 20.0f, 0.0f}};
    spots.insert(spots.end(), c.them.begin(), c.them.end());
    World w = ai_court_fixture::court(spots);
    View v(w);
    EXPECT_EQ(spots::defended(v.ctx(), 0, c.radius, c.slack), c.defended);
  }
}

// --- The cut's record ---------------------------------------------------------------------------------

TEST(CutMoveWords, ACutWordAboveThreeIsRefused) {
  words::Words out;
  words::put(CutMove{}, out);
  out[0] = 4;
  words::Reader r(out);
  CutMove m;
  const auto got = words::get(r, m);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "bad AI cut 4");
}

}  // namespace
}  // namespace kovo_sim::ai
