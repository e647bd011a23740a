// Resource change detection: added and changed flags per reading system, marks through ResMut,
// set_if_neq and bypassing, resources inserted by commands, and the resource_changed condition.
#include <string>
#include <vector>

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace resource_test {
namespace {

using namespace engine;

struct Score {
  int points = 0;
  friend bool operator==(const Score&, const Score&) = default;
};
struct Late {};
struct Seen {
  std::vector<std::string> lines;
};

// Notes what `who` sees of Score and Late, each frame it runs.
auto reader(std::string who) {
  return [who](Res<Score> score, OptRes<Late> late, ResMut<Seen> seen) {
    std::string line = who + ":";
    if (score.is_added()) line += " added";
    if (score.is_changed()) line += " changed";
    if (late.is_added()) line += " late added";
    seen.bypass_change_detection().lines.push_back(line);
  };
}

// Frame by frame: 1 nothing, 2 an equal value, 3 a new value, 4 a write that bypasses the
// marks, 5 a mutable reach that writes nothing, 6 commands insert another resource.
void writer(ResMut<Score> score, Local<int> frame, Commands commands) {
  switch (++*frame) {
    case 2:
      EXPECT_FALSE(score.set_if_neq(Score{0}));
      break;
    case 3:
      EXPECT_TRUE(score.set_if_neq(Score{7}));
      break;
    case 4:
      score.bypass_change_detection().points = 8;
      break;
    case 5:
      (void)score->points;
      break;
    case 6:
      commands.insert_resource(Late{});
      break;
    default:
      break;
  }
}

TEST(ResourceChanges, EachReaderSeesAChangeOnceRelativeToItsOwnPreviousRun) {
  App app;
  app.insert_resource(Score{});
  app.init_resource<Seen>();
  app.add_systems(PreUpdate, reader("early"));
  app.add_systems(Update, writer);
  app.add_systems(PostUpdate, reader("late"));
  std::vector<std::vector<std::string>> frames;
  for (int i = 0; i < 7; ++i) {
    app.world().resource<Seen>().lines.clear();
    app.update();
    frames.push_back(app.world().resource<Seen>().lines);
  }
  using Lines = std::vector<std::string>;
  EXPECT_EQ(frames[0], (Lines{"early: added changed", "late: added changed"}));  // new to both
  EXPECT_EQ(frames[1], (Lines{"early:", "late:"}));                              // equal value
  EXPECT_EQ(frames[2], (Lines{"early:", "late: changed"}));                      // seen later this frame
  EXPECT_EQ(frames[3], (Lines{"early: changed", "late:"}));                      // and earlier next frame
  EXPECT_EQ(frames[4], (Lines{"early:", "late: changed"}));                      // a mutable reach marks
  EXPECT_EQ(frames[5], (Lines{"early: changed", "late: late added"}));
  EXPECT_EQ(frames[6], (Lines{"early: late added", "late:"}));
  EXPECT_EQ(app.world().resource<Score>().points, 8);
}

TEST(ResourceChanges, ConditionRunsItsSystemOnlyAfterAChange) {
  App app;
  app.insert_resource(Score{});
  int runs = 0;
  app.add_systems(Update, system([&runs](Res<Score>) { ++runs; }).run_if(resource_changed<Score>()));
  app.add_systems(Update, system([&runs](Res<Late>) { ++runs; }).run_if(resource_changed<Late>()));
  app.update();  // new: counts as changed
  app.update();
  EXPECT_EQ(runs, 1);
  app.world().resource_mut<Score>().points = 3;  // between frames, outside any system
  app.update();
  EXPECT_EQ(runs, 2);
  app.world().resource<Score>().points = 4;  // `resource` does not mark
  app.update();
  EXPECT_EQ(runs, 2);
  app.insert_resource(Score{5});  // replacing counts as a change, not an addition
  app.world().insert_resource(Late{});
  app.update();
  EXPECT_EQ(runs, 4);
}

TEST(ResourceChanges, ReplacingKeepsTheAddedTick) {
  App app;
  app.insert_resource(Score{});
  std::vector<std::string> seen;
  app.add_systems(Update, [&seen](Res<Score> s) {
    seen.push_back(std::string(s.is_added() ? "added" : "-") + (s.is_changed() ? " changed" : ""));
  });
  app.update();
  app.insert_resource(Score{1});
  app.update();
  app.world().remove_resource<Score>();
  app.insert_resource(Score{2});
  app.update();
  EXPECT_EQ(seen, (std::vector<std::string>{"added changed", "- changed", "added changed"}));
}

}  // namespace
}  // namespace resource_test
