// The referee's figure in the match scene.
#pragma once

namespace kovo_game::referee {

// Marks the referee figure's root (with its Animator and Rig).
struct RefereeView {};

}  // namespace kovo_game::referee
