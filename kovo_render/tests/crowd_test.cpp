/*
 * Tests the crowd from its animation graph up to the posed meshes. `Graph` lays out states and
 * edges per kind of spectator, `Director` walks each seat group through that graph and keeps one
 * track per model and group, and spawning builds a rig whose meshes `show_rig` poses from those
 * tracks. Reactions enter through a queue that `step` hands to each rig's director; a group then
 * holds a wanted mode until its next choice of edge. Choices come from a seeded generator, so the
 * order of seats, groups and ticks affects the results.
 */
#include "kovo_render/court/crowd.hpp"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace crowd_test {
namespace {

using namespace kovo_render::crowd;
namespace assets = kovo_assets::crowd;

// With the default variant 9 the seat shows the base model alone.
Seat seat(std::size_t group, std::size_t kind, std::size_t variant = 9) {
  Seat s;
  s.name = "seat" + std::to_string(group);
  s.group = group;
  s.kind = kind;
  s.variant = variant;
  return s;
}

// Each seat gets a group of its own, numbered in list order, so group g has the g-th kind.
std::vector<Seat> seats_of_kinds(std::initializer_list<std::size_t> kinds) {
  std::vector<Seat> seats;
  std::size_t g = 0;
  for (std::size_t k : kinds) seats.push_back(seat(g++, k));
  return seats;
}

// One model whose animations all have `frames` frames.
std::vector<std::vector<std::size_t>> counts(std::size_t animations, std::size_t frames) {
  return {std::vector<std::size_t>(animations, frames)};
}

// --- The graph --------------------------------------------------------------------------------

TEST(CrowdGraph, BlocksFollowEachOtherInKindOrder) {
  // Takes one flag per kind. `kinds` holds the first state of each block, and the blocks have 2,
  // 3, 3 and 1 states, hence the starts 0, 2, 5 and 8. The 10, 8, 7 and 1 edges add up to 26.
  const Graph g({true, true, true, false, true});
  EXPECT_EQ(g.kinds[0], 0u);
  EXPECT_EQ(g.kinds[1], 2u);
  EXPECT_EQ(g.kinds[2], 5u);
  EXPECT_FALSE(g.kinds[3]);
  EXPECT_EQ(g.kinds[4], 8u);
  EXPECT_EQ(g.animations, 26u);
  ASSERT_EQ(g.edges.size(), 26u);
  ASSERT_EQ(g.states.size(), 9u);

  // Kind 0: edge 8 leads to B, B's edge 9 back to A.
  EXPECT_EQ(g.states[0], (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(g.states[1], (std::vector<std::size_t>{9}));
  // An edge is written as the state it leads to, the animation it plays, the step it moves per
  // tick and its mode. This one goes to state 1, plays animation 8, stands still and has mode 2.
  EXPECT_EQ(g.edges[8], (Edge{1, 8, {}, 2}));
  EXPECT_EQ(g.edges[5].mode, 1);
  EXPECT_EQ(g.edges[1].mode, 0);
  // Kind 1 (edges 10..17, animations 10..17, states 2..4).
  EXPECT_EQ(g.states[2], (std::vector<std::size_t>{10, 11, 15, 12, 13, 14}));
  EXPECT_EQ(g.states[3], (std::vector<std::size_t>{16}));
  EXPECT_EQ(g.states[4], (std::vector<std::size_t>{17}));
  EXPECT_EQ(g.edges[14], (Edge{3, 14, {}, 2}));
  EXPECT_EQ(g.edges[15], (Edge{4, 15, {}, 2}));
  // Kind 2 (edges 18..24, animations 18..24, states 5..7): its first edge plays a + 2.
  EXPECT_EQ(g.edges[18], (Edge{6, 20, {}, 2}));
  EXPECT_EQ(g.edges[21], (Edge{5, 23, {}, 0}));
  // The shift by two wraps within the block of seven: the sixth edge has 5 + 2 = 7, which starts
  // again at the block's first animation, 18.
  EXPECT_EQ(g.edges[23], (Edge{5, 18, {}, 2}));
  EXPECT_EQ(g.states[5], (std::vector<std::size_t>{18, 19, 20, 21, 22}));
  // Kind 4: the one walking edge.
  EXPECT_EQ(g.edges[25], (Edge{8, 25, {0.0f, 0.0f, 0.68552f}, 2}));
  EXPECT_EQ(g.states[8], (std::vector<std::size_t>{25}));
}

// Numbers are relative to the blocks in front. Without kinds 0 and 1, the edge that was {6, 20}
// becomes {1, 2}, which is 5 states and 18 animations less.
TEST(CrowdGraph, AKindAloneStartsAtZero) {
  const Graph g({false, false, true, false, false});
  EXPECT_EQ(g.kinds[2], 0u);
  EXPECT_EQ(g.animations, 7u);
  EXPECT_EQ(g.edges[0], (Edge{1, 2, {}, 2}));
  EXPECT_EQ(g.edges[5], (Edge{0, 0, {}, 2}));
}

// --- The director -----------------------------------------------------------------------------

TEST(CrowdDirector, GroupsWithoutSeatsHaveNoEdge) {
  // The group list runs up to the highest group number used. Group 1 therefore exists although no
  // seat names it, and gets kind 5, one past the real kinds.
  std::vector<Seat> seats = {seat(0, 1), seat(2, 3), seat(3, 1)};
  const Director d(seats, counts(26, 5), kDirectorSeed);
  ASSERT_EQ(d.groups.size(), 4u);
  EXPECT_TRUE(d.groups[0].edge);
  EXPECT_FALSE(d.groups[1].edge);  // no seat
  EXPECT_EQ(d.groups[1].kind, 5u);
  EXPECT_FALSE(d.groups[2].edge);  // kind 3 has no block
  EXPECT_TRUE(Director({}, counts(1, 1), 1).groups.empty());
}

// `picked` is how many of the seven groups should take up the reaction.
struct ReactCase {
  float share;
  std::size_t picked;
};
class CrowdReact : public ::testing::TestWithParam<ReactCase> {};

// Counts the groups that hold an order afterwards, so a group drawn twice would show up as a count
// that is too low. The untouched `base` shows whether the generator was used: it must not advance
// when nobody is picked.
TEST_P(CrowdReact, PicksTheShareOfDistinctGroups) {
  const Director base(seats_of_kinds({1, 1, 1, 1, 1, 1, 1}), counts(8, 3), kDirectorSeed);
  Director d = base;
  d.react(1, GetParam().share);
  std::size_t picked = 0;
  for (const Group& g : d.groups) {
    if (g.wanted != kRestMode) {
      EXPECT_EQ(g.wanted, 0);  // kind 1 asks for mode 0
      ++picked;
    }
  }
  EXPECT_EQ(picked, GetParam().picked);
  EXPECT_EQ(d.rng == base.rng, GetParam().picked == 0);
}
// Half of seven is 3.5 and rounds down to 3. A share of 2 is held at all seven groups, while zero,
// a negative share and NaN pick none.
INSTANTIATE_TEST_SUITE_P(Shares, CrowdReact,
                         ::testing::Values(ReactCase{0.5f, 3}, ReactCase{2.0f, 7}, ReactCase{1.0f, 7},
                                           ReactCase{0.0f, 0}, ReactCase{-1.0f, 0}, ReactCase{NAN, 0}));

// Ends the first model's animation of group 0 on its next tick.
void end_animation(Director& d) {
  // With no frames remaining and one tick left on the current one, the next tick has to choose a
  // new edge.
  d.tracks[0][0].remaining = 0;
  d.tracks[0][0].countdown = 1.0f;
}

// Edge 8 leads to the state whose only way out is edge 9. The wanted mode 0 is not on offer there,
// so the director takes 9 anyway and clears the order; it does not wait for a state that could
// serve it.
TEST(CrowdDirector, KindZeroFallsBackFromEdgeEightAndDropsTheReaction) {
  Director d(seats_of_kinds({0}), counts(10, 3), kDirectorSeed);
  d.groups[0].edge = 8;
  d.react(1, 1.0f);
  ASSERT_EQ(d.groups[0].wanted, 0);
  end_animation(d);
  d.tick_group(0);
  EXPECT_EQ(d.groups[0].edge, 9u);
  EXPECT_EQ(d.groups[0].wanted, kRestMode);
  // Animation 9 at frame 0 with 2 of its 3 frames still to come, and 4 ticks until the next frame.
  EXPECT_EQ(d.tracks[0][0], (Track{9, 0, 2, 4.0f, 4.0f}));
}

// Edge 0 returns to the first state, which lists edges 5 to 7. Which of the three comes up depends
// on the draw, so only the range is checked. The order is used up once it has been served.
TEST(CrowdDirector, AReactionShowsWhenTheStateOffersItsMode) {
  Director d(seats_of_kinds({0}), counts(10, 3), kDirectorSeed);
  d.groups[0].edge = 0;
  d.react(0, 1.0f);  // kind 0 asks for mode 1: edges 5, 6, 7
  end_animation(d);
  d.tick_group(0);
  EXPECT_GE(*d.groups[0].edge, 5u);
  EXPECT_LE(*d.groups[0].edge, 7u);
  EXPECT_EQ(d.groups[0].wanted, kRestMode);
}

// Every choice takes one draw, even of a single candidate, so one group alone alternates the
// draws' low bit and always picks the same rest edge; groups side by side share the draws.
TEST(CrowdDirector, KindOneAtRestChoosesFiveOrFourAndFollowsFourWithSix) {
  // One-frame animations make each group choose every 4 ticks.
  Director d(seats_of_kinds({1, 1, 1, 1, 1}), counts(8, 1), kDirectorSeed);
  std::size_t fours = 0, fives = 0;
  // The constructor has already given each group an edge, so the first choice can be checked
  // against it too.
  std::vector<std::size_t> last;
  for (const Group& g : d.groups) last.push_back(*g.edge);
  for (int i = 0; i < 20000; ++i) {
    for (std::size_t g = 0; g < d.groups.size(); ++g) {
      d.tick_group(g);
      const std::size_t now = *d.groups[g].edge;
      const Track& t = d.tracks[0][g];
      // A full countdown marks a fresh choice. The frame number alone would not do, since it is 0
      // throughout with one-frame animations.
      if (t.frame != 0 || t.countdown != 4.0f) continue;  // no choice this tick
      // Edges 4 and 5 each lead to a state with a single way out, 6 and 7. These are the edges 14
      // to 17 of the graph test, counted from the start of the block.
      if (last[g] == 4) {
        EXPECT_EQ(now, 6u);
      } else if (last[g] == 5) {
        EXPECT_EQ(now, 7u);
      } else {
        EXPECT_TRUE(now == 4 || now == 5) << now;
        (now == 4 ? fours : fives) += 1;
      }
      last[g] = now;
    }
  }
  // 20000 ticks of five groups at one choice per 4 ticks give about 25000 choices. Every second
  // one is between 4 and 5, so about 12500 are counted. The bounds below ask only that neither
  // edge gets less than a quarter.
  EXPECT_GT(fours + fives, 10000u);
  EXPECT_GT(fours, (fours + fives) / 4);
  EXPECT_GT(fives, (fours + fives) / 4);
}

TEST(CrowdDirector, AnAnimationBeyondTheModelChoosesAgainAfterOnePeriod) {
  // The model has two animations; the kind-1 block plays numbers 0 to 7.
  Director d(seats_of_kinds({1}), counts(2, 6), kDirectorSeed);
  // Edge 3 goes back to the resting state, where only 4 and 5 have the rest mode. Both play
  // animations this two-animation model does not have.
  d.groups[0].edge = 3;
  end_animation(d);
  d.tick_group(0);
  ASSERT_GE(d.tracks[0][0].animation, 2u);
  EXPECT_EQ(d.tracks[0][0].remaining, 0u);
  const std::size_t edge = *d.groups[0].edge;  // 4 or 5, at rest
  // The missing animation holds for one period of 4 ticks: three ticks change nothing and the
  // fourth moves on to the follow-up edge.
  for (int i = 0; i < 3; ++i) d.tick_group(0);
  EXPECT_EQ(*d.groups[0].edge, edge);
  d.tick_group(0);
  EXPECT_EQ(*d.groups[0].edge, edge == 4 ? 6u : 7u);
}

// The frames remaining start at the count less one, and 0 - 1 wraps to the largest `size_t`. Each
// advance moves one from `remaining` to `frame`, so their sum stays at that value, and the
// animation does not end in any practical time.
TEST(CrowdDirector, AFrameCountOfZeroHoldsTheEdgeForGood) {
  Director d(seats_of_kinds({4}), counts(1, 0), kDirectorSeed);
  // The pre-roll counted frames down from the largest value, one a tick.
  EXPECT_EQ(d.tracks[0][0].remaining + d.tracks[0][0].frame, std::numeric_limits<std::size_t>::max());
  for (int i = 0; i < 10000; ++i) d.tick_group(0);
  EXPECT_EQ(d.groups[0].edge, 0u);
  EXPECT_EQ(d.tracks[0][0].animation, 0u);
  EXPECT_GT(d.tracks[0][0].remaining, std::numeric_limits<std::size_t>::max() / 2);
}

TEST(CrowdDirector, AWalkerJumpsBackOnItsEighteenHundredthTick) {
  Director d(seats_of_kinds({4}), counts(1, 8), kDirectorSeed);
  // Clears the tick count and the offset, whatever the constructor's pre-roll left in them.
  d.groups[0].ticks = 0;
  d.groups[0].offset = glm::vec3(0.0f);
  for (int i = 0; i < 1799; ++i) d.tick_group(0);
  // 1799 steps of 0.68552 would be about 1233.2505. Adding them one by one in floats drifts to
  // this value, so the exact comparison also pins how the sum is formed.
  EXPECT_EQ(d.groups[0].offset.z, 1233.27637f);
  d.tick_group(0);
  // The jump takes 1800 steps, about 1233.936, off the offset, and this tick adds no step of its
  // own. The walker therefore lands about one step behind its start and not on 0.
  EXPECT_EQ(d.groups[0].offset.z, -0.659667969f);
  EXPECT_EQ(d.groups[0].ticks, 0u);
  EXPECT_EQ(d.groups[0].offset.x, 0.0f);
}

TEST(CrowdDirector, TwoDirectorsFedAlikeMoveAlike) {
  std::vector<Seat> seats = seats_of_kinds({0, 1, 2, 4, 1, 0, 2, 3});
  // The second model has only four animations, one of them with no frames, so both of those
  // special cases run along in this comparison.
  std::vector<std::vector<std::size_t>> frames = {std::vector<std::size_t>(26, 7), {3, 5, 0, 9}};
  Director a(seats, frames, kDirectorSeed), b(seats, frames, kDirectorSeed);
  std::set<std::size_t> edges;
  for (int tick = 0; tick < 2000; ++tick) {
    // 97 is odd, so the reactions alternate between types 0 and 1.
    if (tick % 97 == 0) {
      a.react(static_cast<std::uint8_t>(tick & 1), 0.6f);
      b.react(static_cast<std::uint8_t>(tick & 1), 0.6f);
    }
    for (std::size_t g = 0; g < a.groups.size(); ++g) {
      a.tick_group(g);
      b.tick_group(g);
    }
    ASSERT_EQ(a.tracks, b.tracks) << "tick " << tick;
    for (std::size_t g = 0; g < a.groups.size(); ++g) {
      ASSERT_EQ(a.groups[g].offset, b.groups[g].offset) << "tick " << tick;
      if (a.groups[g].edge) edges.insert(*a.groups[g].edge);
    }
  }
  // Without this, two directors that both stood still would pass as well.
  EXPECT_GT(edges.size(), 10u);  // the groups really wander the graph
}

// The 50-frame animations matter: a group's next choice of edge clears its order, and here the
// order has to be still standing after the update.
TEST(CrowdStep, HandsEveryReactionToEveryRigAndEmptiesTheQueue) {
  engine::App app;
  engine::World& world = app.world();
  // A `Reaction` has the share first and the type second, the reverse of the arguments of `react`.
  // A share of 2 reaches all groups.
  world.insert_resource(CrowdReactions{{Reaction{2.0f, 1}}});
  CrowdRig rig;
  rig.director = Director(seats_of_kinds({1, 1}), counts(8, 50), kDirectorSeed);
  const engine::Entity e = world.spawn(rig);
  app.add_systems(engine::Update, step);
  app.run_schedule(engine::Update);
  EXPECT_TRUE(world.resource<CrowdReactions>().queue.empty());
  for (const Group& g : world.get<CrowdRig>(e)->director.groups) EXPECT_EQ(g.wanted, 0);
}

// --- The scene --------------------------------------------------------------------------------

// A triangle of three vertices; each animation moves vertex 0 by its frame number along x.
Model model(std::string name, std::size_t animations, std::size_t frames) {
  Model m;
  m.name = std::move(name);
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.vertex_count = 3;
  // A corner is two texture coordinates and the number of its vertex.
  m.triangles = {{assets::Corner{0, 0, 0}, assets::Corner{64, 0, 1}, assets::Corner{0, 32, 2}}};
  for (std::size_t a = 0; a < animations; ++a) {
    assets::Animation anim;
    // Each animation has its own base pose, which must have as many vertices as the model for
    // `whole` to accept it.
    anim.base = m.vertices;
    anim.frames = frames;
    anim.scale = {1, 1, 1};
    // Nine bytes a frame, x, y and z for three vertices, added to the base pose after scaling.
    // With scale 1, frame 3 puts vertex 0 at x = 3, so a test can read the shown frame from the
    // position.
    for (std::size_t f = 0; f < frames; ++f)
      anim.deltas.insert(anim.deltas.end(), {std::uint8_t(f), 0, 0, 0, 0, 0, 0, 0, 0});
    m.animations.push_back(anim);
  }
  return m;
}

// The single grey pixel identifies the picture: finding `level` in an image tells which texture
// was chosen.
kovo_assets::ssh::Texture picture(std::uint8_t level) {
  kovo_assets::ssh::Texture t;
  t.name = "p" + std::to_string(level);
  t.width = 1;
  t.height = 1;
  t.rgba = {level, level, level, 255};
  return t;
}

// The crowd is read when `spawn` is called, so a test fills in seats, textures and variants first.
// The base model has 26 animations, enough for all the blocks of the graph together.
struct CrowdScene : ::testing::Test {
  engine::World world;
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
  engine::Assets<engine::Image> images;
  Crowd crowd;

  void SetUp() override { crowd.model = model("base", 26, 4); }
  engine::Entity spawn() {
    const engine::Entity root =
        kovo_render::crowd::spawn(engine::Commands(world), crowd, {meshes, materials, images});
    world.flush();
    return root;
  }
  CrowdRig& rig(engine::Entity root) { return *world.get_mut<CrowdRig>(root); }
  // Needs at least one seat: a crowd without seats has no `Children` on its root.
  std::vector<engine::Entity> seats(engine::Entity root) {
    return world.get<engine::Children>(root)->entities;
  }
  // A seat may have no children at all, as when its models are left out, and then gives an empty
  // list.
  std::vector<engine::Entity> meshes_of(engine::Entity seat) {
    const auto* c = world.get<engine::Children>(seat);
    return c ? c->entities : std::vector<engine::Entity>{};
  }
  const engine::StandardMaterial& material_of(engine::Entity e) {
    return *materials.get(world.get<engine::DrawMaterial<engine::StandardMaterial>>(e)->material.id());
  }
  engine::AssetId<engine::Mesh> mesh_of(engine::Entity e) {
    return world.get<engine::DrawMesh>(e)->mesh.id();
  }
};

// The rig still records which vertex each triangle corner uses, because that depends on the model
// and not on the seats.
TEST_F(CrowdScene, AnEmptySeatListGivesARigWithoutGroups) {
  const engine::Entity root = spawn();
  EXPECT_EQ(world.get<engine::Name>(root)->name, "crowd");
  EXPECT_TRUE(rig(root).director.groups.empty());
  ASSERT_EQ(rig(root).corner_vertices.size(), 1u);
  EXPECT_EQ(rig(root).corner_vertices[0], (std::vector<std::uint16_t>{0, 1, 2}));
  EXPECT_TRUE(rig(root).meshes[0].empty());
  EXPECT_EQ(world.get<engine::Children>(root), nullptr);
  EXPECT_EQ(meshes.len(), 0u);
}

TEST_F(CrowdScene, MeshesArePerGroupAndMaterialsPerSlotTextureAndTint) {
  crowd.textures = {{"a", picture(10)}, {"b", picture(20)}, {"c", picture(30)}};
  std::vector<Seat> s = {seat(0, 1), seat(0, 1), seat(1, 1), seat(1, 1)};
  s[0].texture = 7;  // 7 mod 3: the second picture
  s[1].texture = 7;
  s[2].texture = 1;  // the same picture, but another index: a material of its own
  s[3].texture = 7;
  s[3].colour = {0x40, 0x80, 0x80, 0xFF};
  crowd.seats = s;
  const engine::Entity root = spawn();
  const auto seat_entities = seats(root);
  ASSERT_EQ(seat_entities.size(), 4u);
  std::vector<engine::Entity> m;
  for (engine::Entity e : seat_entities) {
    ASSERT_EQ(meshes_of(e).size(), 1u);
    m.push_back(meshes_of(e)[0]);
  }
  // Seats of one group move in step and so share one mesh; two groups and one model make two
  // meshes.
  EXPECT_EQ(mesh_of(m[0]), mesh_of(m[1]));
  EXPECT_EQ(mesh_of(m[2]), mesh_of(m[3]));
  EXPECT_NE(mesh_of(m[0]), mesh_of(m[2]));
  EXPECT_EQ(meshes.len(), 2u);
  auto material_id = [&](engine::Entity e) {
    return world.get<engine::DrawMaterial<engine::StandardMaterial>>(e)->material.id();
  };
  EXPECT_EQ(material_id(m[0]), material_id(m[1]));
  EXPECT_NE(material_id(m[0]), material_id(m[2]));
  EXPECT_NE(material_id(m[0]), material_id(m[3]));
  // The key is the index as the seat gives it, together with the tint: 7 untinted, 1 untinted and
  // 7 tinted. Each material adds its own image, so picture "b" is stored three times.
  EXPECT_EQ(materials.len(), 3u);
  EXPECT_EQ(images.len(), 3u);
  const engine::Image* image = images.get(material_of(m[0]).base_color_texture.id());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->rgba[0], 20);

  // The default colour: (0x80 >> 1) / 128 and (0xFF >> 1) / 128, as sRGB.
  const engine::Color c = material_of(m[0]).base_color.to_srgb();
  EXPECT_NEAR(c.r, 0.5f, 1e-6f);
  EXPECT_NEAR(c.g, 0.5f, 1e-6f);
  EXPECT_NEAR(c.b, 0.5f, 1e-6f);
  EXPECT_EQ(c.a, 0.9921875f);
  // The tint takes the colour's bytes in the order 0, 2, 1, 3.
  const engine::Color t = material_of(m[3]).base_color.to_srgb();
  // (0x40 >> 1) / 128 = 32 / 128 = 0.25.
  EXPECT_NEAR(t.r, 0.25f, 1e-6f);
  EXPECT_NEAR(t.g, 0.5f, 1e-6f);
  const engine::StandardMaterial& mat = material_of(m[0]);
  EXPECT_TRUE(mat.unlit);
  EXPECT_TRUE(mat.double_sided);
  EXPECT_EQ(mat.cull_mode, engine::CullMode::None);
  EXPECT_EQ(mat.alpha_mode, engine::AlphaMode::Mask);
  EXPECT_NE(world.get<engine::NoFrustumCulling>(m[0]), nullptr);
  // The texture positions are on a scale of 64.
  const engine::Mesh* mesh = meshes.get(mesh_of(m[0]));
  // 64 / 64 = 1, and 32 / 64 = 0.5 for the next corner.
  EXPECT_EQ(mesh->uvs()[1], glm::vec2(1.0f, 0.0f));
  EXPECT_EQ(mesh->uvs()[2], glm::vec2(0.0f, 0.5f));
  // The mesh has one vertex per triangle corner, without indices, so corners of one model vertex
  // can have different texture coordinates. `corner_vertices` leads back to the model's vertices
  // for posing.
  EXPECT_FALSE(mesh->indices());
  EXPECT_TRUE(mesh->normals().empty());
}

TEST_F(CrowdScene, SevenWalkersOfAGroupMoveTheFirstFourAndTheSeventh) {
  for (int i = 0; i < 7; ++i) crowd.seats.push_back(seat(0, 4));
  crowd.seats.push_back(seat(1, 1));
  const engine::Entity root = spawn();
  const auto s = seats(root);
  std::vector<engine::Entity> movers;
  for (const Mover& m : rig(root).movers) movers.push_back(m.seat);
  // The fifth and sixth walkers stay in place although they are in the same group, and the seat of
  // kind 1 is no mover.
  EXPECT_EQ(movers, (std::vector<engine::Entity>{s[0], s[1], s[2], s[3], s[6]}));
}

TEST_F(CrowdScene, HeightsComeFromTheSeededGeneratorAndTheVariantsRange) {
  crowd.seats = {seat(0, 1), seat(0, 1, 2)};  // extra model 2 is missing
  const engine::Entity root = spawn();
  const auto s = seats(root);
  ASSERT_EQ(s.size(), 2u);
  // Repeats the generator by hand: one draw per seat in seat order, in 32-bit arithmetic that
  // wraps, with the low 31 bits divided by 2^31 to give a value from 0 to 1. Another draw made
  // before or between the seats would change the heights.
  std::uint32_t x = 0x2545F491u;
  x = x * 1103515245u + 12345u;
  const float r0 = static_cast<float>(x & 0x7FFFFFFF) / 2147483648.0f;
  x = x * 1103515245u + 12345u;
  const float r1 = static_cast<float>(x & 0x7FFFFFFF) / 2147483648.0f;
  const float width = 0.3257329f;
  // A draw of 0 gives 5.5 / 6.5 = 0.846 of the width, and one near 1 gives 6.25 / 6.5 = 0.962.
  EXPECT_EQ(world.get<engine::Transform>(s[0])->scale,
            glm::vec3(width, (r0 * 0.75f + 5.5f) / 6.5f * width, width));
  // Variant 2 brings its own range, 5.25 to about 5.92, even though its model is missing and the
  // seat shows only the base model.
  EXPECT_EQ(world.get<engine::Transform>(s[1])->scale,
            glm::vec3(width, (r1 * 0.6666665f + 5.25f) / 6.5f * width, width));
  EXPECT_EQ(meshes_of(s[1]).size(), 1u);
  EXPECT_EQ(rig(root).models.size(), 1u);
}

// The base model is always number 0 and the extra ones in use follow. Variant 1 is model 1 here,
// and variant 3 is not taken in because no seat asks for it.
TEST_F(CrowdScene, ExtraModelsJoinWhenASeatShowsThem) {
  crowd.variants[1] = model("m1", 3, 2);
  crowd.variants[3] = model("m3", 3, 2);  // no seat shows it
  crowd.variant_textures[1] = {{"v", picture(99)}};
  crowd.seats = {seat(0, 1, 1), seat(1, 1)};
  const engine::Entity root = spawn();
  ASSERT_EQ(rig(root).models.size(), 2u);
  EXPECT_EQ(rig(root).models[1].name, "m1");
  // Meshes are indexed by model and then group: only group 0 has a seat with variant 1, so group 1
  // has no mesh of that model.
  EXPECT_TRUE(rig(root).meshes[1][0]);
  EXPECT_FALSE(rig(root).meshes[1][1]);
  const auto s = seats(root);
  ASSERT_EQ(meshes_of(s[0]).size(), 2u);
  EXPECT_EQ(images.get(material_of(meshes_of(s[0])[1]).base_color_texture.id())->rgba[0], 99);
  EXPECT_EQ(meshes_of(s[1]).size(), 1u);
  EXPECT_EQ(rig(root).director.tracks.size(), 2u);
}

// The order shows in seat b: up is pitched onto z, and the yaw carries z to x. The other way
// round, the yaw would leave up alone and the pitch would end at z.
TEST_F(CrowdScene, SeatsYawFirstThenPitch) {
  crowd.seats = {seat(0, 1), seat(0, 1)};
  crowd.seats[0].rotation = {0, 90, 0};
  crowd.seats[1].rotation = {90, 90, 0};
  crowd.seats[1].position = {1, 2, 3};
  const auto s = seats(spawn());
  const engine::Transform& a = *world.get<engine::Transform>(s[0]);
  const engine::Transform& b = *world.get<engine::Transform>(s[1]);
  auto near = [](glm::vec3 p, glm::vec3 q) { return glm::length(p - q) < 1e-5f; };
  EXPECT_TRUE(near(a.rotation * glm::vec3(0, 0, 1), {1, 0, 0}));  // a quarter turn about y
  EXPECT_TRUE(near(a.rotation * glm::vec3(0, 1, 0), {0, 1, 0}));
  EXPECT_TRUE(near(b.rotation * glm::vec3(0, 1, 0), {1, 0, 0}));  // pitched about the yawed x
  EXPECT_TRUE(near(b.rotation * glm::vec3(1, 0, 0), {0, 0, -1}));
  EXPECT_EQ(b.translation, glm::vec3(1, 2, 3));
}

TEST_F(CrowdScene, ShowRewritesAMeshOnlyWhenItsTrackMoves) {
  crowd.seats = {seat(0, 1)};
  const engine::Entity root = spawn();
  engine::Query<engine::Transform&> transforms(world);
  CrowdRig& r = rig(root);
  const engine::AssetId<engine::Mesh> id = r.meshes[0][0]->mesh.id();
  show_rig(r, meshes, transforms);
  // Has to be a copy: the loop below compares it with the live track, and a reference would never
  // differ from it.
  const Track t = r.director.track(0, 0);
  EXPECT_EQ(meshes.get(id)->positions()[0], glm::vec3(static_cast<float>(t.frame % 4), 0, 0));
  // The mesh was just posed for this very track, so the second call must leave the positions and
  // their revision untouched.
  const std::uint64_t revision = meshes.get(id)->revision(engine::MeshAttribute::Position);
  show_rig(r, meshes, transforms);
  EXPECT_EQ(meshes.get(id)->revision(engine::MeshAttribute::Position), revision);
  // Tick until the frame moves.
  while (r.director.track(0, 0).frame == t.frame && r.director.track(0, 0).animation == t.animation)
    r.director.tick_group(0);
  show_rig(r, meshes, transforms);
  EXPECT_NE(meshes.get(id)->revision(engine::MeshAttribute::Position), revision);
  EXPECT_EQ(meshes.get(id)->positions()[0],
            glm::vec3(static_cast<float>(r.director.track(0, 0).frame % 4), 0, 0));
}

TEST_F(CrowdScene, WalkersSlideAlongTheirSeatsScaledAndTurnedOffset) {
  crowd.seats = {seat(0, 4)};
  crowd.seats[0].rotation = {0, 90, 0};
  crowd.seats[0].position = {10, 0, 0};
  const engine::Entity root = spawn();
  CrowdRig& r = rig(root);
  // Replaces whatever offset the pre-roll produced, so the expected place can be worked out by
  // hand.
  r.director.groups[0].offset = {0, 0, 2};
  engine::Query<engine::Transform&> transforms(world);
  show_rig(r, meshes, transforms);
  const glm::vec3 at = world.get<engine::Transform>(seats(root)[0])->translation;
  // The yaw turns the offset of 2 along z into x, and the seat's width scale shortens it: 10 + 2 *
  // 0.3257329 = 10.6514658.
  EXPECT_NEAR(at.x, 10.0f + 2.0f * 0.3257329f, 1e-5f);
  EXPECT_NEAR(at.z, 0.0f, 1e-5f);
}

TEST_F(CrowdScene, AModelNamingAMissingVertexIsLeftOut) {
  crowd.variants[0] = model("broken", 2, 2);
  // The vertices are numbered 0 to 2, so index 3 is one past the end.
  crowd.variants[0]->triangles[0][1].index = 3;
  crowd.model.animations[0].base.pop_back();  // the base model's first pose misses a vertex
  crowd.seats = {seat(0, 1, 0)};
  EXPECT_FALSE(whole(*crowd.variants[0]));
  EXPECT_FALSE(whole(crowd.model));
  const engine::Entity root = spawn();
  // Model 0 is the base and model 1 the variant. Both are left out for different defects, so the
  // seat is spawned without any mesh.
  EXPECT_FALSE(rig(root).meshes[0][0]);
  EXPECT_FALSE(rig(root).meshes[1][0]);
  EXPECT_TRUE(meshes_of(seats(root)[0]).empty());
  engine::Query<engine::Transform&> transforms(world);
  show_rig(rig(root), meshes, transforms);  // nothing to pose, nothing read out of range
}

}  // namespace
}  // namespace crowd_test
