// The console's screen numbers of the pages, and the tables keyed by them: the help page shown
// while help is held, the looping background movie, and each page row's help line as a disc text
// or as our own English text. The three screens of each page (its layout, its help page, the
// layout of its list step) and the help lines of a plain list are its row of the page table.
//
// The disc's front-end data (layouts, help pages, loop movies, transitions) is keyed by these
// numbers. Everything here is a constant table or a few comparisons.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/pages/page.hpp"

namespace kovo_game::menu {

struct Menus;

// The screen number of a page; none for YourTeam, School, OnlineMenu, Matches and Controls.
// `pick_kind` is Menus::career_pick; the story is read for CityEvent's kind (throws
// kovo_base::Panic for an event of 17 or more) and for Tournament's bracket shape.
[[nodiscard]] std::optional<std::uint16_t> screen_of(const Page& page, std::uint8_t pick_kind,
                                                     const story::Story& story);
// The screen whose help page shows while help is held; none for pages without one.
[[nodiscard]] std::optional<std::uint16_t> screen_class(const Page& page, const Menus& menus,
                                                        const story::Story& story,
                                                        std::span<const kovo_assets::db::Card> reward_cards);
// The layout screen a page's list step follows; none for the pages without one.
[[nodiscard]] std::optional<std::uint16_t> list_layout_screen(const Page& page);

// A looping background movie and where it plays, in console pixels.
struct Loop {
  std::string_view path;
  std::array<float, 4> rect{};  // x, y, width, height
  friend bool operator==(const Loop&, const Loop&) = default;
};
[[nodiscard]] std::optional<Loop> screen_loop(std::uint16_t screen);

// A line of one of the disc's front-end text files.
struct DiscText {
  std::string_view file;
  std::uint32_t line = 0;
  friend bool operator==(const DiscText&, const DiscText&) = default;
};
// The disc help line of row `cursor` of a page (`page_byte` is UpdateTeam's stage).
[[nodiscard]] std::optional<DiscText> game_help(std::uint8_t page_tag, std::uint8_t page_byte,
                                                std::uint64_t cursor);
// Our own help line, used where the disc has none; empty when there is none either.
[[nodiscard]] std::string_view own_help(std::uint8_t page_tag, std::uint64_t cursor);

// The bracket shape of the tournament the event's bracket page shows (bracket_view::shown;
// kovo_base::Panic for an event of 17 or more).
[[nodiscard]] std::uint8_t tournament_shape(const story::Story& story, std::uint64_t event);

}  // namespace kovo_game::menu
