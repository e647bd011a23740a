/*
 * Turns gamepad input into menu navigation, keeps match seats bound to connected pads, and shakes
 * pads on match events. nav rewrites PadNav's presses on each run and keeps the held directions
 * and the last used button style between runs. rebind gives a seat whose pad is gone a free one,
 * or opens the pause screen when none is left. rumble passes each tick event through shakes and
 * finds the seat that controls each shaken player. The other functions supply button names and
 * help texts for a style.
 */
#include "kovo_game/input/pads.hpp"

#include <algorithm>
#include <cmath>

#include "engine/app/log.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/online/link/online.hpp"

#include <fmt/format.h>

namespace kovo_game::pads {

using engine::GamepadButton;

namespace {

// The face names share one order across the three tables: index 0 is J, B or Circle.
constexpr ButtonNames kKeyboardNames{{"J", "K", "L", "I"}, "Enter", "Esc"};
constexpr ButtonNames kXboxNames{{"B", "A", "X", "Y"}, "A", "B"};
constexpr ButtonNames kPlaystationNames{{"Circle", "Cross", "Square", "Triangle"}, "Cross", "Circle"};

// Basket kinds: 0 and 1 the special move (short, long), 2 jumper, 3 dunk, 4 lay-up, 5 alley-oop.
constexpr std::uint8_t kBasketLongBrevanto = 1, kBasketDunk = 3, kBasketAlleyOop = 5;

std::int8_t sign(float v) { return v > 0.0f ? 1 : v < 0.0f ? -1 : 0; }

// The direction of one pad this frame: the d-pad first (vertical over a diagonal), else the left
// stick past the threshold, vertical on a tie.
std::optional<Direction> direction_of(const engine::Gamepad& pad, Direction held) {
  // Opposite buttons held together cancel to 0, and a d-pad that ends up neutral leaves the choice
  // to the stick.
  int x = int{pad.pressed(GamepadButton::DPadRight)} - int{pad.pressed(GamepadButton::DPadLeft)};
  const int y = int{pad.pressed(GamepadButton::DPadUp)} - int{pad.pressed(GamepadButton::DPadDown)};
  if (x != 0 && y != 0) x = 0;
  if (x != 0 || y != 0) return Direction{static_cast<std::int8_t>(x), static_cast<std::int8_t>(y)};
  // A NaN axis counts as centred, so it can neither pass the threshold nor decide the comparison
  // below.
  const float sx = std::isnan(pad.left_stick.x) ? 0.0f : pad.left_stick.x;
  const float sy = std::isnan(pad.left_stick.y) ? 0.0f : pad.left_stick.y;
  const float m = std::max(std::fabs(sx), std::fabs(sy));
  // The limit depends on the previous state: kStickStart to begin a direction, kStickKeep while
  // one is held.
  const float threshold = held == Direction{} ? kStickStart : kStickKeep;
  if (!(m >= threshold)) return std::nullopt;
  if (std::fabs(sy) >= std::fabs(sx)) return Direction{0, sign(sy)};
  return Direction{sign(sx), 0};
}

bool connected(engine::Query<engine::Entity, engine::With<engine::Gamepad>>& pads, engine::Entity pad) {
  return pads.contains(pad);
}

}  // namespace

ButtonStyle style_of(const engine::Gamepad& pad) {
  // Any other vendor id gets the Xbox names.
  return pad.vendor_id == kPlaystationVendor ? ButtonStyle::PlayStation : ButtonStyle::Xbox;
}

std::string_view style_name(ButtonStyle style) {
  switch (style) {
    case ButtonStyle::Keyboard:
      return "Keyboard";
    case ButtonStyle::Xbox:
      return "Xbox";
    case ButtonStyle::PlayStation:
      return "PlayStation";
  }
  // Reached only by a value outside the enum.
  return "Keyboard";
}

const ButtonNames& names(ButtonStyle style) {
  switch (style) {
    case ButtonStyle::Xbox:
      return kXboxNames;
    case ButtonStyle::PlayStation:
      return kPlaystationNames;
    case ButtonStyle::Keyboard:
      break;
  }
  return kKeyboardNames;
}

std::string menu_keys(ButtonStyle style, bool change_hint) {
  const ButtonNames& n = names(style);
  return fmt::format("Up/Down choose{}   {} select   {} back", change_hint ? "   Left/Right change" : "",
                     n.confirm, n.back);
}

const std::array<ControlRow, 11> CONTROL_ROWS = {{
    {"Move", "Left stick", "Left stick", "WASD or arrows"},
    {"Turbo (four)", "L1 R1 L2 R2", "LB RB LT RT", "Shift Q E R"},
    {"Shoot", "Circle", "B", "J or Space"},
    {"Pass, switch", "Cross", "A", "K"},
    {"Steal", "Square", "X", "L"},
    {"Block, rebound", "Triangle", "Y", "I"},
    {"Trick move", "Square with the ball", "X with the ball", "L"},
    {"Brevanto", "Two turbos + Circle", "Two turbos + B", "Two turbos + J"},
    {"Pocket, cancel", "Select", "View", "P"},
    {"Pick or alley-oop", "R3", "Right stick click", "O"},
    {"Pause", "Start", "Menu", "Esc"},
}};

std::vector<std::string> controls(std::span<const ControlRow> rows, ButtonStyle style) {
  std::vector<std::string> out;
  for (const ControlRow& r : rows) {
    const std::string_view name = style == ButtonStyle::PlayStation ? r.playstation
                                  : style == ButtonStyle::Xbox      ? r.xbox
                                                                    : r.keyboard;
    out.push_back(fmt::format("{}  {}", r.label, name));
  }
  return out;
}

Direction PadNav::of(engine::Entity pad) const {
  for (const auto& [entity, d] : presses) {
    if (entity == pad) return d;
  }
  // The zero direction means this pad produced no press in the latest nav run.
  return {};
}

// Makes presses from held directions: one when a direction starts or changes, then repeats while
// it stays. Run it once per frame, since each run subtracts the frame time and clears the previous
// presses.
void nav(engine::Res<engine::RealTime> real, engine::ResMut<PadNav> nav,
         engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
         engine::Query<engine::Entity, const engine::Gamepad&> pads) {
  const float dt = real->delta_secs();
  PadNav& n = *nav;
  n.presses.clear();
  n.first = {};
  // Forgets unplugged pads, so held does not grow with every reconnection.
  std::erase_if(n.held, [&](const PadNav::Held& h) { return !pads.contains(h.pad); });
  // Checked before the pads, so a pad used in the same frame wins the style.
  if (!keys->get_just_pressed().empty()) n.style = ButtonStyle::Keyboard;
  for (auto [pad_entity, pad] : pads) {
    const engine::Entity entity = pad_entity;  // a structured binding is not captured by clang 14's lambdas
    auto it =
        std::find_if(n.held.begin(), n.held.end(), [&](const PadNav::Held& h) { return h.pad == entity; });
    // A new pad starts out neutral, so a stick already pushed when it first appears counts as a
    // press.
    if (it == n.held.end()) it = n.held.insert(n.held.end(), PadNav::Held{entity, {}, 0.0f});
    const auto d = direction_of(pad, it->direction);
    bool produced = false;
    if (!d) {
      // Letting go clears the direction, so pushing the same way again is a new press with the
      // longer path through kFirstRepeat.
      it->direction = {};
      it->repeat_in = 0.0f;
    } else if (*d != it->direction) {
      it->direction = *d;
      it->repeat_in = kFirstRepeat;
      produced = true;
    } else {
      // The timer starts afresh on each repeat; what a long frame overshot is not carried over.
      it->repeat_in -= dt;
      // With 0.01 s left and a 0.05 s frame, this gives one press and a full kNextRepeat wait, so
      // a frame never yields two presses for one pad.
      if (it->repeat_in <= 0.0f) {
        it->repeat_in = kNextRepeat;
        produced = true;
      }
    }
    if (produced) {
      n.presses.emplace_back(entity, *d);
      // With several pads pressing, the first in query order is kept.
      if (n.first == Direction{}) n.first = *d;
    }
    if (produced || !pad.buttons.get_just_pressed().empty()) n.style = style_of(pad);
  }
}

void announce(engine::MessageReader<engine::GamepadConnectionEvent> events) {
  for (const engine::GamepadConnectionEvent& e : events.read()) {
    if (e.connected()) {
      // A temporary pad built from the event, only so that style_of can read its vendor id.
      const engine::Gamepad pad{e.name, e.vendor_id, e.product_id, {}, {}, {}, 0.0f, 0.0f};
      engine::log::info("pads", "controller connected: {} ({} buttons)", e.name, style_name(style_of(pad)));
    } else {
      engine::log::info("pads", "controller disconnected");
    }
  }
}

void rebind(engine::OptResMut<controls::Control> control, engine::OptResMut<game::Paused> paused,
            engine::Query<engine::Entity, engine::With<engine::Gamepad>> pads,
            engine::OptRes<online::Online> online) {
  if (!control) return;
  std::vector<engine::Entity> connected_pads;
  for (engine::Entity e : pads) connected_pads.push_back(e);
  // Looking at the seats this way does not mark Control as changed; the write further down goes
  // through control itself and does.
  auto& seats = control.bypass_change_detection()->seats;
  // A seat without a device, or with one that is not a pad, is never lost.
  auto lost = [&](const controls::Seat& s) {
    return s.device && s.device->is_pad() && !connected(pads, s.device->pad);
  };
  std::vector<engine::Entity> bound;
  for (const controls::Seat& s : seats) {
    if (s.device && s.device->is_pad() && !lost(s)) bound.push_back(s.device->pad);
  }
  // One cursor for all seats, so two seats that lost their pads take two different new ones.
  std::size_t cursor = 0;
  bool missing = false;
  for (std::size_t k = 0; k < seats.size(); ++k) {
    if (!lost(seats[k])) continue;
    // Skips pads another seat still uses. With pads 7, 8 and 9 connected, 8 bound and two seats
    // lost, the first seat takes 7 and the second 9.
    while (cursor < connected_pads.size() &&
           std::find(bound.begin(), bound.end(), connected_pads[cursor]) != bound.end()) {
      ++cursor;
    }
    if (cursor < connected_pads.size()) {
      control->seats[k].device = controls::Device::of_pad(connected_pads[cursor++]);
      engine::log::info("pads", "controller: {}P moves to a newly plugged-in pad", seats[k].person + 1);
    } else {
      // The seat keeps its old device, so it still counts as lost on the next run and can take a
      // pad plugged in by then.
      missing = true;
    }
  }
  if (!paused) return;
  // Online play never pauses for a lost pad: the other players' match goes on.
  game::Paused& p = *paused.bypass_change_detection();
  if (missing && !online) {
    // Written only when the message first appears; doing it every frame would reopen the screen
    // and reset the player's choice.
    if (p.message != kMissingPad) {
      paused->message = kMissingPad;
      paused->open = true;
      paused->choice = 0;
    }
  } else if (p.message == kMissingPad) {
    // Withdraws only the missing-pad message and closes the screen with it; a pause with another
    // message is left alone.
    paused->message.reset();
    paused->open = false;
  }
}

// Lists who is shaken, how strongly and for how many seconds. Event types without a branch give an
// empty list.
std::vector<Shake> shakes(const kovo_sim::Event& event) {
  using namespace kovo_sim::event;
  std::vector<Shake> out;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Score>) {
          const std::uint8_t kind = e.basket.kind;
          // Kind 5 shakes at 0.7 for 0.25 s and kind 0 at 1.0 for 0.6 s; kinds 2 and 4 give
          // nothing.
          if (kind == kBasketDunk || kind == kBasketAlleyOop) out.push_back({e.player, 0.7f, 0.25});
          if (kind <= kBasketLongBrevanto) out.push_back({e.player, 1.0f, 0.6});
        } else if constexpr (std::is_same_v<E, Block> || std::is_same_v<E, Goaltend>) {
          out.push_back({e.player, 0.5f, 0.2});
          out.push_back({e.shooter, 0.6f, 0.25});
        } else if constexpr (std::is_same_v<E, Steal>) {
          out.push_back({e.player, 0.3f, 0.12});
          out.push_back({e.from, 0.5f, 0.2});
        } else if constexpr (std::is_same_v<E, Trick>) {
          // fakeout is optional, so a trick that fakes out nobody shakes nobody.
          if (e.fakeout) out.push_back({*e.fakeout, 0.6f, 0.3});
        } else if constexpr (std::is_same_v<E, kovo_sim::event::Brevanto>) {
          out.push_back({e.player, 0.8f, 0.4});
        }
      },
      static_cast<const kovo_sim::EventValue&>(event));
  return out;
}

void rumble(engine::Res<PadSettings> settings, engine::OptRes<controls::Control> control,
            engine::OptRes<game::TickEvents> events,
            engine::Query<engine::Entity, engine::With<engine::Gamepad>> pads,
            engine::MessageWriter<engine::GamepadRumbleRequest> requests) {
  // Demo play and replays stay still even when the tick has events.
  if (!settings->vibration || !control || control->demo || !events || events->replaying ||
      events->events.empty()) {
    return;
  }
  for (const kovo_sim::Event& event : events->events) {
    for (const Shake& shake : shakes(event)) {
      const auto seat = std::find_if(control->seats.begin(), control->seats.end(),
                                     [&](const controls::Seat& s) { return s.player == shake.player; });
      // A player no seat controls has no pad to shake.
      if (seat == control->seats.end()) continue;
      auto send = [&](engine::Entity pad) {
        // The second strength is 60 percent of the first: 0.5 is sent as 0.5 and 0.3.
        requests.write(engine::GamepadRumbleRequest::add(pad, shake.strength, shake.strength * 0.6f,
                                                         engine::seconds(shake.seconds)));
      };
      // A seat without a device shakes every connected pad, while one bound to something other
      // than a pad shakes none.
      if (!seat->device) {
        for (engine::Entity pad : pads) send(pad);
      } else if (seat->device->is_pad()) {
        send(seat->device->pad);
      }
    }
  }
}

void PadsPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(PadSettings{});
  app.insert_resource_if_absent(PadNav{});
  // After the engine's input systems, so nav reads this frame's keys and sticks.
  app.add_systems(engine::PreUpdate, engine::system(nav).in_set(NavSystems).after(engine::InputSystems));
  app.add_systems(engine::Update, announce);
  app.add_systems(engine::Update, engine::system(rebind).run_if(engine::in_state(Screen::Playing)));
  // In the fixed schedule behind the simulation step, so it runs per tick and not per drawn frame.
  app.add_systems(engine::FixedUpdate,
                  engine::system(rumble).after(game::SimStep).run_if(engine::in_state(Screen::Playing)));
}

}  // namespace kovo_game::pads
