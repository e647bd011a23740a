/*
 * Places the ball's view each time sync_ball runs, from the replay if one is shown and from the
 * live world otherwise. Both go through place, which tries its cases in a fixed order: the referee
 * before the toss, a running special move, a staged part, then a holder's hand or dribble, with
 * the simulated position as the fallback. The hand cases read the bones' global transforms, so the
 * ball follows the figures as posed at that moment. The small functions at the end hold the
 * geometry: hand frames, the grip offset, the bounce and the arc of a pass.
 */
#include "kovo_game/match/view/sync_ball.hpp"

#include <cmath>
#include <vector>

#include "base/num.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/match/view/replay_frames.hpp"
#include "kovo_game/match/view/staging.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::view {

namespace {

constexpr float kFloorCentre = 0.46875f;  // a ball's centre resting on the floor
constexpr float kBelowHand = 0.3f;
constexpr float kPi = 3.14159265f;

struct Figure {
  const kovo_render::animation::Animator* animator = nullptr;
  const kovo_render::animation::Rig* rig = nullptr;
};

// The hand(s) a figure's current clip frame holds the ball in, and their frame; none when a
// needed bone or transform is missing.
std::optional<std::pair<HandFrame, Hands>> hands_of_figure(const engine::World& world, const Figure& f,
                                                           std::size_t joint) {
  const auto& a = *f.animator;
  // Without a clip the state stays 0, which hands_of reads as the right hand.
  std::uint32_t state = 0;
  if (a.clip) {
    const auto frame = kovo_base::sat_cast<std::size_t>(a.time);
    state = a.clip->state_at_mirrored(frame, a.mirror);
  }
  const Hands hands = hands_of(state);
  auto frame_of = [&](std::size_t bone) -> std::optional<HandFrame> {
    // A rig too short to have the wanted hand bone falls back to the configured hand joint; if
    // that is past the end too, there is no frame.
    const std::size_t index = bone < f.rig->bones.size() ? bone : joint;
    if (index >= f.rig->bones.size()) return std::nullopt;
    const auto* g = world.get<engine::GlobalTransform>(f.rig->bones[index]);
    if (g == nullptr) return std::nullopt;
    return hand_frame(*g);
  };
  switch (hands) {
    case Hands::Left:
    case Hands::Right: {
      const auto h = frame_of(hands == Hands::Left ? kLeftHand : kRightHand);
      if (!h) return std::nullopt;
      return std::pair{*h, hands};
    }
    case Hands::Both: {
      const auto l = frame_of(kLeftHand), r = frame_of(kRightHand);
      if (!l || !r) return std::nullopt;
      return std::pair{between(*l, *r), hands};
    }
  }
  return std::nullopt;
}

glm::vec3 point_of(const std::array<float, 3>& p) { return glm::vec3(p[0], p[1], p[2]); }

// Where the ball sits this frame; none leaves it where it is.
std::optional<glm::vec3> place(engine::World& world, const kovo_sim::World& w) {
  const glm::vec3 at_world = point_of(w.ball.position);
  const std::size_t joint =
      world.find_resource<setup::HandJoint>() ? world.resource<setup::HandJoint>().index : 0;

  // Before the opening toss the one referee holds the ball.
  if (w.toss.state == 1) {
    std::vector<Figure> referees;
    engine::Query<const kovo_render::animation::Animator&, const kovo_render::animation::Rig&,
                  engine::With<referee::RefereeView>>(world)
        .each([&](const kovo_render::animation::Animator& a, const kovo_render::animation::Rig& r) {
          // These point at the components themselves, so they are used up before sync_ball inserts
          // anything into the world.
          referees.push_back({&a, &r});
        });
    // With no referee or several, it is unclear whose hand counts, so the ball falls through to
    // the cases below.
    if (referees.size() == 1) {
      if (const auto h = hands_of_figure(world, referees[0], joint))
        return in_hand(h->first, h->second, w.ball.radius);
    }
  }
  // This has to come before the staging lookup, which would also find a running sequence and work
  // out the ball from its cues instead.
  if (w.staged_running()) return at_world;  // the simulation moves the ball along the plan

  std::vector<std::pair<std::size_t, Figure>> figures;
  engine::Query<const SimPlayer&, const kovo_render::animation::Animator&,
                const kovo_render::animation::Rig&>(world)
      .each([&](const SimPlayer& p, const kovo_render::animation::Animator& a,
                const kovo_render::animation::Rig& r) {
        figures.push_back({p.index, Figure{&a, &r}});
      });
  auto figure_of = [&](std::size_t i) -> const Figure* {
    for (const auto& [index, f] : figures) {
      if (index == i) return &f;
    }
    return nullptr;
  };

  if (const auto s = staging(w, world.find_resource<intro::MatchIntro>())) {
    // A hoop index of 2 or more reads hoop 1, which keeps the access within the two hoops.
    const auto& hoop = w.hoops[s->hoop < 2 ? s->hoop : 1].centre;
    const glm::vec3 h = point_of(hoop);
    // Gives the bare joint position, with no grip offset. A negative role, an unfilled one or a
    // player without a figure gives none, and the callers then use the hoop's centre.
    auto hand_of_role = [&](std::int16_t role) -> std::optional<glm::vec3> {
      if (role < 0 || static_cast<std::size_t>(role) >= s->actors.size() || !s->actors[role])
        return std::nullopt;
      const Figure* f = figure_of(*s->actors[role]);
      if (f == nullptr || joint >= f->rig->bones.size()) return std::nullopt;
      const auto* g = world.get<engine::GlobalTransform>(f->rig->bones[joint]);
      if (g == nullptr) return std::nullopt;
      return g->translation();
    };
    // Cues are looked up by whole frame, unlike poses, which take the fractional time.
    const kovo_sim::brevanto::BallAt cue = s->plan->ball_at(kovo_base::sat_cast<std::uint32_t>(s->pose_time));
    if (cue.state == kovo_sim::brevanto::BallAt::kHeld) return hand_of_role(cue.source).value_or(h);
    // Kind 0 is the role's hand, kind 1 a point 1 above the hoop's centre (the role is ignored),
    // and kind 2 a point 12 above the role's hand.
    auto end = [&](std::uint8_t kind, std::int16_t role) {
      if (kind == 1) return h + glm::vec3(0, 1, 0);
      const glm::vec3 hand = hand_of_role(role).value_or(h);
      return kind == 0 ? hand : hand + glm::vec3(0, 12, 0);
    };
    const std::uint8_t far_kind = cue.state == kovo_sim::brevanto::BallAt::kFlight     ? 0
                                  : cue.state == kovo_sim::brevanto::BallAt::kReleased ? 1
                                                                                       : 2;
    // The near end is the source's hand in every case; only the far end depends on the cue's
    // state. cue.value is the fraction of the way along.
    return flight(end(0, cue.source), end(far_kind, cue.target), cue.value);
  }

  const auto* held = std::get_if<kovo_sim::ball::Held>(&w.ball.state);
  if (held == nullptr) return at_world;
  const std::size_t i = held->holder;
  if (i >= w.players.size()) return at_world;  // the world never holds past its players
  const Figure* f = figure_of(i);
  if (f == nullptr) return at_world;
  const auto h = hands_of_figure(world, *f, joint);
  if (!h) return at_world;
  if (w.channel(i)) return at_world;  // a scripted move places the ball itself
  const auto& p = w.players[i];
  // During an action the ball stays in the grip; only a holder without one goes on to the dribble
  // below.
  if (!p.action.is_none()) return in_hand(h->first, h->second, w.ball.radius);
  float phase = 0.0f;
  if (p.locomotion == 0) {
    // Six units of gait phase make one bounce: a phase of 9 gives 1.5, whose fraction 0.5 puts the
    // ball on the floor.
    const float q = p.gait.phase / 6.0f;
    phase = q - std::floor(q);
  } else {
    // Other locomotion takes one bounce per clip length. The minimum of 1 avoids dividing by zero
    // when there is no clip or an empty one.
    const std::size_t frames = f->animator->clip ? f->animator->clip->frame_count() : 0;
    phase = f->animator->time / static_cast<float>(std::max<std::size_t>(frames, 1));
  }
  return dribbled(h->first.translation, phase);
}

// During a replay: a ball held in the first frame shown sits in its holder's replayed hand, by
// the rules above over that frame's world; any other ball moves from the first frame's point
// toward the second's. None outside a replay.
std::optional<std::optional<glm::vec3>> replayed(engine::World& world, const tape::Tape* tape) {
  const auto shown = shown_frames(tape);
  if (!shown) return std::nullopt;
  const kovo_sim::World& a = shown->first->world;
  // The outer optional is set here whatever place returns, so sync_ball does not fall back to the
  // live world's ball during a replay.
  if (std::holds_alternative<kovo_sim::ball::Held>(a.ball.state)) return place(world, a);
  const float s = shown->fraction;
  return (1.0f - s) * point_of(a.ball.position) + s * point_of(shown->second->world.ball.position);
}

}  // namespace

Hands hands_of(std::uint32_t state) {
  // Only bits 4 and 8 count: 4 alone is the left hand, both together are both hands, and 8 alone
  // or neither is the right.
  switch (state & 12u) {
    case 4:
      return Hands::Left;
    case 12:
      return Hands::Both;
    default:
      return Hands::Right;
  }
}

HandFrame hand_frame(const engine::GlobalTransform& g) {
  glm::vec3 x(g.matrix[0]), y(g.matrix[1]), z(g.matrix[2]);
  HandFrame out;
  out.translation = glm::vec3(g.matrix[3]);
  out.scale = glm::vec3(glm::length(x), glm::length(y), glm::length(z));
  // A negative triple product means the matrix mirrors. Moving the reflection into the x scale
  // leaves a proper rotation below, which a quaternion needs because it cannot express a
  // reflection.
  if (glm::dot(glm::cross(x, y), z) < 0.0f) {
    out.scale.x = -out.scale.x;
  }
  const glm::mat3 r(x / out.scale.x, y / out.scale.y, z / out.scale.z);
  out.rotation = glm::normalize(glm::quat_cast(r));
  return out;
}

HandFrame between(const HandFrame& a, const HandFrame& b) {
  HandFrame out;
  out.translation = (a.translation + b.translation) * 0.5f;
  // Signs take part in the average: x scales of 1 and -1 give 0, which in_hand raises to its
  // minimum of 0.1.
  out.scale = glm::vec3((a.scale.x + b.scale.x) * 0.5f, (a.scale.y + b.scale.y) * 0.5f,
                        (a.scale.z + b.scale.z) * 0.5f);
  out.rotation = kovo_render::animation::blend(a.rotation, b.rotation, 0.5f);
  return out;
}

glm::vec3 in_hand(const HandFrame& hand, Hands hands, float radius) {
  const float side = hands == Hands::Left ? -1.0f : hands == Hands::Right ? 1.0f : 0.0f;
  // The offset is in the hand's own axes: 0.4 along x at scale 1, never less than 0.04 even for a
  // mirrored hand, and one ball radius along z, negative for the left. With both hands the ball
  // stays centred between them.
  const glm::vec3 offset(0.4f * kovo_base::max_number(hand.scale.x, 0.1f), 0.0f, side * radius);
  return hand.translation + hand.rotation * offset;
}

glm::vec3 dribbled(glm::vec3 hand, float p) {
  // The absolute cosine is 1 at p = 0 and p = 1 and 0 at p = 0.5, so a bounce starts and ends at
  // the hand and successive ones join without a jump.
  const float c = std::fabs(std::cos(kPi * p));
  // A hand at height 3.3 gives a top of 3.0, from which the ball drops to 0.46875. For a hand too
  // low the top is the floor height itself, and the ball rests there.
  const float top = kovo_base::max_number(hand.y - kBelowHand, kFloorCentre);
  return glm::vec3(hand.x, kFloorCentre + (top - kFloorCentre) * c, hand.z);
}

glm::vec3 flight(glm::vec3 a, glm::vec3 b, float t) {
  // The rise is 0 at both ends and greatest at t = 0.5, where it is a tenth of the distance plus
  // 2: points 20 apart give an arc 4 high.
  const float rise = (0.1f * glm::length(b - a) + 2.0f) * 4.0f * t * (1.0f - t);
  return a + (b - a) * t + glm::vec3(0.0f, rise, 0.0f);
}

void sync_ball(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  if (sim == nullptr) return;
  const kovo_sim::World& w = sim->world;
  // The entities are gathered first because the loop at the end inserts components, which should
  // not happen while a query is being walked.
  std::vector<engine::Entity> balls;
  engine::Query<engine::Entity, engine::With<BallView>>(world).each(
      [&](engine::Entity e) { balls.push_back(e); });
  if (balls.empty()) return;
  const auto* tape = world.find_resource<tape::Tape>();
  const engine::Visibility want =
      hidden_after_match(w, tape) ? engine::Visibility::Hidden : engine::Visibility::Inherited;
  std::optional<glm::vec3> at;
  if (auto r = replayed(world, tape)) {
    at = *r;
  } else {
    at = place(world, w);
  }
  for (engine::Entity e : balls) {
    const auto* now = world.get<engine::Visibility>(e);
    // Visibility is written only when it is missing or differs. A hidden ball is still moved, and
    // only the translation changes, so rotation and scale keep their values.
    if (now == nullptr || *now != want) world.insert(e, want);
    if (!at) continue;
    if (auto* t = world.get_mut<engine::Transform>(e)) t->translation = *at;
  }
}

}  // namespace kovo_game::view
