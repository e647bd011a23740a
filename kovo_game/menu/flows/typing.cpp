/*
 * Turns pad and keyboard input into edits of the text that the open entry's kind selects, and
 * draws an on-screen keyboard for it. While an entry is open, type_text finds the target string,
 * gathers the frame's input and hands both to edit, which applies at most one pad button and then
 * the key messages in order. Typed characters from both devices end in push_up_to, so one set of
 * limits holds for both, while RANDOM replaces the whole text. Typing is the shared state: done
 * and cancel close or chain the entry there, and show_keyboard only reads it.
 */
#include "kovo_game/menu/flows/typing.hpp"

#include <array>
#include <bit>
#include <cmath>

#include "base/num.hpp"
#include "base/text.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/pages/play/users.hpp"

#include <fmt/format.h>

namespace kovo_game::typing {

namespace {

using Row = std::vector<std::string_view>;

const std::vector<Row>& keyboard_a() {
  static const std::vector<Row> rows = {
      {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
      {"K", "L", "M", "N", "O", "P", "Q", "R", "S", "T"},
      {"U", "V", "W", "X", "Y", "Z", ".", "-", "'", ":"},
      {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
      {"SPACE", "DEL", "DONE"},
  };
  return rows;
}
// The name keyboard the user page draws, then the created-baller editor's RANDOM key.
const std::vector<Row>& keyboard_b() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> out;
    for (const auto& keys : users::KEYS) {
      Row& row = out.emplace_back();
      // Empty slots in the table are left out, so rows can differ in length and a column index
      // counts real keys only.
      for (std::string_view key : keys)
        if (!key.empty()) row.push_back(key);
    }
    out.push_back({"RANDOM"});
    return out;
  }();
  return rows;
}
const std::vector<Row>& keyboard_c() {
  // Drops the last row, so RANDOM must stay the final row of keyboard_b.
  static const std::vector<Row> rows(keyboard_b().begin(), keyboard_b().end() - 1);
  return rows;
}

// Counts code points, not bytes. A byte that does not decode counts as one character, which also
// keeps the loop moving forward.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = kovo_base::detail::utf8_scalar(text, i, cp);
    i += len == 0 ? 1 : len;
    ++n;
  }
  return n;
}

// The remainder of a negative number is negative in C++, hence the second step: wrap(-1, 5) is -1,
// then 4, then 4. n must be above zero.
std::int64_t wrap(std::int64_t v, std::int64_t n) { return ((v % n) + n) % n; }

void move_cursor(Typing& t, Keyboard rows, pads::Direction d) {
  const auto n = static_cast<std::int64_t>(rows.size());
  // The stored cursor may lie outside this keyboard, since done and cancel set row 5 whatever its
  // size; row and column are clamped before use.
  const std::int64_t row = std::min<std::int64_t>(t.row, n - 1);
  const std::int64_t new_row = wrap(row - d.y, n);
  const auto len = static_cast<std::int64_t>(rows[static_cast<std::size_t>(row)].size());
  const auto new_len = static_cast<std::int64_t>(rows[static_cast<std::size_t>(new_row)].size());
  std::int64_t c = std::min<std::int64_t>(t.col, len - 1);
  // The middle of the key is scaled to the new row: from column 9 of ten keys to a row of three, 3
  // * 9.5 / 10 = 2.85 gives column 2, and from column 1 of three back to ten, 10 * 1.5 / 3 gives
  // column 5.
  if (new_row != row) {
    // Between rows of different lengths the column keeps its place along the row.
    c = kovo_base::sat_cast<std::int64_t>(
        std::trunc(static_cast<float>(new_len) * (static_cast<float>(c) + 0.5f) / static_cast<float>(len)));
  }
  t.row = static_cast<std::uint32_t>(new_row);
  t.col = static_cast<std::uint32_t>(wrap(c + d.x, new_len));
}

void append_text(std::string& text, std::string_view typed, const Rules& rules) {
  for (std::size_t i = 0; i < typed.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = kovo_base::detail::utf8_scalar(typed, i, cp);
    if (len == 0) break;  // a key never types broken text; stop rather than guess
    if (cp == ' ' && !rules.spaces) {
      i += len;
      continue;
    }
    push_up_to(text, static_cast<char32_t>(cp), rules.upper, rules.max);
    i += len;
  }
}

void random_name(Typing& t, Target target, std::uint8_t kind) {
  if (target.names == nullptr) return;
  // Counted even when the chosen list turns out empty, but not when no names are loaded.
  t.count += 1;
  std::uint32_t h = t.count * 0x9E3779B1u;
  // The present text is mixed in with the press count, so the pick depends on the name being
  // replaced as well. Nothing prevents the same name from coming up twice running.
  for (unsigned char b : *target.text) h = std::rotl(h, 5) ^ b;
  const std::vector<std::string>& list =
      kind == 10 ? target.names->last : (target.female ? target.names->first_female : target.names->first);
  if (list.empty()) return;
  const std::string name = kovo_base::ascii_upper(list[h % list.size()]);
  // Cut at a character boundary: sixteen bytes can end inside a character.
  *target.text = std::string(cut_to_bytes(name, kNameBytes));
}

// Closes the entry with its text trimmed, putting in the kind's fallback when nothing is left. The
// caller's kind is passed in because t.kind is overwritten here.
void done(Typing& t, Target target, std::uint8_t kind) {
  t.row = 0;
  t.col = 0;
  std::string trimmed(kovo_base::trim(*target.text));
  if (trimmed.empty()) {
    if (auto empty = rules_of(kind).empty_result) trimmed = std::string(*empty);
  }
  *target.text = std::move(trimmed);
  t.kind = kNoEntry;
  t.finished = 1;
  // The first name leads straight into the last name, so finished is raised while an entry is
  // still open. Row 5 is clamped by edit and move_cursor if the keyboard has fewer rows.
  if (kind == 9) {
    t.kind = 10;
    t.row = 5;
  }
}

// Leaves the text as it stands: no trimming and no fallback, unlike done.
void cancel(Typing& t, std::uint8_t kind) {
  t.row = 0;
  t.col = 0;
  t.finished = 1;
  t.kind = kNoEntry;
  if (kind == 10) {
    t.kind = 9;
    t.row = 5;
  }
}

bool pressed(const FrameInput& input, engine::GamepadButton b) {
  return std::find(input.pad_presses.begin(), input.pad_presses.end(), b) != input.pad_presses.end();
}

}  // namespace

Rules rules_of(std::uint8_t kind) {
  Rules r;
  r.upper = kind <= 1 || kind >= 6;
  r.max = kind == 4 ? 64 : 16;
  r.spaces = kind != 4;
  // The tests run in order: kind 5 stops at A, 8 at C, and 9 and above reach B.
  r.keyboard = kind <= 5 ? 'A' : kind <= 8 ? 'C' : 'B';
  if (kind == 5) {
    r.empty_result = "Player";
  } else if (kind != 4 && kind != 6 && kind != 10) {
    r.empty_result = "BALLER";
  }
  return r;
}

// Any letter other than B or C gives the first keyboard. The returned span stays valid because the
// rows are function statics.
Keyboard keyboard(char which) {
  if (which == 'B') return keyboard_b();
  if (which == 'C') return keyboard_c();
  return keyboard_a();
}

void push_up_to(std::string& text, char32_t character, bool upper, std::size_t max) {
  if (character < 32 || (character >= 127 && character <= 159)) return;
  // Measured in characters, so sixteen two-byte letters fit a limit of 16 and take 32 bytes.
  if (characters(text) >= max) return;
  if (upper && character >= U'a' && character <= U'z') character = character - U'a' + U'A';
  kovo_base::append_utf8(text, character);
}

void pop_character(std::string& text) {
  if (text.empty()) return;
  std::size_t lead = text.size() - 1;
  // Steps back over continuation bytes to the lead byte, at most three of them, the longest tail a
  // UTF-8 character has.
  while (lead > 0 && text.size() - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
    --lead;
  std::uint32_t cp = 0;
  const std::size_t len = kovo_base::detail::utf8_scalar(text, lead, cp);
  // The whole character goes only if it decodes to exactly the bytes up to the end. Otherwise one
  // byte is dropped, so broken text can still be deleted.
  text.resize(len == text.size() - lead ? lead : text.size() - 1);
}

std::string keyboard_text(Keyboard rows, std::uint32_t row, std::uint32_t col) {
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += '\n';
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (c > 0) out += ' ';
      // Brackets take the place of the spaces round a key, so moving the cursor does not change a
      // row's length. A cursor outside the rows marks no key.
      const bool cursor = r == row && c == col;
      out += cursor ? '[' : ' ';
      out += rows[r][c];
      out += cursor ? ']' : ' ';
    }
  }
  return out;
}

std::string pad_keys(pads::ButtonStyle style) {
  const bool ps = style == pads::ButtonStyle::PlayStation;
  return fmt::format("Pick a key   {} type   {} delete   {} done", ps ? "Cross" : "A", ps ? "Square" : "X",
                     ps ? "Start" : "Menu");
}

// With a limit of 16, fifteen ASCII letters and a two-byte letter give 15 bytes, as 15 + 2 would
// pass the limit. The result is a view into the argument, which must outlive it.
std::string_view cut_to_bytes(std::string_view text, std::size_t bytes) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    std::size_t len = kovo_base::detail::utf8_scalar(text, i, cp);
    if (len == 0) len = 1;
    if (i + len > bytes) break;
    i += len;
    end = i;
  }
  return text.substr(0, end);
}

Step edit(Typing& t, Target target, const FrameInput& input) {
  // Kept from the start, because done and cancel change t.kind and the returned Step must name the
  // kind that was typed.
  const std::uint8_t kind = t.kind;
  const Rules rules = rules_of(kind);
  const Keyboard rows = keyboard(rules.keyboard);
  std::string& text = *target.text;
  // The move comes before the buttons, so a South press in the same frame types the key the cursor
  // has just reached.
  if (input.first != pads::Direction{}) move_cursor(t, rows, input.first);

  using engine::GamepadButton;
  Outcome outcome = Outcome::Editing;
  auto finish = [&] {
    done(t, target, kind);
    outcome = Outcome::Done;
  };
  auto abandon = [&] {
    cancel(t, kind);
    outcome = Outcome::Cancelled;
  };
  const bool random_kind = kind == 9 || kind == 10;
  // One pad button acts per frame, in this order.
  if (random_kind && (pressed(input, GamepadButton::North) || pressed(input, GamepadButton::LeftShoulder))) {
    abandon();
  } else if (pressed(input, GamepadButton::Start) || pressed(input, GamepadButton::East)) {
    finish();
  } else if (pressed(input, GamepadButton::West)) {
    pop_character(text);
  } else if (pressed(input, GamepadButton::South)) {
    const std::size_t row = std::min<std::size_t>(t.row, rows.size() - 1);
    const std::string_view key = rows[row][std::min<std::size_t>(t.col, rows[row].size() - 1)];
    // The key's label decides: these words are commands, and any other label is typed as it reads.
    if (key == "DEL") {
      pop_character(text);
    } else if (key == "SPC" || key == "SPACE") {
      if (rules.spaces) push_up_to(text, U' ', rules.upper, rules.max);
    } else if (key == "DONE") {
      finish();
    } else if (key == "RANDOM") {
      random_name(t, target, kind);
    } else {
      append_text(text, key, rules);
    }
  }
  // Keys of this frame must not follow a finish or cancel: the entry may already be on its other
  // name, while text still refers to the old one.
  if (outcome != Outcome::Editing) return Step{outcome, kind};

  for (const engine::KeyboardInput& k : input.keys) {
    if (k.state == engine::ButtonState::Released) continue;
    const engine::Key& key = k.logical_key;
    if (key.is(engine::NamedKey::Enter)) {
      finish();
    } else if (key.is(engine::NamedKey::Escape)) {
      // Only the random kinds can be abandoned; for the others Escape accepts the text just as
      // Enter does.
      random_kind ? abandon() : finish();
    } else if (key.is(engine::NamedKey::Space)) {
      if (rules.spaces) push_up_to(text, U' ', rules.upper, rules.max);
    } else if (key.is(engine::NamedKey::Backspace)) {
      pop_character(text);
    } else if (key.kind == engine::Key::Kind::Character) {
      append_text(text, key.text, rules);
    }
    if (outcome != Outcome::Editing) break;  // the rest of the frame's keys are dropped
  }
  return Step{outcome, kind};
}

void type_text(engine::ResMut<Typing> typing, engine::Res<pads::PadNav> nav,
               engine::Query<const engine::Gamepad&> pads, engine::MessageReader<engine::KeyboardInput> keys,
               engine::OptResMut<menu::Menus> menus, engine::OptResMut<teams::TeamEditing> team,
               engine::OptResMut<online::OnlineForm> form, engine::OptResMut<ballers::Editing> editing,
               engine::OptRes<ballers::Names> names) {
  // Lowered on every run before anything else, so a finish stays visible until the next run of
  // this system.
  typing->finished = 0;
  if (typing->kind == kNoEntry) {
    // Discards what was pressed while no entry was open, so it does not turn up as text in the
    // next one.
    keys.clear();
    return;
  }
  // The menus own the user name and the crew page's two texts, the created-team editor the city
  // and name of the team it edits, the created-baller editor the two names of the baller it edits, and the
  // online form its code or address and its name. An entry whose text nobody edits is dropped at once.
  Target target;
  if (team && team.bypass_change_detection()->team && (typing->kind == 2 || typing->kind == 3)) {
    auto& edited = *team->team;
    target.text = typing->kind == 2 ? &edited.city : &edited.name;
  }
  if (menus) {
    if (typing->kind == 6) target.text = &menus->typed_name;
    if (typing->kind == 7) target.text = &menus->crew_hometown;
    if (typing->kind == 8) target.text = &menus->crew_name;
  }
  const bool baller_name = typing->kind <= 1 || typing->kind == 9 || typing->kind == 10;
  if (baller_name && editing && editing.bypass_change_detection()->baller) {
    auto& baller = *editing->baller;
    target.text = typing->kind == 0 || typing->kind == 9 ? &baller.first_name : &baller.last_name;
    target.female = baller.female;
    // Without loaded names the pointer stays null and RANDOM does nothing.
    if (names) target.names = names.get();
  }
  if (form) {
    if (typing->kind == 4) target.text = &form->text;
    if (typing->kind == 5) target.text = &form->name;
  }
  // Dropping the entry leaves finished at 0, so it is not reported as done or cancelled.
  if (target.text == nullptr) {
    keys.clear();
    typing->kind = kNoEntry;
    return;
  }
  FrameInput input;
  input.first = nav->first;
  // Presses from all pads go into one list, so any of them can type.
  for (const engine::Gamepad& pad : pads)
    for (engine::GamepadButton b : pad.buttons.get_just_pressed()) input.pad_presses.push_back(b);
  for (const engine::KeyboardInput& k : keys.read()) input.keys.push_back(k);
  const Step step = edit(*typing, target, input);
  // A join code typed to its end joins at once, as confirming the Code row with a code does.
  if (step.kind == 4 && step.outcome == Outcome::Done && menus && form && !form->text.empty()) {
    menus->online_setup = true;
    menus->online_start = form->args(false);
    return;
  }
  // The wizard's name page follows the entry: on to the last name, then to the icon; a cancel
  // goes back a step.
  if (!menus || (step.kind != 9 && step.kind != 10) || step.outcome == Outcome::Editing) return;
  menu::Entry& top = menus->top();
  if (!top.page.is(menu::PageKind::BallerWizard)) return;
  // Done takes kind 9 to 7 and kind 10 to 8; a cancel takes kind 10 to 6 and kind 9 to 5. The
  // page's first value is kept.
  std::uint64_t next = 0;
  if (step.outcome == Outcome::Done) {
    next = step.kind == 9 ? 7 : 8;
  } else {
    next = step.kind == 10 ? 6 : 5;
  }
  top.page = menu::Page::baller_wizard(top.page.first, next);
  top.cursor = 0;
}

void show_keyboard(
    engine::Res<Typing> typing, engine::Res<pads::PadNav> nav, engine::OptRes<look::Look> look,
    engine::Commands commands,
    engine::Query<engine::Entity, const engine::TextNode&, engine::With<KeyboardPanel>> panels) {
  // Kinds 6 to 10 leave the keyboard to the menu while the front-end look is loaded: the user page,
  // the crew page and the baller's name page draw their own.
  const bool menu_draws = look && typing->kind >= 6 && typing->kind <= 10;
  const bool shown = typing->kind != kNoEntry && nav->style != pads::ButtonStyle::Keyboard && !menu_draws;
  if (!shown) {
    for (auto [e, node] : panels) commands.despawn(e);
    return;
  }
  const std::string text = keyboard_text(keyboard(rules_of(typing->kind).keyboard), typing->row, typing->col);
  bool found = false;
  for (auto [e, node] : panels) {
    found = true;
    // The node is replaced only when its text differs, and the copy keeps its size, padding and
    // background.
    if (node.text != text) {
      engine::TextNode updated = node;
      updated.text = text;
      commands.insert(e, std::move(updated));
    }
  }
  // Spawned only when the query found no panel, so an open entry keeps reusing the same one.
  if (!found) {
    engine::TextNode node;
    node.text = text;
    node.size = 20.0f;
    node.padding = 8.0f;
    node.background = engine::Color::srgba(0.0f, 0.0f, 0.0f, 0.7f);
    commands.spawn(engine::Node::frame(120, 300, 520, 460), std::move(node), KeyboardPanel{});
  }
}

}  // namespace kovo_game::typing
