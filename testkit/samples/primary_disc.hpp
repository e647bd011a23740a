// One small synthetic primary disc for the tests of every package that reads the whole disc: the
// disc-data builder, the client and the exporter. Tests change the fields before building the
// image, or add files through `builder()` (a later file of the same path wins).
//
//   /SKPX_408.73          the main executable: animation records, move scripts, a trick and a
//                         finisher (below), the gait block of 108 records over the walk's rows
//                         0 and 1 (testkit/executable/console_code.hpp), and the staged tables:
//                         names and offsets of the 70 scripts, region row 1 playing scripts 0, 1
//                         and 0 (no other row plays any), 206 region rows of regions r mod 13,
//                         108 loop constructors, the first on records 0 and 1 at 2.5
//   /ANIM/*.BIN           the six animation banks (below)
//   /SCRIPTS/SCRIPTS.BIN  the staged script bank: the set-up's scripts (two by default), then
//                         scripts of no records up to 70; the disc data reads whole
//                         (kovo_matchdata::disc::Disc::read)
//   /DATABASE/*.ADF       the sample database (db_tables.hpp) with one more full team:
//                         team 0 Harbor Gulls (players 0..2), team 1 Created Team (player 3, too
//                         few to play), team 2 Summit Owls (players 4..6); the six players of
//                         the two full teams have heights, weights and all ten ratings, so that
//                         a match between them plays (kovo_matchdata/match/match.hpp)
//   /XF/XF000002          the player archive: dressed stock players and the player skeleton
//   /XF/XF000003          the shared court archive: "flare.ssh" and the ball of letter a
//                         ("bala.o", "bala.ssh")
//   /XF/PIER01.VIV        the court of the court table's first row: its two hoop models
//                         ("pier01d", "pier01b", whose rims stand within 0.25 of the fixed
//                         hoops) and their rigs ("pier01ds", "pier01bs": sample_hoop_skeleton)
//   /FE/XAPORTS.BIN       the portrait sheets
//   /LOCALE/XLOC_FE.EUS   front-end texts: "poster.txt", "score.txt"
//   /LOCALE/XLOC_GM.EUS   game texts: "common.txt"
//   /FE/XAFEBG.BIN        four backdrop strips (200 x 3, 150 x 2, 5 x 5; 4 x 4): two backdrops
//   /FE/XFONTSEN.BIN      two fonts of glyphs "0", "A", "a" (4 x 2 coverage), kerning (A,V), (A,T),
//                         (0,a); font 0's "A" drawn 2 pixels to the left, line heights 12 and 20
//   /FE/XACOMMON.BIN      three sheets: seven 8 x 4 pictures with sprite frames on pictures 2, 5
//                         and 6 (picture 6's frame 6 reaches left of the picture); "btns" and
//                         "pad"; a 200 x 70 "slid"
//   /FE/XAFESCRN.BIN      one sheet of one picture
//   /FE/XATEAMS.BIN       an 8 x 8 and a 64 x 64 picture; no picture; 16 x 8 and 8 x 16
//   /FE/HUD.SSH           one picture (there is no /FE/OFFIND.SSH)
//   /FE/XLAY_GM.BIN       the in-game layouts (one screen of class 7), with_match_texts() only
//   /FE/XLAY_FE.BIN       layouts of class 3 (texts of "poster.txt", one past its end, one past
//                         the text files), class 61 (then an element without properties), and
//                         none (4294967295: kinds 2 and 3)
//   /xldscrn.bin, /CSCRIPTS/AUTOEXEC.CFG, /FE/XAFELOAD.BIN, /CREDITS/XCREDITS.BIN,
//   /MOVIES/XMT0017.NFX   the boot picture, the script configuration, the loading pictures, the
//                         credits and the first clip of the title's intro, with with_shell() only
//   /SFX, /MUSIC, /SPEECH, /CSCRIPTS/PATHSONG.CFG  the menu sounds, songs and speech, with
//                         with_audio() only; the match's event map and loop bank, with
//                         with_match_sounds() only
//   /XF/XF000001          the created players' parts: 886 entries, sheets only at 84 (male top
//                         0), 252 (male bottoms 0), 426 and 514 (hair 0 of each body, 514 with
//                         "hair" second), 650 (facial hair 0, no "berd"), 881 (shoes 15); 196
//                         (female top 0) a sheet without pictures and 515 no sheet; every other
//                         entry empty
//
// Animation records (index: name): 0 walk, 1 walk (linked), 2 trick_spin, 3 trick_spin_left,
// 4 rootless, 5 dribble_stand_flair_5_r, 6 stateless (4 and 6 without a clip unless the set-up
// asks), 7 nowhere (no clip on the disc), 900 finish_dunk; from 10 on, one record per further
// animation the shipped step programs name (kovo_matchdata/disc/steps.hpp), in name order.
// Move scripts: layup row 0 "glide" (walk, then walk mirrored), dunk slot 0 "slam" (finish_dunk),
// trick row 0 "spin" (trick_spin, with trick_spin_left after 0xF8), a finisher of 900 "fin";
// slot tables: layup column 0 row 0, dunk column 0 row 0; the chosen-move table all row 0.
// Banks: ANIBIG walk, finish_dunk, orphan (no record names it) and base clips (stand, walk and
// run cycles, jump shot, a celebration, an outro); ANIBGB walk (a later copy, other data),
// trick_spin, trick_spin_left, a later copy of the run cycle and the one-handed dunk; ANIBIN the
// flair and the 31-frame layup; the other three one orphan each.
// Staged script 0 (category 1, 60 frames): role 0 walking (cycling), role 1 on finish_dunk
// holding the ball from frame 10, role 6 on trick_spin; a facing key, an end at 50, a hold at 30
// and a replay window 5..25. Script 1 (category 0, 30 frames): role 0 on the linked walk.
//
// Players (record: who, what the exporter makes of him):
//   0 Dario Vents     build 1, dreadlocks; portrait 0 (opaque)
//   1 Okonkwo         build 2, whose body model (entry 937) is missing: his look fails
//   2 Luz Marin       build 3; portrait 1 (semi-transparent)
//   3 New Player      the created player; the parts archive has no models, so his look fails
//   4 Ines Barros     build 0; portrait 2 (an empty sheet: none)
//   5 Teo Lind        build 0; portrait 9 (past the list: none)
//   6 Rui Sato        build 0; portrait 0
// Every stock player's look: the body (skinned "torso" in "skin", a "body" part in "jers", a
// "shirt" part in "shir", which only the fallback to "jers" finds, a hidden "ARpoint" part, a
// "zdreds" part, a "HEADBAND" part and a "legs" part in "legs", which no picture has), the head
// morph, the team's shorts, the main sheet ("skin" opaque, "jers" with one semi-transparent
// pixel) and, for every worn accessory (all of them, but where a cell is -1), one small model in
// "pad" with its slot's sheet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/models/player.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "testkit/bytes/member.hpp"
#include "testkit/db/db_tables.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/motion/staged_writer.hpp"

namespace kovo_testkit {

// An actor record's 52-byte payload in a staged script.
struct ActorLayout {
  std::array<float, 3> position{};
  std::uint16_t role = 0;
  std::uint16_t rate = 256;
  std::uint16_t animation = 0;
  std::int16_t facing = 0;
  std::int16_t end_fraction = 256;
  std::array<std::uint8_t, 16> flags{0, 1};  // byte 1 set: a playback the console supports
};
[[nodiscard]] std::vector<std::uint8_t> actor_payload(const ActorLayout& a);
// A command's 36 argument bytes: group at 33, number at 0, u32 words at 8, 12, 16.
[[nodiscard]] std::vector<std::uint8_t> command_payload(std::uint8_t group, std::uint16_t number,
                                                        std::array<std::uint32_t, 3> words = {});
// A ball cue's payload: kind, source, target, and a marker byte at 20 to follow into shot cues.
[[nodiscard]] std::vector<std::uint8_t> cue_payload(std::uint16_t kind, std::int16_t source,
                                                    std::int16_t target);

// What the builder of the disc-data fingerprint varies between otherwise equal discs.
struct SampleDiscSetup {
  std::vector<StagedScript> scripts = standard_staged_scripts();
  std::uint32_t walk_states = 0x4;  // the state word of ANIBIG's walk
  // ANIBGB's later copy of walk fails to decode (the two copies of its rotation signature differ).
  bool later_walk_undecodable = false;
  // ANIBIN gains "rootless" (record 4; its "_t" record holds no translation channel, so it has no
  // root motion) or "stateless" (record 6; no state words, which the clip set refuses).
  bool rootless_clip = false;
  bool stateless_clip = false;
  std::int16_t player_cell = 17;  // a value cell of player 0 (column 5)
  // Every one of the executable's 1144 animation records named, and every name a clip (MatchDisc).
  bool whole_match = false;
  // The clips the client asks for by name at start (sample_game_clips()) and the referee's four,
  // each a base clip in the last bank (ANIFIG) unless an earlier bank, or a match clip, already has
  // it. Off, the disc's poses stay those the disc-data tests describe; the match disc has them.
  bool game_clips = false;
  // The executable's idle programs (kovo_assets/motion/ordinary.hpp), which the client reads at start:
  // the two fixed programs, one per gait record and the idle initialiser. Off, the executable
  // stays the one the disc-data tests describe; the match disc has them.
  bool idle_programs = false;
  // Names left out of those (a disc that lacks a clip the client needs; an earlier bank's copy stays).
  std::vector<std::string> without_clips;
  // The executable's pop-up move names, each sample_move_name(list, entry) unless `move_name`
  // gives the names; off, every name is empty.
  bool move_names = false;
  std::string (*move_name)(std::size_t list, std::size_t entry) = nullptr;

  [[nodiscard]] static std::vector<StagedScript> standard_staged_scripts();
};

// A pop-up move name of SampleDiscSetup::move_names: list 0 tricks, 1 dunks, 2 lay-ups, 3 passes,
// 4 alley-oops ("TRICK 7", "DUNK 12", "LAYUP 3", "PASS 1", "ALLEY-OOP 0").
[[nodiscard]] std::string sample_move_name(std::size_t list, std::size_t entry);

// The clips the client demands of every disc (kovo_assets::clip::required), each once, in the
// order of their first place.
[[nodiscard]] std::vector<std::string> client_clips();
// The disc animations the client plays by name: its required clips (client_clips()), then the
// referee's four.
[[nodiscard]] std::vector<std::string> sample_game_clips();

// How much a sample player archive's characters hold. By default a body has a few short strips and
// a player's skin and jersey are 4 x 4 pictures of one colour. Larger, the torso, jersey, shirt
// and legs each gain `batches` strips of `batch_vertices` vertices, and the pictures are
// `picture_side` pixels a side, each pixel of its own colour.
struct PlayerArchiveDetail {
  std::size_t batches = 0;
  std::size_t batch_vertices = 60;  // 1 to 256
  std::uint16_t picture_side = 4;   // 4 or more
  // Entries the sample disc leaves out: the body of build 2 (entry 937), and the referee's model
  // and sheet (entries 929 and 930: the body and a main sheet).
  bool every_build = false;
  bool referee = false;
  // Every body a figure of boxes (legs, arms, trunk, neck and head, static on the figure's
  // frame) in place of the strips.
  bool box_figures = false;
  // A stock player's second kit a white jersey (the first stays red): a match's two sides, the
  // home side in the second kit and the away side in the first, wear two colours.
  bool white_second_kit = false;

  // About what a console character holds: some 2,400 vertices in batches of 60 and two pictures
  // of 128 x 128.
  [[nodiscard]] static PlayerArchiveDetail console_sized() { return {10, 60, 128}; }
};

// The player archive /XF/XF000002 for the records 0 to `records` - 1 (at most 234): stock players
// of records up to 144 on teams 0 to 9, and from record 145 on the fixed models the console
// numbers there (each the body, with a main sheet for both kits), with the skeleton at entry 941
// and every body but that of build 2 (unless `detail` asks for it, and for the referee).
[[nodiscard]] std::vector<std::uint8_t> sample_player_archive(
    std::size_t records, const std::vector<kovo_assets::qwml::Bone>& skeleton,
    const PlayerArchiveDetail& detail = {});

// Entries of the created players' parts archive that looks read, by what each holds.
struct CreatedParts {
  std::set<std::size_t> bodies;               // body models
  std::set<std::size_t> extras;               // hair models
  std::set<std::size_t> morphs;               // morph targets
  std::map<std::size_t, std::string> sheets;  // sheets, by the name the look files their picture by

  // Adds the entries `recipe` reads (a sheet listed before keeps its name).
  void add(const kovo_assets::player::Recipe& recipe);
};

// The created players' parts archive /XF/XF000001 (see the disc's list below), with the entries
// of `parts` besides: each body the sample body, each hair model a small one, each morph target
// an empty one and each sheet one small picture under its name.
[[nodiscard]] std::vector<std::uint8_t> sample_parts_archive(const CreatedParts& parts = {});

// A hoop rig of six bones, each hanging under the one before, with rest values that differ per
// bone and per end (`far`: the "b" end).
[[nodiscard]] std::vector<kovo_assets::qwml::Bone> sample_hoop_skeleton(bool far);
// A court archive of court `id` (lower case): the two hoop models "<id>d" and "<id>b" and their
// rigs "<id>ds" and "<id>bs".
[[nodiscard]] std::vector<std::uint8_t> sample_court_archive(std::string_view id);

// The backdrops of the sample disc's full front end: kSampleBackdrops pictures of the whole
// 320 x 240 screen, backdrop b of the one opaque colour sample_backdrop_colour(b), each distinct.
inline constexpr std::size_t kSampleBackdrops = 28;
[[nodiscard]] std::array<std::uint8_t, 3> sample_backdrop_colour(std::size_t backdrop);

// The one colour of the sample boot picture.
inline constexpr std::array<std::uint8_t, 3> kSampleBootColour{200, 40, 90};

// The lines of the sample "overlays.txt": the pop-ups' names in capitals (line 20 "JUMP SHOT",
// 31 "STEAL", 15 "COMBO", 53 the replay caption "INSTANT REPLAY"...), every other line "LINE n".
inline constexpr std::size_t kSampleOverlays = 60;
[[nodiscard]] std::string sample_overlay(std::size_t line);
// The loading pictures of with_shell(): every entry of /FE/XAFELOAD.BIN is a sheet of one 128 x
// 256 tile of the one opaque colour sample_loading_colour(entry), which the composed picture shows
// at its top left corner, (0, 0)-(128, 256) of the 640 x 480 screen; the rest stays black.
inline constexpr std::size_t kSampleLoadingPictures = 47;
[[nodiscard]] std::array<std::uint8_t, 3> sample_loading_colour(std::size_t entry);

// The credits of with_shell(), entries 0 and 2 of /CREDITS/XCREDITS.BIN (entry 1 is another
// text): a "/T" heading row, an empty row, then "/L" rows of a role and a name, in capitals.
[[nodiscard]] std::string sample_credits(std::size_t entry);

// The video of the first clip of the title's intro, "xmt0017.nfx", of with_shell(): 30 pictures of 32 x 32 at
// 25 a second, every one of one colour (luma 120, blue difference 90, red difference 180). The
// clip has no sound.
[[nodiscard]] std::vector<std::uint8_t> sample_title_video();
// The same clip in another colour: luma `luma`, blue difference `blue`, red difference `red`.
[[nodiscard]] std::vector<std::uint8_t> sample_video(std::uint8_t luma, std::uint8_t blue, std::uint8_t red);

struct SamplePrimaryDisc {
  SampleDatabase database;
  std::vector<std::uint8_t> executable;
  std::vector<kovo_assets::qwml::Bone> skeleton;
  std::array<std::vector<std::uint8_t>, 6> banks;  // in the order of anim::kBankPaths
  std::vector<std::uint8_t> staged_bank;
  std::vector<std::uint8_t> player_archive;
  std::vector<std::uint8_t> shared_archive;
  std::vector<std::uint8_t> court_archive;  // /XF/PIER01.VIV; empty leaves it out
  std::vector<std::uint8_t> portraits;
  std::vector<Member> front_end_texts;
  std::vector<Member> game_texts;
  std::vector<std::uint8_t> backdrops, fonts, common, screens, team_logos, hud, layouts, parts_archive;
  // Writes the test kit's full front end (FrontEndDisc::full, testkit/samples/front_end_disc.hpp) in place
  // of the small one above, with the kSampleBackdrops solid backdrops for its /FE/XAFEBG.BIN; the
  // portraits and the shared archive stay this disc's own.
  bool full_front_end = false;
  // With full_front_end, the career's front end (FrontEndDisc::career: the career pages' and the
  // pre-match pages' layouts and art) in place of the full one.
  bool career_front_end = false;
  // The shell's own files, each left out while empty (SamplePrimaryDisc::with_shell fills them):
  // the boot picture /xldscrn.bin, the script configuration /CSCRIPTS/AUTOEXEC.CFG, the loading
  // pictures /FE/XAFELOAD.BIN, the credits /CREDITS/XCREDITS.BIN and the screen changes' clips
  // by disc path.
  std::vector<std::uint8_t> boot_picture;
  std::string autoexec;
  std::vector<std::uint8_t> loading_pictures;
  std::vector<std::uint8_t> credits;
  std::map<std::string, std::vector<std::uint8_t>> movies;
  // The audio's files by path, left out while empty (SamplePrimaryDisc::with_audio fills them).
  std::map<std::string, std::vector<std::uint8_t>> audio;
  // The in-game layouts /FE/XLAY_GM.BIN, left out while empty (with_match_texts fills them):
  // without them the client keeps no game-side texts.
  std::vector<std::uint8_t> game_layouts;
  // Further files by path, added after all the others (so one of them replaces the file of its
  // path above).
  std::map<std::string, std::vector<std::uint8_t>> files;

  [[nodiscard]] static SamplePrimaryDisc make(const SampleDiscSetup& setup = {});
  // The shell's files: a boot picture of 512 x 256 pixels of kSampleBootColour (the boot screen
  // shows its 320 x 240 corner), a configuration whose demo delay is `demo_delay` seconds, the
  // kSampleLoadingPictures loading pictures, the credits of sample_credits and the clip
  // /MOVIES/XMT0017.NFX of sample_title_video (the other clips stay missing).
  SamplePrimaryDisc& with_shell(double demo_delay = 90.0);
  // The files the audio reads at start and in a match: the menu sounds /SFX/FE_MOD.ABK (four
  // sounds of level_bank), nine front-end songs /MUSIC/FE_MUSIC/FE_SONG1.ASF .. FE_SONG9.ASF
  // (quarter-second XA streams at 22050 Hz), the song list /CSCRIPTS/PATHSONG.CFG naming one path
  // song, "song1", and its folder /MUSIC/SONG1/ (the map beat_song(3), two seconds of main stream
  // at 32000 Hz, WHOOSH.MUS and TRICKS.MUS of level_bank's quarter-second clips at 22050 Hz), and
  // the five speech files of sample_speech_files, their lines at 5000 Hz (0.2 s each).
  SamplePrimaryDisc& with_audio();
  // The match's sounds: the event map /SFX/GAME_EVT.AEM of match_event_map (testkit/media/sound_writer.hpp)
  // and the shared bank /SFX/SFX_COUR.ABK holding match_loop_program; the match's other banks
  // stay missing (each warned about when a match starts).
  SamplePrimaryDisc& with_match_sounds();
  // What the match's HUD reads of the game side: the in-game layouts, so that the game texts are
  // kept, and "overlays.txt" of kSampleOverlays lines, line n being sample_overlay(n).
  SamplePrimaryDisc& with_match_texts();
  // The career's disc: the career front end (FrontEndDisc::career, testkit/samples/front_end_disc.hpp),
  // and a player table filled up to the created players' places 234 to 243 (the ten identities a
  // created baller may have), the records from 7 to 233 reserves ("Reserve" and their number)
  // and 234 to 243 "New Player", and a move table filled up to the 93 moves the move pages list
  // (2 to 92 "Move" and their number).
  SamplePrimaryDisc& with_career();

  // A stock player of team 0 wearing no accessory, with portrait `portrait`; gives his record.
  // Records from 16 on need a larger player archive (sample_player_archive).
  std::size_t add_stock_player(std::string_view first, std::string_view last, std::int16_t portrait);

  // The disc's files added to an image being built; an empty `staged_bank` leaves
  // /SCRIPTS/SCRIPTS.BIN out.
  void add_to(IsoBuilder& image) const;
  [[nodiscard]] IsoBuilder builder() const;
  [[nodiscard]] std::vector<std::uint8_t> image() const;
  // Writes the image to `path`, creating its folder; gives `path`.
  std::filesystem::path write(const std::filesystem::path& path) const;
  // The image opened from memory; throws std::runtime_error when it does not open.
  [[nodiscard]] kovo_assets::iso::Iso open() const;
};

// The sample disc on which a whole match of two computer teams plays (Harbor Gulls against Summit
// Owls). It differs from the sample disc in four things:
//   - every animation record 0 to 1143 names an animation (from 10 on the step programs' own,
//     then "match_NNNN" for record NNNN), and every name the banks lack is a clip in ANIFIG, so
//     any clip number the simulation plays samples: the tip-off jumps (380, 382, 384), the stand
//     (65), the catch (565) and the rest. Those clips are 40 frames of three turning bones (root,
//     left hand, right hand) over a still root, with the state word 0x4 (one ball-hand bit and no
//     other) on every frame;
//   - its 108 gaits are open to every body, identity and handling level and offer every
//     situation, at 6 to 18 feet a second over a 4 ft loop (the sample disc's own records carry
//     the reader's test arithmetic, hundreds of feet a tick);
//   - the Summit Owls have model heights and weights (their own), so their staged scales and body
//     scales come from their records as the Gulls' do;
//   - it carries what the client reads at start besides (SampleDiscSetup::game_clips and
//     idle_programs): clips that no record names and the executable's idle programs.
// The exporter's sample disc is left as it is.
struct MatchDisc {
  [[nodiscard]] static SampleDiscSetup setup();
  [[nodiscard]] static SamplePrimaryDisc make() { return SamplePrimaryDisc::make(setup()); }
};

}  // namespace kovo_testkit
