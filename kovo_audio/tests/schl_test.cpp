#include "kovo_audio/sound/schl.hpp"

#include "kovo_audio/sound/adpcm.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace schl_test {
namespace {

using namespace kovo_audio;
using kovo_testkit::pt_xa_header;
using kovo_testkit::SchlChannel;
using kovo_testkit::SchlWriter;
using kovo_testkit::xa_frame;
using kovo_testkit::xa_raw_frame;

// Shift code 12 makes a code its own sample over predictor 0.
std::vector<std::uint8_t> literal_frame(std::initializer_list<std::int8_t> codes) {
  std::array<std::int8_t, 28> c{};
  std::copy(codes.begin(), codes.end(), c.begin());
  return xa_frame(0, 12, c);
}

SchlChannel channel(std::initializer_list<std::vector<std::uint8_t>> frames) {
  return SchlChannel{0, 0, std::vector<std::vector<std::uint8_t>>(frames)};
}

std::vector<std::int16_t> read_all(schl::Reader& r, std::size_t most = 100000) {
  std::vector<std::int16_t> out;
  while (out.size() < most) {
    const auto s = r.next();
    if (!s) break;
    out.push_back(*s);
  }
  return out;
}

std::shared_ptr<const std::vector<std::uint8_t>> shared(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

TEST(Schl, DecodesTwoChannelsInterleavedAcrossChunks) {
  SchlWriter w;
  w.header(pt_xa_header(32000, 2, 60));
  const SchlChannel a[] = {channel({literal_frame({1, 2, 3})}), channel({literal_frame({-1, -2, -3})})};
  w.data(3, a);
  const SchlChannel b[] = {channel({literal_frame({4})}), channel({literal_frame({-4})})};
  w.chunk("SCxx", std::vector<std::uint8_t>(5, 0));  // an unknown chunk is skipped
  w.data(1, b).end();
  const auto all = schl::streams(w.bytes());
  ASSERT_TRUE(all) << all.error().to_string();
  ASSERT_EQ(all->size(), 1u);
  const schl::Stream& s = all->front();
  EXPECT_EQ(s.start, 0u);
  EXPECT_EQ(s.end, w.size());
  const Clip clip = s.decode(w.bytes());
  EXPECT_EQ(clip.rate, 32000u);
  EXPECT_EQ(clip.channels, 2);
  EXPECT_EQ(clip.samples, (std::vector<std::int16_t>{1, -1, 2, -2, 3, -3, 4, -4}));
}

TEST(Schl, RawFramesSetTheHistoryOfTheNextFrame) {
  std::array<std::int16_t, 28> raw{};
  raw.fill(9);
  SchlWriter w;
  w.header(pt_xa_header(22050, 1, 56));
  const SchlChannel c[] = {SchlChannel{5, 6, {xa_raw_frame(1000, 0, raw), xa_frame(1, 4, {})}}};
  w.data(29, c).end();
  const Clip clip = schl::Stream::at(w.bytes(), 0)->decode(w.bytes());
  ASSERT_EQ(clip.samples.size(), 29u);
  EXPECT_EQ(clip.samples[0], 9);
  EXPECT_EQ(clip.samples[28], 937);  // (240 * 1000) >> 8
}

TEST(Schl, FindsStreamsOnTheGridAndBehindTheLastOne) {
  const auto one = [](std::int8_t v) {
    SchlWriter w;
    w.header(pt_xa_header(22050, 1, 28));
    const SchlChannel c[] = {channel({literal_frame({v})})};
    w.data(1, c).end();
    return w.bytes();
  };
  SchlWriter w;
  w.raw(one(1));  // at 0
  w.raw(one(2));  // directly behind the first: found
  w.raw(std::vector<std::uint8_t>(3, 0xAA));
  const std::size_t off_grid = w.size();
  w.raw(one(3));  // neither on the grid nor behind a stream: not found
  w.align(16);
  const std::size_t on_grid = w.size();
  w.raw(one(4));
  const auto all = schl::streams(w.bytes());
  ASSERT_TRUE(all) << all.error().to_string();
  ASSERT_EQ(all->size(), 3u);
  ASSERT_NE(off_grid % 16, 0u);
  EXPECT_EQ((*all)[2].start, on_grid);
  std::vector<std::int16_t> firsts;
  for (const auto& s : *all) firsts.push_back(s.decode(w.bytes()).samples.at(0));
  EXPECT_EQ(firsts, (std::vector<std::int16_t>{1, 2, 4}));
}

TEST(Schl, StreamErrors) {
  std::vector<std::uint8_t> bytes(0x1a0 + 16, 0);
  const auto missing = schl::Stream::at(bytes, 0x1a0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "no SCHl block at 0x1a0");

  SchlWriter vag;
  vag.header(kovo_testkit::pt_header(std::vector<kovo_testkit::PtTag>{{0x85, 28}})).end();
  EXPECT_EQ(schl::streams(vag.bytes()).error().message(), "SCHl stream is not XA");

  SchlWriter cut;
  cut.header(std::vector<std::uint8_t>{'P', 'T', 0, 0, 0x85});
  EXPECT_EQ(schl::streams(cut.bytes()).error().message(), "PT tag without a length");
  EXPECT_TRUE(schl::streams(std::vector<std::uint8_t>{'S', 'C', 'H', 'l', 0, 0, 0}).value().empty());
}

TEST(Schl, SmallHeaderSizesPutTheDataBehindTheHeaderFields) {
  for (std::uint32_t h = 0; h <= 9; ++h) {
    SchlWriter w;
    w.header(pt_xa_header(22050, 1, 28), h);
    const auto s = schl::Stream::at(w.bytes(), 0);
    ASSERT_TRUE(s) << h;
    EXPECT_EQ(s->data, h == 9 ? 9u : 8u) << h;
  }
}

TEST(Schl, ChunkWalkEnds) {
  const SchlChannel c[] = {channel({literal_frame({7})})};
  {
    // A chunk size below 8 ends the stream at that chunk.
    SchlWriter w;
    w.header(pt_xa_header(22050, 1, 56)).data(1, c);
    const std::size_t bad = w.size();
    w.chunk("SCDl", std::vector<std::uint8_t>(40, 0), 4).data(1, c).end();
    const auto s = schl::Stream::at(w.bytes(), 0);
    EXPECT_EQ(s->end, bad);
    EXPECT_EQ(s->decode(w.bytes()).samples, (std::vector<std::int16_t>{7}));
  }
  {
    // Without "SCEl" the stream ends where no further chunk header fits.
    SchlWriter w;
    w.header(pt_xa_header(22050, 1, 56)).data(1, c).raw(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    EXPECT_EQ(schl::Stream::at(w.bytes(), 0)->end, w.size() - 5);
  }
  {
    // An "SCEl" whose size runs past the file ends the stream at the file's end.
    SchlWriter w;
    w.header(pt_xa_header(22050, 1, 56)).data(1, c).end(1000);
    EXPECT_EQ(schl::Stream::at(w.bytes(), 0)->end, w.size());
  }
}

TEST(Schl, EmptyChunksAndSilentChannels) {
  SchlWriter w;
  w.header(pt_xa_header(22050, 2, 100));
  const SchlChannel zero[] = {channel({literal_frame({5})}), channel({literal_frame({6})})};
  w.data(0, zero);  // n = 0: no samples
  // The second channel's offset points past its chunk: it stays silent while the first plays.
  const SchlChannel two[] = {channel({literal_frame({1, 2})}), channel({literal_frame({3, 4})})};
  w.data(2, two, std::vector<std::uint32_t>{0, 5000});
  // A channel with data for one frame of a chunk of 30 samples: the rest of it stays silent.
  const SchlChannel short_one[] = {channel({literal_frame({5})}), channel({literal_frame({-6})})};
  w.data(30, short_one).end();
  const Clip clip = schl::Stream::at(w.bytes(), 0)->decode(w.bytes());
  ASSERT_EQ(clip.samples.size(), 4u + 60u);
  EXPECT_EQ(std::vector<std::int16_t>(clip.samples.begin(), clip.samples.begin() + 6),
            (std::vector<std::int16_t>{1, 0, 2, 0, 5, -6}));
  EXPECT_EQ(clip.samples[4 + 57], 0);  // the second channel ran out of frames after one
}

TEST(SchlReader, RepeatWrapsToTheFirstSampleAndAnEmptyStreamEnds) {
  SchlWriter w;
  w.header(pt_xa_header(22050, 1, 56));
  const SchlChannel a[] = {channel({literal_frame({1, 2})})};
  const SchlChannel b[] = {channel({literal_frame({3})})};
  w.data(2, a).data(1, b).end();
  const auto s = schl::Stream::at(w.bytes(), 0);
  schl::Reader looping(*s, shared(w.bytes()), true);
  EXPECT_EQ(read_all(looping, 7), (std::vector<std::int16_t>{1, 2, 3, 1, 2, 3, 1}));
  schl::Reader once(*s, shared(w.bytes()), false);
  EXPECT_EQ(read_all(once), (std::vector<std::int16_t>{1, 2, 3}));
  EXPECT_FALSE(once.next());

  SchlWriter empty;
  const SchlChannel none[] = {channel({literal_frame({1})})};
  empty.header(pt_xa_header(22050, 1, 56)).data(0, none).end();
  schl::Reader idle(*schl::Stream::at(empty.bytes(), 0), shared(empty.bytes()), true);
  EXPECT_FALSE(idle.next());

  // A chunk size below 8 stops even a repeating reader.
  SchlWriter stop;
  stop.header(pt_xa_header(22050, 1, 56)).data(2, a);
  auto stream = *schl::Stream::at(stop.bytes(), 0);
  stop.chunk("SCDl", {}, 3);
  stream.end = stop.size();
  schl::Reader stops(stream, shared(stop.bytes()), true);
  EXPECT_EQ(read_all(stops, 10), (std::vector<std::int16_t>{1, 2}));
}

TEST(SchlReader, ARestartReadsAsANewReaderAndAllocatesNothing) {
  SchlWriter w;
  w.header(pt_xa_header(22050, 1, 56));
  const SchlChannel a[] = {channel({literal_frame({1, 2})})};
  const SchlChannel b[] = {channel({literal_frame({3})})};
  w.data(2, a).data(1, b).end();
  const auto bytes = shared(w.bytes());
  const auto s = schl::Stream::at(w.bytes(), 0);
  schl::Reader reader(*s, bytes, false);
  EXPECT_EQ(read_all(reader, 2), (std::vector<std::int16_t>{1, 2}));
  {
    const kovo_testkit::Meter meter;
    reader.restart(*s, bytes, false);
    std::int16_t first = 0;
    ASSERT_TRUE(reader.read(first));  // the first chunk decodes into the kept buffer
    EXPECT_EQ(first, 1);
    EXPECT_EQ(meter.count(), 0u);
  }
  EXPECT_EQ(read_all(reader), (std::vector<std::int16_t>{2, 3}));
  // On another stream, repeating: that stream's samples over and over.
  SchlWriter other;
  other.header(pt_xa_header(22050, 1, 56)).data(1, b).end();
  reader.restart(*schl::Stream::at(other.bytes(), 0), shared(other.bytes()), true);
  EXPECT_EQ(read_all(reader, 3), (std::vector<std::int16_t>{3, 3, 3}));
}

TEST(SchlReader, AReadOfManySamplesGivesTheSameSamplesAcrossChunksAndWrapsAndStopsShortAtTheEnd) {
  SchlWriter w;
  w.header(pt_xa_header(22050, 1, 56));
  const SchlChannel a[] = {channel({literal_frame({1, 2})})};
  const SchlChannel b[] = {channel({literal_frame({3})})};
  w.data(2, a).data(1, b).end();
  const auto s = schl::Stream::at(w.bytes(), 0);
  // (repeat, samples asked, samples given)
  for (const auto& [repeat, asked, given] : {std::tuple{true, 8u, 8u}, std::tuple{false, 8u, 3u},
                                             std::tuple{false, 2u, 2u}, std::tuple{true, 0u, 0u}}) {
    schl::Reader bulk(*s, shared(w.bytes()), repeat);
    schl::Reader single(*s, shared(w.bytes()), repeat);
    std::vector<std::int16_t> got(asked, -1);
    EXPECT_EQ(bulk.read(got), given) << repeat << " " << asked;
    got.resize(given);
    EXPECT_EQ(got, read_all(single, given)) << repeat << " " << asked;
    // Both readers go on from the same place.
    EXPECT_EQ(bulk.next(), single.next()) << repeat << " " << asked;
  }
}

TEST(Schl, DeclaredCountsAreCutToTheData) {
  // n is cut to the patch's count and to 28 samples per 15 bytes of each channel's share.
  EXPECT_EQ(schl::chunk_samples(1000, 4 + 15 * 3, 1, 5000), 28u * 4);
  EXPECT_EQ(schl::chunk_samples(1000, 2 * (4 + 15 * 3), 2, 5000), 28u * 4);
  EXPECT_EQ(schl::chunk_samples(1000, 64, 1, 30), 30u);
  EXPECT_EQ(schl::chunk_samples(10, 64, 1, 30), 10u);
  EXPECT_EQ(schl::chunk_samples(10, 3, 4, 30), 0u);

  SchlWriter w;
  w.header(pt_xa_header(22050, 1, 0xFFFFFFFF));
  const SchlChannel c[] = {channel({literal_frame({1})})};
  w.data(0xFFFFFFFF, c).end();
  const auto s = schl::Stream::at(w.bytes(), 0);
  ASSERT_TRUE(s);
  EXPECT_LE(schl::decode_reservation(*s), 2 * w.size());
  const Clip clip = s->decode(w.bytes());
  EXPECT_EQ(clip.samples.size(), 56u);  // what 19 bytes of channel data can code
  EXPECT_EQ(clip.samples[0], 1);
}

// Hostile shapes stay within a small multiple of their bytes.
TEST(Schl, HostileShapesStayBounded) {
  std::vector<std::vector<std::uint8_t>> shapes;
  {
    // Huge declared counts over a byte of data, chunk after chunk.
    SchlWriter w;
    w.header(pt_xa_header(22050, 1, 0xFFFFFFFF));
    const SchlChannel c[] = {SchlChannel{0, 0, {{0x00}}}};
    for (int i = 0; i < 2000; ++i) w.data(0xFFFFFFFF, c);
    shapes.push_back(w.bytes());
  }
  {
    // The most channels a header allows, all pointing at one byte after a long table.
    SchlWriter w;
    w.header(pt_xa_header(22050, 0xFFFF, 0xFFFFFFFF));
    std::vector<SchlChannel> cs(1);
    cs[0].frames.push_back(std::vector<std::uint8_t>(200, 0x11));
    w.data(0xFFFFFFFF, cs, std::vector<std::uint32_t>(0xFFFF, 0));
    shapes.push_back(w.bytes());
  }
  {
    // Sample count 0xFFFFFFFF over one byte.
    SchlWriter w;
    w.header(pt_xa_header(22050, 2, 0xFFFFFFFF)).raw(std::vector<std::uint8_t>{0});
    shapes.push_back(w.bytes());
  }
  for (const auto& bytes : shapes) {
    kovo_testkit::Meter meter(std::size_t{1} << 30);
    const auto all = schl::streams(bytes);
    ASSERT_TRUE(all);
    std::size_t samples = 0;
    for (const auto& s : *all) samples += s.decode(bytes).samples.size();
    schl::Reader r(all->front(), shared(bytes), true);
    for (int i = 0; i < 100000 && r.next(); ++i) {
    }
    EXPECT_LE(meter.peak(), kovo_testkit::budget(bytes.size())) << samples;
    EXPECT_EQ(meter.refused(), 0u);
    EXPECT_LT(meter.elapsed(), 10.0);
  }
}

}  // namespace
}  // namespace schl_test
