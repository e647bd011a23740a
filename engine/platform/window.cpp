/*
 * Spawns the primary window entity during build and, if exit_on_close is set, turns a close
 * request for it into a successful exit.
 */
#include "engine/platform/window.hpp"

#include "engine/app/app.hpp"

namespace engine {

void exit_on_primary_closed(MessageReader<WindowCloseRequested> closes,
                            Query<Entity, With<PrimaryWindow>> primary, MessageWriter<AppExit> exit) {
  for (const WindowCloseRequested& c : closes.read()) {
    for (Entity e : primary) {
      // Requests for other windows are consumed without effect.
      if (e == c.window) exit.write(AppExit::success());
    }
  }
}

void WindowPlugin::build(App& app) {
  app.add_message<WindowCloseRequested>();
  app.add_message<WindowResized>();
  app.world().spawn(primary_window, PrimaryWindow{});
  if (exit_on_close) app.add_systems(Update, exit_on_primary_closed);
}

}  // namespace engine
