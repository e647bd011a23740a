// The save-info command: a story save as JSON, its modification time, and the real program's
// output against golden JSON.
#include "kovo_export/reports/save_info.hpp"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "kovo_export/command/cli.hpp"
#include "kovo_export/tests/program.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace save_info_test {
namespace {

using namespace kovo_export;
namespace story = kovo_sim::career::story;
namespace records = kovo_sim::career::records;
using json::Value;

std::filesystem::path source_dir() {
  const char* dir = std::getenv("KOVO_SOURCE_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path(KOVO_SOURCE_DIR_FALLBACK);
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void set_mtime(const std::filesystem::path& path, std::int64_t seconds, long nanoseconds = 0) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

story::CreatedBaller baller(std::uint8_t slot) {
  story::CreatedBaller b;
  b.slot = slot;
  b.first_name = " Ann";
  b.last_name = "Lee ";
  b.build = 4;
  b.female = true;
  b.height_in = 70;
  b.weight_lb = 150;
  b.look = 2;
  b.hair_style = 0xFF;
  b.hair_color = 3;
  b.facial_hair_style = 0xFF;
  b.clothing = 6;
  b.clothing_variant = 1;
  b.shoes = 4;
  b.skills = {10, 20, 30, 40, 50, 60, 70};
  b.layups = {1, 255, 3};
  b.dunks = {49, 26};
  b.tricks = {};
  b.unlocked_moves = {5, 49};
  return b;
}

TEST(SaveInfo, AnEmptySaveGivesEmptyLists) {
  const Value v = save_info::info(story::Story{}, "s.dat", std::nullopt);
  EXPECT_EQ(
      json::compact(v),
      R"({"path":"s.dat","modified":null,"users":[],"ballers":[],"teams":[],"progress":{"games":0,"wins":0,)"
      R"("losses":0,"developmentPoints":0,"rewardPoints":0,"reputation":0,"crew":[],"unlockedPlayers":[],)"
      R"("unlockedTeams":[],"ownedCards":[],"activeCareer":null}})");
}

TEST(SaveInfo, BallersRecordBaseAndCareerOnlyFollowTheirSlot) {
  story::Story s;
  s.ballers = {baller(7), baller(5), baller(0)};
  const Value v = save_info::info(s, "s.dat", std::nullopt);
  struct Want {
    const char* id;
    int record;
    const char* base;
    bool career_only;
  };
  const Want want[] = {{"created:7", 241, "vexo2:239", true},
                       {"created:5", 239, "vexo2:239", false},
                       {"created:0", 234, "vexo2:234", false}};
  ASSERT_EQ(v["ballers"].size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const Value& b = v["ballers"][k];
    EXPECT_EQ(b["id"], want[k].id);
    EXPECT_EQ(b["record"], want[k].record);
    EXPECT_EQ(b["base"], want[k].base);
    EXPECT_EQ(b["careerOnly"], want[k].career_only);
  }
}

TEST(SaveInfo, BallerFieldsMovesAndPoints) {
  story::Story s;
  s.ballers = {baller(2), baller(3)};
  s.ballers[1].last_name = "";
  s.ballers[1].first_name = "Bo";
  s.development_points = 1000;
  s.credits = {{236, 4294967000u}};
  s.reputation = -12;
  s.active_career = 4;
  s.crew = {236, 12};
  const Value v = save_info::info(s, "s.dat", "2024-02-29T12:00:00Z");
  const Value& b = v["ballers"][0];
  EXPECT_EQ(b["name"], "Ann Lee");
  EXPECT_EQ(b["fields"]["firstName"], " Ann");  // as stored
  EXPECT_EQ(json::compact(b["fields"]),
            R"({"firstName":" Ann","lastName":"Lee ","female":true,"build":4,"heightIn":70,"weightLb":150,)"
            R"("look":2,"hairStyle":-1,"hairColor":3,"facialHairStyle":-1,"facialHairColor":0,"clothing":6,)"
            R"("clothingVariant":1,"shoes":4,"skills":[10,20,30,40,50,60,70],)"
            R"("skillNames":["shots","dunks","power","blocks","steals","handles","rebounds"]})");
  EXPECT_EQ(json::compact(b["moves"]),
            R"({"layups":[1,-1,3,-1,-1,-1],"dunks":[49,26,-1,-1,-1,-1,-1,-1,-1,-1,-1],)"
            R"("tricks":[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1]})");
  EXPECT_EQ(json::compact(b["unlockedMoves"]), "[5,49]");
  EXPECT_EQ(b["dp"], 4294967295u);  // the credit and the pool saturate
  EXPECT_EQ(v["ballers"][1]["name"], "Bo");
  EXPECT_EQ(v["ballers"][1]["fields"]["lastName"], "");
  EXPECT_EQ(v["ballers"][1]["dp"], 1000u);  // no credit: the pool
  EXPECT_EQ(v["modified"], "2024-02-29T12:00:00Z");
  EXPECT_EQ(v["progress"]["reputation"], -12);
  EXPECT_EQ(v["progress"]["activeCareer"], 4);
  EXPECT_EQ(json::compact(v["progress"]["crew"]), "[236,12]");

  story::CreatedBaller longer = baller(1);
  longer.dunks.assign(14, 30);
  s.ballers = {longer};
  EXPECT_EQ(save_info::info(s, "s.dat", std::nullopt)["ballers"][0]["moves"]["dunks"].size(), 11u);
}

TEST(SaveInfo, UtcTextIsTheProlepticGregorianDate) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {86399, "1970-01-01T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {951868800, "2000-03-01T00:00:00Z"},
      {1709208000, "2024-02-29T12:00:00Z"},
      {4107542400, "2100-03-01T00:00:00Z"},  // 2100 is not a leap year
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (auto [seconds, text] : cases) EXPECT_EQ(save_info::utc_text(seconds), text) << seconds;
  using namespace std::chrono;
  using std::chrono::seconds;  // not the catalog's seconds of a clip
  EXPECT_EQ(cli::utc_stamp(system_clock::time_point(seconds(1709208000)) + milliseconds(999)),
            "2024-02-29T12:00:00Z");
  EXPECT_EQ(cli::utc_stamp(system_clock::time_point(seconds(-5))), "1970-01-01T00:00:00Z");
}

TEST(SaveInfo, ReadsTheFileAndItsModificationTime) {
  kovo_testkit::TempDir dir;
  story::Story s;
  s.ballers = {baller(2)};
  const auto save = dir.write("kovo_save.dat", s.write());
  const std::pair<std::pair<std::int64_t, long>, Value> times[] = {
      {{0, 0}, "1970-01-01T00:00:00Z"},
      {{1709164800, 0}, "2024-02-29T00:00:00Z"},
      {{978307199, 900000000}, "2000-12-31T23:59:59Z"},  // the fraction is dropped
      {{-1, 0}, nullptr},                                // before 1970
  };
  for (const auto& [when, want] : times) {
    set_mtime(save, when.first, when.second);
    const auto v = save_info::read(save.string());
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ((*v)["modified"], want) << when.first;
    EXPECT_EQ((*v)["path"], save.string());
    EXPECT_EQ((*v)["ballers"].size(), 1u);
  }

  std::vector<std::uint8_t> cut = s.write();
  cut.resize(cut.size() - 3);
  const auto truncated = dir.write("cut.dat", cut);
  EXPECT_EQ(save_info::read(truncated.string()).error(), truncated.string() + ": not a kovoplay save");
  const auto missing = dir.path() / "none.dat";
  EXPECT_EQ(save_info::read(missing.string()).error(), missing.string() + ": No such file or directory");
  const std::string bad_name = (dir.path() / "bad\xff.dat").string();
  EXPECT_EQ(save_info::read(bad_name).error(),
            (dir.path() / "bad\xEF\xBF\xBD.dat").string() + ": No such file or directory");
}

TEST(SaveInfo, ProgramPrintsTheGoldenSummary) {
  kovo_testkit::TempDir dir;
  story::Story s;
  s.ballers = {baller(7), baller(0)};
  s.created_teams = {{"Port Vale", "Gulls", {234, 241, 3, 4, 5}, 2}};
  records::User user;
  user.name = "Rin";
  user.wins = 3;
  user.losses = 1;
  s.records.users = {user};
  s.game = 9;
  s.wins = 5;
  s.losses = 4;
  s.development_points = 250;
  s.reward_points = 40;
  s.reputation = -3;
  s.unlocked_players = {12, 40};
  s.unlocked_teams = {2};
  s.owned_cards = {7, 8};
  s.active_career = 0;
  const auto save = dir.write("kovo_save.dat", s.write());
  set_mtime(save, 1709208000);
  const auto ran =
      kovo_export_test::run(kovo_export_test::exporter(), {"save-info", save.string(), "ignored"});
  EXPECT_EQ(ran.exit, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  std::string golden = read_text(source_dir() / "kovo_export/tests/save_info.golden.json");
  const std::string placeholder = "@SAVE@";
  ASSERT_NE(golden.find(placeholder), std::string::npos);
  golden.replace(golden.find(placeholder), placeholder.size(), save.string());
  EXPECT_EQ(ran.out, golden);
}

}  // namespace
}  // namespace save_info_test
