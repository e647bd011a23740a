// The story save's header, its section framing and order, the reader's loop and the completion
// steps after the last section (the section bodies are in save_sections.cpp).
#include <algorithm>
#include <cstring>
#include <functional>

#include "base/text.hpp"
#include "kovo_sim/career/save_sections.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;
using records::Reader;
namespace put = records::put;
using namespace detail;

namespace {

constexpr std::string_view kMagic = "SVST";
constexpr std::uint32_t kVersion = 1;

using Wanted = bool (*)(const Story&, const Saved&);
using Write = std::uint32_t (*)(const Story&, const Saved&, Bytes&);

// One row of the save format. The four bytes after the tag are a record count or a body length,
// depending on records. The value returned by write is used only for the first kind.
struct Section {
  std::string_view tag;
  bool records;  // a record count and records in place of a body length and a body
  Wanted wanted;
  Write write;
  SectionRead read;
};

bool any_baller(const Saved& v, bool (*test)(const CreatedBaller&)) {
  return std::any_of(v.ballers.begin(), v.ballers.end(), [&](const CreatedBaller* b) { return test(*b); });
}

bool records_hold_anything(const records::Records& r) {
  return !r.users.empty() || !r.legends.empty() || !r.win_rows.empty() ||
         std::any_of(r.tables.begin(), r.tables.end(), [](const auto& rows) { return !rows.empty(); });
}

// Only the first three entries are judged, so a longer list passes if it begins with a league
// roster.
bool saved_league_roster(const Saved& v) {
  const auto& roster = v.league.league_roster;
  return roster.size() >= 3 && is_league_roster(std::span(roster).first(3));
}

// The written order, each with the condition under which it is written.
const std::array<Section, 20>& sections() {
  // The rows are in writing order, while the reader finds them by tag. LGE2, SCTR and NKRW are
  // written every time, because complete() takes their absence as the sign of an older save and
  // converts its values. The array size must match the rows: with too few rows, write() would call
  // a null function pointer.
  static const std::array<Section, 20> table{{
      {"BALR", true, [](const Story&, const Saved& v) { return !v.ballers.empty(); }, write_balr, read_balr},
      {"TEAM", true, [](const Story& s, const Saved&) { return !s.created_teams.empty(); }, write_team,
       read_team},
      {"RECS", false, [](const Story&, const Saved& v) { return records_hold_anything(v.records); },
       write_recs, read_recs},
      {"OPTS", false, [](const Story& s, const Saved&) { return s.settings.has_value(); }, write_opts,
       read_opts},
      {"BRKT", false, [](const Story& s, const Saved&) { return !saved_brackets(s.brackets).empty(); },
       write_brkt, read_brkt},
      // A crew with no career behind it is written with a record of empty slots too: without one,
      // the reader takes the crew for an older save's and makes it a career.
      {"CARS", false,
       [](const Story& s, const Saved&) {
         return s.active_career.has_value() || !s.crew.empty() ||
                std::any_of(s.careers.begin(), s.careers.end(), [](const auto& c) { return c.has_value(); });
       },
       write_cars, read_cars},
      {"PKUP", false, [](const Story& s, const Saved&) { return s.pickup_wins != 0; }, write_pkup, read_pkup},
      {"MILE", false,
       [](const Story& s, const Saved& v) {
         return s.milestones != 0 || v.league.regions_done != 0 || v.school_failed || s.feats != 0;
       },
       write_mile, read_mile},
      {"UNLK", false,
       [](const Story&, const Saved& v) {
         return any_baller(v, [](const CreatedBaller& b) { return !b.unlocked_moves.empty(); });
       },
       write_unlk, read_unlk},
      {"MOVE", true,
       [](const Story&, const Saved& v) {
         return any_baller(v, [](const CreatedBaller& b) {
           return !b.layups.empty() || !b.dunks.empty() || !b.tricks.empty();
         });
       },
       write_move, read_move},
      {"DPTS", false, [](const Story& s, const Saved&) { return !s.credits.empty(); }, write_dpts, read_dpts},
      {"LGE3", false, [](const Story&, const Saved& v) { return saved_league_roster(v); }, write_lge3,
       read_lge3},
      {"LGE2", false, [](const Story&, const Saved&) { return true; }, write_lge2, read_lge2},
      {"SCTR", false, [](const Story&, const Saved&) { return true; }, write_sctr, read_sctr},
      {"NKRW", false, [](const Story&, const Saved&) { return true; }, write_nkrw, read_nkrw},
      {"NKPN", false,
       [](const Story& s, const Saved&) { return nickname_mask(s) != 0 || s.nickname_flag != 0; }, write_nkpn,
       read_nkpn},
      {"WARD", false, [](const Story&, const Saved& v) { return !v.ballers.empty(); }, write_ward, read_ward},
      {"CTEM", false, [](const Story& s, const Saved&) { return any_crew_team(s); }, write_ctem, read_ctem},
      {"BICN", false,
       [](const Story&, const Saved& v) {
         return any_baller(v, [](const CreatedBaller& b) { return b.icon != 0; });
       },
       write_bicn, read_bicn},
      {"SIXM", false,
       [](const Story& s, const Saved&) {
         return std::any_of(s.sixth_men.begin(), s.sixth_men.end(),
                            [](const SixthMan& m) { return m.team <= 0xFF; });
       },
       write_sixm, read_sixm},
  }};
  return table;
}

// Two older tags are accepted as other names for LGE2 and LGE3 when reading. They are never
// written, and error messages still show the tag found in the file.
const Section* section_named(std::string_view tag) {
  if (tag == "QVD2") tag = "LGE2";
  if (tag == "QVD3") tag = "LGE3";
  for (const Section& s : sections()) {
    if (s.tag == tag) return &s;
  }
  return nullptr;
}

// The count is limited before it is written, so it agrees with the ids that follow; ids past the
// limit are left out.
void put_ids(Bytes& out, const std::vector<std::uint16_t>& ids, std::size_t most) {
  const std::size_t n = std::min(ids.size(), most);
  put::u32(out, static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) put::u16(out, ids[i]);
}

// Overwrites four bytes already in the buffer, lowest byte first: 0x0102 becomes 02 01 00 00.
void patch_u32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

Error header_cut_short(const Reader& in) {
  return Error::text("story save header cut short at byte {}", in.at);
}

// How a list of ids is kept: as stored (the crew's order is its line-up), or sorted without repeats.
enum class Ids : std::uint8_t { AsStored, Sorted };

// With Ids::Sorted, `mended` is set when the list was stored out of order or with an id twice.
Result<void> read_ids(Reader& in, std::size_t most, std::string_view what, std::vector<std::uint16_t>& out,
                      Ids kept = Ids::AsStored, bool* mended = nullptr) {
  const auto n = in.u32();
  if (!n) return fail(header_cut_short(in));
  // Refused before the list is resized, so a bad count cannot ask for a huge allocation.
  if (*n > most) return fail(Error::text("story save header lists {} {}; at most {}", *n, what, most));
  // The count is checked against the bytes there before anything is kept for it.
  if (in.left() / 2 < *n) {
    // Moved to the end so that the error names the byte where the data ran out, not where the list
    // began.
    in.at = in.bytes.size();
    return fail(header_cut_short(in));
  }
  out.resize(*n);
  // The check above guarantees that all n ids are there, which is what allows each read to be used
  // without a test.
  for (std::uint16_t& id : out) id = *in.u16();
  if (kept == Ids::Sorted) {
    // The game writes this list sorted and looks ids up in it by bisection; a save that holds it
    // out of order or with an id twice (edited by hand, or written by something else) would show
    // open entries as locked and locked ones as open, so it is put in order here.
    const bool in_order = std::adjacent_find(out.begin(), out.end(), std::greater_equal<>()) == out.end();
    if (mended != nullptr && !in_order) *mended = true;
    // Sorting has to come first, since unique only removes repeats that stand side by side: 7, 3,
    // 7 becomes 3, 7, 7 and then 3, 7.
    std::stable_sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  return {};
}

Error section_error(std::string_view tag, std::size_t offset, const Error& e) {
  return Error::text("story save section {} at byte {} {}", kovo_base::debug_quote(tag), offset,
                     e.to_string());
}

}  // namespace

// --- Writing ------------------------------------------------------------------------------------

std::vector<std::uint8_t> Story::write() const {
  // Several values below are taken from v and not from the story's own fields. The header has no
  // tags, so its order and widths must match read_header() exactly; a field changed in one must
  // change in the other.
  const Saved v = saved(*this);
  Bytes out;
  out.reserve(512);
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  put::u32(out, kVersion);
  for (const std::uint32_t x : {game, wins, losses, development_points, reward_points}) put::u32(out, x);
  out.insert(out.end(), event_points.begin(), event_points.end());
  put::u16(out, static_cast<std::uint16_t>(reputation));
  // A running career's crew comes back from its "CARS" record, which keeps five: the header keeps
  // the same five, so what is read writes the same bytes again.
  put_ids(out, crew, active_career && *active_career < kCareerSlots ? kCrewKept : kMostCrew);
  for (const std::int16_t b : boosts) put::u16(out, static_cast<std::uint16_t>(b));
  put::u32(out, special_cleared);
  put::u32(out, tournaments_won);
  put::u64(out, v.league.league_wins);
  put::u8(out, v.league.regions_cleared);
  put::u8(out, has_nickname ? 1 : 0);
  put::u8(out, league_complete ? 1 : 0);
  // Fills the fourth flag byte. read_header() takes four bytes here and ignores the last.
  put::u8(out, 0);
  put_ids(out, unlocked_teams, kMostUnlockedTeams);
  put_ids(out, unlocked_players, kMostUnlockedPlayers);
  put_ids(out, owned_cards, kMostOwnedCards);
  put::u32(out, v.lesson_bits);

  for (const Section& s : sections()) {
    if (!s.wanted(*this, v)) continue;
    out.insert(out.end(), s.tag.begin(), s.tag.end());
    // The size is not known until the section has been written, so four zero bytes hold its place.
    // For a body of 10 bytes, the end minus size_at minus these 4 gives 10; a record section gets
    // its record count there.
    const std::size_t size_at = out.size();
    put::u32(out, 0);
    const std::uint32_t count = s.write(*this, v, out);
    patch_u32(out, size_at, s.records ? count : static_cast<std::uint32_t>(out.size() - size_at - 4));
  }
  return out;
}

// --- Reading ------------------------------------------------------------------------------------

namespace {

// The unlocked players are read sorted without repeats, however they were stored; `d` says when
// they were not.
Result<void> read_header(Reader& in, Decoded& d) {
  // Fills the story in place, so after a failure it may be half filled. decode() then returns the
  // error and no story.
  Story& s = d.story;
  const auto game = in.u32();
  const auto wins = in.u32();
  const auto losses = in.u32();
  const auto development = in.u32();
  const auto reward = in.u32();
  const auto points = in.take(kEventsCount);
  const auto reputation = in.u16();
  if (!game || !wins || !losses || !development || !reward || !points || !reputation) {
    return fail(header_cut_short(in));
  }
  s.game = *game;
  s.wins = *wins;
  s.losses = *losses;
  s.development_points = *development;
  s.reward_points = *reward;
  std::copy(points->begin(), points->end(), s.event_points.begin());
  s.reputation = static_cast<std::int16_t>(*reputation);
  KOVO_TRY_VOID(read_ids(in, kMostCrew, "crew players", s.crew));

  // Nine boosts of two bytes each; the loop below reads one value per array element without
  // testing it, so the array length and this 18 must agree.
  const auto boosts = in.take(18);
  // Each read is tried only if the one before succeeded, so testing flags alone covers all five
  // and allows the dereferences below.
  const auto special = boosts ? in.u32() : std::nullopt;
  const auto tournaments = special ? in.u32() : std::nullopt;
  const auto league_wins = tournaments ? in.u64() : std::nullopt;
  const auto flags = league_wins ? in.take(4) : std::nullopt;
  if (!flags) return fail(header_cut_short(in));
  Reader b{*boosts};
  for (std::int16_t& x : s.boosts) x = static_cast<std::int16_t>(*b.u16());
  s.special_cleared = *special;
  s.tournaments_won = *tournaments;
  s.league_wins = *league_wins;
  s.regions_cleared = (*flags)[0];
  s.has_nickname = (*flags)[1] != 0;
  s.league_complete = (*flags)[2] != 0;
  KOVO_TRY_VOID(read_ids(in, kMostUnlockedTeams, "unlocked teams", s.unlocked_teams));
  // Only this list is sorted. The crew, teams and cards keep their stored order.
  KOVO_TRY_VOID(read_ids(in, kMostUnlockedPlayers, "unlocked players", s.unlocked_players, Ids::Sorted,
                         &d.unlocked_players_sorted));
  KOVO_TRY_VOID(read_ids(in, kMostOwnedCards, "owned cards", s.owned_cards));
  const auto lessons = in.u32();
  if (!lessons) return fail(header_cut_short(in));
  s.school_completed = *lessons;
  return {};
}

// Converts a nickname number from an older save. A number with no counterpart removes the
// nickname, leaving 0xFFFF as its value.
void renumber(CareerFields& c) {
  if (!c.has_nickname) return;
  if (const auto now = renumbered_nickname(c.nickname)) {
    c.nickname = *now;
  } else {
    c.has_nickname = false;
    c.nickname = 0xFFFF;
  }
}

// Applies what the sections left in r once all of them have been read, because a section may refer
// to ballers or careers that come from another one. Values from older saves are converted first,
// then the running career is settled, and the credits and cards that depend on it come last.
Result<void> complete(Reading& r, Decoded& d) {
  Story& s = r.story;
  auto baller_in = [&](std::uint8_t slot) -> CreatedBaller* {
    for (CreatedBaller& b : s.ballers) {
      if (b.slot == slot) return &b;
    }
    return nullptr;
  };

  if (r.ward) {
    for (const auto& e : *r.ward) {
      // Entries for a slot without a baller are passed over without an error; the moves and icons
      // below are treated the same way.
      if (CreatedBaller* b = baller_in(e.slot)) b->wardrobe = e.words;
    }
  } else {
    // Without the section, each baller's wardrobe is built from what it wears.
    for (CreatedBaller& b : s.ballers) b.wardrobe = b.worn_wardrobe();
  }
  for (auto& [slot, moves] : r.unlocked) {
    if (CreatedBaller* b = baller_in(slot)) b->unlocked_moves = std::move(moves);
  }
  if (r.icons) {
    for (const auto& [slot, icon] : *r.icons) {
      if (CreatedBaller* b = baller_in(slot)) b->icon = icon;
    }
  }
  // A crew team of the active slot belongs to the running career and to the slot's stored copy
  // alike: the copy becomes the running career below, and the career record carries no crew team.
  for (std::size_t slot = 0; slot < kCareerSlots; ++slot) {
    if (!r.crew_teams[slot]) continue;
    if (s.active_career == slot) s.crew_team = *r.crew_teams[slot];
    if (s.careers[slot]) s.careers[slot]->crew_team = *r.crew_teams[slot];
  }

  // A save without this section has no stored trophy flag, so the trophy is derived: all 26 lesson
  // bits must be set.
  if (!r.sctr) {
    s.school_trophy = (s.school_completed & 0x3FFFFFF) == 0x3FFFFFF;
    d.lesson_trophy_derived = true;
  }
  if (!r.lge2) {
    // Keeps the lower five bytes and clears the rest. A completed league then gets 0x3F in each of
    // the lower four bytes, 0x1F in the fifth, and all five region bits. An unfinished league
    // starts with no region cleared.
    s.league_wins &= (std::uint64_t{1} << 40) - 1;
    if (s.league_complete) {
      s.league_wins |= 0x1F3F3F3F3Full;
      s.regions_cleared = 0x1F;
    } else {
      s.regions_cleared = 0;
    }
    d.league_bits_upgraded = true;
  }
  if (!r.nkrw) {
    // The running story and the stored careers each hold their own number, so both are converted.
    // This must happen only once, since a second pass would treat new numbers as old ones.
    renumber(s);
    for (auto& c : s.careers) {
      if (c) renumber(*c);
    }
    d.nicknames_renumbered = true;
  }
  if (r.nkpn) {
    s.nickname_flag = r.nkpn->flag;
    for (std::size_t i = 0; i < kCareerSlots; ++i) {
      // Bit i of the mask belongs to career slot i. A mask of binary 101 needs careers in slots 0
      // and 2; a bit set for an empty slot makes the load fail.
      const std::uint8_t bit = (r.nkpn->mask >> i) & 1;
      if (s.careers[i]) {
        s.careers[i]->nickname_flag = bit;
      } else if (bit != 0) {
        return fail(Error::text("story save nickname calls name empty career slot {}", i));
      }
    }
    // The running career is replaced by the active slot's copy just below, so a flag that differed
    // between the two would be lost without notice. The load fails instead.
    if (s.active_career && ((r.nkpn->mask >> *s.active_career) & 1) != r.nkpn->flag) {
      return fail(
          Error::text("story save nickname call of active career slot {} differs from the running one",
                      *s.active_career));
    }
  }

  // The stored copy becomes the running career, so every correction to stored careers has to be
  // done above. An older save with a crew but no career section goes the other way: its running
  // state becomes the career in slot 0, and that slot becomes active.
  if (r.cars && s.active_career) {
    s.set_career(*s.careers[*s.active_career]);
  } else if (!r.cars && !s.crew.empty()) {
    s.careers[0] = s.career();
    s.active_career = 0;
  }
  // Points without any credit entry are tied to a player by a credit of 0: the first crew member,
  // or else the first created baller. With neither, nothing is credited.
  if (s.credits.empty() && s.development_points != 0) {
    if (!s.crew.empty()) {
      s.credit_baller(s.crew[0], 0);
    } else if (!s.ballers.empty()) {
      s.credit_baller(static_cast<std::uint16_t>(kFirstCreatedPlayer + s.ballers[0].slot), 0);
    }
  }
  // Has to be last, because it gathers cards from the running career and from every stored one.
  s.own_cleared_cards();
  return {};
}

}  // namespace

// Checks the magic and version, reads the header, then the sections until fewer than four bytes
// are left, and finishes with complete(). Damaged data gives an error, while leftover bytes and an
// unknown tag are only noted in the result. Ids are not compared with the roster in use; that is
// the work of Story::sanitize().
Result<Decoded> decode(std::span<const std::uint8_t> bytes) {
  Reader in{bytes};
  const auto magic = in.take(4);
  if (!magic || std::memcmp(magic->data(), kMagic.data(), 4) != 0)
    return fail(Error::text("not a story save"));
  const auto version = in.u32();
  if (!version) return fail(header_cut_short(in));
  if (*version != kVersion) {
    return fail(Error::text("story save version {}; this game reads version {}", *version, kVersion));
  }

  Decoded d;
  KOVO_TRY_VOID(read_header(in, d));
  Reading r{d.story};
  // Fewer than 8 bytes cannot hold a tag and its size, so they are noted as stray and the load
  // goes on.
  if (in.left() < 8) {
    if (in.left() > 0) d.stray = Decoded::Stray{in.at, in.left()};
  } else {
    while (in.left() >= 4) {
      const std::size_t start = in.at;
      const auto tag_bytes = *in.take(4);
      const std::string_view tag(reinterpret_cast<const char*>(tag_bytes.data()), 4);
      const Section* section = section_named(tag);
      // Reading stops at an unknown tag. The number after it could be a record count as well as a
      // length, so there is no way to tell where the next section begins. The sections read so far
      // are kept, and the place and the size of the rest are noted.
      if (section == nullptr) {
        Decoded::Unknown u;
        std::copy(tag.begin(), tag.end(), u.tag.begin());
        u.offset = start;
        u.left = bytes.size() - start;
        d.unknown = u;
        in.at = bytes.size();
        break;
      }
      // A record section has no length, so it reads from the main reader, which it must leave
      // exactly at the next tag.
      if (section->records) {
        if (auto done = section->read(r, in); !done) return fail(section_error(tag, start, done.error()));
        continue;
      }
      const auto length = in.u32();
      const auto body = length ? in.take(*length) : std::nullopt;
      if (!body) return fail(section_error(tag, start, cut_short()));
      // The section gets a reader over its own body only, so it cannot run into the next one, and
      // the main reader already stands behind the body however much of it is used.
      Reader body_in{*body};
      if (auto done = section->read(r, body_in); !done) return fail(section_error(tag, start, done.error()));
    }
    // At most three bytes can be left here, too few for a tag.
    if (in.left() > 0) d.stray = Decoded::Stray{in.at, in.left()};
  }
  KOVO_TRY_VOID(complete(r, d));
  return d;
}

// Gives up the error text and the notes on stray bytes, unknown tags and conversions; a caller
// that needs them uses decode().
std::optional<Story> Story::read(std::span<const std::uint8_t> bytes) {
  auto d = decode(bytes);
  if (!d) return std::nullopt;
  return std::move(d->story);
}

}  // namespace kovo_sim::career::story
