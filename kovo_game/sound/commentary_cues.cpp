/*
 * Translates one tick of match events into commentary requests and posts the ones that may be
 * heard. The match view is gathered first, a short-lived translator then fills the cue list in
 * event order, and a filter finally passes the cues to the speech queue. What has to outlast a
 * step, such as the running counts, the last shot and the last basket, lives in the speech
 * manager. Translation may also empty the queue, and since posting comes after it, that removes
 * requests of earlier steps and not this step's own.
 */
#include "kovo_game/sound/commentary_cues.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <variant>

#include "kovo_game/sound/menu_music.hpp"

namespace kovo_game::audio {

namespace {

namespace speech = kovo_audio::speech;
namespace ev = kovo_sim::event;
using kovo_assets::db::Player;

// The commentary's court words of table positions 0 to 8.
constexpr std::array<std::uint32_t, 9> kCourtWords{128, 1, 2, 512, 32, 8, 64, 256, 4};
// The game-winner's first word on a dunk, by court position 2 to 9.
constexpr std::array<std::uint32_t, 8> kWinnerDunkWords{3, 3, 1, 3, 1, 3, 3, 3};
// The courts (positions as bits) whose special-move line after a dunk is their own.
constexpr std::uint32_t kSpecialCourts = 940;

// Kept in the manager as a plain number, so a miss off the rim in a later step can still tell what
// kind of shot it was.
enum class ShotKind : std::uint8_t { Shot = 0, Layup = 1, Slam = 2, LeapingSlam = 3 };

// The kind of a basket as the commentary sorts it: 0 jump shot, 1 dunk, 2 lay-up, 3 alley-oop,
// 4 special move (basket kinds 0, 1 and 6).
std::uint32_t commentary_kind(std::uint8_t basket) { return basket < 2 ? 4u : basket - 2u; }

// What a basket of commentary kind `k` leaves for the next special-move line.
std::uint32_t basket_code(std::uint32_t k) {
  // The special-move line tells only 3 and 4 apart from the rest, so a lay-up's 5 and the default
  // 2 have the same effect there.
  switch (k) {
    case 1:
      return 4;
    case 2:
      return 5;
    case 3:
      return 3;
    default:
      return 2;
  }
}

// Lives for one step and borrows everything it refers to. Each event type has its own handler,
// which adds no more than one cue in most cases and updates the manager as it goes.
class Cues {
 public:
  Cues(const CueMatch& match, SpeechManager& manager, story::Save* save, std::vector<Cue>& out)
      : m_(match),
        mgr_(manager),
        save_(save),
        out_(out),
        special_(match.world.staged.sequence.has_value()),
        length_(length_word(match.world.rules)),
        switches_{match.world.teams[0].own != 0, match.world.teams[1].own != 0} {}

  // The opening goes first because it settles whether few players are named, which the dunk lines
  // of the same step already use.
  void run() {
    out_.clear();
    opening();
    for (const kovo_sim::Event& e : m_.events)
      std::visit([&](const auto& v) { on(v); }, static_cast<const kovo_sim::EventValue&>(e));
  }

 private:
  // --- the players as the commentary knows them ---
  const Player* record_of(std::size_t i) const {
    // Indices 0 to 2 are the first team and 3 to 5 the second: 4 is team 1, slot 1. An index or
    // record number out of range gives no record.
    if (i >= 6) return nullptr;
    const std::size_t r = m_.players[i / 3][i % 3];
    return r < m_.records.size() ? &m_.records[r] : nullptr;
  }
  // 0 or 1, or 2 without a record.
  std::uint32_t side_of(std::size_t i) const {
    const Player* r = record_of(i);
    return r == nullptr ? 2u : (r->female ? 1u : 0u);
  }
  // The flag words test for a set byte, so "no record" (2) reads as set, as it did on the console.
  bool side_flag(std::size_t i) const { return side_of(i) != 0; }
  bool nickname_due() const { return save_ != nullptr && save_->story.nickname_flag != 0 && m_.story; }
  const kovo_assets::db::Nickname* nickname_of(const Player& r) const {
    if (r.cells.size() < 7) return nullptr;
    const std::int32_t n = r.cells[6];
    // Entry 0 stands for no nickname, so a usable index starts at 1.
    if (n < 1 || static_cast<std::size_t>(n) >= m_.nicknames.size()) return nullptr;
    return &m_.nicknames[static_cast<std::size_t>(n)];
  }
  // A created player's nickname sound, 0 for anyone else and while a story nickname is due.
  std::uint16_t nickname_sound(std::size_t i) const {
    const Player* r = record_of(i);
    if (r == nullptr || r->cells.size() < 7 || r->cells[3] != 37 || nickname_due()) return 0;
    const auto* nick = nickname_of(*r);
    // A negative id becomes 0, the same value as having no nickname sound.
    return nick == nullptr ? 0 : static_cast<std::uint16_t>(std::max<std::int16_t>(nick->id, 0));
  }
  // The story's nickname called for player i, once per save flag; false when none was made.
  bool nickname_line(std::size_t i, std::initializer_list<std::uint8_t> allowed) {
    // Nothing is called while a line plays or a special move is staged. In the latter case the
    // unforced cue would be filtered out later, with the save's flag already spent.
    if (!nickname_due() || mgr_.playing || special_) return false;
    const Player* r = record_of(i);
    if (r == nullptr) return false;
    const auto* nick = nickname_of(*r);
    if (nick == nullptr || nick->category == 255 || nick->id < 0) return false;
    if (std::find(allowed.begin(), allowed.end(), nick->category) == allowed.end()) return false;
    save_->story.nickname_flag = 0;
    save_->store();
    add(speech::nickname_packet(static_cast<std::uint16_t>(nick->id), side_flag(i)));
    return true;
  }
  std::uint16_t number_of(std::size_t i) const {
    const Player* r = record_of(i);
    return r == nullptr ? 0 : static_cast<std::uint16_t>(r->id);
  }

  void add(const speech::Packet& p, bool forced = false) { out_.push_back(Cue{p, forced}); }
  void words(std::uint16_t id, std::initializer_list<std::uint32_t> values = {}) {
    add(speech::words_packet(id, std::span<const std::uint32_t>(values.begin(), values.size())));
  }

  // --- the match's opening, once it has run 240 ticks ---
  void opening() {
    // Before tick 240 nothing is marked, so the test repeats each step; after that the flag keeps
    // the opening from running again.
    if (mgr_.opened != 0 || m_.world.tick < 240) return;
    mgr_.opened = 1;
    if (m_.path_music) {
      mgr_.middleware.clear();
      // The hold is lifted with the queue emptied, as the service plays no commentary line while
      // speech is held.
      mgr_.held = false;
      const std::array<std::uint32_t, 2> values{court_word(m_.court), 1};
      add(speech::words_packet(3, values), true);
    }
    std::size_t named = 0;
    for (std::size_t i = 0; i < 6; ++i) {
      if (record_of(i) == nullptr) continue;
      // Asked with the flag off, since that flag is what this count decides.
      const speech::DunkerWords d = speech::dunker_words(number_of(i), false);
      if (d.b != 0 || d.c != 0) ++named;
    }
    // Fewer than two players with a name word switch the later dunk requests to the few-named
    // form.
    mgr_.few_named = named < 2;
  }

  // --- the events ---
  void shooter(std::size_t player, ShotKind kind) {
    mgr_.last_shooter = player;
    mgr_.last_shot_kind = static_cast<std::uint8_t>(kind);
  }
  void on(const ev::Shot& e) { shooter(e.player, ShotKind::Shot); }
  void on(const ev::Layup& e) { shooter(e.player, ShotKind::Layup); }
  void on(const ev::Slam& e) {
    const auto& players = m_.world.players;
    // The index is checked before the world is asked about the player.
    const bool leaping = e.player < players.size() && m_.world.leaps(e.player);
    shooter(e.player, leaping ? ShotKind::LeapingSlam : ShotKind::Slam);
    if (e.player < players.size()) {
      const auto* dunk = players[e.player].action.get_if<kovo_sim::body::player::Dunking>();
      // An advanced dunk gets no request here, but its shot kind has already been recorded for a
      // possible miss.
      if (dunk != nullptr && dunk->style == kovo_sim::body::player::DunkStyle::Advanced) return;
    }
    words(19, {2});
  }

  void on(const ev::Score& e) {
    const std::uint32_t k = commentary_kind(e.basket.kind);
    // Every basket counts, game-winners and special moves too. If the eighth is a special move,
    // its score line is not made up later and the next chance is the twelfth.
    const std::uint32_t c = ++mgr_.basket_count;
    const kovo_sim::World& w = m_.world;
    if (w.restart == 2) {
      // The range test also keeps the table index within 0 to 7: court 4 reads entry 2, which is
      // 1.
      const std::uint32_t v =
          k == 1 && m_.court && *m_.court >= 2 && *m_.court <= 9 ? kWinnerDunkWords[*m_.court - 2] : 1;
      words(15, {v, k == 1 || k == 3 ? 1u : 2u});
      if (k == 4) special_line(e.team);
    } else if (k == 4) {
      special_line(e.team);
    } else if ((w.goal_scores[0] >= 4 || w.goal_scores[1] >= 4) && w.rules.goal == 0 && c % 4 == 0) {
      score_line(e.team);
    } else {
      basket_line(e, k);
    }
    // Set last, because the special-move line above needs the basket before this one.
    mgr_.last_basket_code = basket_code(k);
  }
  void score_line(std::size_t scoring_team) {
    // The score is told from the side of the one team whose switch is set. With both set it is the
    // scoring team's side, and with neither it is team 1's.
    const std::size_t t = switches_[0] && (scoring_team == 0 || !switches_[1]) ? 0 : 1;
    const std::uint32_t a = m_.world.goal_scores[t];
    const std::uint32_t d = m_.world.goal_scores[1 - t];
    // From the chosen side, 7 to 4 gives the words 1 and 3, 4 to 7 gives 4 and 3, and 6 to 6 gives
    // 2 and 6.
    if (a == d) {
      words(11, {2, a});
    } else if (a > d) {
      words(11, {1, a - d});
    } else {
      words(11, {4, d - a});
    }
  }
  void basket_line(const ev::Score& e, std::uint32_t k) {
    const bool dunk = k == 1 || k == 3;
    // A nickname call takes the place of the ordinary basket line. The allowed categories differ:
    // 1 and 2 for dunks and alley-oops, 0 for other baskets.
    if (dunk ? nickname_line(e.player, {1, 2}) : nickname_line(e.player, {0})) return;
    if (k == 0 || k == 2) {
      add(speech::shot_packet(e.points, nickname_sound(e.player), side_flag(e.player), length_));
    } else if (dunk) {
      add(speech::dunk_packet(k == 3 ? 1 : 0, speech::dunker_words(number_of(e.player), mgr_.few_named),
                              side_flag(e.player), nickname_sound(e.player), length_));
    }
  }
  void special_line(std::size_t team) {
    const std::uint32_t last = mgr_.last_basket_code;
    // The mask 940 has bits 2, 3, 5, 7, 8 and 9 set. The limit of 9 comes first, so the shift
    // stays in range.
    const bool own_court = m_.court && *m_.court <= 9 && ((kSpecialCourts >> *m_.court) & 1u) != 0;
    words(2, {own_court && last == 4 ? 3u : 1u, last == 3 || last == 4 ? 1u : 2u});
    // With the meter at 49999 or less, older requests are dropped and the hold lifted. The line
    // just added survives, since it is posted after this.
    if (team < 2 && m_.world.teams[team].meter <= 49999) {
      mgr_.middleware.clear();
      mgr_.held = false;
    }
  }

  void on(const ev::RimOut&) {
    // Only a plain slam gives 2; a leaping slam counts with the other shots as 1.
    words(14, {mgr_.last_shot_kind == static_cast<std::uint8_t>(ShotKind::Slam) ? 2u : 1u});
  }
  void on(const ev::Block& e) {
    if (nickname_line(e.player, {3, 2})) return;
    add(speech::block_packet(nickname_sound(e.player), side_of(e.shooter), side_flag(e.player)));
  }
  void on(const ev::Goaltend& e) {
    // Passes 2 for the shooter, the same value a block uses when the shooter has no record.
    add(speech::block_packet(nickname_sound(e.player), 2, side_flag(e.player)));
  }
  void on(const ev::Steal& e) {
    // An intercepted pass never gets the nickname call and goes straight to the steal line.
    if (!e.intercepted_pass && nickname_line(e.player, {4})) return;
    steal(e.player, e.from);
  }
  void on(const ev::Counter& e) {
    if (nickname_line(e.player, {4})) return;
    steal(e.player, e.from);
  }
  void steal(std::size_t player, std::size_t victim) {
    const std::uint32_t s = ++mgr_.steal_count;
    if (s % 5 == 0) {
      words(13);
    } else if (record_of(player) != nullptr) {
      add(speech::steal_packet(nickname_sound(player), side_flag(player), side_of(victim)));
    }
  }
  // A rebound is mentioned only through a nickname call; otherwise it makes no request.
  void on(const ev::Rebound& e) { (void)nickname_line(e.player, {6}); }
  void on(const ev::Trick& e) {
    if (nickname_line(e.player, {5})) return;
    const auto& players = m_.world.players;
    if (e.player >= players.size()) return;
    const auto& trickster = players[e.player];
    std::optional<std::size_t> nearest;
    // Also the search limit: an opponent 1000 or more away is not taken, and the packet then gets
    // 2 for no opponent. On a tie the lower index stays.
    float best = 1000.0f;
    for (std::size_t j = 0; j < players.size(); ++j) {
      if (players[j].team == trickster.team) continue;
      const float dx = players[j].position[0] - trickster.position[0];
      const float dz = players[j].position[1] - trickster.position[1];
      const float d = std::sqrt(dx * dx + dz * dz);
      if (d < best) {
        best = d;
        nearest = j;
      }
    }
    add(speech::move_packet(side_flag(e.player), nearest ? side_of(*nearest) : 2u));
  }
  void on(const ev::ShotClockViolation&) {
    const std::uint32_t v = ++mgr_.violation_count;
    // Violations 3, 6 and 9 give event 13, the others 17.
    words(v % 3 == 0 ? 13 : 17);
  }
  void on(const ev::GameOver&) {
    if (switches_[0] || switches_[1]) words(6);
  }
  // Takes every event without a handler of its own. A new event type therefore compiles and stays
  // silent until an overload is added.
  template <class Other>
  void on(const Other&) {}

  const CueMatch& m_;
  SpeechManager& mgr_;
  story::Save* save_;
  std::vector<Cue>& out_;
  bool special_;
  std::uint32_t length_;
  std::array<bool, 2> switches_;
};

}  // namespace

std::uint32_t court_word(std::optional<std::size_t> court) {
  return court && *court < kCourtWords.size() ? kCourtWords[*court] : 16u;
}

std::uint32_t length_word(const kovo_sim::rules::Rules& rules) {
  if (rules.goal != 0) return 2;
  const auto t = static_cast<std::uint32_t>(rules.target);
  // Each bound belongs to the next band: a target of 15 gives 1, 16 and 21 give 2, and 43 gives
  // 16.
  if (t < 16) return 1;
  if (t < 26) return 2;
  if (t < 36) return 4;
  if (t < 43) return 8;
  return 16;
}

void match_cues(const CueMatch& match, SpeechManager& manager, story::Save* save, std::vector<Cue>& out) {
  Cues(match, manager, save, out).run();
}

// Cues are posted in the order they were made. One that fails a test is dropped for good, not kept
// for a later step.
void post_cues(std::span<const Cue> cues, SpeechManager& manager, const speech::Commentary& commentary,
               bool lesson, bool path_music, bool special) {
  for (const Cue& cue : cues) {
    if (lesson || !manager.open || !path_music || (special && !cue.forced)) continue;
    const speech::SpeechEvent* event = commentary.event(static_cast<std::uint16_t>(cue.packet[0]));
    if (event == nullptr) continue;
    // Event 6 is the request made at the end of the game. The permission is set whether or not the
    // queue accepts the request.
    if (event->id == 6) manager.may_interrupt = true;
    (void)manager.middleware.post(*event, speech::kCommentaryChannel, manager.clock, cue.packet);
  }
}

void match_sounds(engine::ResMut<setup::Disc> disc, engine::Res<Sounds> sounds,
                  engine::ResMut<SpeechManager> manager, engine::OptRes<game::Sim> sim,
                  engine::OptRes<game::TickEvents> events, engine::Res<setup::MatchSetup> setup,
                  engine::OptRes<story::Running> running, engine::OptResMut<story::Save> save,
                  engine::Local<std::vector<Cue>> cues) {
  // Replayed events must not come through, or they would raise the counts a second time and could
  // spend the nickname flag.
  if (!sim || !events || events->replaying) return;
  const kovo_sim::World& world = sim->world;
  const bool story = running && running->context && running->context->index() == 0;
  const bool lesson = running && running->lesson();
  const CueMatch match{world,           events->events,    disc->players,
                       disc->nicknames, setup->players,    court_position(disc->courts, setup->court),
                       story,           sounds->path_music};
  // Runs even without a commentary table, so the counts and match flags stay current; only the
  // posting needs the table.
  match_cues(match, *manager, save ? &*save : nullptr, *cues);
  if (sounds->commentary)
    post_cues(*cues, *manager, *sounds->commentary, lesson, sounds->path_music,
              world.staged.sequence.has_value());
}

}  // namespace kovo_game::audio
