// The player record of the world snapshot: the codecs of the action, the move records of its kinds
// and the look aim, and the player's extras; his fields and records that have field lists are
// walked through them.
#include "kovo_sim/snapshot/player_record.hpp"

#include <limits>

#include "kovo_sim/snapshot/snapshot.hpp"

namespace kovo_sim::snapshot {

namespace {

using namespace body::player;

// A uv of a 16-bit field: above 65535 `message`.
Result<std::uint16_t> u16_in(Reader& r, std::string_view message) {
  std::uint16_t v = 0;
  KOVO_TRY_VOID(read_as(r, kind::UvAtMost{0xFFFF, message}, v));
  return v;
}

// A uv of a 16-bit field kept as its low 16 bits (the writer never writes more).
Result<std::uint16_t> low16_in(Reader& r) {
  // Unlike u16_in this never refuses a large value: 65537 comes back as 1.
  KOVO_TRY(const std::uint64_t v, r.uv());
  return static_cast<std::uint16_t>(v & 0xFFFF);
}

// --- The move records of the action kinds ---

void swipe_out(Writer& w, const body::swipe::Swipe& s) {
  // Nothing in the record names or separates its fields, so swipe_in has to read them in exactly
  // this order. The same holds for each pair of writer and reader below.
  w.byte(s.script);
  w.uv(s.record);
  clip_out(w, s.from);
  w.uv(s.tick);
  w.flag(s.tested);
}
Result<body::swipe::Swipe> swipe_in(Reader& r) {
  body::swipe::Swipe s;
  KOVO_TRY(s.script, r.u8());
  KOVO_TRY(s.record, u16_in(r, "invalid swipe record"));
  KOVO_TRY(s.from, inline_clip_in(r, "bad swipe clip flag {}", "invalid swipe clip"));
  KOVO_TRY(s.tick, u16_in(r, "invalid swipe tick"));
  KOVO_TRY(s.tested, r.flag());
  return s;
}

void stance_out(Writer& w, const body::counter::Stance& s) {
  w.byte(s.script);
  run_out(w, s.run);
  clip_out(w, s.from);
  w.zz(s.word);
}
Result<body::counter::Stance> stance_in(Reader& r) {
  body::counter::Stance s;
  KOVO_TRY(s.script, r.u8());
  KOVO_TRY(s.run, run_in(r));
  KOVO_TRY(s.from, clip_in(r));
  // Read at 64 bits and narrowed by hand, so a value such as 2147483648 is refused with the
  // stance's own message instead of wrapping in the cast.
  KOVO_TRY(const std::int64_t word, r.iv());
  if (word < std::numeric_limits<std::int32_t>::min() || word > std::numeric_limits<std::int32_t>::max()) {
    return refuse("invalid stance facing");
  }
  s.word = static_cast<std::int32_t>(word);
  return s;
}

void block_out(Writer& w, const body::block::Jump& j) {
  w.byte(j.script);
  w.flag(j.branch);
  clip_out(w, j.from);
  w.uv(j.tick);
  w.zz(j.word);
  w.f(j.vy);
  w.f2(j.drift);
  w.flag(j.up);
  w.byte(j.meet);
  w.uv(j.airtime);
  w.uv(j.flown);
  w.flag(j.turbo);
}
Result<body::block::Jump> block_in(Reader& r) {
  body::block::Jump j;
  KOVO_TRY(j.script, r.u8());
  KOVO_TRY(j.branch, r.flag());
  KOVO_TRY(j.from, inline_clip_in(r, "bad block clip flag {}", "invalid block clip"));
  // The tick, the airtime and the flight count are each limited to 65535 under their own message,
  // so a refusal tells which of them was wrong.
  KOVO_TRY(j.tick, u16_in(r, "invalid block tick"));
  KOVO_TRY(j.word, r.i32());
  KOVO_TRY(j.vy, r.f());
  KOVO_TRY(j.drift, r.f2());
  KOVO_TRY(j.up, r.flag());
  KOVO_TRY(j.meet, r.u8());
  KOVO_TRY(j.airtime, u16_in(r, "invalid block airtime"));
  KOVO_TRY(j.flown, u16_in(r, "invalid block flight"));
  KOVO_TRY(j.turbo, r.flag());
  return j;
}

// The record holds the play's fields up to `from`; `knock`, `landed` and `victim` go with the
// player's extras.
void play_out(Writer& w, const body::trick::Play& p) {
  run_out(w, p.run);
  w.f2(p.drift);
  w.zz(p.word);
  w.byte(p.row);
  w.byte(p.window);
  write_as(w, kind::OptBytePlusOne{}, p.faked);
  clip_out(w, p.from);
}
Result<body::trick::Play> play_in(Reader& r) {
  // `knock`, `landed` and `victim` keep their defaults here until player_extras_in fills them.
  body::trick::Play p;
  KOVO_TRY(p.run, run_in(r));
  KOVO_TRY(p.drift, r.f2());
  KOVO_TRY(p.word, r.i32());
  KOVO_TRY(p.row, r.u8());
  KOVO_TRY(p.window, r.u8());
  KOVO_TRY_VOID(read_as(r, kind::OptBytePlusOne{}, p.faked));
  KOVO_TRY(p.from, clip_in(r));
  return p;
}

// `shove` goes with the player's extras.
void reacting_out(Writer& w, const body::trick::Reacting& x) {
  w.byte(x.script);
  run_out(w, x.run);
  clip_out(w, x.from);
  w.f2(x.drift);
  w.f(x.vy);
  w.flag(x.up);
  w.byte(x.window);
}
Result<body::trick::Reacting> reacting_in(Reader& r) {
  // `shove` keeps its default until player_extras_in reads it.
  body::trick::Reacting x;
  KOVO_TRY(x.script, r.u8());
  KOVO_TRY(x.run, run_in(r));
  KOVO_TRY(x.from, clip_in(r));
  KOVO_TRY(x.drift, r.f2());
  KOVO_TRY(x.vy, r.f());
  KOVO_TRY(x.up, r.flag());
  KOVO_TRY(x.window, r.u8());
  return x;
}

void scooping_out(Writer& w, const body::touch::Scooping& s) {
  run_out(w, s.run);
  clip_out(w, s.from);
  w.zz(s.facing);
}
Result<body::touch::Scooping> scooping_in(Reader& r) {
  body::touch::Scooping s;
  KOVO_TRY(s.run, run_in(r));
  KOVO_TRY(s.from, clip_in(r));
  KOVO_TRY(s.facing, r.i32());
  return s;
}

// An optional record behind a tag byte.
template <class T, class Out>
void optional_out(Writer& w, const std::optional<T>& v, Out out) {
  // The flag is written even when there is no value, since the reader needs it to know whether a
  // record follows.
  w.flag(v.has_value());
  if (v) out(w, *v);
}
template <class T, class In>
Result<std::optional<T>> optional_in(Reader& r, std::string_view flag, In in) {
  // `flag` is the message for a bad tag byte, not the tag itself; an error inside the record comes
  // from `in` and is passed on unchanged.
  KOVO_TRY(const bool present, r.tag(flag));
  if (!present) return std::optional<T>{};
  KOVO_TRY(T v, in(r));
  return std::optional<T>{std::move(v)};
}

// --- The action kinds ---
// The tag of each kind, by its place in Action.
constexpr std::array<std::uint8_t, 14> kActionTags{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 12, 13};

// The hoop, elapsed time and the two points that dunks and lay-ups begin with.
template <class A>
void approach_out(Writer& w, const A& a) {
  // Dunking and Layup share this opening by having members of the same names; each writes its own
  // fields after it.
  w.uv(a.hoop);
  w.f(a.elapsed);
  w.f2(a.from);
  w.f2(a.to);
}
template <class A>
Result<void> approach_in(Reader& r, A& a) {
  KOVO_TRY(a.hoop, r.index());
  KOVO_TRY(a.elapsed, r.f());
  KOVO_TRY(a.from, r.f2());
  KOVO_TRY(a.to, r.f2());
  return {};
}

// Writes what follows the tag, one overload for each kind. The field order of an overload is the
// order in which the kind's case in kind_in reads, so the two must change together.
struct ActionOut {
  Writer& w;
  // The tag is the whole record of this kind, which is what lets quick_take finish after one byte.
  void operator()(const None&) const {}
  void operator()(const Shooting& a) const {
    w.uv(a.hoop);
    w.f(a.elapsed);
    w.byte(a.brevanto);
    w.flag(a.fade);
    w.uv(a.tick);
    // Seven single bytes, in the same order as the list of pointers in kind_in; swapping two names
    // in one list alone would exchange their values without any error.
    for (const std::uint8_t b : {a.script, a.release, a.check, a.end, a.gate, a.latest, a.stall}) w.byte(b);
  }
  void operator()(const Dunking& a) const {
    approach_out(w, a);
    // Stored as the enum's number, which dunk_style_in checks on the way back.
    w.byte(static_cast<std::uint8_t>(a.style));
    w.flag(a.layup);
    w.uv(a.tick);
    w.byte(a.release);
    w.byte(a.end);
    w.byte(a.row);
    hang_out(w, a.hang);
  }
  void operator()(const Layup& a) const {
    approach_out(w, a);
    w.uv(a.tick);
    w.byte(a.release);
    w.byte(a.end);
    w.byte(a.row);
  }
  void operator()(const PumpFake& a) const {
    w.f(a.elapsed);
    w.byte(a.script);
    w.uv(a.tick);
  }
  void operator()(const Passing& a) const {
    w.f(a.elapsed);
    w.byte(a.row);
    w.uv(a.tick);
  }
  void operator()(const Stealing& a) const {
    w.f(a.elapsed);
    w.flag(a.counter);
    // The two records have separate flags, so either, both or neither may be present.
    optional_out(w, a.swipe, swipe_out);
    optional_out(w, a.stance, stance_out);
  }
  void operator()(const Jumping& a) const {
    w.f(a.elapsed);
    w.flag(a.high);
    optional_out(w, a.block, block_out);
  }
  void operator()(const Trick& a) const {
    write_fields(w, a.id);
    play_out(w, a.play);
  }
  void operator()(const Stumbling& a) const {
    w.f(a.elapsed);
    w.f(a.duration);
    optional_out(w, a.reaction, reacting_out);
  }
  void operator()(const Dive& a) const {
    w.byte(a.script);
    w.uv(a.tick);
  }
  void operator()(const Scoop& a) const { scooping_out(w, a.play); }
  void operator()(const TipJump& a) const {
    w.byte(a.script);
    w.uv(a.tick);
    w.f(a.vy);
    w.f2(a.drift);
    w.flag(a.up);
  }
  void operator()(const ReboundJump& a) const {
    w.byte(a.script);
    w.uv(a.tick);
    w.f(a.vy);
    w.f2(a.drift);
    w.flag(a.up);
    w.byte(a.meet);
    w.uv(a.end);
    w.flag(a.barred);
    w.flag(a.branch);
    clip_out(w, a.from);
    w.uv(a.airtime);
    w.zz(a.word);
  }
};

// The tag has already been consumed, so each case starts at the kind's first field. The case
// numbers are stored tags and not places in Action, and have to agree with kActionTags.
Result<Action> kind_in(Reader& r, std::uint8_t tag) {
  switch (tag) {
    case 0:
      return Action{None{}};
    case 1: {
      Shooting a;
      KOVO_TRY(a.hoop, r.index());
      KOVO_TRY(a.elapsed, r.f());
      KOVO_TRY(a.brevanto, r.u8());
      KOVO_TRY(a.fade, r.flag());
      KOVO_TRY(a.tick, low16_in(r));
      // Pointers let the loop store into the fields themselves; a failed read returns from kind_in
      // at once and the half-filled action is dropped.
      for (std::uint8_t* b : {&a.script, &a.release, &a.check, &a.end, &a.gate, &a.latest, &a.stall}) {
        KOVO_TRY(*b, r.u8());
      }
      return Action{a};
    }
    case 2: {
      Dunking a;
      KOVO_TRY_VOID(approach_in(r, a));
      KOVO_TRY(const std::uint8_t style, r.u8());
      // The byte is checked before it becomes a DunkStyle, so the action never holds a number
      // outside the known styles.
      KOVO_TRY(a.style, dunk_style_in(style));
      KOVO_TRY(a.layup, r.flag());
      // Shots, dunks, lay-ups, pump fakes, passes and rebound jumps cut the tick to its low 16
      // bits, while dives and tip jumps refuse one above 65535.
      KOVO_TRY(a.tick, low16_in(r));
      KOVO_TRY(a.release, r.u8());
      KOVO_TRY(a.end, r.u8());
      KOVO_TRY(a.row, r.u8());
      KOVO_TRY(a.hang, hang_in(r));
      return Action{a};
    }
    case 3: {
      Layup a;
      KOVO_TRY_VOID(approach_in(r, a));
      KOVO_TRY(a.tick, low16_in(r));
      KOVO_TRY(a.release, r.u8());
      KOVO_TRY(a.end, r.u8());
      KOVO_TRY(a.row, r.u8());
      return Action{a};
    }
    case 4: {
      PumpFake a;
      KOVO_TRY(a.elapsed, r.f());
      KOVO_TRY(a.script, r.u8());
      KOVO_TRY(a.tick, low16_in(r));
      return Action{a};
    }
    case 5: {
      Passing a;
      KOVO_TRY(a.elapsed, r.f());
      KOVO_TRY(a.row, r.u8());
      KOVO_TRY(a.tick, low16_in(r));
      return Action{a};
    }
    case 6: {
      Stealing a;
      KOVO_TRY(a.elapsed, r.f());
      KOVO_TRY(a.counter, r.flag());
      KOVO_TRY(a.swipe, optional_in<body::swipe::Swipe>(r, "bad swipe flag {}", swipe_in));
      KOVO_TRY(a.stance, optional_in<body::counter::Stance>(r, "bad stance flag {}", stance_in));
      return Action{a};
    }
    case 7: {
      Jumping a;
      KOVO_TRY(a.elapsed, r.f());
      KOVO_TRY(a.high, r.flag());
      KOVO_TRY(a.block, optional_in<body::block::Jump>(r, "bad block flag {}", block_in));
      return Action{a};
    }
    case 8: {
      Trick a;
      KOVO_TRY_VOID(read_fields(r, a.id));
      KOVO_TRY(a.play, play_in(r));
      return Action{a};
    }
    case 9: {
      Stumbling a;
      KOVO_TRY(a.elapsed, r.f());
      KOVO_TRY(a.duration, r.f());
      KOVO_TRY(a.reaction, optional_in<body::trick::Reacting>(r, "bad reaction flag {}", reacting_in));
      return Action{a};
    }
    case 11: {
      Dive a;
      KOVO_TRY(a.script, r.u8());
      KOVO_TRY(a.tick, u16_in(r, "invalid dive tick"));
      return Action{a};
    }
    case 12: {
      TipJump a;
      KOVO_TRY(a.script, r.u8());
      KOVO_TRY(a.tick, u16_in(r, "tip jump tick out of range"));
      KOVO_TRY(a.vy, r.f());
      KOVO_TRY(a.drift, r.f2());
      // Written as a plain flag like the others, but read through tag so that a bad byte gets a
      // message of its own.
      KOVO_TRY(a.up, r.tag("bad tip jump flag {}"));
      return Action{a};
    }
    case 13: {
      ReboundJump a;
      KOVO_TRY(a.script, r.u8());
      KOVO_TRY(a.tick, low16_in(r));
      KOVO_TRY(a.vy, r.f());
      KOVO_TRY(a.drift, r.f2());
      KOVO_TRY(a.up, r.flag());
      KOVO_TRY(a.meet, r.u8());
      // `tick` and `end` are cut to 16 bits, whereas `airtime` below is refused when it does not
      // fit.
      KOVO_TRY(a.end, low16_in(r));
      KOVO_TRY(a.barred, r.flag());
      KOVO_TRY(a.branch, r.flag());
      KOVO_TRY(a.from, inline_clip_in(r, "bad rebound clip flag {}", "invalid rebound clip"));
      KOVO_TRY(a.airtime, u16_in(r, "invalid rebound airtime"));
      KOVO_TRY(a.word, r.i32());
      return Action{a};
    }
    case 14: {
      Scoop a;
      KOVO_TRY(a.play, scooping_in(r));
      return Action{a};
    }
    default:
      // Tag 10 ends up here as well as everything from 15 up, since kActionTags goes from 9 to 11.
      return refuse("bad action {}", tag);
  }
}

}  // namespace

// --- Dunk style, action ---

Result<DunkStyle> dunk_style_in(std::uint8_t byte) {
  // Styles 0, 1 and 2 pass; the test comes before the cast because the cast itself checks nothing.
  if (byte > 2) return refuse("bad dunk style {}", byte);
  return static_cast<DunkStyle>(byte);
}

void action_out(Writer& w, const Action& action) {
  // The place in the variant is translated into the stored tag: places 0 to 9 keep their number,
  // place 10 is stored as 11 and place 11 as 14. Reordering Action's kinds therefore needs the
  // table reordered too.
  w.byte(kActionTags[action.index()]);
  std::visit(ActionOut{w}, static_cast<const ActionValue&>(action));
}

Result<Action> action_in(Reader& r) {
  KOVO_TRY(const std::uint8_t tag, r.u8());
  return kind_in(r, tag);
}

// --- Look aim ---

void look_aim_out(Writer& w, const std::optional<HeadLook::Aim>& aim) {
  // Kind 0 on the stream means no aim, so an aim that is present needs a nonzero kind to be read
  // back as one.
  if (!aim) {
    w.byte(0);
    return;
  }
  w.byte(aim->kind);
  // Only kinds 1 to 3 have data after the kind byte. Whatever `value` or `point` holds for another
  // kind is not stored and comes back as the default.
  switch (aim->kind) {
    case 1:
      w.byte(aim->value);
      break;
    case 2:
      // Reduced to 0 or 1, so a value of 7 comes back as 1.
      w.flag(aim->value != 0);
      break;
    case 3:
      w.f3(aim->point);
      break;
    default:
      break;
  }
}

Result<std::optional<HeadLook::Aim>> look_aim_in(Reader& r) {
  KOVO_TRY(const std::uint8_t kind, r.u8());
  // Kinds 4 and 5 are accepted although no branch below reads anything for them: the kind byte is
  // their whole record.
  if (kind > 5) return refuse("bad look aim {}", kind);
  if (kind == 0) return std::optional<HeadLook::Aim>{};
  HeadLook::Aim aim;
  aim.kind = kind;
  if (kind == 1) {
    KOVO_TRY(aim.value, r.u8());
  } else if (kind == 2) {
    KOVO_TRY_VOID(read_as(r, kind::Flag{}, aim.value));
  } else if (kind == 3) {
    KOVO_TRY(aim.point, r.f3());
  }
  return std::optional<HeadLook::Aim>{aim};
}

// --- The player's extras ---

void player_extras_out(Writer& w, const Player& p) {
  // Holds what the main records leave out: the extras of the player, his gait and his flight, then
  // those of the current action. player_extras_in reads them back in this order.
  write_extras(w, p);
  write_extras(w, p.gait);
  write_extras(w, p.flight);
  // No tag says which action extras follow; the reader works it out from the action it already
  // has.
  if (const auto* trick = p.action.get_if<Trick>()) {
    w.flag(trick->play.knock);
    w.flag(trick->play.landed);
    write_as(w, kind::OptByte{}, trick->play.victim);
  } else if (const auto* stumble = p.action.get_if<Stumbling>(); stumble && stumble->reaction) {
    // A stumble without a reaction writes nothing here, and neither does any action other than a
    // trick or a stumble.
    w.flag(stumble->reaction->shove);
  }
}

Result<void> player_extras_in(Reader& r, Player& p) {
  KOVO_TRY_VOID(read_extras(r, p));
  KOVO_TRY_VOID(read_extras(r, p.gait));
  KOVO_TRY_VOID(read_extras(r, p.flight));
  // The action, and for a stumble its reaction, must already be in `p`. With another action in
  // place the wrong number of bytes would be taken and everything after them misread.
  if (auto* trick = p.action.get_if<Trick>()) {
    KOVO_TRY(trick->play.knock, r.flag());
    KOVO_TRY(trick->play.landed, r.flag());
    KOVO_TRY_VOID(read_as(r, kind::OptByte{}, trick->play.victim));
  } else if (auto* stumble = p.action.get_if<Stumbling>(); stumble && stumble->reaction) {
    KOVO_TRY(stumble->reaction->shove, r.flag());
  }
  return {};
}

// --- The player ---

void player(Writer& w, const Player& p) { write_fields(w, p); }

Result<Player> player_in(Reader& r) {
  Player p;
  // The field list drives both directions, so a field added to it is written and read without a
  // change here. The extras are not part of this call.
  KOVO_TRY_VOID(read_fields(r, p));
  return p;
}

Result<GaitChannel> gait_channel_in(Reader& r) {
  GaitChannel g;
  KOVO_TRY_VOID(read_fields(r, g));
  return g;
}

void put(Writer& w, const Player& p) { player(w, p); }
// Read in place over the fresh record the list reader makes: a player is large, and a read into a
// temporary would move it.
Result<void> take(Reader& r, Player& p) { return read_fields(r, p); }
void put(Writer& w, const Action& action) { action_out(w, action); }
Result<void> take(Reader& r, Action& action) { return detail::take_with(r, action, action_in); }
void put(Writer& w, const std::optional<HeadLook::Aim>& aim) { look_aim_out(w, aim); }
Result<void> take(Reader& r, std::optional<HeadLook::Aim>& aim) {
  return detail::take_with(r, aim, look_aim_in);
}

// --- The plain cases, read in place ---

bool quick_take(Reader& r, Action& action) {
  // No action is the kind most players are in: its tag alone.
  std::uint8_t tag = 0;
  // Any tag but 0 gives false and leaves `action` as it was, so the full reader is needed for it.
  if (!r.quick_byte_to(0, tag)) return false;
  action = Action{None{}};
  return true;
}

bool quick_take(Reader& r, std::optional<HeadLook::Aim>& aim) {
  // Marked before the kind byte, because a failure in the data after it has to give that byte back
  // too.
  const std::uint8_t* const start = r.mark();
  std::uint8_t kind = 0;
  // The same upper limit as in look_aim_in, so both ways of reading accept the same kinds.
  if (!r.quick_byte_to(5, kind)) return false;
  if (kind == 0) {
    aim.reset();
    return true;
  }
  HeadLook::Aim a;
  a.kind = kind;
  // Each clause is true at once for the kinds it does not concern, so at most one read takes
  // place. For kind 3 only the last clause reads, taking the point; for kinds 4 and 5 nothing is
  // read and the result is true.
  const bool plain = (kind != 1 || r.quick_byte(a.value)) && (kind != 2 || r.quick_byte_to(1, a.value)) &&
                     (kind != 3 || r.quick_fs(a.point));
  if (!plain) {
    // Goes back to the kind byte, so that a full read can start again from the beginning of the
    // aim.
    r.back_to(start);
    return false;
  }
  // Assigned only after every read has succeeded, so a false return leaves the caller's aim
  // unchanged.
  aim = a;
  return true;
}

}  // namespace kovo_sim::snapshot
