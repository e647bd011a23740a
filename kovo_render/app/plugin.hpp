// The one plugin through which the client takes in the scene's per-frame machinery. It holds no
// data and does no work of its own; it registers, in this order:
//
//   1  animation::pose_skeletons  PostUpdate, before the transform propagation, so posed bones
//                                 reach the skinned meshes in the same frame
//   2  app::sync_court_sun        Update
//   3  shadow::plugin             the shadow material and its systems
//   4  net::step                  FixedUpdate
//   5  crowd::CrowdReactions      created empty only when no other plugin made it first
//   6  crowd::show                Update
//   7  screen_fx::ScreenFxPlugin  the two screen-effect passes (left out without the renderer)
//
// None of these has a run condition: they run in every screen, and find nothing to do until a
// match scene is spawned. crowd::step is the game's to register (after its crowd reactions, while
// a match plays); crowd::spawn is called by the match's scene spawner.
#pragma once

#include "engine/app/app.hpp"

namespace kovo_render {

struct KovoRenderPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_render
