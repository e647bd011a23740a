// The check-roster command: its arguments, the choice of roster mod, created players from a story
// save, and the real program's report and exit codes against golden JSON.
#include "kovo_export/reports/check.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_export/tests/program.hpp"
#include "testkit/db/roster_fixture.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace check_test {
namespace {

using namespace kovo_export;
namespace story = kovo_sim::career::story;
using kovo_export_test::exporter;
using kovo_export_test::run;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string read_text(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are for the byte comparison. A file that cannot be opened
  // reads as an empty string, so a lost golden file shows as a failed comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path source_dir() {
  // The environment wins over the path fixed at build time, and a variable set to an empty string
  // counts as set.
  const char* dir = std::getenv("KOVO_SOURCE_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path(KOVO_SOURCE_DIR_FALLBACK);
}

// One command line with what parse must make of it. kovo_iso is the value of $KOVO_ISO handed in
// as an argument, so the cases need not change the real environment; nullopt means unset.
struct ParseCase {
  std::vector<std::string> args;
  std::optional<std::string> kovo_iso;
  std::string error;  // "" when the arguments parse
  check::Options want{};
};

TEST(CheckArguments, ParseAsTheCommandLineSays) {
  using O = check::Options;
  // The roster is the first argument that is no option, and a second one is an error. An option
  // takes the next argument whatever it looks like, so --save --vexo2 names a save called --vexo2.
  // A repeated option keeps its last value, 2.iso here, and $KOVO_ISO counts where no --vexo2 is
  // given. A lone - or an empty string passes as a roster name, but -- is an unknown option.
  const ParseCase cases[] = {
      {{}, std::nullopt, "check-roster needs a roster.json (see usage)"},
      {{"--save", "s.dat"}, std::nullopt, "check-roster needs a roster.json (see usage)"},
      {{"a.json", "b.json"}, std::nullopt, "unknown argument b.json (see usage)"},
      {{"a.json", "--vexo2"}, std::nullopt, "--vexo2 needs a value (see usage)"},
      {{"a.json", "--roster-db"}, std::nullopt, "--roster-db needs a value (see usage)"},
      {{"a.json", "--bogus"}, std::nullopt, "unknown option --bogus (see usage)"},
      {{"--", "a.json"}, std::nullopt, "unknown option -- (see usage)"},
      {{"a.json", "--VEXO2", "x"}, std::nullopt, "unknown option --VEXO2 (see usage)"},
      {{"-"}, std::nullopt, "", O{"-", std::nullopt, std::nullopt, std::nullopt}},
      {{""}, std::nullopt, "", O{"", std::nullopt, std::nullopt, std::nullopt}},
      {{"a.json", "--save", "--vexo2"}, std::nullopt, "", O{"a.json", std::nullopt, std::nullopt, "--vexo2"}},
      {{"--vexo2", "1.iso", "a.json", "--vexo2", "2.iso", "--roster-db", "mod"},
       std::nullopt,
       "",
       O{"a.json", "2.iso", "mod", std::nullopt}},
      {{"a.json"}, "env.iso", "", O{"a.json", "env.iso", std::nullopt, std::nullopt}},
      {{"a.json"}, "", "", O{"a.json", "", std::nullopt, std::nullopt}},  // set but empty still counts
      {{"a.json", "--vexo2", "x.iso"}, "env.iso", "", O{"a.json", "x.iso", std::nullopt, std::nullopt}},
  };
  for (const ParseCase& c : cases) {
    const auto got = check::parse(c.args, c.kovo_iso);
    if (!c.error.empty()) {
      ASSERT_FALSE(got) << c.error;
      EXPECT_EQ(got.error(), c.error);
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->roster, c.want.roster);
    EXPECT_EQ(got->iso, c.want.iso) << c.want.roster;
    EXPECT_EQ(got->roster_db, c.want.roster_db);
    EXPECT_EQ(got->save, c.want.save);
  }
}

story::CreatedBaller baller(std::uint8_t slot, std::string first) {
  story::CreatedBaller b;
  b.slot = slot;
  b.first_name = std::move(first);
  b.last_name = "Doe";
  b.build = 1;
  b.height_in = 78;
  b.weight_lb = 230;
  b.hair_style = 3;
  b.facial_hair_style = 2;
  // The order is shots, dunks, power, blocks, steals, handles, rebounds. The values all differ, so
  // a mix-up shows in the ratings.
  b.skills = {50, 60, 61, 62, 63, 64, 65};
  b.dunks = {49, 26};
  return b;
}

TEST(CreatedPlayer, TakesTheBallersValuesOverTheTemplate) {
  const auto template_record = kovo_testkit::RosterFixture::make().player_list()[234];
  story::CreatedBaller b = baller(4, "Ann");
  b.clothing = 7;
  b.clothing_variant = 2;
  b.hair_color = 3;
  b.shoes = 9;
  b.look = 5;
  const auto p = check::created_player(template_record, b);
  EXPECT_EQ(p.firstName, "Ann");
  EXPECT_EQ(p.lastName, "Doe");
  // Created players are numbered from the template's record: 234 + slot 4 = 238.
  EXPECT_EQ(p.index, 238u);
  EXPECT_EQ(p.heightIn, 78);
  EXPECT_EQ(p.modelHeightIn, 78);
  EXPECT_EQ(p.weightLb, 230);
  EXPECT_EQ(p.modelWeightLb, 230);
  // shots, the shots band, dunks, rebounds, power, blocks, steals, handles, the build's; the
  // last two stay the template's.
  const std::array<std::int16_t, 9> ratings = {50, 20, 60, 65, 61, 62, 63, 64, 75};
  for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(p.ratings[k], ratings[k]) << k;
  EXPECT_EQ(p.ratings[9], template_record.ratings[9]);
  // Clothing and variant share one 16-bit field: 7 in the low bits and variant 2 as 0x8000, which
  // is 2 << 14. The cast is needed because 0x8007 is above the largest int16_t.
  EXPECT_EQ(p.clothing, static_cast<std::int16_t>(0x8007));
  EXPECT_EQ(p.hairStyle, 3);
  EXPECT_EQ(p.facialHairStyle, 2);
  EXPECT_EQ(p.look, 5);
  EXPECT_EQ(p.shoes, 9);
  EXPECT_EQ(p.hairColor, 3);
  // The raw cells stay the template's, so code that reads cells instead of the named fields does
  // not see the baller's height or weight.
  EXPECT_EQ(p.cells, template_record.cells);
  EXPECT_EQ(p.accessories, template_record.accessories);
  EXPECT_EQ(p.jersey, template_record.jersey);
  EXPECT_EQ(p.code, template_record.code);

  // The edges of each band are tried: 0 to 9 gives 0, 10 to 30 gives 10, 31 to 50 gives 20, 51 to
  // 70 gives 40, 71 to 80 gives 60, 81 to 90 gives 80, and 91 up gives 90.
  const std::pair<std::uint8_t, std::int16_t> shots[] = {{0, 0},   {9, 0},   {10, 10}, {30, 10}, {31, 20},
                                                         {50, 20}, {51, 40}, {70, 40}, {71, 60}, {80, 60},
                                                         {81, 80}, {90, 80}, {91, 90}, {255, 90}};
  for (auto [s, want] : shots) {
    b.skills[0] = s;
    EXPECT_EQ(check::created_player(template_record, b).ratings[1], want) << int(s);
  }
  const std::pair<std::uint8_t, std::int16_t> builds[] = {{0, 85}, {1, 75}, {2, 65}, {3, 55},
                                                          {4, 80}, {5, 70}, {7, 70}};
  for (auto [build, want] : builds) {
    b.build = build;
    EXPECT_EQ(check::created_player(template_record, b).ratings[8], want) << int(build);
  }
  // 0xFF is the save's byte for no style and becomes -1 in the signed field.
  b.hair_style = 0xFF;
  b.facial_hair_style = 0xFF;
  EXPECT_EQ(check::created_player(template_record, b).hairStyle, -1);
  EXPECT_EQ(check::created_player(template_record, b).facialHairStyle, -1);
  // A real style must be set again first, else the -1 below could come from 0xFF instead of from
  // female.
  b.facial_hair_style = 4;
  b.female = true;
  EXPECT_EQ(check::created_player(template_record, b).facialHairStyle, -1);
  EXPECT_TRUE(check::created_player(template_record, b).female);
}

// A disc of the roster fixture's size in a temporary folder, with roster files, saves and a mod.
class CheckRun : public testing::Test {
 protected:
  kovo_testkit::TempDir dir;
  kovo_testkit::RosterFixture fixture = kovo_testkit::RosterFixture::make();
  // The initialiser uses dir and fixture, and members are set up in order of declaration, so iso
  // must stay below both.
  std::string iso = dir.write("disc.iso", fixture.disc()).string();

  // The roster override is state outside the fixture, so it is cleared after each test; otherwise
  // a mod given in one test could reach the next.
  void TearDown() override { ASSERT_TRUE(kovo_assets::db::set_roster_override(std::nullopt)); }

  std::string roster(std::string_view text, std::string_view name = "roster.json") {
    return dir.write(name, bytes_of(text)).string();
  }
  // A roster mod whose record 50 is too tall.
  std::string mod() {
    // The change goes into a copy, so the fixture and the disc already written keep their own
    // record 50. The file lies two folders down under an upper-case name, yet the tests pass just
    // the mod's top folder.
    kovo_testkit::AdfWriter players = fixture.players;
    players.cell(50, 8, 95);
    dir.write("mod/ISO Files/database/XDBPLYR.ADF", players.bytes());
    return (dir.path() / "mod").string();
  }
  tl::expected<kovo_assets::roster_rules::Report, std::string> run_with(
      const std::string& roster_path, std::optional<std::string> roster_db = {},
      std::optional<std::string> save = {}) {
    return check::run({roster_path, iso, std::move(roster_db), std::move(save)});
  }
};

TEST_F(CheckRun, ReadsTheRosterBeforeAskingForTheDisc) {
  // The first cases give no disc, so their errors show that the roster is read and parsed before
  // the disc is asked for. A file that cannot be opened is named by its full path, one that does
  // not parse by its file name alone.
  const std::string missing = (dir.path() / "none.json").string();
  EXPECT_EQ(check::run({missing, std::nullopt, {}, {}}).error(), missing + ": No such file or directory");
  const std::string broken = roster(R"({"players": [})");
  EXPECT_TRUE(check::run({broken, std::nullopt, {}, {}}).error().starts_with("roster.json: ")) << broken;
  EXPECT_EQ(check::run({roster(R"({"players": []})"), std::nullopt, {}, {}}).error(),
            "check-roster needs --vexo2 <iso> or $KOVO_ISO (see usage)");
  const std::string no_disc = (dir.path() / "none.iso").string();
  EXPECT_TRUE(
      check::run({roster(R"({"players": []})"), no_disc, {}, {}}).error().starts_with(no_disc + ": "));
}

TEST_F(CheckRun, TheFilesBaseChoosesWhetherARosterModIsGiven) {
  const std::string entry = R"("players": [{"slot": 5, "character": "vexo2:6"}])";
  const std::string none = roster("{" + entry + "}", "none.json");
  const std::string original = roster(R"({"base": "ORIGINAL", )" + entry + "}", "original.json");
  const std::string named = roster(R"({"base": "Tarnwell Edition", )" + entry + "}", "named.json");
  const std::string empty = roster(R"({"base": "", )" + entry + "}", "empty.json");

  EXPECT_EQ(run_with(named).error(),
            named + " was made on the Tarnwell Edition roster: give --roster-db <its folder>");
  // An empty base is still a named roster, not the original one, hence the two spaces in the
  // message.
  EXPECT_EQ(run_with(empty).error(), empty + " was made on the  roster: give --roster-db <its folder>");
  const auto plain = run_with(none);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_TRUE(plain->legal());
  // ORIGINAL matches in upper case too and means the same as no base, down to the fingerprint.
  const auto on_original = run_with(original);
  ASSERT_TRUE(on_original) << on_original.error();
  EXPECT_EQ(on_original->fingerprint, plain->fingerprint);

  const std::string folder = mod();
  EXPECT_EQ(run_with(original, folder).error(),
            original + " was made on the original roster: leave out --roster-db");
  // The base's name is not compared with the mod's folder: Tarnwell Edition is accepted with a
  // folder called mod, and so is a file without a base.
  for (const std::string& path : {none, named}) {
    const auto modded = run_with(path, folder);
    ASSERT_TRUE(modded) << modded.error();
    // The mod's own change stays a problem, and its id makes another fingerprint.
    ASSERT_FALSE(modded->problems.empty());
    for (const auto& p : modded->problems)
      EXPECT_TRUE(p.to_string().starts_with("record 50: ")) << p.to_string();
    EXPECT_NE(modded->fingerprint, plain->fingerprint);
    // The next pass must start from the disc again, not from this pass's mod.
    ASSERT_TRUE(kovo_assets::db::set_roster_override(std::nullopt));
  }

  const std::string bare = (dir.path() / "bare").string();
  std::filesystem::create_directories(bare);
  EXPECT_EQ(run_with(none, bare).error(), "no xdbplyr.adf under " + bare);
}

TEST_F(CheckRun, CreatedPlayersComeFromTheSave) {
  const std::string file = roster(R"({"players": [{"slot": 30, "character": "created:3"}]})");
  const std::string junk = dir.write("junk.dat", bytes_of("not a story")).string();
  EXPECT_EQ(run_with(file, std::nullopt, junk).error(), junk + ": not a save");

  // The writer keeps one baller a slot, so the save is patched: the third baller's slot 4 becomes 3.
  story::Story s;
  // First and Other have five letters and Doe three, so these records have equal length. The
  // offsets below rest on that, so new names need a new sum.
  s.ballers = {baller(3, "First"), baller(1, "Other"), baller(4, "Second")};
  std::vector<std::uint8_t> bytes = s.write();
  const std::string_view tag = "BALR";
  const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
  ASSERT_NE(at, bytes.end());
  const std::size_t record = 21 + 1 + 5 + 1 + 3;  // fixed bytes, "First" or "Other", "Doe"
  // The list starts 8 bytes after the tag begins, and a record takes 21 + 1 + 5 + 1 + 3 = 31
  // bytes, so the third starts at 8 + 62 = 70. Its first byte is the slot.
  const std::size_t third = static_cast<std::size_t>(at - bytes.begin()) + 8 + 2 * record;
  // If the layout changes, the test stops here instead of patching some other byte.
  ASSERT_EQ(bytes[third], 4);
  bytes[third] = 3;
  const std::string save = dir.write("kovo_save.dat", bytes).string();
  const auto players = fixture.player_list();
  const auto created = check::saved_ballers(save, players);
  ASSERT_TRUE(created) << created.error();
  // Slot 3 now comes twice, and the later baller replaces the first.
  ASSERT_EQ(created->size(), 2u);
  EXPECT_EQ(created->at(3).player.firstName, "Second");
  EXPECT_EQ(created->at(1).moves.dunks, (std::vector<std::uint8_t>{49, 26}));
  // The first 234 records end at number 233, so the template, record 234, is absent.
  EXPECT_EQ(check::saved_ballers(save, std::span(players).first(234)).error(), "no create-a-player record");

  const auto r = run_with(file, std::nullopt, save);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->players.size(), 1u);
  EXPECT_EQ(r->players[0].base_total, kovo_assets::roster_rules::total(created->at(3).player));
}

// A created player the save does not hold stands on the create-a-player record, whose values are
// a template's: the report says he is missing, not what his template's values break.
TEST_F(CheckRun, ACreatedPlayerTheSaveLacksIsSaidToBeMissing) {
  const std::string file = roster(R"({"players": [{"slot": 30, "character": "created:3"}]})");
  story::Story s;
  s.ballers = {baller(1, "Other")};
  const std::string save = dir.write("kovo_save.dat", s.write()).string();
  // No save at all and a save without slot 3 must give the same single problem.
  for (const std::optional<std::string>& given :
       {std::optional<std::string>{}, std::optional<std::string>{save}}) {
    const auto r = run_with(file, std::nullopt, given);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->legal());
    ASSERT_EQ(r->problems.size(), 1u);
    EXPECT_EQ(r->problems[0].message, "created:3 is not in the save");
    EXPECT_EQ(r->problems[0].field, "character");
    // player is the place in the file's list, not the slot, which is 30.
    EXPECT_EQ(r->problems[0].player, 0u);
  }
  // The program says so and exits 2, as for any roster that breaks the rules.
  const auto ran = run(exporter(), {"check-roster", file, "--vexo2", iso}, {{"KOVO_ISO", std::nullopt}});
  EXPECT_EQ(ran.exit, 2) << ran.err;
  EXPECT_NE(ran.out.find("\"message\": \"created:3 is not in the save\""), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find("is outside"), std::string::npos) << ran.out;
}

// The real program: the report on standard output, byte for byte, and the exit code.
TEST_F(CheckRun, ProgramPrintsTheGoldenReportsAndExitCodes) {
  const std::string legal =
      roster(R"({"players": [{"slot": 5, "character": "vexo2:6"}, {"character": "vexo2:9"}]})", "legal.json");
  const std::string illegal = roster(
      R"({"players": [{"slot": 5, "character": "vexo2:6", "edits": {"heightIn": 96, "raw": {"74": 2}}},)"
      R"( {"slot": 8, "character": "vexo2:7"}, {"slot": 8, "character": "created:12"}]})",
      "illegal.json");
  const kovo_export_test::Environment env = {{"KOVO_ISO", iso}};
  const auto ok = run(exporter(), {"check-roster", legal}, env);
  EXPECT_EQ(ok.exit, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out, read_text(source_dir() / "kovo_export/tests/check_roster_legal.golden.json"));

  // The variable names a disc that does not exist, so a full report proves that --vexo2 goes
  // before it. Exit 2 still comes with a report on standard output.
  const auto bad =
      run(exporter(), {"check-roster", illegal, "--vexo2", iso}, {{"KOVO_ISO", "/nonexistent.iso"}});
  EXPECT_EQ(bad.exit, 2) << bad.err;
  EXPECT_EQ(bad.out, read_text(source_dir() / "kovo_export/tests/check_roster_illegal.golden.json"));

  // A run that cannot be carried out exits 1, with nothing on standard output and the reason on
  // standard error, so a script can tell it from an illegal roster.
  const auto failed =
      run(exporter(), {"check-roster", legal, "--roster-db", (dir.path() / "none").string()}, env);
  EXPECT_EQ(failed.exit, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "kovo-export: no xdbplyr.adf under " + (dir.path() / "none").string() + "\n");
}

}  // namespace
}  // namespace check_test
