// The options list (15 rows, eight shown) and its question "Do you want to cancel\nyour changes?".
#include <array>
#include <cstddef>

#include "kovo_game/menu/flows/save_data.hpp"
#include "kovo_game/menu/keys/page_keys.hpp"

namespace kovo_game::menu {

namespace {

using kovo_sim::rules::Difficulty;

constexpr std::uint64_t kLastRow = 14;
constexpr std::uint64_t kShownRows = 8;
constexpr std::uint64_t kControllerLayout = 1, kGameData = 2, kTrax = 3, kAdjustScreen = 13, kExit = 14;

// Leaving compares the three volumes, the difficulty, the vibration switch, Replays, Audio
// Options and bytes 16 to 22; the controller layouts, the soundtrack and bytes 14, 23 to 25 are
// copied into the story but never ask for a save.
constexpr std::array<std::size_t, 14> kCompared{8, 9, 10, 11, 15, 12, 13, 16, 17, 18, 19, 20, 21, 22};

// The record the options list stands for: the options' bytes with the live volumes, difficulty
// and vibration put in.
options::Options current(const options::Options& options, const audio::AudioSettings& volumes,
                         const pads::PadSettings& pads, Difficulty difficulty) {
  return options::Options{bytes_of(saved_settings(options, volumes, pads, difficulty))};
}

struct Live {
  story::Save& save;
  options::Options& options;
  audio::AudioSettings& volumes;
  pads::PadSettings& pads;
  setup::MatchSetup& setup;

  [[nodiscard]] options::Options record() const {
    return current(options, volumes, pads, setup.rules.difficulty);
  }
};

// Writes the edits into the story and asks for a save when a compared value differs from the
// snapshot; true when it asked.
bool commit(Menus& menus, const Live& live) {
  keep_options(live.save, live.options, live.volumes, live.pads, live.setup.rules.difficulty);
  if (!menus.options_snapshot) return false;
  const options::Options now = live.record();
  for (std::size_t b : kCompared) {
    if (now.bytes[b] != menus.options_snapshot->bytes[b]) {
      menus.save_to_card();
      return true;
    }
  }
  return false;
}

// Commits, drops the snapshot and resets the scroll unless the save dialog will come back here.
void commit_and_leave(Menus& menus, const Live& live) {
  const bool saving = commit(menus, live);
  menus.options_snapshot.reset();
  if (!saving) menus.options_scroll = 0;
}

void step_row(std::uint64_t row, int delta, const Live& live) {
  std::uint8_t difficulty = static_cast<std::uint8_t>(live.setup.rules.difficulty);
  options::step(static_cast<std::size_t>(row), delta, live.options, live.volumes, difficulty);
  live.setup.rules.difficulty = difficulty_of(difficulty);
}

void confirm_row(Menus& menus, std::uint64_t row, const Live& live) {
  switch (row) {
    case kControllerLayout:
      detail::push(menus.stack, Page(PageKind::ControllerLayout));
      break;
    case kGameData:
      (void)commit(menus, live);
      menus.options_snapshot.reset();
      detail::push(menus.stack, Page(PageKind::GameData));
      break;
    case kTrax:
      (void)commit(menus, live);
      menus.options_snapshot.reset();
      menus.trax_snapshot = live.options;
      menus.trax_scroll = 0;
      detail::push(menus.stack, Page(PageKind::Trax));
      break;
    case kAdjustScreen:
      detail::push(menus.stack, Page(PageKind::PcSettings));
      break;
    case kExit:
      commit_and_leave(menus, live);
      detail::pop(menus.stack);
      break;
    default:
      break;
  }
}

void options_list(const MenuInput& input, Menus& menus, const Live& live) {
  Entry& top = menus.top();
  if (const int d = detail::only_one(input.up(), input.down()); d != 0) {
    if (d < 0 && top.cursor > 0) --top.cursor;
    if (d > 0 && top.cursor < kLastRow) ++top.cursor;
    top.cursor = std::min(top.cursor, kLastRow);
    menus.options_scroll = detail::window_scroll(menus.options_scroll, top.cursor, kLastRow + 1, kShownRows);
    return;
  }
  if (const int d = detail::only_one(input.left(), input.right()); d != 0) {
    step_row(top.cursor, d, live);
    return;
  }
  // O, or the pad's right face button, opens the credits: on this page that button never backs.
  if (input.any(keys::kSecond, keys::kSecondPad)) {
    detail::push(menus.stack, Page(PageKind::Credits));
    return;
  }
  if (input.any({}, std::array{engine::GamepadButton::Start})) {
    confirm_row(menus, kExit, live);
    return;
  }
  if (input.back()) {
    if (menus.options_snapshot && options::changed(*menus.options_snapshot, live.record())) {
      detail::push(menus.stack, Page(PageKind::OptionsCancelAsk), 1);
    } else {
      menus.options_snapshot.reset();
      menus.options_scroll = 0;
      detail::pop(menus.stack);
    }
    return;
  }
  if (input.confirm()) confirm_row(menus, top.cursor, live);
}

// Puts the snapshot back, except the vibration copy, Wide Picture and Display, which keep what
// PcSettings made of them; the pads' own switch is left alone.
void restore(const options::Options& snapshot, const Live& live) {
  for (std::size_t b = 0; b < snapshot.bytes.size(); ++b) {
    if (b == options::byte::VIBRATION || b == options::byte::WIDE_PICTURE || b == options::byte::DISPLAY)
      continue;
    live.options.bytes[b] = snapshot.bytes[b];
  }
  live.volumes =
      audio::AudioSettings{snapshot.bytes[options::byte::kMusic], snapshot.bytes[options::byte::kEffects],
                           snapshot.bytes[options::byte::kSpeech]};
  live.setup.rules.difficulty = difficulty_of(snapshot.bytes[options::byte::kDifficulty]);
}

void cancel_ask(const MenuInput& input, Menus& menus, const Live& live) {
  Entry& top = menus.top();
  const bool up = input.up(), down = input.down();
  if (up != down) {
    top.cursor = detail::yes_no_step(top.cursor, up, down);
    return;
  }
  const bool confirmed = input.confirm();
  if (!confirmed && !input.back()) return;
  const bool yes = top.cursor == 0 && confirmed;
  detail::pop(menus.stack);
  if (!yes) return;
  if (menus.options_snapshot) restore(*menus.options_snapshot, live);
  commit_and_leave(menus, live);
  detail::pop(menus.stack);
}

}  // namespace

void keep_options(story::Save& save, const options::Options& options, const audio::AudioSettings& volumes,
                  const pads::PadSettings& pads, Difficulty difficulty) {
  save.story.settings = saved_settings(options, volumes, pads, difficulty);
  (void)save.story.trophy_rewards();
}

void options_keys(const MenuInput& input, Menus& menus, story::Save& save, options::Options& options,
                  audio::AudioSettings& volumes, pads::PadSettings& pads, setup::MatchSetup& setup) {
  const Live live{save, options, volumes, pads, setup};
  const PageKind kind = menus.top().page.kind;
  if (!menus.options_snapshot) menus.options_snapshot = live.record();
  if (kind == PageKind::OptionsCancelAsk) {
    cancel_ask(input, menus, live);
  } else if (kind == PageKind::Options) {
    options_list(input, menus, live);
  }
}

}  // namespace kovo_game::menu
