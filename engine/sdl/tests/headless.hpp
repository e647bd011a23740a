// The headless set-up every device test uses: the offscreen video driver and the dummy audio
// driver (CTest sets them too; this keeps a test program run by hand off the desktop).
#pragma once

#include <cstdlib>

#include "engine/app.hpp"
#include "engine/sdl/devices.hpp"

namespace engine_sdl_test {

inline void use_headless_drivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// An app with every device plugin and a primary window of `w` x `h`.
inline void add_devices(engine::App& app, float w = 640, float h = 480, bool audio = false) {
  use_headless_drivers();
  engine::Window window;
  window.title = "kovo test";
  window.resolution = engine::WindowResolution::logical(w, h);
  app.insert_resource(engine::TimeUpdate::manual(std::chrono::milliseconds(16)));
  app.add_plugin(engine::sdl::DefaultPlugins{engine::WindowPlugin{window}, audio});
}

}  // namespace engine_sdl_test
