/*
 * Feeds the mixer with float samples from memory and starts the match's song. `PcmClipSource`
 * walks a decoded clip by position, while `StreamedSource` pulls samples through `read`, `next`
 * and `sample`, which moves from stream to stream. Both look at the shared `MONO` switch once per
 * `read`, so a change takes hold at the next call. `streamed` builds the looping song that such a
 * source plays.
 */
#include "kovo_game/sound/sources.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/app/log.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/volume.hpp"

namespace kovo_game::audio {

namespace {
constexpr float kScale = 1.0f / 32768.0f;
}

std::unique_ptr<engine::AudioSource> Pcm::source() const { return std::make_unique<PcmClipSource>(*this); }

// A clip without samples gets an empty vector, so `read` and `duration` can follow the pointer
// unchecked.
PcmClipSource::PcmClipSource(const Pcm& clip)
    : samples_(clip.samples ? clip.samples : std::make_shared<const std::vector<std::int16_t>>()),
      sample_rate_(clip.sample_rate),
      channels_(clip.channels) {}

std::size_t PcmClipSource::read(std::span<float> out) {
  const std::vector<std::int16_t>& s = *samples_;
  const bool fold = channels_ == 2 && MONO.load(std::memory_order_relaxed);
  std::size_t n = 0;
  for (; n < out.size() && position_ < s.size(); ++n, ++position_) {
    if (fold) {
      // Clearing the lowest bit finds the pair's left sample even when a read starts mid-pair:
      // positions 4 and 5 both average samples 4 and 5. The pair 16384 and 0 gives 0.25 twice. A
      // last left sample without a partner is averaged with 0.
      const std::size_t i = position_ & ~std::size_t{1};
      const float right = i + 1 < s.size() ? static_cast<float>(s[i + 1]) : 0.0f;
      out[n] = (static_cast<float>(s[i]) + right) * 0.5f * kScale;
    } else {
      out[n] = static_cast<float>(s[position_]) * kScale;
    }
  }
  return n;
}

// 88200 stereo samples at 44100 Hz last 88200 / 2 / 44100 = 1 second.
std::optional<double> PcmClipSource::duration() const {
  return static_cast<double>(samples_->size()) / std::max<double>(channels_, 1) /
         std::max<double>(sample_rate_, 1);
}

std::unique_ptr<engine::AudioSource> Streamed::source() const {
  return std::make_unique<StreamedSource>(*this);
}

StreamedSource::StreamedSource(const Streamed& song)
    : bytes_(song.bytes),
      streams_(song.streams),
      looping_(song.looping),
      sample_rate_(song.streams && !song.streams->empty() ? song.streams->front().patch.rate
                                                          : engine::kOutputRate),
      channels_(song.streams && !song.streams->empty() ? song.streams->front().patch.channels : 1) {
  if (!streams_) streams_ = std::make_shared<const std::vector<kovo_audio::schl::Stream>>();
  if (!bytes_) bytes_ = std::make_shared<const std::vector<std::uint8_t>>();
}

std::optional<float> StreamedSource::sample() {
  const std::vector<kovo_audio::schl::Stream>& streams = *streams_;
  // The bound keeps a looping song from spinning forever when no stream yields a sample. With two
  // streams there are three passes: the first uses up the current reader and opens a stream, the
  // other two read what was opened before them.
  for (std::size_t openings = 0; openings <= streams.size(); ++openings) {
    if (reader_) {
      std::int16_t s = 0;
      if (reader_->read(s)) return static_cast<float>(s) * kScale;
    }
    if (streams.empty()) return std::nullopt;
    std::size_t index = next_;
    if (looping_) {
      // `next_` keeps counting up and the remainder picks the stream: with 3 streams, 3 gives the
      // first again. The empty check above keeps the divisor from being 0.
      index = next_ % streams.size();
    } else if (next_ >= streams.size()) {
      return std::nullopt;
    }
    ++next_;
    const kovo_audio::schl::Stream& stream = streams[index];
    // The source reports one format for its whole life, so a stream of another rate or channel
    // count would play at the wrong speed or with its channels mixed up.
    if (stream.patch.channels == channels_ && stream.patch.rate == sample_rate_) {
      reader_.emplace(stream, bytes_, false);
    } else {
      reader_.reset();
    }
  }
  return std::nullopt;
}

std::optional<float> StreamedSource::next(bool mono) {
  // The second half of an averaged pair goes out first, even if mono was switched off in between,
  // so the pair stays whole.
  if (pending_) {
    const float p = *pending_;
    pending_.reset();
    return p;
  }
  const std::optional<float> a = sample();
  if (!a) return std::nullopt;
  if (!mono) return a;
  // If the song ends mid-pair, the first sample stands in for its partner and keeps its level.
  const float b = sample().value_or(*a);
  const float m = (*a + b) * 0.5f;
  pending_ = m;
  return m;
}

std::size_t StreamedSource::read(std::span<float> out) {
  if (ended_) return 0;
  const bool mono = channels_ == 2 && MONO.load(std::memory_order_relaxed);
  // Declared outside the `try`, so samples written before a fault are still counted and played.
  std::size_t n = 0;
  try {
    for (; n < out.size(); ++n) {
      const std::optional<float> s = next(mono);
      if (!s) {
        ended_ = true;
        break;
      }
      out[n] = *s;
    }
  } catch (const std::exception&) {
    ended_ = true;  // a fault in the decoder ends this song, never the audio thread
  }
  return n;
}

std::optional<Streamed> streamed(kovo_assets::iso::Iso& disc, std::string_view path) {
  auto bytes = disc.read(path);
  if (!bytes) {
    engine::log::warn("audio", "{}: {}", path, bytes.error().to_string());
    return std::nullopt;
  }
  // The split has to come before `*bytes` is moved into the shared buffer below.
  auto streams = kovo_audio::schl::streams(*bytes);
  if (!streams) {
    engine::log::warn("audio", "{}: {}", path, streams.error().to_string());
    return std::nullopt;
  }
  if (streams->empty()) return std::nullopt;
  Streamed song;
  song.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  song.streams = std::make_shared<const std::vector<kovo_audio::schl::Stream>>(std::move(*streams));
  song.looping = true;
  return song;
}

void spawn_song(engine::Commands& commands, engine::Assets<song::PathSong>& songs, std::uint8_t music_step,
                song::PathSong song, song::MusicLink link) {
  // `link` and `song` need to share one inbox, or the posted cues never get to the song that
  // plays.
  commands.insert_resource(std::move(link));
  const engine::Handle<song::PathSong> handle = songs.add(std::move(song));
  commands.spawn(
      engine::AudioPlayer<song::PathSong>{
          handle,
          engine::PlaybackSettings::loop().with_volume(gain(music_step) * kMatchMusicShare).with_speed(1.0f)},
      Part::Music, MatchSong{}, engine::DespawnOnExit<Screen>{Screen::Playing});
}

}  // namespace kovo_game::audio
