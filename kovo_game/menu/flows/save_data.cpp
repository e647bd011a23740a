/*
 * Moves settings between the saved record and the live resources, and runs the save dialog around
 * them. A queued job swaps the menu stack for its own, keys then drive the dialog's flow, and the
 * action the flow leaves behind is carried out once. Menus holds the stack set aside and what is
 * needed to undo a created team. Loading has two stages: the dialog checks the file and asks, and
 * a later system reads it, preparing the new data before touching the old.
 */
#include "kovo_game/menu/flows/save_data.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/app/log.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/pages/baller/editing.hpp"

namespace kovo_game::menu {

namespace {

using kovo_sim::rules::Difficulty;

constexpr std::uint8_t kAutosave = 17;

// Gives the world's notice line, adding an empty one when there is none.
Message& message_of(engine::World& world) { return world.insert_resource_if_absent(Message{}); }

bool has_page(const Stack& stack, PageKind kind) {
  return std::any_of(stack.begin(), stack.end(), [&](const Entry& e) { return e.page.is(kind); });
}

// A failed save after a created team was stored: the story gets back what the store changed, so
// that the next save does not write a team the player saw fail and a second store does not add
// it twice; the wizard goes back to its roster.
void step_back_team(Menus& menus, story::Story& story) {
  if (menus.committed_team) {
    auto& teams = story.created_teams;
    const CommittedTeam& c = *menus.committed_team;
    // With a replaced team the old one goes back in its slot; without one the entry was new and is
    // erased. For teams A, B, C and a new C at index 2, A and B remain. An index past the list
    // changes nothing.
    if (c.replaced && c.index < teams.size()) {
      teams[c.index] = *c.replaced;
    } else if (!c.replaced && c.index < teams.size()) {
      teams.erase(teams.begin() + static_cast<std::ptrdiff_t>(c.index));
    }
  }
  menus.committed_team.reset();
  // The check matters because pop_back on an empty vector is undefined.
  if (!menus.team_picks.empty()) menus.team_picks.pop_back();
  menus.wizard_step = 1;
  menus.roster_return = true;
}

}  // namespace

// The field order here is the saved layout and must mirror settings_of exactly. It is not the
// order of the names: switch_b sits at 20, after switch_c and switch_d, and song_switch_a comes
// last. A mask of 0x0102 puts 2 in byte 4 and 1 in byte 5.
SettingsBytes bytes_of(const Settings& s) {
  SettingsBytes b{};
  for (std::size_t i = 0; i < 4; ++i) b[i] = s.modes[i];
  for (std::size_t i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(s.song_bits >> (8 * i));
  for (std::size_t i = 0; i < 3; ++i) b[8 + i] = s.volumes[i];
  b[11] = s.level;
  b[12] = s.show_mode;
  b[13] = s.sound_mode;
  b[14] = s.extra;
  b[15] = s.toggle;
  b[16] = s.switch_a;
  b[17] = s.switch_c;
  b[18] = s.switch_d;
  b[19] = s.pc_switch_a;
  b[20] = s.switch_b;
  b[21] = s.full_screen;
  b[22] = s.pc_switch_b;
  b[23] = s.song_switch_b;
  b[24] = s.song_switch_c;
  b[25] = s.song_switch_a;
  return b;
}

Settings settings_of(const SettingsBytes& b) {
  Settings s;
  for (std::size_t i = 0; i < 4; ++i) s.modes[i] = b[i];
  // The mask is built by OR, so any bits from the default record must be cleared first.
  s.song_bits = 0;
  for (std::size_t i = 0; i < 4; ++i) s.song_bits |= std::uint32_t{b[4 + i]} << (8 * i);
  for (std::size_t i = 0; i < 3; ++i) s.volumes[i] = b[8 + i];
  s.level = b[11];
  s.show_mode = b[12];
  s.sound_mode = b[13];
  s.extra = b[14];
  s.toggle = b[15];
  s.switch_a = b[16];
  s.switch_c = b[17];
  s.switch_d = b[18];
  s.pc_switch_a = b[19];
  s.switch_b = b[20];
  s.full_screen = b[21];
  s.pc_switch_b = b[22];
  s.song_switch_b = b[23];
  s.song_switch_c = b[24];
  s.song_switch_a = b[25];
  return s;
}

// Goes through the byte form, so the indices match the options pages. The difficulty byte reaches
// the options alone here; reload sets the match rules itself.
void apply_to(const Settings& settings, const LiveSettings& live) {
  const SettingsBytes b = bytes_of(settings);
  if (live.options != nullptr) live.options->bytes = b;
  if (live.volumes != nullptr) *live.volumes = audio::AudioSettings{b[8], b[9], b[10]};
  if (live.pads != nullptr) live.pads->vibration = b[15] != 0;
  if (live.sounds != nullptr) {
    // Each byte is widened before its shift; otherwise it would be promoted to a signed int, and a
    // byte 7 of 128 or more would shift into the sign bit.
    live.sounds->song_mask = std::uint32_t{b[4]} | std::uint32_t{b[5]} << 8 | std::uint32_t{b[6]} << 16 |
                             std::uint32_t{b[7]} << 24;
    live.sounds->in_order = b[23] != 0;
    live.sounds->path_music = b[25] != 0;
  }
}

Settings saved_settings(const options::Options& options, const audio::AudioSettings& volumes,
                        const pads::PadSettings& pads, Difficulty difficulty) {
  // The options' own copies of volumes, difficulty and vibration may lag behind the live
  // resources, so those five bytes are overwritten. The difficulty survives a save and load as
  // long as Easy and Medium have the values 0 and 1 that difficulty_of expects.
  SettingsBytes b = options.bytes;
  b[8] = volumes.music;
  b[9] = volumes.effects;
  b[10] = volumes.speech;
  b[11] = static_cast<std::uint8_t>(difficulty);
  b[15] = pads.vibration ? 1 : 0;
  return settings_of(b);
}

Difficulty difficulty_of(std::uint8_t byte) {
  if (byte == 0) return Difficulty::Easy;
  return byte == 1 ? Difficulty::Medium : Difficulty::Hard;
}

// The autosave switch matters for kSaveChanges alone, where it skips the question; a plain save
// still asks with autosave on.
card::Shows first_step(std::uint8_t kind, bool autosave) {
  switch (kind) {
    case job::kSaveChanges:
      return autosave ? card::Shows::Checking : card::Shows::SaveAsk;
    case job::kSave:
      return card::Shows::SaveAsk;
    case job::kSaveAfterDelete:
      return card::Shows::Deleted;
    default:
      return card::Shows::Checking;
  }
}

void apply_settings(engine::Res<story::Save> save, engine::OptResMut<options::Options> options,
                    engine::OptResMut<audio::AudioSettings> volumes,
                    engine::OptResMut<pads::PadSettings> pads, engine::OptResMut<audio::Sounds> sounds) {
  // A story that carries no settings gets the defaults, which overwrite whatever the live
  // resources held.
  const Settings settings = save->story.settings.value_or(Settings{});
  apply_to(settings, LiveSettings{options ? options.get() : nullptr, volumes ? volumes.get() : nullptr,
                                  pads ? pads.get() : nullptr, sounds ? sounds.get() : nullptr});
}

bool open_card_job(Menus& menus, card::Card& card, card::Holds holds, bool autosave) {
  if (!menus.card_job) return false;
  // The job is moved out and cleared at once, so the same request cannot open a second dialog next
  // frame.
  CardJob job = std::move(*menus.card_job);
  menus.card_job.reset();
  card::Flow flow;
  flow.task = job.kind;
  flow.action = card::kNoAction;
  flow.holds = holds;
  flow.auto_save = autosave;
  flow.state = card::kRunning;
  flow.show(first_step(job.kind, autosave));
  card.flow = flow;
  // The live stack is kept in card_return until settle_card closes the dialog; the job's stack
  // takes its place.
  menus.card_return = std::exchange(menus.stack, std::move(job.stack));
  return true;
}

void card_hold(engine::ResMut<Menus> menus, engine::ResMut<card::Card> card, engine::Res<story::Save> save,
               engine::OptRes<options::Options> options) {
  // Leaving early keeps the save file from being examined on frames with no job.
  if (!menus->card_job) return;
  const bool autosave = options ? options->on(kAutosave) : true;
  open_card_job(*menus, *card, card::holds_of(save->path), autosave);
}

bool settle_card(Menus& menus, card::Card& card, CardWork work) {
  card::Flow& flow = card.flow;
  bool reload_asked = false;
  // Taking the action resets it, so a write or read is not repeated while the dialog stays on its
  // next step.
  const std::uint8_t action = std::exchange(flow.action, card::kNoAction);
  if (action == card::kWrite) {
    // The live settings must enter the story before store_now, or the file would get the old ones.
    work.save.story.settings = work.live;
    work.save.store_now();
    if (!work.save.last_write_error) {
      flow.saved = true;
      flow.holds = card::Holds::Readable;
      flow.show(card::Shows::Saved);
    } else {
      flow.show(card::Shows::SaveFailed);
    }
  } else if (action == card::kRead) {
    // This checks that the file is readable and no more. The story is still the old one when
    // Loaded is shown, and reload changes the step to LoadFailed if the real read fails.
    if (work.holds_of(work.save.path) != card::Holds::Readable) {
      flow.holds = card::Holds::Unreadable;
      flow.show(card::Shows::LoadFailed);
    } else {
      reload_asked = true;
      flow.loaded = true;
      flow.show(card::Shows::Loaded);
    }
  } else if (action == card::kNewStory) {
    work.save.story = story::Story{};
    (void)work.save.story.trophy_rewards();
  }
  // Runs after the action, so a dialog finishing in the same frame as its write already knows
  // whether it was saved.
  if (flow.state == card::kFinished) {
    flow.state = card::kClosed;
    card.closed_this_frame = true;
    if (menus.card_return) {
      Stack returned = std::move(*menus.card_return);
      menus.card_return.reset();
      // The flag is cleared whichever way the dialog ended, so it cannot affect a later one.
      const bool after_commit = std::exchange(menus.post_commit, false);
      if (!flow.saved && after_commit) {
        step_back_team(menus, work.save.story);  // the stack shown during the dialog stays
      } else {
        menus.stack = std::move(returned);
      }
    }
    // Must follow the stack's return: a list keeps its scroll position while its page is still on
    // the stack, and starts at the top once it has gone.
    if (!has_page(menus.stack, PageKind::Options)) menus.options_scroll = 0;
    if (!has_page(menus.stack, PageKind::Trax)) menus.trax_scroll = 0;
  }
  return reload_asked;
}

void card_menu(MenuInput input, engine::Res<engine::RealTime> real, engine::ResMut<card::Card> card,
               engine::ResMut<Menus> menus, engine::ResMut<story::Save> save, engine::Commands commands,
               engine::OptRes<options::Options> options, engine::OptRes<audio::AudioSettings> volumes,
               engine::OptRes<pads::PadSettings> pads, engine::OptRes<setup::MatchSetup> setup) {
  // Cleared before the early return, so the closed mark lasts until this system next runs, even
  // though the dialog is closed by then.
  card->closed_this_frame = false;
  if (card->flow.state == card::kClosed) return;
  // Keys come first because they can set the action or the finish that settle_card handles in this
  // same frame.
  card->flow.keys(card::Presses{input.up(), input.down(), input.confirm()}, real->delta_secs_f64());
  const Settings live =
      saved_settings(options ? *options : options::Options{}, volumes ? *volumes : audio::AudioSettings{},
                     pads ? *pads : pads::PadSettings{}, setup ? setup->rules.difficulty : Difficulty::Easy);
  if (settle_card(*menus, *card, CardWork{*save, live})) commands.insert_resource(ReloadData{});
}

// The save and the disc's players are read into locals first, and each failure returns before the
// story, tables or settings change. Keep new checks that can fail above the assignment to
// `disc.players`.
bool reload(engine::World& world) {
  auto& save = world.resource<story::Save>();
  auto& disc = world.resource<setup::Disc>();
  Message& message = message_of(world);
  auto fail = [&](std::string why) {
    engine::log::warn("menu", "the save was not loaded: {}", why);
    message.text = std::move(why);
    // The dialog said "Load successful." when it asked for the load; it was not.
    if (auto* card = world.find_resource<card::Card>();
        card != nullptr && card->flow.state != card::kClosed && card->flow.shows == card::Shows::Loaded) {
      card->flow.loaded = false;
      card->flow.show(card::Shows::LoadFailed);
    }
    return false;
  };
  const auto bytes = story::read_save_file(save.path);
  if (!bytes) return fail(bytes.error().to_string());
  std::optional<story::Story> read = story::Story::read(*bytes);
  if (!read) return fail("The save file is damaged or unsupported.");
  auto players = kovo_assets::db::players(disc.iso);
  if (!players) return fail("Could not load players: " + players.error().to_string());

  // The table holds the disc's own teams and then the created teams of the story in use.
  const std::size_t own_teams = teams::own_teams(disc);
  // An empty move table would leave a limit of 0, so 256 stands in for it.
  const std::size_t moves = disc.moves.empty() ? 256 : disc.moves.size();
  story::Story story = std::move(*read);
  (void)story.sanitize(players->size(), own_teams, moves);
  (void)story.trophy_rewards();
  // Starting from a freshly read table drops the edits of the old story; the new story's ballers
  // and then its teams are applied on top. The move comes after sanitize, which needs the table's
  // size.
  disc.players = std::move(*players);
  ballers::apply_all(disc.players, story);
  teams::apply_all(disc, story);

  // Copied out before the story is moved into the save.
  const Settings settings = story.settings.value_or(Settings{});
  save.story = std::move(story);
  world.set_resource_changed<story::Save>();
  world.set_resource_changed<setup::Disc>();
  // The null leaves the music service untouched by a reload.
  apply_to(settings,
           LiveSettings{world.find_resource<options::Options>(), world.find_resource<audio::AudioSettings>(),
                        world.find_resource<pads::PadSettings>(), nullptr});
  if (world.find_resource<options::Options>() != nullptr) world.set_resource_changed<options::Options>();
  // The chosen teams go back to the first two, since an earlier choice may name a created team the
  // new story lacks.
  if (auto* setup = world.find_resource<setup::MatchSetup>()) {
    setup->rules.difficulty = difficulty_of(settings.level);
    setup->teams = {0, 1};
  }
  // A created team or baller being edited belonged to the story that was replaced.
  if (auto* editing = world.find_resource<teams::TeamEditing>()) *editing = teams::TeamEditing{};
  if (auto* editing = world.find_resource<ballers::Editing>()) *editing = ballers::Editing{};
  return true;
}

void reload_data(engine::World& world) {
  if (world.find_resource<ReloadData>() == nullptr) return;
  // Removed before the attempt, so a failed load is reported once and not retried every frame.
  world.remove_resource<ReloadData>();
  (void)reload(world);
}

// Both requests are cleared as they are served, so each runs once. Teams are applied after the
// player's record is restored, so they work on the restored one.
void restore_records(engine::ResMut<Menus> menus, engine::ResMut<setup::Disc> disc,
                     engine::Res<story::Save> save) {
  if (menus->restore_player) {
    const std::uint64_t player = *menus->restore_player;
    menus->restore_player.reset();
    // The record as the disc holds it, read again; a player past the table has nothing to restore.
    ballers::restore(*disc, static_cast<std::size_t>(player));
    teams::apply_all(*disc, save->story);
  }
  if (menus->join.joined) {
    menus->join.joined = false;
    teams::apply_all(*disc, save->story);
  }
}

}  // namespace kovo_game::menu
