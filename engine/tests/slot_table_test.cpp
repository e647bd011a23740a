// The free-slot table under entities and assets: the order in which indices come back, and the
// generations that keep an old id from naming a slot taken again.
#include "engine/ecs/slot_table.hpp"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/ecs/ecs.hpp"

#include <gtest/gtest.h>

namespace slot_table_test {
namespace {

using engine::SlotTable;

TEST(SlotTable, TakesTheSlotReleasedLastFirstThenNewOnesAtTheEnd) {
  SlotTable<int> table;
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(table.take(), i);
  table.release(1);
  table.release(3);
  table.release(0);
  std::vector<std::uint32_t> taken;
  for (int i = 0; i < 4; ++i) taken.push_back(table.take());
  EXPECT_EQ(taken, (std::vector<std::uint32_t>{0, 3, 1, 5}));
  EXPECT_EQ(table.slots().size(), 6u);
}

TEST(SlotTable, ReleaseRaisesTheGenerationSoAnOldIdFindsNothing) {
  SlotTable<int> table;
  std::uint32_t index = table.take();
  *table.find(index, 0) = 7;
  table.release(index);
  EXPECT_EQ(table.find(index, 0), nullptr);  // released
  EXPECT_EQ(table[index].generation, 1u);
  EXPECT_FALSE(table[index].live);

  EXPECT_EQ(table.take(), index);
  EXPECT_EQ(table.find(index, 0), nullptr);  // taken again under the next generation
  ASSERT_NE(table.find(index, 1), nullptr);
  EXPECT_EQ(*table.find(index, 1), 7);  // the data is the owner's to reset
  EXPECT_EQ(table.find(index, 2), nullptr);
  EXPECT_EQ(table.find(index + 1, 0), nullptr);  // past the end
  EXPECT_THROW((void)table.at(index + 1), std::out_of_range);
}

// The world and the asset store hand out indices in the table's order.
TEST(SlotTable, EntitiesAndAssetsReuseIndicesInReleaseOrder) {
  engine::World world;
  std::vector<engine::Entity> e;
  for (int i = 0; i < 4; ++i) e.push_back(world.spawn());
  world.despawn(e[2]);
  world.despawn(e[0]);
  EXPECT_EQ(world.spawn(), (engine::Entity{0, 1}));
  EXPECT_EQ(world.spawn(), (engine::Entity{2, 1}));
  EXPECT_EQ(world.spawn(), (engine::Entity{4, 0}));

  engine::Assets<int> assets;
  std::vector<engine::Handle<int>> h;
  for (int i = 0; i < 3; ++i) h.push_back(assets.add(i));
  h[0] = {};
  h[1] = {};
  assets.collect();  // destroys 0, then 1
  EXPECT_EQ(assets.add(10).id(), (engine::AssetId<int>{1, 1}));
  EXPECT_EQ(assets.add(11).id(), (engine::AssetId<int>{0, 1}));
}

}  // namespace
}  // namespace slot_table_test
