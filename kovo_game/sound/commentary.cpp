/*
 * Turns queued speech requests into sound once per fixed step. The player channel is served first
 * and the commentary channel second, so a player's line is judged against the commentary left from
 * the step before. A chosen commentary line goes through a chain of checks and a cached bank read
 * before it replaces the current voice. The manager's playing flag and the surviving voice
 * entities together tell when a line has ended, and at that point the loop sound, the music level
 * and the log are wound up. Effects, duck, log and simulation are optional, and each is tested
 * before use.
 */
#include "kovo_game/sound/commentary.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "engine/app/log.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/sound/sound_ids.hpp"

namespace kovo_game::audio {

namespace {

namespace speech = kovo_audio::speech;

// The same words start the commentary's sound event and later steer it off, so both uses must stay
// in step.
constexpr std::array<std::int32_t, 4> kCommentaryWords = {sfx::id::kCommentaryLine, 38, 40, 25};

// (active, event, length + 1 when it ran for the same event, else 1).
void advance(speech::Run& run, std::uint16_t event) {
  // The length is worked out before the event is overwritten, since it compares against the
  // previous one. Event 15 three times running gives 1, 2, 3, and a following event 11 gives 1.
  run.length = run.active && run.event == event ? run.length + 1 : 1;
  run.active = true;
  run.event = event;
}

// The choice is committed and the run advanced even when the line is then not fired, because
// commentary plays, speech is held, or there are no effects or no target. A silent request
// therefore still counts.
void serve_player(CommentaryContext& c) {
  SpeechManager& m = c.manager;
  const auto request = m.middleware.queue.service(speech::kPlayerChannel, m.clock);
  if (!request) return;
  speech::PlayerRequest r;
  r.voice = static_cast<std::uint16_t>(request->packet[1]);
  r.masks = {request->packet[2], request->packet[3]};
  r.third_mask = request->packet[4];
  const auto line = m.player_speech.select_request(r, m.middleware.selector);
  if (!line) return;
  m.player_speech.commit(line->choice);
  advance(m.middleware.player_run, speech::kPlayerEvent);
  if (!m.playing && !m.held && c.effects != nullptr && m.player_target)
    c.effects->fire({sfx::id::kPlayerLine, static_cast<std::int32_t>(m.player_target->first),
                     static_cast<std::int32_t>(m.player_target->second),
                     static_cast<std::int32_t>(line->line)});
}

// Returns true when a new line has really started. The request is taken from the queue before
// anything is checked, so one that is refused here is not tried again.
bool serve_commentary(CommentaryContext& c, CommentaryVoices& voices) {
  SpeechManager& m = c.manager;
  const auto request = m.middleware.queue.service(speech::kCommentaryChannel, m.clock);
  if (!request || !c.sounds.commentary) return false;
  speech::Commentary& commentary = *c.sounds.commentary;
  const auto id = static_cast<std::uint16_t>(request->packet[0] & 0xFFFF);
  const speech::Run& run = m.middleware.commentary_run;
  // A limit below 1 means no limit. With a limit of 2 the third request in a row for the event is
  // refused, and as a refusal does not advance the run, it stays refused while the run stands.
  if (const speech::SpeechEvent* event = commentary.event(id);
      event != nullptr && event->repeat_limit >= 1 && run.active && run.event == id &&
      run.length >= static_cast<std::uint32_t>(event->repeat_limit))
    return false;
  const auto choice = commentary.choose(request->packet, m.middleware.selector);
  if (!choice) return false;
  // Committed before playing, so a line that cannot be heard, for instance at speech step 0, still
  // counts as used.
  commentary.commit(choice->choice);
  advance(m.middleware.commentary_run, id);
  return play_commentary(c, *choice, id, voices);
}

// The line that was playing has ended: the commentary's sound event is steered off, the music
// comes back and the log says so.
void end_line(CommentaryContext& c) {
  if (c.effects != nullptr) {
    sfx::Effects& fx = *c.effects;
    if (const auto it = fx.loops.find(sfx::id::kCommentaryLine); it != fx.loops.end()) {
      // The token is copied out first because erasing the entry invalidates the iterator.
      const std::uint32_t token = it->second;
      fx.loops.erase(it);
      fx.engine.steer(token, kCommentaryWords, true);
      sfx::Link link = fx.link();
      fx.engine.run_sends(link);
    }
  }
  if (c.duck != nullptr) {
    c.duck->target = 1.0f;
    // The rate covers the remaining distance in 0.1 s whatever the level is now: from 0.65 back to
    // 1 it is 3.5.
    c.duck->rate = std::fabs(c.duck->level - 1.0f) / 0.1f;
  }
  if (c.log != nullptr && c.sim != nullptr)
    log_audio(*c.log, *c.sim, "commentary over clock " + std::to_string(c.manager.clock));
}

}  // namespace

float duck_target(std::uint8_t music_step) {
  const std::uint32_t m = std::min<std::uint8_t>(music_step, 10);
  // Step 0 has to leave here, as it would make the divisor below zero.
  if (m == 0) return 1.0f;
  // Both divisions drop their fractions, so the ratio is not exactly 0.65. Step 7 gives 68 and 44,
  // about 0.647, while step 1 gives 9 and 5, about 0.556.
  const std::uint32_t l = m * 980 / 100;
  const std::uint32_t d = l * 65 / 100;
  return static_cast<float>(d) / static_cast<float>(l);
}

void log_audio(game::EventLog& log, const game::Sim& sim, std::string_view text) {
  // A line the log cannot take is lost; the commentary goes on.
  (void)log.audio(sim, text);
}

bool play_commentary(CommentaryContext& c, const speech::CommentaryChoice& choice, std::uint16_t event,
                     CommentaryVoices& voices) {
  SpeechManager& m = c.manager;
  const speech::Commentary& commentary = *c.sounds.commentary;
  // Names are compared in lower case on both sides, so the bank's spelling need not match the
  // archive's.
  const std::string dat = kovo_base::ascii_lower(choice.dat);
  const auto entry = std::find_if(commentary.archive.begin(), commentary.archive.end(),
                                  [&](const auto& e) { return kovo_base::ascii_lower(e.name) == dat; });
  if (entry == commentary.archive.end()) return false;
  if (m.held || std::min<std::uint8_t>(c.settings.speech, 10) == 0 || (m.playing && !m.may_interrupt))
    return false;

  // Keyed by the archive's own name, so differently cased requests share one entry. A failed read
  // stores nothing, and the next line of that bank tries the disc again.
  auto cached = c.sounds.lines.find(entry->name);
  if (cached == c.sounds.lines.end()) {
    auto bytes = c.disc.read_range(kSpeechData, entry->offset, entry->size);
    if (!bytes) {
      engine::log::warn("audio", "{}: {}", entry->name, bytes.error().to_string());
      return false;
    }
    auto lines = speech::Lines::from(entry->name, std::move(*bytes));
    if (!lines) {
      engine::log::warn("audio", "{}: {}", entry->name, lines.error().to_string());
      return false;
    }
    cached = c.sounds.lines.emplace(entry->name, std::move(*lines)).first;
  }
  const speech::Lines& lines = cached->second;
  // The offset must be exactly the start of a stream; one inside a stream finds nothing.
  const auto stream = std::find_if(lines.streams.begin(), lines.streams.end(),
                                   [&](const auto& s) { return s.start == choice.choice.line_offset; });
  if (stream == lines.streams.end()) return false;
  auto clip = lines.clip(static_cast<std::size_t>(stream - lines.streams.begin()));
  if (!clip) return false;

  Pcm pcm;
  pcm.samples = std::make_shared<const std::vector<std::int16_t>>(std::move(clip->samples));
  pcm.sample_rate = clip->rate;
  pcm.channels = clip->channels;
  const engine::Handle<Pcm> handle = c.clips.add(std::move(pcm));
  // The old voice goes only once the new clip is ready, so every failure above leaves the playing
  // line untouched.
  voices.each([&](engine::Entity e) { c.commands.despawn(e); });
  // Squaring makes the low steps quieter than a straight scale: step 5 gives 0.5 and plays at
  // 0.25.
  const float v = static_cast<float>(std::min<std::uint8_t>(c.settings.speech, 10)) / 10.0f;
  c.commands.spawn(
      engine::AudioPlayer<Pcm>{handle,
                               engine::PlaybackSettings::despawn().with_volume(v * v).with_speed(1.0f)},
      Part::Speech, CommentaryVoice{}, engine::DespawnOnExit<Screen>{Screen::Playing});

  if (c.effects != nullptr && !c.lesson) {
    const auto [started, token] = c.effects->fire(kCommentaryWords);
    if (started) c.effects->loops[sfx::id::kCommentaryLine] = token;
  }
  if (c.duck != nullptr) {
    c.duck->target = duck_target(c.settings.music);
    c.duck->rate = std::fabs(c.duck->level - c.duck->target) / 0.1f;
  }
  m.playing = true;
  if (c.log != nullptr && c.sim != nullptr)
    log_audio(*c.log, *c.sim,
              "commentary " + entry->name + " " + std::to_string(choice.choice.line_offset) + " event " +
                  std::to_string(event) + " clock " + std::to_string(m.clock));
  return true;
}

void speech_service(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                    engine::ResMut<Sounds> sounds, engine::ResMut<SpeechManager> manager,
                    engine::ResMut<engine::Assets<Pcm>> clips, engine::OptRes<AudioSettings> settings,
                    CommentaryVoices voices, engine::OptResMut<sfx::Effects> effects,
                    engine::OptResMut<MusicDuck> duck, engine::OptRes<story::Running> running,
                    engine::OptResMut<game::EventLog> log, engine::OptRes<game::Sim> sim) {
  CommentaryContext c{commands,
                      disc->iso,
                      *sounds,
                      *manager,
                      *clips,
                      settings ? *settings : AudioSettings{},
                      effects ? &*effects : nullptr,
                      duck ? &*duck : nullptr,
                      running && running->lesson(),
                      log ? &*log : nullptr,
                      sim ? &*sim : nullptr};
  // Read before serving, because a line that starts below sets the flag itself.
  const bool was_playing = manager->playing;
  serve_player(c);
  const bool started = serve_commentary(c, voices);
  const bool voice_left = voices.count() > 0;
  // When a new line has cut the old one the ending is skipped, so the music stays ducked from one
  // line to the next.
  if (was_playing && !voice_left && !started) end_line(c);
  // After a start the flag is already true, and the count taken this step must not overwrite it.
  if (!started) manager->playing = voice_left;
}

}  // namespace kovo_game::audio
