// What a present leaves in the window's back buffer, as far as the platform tells, and presents
// that show only the parts of the frame that changed where the platform can.
//
//   Aged          an EGL surface with EGL_EXT_buffer_age: the back buffer holds the frame shown
//                 as many presents ago as the surface says
//   Kept          an EGL pbuffer (the offscreen driver's: a surface whose configuration makes
//                 no windows), which a swap leaves as it stands
//   ShownInPart   X11 through GLX on a renderer that is not accelerated (Mesa's software
//                 renderer), with GLX_MESA_copy_sub_buffer: the frame is never swapped but its
//                 changed rectangles are copied to the window, which puts only their pixels,
//                 so the back buffer keeps every frame
//   Unknown       anything else: every frame is copied into the back buffer whole and swapped
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct SDL_Window;

namespace engine::sdl {

class BackBuffer {
 public:
  enum class Kind : std::uint8_t { Unknown, Aged, Kept, ShownInPart };

  // What the window's context, current now, draws into.
  static BackBuffer of_current_context();

  // The frame the back buffer holds: shown that many presents ago (1: the last one), or 0 when
  // not known.
  std::uint32_t age() const;
  // Shows the back buffer. `changed` (GL's x, y, width, height) are the rectangles that differ
  // from the frame shown last; where the platform shows parts, only they are shown.
  void present(SDL_Window* window, std::span<const std::array<int, 4>> changed) const;

 private:
  Kind kind_ = Kind::Unknown;
};

}  // namespace engine::sdl
