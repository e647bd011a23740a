#include "kovo_game/transitions/movie.hpp"

#include <chrono>
#include <cstdio>

#include "base/error.hpp"
#include "base/num.hpp"
#include "engine/app/log.hpp"
#include "kovo_audio/sound/schl.hpp"
#include "kovo_game/data/misses.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "kovo_video/mpeg2.hpp"
#include "kovo_video/nfx.hpp"

#include <fmt/format.h>

namespace kovo_game::movie {

namespace {

using kovo_video::mpeg2::Decoder;

// How long a decoding thread sleeps before offering a frame to a full queue again.
constexpr auto kFullQueueWait = std::chrono::milliseconds(4);

// The decoding thread: pictures in display order, converted to RGBA and offered to the queue
// with their index. Ends at the end of the stream, on a picture that fails (with its line on the
// error stream) and at the first offer after the frame loop dropped the movie (or when its
// owner stops it).
void decode_pictures(std::stop_token stop, std::vector<std::uint8_t> video, std::string name,
                     FrameSender frames) {
  auto decoder = Decoder::make(video);
  if (!decoder) return;  // the caller already said why
  for (std::uint64_t index = 0; !stop.stop_requested(); ++index) {
    auto picture = decoder->next_frame();
    if (!picture) {
      std::fputs(fmt::format("{}: {}\n", name, picture.error().to_string()).c_str(), stderr);
      return;
    }
    if (!*picture) return;
    FrameMessage frame{index, {}};
    (*picture)->to_rgba(frame.rgba);
    for (;;) {
      const FrameSender::Offer offer = frames.try_send(frame);
      if (offer == FrameSender::Offer::Sent) break;
      if (offer == FrameSender::Offer::Closed || stop.stop_requested()) return;
      std::this_thread::sleep_for(kFullQueueWait);
    }
  }
}

// Every stream of the movie's audio whose rate and channel count match the first stream's,
// decoded and joined in file order; none when the audio cannot be split or holds no stream.
std::optional<kovo_audio::Clip> movie_sound(std::span<const std::uint8_t> audio) {
  auto streams = kovo_audio::schl::streams(audio);
  if (!streams || streams->empty()) return std::nullopt;
  kovo_audio::Clip sound;
  sound.rate = streams->front().patch.rate;
  sound.channels = streams->front().patch.channels;
  for (const kovo_audio::schl::Stream& stream : *streams) {
    if (stream.patch.rate != sound.rate || stream.patch.channels != sound.channels) continue;
    const kovo_audio::Clip part = stream.decode(audio);
    sound.samples.insert(sound.samples.end(), part.samples.begin(), part.samples.end());
  }
  return sound;
}

engine::Handle<engine::Image> new_image(engine::Assets<engine::Image>& images, std::uint32_t width,
                                        std::uint32_t height, const std::array<std::uint8_t, 4>& colour) {
  return images.add(engine::Image::filled(width, height, colour[0], colour[1], colour[2], colour[3]));
}

// The whole file at a disc path, or none: a file that cannot be read is warned of once ("movie:
// <path>: <error>") and not read again.
std::optional<std::vector<std::uint8_t>> read_movie(setup::Disc& disc, misses::Misses* misses,
                                                    const std::string& path) {
  return misses::read_once(misses, "movie", "", path, [&]() -> kovo_base::Result<std::vector<std::uint8_t>> {
    const auto file = disc.iso.stat(path);
    if (!file) return kovo_base::fail(kovo_base::error::Error::not_found(path));
    return kovo_assets::iso::read_at(disc.iso.reader(), std::uint64_t{file->sector} * 2048, file->size);
  });
}

}  // namespace

// -- The frame queue ------------------------------------------------------------------------

void FrameSender::close() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->sender_gone = true;
  channel_.reset();
}

FrameSender::Offer FrameSender::try_send(FrameMessage& frame) {
  if (!channel_) return Offer::Closed;
  std::lock_guard lock(channel_->mutex);
  if (channel_->receiver_gone) return Offer::Closed;
  if (channel_->frames.size() >= channel_->capacity) return Offer::Full;
  channel_->frames.push_back(std::move(frame));
  frame = {};
  return Offer::Sent;
}

FrameReceiver& FrameReceiver::operator=(FrameReceiver&& other) noexcept {
  if (this != &other) {
    close();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

void FrameReceiver::close() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->receiver_gone = true;
  channel_->frames.clear();
  channel_.reset();
}

FrameReceiver::Take FrameReceiver::try_receive(FrameMessage& out) {
  if (!channel_) return Take::Disconnected;
  std::lock_guard lock(channel_->mutex);
  if (channel_->frames.empty()) return channel_->sender_gone ? Take::Disconnected : Take::Empty;
  out = std::move(channel_->frames.front());
  channel_->frames.pop_front();
  return Take::Got;
}

std::pair<FrameSender, FrameReceiver> frame_queue(std::size_t capacity) {
  auto channel = std::make_shared<detail::FrameChannel>(capacity);
  return {FrameSender(channel), FrameReceiver(channel)};
}

// -- Preparing and showing ------------------------------------------------------------------

std::optional<std::pair<Playing, std::optional<kovo_audio::Clip>>> decode(
    std::string_view name, std::span<const std::uint8_t> file, engine::Assets<engine::Image>& images,
    const ImageChoice& image, double start) {
  auto movie = kovo_video::nfx::Movie::parse(file);
  if (!movie) {
    engine::log::warn("movie", "{}: {}", name, movie.error().to_string());
    return std::nullopt;
  }
  std::uint32_t width = 0, height = 0;
  float fps = 0.0f;
  {
    // Only for the header: the thread builds its own decoder over its own bytes.
    auto header = Decoder::make(movie->video);
    if (!header) {
      engine::log::warn("movie", "{}: {}", name, header.error().to_string());
      return std::nullopt;
    }
    width = header->width();
    height = header->height();
    fps = header->frame_rate();
  }
  std::optional<kovo_audio::Clip> sound;
  if (movie->audio) sound = movie_sound(*movie->audio);
  const std::uint64_t count = kovo_video::mpeg2::pictures(movie->video);

  auto [sender, receiver] = frame_queue(kQueueFrames);
  Playing playing;
  playing.decoder =
      std::jthread(decode_pictures, std::move(movie->video), std::string(name), std::move(sender));
  playing.frames = std::move(receiver);
  if (const auto* colour = std::get_if<std::array<std::uint8_t, 4>>(&image)) {
    playing.image = new_image(images, width, height, *colour);
  } else {
    const auto& kept = std::get<engine::Handle<engine::Image>>(image);
    playing.image = images.contains(kept.id()) ? kept : new_image(images, width, height, {0, 0, 0, 0});
  }
  playing.start = start;
  playing.count = count;
  playing.fps = fps;
  playing.width = width;
  playing.height = height;
  return std::pair{std::move(playing), std::move(sound)};
}

bool step(Playing& playing, engine::Assets<engine::Image>& images, double now) {
  // Truncated toward zero; before the start and NaN give 0, past the largest index the largest.
  const auto due =
      kovo_base::sat_cast<std::uint64_t>((now - playing.start) * static_cast<double>(playing.fps));

  // The receiving end is reached only from the frame loop, through the movie's owner, so it needs
  // no lock of its own and there is no broken lock to stop on.
  std::optional<FrameMessage> candidate;
  for (;;) {
    FrameMessage frame;
    if (playing.held) {
      frame = std::move(*playing.held);
      playing.held.reset();
    } else {
      const FrameReceiver::Take take = playing.frames.try_receive(frame);
      if (take == FrameReceiver::Take::Disconnected) playing.ended = true;
      if (take != FrameReceiver::Take::Got) break;
    }
    if (frame.index > due) {
      playing.held = std::move(frame);
      break;
    }
    candidate = std::move(frame);
  }
  // Unsigned on purpose: the due frame has reached the last picture; never for a count of 0.
  if (playing.count - 1 < due + 1) playing.ended = true;

  if (!candidate || !images.contains(playing.image.id())) return false;
  engine::Image* image = images.get_mut(playing.image);
  image->width = playing.width;
  image->height = playing.height;
  image->rgba = std::move(candidate->rgba);
  return true;
}

std::optional<TransitionClip> TransitionClip::open(std::string_view name, setup::Disc& disc,
                                                   engine::Assets<engine::Image>& images,
                                                   misses::Misses* misses) {
  std::string path = "/MOVIES/";
  for (char c : name) path += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  auto bytes = read_movie(disc, misses, path);
  if (!bytes) return std::nullopt;
  auto prepared = decode(path, *bytes, images, std::array<std::uint8_t, 4>{0, 0, 0, 255}, 0.0);
  if (!prepared) {
    if (misses != nullptr) misses->keep(path);  // decode said why
    return std::nullopt;
  }
  return TransitionClip{std::move(prepared->first), std::move(prepared->second), false};
}

// -- The film room --------------------------------------------------------------------------

void film_room(engine::ResMut<FilmRoom> room, engine::ResMut<setup::Disc> disc,
               engine::ResMut<engine::Assets<engine::Image>> images, engine::Res<engine::RealTime> real,
               engine::OptResMut<misses::Misses> misses) {
  const double now = real->elapsed_secs_f64();
  FilmRoom& r = *room;
  if (r.current && r.wanted && r.current->first == *r.wanted && !r.current->second.ended) {
    step(r.current->second, *images, now);
    return;
  }
  engine::Handle<engine::Image> kept;
  if (r.current) {
    // An ended movie that is still wanted starts again in the same image; anything else goes
    // whole. Its queue closes and its thread ends at its next offer.
    if (r.wanted && r.current->first == *r.wanted) kept = r.current->second.image;
    r.current.reset();
  }
  if (!r.wanted) return;
  misses::Misses* missed = misses ? misses.get() : nullptr;
  auto bytes = read_movie(*disc, missed, *r.wanted);
  if (!bytes) return;
  const ImageChoice image = kept ? ImageChoice(kept) : ImageChoice(std::array<std::uint8_t, 4>{0, 0, 0, 0});
  auto prepared = decode(*r.wanted, *bytes, *images, image, now);
  if (!prepared) {
    if (missed != nullptr) missed->keep(*r.wanted);  // decode said why
    return;
  }
  r.current.emplace(*r.wanted, std::move(prepared->first));
  step(r.current->second, *images, now);
}

void MoviePlugin::build(engine::App& app) {
  app.insert_resource_if_absent(FilmRoom{});
  app.insert_resource_if_absent(misses::Misses{});
  // The menus' movies wait while a screen transition's own clips load and play.
  app.add_systems(
      engine::Update,
      engine::system(film_room).run_if(engine::in_state(Screen::Menu)).run_if(transition::loop_runs));
  app.add_systems(engine::OnExit(Screen::Menu), [](engine::ResMut<FilmRoom> room) { *room = FilmRoom{}; });
}

}  // namespace kovo_game::movie
