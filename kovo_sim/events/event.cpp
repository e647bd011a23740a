/*
 * Writes events, ball states and player actions as text. Each record goes through a Record, which
 * appends the name when built, one field per call, and the closing brace when destroyed, so the
 * text is complete only after the Record is gone. Record passes each value to put, and the put
 * overloads for records, optionals, pairs and lists lead back to put until plain values are
 * reached. All of them append to the same string, so the order of calls is the order of the text.
 */
#include "kovo_sim/events/event.hpp"

#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace kovo_sim {

namespace {

namespace player = body::player;

// Each value's text: integers in decimal, floats in their shortest round-trip form, booleans as
// "true" and "false", optionals as Some(value) or None, lists in brackets, pairs in parentheses,
// records as their name and their fields.
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) void put(std::string& out, T v) {
  // Unary plus promotes small integers to int, so a std::uint8_t of 65 prints as 65 and not as a
  // character. The bool overload below takes the values the constraint leaves out.
  out += fmt::format("{}", +v);
}
void put(std::string& out, bool v) { out += v ? "true" : "false"; }
// A double would not compile here: its conversions to bool and to float rank equally, so the call
// is ambiguous.
void put(std::string& out, float v) { out += fmt::format("{}", v); }
void put(std::string& out, ball::passing::PassStyle v) { out += ball::passing::name(v); }
void put(std::string& out, player::DunkStyle v) { out += name(v); }
// These declarations must stay above the templates. A template's ordinary lookup sees only the
// overloads declared before it, and argument-dependent lookup searches the value's own namespace,
// such as body::trick, not this one. A new record type needs its line here too.
void put(std::string& out, const rules::kovo::Basket& b);
void put(std::string& out, const body::ClipAt& c);
void put(std::string& out, const body::trick::Span& s);
void put(std::string& out, const body::trick::Run& r);
void put(std::string& out, const body::trick::Play& p);
void put(std::string& out, const body::trick::Reacting& r);
void put(std::string& out, const body::touch::Scooping& s);
void put(std::string& out, const body::swipe::Swipe& s);
void put(std::string& out, const body::counter::Stance& s);
void put(std::string& out, const body::block::Jump& j);
void put(std::string& out, const player::TrickIdentity& t);
// Declared ahead of their bodies because the three templates can nest in one another, such as an
// optional that holds a pair.
template <class T>
void put(std::string& out, const std::optional<T>& v);
template <class A, class B>
void put(std::string& out, const std::pair<A, B>& v);
template <class T, std::size_t N>
void put(std::string& out, const std::array<T, N>& list);
template <class T>
void put(std::string& out, const std::optional<T>& v) {
  if (v.has_value()) {
    out += "Some(";
    // Going back through put lets the optional hold anything put can write: a present pair of 1
    // and 2 gives Some((1, 2)).
    put(out, *v);
    out += ')';
  } else {
    out += "None";
  }
}
template <class A, class B>
void put(std::string& out, const std::pair<A, B>& v) {
  out += '(';
  put(out, v.first);
  out += ", ";
  put(out, v.second);
  out += ')';
}
template <class T, std::size_t N>
void put(std::string& out, const std::array<T, N>& list) {
  out += '[';
  for (std::size_t i = 0; i < N; ++i) {
    if (i != 0) out += ", ";
    put(out, list[i]);
  }
  out += ']';
}

// A record: its name, then " { name: value, ... }" when it has fields.
class Record {
 public:
  Record(std::string& out, std::string_view name) : out_(out) { out_ += name; }
  // A copy would track first_ on its own and close the same brace a second time.
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  // Closes the brace only if a field opened it. In a chained one-line use the Record is a
  // temporary that lives to the end of the full expression, so this runs after the last field.
  ~Record() {
    if (!first_) out_ += " }";
  }
  template <class V>
  Record& operator()(std::string_view name, const V& value) {
    // For event::Dunk with player 2 and hoop 1, the first call adds " { player: 2", the second ",
    // hoop: 1" and the destructor " }".
    out_ += first_ ? " { " : ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    // A nested record is opened and closed entirely within this call, so its brace comes before
    // the next field of the outer one.
    put(out_, value);
    return *this;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// In these record writers the field names are literals kept by hand. The compiler does not tie
// them to the members, so a new member appears in the text only once a call for it is added.
void put(std::string& out, const rules::kovo::Basket& b) {
  Record(out, "Basket")("kind", b.kind)("flags", b.flags)("level", b.level);
}
void put(std::string& out, const body::ClipAt& c) { Record(out, "ClipAt")("clip", c.clip)("frame", c.frame); }
void put(std::string& out, const body::trick::Span& s) {
  Record(out, "Span")("blend", s.blend)("length", s.length)("counter", s.counter)("rate", s.rate)("to", s.to)(
      "to_record", s.to_record)("frames", s.frames);
}
void put(std::string& out, const body::trick::Run& r) {
  Record(out, "Run")("pc", r.pc)("count", r.count)("tick", r.tick)("record", r.record)("frame", r.frame)(
      "int_frame", r.int_frame)("span", r.span)("landing", r.landing)("flight", r.flight)("left", r.left)(
      "handed", r.handed)("side", r.side)("done", r.done)("land_at", r.land_at)("join", r.join)(
      "outer", r.outer)("hang", r.hang)("asked", r.asked)("before", r.before);
}
void put(std::string& out, const body::trick::Play& p) {
  Record(out, "Play")("run", p.run)("drift", p.drift)("word", p.word)("row", p.row)("window", p.window)(
      "faked", p.faked)("from", p.from)("knock", p.knock)("landed", p.landed)("victim", p.victim);
}
void put(std::string& out, const body::trick::Reacting& r) {
  Record(out, "Reacting")("script", r.script)("run", r.run)("from", r.from)("drift", r.drift)("vy", r.vy)(
      "up", r.up)("window", r.window)("shove", r.shove);
}
void put(std::string& out, const body::touch::Scooping& s) {
  Record(out, "Scooping")("run", s.run)("from", s.from)("facing", s.facing);
}
void put(std::string& out, const body::swipe::Swipe& s) {
  Record(out, "Swipe")("script", s.script)("record", s.record)("from", s.from)("tick", s.tick)("tested",
                                                                                               s.tested);
}
void put(std::string& out, const body::counter::Stance& s) {
  Record(out, "Stance")("script", s.script)("run", s.run)("from", s.from)("word", s.word);
}
void put(std::string& out, const body::block::Jump& j) {
  Record(out, "Jump")("script", j.script)("branch", j.branch)("from", j.from)("tick", j.tick)("word", j.word)(
      "vy", j.vy)("drift", j.drift)("up", j.up)("meet", j.meet)("airtime", j.airtime)("flown", j.flown)(
      "turbo", j.turbo);
}
void put(std::string& out, const player::TrickIdentity& t) {
  Record(out, "TrickIdentity")("slot", t.slot)("script", t.script)("level", t.level)("equipped_row",
                                                                                     t.equipped_row);
}

// The action's variants by name, each with its fields in declaration order.
struct ActionText {
  // std::visit compiles only if every alternative of the variant has a matching overload, so a new
  // action needs one here. The const operators can still append because the string is held by
  // reference.
  std::string& out;
  // With no field call the text is the bare word None, the same as an empty optional's.
  void operator()(const player::None&) const { Record(out, "None"); }
  void operator()(const player::Shooting& a) const {
    Record(out, "Shooting")("hoop", a.hoop)("elapsed", a.elapsed)("brevanto", a.brevanto)("fade", a.fade)(
        "tick", a.tick)("script", a.script)("release", a.release)("check", a.check)("end", a.end)(
        "gate", a.gate)("latest", a.latest)("stall", a.stall);
  }
  void operator()(const player::Dunking& a) const {
    Record(out, "Dunking")("hoop", a.hoop)("elapsed", a.elapsed)("from", a.from)("to", a.to)(
        "style", a.style)("layup", a.layup)("tick", a.tick)("release", a.release)("end", a.end)("row", a.row)(
        "hang", a.hang);
  }
  void operator()(const player::Layup& a) const {
    Record(out, "Layup")("hoop", a.hoop)("elapsed", a.elapsed)("from", a.from)("to", a.to)("tick", a.tick)(
        "release", a.release)("end", a.end)("row", a.row);
  }
  void operator()(const player::PumpFake& a) const {
    Record(out, "PumpFake")("elapsed", a.elapsed)("script", a.script)("tick", a.tick);
  }
  void operator()(const player::Passing& a) const {
    Record(out, "Passing")("elapsed", a.elapsed)("row", a.row)("tick", a.tick);
  }
  void operator()(const player::Stealing& a) const {
    Record(out, "Stealing")("elapsed", a.elapsed)("counter", a.counter)("swipe", a.swipe)("stance", a.stance);
  }
  void operator()(const player::Jumping& a) const {
    Record(out, "Jumping")("elapsed", a.elapsed)("high", a.high)("block", a.block);
  }
  void operator()(const player::Trick& a) const { Record(out, "Trick")("id", a.id)("play", a.play); }
  void operator()(const player::Stumbling& a) const {
    Record(out, "Stumbling")("elapsed", a.elapsed)("duration", a.duration)("reaction", a.reaction);
  }
  void operator()(const player::Dive& a) const { Record(out, "Dive")("script", a.script)("tick", a.tick); }
  void operator()(const player::Scoop& a) const { Record(out, "Scoop")("play", a.play); }
  void operator()(const player::TipJump& a) const {
    Record(out, "TipJump")("script", a.script)("tick", a.tick)("vy", a.vy)("drift", a.drift)("up", a.up);
  }
  void operator()(const player::ReboundJump& a) const {
    Record(out, "ReboundJump")("script", a.script)("tick", a.tick)("vy", a.vy)("drift", a.drift)("up", a.up)(
        "meet", a.meet)("end", a.end)("barred", a.barred)("branch", a.branch)("from", a.from)(
        "airtime", a.airtime)("word", a.word);
  }
};

}  // namespace

std::string_view Event::name() const {
  return std::visit([](const auto& e) { return e.kName; }, static_cast<const EventValue&>(*this));
}

std::string to_string(const Event& event) {
  return std::visit(
      [](const auto& e) {
        std::string out;
        {
          // The inner block destroys the Record before out is returned. In the same scope as the
          // return, its destructor would run after the result was initialised, and the closing
          // brace could be missing from it.
          Record record(out, e.kName);
          e.fields([&](std::string_view field, const auto& value) { record(field, value); });
        }
        return out;
      },
      static_cast<const EventValue&>(event));
}

std::string to_string(const ball::BallState& state) {
  std::string out;
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, ball::Held>) {
          Record(out, "Held")("holder", s.holder);
        } else if constexpr (std::is_same_v<S, ball::Shot>) {
          Record(out, "Shot");
        } else if constexpr (std::is_same_v<S, ball::Pass>) {
          Record(out, "Pass");
        } else {
          // This branch takes every alternative not named above, so a state added to the variant
          // would print as Loose without a compile error.
          Record(out, "Loose");
        }
      },
      state);
  return out;
}

std::string to_string(const body::player::Action& action) {
  std::string out;
  std::visit(ActionText{out}, static_cast<const body::player::ActionValue&>(action));
  return out;
}

std::string_view name(body::player::DunkStyle style) {
  switch (style) {
    case body::player::DunkStyle::Normal:
      return "Normal";
    case body::player::DunkStyle::Advanced:
      return "Advanced";
    case body::player::DunkStyle::Putback:
      return "Putback";
  }
  // Reached only by a value outside the three enumerators, which a cast can produce; without it
  // the function would end without returning a value.
  return "Normal";
}

}  // namespace kovo_sim
