// Movie playback: the frame queue, showing the due frame, preparing a movie from an NFX file
// (pictures from the test kit's MPEG-2 writer, sound from its SCHl writer), transition clips and
// the menus' film room drawn into a headless window.
#include "kovo_game/transitions/movie.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "engine/draw/screenshot.hpp"
#include "engine/draw/ui.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_audio/sound/schl.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/sound_disc.hpp"
#include "kovo_video/mpeg2.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/media/mpeg2_writer.hpp"
#include "testkit/media/nfx_writer.hpp"
#include "testkit/media/sound_writer.hpp"

#include <gtest/gtest.h>

namespace movie_test {
namespace {

namespace movie = kovo_game::movie;
using engine::Assets;
using engine::Image;
using movie::FrameMessage;
using movie::FrameReceiver;
using movie::FrameSender;
using movie::Playing;
using W = kovo_testkit::Mpeg2Writer;
using Bytes = std::vector<std::uint8_t>;

// -- Movies made for the tests ---------------------------------------------------------------

// `n` intra pictures of mb_w x mb_h macroblocks; macroblock (c, r) of picture k has luma
// 40 + 3k + 20c + 10r and neutral chroma, so every picture differs and each shows its layout.
void intra_pictures(W& w, std::uint32_t n, std::uint32_t mb_w, std::uint32_t mb_h) {
  for (std::uint32_t k = 0; k < n; ++k) {
    w.picture(1).coding({});
    for (std::uint32_t row = 0; row < mb_h; ++row) {
      w.slice(static_cast<std::uint8_t>(row + 1), 8);
      // DC values are coded as differences, and MPEG-2 resets their predictor to 128 at the start
      // of each slice. Each macroblock row is its own slice here, so pred has to restart per row,
      // not per picture.
      std::int32_t pred = 128;
      for (std::uint32_t col = 0; col < mb_w; ++col) {
        const auto v = static_cast<std::int32_t>(40 + 3 * k + 20 * col + 10 * row);
        // The first luma block carries the whole step and the other five differences are zero, so
        // the macroblock is flat and its chroma stays neutral. Picture 0, row 0: the first value
        // is 40, coded as 40 - 128 = -88, and the second is 60, coded as +20.
        w.intra(1, {v - pred, 0, 0, 0, 0, 0});
        pred = v;
      }
    }
  }
}

// Those pictures as a whole stream at 25 pictures a second (frame-rate code 3).
Bytes picture_stream(std::uint32_t n, std::uint32_t mb_w = 2, std::uint32_t mb_h = 1) {
  W w;
  // The sequence header takes pixels, so macroblocks are multiplied by 16; the default 2 x 1 gives
  // a 32 x 16 picture.
  w.sequence(mb_w * 16, mb_h * 16, 3);
  intra_pictures(w, n, mb_w, mb_h);
  return w.sequence_end().finish();
}

// Our own decode of every picture, as RGBA.
std::vector<Bytes> rgba_frames(const Bytes& stream) {
  std::vector<Bytes> out;
  auto d = kovo_video::mpeg2::Decoder::make(stream);
  EXPECT_TRUE(d);
  // The function returns a value, so gtest's ASSERT macros cannot be used in it. A failed
  // expectation is recorded and the caller gets an empty or shortened list, which matters to
  // callers that index it directly.
  if (!d) return out;
  for (;;) {
    auto f = d->next_frame();
    EXPECT_TRUE(f);
    // The outer result is empty on a decoding error and the inner one at the end of the stream;
    // both leave the loop, but the expectation above fails just for the error.
    if (!f || !*f) break;
    (*f)->to_rgba(out.emplace_back());
  }
  return out;
}

Bytes movie_file(const Bytes& video, const Bytes& audio = {}) {
  return kovo_testkit::nfx_movie(video, audio, 64);
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Waits (with a hang guard) until `done` holds, calling `poke` in between.
template <class Poke, class Done>
bool eventually(Poke poke, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // Poking comes before asking, so done() judges the state that this round produced, and a
    // condition that already holds still gets one poke.
    poke();
    if (done()) return true;
    // The pause gives the decoding thread time to run between polls.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// -- The frame queue -------------------------------------------------------------------------

FrameMessage frame(std::uint64_t index, std::size_t bytes = 8) {
  // The fill is index + 1 so that frame 0 differs from an image filled with zeros. Eight bytes are
  // two RGBA pixels, the size of HandFed's image.
  return FrameMessage{index, Bytes(bytes, static_cast<std::uint8_t>(index + 1))};
}

TEST(FrameQueue, HoldsItsCapacityAndEachEndSeesTheOtherGo) {
  auto [sender, receiver] = movie::frame_queue(movie::kQueueFrames);
  for (std::uint64_t i = 0; i < movie::kQueueFrames; ++i) {
    FrameMessage f = frame(i);
    ASSERT_EQ(sender.try_send(f), FrameSender::Offer::Sent) << i;
    // Sending takes the pixel bytes out of the caller's message. A refused offer must leave them
    // in place, which the check on the extra frame covers.
    EXPECT_TRUE(f.rgba.empty());
  }
  // Index 6 continues the run 0 to 5, so this test is written for a capacity of six: with another
  // value of kQueueFrames the receiving loop below would meet an unexpected index or an early end.
  FrameMessage extra = frame(6);
  EXPECT_EQ(sender.try_send(extra), FrameSender::Offer::Full);
  EXPECT_EQ(extra.rgba.size(), 8u);  // kept for the next offer
  FrameMessage got;
  ASSERT_EQ(receiver.try_receive(got), FrameReceiver::Take::Got);
  EXPECT_EQ(got.index, 0u);
  EXPECT_EQ(sender.try_send(extra), FrameSender::Offer::Sent);

  // The sender goes: what it sent is still there, then nothing will come.
  { FrameSender gone = std::move(sender); }
  // Disconnection may be reported only after the queue has been drained, otherwise the last
  // pictures of a movie would be lost when its decoder finishes first.
  for (std::uint64_t i = 1; i <= 6; ++i) {
    ASSERT_EQ(receiver.try_receive(got), FrameReceiver::Take::Got);
    EXPECT_EQ(got.index, i);
  }
  EXPECT_EQ(receiver.try_receive(got), FrameReceiver::Take::Disconnected);

  // A second queue tests the other direction. While its sender lives, an empty queue reads as
  // Empty, not Disconnected; the step tests below rely on that difference to tell a slow decoder
  // from a finished one.
  auto [sender2, receiver2] = movie::frame_queue(2);
  EXPECT_EQ(receiver2.try_receive(got), FrameReceiver::Take::Empty);
  { FrameReceiver gone = std::move(receiver2); }
  FrameMessage late = frame(0);
  EXPECT_EQ(sender2.try_send(late), FrameSender::Offer::Closed);
}

// -- Showing the due frame -------------------------------------------------------------------

// A movie without a thread: the test sends its frames, 2 x 1 pixels each, its bytes all index + 1.
struct HandFed {
  Playing playing;
  FrameSender sender;

  // Both ends of the queue come as one pair, so this constructor makes the pair and hands it to
  // the one below, which splits it between sender and playing.frames.
  HandFed(Assets<Image>& images, std::uint64_t count, float fps, double start)
      : HandFed(images, count, fps, start, movie::frame_queue(movie::kQueueFrames)) {}
  HandFed(Assets<Image>& images, std::uint64_t count, float fps, double start,
          std::pair<FrameSender, FrameReceiver> queue)
      : sender(std::move(queue.first)) {
    playing.frames = std::move(queue.second);
    playing.image = images.add(Image::filled(2, 1, 0, 0, 0, 255));
    playing.count = count;
    playing.fps = fps;
    playing.start = start;
    playing.width = 2;
    playing.height = 1;
  }
  // Without a step in between, no more than kQueueFrames indexes fit. A refused frame fails the
  // test, but the ASSERT leaves just this helper and not the calling test.
  void send(std::initializer_list<std::uint64_t> indexes) {
    for (std::uint64_t i : indexes) {
      FrameMessage f = frame(i);
      ASSERT_EQ(sender.try_send(f), FrameSender::Offer::Sent);
    }
  }
};

// Turns the first byte back into a frame index by undoing the + 1 of frame(): a red value of 4
// means frame 3. The result -2 keeps a missing image apart from the untouched fill.
int shown(const Assets<Image>& images, const Playing& p) {
  const Image* image = images.get(p.image);
  return image == nullptr ? -2 : static_cast<int>(image->rgba[0]) - 1;  // -1: the fill colour
}

TEST(Step, ShowsTheNewestDueFrameAndHoldsTheFirstThatIsNotDue) {
  Assets<Image> images;
  HandFed m(images, 100, 25.0f, 10.0);
  m.send({0, 1, 2, 3});
  struct Case {
    double now;
    bool wrote;
    int shows;
  };
  // The cases run in order on one movie, and each starts from the picture and the held frame that
  // the previous one left. The due index is (now - 10) * 25 rounded down: 10.09 gives 2, so frame
  // 3 is taken from the queue and held, and it is shown at 10.5, where 12 is due.
  const Case cases[] = {
      {10.039, true, 0},                     // due 0.975: frame 0; frame 1 is held
      {10.039, false, 0},                    // nothing new is due
      {10.09, true, 2},                      // due 2.25: frame 1 is passed over for 2
      {10.5, true, 3},    {11.0, false, 3},  // the queue is empty: the last frame stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(movie::step(m.playing, images, c.now), c.wrote);
    EXPECT_EQ(shown(images, m.playing), c.shows);
    EXPECT_FALSE(m.playing.ended);
  }
  // Writing a frame replaces the pixels and keeps the layout: 2 x 1 pixels of four bytes.
  EXPECT_EQ(images.get(m.playing.image)->width, 2u);
  EXPECT_EQ(images.get(m.playing.image)->rgba.size(), 8u);
}

TEST(Step, BeforeTheStartOrAtANaNTimeFrameZeroIsDue) {
  // At 3.0 the formula gives (3 - 10) * 25 = -175, and NaN compares false with every number.
  // Neither is a usable frame index, so both have to be treated as 0, with frame 1 taken and held
  // as not yet due.
  for (double now : {3.0, std::nan("")}) {
    Assets<Image> images;
    HandFed m(images, 100, 25.0f, 10.0);
    m.send({0, 1});
    EXPECT_TRUE(movie::step(m.playing, images, now)) << now;
    EXPECT_EQ(shown(images, m.playing), 0);
    ASSERT_TRUE(m.playing.held);
    EXPECT_EQ(m.playing.held->index, 1u);
  }
}

TEST(Step, NothingDecodedYetKeepsTheFillColour) {
  Assets<Image> images;
  HandFed m(images, 100, 25.0f, 0.0);
  // Frame 25 is due, but the queue is empty while its sender is still alive. That counts as a
  // decoder running late, so nothing is written and the movie goes on.
  EXPECT_FALSE(movie::step(m.playing, images, 1.0));
  EXPECT_EQ(shown(images, m.playing), -1);
  EXPECT_FALSE(m.playing.ended);
}

TEST(Step, EndsWhenTheDueFrameReachesTheLastPicture) {
  Assets<Image> images;
  HandFed m(images, 50, 25.0f, 0.0);
  // No frame was ever sent, so the end here follows from the clock and the count alone: with 50
  // pictures it comes when index 49 is due. The half steps keep the times away from frame
  // boundaries, where rounding could tip the index.
  movie::step(m.playing, images, 48.5 / 25.0);  // due 48
  EXPECT_FALSE(m.playing.ended);
  movie::step(m.playing, images, 49.5 / 25.0);  // due 49
  EXPECT_TRUE(m.playing.ended);
}

TEST(Step, WithoutPicturesEndsOnlyWhenTheThreadHasGoneAndTheQueueIsEmpty) {
  Assets<Image> images;
  HandFed m(images, 0, 25.0f, 0.0);
  m.send({0, 1});
  // With a count of 0 there is no last index to compare with, and 0 - 1 would wrap in unsigned
  // arithmetic, so the due index must not end the movie. This step empties the queue, but the
  // sender still lives. The index, 25 * 1e9, also does not fit in 32 bits.
  movie::step(m.playing, images, 1e9);  // a due index far past every count
  EXPECT_FALSE(m.playing.ended);
  { FrameSender gone = std::move(m.sender); }
  // Now the queue is both empty and disconnected: the step has nothing to write and marks the end.
  EXPECT_FALSE(movie::step(m.playing, images, 1e9));
  EXPECT_TRUE(m.playing.ended);
}

TEST(Step, AnImageTheEngineNoLongerHoldsDropsTheFrames) {
  Assets<Image> images;
  HandFed m(images, 100, 25.0f, 0.0);
  m.send({0});
  // The playing movie still has its handle, but the lookup now finds nothing. The step has to take
  // that as a normal case: it writes nothing, keeps no frame held and does not bring the image
  // back.
  images.remove(m.playing.image.id());
  EXPECT_FALSE(movie::step(m.playing, images, 1.0));
  EXPECT_FALSE(m.playing.held);
  EXPECT_EQ(images.get(m.playing.image), nullptr);
}

// -- Preparing a movie -----------------------------------------------------------------------

// Steps until the image shows `want` at the time frame `index` is due.
bool shows_frame(Playing& p, Assets<Image>& images, std::uint64_t index, const Bytes& want) {
  // Half a frame past the due time lands in the middle of the frame's interval, clear of rounding:
  // index 2 at 25 a second gives start + 0.1 s. The time stays fixed while polling, so a late
  // decoder can catch up but no later frame can become due.
  const double now = p.start + (static_cast<double>(index) + 0.5) / p.fps;
  return eventually([&] { movie::step(p, images, now); }, [&] { return images.get(p.image)->rgba == want; });
}

TEST(Decode, ReadsTheHeaderAndShowsEveryPictureAsOurDecodeMadeIt) {
  const Bytes video = picture_stream(8, 3, 2);
  const std::vector<Bytes> want = rgba_frames(video);
  ASSERT_EQ(want.size(), 8u);
  Assets<Image> images;
  // Given a colour, decode makes a new image filled with it at the size from the sequence header;
  // given a handle, as in a later test, it tries to reuse that image.
  auto prepared = movie::decode("/MOVIES/EIGHT.NFX", movie_file(video), images,
                                std::array<std::uint8_t, 4>{9, 8, 7, 255}, 100.0);
  ASSERT_TRUE(prepared);
  Playing& p = prepared->first;
  EXPECT_FALSE(prepared->second);  // no audio chunks: silent
  EXPECT_EQ(p.width, 48u);
  EXPECT_EQ(p.height, 32u);
  EXPECT_EQ(p.fps, 25.0f);
  EXPECT_EQ(p.count, 8u);
  const Image* image = images.get(p.image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 48u);
  EXPECT_EQ(image->height, 32u);
  EXPECT_EQ(image->rgba[0], 9);
  EXPECT_EQ(image->rgba[3], 255);
  // Eight pictures are more than the queue holds, so the decoding thread has to carry on after
  // each step makes room. The movie is marked as ended in the same step that shows its last
  // picture, index 7.
  for (std::uint64_t k = 0; k < 8; ++k) {
    ASSERT_TRUE(shows_frame(p, images, k, want[k])) << "frame " << k;
    EXPECT_EQ(p.ended, k == 7) << k;
  }
}

TEST(Decode, TheSoundJoinsTheStreamsThatMatchTheFirstsRateAndChannels) {
  const Bytes a = kovo_testkit::schl_stream(22050, 1, 4, 2, 1);
  const Bytes b = kovo_testkit::schl_stream(32000, 1, 3, 3, 2);  // another rate: left out
  const Bytes c = kovo_testkit::schl_stream(22050, 1, 2, 1, 3);
  const Bytes d = kovo_testkit::schl_stream(22050, 2, 2, 1, 4);  // another channel count: left out
  const Bytes audio = join({a, b, c, d});
  auto streams = kovo_audio::schl::streams(audio);
  ASSERT_TRUE(streams);
  ASSERT_EQ(streams->size(), 4u);
  // The expected sound is stream 0 followed directly by stream 2, both through the same decoder,
  // so the test checks the choice and the joining of streams and not the decoding itself.
  std::vector<std::int16_t> want = (*streams)[0].decode(audio).samples;
  const auto third = (*streams)[2].decode(audio).samples;
  want.insert(want.end(), third.begin(), third.end());

  Assets<Image> images;
  auto prepared = movie::decode("m", movie_file(picture_stream(2), audio), images,
                                std::array<std::uint8_t, 4>{0, 0, 0, 255}, 0.0);
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(prepared->second);
  EXPECT_EQ(prepared->second->rate, 22050u);
  EXPECT_EQ(prepared->second->channels, 1u);
  EXPECT_EQ(prepared->second->samples, want);
  // Streams a and c are written with 4 and 2 units of 28 samples, 168 together; anything let in
  // from b or d would make the result longer.
  EXPECT_EQ(want.size(), 6u * 28u);

  // Audio that is no SCHl stream: no sound, the pictures still play.
  const Bytes junk = {'S', 'C', 'H', 'l', 12, 0, 0, 0, 'X', 'X', 'X', 'X'};
  auto silent = movie::decode("m", movie_file(picture_stream(2), junk), images,
                              std::array<std::uint8_t, 4>{0, 0, 0, 255}, 0.0);
  ASSERT_TRUE(silent);
  EXPECT_FALSE(silent->second);
  EXPECT_EQ(silent->first.count, 2u);
}

TEST(Decode, AVideoWithoutPicturesEndsWhenItsThreadHasFinished) {
  W w;
  w.sequence(16, 16, 3);
  Assets<Image> images;
  auto prepared = movie::decode("m", movie_file(w.sequence_end().finish()), images,
                                std::array<std::uint8_t, 4>{0, 0, 0, 255}, 0.0);
  ASSERT_TRUE(prepared);
  Playing& p = prepared->first;
  EXPECT_EQ(p.count, 0u);
  // The thread ends in its own time, so the step is polled. The expectation inside the poke checks
  // that no round claims to have written a picture.
  EXPECT_TRUE(eventually([&] { EXPECT_FALSE(movie::step(p, images, 1e6)); }, [&] { return p.ended; }));
}

TEST(Decode, RefusesFilesItCannotUseWithAWarning) {
  Assets<Image> images;
  W no_sequence;
  no_sequence.gop();
  const Bytes no_header = no_sequence.sequence_end().finish();
  // The first file is too short to be a movie container; the second is a proper container whose
  // video has no sequence header. A refusal must leave no image behind in the assets.
  for (const Bytes& file : {Bytes{'M', 'P', 'C', 'h', 0, 0, 0}, movie_file(no_header)}) {
    auto prepared = movie::decode("bad", file, images, std::array<std::uint8_t, 4>{0, 0, 0, 255}, 0.0);
    EXPECT_FALSE(prepared);
  }
  EXPECT_EQ(images.len(), 0u);
}

TEST(Decode, KeepsAnImageTheEngineStillHoldsAndMakesATransparentOneOtherwise) {
  Assets<Image> images;
  const Bytes file = movie_file(picture_stream(2));
  // The size matches the movie's 2 x 1 macroblocks, so a frame can be written into this image
  // without changing its layout.
  auto kept = images.add(Image::filled(32, 16, 1, 2, 3, 255));
  auto reused = movie::decode("m", file, images, kept, 0.0);
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->first.image, kept);
  EXPECT_EQ(images.get(kept)->rgba[0], 1);  // its content stays until a frame comes

  // The handle variable lives on, but its image has gone from the assets, so the same call must
  // now make a new image under another handle.
  images.remove(kept.id());
  auto fresh = movie::decode("m", file, images, kept, 0.0);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->first.image == kept);
  const Image* image = images.get(fresh->first.image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 32u);
  EXPECT_EQ(image->rgba, Bytes(32 * 16 * 4, 0));
}

TEST(Decode, AFailingPictureStopsTheMovieWithItsLineOnTheErrorStream) {
  // I0 I1, then a P picture without its coding extension (f_code 15): I0 comes out when I1 is
  // decoded, I1 would have come out behind the P picture.
  W w;
  w.sequence(16, 16, 3);
  intra_pictures(w, 2, 1, 1);
  w.picture(2).slice(1, 8).predicted(1, W::Direction::Forward);
  const Bytes video = w.sequence_end().finish();
  // One picture of one macroblock equals I0 above, because intra_pictures gives picture 0 the same
  // values whatever the number of pictures.
  const std::vector<Bytes> want = rgba_frames(picture_stream(1, 1, 1));
  Assets<Image> images;
  // The capture has to begin before decode, since the thread may reach the broken picture at any
  // moment after that.
  testing::internal::CaptureStderr();
  auto prepared = movie::decode("/MOVIES/CUT.NFX", movie_file(video), images,
                                std::array<std::uint8_t, 4>{0, 0, 0, 255}, 0.0);
  ASSERT_TRUE(prepared);
  Playing& p = prepared->first;
  // The count includes the picture that cannot be decoded, so it is found without decoding. By the
  // clock this movie would end when index 2 is due.
  EXPECT_EQ(p.count, 3u);
  // Frame 0 is due for ever: the movie ends only through its thread.
  const bool ended = eventually([&] { movie::step(p, images, 0.0); }, [&] { return p.ended; });
  // The captured text is fetched before the assertion on ended, so that standard error is restored
  // even when the test stops there.
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  EXPECT_EQ(images.get(p.image)->rgba, want[0]);
  // The text is read as soon as the end is seen, so the thread has to write its line before it
  // lets go of its sender.
  EXPECT_EQ(err, "/MOVIES/CUT.NFX: MPEG-2: f_code 15\n");
}

TEST(Decode, DroppingAMovieWhoseQueueIsFullEndsItsThread) {
  Assets<Image> images;
  // Forty pictures are far more than the queue holds and nothing is taken out, so the thread is
  // left waiting for room when the movie is dropped.
  auto prepared = movie::decode("m", movie_file(picture_stream(40)), images,
                                std::array<std::uint8_t, 4>{0, 0, 0, 255}, 0.0);
  ASSERT_TRUE(prepared);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time to fill the queue
  // The movie is moved into the task and destroyed there, so that its destruction can be timed
  // from here. The lambda is mutable because it moves out of its own capture.
  auto dropped = std::async(std::launch::async,
                            [p = std::move(prepared->first)]() mutable { Playing gone = std::move(p); });
  ASSERT_EQ(dropped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// -- Transition clips and the film room ------------------------------------------------------

kovo_game::setup::Disc disc_with(std::vector<std::pair<std::string, Bytes>> files) {
  kovo_testkit::IsoBuilder b;
  for (auto& [path, bytes] : files) b.add_file(path, std::move(bytes));
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  EXPECT_TRUE(iso);
  // The disc image is the one member with content; the rest stay empty, so these tests can use
  // this Disc just for reading files by path.
  return kovo_game::setup::Disc{std::move(*iso), {}, {}, {}, {}, {}, {}, {}, {}, {}};
}

TEST(TransitionClip, OpensTheUpperCaseFileUnderMoviesWithItsSoundDecodedWhole) {
  const Bytes audio = kovo_testkit::schl_stream(48000, 1, 3, 3, 5);
  auto disc = disc_with({{"/MOVIES/WIPE_A.NFX", movie_file(picture_stream(3), audio)}});
  Assets<Image> images;
  auto clip = movie::TransitionClip::open("wipe_a.nfx", disc, images);
  ASSERT_TRUE(clip);
  // Opening a clip does not begin it: nothing is shown yet, the start time is still 0 and the
  // image is opaque black.
  EXPECT_FALSE(clip->shown);
  EXPECT_EQ(clip->playing.start, 0.0);
  EXPECT_EQ(clip->playing.count, 3u);
  const Image* image = images.get(clip->playing.image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ((Bytes{image->rgba.begin(), image->rgba.begin() + 4}), (Bytes{0, 0, 0, 255}));
  EXPECT_FALSE(movie::TransitionClip::open("missing.nfx", disc, images));

  ASSERT_TRUE(clip->sound);
  const kovo_audio::Clip& sound = *clip->sound;
  ASSERT_EQ(sound.samples.size(), 84u);
  EXPECT_EQ(sound.rate, 48000u);
  EXPECT_EQ(sound.channels, 1u);
  // The count and the format would also be right for a buffer of zeros, so about half of the 84
  // samples must differ from zero.
  EXPECT_GT(std::count_if(sound.samples.begin(), sound.samples.end(), [](std::int16_t v) { return v != 0; }),
            40);
}

class FilmRoom : public ::testing::Test {
 protected:
  // The window is 4 x 3 macroblocks, the size of both test movies, so with the node covering it
  // one picture pixel falls on one window pixel and a screenshot can be compared directly.
  static constexpr std::uint32_t kWidth = 64, kHeight = 48;

  void SetUp() override {
    a_video = picture_stream(4, 4, 3);
    b_video = picture_stream(6, 4, 3);
    a_frames = rgba_frames(a_video);
    b_frames = rgba_frames(b_video);
    engine_sdl_test::add_devices(app, kWidth, kHeight);
    app.insert_resource(engine::TimeUpdate::manual(engine::Nanos{0}));  // the clock stands at 0
    // A has a sound track, which the film room leaves silent.
    app.insert_resource(
        disc_with({{"/MOVIES/A.NFX", movie_file(a_video, kovo_testkit::schl_stream(22050, 2, 4, 2))},
                   {"/MOVIES/B.NFX", movie_file(b_video)},
                   {"/MOVIES/BAD.NFX", Bytes{0x01, 0x02, 0x03}}}));
    app.init_state(kovo_game::Screen::Menu);
    app.add_plugin(movie::MoviePlugin{});
    node = app.world().spawn(engine::Node{engine::Val::px(0), engine::Val::px(0), engine::Val::px(kWidth),
                                          engine::Val::px(kHeight)},
                             engine::ImageNode{});
  }

  movie::FilmRoom& room() { return app.world().resource_mut<movie::FilmRoom>(); }
  Assets<Image>& images() { return app.world().resource_mut<Assets<Image>>(); }
  engine::Handle<Image> current_image() {
    // The movie may be replaced or stopped by any update, so the handle is looked up anew on each
    // call. With no movie it is an empty handle, and until_shows allows for a failed lookup.
    return room().current ? room().current->second.image : engine::Handle<Image>{};
  }
  void advance(double seconds) {
    app.world().resource_mut<engine::TimeUpdate>().manual_delta = engine::seconds(seconds);
    app.update();
    // Resetting the step to zero lets later updates wait for the decoder without moving the clock;
    // otherwise until_shows would run on past the frame it waits for.
    app.world().resource_mut<engine::TimeUpdate>().manual_delta = engine::Nanos{0};
  }
  // Frames until the current movie's image holds `want`.
  bool until_shows(const Bytes& want) {
    return eventually([&] { app.update(); },
                      [&] {
                        const Image* image = images().get(current_image());
                        return image != nullptr && image->rgba == want;
                      });
  }
  Image shoot() {
    // The image is set on the node for each shot, because a new movie comes with a new image.
    app.world().get_mut<engine::ImageNode>(node)->image = current_image();
    // The callback shares ownership of the picture, so it stays valid for as long as the callback
    // exists. If this one update did not deliver the shot, the result would be an empty image and
    // the size check in expect_same_picture would fail.
    auto picture = std::make_shared<Image>();
    app.world().spawn(engine::Screenshot::primary_window().then(
        [picture](engine::World&, const Image& shot) { *picture = shot; }));
    app.update();
    return *picture;
  }
  static void expect_same_picture(const Image& shot, const Bytes& want) {
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    int worst = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      // Alpha, each fourth byte, is skipped, and one level of difference per colour channel is
      // allowed for drawing.
      if (i % 4 != 3) worst = std::max(worst, std::abs(int(shot.rgba[i]) - int(want[i])));
    }
    EXPECT_LE(worst, 1);
  }

  engine::App app;
  engine::Entity node;
  Bytes a_video, b_video;
  std::vector<Bytes> a_frames, b_frames;
};

TEST_F(FilmRoom, ShowsTheWantedMovieOnTimeAndAScreenshotIsItsFrame) {
  app.update();
  EXPECT_FALSE(room().current);  // nothing wanted
  room().wanted = "/MOVIES/A.NFX";
  app.update();
  ASSERT_TRUE(room().current);
  EXPECT_EQ(room().current->first, "/MOVIES/A.NFX");
  EXPECT_EQ(room().current->second.start, 0.0);
  ASSERT_TRUE(until_shows(a_frames[0]));
  expect_same_picture(shoot(), a_frames[0]);
  // 0.1 s at 25 pictures a second makes index 2 due. The movie has four pictures, so it has not
  // ended and does not start again.
  advance(2.5 / 25.0);  // frame 2 is due
  ASSERT_TRUE(until_shows(a_frames[2]));
  expect_same_picture(shoot(), a_frames[2]);
}

TEST_F(FilmRoom, ANewWantedMovieStartsInANewImageOnTheSameFrameAndAnEndedOneLoopsInTheSameImage) {
  room().wanted = "/MOVIES/A.NFX";
  app.update();
  ASSERT_TRUE(until_shows(a_frames[0]));
  engine::Handle<Image> first = current_image();

  room().wanted = "/MOVIES/B.NFX";
  app.update();
  ASSERT_TRUE(room().current);
  EXPECT_EQ(room().current->first, "/MOVIES/B.NFX");
  EXPECT_FALSE(current_image() == first);
  // The id is noted before the handle is given up, since it can be looked up later without keeping
  // the image alive as the test's own handle would.
  const auto first_id = first.id();
  first = {};
  app.update();
  EXPECT_FALSE(images().contains(first_id));  // A went whole, its image too

  // When B's last picture (5) is due it has ended; the next frame starts it again from that
  // time, in the same image, which keeps the last frame shown until the new frame 0 comes.
  ASSERT_TRUE(until_shows(b_frames[0]));
  const auto b_image = current_image();
  // One step of 0.22 s makes index 5, B's last, due. This update marks the end, and the restart
  // follows in the next one, with 0.22 as the new start so that frame 0 is due again.
  advance(5.5 / 25.0);
  ASSERT_TRUE(room().current);
  EXPECT_TRUE(room().current->second.ended);
  app.update();
  ASSERT_TRUE(room().current);
  EXPECT_TRUE(current_image() == b_image);
  EXPECT_FALSE(room().current->second.ended);
  EXPECT_NEAR(room().current->second.start, 5.5 / 25.0, 1e-9);
  ASSERT_TRUE(until_shows(b_frames[0]));
}

TEST_F(FilmRoom, AWantedMovieThatCannotBeOpenedWarnsOnceAndIsNotReadAgain) {
  // One path is not on the disc and the other names three bytes that are no movie; finding the
  // file and reading it must be remembered as failures alike.
  for (const char* path : {"/MOVIES/MISSING.NFX", "/MOVIES/BAD.NFX"}) {
    SCOPED_TRACE(path);
    // Made anew for each path, so the warning counts start from zero.
    sound_disc::LogCapture log;
    const auto warnings = [&] {  // lines naming the path
      std::istringstream text(log.str());
      std::size_t count = 0;
      for (std::string line; std::getline(text, line);) count += line.find(path) != std::string::npos ? 1 : 0;
      return count;
    };
    room().wanted = path;
    // Thirty updates with the same wish would give thirty warnings if the failure were not
    // remembered.
    for (int frame = 0; frame < 30; ++frame) app.update();
    EXPECT_FALSE(room().current);
    EXPECT_EQ(warnings(), 1u);

    // Another movie plays meanwhile; wanting the broken one again finds it remembered: the disc
    // does not change under the menus.
    room().wanted = "/MOVIES/A.NFX";
    app.update();
    ASSERT_TRUE(room().current);
    room().wanted = path;
    for (int frame = 0; frame < 30; ++frame) app.update();
    EXPECT_FALSE(room().current);
    EXPECT_EQ(warnings(), 1u);

    // So does wanting nothing in between.
    room().wanted.reset();
    app.update();
    room().wanted = path;
    app.update();
    EXPECT_EQ(warnings(), 1u);
  }
}

TEST_F(FilmRoom, ClearingWantedOrLeavingTheMenusStopsTheMovieAndReleasesItsImage) {
  room().wanted = "/MOVIES/A.NFX";
  app.update();
  ASSERT_TRUE(room().current);
  const auto id = current_image().id();
  room().wanted.reset();
  app.update();
  EXPECT_FALSE(room().current);
  // The movie goes in the first update, but its image may stay in the assets until the next, so
  // the check waits one more frame.
  app.update();
  EXPECT_FALSE(images().contains(id));

  room().wanted = "/MOVIES/MISSING.NFX";  // tried again every frame, never current
  app.update();
  app.update();
  EXPECT_FALSE(room().current);

  room().wanted = "/MOVIES/B.NFX";
  app.update();
  ASSERT_TRUE(room().current);
  app.world().resource_mut<engine::NextState<kovo_game::Screen>>().set(kovo_game::Screen::Loading);
  app.update();
  // Leaving clears the wish as well as the movie; were it kept, coming back to the menus would
  // start the old movie unasked.
  EXPECT_FALSE(room().wanted);
  EXPECT_FALSE(room().current);
  app.update();
  EXPECT_FALSE(room().current);  // film_room runs only in the menus
}

}  // namespace
}  // namespace movie_test
