/*
 * Turns a song's map, main stream and two clip banks into continuous stereo music steered by
 * events. `load` reads and checks the files and returns a `PathSong` for playback and a
 * `MusicLink` for the game side, joined by one inbox. A `PathSource` tries that inbox every 256
 * frames, lets its path player choose the next node of a track and cues the track's lane; `next`
 * sums the lanes.
 */
#include "kovo_game/sound/song.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/app/log.hpp"
#include "kovo_audio/sound/bank.hpp"
#include "kovo_game/settings/volumes.hpp"

namespace kovo_game::song {

namespace {

constexpr float kScale = 1.0f / 32768.0f;

// The clips of one bank at `rate`; a missing or broken bank gives none.
std::vector<Frames> bank_clips(kovo_assets::iso::Iso& disc, const std::string& path, std::uint32_t rate) {
  std::vector<Frames> clips;
  auto bytes = disc.read(path);
  if (!bytes) {
    engine::log::warn("audio", "{}: {}", path, bytes.error().to_string());
    return clips;
  }
  auto bank = kovo_audio::bank::Bank::parse(std::move(*bytes));
  if (!bank) {
    engine::log::warn("audio", "{}: {}", path, bank.error().to_string());
    return clips;
  }
  const Frames empty = std::make_shared<const std::vector<float>>();
  bool grown = false;
  // Clips are looked up by their index here, so one that fails or is refused leaves a shared empty
  // entry. With a growth limit of 16 and a `rate` of 48000, a 3000 Hz clip is just allowed and a
  // 2000 Hz one is not.
  for (std::size_t i = 0; i < bank->patches.size(); ++i) {
    auto clip = bank->clip(i);
    if (!clip) {
      clips.push_back(empty);
      continue;
    }
    const std::uint32_t from = std::max<std::uint32_t>(clip->rate, 1);
    if (std::uint64_t{rate} > kMostGrowth * from) {
      grown = true;
      clips.push_back(empty);
      continue;
    }
    clips.push_back(to_stereo(clip->samples, clip->channels, clip->rate, rate));
  }
  if (grown) engine::log::warn("audio", "{}: clips that would grow more than 16 times are left silent", path);
  return clips;
}

}  // namespace

void MusicLink::post(Inbox& inbox, Command command) {
  std::lock_guard lock(inbox.mutex);
  inbox.commands.push_back(command);
}

Frames to_stereo(std::span<const std::int16_t> samples, std::uint16_t channels, std::uint32_t from,
                 std::uint32_t to) {
  const std::uint64_t c = channels == 0 ? 1 : channels;
  const std::uint64_t a = from == 0 ? 1 : from;
  const std::uint64_t b = to;
  const std::uint64_t f = samples.size() / c;
  auto out = std::make_shared<std::vector<float>>();
  // Also catches a `to` of 0, ahead of the division by `b` in the loop.
  if (b * f < a || f == 0) return out;
  const std::uint64_t n = b * f / a;
  out->reserve(2 * n);
  for (std::uint64_t j = 0; j < n; ++j) {
    const double t = static_cast<double>(j) * static_cast<double>(a) / static_cast<double>(b);
    const std::uint64_t whole = static_cast<std::uint64_t>(t);
    const std::uint64_t i0 = std::min(whole, f - 1);
    const std::uint64_t i1 = std::min(i0 + 1, f - 1);
    const auto w = static_cast<float>(t - static_cast<double>(whole));
    const auto at = [&](std::uint64_t i, std::uint64_t ch) {
      return static_cast<float>(samples[i * c + ch]) * kScale;
    };
    const std::uint64_t right = c > 1 ? 1 : 0;
    out->push_back(at(i1, 0) * w + at(i0, 0) * (1.0f - w));
    out->push_back(at(i1, right) * w + at(i0, right) * (1.0f - w));
  }
  return out;
}

std::unique_ptr<engine::AudioSource> PathSong::source() const { return std::make_unique<PathSource>(*this); }

// The player is copied, so each source starts from the song's initial state, but the inbox is
// shared: a command taken by one source is gone for the others. A missing inbox is replaced
// because `poll` uses the pointer unchecked.
PathSource::PathSource(const PathSong& song)
    : song_(song), player_(song.player ? *song.player : kovo_audio::path::Player({}, 1)) {
  lanes_.resize(player_.tracks.size());
  taken_.reserve(16);
  if (!song_.inbox) song_.inbox = std::make_shared<Inbox>();
}

// The lane's reader outlives the emptying, so a lane cued again restarts it in its own buffer.
void PathSource::empty_lane(Lane& lane) {
  std::optional<kovo_audio::schl::Reader> reader = std::move(lane.reader);
  lane = Lane{};
  lane.reader = std::move(reader);
}

// Moves track `t` to its next node and fills the lane from that node's segment. The lane is
// emptied before the checks, so a missing node, segment or stream leaves it inactive and silent.
// Node ids count segments from 1.
void PathSource::cue(std::size_t t) {
  if (t >= lanes_.size()) return;
  Lane& lane = lanes_[t];
  const std::optional<std::uint16_t> node = player_.next(t);
  empty_lane(lane);
  if (!node || *node >= player_.map.nodes.size()) return;
  const kovo_audio::path::Node& n = player_.map.nodes[*node];
  if (n.id == 0 || std::size_t{n.id} - 1 >= player_.map.segments.size()) return;
  const std::size_t index = std::size_t{n.id} - 1;
  const kovo_audio::path::Segment& segment = player_.map.segments[index];
  // Segment lengths are in milliseconds: 2000 at 48000 Hz is 96000 frames, and 4 beats make the
  // period 24000. Both are held to at least 1 below, because `next` takes a remainder by the
  // period.
  const std::uint64_t l = std::uint64_t{song_.rate} * segment.length / 1000;
  const std::uint64_t beats = n.beats == 0 ? 1 : n.beats;
  if (segment.track == 0) {
    const auto* streams = song_.streams.get();
    if (streams == nullptr || index >= streams->size() || !(*streams)[index]) return;
    const kovo_audio::schl::Stream& stream = *(*streams)[index];
    lane.content = Lane::Content::Reader;
    if (lane.reader) {
      lane.reader->restart(stream, song_.main, false);
    } else {
      lane.reader.emplace(stream, song_.main, false);
    }
    lane.channels = stream.patch.channels;
  } else {
    lane.content = Lane::Content::Clips;
    lane.first = segment.position;
    lane.clips = static_cast<std::uint32_t>(beats);
    lane.tricks = segment.track >= 2;
  }
  lane.length = std::max<std::uint64_t>(l, 1);
  lane.period = std::max<std::uint64_t>(l / beats, 1);
  lane.count = 0;
  lane.active = true;
}

// The swap leaves the cleared list in the inbox, and the commands run after the unlock, so the
// game side is held up only for the exchange and not for the cueing.
void PathSource::poll() {
  Inbox& inbox = *song_.inbox;
  std::unique_lock lock(inbox.mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;  // the game side holds it: try again in 256 frames
  muted_ = inbox.muted;
  player_.value = inbox.value;
  taken_.clear();
  std::swap(taken_, inbox.commands);
  lock.unlock();
  for (const Command& c : taken_) {
    if (c.kind == Command::Kind::StopAll) {
      player_.stop_all();
      for (Lane& lane : lanes_) empty_lane(lane);
    } else {
      for (std::size_t t : player_.event(c.event)) cue(t);
    }
  }
}

// Gives one sample per call: the left one computes the whole frame and keeps the right one in
// `pending_` for the following call.
float PathSource::next() {
  if (pending_) {
    const float r = *pending_;
    pending_.reset();
    return r;
  }
  if (frames_ % 256 == 0) poll();
  ++frames_;
  float left = 0.0f, right = 0.0f;
  for (std::size_t t = 0; t < lanes_.size(); ++t) {
    Lane& lane = lanes_[t];
    const kovo_audio::path::TrackState& track = player_.tracks[t];
    const bool command_now = track.pending.kind != kovo_audio::path::Pending::Kind::None && !track.wait_end;
    // A command that need not wait for the end takes over at the next beat, or at once on an idle
    // lane. With period 24000 and length 96000 the beats are 24000, 48000 and 72000; at 96000 the
    // lane is cued with or without a command.
    const bool at_beat = lane.count != 0 && lane.count % lane.period == 0 && lane.count < lane.length;
    if (((!lane.active || at_beat) && command_now) || (lane.active && lane.count >= lane.length)) cue(t);
    if (!lane.active) continue;
    ++lane.count;
    if (lane.content == Lane::Content::Reader) {
      std::int16_t a = 0, b = 0;
      if (!lane.reader->read(a)) a = 0;
      if (lane.channels >= 2) {
        if (!lane.reader->read(b)) b = 0;
      } else {
        b = a;
      }
      // The reader has already advanced, so a muted stream keeps its place. Clips are not affected
      // by the mute.
      if (!muted_) {
        left += static_cast<float>(a) * kScale;
        right += static_cast<float>(b) * kScale;
      }
    } else if (lane.content == Lane::Content::Clips) {
      const std::vector<Frames>* table = lane.tricks ? song_.tricks.get() : song_.whoosh.get();
      // A missing, empty or finished clip gives way to the next within the same frame, so clips
      // follow without a gap. After the last one the lane is silent until its length is up.
      while (lane.index < lane.clips) {
        const std::uint64_t number = std::uint64_t{lane.first} + lane.index;
        const std::vector<float>* clip =
            table != nullptr && number < table->size() && (*table)[number] ? (*table)[number].get() : nullptr;
        if (clip == nullptr || 2 * lane.frame + 1 >= clip->size()) {
          ++lane.index;
          lane.frame = 0;
          continue;
        }
        left += (*clip)[2 * lane.frame];
        right += (*clip)[2 * lane.frame + 1];
        ++lane.frame;
        break;
      }
    }
  }
  left = std::clamp(left, -1.0f, 1.0f);
  right = std::clamp(right, -1.0f, 1.0f);
  if (audio::MONO.load(std::memory_order_relaxed)) left = right = (left + right) * 0.5f;
  pending_ = right;
  return left;
}

std::size_t PathSource::read(std::span<float> out) {
  if (failed_) return 0;
  std::size_t n = 0;
  try {
    for (; n < out.size(); ++n) out[n] = next();
  } catch (const std::exception&) {
    failed_ = true;  // a fault inside the mix ends this song, never the audio thread
  }
  return n;
}

// The map and the main stream are required; a failed clip bank only leaves its clips silent. The
// first stream's rate becomes the song's.
std::optional<std::pair<PathSong, MusicLink>> load(kovo_assets::iso::Iso& disc,
                                                   const kovo_audio::music::Song& song, std::uint32_t seed) {
  const std::string map_path = song.map();
  auto map_bytes = disc.read(map_path);
  if (!map_bytes) {
    engine::log::warn("audio", "{}: {}", map_path, map_bytes.error().to_string());
    return std::nullopt;
  }
  auto map = kovo_audio::path::Map::parse(*map_bytes);
  if (!map) {
    engine::log::warn("audio", "{}: {}", map_path, map.error().to_string());
    return std::nullopt;
  }
  const std::string main_path = song.main();
  auto main_bytes = disc.read(main_path);
  if (!main_bytes) {
    engine::log::warn("audio", "{}: {}", main_path, main_bytes.error().to_string());
    return std::nullopt;
  }
  auto streams = kovo_audio::schl::streams(*main_bytes);
  if (!streams) {
    engine::log::warn("audio", "{}: {}", main_path, streams.error().to_string());
    return std::nullopt;
  }
  if (streams->empty()) return std::nullopt;
  const std::uint32_t rate = streams->front().patch.rate;
  if (rate < kLowestRate || rate > kHighestRate) {
    engine::log::warn("audio", "{}: sample rate {} not playable", main_path, rate);
    return std::nullopt;
  }
  auto by_segment = std::make_shared<std::vector<std::optional<kovo_audio::schl::Stream>>>();
  by_segment->reserve(map->segments.size());
  for (const kovo_audio::path::Segment& segment : map->segments) {
    std::optional<kovo_audio::schl::Stream> found;
    if (segment.track == 0) {
      // The search relies on the streams being ordered by start. A segment needs an exact start
      // and the song's rate, since streams are mixed without resampling; otherwise its entry stays
      // empty and `cue` leaves the lane silent.
      const auto it =
          std::lower_bound(streams->begin(), streams->end(), segment.position,
                           [](const kovo_audio::schl::Stream& s, std::uint32_t p) { return s.start < p; });
      if (it != streams->end() && it->start == segment.position && it->patch.rate == rate) found = *it;
    }
    by_segment->push_back(std::move(found));
  }

  PathSong out;
  out.whoosh = std::make_shared<const std::vector<Frames>>(bank_clips(disc, song.whoosh(), rate));
  out.tricks = std::make_shared<const std::vector<Frames>>(bank_clips(disc, song.tricks(), rate));
  out.main = std::make_shared<const std::vector<std::uint8_t>>(std::move(*main_bytes));
  out.streams = std::move(by_segment);
  out.rate = rate;
  MusicLink link;
  out.inbox = link.inbox;
  // Queued before a source exists, so event 0 is waiting for the first poll that gets the lock.
  MusicLink::post(*link.inbox, Command::of(0));
  out.player = std::make_shared<const kovo_audio::path::Player>(std::move(*map), seed);
  return std::pair<PathSong, MusicLink>{std::move(out), std::move(link)};
}

}  // namespace kovo_game::song
