// Names typed on the keyboard, or with a pad on an on-screen keyboard.
//
// A screen opens an entry by setting Typing::kind (and the cursor if it wants); `type_text` edits
// that kind's text each frame until done or cancel set the kind back to kNoEntry and raise
// `finished` for that one frame; a join code (kind 4) done with some text asks the online front end
// to join with it. `show_keyboard` shows the on-screen keyboard as a text node while
// an entry is open and the device used last is a pad.
//
//   kind  text                                 max  letters      spaces   pad keyboard  empty gives
//   0, 1  created baller's first / last name   16   upper-cased  yes      A             "BALLER"
//   2, 3  created team's two name lines         16   as typed     yes      A             "BALLER"
//   4     online join text                      64   as typed     refused  A             stays empty
//   5     online player name                    16   as typed     yes      A             "Player"
//   6     user name                             16   upper-cased  yes      C             stays empty
//   7, 8  crew and team page texts              16   upper-cased  yes      C             "BALLER"
//   9     created baller's first name, random   16   upper-cased  yes      B             "BALLER"
//   10    created baller's last name, random    16   upper-cased  yes      B             stays empty
// Maximums count characters. Kind 9 goes on with kind 10 when done; a cancel of kind 10 goes back
// to kind 9.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/system.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/random_names.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::menu {
struct Menus;
}
namespace kovo_game::teams {
struct TeamEditing;
}
namespace kovo_game::online {
struct OnlineForm;
}
namespace kovo_game::ballers {
struct Editing;
struct Names;
}  // namespace kovo_game::ballers

namespace kovo_game::typing {

inline constexpr std::uint8_t kNoEntry = 255;
inline constexpr std::size_t kNameBytes = 16;  // a random name is cut to this many bytes

struct Typing {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint32_t count = 0;  // RANDOM presses so far; they vary the random names
  std::uint8_t kind = kNoEntry;
  std::uint8_t finished = 0;
  friend bool operator==(const Typing&, const Typing&) = default;
};

// Marks the text node of the on-screen keyboard.
struct KeyboardPanel {};

// The rules of one kind.
struct Rules {
  std::size_t max = 16;
  bool upper = false;
  bool spaces = true;
  char keyboard = 'A';
  std::optional<std::string_view> empty_result;  // none: an empty text stays empty
};
[[nodiscard]] Rules rules_of(std::uint8_t kind);

using Keyboard = std::span<const std::vector<std::string_view>>;
[[nodiscard]] Keyboard keyboard(char which);

// Appends one character: control characters (below 32, 127..159) are refused, nothing is added
// to a text of `max` characters, and with `upper` a..z become A..Z.
void push_up_to(std::string& text, char32_t character, bool upper, std::size_t max);
// Removes the last character (all its bytes).
void pop_character(std::string& text);
// The keyboard as text: " K " per key, "[K]" for the cursor's; keys joined by one space, rows by
// line breaks.
[[nodiscard]] std::string keyboard_text(Keyboard rows, std::uint32_t row, std::uint32_t col);
// "Pick a key   {} type   {} delete   {} done" in the style's names.
[[nodiscard]] std::string pad_keys(pads::ButtonStyle style);
// The longest beginning of `text` of at most `bytes` bytes that ends on a character boundary.
[[nodiscard]] std::string_view cut_to_bytes(std::string_view text, std::size_t bytes);

// What an entry edits: its text, whether the baller being made is a woman (for random first
// names) and the random names when they are loaded.
struct Target {
  std::string* text = nullptr;
  bool female = false;
  const RandomNames* names = nullptr;
};

// What the devices gave this frame: any pad's direction, the buttons any pad pressed, and the
// keyboard's messages in order.
struct FrameInput {
  pads::Direction first;
  std::vector<engine::GamepadButton> pad_presses;
  std::vector<engine::KeyboardInput> keys;
};

enum class Outcome : std::uint8_t { Editing, Done, Cancelled };
struct Step {
  Outcome outcome = Outcome::Editing;
  std::uint8_t kind = kNoEntry;  // the kind that was being typed
};

// One frame of an open entry over its target (steps 2 to 8 of type_text).
Step edit(Typing& typing, Target target, const FrameInput& input);

// The systems (the menus register them).
// Kinds 0, 1, 9 and 10 edit the first and last name of the created baller being edited (9 and 10
// with random names, and moving the create-a-baller wizard on or back when done or cancelled);
// 2 and 3 the city and name of the created team being edited; 4 and 5 the online
// form's typed code or address and its name; 6, 7 and 8 the menus' typed user name, crew hometown
// and crew name. An entry whose owner edits nothing (no baller or team open) is dropped at once.
void type_text(engine::ResMut<Typing> typing, engine::Res<pads::PadNav> nav,
               engine::Query<const engine::Gamepad&> pads, engine::MessageReader<engine::KeyboardInput> keys,
               engine::OptResMut<menu::Menus> menus, engine::OptResMut<teams::TeamEditing> team,
               engine::OptResMut<online::OnlineForm> form, engine::OptResMut<ballers::Editing> editing,
               engine::OptRes<ballers::Names> names);
// The panel is left out for kinds 6 to 10 while the front-end look is loaded: the menu draws its
// own keyboard then.
void show_keyboard(
    engine::Res<Typing> typing, engine::Res<pads::PadNav> nav, engine::OptRes<look::Look> look,
    engine::Commands commands,
    engine::Query<engine::Entity, const engine::TextNode&, engine::With<KeyboardPanel>> panels);

}  // namespace kovo_game::typing
