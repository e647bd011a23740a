/*
 * Advances the lesson prompt's fade and the instruction page's timed phases by one fixed tick,
 * each only while it is shown.
 */
#include "kovo_game/school_prompt.hpp"

namespace kovo_game::school_prompt {

namespace {

constexpr std::uint32_t kCountTicks = 60;  // the wait, and each count of the countdown
constexpr std::uint32_t kGoTicks = 240;
constexpr std::uint8_t kCountFrom = 3;

}  // namespace

void step(Prompt& prompt, Page& page) {
  if (prompt.shown) prompt.fade = static_cast<std::uint8_t>(prompt.fade - 4);
  if (!page.shown) return;
  if (page.phase == 0 && page.ticks == kCountTicks) {
    page.phase = 1;
    page.countdown = kCountFrom;
    page.ticks = 0;
  } else if (page.phase == 1 && page.ticks == kCountTicks) {
    if (page.countdown <= 1) {
      page.phase = 2;
    } else {
      --page.countdown;
    }
    page.ticks = 0;
  } else if (page.phase == 2 && page.ticks > kGoTicks) {
    page.phase = 0;
    page.ticks = 0;
  }
  // This also runs on a tick that reset the count, so a new phase starts at 1 and its 60th further
  // tick sees 60.
  ++page.ticks;
}

}  // namespace kovo_game::school_prompt
