// Asset stores: handle counting, reserved handles, change versions, events, loaders.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

#include "embedded/engine_fixtures.hpp"

namespace asset_test {
namespace {

using namespace engine;

struct Text {
  std::string body;
};

TEST(Assets, LastHandleDroppedFreesTheAssetAtTheNextFrame) {
  App app;
  app.init_asset<Text>();
  auto& assets = app.world().resource<Assets<Text>>();
  Handle<Text> a = assets.add(Text{"court"});
  AssetId<Text> id = a.id();
  {
    Handle<Text> b = a;
    // Copies share one count; b leaves it at the end of the block, which brings it back to 1.
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(b, a);
  }
  EXPECT_EQ(a.use_count(), 1);
  app.update();
  EXPECT_EQ(assets.get(id)->body, "court");  // one handle still holds it

  a = Handle<Text>();
  EXPECT_EQ(assets.get(id)->body, "court");  // kept until the frame boundary
  app.update();
  EXPECT_EQ(assets.get(id), nullptr);
  EXPECT_EQ(assets.len(), 0u);

  // The freed slot is reused under a new generation: the old id stays dead.
  Handle<Text> c = assets.add(Text{"ball"});
  EXPECT_EQ(c.id().index, id.index);
  EXPECT_NE(c.id(), id);
  EXPECT_EQ(assets.get(id), nullptr);
}

// A reserved slot has an id but no value, and its version stays 0 until the first insert makes it
// 1. Removing the value hands it back to the caller and leaves the slot open for another insert
// through the same handle.
TEST(Assets, ReservedHandleIsFilledLater) {
  Assets<Text> assets;
  Handle<Text> h = assets.reserve();
  EXPECT_EQ(assets.get(h), nullptr);
  EXPECT_EQ(assets.version(h.id()), 0u);
  assets.insert(h.id(), Text{"late"});
  EXPECT_EQ(assets.get(h)->body, "late");
  EXPECT_EQ(assets.version(h.id()), 1u);
  assets.get_mut(h)->body += "r";
  EXPECT_EQ(assets.version(h.id()), 2u);
  EXPECT_EQ(assets.remove(h.id())->body, "later");
  EXPECT_EQ(assets.get(h), nullptr);  // the handle still names the slot
  assets.insert(h.id(), Text{"again"});
  EXPECT_EQ(assets.get(h)->body, "again");
}

TEST(Assets, ChangesArriveAsMessagesInTheNextFrame) {
  App app;
  app.init_asset<Text>();
  auto& assets = app.world().resource<Assets<Text>>();
  std::vector<AssetEvent<Text>> seen;
  app.add_systems(Update, [&seen](MessageReader<AssetEvent<Text>> r) {
    for (const auto& e : r.read()) seen.push_back(e);
  });
  Handle<Text> h = assets.add(Text{"a"});
  AssetId<Text> id = h.id();
  // Asking for mutable access is enough for a Modified event; nothing is written here.
  assets.get_mut(h);
  app.update();
  h = Handle<Text>();
  app.update();
  using K = AssetEventKind;
  // Removed can only come from the second update, as the handle is dropped after the first.
  // Comparing the whole list also rules out repeats and extra events.
  EXPECT_EQ(seen, (std::vector<AssetEvent<Text>>{{K::Added, id}, {K::Modified, id}, {K::Removed, id}}));
}

Loader<Text> text_loader() {
  return [](std::span<const std::uint8_t> bytes, std::string_view) -> tl::expected<Text, std::string> {
    // The server puts the path in front of this message, so the caller sees "empty.txt: empty
    // text".
    if (bytes.empty()) return tl::unexpected(std::string("empty text"));
    return Text{std::string(bytes.begin(), bytes.end())};
  };
}

TEST(AssetServer, LoadsFilesAndEmbeddedTextsThroughRegisteredLoaders) {
  // The process id keeps test runs that go on at the same time out of each other's directory.
  auto root = std::filesystem::temp_directory_path() / ("kovo_engine_assets_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // server reads it.
  std::ofstream(root / "menu.txt") << "press start";
  std::ofstream(root / "empty.txt").flush();

  AssetServer server;
  server.set_root(root);
  server.embed_all("engine_tests", engine_fixtures::files);
  // The upper-case entry has to serve hello.glsl below, so extensions match without regard to
  // case.
  server.register_loader<Text>({"txt", "GLSL"}, text_loader());
  Assets<Text> assets;

  auto menu = server.load(assets, "menu.txt");
  ASSERT_TRUE(menu) << menu.error();
  EXPECT_EQ(assets.get(*menu)->body, "press start");
  auto again = server.load(assets, "menu.txt");
  EXPECT_EQ(*again, *menu);  // same asset while it is alive
  // The two counted handles are menu and again: the server holds none of its own, so having loaded
  // an asset does not keep it alive.
  EXPECT_EQ(menu->use_count(), 2);

  auto shader = server.load(assets, "embedded://engine_tests/hello.glsl");
  ASSERT_TRUE(shader) << shader.error();
  EXPECT_TRUE(assets.get(*shader)->body.starts_with("#version 330 core\n"));

  EXPECT_EQ(server.load(assets, "missing.txt").error(), "asset not found: missing.txt");
  EXPECT_EQ(server.load(assets, "embedded://engine_tests/nope.glsl").error(),
            "asset not found: embedded://engine_tests/nope.glsl");
  // No menu.png was written either, so the lack of a loader is reported ahead of the lack of a
  // file.
  EXPECT_EQ(server.load(assets, "menu.png").error(), "no loader for menu.png");
  EXPECT_EQ(server.load(assets, "empty.txt").error(), "empty.txt: empty text");
  std::filesystem::remove_all(root);
}

TEST(AssetServer, EmbeddedTextKeepsEveryByte) {
  ASSERT_EQ(std::size(engine_fixtures::files), 1u);
  const auto& f = engine_fixtures::files[0];
  EXPECT_EQ(f.name, "hello.glsl");
  // The shader's comment line and its last newline are part of the expected bytes, so embedding
  // may neither strip nor add anything.
  EXPECT_EQ(f.bytes, "#version 330 core\n// a fixture shader for the embedding test\nvoid main() {}\n");
}

}  // namespace
}  // namespace asset_test
