/*
 * Builds the pause screen as a flat list of pieces from a `View`, and holds the rules that move
 * the list cursor and step its values. `pieces` lays down the layout art, then adds the one page
 * that `view.page` selects. `show` puts the finished list on pooled image nodes, where a later
 * piece gets a higher z index, so the order of every push decides what covers what. `step` and
 * `value_text` share the same position helpers, which keeps the value shown in line with the value
 * stored.
 */
#include "kovo_game/match/pause/screen.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/num.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/look/dialog.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/tabs.hpp"
#include "kovo_game/settings/trax.hpp"

namespace kovo_game::pause {

namespace {

using kovo_assets::font::Element;

constexpr std::size_t kFont1 = 1, kFont2 = 2, kTitleFont = 6;
constexpr std::array<float, kRows> kRowY{126, 152, 179, 206, 233, 260, 287, 314, 341, 368};
// Positions here pair with `kCameraTexts`: stored value 5 is position 4 and shows 0x5814. A change
// to one array needs the same change in the other.
constexpr std::array<std::uint8_t, 5> kCameraCycle{0, 1, 2, 3, 5};  // Kovo, Court, Slide, Solid, Wide
constexpr std::array<std::uint16_t, 5> kCameraTexts{0x580F, 0x5810, 0x5811, 0x5812, 0x5814};
constexpr std::array<std::uint8_t, 3> kReplayCycle{1, 0, 2};  // Automatic, Always, Manual
constexpr std::uint32_t kBarInk = 0x424A9C;
constexpr float kDim = 127.0f / 255.0f;
constexpr std::size_t kMaxSongs = 20;

engine::PixelRect px(float l, float t, float r, float b) { return {{l, t}, {r, b}}; }

std::size_t camera_position(std::uint8_t value) {
  const auto* at = std::find(kCameraCycle.begin(), kCameraCycle.end(), value);
  // A stored 4 (and anything unknown) counts as the first style.
  return at == kCameraCycle.end() ? 0 : static_cast<std::size_t>(at - kCameraCycle.begin());
}

// The inverse of `kReplayCycle`: 0 is at position 1, 2 at position 2, and any other value counts
// as position 0.
std::size_t replay_position(std::uint8_t value) { return value == 0 ? 1 : value == 2 ? 2 : 0; }

// Works in signed numbers so that a step below zero wraps: position 0 with direction -1 and count
// 5 gives 4.
std::size_t wrapped(std::size_t position, int direction, std::size_t count) {
  const auto n = static_cast<std::int64_t>(count);
  return static_cast<std::size_t>(kovo_base::rem_euclid(static_cast<std::int64_t>(position) + direction, n));
}

look::Piece filled(const boards::Gm& gm, look::Rect rect, engine::Color colour) {
  look::Piece p;
  p.rect = rect;
  p.image = gm.white;
  p.tint = colour;
  return p;
}

// Red is in the high byte here, the reverse of the colours handed to the font renderer: 0x424A9C
// is (66, 74, 156).
engine::Color ink(std::uint32_t rgb) {
  return engine::Color::srgb_u8(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                static_cast<std::uint8_t>(rgb));
}

// A text line that is highlighted and blinks when `lit`; answers its width.
float text_line(std::vector<look::Piece>& out, const look::Look& look, look::Labels& labels,
                engine::Assets<engine::Image>& images, std::size_t font, std::string_view text, float x,
                float y, bool lit, std::uint64_t frames, std::uint32_t plain, std::uint8_t align) {
  // `line` may add no piece. Comparing sizes keeps the blink from tinting whatever piece was last
  // in the list before this call.
  const std::size_t before = out.size();
  const float width = line(out, look, labels, images, font, text, x, y, lit ? kHighlight : plain, align);
  if (lit && out.size() > before) out.back().tint = blink(frames);
  return width;
}

// Turns an empty text into no value, which is how the legend's text source reports a missing text.
std::optional<std::string> game_text(const boards::Gm& gm, std::uint16_t id) {
  std::string t = gm.text(id);
  if (t.empty()) return std::nullopt;
  return t;
}

// The layout art of the pause, last element first.
void layout_art(std::vector<look::Piece>& out, const look::Look& look, const boards::Gm& gm,
                look::Labels& labels, engine::Assets<engine::Image>& images, boards::Panels& panels,
                const kovo_assets::font::Layout& layout, std::uint8_t page) {
  const look::TextSource texts = [&gm](std::uint16_t id) { return game_text(gm, id); };
  // Walking backwards puts the first element last in the list, so it ends up above the others.
  for (auto it = layout.elements.rbegin(); it != layout.elements.rend(); ++it) {
    const Element& e = *it;
    const auto at = e.position();
    if (!at) continue;
    const auto x = static_cast<float>(at->x), y = static_cast<float>(at->y);
    if (e.kind == 28) {
      // An element without a size of its own gets a 518 by 349 panel.
      const auto size = e.size();
      const float w = size ? static_cast<float>(size->width) : 518.0f;
      const float h = size ? static_cast<float>(size->height) : 349.0f;
      out.push_back(panels.get_inked({x, y, w, h}, 192, boards::kCommonInk, gm, images));
    } else if (e.kind == 34) {
      // Legend 1 is drawn on the list and music pages and legend 2 on the music page alone, so the
      // music page carries both and the controller page neither.
      if ((e.id == 1 && page != 1) || (e.id == 2 && page == 2))
        look::legend(out, labels, look, images, e, texts);
    } else if (e.kind == 35) {
      const std::uint16_t id = page == 1 ? kControllerTitle : page == 2 ? kMusicTitle : kListTitle;
      // The element's own font, colour and shadow win; the constants fill in whichever of them it
      // lacks.
      const std::size_t font = look::property(e, 13).value_or(kTitleFont);
      const look::Shadow shadow{e.colour(23).value_or(kTitleShadow.first),
                                e.colour(24).value_or(kTitleShadow.second)};
      if (auto p = labels.text(look, images, font, gm.text(id), x, y, e.colour().value_or(kTitleDefault),
                               shadow, 0))
        out.push_back(std::move(*p));
    }
  }
}

// Meant for rows 3 to 5 only; any other row would answer the effects volume.
std::uint8_t volume(std::uint32_t row, const audio::AudioSettings& audio) {
  return row == 3 ? audio.speech : row == 4 ? audio.music : audio.effects;
}

void list_page(std::vector<look::Piece>& out, const look::Look& look, const boards::Gm& gm,
               look::Labels& labels, engine::Assets<engine::Image>& images, const View& view) {
  std::vector<look::Piece> stars;
  for (std::uint32_t i = 0; i < kRows; ++i) {
    const float y = kRowY[i];
    const bool selected = view.row == i;
    // The row's value and label are collected here first so that both can be dimmed together
    // before they join `out`. Slider pieces go straight to `out` and stars to their own list, so
    // the dimming does not touch them.
    std::vector<look::Piece> texts;
    if (i == 2 || (i >= 6 && i <= 8)) {
      const look::RowSpot spot{{442.0f, y}, kFont2, 1, 1};
      look::screen_row(texts, stars, labels, look, images, spot, gm.text(value_text(i, view.options)),
                       selected, false, view.frames);
    } else if (i >= 3 && i <= 5 && look.slider) {
      const look::NativeSlider& s = *look.slider;
      // The highlighted sprites are optional; without them a selected slider keeps its ordinary
      // ones.
      const bool lit = selected && s.sprites23.has_value();
      const engine::PixelRect& end = lit ? s.sprites23->first : s.sprite0;
      const engine::PixelRect& middle = lit ? s.sprites23->second : s.sprite1;
      const glm::vec2 frame = s.sprite4.max - s.sprite4.min;
      // A level above 10 is drawn as 10, the full scale. Subtracting half the frame's size centres
      // the slider on x 442 and the row's y.
      look::native_slider_in(out, s, std::min<std::uint8_t>(volume(i, view.audio), 10), 10, end, middle,
                             442.0f - frame.x / 2.0f, y - frame.y / 2.0f);
    }
    const look::RowSpot spot{{125.0f, y}, kFont2, 1, 0};
    look::screen_row(texts, stars, labels, look, images, spot, gm.text(kLabels[i]), selected, true,
                     view.frames);
    for (look::Piece& p : texts) {
      // Only the colour channels are scaled, to about half, so the alpha that carries a blink is
      // kept.
      if (view.hidden[i]) {
        p.tint.r *= kDim;
        p.tint.g *= kDim;
        p.tint.b *= kDim;
      }
      out.push_back(std::move(p));
    }
  }
  out.insert(out.end(), std::make_move_iterator(stars.begin()), std::make_move_iterator(stars.end()));
}

std::string with_number(std::string text, std::uint32_t number) {
  const std::string n = std::to_string(number);
  // The search resumes after the inserted digits, so replaced text is not scanned again. "Player
  // %1N" with 3 becomes "Player 3".
  for (std::size_t at = text.find("%1N"); at != std::string::npos; at = text.find("%1N", at + n.size()))
    text.replace(at, 3, n);
  return text;
}

void controller_page(std::vector<look::Piece>& out, const look::Look& look, const boards::Gm& gm,
                     look::Labels& labels, engine::Assets<engine::Image>& images, const View& view) {
  out.push_back(filled(gm, {319, 92, 322, 388}, ink(kBarInk)));
  out.push_back(filled(gm, {70, 388, 570, 425}, ink(kBarInk)));
  // The three lines follow the order of `pad_row`. The layout must stay within 0 to 2: layout 2
  // reads entry 11, while 3 would run into entry 12, the side line's text.
  const std::array<std::string, 3> lines{
      with_number(controller(look, 8, "Player %1N"), view.seat + 1),
      controller(look, 9 + std::size_t{view.layout}, "Layout A"),
      controller(look, view.defence ? 13 : 12, "Offense"),
  };
  for (std::uint32_t k = 0; k < lines.size(); ++k) {
    const float y = 120.0f + 25.0f * static_cast<float>(k);
    const bool lit = view.pad_row == k;
    const float width =
        text_line(out, look, labels, images, kFont2, lines[k], 190, y, lit, view.frames, kPlain, 1);
    // The arrows need the width of the text just drawn, which is why `text_line` returns it.
    if (lit) arrows(out, look, 190, y, width);
  }
  if (look.buttons) {
    look::Piece sheet;
    sheet.rect = {68, 136, 324, 434};
    sheet.image = look.buttons->image;
    out.push_back(std::move(sheet));
  }
  controller_rows(out, look, labels, images, view.layout, view.defence, 70, 105);
  icon(out, look, px(99, 54, 125, 73), 267, 413, 19);
  line(out, look, labels, images, kFont1, gm.text(20), 285, 413, kLegendWord, 0);
  icon(out, look, px(36, 84, 60, 108), 436, 413, 24);
  const float width =
      line(out, look, labels, images, kFont1, controller(look, 37, "Vibration"), 449, 413, kCaption, 0);
  // The state word starts 6 units after the measured end of the caption, so it follows a caption
  // of any length.
  const std::string word = view.vibration ? controller(look, 38, "ON") : controller(look, 39, "OFF");
  line(out, look, labels, images, kFont1, word, 449.0f + 6.0f + width, 413, kLegendWord, 0);
}

void music_page(std::vector<look::Piece>& out, const look::Look& look, look::Labels& labels,
                engine::Assets<engine::Image>& images, const View& view) {
  // Row 0 covers the title and the mode together, so both light up, but only the mode can be
  // stepped and gets arrows.
  const bool on_mode = view.track_row == 0;
  text_line(out, look, labels, images, kFont2, view.trax.title, 104, 138, on_mode, view.frames, kPlain, 0);
  const float mode_width =
      text_line(out, look, labels, images, kFont2, view.trax.mode, 470, 138, on_mode, view.frames, kPlain, 1);
  if (on_mode) arrows(out, look, 470, 138, mode_width);

  const auto n = static_cast<std::int64_t>(view.trax.rows.size());
  // Four songs fit. The window stays at the top through track row 4, then scrolls to keep the
  // selected song in the last place. With 10 songs, track row 7 gives start 3, showing songs 3 to
  // 6 counted from 0. The outer minimum stops it at the last full window, and fewer than four
  // songs give 0.
  const std::int64_t start =
      std::min(std::max<std::int64_t>(std::int64_t{view.track_row} - 4, 0), std::max<std::int64_t>(n - 4, 0));
  for (std::int64_t k = 0; k < 4 && start + k < n; ++k) {
    const std::int64_t s = start + k;
    const TraxRow& song = view.trax.rows[static_cast<std::size_t>(s)];
    const float y = 178.0f + 52.0f * static_cast<float>(k);
    // Track rows count songs from 1 because 0 is the mode row, hence the + 1.
    const bool lit = std::int64_t{view.track_row} == s + 1;
    text_line(out, look, labels, images, kFont2, song.first, 104, y, lit, view.frames, kPlain, 0);
    text_line(out, look, labels, images, kFont2, song.second, 104, y + 24, lit, view.frames, kPlain, 0);
    // A song's two lines are 24 apart, so + 12 sets the switch halfway between them.
    const float width = text_line(out, look, labels, images, kFont2, song.on ? "On" : "Off", 505, y + 12, lit,
                                  view.frames, kPlain, 1);
    if (lit) arrows(out, look, 505, y + 12, width);
  }
  // Drawn only while songs remain below the window: with 10 songs it shows at start 5 and is gone
  // at start 6.
  if (start + 4 < n && look.arrows) {
    const look::Picture& more = look.arrows->more_below;
    look::Piece p;
    p.rect = {88.0f - more.size.x / 2.0f, 377.0f - more.size.y / 2.0f, 88.0f + more.size.x / 2.0f,
              377.0f + more.size.y / 2.0f};
    p.image = more.image;
    out.push_back(std::move(p));
  }
}

}  // namespace

engine::Color blink(std::uint64_t frames) {
  // White leaves the text's own colour as it is, so only the opacity pulses.
  return engine::Color::srgba(1, 1, 1, static_cast<float>(look::pulse_alpha(frames)) / 255.0f);
}

std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                engine::Assets<engine::Image>& images, boards::Panels& panels,
                                const View& view) {
  std::vector<look::Piece> out;
  const auto layout = kovo_assets::font::find_class(gm.layouts, 0);
  if (layout == nullptr) return out;
  // The art goes in first so that the page's own pieces lie over its panel.
  layout_art(out, look, gm, labels, images, panels, *layout, view.page);
  if (view.page == 1) {
    controller_page(out, look, gm, labels, images, view);
  } else if (view.page == 2) {
    music_page(out, look, labels, images, view);
  } else {
    list_page(out, look, gm, labels, images, view);
  }
  return out;
}

Trax trax_rows(const options::Options& options, std::span<const kovo_audio::music::Song> songs,
               std::span<const std::string> lines) {
  Trax t;
  // Each text is used only if the list reaches its index; a shorter list falls back to the English
  // word.
  t.title = lines.size() >= 3 ? lines[2] : "Music Experience";
  if (options.on(options::byte::SOUNDTRACK_FLAG_B)) {
    t.mode = lines.size() >= 10 ? lines[9] : "Interactive";
  } else {
    t.mode = lines.size() >= 9 ? lines[8] : "Playlist";
  }
  // A set bit switches a song off: a mask of 5 (binary 101) turns off songs 0 and 2. The limit of
  // 20 songs keeps the shift inside the 32-bit mask.
  const std::uint32_t mask = story::song_mask(options);
  const std::size_t n = std::min(songs.size(), kMaxSongs);
  for (std::size_t i = 0; i < n; ++i)
    t.rows.push_back({songs[i].first, songs[i].second, ((mask >> i) & 1u) == 0});
  return t;
}

void show(engine::Commands& commands, SlotNodes& nodes, std::span<const look::Piece> pieces) {
  look::show_pool(
      nodes, pieces, [](const PauseSlot& slot) { return std::optional<std::size_t>(slot.slot); },
      [&](std::size_t i, engine::ImageNode image, engine::Node frame) {
        // The z index rises with the slot, which carries the order of the list over to the screen.
        commands.spawn(std::move(image), frame, engine::Visibility::Inherited,
                       engine::GlobalZIndex{static_cast<std::int32_t>(400 + i)},
                       PauseSlot{static_cast<std::uint32_t>(i)},
                       engine::DespawnOnExit<Screen>{Screen::Playing});
      });
}

std::uint32_t next_row(std::uint32_t current, int step, const Hidden& hidden) {
  std::int64_t row = current;
  // Ten tries go once round the list. If every other row is hidden, the tenth try lands on
  // `current` again, so the loop ends even with nothing to select. From row 1 with row 2 hidden, a
  // step of +1 gives 3; from row 0, -1 wraps to 9.
  for (std::size_t tries = 0; tries < kRows; ++tries) {
    row = kovo_base::rem_euclid(row + step, static_cast<std::int64_t>(kRows));
    if (!hidden[static_cast<std::size_t>(row)]) break;
  }
  return static_cast<std::uint32_t>(row);
}

void step(std::uint32_t row, int direction, options::Options& options, audio::AudioSettings& audio) {
  // Set only by the three volume rows; every other case returns, so it is not null when the switch
  // is left. The sum is made in int and clamped, so volumes stop at their ends: 0 stepped down
  // stays 0 instead of wrapping to 255.
  std::uint8_t* level = nullptr;
  switch (row) {
    case 2: {
      std::uint8_t& b = options.bytes[kCameraByte];
      // A stored 4 steps as if it were the first style: right gives 1 and left gives 5, so
      // stepping never writes 4 back.
      b = kCameraCycle[wrapped(camera_position(b), direction, kCameraCycle.size())];
      return;
    }
    case 3:
      level = &audio.speech;
      break;
    case 4:
      level = &audio.music;
      break;
    case 5:
      level = &audio.effects;
      break;
    case 6: {
      std::uint8_t& b = options.bytes[kReplaysByte];
      // Stepping right runs 1, 0, 2 and back to 1, the order of the cycle and not of the stored
      // numbers.
      b = kReplayCycle[wrapped(replay_position(b), direction, kReplayCycle.size())];
      return;
    }
    case 7:
    case 8: {
      std::uint8_t& b = options.bytes[row == 7 ? kFirstSwitch : kSecondSwitch];
      // Either direction flips the switch, and any value other than 0 counts as on and becomes 0.
      b = b != 0 ? 0 : 1;
      return;
    }
    default:
      return;
  }
  *level = static_cast<std::uint8_t>(std::clamp(int{*level} + direction, 0, 10));
}

std::uint16_t value_text(std::uint32_t row, const options::Options& options) {
  switch (row) {
    case 2:
      return kCameraTexts[camera_position(options.bytes[kCameraByte])];
    case 6: {
      const std::uint8_t b = options.bytes[kReplaysByte];
      // Any value but 0 and 2 reads as Automatic, matching `replay_position`, so the text agrees
      // with where the next step starts.
      return b == 0 ? 0x5818 : b == 2 ? 0x5819 : 0x5817;
    }
    case 7:
    case 8:
      return options.on(row == 7 ? kFirstSwitch : kSecondSwitch) ? 0x5815 : 0x5816;
    default:
      return 0;
  }
}

}  // namespace kovo_game::pause
