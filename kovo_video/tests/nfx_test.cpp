/*
 * Builds small NFX files in memory with NfxWriter, runs Movie::parse on them and compares the
 * result byte for byte. Valid input must give one joined video stream, plus an audio stream that
 * is absent when the file has no audio chunks. Failing input must give an exact error text. The
 * last test parses under an allocation meter.
 */
#include "kovo_video/nfx.hpp"

#include "testkit/media/nfx_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace nfx_test {
namespace {

using kovo_testkit::NfxWriter;
using kovo_video::nfx::Movie;

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

// Gives a successful parse the text "(parsed)", so a case that wrongly succeeds shows up as a
// plain text mismatch.
std::string error_of(const std::vector<std::uint8_t>& file) {
  const auto m = Movie::parse(file);
  return m ? "(parsed)" : m.error().message();
}

TEST(Nfx, SplitsVideoAndAudioInFileOrder) {
  NfxWriter w;
  w.chunk("SCHl", bytes({1, 2}));
  w.video(bytes({0xA0, 0xA1, 0xA2}));
  w.chunk("SCCl", bytes({3}));
  w.video(bytes({}));  // empty: adds nothing
  w.chunk("SCDl", bytes({4, 5, 6}));
  w.chunk("S", bytes({9}));     // "S" and three zero bytes: skipped
  w.chunk("SCFl", bytes({9}));  // not an audio tag
  w.chunk("SCDL", bytes({9}));  // upper-case L: skipped
  w.chunk("lSCD", bytes({9}));
  w.video(bytes({0xA3}));
  w.chunk("SCEl", {});
  w.chunk("SCLl", bytes({7}));
  w.raw(bytes({1, 2, 3, 4, 5, 6, 7}));  // trailing bytes short of a chunk header
  const auto m = Movie::parse(w.bytes());
  ASSERT_TRUE(m) << m.error().to_string();
  EXPECT_EQ(m->video, bytes({0xA0, 0xA1, 0xA2, 0xA3}));
  // Audio chunks keep their headers in the parsed stream, so the expected bytes come from the same
  // writer; the video above is bare payload.
  NfxWriter audio;
  audio.chunk("SCHl", bytes({1, 2})).chunk("SCCl", bytes({3})).chunk("SCDl", bytes({4, 5, 6}));
  audio.chunk("SCEl", {}).chunk("SCLl", bytes({7}));
  ASSERT_TRUE(m->audio);
  EXPECT_EQ(*m->audio, audio.bytes());
}

TEST(Nfx, VideoOnlyHasNoAudioAndTrailingBytesAreIgnored) {
  // Stops at 7 because 8 bytes would already make a whole chunk header.
  for (std::size_t trailing = 0; trailing < 8; ++trailing) {
    NfxWriter w;
    w.video(bytes({1, 2, 3})).raw(std::vector<std::uint8_t>(trailing, 0xEE));
    const auto m = Movie::parse(w.bytes());
    ASSERT_TRUE(m) << trailing;
    EXPECT_FALSE(m->audio);
    EXPECT_EQ(m->video, bytes({1, 2, 3}));
  }
}

TEST(Nfx, Failures) {
  NfxWriter audio_only;
  audio_only.chunk("SCHl", bytes({1})).chunk("SCEl", {});
  NfxWriter empty_video;
  empty_video.video({}).video({});
  NfxWriter small;
  // The video chunk takes 8 + 1 = 9 bytes and the padding chunk 8 + 7983 = 7991, which puts the
  // last chunk at 8000 = 0x1f40. Its declared size 4 is less than the header alone.
  small.video(bytes({1})).chunk("PAD ", std::vector<std::uint8_t>(8000 - 9 - 8, 0)).chunk("MPCh", {}, 4);
  NfxWriter past_end;
  past_end.video(bytes({1}));
  // Header and payload take 11 bytes, one less than the declared 12.
  past_end.chunk("MPCh", bytes({1, 2, 3}), 12);
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {bytes({'M', 'P', 'C', 'h', 8, 0, 0}), "NFX without video"},
      {audio_only.bytes(), "NFX without video"},
      {empty_video.bytes(), "NFX without video"},
      {small.bytes(), "NFX chunk at 0x1f40 has size 4"},
      {past_end.bytes(), "NFX chunk at 0x9 has size 12"},
  };
  for (const auto& [file, message] : cases) EXPECT_EQ(error_of(file), message);
  EXPECT_EQ(Movie::parse(audio_only.bytes()).error().to_string(), "unexpected data: NFX without video");
}

TEST(Nfx, WorkFollowsTheBytes) {
  NfxWriter w;
  // 40000 tiny chunks, 380,000 bytes in all, make a memory cost per chunk stand out.
  for (int i = 0; i < 20000; ++i) w.video(bytes({i & 0xFF})).chunk("SCDl", bytes({1, 2}));
  kovo_testkit::Meter meter(std::size_t{1} << 30);
  const auto m = Movie::parse(w.bytes());
  ASSERT_TRUE(m);
  EXPECT_LE(meter.peak(), kovo_testkit::budget(w.size(), 4, 0));
  EXPECT_EQ(meter.refused(), 0u);
}

}  // namespace
}  // namespace nfx_test
