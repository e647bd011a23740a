// Path songs on the game side: a song loaded from the disc into a `PathSong` asset and its
// `MusicLink`, the source that mixes it on the audio output thread, and the resampler its clips
// go through.
//
// A song is its music map (kovo_audio/music/path.hpp), its main stream file, whose streams track 0's
// segments play, and two banks of clips (WHOOSH for track 1, TRICKS for tracks 2 and above)
// decoded at load time to stereo floats at the song's rate, the rate of the main file's first
// stream. The game's side posts commands into the song's inbox under its lock; the source tries
// that lock once every 256 frames and never waits.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/platform/audio.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_audio/music/music.hpp"
#include "kovo_audio/music/path.hpp"
#include "kovo_audio/sound/schl.hpp"

namespace kovo_game::song {

// Stereo float frames, left then right.
using Frames = std::shared_ptr<const std::vector<float>>;

struct Command {
  enum class Kind : std::uint8_t { Event, StopAll };
  Kind kind = Kind::Event;
  std::uint8_t event = 0;
  static Command of(std::uint8_t e) { return {Kind::Event, e}; }
  static Command stop_all() { return {Kind::StopAll, 0}; }
  friend bool operator==(const Command&, const Command&) = default;
};

struct Inbox {
  std::mutex mutex;
  std::vector<Command> commands;  // in order of posting
  bool muted = false;
  std::uint8_t value = 0;  // 0..127, the branch value for the player
};

// The game's handle on the playing path song (a resource while one plays).
struct MusicLink {
  bool brevanto_running = false;
  std::uint8_t brevanto_team = 0;
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
  double last_trick = -std::numeric_limits<double>::infinity();  // real seconds
  std::uint64_t started_tick = 0;
  bool started = false, over = false, theme = false, finished = false, muted = false;

  // Appends `command` under the inbox's lock.
  static void post(Inbox& inbox, Command command);
};

class PathSource;

// A loaded song; immutable, so several sources may play it.
struct PathSong {
  std::shared_ptr<const kovo_audio::path::Player> player;  // in its first state
  std::shared_ptr<const std::vector<std::uint8_t>> main;
  // Per segment of the map: the main file's stream it plays, or none.
  std::shared_ptr<const std::vector<std::optional<kovo_audio::schl::Stream>>> streams;
  std::shared_ptr<const std::vector<Frames>> whoosh, tricks;
  std::shared_ptr<Inbox> inbox;
  std::uint32_t rate = 0;
  [[nodiscard]] std::unique_ptr<engine::AudioSource> source() const;
};

// What plays on one track.
struct Lane {
  enum class Content : std::uint8_t { None, Reader, Clips };
  Content content = Content::None;
  std::optional<kovo_audio::schl::Reader> reader;
  // A clip run: clip numbers first .. first + clips - 1 of the whoosh or tricks table.
  std::uint32_t first = 0, clips = 0, index = 0;
  bool tricks = false;
  std::uint64_t frame = 0;  // within the current clip
  std::uint16_t channels = 1;
  std::uint64_t count = 0, length = 0, period = 0;  // frames
  bool active = false;
};

class PathSource final : public engine::AudioSource {
 public:
  explicit PathSource(const PathSong& song);
  std::uint16_t channels() const override { return 2; }
  std::uint32_t sample_rate() const override { return song_.rate; }
  // Never ends on its own; fewer samples only after a fault inside the mix.
  std::size_t read(std::span<float> out) override;

  // The next sample: left and right in turn.
  float next();
  // Fills track `t`'s lane with the player's next node for it.
  void cue(std::size_t t);

  const kovo_audio::path::Player& player() const { return player_; }
  const std::vector<Lane>& lanes() const { return lanes_; }

 private:
  void poll();
  void empty_lane(Lane& lane);

  PathSong song_;
  kovo_audio::path::Player player_;
  std::vector<Lane> lanes_;
  std::vector<Command> taken_;  // swapped with the inbox's list, so polls do not allocate
  std::uint64_t frames_ = 0;
  bool muted_ = false;
  std::optional<float> pending_;
  bool failed_ = false;
};

// `samples` (interleaved, `channels` of them, 0 counting as 1) at `from` Hz to stereo frames at
// `to` Hz by linear interpolation; empty when not one output frame results.
[[nodiscard]] Frames to_stereo(std::span<const std::int16_t> samples, std::uint16_t channels,
                               std::uint32_t from, std::uint32_t to);

// Songs play at rates from 4000 to 192000 Hz.
inline constexpr std::uint32_t kLowestRate = 4000, kHighestRate = 192000;
// A clip resampled to more than this many times its length is left silent.
inline constexpr std::uint64_t kMostGrowth = 16;

// Loads `song`; unreadable files are logged ("{path}: {error}"). Without a map or a main file
// with streams there is no song; a missing bank leaves its clips out. Event 0 waits in the new
// inbox.
[[nodiscard]] std::optional<std::pair<PathSong, MusicLink>> load(kovo_assets::iso::Iso& disc,
                                                                 const kovo_audio::music::Song& song,
                                                                 std::uint32_t seed);

}  // namespace kovo_game::song
