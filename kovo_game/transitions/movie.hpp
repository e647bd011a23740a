// Movie playback: the disc's NFX movies read whole, their sound decoded at once and their pictures
// decoded on a thread of their own, one thread per movie, feeding RGBA frames through a bounded
// queue. Each frame of the game `step` writes the newest frame that is due by the clock into an
// engine image; a late frame is never waited for, it is simply not shown.
//
// Two users: the screen transitions' full-screen clips (`TransitionClip`, opened and stepped by
// the transition front end, which hands the clip's sound to the audio side once a frame shows)
// and the menus' movie panel (`FilmRoom`: the menu names the movie it wants, `film_room` plays it
// and starts it again when it ends).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_audio/sound/clip.hpp"

namespace kovo_game::setup {
struct Disc;
}
namespace kovo_game::misses {
class Misses;
}

namespace kovo_game::movie {

// One decoded picture: its index (pictures counted from 0 in display order) and its RGBA bytes,
// 4 per pixel, in the video's width and height. Each message owns its bytes.
struct FrameMessage {
  std::uint64_t index = 0;
  std::vector<std::uint8_t> rgba;
};

// The frame queue: a bounded channel between one decoding thread and the frame loop. Neither end
// ever waits. Either end may go away and the other sees it: the sender at its next offer, the
// receiver once the queue is empty.
namespace detail {
struct FrameChannel {
  explicit FrameChannel(std::size_t capacity) : capacity(capacity) {}
  std::mutex mutex;
  std::deque<FrameMessage> frames;
  std::size_t capacity;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

class FrameSender {
 public:
  enum class Offer : std::uint8_t { Sent, Full, Closed };

  FrameSender() = default;
  explicit FrameSender(std::shared_ptr<detail::FrameChannel> channel) : channel_(std::move(channel)) {}
  FrameSender(FrameSender&&) noexcept = default;
  FrameSender& operator=(FrameSender&& other) = delete;  // an end is moved, never reassigned
  ~FrameSender() { close(); }

  // Sent takes the frame (`frame` is left empty); Full and Closed leave it as it was.
  [[nodiscard]] Offer try_send(FrameMessage& frame);

 private:
  void close();
  std::shared_ptr<detail::FrameChannel> channel_;
};

class FrameReceiver {
 public:
  // Got: a frame was taken. Empty: none is queued now. Disconnected: none is queued and the
  // sender is gone, so none will come.
  enum class Take : std::uint8_t { Got, Empty, Disconnected };

  FrameReceiver() = default;
  explicit FrameReceiver(std::shared_ptr<detail::FrameChannel> channel) : channel_(std::move(channel)) {}
  FrameReceiver(FrameReceiver&&) noexcept = default;
  FrameReceiver& operator=(FrameReceiver&& other) noexcept;
  ~FrameReceiver() { close(); }

  [[nodiscard]] Take try_receive(FrameMessage& out);

 private:
  void close();
  std::shared_ptr<detail::FrameChannel> channel_;
};

// A new queue of `capacity` frames.
[[nodiscard]] std::pair<FrameSender, FrameReceiver> frame_queue(std::size_t capacity);

// How many decoded frames may wait in a movie's queue.
inline constexpr std::size_t kQueueFrames = 6;

// One playing movie. Move-only; dropping it closes its queue, and its thread ends at its next
// offer (the drop waits for that: at most the picture being decoded).
struct Playing {
  // Declared first so that it goes last: the queue closes, then the thread is stopped and joined.
  std::jthread decoder;
  std::optional<FrameMessage> held;  // taken from the queue, its time not come yet
  engine::Handle<engine::Image> image;
  FrameReceiver frames;
  double start = 0.0;       // when frame 0 is due, on the caller's clock (seconds)
  std::uint64_t count = 0;  // picture start codes in the video
  float fps = 0.0f;
  bool ended = false;
  std::uint32_t width = 0;  // the video's picture size
  std::uint32_t height = 0;
};

// What the image of a prepared movie is: a new one filled with this colour (R, G, B, A), or an
// image already made that it keeps using.
using ImageChoice = std::variant<std::array<std::uint8_t, 4>, engine::Handle<engine::Image>>;

// Prepares one movie from its file's bytes: splits the container, reads the video's size and rate,
// decodes the whole sound (the streams whose rate and channel count match the first one's, joined
// in file order), counts the pictures, starts the decoding thread and chooses the image (a handle
// the images no longer hold gives a new transparent black image). None, after a warning
// "<name>: <error>", when the container or the video's header cannot be used. A movie without
// usable audio has no sound.
[[nodiscard]] std::optional<std::pair<Playing, std::optional<kovo_audio::Clip>>> decode(
    std::string_view name, std::span<const std::uint8_t> file, engine::Assets<engine::Image>& images,
    const ImageChoice& image, double start);

// Shows the newest frame due at `now` (same clock as `start`): true when it wrote a new frame
// into the image on this call. Sets `ended` once the queue is empty and its thread has ended, or
// once the due frame reaches the last picture.
bool step(Playing& playing, engine::Assets<engine::Image>& images, double now);

// A screen transition's clip.
struct TransitionClip {
  Playing playing;
  std::optional<kovo_audio::Clip> sound;
  bool shown = false;  // the transition front end sets it once a step has shown a frame

  // "/MOVIES/" and `name` upper-cased (ASCII letters), read whole from the disc, with start 0
  // and a new opaque black image. None after a warning "<path>: <error>" when the file is missing
  // or unreadable, or when it cannot be prepared; such a file is warned of once and not read again
  // (the disc's misses).
  [[nodiscard]] static std::optional<TransitionClip> open(std::string_view name, setup::Disc& disc,
                                                          engine::Assets<engine::Image>& images,
                                                          misses::Misses* misses = nullptr);
};

// The menus' movie panel (an engine resource). The menu sets `wanted`; `current` follows it.
struct FilmRoom {
  std::optional<std::string> wanted;  // a disc path
  std::optional<std::pair<std::string, Playing>> current;
};

// Each frame while the menus show: steps the wanted movie, starts it again into the same image
// when it has ended, and replaces it with another (in a new image) when `wanted` changes. A
// wanted movie that cannot be opened warns once and is not tried again (the disc's misses,
// data/misses.hpp): a try every frame would read the file and write its warning 60 times a
// second. Silent: the menus' movies play without sound.
void film_room(engine::ResMut<FilmRoom> room, engine::ResMut<setup::Disc> disc,
               engine::ResMut<engine::Assets<engine::Image>> images, engine::Res<engine::RealTime> real,
               engine::OptResMut<misses::Misses> misses);

// Registers FilmRoom and the disc's misses (when absent) and runs film_room in Update while the
// Screen is Menu; leaving Menu resets the film room, which stops its movie and releases its image.
struct MoviePlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::movie
