// The soundtrack list (five rows shown) and its question "Do you want to cancel\nyour changes?".
#include <array>
#include <cstddef>
#include <vector>

#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/pages/options/trax_view.hpp"

namespace kovo_game::menu {

namespace {

using Row = trax_view::Row;

constexpr std::uint64_t kShownRows = 5;
// The front-end songs: bit 20 + i of the mask is the audio front end's song i.
constexpr std::uint32_t kFirstMenuSongBit = 20;

bool experience(const options::Options& options) { return options.on(options::byte::SOUNDTRACK_FLAG_B); }

std::uint64_t scroll_for(std::uint64_t old, std::uint64_t cursor, std::size_t rows) {
  const std::uint64_t last = rows == 0 ? 0 : rows - 1;
  return detail::window_scroll(old, std::min(cursor, last), rows, kShownRows);
}

void flip_song(options::Options& options, std::uint32_t bit) {
  if (bit >= 32) return;
  options.bytes[options::byte::kSoundtrack + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
}

void flip(options::Options& options, const Row& row) {
  switch (row.kind) {
    case Row::Kind::Song:
      flip_song(options, row.bit);
      break;
    case Row::Kind::Rotation:
      options.bytes[options::byte::SOUNDTRACK_FLAG_A] = options.on(options::byte::SOUNDTRACK_FLAG_A) ? 0 : 1;
      break;
    case Row::Kind::Experience:
      options.bytes[options::byte::SOUNDTRACK_FLAG_B] = experience(options) ? 0 : 1;
      break;
    case Row::Kind::Exit:
      break;
  }
}

// Drops the snapshot and the scroll (unless the save dialog comes back here) and pops the list.
void leave(Menus& menus) {
  menus.trax_snapshot.reset();
  if (!menus.card_job) menus.trax_scroll = 0;
  detail::pop(menus.stack);
}

// Start, or confirm on Exit: a save when anything changed, then out.
void done(Menus& menus, const options::Options& options) {
  if (menus.trax_snapshot && *menus.trax_snapshot != options) menus.save_to_card();
  leave(menus);
}

void trax_list(const MenuInput& input, Menus& menus, options::Options& options, const audio::Sounds& sounds,
               audio::Preview& preview) {
  Entry& top = menus.top();
  std::vector<Row> rows = trax_view::rows(experience(options));
  const std::uint64_t last = rows.size() - 1;
  if (const int d = detail::only_one(input.up(), input.down()); d != 0) {
    if (d < 0 && top.cursor > 0) --top.cursor;
    if (d > 0 && top.cursor < last) ++top.cursor;
    top.cursor = std::min(top.cursor, last);
    menus.trax_scroll = scroll_for(menus.trax_scroll, top.cursor, rows.size());
    return;
  }
  // Left and right alike switch the row.
  if (input.left() != input.right()) {
    if (top.cursor < rows.size()) flip(options, rows[top.cursor]);
    rows = trax_view::rows(experience(options));
    menus.trax_scroll = scroll_for(menus.trax_scroll, top.cursor, rows.size());
    return;
  }
  if (input.any({}, std::array{engine::GamepadButton::Start})) {
    done(menus, options);
    return;
  }
  if (input.back()) {
    if (!menus.trax_snapshot || *menus.trax_snapshot == options) {
      leave(menus);
    } else {
      detail::push(menus.stack, Page(PageKind::TraxAsk), 1);
    }
    return;
  }
  if (!input.confirm() || top.cursor >= rows.size()) return;
  const Row& row = rows[top.cursor];
  if (row.kind == Row::Kind::Exit) {
    done(menus, options);
  } else if (row.kind == Row::Kind::Song && row.bit >= kFirstMenuSongBit &&
             row.bit < kFirstMenuSongBit + audio::kMenuSongs) {
    // The path comes from the songs the audio front end found on the disc; a song the disc lacks
    // has nothing to preview.
    const std::size_t song = row.bit - kFirstMenuSongBit;
    if (song < sounds.menu_songs.size()) preview.path = sounds.menu_songs[song];
  }
}

void trax_ask(const MenuInput& input, Menus& menus, options::Options& options) {
  Entry& top = menus.top();
  const bool up = input.up(), down = input.down();
  if (up != down) {
    top.cursor = detail::yes_no_step(top.cursor, up, down);
    return;
  }
  if (input.back()) {
    detail::pop(menus.stack);
    return;
  }
  if (!input.confirm()) return;
  const bool yes = top.cursor == 0;
  detail::pop(menus.stack);
  if (!yes) return;
  if (menus.trax_snapshot) options = *menus.trax_snapshot;
  leave(menus);
}

}  // namespace

void trax_keys(const MenuInput& input, Menus& menus, options::Options& options, const audio::Sounds& sounds,
               audio::Preview& preview) {
  const PageKind kind = menus.top().page.kind;
  if (!menus.trax_snapshot) menus.trax_snapshot = options;
  if (kind == PageKind::TraxAsk) {
    trax_ask(input, menus, options);
  } else if (kind == PageKind::Trax) {
    trax_list(input, menus, options, sounds, preview);
  }
}

}  // namespace kovo_game::menu
