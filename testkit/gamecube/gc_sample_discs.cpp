/*
 * Assembles two ready-made disc builders, one per title, from small generated rigs, columns,
 * sheets and animation banks. The pieces find each other by matching names and ids: a look's text
 * repeats the member names, a player's column 30 holds a look id, and a part's texture repeats a
 * picture name in a sheet. Renaming one side alone breaks that link. Options only add or drop
 * players and animations, and nothing is turned into a disc image until the caller asks the
 * returned builder for it.
 */
#include "testkit/gamecube/gc_sample_discs.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "testkit/motion/anim_writer.hpp"

namespace kovo_testkit {

namespace {

using Quat = std::array<float, 4>;

// `frames` frames of bones 0 and 4, bone 0 turning about y a little more each frame.
std::vector<std::vector<Quat>> turning(std::size_t frames) {
  std::vector<std::vector<Quat>> out;
  for (std::size_t f = 0; f < frames; ++f) {
    // A quaternion holds the half angle, so each frame adds 0.1 radians of turn; frame 2 has half
    // angle 0.1 and about (0, 0.0998, 0, 0.995).
    const float half = 0.05f * static_cast<float>(f);
    out.push_back({{0, std::sin(half), 0, std::cos(half)}, {0.1f, 0, 0, 0.995f}});
  }
  return out;
}

// Filled by position in the lists below, so the field order matters: {"run_cycle_noball_01_2",
// 0xC016, 3, true} sets the frames and then the root path.
struct SampleAnimation {
  std::string name;
  std::uint16_t rig;
  std::size_t frames = 3;
  bool root_path = false;
};

std::vector<std::uint8_t> bank(const std::string& name, const std::vector<SampleAnimation>& animations) {
  AnimBankBuilder b(name);
  b.big_endian();
  for (const SampleAnimation& a : animations) {
    std::optional<AnimChannel> path;
    if (a.root_path) {
      std::vector<std::array<float, 3>> keys;
      // The root advances 3 units along z per frame, so three frames give z = 0, 3 and 6. Without
      // a root path the optional stays empty and is passed on that way.
      for (std::size_t f = 0; f < a.frames; ++f) keys.push_back({0, 0, 3.0f * static_cast<float>(f)});
      path = key_translation(keys);
    }
    b.animation(a.name, {raw_pose_quaternions({0, 4}, turning(a.frames))}, path, std::nullopt);
    b.rig(a.name, a.rig);
  }
  return b.build().bytes;
}

}  // namespace

V3DiscBuilder gc_sample_v3_disc(const V3SampleOptions& options) {
  V3DiscBuilder d;
  d.member("player.o", gc_skeleton_object(gc_body_skeleton()));
  d.member("skeleton.o", gc_skeleton_object(gc_body_skeleton()));
  // Sixteen bones keep the rows from "Root" to "LHand", so this rig has no right arm, neck or
  // head.
  d.member("tovrig.o", gc_skeleton_object(gc_body_skeleton(2.025f, 16)));
  d.look(1, "Body", "Stock", "mod:stock?skeletontype=player, tex:skin");
  d.look(2, "Body", "Tova", "mod:tova?skeletontype=tovrig");
  d.look(3, "Body", "Float", "mod:float?skeletontype=player");
  GcPart stock = gc_column("stock", 8, 0, 4);
  stock.texture = "skin";
  d.member("stock.o", gc_part(stock));
  d.member("tova.o", gc_part(gc_column("tova", 6, 0, 3.8f)));
  d.member("float.o", gc_part(gc_column("float", 2, 3, 5)));
  d.member("skin.gsh",
           gc_sheet({{.name = "skin",
                      .width = 2,
                      .height = 2,
                      .rgba = {200, 40, 40, 255, 40, 200, 40, 255, 40, 40, 200, 255, 250, 250, 250, 255}}}));

  std::vector<std::int16_t> home;
  for (std::size_t i = 0; i < options.league; ++i) {
    // Ids start at 1, while 90 and 91 belong to the two characters added after the loop, so ids
    // are unique only while `league` stays below 90.
    const auto id = static_cast<std::int16_t>(i + 1);
    home.push_back(id);
    d.player({.id = id,
              .last = i == 0 ? std::string("Kt_STOCK") : "Kt_STOCK_" + std::to_string(i + 1),
              .first = "Kt_SAM",
              .jersey = static_cast<std::int16_t>(10 + i),
              .kind = 0,
              .team = 1,
              .position = 2,
              .height = 78,
              .weight = 200,
              .looks = {{30, 1}},
              .ratings = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}});
  }
  d.player({.id = 90, .last = "Kt_TOVA", .kind = 3, .team = 7, .height = 70, .looks = {{30, 2}}});
  d.player({.id = 91, .last = "Kt_FLOAT", .kind = 2, .looks = {{30, 3}}});
  // A team record has six player columns. With eight league players the team lists ids 1 to 6,
  // although players 7 and 8 still carry team 1.
  home.resize(std::min<std::size_t>(home.size(), 6));
  d.team({.id = 1, .key = "KtTEAM_HOME", .city = "Home", .nickname = "Town", .players = home});
  d.team({.id = 7, .key = "KtTEAM_VISITORS", .city = "Far", .nickname = "Away", .players = {90}});

  d.bank("anibfe.bin", bank("ANIBFE", {{"createplayer_stand", 0xC036},
                                       {"walk_cycle_noball_01_3", 0x1DC5},
                                       {"celeb01_FINAL", 0xF79B, 31}}));
  // The first name differs only in case from one in "anibfe.bin", which exercises the handling of
  // a name that occurs in two banks.
  std::vector<SampleAnimation> big = {{"CREATEPLAYER_STAND", 0xC036},
                                      {"run_cycle_noball_01_2", 0xC016, 3, true}};
  if (options.stray_rig) big.push_back({"face_blink", 0x1234});
  d.bank("anibig.bin", bank("ANIBIG", big));
  if (options.guest_bank) d.bank("anibtrex.bin", bank("ANIBTREX", {{"tova_stand", 0xD423}}));
  if (options.all_banks) {
    d.bank("anibin.bin", bank("ANIBIN", {{"createplayer_stand", 0xC036, 5}, {"intro_wave", 0x1DC5}}));
    d.bank("anibju.bin", bank("ANIBJU", {{"judge_nod", 0xF79B}}));
  }
  return d;
}

V1DiscBuilder gc_sample_v1_disc(const V1SampleOptions& options) {
  V1DiscBuilder d;
  d.player({.id = 1, .last = "bob", .team = 0, .height = 75, .model = "bob"});
  d.player({.id = 2, .last = "tim", .team = 0, .height = 78, .model = "tim"});
  d.team({.full = "Home Team", .city = "Home", .nickname = "Team", .jersey = "red"});
  // The first argument is the archive's index: 0 goes to "xbigf002.viv", 1 to "xbigf003.viv" and 2
  // to "xbigf004.viv".
  d.member(0, "small.o", gc_skeleton_object(gc_body_skeleton()));
  GcPart bob = gc_column("headbob", 4, 0, 4);
  bob.texture = "face";
  d.member(1, "headbob.o", gc_part(bob));
  d.member(1, "headtim.o", gc_part(gc_column("headtim", 4, 0, 4)));
  d.member(2, "headbob.gsh",
           gc_sheet({{.name = "face", .width = 2, .height = 2, .fill = {180, 120, 90, 255}}}));

  std::vector<float> deltas(256);
  // Index 0 gives -0.5, index 128 gives 0 and index 255 gives 0.49609375, so byte 128 means no
  // change.
  for (int i = 0; i < 256; ++i) deltas[static_cast<std::size_t>(i)] = static_cast<float>(i - 128) / 256.0f;
  // Only bones 0 and 1 get a record here; the writer fills the other 20 with partner 99.
  d.deltas(deltas).mirror({{0, 2}, {5, 0}}).bot_names({"STANDTALL", "RUN_3"});
  const std::vector<Quat> pose(6, {0, 0, 0, 1});
  std::vector<Quat> bent = pose;
  bent[1] = {0.2f, 0, 0, 0.98f};
  if (options.bottom_bank) {
    // The second animation stores one full pose and then 2 x 4 x 6 = 48 delta bytes: two further
    // frames of four components for six bones. Byte 129 selects 1 / 256, so each step adds
    // 0.00390625.
    d.bank("anibot.ani", v1_bank({{.root = {{0, 0, 0}, {0, 0, 0.5f}}, .poses = {pose, bent}},
                                  {.flags = 3,
                                   .root = {{1, 0, 0}, {1, 0, 0.5f}, {1, 0, 1}},
                                   .poses = {bent},
                                   .deltas = std::vector<std::uint8_t>(2 * 4 * 6, 129)}}));
  }
  std::vector<V1Animation> front = {{.root = {{0, 0, 0}}, .poses = {bent}},
                                    {.flags = 4, .root = {{0, 0, 0}}, .poses = {pose}}};
  // `frameless` matters only with the default animations; a caller's own `front` list is used
  // unchanged.
  if (options.front.empty() && options.frameless) front.push_back({.poses = {pose}, .frames = 0});
  d.bank("anifront.ani", v1_bank(options.front.empty() ? front : options.front));
  return d;
}

}  // namespace kovo_testkit
