// The music's sample sources: `Pcm`, a clip decoded to 16-bit samples (menu clips, commentary
// lines), and `Streamed`, a whole SCHl music file kept in memory and decoded while it plays
// (front-end songs, and a path song's main stream when its music map cannot be loaded).
//
// Samples leave as s x 2^-15, so -32768 is -1 and 32767 is 0.999969482421875. While
// `audio::MONO` is set, a two-channel source plays both samples of each pair as their average
// (the sum taken in float), and still feeds two channels. A streamed source takes its channel
// count and rate from the file's first stream, skips streams of another format, and after its
// last stream ends or, looping, starts again with the first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_audio/sound/schl.hpp"
#include "kovo_game/sound/song.hpp"

namespace kovo_game::audio {

// A decoded clip.
struct Pcm {
  std::shared_ptr<const std::vector<std::int16_t>> samples;
  std::uint32_t sample_rate = engine::kOutputRate;
  std::uint16_t channels = 1;
  [[nodiscard]] std::unique_ptr<engine::AudioSource> source() const;
};

class PcmClipSource final : public engine::AudioSource {
 public:
  explicit PcmClipSource(const Pcm& clip);
  std::uint16_t channels() const override { return channels_; }
  std::uint32_t sample_rate() const override { return sample_rate_; }
  std::size_t read(std::span<float> out) override;
  // len(samples) / max(channels, 1) / max(rate, 1) seconds.
  std::optional<double> duration() const override;
  bool rewind() override {
    position_ = 0;
    return true;
  }

 private:
  std::shared_ptr<const std::vector<std::int16_t>> samples_;
  std::uint32_t sample_rate_;
  std::uint16_t channels_;
  std::size_t position_ = 0;
};

// A whole SCHl music file; `streams` is never empty.
struct Streamed {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::shared_ptr<const std::vector<kovo_audio::schl::Stream>> streams;
  bool looping = true;
  [[nodiscard]] std::unique_ptr<engine::AudioSource> source() const;
};

class StreamedSource final : public engine::AudioSource {
 public:
  explicit StreamedSource(const Streamed& song);
  std::uint16_t channels() const override { return channels_; }
  std::uint32_t sample_rate() const override { return sample_rate_; }
  // Fewer samples than asked once the song has ended (or a fault stopped it).
  std::size_t read(std::span<float> out) override;

 private:
  // One sample from the stream list, opening at most len(streams) + 1 streams on the way.
  std::optional<float> sample();
  std::optional<float> next(bool mono);

  std::optional<kovo_audio::schl::Reader> reader_;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::shared_ptr<const std::vector<kovo_audio::schl::Stream>> streams_;
  bool looping_;
  std::size_t next_ = 0;
  std::uint32_t sample_rate_;
  std::uint16_t channels_;
  std::optional<float> pending_;
  bool ended_ = false;
};

// The file at `path` as a looping song. A file that cannot be read or split into streams is
// logged ("{path}: {error}") and gives none; a file without a stream gives none silently.
[[nodiscard]] std::optional<Streamed> streamed(kovo_assets::iso::Iso& disc, std::string_view path);

// Starts `song` as the match's music: `link` becomes the MusicLink resource (replacing any), and
// a looping player of the song plays at the match music's volume for `music_step`, as match
// music (`Part::Music`, `MatchSong`) until the Playing screen is left.
void spawn_song(engine::Commands& commands, engine::Assets<song::PathSong>& songs, std::uint8_t music_step,
                song::PathSong song, song::MusicLink link);

}  // namespace kovo_game::audio
