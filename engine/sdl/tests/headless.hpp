// The headless set-up every device test uses: the offscreen video driver and the dummy audio
// driver (CTest sets them too; this keeps a test program run by hand off the desktop).
#pragma once

#include <cstdlib>
#include <dlfcn.h>
#include <memory>

#include "engine/app/app.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/sdl/devices.hpp"
#include "testkit/meter/sanitized.hpp"

namespace engine_sdl_test {

inline void use_headless_drivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
#if defined(KOVO_TESTKIT_SANITIZED)
  // SDL unloads the GL driver when it quits, and what the driver's globals still held then
  // reads as leaked to LeakSanitizer. Kept loaded to the end of the process, it is reachable
  // and needs no suppression; our own allocations are still checked.
  static const bool pinned = [] {
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libgbm.so.1",
                            "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
  }();
  (void)pinned;
#endif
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

// Takes a screenshot of the primary window this frame (one update) and gives the picture.
inline engine::Image shoot(engine::App& app) {
  auto picture = std::make_shared<engine::Image>();
  app.world().spawn(engine::Screenshot::primary_window().then(
      [picture](engine::World&, const engine::Image& shot) { *picture = shot; }));
  app.update();
  return *picture;
}

}  // namespace engine_sdl_test
