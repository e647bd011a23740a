// A synthetic front end for the client's drawing kit: fonts, screen layouts, texts and the
// front-end sheets and art archives, each file replaceable or left out.
//
// `basic()` is the small front end of the look's own tests. `full()` holds every file the look,
// the front-end art and the portraits read:
//   fonts            twelve copies of one readable font of capitals, digits and signs (3 x 5
//                    glyphs drawn twice as large, advance 8, lines 22 apart, 10 high)
//   /FE/XACOMMON.BIN four sheets; sheet 0 has seven pictures of 32 x 8 with eight 4 x 3 frames
//                    each at (4 f, 0): picture 1 yellow (240, 220, 0; the row star), picture 5
//                    green (0, 200, 0) in frame 0 (the bullet) and blue (0, 0, 230) in frame 2
//                    (the marked bullet), the rest grey; sheet 1 the button atlas of 20 frames;
//                    sheet 2 the slider and bar picture; sheet 3 the loading strip
//   /FE/XAFESCRN.BIN three sheets (18, 1 and 2 pictures); /FE/XPAL_FE.BIN sheets of 4, 5 and 6
//                    palettes; /FE/REPLAY.SSH 162 x 238; /FE/OFFIND.SSH the badge strip;
//                    /FE/HUD.SSH; /FE/XACOURTS.BIN; /FE/XAFEBG.BIN seven sheets; /FE/XAFEBGEX.BIN
//                    twelve sheets; /FE/XATEAMS.BIN; /FE/XAPORTS.BIN; /XF/XF000003 with
//                    "onscr2.ssh"
//   layouts          numbered 3, 5, 11, 20, 56, 61, 97 and 104 (20: row texts at x 200, y 100,
//                    130 and 160)
//   texts            "memcard_ps2.txt" of 59 lines, "titlescreen_ps2.txt" ("PRESS START",
//                    "KOVO"), "main_help.txt" (seven lines) and "delete.txt"
//
// `career()` is `full()` with what the career pages read besides:
//   layouts          41 (the league region, with its name and court at 22 and 26), 49 to 51 (the
//                    event intros, their texts in elements of kind 4), 54 (ten career slot rows),
//                    the list pages' rows (6 My Team, 102 the extras, 103 what's new, 105 the
//                    difficulty: a marker of the rows' group and a text element per row), 9 (the
//                    credits' legend), 40 (the options list's eight label and value pairs), 60
//                    (the career's closing page: its record, the leader's names, a star),
//                    56 (six city anchors on the map, five event rows of a city from (300, 110)
//                    66 apart, the boxes, the readout and the legend) and the brackets 88, 89, 94
//                    (side s of game k in round r at element (r + 1) 100 + 10 + 10 k + s and its
//                    plate 1000 further on, 150 r + 12 across), the records page's 10 (its title
//                    field at (320, 70)) and the reward cards' 20 (texts 27, 20, 19, 18 and 50,
//                    card places 1 to 8, the cursor's size at 17, trophies 39 to 46, a legend),
//                    placed before full()'s 56 and 20; the
//                    created-baller pages' 61 (the header's shoulder tabs), 63, 65, 67 to 72 and
//                    79 to 85 (each a green panel box of 320 x 380 at (296, 60), the tabs, the
//                    texts, eight list rows or the seven skill rows, four pictures and, on 72,
//                    the keyboard, on 85 the move editor's slot and move rows and its marks);
//                    the pre-match pages' 29 (the choose-players page: each
//                    side's framing panel strips, tab, corner, title, readout lines, meters and
//                    their labels) and 53 (the create-team page: title, shoulder tabs, row names,
//                    ten large tiles, arrows, the roster's five small tiles, the player's names
//                    and size, seven meters); the item spots of full()'s layouts link up and
//                    down to the next item
//   texts            "mapscreen.txt" (city names at 28, descriptions at 40), "singleko.txt",
//                    "doubleko.txt", "bestof3.txt", "choosergn.txt" (the region names at 7) and
//                    "creditsintro.txt"
//   /FE/XAFESCRN.BIN sheet 0: kCareerScreenPictures pictures named "0000", "0001"... of 256 x 128,
//                    picture n of the one colour sample_screen_colour(n), with 34 small frames
//                    (picture 7's first 32 are 30 x 14 in rows of eight, the editor's strip, and
//                    a 35th of 200 x 10 at (0, 112) is the reputation frame; the player tiles:
//                    picture 4's frames 0 and 1 of kSampleSmallTile and kSampleLargeTile, the
//                    rings of pictures 6 and 5 of those sizes, clear inside kSampleTileBorder);
//                    sheet 1: the skill meter (frames 0 and 1 of 120 x 20, 10 and 11 of
//                    116 x 3)
//   /FE/XACOMMON.BIN picture 1 of sheet 0 (the stars) 64 x 60, its frame 2 (the logo cursor)
//                    all of it; picture 2 kSamplePanelColour in a palette, for the recolours
//   /FE/XPAL_FE.BIN  sheet 0: four palettes, palette p all sample_side_colour(p)
//   /FE/XATEAMS.BIN  kSampleTeamLogos sheets, logo t a large 100 x 40 and a small 64 x 64 one
//                    of sample_logo_colour(t)
//   /FE/XAFEBGEX.BIN sheet 7: the map, 400 x 250 of kSampleMapColour with one frame over it all
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/bytes/member.hpp"
#include "testkit/disc/iso_writer.hpp"

namespace kovo_testkit {

inline constexpr std::size_t kCareerScreenPictures = 18;
[[nodiscard]] std::array<std::uint8_t, 3> sample_screen_colour(std::size_t picture);
// The career front end's player tiles (width, height) and the border of their rings.
inline constexpr std::array<std::int32_t, 2> kSampleSmallTile{48, 36};
inline constexpr std::array<std::int32_t, 2> kSampleLargeTile{60, 52};
inline constexpr std::int32_t kSampleTileBorder = 3;
// The grey of the pre-match panels, and the colour palette p of the career front end's
// /FE/XPAL_FE.BIN sheet 0 recolours them to (side colour p + 1: the panels of a side the seat p
// holds).
inline constexpr std::array<std::uint8_t, 3> kSamplePanelColour{90, 90, 90};
[[nodiscard]] std::array<std::uint8_t, 3> sample_side_colour(std::size_t palette);
// The career front end's team logos, sheets 0 to kSampleTeamLogos - 1 of /FE/XATEAMS.BIN (the
// created teams' ten are 29 to 38), logo t of the one colour sample_logo_colour(t).
inline constexpr std::size_t kSampleTeamLogos = 39;
[[nodiscard]] std::array<std::uint8_t, 3> sample_logo_colour(std::size_t logo);
inline constexpr std::array<std::uint8_t, 3> kSampleMapColour{20, 96, 44};

// One block font of capitals, digits and signs: every glyph a full 4 x 6 block, advance 5; the
// line advance 8 and the line 6 high unless asked otherwise.
[[nodiscard]] std::vector<std::uint8_t> block_font(std::uint32_t line_height = 8,
                                                   std::uint8_t text_height = 6);
// The readable font of `full()`; with `lower_case` its small letters are drawn as the capitals,
// and each glyph's top is `top` rows below the line's (0: the letters hang from the line's top).
[[nodiscard]] std::vector<std::uint8_t> readable_font(bool lower_case = false, std::int8_t top = 0);

// An 8-bit palettised picture of w x h whose index at (x, y) is (x + y) % 4 and colour i of its
// palette is (60 i, 0, 0) with alpha `alpha` (stored, 128 = opaque), followed by `frames`
// (x, y, width, height each).
[[nodiscard]] SshEntry palettised(std::string name, std::uint16_t w, std::uint16_t h,
                                  const std::vector<std::array<std::int32_t, 4>>& frames,
                                  std::uint8_t alpha = 128);
// A direct-colour picture whose pixel (x, y) is `at(x, y)` (alphas as stored: 128 is opaque).
[[nodiscard]] SshEntry direct(std::string name, std::uint16_t w, std::uint16_t h,
                              const std::function<std::array<std::uint8_t, 4>(int, int)>& at,
                              const std::vector<std::array<std::int32_t, 4>>& frames = {});
// `count` frames of 4 x 3 pixels at (f % 4, 0).
[[nodiscard]] std::vector<std::array<std::int32_t, 4>> small_frames(std::size_t count);
// A sheet of `pictures` pictures of 16 x 16, each with `frames` small frames.
[[nodiscard]] std::vector<std::uint8_t> sheet(std::size_t pictures, std::size_t frames);
// A sheet holding only `count` stand-alone palettes.
[[nodiscard]] std::vector<std::uint8_t> palette_sheet(std::size_t count);
// A C0FB container of the members, named m0, m1, ...
[[nodiscard]] std::vector<std::uint8_t> archive(const std::vector<std::vector<std::uint8_t>>& members);
// The slider sheet: picture 0 of 200 x 70 with five valid frames, for the bars and the slider.
[[nodiscard]] std::vector<std::uint8_t> slider_sheet(
    std::vector<std::array<std::int32_t, 4>> frames = {
        {0, 0, 20, 10}, {20, 0, 40, 10}, {0, 20, 10, 10}, {10, 20, 60, 10}, {0, 30, 100, 16}});

// The career front end's text files (its /LOCALE/XLOC_FE.EUS), by name in the archive's order.
[[nodiscard]] std::vector<Member> career_front_end_texts();
// The button legends of the layouts: the text id of their second item (by default line 0 of
// "mainmenu.txt"), and whether their run ends at the element's x (alignment 0) rather than
// starting there (alignment 2, the default).
struct Legends {
  std::uint32_t back = 0x0300;
  bool end_at_x = false;
};
// The career front end's layouts (its /FE/XLAY_FE.BIN) with `first` before them: a layout there
// takes the place of the one of its number (the first of a number is the one read).
[[nodiscard]] std::vector<std::uint8_t> career_front_end_layouts(
    const std::vector<std::vector<std::uint8_t>>& first = {}, const Legends& legends = {});

// A created-baller page's layout `number` as the career front end's are laid out (the panel box,
// the tabs, the texts, the list rows and the pictures): with `skills` the seven skill rows of
// three spots (at `skill_columns` across) for the list, with `keys` the keyboard, with `moves` the
// move editor's slot rows (their buttons' spots at `buttons_x`, where the buttons end), move rows
// and marks.
struct BallerPanel {
  bool skills = false, keys = false, moves = false;
  std::array<std::int32_t, 3> skill_columns{320, 420, 520};
  std::int32_t buttons_x = 60;
};
[[nodiscard]] std::vector<std::uint8_t> baller_panel_layout(std::int32_t number, const BallerPanel& panel);

// The career front end's /FE/XAFESCRN.BIN with `cards` as its third sheet (the reward cards'
// pictures, frame 0 of each; the career front end's own is sheet(2, 1)); with `cursor_rings`
// the reward grid's cursor (frames 17 and 18 of sheet 0's picture 9) is two rings of 48 x 64,
// clear inside a border of 3.
[[nodiscard]] std::vector<std::uint8_t> career_screens(const std::vector<std::uint8_t>& cards,
                                                       bool cursor_rings = false);

struct FrontEndDisc {
  std::map<std::string, std::vector<std::uint8_t>> files;  // by disc path

  [[nodiscard]] static FrontEndDisc basic();
  [[nodiscard]] static FrontEndDisc full();
  [[nodiscard]] static FrontEndDisc career();

  void add_to(IsoBuilder& image) const;
  // The image opened from memory; throws std::runtime_error when it does not open.
  [[nodiscard]] kovo_assets::iso::Iso open() const;
};

}  // namespace kovo_testkit
