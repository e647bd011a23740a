// Queries: filters, optional terms and the creation-order contract.
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace query_test {
namespace {

using engine::Entity;
using engine::Query;
using engine::World;

struct Pos {
  int x = 0;
};
struct Vel {
  int dx = 0;
};
struct Frozen {};

std::vector<int> xs(World& w) {
  std::vector<int> out;
  Query<const Pos&>(w).each([&](const Pos& p) { out.push_back(p.x); });
  return out;
}

TEST(Query, WalksInCreationOrderAfterDespawnsAndLateInserts) {
  World w;
  std::vector<Entity> e;
  for (int i = 0; i < 6; ++i) e.push_back(w.spawn(Pos{i}));
  w.despawn(e[1]);
  w.despawn(e[4]);
  Entity late = w.spawn(Pos{6});  // reuses a freed index but is the youngest
  EXPECT_TRUE(late.index == e[4].index || late.index == e[1].index);
  EXPECT_EQ(xs(w), (std::vector<int>{0, 2, 3, 5, 6}));

  // Giving an old entity its first Vel, after a young one got it, keeps creation order in Vel too.
  w.insert(late, Vel{60});
  w.insert(e[0], Vel{0});
  w.insert(e[3], Vel{30});
  std::vector<int> dxs;
  for (auto [p, v] : Query<const Pos&, const Vel&>(w)) dxs.push_back(v.dx + p.x * 1000);
  EXPECT_EQ(dxs, (std::vector<int>{0, 3030, 6060}));

  // Removing and re-adding a component does not move the entity to the end.
  w.remove<Pos>(e[2]);
  w.flush();
  w.insert(e[2], Pos{22});
  EXPECT_EQ(xs(w), (std::vector<int>{0, 22, 3, 5, 6}));
}

TEST(Query, WithWithoutAndOptionalTerms) {
  World w;
  Entity a = w.spawn(Pos{1}, Vel{10});
  Entity b = w.spawn(Pos{2}, Frozen{});
  Entity c = w.spawn(Pos{3}, Vel{30}, Frozen{});
  std::vector<Entity> moving;
  Query<Entity, engine::With<Vel>, engine::Without<Frozen>>(w).each([&](Entity e) { moving.push_back(e); });
  EXPECT_EQ(moving, (std::vector<Entity>{a}));

  std::vector<int> seen;
  for (auto [p, v] : Query<const Pos&, const Vel*>(w)) seen.push_back(v ? v->dx : -p.x);
  EXPECT_EQ(seen, (std::vector<int>{10, -2, 30}));

  Query<Entity, engine::With<Frozen>> frozen(w);
  EXPECT_EQ(frozen.count(), 2u);
  EXPECT_TRUE(frozen.contains(c));
  EXPECT_FALSE(frozen.contains(a));
  EXPECT_FALSE(Query<const Pos&>(w).get(w.spawn()).has_value());
  EXPECT_EQ(std::get<0>(*Query<const Pos&>(w).get(b)).x, 2);
  EXPECT_THROW(Query<const Pos&>(w).single(), kovo_base::Panic);
}

TEST(Query, QueryOverAnUnknownComponentIsEmpty) {
  World w;
  w.spawn(Pos{1});
  struct Never {};
  EXPECT_EQ(Query<const Never&>(w).count(), 0u);
  EXPECT_EQ((Query<Entity, engine::Without<Never>>(w).count()), 1u);
}

}  // namespace
}  // namespace query_test

namespace query_test {
namespace {

struct Seen {
  std::vector<std::string> lines;
};

// Added and Changed are relative to the reading system's previous run: each addition or change
// is seen once, in the frame it happens when the reader runs later, else in the next one.
TEST(Query, AddedAndChangedAreSeenOncePerReader) {
  engine::App app;
  app.init_resource<Seen>();
  auto reader = [](std::string who) {
    return [who](Query<const Pos&, engine::Added<Pos>> added, Query<const Pos&, engine::Changed<Pos>> changed,
                 engine::ResMut<Seen> seen) {
      for (const Pos& p : added) seen->lines.push_back(who + " added " + std::to_string(p.x));
      for (const Pos& p : changed) seen->lines.push_back(who + " changed " + std::to_string(p.x));
    };
  };
  app.add_systems(engine::PreUpdate, reader("early"));
  app.add_systems(engine::Update,
                  [](engine::Commands c, engine::Local<int> frame, Query<Pos&, engine::With<Vel>> moving) {
                    ++*frame;
                    if (*frame == 1) {
                      c.spawn(Pos{1});
                      c.spawn(Pos{2}, Vel{});
                    }
                    if (*frame == 2) {
                      for (Pos& p : moving) p.x += 10;
                    }
                  });
  app.add_systems(engine::PostUpdate, reader("late"));
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines,
            (std::vector<std::string>{"late added 1", "late added 2", "late changed 1", "late changed 2"}));
  app.world().resource<Seen>().lines.clear();
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines,
            (std::vector<std::string>{"early added 1", "early added 2", "early changed 1", "early changed 2",
                                      "late changed 12"}));
  app.world().resource<Seen>().lines.clear();
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines, (std::vector<std::string>{"early changed 12"}));
  app.world().resource<Seen>().lines.clear();
  app.update();
  EXPECT_TRUE(app.world().resource<Seen>().lines.empty());
}

}  // namespace
}  // namespace query_test

namespace query_test {
namespace {

// Compaction and re-sorting move values with their entities, also values that cannot be copied.
TEST(Query, MoveOnlyValuesFollowTheirEntitiesThroughTidying) {
  World w;
  engine::Commands c(w);
  std::vector<Entity> e;
  for (int i = 0; i < 5; ++i) e.push_back(c.spawn(Pos{i}));
  w.flush();
  for (int i : {4, 0, 2}) c.insert(e[i], std::make_unique<int>(i * 100));  // youngest first
  c.despawn(e[1]);
  w.flush();
  std::vector<std::pair<int, int>> seen;
  Query<const Pos&, const std::unique_ptr<int>&>(w).each(
      [&](const Pos& p, const std::unique_ptr<int>& v) { seen.emplace_back(p.x, *v); });
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {2, 200}, {4, 400}}));
  EXPECT_EQ(xs(w), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(**w.get<std::unique_ptr<int>>(e[2]), 200);
}

}  // namespace
}  // namespace query_test

namespace query_test {
namespace {

TEST(Query, CommandsForAnEntityThatIsGoneDoNothing) {
  World w;
  engine::Commands c(w);
  Entity parent = c.spawn(Pos{1});
  Entity child = c.spawn(Pos{2});
  c.set_parent(child, parent);
  c.despawn(parent);        // takes the child along
  c.insert(child, Vel{5});  // arrives after the despawn: ignored
  c.insert(parent, Frozen{});
  w.flush();
  EXPECT_FALSE(w.alive(parent));
  EXPECT_FALSE(w.alive(child));
  EXPECT_EQ(w.entity_count(), 0u);
  EXPECT_EQ(Query<Entity>(w).count(), 0u);
  Entity reused = w.spawn();  // a reused index under a new generation has none of the old values
  EXPECT_FALSE(w.has<Pos>(reused));
  EXPECT_FALSE(w.has<Vel>(reused));
}

}  // namespace
}  // namespace query_test
