// One player's body and match state, his current action, and the per-tick body step.
//
// Everything is single precision in the order written: peers compare checksums of the whole
// world every tick, so the same inputs must give the same bits. A per-tick quantity is a
// per-second one multiplied by 0.016666668 (never divided by 60).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "kovo_sim/body/block.hpp"
#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/counter.hpp"
#include "kovo_sim/body/swipe.hpp"
#include "kovo_sim/body/touch.hpp"
#include "kovo_sim/body/trick.hpp"
#include "kovo_sim/core/field_kinds.hpp"
#include "kovo_sim/core/fields.hpp"
#include "kovo_sim/core/input.hpp"

namespace kovo_sim::body::steps {
class StepTables;
}  // namespace kovo_sim::body::steps

namespace kovo_sim::body::player {

// One of a player's eleven native trick slots.
struct TrickIdentity {
  std::uint8_t slot = 0;
  std::uint16_t script = 0;                  // at most 74
  std::uint8_t level = 0;                    // slot 0: 4, slots 1..4: 3, slots 5..10: 2
  std::optional<std::uint8_t> equipped_row;  // 54..92 when equipped
  bool operator==(const TrickIdentity&) const = default;
  // Stored slot, script, level, then the equipped row + 1 (0 none; a row of 255 reads back as none).
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("slot", &TrickIdentity::slot), Byte{});
    v(field("script", &TrickIdentity::script), UvAtMost{0xFFFF, "invalid trick script"});
    v(field("level", &TrickIdentity::level), Byte{});
    v(field("equipped_row", &TrickIdentity::equipped_row), OptBytePlusOne{});
  }
};

enum class DunkStyle : std::uint8_t { Normal = 0, Advanced = 1, Putback = 2 };

// --- The action -------------------------------------------------------------------------------
// Variants in declaration order; the stored tag of every variant but Stealing is 3 + its index.
struct None {
  bool operator==(const None&) const = default;
};
struct Shooting {
  std::size_t hoop = 0;
  float elapsed = 0.0f;       // seconds
  std::uint8_t brevanto = 0;  // special-move level of the shot
  bool fade = false;
  std::uint16_t tick = 0;
  std::uint8_t script = 0;  // jump-shot script row 0..35
  std::uint8_t release = 0;
  std::uint8_t check = 0;
  std::uint8_t end = 0;
  std::uint8_t gate = 0;
  std::uint8_t latest = 0;
  std::uint8_t stall = 0;
  bool operator==(const Shooting&) const = default;
};
struct Dunking {
  std::size_t hoop = 0;
  float elapsed = 0.0f;
  std::array<float, 2> from{};  // take-off point
  std::array<float, 2> to{};    // target
  DunkStyle style = DunkStyle::Normal;
  bool layup = false;
  std::uint16_t tick = 0;
  std::uint8_t release = 0;
  std::uint8_t end = 0;
  std::uint8_t row = 0;  // move row id; 138 and above have no row
  std::optional<bool> hang;
  bool operator==(const Dunking&) const = default;
};
struct Layup {
  std::size_t hoop = 0;
  float elapsed = 0.0f;
  std::array<float, 2> from{};
  std::array<float, 2> to{};
  std::uint16_t tick = 0;
  std::uint8_t release = 0;
  std::uint8_t end = 0;
  std::uint8_t row = 0;
  bool operator==(const Layup&) const = default;
};
struct PumpFake {
  float elapsed = 0.0f;
  std::uint8_t script = 0;  // held script 0..35
  std::uint16_t tick = 0;
  bool operator==(const PumpFake&) const = default;
};
struct Passing {
  float elapsed = 0.0f;
  std::uint8_t row = 0;  // pass row
  std::uint16_t tick = 0;
  bool operator==(const Passing&) const = default;
};
struct Stealing {
  float elapsed = 0.0f;
  bool counter = false;
  std::optional<body::swipe::Swipe> swipe;
  std::optional<body::counter::Stance> stance;
  bool operator==(const Stealing&) const = default;
};
struct Jumping {
  float elapsed = 0.0f;
  bool high = false;
  std::optional<body::block::Jump> block;
  bool operator==(const Jumping&) const = default;
};
struct Trick {
  TrickIdentity id;
  body::trick::Play play;
  bool operator==(const Trick&) const = default;
};
struct Stumbling {
  float elapsed = 0.0f;
  float duration = 0.0f;
  std::optional<body::trick::Reacting> reaction;
  bool operator==(const Stumbling&) const = default;
};
struct Dive {
  std::uint8_t script = 0;  // 0 or 1
  std::uint16_t tick = 0;
  bool operator==(const Dive&) const = default;
};
struct Scoop {
  body::touch::Scooping play;
  bool operator==(const Scoop&) const = default;
};
struct TipJump {
  std::uint8_t script = 0;  // tip kind: 0 the toss winner, 1 or 2 a loser
  std::uint16_t tick = 0;
  float vy = 0.0f;               // feet per tick
  std::array<float, 2> drift{};  // feet per tick
  bool up = false;
  bool operator==(const TipJump&) const = default;
};
struct ReboundJump {
  std::uint8_t script = 0;  // 0..16
  std::uint16_t tick = 0;
  float vy = 0.0f;
  std::array<float, 2> drift{};
  bool up = false;
  std::uint8_t meet = 0;
  std::uint16_t end = 0;
  bool barred = false;
  bool branch = false;
  ClipRef from;
  std::uint16_t airtime = 0;
  std::int32_t word = 0;
  bool operator==(const ReboundJump&) const = default;
};

using ActionValue = std::variant<None, Shooting, Dunking, Layup, PumpFake, Passing, Stealing, Jumping, Trick,
                                 Stumbling, Dive, Scoop, TipJump, ReboundJump>;

struct Action : ActionValue {
  using ActionValue::ActionValue;
  using ActionValue::operator=;
  Action() : ActionValue(None{}) {}

  // Seconds the action has run.
  [[nodiscard]] float elapsed() const;
  [[nodiscard]] bool is_none() const { return std::holds_alternative<None>(*this); }
  template <class T>
  [[nodiscard]] T* get_if() {
    return std::get_if<T>(static_cast<ActionValue*>(this));
  }
  template <class T>
  [[nodiscard]] const T* get_if() const {
    return std::get_if<T>(static_cast<const ActionValue*>(this));
  }
  bool operator==(const Action& other) const {
    return static_cast<const ActionValue&>(*this) == static_cast<const ActionValue&>(other);
  }
};

// --- The player's channels and records ----------------------------------------------------------

// The locomotion clip channel.
struct GaitChannel {
  struct Previous {
    std::uint16_t clip = 0;
    float phase = 0.0f;
    bool operator==(const Previous&) const = default;
    template <class V>
    static void fields(V& v) {
      using namespace field_kinds;
      using fields::field;
      v(field("clip", &Previous::clip), UvAtMost{0xFFFF, "invalid gait row"});
      v(field("phase", &Previous::phase), F32{});
    }
  };
  std::optional<Previous> previous;     // what showed before the last clip change
  std::optional<std::uint16_t> record;  // the gait record in use
  float phase = 0.0f;                   // running frame position of the current clip
  std::int32_t frame = 0;               // phase truncated
  float frame_step = 1.0f / 6.0f;       // frames advanced in the last step
  std::int32_t blend = 0;               // 6 after a clip change, counted down to 0
  std::int32_t facing1024 = 0;
  std::int32_t class_bits = 0;  // 0 standing, 0x400 walk, 0x800 jog, 0x1000 run
  std::array<std::uint16_t, 2> clips{65, 65};
  float stride = 0.0f;
  float low = 0.0f;         // slowest speed of the record, feet per tick
  float high = 0.0f;        // fastest speed, feet per tick
  std::uint16_t clip = 65;  // 65 is the standing clip
  std::uint8_t holding = 0;
  bool moving = false;
  // The live ball hand (1 or 2; 2 picks the second of `clips`) and the handedness byte beside it
  // (1: the moves that read it play for the second hand).
  std::uint8_t side = 2;
  std::uint8_t mark = 0;
  // A clip carried on from a staged scene: the staged animation the player showed and its phase.
  struct Continue {
    std::uint16_t clip = 0;
    float phase = 0.0f;
    bool operator==(const Continue&) const = default;
    template <class V>
    static void fields(V& v) {
      using namespace field_kinds;
      using fields::field;
      v(field("clip", &Continue::clip), UvAtMost{0xFFFF, "invalid gait row"});
      v(field("phase", &Continue::phase), F32{});
    }
  };
  std::optional<Continue> continue_clip;
  bool operator==(const GaitChannel&) const = default;

  // Stored in this order, which is not the declared one: the clip and its phase, the frame, the
  // frame step, the blend count, the two flags (`holding`, `moving`), the facing, the gait class
  // (as a 32-bit family word), the record, the two clips, the three speeds, the hand bytes and
  // the previous clip (the blend's source). `continue_clip` goes with the player's extras.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("clip", &GaitChannel::clip), UvAtMost{0xFFFF, "invalid gait row"});
    v(field("phase", &GaitChannel::phase), F32{});
    v(field("frame", &GaitChannel::frame), Zz{});
    v(field("frame_step", &GaitChannel::frame_step), F32{});
    v(field("blend", &GaitChannel::blend), Zz{});
    v(field("holding", &GaitChannel::holding), Flag{});
    v(field("moving", &GaitChannel::moving), Flag{});
    v(field("facing1024", &GaitChannel::facing1024), Zz{});
    v(field("class_bits", &GaitChannel::class_bits), WordUv{"invalid gait family"});
    v(field("record", &GaitChannel::record),
      Opt<UvAtMost>{"bad gait record flag {}", {0xFFFF, "invalid gait record"}});
    v(field("clips", &GaitChannel::clips), Each<UvAtMost>{{0xFFFF, "invalid gait row"}});
    v(field("stride", &GaitChannel::stride), F32{});
    v(field("low", &GaitChannel::low), F32{});
    v(field("high", &GaitChannel::high), F32{});
    v(field("side", &GaitChannel::side), Byte{});
    v(field("mark", &GaitChannel::mark), Byte{});
    v(field("previous", &GaitChannel::previous), Opt<Rec>{"bad gait blend flag {}"});
    v(field("continue_clip", &GaitChannel::continue_clip), Extra<Opt<Rec>>{{"bad gait blend flag {}"}});
  }
};

// Airstate. `Player::begin_flight` resets it; the flight step gives the later fields their use.
struct Flight {
  std::array<float, 3> velocity{};  // feet per tick
  std::uint32_t word = 0;
  std::array<float, 3> second{};
  std::uint32_t script = 0;  // native script address the flight was started for
  std::int32_t value = 0;
  std::array<float, 3> third{};
  float scalar = 0.0f;
  std::int16_t mark = -1;  // -1 when unset
  std::array<std::uint8_t, 2> bytes{};
  std::array<std::uint16_t, 2> counts{};
  std::array<std::uint8_t, 6> tail{};  // tail[0]: ticks to the release while a leap flies
  // A leap's contacts with defenders: armed by its steps, the defenders it knocked (bit index mod 8)
  // and how many, and the flight's total and elapsed frames.
  bool leap_contact = false;
  bool leap_shove = false;
  std::uint8_t knock_mask = 0;
  std::uint8_t knocks = 0;
  std::uint16_t leap_frames = 0;
  std::uint16_t leap_elapsed = 0;
  bool operator==(const Flight& o) const { return fields::equal(*this, o); }

  // Stored in this order, which is not the declared one and splits `tail`: the velocity, the flags
  // word, the landing counter (`mark`), the second vector, the script, the value, the two plant
  // bytes, the third vector, tail[0], the drag, tail[1..4], the two counts and tail[5] as the
  // closing flag. The leap fields go with the player's extras.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::element;
    using fields::field;
    v(field("velocity", &Flight::velocity), F32{});
    v(field("word", &Flight::word), UvAtMost{0xFFFFFFFF, "invalid flight flags"});
    v(field("mark", &Flight::mark), Zz16{"invalid landing"});
    v(field("second", &Flight::second), F32{});
    v(field("script", &Flight::script), UvAtMost{0xFFFFFFFF, "invalid flight script"});
    v(field("value", &Flight::value), Zz{});
    v(field("bytes", &Flight::bytes), Each<Byte>{});
    v(field("third", &Flight::third), F32{});
    v(element("tail[0]", &Flight::tail, 0), Byte{});
    v(field("scalar", &Flight::scalar), F32{});
    v(element("tail[1]", &Flight::tail, 1), Byte{});
    v(element("tail[2]", &Flight::tail, 2), Byte{});
    v(element("tail[3]", &Flight::tail, 3), Byte{});
    v(element("tail[4]", &Flight::tail, 4), Byte{});
    v(element("counts[0]", &Flight::counts, 0), UvAtMost{0xFFFF, "invalid flight airtime"});
    v(element("counts[1]", &Flight::counts, 1), UvAtMost{0xFFFF, "invalid flight updates aloft"});
    v(element("tail[5]", &Flight::tail, 5), Flag{});
    v(field("leap_contact", &Flight::leap_contact), Extra<Flag>{});
    v(field("leap_shove", &Flight::leap_shove), Extra<Flag>{});
    v(field("knock_mask", &Flight::knock_mask), Extra<Byte>{});
    v(field("knocks", &Flight::knocks), Extra<Byte>{});
    v(field("leap_frames", &Flight::leap_frames), Extra<UvAtMost>{{0xFFFF, kOutOfRange}});
    v(field("leap_elapsed", &Flight::leap_elapsed), Extra<UvAtMost>{{0xFFFF, kOutOfRange}});
  }
};

// One of a stand's two script clocks.
struct StandClock {
  std::uint16_t state = 2;  // 1 playing, 2 none
  std::uint16_t script = 0;
  bool operator==(const StandClock&) const = default;
};

// A stand (held stance). Its rules belong to the stand tick; `walk` reads the clocks only.
struct Stand {
  struct Plant {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    float x = 0.0f;
    float z = 0.0f;
    bool operator==(const Plant&) const = default;
    template <class V>
    static void fields(V& v) {
      using namespace field_kinds;
      using fields::field;
      v(field("a", &Plant::a), Byte{});
      v(field("b", &Plant::b), Byte{});
      v(field("x", &Plant::x), F32{});
      v(field("z", &Plant::z), F32{});
    }
  };
  // The stand's kind, as its starter names it (27..33 the box-out stands).
  std::uint8_t script = 0;  // stand script, below 59
  // The stand's step run: its shown clip and frame (`record`, `frame`), its fade (`span`), the
  // stand's tick (`tick`) and the hand flag, handedness and mirror it started with (`handed`,
  // `side`, `left`).
  body::trick::Run run;
  // The pose the stand started from (its base clip then), absent when it started without poses.
  ClipRef from;
  // The value and block carried from one stand to the next.
  std::optional<Plant> plant;
  bool operator==(const Stand&) const = default;
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("script", &Stand::script), Byte{});
    v(field("run", &Stand::run), Sec{});
    v(field("from", &Stand::from), Sec{});
    v(field("plant", &Stand::plant), Opt<Rec>{"bad plant flag {}"});
  }

  // The stand's two script clocks, a view of its run: the first plays the clip the run shows, the
  // second the clip its fade goes to; `second` selects the second while the fade runs.
  [[nodiscard]] std::array<StandClock, 2> clocks() const;
  [[nodiscard]] bool second() const { return run.span.has_value() && run.span->blend; }
};

// Where a player looks; kept by the world, read by the client's head turning.
struct HeadLook {
  struct Aim {
    std::uint8_t kind = 0;
    std::uint8_t value = 0;
    std::array<float, 3> point{};
    bool operator==(const Aim&) const = default;
  };
  std::int32_t target = -1;  // look target player, -1 none
  std::int32_t value = 1;
  std::uint32_t word = 0;
  std::uint16_t serial = 0;
  std::uint8_t bits = 0;   // at most 7
  std::uint8_t picks = 0;  // below 16
  std::optional<std::uint8_t> player;
  // No aim is look-aim kind 0: a present aim never has kind 0.
  std::optional<Aim> aim;
  bool operator==(const HeadLook&) const = default;

  // Stored in this order: the two bytes, the target, the value, the player, the look word, the
  // aim and the serial.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("bits", &HeadLook::bits), Byte{});
    v(field("picks", &HeadLook::picks), Byte{});
    v(field("target", &HeadLook::target), Zz{});
    v(field("value", &HeadLook::value), Zz{});
    v(field("player", &HeadLook::player), OptByte{});
    v(field("word", &HeadLook::word), UvAtMost{0xFFFFFFFF, "invalid look bits"});
    v(field("aim", &HeadLook::aim), Sec{});
    v(field("serial", &HeadLook::serial), UvAtMost{0xFFFF, "invalid look picks"});
  }
};

// The entry of a scripted move (World::begin_script): the pose the player showed when the move
// began (absent when he showed none), the move's native script, and the two flags it began with.
// A player without one has begun no move since he was made.
struct ChannelStart {
  ClipRef from;
  std::uint32_t script = 0;
  std::uint8_t hand = 0;    // 1: the ball hand was the second hand
  std::uint8_t mirror = 0;  // 1: the move plays mirrored (he stood on his mirror side)
  bool operator==(const ChannelStart&) const = default;
  // Stored script first.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("script", &ChannelStart::script), UvAtMost{0xFFFFFFFF, "invalid channel script"});
    v(field("from", &ChannelStart::from), Sec{});
    v(field("hand", &ChannelStart::hand), Flag{});
    v(field("mirror", &ChannelStart::mirror), Flag{});
  }
};

// The world step's facing lock, as the body step sees it.
struct FaceLock {
  bool active = false;
  std::uint32_t word = 0;     // not read by the body step
  std::uint32_t heading = 0;  // 1024ths of a turn, low 10 bits used
};

// What one body step released.
struct StepOutcome {
  enum class Kind : std::uint8_t { Nothing, ShotReleased, DunkReleased, LayupReleased, SwipeStrike };
  Kind kind = Kind::Nothing;
  std::size_t hoop = 0;  // for the three releases
  bool operator==(const StepOutcome&) const = default;
};

// --- The player ---------------------------------------------------------------------------------
// The fields the player record stores come first, in its order; the extras after them are kept by
// the world snapshot's per-player extras.
struct Player {
  std::size_t team = 0;
  std::array<float, 10> ratings{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  float reach = 10.2011f;           // native units, 1.5694 to the foot; always above 0
  std::array<float, 2> position{};  // (x, z); x in -48..48, z in -32.5..32.5 after a step
  float facing = 0.0f;
  float speed = 0.0f;           // feet per second along `course`
  std::uint8_t locomotion = 0;  // 0 standing, 1 walking, 2 running, 3 turbo running
  Action action;
  std::uint16_t action_buttons = 0;
  std::optional<std::array<TrickIdentity, 11>> native_tricks;
  std::optional<std::uint16_t> native_dunks;  // at most 0x7FF
  float height = 0.0f;                        // feet above the floor
  float turbo = 1.0f;                         // fill of the pool he uses, 0..1
  GaitChannel gait;
  std::uint32_t pass_kind = 4;
  std::int32_t received_flight = 0;                 // -1..65535
  std::uint16_t weight = 200;                       // never 0
  std::optional<std::array<float, 3>> body_scales;  // the first is the stride scale
  float rise = 0.0f;                                // height gained in the last body step
  std::uint16_t catch_wait = 0;
  // A trick of his that is to end in a fumble: the flag and the ticks before the ball comes loose.
  bool fumble = false;
  std::uint16_t fumble_delay = 0;
  std::uint16_t cooldown = 0;
  // 1 while a basket's celebration waits for him as the last scorer: set at the tick's end, started
  // and cleared once he stands on the floor in a dead ball.
  std::uint8_t tick_flag = 0;
  std::optional<Stand> stand;
  std::uint16_t timer = 0;
  // [0] the box-out seeker flag (on a boxer), [3] the box-out held flag (on the boxed player);
  // [1] limits turning while holding; [2] forces stick-proportional speed.
  std::array<std::uint8_t, 4> body_flags{};
  // The box-out links: [0] the player he boxes out, [1] the player boxing him out.
  std::array<std::optional<std::uint8_t>, 2> box_out{};
  std::int32_t face_time = 60;
  HeadLook head_look;
  std::uint8_t move_mark = 0;
  std::uint8_t hold_state = 0;  // 255 none
  std::optional<ChannelStart> channel_start;
  float course = 0.0f;   // direction of travel
  float heading = 0.0f;  // the heading the body turns toward
  std::array<std::int64_t, 4> lock_state{-1, -1, 0, 0};
  std::array<std::int32_t, 7> facing_history{};  // 1024ths, newest first
  Flight flight;
  std::uint8_t flight_mark = 0;  // the hanging byte: 1 while he hangs on a rim
  std::array<float, 3> aim_point{};

  // --- Extras (the world snapshot's item 62) ---
  bool press_latch = false;
  std::uint16_t press_window = 0;
  // The frame limit of his script replays (0xFFFF none): a landing tick a flight asks for.
  std::uint16_t script_limit = 0xFFFF;
  // Set by the steps of his running move, cleared when his action is None.
  bool move_busy = false;
  // 1 while his chosen gait record shows clip 704, the holder's post-up gait (set by the gait choice,
  // cleared once he is in a move).
  std::uint8_t clip704_gait = 0;
  // The console's attribute byte of a player; bit 0x8 marks him idle (a holder standing idle takes
  // stand 10). Nothing in the match sets it.
  std::uint8_t attributes = 0;
  // His record's left-handed flag, copied when the match is set up.
  bool left_handed = false;
  bool operator==(const Player& o) const { return fields::equal(*this, o); }

  // The player record: the stored fields in order, then the extras.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("team", &Player::team), Uv{});
    v(field("ratings", &Player::ratings), F32{});
    v(field("reach", &Player::reach), F32{});
    v(field("position", &Player::position), F32{});
    v(field("facing", &Player::facing), F32{});
    v(field("speed", &Player::speed), F32{});
    v(field("locomotion", &Player::locomotion), ByteIn{0, 3, "bad gait {}"});
    v(field("action", &Player::action), Sec{});
    v(field("action_buttons", &Player::action_buttons), UvAtMost{0xFFFF, "invalid action buttons"});
    v(field("native_tricks", &Player::native_tricks), Opt<Each<Rec>>{"bad native trick slots flag {}"});
    v(field("native_dunks", &Player::native_dunks),
      Opt<UvAtMost>{"bad dunk slots flag {}", {0xFFFF, "invalid dunk slots"}});
    v(field("height", &Player::height), F32{});
    v(field("turbo", &Player::turbo), F32{});
    v(field("gait", &Player::gait), Rec{});
    v(field("pass_kind", &Player::pass_kind), UvAtMost{0xFFFFFFFF, "invalid pass_kind"});
    v(field("received_flight", &Player::received_flight), Zz{});
    v(field("weight", &Player::weight), UvAtMost{0xFFFF, "invalid weight"});
    v(field("body_scales", &Player::body_scales), Opt<F32>{"bad body flag {}"});
    v(field("rise", &Player::rise), F32{});
    v(field("catch_wait", &Player::catch_wait), UvAtMost{0xFFFF, "invalid bar"});
    v(field("fumble", &Player::fumble), Flag{});
    v(field("fumble_delay", &Player::fumble_delay), UvAtMost{0xFFFF, "invalid fumble"});
    v(field("cooldown", &Player::cooldown), UvAtMost{0xFFFF, "invalid cooldown"});
    v(field("tick_flag", &Player::tick_flag), Flag{});
    v(field("stand", &Player::stand), Opt<Rec>{"bad stand flag {}"});
    v(field("timer", &Player::timer), UvAtMost{0xFFFF, "invalid stand count"});
    v(field("body_flags", &Player::body_flags), Each<Flag>{});
    v(field("box_out", &Player::box_out), Each<OptByte>{});
    v(field("face_time", &Player::face_time), Zz{});
    v(field("head_look", &Player::head_look), Rec{});
    v(field("move_mark", &Player::move_mark), Flag{});
    v(field("hold_state", &Player::hold_state), Byte{});
    v(field("channel_start", &Player::channel_start), Opt<Rec>{"bad channel start flag {}"});
    v(field("course", &Player::course), F32{});
    v(field("heading", &Player::heading), F32{});
    v(field("lock_state", &Player::lock_state), Each<Iv>{});
    v(field("facing_history", &Player::facing_history), Each<Zz>{});
    v(field("flight", &Player::flight), Rec{});
    v(field("flight_mark", &Player::flight_mark), Flag{});
    v(field("aim_point", &Player::aim_point), F32{});
    v(field("press_latch", &Player::press_latch), Extra<Flag>{});
    v(field("press_window", &Player::press_window), Extra<UvAtMost>{{0xFFFF, kOutOfRange}});
    v(field("script_limit", &Player::script_limit), Extra<UvAtMost>{{0xFFFF, kOutOfRange}});
    v(field("move_busy", &Player::move_busy), Extra<Flag>{});
    v(field("clip704_gait", &Player::clip704_gait), Extra<Byte>{});
    v(field("attributes", &Player::attributes), Extra<Byte>{});
    v(field("left_handed", &Player::left_handed), Extra<Flag>{});
  }

  // A player of team 0 at centre court facing +z, every other field as a new player has it.
  Player() = default;
  Player(std::size_t team, std::array<float, 2> position, float facing);

  // Stands still at `at` facing `facing` (his movement direction and wanted facing too), on the
  // floor, in action None: where a restart or the opening toss puts him.
  void stop_at(std::array<float, 2> at, float facing);

  // Sets the weight; 0 becomes 1.
  [[nodiscard]] Player with_weight(std::uint16_t weight) const;

  // One tick of the body: action timers, the simple airborne arcs, ending actions, and the
  // facing history. `holding` is whether he holds the ball; `tables` are the world's installed
  // step tables (a pump fake ends by them).
  StepOutcome step(const steps::StepTables& tables, const input::Input& input, bool holding,
                   const FaceLock& lock);
  // Stick locomotion. `step` calls it at scale 1 with no action, 0.5 while passing, 0.4 during
  // an empty-handed steal; the world calls it at scale 1 with no lock.
  void walk(const input::Input& input, bool holding, const FaceLock& lock, float scale);

  // Planar velocity along `course`, feet per second.
  [[nodiscard]] std::array<float, 2> velocity() const;
  // In a dunk whose move leaps and whose leap has not ended.
  [[nodiscard]] bool leaping(const steps::StepTables& tables) const;

  void begin_flight();
  void start_dive(std::uint8_t script);
  void start_dunk(std::size_t hoop, std::array<float, 2> to, DunkStyle style, std::uint8_t row,
                  std::uint8_t release, std::uint8_t end);
  void start_layup(std::size_t hoop, std::array<float, 2> to, std::uint8_t row, std::uint8_t release,
                   std::uint8_t end);
  // `script` must be below 36.
  void start_shot(std::size_t hoop, std::array<float, 2> target, std::uint8_t level, bool fade,
                  std::size_t script);
};

// --- Tricks ------------------------------------------------------------------------------------
// A player's eleven native trick slots are read by chord: the four high bits of a byte are the
// modifier buttons 0x10, 0x20, 0x40 and 0x80 held.
struct NativeTricks {
  // The slot a chord names: all four 0; three buttons 1..4 (0x80 missing, 0x40, 0x20, 0x10
  // missing); two buttons 5..10 (0x10+0x20, 0x10+0x40, 0x10+0x80, 0x20+0x40, 0x20+0x80,
  // 0x40+0x80); fewer than two none.
  [[nodiscard]] static std::optional<std::uint8_t> slot(std::uint8_t chord) noexcept;

  // Each slot's fixed level, and the trick each slot plays for a player without equipped tricks.
  static constexpr std::array<std::uint8_t, 11> kLevels{4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2};
  static constexpr std::array<std::uint16_t, 11> kDefaultTricks{20, 17, 19, 22, 12, 16, 56, 57, 63, 66, 69};
  // Slot `slot` (0..10) of player p: his equipped record there, else the slot's default trick at its
  // level, not equipped. A slot past 10 is a broken invariant.
  [[nodiscard]] static TrickIdentity of(const Player& p, std::uint8_t slot);
};

// A trick's length in seconds, for the trick id in the word's high 16 bits: max(length, 0) / 60.
[[nodiscard]] float trick_seconds(const steps::StepTables& tables, std::int32_t word);

}  // namespace kovo_sim::body::player
