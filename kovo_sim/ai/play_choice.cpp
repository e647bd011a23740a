// The choice of the next set play: the kind asked for, a drive, a kick-out, or a draw from the
// play list.
#include <array>

#include "kovo_sim/ai/playbook.hpp"
#include "kovo_sim/ai/plays.hpp"

namespace kovo_sim::ai {

namespace {

// The play kinds a restricted list keeps.
bool restricted_kind(std::int32_t k) {
  // Membership decides the whole choice for a restricted book, as `play_list` drops kinds outside
  // this set from both of its lists.
  return k == 3 || k == 7 || k == 9 || k == 10 || k == 11 || k == 12 || k == 13;
}

}  // namespace

// An early return keeps the running play; only a team without a holder has it cleared. The tests
// run from cheap to costly in draws: `penetrate_now` may take one, so it is asked only when no
// kind is requested, no drive is forced and `pull_up` is off.
void playbook::select(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team, bool drive_only) {
  const std::optional<std::size_t> h = plays::holder(ctx, team);
  if (!h) {
    book.play = plays::Play{};
    return;
  }
  if (book.hold != 0 || book.pass_wait != 0) return;
  if (ctx.action(*h).get_if<body::player::Passing>() != nullptr) return;
  if (playbook::about_to_pass(ctx, brains, *h) || busy_shot(ctx, brains, *h) || ctx.catching(*h)) return;

  // Kind 4 also serves the case where `penetrate_now` says yes, since no branch then changes it.
  std::int32_t kind = 4;
  if (book.next_kind != -1) {
    kind = book.next_kind;
  } else if (drive_only) {
    kind = 4;
  } else if (book.pull_up) {
    kind = 10;
  } else if (!penetrate_now(ctx, book.target, book.restricted, team, *h)) {
    pick(ctx, book, brains, team, play_list(ctx, book, team, *h));
    return;
  }
  book.play = plays::Play::begin(ctx, brains, team, kind, playbook::featured(book));
}

playbook::PlayList playbook::play_list(const Ctx& ctx, const Playbook& book, std::size_t team,
                                       std::size_t holder) {
  const std::int32_t last = book.last_kind;
  const auto admissible = [&](std::int32_t k) {
    return k != last && (!book.restricted || restricted_kind(k));
  };
  const std::size_t other = team == 0 ? 1 : 0;
  // Kind 3 gets extra entries unless the other team has a person and the difficulty is 0.
  const bool soft = ctx.person_team[other] == 0 || ctx.difficulty() != 0;

  PlayList list;
  if (book.target >= 0) {
    const auto t = static_cast<std::size_t>(book.target);
    const auto fits = [&](std::int32_t k) { return admissible(k) && plays::suits(ctx, team, k, t); };
    // These lists fit the 32 entries: at most 23 for a target (16 + 4 + 2 + 1) and 29 fresh (13
    // twice, plus 3).
    for (std::int32_t k = 0; k <= 15; ++k) {
      if (plays::suits(ctx, team, k, t) && admissible(k)) list.push(k);
    }
    if (!book.restricted) {
      if (fits(4) && ctx.rating(t, 7) >= 50) list.push(4);
      if (fits(2) && ctx.rating(t, 7) >= 50) list.push(2);
      if (fits(1) && ctx.rating(t, 4) >= 50) list.push(1);
      if (fits(0) && ctx.rating(t, 4) >= 50) list.push(0);
    }
    if (soft) {
      for (int twice = 0; twice < 2; ++twice) {
        if (ctx.rating(t, 1) >= 50 && fits(3)) list.push(3);
      }
    }
    if (ctx.rating(t, 1) >= 50 && fits(7)) list.push(7);
    // A target whom no admissible kind suits falls through to the fresh list.
    if (list.size > 0) return list;
  }

  // A fresh list: every admissible kind once, twice when it suits the holder (never 10, 14, 15).
  static constexpr std::array<std::int32_t, 13> kFresh{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};
  for (const std::int32_t k : kFresh) {
    if (admissible(k) && plays::suits(ctx, team, k, holder)) list.push(k);
    if (admissible(k)) list.push(k);
  }
  // No `restricted` test is needed, as kind 3 is in the restricted set. With both conditions met
  // it stands five times in all.
  if (soft && last != 3) {
    list.push(3);
    if (plays::suits(ctx, team, 3, holder)) list.push(3);
    if (ctx.rating(holder, 1) >= 40) list.push(3);
  }
  return list;
}

void playbook::pick(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team,
                    const PlayList& list) {
  // An empty list takes no draw and leaves `book.play` as it was.
  if (list.size == 0) return;
  const std::uint32_t draw = ctx.rand();
  // Repeats are the weights: in a list of 20, a kind standing five times comes up about one draw
  // in four.
  const std::int32_t kind = list.kinds[draw % list.size];
  book.play = plays::Play::begin(ctx, brains, team, kind, playbook::featured(book));
}

}  // namespace kovo_sim::ai
