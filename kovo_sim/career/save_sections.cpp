/*
 * Turns a Story into the section bodies of a save and reads such bodies back. Saving starts with
 * saved(), which settles the ballers, league, school and records to store; the writers then append
 * to a byte buffer from that selection or from the story itself. Selected ballers and brackets are
 * pointers into the story, so it must stay unchanged until writing ends. Loading takes bodies
 * through a Reader: some values go straight into r.story, others wait in Reading. Each writer and
 * its reader must keep the same field order, because the fields carry no tags.
 */
#include "kovo_sim/career/save_sections.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace kovo_sim::career::story::detail {

using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;
using records::Reader;
namespace put = records::put;

namespace {

// Writes a count byte and then the ids, dropping those past most. The limit must not exceed 255,
// or the count byte would wrap while all n ids were still written.
void put_ids(Bytes& out, std::span<const std::uint8_t> ids, std::size_t most) {
  const std::size_t n = std::min(ids.size(), most);
  put::u8(out, static_cast<std::uint8_t>(n));
  out.insert(out.end(), ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n));
}

// Decides which ballers get a record in write_move. Unlocked moves do not count here because
// write_unlk stores them separately.
bool has_moves(const CreatedBaller& b) { return !b.layups.empty() || !b.dunks.empty() || !b.tricks.empty(); }

// The first baller with that slot, as the save addresses ballers.
CreatedBaller* baller_in(Story& s, std::uint8_t slot) {
  for (CreatedBaller& b : s.ballers) {
    if (b.slot == slot) return &b;
  }
  return nullptr;
}

// Compares the size of the whole body, not the part still unread, so the position of the reader
// does not matter. Once it passes, callers dereference their fixed reads without testing each one.
Result<void> exact_length(const Reader& in, std::size_t n) {
  if (in.bytes.size() != n) return fail(Error::text("is {} bytes long, not {}", in.bytes.size(), n));
  return {};
}

// Once this passes there is a first byte, which is why callers dereference their first u8
// unchecked. Later reads still need their own tests.
Result<void> not_empty(const Reader& in) {
  if (in.bytes.empty()) return fail(Error::text("is empty"));
  return {};
}

// A count above the limit is refused, not clipped as put_ids does when writing, so a list is taken
// whole or not at all.
Result<std::vector<std::uint8_t>> read_ids(Reader& in, std::size_t most, std::string_view what) {
  const auto n = in.u8();
  if (!n) return fail(cut_short());
  if (*n > most) return fail(Error::text("has a list of {} {}; at most {}", *n, what, most));
  const auto ids = in.take(*n);
  if (!ids) return fail(cut_short());
  return std::vector<std::uint8_t>(ids->begin(), ids->end());
}

// Serves both the live story and a stored career, since both can be passed as CareerFields. The
// order must match read_career. The nickname flag and crew team are not part of this layout;
// write_nkpn and write_ctem store them.
void write_career(const CareerFields& c, Bytes& out) {
  put::u32(out, c.game);
  put::u32(out, c.wins);
  put::u32(out, c.losses);
  out.insert(out.end(), c.event_points.begin(), c.event_points.end());
  // The cast keeps the bits of a negative value: -5 is stored as 65531, and the cast back in
  // read_career gives -5 again.
  put::u16(out, static_cast<std::uint16_t>(c.reputation));
  // A longer crew is cut here because read_career refuses a count above kCrewKept, which would
  // lose the whole career.
  const std::size_t crew = std::min(c.crew.size(), kCrewKept);
  put::u8(out, static_cast<std::uint8_t>(crew));
  for (std::size_t i = 0; i < crew; ++i) put::u16(out, c.crew[i]);
  for (const std::int16_t b : c.boosts) put::u16(out, static_cast<std::uint16_t>(b));
  put::u32(out, c.special_cleared);
  put::u32(out, c.tournaments_won);
  put::u8(out, c.has_nickname ? 1 : 0);
  put::u16(out, c.nickname);
  // The count byte is taken from the filtered list, so it agrees with the entries that follow even
  // when some brackets are left out.
  const auto brackets = saved_brackets(c.brackets);
  put::u8(out, static_cast<std::uint8_t>(brackets.size()));
  for (const EventBracket* b : brackets) {
    put::u8(out, b->event);
    b->bracket.encode(out);
  }
}

Result<EventBracket> read_event_bracket(Reader& in) {
  const auto event = in.u8();
  if (!event) return fail(cut_short());
  if (*event >= kEventsCount) return fail(Error::text("names bracket event {}; events go up to 16", *event));
  // The bracket has no stored length, so decode gets all the bytes that remain and reports how
  // many it used.
  auto decoded = bracket::Bracket::decode(in.bytes.subspan(in.at));
  if (!decoded)
    return fail(Error::text("holds a bracket that does not read: {}", decoded.error().to_string()));
  // Moves the reader past the bracket. Without this the next field would be read from the start of
  // the same bracket.
  in.at += decoded->used;
  return EventBracket{*event, decoded->bracket};
}

Result<Career> read_career(Reader& in) {
  Career c;
  const auto game = in.u32();
  const auto wins = in.u32();
  const auto losses = in.u32();
  const auto points = in.take(kEventsCount);
  const auto reputation = in.u16();
  const auto crew = in.u8();
  // One test covers all the reads above, so nothing is dereferenced until every value is known to
  // be present.
  if (!game || !wins || !losses || !points || !reputation || !crew) return fail(cut_short());
  if (*crew > kCrewKept) return fail(Error::text("has a career crew of {} players; at most 5", *crew));
  for (std::uint8_t i = 0; i < *crew; ++i) {
    const auto id = in.u16();
    if (!id) return fail(cut_short());
    c.crew.push_back(*id);
  }
  for (std::int16_t& b : c.boosts) {
    const auto v = in.u16();
    if (!v) return fail(cut_short());
    b = static_cast<std::int16_t>(*v);
  }
  const auto special = in.u32();
  const auto tournaments = in.u32();
  const auto has_nickname = in.u8();
  const auto nickname = in.u16();
  const auto bracket_count = in.u8();
  if (!special || !tournaments || !has_nickname || !nickname || !bracket_count) return fail(cut_short());
  for (std::uint8_t i = 0; i < *bracket_count; ++i) {
    KOVO_TRY(auto b, read_event_bracket(in));
    c.brackets.push_back(std::move(b));
  }
  c.game = *game;
  c.wins = *wins;
  c.losses = *losses;
  std::copy(points->begin(), points->end(), c.event_points.begin());
  c.reputation = static_cast<std::int16_t>(*reputation);
  c.special_cleared = *special;
  c.tournaments_won = *tournaments;
  c.has_nickname = *has_nickname != 0;
  c.nickname = *nickname;
  return c;
}

}  // namespace

// Shared by the readers for a body that ends too early. Like the other errors here it is a
// fragment without a subject.
Error cut_short() { return Error::text("cut short"); }

// Picks the brackets that can be read back: read_event_bracket refuses an event of kEventsCount or
// more, so those are skipped and take up no place in the limit. The result points into list, which
// must outlive it and not be resized meanwhile.
std::vector<const EventBracket*> saved_brackets(const std::vector<EventBracket>& list) {
  std::vector<const EventBracket*> out;
  for (const EventBracket& b : list) {
    if (out.size() == kMostBrackets) break;
    if (b.event < kEventsCount) out.push_back(&b);
  }
  return out;
}

// Builds the selection that the writers share, so that sections listing ballers agree on which
// ones exist. The story is not changed; live league and school progress is merged into the records
// held by the result.
Saved saved(const Story& s) {
  Saved v;
  std::bitset<256> slots;
  for (const CreatedBaller& b : s.ballers) {
    if (v.ballers.size() == kMostBallers) break;
    // Only the first baller of a slot is kept, the same one baller_in finds. A skipped duplicate
    // does not count towards kMostBallers.
    if (slots[b.slot]) continue;
    slots[b.slot] = true;
    v.ballers.push_back(&b);
  }
  // While a league user is selected, the story's league fields hold that user's progress, so the
  // section data comes from the guest copy instead. Without a guest copy, v.league keeps its
  // initial value. The school fields below follow the same pattern.
  if (s.league_user_selected) {
    if (s.guest_league) v.league = *s.guest_league;
  } else {
    // The values are matched by position, so this order has to follow LeagueProgress.
    v.league = LeagueProgress{s.league_roster, s.league_wins,     s.league_held,
                              s.league_region, s.regions_cleared, s.regions_done};
  }
  if (s.school_user_selected) {
    if (s.guest_school) {
      v.lesson_bits = s.guest_school->completed;
      v.school_failed = s.guest_school->failed;
    }
  } else {
    v.lesson_bits = s.school_completed;
    v.school_failed = s.school_failed;
  }
  v.records = s.records;
  if (s.league_user) {
    // A user that the records do not know gives no index, and the live progress is then not
    // written to any user.
    if (const auto i = v.records.user(*s.league_user)) {
      records::User& u = v.records.users[*i];
      u.league_roster = s.league_roster;
      u.league_wins = s.league_wins;
      u.league_held = s.league_held;
      u.league_region = s.league_region;
      u.regions_cleared = s.regions_cleared;
      u.regions_done = s.regions_done;
    }
  }
  if (s.school_user) {
    if (const auto i = v.records.user(*s.school_user)) v.records.users[*i].school = s.school_progress();
  }
  return v;
}

// Gives bit i to career slot i when its nickname flag is set: flags in slots 0 and 3 give 1 | 8 =
// 9. The active slot is judged by the story's own flag, and its entry in careers is ignored; an
// empty slot gives 0.
std::uint16_t nickname_mask(const Story& s) {
  std::uint16_t mask = 0;
  for (std::size_t i = 0; i < kCareerSlots; ++i) {
    const bool active = s.active_career == i;
    const bool call = active ? s.nickname_flag != 0 : s.careers[i] && s.careers[i]->nickname_flag != 0;
    if (call) mask = static_cast<std::uint16_t>(mask | 1u << i);
  }
  return mask;
}

namespace {
// The active career's team lives in the story itself, so that one is returned even if careers
// holds an entry for the slot. The result is null for an empty inactive slot, and slot must be
// below kCareerSlots.
const CrewTeam* crew_team_of(const Story& s, std::size_t slot) {
  if (s.active_career == slot) return &s.crew_team;
  return s.careers[slot] ? &s.careers[slot]->crew_team : nullptr;
}
}  // namespace

// Uses the same test as write_ctem, so it is true exactly when that writer would store at least
// one team.
bool any_crew_team(const Story& s) {
  for (std::size_t i = 0; i < kCareerSlots; ++i) {
    const CrewTeam* t = crew_team_of(s, i);
    if (t != nullptr && t->is_set()) return true;
  }
  return false;
}

// --- Writers ------------------------------------------------------------------------------------

std::uint32_t write_balr(const Story&, const Saved& v, Bytes& out) {
  // The number of ballers is returned and not put into out, yet read_balr expects it as a u32
  // ahead of these bytes. write_team and write_move work the same way; the other writers return 0
  // and store any count themselves.
  for (const CreatedBaller* b : v.ballers) {
    put::u8(out, b->slot);
    put::u8(out, b->female ? 1 : 0);
    put::u8(out, b->build);
    put::u8(out, b->height_in);
    put::u16(out, b->weight_lb);
    for (const std::uint8_t x : {b->look, b->hair_style, b->hair_color, b->facial_hair_style,
                                 b->facial_hair_color, b->clothing, b->clothing_variant, b->shoes}) {
      put::u8(out, x);
    }
    out.insert(out.end(), b->skills.begin(), b->skills.end());
    put::name(out, b->first_name);
    put::name(out, b->last_name);
  }
  return static_cast<std::uint32_t>(v.ballers.size());
}

std::uint32_t write_team(const Story& s, const Saved&, Bytes& out) {
  // Teams past the limit are dropped, since read_team refuses a larger count outright.
  const std::size_t n = std::min(s.created_teams.size(), kMostCreatedTeams);
  for (std::size_t i = 0; i < n; ++i) {
    const CreatedTeam& t = s.created_teams[i];
    put::name(out, t.city);
    put::name(out, t.name);
    put::u8(out, t.logo);
    for (const std::uint16_t id : t.roster) put::u16(out, id);
  }
  return static_cast<std::uint32_t>(n);
}

std::uint32_t write_recs(const Story&, const Saved& v, Bytes& out) {
  // Uses the merged copy from saved(), not s.records, so the users' live league and school
  // progress is included.
  v.records.encode(out);
  return 0;
}

std::uint32_t write_opts(const Story& s, const Saved&, Bytes& out) {
  // The settings are dereferenced without a test, so they must be present before this is called.
  const auto body = s.settings->encode();
  out.insert(out.end(), body.begin(), body.end());
  return 0;
}

std::uint32_t write_brkt(const Story& s, const Saved&, Bytes& out) {
  const auto brackets = saved_brackets(s.brackets);
  put::u8(out, static_cast<std::uint8_t>(brackets.size()));
  for (const EventBracket* b : brackets) {
    put::u8(out, b->event);
    b->bracket.encode(out);
  }
  return 0;
}

std::uint32_t write_cars(const Story& s, const Saved&, Bytes& out) {
  // An active slot out of range is treated as none, which is stored as 255.
  const bool active = s.active_career && *s.active_career < kCareerSlots;
  put::u8(out, active ? *s.active_career : 255);
  for (std::size_t i = 0; i < kCareerSlots; ++i) {
    // The active career is written from the story, where its current values are. Any copy in
    // careers for that slot is passed over.
    if (active && *s.active_career == i) {
      put::u8(out, 1);
      write_career(s, out);
    } else if (s.careers[i]) {
      put::u8(out, 1);
      write_career(*s.careers[i], out);
    } else {
      put::u8(out, 0);
    }
  }
  return 0;
}

std::uint32_t write_pkup(const Story& s, const Saved&, Bytes& out) {
  put::u32(out, s.pickup_wins);
  return 0;
}

// Region and school values come from the selection, so they are the guest's while a user is
// selected; milestones and feats come from the story. The total is 4 + 1 + 1 + 1 = 7 bytes, the
// least read_mile accepts.
std::uint32_t write_mile(const Story& s, const Saved& v, Bytes& out) {
  put::u32(out, s.milestones);
  put::u8(out, v.league.regions_done);
  put::u8(out, v.school_failed ? 1 : 0);
  put::u8(out, s.feats);
  return 0;
}

std::uint32_t write_unlk(const Story&, const Saved& v, Bytes& out) {
  // The count precedes the entries, so the ballers are walked twice. Both walks must use the same
  // test, or the reader would expect the wrong number of entries.
  const std::size_t count = static_cast<std::size_t>(std::count_if(
      v.ballers.begin(), v.ballers.end(), [](const CreatedBaller* b) { return !b->unlocked_moves.empty(); }));
  put::u8(out, static_cast<std::uint8_t>(count));
  for (const CreatedBaller* b : v.ballers) {
    if (b->unlocked_moves.empty()) continue;
    put::u8(out, b->slot);
    put_ids(out, b->unlocked_moves, 255);
  }
  return 0;
}

std::uint32_t write_move(const Story&, const Saved& v, Bytes& out) {
  std::uint32_t count = 0;
  for (const CreatedBaller* b : v.ballers) {
    if (!has_moves(*b)) continue;
    ++count;
    put::u8(out, b->slot);
    // All three lists are written even when some are empty, because the reader expects three count
    // bytes in each record.
    put_ids(out, b->layups, kLayups);
    put_ids(out, b->dunks, kDunks);
    put_ids(out, b->tricks, kTricks);
  }
  return count;
}

std::uint32_t write_dpts(const Story& s, const Saved&, Bytes& out) {
  // One entry per player, the first kept: a second would refuse the whole save.
  std::bitset<65536> seen;
  std::vector<const Credit*> kept;
  for (const Credit& c : s.credits) {
    if (kept.size() == kMostCredits) break;
    if (seen[c.player]) continue;
    seen[c.player] = true;
    kept.push_back(&c);
  }
  put::u32(out, static_cast<std::uint32_t>(kept.size()));
  for (const Credit* c : kept) {
    put::u16(out, c->player);
    put::u32(out, c->points);
  }
  return 0;
}

std::uint32_t write_lge3(const Story&, const Saved& v, Bytes& out) {
  // Indexes the first three ids without a size check, so the league roster must hold at least
  // three when this is called.
  for (std::size_t i = 0; i < 3; ++i) put::u16(out, v.league.league_roster[i]);
  return 0;
}

std::uint32_t write_lge2(const Story&, const Saved&, Bytes& out) {
  // The section carries no other data; read_lge2 requires this value and then only records that
  // the section was present.
  put::u8(out, 1);
  return 0;
}

std::uint32_t write_sctr(const Story& s, const Saved&, Bytes& out) {
  put::u8(out, 1);
  put::u8(out, s.school_trophy ? 1 : 0);
  return 0;
}

std::uint32_t write_nkrw(const Story& s, const Saved&, Bytes& out) {
  put::u8(out, 1);
  put::u16(out, s.nickname);
  return 0;
}

std::uint32_t write_nkpn(const Story& s, const Saved&, Bytes& out) {
  put::u8(out, 1);
  // Reduced to 0 or 1 because read_nkpn refuses any other value.
  put::u8(out, s.nickname_flag != 0 ? 1 : 0);
  put::u16(out, nickname_mask(s));
  return 0;
}

std::uint32_t write_ward(const Story&, const Saved& v, Bytes& out) {
  put::u8(out, static_cast<std::uint8_t>(v.ballers.size()));
  for (const CreatedBaller* b : v.ballers) {
    put::u8(out, b->slot);
    for (const std::uint32_t w : b->wardrobe) put::u32(out, w);
  }
  return 0;
}

std::uint32_t write_ctem(const Story& s, const Saved&, Bytes& out) {
  std::uint8_t count = 0;
  for (std::size_t i = 0; i < kCareerSlots; ++i) {
    const CrewTeam* t = crew_team_of(s, i);
    // This test is repeated in the loop below and has to stay identical, since the count is stored
    // before the teams.
    if (t != nullptr && t->is_set()) ++count;
  }
  put::u8(out, count);
  for (std::size_t i = 0; i < kCareerSlots; ++i) {
    const CrewTeam* t = crew_team_of(s, i);
    if (t == nullptr || !t->is_set()) continue;
    put::u8(out, static_cast<std::uint8_t>(i));
    put::name(out, t->city);
    put::name(out, t->name);
    put::u8(out, t->logo);
  }
  return 0;
}

std::uint32_t write_bicn(const Story&, const Saved& v, Bytes& out) {
  put::u8(out, static_cast<std::uint8_t>(v.ballers.size()));
  for (const CreatedBaller* b : v.ballers) {
    put::u8(out, b->slot);
    // Icons above 6 are stored as 6, and read_bicn applies the same cap instead of refusing the
    // value.
    put::u8(out, std::min<std::uint8_t>(b->icon, 6));
  }
  return 0;
}

std::uint32_t write_sixm(const Story& s, const Saved&, Bytes& out) {
  // The team is saved in one byte; an entry whose team does not fit could not come back.
  std::vector<const SixthMan*> kept;
  for (const SixthMan& m : s.sixth_men) {
    // Counts the entries kept, not those visited, so a team that does not fit takes no place. Team
    // 255 is kept and team 256 is skipped.
    if (kept.size() == kMostSixthMen) break;
    if (m.team <= 0xFF) kept.push_back(&m);
  }
  put::u8(out, static_cast<std::uint8_t>(kept.size()));
  for (const SixthMan* m : kept) {
    put::u8(out, static_cast<std::uint8_t>(m->team));
    put::u16(out, m->player);
  }
  return 0;
}

// --- Readers ------------------------------------------------------------------------------------

Result<void> read_balr(Reading& r, Reader& in) {
  // Ballers are appended as they are read, so those before a damaged entry remain in r.story after
  // an error.
  const auto count = in.u32();
  if (!count) return fail(cut_short());
  if (*count > kMostBallers) return fail(Error::text("lists {} ballers; at most 10", *count));
  for (std::uint32_t i = 0; i < *count; ++i) {
    // The fixed part is four single bytes, two for the weight, eight for appearance and seven
    // skills: 4 + 2 + 8 + 7 = 21.
    const auto fixed = in.take(21);
    if (!fixed) return fail(cut_short());
    auto first = in.name();
    // The second name is read only if the first succeeded, so testing last covers both.
    auto last = first ? in.name() : std::nullopt;
    if (!last) return fail(cut_short());
    const auto& f = *fixed;
    CreatedBaller b;
    b.slot = f[0];
    b.female = f[1] != 0;
    b.build = f[2];
    b.height_in = f[3];
    // The low byte comes first: 44 followed by 1 gives 44 + 256 = 300.
    b.weight_lb = static_cast<std::uint16_t>(f[4] | f[5] << 8);
    b.look = f[6];
    b.hair_style = f[7];
    b.hair_color = f[8];
    b.facial_hair_style = f[9];
    b.facial_hair_color = f[10];
    b.clothing = f[11];
    b.clothing_variant = f[12];
    b.shoes = f[13];
    std::copy_n(f.begin() + 14, 7, b.skills.begin());
    b.first_name = std::move(*first);
    b.last_name = std::move(*last);
    r.story.ballers.push_back(std::move(b));
  }
  return {};
}

Result<void> read_team(Reading& r, Reader& in) {
  const auto count = in.u32();
  if (!count) return fail(cut_short());
  if (*count > kMostCreatedTeams) return fail(Error::text("lists {} created teams; at most 10", *count));
  for (std::uint32_t i = 0; i < *count; ++i) {
    CreatedTeam t;
    auto city = in.name();
    auto name = city ? in.name() : std::nullopt;
    const auto logo = name ? in.u8() : std::nullopt;
    if (!logo) return fail(cut_short());
    // No roster length is stored. The size of t.roster decides how many ids are read, so changing
    // that size changes the layout.
    for (std::uint16_t& id : t.roster) {
      const auto v = in.u16();
      if (!v) return fail(cut_short());
      id = *v;
    }
    t.city = std::move(*city);
    t.name = std::move(*name);
    t.logo = *logo;
    r.story.created_teams.push_back(std::move(t));
  }
  return {};
}

Result<void> read_move(Reading& r, Reader& in) {
  const auto count = in.u32();
  if (!count) return fail(cut_short());
  if (*count > kMostBallers) return fail(Error::text("lists {} move records; at most 10", *count));
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto slot = in.u8();
    if (!slot) return fail(cut_short());
    // The lists are read even if no baller has the slot, because the next record starts after
    // them.
    KOVO_TRY(auto layups, read_ids(in, kLayups, "layups"));
    KOVO_TRY(auto dunks, read_ids(in, kDunks, "dunks"));
    KOVO_TRY(auto tricks, read_ids(in, kTricks, "tricks"));
    // Applied to the baller of that slot read so far; a record before its baller is skipped.
    if (CreatedBaller* b = baller_in(r.story, *slot)) {
      b->layups = std::move(layups);
      b->dunks = std::move(dunks);
      b->tricks = std::move(tricks);
    }
  }
  return {};
}

Result<void> read_recs(Reading& r, Reader& in) {
  // Decodes the whole body at once and does not move the reader. The story's records are replaced
  // only when decoding succeeds.
  auto records = records::Records::decode(in.bytes);
  if (!records) return fail(Error::text("holds records that do not read: {}", records.error().to_string()));
  r.story.records = std::move(*records);
  return {};
}

Result<void> read_opts(Reading& r, Reader& in) {
  auto settings = records::Settings::decode(in.bytes);
  if (!settings) return fail(Error::text("holds {}", settings.error().to_string()));
  r.story.settings = *settings;
  return {};
}

Result<void> read_brkt(Reading& r, Reader& in) {
  KOVO_TRY_VOID(not_empty(in));
  const std::uint8_t count = *in.u8();
  for (std::uint8_t i = 0; i < count; ++i) {
    KOVO_TRY(auto b, read_event_bracket(in));
    r.story.brackets.push_back(std::move(b));
  }
  return {};
}

Result<void> read_cars(Reading& r, Reader& in) {
  KOVO_TRY_VOID(not_empty(in));
  const std::uint8_t active = *in.u8();
  for (std::size_t i = 0; i < kCareerSlots; ++i) {
    const auto marker = in.u8();
    if (!marker) return fail(cut_short());
    // An empty slot has only its marker byte, so the next marker follows directly.
    if (*marker == 0) continue;
    KOVO_TRY(r.story.careers[i], read_career(in));
  }
  r.cars = true;
  // The active slot counts only if it is in range and was filled; 255 or an empty slot leaves no
  // active career. The values stay in careers and are not copied into the story's live fields
  // here.
  if (active < kCareerSlots && r.story.careers[active]) {
    r.story.active_career = active;
  } else {
    r.story.active_career.reset();
  }
  return {};
}

Result<void> read_pkup(Reading& r, Reader& in) {
  KOVO_TRY_VOID(exact_length(in, 4));
  r.story.pickup_wins = *in.u32();
  return {};
}

Result<void> read_mile(Reading& r, Reader& in) {
  // A longer body is accepted, and bytes after the seventh are ignored.
  if (in.bytes.size() < 7) return fail(Error::text("is {} bytes long; at least 7", in.bytes.size()));
  r.story.milestones = *in.u32();
  r.story.regions_done = *in.u8();
  r.story.school_failed = *in.u8() != 0;
  r.story.feats = *in.u8();
  return {};
}

Result<void> read_unlk(Reading& r, Reader& in) {
  KOVO_TRY_VOID(not_empty(in));
  const std::uint8_t count = *in.u8();
  for (std::uint8_t i = 0; i < count; ++i) {
    const auto slot = in.u8();
    if (!slot) return fail(cut_short());
    // Kept by slot in Reading and not applied to a baller here, so unlike read_move this does not
    // need the ballers to be read first. A repeated slot replaces the earlier list.
    KOVO_TRY(r.unlocked[*slot], read_ids(in, 255, "unlocked moves"));
  }
  return {};
}

Result<void> read_dpts(Reading& r, Reader& in) {
  if (in.bytes.size() < 4) return fail(cut_short());
  const std::uint32_t n = *in.u32();
  if (n > kMostCredits) return fail(Error::text("lists {} credits; at most 4096", n));
  // Each credit takes two bytes for the player and four for the points, so three credits need 4 +
  // 18 = 22 bytes. With the size confirmed, the loop can dereference its reads.
  if (in.bytes.size() != 4 + std::size_t{6} * n) {
    return fail(
        Error::text("is {} bytes long, not {} for {} credits", in.bytes.size(), 4 + std::size_t{6} * n, n));
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint16_t player = *in.u16();
    const std::uint32_t points = *in.u32();
    // The marks live in Reading, so a player credited by an earlier call on the same Reading is
    // refused too.
    if (r.credited[player]) return fail(Error::text("credits player {} twice", player));
    r.credited[player] = true;
    r.story.credits.push_back(Credit{player, points});
  }
  return {};
}

Result<void> read_lge3(Reading& r, Reader& in) {
  KOVO_TRY_VOID(exact_length(in, 6));
  // Initialisers in braces are evaluated from left to right, which keeps the three reads in stored
  // order. Arguments of an ordinary function call would not have that guarantee.
  const std::array<std::uint16_t, 3> ids{*in.u16(), *in.u16(), *in.u16()};
  if (!is_league_roster(ids)) {
    return fail(
        Error::text("holds league players {}, {}, {}: not three different players", ids[0], ids[1], ids[2]));
  }
  r.story.league_roster.assign(ids.begin(), ids.end());
  return {};
}

Result<void> read_lge2(Reading& r, Reader& in) {
  KOVO_TRY_VOID(exact_length(in, 1));
  if (in.bytes[0] != 1) return fail(Error::text("holds {}, not 1", in.bytes[0]));
  r.lge2 = true;
  return {};
}

Result<void> read_sctr(Reading& r, Reader& in) {
  KOVO_TRY_VOID(exact_length(in, 2));
  // Unlike most sections, a second one is an error here instead of replacing the first.
  if (r.sctr) return fail(Error::text("repeats"));
  if (in.bytes[0] != 1) return fail(Error::text("has form {}, not 1", in.bytes[0]));
  if (in.bytes[1] > 1) return fail(Error::text("has trophy byte {}", in.bytes[1]));
  r.sctr = true;
  r.story.school_trophy = in.bytes[1] == 1;
  return {};
}

Result<void> read_nkrw(Reading& r, Reader& in) {
  KOVO_TRY_VOID(exact_length(in, 3));
  if (in.bytes[0] != 1) return fail(Error::text("has form {}, not 1", in.bytes[0]));
  // The form byte was checked through in.bytes, which does not move the reader, so it is skipped
  // by hand.
  in.at = 1;
  r.story.nickname = *in.u16();
  r.nkrw = true;
  return {};
}

Result<void> read_nkpn(Reading& r, Reader& in) {
  KOVO_TRY_VOID(exact_length(in, 4));
  if (in.bytes[0] != 1) return fail(Error::text("has form {}, not 1", in.bytes[0]));
  if (in.bytes[1] > 1) return fail(Error::text("has call flag {}", in.bytes[1]));
  in.at = 2;
  const std::uint16_t mask = *in.u16();
  // Bits 0 to 9 stand for ten career slots. A mask of 0x400 would name slot 10 and is refused.
  if (mask > 0x3FF) return fail(Error::text("has slot mask {:#x} past 0x3ff", mask));
  r.nkpn = Reading::NicknameCalls{in.bytes[1], mask};
  return {};
}

Result<void> read_ward(Reading& r, Reader& in) {
  KOVO_TRY_VOID(not_empty(in));
  const std::uint8_t count = *in.u8();
  if (count > kMostBallers) return fail(Error::text("lists {} wardrobes; at most 10", count));
  // An entry is one slot byte and three four-byte words, 13 in all, so two entries need 1 + 26 =
  // 27 bytes.
  KOVO_TRY_VOID(exact_length(in, 1 + std::size_t{13} * count));
  std::vector<Reading::WardEntry> list(count);
  for (auto& e : list) {
    e.slot = *in.u8();
    for (std::uint32_t& w : e.words) w = *in.u32();
  }
  r.ward = std::move(list);
  return {};
}

Result<void> read_ctem(Reading& r, Reader& in) {
  KOVO_TRY_VOID(not_empty(in));
  const std::uint8_t count = *in.u8();
  for (std::uint8_t i = 0; i < count; ++i) {
    const auto slot = in.u8();
    // Each read depends on the one before it, so the single test of logo below proves that slot,
    // city and name are present as well.
    auto city = slot ? in.name() : std::nullopt;
    auto name = city ? in.name() : std::nullopt;
    const auto logo = name ? in.u8() : std::nullopt;
    if (!logo) return fail(cut_short());
    // Only career slots can take a crew team; the last entry of a slot is the one that holds.
    if (*slot < kCareerSlots) r.crew_teams[*slot] = CrewTeam{std::move(*city), std::move(*name), *logo};
  }
  return {};
}

Result<void> read_bicn(Reading& r, Reader& in) {
  KOVO_TRY_VOID(not_empty(in));
  const std::uint8_t count = *in.u8();
  if (count > kMostBallers) return fail(Error::text("lists {} icons; at most 10", count));
  // Two bytes per entry, slot and icon, after the count: three entries make 7 bytes.
  KOVO_TRY_VOID(exact_length(in, 1 + std::size_t{2} * count));
  std::vector<std::array<std::uint8_t, 2>> icons(count);
  for (auto& e : icons) {
    e[0] = *in.u8();
    e[1] = std::min<std::uint8_t>(*in.u8(), 6);
  }
  r.icons = std::move(icons);
  return {};
}

Result<void> read_sixm(Reading& r, Reader& in) {
  KOVO_TRY_VOID(not_empty(in));
  const std::uint8_t count = *in.u8();
  if (count > kMostSixthMen) return fail(Error::text("lists {} sixth men; at most 29", count));
  KOVO_TRY_VOID(exact_length(in, 1 + std::size_t{3} * count));
  // The list is filled on the side and then replaces the story's list, so a refused body leaves
  // the earlier one untouched.
  std::vector<SixthMan> list(count);
  for (SixthMan& m : list) {
    m.team = *in.u8();
    m.player = *in.u16();
  }
  r.story.sixth_men = std::move(list);
  return {};
}

// --- Older nickname numbers ---------------------------------------------------------------------

std::optional<std::uint16_t> renumbered_nickname(std::uint16_t old) {
  // Old numbers 1..57; 0 marks the numbers that name no nickname now (3, 10, 12, 19, 23, 33, 36,
  // 46, 48). The table holds new index + 1.
  static constexpr std::array<std::uint8_t, 58> kNew{
      0,  1,  2,  0,  3,  4,  5,  6,  7,  8,  0,  9,  0,  10, 11, 12, 13, 14, 15, 0,
      17, 18, 19, 0,  20, 21, 22, 23, 24, 25, 26, 27, 28, 0,  29, 30, 0,  31, 32, 33,
      34, 35, 36, 37, 38, 39, 0,  40, 0,  41, 42, 16, 43, 44, 45, 46, 47, 48};
  // The range test must come first, as it guards the lookup; 58 and above give no nickname. Old
  // number 4 finds 3 and becomes index 2, while old number 51 finds 16 and becomes index 15.
  if (old >= kNew.size() || kNew[old] == 0) return std::nullopt;
  return static_cast<std::uint16_t>(kNew[old] - 1);
}

}  // namespace kovo_sim::career::story::detail
