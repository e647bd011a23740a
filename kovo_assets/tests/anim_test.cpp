/*
 * Feeds banks and objects assembled in memory to the animation bank parser and its channel
 * decoders, and checks the values, end offsets and error texts that come back. A typical test
 * fills in channel structs, hands them to an AnimBankBuilder, parses the built bytes into a Bank
 * and then asks it for rotations, root motion or states. Small factories make a valid channel, and
 * the failure tables change a property of it and expect a certain message. Many expected floats
 * repeat the decoder's arithmetic in a fixed order and are compared exactly, so regrouping a
 * formula can break them. The disabled test at the end checks nothing about decoding: it writes
 * seed files into the source tree.
 */
#include "kovo_assets/motion/anim.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "testkit/disc/iso_writer.hpp"
#include "testkit/meter/bounded_work.hpp"
#include "testkit/motion/anim_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace anim_test {
namespace {

using namespace kovo_assets;
using namespace kovo_testkit;
using anim::Bank;
using anim::Quat;

// Turns a result into text that can be compared directly: a success becomes "(no error)", so a
// failed expectation prints something readable. It uses message(), which lacks the kind prefix
// ("unexpected data: ", "not found: ") that to_string() puts in front. A success holding an empty
// optional also counts as "(no error)".
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// Throws instead of using ASSERT_TRUE, because a fatal assertion needs a function returning void;
// GoogleTest reports the exception as a failure of the running test. Use it where the bank must
// parse, and call Bank::parse directly where the parse error is what is being tested.
Bank parse(const AnimBankBuilder& b) {
  auto bank = Bank::parse(b.build().bytes);
  if (!bank) throw std::runtime_error(bank.error().to_string());
  return std::move(*bank);
}

// A bank with one animation "a" whose rotation record holds `channels`.
Bank rotations_bank(std::vector<AnimChannel> channels, bool big = false) {
  // The one-frame translation and state tracks are filler. They need not match the frame count of
  // the given channels, because rotations are decoded without looking at them.
  AnimBankBuilder b;
  b.big_endian(big);
  // The 28-byte header is accepted in big-endian banks; a little-endian bank with that size is
  // refused, so the size is changed for the big-endian form alone.
  if (big) b.header_size(28);
  b.animation("a", std::move(channels), still_translation(1), constant_states(1, 0));
  return parse(b);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. A caller whose expected sign is free has to flip one of them first.
void expect_quat_near(const Quat& got, const Quat& want, float tolerance = 1e-6f) {
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "component " << k;
}

// Components are stored x, y, z, w, with the real part last.
const Quat kIdentity = {0, 0, 0, 1};

// ---------------------------------------------------------------------------------------------
// The bank table
// ---------------------------------------------------------------------------------------------

TEST(AnimBank, IndexesRecordsByNameAndListsAnimationsByTheirRotationRecords) {
  // The four calls below add six records: three for "walk" and one each for "run", "jump_t" and
  // "r".
  AnimBankBuilder b("ANIBGB");
  b.animation("walk", {raw_pose_quaternions({0}, {{kIdentity}})}, still_translation(1),
              constant_states(1, 0));
  b.animation("run", {raw_pose_quaternions({0}, {{kIdentity}})}, std::nullopt, std::nullopt);
  // Neither this record nor the next may show up as an animation: "jump_t" is a translation record
  // without a rotation record beside it, and "r" lacks the underscore of the "_r" suffix.
  b.record({"jump_t", 15, {}, {still_translation(1)}, 0, true});
  b.record({"r", 14, {}, {}, 0, true});
  const BuiltBank built = b.build();
  auto bank = Bank::parse(built.bytes);
  ASSERT_TRUE(bank) << bank.error().to_string();
  EXPECT_EQ(bank->name(), "ANIBGB");
  EXPECT_FALSE(bank->big_endian());
  // The list comes back in name order, not in the order of adding: "walk" was added first.
  EXPECT_EQ(bank->animations(), (std::vector<std::string>{"run", "walk"}));
  // 3 + 1 + 1 + 1 = 6 records; the ones that are not animations stay in the index.
  ASSERT_EQ(bank->records().size(), 6u);
  for (const auto& [name, offset] : built.records) EXPECT_EQ(bank->records().at(name), offset) << name;
  EXPECT_EQ(bank->channel("walk", "_r").value(),
            (anim::ChannelRef{built.channels.at("walk_r")[0], anim::kRawPose}));
}

TEST(AnimBank, LaterRecordOfTheSameNameWins) {
  AnimBankBuilder b;
  b.record({"a_r", 14, {}, {}, 0, true});
  // The two records differ in a way that can be seen from outside: the first has no channel at
  // all, so the channel lookup below succeeds only if the second one replaced it.
  b.record({"a_r", 15, {}, {raw_pose_quaternions({0}, {{kIdentity}})}, 0, true});
  const BuiltBank built = b.build();
  auto bank = Bank::parse(built.bytes);
  ASSERT_TRUE(bank);
  EXPECT_EQ(bank->records().at("a_r"), built.records.at("a_r"));
  EXPECT_TRUE(bank->channel("a", "_r").value().has_value());
}

TEST(AnimBank, HeaderSizeWordDecidesTheByteOrder) {
  // Both header sizes are valid in big-endian form.
  for (std::uint32_t size : {24u, 28u}) {
    AnimBankBuilder b;
    b.big_endian().header_size(size);
    b.animation("a", {raw_pose_quaternions({3}, {{{0.5f, 0.5f, 0.5f, 0.5f}}})}, still_translation(1),
                std::nullopt);
    auto bank = Bank::parse(b.build().bytes);
    ASSERT_TRUE(bank) << bank.error().to_string();
    EXPECT_TRUE(bank->big_endian());
    auto track = bank->native_rotations("a");
    ASSERT_TRUE(track && track->rotations);
    // Bone 3 and the value 0.5 are easy to lose if a word is read in the wrong order; 0.5 is exact
    // in binary, so the quaternion can be compared without a tolerance.
    EXPECT_EQ(track->rotations->bones, std::vector<std::uint8_t>{3});
    EXPECT_EQ(track->rotations->frames[0][0], (Quat{0.5f, 0.5f, 0.5f, 0.5f}));
    // Big-endian banks carry no state track.
    EXPECT_FALSE(bank->states("a").value().has_value());
  }
  // 28 is 0x1c. Stored low byte first and read as a big-endian word it becomes 0x1c000000, which
  // is the number in the message.
  AnimBankBuilder little;
  little.header_size(28);
  EXPECT_EQ(error_of(Bank::parse(little.build().bytes)), "animation bank header 0x1c000000");
  // 20 (0x14) is neither of the two accepted sizes, so the byte order cannot be decided and the
  // word is reported as read.
  AnimBankBuilder odd;
  odd.big_endian().header_size(20);
  EXPECT_EQ(error_of(Bank::parse(odd.build().bytes)), "animation bank header 0x14");
}

TEST(AnimBank, FindsTheFirstSymbolWithTheFullPrefix) {
  // The prefix ends in three colons and the bank's name is what follows it, so a symbol that is
  // exactly the prefix gives a valid bank with an empty name.
  AnimBankBuilder exact;
  exact.bank_symbol("__AnimationBank:::");
  auto bank = Bank::parse(exact.build().bytes);
  ASSERT_TRUE(bank) << bank.error().to_string();
  EXPECT_EQ(bank->name(), "");

  // One colon short of the prefix: the symbol must not count as a match.
  AnimBankBuilder near;
  near.bank_symbol("__AnimationBank::");
  EXPECT_EQ(error_of(Bank::parse(near.build().bytes)), "no __AnimationBank symbol");

  AnimBankBuilder second;
  // The near miss comes first and must be passed over without ending the search; the next symbol
  // has the full prefix and gives the name.
  second.symbol_before("__AnimationBank::").symbol_before("__AnimationBank:::FIRST");
  EXPECT_EQ(Bank::parse(second.build().bytes).value().name(), "FIRST");
}

TEST(AnimBank, RefusesHeadersPastTheDataAndMissingPointers) {
  AnimBankBuilder b;
  b.animation("a", {raw_pose_quaternions({0}, {{kIdentity}})}, std::nullopt, std::nullopt);
  BuiltBank built = b.build();
  // Symbol entries are 16 bytes long and the bank's symbol is taken at index 2. If the builder's
  // symbol order changes, this index has to follow, or the patch below hits another symbol.
  const std::size_t bank_symbol = built.object.symbols + 16 * 2;
  // Taken from the unpatched bank, so that the expected message follows the builder's layout
  // instead of a fixed number.
  const std::uint32_t data_size = static_cast<std::uint32_t>(Bank::parse(built.bytes).value().data().size());

  BuiltBank past = built;
  // The word at +4 is the symbol's offset in the data. Two bytes before the end leaves 2 of the 4
  // bytes of the header's first word, so the read fails before any header value is used.
  past.object.patch_u32(bank_symbol + 4, data_size - 2);
  EXPECT_EQ(error_of(Bank::parse(past.object.bytes)),
            fmt::format("read of 4 bytes at {:#x} past end ({:#x})", data_size - 2, data_size));

  // Pointers relocated against a symbol of a section the object does not have are no pointers.
  BuiltBank lost = built;
  // The half-word at +14 is the section index. The relocation entries themselves are untouched;
  // they just no longer lead to a place in the data.
  lost.object.patch_u16(built.object.symbols + 16 * kQwmlDataSymbol + 14, 99);
  EXPECT_EQ(error_of(Bank::parse(lost.object.bytes)), "no pointer at 0x1c");
}

TEST(AnimBank, ChannelLookupDistinguishesMissingRecordsEmptyRecordsAndMissingPointers) {
  AnimBankBuilder b;
  // This record does have a channel, but with 14 in its second field the lookup gives an empty
  // result and no error. The records with 15 in that field are the ones that yield channels.
  b.record({"a_r", 14, {}, {raw_pose_quaternions({0}, {{kIdentity}})}, 0, true});
  // The last field set to false leaves out the channel pointer. A record that should have a
  // channel but has no pointer is an error, unlike the empty result for "a_r".
  b.record({"b_r", 15, {}, {raw_pose_quaternions({0}, {{kIdentity}})}, 0, false});
  const Bank bank = parse(b);
  EXPECT_FALSE(bank.channel("a", "_r").value().has_value());
  EXPECT_FALSE(bank.rotations("a").value().has_value());
  EXPECT_EQ(error_of(bank.channel("b", "_r")), "b_r has no channel");
  // A record that does not exist is a NotFound error for channel() and root_motion(), with the
  // full record name in the text. A missing state record is no error: states() gives an empty
  // optional, as the last check shows.
  const auto missing = bank.channel("a", "_t");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), error::Error::Kind::NotFound);
  EXPECT_EQ(missing.error().to_string(), "not found: animation record a_t");
  EXPECT_EQ(bank.root_motion("a").error(), missing.error());
  EXPECT_FALSE(bank.states("a").value().has_value());
}

TEST(AnimBank, LoadNamesThePathInParseFailures) {
  IsoBuilder iso;
  AnimBankBuilder unnamed;
  // This symbol has no "__AnimationBank:::" prefix, so the file is found on the disc and read, and
  // the parse then fails.
  unnamed.bank_symbol("bank");
  iso.add_file("/ANIM/ANIBIG.BIN", unnamed.build().bytes);
  auto disc = iso::Iso::open(iso::ImageReader::from_bytes(iso.build().bytes));
  ASSERT_TRUE(disc);
  const auto bad = anim::load(*disc, "/ANIM/ANIBIG.BIN");
  ASSERT_FALSE(bad);
  // The kind prefix stands twice on purpose: load puts the whole text of the parse error, its own
  // prefix included, after the path.
  EXPECT_EQ(bad.error().to_string(),
            "unexpected data: /ANIM/ANIBIG.BIN: unexpected data: no __AnimationBank symbol");
  const auto missing = anim::load(*disc, "/ANIM/ANIFIG.BIN");
  ASSERT_FALSE(missing);
  // A file that is absent keeps the NotFound kind, so a caller can tell it from a file with bad
  // contents.
  EXPECT_EQ(missing.error().kind(), error::Error::Kind::NotFound);
}

// ---------------------------------------------------------------------------------------------
// Rotation tracks of several channels
// ---------------------------------------------------------------------------------------------

TEST(AnimRotations, FollowOnChannelsAreFoundWithinSixtyFourBytesOfTheEnd) {
  // Two bones over six frames with tag 0x77. The second channel is placed after this one at a
  // varying distance and with a varying tag.
  const auto first = random_delta_q_fast(6, {0, 1}, 1, 11, 0x77);
  // The gap is counted from the first channel's end after that end has been rounded up to an even
  // offset.
  struct Case {
    std::size_t gap;
    std::uint16_t tag;
    bool found;
  };
  // Gap 62 is found and gap 64 is not, which puts the limit between them. The first channel's own
  // tag 0x77 and the tag 0xC016 are both accepted; 0x78 at gap 0 is refused, so being close is not
  // enough.
  for (const Case c : {Case{0, 0x77, true}, Case{62, 0xC016, true}, Case{64, 0x77, false},
                       Case{70, 0x77, false}, Case{0, 0x78, false}}) {
    AnimBankBuilder b;
    AnimRecord r{"a_r", 15, {}, {first, random_delta_q_fast(6, {5, 6}, 0, 12, c.tag)}, c.gap, true};
    b.record(r);
    const BuiltBank built = b.build();
    const Bank bank = Bank::parse(built.bytes).value();
    const auto track = bank.native_rotations("a");
    // The end comes from decoding the first channel alone, because the expected error text and the
    // alignment check below both depend on it.
    const std::size_t end = anim::delta_q_fast(bank, built.channels.at("a_r")[0], false).value()->end;
    if (!c.found) {
      // A second channel that cannot be found fails the whole track; the first channel's bones are
      // not returned on their own.
      EXPECT_EQ(error_of(track), fmt::format("no second channel after {:#x}", end)) << c.gap;
      continue;
    }
    ASSERT_TRUE(track) << track.error().to_string();
    // Checks the builder's placement, so that a change there cannot quietly alter what the gaps
    // mean. The mask rounds up to even: 0x51 becomes 0x52, and 0x52 stays 0x52.
    EXPECT_EQ(built.channels.at("a_r")[1], ((end + 1) & ~std::size_t{1}) + c.gap);
    ASSERT_TRUE(track->rotations);
    // Bones are joined in channel order: first 0 and 1, then 5 and 6.
    EXPECT_EQ(track->rotations->bones, (std::vector<std::uint8_t>{0, 1, 5, 6}));
    EXPECT_FALSE(track->raw);
    const auto second = anim::delta_q_fast(bank, built.channels.at("a_r")[1], false).value();
    for (std::size_t f = 0; f < 6; ++f) {
      ASSERT_EQ(track->rotations->frames[f].size(), 4u);
      // Entries 2 and 3 of a merged frame are the second channel's entries 0 and 1, which ties the
      // order of the quaternions to the order of the bone list.
      EXPECT_EQ(track->rotations->frames[f][2], second->frames[f][0]);
      EXPECT_EQ(track->rotations->frames[f][3], second->frames[f][1]);
    }
  }
}

TEST(AnimRotations, ChannelsOfDifferentLengthsFail) {
  AnimBankBuilder b;
  // Six frames against five: a merged frame needs a pose from both channels, so the track is
  // refused, not cut or padded.
  b.animation("a", {random_delta_q_fast(6, {0}, 1, 1), random_delta_q_fast(5, {1}, 1, 2)}, std::nullopt,
              std::nullopt);
  EXPECT_EQ(error_of(parse(b).rotations("a")), "a_r: channels with different lengths");
}

TEST(AnimRotations, SingleAxisChannelsHaveNoNativeForm) {
  // The first channel has a native form and the second has none. One such channel empties the
  // whole native track, but as a success without rotations, so that the caller can use rotations()
  // instead.
  const Bank bank = rotations_bank({random_delta_q_fast(4, {0}, 1, 1), random_delta_single_q(4, {1}, 1, 2)});
  const auto native = bank.native_rotations("a");
  ASSERT_TRUE(native);
  EXPECT_FALSE(native->rotations.has_value());
  const auto normal = bank.rotations("a");
  ASSERT_TRUE(normal && *normal);
  EXPECT_EQ((*normal)->bones, (std::vector<std::uint8_t>{0, 1}));
}

TEST(AnimRotations, UnknownTypesAndEmptyRecordsGiveNoTrack) {
  // An unknown channel type means "no track", not an error.
  EXPECT_FALSE(rotations_bank({OtherChannel{7, 0, std::vector<std::uint8_t>(16)}}).rotations("a").value());
  AnimBankBuilder b;
  // The third field set to zero marks the record as empty although a channel follows it. Nothing
  // is decoded and nothing fails.
  b.record({"a_r", 15, std::uint16_t{0}, {raw_pose_quaternions({0}, {{kIdentity}})}, 0, true});
  EXPECT_FALSE(parse(b).rotations("a").value());
}

// ---------------------------------------------------------------------------------------------
// Bounded work on crafted banks
// ---------------------------------------------------------------------------------------------

// A fast channel without bones: a header, an empty bone map and no blocks, whatever its frames.
DeltaQFastChannel boneless(std::uint16_t frames, std::uint16_t tag = 0x77) {
  DeltaQFastChannel ch;
  ch.tag = tag;
  ch.frames = frames;
  return ch;
}

// Each crafted bank is small; decoding it may not cost more than a small multiple of its bytes,
// in peak or in all, and a frame count no byte backs must not reach an allocation.
TEST(AnimBoundedWork, CraftedBanksDecodeWithinTheBudgetOfTheirBytes) {
  // A null decode means that parsing alone must already fail with the given text; otherwise the
  // text comes from decoding the parsed bank.
  struct Shape {
    const char* what;
    std::vector<std::uint8_t> bank;
    std::function<std::string(const Bank&)> decode;
    std::string error;  // the outcome's prefix
  };
  std::vector<Shape> shapes;
  {
    RawPoseChannel empty;
    empty.signature = {0};  // one bone, no kinds: stride 0
    // With stride 0 the values take 0 * (2^32 - 1) = 0 bytes, so a check against the size of the
    // data would pass. The header has to be refused before the frame count sizes an allocation.
    empty.frames = 0xFFFFFFFF;
    AnimBankBuilder b;
    b.animation("a", {empty}, std::nullopt, std::nullopt);
    shapes.push_back({"raw pose of stride 0 and 2^32 - 1 frames, normalised", b.build().bytes,
                      [](const Bank& bank) { return error_of(bank.rotations("a")); },
                      "implausible FnRawPoseChannel header"});
    shapes.push_back({"raw pose of stride 0 and 2^32 - 1 frames, native", b.build().bytes,
                      [](const Bank& bank) { return error_of(bank.native_rotations("a")); },
                      "implausible FnRawPoseChannel header"});
  }
  {
    // A decoder that built a frame list for every channel would make 2000 * 65535 = 131,070,000
    // empty frames from a small bank. The bank is valid, so the decoder has to succeed and still
    // stay within the budget.
    std::vector<AnimChannel> channels(2000, boneless(65535));
    AnimBankBuilder b;
    b.record({"a_r", 15, {}, channels, 0, true});
    shapes.push_back({"2000 boneless channels of 65535 frames", b.build().bytes,
                      [](const Bank& bank) {
                        const auto track = bank.native_rotations("a");
                        if (!track) return error_of(track);
                        return fmt::format("{} frames of {} bones", track->rotations->frames.size(),
                                           track->rotations->bones.size());
                      },
                      "65535 frames of 0 bones"});
  }
  {
    AnimBankBuilder b;
    // The tails share the bytes of one stored name. Copying them all could take up to 3000 * 40000
    // = 120,000,000 bytes, so the parser limits the total length of the names, not just the length
    // of one.
    const std::string name = std::string(40000, 'n') + "_r";
    b.record({name, 15, {}, {raw_pose_quaternions({0}, {{kIdentity}})}, 0, true});
    b.name_tails(name, 3000);
    shapes.push_back({"3000 names that are tails of one 40000-byte name", b.build().bytes, nullptr,
                      "animation bank names take more than "});
  }
  for (const Shape& shape : shapes) {
    // The budget is derived from the size of the bank. Parsing and decoding both run inside the
    // measured function, so their work is counted together.
    const auto run = measure(shape.bank.size(), [&] {
      auto bank = Bank::parse(shape.bank);
      if (!bank || !shape.decode) return error_of(bank);
      return shape.decode(*bank);
    });
    expect_bounded_work(run, shape.what);
    if (run.result) {
      // rfind with position 0 can match only at the start, so this is a "starts with" test. The
      // prefix leaves out the numbers that some messages go on with.
      EXPECT_EQ(run.result->rfind(shape.error, 0), 0u) << shape.what << ": " << *run.result;
    }
  }
}

// Names may share a record and follow-on channels may have no bones: such banks still decode.
TEST(AnimBoundedWork, SharedRecordsAndBonelessFollowOnChannelsStillDecode) {
  const auto first = random_delta_q_fast(6, {0, 1}, 1, 11, 0x77);
  AnimBankBuilder b;
  // The boneless channels have six frames like the first one. They add no bones, but their frame
  // count still has to agree.
  b.record({"a_r", 15, {}, {first, boneless(6), boneless(6)}, 0, true});
  b.alias("b_r", "a_r");
  // Five frames against six fails below even though the second channel would contribute no bones
  // at all.
  b.record({"c_r", 15, {}, {first, boneless(5)}, 0, true});
  const Bank bank = parse(b);
  // The offset comes from a second build but is used on the bank parsed from the first, so the
  // builder has to lay out the same records the same way each time.
  const auto alone = anim::delta_q_fast(bank, b.build().channels.at("a_r")[0], false).value();
  const auto a = bank.native_rotations("a").value();
  ASSERT_TRUE(a.rotations);
  EXPECT_EQ(a.rotations->bones, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(a.rotations->frames, alone->frames);
  // Both names lead to one record; decoding it under the second name has to give the same track.
  EXPECT_EQ(bank.native_rotations("b").value().rotations, a.rotations);
  EXPECT_EQ(bank.animations(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(error_of(bank.rotations("c")), "c_r: channels with different lengths");
}

// ---------------------------------------------------------------------------------------------
// Raw pose channels
// ---------------------------------------------------------------------------------------------

RawPoseChannel raw(std::vector<std::uint32_t> signature, std::uint32_t stride, std::vector<float> values) {
  RawPoseChannel ch;
  ch.signature = std::move(signature);
  ch.stride = stride;
  // The frame count follows from the values: 11 values at stride 11 are one frame. The divisor is
  // at least 1 so that stride 0 does not divide by zero. Without values the count is 0, so a test
  // of some other header fault has to set frames itself.
  ch.frames = static_cast<std::uint32_t>(values.size() / std::max<std::uint32_t>(stride, 1));
  ch.values = std::move(values);
  return ch;
}

TEST(AnimRawPose, QuaternionsComeBackUntouchedOrNormalised) {
  // A signature is a list of groups, one per bone: a count, then that many kinds. Here bone 0 has
  // kinds 0 and 2 and bone 1 has kind 0. Kind 0 is a quaternion of 4 floats and kind 2 is 3 floats
  // that are skipped, so the stride is 4 + 3 + 4 = 11 and the three 9s must not appear in the
  // output.
  const Bank bank = rotations_bank({raw({2, 0, 2, 1, 0}, 11, {0, 0, 3, 4, 9, 9, 9, 1, 2, 2, 4})});
  const auto native = bank.native_rotations("a").value();
  ASSERT_TRUE(native.rotations);
  EXPECT_TRUE(native.raw);
  EXPECT_EQ(native.rotations->bones, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(native.rotations->frames[0], (std::vector<Quat>{{0, 0, 3, 4}, {1, 2, 2, 4}}));
  const auto unit = bank.rotations("a").value().value();
  // Both quaternions have length 5: sqrt(9 + 16) and sqrt(1 + 4 + 4 + 16). Dividing by it gives
  // the values here.
  EXPECT_EQ(unit.frames[0], (std::vector<Quat>{{0, 0, 0.6f, 0.8f}, {0.2f, 0.4f, 0.4f, 0.8f}}));
  const auto c = bank.channel("a", "_r").value()->offset;
  // 16 bytes of header, two copies of the 5 signature words (8 * 5) and 11 floats: 16 + 40 + 44 =
  // 100 bytes.
  EXPECT_EQ(anim::raw_pose(bank, c, false).value()->end, c + 16 + 8 * 5 + 4 * 11);
}

TEST(AnimRawPose, EulerEntriesHaveNoNativeFormAndRotateXThenYThenZNegated) {
  // Bone 0 is a quaternion and bones 1 and 2 are kind 1, three angles in degrees: 4 + 3 + 3 = 10
  // floats. The single quaternion does not save the native form, as the other two entries have
  // none.
  const Bank bank = rotations_bank({raw({1, 0, 1, 1, 1, 1}, 10, {0, 0, 0, 1, 0, 90, 0, 90, 0, 0})});
  EXPECT_FALSE(bank.native_rotations("a").value().rotations);
  const auto track = bank.rotations("a").value().value();
  EXPECT_EQ(track.bones, (std::vector<std::uint8_t>{0, 1, 2}));
  // 90 degrees in the second angle gives sin 45 and cos 45 with a positive y; the same angle in
  // the first place, checked next, gives a negative x.
  expect_quat_near(track.frames[0][1], {0, 0.7071068f, 0, 0.7071068f});
  expect_quat_near(track.frames[0][2], {-0.7071068f, 0, 0, 0.7071068f});
  // euler() takes half-angles in radians: 0.25 goes straight into the sine and cosine, without
  // another division by two. The third angle turns the negative way, as the first does.
  expect_quat_near(anim::euler(0, 0, 0.25f), {0, 0, -std::sin(0.25f), std::cos(0.25f)});
}

TEST(AnimRawPose, BadSignaturesAndHeadersFailWithTheirMessages) {
  struct Case {
    const char* name;
    RawPoseChannel channel;
    const char* message;
  };
  RawPoseChannel differ = raw({1, 0}, 4, {0, 0, 0, 1});
  // The signature is stored twice in the channel. Changing one word of the second copy makes the
  // two disagree.
  differ.copy = std::vector<std::uint32_t>{1, 2};
  RawPoseChannel no_frames = raw({1, 0}, 4, {});
  // One above the accepted stride of 2560. The frame count is set to 1 so that the stride is
  // refused and not a missing frame.
  RawPoseChannel wide = raw({1, 0}, 2561, {});
  wide.frames = 1;
  // One word above the limit of 1024 words, with the frame count set for the same reason.
  RawPoseChannel long_sig = raw(std::vector<std::uint32_t>(1025, 0), 0, {});
  long_sig.frames = 1;
  RawPoseChannel cut = raw({1, 0}, 4, {0, 0, 0, 1});
  // The data holds one frame of values while the header claims 1000, so the range check on the
  // values has to stop it.
  cut.frames = 1000;
  // 257 groups without kinds describe 257 bones in as many words. That is well within the
  // signature limit, so it is the bone limit of 256 that refuses it.
  RawPoseChannel bones = raw(std::vector<std::uint32_t>(257, 0), 0, {});
  bones.frames = 1;
  // Some of the signatures, read as groups: {2, 0, 1} gives one bone both a quaternion and angles;
  // {3, 0} announces three kinds with one word left; {1, 0} at stride 5 describes 4 floats, one
  // fewer than the stride.
  const std::vector<Case> cases = {
      {"SignatureCopiesDiffer", differ, "FnRawPoseChannel signatures differ"},
      {"NoFrames", no_frames, "implausible FnRawPoseChannel header"},
      {"StrideOver2560", wide, "implausible FnRawPoseChannel header"},
      {"SignatureOver1024", long_sig, "implausible FnRawPoseChannel header"},
      {"TwoRotationsForOneBone", raw({2, 0, 1}, 7, std::vector<float>(7)),
       "duplicate FnRawPoseChannel bone rotation"},
      {"GroupPastTheEnd", raw({3, 0}, 4, std::vector<float>(4)), "invalid FnRawPoseChannel signature"},
      {"MoreThan256Bones", bones, "invalid FnRawPoseChannel signature"},
      {"KindThree", raw({1, 3}, 4, std::vector<float>(4)), "FnRawPoseChannel signature kind 3"},
      {"StrideDiffers", raw({1, 0}, 5, std::vector<float>(5)),
       "FnRawPoseChannel frame stride differs from signature"},
      {"FramesPastTheData", cut, "range "},
  };
  for (const Case& c : cases) {
    const Bank bank = rotations_bank({c.channel});
    // The actual message is printed too, since comparing the position found by rfind would
    // otherwise show just a number.
    EXPECT_EQ(error_of(bank.rotations("a")).rfind(c.message, 0), 0u)
        << c.name << ": " << error_of(bank.rotations("a"));
  }
  // One quaternion and three skipped floats: stride 7, one bone.
  const auto skipped =
      rotations_bank({raw({2, 0, 2}, 7, {0, 0, 0, 1, 5, 5, 5})}).native_rotations("a").value();
  EXPECT_EQ(skipped.rotations->bones, std::vector<std::uint8_t>{0});
}

// ---------------------------------------------------------------------------------------------
// Delta quaternion channels
// ---------------------------------------------------------------------------------------------

DeltaQuatChannel delta_quat(std::uint16_t bits, std::vector<std::uint8_t> rows, std::uint16_t frames = 2) {
  DeltaQuatChannel ch;
  ch.frames = frames;
  // A rotation slot is 12 * bone + 4, so slot 16 is bone 1. Slot 15 does not fit that pattern, and
  // 3076 would be bone 256.
  ch.slots = {16};
  ch.components = 4;
  ch.bits = bits;
  // One row per component, holding offset, scale and initial value. Frame 0 is the initial values,
  // (1, 0, 0, 2), and the rows of deltas start with frame 1.
  ch.table = {{0.5f, 0.25f, 1}, {-1, 0.5f, 0}, {0, 1, 0}, {0, 0.125f, 2}};
  ch.rows = std::move(rows);
  return ch;
}

TEST(AnimDeltaQuat, DecodesNibblesBytesAndWordsAccumulatingFromTheInitialValues) {
  struct Case {
    std::uint16_t bits;
    std::vector<std::uint8_t> rows;
    Quat frame1;
  };
  // Component i of frame 1 = (offset_i + scale_i * d_i) + initial_i.
  const std::vector<Case> cases = {
      {4, {0x31, 0x42}, {1.75f, 0.5f, 2, 2.5f}},  // d = 1, 3, 2, 4: low nibble first
      {8, {1, 3, 2, 4}, {1.75f, 0.5f, 2, 2.5f}},
      {16, {1, 0, 3, 0, 2, 0, 4, 1}, {1.75f, 0.5f, 2, 34.5f}},  // d3 = 0x104
  };
  // The first two cases carry the same deltas in different widths and have to give the same frame.
  // For component 1 the sum is (-1 + 0.5 * 3) + 0 = 0.5. The 16-bit case has a last delta above
  // 255, 0x104 = 260, and 0.125 * 260 + 2 = 34.5.
  for (const Case& c : cases) {
    const Bank bank = rotations_bank({delta_quat(c.bits, c.rows)});
    const auto track = bank.native_rotations("a").value().rotations.value();
    EXPECT_EQ(track.bones, std::vector<std::uint8_t>{1});
    EXPECT_EQ(track.frames[0][0], (Quat{1, 0, 0, 2})) << c.bits;
    EXPECT_EQ(track.frames[1][0], c.frame1) << c.bits;
    const auto c0 = bank.channel("a", "_r").value()->offset;
    // The reported end is 12 bytes past the start for each of the three widths, so it does not
    // depend on the size of the rows.
    EXPECT_EQ(anim::delta_quat(bank, c0, false).value()->end, c0 + 12u);
  }
  // The same numbers read big-endian.
  const auto be =
      rotations_bank({delta_quat(16, {0, 1, 0, 3, 0, 2, 1, 4})}, true).native_rotations("a").value();
  ASSERT_TRUE(be.rotations.has_value());
  EXPECT_EQ(be.rotations.value().frames.at(1).at(0), (Quat{1.75f, 0.5f, 2, 34.5f}));
}

TEST(AnimDeltaQuat, BadHeadersAndSlotsFailWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(DeltaQuatChannel&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"NoStream", [](auto& c) { c.stream = false; }, "FnDeltaQuatChan without a delta stream"},
      {"ThreeComponents", [](auto& c) { c.components = 3; }, "implausible FnDeltaQuatChan header"},
      {"NoFrames", [](auto& c) { c.frames = 0; }, "implausible FnDeltaQuatChan header"},
      {"FiveBits", [](auto& c) { c.bits = 5; }, "FnDeltaQuatChan delta bits 5"},
      {"SlotFifteen", [](auto& c) { c.slots = {15}; }, "FnDeltaQuatChan rotation slot 15"},
      {"SlotOfBone256", [](auto& c) { c.slots = {3076}; }, "FnDeltaQuatChan rotation slot 3076"},
      {"NonFiniteTable", [](auto& c) { c.table[2].scale = std::numeric_limits<float>::infinity(); },
       "non-finite FnDeltaQuatChan table"},
      {"RowsPastTheData", [](auto& c) { c.frames = 60000; }, "range "},
      {"ZeroLengthQuaternion",
       [](auto& c) {
         // With offset, scale and initial value all zero both frames are (0, 0, 0, 0). That has no
         // length to divide by, so normalising fails.
         c.table = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
       },
       "invalid animation quaternion"},
  };
  for (const Case& c : cases) {
    // A fresh valid channel for each case, so that one change does not carry over into the next.
    DeltaQuatChannel ch = delta_quat(8, {1, 3, 2, 4});
    c.change(ch);
    const auto track = rotations_bank({ch}).rotations("a");
    EXPECT_EQ(error_of(track).rfind(c.message, 0), 0u) << c.name << ": " << error_of(track);
  }
  DeltaQuatChannel last = delta_quat(8, {1, 3, 2, 4});
  // 12 * 255 + 4 = 3064 is the slot of the highest bone that is accepted.
  last.slots = {3064};
  EXPECT_EQ(rotations_bank({last}).rotations("a").value()->bones, std::vector<std::uint8_t>{255});
}

// ---------------------------------------------------------------------------------------------
// Fast delta quaternion channels
// ---------------------------------------------------------------------------------------------

constexpr float kK12 = 2.0f / 4095.0f;

// One bone, number 4. The first four table words are the components' bases and the last four their
// spreads. The default base of 32768 is very nearly 0 and the default spread of 0 cancels the
// deltas. The block bytes are passed as they are, so the caller has to supply the padding.
DeltaQFastChannel fast(std::uint16_t frames, std::uint8_t shift, std::vector<std::uint8_t> blocks,
                       std::array<std::uint16_t, 8> table = {32768, 32768, 32768, 32768, 0, 0, 0, 0}) {
  DeltaQFastChannel ch;
  ch.frames = frames;
  ch.bones = 1;
  ch.bone_map = {4};
  ch.shift = shift;
  ch.tables = {table};
  ch.blocks = std::move(blocks);
  return ch;
}

TEST(AnimDeltaQFast, KeyWordsHoldTwelveBitComponentsAndTheLowNibblesFormW) {
  // As little-endian words the key is 0xFFF8, 0x0004, 0x000F. The upper twelve bits are 4095, 0
  // and 0 for x, y and z; the low nibbles 8, 4 and F join to 0x84F = 2127 for w.
  const Bank bank = rotations_bank({fast(1, 0, {0xF8, 0xFF, 0x04, 0x00, 0x0F, 0x00})});
  const auto q = bank.native_rotations("a").value().rotations.value().frames[0][0];
  EXPECT_EQ(q[0], 1.0f);
  EXPECT_EQ(q[1], -1.0f);
  EXPECT_EQ(q[2], -1.0f);
  EXPECT_EQ(q[3], 2127.0f * kK12 - 1.0f);
  EXPECT_NEAR(q[3], 0.0388279f, 1e-7f);
  // Makes sure that the rounded constant still maps the largest component, 4095, to exactly 1; the
  // exact comparison of q[0] relies on it.
  EXPECT_EQ(4095.0f * kK12 - 1.0f, 1.0f);
  const auto unit = bank.rotations("a").value().value().frames[0][0];
  // The native quaternion is far from unit length, sqrt(3) and a little more, so this shows that
  // rotations() does normalise it.
  EXPECT_NEAR(std::hypot(std::hypot(unit[0], unit[1]), std::hypot(unit[2], unit[3])), 1.0f, 1e-6f);
}

TEST(AnimDeltaQFast, DeltaFramesAddScaledSixBitStepsToThePreviousFrame) {
  // Bases of 32768 / 65535ths are exactly 2^-16; a spread of 65535 is 2.0f.
  const std::array<std::uint16_t, 8> table = {32768, 32768, 32768, 32768, 65535, 0, 65535, 0};
  // Block size of one bone with s = 1: 9 bytes, padded to 10. Frame 1: e = (0xFD, 0x02, 0x07).
  const Bank bank =
      rotations_bank({fast(2, 1, {0x08, 0x80, 0x08, 0x80, 0x08, 0x80, 0xFD, 0x02, 0x07, 0x00}, table)});
  // The key words are all 0x8008: 0x800 for x, y and z, and the nibbles 8, 8, 8 for w.
  const auto frames = bank.native_rotations("a").value().rotations.value().frames;
  const Quat k = frames[0][0];
  // d = (0xFD >> 2, 0x02 >> 2, 0x07 >> 2, ((1) << 4) | ((2) << 2) | 3) = (63, 0, 1, 27)
  const float k16 = 65537.0f / 2147483648.0f, k63 = 0.015873017f;
  const float base = 32768.0f * k16 - 1.0f;
  EXPECT_EQ(base, std::ldexp(1.0f, -16));
  const float spread = 65535.0f * k16;
  // A step of 63 with a spread of 2 adds 2 plus the base. The brackets fix the order of rounding,
  // so keep them as they are.
  EXPECT_EQ(frames[1][0][0], ((63.0f * spread) * k63 + base) + k[0]);
  EXPECT_EQ(frames[1][0][1], base + k[1]);
  EXPECT_EQ(frames[1][0][2], ((1.0f * spread) * k63 + base) + k[2]);
  // The step of w is 27 but its spread is 0, so the base alone is added, as for y.
  EXPECT_EQ(frames[1][0][3], base + k[3]);
  const auto c = bank.channel("a", "_r").value()->offset;
  EXPECT_EQ(anim::delta_q_fast(bank, c, false).value()->end, c + 34u + 10u);
}

TEST(AnimDeltaQFast, EndOffsetCountsWholeBlocksAndThePartialLastOne) {
  struct Case {
    std::uint16_t frames;
    std::uint8_t shift;
    std::size_t end;  // past c
  };
  // A block holds 2^shift frames: a 6-byte key and 3 bytes for each further frame, padded to an
  // even size. Three frames at shift 1 are one block of 6 + 3 + 1 = 10 bytes and a last block with
  // just its 6-byte key. Eight frames at shift 2 are two blocks of 6 + 9 + 1 = 16. The 34 bytes
  // before the blocks are for one bone.
  for (const Case& c : {Case{5, 0, 34 + 6 * 5}, Case{3, 1, 34 + 10 + 6}, Case{8, 2, 34 + 2 * 16}}) {
    const auto ch = random_delta_q_fast(c.frames, {0}, c.shift, 9);
    const Bank bank = rotations_bank({ch});
    const auto at = bank.channel("a", "_r").value()->offset;
    EXPECT_EQ(anim::delta_q_fast(bank, at, false).value()->end, at + c.end)
        << c.frames << " " << int{c.shift};
  }
}

TEST(AnimDeltaQFast, BadHeadersFailWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(DeltaQFastChannel&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"KeyTimes", [](auto& c) { c.key_times = 1; }, "FnDeltaQFast with a key-time table"},
      {"NoBoneMap", [](auto& c) { c.has_bone_map = false; }, "FnDeltaQFast without a bone map"},
      {"ShiftNine", [](auto& c) { c.shift = 9; }, "FnDeltaQFast block shift 9"},
      {"BlocksPastTheData", [](auto& c) { c.frames = 3000; }, "read of "},
  };
  // Each case starts from a one-frame channel with a single 6-byte key. The frame count of 3000
  // then asks for far more blocks than the bank has bytes.
  for (const Case& c : cases) {
    DeltaQFastChannel ch = fast(1, 0, {0, 0, 0, 0, 0, 0});
    c.change(ch);
    const auto track = rotations_bank({ch}).rotations("a");
    EXPECT_EQ(error_of(track).rfind(c.message, 0), 0u) << c.name << ": " << error_of(track);
  }
  // A channel at the very end of the data.
  AnimBankBuilder b;
  // Type 18 is the fast channel. With an empty body the data ends before its header is complete,
  // which has a message of its own instead of the general read error.
  b.record({"a_r", 15, {}, {OtherChannel{18, 0, {}}}, 0, true});
  EXPECT_EQ(error_of(parse(b).rotations("a")), "short FnDeltaQFast");
}

// ---------------------------------------------------------------------------------------------
// Single-axis channels
// ---------------------------------------------------------------------------------------------

DeltaSingleQChannel single(std::array<std::uint16_t, 7> record, std::vector<std::uint8_t> blocks,
                           std::uint16_t frames = 1, std::uint8_t shift = 0) {
  DeltaSingleQChannel ch;
  ch.frames = frames;
  ch.bones = 1;
  ch.shift = shift;
  ch.bone_map = {9};
  // Of the seven words the first two are the constant angles and the last is the animated axis, 0
  // to 2.
  ch.records = {record};
  ch.blocks = std::move(blocks);
  return ch;
}

TEST(AnimDeltaSingleQ, KeyBytesGiveAHalfTurnAboutTheAnimatedAxis) {
  // Angle words 32768 are angle 0: both constant rotations are the identity.
  const Bank bank = rotations_bank({single({32768, 32768, 32768, 32768, 0, 0, 0}, {255, 128})});
  const auto track = bank.rotations("a").value().value();
  EXPECT_EQ(track.bones, std::vector<std::uint8_t>{9});
  // A key byte b stands for (b + b) / 255 - 1, so 255 gives 1 and 128 gives 1 / 255. The pair is
  // the sine and cosine of the half-angle once divided by its length; a half-angle just under 90
  // degrees is almost a half turn.
  const float p = 1.0f, q = 1.0f / 255.0f;
  const float l = std::hypot(p, q);
  expect_quat_near(track.frames[0][0], {p / l, 0, 0, q / l});
  EXPECT_GT(track.frames[0][0][0], 0.99999f);
  EXPECT_LT(track.frames[0][0][3], 0.004f);
}

TEST(AnimDeltaSingleQ, ConstantAnglesAreTheOtherTwoEulerAngles) {
  // Angles from words: (w * 2pi) / 65536 - pi; halved.
  auto half = [](std::uint16_t w) {
    // Word 32768 is the middle of the range and gives angle 0. The halving is included because
    // euler() takes half-angles.
    return ((static_cast<float>(w) * 6.2831855f) * (1.0f / 65536.0f) - 3.1415927f) * 0.5f;
  };
  const std::uint16_t w0 = 40000, w1 = 21000;
  const float h0 = half(w0), h1 = half(w1);
  const float p = (200.0f + 200.0f) / 255.0f - 1.0f, q = (60.0f + 60.0f) / 255.0f - 1.0f;
  const float h = std::atan2(p, q);  // the animated half-angle
  // The animated angle takes the place of its axis and the two constant angles fill the other
  // places in order. It is negated for x and z because euler() turns those two the negative way,
  // and not for y.
  const std::array<Quat, 3> want = {anim::euler(-h, h0, h1), anim::euler(h0, h, h1), anim::euler(h0, h1, -h)};
  for (std::uint16_t axis = 0; axis < 3; ++axis) {
    const Bank bank = rotations_bank({single({w0, w1, 32768, 32768, 0, 0, axis}, {200, 60})});
    const Quat got = bank.rotations("a").value().value().frames[0][0];
    // q and -q are the same rotation.
    const float sign = (got[3] * want[axis][3] + got[0] * want[axis][0]) < 0 ? -1.0f : 1.0f;
    expect_quat_near({got[0] * sign, got[1] * sign, got[2] * sign, got[3] * sign}, want[axis], 2e-6f);
  }
}

TEST(AnimDeltaSingleQ, DeltaNibblesScaleAndOffsetThePairAndAZeroPairGivesTheZeroQuaternion) {
  // Key (0, 0) is (-1, -1); scales of 32768 are 1 and offsets of 32768 are 0, so the delta
  // nibbles (15, 15) add exactly 1 to each and the pair becomes (0, 0).
  const Bank bank =
      rotations_bank({single({32768, 32768, 32768, 32768, 32768, 32768, 1}, {0, 0, 0xFF, 0}, 2, 1)});
  // A block at shift 1 is a 2-byte key and one byte of two nibbles, padded from 3 to 4 bytes. The
  // axis word is 1, so the rotation is about y.
  const auto track = bank.rotations("a").value().value();
  expect_quat_near(track.frames[0][0], {0, -0.7071068f, 0, -0.7071068f});
  // A pair of length zero is no error in this channel type, unlike in the delta quaternion
  // channel; it comes out as four zeros.
  EXPECT_EQ(track.frames[1][0], (Quat{0, 0, 0, 0}));
  const auto c = bank.channel("a", "_r").value()->offset;
  // 16 bytes up to the bone's record, 14 for its seven words and 4 for the one padded block.
  EXPECT_EQ(anim::delta_single_q(bank, c, true).value()->end, c + 16u + 14u + 4u);
  // The last argument asks for normalised quaternions. With false the native form is wanted, which
  // this channel type does not have, so the result is empty and not an error.
  EXPECT_FALSE(anim::delta_single_q(bank, c, false).value().has_value());
}

TEST(AnimDeltaSingleQ, BadHeadersFailWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(DeltaSingleQChannel&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"KeyTimes", [](auto& c) { c.key_times = 4; }, "FnDeltaSingleQ with a key-time table"},
      {"ShiftNine", [](auto& c) { c.shift = 9; }, "FnDeltaSingleQ block shift 9"},
      {"NoBoneMap", [](auto& c) { c.has_bone_map = false; }, "FnDeltaSingleQ without a bone map"},
      {"AxisThree", [](auto& c) { c.records[0][6] = 3; }, "FnDeltaSingleQ axis 3"},
      {"BlocksPastTheData", [](auto& c) { c.frames = 9000; }, "read of "},
  };
  for (const Case& c : cases) {
    // The record of zeros is valid as it stands, with axis 0, so the AxisThree case has to change
    // just the last word.
    DeltaSingleQChannel ch = single({0, 0, 0, 0, 0, 0, 0}, {1, 1});
    c.change(ch);
    const auto track = rotations_bank({ch}).rotations("a");
    EXPECT_EQ(error_of(track).rfind(c.message, 0), 0u) << c.name << ": " << error_of(track);
  }
}

// ---------------------------------------------------------------------------------------------
// Root translation
// ---------------------------------------------------------------------------------------------

Bank translation_bank(TranslationChannel ch, const std::string& name = "a") {
  // The rotation record and the states hold a single frame whatever the translation's length;
  // root_motion does not compare them. The name is a parameter because error texts contain the
  // record's name.
  AnimBankBuilder b;
  b.animation(name, {raw_pose_quaternions({0}, {{kIdentity}})}, std::move(ch), constant_states(1, 0));
  return parse(b);
}

// Makes a channel with one slot. Type 20 writes three values from the slot's identifier on and
// type 21 writes one, so the table gets three rows or one. The bases are 1, 2, 3; the range of
// 131070 makes one key step 131070 / 65535 = 2, which keeps the key values exact.
TranslationChannel one_slot(std::uint16_t type, std::uint16_t id, std::uint16_t frames, std::uint8_t shift,
                            std::vector<std::uint8_t> blocks) {
  TranslationChannel ch;
  ch.type = type;
  ch.frames = frames;
  ch.slots = 1;
  ch.shift = shift;
  ch.slot_map = {id};
  const std::size_t n = type == 20 ? 3 : 1;
  for (std::size_t j = 0; j < n; ++j) ch.table.push_back({static_cast<float>(j + 1), 65535.0f * 2, 100, 200});
  ch.blocks = std::move(blocks);
  return ch;
}

TEST(AnimRootMotion, KeyFramesAreBasePlusScaledWordsAndDeltasAccumulate) {
  // Values: key = base + u16 * (range / 65535); delta = (q * step + offset) + previous.
  const Bank bank = translation_bank(one_slot(20, 8, 2, 1, {1, 0, 2, 0, 3, 0, 10, 20, 30, 0}));
  const auto track = bank.root_motion("a").value().value();
  ASSERT_EQ(track.size(), 2u);
  const float range = 65535.0f * 2;
  const float key_scale = range / 65535.0f;
  // In numbers (1 + 1 * 2, 2 + 2 * 2, 3 + 3 * 2) = (3, 6, 9).
  EXPECT_EQ(track[0], (anim::Vec3{1 + 1 * key_scale, 2 + 2 * key_scale, 3 + 3 * key_scale}));
  // A delta covers -range to +range. The word 100 puts its offset near the lower end, 400 - 131070
  // = -130670, and the word 200 makes one step about 800 / 255 = 3.14.
  const float offset = ((100.0f * 2.0f) / 65535.0f - 1.0f) * range;
  const float step = (((range + range) * 200.0f) / 65535.0f) / 255.0f;
  EXPECT_EQ(track[1][0], (10.0f * step + offset) + track[0][0]);
  EXPECT_EQ(track[1][2], (30.0f * step + offset) + track[0][2]);
}

TEST(AnimRootMotion, SlotIdentifiersChooseTheComponents) {
  // One value per slot: slot 9 writes only y.
  const auto y = translation_bank(one_slot(21, 9, 1, 0, {0, 0})).root_motion("a").value().value();
  // Identifiers 8, 9 and 10 are x, y and z. Word 0 leaves just the base, 1, and the components no
  // slot writes stay 0.
  EXPECT_EQ(y, (std::vector<anim::Vec3>{{0, 1, 0}}));
  // Three values from slot 9 on go to 9, 10 and 11, and 11 is past z. The message names the slot
  // that does not fit, not the one the channel starts with.
  EXPECT_EQ(error_of(translation_bank(one_slot(20, 9, 1, 0, std::vector<std::uint8_t>(6))).root_motion("a")),
            "a_t writes float slot 11");
  // Slot 7 is just below x. The other animation name shows that the text uses the record's real
  // name.
  EXPECT_EQ(error_of(translation_bank(one_slot(21, 7, 1, 0, {0, 0}), "walk").root_motion("walk")),
            "walk_t writes float slot 7");
  // No slots: every frame at the origin.
  EXPECT_EQ(translation_bank(still_translation(3)).root_motion("a").value().value(),
            (std::vector<anim::Vec3>(3, {0, 0, 0})));
  // A path written with key frames only comes back within the key quantisation.
  const std::vector<std::array<float, 3>> path = {{0, 30, 0}, {1.5f, 31, -2}, {3, 30.5f, -4}};
  const auto back = translation_bank(key_translation(path)).root_motion("a").value().value();
  for (std::size_t f = 0; f < path.size(); ++f) {
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(back[f][j], path[f][j], 1e-4f);
  }
}

TEST(AnimRootMotion, BadChannelsFailAndOtherTypesGiveNoTrack) {
  struct Case {
    const char* name;
    std::function<void(TranslationChannel&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"KeyTimes", [](auto& c) { c.key_times = 1; }, "translation channel with a key-time table"},
      {"SixtyFiveSlots", [](auto& c) { c.slots = 65; }, "implausible translation channel header"},
      {"ShiftNine", [](auto& c) { c.shift = 9; }, "implausible translation channel header"},
      {"NoSlotMap", [](auto& c) { c.has_slot_map = false; }, "translation channel without a slot map"},
      {"BlocksPastTheData", [](auto& c) { c.frames = 30000; }, "read of "},
  };
  for (const Case& c : cases) {
    // A valid one-frame channel with a 6-byte key, changed afterwards by the case.
    TranslationChannel ch = one_slot(20, 8, 1, 0, std::vector<std::uint8_t>(6));
    c.change(ch);
    const auto track = translation_bank(ch).root_motion("a");
    EXPECT_EQ(error_of(track).rfind(c.message, 0), 0u) << c.name << ": " << error_of(track);
  }
  AnimBankBuilder b;
  // Eight bytes are too few for the header of a type 20 channel.
  b.record({"a_t", 15, {}, {OtherChannel{20, 0, std::vector<std::uint8_t>(8)}}, 0, true});
  EXPECT_EQ(error_of(parse(b).root_motion("a")), "short translation channel");
  AnimBankBuilder other;
  // A rotation channel in a translation record is a type root_motion does not read: no track and
  // no error.
  other.record({"a_t", 15, {}, {raw_pose_quaternions({0}, {{kIdentity}})}, 0, true});
  EXPECT_FALSE(parse(other).root_motion("a").value().has_value());
}

// ---------------------------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------------------------

constexpr std::uint16_t kByteTo(std::uint16_t offset, std::uint16_t width = 1) {
  // A descriptor has the source width code in its top three bits, the output width minus one in
  // the next two and the output offset in the low eleven. Code 1 is two bits, 2 four bits, 3 a
  // byte, 4 a u16 and 5 a u32. kByteTo(4, 2) is 0x6000 | 0x0800 | 4 = 0x6804.
  return static_cast<std::uint16_t>((3u << 13) | ((width - 1u) << 11) | offset);
}

StateChannel states(std::uint16_t frames, std::vector<std::uint16_t> descriptors,
                    std::vector<StateChannel::Key> keys) {
  StateChannel ch;
  ch.frames = frames;
  ch.descriptors = std::move(descriptors);
  // A key is a 4-byte time and its payload. The size is taken from the first key, so all keys of a
  // channel need payloads of the same length.
  ch.key_size = static_cast<std::uint8_t>(4 + (keys.empty() ? 0 : keys[0].payload.size()));
  ch.keys = std::move(keys);
  return ch;
}

Bank state_bank(StateChannel ch) {
  AnimBankBuilder b;
  b.animation("a", {raw_pose_quaternions({0}, {{kIdentity}})}, still_translation(1), std::move(ch));
  return parse(b);
}

TEST(AnimStates, EachFrameTakesTheLastKeyAtOrBeforeIt) {
  // The byte lands in W3 (bit 0 of the word).
  const auto track =
      state_bank(states(7, {kByteTo(12)}, {{0, {1}}, {0, {0}}, {5, {1}}})).states("a").value().value();
  // Two keys share time 0 and the later one wins, so frames 0 to 4 are 0. The key at 5 applies
  // from frame 5 itself.
  EXPECT_EQ(track, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 1, 1}));
  const auto late = state_bank(states(6, {kByteTo(12)}, {{4, {1}}, {4.5f, {0}}})).states("a").value().value();
  // Frames before the first key take that key's value: 1 for frames 0 to 3. The key at 4.5 is not
  // yet reached at frame 4 and applies from frame 5.
  EXPECT_EQ(late, (std::vector<std::uint32_t>{1, 1, 1, 1, 1, 0}));
  const auto half = state_bank(states(5, {kByteTo(12)}, {{0, {0}}, {2.5f, {1}}})).states("a").value().value();
  EXPECT_EQ(half, (std::vector<std::uint32_t>{0, 0, 0, 1, 1}));
}

TEST(AnimStates, FieldsFillTheStateRecordAndFoldIntoOneWord) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> descriptors;
    std::vector<std::uint8_t> payload;
    std::uint32_t word;
  };
  // The words at offsets 0, 4, 8 and 12 are W0 to W3. In the folded word W0 starts at bit 15, W1
  // at bit 12, W2 at bit 18 and W3 at bit 0. A nonzero value at offset 56 sets bit 11 alone,
  // whether it is 7 or 10.
  const std::vector<Case> cases = {
      // Byte source, output width 2 at offset 4: W1 = 5.
      {"ByteIntoW1", {0x6804}, {5}, 5u << 12},
      {"ByteIntoW0AndW2", {kByteTo(0), kByteTo(8)}, {3, 1}, (3u << 15) | (1u << 18)},
      // W2 shifted as a 32-bit value: its top bits are lost and it overlaps W0's field.
      {"WideWordsOverlap",
       {static_cast<std::uint16_t>((5u << 13) | (3u << 11) | 8)},
       {0xFF, 0xFF, 0xFF, 0xFF},
       0xFFFC0000u},
      // Bit fields from the top bit down: 2 bits (0b11), then the byte they came from (the bit
      // count stays 2), then 4 bits from the next byte's bits 5-2 (0x30 -> 12).
      {"TwoBitsThenAByteThenFourBits",
       {static_cast<std::uint16_t>((1u << 13) | 12), kByteTo(4), static_cast<std::uint16_t>((2u << 13) | 20)},
       {0xC5, 0x30},
       (0xC5u << 12) | 0b101u},
      {"FourBitFieldsTakeTheSecondNibble",
       {static_cast<std::uint16_t>((2u << 13) | 12), static_cast<std::uint16_t>((2u << 13) | 56)},
       {0x0A},
       1u << 11},
      {"U16Source", {static_cast<std::uint16_t>((4u << 13) | (1u << 11) | 4)}, {0x01, 0x02}, 0x201u << 12},
      {"OffsetFiftySixWidthFour", {static_cast<std::uint16_t>((3u << 13) | (3u << 11) | 56)}, {7}, 1u << 11},
  };
  for (const Case& c : cases) {
    const auto track = state_bank(states(1, c.descriptors, {{0, c.payload}})).states("a");
    // Stops here on an error, because the next line takes the value out of the result.
    ASSERT_TRUE(track) << c.name << ": " << error_of(track);
    EXPECT_EQ(track->value(), std::vector<std::uint32_t>{c.word}) << c.name;
  }
  // The test kit's constant states hold the word they were given.
  EXPECT_EQ(state_bank(constant_states(2, 0x2ABCDu)).states("a").value().value(),
            (std::vector<std::uint32_t>{0x2ABCDu, 0x2ABCDu}));
}

TEST(AnimStates, BadChannelsFailWithTheirMessages) {
  struct Case {
    const char* name;
    StateChannel channel;
    const char* message;
  };
  auto with = [](std::function<void(StateChannel&)> change) {
    // One byte descriptor with a 4-byte payload, so the key size is 8. The three unused payload
    // bytes leave room for the cases that add descriptors.
    StateChannel ch = states(2, {kByteTo(12)}, {{0, {1, 0, 0, 0}}});
    change(ch);
    return ch;
  };
  // A NaN compares false with every number, so an ordering check that merely looks for a smaller
  // time would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"NoFrames", with([](auto& c) { c.frames = 0; }), "invalid FnRawStateChan header"},
      {"NoKeys", with([](auto& c) { c.key_count = 0; }), "invalid FnRawStateChan header"},
      {"SixteenDescriptors", with([](auto& c) { c.descriptor_count = 16; }), "invalid FnRawStateChan header"},
      {"KeySizeThree", with([](auto& c) { c.key_size = 3; }), "invalid FnRawStateChan header"},
      {"KeysPastTheData", with([](auto& c) { c.key_count = 5000; }), "range "},
      {"NanKeyTime", with([&](auto& c) { c.keys[0].time = nan; }),
       "FnRawStateChan key times are not ordered"},
      {"KeyTimesGoBack", with([](auto& c) {
         // The added key has four payload bytes like the first one; otherwise the key size of 8
         // would no longer match the data.
         c.keys.push_back({-1, {0, 0, 0, 0}});
       }),
       "FnRawStateChan key times are not ordered"},
      {"BitFieldCrossesAByte", with([](auto& c) {
         // Two bits and then four use up six bits of the byte. Four more would need bits 6 to 9,
         // which reach into the next byte.
         c.descriptors = {static_cast<std::uint16_t>((1u << 13) | 12),
                          static_cast<std::uint16_t>((2u << 13) | 16),
                          static_cast<std::uint16_t>((2u << 13) | 20)};
       }),
       "FnRawStateChan bit field crosses a byte"},
      {"BitsPastThePayload", with([](auto& c) {
         // Four byte fields use up the whole payload, so the bit field that follows has no byte
         // left to come from.
         c.descriptors = {kByteTo(12), kByteTo(13), kByteTo(14), kByteTo(15), 12};
       }),
       "truncated FnRawStateChan bits"},
      {"BytePastThePayload", with([](auto& c) {
         c.descriptors = {kByteTo(12), kByteTo(13), kByteTo(14), kByteTo(15), kByteTo(16)};
       }),
       "truncated FnRawStateChan byte"},
      {"U32PastThePayload", with([](auto& c) {
         // After one byte the u32 would need payload bytes 1 to 4, but the payload ends at 4. That
         // gives the 0x1 and 0x4 in the message.
         c.descriptors = {kByteTo(12), static_cast<std::uint16_t>((5u << 13) | 16)};
       }),
       "read of 4 bytes at 0x1 past end (0x4)"},
      {"SourceWidthSix", with([](auto& c) { c.descriptors = {static_cast<std::uint16_t>(6u << 13)}; }),
       "unsupported FnRawStateChan source width"},
      {"OutputWidthThree",
       with([](auto& c) { c.descriptors = {static_cast<std::uint16_t>((3u << 13) | (2u << 11))}; }),
       "invalid FnRawStateChan output width"},
      {"OutputAtFiftyEight",
       with([](auto& c) { c.descriptors = {static_cast<std::uint16_t>((3u << 13) | (3u << 11) | 58)}; }),
       "FnRawStateChan output outside state record"},
  };
  // The cases about the output differ from accepted ones by little: width 4 at offset 56 ends at
  // 60 and is accepted in the test above, while at 58 it would end at 62 and is refused.
  for (const Case& c : cases) {
    const auto track = state_bank(c.channel).states("a");
    EXPECT_EQ(error_of(track).rfind(c.message, 0), 0u) << c.name << ": " << error_of(track);
  }
}

}  // namespace
}  // namespace anim_test

namespace anim_test {
namespace {

// Writes the seed inputs of the bank and object fuzz targets into the source tree:
//   KOVO_SOURCE_DIR=$PWD build/release/kovo_assets/kovo_assets_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*WriteAnimFuzzSeeds'
TEST(AnimFuzzSeeds, DISABLED_WriteAnimFuzzSeeds) {
  using namespace kovo_testkit;
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  // Without the variable there is no place to write to; stopping here also keeps a null pointer
  // from reaching the path constructor below.
  ASSERT_NE(root, nullptr);
  const auto corpus = std::filesystem::path(root) / "kovo_assets" / "fuzz" / "corpus";
  // Creates the target's directory when needed and replaces a seed of the same name, so running it
  // again is harmless. Binary mode keeps newline bytes from being translated on platforms that do
  // so.
  auto write = [&](const char* target, const char* name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(corpus / target);
    std::ofstream(corpus / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };

  // Covers raw poses and delta quaternions, with moving and still translations and with states;
  // the tracks within an animation agree in length.
  AnimBankBuilder rotations;
  rotations.animation(
      "raw", {raw_pose_quaternions({0, 2}, {{{0, 0, 0, 1}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 1, 0}}})},
      key_translation({{0, 1, 2}, {3, 4, 5}}), constant_states(2, 0x40005));
  rotations.animation("quat", {random_delta_quat(3, {0, 1}, 4, 7)}, still_translation(3),
                      constant_states(3, 1));
  write("anim_bank", "rotations.bin", rotations.build().bytes);

  AnimBankBuilder follow;
  // Both channels have five frames, as a merged track requires. The second has the tag 0xC016,
  // which lets the search after the first channel find it.
  follow.animation("fast",
                   {random_delta_q_fast(5, {0, 1}, 1, 3, 0x44), random_delta_single_q(5, {2}, 1, 5, 0xC016)},
                   still_translation(5), constant_states(5, 0x801));
  write("anim_bank", "follow_on.bin", follow.build().bytes);

  AnimBankBuilder big;
  big.big_endian().header_size(28);
  // No state track is given, since big-endian banks carry none.
  big.animation("turn", {random_delta_q_fast(3, {0}, 0, 9)},
                key_translation({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), std::nullopt);
  write("anim_bank", "big_endian.bin", big.build().bytes);

  ObjectBuilder object;
  object.data().fill(32);
  // A small object with relocations against a symbol defined in its data and against an undefined
  // one, so the seeds contain both ways a pointer can be resolved or left without a target.
  const std::uint32_t table = object.symbol("__Table:::a", 8);
  object.pointer(4, 16).relocate(12, table).relocate(20, object.undefined("__Runtime"));
  write("qwml_object", "small.o", object.build().bytes);
  // A bank is itself an object file, so the same bytes also serve as a larger seed for the object
  // target.
  write("qwml_object", "bank.o", follow.build().bytes);
}

}  // namespace
}  // namespace anim_test
