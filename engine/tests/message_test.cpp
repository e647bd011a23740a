// Messages: each reader sees each message once, and messages live for two frames.
#include <vector>

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace message_test {
namespace {

using namespace engine;

// Checks when messages reach readers on either side of the writer, how long they stay stored, and
// how AppExit messages end a run.
struct Ping {
  int n;
};
struct Seen {
  std::vector<int> early, late;
  int frame = 0;
};

TEST(Messages, ReaderBeforeAndAfterTheWriterEachSeeEveryMessageOnce) {
  App app;
  app.add_message<Ping>();
  app.init_resource<Seen>();
  auto reader = [](bool early) {
    // The flag is captured by value because the system outlives the call that makes it.
    return [early](MessageReader<Ping> r, ResMut<Seen> s) {
      for (const Ping& p : r.read()) (early ? s->early : s->late).push_back(p.n);
    };
  };
  app.add_systems(PreUpdate, reader(true));
  app.add_systems(Update, [](MessageWriter<Ping> w, ResMut<Seen> s) {
    ++s->frame;
    // The early reader gets 10 on frame 2 and 20 and 21 on frame 3, while the late one gets them
    // in the frame they are written. The fourth update would show a message delivered twice.
    if (s->frame <= 2) w.write(Ping{s->frame * 10});
    if (s->frame == 2) w.write(Ping{21});
  });
  app.add_systems(PostUpdate, reader(false));
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(app.world().resource<Seen>().early, (std::vector<int>{10, 20, 21}));
  EXPECT_EQ(app.world().resource<Seen>().late, (std::vector<int>{10, 20, 21}));
}

TEST(Messages, LiveForTheirFrameAndTheNext) {
  App app;
  app.add_message<Ping>();
  auto& m = app.world().resource<Messages<Ping>>();
  m.write(Ping{1});
  MessageCursor<Ping> late_reader;
  app.update();  // frame 1: the message is the older buffer now
  EXPECT_EQ(m.size(), 1u);
  app.update();  // frame 2: gone
  EXPECT_EQ(m.size(), 0u);
  EXPECT_TRUE(late_reader.read(m).empty());
}

TEST(Messages, RunReturnsTheExitCode) {
  App app;
  app.add_systems(Update, [](Local<int> frames, MessageWriter<AppExit> exit) {
    if (++*frames == 3) {
      exit.write(AppExit::success());
      // With both written in one frame, the error code wins over the success.
      exit.write(AppExit::error(4));
    }
  });
  EXPECT_EQ(app.run(), 4);
  EXPECT_EQ(app.frame_count(), 3u);
}

}  // namespace
}  // namespace message_test
