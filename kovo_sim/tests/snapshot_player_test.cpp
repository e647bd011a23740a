// The player record and the move records it embeds: round trips of a player in every action kind,
// and the readers' edges as bytes written out by hand.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kovo_sim/snapshot/snapshot.hpp"
#include "kovo_sim/tests/rich_world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace snapshot_player_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using body::player::Action;
using body::player::Player;
using snapshot::Reader;
using snapshot::Writer;

// A record's bytes split around one named field of its list: the fields before it and after it.
template <class R>
struct Split {
  const R& record;
  std::string_view name;
  Writer before;
  Writer after;
  bool seen = false;
  template <class F, class C>
  void operator()(const F& f, const C& c) {
    if constexpr (snapshot::kInRecord<C>) {
      if (f.name == name) {
        seen = true;
        return;
      }
      snapshot::write_as(seen ? after : before, c, f.of(record));
    }
  }
};

// The bytes of `record` with field `name` written as `field`.
template <class R>
Bytes with_field(const R& record, std::string_view name, const Bytes& field) {
  Split<R> s{record, name, {}, {}};
  R::fields(s);
  EXPECT_TRUE(s.seen) << name;
  Bytes out = s.before.bytes();
  out.insert(out.end(), field.begin(), field.end());
  out.insert(out.end(), s.after.bytes().begin(), s.after.bytes().end());
  return out;
}

// The bytes that field `name` of `record` is written as.
template <class R>
Bytes field_bytes(const R& record, std::string_view name) {
  Split<R> s{record, name, {}, {}};
  R::fields(s);
  Writer whole;
  snapshot::write_fields(whole, record);
  const Bytes& all = whole.bytes();
  return Bytes(all.begin() + static_cast<std::ptrdiff_t>(s.before.bytes().size()),
               all.end() - static_cast<std::ptrdiff_t>(s.after.bytes().size()));
}

Bytes uv(std::uint64_t v) {
  Writer w;
  w.uv(v);
  return w.bytes();
}
Bytes zz(std::int64_t v) {
  Writer w;
  w.zz(v);
  return w.bytes();
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

template <class T, class In>
std::string error_of(In in, const Bytes& bytes) {
  Reader r(bytes);
  const auto got = in(r);
  return got ? std::string("(read fine)") : got.error().to_string();
}

// A section value read as a field list reads it: its quick read (a plain value whole, or
// nothing), else its full one.
template <class T>
kovo_base::Result<T> quick_then_take(Reader& r) {
  T back{};
  if (snapshot::quick_take(r, back)) return back;
  KOVO_TRY_VOID(snapshot::take(r, back));
  return back;
}

// A listed record read by its full reader, into a new record.
template <class R>
kovo_base::Result<R> record_in(Reader& r) {
  R back{};
  KOVO_TRY_VOID(snapshot::read_fields(r, back));
  return back;
}

// A listed record read as the record holding it reads it: whole by its fields' quick reads when
// every value is plain, else in full.
template <class R>
kovo_base::Result<void> nested_read(Reader& r, R& back) {
  using Nested = snapshot::Codec<snapshot::kind::Rec>;
  if (Nested::quick({}, r, back)) return {};
  return Nested::read({}, r, back);
}
template <class R>
kovo_base::Result<R> nested_in(Reader& r) {
  R back{};
  KOVO_TRY_VOID(nested_read(r, back));
  return back;
}

kovo_base::Result<Player> whole_player_in(Reader& r) {
  auto p = snapshot::player_in(r);
  if (p && r.remaining() != 0) return snapshot::refuse("{} bytes left", r.remaining());
  return p;
}

std::string player_error(const Bytes& bytes) { return error_of<Player>(whole_player_in, bytes); }

Player player_from(const Bytes& bytes) {
  Reader r(bytes);
  auto p = whole_player_in(r);
  EXPECT_TRUE(p) << p.error();
  return p ? *p : Player{};
}

Bytes bytes_of(const Player& p) {
  Writer w;
  snapshot::player(w, p);
  return w.bytes();
}

void expect_round_trip(const Player& p) {
  const Bytes first = bytes_of(p);
  const Player back = player_from(first);
  EXPECT_EQ(back, p) << fields::diff(back, p).value_or("");
  EXPECT_EQ(bytes_of(back), first);
}

using rich::busy_player;
using rich::every_action;

TEST(PlayerRecordTest, NewAndBusyPlayersRoundTripInEveryActionKind) {
  expect_round_trip(Player{});
  expect_round_trip(Player(1, {3.0f, 4.0f}, -2.0f));
  const std::vector<Action> actions = every_action();
  ASSERT_EQ(actions.size(), std::variant_size_v<body::player::ActionValue>);
  for (std::size_t k = 0; k < actions.size(); ++k) {
    SCOPED_TRACE(k);
    Player p = busy_player();
    p.action = actions[k];
    expect_round_trip(p);
  }
}

TEST(PlayerRecordTest, AbsentPartsAreSingleBytes) {
  const Player p;
  for (std::string_view name : {"stand", "channel_start", "native_tricks", "native_dunks", "body_scales"}) {
    EXPECT_EQ(field_bytes(p, name), Bytes{0}) << name;
  }
  EXPECT_EQ(field_bytes(p, "action"), Bytes{0});
  EXPECT_EQ(field_bytes(p, "box_out"), (Bytes{255, 255}));
  Player q;
  q.received_flight = -1;
  EXPECT_EQ(field_bytes(q, "received_flight"), Bytes{1});
  // A present stand writes its script, run, clip and plant tag.
  q.stand = body::player::Stand{};
  Writer run;
  snapshot::run_out(run, body::trick::Run{});
  EXPECT_EQ(field_bytes(q, "stand"), cat({{1, 0}, run.bytes(), {0, 0}}));
}

// One field of the player record given as bytes: what reads back, or the message.
struct PlayerCase {
  std::string_view field;
  Bytes bytes;
  std::string error;  // empty: reads back
};

TEST(PlayerRecordTest, FieldWidthsAndTags) {
  const std::uint64_t u32_top = 0xFFFFFFFFull;
  const std::vector<PlayerCase> cases{
      {"locomotion", {3}, ""},
      {"locomotion", {4}, "bad gait 4"},
      {"action_buttons", uv(65535), ""},
      {"action_buttons", uv(65536), "invalid action buttons"},
      {"weight", uv(65535), ""},
      {"weight", uv(65536), "invalid weight"},
      {"catch_wait", uv(65536), "invalid bar"},
      {"fumble_delay", uv(65536), "invalid fumble"},
      {"cooldown", uv(65536), "invalid cooldown"},
      {"timer", uv(65535), ""},
      {"timer", uv(65536), "invalid stand count"},
      {"pass_kind", uv(u32_top), ""},
      {"pass_kind", uv(u32_top + 1), "invalid pass_kind"},
      {"native_tricks", {2}, "bad native trick slots flag 2"},
      {"native_dunks", cat({{1}, uv(65535)}), ""},
      {"native_dunks", cat({{1}, uv(65536)}), "invalid dunk slots"},
      {"native_dunks", {2}, "bad dunk slots flag 2"},
      {"body_scales", {2}, "bad body flag 2"},
      {"stand", {2}, "bad stand flag 2"},
      {"channel_start", {2}, "bad channel start flag 2"},
      {"channel_start", cat({{1}, uv(u32_top), {0, 1, 0}}), ""},
      {"channel_start", cat({{1}, uv(u32_top + 1)}), "invalid channel script"},
      {"channel_start", cat({{1}, uv(7), {1}, uv(65535), Bytes(4, 0), {1, 1}}), ""},
      {"channel_start", cat({{1}, uv(7), {1}, uv(65536)}), "invalid clip"},
      {"channel_start", cat({{1}, uv(7), {2}}), "bad clip flag 2"},
      {"channel_start", cat({{1}, uv(7), {0, 1, 2}}), "bad flag 2"},
      {"native_tricks", cat({{1}, Bytes(4 * 10, 0), {3}, uv(65535), {2, 255}}), ""},
      {"native_tricks", cat({{1}, Bytes(4 * 10, 0), {3}, uv(65536)}), "invalid trick script"},
      {"stand", cat({{1, 9, 0}, zz(128)}), "script count out of range"},
      {"lock_state", cat({zz(-1), zz(8191), zz(-8192), zz(std::numeric_limits<std::int64_t>::max())}), ""},
      {"locomotion", {3}, ""},
      {"fumble", {2}, "bad flag 2"},
      {"received_flight", zz(std::int64_t{1} << 31), "value out of range"},
      {"face_time", zz(std::int64_t{1} << 31), "value out of range"},
      {"facing_history", cat({zz(-(std::int64_t{1} << 31) - 1), Bytes(6, 0)}), "value out of range"},
      {"lock_state", cat({zz(std::numeric_limits<std::int64_t>::min()), zz(0), zz(0), zz(0)}), ""},
  };
  const Player base;
  for (const PlayerCase& c : cases) {
    SCOPED_TRACE(std::string(c.field));
    const Bytes bytes = with_field(base, c.field, c.bytes);
    if (c.error.empty()) {
      const Player back = player_from(bytes);
      EXPECT_EQ(bytes_of(back), bytes);
    } else {
      EXPECT_EQ(player_error(bytes), c.error);
    }
  }
}

TEST(PlayerRecordTest, OptionalBytesTake255AsNone) {
  const Player base;
  const Player partners = player_from(with_field(base, "box_out", {254, 0}));
  EXPECT_EQ(partners.box_out[0], std::optional<std::uint8_t>{254});
  EXPECT_EQ(partners.box_out[1], std::optional<std::uint8_t>{0});
  Player look = base;
  look.head_look.player = 255;  // no faithful form: reads back as none
  EXPECT_EQ(player_from(bytes_of(look)).head_look.player, std::nullopt);
}

// One field of the gait channel or head look given as bytes. Each case is also read as the
// player record reads the record inside it (whole by its fields' quick reads when every value is
// plain, else in full), with the same record or the same failure.
template <class R, class In>
void expect_cases(const R& base, In in, const std::vector<PlayerCase>& cases) {
  for (const PlayerCase& c : cases) {
    SCOPED_TRACE(std::string(c.field));
    const Bytes bytes = with_field(base, c.field, c.bytes);
    Reader r(bytes);
    const auto got = in(r);
    Reader nested_r(bytes);
    R nested{};
    const kovo_base::Result<void> nested_got = nested_read(nested_r, nested);
    ASSERT_EQ(nested_got.has_value(), got.has_value());
    if (got) {
      EXPECT_EQ(nested, *got);
      EXPECT_EQ(nested_r.position(), r.position());
    } else {
      EXPECT_EQ(nested_got.error().to_string(), got.error().to_string());
    }
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(r.remaining(), 0u);
      Writer again;
      snapshot::write_fields(again, *got);
      EXPECT_EQ(again.bytes(), bytes);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().to_string(), c.error);
    }
  }
}

TEST(PlayerRecordTest, GaitChannelEdges) {
  const std::uint64_t u32_top = 0xFFFFFFFFull;
  expect_cases(body::player::GaitChannel{}, snapshot::gait_channel_in,
               {
                   {"clip", uv(65535), ""},
                   {"clip", uv(65536), "invalid gait row"},
                   {"clips", cat({uv(65535), uv(65536)}), "invalid gait row"},
                   {"class_bits", uv(u32_top), ""},
                   {"class_bits", uv(u32_top + 1), "invalid gait family"},
                   {"record", {2}, "bad gait record flag 2"},
                   {"record", cat({{1}, uv(65535)}), ""},
                   {"record", cat({{1}, uv(65536)}), "invalid gait record"},
                   {"previous", {2}, "bad gait blend flag 2"},
                   {"previous", cat({{1}, uv(65536)}), "invalid gait row"},
                   {"holding", {2}, "bad flag 2"},
                   {"previous", cat({{1}, uv(16383), Bytes(4, 0)}), ""},
                   {"previous", cat({{1}, uv(65535), Bytes(3, 0)}), "world snapshot cut short"},
                   {"frame", zz(-8192), ""},
                   {"frame", zz(std::int64_t{1} << 31), "value out of range"},
               });
}

kovo_base::Result<body::player::HeadLook> head_look_in(Reader& r) {
  body::player::HeadLook look;
  KOVO_TRY_VOID(snapshot::read_fields(r, look));
  return look;
}

TEST(PlayerRecordTest, HeadLookAndLookAimEdges) {
  const std::uint64_t u32_top = 0xFFFFFFFFull;
  const std::array<std::uint8_t, 4> f1{0, 0, 0x80, 0x3F};  // 1.0f
  expect_cases(body::player::HeadLook{}, head_look_in,
               {
                   {"word", uv(u32_top), ""},
                   {"word", uv(u32_top + 1), "invalid look bits"},
                   {"serial", uv(65535), ""},
                   {"serial", uv(65536), "invalid look picks"},
                   {"aim", {1, 200}, ""},
                   {"aim", {2, 1}, ""},
                   {"aim", {2, 2}, "bad flag 2"},
                   {"aim", cat({{3}, Bytes(f1.begin(), f1.end()), Bytes(8, 0)}), ""},
                   {"aim", {4}, ""},
                   {"aim", {5}, ""},
                   {"aim", {6}, "bad look aim 6"},
                   {"target", zz(-1), ""},
                   {"aim", {3, 0, 0}, "world snapshot cut short"},
                   {"aim", {1}, "world snapshot cut short"},
               });
  // Kind 0 is no aim.
  const Bytes none{0};
  Reader r(none);
  EXPECT_EQ(snapshot::look_aim_in(r).value(), std::nullopt);
}

// --- The action record ---

Bytes action_bytes(const Action& a) {
  Writer w;
  snapshot::action_out(w, a);
  return w.bytes();
}

std::string action_error(const Bytes& bytes) { return error_of<Action>(snapshot::action_in, bytes); }

Action action_from(const Bytes& bytes) {
  Reader r(bytes);
  auto a = snapshot::action_in(r);
  EXPECT_TRUE(a) << a.error();
  EXPECT_EQ(r.remaining(), 0u);
  return a ? *a : Action{};
}

TEST(ActionRecordTest, TagsAreTheSnapshotsOwnCodes) {
  // Declared order None .. ReboundJump; Dive, Scoop, TipJump and ReboundJump skip tag 10.
  const std::vector<Action> actions = every_action();
  const std::array<std::uint8_t, 14> tags{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 12, 13};
  for (std::size_t k = 0; k < actions.size(); ++k) {
    const Bytes b = action_bytes(actions[k]);
    EXPECT_EQ(b[0], tags[k]) << k;
    EXPECT_EQ(action_from(b), actions[k]) << k;
  }
  EXPECT_EQ(action_bytes(Action{}), Bytes{0});
  EXPECT_EQ(action_error({10}), "bad action 10");
  EXPECT_EQ(action_error({15}), "bad action 15");
  // A shot written out whole: tag, uv hoop, elapsed, level, fade, uv tick, seven script bytes.
  const Action shot{body::player::Shooting{1, 1.0f, 2, true, 300, 3, 4, 5, 6, 7, 8, 9}};
  EXPECT_EQ(action_bytes(shot), (Bytes{1, 1, 0, 0, 0x80, 0x3F, 2, 1, 0xAC, 0x02, 3, 4, 5, 6, 7, 8, 9}));
}

// The action's bytes with the uv written for the marker value `mark` replaced by `with`.
Bytes replaced(const Action& a, std::uint64_t mark, const Bytes& with) {
  Bytes b = action_bytes(a);
  const Bytes m = uv(mark);
  const auto at = std::search(b.begin(), b.end(), m.begin(), m.end());
  EXPECT_NE(at, b.end());
  const auto pos = at - b.begin();
  b.erase(at, at + static_cast<std::ptrdiff_t>(m.size()));
  b.insert(b.begin() + pos, with.begin(), with.end());
  return b;
}

// A tick of 0x1234 marks the field in each kind; kinds keeping its low 16 bits read 65536 as 0
// and 65537 as 1, kinds checking it refuse 65536.
TEST(ActionRecordTest, TicksKeptAsLow16BitsOrChecked) {
  using namespace body::player;
  constexpr std::uint16_t kMark = 0x1234;
  Shooting shot;
  shot.tick = kMark;
  Dunking dunk;
  dunk.tick = kMark;
  Layup layup;
  layup.tick = kMark;
  PumpFake fake;
  fake.tick = kMark;
  Passing pass;
  pass.tick = kMark;
  ReboundJump rebound;
  rebound.tick = kMark;
  for (const Action& a :
       {Action{shot}, Action{dunk}, Action{layup}, Action{fake}, Action{pass}, Action{rebound}}) {
    SCOPED_TRACE(a.index());
    Action zero = a;
    Action one = a;
    std::visit(
        [](auto& k) {
          if constexpr (requires { k.tick; }) k.tick = 0;
        },
        static_cast<ActionValue&>(zero));
    std::visit(
        [](auto& k) {
          if constexpr (requires { k.tick; }) k.tick = 1;
        },
        static_cast<ActionValue&>(one));
    EXPECT_EQ(action_from(replaced(a, kMark, uv(65536))), zero);
    EXPECT_EQ(action_from(replaced(a, kMark, uv(65537))), one);
  }
  Dive dive;
  dive.tick = kMark;
  TipJump tip;
  tip.tick = kMark;
  Stealing steal;
  steal.swipe = body::swipe::Swipe{};
  steal.swipe->tick = kMark;
  Jumping jump;
  jump.block = body::block::Jump{};
  jump.block->tick = kMark;
  const std::vector<std::pair<Action, std::string>> checked{
      {Action{dive}, "invalid dive tick"},
      {Action{tip}, "tip jump tick out of range"},
      {Action{steal}, "invalid swipe tick"},
      {Action{jump}, "invalid block tick"},
  };
  for (const auto& [a, message] : checked) {
    EXPECT_EQ(action_error(replaced(a, kMark, uv(65535))), "(read fine)") << message;
    EXPECT_EQ(action_error(replaced(a, kMark, uv(65536))), message);
  }
}

TEST(ActionRecordTest, FieldEdges) {
  using namespace body::player;
  // Every byte below is the first of its record after the tag.
  const Bytes f0(4, 0);
  const Bytes p0 = cat({f0, f0});
  struct Case {
    std::string_view what;
    Bytes bytes;
    std::string error;
  };
  Writer run;
  snapshot::run_out(run, body::trick::Run{});
  const Bytes run0 = run.bytes();
  const std::vector<Case> cases{
      // Dunk: hoop, elapsed, from, to, style, layup, tick, release, end, row, hang.
      {"dunk style 2", cat({{2, 0}, f0, p0, p0, {2, 0, 0, 0, 0, 0, 0}}), ""},
      {"dunk style 3", cat({{2, 0}, f0, p0, p0, {3}}), "bad dunk style 3"},
      {"hang 2 is true", cat({{2, 0}, f0, p0, p0, {0, 0, 0, 0, 0, 0, 2}}), ""},
      {"hang 3", cat({{2, 0}, f0, p0, p0, {0, 0, 0, 0, 0, 0, 3}}), "bad hang flag 3"},
      // Tip jump: script, tick, vy, drift, up.
      {"tip up 2", cat({{12, 0, 0}, f0, p0, {2}}), "bad tip jump flag 2"},
      // Rebound jump: script, tick, vy, drift, up.
      {"rebound up 2", cat({{13, 0, 0}, f0, p0, {2}}), "bad flag 2"},
      {"rebound clip flag", cat({{13, 0, 0}, f0, p0, {0, 0, 0, 0, 0, 2}}), "bad rebound clip flag 2"},
      {"rebound clip", cat({{13, 0, 0}, f0, p0, {0, 0, 0, 0, 0, 1}, uv(65536)}), "invalid rebound clip"},
      {"rebound airtime", cat({{13, 0, 0}, f0, p0, {0, 0, 0, 0, 0, 0}, uv(65536)}),
       "invalid rebound airtime"},
      // Stealing: elapsed, counter, swipe tag, swipe (script, record, clip ...), stance tag.
      {"swipe flag", cat({{6}, f0, {0, 2}}), "bad swipe flag 2"},
      {"swipe record", cat({{6}, f0, {0, 1, 0}, uv(65536)}), "invalid swipe record"},
      {"swipe clip flag", cat({{6}, f0, {0, 1, 0, 0, 2}}), "bad swipe clip flag 2"},
      {"swipe clip", cat({{6}, f0, {0, 1, 0, 0, 1}, uv(65536)}), "invalid swipe clip"},
      {"stance flag", cat({{6}, f0, {0, 0, 2}}), "bad stance flag 2"},
      {"stance facing 2^31", cat({{6}, f0, {0, 0, 1, 0}, run0, {0}, zz(std::int64_t{1} << 31)}),
       "invalid stance facing"},
      {"stance facing -2^31", cat({{6}, f0, {0, 0, 1, 0}, run0, {0}, zz(-(std::int64_t{1} << 31))}), ""},
      // Jumping: elapsed, high, block tag, block (script, branch, clip ...).
      {"block flag", cat({{7}, f0, {0, 2}}), "bad block flag 2"},
      {"block clip flag", cat({{7}, f0, {0, 1, 0, 0, 2}}), "bad block clip flag 2"},
      {"block clip", cat({{7}, f0, {0, 1, 0, 0, 1}, uv(65536)}), "invalid block clip"},
      {"block airtime", cat({{7}, f0, {0, 1, 0, 0, 0, 0, 0}, f0, p0, {0, 0}, uv(65536)}),
       "invalid block airtime"},
      {"block flight", cat({{7}, f0, {0, 1, 0, 0, 0, 0, 0}, f0, p0, {0, 0, 0}, uv(65536)}),
       "invalid block flight"},
      // Trick: identity (slot, script, level, row), play (run, drift, word ...).
      {"trick script", cat({{8, 0}, uv(65536)}), "invalid trick script"},
      {"play word 2^31", cat({{8, 0, 0, 0, 0}, run0, p0, zz(std::int64_t{1} << 31)}), "value out of range"},
      // Stumbling: elapsed, duration, reaction tag.
      {"reaction flag", cat({{9}, f0, f0, {2}}), "bad reaction flag 2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(action_error(c.bytes), c.error.empty() ? "(read fine)" : c.error) << c.what;
  }
  const Action hung = action_from(cat({{2, 0}, f0, p0, p0, {0, 0, 0, 0, 0, 0, 2}}));
  EXPECT_EQ(hung.get_if<Dunking>()->hang, std::optional<bool>{true});
  const Action putback = action_from(cat({{2, 0}, f0, p0, p0, {2, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(putback.get_if<Dunking>()->style, DunkStyle::Putback);
}

TEST(TrickIdentityRecordTest, RowsAndFakesOf255HaveNoFaithfulForm) {
  for (const std::uint8_t row : {0, 54, 254}) {
    Writer w;
    snapshot::write_fields(w, body::player::TrickIdentity{1, 20, 3, row});
    EXPECT_EQ(w.bytes(), (Bytes{1, 20, 3, static_cast<std::uint8_t>(row + 1)}));
    Reader r(w.bytes());
    EXPECT_EQ(record_in<body::player::TrickIdentity>(r)->equipped_row, std::optional<std::uint8_t>{row});
  }
  Writer w;
  snapshot::write_fields(w, body::player::TrickIdentity{1, 20, 3, 255});
  EXPECT_EQ(w.bytes(), (Bytes{1, 20, 3, 0}));
  Reader r(w.bytes());
  EXPECT_EQ(record_in<body::player::TrickIdentity>(r)->equipped_row, std::nullopt);

  body::player::Trick trick;
  trick.play.faked = 255;
  const Action back = action_from(action_bytes(Action{trick}));
  EXPECT_EQ(back.get_if<body::player::Trick>()->play.faked, std::nullopt);
}

// --- Flight and trick-run records ---

TEST(FlightRecordTest, LandingAndWidths) {
  body::player::Flight f;
  Writer w;
  snapshot::write_fields(w, f);
  // Velocity (12 bytes), flags 0, then the landing -1 as the single byte 1.
  EXPECT_EQ(w.bytes()[12], 0);
  EXPECT_EQ(w.bytes()[13], 1);
  const Bytes head(w.bytes().begin(), w.bytes().begin() + 13);
  // The record's own reader and the in-place one a player record reads it with (which takes a
  // plain record whole and leaves any other to the first) fail alike.
  const auto flight_in = record_in<body::player::Flight>;
  const auto in_place = nested_in<body::player::Flight>;
  const auto error = [&](const Bytes& rest) {
    const Bytes bytes = cat({head, rest});
    const std::string text = error_of<body::player::Flight>(flight_in, bytes);
    EXPECT_EQ(error_of<body::player::Flight>(in_place, bytes), text);
    return text;
  };
  const Bytes v0(12, 0);
  EXPECT_EQ(error(zz(32768)), "invalid landing");
  EXPECT_EQ(error(zz(std::int64_t{1} << 31)), "value out of range");
  EXPECT_EQ(error(cat({zz(-32768), v0, uv(0xFFFFFFFFull + 1)})), "invalid flight script");
  const Bytes to_counts = cat({zz(-1), v0, {0, 0, 0, 0}, v0, {0}, Bytes(4, 0), {0, 0, 0, 0}});
  EXPECT_EQ(error(cat({to_counts, uv(65536)})), "invalid flight airtime");
  EXPECT_EQ(error(cat({to_counts, {0}, uv(65536)})), "invalid flight updates aloft");
  EXPECT_EQ(error(cat({to_counts, {0, 0, 2}})), "bad flag 2");
  EXPECT_EQ(error(cat({to_counts, {0, 0, 1}})), "(read fine)");
  const Bytes big_flags = cat({Bytes(12, 0), uv(0xFFFFFFFFull + 1)});
  EXPECT_EQ((error_of<body::player::Flight>(flight_in, big_flags)), "invalid flight flags");
  EXPECT_EQ((error_of<body::player::Flight>(in_place, big_flags)), "invalid flight flags");

  // Values of one or two bytes and the widest ones read back the same both ways, every byte taken.
  body::player::Flight wide;
  wide.velocity = {-0.0f, 1.5f, -2.25f};
  wide.word = 0xFFFFFFFF;
  wide.mark = -32768;
  wide.script = 0x12345678;
  wide.value = std::numeric_limits<std::int32_t>::min();
  wide.counts = {65535, 300};
  wide.tail = {1, 2, 3, 4, 5, 1};
  body::player::Flight plain;
  plain.word = 200;
  plain.mark = 8191;
  plain.script = 16383;
  plain.value = -8192;
  plain.counts = {127, 16383};
  for (const body::player::Flight& f : {wide, plain}) {
    Writer out;
    snapshot::write_fields(out, f);
    Reader r(out.bytes());
    const auto back = in_place(r);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, f);
    EXPECT_EQ(r.remaining(), 0u);
  }
}

TEST(RunRecordTest, CountsClocksAndOptionalRecords) {
  Writer w;
  snapshot::run_out(w, body::trick::Run{});
  const Bytes fresh = w.bytes();  // pc, count, tick, record, ...
  const auto with = [&](std::size_t at, std::size_t len, const Bytes& bytes) {
    Bytes b = fresh;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + len));
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    // The quick read (which takes a plain run whole and leaves any other to run_in) fails alike.
    const std::string text = error_of<body::trick::Run>(snapshot::run_in, b);
    EXPECT_EQ(error_of<body::trick::Run>(quick_then_take<body::trick::Run>, b), text);
    return text;
  };
  EXPECT_EQ(with(1, 1, zz(-128)), "(read fine)");
  EXPECT_EQ(with(1, 1, zz(127)), "(read fine)");
  EXPECT_EQ(with(1, 1, zz(128)), "script count out of range");
  EXPECT_EQ(with(1, 1, zz(std::int64_t{1} << 31)), "value out of range");
  EXPECT_EQ(with(2, 1, zz(-32768)), "(read fine)");
  EXPECT_EQ(with(2, 1, zz(32768)), "script clock out of range");
  EXPECT_EQ(with(3, 1, uv(65536)), "(read fine)");
  EXPECT_EQ(with(3, 1, uv(65537)), "script record out of range");
  body::trick::Run top;
  top.record = 65535;
  Writer t;
  snapshot::run_out(t, top);
  EXPECT_EQ(Bytes(t.bytes().begin() + 3, t.bytes().begin() + 6), uv(65536));
  Reader r(t.bytes());
  EXPECT_EQ(snapshot::run_in(r)->record, std::optional<std::uint16_t>{65535});
  // The outer pair's tag fails with the join's text: pc .. land_at, join 0, outer 2.
  const std::size_t outer_at = fresh.size() - 4;  // outer, hang, asked, before
  EXPECT_EQ(with(outer_at, 1, {2}), "bad join flag 2");
  EXPECT_EQ(with(outer_at + 1, 1, {3}), "bad hang flag 3");
  EXPECT_EQ(with(outer_at + 2, 1, {2}), "bad flag 2");
  EXPECT_EQ(with(fresh.size() - 1, 1, {}), "world snapshot cut short");

  // Plain values, the widest ones and a span with its pairs read back the same both ways, every
  // byte taken.
  body::trick::Run wide;
  wide.pc = 255;
  wide.count = -128;
  wide.tick = 32767;
  wide.record = 65535;
  wide.frame = -0.0f;
  wide.int_frame = -32768;
  wide.span = body::trick::Span{true, 65535, 300, 1.5f, 7, 65535, 9};
  wide.landing = 20000;
  wide.flight = 3;
  wide.left = wide.handed = wide.side = wide.done = wide.asked = true;
  wide.land_at = -20000;
  wide.join = {{1, 2}};
  wide.outer = {{255, 0}};
  wide.hang = true;
  wide.before = 0;
  body::trick::Run plain = wide;
  plain.count = 127;
  plain.tick = 8191;
  plain.record = 16382;
  plain.int_frame = -8192;
  plain.span->length = 16383;
  plain.span->to_record.reset();
  plain.landing = 0;
  plain.land_at = -1;
  plain.hang = false;
  plain.before.reset();
  for (const body::trick::Run& run : {wide, plain, body::trick::Run{}}) {
    Writer out;
    snapshot::run_out(out, run);
    Reader back_r(out.bytes());
    const auto back = quick_then_take<body::trick::Run>(back_r);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, run);
    EXPECT_EQ(back_r.remaining(), 0u);
  }
}

}  // namespace
}  // namespace snapshot_player_test
}  // namespace kovo_sim
