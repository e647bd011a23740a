#include "kovo_audio/sound/bank.hpp"

#include "testkit/bytes/writer.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace bank_test {
namespace {

using kovo_audio::bank::Bank;
using kovo_testkit::BankSound;
using kovo_testkit::PtTag;

// VAG predictor 0 at shift 12 makes every code its own sample.
std::vector<std::uint8_t> literal_vag(std::initializer_list<std::int8_t> codes) {
  std::array<std::int8_t, 28> c{};
  std::copy(codes.begin(), codes.end(), c.begin());
  return kovo_testkit::vag_frame(0, 12, 0, c);
}

std::vector<std::uint8_t> literal_xa(std::initializer_list<std::int8_t> codes) {
  std::array<std::int8_t, 28> c{};
  std::copy(codes.begin(), codes.end(), c.begin());
  return kovo_testkit::xa_frame(0, 12, c);
}

std::vector<std::uint8_t> bank_of(std::vector<std::optional<BankSound>> slots) {
  return kovo_testkit::bnkl_bank(slots);
}

BankSound mono(std::uint32_t samples, std::vector<std::uint8_t> data, std::vector<PtTag> more = {}) {
  BankSound s;
  s.tags = {{0x85, samples}};
  s.tags.insert(s.tags.end(), more.begin(), more.end());
  s.channels.push_back(std::move(data));
  return s;
}

TEST(Bank, DecodesVagAndXaSoundsWithTheirPatchFields) {
  auto stereo = mono(3, literal_vag({1, 2, 3}), {{0x82, 2}, {0x84, 32000}, {0x86, 1}, {0x87, 3}});
  stereo.channels.push_back(literal_vag({-4, -5, -6}));
  const auto bytes = bank_of({stereo, std::nullopt, mono(4, literal_xa({7, 6, 5, 4}), {{0xA0, 10}})});
  const auto bank = Bank::parse(bytes);
  ASSERT_TRUE(bank) << bank.error();
  EXPECT_EQ(bank->base, 0u);
  ASSERT_EQ(bank->patches.size(), 3u);
  EXPECT_FALSE(bank->patches[1]);

  const auto a = bank->clip(0);
  ASSERT_TRUE(a) << a.error();
  // Frame by frame: a0 b0 a1 b1 a2 b2.
  EXPECT_EQ(a->samples, (std::vector<std::int16_t>{1, -4, 2, -5, 3, -6}));
  EXPECT_EQ(a->channels, 2);
  EXPECT_EQ(a->rate, 32000u);
  EXPECT_EQ(a->loop, (std::pair<std::uint32_t, std::uint32_t>{1, 3}));

  const auto b = bank->clip(2);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->samples, (std::vector<std::int16_t>{7, 6, 5, 4}));
  EXPECT_EQ(b->rate, 22050u);
  EXPECT_FALSE(b->loop);
}

TEST(Bank, ChannelsArePaddedWithZerosOrCut) {
  // A sound's data runs to the end of the file: 2 samples cut the first sound's frame short (the
  // second sound's frame behind it is never reached), and 40 samples of the last sound, whose
  // data is one frame of 28, end in zeros.
  const auto bytes = bank_of({mono(2, literal_vag({5, 4, 3})), mono(40, literal_vag({-7, 6}))});
  const auto bank = Bank::parse(bytes);
  ASSERT_TRUE(bank);
  EXPECT_EQ(bank->clip(0)->samples, (std::vector<std::int16_t>{5, 4}));
  const auto padded = bank->clip(1);
  ASSERT_TRUE(padded);
  ASSERT_EQ(padded->samples.size(), 40u);
  EXPECT_EQ(padded->samples[0], -7);
  EXPECT_EQ(padded->samples[1], 6);
  EXPECT_TRUE(
      std::all_of(padded->samples.begin() + 28, padded->samples.end(), [](auto s) { return s == 0; }));
}

TEST(Bank, DataAtTheFilesEndDecodesToZeros) {
  // Table of one slot (24 bytes), then a 14-byte header whose channel offset is the file's
  // length: no data at all, five zeros.
  const PtTag tags[] = {{0x85, 5}, {0x88, 38, 4}};
  const auto header = kovo_testkit::pt_header(tags);
  kovo_testkit::Writer w;
  w.text("BNKl").u16_le(0).u16_le(1).fill(12).u32_le(4).raw(header);
  ASSERT_EQ(w.size(), 38u);
  const auto bank = Bank::parse(w.bytes());
  ASSERT_TRUE(bank) << bank.error();
  const auto clip = bank->clip(0);
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_EQ(clip->samples, std::vector<std::int16_t>(5, 0));
}

TEST(Bank, FindsTheBankOfAnAbkFile) {
  kovo_testkit::AbkFile abk;
  abk.bank = bank_of({mono(2, literal_vag({5, 6}))});
  const auto pointed = kovo_testkit::abk_file(abk);
  const auto found = Bank::parse(pointed);
  ASSERT_TRUE(found) << found.error();
  EXPECT_GT(found->base, 0u);
  EXPECT_EQ(found->clip(0)->samples, (std::vector<std::int16_t>{5, 6}));

  // The offset at 0x1C pointing elsewhere: the bank is found by searching the file.
  auto searched = pointed;
  searched[0x1C] = 3;
  searched[0x1D] = searched[0x1E] = searched[0x1F] = 0;
  const auto again = Bank::parse(searched);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->base, found->base);

  // No "BNKl" anywhere: a bank without slots.
  const std::vector<std::uint8_t> bare = {'A', 'B', 0, 0};
  const auto empty = Bank::parse(bare);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->patches.empty());
  EXPECT_EQ(empty->clip(0).error().message(), "bank sound 0");
}

TEST(Bank, EveryFailure) {
  const auto good = bank_of({mono(1, literal_vag({1}))});
  auto past = good;
  past[20] = 0xF0;  // the slot's header offset points past the file
  BankSound no_data = mono(1, {});
  no_data.data_tags = false;
  BankSound two = mono(1, literal_vag({1}), {{0x82, 2}});
  BankSound far = mono(1, {});
  far.data_tags = false;
  far.tags.push_back({0x88, 0x100000, 4});

  struct Case {
    const char* shape;
    std::vector<std::uint8_t> bytes;
    std::size_t index;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no magic", {'X', 'Y', 'Z', 'W'}, 0, "not a BNKl or ABK sound bank"},
      {"one byte", {'A'}, 0, "not a BNKl or ABK sound bank"},
      {"short header", {'B', 'N', 'K', 'l', 0, 0, 1}, 0, "BNKl header cut short"},
      {"short table",
       {'B', 'N', 'K', 'l', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       0,
       "BNKl offset table cut short"},
      {"header past the file", past, 0, "no PT patch header"},
      {"index past the table", good, 1, "bank sound 1"},
      {"empty slot", bank_of({std::nullopt, mono(1, literal_vag({1}))}), 0, "bank sound 0"},
      {"no data tag", bank_of({no_data}), 0, "bank sound 0 has no data for channel 0"},
      {"second channel without data", bank_of({two}), 0, "bank sound 0 has no data for channel 1"},
      {"data past the end", bank_of({far}), 0, "bank sound 0 data past the end"},
      {"more samples than data", bank_of({mono(0xFFFFFFFF, {0})}), 0, "bank sound 0 longer than its data"},
  };
  for (const Case& c : cases) {
    const auto bank = Bank::parse(c.bytes);
    const auto message =
        bank ? (bank->clip(c.index) ? std::string("no error") : bank->clip(c.index).error().message())
             : bank.error().message();
    EXPECT_EQ(message, c.message) << c.shape;
  }
}

TEST(Bank, HostileShapesStayBounded) {
  struct Shape {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Shape> shapes;
  // A sample count of 0xFFFFFFFF over one byte, and the most padding a small bank may ask for.
  shapes.push_back({"huge count", bank_of({mono(0xFFFFFFFF, {0})})});
  shapes.push_back({"most padding", bank_of({mono(1 << 20, {0})})});
  {
    // Every slot of the largest table pointing at one header of many tags.
    std::vector<PtTag> tags = {{0x85, 1}};
    for (int t = 0; t < 0x80; ++t) tags.push_back({static_cast<std::uint8_t>(t), 0x01020304});
    const auto header = kovo_testkit::pt_header(tags);
    kovo_testkit::Writer w;
    w.text("BNKl").u16_le(0).u16_le(0xFFFF).fill(12);
    const std::size_t header_at = 20 + 4 * 0xFFFF;
    for (std::size_t i = 0; i < 0xFFFF; ++i) w.u32_le(static_cast<std::uint32_t>(header_at - (20 + 4 * i)));
    w.raw(header);
    shapes.push_back({"one header for every slot", w.bytes()});
  }
  {
    // Slots starting one byte apart in a long run of one-byte tags: each walk is the whole run.
    kovo_testkit::Writer w;
    w.text("BNKl").u16_le(0).u16_le(0xFFFF).fill(12);
    const std::size_t run_at = 20 + 4 * 0xFFFF;
    for (std::size_t i = 0; i < 0xFFFF; ++i)
      w.u32_le(static_cast<std::uint32_t>(run_at + 2 * i - (20 + 4 * i)));
    for (std::size_t i = 0; i < 0xFFFF; ++i) w.text("PT");
    w.fill(1 << 18, 0xFC).u8(0x85).u8(1).u8(1).u8(0xFF);
    shapes.push_back({"overlapping headers", w.bytes()});
  }
  for (const Shape& s : shapes) {
    const auto run = kovo_testkit::measure(s.bytes.size(), [&] {
      auto bank = Bank::parse(s.bytes);
      std::size_t samples = 0;
      if (bank && !bank->patches.empty()) {
        if (auto clip = bank->clip(0)) samples = clip->samples.size();
      }
      return std::pair{bank ? std::string() : bank.error().message(), samples};
    });
    kovo_testkit::expect_bounded_work(run, s.name);
  }
  const auto overlapping = Bank::parse(shapes.back().bytes);
  ASSERT_FALSE(overlapping);
  EXPECT_EQ(overlapping.error().message(), "sound bank larger than its file");
  const auto shared = Bank::parse(shapes[2].bytes);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->patches.front(), shared->patches.back());
}

}  // namespace
}  // namespace bank_test
