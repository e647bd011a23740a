#include "kovo_sim/ai/state.hpp"

#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace kovo_sim::ai {

namespace {

using words::Reader;
using words::refuse;
using words::Result;
using words::Words;

// Reads the payload of the act at declaration position K into `act`, in place.
template <std::size_t K>
void read_act(Reader& r, Act& act) {
  words::take(r, act.emplace<K>());
}

template <std::size_t... K>
constexpr std::array<void (*)(Reader&, Act&), sizeof...(K)> act_readers(std::index_sequence<K...>) {
  return {&read_act<K>...};
}
constexpr auto kActReaders = act_readers(std::make_index_sequence<kActKinds>{});

[[nodiscard]] tl::unexpected<words::Error> invalid(std::string_view part) {
  return kovo_base::fail(words::Error::text("invalid world field: AI {}", part));
}

// -1 or a player index.
bool player_or_none(std::int32_t v, std::size_t players) {
  return v == -1 || (v >= 0 && static_cast<std::size_t>(v) < players);
}
// Negative or a player index.
bool negative_or_player(std::int32_t v, std::size_t players) {
  return v < 0 || static_cast<std::size_t>(v) < players;
}
// 0 for none or a player index + 1.
bool counted_from_one(std::int32_t v, std::size_t players) {
  return v >= 0 && static_cast<std::size_t>(v) <= players;
}

// The enter step of a carried pause lays its anchor within `margin` of the court's edges; past
// 26.5 ft those bounds cross.
bool pause_sound(const offence::CarrierPause& pause) { return pause.margin <= 26.5f; }

// The act's player references and carried pauses. A peer's blob may name any number here, and the
// acts read positions through them, so every peer refuses the same blobs.
bool act_sound(const Act& act, std::size_t n) {
  const auto ok = [n](std::int32_t v) { return player_or_none(v, n); };
  return std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, offence::Pass> || std::is_same_v<A, offence::TrickPass>) {
          return ok(a.target);
        } else if constexpr (std::is_same_v<A, picks::SetPick> || std::is_same_v<A, picks::PickOffBall>) {
          return ok(a.user) && ok(a.defender);
        } else if constexpr (std::is_same_v<A, picks::RunPick>) {
          return ok(a.screener) && ok(a.focus) && pause_sound(a.pause);
        } else if constexpr (std::is_same_v<A, moves::Follower>) {
          return ok(a.leader);
        } else if constexpr (std::is_same_v<A, offence::Feeder>) {
          return ok(a.receiver) && pause_sound(a.pause);
        } else if constexpr (std::is_same_v<A, loose::BoxOut>) {
          return ok(a.target);
        } else if constexpr (std::is_same_v<A, offence::Drive> || std::is_same_v<A, offence::Iso>) {
          return ok(a.defender);
        } else if constexpr (std::is_same_v<A, inbound::ThrowInbound>) {
          return ok(a.receiver);
        } else if constexpr (std::is_same_v<A, inbound::InboundPos>) {
          return ok(a.thrower);
        } else if constexpr (std::is_same_v<A, offence::CarrierPause>) {
          return pause_sound(a);
        } else if constexpr (std::is_same_v<A, defence::Defense>) {
          return ok(a.man) && ok(a.second) && ok(a.judged);
        } else {
          return true;
        }
      },
      act);
}

}  // namespace

// --- Records -----------------------------------------------------------------------------------------

namespace spots {
void take(Reader& r, Cut& v) {
  const std::uint32_t w = r.take();
  if (w > 3) r.fail(words::Error::text("bad AI cut {}", w));
  v = w > 3 ? Cut::Straight : static_cast<Cut>(w);
}
}  // namespace spots

bool team::Coach::valid(std::size_t n) const {
  const auto ok = [n](std::int32_t v) { return player_or_none(v, n); };
  for (const auto* table : {&defence.men, &defence.seconds, &defence.marks}) {
    for (const std::int32_t v : *table) {
      if (!ok(v)) return false;
    }
  }
  if (!ok(defence.screened) || !ok(defence.beaten)) return false;
  if (!ok(playbook.target) || !ok(playbook.screener)) return false;
  const plays::Play& play = playbook.play;
  for (const std::int32_t v : {play.featured, play.handler, play.post, play.perim}) {
    if (!negative_or_player(v, n)) return false;
  }
  const auto kind = [](std::int32_t k) { return k >= -1 && k <= 15; };
  if (!kind(playbook.next_kind) || !kind(play.kind)) return false;
  return last_holder >= 0 && last_holder <= 5;
}

bool inbound::Restart::valid(std::size_t n) const {
  const auto at_most = [](std::int32_t v, std::uint32_t top) { return static_cast<std::uint32_t>(v) <= top; };
  return at_most(kind, 5) && at_most(slots[0], 2) && at_most(slots[1], 2) && at_most(slots[2], 2) &&
         at_most(countdown, 10) && counted_from_one(stolen, n);
}

// --- Brains ------------------------------------------------------------------------------------------

void Brain::push(Act act) {
  // Room for a queue of a few orders made once, so that a Brain's queue (which a copied world
  // holds without spare room) grows in steps only past it.
  constexpr std::size_t kRoom = 8;
  if (nodes.capacity() < kRoom) nodes.reserve(kRoom);
  nodes.push_back(Node{std::move(act), 0, false});
}

template <class Out>
void Brain::put(Out& out) const {
  out.push_back(static_cast<std::uint32_t>(nodes.size()));
  for (const Node& node : nodes) {
    words::put(node.started, out);
    out.push_back(node.age);
    out.push_back(kWireOfAct[node.act.index()]);
    std::visit([&](const auto& a) { words::put(a, out); }, node.act);
  }
  words::put(pad, out);
  words::put(last_buttons, out);
  words::put(last_run, out);
  words::put(motion, out);
  words::put(style, out);
  words::put(lane, out);
  words::put(running, out);
  words::put(pick_flag, out);
  words::put(pick_side, out);
  words::put(pick_partner, out);
}

Result<void> Brain::get_into(Reader& r) {
  Brain& b = *this;
  // A failed reader reads 0s, which pass every test below: the first failure stands.
  KOVO_TRY(const std::uint32_t count, r.word());
  if (count > kMaxNodes) return refuse("AI queue too long");
  b.nodes.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    bool started = false;
    words::take(r, started);
    const std::uint32_t age = r.take();
    if (age > 0xFFFF) return refuse("AI node age out of range");
    const std::uint32_t kind = r.take();
    if (kind >= kActKinds) return kovo_base::fail(words::Error::text("bad AI behaviour {}", kind));
    KOVO_TRY_VOID(r.status());
    // Read into its place in the queue: an act is a large variant.
    Node& node = b.nodes.emplace_back();
    node.age = static_cast<std::uint16_t>(age);
    node.started = started;
    kActReaders[kActOfWire[kind]](r, node.act);
    KOVO_TRY_VOID(r.status());
  }
  words::take(r, b.pad);
  words::take(r, b.last_buttons);
  words::take(r, b.last_run);
  words::take(r, b.motion);
  words::take(r, b.style);
  words::take(r, b.lane);
  words::take(r, b.running);
  words::take(r, b.pick_flag);
  words::take(r, b.pick_side);
  words::take(r, b.pick_partner);
  b.front_age = 0;
  return r.status();
}

std::optional<Point> Brain::front_pass_target(Point at, Point hoop) const {
  if (nodes.empty()) return std::nullopt;
  const Act& act = nodes.front().act;
  if (std::holds_alternative<fastbreak::FastBreak>(act) || std::holds_alternative<picks::Roll>(act)) {
    return spots::near_rim(at, hoop);
  }
  if (const auto* cut = std::get_if<spots::CutMove>(&act)) return cut->pass_target(at, hoop);
  if (const auto* cut = std::get_if<spots::PostCut>(&act)) return cut->pass_target(at, hoop);
  return front_target();
}

std::optional<std::array<float, 2>> State::front_pass_target(std::size_t player, std::array<float, 2> at,
                                                             std::array<float, 2> hoop) const {
  if (player >= brains.size()) return std::nullopt;
  return brains[player].front_pass_target(at, hoop);
}

// --- The blob ----------------------------------------------------------------------------------------

namespace {

// The words of a record written as their varints through a pointer with room for them all.
struct RunWords {
  std::uint8_t* at;
  void push_back(std::uint32_t word) { at = snapshot::Writer::uv_at(at, words::zigzag(word)); }
};

// The words of the AI blob, each written as its varint into the snapshot as it comes; a listed
// record's words with one room test for them all (a word's varint is at most five bytes).
struct BlobWords {
  snapshot::Writer& w;
  void push_back(std::uint32_t word) { w.uv(words::zigzag(word)); }
  template <words::Listed T>
  void record(const T& r) {
    w.run(5 * words::words_of<T>(), [&](std::uint8_t* at) {
      RunWords run{at};
      words::put(r, run);
      return run.at;
    });
  }
};

}  // namespace

template <class Out>
void State::put(Out& out) const {
  if constexpr (std::is_same_v<Out, Words>) out.reserve(1024);  // six Brains and coaches: ~700 words
  words::put(game, out);
  words::put(coaches[0], out);
  words::put(coaches[1], out);
  out.push_back(static_cast<std::uint32_t>(brains.size()));
  for (const Brain& b : brains) b.put(out);
}

[[gnu::flatten]] std::vector<std::uint8_t> State::encode() const {
  std::vector<std::uint8_t> bytes;
  // Compared as values: -0.0 equals 0.0 and a NaN never equals, as the peers compare.
  if (*this == State{}) return bytes;
  Words out;
  put(out);
  words::to_bytes(out, bytes);
  return bytes;
}

[[gnu::flatten]] void State::encode_blob(snapshot::Writer& w) const {
  if (*this == State{}) {
    w.uv(0);
    return;
  }
  // The words go straight in as varints, with no list of them made first.
  w.blob_of([this](snapshot::Writer& bytes) {
    BlobWords out{bytes};
    put(out);
  });
}

template void Brain::put(Words&) const;
template void State::put(Words&) const;

namespace {

// The words of a state into `s`, or the first failure of a word.
Result<void> decode_words(Reader& r, State& s) {
  words::take(r, s.game);
  words::take(r, s.coaches[0]);
  words::take(r, s.coaches[1]);
  KOVO_TRY(const std::uint32_t count, r.word());
  if (count > kMaxBrains) return refuse("too many AI players");
  s.brains.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    KOVO_TRY_VOID(s.brains.emplace_back().get_into(r));
  }
  if (!r.at_end()) return refuse("AI state has words left over");
  return {};
}

}  // namespace

Result<State> State::decode(std::span<const std::uint8_t> bytes) {
  State s;
  if (bytes.empty()) return s;
  Reader r(bytes);
  if (auto read = decode_words(r, s); !read) {
    // A damaged byte anywhere is refused before any word.
    KOVO_TRY_VOID(words::check_varints(bytes));
    return tl::unexpected(std::move(read).error());
  }
  return s;
}

Result<void> State::validate(std::size_t n) const {
  if (!brains.empty() && brains.size() != n) return invalid("player count");
  const Game& g = game;
  const auto side = [](std::int32_t v) { return v >= -1 && v <= 1; };
  if (!player_or_none(g.holder, n) || !side(g.phase_side) || !side(g.holder_team) ||
      !counted_from_one(g.special_passer, n) || !counted_from_one(g.special_look, n) ||
      !counted_from_one(g.stalled_chaser, n)) {
    return invalid("game");
  }
  if (!coaches[0].valid(n) || !coaches[1].valid(n)) return invalid("team");
  if (!g.restart.valid(n)) return invalid("restart");
  for (const Brain& b : brains) {
    if (!player_or_none(b.pad.aim_at, n) || b.style > 3 || b.lane > 2) return invalid("pad");
    if (!player_or_none(b.pick_partner, n) || !side(b.pick_side)) return invalid("pick");
  }
  for (const Brain& b : brains) {
    for (const Node& node : b.nodes) {
      if (!act_sound(node.act, n)) return invalid("act");
    }
  }
  return {};
}

}  // namespace kovo_sim::ai
