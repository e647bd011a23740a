// Movie decoding speed: our MPEG-2 decoder beside libavcodec's on the same 720 x 480 stream, both
// single-threaded, in frames per second; the RGBA conversion per picture, the NFX split in MB/s and
// the whole-stream SCHl decode in samples per second. The stream is made once by libavcodec's
// MPEG-2 encoder from a moving synthetic picture: about 6 Mbit/s, 60 pictures, GOP 15 with two B
// pictures. Both decoders are given the whole elementary stream: ours scans it for start codes
// and libavcodec's parser splits it into pictures. BM_DecodeSideBySide decodes it with both in
// each iteration and reports the ratio.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include "kovo_audio/sound/schl.hpp"
#include "kovo_video/mpeg2.hpp"
#include "kovo_video/nfx.hpp"
#include "testkit/media/nfx_writer.hpp"
#include "testkit/media/sound_writer.hpp"

namespace {

constexpr int kWidth = 720, kHeight = 480, kFrames = 60;

struct Encoded {
  std::vector<std::uint8_t> stream;  // the elementary stream, whole
  // The same bytes with the zero padding libavcodec's parser reads past the end.
  std::vector<std::uint8_t> padded;
};

// A picture that moves: a drifting gradient, a bouncing bright box and fine texture.
void draw(AVFrame* f, int t) {
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0];
    for (int x = 0; x < kWidth; ++x) {
      const int texture = ((x * 7 + y * 13 + t * 3) % 23) - 11;
      int v = 40 + ((x + 2 * t) % 256) / 2 + ((y + t) % 128) / 2 + texture;
      const int bx = 100 + (t * 9) % 400, by = 80 + (t * 5) % 260;
      if (x >= bx && x < bx + 120 && y >= by && y < by + 90) v = 220 - (x - bx) / 2;
      row[x] = static_cast<std::uint8_t>(std::clamp(v, 16, 235));
    }
  }
  for (int p = 1; p < 3; ++p) {
    for (int y = 0; y < kHeight / 2; ++y) {
      std::uint8_t* row = f->data[p] + static_cast<std::ptrdiff_t>(y) * f->linesize[p];
      for (int x = 0; x < kWidth / 2; ++x)
        row[x] = static_cast<std::uint8_t>(128 + ((x * p + y + t * 2) % 64) - 32);
    }
  }
}

const Encoded& encoded() {
  static const Encoded e = [] {
    Encoded out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = kWidth;
    c->height = kHeight;
    c->time_base = AVRational{1, 30};
    c->framerate = AVRational{30, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->bit_rate = 6000000;
    c->rc_max_rate = 8000000;
    c->rc_buffer_size = 1835008;
    c->gop_size = 15;
    c->max_b_frames = 2;
    c->thread_count = 1;
    if (avcodec_open2(c, codec, nullptr) < 0) std::abort();
    AVFrame* f = av_frame_alloc();
    f->format = c->pix_fmt;
    f->width = kWidth;
    f->height = kHeight;
    av_frame_get_buffer(f, 0);
    AVPacket* pkt = av_packet_alloc();
    const auto drain = [&] {
      while (avcodec_receive_packet(c, pkt) == 0) {
        out.stream.insert(out.stream.end(), pkt->data, pkt->data + pkt->size);
        av_packet_unref(pkt);
      }
    };
    for (int t = 0; t < kFrames; ++t) {
      av_frame_make_writable(f);
      draw(f, t);
      f->pts = t;
      avcodec_send_frame(c, f);
      drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    out.padded = out.stream;
    out.padded.resize(out.stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return out;
  }();
  return e;
}

int decode_ours() {
  auto d = kovo_video::mpeg2::Decoder::make(encoded().stream);
  if (!d) return -1;
  int n = 0;
  for (;;) {
    auto f = d->next_frame();
    if (!f) return -1;
    if (!*f) break;
    benchmark::DoNotOptimize((*f)->y.data());
    ++n;
  }
  return n;
}

int decode_libavcodec() {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->thread_count = 1;
  if (avcodec_open2(c, codec, nullptr) < 0) return -1;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  int n = 0;
  const auto drain = [&] {
    while (avcodec_receive_frame(c, f) == 0) {
      benchmark::DoNotOptimize(f->data[0]);
      ++n;
      av_frame_unref(f);
    }
  };
  // The whole stream through libavcodec's own parser, which finds the pictures' start codes as
  // our decoder does, rather than packets the encoder split already.
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
  if (parser == nullptr) return -1;
  const std::uint8_t* at = encoded().padded.data();
  int left = static_cast<int>(encoded().stream.size());
  for (bool flushed = false; !flushed;) {
    // With nothing left, one more call hands over the last picture the parser holds.
    flushed = left == 0;
    const int used =
        av_parser_parse2(parser, c, &pkt->data, &pkt->size, at, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (used < 0) break;
    at += used;
    left -= used;
    if (pkt->size > 0) {
      avcodec_send_packet(c, pkt);
      drain();
    }
  }
  av_parser_close(parser);
  avcodec_send_packet(c, nullptr);
  drain();
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  return n;
}

// The stream's B pictures, from the coding type of every picture header.
int b_pictures() {
  const std::vector<std::uint8_t>& s = encoded().stream;
  int n = 0;
  for (std::size_t i = 0; i + 6 <= s.size(); ++i) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0 && ((s[i + 5] >> 3) & 7) == 3) ++n;
  }
  return n;
}

void report_frames(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
  state.counters["Mbit/s"] = static_cast<double>(encoded().stream.size()) * 8 * 30 / kFrames / 1e6;
}

void BM_DecodeOurs(benchmark::State& state) {
  encoded();  // made once, outside the timing
  for (auto _ : state) {
    if (decode_ours() != kFrames) state.SkipWithError("our decoder failed");
  }
  report_frames(state);
}
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond);

void BM_DecodeLibavcodec(benchmark::State& state) {
  encoded();  // made once, outside the timing
  for (auto _ : state) {
    if (decode_libavcodec() != kFrames) state.SkipWithError("libavcodec failed");
  }
  report_frames(state);
}
BENCHMARK(BM_DecodeLibavcodec)->Unit(benchmark::kMillisecond);

// The thread's own CPU time in milliseconds: on a busy machine it leaves out the time the thread
// waited for a processor.
double thread_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Both decoders in every iteration: CPU milliseconds per picture of each and ours over theirs,
// beside the goal of at most 1.0 ("vs_goal", at most 1 meets it).
void BM_DecodeSideBySide(benchmark::State& state) {
  encoded();  // made once, outside the timing
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double t0 = thread_ms();
    if (decode_ours() != kFrames) state.SkipWithError("our decoder failed");
    const double t1 = thread_ms();
    if (decode_libavcodec() != kFrames) state.SkipWithError("libavcodec failed");
    const double t2 = thread_ms();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations()) * kFrames;
  state.counters["ours_ms_per_frame"] = ours / n;
  state.counters["libavcodec_ms_per_frame"] = theirs / n;
  state.counters["ratio"] = ours / theirs;
  state.counters["B_pictures"] = b_pictures();
  state.counters["goal"] = 1.0;
  state.counters["vs_goal"] = ours / theirs / 1.0;
}
BENCHMARK(BM_DecodeSideBySide)->Unit(benchmark::kMillisecond);

void BM_ToRgba(benchmark::State& state) {
  auto d = kovo_video::mpeg2::Decoder::make(encoded().stream);
  const auto frame = d->next_frame();
  if (!frame || !*frame) {
    state.SkipWithError("no picture");
    return;
  }
  std::vector<std::uint8_t> rgba;
  for (auto _ : state) {
    (*frame)->to_rgba(rgba);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ToRgba)->Unit(benchmark::kMicrosecond);

void BM_NfxParse(benchmark::State& state) {
  static const std::vector<std::uint8_t> audio = kovo_testkit::schl_stream(22050, 2, 4000, 40);
  static const std::vector<std::uint8_t> file = kovo_testkit::nfx_movie(encoded().stream, audio, 8192);
  for (auto _ : state) {
    auto m = kovo_video::nfx::Movie::parse(file);
    if (!m) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_NfxParse)->Unit(benchmark::kMicrosecond);

void BM_SchlDecode(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = kovo_testkit::schl_stream(22050, 2, 20000, 40);
  const auto streams = kovo_audio::schl::streams(file);
  if (!streams || streams->empty()) {
    state.SkipWithError("no stream");
    return;
  }
  std::size_t samples = 0;
  for (auto _ : state) {
    const auto clip = streams->front().decode(file);
    samples += clip.samples.size();
    benchmark::DoNotOptimize(clip.samples.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(samples));
}
BENCHMARK(BM_SchlDecode)->Unit(benchmark::kMillisecond);

}  // namespace
