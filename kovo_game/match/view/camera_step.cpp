// The match camera's fixed step: which shot shows this tick, and its pose.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/num.hpp"
#include "base/text.hpp"
#include "engine/app/log.hpp"
#include "engine/draw/transform.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/match/view/staging.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/rules/restart.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_game::view {

namespace {

namespace ball = kovo_sim::ball;
namespace ev = kovo_sim::event;
namespace player = kovo_sim::body::player;
using Kind = CameraHelperKind;

// The hoops stand at x = +36.75 and x = -36.75 on the z = 0 line. Side 0 is measured against the
// positive one and any other possession value against the negative one.
constexpr float kHoopX = 36.75f;

const char* name_of(Kind k) {
  switch (k) {
    case Kind::Staged:
      return "Staged";
    case Kind::Row:
      return "Row";
    case Kind::Positioned:
      return "Positioned";
    case Kind::Blend:
    default:
      return "Blend";
  }
}

std::string text_of(const Vec3& v) { return fmt::format("({}, {}, {})", v[0], v[1], v[2]); }

std::string text_of(const CameraLens& lens) {
  if (lens.kind == CameraLens::Kind::Scalar) return fmt::format("Scalar({})", lens.value);
  return fmt::format("Fov({})", lens.value);
}

// Any state other than 0 and 1 prints as Flight, so the state 2 that toss_and_replays looks for
// reads Flight in the log.
std::string toss_text(const kovo_sim::Toss& t) {
  if (t.state == 1) return fmt::format("Waiting({})", t.countdown);
  return t.state == 0 ? "None" : "Flight";
}

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Distance over the floor; height plays no part.
float planar(float ax, float az, float bx, float bz) {
  const float dx = ax - bx, dz = az - bz;
  return std::sqrt(dx * dx + dz * dz);
}

// The world as the camera sees it at the start of a tick.
CameraSummary summary_of(const kovo_sim::World& w, const CameraContext& ctx) {
  CameraSummary s;
  s.held = 0;
  // The holder's index is stored even when it lies outside the player list; only the height lookup
  // is guarded. Code that later indexes players with prev_.holder therefore checks the range
  // itself, as dunking() and the shot clock event do.
  if (const auto* h = std::get_if<ball::Held>(&w.ball.state)) {
    s.held = 1;
    s.holder = h->holder;
    s.ball_word = static_cast<std::uint32_t>(h->holder);
    if (h->holder < w.players.size()) s.holder_height = w.players[h->holder].height;
  }
  // This is the position of the active alternative in the ball's state variant, so the literals 1
  // and 3 compared against it below depend on the order of those alternatives.
  s.ball_state = static_cast<std::uint8_t>(w.ball.state.index());
  s.tick = w.tick;
  s.toss = w.toss.state;
  s.staged_shown = ctx.staged.has_value();
  s.intro_active = ctx.intro_active;
  s.replay_showing = ctx.replay_showing;
  return s;
}

// One tick of shot direction over a camera, its context and the world.
class Director {
 public:
  // Dereferences the context's world, so it must be set; direct_shot returns early when it is
  // null. The starting helper is copied here because later steps overwrite the manager's, while
  // inbound_shot's condition and the log need the one the tick began with.
  Director(ActiveCamera& cam, const CameraContext& ctx)
      : cam_(cam), m_(cam.manager), ctx_(ctx), w_(*ctx.world), start_helper_(cam.manager.helper) {}

  // The order matters: events and watches raise flags that the later shot steps consume in the
  // same tick, and all choices of helper are settled before pose() steps the cameras.
  void run() {
    // The old summary has to be copied out before it is overwritten, since the steps below detect
    // changes by comparing prev_ with now_.
    prev_ = cam_.last;
    now_ = summary_of(w_, ctx_);
    cam_.last = now_;
    // A pending watch lives for one tick: score() or watches() raises it and replay_shots() reads
    // it later in the same run.
    cam_.pending_watch = 0;
    first_ = !prev_.recorded();
    // False on the first run and whenever the world's tick number stands still, so a repeated view
    // of the same world tick sees no ball change, launch or take-off.
    advanced_ = !first_ && now_.tick != prev_.tick;
    world_summary();
    staged_on_off();
    for (const kovo_sim::Event& e : ctx_.events) event(e);
    toss_and_replays();
    watches();
    replay_shots();
    crowding();
    opening_shot();
    shot_timer();
    row_change();
    // Runs before pose(), so the last mixed pose of a blend is shown for its own tick and the
    // destination helper takes over on the next one.
    hand_over();
    pose();
    cam_.courtside_variant = m_.courtside_variant;
    cam_.helper = m_.helper;
    log();
  }

 private:
  ActiveCamera& cam_;
  CameraManager& m_;
  const CameraContext& ctx_;
  const kovo_sim::World& w_;
  const Kind start_helper_;
  CameraSummary prev_;
  CameraSummary now_;
  bool first_ = true;
  bool advanced_ = false;

  // --- Small helpers ---------------------------------------------------------------------------
  [[nodiscard]] bool special() const { return m_.courtside_variant != 0; }
  [[nodiscard]] bool blending() const { return m_.helper == Kind::Blend; }
  // A blend heading for the row camera counts too, because a shake is stored in the row state and
  // shows through the blend.
  [[nodiscard]] bool toward_row() const {
    return m_.helper == Kind::Row || (m_.helper == Kind::Blend && m_.blend && m_.blend->to_kind == Kind::Row);
  }
  // On these courts the random depth is dropped and the eye stays at z = -35; elsewhere a draw
  // between 0 and 1 puts it between -35 and -44.
  [[nodiscard]] bool flat_end() const {
    return ctx_.court_found && (ctx_.court_kind == 0 || ctx_.court_kind == 6);
  }
  [[nodiscard]] float direction() const {
    return w_.possession == 0 ? 1.0f : w_.possession == 1 ? -1.0f : 0.0f;
  }
  // Empty also when the holder's index is out of range, so callers may index players with the
  // result directly.
  [[nodiscard]] const std::optional<ball::Held> held() const {
    if (const auto* h = std::get_if<ball::Held>(&w_.ball.state); h && h->holder < w_.players.size())
      return *h;
    return std::nullopt;
  }
  [[nodiscard]] bool dunking(std::size_t i) const {
    return i < w_.players.size() && w_.players[i].action.get_if<player::Dunking>() != nullptr;
  }
  // The focus of the helper in charge: the row or positioned camera, or the one a blend heads for.
  [[nodiscard]] Focus* effective_focus() {
    // A staged helper has no focus to change and gives null, as does a blend helper without a
    // blend, so callers test the pointer.
    Kind k = m_.helper;
    if (k == Kind::Blend && m_.blend) k = m_.blend->to_kind;
    if (k == Kind::Row) return &m_.row_focus;
    if (k == Kind::Positioned) return &m_.positioned_focus;
    return nullptr;
  }
  // A straight cut to the row camera. Clearing initialised makes its next step place it afresh
  // instead of gliding on from where it last stood. The focus is left alone; callers that want the
  // default set it themselves.
  void row_again() {
    m_.helper = Kind::Row;
    m_.blend.reset();
    m_.row.initialised = false;
  }
  void courtside(const Focus& focus) { m_.select_courtside(ctx_.court_found, ctx_.court_kind, focus); }
  // Replaces a shake still running, so several in one tick do not add up: the last one's amplitude
  // stands.
  void shake(float amplitude) { m_.row.shake = RowShake{amplitude, 40, 40, 15}; }
  // Cuts to a fixed spot. The reset flag makes the next positioned tick aim straight at the new
  // focus; without it the camera would swing over from the old shot's angles. Any blend is
  // dropped, so a caller that wants to blend in must set one up afterwards.
  void positioned(const Vec3& eye, float frame_height, const Focus& focus) {
    m_.eye = eye;
    m_.frame_height = frame_height;
    m_.positioned_focus = focus;
    m_.reset = true;
    m_.helper = Kind::Positioned;
    m_.blend.reset();
  }
  // Turns a drawn eye x to the other side of centre court from the last positioned eye.
  [[nodiscard]] float other_side(float x) const {
    // Compares with the eye still in the manager, so it has to be called before positioned()
    // replaces that eye. With the last eye at x = 12, a drawn 8 becomes -8 and a drawn -8 stays; a
    // zero on either side leaves the draw as it is.
    const float last = m_.eye[0];
    return (x > 0.0f && last > 0.0f) || (x < 0.0f && last < 0.0f) ? -x : x;
  }
  [[nodiscard]] float unit() { return m_.random.unit(); }
  [[nodiscard]] bool odd_dice() { return (cam_.roll_dice() & 1u) != 0; }
  // Reads the pose without stepping any camera; the row camera's stored pose stands in when the
  // active helper has none.
  [[nodiscard]] Pose current_pose() const { return m_.helper_pose(m_.helper).value_or(row_pose()); }
  [[nodiscard]] Pose row_pose() const {
    const auto& r = m_.row;
    return {{r.x, r.y, r.z}, r.pitch, r.yaw, r.lens};
  }
  void blend_to(Kind to, std::uint32_t ticks, bool frozen) {
    // The pose and the old helper kind must be read before the helper switches to Blend. The
    // blend's current pose starts equal to its from pose, so there is something valid to show
    // before the first step.
    const Pose from = current_pose();
    m_.blend = Blend{frozen, from, ticks, static_cast<float>(ticks), from, m_.helper, to};
    m_.helper = Kind::Blend;
  }
  [[nodiscard]] bool crowded(const Vec3& eye) const {
    for (const auto& p : w_.players) {
      // A player's position is a floor pair, so its second entry is compared with the eye's z, and
      // the player's height above the floor with the eye's y. An eye closer than 3 feet to any
      // player is too close.
      const float dx = eye[0] - p.position[0], dy = eye[1] - p.height, dz = eye[2] - p.position[1];
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < 3.0f) return true;
    }
    return false;
  }

  // --- 5, 6. The world summary and the inbound watch ---------------------------------------------
  void world_summary() {
    if (!advanced_) return;
    // A change into state 3 does not count, so the distance of the previous change stays in place.
    const bool changed_state = now_.ball_state != prev_.ball_state && now_.ball_state != 3;
    const bool new_holder = now_.held == 1 && prev_.held == 1 && now_.holder != prev_.holder;
    if (changed_state || new_holder) {
      // Example: with possession 0 and the ball over x = 18.75, z = 24, the offsets are -18 and 24
      // and the distance is 30. The value is kept until the next change and handed to the row
      // camera on every step.
      cam_.release_distance =
          planar(w_.ball.position[0], w_.ball.position[2], w_.possession == 0 ? kHoopX : -kHoopX, 0.0f);
    }
    // While a replay shows, and on the tick it ends, both the inbound watch and the saved restart
    // plan keep their values.
    if (now_.replay_showing || prev_.replay_showing) return;
    // The world keeps no inbound flag byte of its own: it never reads 1 here.
    if (w_.restart == 1 && w_.players.size() == 6) {
      watch_inbound();
    } else {
      // The plan is copied only while no inbound is being watched. During a watch restart_plan
      // thus still holds the values from before it, and inbound_shot takes its slots from there.
      const auto plan = w_.restart_plan_values();
      for (std::size_t i = 0; i < 4; ++i) cam_.restart_plan[i] = static_cast<std::uint32_t>(plan[i]);
      cam_.inbound_watch = 0;
    }
  }

  void watch_inbound() {
    // The first tick of a watch clears both flags, so every inbound gets its own single reaction.
    if (cam_.inbound_watch == 0) {
      cam_.inbound_watch = 1;
      cam_.inbounder_held = false;
      cam_.inbound_reacted = false;
    }
    std::vector<std::size_t> side;
    for (std::size_t i = 0; i < w_.players.size(); ++i) {
      if (w_.players[i].team == w_.possession) side.push_back(i);
    }
    // The lookups below need exactly three players on the side, and inbound_shot indexes its table
    // of two teams with the possession, so anything else ends here.
    if (side.size() != 3 || w_.possession > 1) return;
    const auto plan = w_.restart_plan_values();
    // Plan values count within the side, in player order, and are capped at 2. With players 3, 4
    // and 5 on the side, a value of 1 picks player 4 and a value of 7 picks player 5.
    const std::size_t inbounder = side[std::min<std::uint64_t>(plan[1], 2)];
    const std::size_t watched = side[std::min<std::uint64_t>(plan[2], 2)];
    const auto h = held();
    const bool holds = h && h->holder == inbounder;
    // Tests the flag stored at the end of the previous watched tick, so the reaction comes one
    // tick after the inbounder is first seen with the ball. It is marked as spent even when the
    // conditions for the shot fail, so it is not tried again during this watch.
    if (cam_.inbounder_held && !cam_.inbound_reacted) {
      cam_.inbound_reacted = true;
      const bool person =
          std::any_of(side.begin(), side.end(), [&](std::size_t i) { return ctx_.person(i); });
      if (person && start_helper_ != Kind::Blend && cam_.row_option == 0 && !ctx_.lesson)
        inbound_shot(side, plan[0], watched);
    }
    cam_.inbounder_held = holds;
  }

  void inbound_shot(const std::vector<std::size_t>& side, std::uint64_t kind, std::size_t watched) {
    kovo_sim::rules::restart::Feet feet{};
    // Every player starts with a default of 6.5; only the side in possession gets values derived
    // from its players' reach.
    for (auto& team : feet) team = {6.5f, 6.5f, 6.5f};
    for (std::size_t k = 0; k < 3; ++k) feet[w_.possession][k] = w_.players[side[k]].reach / 1.5694f;
    const std::array<std::size_t, 3> slots{cam_.restart_plan[1], cam_.restart_plan[2], cam_.restart_plan[3]};
    const auto spot = kovo_sim::rules::restart::spot_at(static_cast<std::size_t>(kind), slots, w_.possession,
                                                        w_.possession, 0, feet);
    const float x = spot.position[0], z = spot.position[2];
    // Written as a negated comparison so that a z that is not a number is turned away as well.
    if (!(std::fabs(z) < 26.5f)) return;
    const bool right = x > 0.0f;
    // The eye stands 7.5 feet farther from centre court than the inbound spot, 12 feet up and 3
    // feet to one side. A spot at (41, 10) gives an eye at (48.5, 12, 7); one at (-41, 10) gives
    // (-48.5, 12, 13).
    positioned({right ? x + 7.5f : x - 7.5f, 12.0f, right ? z - 3.0f : z + 3.0f}, 6.75f, watched);
  }

  // --- 7. The staged camera coming and going -----------------------------------------------------
  void staged_on_off() {
    if (now_.staged_shown && !prev_.staged_shown) {
      m_.helper = Kind::Staged;
      m_.blend.reset();
    } else if (!now_.staged_shown && prev_.staged_shown && !ctx_.intro_active) {
      // The row camera takes over first; when the move was marked as a cut, brevanto_off then
      // replaces it with its own way out.
      row_again();
      const bool cut = cam_.special_cut != 0;
      cam_.special_cut = 0;
      if (cut) {
        // Counts toward the delayed courtside shot, which is taken at zero only if one is pending.
        cam_.shot_timer = 120;
        m_.brevanto_off(ctx_.no_people, ctx_.court_found, ctx_.court_kind);
      }
    }
  }

  // --- 8. The tick's events ----------------------------------------------------------------------
  [[nodiscard]] bool scored(std::size_t player) const {
    // Searches the whole tick's events, so a slam finds its basket whether the score comes before
    // or after it in the list.
    return std::any_of(ctx_.events.begin(), ctx_.events.end(), [&](const kovo_sim::Event& e) {
      const auto* s = e.get_if<ev::Score>();
      return s != nullptr && s->player == player;
    });
  }

  void hoop_focus() {
    // Picks the hoop of the half the ball is in, with x = 0 counted as the negative half, and aims
    // whichever camera is in charge or being blended to.
    if (Focus* f = effective_focus())
      *f = Vec3{w_.ball.position[0] > 0.0f ? kHoopX : -kHoopX, 11.956775f, 0.0f};
  }

  void event(const kovo_sim::Event& e) {
    if (const auto* s = e.get_if<ev::Score>()) return score(*s);
    if (const auto* s = e.get_if<ev::Slam>()) {
      if (scored(s->player) && m_.helper == Kind::Row && !ctx_.staged && !ctx_.intro_active) shake(0.5f);
      return;
    }
    if (e.get_if<ev::Pocket>()) {
      if (m_.helper == Kind::Row) shake(0.5f);
      return;
    }
    if (e.get_if<ev::Cancel>()) return shake(0.5f);
    if (const auto* v = e.get_if<ev::ShotClockViolation>()) {
      if (blending() || special()) return;
      // The previous tick's holder is used because the ball may already have left his hands. He
      // becomes the focus only if his own team ran out the clock; otherwise the shot frames the
      // default focus.
      const bool theirs =
          prev_.held == 1 && prev_.holder < w_.players.size() && w_.players[prev_.holder].team == v->team;
      return courtside(theirs ? Focus{prev_.holder} : Focus{DefaultFocus{}});
    }
    if (e.get_if<ev::Inbound>()) return inbound();
    if (const auto* b = e.get_if<ev::Brevanto>()) return brevanto(*b);
  }

  void score(const ev::Score& s) {
    const std::uint8_t kind = s.basket.kind;
    // Flags count for basket kinds 0, 1 and 6 and read as 0 for the rest, which then take the
    // scorer-watch path below.
    const std::uint8_t flag = kind == 0 || kind == 1 || kind == 6 ? s.basket.flags : 0;
    if (!special()) {
      if (flag != 0) {
        cam_.stored_focus = s.player;
        hoop_focus();
        if (toward_row()) shake(0.75f);
        if (w_.restart != 2 && !ctx_.lesson) cam_.shot_pending = 1;
        if (flag == 1) cam_.shot_timer = 120;
      } else if (cam_.scorer_watch != 0 || ctx_.cheat) {
        cam_.stored_focus = s.player;
        if (cam_.scorer_watch != 0) {
          hoop_focus();
          if (toward_row()) shake(0.75f);
        }
      }
    }
    // This part runs during a special move too and comes last on purpose: for a flag of 1 it
    // shortens the 120 ticks just set to 60, and it arms the shot that the branch above leaves out
    // when restart is 2.
    if (w_.restart == 2 && flag < 2) {
      cam_.shot_timer = 60;
      cam_.shot_pending = 1;
      cam_.scorer_watch = 1;
      // Player watches are stored as index plus 3, which keeps them apart from 0 for none and 1
      // for a launched ball: player 4 is stored as 7.
      cam_.pending_watch = s.player + 3;
      cam_.stored_focus = s.player;
    }
  }

  void inbound() {
    // With nobody playing, a camera aimed at something in particular moves on to a new courtside
    // shot, while one already on the default focus stays.
    if (ctx_.no_people) {
      const bool aimed = (m_.helper == Kind::Row && !is_default(m_.row_focus)) ||
                         (m_.helper == Kind::Positioned && !is_default(m_.positioned_focus));
      if (aimed) courtside(DefaultFocus{});
    } else if (!special() && (m_.helper != Kind::Row || cam_.shot_pending != 0)) {
      m_.row_focus = DefaultFocus{};
      row_again();
    }
    // Cleared last because the test above reads it. A shot timer still running will now reach zero
    // without cutting away.
    cam_.shot_pending = 0;
  }

  void brevanto(const ev::Brevanto& b) {
    // The staged camera will show this one, so only a mark is left; staged_on_off reads it when
    // the staged camera goes.
    if (b.level == 2 && w_.staged.sequence) {
      cam_.special_cut = 1;
      return;
    }
    if (special()) return;
    m_.courtside_variant = 1;
    // Lets replay_start use one of its two unusual spots once more for this move.
    cam_.variant_bits = 0;
    if (ctx_.no_people) return courtside(DefaultFocus{});
    // Helper and pose are read before positioned() overwrites them, since they are where the blend
    // starts.
    const Kind from = m_.helper;
    const Pose pose = current_pose();
    // For draws between 0 and 1 the frame height is 2 to 5 feet, x lies within 23 of centre court
    // and the eye is 0.8 to 6.8 feet up.
    const float height = 3.0f * unit() + 2.0f;
    const float x = other_side((unit() - 0.5f) * 46.0f);
    const float y = 6.0f * unit() + 0.8f;
    const float depth = flat_end() ? 0.0f : 9.0f;
    const float z = -35.0f - depth * unit();
    positioned({x, y, z}, height, DefaultFocus{});
    // If a blend was already running its pose is frozen, because this new blend takes its place
    // and the old one can no longer be stepped as a source. positioned() has just cleared the
    // blend and the helper, so both are set after it.
    m_.blend = Blend{from == Kind::Blend, pose, 30, 30.0f, pose, from, Kind::Positioned};
    m_.helper = Kind::Blend;
  }

  // --- 9. The toss, replays and the end of a special move ----------------------------------------
  void toss_and_replays() {
    // Once the toss is in flight the opening shot no longer owes a blend; opening_shot checks this
    // when its timer runs out.
    if (!first_ && now_.toss == 2 && prev_.toss != 2) cam_.opening_shown = 0;
    if (!first_ && prev_.toss == 2 && now_.toss == 0) {
      if (Focus* f = effective_focus()) *f = DefaultFocus{};
    }
    if (now_.replay_showing && !prev_.replay_showing && !blending()) replay_start();
    // During a special move the end of a replay changes nothing here; the way back is left to
    // brevanto_off.
    if (!now_.replay_showing && prev_.replay_showing && !special() && !blending()) {
      if (ctx_.no_people) {
        courtside(DefaultFocus{});
      } else {
        row_again();
      }
    }
    // A move marked as a cut is skipped, since staged_on_off ends it when the staged camera goes.
    if (ctx_.task_flag != 0 && special() && cam_.special_cut == 0) {
      m_.brevanto_off(ctx_.no_people, ctx_.court_found, ctx_.court_kind);
    }
  }

  void replay_start() {
    const bool tight = special();
    // For draws between 0 and 1 the tight shot frames 2 to 5 feet and the wide one 3.5 to 6.5. The
    // width below keeps x within 23 or 36 of centre court.
    const float height = 3.0f * unit() + (tight ? 2.0f : 3.5f);
    const float width = tight ? 46.0f : 72.0f;
    Vec3 eye{other_side((unit() - 0.5f) * width), 6.0f * unit() + 0.8f, 0.0f};
    const float depth = flat_end() ? 0.0f : 9.0f;
    eye[2] = -35.0f - depth * unit();
    // Bits 2 and 4 record which unusual spot was used, and either one blocks both until the next
    // special move clears them.
    if (tight && (cam_.variant_bits & 0x6u) == 0) {
      const bool even = (cam_.roll_dice() & 1u) == 0;
      // The high eye at 100 feet needs an even roll and no positive ceiling. An odd roll, or a
      // ceiling in the way, moves the eye to x = -42 at its drawn height instead.
      if (even && !(w_.ball.ceiling > 0.0f)) {
        eye[1] = 100.0f;
        cam_.variant_bits |= 2;
      } else {
        eye[0] = -42.0f;
        cam_.variant_bits |= 4;
      }
    }
    positioned(eye, height, DefaultFocus{});
  }

  // --- 9. The watches on the ball, shooters and dunkers ------------------------------------------
  void watches() {
    if (ctx_.staged) {
      store_staged();
      return;
    }
    // On a tick where a replay starts or ends, the two summaries do not describe one continuous
    // play, so their differences are not treated as launches or catches.
    if (!advanced_ || now_.replay_showing != prev_.replay_showing || ctx_.intro_active) return;
    // Remembers which side of z = 0.793225 the ball was on, so that replay_shots can put its
    // camera behind the hoop on the other side.
    const std::uint8_t kind = w_.ball.position[2] > 0.793225f ? 3 : 2;
    const auto h = held();
    if (!h) {
      const bool launched = now_.ball_state == 1 && prev_.ball_state != 1;
      // A ball leaving the hands of a dunking holder is not counted as a launch.
      if (launched && (prev_.held != 1 || !dunking(prev_.holder))) {
        cam_.pending_watch = 1;
        // The dice are rolled only when nobody plays, thanks to the short circuit; swapping the
        // operands would use up rolls in ordinary games.
        if (ctx_.no_people && odd_dice()) courtside(DefaultFocus{});
      }
      return;
    }
    const bool same = prev_.held == 1 && prev_.holder == h->holder;
    if (same) {
      // The same holder going from height 0 to above it is a take-off, noticed only on the tick
      // his feet leave the floor.
      if (prev_.holder_height == 0.0f && now_.holder_height > 0.0f) {
        cam_.pending_watch = h->holder + 3;
        cam_.watch_kind = kind;
        if (ctx_.no_people && odd_dice()) courtside(DefaultFocus{});
      }
      return;
    }
    // A new holder who is already dunking took the ball in mid-move, so the take-off test above
    // could not have seen him with it.
    if (w_.restart == 0 && w_.toss.state == 0 && m_.helper != Kind::Staged && dunking(h->holder)) {
      cam_.pending_watch = h->holder + 3;
      cam_.watch_kind = kind;
      if (m_.helper == Kind::Positioned && ctx_.no_people && odd_dice()) courtside(DefaultFocus{});
    }
  }

  // The pose goes to two places: pose() publishes the camera's copy, while the manager's lets
  // helper_pose answer for the staged helper. The last lens is passed on to the conversion, with
  // 0.33 standing in before the first pose.
  void store_staged() {
    const StagedView& s = *ctx_.staged;
    const float last = cam_.staged_pose ? cam_.staged_pose->lens : 0.33f;
    const StagedPose pose{s.eye, s.target, staged_lens(s.fov_degrees, last)};
    cam_.staged_pose = pose;
    m_.staged = pose;
    cam_.staged_roll = staged_roll_radians(s.roll_degrees);
  }

  void replay_shots() {
    if (m_.helper != Kind::Positioned || special() || !ctx_.replay_showing || cam_.pending_watch == 0 ||
        cam_.opening_timer_running) {
      return;
    }
    if (cam_.pending_watch == 1) return courtside(DefaultFocus{});
    if (cam_.scorer_watch != 0) {
      cam_.shot_timer = 60;
      cam_.shot_pending = 1;
      return;
    }
    if (cam_.watch_kind == 0 || ctx_.cheat) return;
    // The mask keeps the roll within 31 bits; the remainder runs from 0 to 100, so 60 of 101
    // values, about 59 percent, choose the spot behind the hoop.
    const bool end = (cam_.roll_dice() & 0x7fffffffu) % 101u < 60u;
    const float s = w_.ball.position[0] > 0.0f ? 1.0f : -1.0f;
    if (end) {
      // One foot beyond the hoop's x, 12 to 18 feet up for draws between 0 and 1, and across from
      // the ball's side. It looks back at a fixed point in front of the hoop rather than at a
      // player.
      const Vec3 eye{37.75f * s, 12.0f + 6.0f * unit(), cam_.watch_kind == 3 ? -3.25f : 3.25f};
      positioned(eye, 3.0f, Vec3{34.75f * s, 12.0f, 0.0f});
    } else {
      // A low spot in the ball's half: x from 24 to 42, mirrored for negative ball x, then y from
      // 0.5 to 2 and z from -8 to -12. The draws are separate statements, which fixes the order in
      // which they use the random stream.
      float x = 18.0f * unit() + 24.0f;
      if (w_.ball.position[0] < 0.0f) x = -x;
      const float y = 1.5f * unit() + 0.5f;
      const float z = -4.0f * unit() - 8.0f;
      const float height = 2.5f * unit() + 5.5f;
      Vec3 eye{x, y, z};
      float frame = height;
      // A spot with a player within 3 feet is given up for one farther back, from fresh draws.
      if (crowded(eye)) {
        frame = 3.0f * unit() + 3.5f;
        float cx = (unit() - 0.5f) * 72.0f;
        // The side is compared with the rejected x, not with the last shown eye as in other_side:
        // after a rejected 30, a drawn 12 becomes -12.
        if ((cx > 0.0f && x > 0.0f) || (cx < 0.0f && x < 0.0f)) cx = -cx;
        const float cy = 6.0f * unit() + 0.8f;
        const float depth = flat_end() ? 0.0f : 9.0f;
        eye = {cx, cy, -35.0f - depth * unit()};
      }
      positioned(eye, frame, DefaultFocus{});
    }
    // Spent, so the same watch does not cut again on a later replay tick.
    cam_.watch_kind = 0;
  }

  void crowding() {
    // Covers players who walk up to a fixed camera after it was placed; special moves keep their
    // spot.
    if (m_.helper == Kind::Positioned && !special() && crowded(m_.eye)) courtside(DefaultFocus{});
  }

  // --- 10, 11. The opening shot and the delayed courtside shot -----------------------------------
  void opening_shot() {
    if (ctx_.lesson && cam_.opening_pending != 0) {
      cam_.opening_pending = 0;
      m_.row_focus = DefaultFocus{};
      row_again();
    }
    if (cam_.opening_pending != 0 && !ctx_.intro_active) {
      cam_.opening_pending = 0;
      cam_.opening_shown = 1;
      static constexpr std::array<float, 4> kX{4.1f, -4.1f, -4.1f, 4.1f};
      static constexpr std::array<float, 4> kY{0.5f, 8.0f, 0.5f, 8.0f};
      // One roll picks x and y together: 1, for instance, gives an eye at (-4.1, 8, -15).
      const std::uint32_t i = cam_.roll_dice() % 4u;
      positioned({kX[i], kY[i], -15.0f}, 6.75f, DefaultFocus{});
      cam_.opening_timer_running = true;
      cam_.opening_timer = 0;
      return;
    }
    if (!cam_.opening_timer_running) return;
    // Counting begins on the tick after the shot was set, so the 61st later tick passes this test.
    if (++cam_.opening_timer < 61) return;
    cam_.opening_timer_running = false;
    if (cam_.opening_shown == 0) return;
    // The source pose is held still if a blend is already running, which cannot feed its own
    // replacement, or in rows 2 and 3. Otherwise the old camera keeps moving while it fades out.
    const bool frozen = m_.helper == Kind::Blend || cam_.row_option == 2 || cam_.row_option == 3;
    m_.row.initialised = false;
    blend_to(Kind::Row, 55, frozen);
  }

  void shot_timer() {
    if (cam_.shot_timer == 0) return;
    const bool over = w_.restart == 2;
    // Under the staged camera or a replay the timer counts only while restart is 2. Otherwise it
    // counts except during an intro with restart not 2.
    const bool counts = ctx_.staged || ctx_.replay_showing ? over : !(ctx_.intro_active && !over);
    if (!counts) return;
    --cam_.shot_timer;
    // The pending mark stays set after the cut, and inbound() relies on it to bring the row camera
    // back.
    if (cam_.shot_timer == 0 && cam_.shot_pending != 0) courtside(cam_.stored_focus);
  }

  // --- 12, 13. A new row, a blend used up --------------------------------------------------------
  void row_change() {
    const std::uint64_t next = ctx_.row_option;
    if (next == cam_.row_option) return;
    const std::uint64_t old = cam_.row_option;
    cam_.row_option = next;
    auto& r = m_.row;
    r.row = static_cast<std::uint32_t>(next);
    r.initialised = false;
    // Height modes 1 and 2 survive a switch between rows 0 and 1; any other change resets the
    // mode. Going from 0 to 1 in mode 2 keeps it, going from 1 to 5 does not.
    const bool low_rows = old <= 1 && next <= 1;
    if (!(low_rows && (r.height_mode == 1 || r.height_mode == 2))) r.height_mode = 0;
  }

  void hand_over() {
    if (m_.helper == Kind::Blend && m_.blend && m_.blend->ticks_left == 0) {
      m_.helper = m_.blend->to_kind;
      m_.blend.reset();
    }
  }

  // --- 14, 15. The pose and the output -----------------------------------------------------------
  Pose step_row() {
    return m_.step_row(ctx_, static_cast<std::uint32_t>(cam_.row_option), direction(), cam_.release_distance);
  }

  // Steps the row or positioned camera by one tick, so it must not be called twice for one kind in
  // a tick. Other kinds give their stored pose unchanged.
  Pose pose_of(Kind k) {
    switch (k) {
      case Kind::Row:
        return step_row();
      case Kind::Positioned:
        return m_.step_positioned(ctx_);
      default:
        return m_.helper_pose(k).value_or(row_pose());
    }
  }

  void pose() {
    if (m_.helper == Kind::Staged) {
      // The staged camera has a real target and a roll, so it is published directly, without going
      // through angles. Without a stored pose the row camera takes over in this same tick.
      if (cam_.staged_pose) {
        const StagedPose& s = *cam_.staged_pose;
        publish(s.eye, s.target, s.lens, cam_.staged_roll);
        return;
      }
      row_again();
    }
    Pose p;
    if (m_.helper == Kind::Row) {
      p = step_row();
    } else if (m_.helper == Kind::Positioned) {
      p = m_.step_positioned(ctx_);
    } else if (!m_.blend) {
      row_again();
      p = step_row();
    } else {
      Blend& b = *m_.blend;
      if (b.ticks_left > 0) {
        const Pose to = pose_of(b.to_kind);
        // When both ends are the same kind, the pose already stepped is reused; a second call
        // would advance that camera two ticks at once. A frozen source is not stepped at all.
        const Pose from = b.frozen ? b.from : b.from_kind == b.to_kind ? to : pose_of(b.from_kind);
        m_.blend->step(from, to);
      }
      p = m_.blend->current;
    }
    const float cp = std::cos(p.pitch);
    // Turns the angles into a point 10 feet along the view. Positive pitch looks down, hence the
    // minus on y: an eye at (0, 10, -35) with both angles 0 looks at (0, 10, -25).
    const Vec3 target{p.eye[0] + 10.0f * (cp * std::sin(p.yaw)), p.eye[1] + 10.0f * -std::sin(p.pitch),
                      p.eye[2] + 10.0f * (cp * std::cos(p.yaw))};
    publish(p.eye, target, p.lens, 0.0f);
  }

  void publish(const Vec3& eye, const Vec3& target, float lens, float roll) {
    // A pose that is not finite never reaches the camera entity or the yaw words: the last stays.
    if (!finite(eye) || !finite(target) || !std::isfinite(lens) || !std::isfinite(roll)) return;
    // The four outputs change together or not at all, so the eye of one tick is not paired with
    // the target of another.
    cam_.eye = eye;
    cam_.target = target;
    cam_.lens = CameraLens::scalar(lens);
    cam_.roll = roll;
  }

  // --- 16. Logging --------------------------------------------------------------------------------
  void log() const {
    if (m_.helper != start_helper_) {
      engine::log::debug("camera", "camera helper {} -> {} at tick {}, eye {}", name_of(start_helper_),
                         name_of(m_.helper), w_.tick, text_of(cam_.eye));
    }
    engine::log::trace("camera", "camera tick {} {} eye {} at {} lens {} ball {} {}", w_.tick,
                       name_of(m_.helper), text_of(cam_.eye), text_of(cam_.target), text_of(cam_.lens),
                       text_of(w_.ball.position), toss_text(w_.toss));
  }
};

// --- The system's view of the scene ------------------------------------------------------------------

glm::vec3 world_position(const engine::World& world, engine::Entity e) {
  // Prefers the transform resolved through the hierarchy; the local one stands in when there is
  // none, and an entity with neither counts as the origin.
  if (const auto* g = world.get<engine::GlobalTransform>(e)) return g->translation();
  if (const auto* t = world.get<engine::Transform>(e)) return t->translation;
  return glm::vec3(0.0f);
}

// Built anew on each camera step. The rig pointer refers to data owned by the engine's world, so a
// figure should not be kept beyond the step; a null rig simply has no bone positions.
struct Figure {
  engine::Entity root;
  std::size_t index = 0;
  const kovo_render::animation::Rig* rig = nullptr;
};

std::optional<glm::vec3> bone_position(const engine::World& world, const Figure& f, std::size_t bone) {
  if (f.rig == nullptr || bone >= f.rig->bones.size()) return std::nullopt;
  return world_position(world, f.rig->bones[bone]);
}

// The staged camera of this tick, its target turned toward what it is attached to.
std::optional<StagedView> staged_view(engine::World& world, const kovo_sim::World& w,
                                      const std::vector<Figure>& figures) {
  const auto* clips = world.find_resource<setup::GameClips>();
  if (clips == nullptr) return std::nullopt;
  // An empty result from this function, for lack of a source, a timeline or a camera record, is
  // what tells the director that the staged camera is off.
  const auto source =
      staged_source(world.find_resource<tape::Tape>(), w, world.find_resource<intro::MatchIntro>());
  if (!source || source->timeline >= clips->bank.timelines.size()) return std::nullopt;
  const auto& timeline = clips->bank.timelines[source->timeline];
  const auto record = timeline.camera(source->time, source->mirrored, source->camera);
  if (!record) return std::nullopt;
  StagedView v;
  v.eye = staged_eye(*record);
  v.target = staged_target(*record);
  v.fov_degrees = staged_fov_degrees(*record);
  v.roll_degrees = staged_roll_degrees(*record);
  if (staged_attached(*record)) {
    // The origin remains the attachment point if no ball or matching figure is found.
    Vec3 at{};
    const std::int16_t slot = staged_slot(*record);
    if (slot < 0) {
      std::optional<glm::vec3> ball;
      engine::Query<engine::Entity, engine::With<BallView>>(world).each(
          [&](engine::Entity e) { ball = world_position(world, e); });
      if (ball) at = {ball->x, ball->y, ball->z};
    } else if (slot < 7 && source->actors[static_cast<std::size_t>(slot)]) {
      const std::size_t i = *source->actors[static_cast<std::size_t>(slot)];
      for (const Figure& f : figures) {
        if (f.index != i) continue;
        const glm::vec3 root = world_position(world, f.root);
        // Attachment starts at the figure's floor point. Choice 0 takes the height of bone 0 and
        // choice 1 that of bone 21, with the player's simulated height as fallback; other choices
        // stay on the floor.
        at = {root.x, 0.0f, root.z};
        const std::uint8_t choice = staged_bone(*record);
        if (choice <= 1) {
          const auto bone = bone_position(world, f, choice == 0 ? 0 : 21);
          at[1] = bone ? bone->y : (i < w.players.size() ? w.players[i].height : 0.0f);
        }
      }
    }
    v.target = attached_target(v.eye, v.target, at);
  }
  return v;
}

}  // namespace

std::optional<StagedSource> staged_source(const tape::Tape* tape, const kovo_sim::World& world,
                                          const intro::MatchIntro* intro) {
  // Worked out even when a replay runs, because the tape supplies timeline, clock, camera and
  // mirroring but the actors come from here. Without a live staging a replay has no actors set.
  const std::optional<Staging> now = staging(world, intro);
  if (tape != nullptr && tape->staged &&
      tape->staged->phase == kovo_sim::replay::StagedReplay::Phase::Running) {
    const kovo_sim::replay::StagedReplay& r = *tape->staged;
    StagedSource s{r.script, r.clock, r.camera, r.mirrored, {}};
    if (now) s.actors = now->actors;
    return s;
  }
  if (!now) return std::nullopt;
  return StagedSource{now->timeline, now->camera_time, now->camera, now->mirrored, now->actors};
}

void direct_shot(ActiveCamera& camera, const CameraContext& context) {
  if (context.world == nullptr) return;
  Director(camera, context).run();
}

// A league game with two or more seats forces row 5 over the player's option. Otherwise byte
// values 1, 2, 3 and 5 pass through and everything else, 4 included, falls back to row 0.
std::uint64_t camera_row(const options::Options* options, bool league_game, std::size_t seats) {
  if (league_game && seats >= 2) return 5;
  if (options == nullptr) return 0;
  // The options' camera byte.
  switch (options->bytes[14]) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 3;
    case 5:
      return 5;
    default:
      return 0;
  }
}

void step_camera(engine::World& world) {
  auto* camera = world.find_resource<ActiveCamera>();
  const auto* sim = world.find_resource<game::Sim>();
  if (camera == nullptr || sim == nullptr) return;
  const kovo_sim::World& w = sim->world;
  CameraContext ctx;
  ctx.world = &w;
  const auto* events = world.find_resource<game::TickEvents>();
  // The span refers to events owned by the resource or the world, so the context is good for this
  // call only.
  ctx.events = events != nullptr ? std::span<const kovo_sim::Event>(events->events)
                                 : std::span<const kovo_sim::Event>(w.events);

  // The court's kind from the disc's court table.
  const auto* setup = world.find_resource<setup::MatchSetup>();
  if (const auto* disc = world.find_resource<setup::Disc>(); disc != nullptr && setup != nullptr) {
    for (const auto& c : disc->courts) {
      // The first court whose archive name matches wins, ignoring case. With no match court_found
      // is left as it was and the courtside shots use their full depth range.
      if (!kovo_base::equal_ignoring_ascii_case(c.archive, setup->court)) continue;
      ctx.court_found = true;
      ctx.court_kind = static_cast<std::uint8_t>(c.column4);
      break;
    }
  }

  // The figures and their head and chest bones.
  std::vector<Figure> figures;
  engine::Query<engine::Entity, const SimPlayer&>(world).each([&](engine::Entity e, const SimPlayer& p) {
    figures.push_back({e, p.index, world.get<kovo_render::animation::Rig>(e)});
  });
  ctx.bodies.resize(w.players.size());
  for (const Figure& f : figures) {
    if (f.index >= ctx.bodies.size()) continue;
    const auto head = bone_position(world, f, 21);
    const auto chest = bone_position(world, f, 10);
    // Both bones are needed; a player lacking either keeps the default entry made by the resize.
    if (head && chest)
      ctx.bodies[f.index] = {{head->x, head->y, head->z}, {chest->x, chest->y, chest->z}, true};
  }

  // Who plays.
  ctx.persons.assign(w.players.size(), 0);
  if (const auto* control = world.find_resource<controls::Control>()) {
    // In a demo nobody counts as a person, whatever the seats say, which turns on the extra cuts
    // made for unattended games.
    ctx.no_people = control->demo;
    if (!control->demo) {
      for (const auto& seat : control->seats) {
        if (seat.player < ctx.persons.size()) ctx.persons[seat.player] = 1;
      }
    }
  }

  const auto* running = world.find_resource<story::Running>();
  ctx.lesson = running != nullptr && running->lesson();
  const bool league =
      running != nullptr && running->context && std::holds_alternative<story::LeagueGame>(*running->context);
  ctx.row_option =
      camera_row(world.find_resource<options::Options>(), league, setup != nullptr ? setup->seats.size() : 0);

  const auto* intro = world.find_resource<intro::MatchIntro>();
  ctx.intro_active = intro != nullptr && intro->current.has_value();
  const auto* replay = world.find_resource<game::Replay>();
  ctx.replay_showing = replay != nullptr && replay->playing;
  if (const auto* task = world.find_resource<tape::BrevantoTask>(); task != nullptr && task->task)
    ctx.task_flag = task->task->done ? 1 : 0;
  if (const auto* cheats = world.find_resource<setup::MatchCheats>(); cheats != nullptr && kCameraCheatWord) {
    ctx.cheat = *kCameraCheatWord < cheats->words.size() && cheats->words[*kCameraCheatWord] == 1;
  }
  // Needs the figures gathered above to resolve what the staged camera is attached to.
  ctx.staged = staged_view(world, w, figures);
  direct_shot(*camera, ctx);
}

}  // namespace kovo_game::view
