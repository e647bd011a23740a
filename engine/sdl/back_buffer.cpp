/*
 * Works out what the back buffer holds after a frame is shown, so a caller can tell how old its
 * pixels are. The kind is detected once from the current context, through EGL or GLX depending on
 * the SDL driver. That kind then decides both the reported age and whether presenting swaps the
 * buffers or copies rectangles.
 */
#include "engine/sdl/back_buffer.hpp"

#include <algorithm>
#include <string_view>

#include <SDL2/SDL.h>
#include <epoxy/egl.h>
#include <epoxy/glx.h>

namespace engine::sdl {

namespace {

// SDL draws through EGL on these drivers, and on X11 when told to.
bool through_egl(std::string_view driver) {
  return driver == "offscreen" || driver == "wayland" || driver == "kmsdrm" ||
         (driver == "x11" && SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE));
}

BackBuffer::Kind egl_kind() {
  EGLDisplay display = eglGetCurrentDisplay();
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return BackBuffer::Kind::Unknown;
  // Tested first because a reported age is exact and makes the config lookup below unnecessary.
  if (epoxy_has_egl_extension(display, "EGL_EXT_buffer_age")) return BackBuffer::Kind::Aged;
  EGLint id = 0, found = 0, types = 0;
  EGLConfig config = nullptr;
  if (!eglQuerySurface(display, surface, EGL_CONFIG_ID, &id)) return BackBuffer::Kind::Unknown;
  const EGLint by_id[] = {EGL_CONFIG_ID, id, EGL_NONE};
  if (!eglChooseConfig(display, by_id, &config, 1, &found) || found != 1) return BackBuffer::Kind::Unknown;
  if (!eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &types)) return BackBuffer::Kind::Unknown;
  // A config without the window bit belongs to an off-screen surface, where a swap has no effect
  // and the pixels stay.
  return (types & EGL_WINDOW_BIT) == 0 ? BackBuffer::Kind::Kept : BackBuffer::Kind::Unknown;
}

BackBuffer::Kind glx_kind() {
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr || glXGetCurrentDrawable() == 0) return BackBuffer::Kind::Unknown;
  const int screen = DefaultScreen(display);
  if (!epoxy_has_glx_extension(display, screen, "GLX_MESA_copy_sub_buffer") ||
      !epoxy_has_glx_extension(display, screen, "GLX_MESA_query_renderer"))
    return BackBuffer::Kind::Unknown;
  // An accelerated renderer swaps in step with the display; parts copied would tear.
  unsigned accelerated = 1;
  // A failed query counts as unknown, just like an accelerated renderer.
  if (!glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_ACCELERATED_MESA, &accelerated) || accelerated != 0)
    return BackBuffer::Kind::Unknown;
  return BackBuffer::Kind::ShownInPart;
}

}  // namespace

BackBuffer BackBuffer::of_current_context() {
  BackBuffer b;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return b;
  if (through_egl(driver)) {
    b.kind_ = egl_kind();
  } else if (std::string_view(driver) == "x11") {
    b.kind_ = glx_kind();
  }
  return b;
}

// Counts in frames: 1 means the buffer holds the previous frame, 0 that its contents can't be
// relied on. For Aged it asks the surface current at the time of the call.
std::uint32_t BackBuffer::age() const {
  switch (kind_) {
    case Kind::Kept:
    case Kind::ShownInPart:
      return 1;
    case Kind::Aged: {
      EGLint age = 0;
      if (!eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), EGL_BUFFER_AGE_EXT, &age))
        return 0;
      return static_cast<std::uint32_t>(std::max(age, 0));
    }
    case Kind::Unknown:
      break;
  }
  return 0;
}

// The rectangles matter only for ShownInPart; other kinds swap the whole buffer.
void BackBuffer::present(SDL_Window* window, std::span<const std::array<int, 4>> changed) const {
  if (kind_ != Kind::ShownInPart) {
    SDL_GL_SwapWindow(window);
    return;
  }
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  // Copying leaves the back buffer intact, which is why age() gives 1 for this kind. GLX measures
  // y from the bottom of the window, and an empty list shows nothing new.
  for (const auto& [x, y, w, h] : changed) glXCopySubBufferMESA(display, drawable, x, y, w, h);
}

}  // namespace engine::sdl
