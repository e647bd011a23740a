#include "testkit/samples/showcase_texts.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "testkit/disc/locale_writer.hpp"
#include "testkit/samples/front_end_disc.hpp"

namespace kovo_testkit {

namespace {

using Lines = std::map<std::size_t, std::string>;

// A text file of `count` lines (at least one past the last line given), each line the one given
// for it; a line between those given is `filler`, so that no line reads as a number or a gap.
std::vector<std::string> lines_of(const Lines& given, std::size_t count = 0,
                                  const std::string& filler = "KOVO") {
  const std::size_t n = std::max(count, given.empty() ? 0 : given.rbegin()->first + 1);
  std::vector<std::string> out(n, filler);
  for (const auto& [line, text] : given) out[line] = text;
  return out;
}

// The texts break their lines with the two characters backslash and n, as the disc stores them.
const Lines kMainMenu = {
    {0, "MAIN MENU"}, {1, "PLAY IT"},     {2, "MY TEAM"}, {3, "REWARDS"},
    {4, "OPTIONS"},   {5, "HIGH SCORES"}, {6, "EXTRAS"},  {7, "MOVIES AND\\nTHE MOVES."}};

// The help lines: the main page's rows (0 to 3 and 5), the demo's, My Team's (7, 8), Play It's
// (9 to 12) and the side pages' prompts (13, 14).
const Lines kMainHelp = {
    {0, "PLAY A GAME OF\\nTHREE ON THREE."},
    {1, "MAKE YOUR OWN\\nBALLERS AND TEAMS."},
    {2, "SPEND YOUR\\nREWARD POINTS."},
    {3, "SOUND, SCREEN\\nAND SAVES."},
    {4, "THE BEST\\nBALLERS."},
    {5, "THE BEST\\nSCORES."},
    {6, "LOADING DEMO..."},
    {7, "A TEAM OF\\nYOUR OWN."},
    {8, "A BALLER OF\\nYOUR OWN."},
    {9, "LEARN THE MOVES\\nSTEP BY STEP."},
    {10, "A QUICK GAME\\nON ANY COURT."},
    {11, "BEAT THE LEAGUE\\nREGION BY REGION."},
    {12, "TAKE A BALLER\\nACROSS THE CITY."},
    {13, "PICK YOUR SIDE."},
    {14, "LEFT: AWAY. RIGHT: HOME."},
};

const Lines kPlayIt = {
    {0, "PLAY IT"}, {1, "KOVO SCHOOL"}, {2, "PICK UP GAME"}, {3, "LEAGUE CHALLENGE"}, {4, "STREET CAREER"}};
const Lines kDifficulty = {{0, "DIFFICULTY"},         {1, "GOT GAME"},         {2, "MAD GAME"},
                           {3, "LEGENDARY"},          {4, "FOR NEW BALLERS."}, {5, "A FAIR GAME."},
                           {6, "THE HARDEST\\nGAME."}};
const Lines kMyTeam = {{0, "MY TEAM"}, {1, "CREATE A BALLER"}, {2, "CREATE A TEAM"}};

// The options page: its title, each row's label (lines 5 to 19), the values (21 to 28, 47 to
// 49), each row's help line (29 to 44) and the question before changes are dropped (46).
const Lines kOptions = {
    {0, "OPTIONS"},
    {1, "SETTINGS"},
    {2, "SOUND"},
    {3, "SCREEN"},
    {4, "SAVES"},
    {5, "TRAX"},
    {6, "DIFFICULTY"},
    {7, "REPLAYS"},
    {8, "SFX VOLUME"},
    {9, "SPEECH VOLUME"},
    {10, "MUSIC VOLUME"},
    {11, "AUDIO"},
    {12, "ADJUST SCREEN"},
    {13, "ONSCREEN HELP"},
    {14, "AUTOSAVE"},
    {15, "WIDESCREEN"},
    {16, "VISUAL EFFECTS"},
    {17, "GAME DATA"},
    {18, "CONTROLLER"},
    {19, "EXIT"},
    {20, "DEFAULT"},
    {21, "GOT GAME"},
    {22, "MAD GAME"},
    {23, "LEGENDARY"},
    {24, "MONO"},
    {25, "STEREO"},
    {26, "SURROUND"},
    {27, "ON"},
    {28, "OFF"},
    {29, "PICK THE SONGS."},
    {30, "HOW HARD THE\\nCOMPUTER PLAYS."},
    {31, "THE SETTINGS."},
    {32, "WHEN REPLAYS\\nSHOW."},
    {33, "HOW LOUD THE\\nSOUNDS ARE."},
    {34, "HOW LOUD THE\\nSPEECH IS."},
    {35, "HOW LOUD THE\\nMUSIC IS."},
    {36, "MONO OR STEREO."},
    {37, "MOVE THE PICTURE."},
    {38, "HINTS ON SCREEN."},
    {39, "SAVE AFTER\\nEVERY GAME."},
    {40, "WIDER PICTURE."},
    {41, "SPARKS AND\\nTRAILS."},
    {42, "SAVE, LOAD AND\\nDELETE."},
    {43, "THE BUTTONS."},
    {44, "BACK TO THE\\nMAIN MENU."},
    {45, "CHANGES"},
    {46, "DROP YOUR\\nCHANGES?"},
    {47, "ALWAYS"},
    {48, "AUTOMATIC"},
    {49, "MANUAL"},
};

// The front end's common words: the legends' (0, 1), the answers (2, 3), the players' skills
// (10 to 16), the switches (17, 18), the way out (19, 20), the players' page title (21), a
// computer team of a bracket (42).
const Lines kCommon = {
    {0, "BACK"},      {1, "SELECT"},
    {2, "YES"},       {3, "NO"},
    {4, "BACK"},      {5, "CANCEL"},
    {6, "NEXT"},      {7, "PREVIOUS"},
    {8, "HOME"},      {9, "AWAY"},
    {10, "SHOTS"},    {11, "DUNKS"},
    {12, "POWER"},    {13, "BLOCKS"},
    {14, "STEALS"},   {15, "HANDLES"},
    {16, "REBOUNDS"}, {17, "ON"},
    {18, "OFF"},      {19, "EXIT"},
    {20, "CONTINUE"}, {21, "CHOOSE PLAYERS"},
    {22, "PLAYER"},   {23, "TEAM"},
    {24, "COURT"},    {25, "GAME"},
    {26, "SCORE"},    {27, "WINS"},
    {28, "LOSSES"},   {29, "POINTS"},
    {30, "HEIGHT"},   {31, "WEIGHT"},
    {32, "RANDOM"},   {33, "LOCKED"},
    {34, "DONE"},     {35, "START"},
    {36, "PAUSE"},    {37, "HELP"},
    {38, "MOVES"},    {39, "TRICKS"},
    {40, "SHOTS"},    {41, "PASSES"},
    {42, "CREW %1d"},
};

// The pre-match pages' words: Choose Opponent's title, its meters (1 to 3), its help (9), the
// ready mark (10), the exit question (16), the join pages (19 to 22), the seats' marks (38 to 42)
// and the locked court (43).
const Lines kCommonFe = {
    {0, "CHOOSE OPPONENT"},
    {1, "OFFENSE"},
    {2, "OVERALL"},
    {3, "DEFENSE"},
    {9, "LEFT AND RIGHT:\\nPICK A TEAM."},
    {10, "READY"},
    {16, "EXIT TO\\nMAIN MENU?"},
    {19, "JOIN TEAM"},
    {20, "SHOULD\\n%1S\\nJOIN %2S?"},
    {21, "%1S HAS A 6TH MAN.\\nSHOULD %2S\\nTAKE HIS PLACE?"},
    {22, "JOINS:"},
    {38, "P1"},
    {39, "P2"},
    {40, "P3"},
    {41, "P4"},
    {42, "CPU"},
    {43, "LOCKED"},
};

// The save dialogs' words (the lines the client words for the PC are replaced as it reads them):
// the answers (5, 6), the notice's (7), the results (21, 22, 44, 45).
const Lines kMemcard = {
    {0, "DO NOT TURN OFF\\nWHILE SAVING."},
    {1, "SAVED GAME DATA"},
    {2, "KOVO STREET"},
    {3, "GAME DATA"},
    {4, "PLEASE WAIT..."},
    {5, "YES"},
    {6, "NO"},
    {7, "OK"},
    {8, "CANCEL"},
    {9, "RETRY"},
    {10, "CONTINUE"},
    {11, "SAVE"},
    {12, "LOAD"},
    {13, "DELETE"},
    {14, "FILE"},
    {15, "FREE SPACE"},
    {16, "SIZE"},
    {17, "DATE"},
    {18, "TIME"},
    {19, "CHECKING..."},
    {20, "SAVING..."},
    {21, "SAVE SUCCESSFUL."},
    {22, "LOAD SUCCESSFUL."},
    {23, "LOADING..."},
    {24, "DELETING..."},
    {25, "PREPARING..."},
    {26, "DELETE SUCCESSFUL."},
    {27, "NO GAME DATA."},
    {28, "THE DATA IS DAMAGED."},
    {29, "TRY AGAIN?"},
    {30, "START WITHOUT SAVING?"},
    {31, "NOT ENOUGH SPACE."},
    {44, "SAVE FAILED.\\n\\nRETRY?"},
    {45, "LOAD FAILED.\\n\\nRETRY?"},
    {46, "AUTOSAVE IS ON."},
    {47, "AUTOSAVE IS OFF."},
    {48, "SAVE NOW?"},
    {49, "LOAD NOW?"},
    {50, "THE GAME DATA\\nWAS SAVED."},
    {51, "THE GAME DATA\\nWAS LOADED."},
    {52, "NO USER NAMES."},
};

const Lines kDelete = {
    {0, "DELETE NAME"},
    {1, "DELETE BALLER"},
    {2, "DELETE TEAM"},
    {3, "DELETE"},
    {4, "DELETING..."},
    {5, "NOTHING TO DELETE."},
    {6, "DELETE SUCCESSFUL."},
    {7, "PICK A NAME."},
    {8, "PICK A TEAM."},
    {9, "PICK A BALLER."},
    {10, "CANCEL"},
    {11, "DONE"},
    {12, "DELETE\\n%1s?"},
    {13, "DELETE THE BALLER\\n%1s?"},
    {14, "DELETE THE TEAM\\n%1s?"},
    {15, "THERE ARE NO\\nUSER NAMES\\nTO DELETE."},
    {16, "THERE ARE NO\\nCREATED TEAMS\\nTO DELETE."},
    {17, "THERE ARE NO\\nCREATED BALLERS\\nTO DELETE."},
    {18, "%1s\\nPLAYS FOR%2s.\\nDELETE THAT TEAM\\nFIRST.\\n\\nDELETE%3s?"},
};

// The extras, what's new and the spotlight: each page's title, its rows' labels and their help
// lines, at the lines the pages read them from.
const Lines kExtras = {{0, "EXTRAS"},
                       {1, "WHAT'S NEW"},
                       {2, "TRAILER"},
                       {3, "THE MOVES"},
                       {4, "PREVIEW"},
                       {5, "SPOTLIGHT"},
                       {6, "NEW IN\\nKOVO STREET."},
                       {7, "THE GAME'S\\nTRAILER."},
                       {8, "WATCH\\nTHE MOVES."},
                       {9, "WHAT COMES\\nNEXT."},
                       {10, "A BALLER\\nUP CLOSE."}};
const Lines kWhatsNew = {{0, "WHAT'S NEW"},
                         {2, "NEW GAME"},
                         {4, "THE LEAGUE"},
                         {5, "STREET CAREER"},
                         {7, "PLAY ALL"},
                         {8, "REWARDS"},
                         {9, "WHAT IS NEW\\nIN THE GAME."},
                         {16, "PLAY EVERY\\nCLIP."}};
const Lines kSpotlight = {{0, "SPOTLIGHT"},
                          {1, "THE BALLER"},
                          {2, "HIS MOVES"},
                          {5, "MEET\\nTHE BALLER."},
                          {6, "SEE\\nHIS MOVES."}};

const Lines kTitleScreen = {{0, "PRESS START"}, {1, "KOVO STREET"}};

// The in-game common words: the answers at 2 and 3, as the quit question reads them.
const Lines kGameCommon = {{0, "BACK"}, {1, "SELECT"}, {2, "YES"}, {3, "NO"}, {4, "OK"}};

// The pause menu: its title, each row's label, the camera styles, the switches and the replay
// choices, the quit question and its third answer, the music and controller pages' titles.
const Lines kPause = {
    {0, "PAUSED"},         {1, "RESUME"},
    {2, "SPEECH VOLUME"},  {3, "SFX VOLUME"},
    {4, "MUSIC VOLUME"},   {5, "SETTINGS"},
    {6, "CAMERA"},         {7, "ONSCREEN HELP"},
    {8, "VISUAL EFFECTS"}, {9, "CONTROLLER"},
    {10, "KEEP PLAYING"},  {11, "REPLAYS"},
    {12, "QUIT GAME"},     {13, "QUIT THIS\\nGAME?"},
    {14, "RESTART"},       {15, "KOVO CAM"},
    {16, "COURTSIDE"},     {17, "SLIDE"},
    {18, "FIXED"},         {19, "HIGH"},
    {20, "WIDE"},          {21, "ON"},
    {22, "OFF"},           {23, "AUTOMATIC"},
    {24, "ALWAYS"},        {25, "MANUAL"},
    {26, "RULES"},         {27, "SCORE"},
    {28, "TIME"},          {29, "TEAMS"},
    {30, "PLAYERS"},       {31, "STATS"},
    {32, "HELP"},          {33, "MUSIC"},
    {34, "SOUND"},         {35, "CONTROLLER"},
};

// The HUD's lines: the pop-ups' names, the combo's words, the notices, the lessons' and the
// replay's captions.
const Lines kOverlays = {
    {0, "TWO POINTS"},
    {1, "ONE POINT"},
    {2, "GAME POINT"},
    {3, "SPECIAL "},
    {4, "SHOT CLOCK"},
    {5, "SHOT CLOCK VIOLATION"},
    {6, "GAME POINT"},
    {7, "TRY IT"},
    {8, "WELL DONE"},
    {9, "AGAIN"},
    {10, "PLAY ON"},
    {11, "TURBO"},
    {12, "MAX"},
    {13, "NICE"},
    {14, "FINISHED"},
    {15, "COMBO"},
    {16, "CROSSOVER"},
    {17, "SPIN"},
    {18, "FAKE"},
    {19, "LONG SHOT"},
    {20, "JUMP SHOT"},
    {21, "PUT BACK"},
    {22, "LAY UP"},
    {23, "DUNK"},
    {24, "ALLEY OOP"},
    {25, "PASS"},
    {26, "PICK"},
    {27, "PUMP FAKE"},
    {28, "HOOK"},
    {29, "DIVE"},
    {30, "BLOCK"},
    {31, "STEAL"},
    {32, "REBOUND"},
    {33, "TIP IN"},
    {34, "COUNTER"},
    {35, "FOUL"},
    {36, "OUT OF BOUNDS"},
    {37, "POCKET"},
    {38, "CANCEL"},
    {39, "OFFENSE"},
    {40, "DEFENSE"},
    {41, "SKIP REPLAY"},
    {42, "KOVO SCHOOL"},
    {43, "LESSON"},
    {44, "PRESS START"},
    {45, "HOME"},
    {46, "AWAY"},
    {47, "VERSUS"},
    {48, "TIP OFF"},
    {49, "HALF"},
    {50, "NOW PLAYING"},
    {51, "BOUNCE PASS"},
    {52, "NEXT BASKET WINS"},
    {53, "INSTANT REPLAY"},
    {54, "WINNER"},
    {55, "GAME OVER"},
    {56, "OVERTIME"},
    {57, "HOT HAND"},
    {58, "ON FIRE"},
    {59, "ICE COLD"},
};

// Replaces the member named like `m` in `members`, or adds it.
void put(std::vector<Member>& members, Member m) {
  const auto same =
      std::find_if(members.begin(), members.end(), [&](const Member& o) { return o.name == m.name; });
  if (same != members.end()) {
    *same = std::move(m);
  } else {
    members.push_back(std::move(m));
  }
}

// The pop-up names of the executable's five move lists, each list's names taken round for its
// entries.
const std::array<std::vector<const char*>, 5> kMoveNames{{
    {"CROSSOVER", "SPIN MOVE", "BEHIND THE BACK", "BETWEEN THE LEGS", "STEP BACK", "HESITATION", "BALL ROLL",
     "NECK WRAP", "HALF SPIN", "TOSS UP", "SHAKE", "HEAD FAKE", "ANKLE BREAKER", "KNEE BOUNCE", "FLIP"},
    {"TOMAHAWK", "WINDMILL", "REVERSE DUNK", "TWO HANDER", "ONE HANDER", "HAMMER", "CRADLE", "BACK SCRATCHER",
     "RIM HANGER", "SLAM"},
    {"FINGER ROLL", "REVERSE LAY UP", "SCOOP", "FLOATER", "UP AND UNDER", "BANK SHOT", "HIGH GLASS"},
    {"CHEST PASS", "BOUNCE PASS", "NO LOOK PASS", "OVERHEAD PASS"},
    {"ALLEY OOP", "SKY OOP", "LOB SLAM", "OFF THE GLASS"},
}};

}  // namespace

std::string showcase_move_name(std::size_t list, std::size_t entry) {
  if (list >= kMoveNames.size()) return "MOVE";
  return kMoveNames[list][entry % kMoveNames[list].size()];
}

std::string showcase_overlay(std::size_t line) {
  const auto found = kOverlays.find(line);
  return found != kOverlays.end() ? found->second : "KOVO";
}

std::vector<Member> showcase_front_end_texts() {
  std::vector<Member> members = career_front_end_texts();
  put(members, {"titlescreen_ps2.txt", locl_table(lines_of(kTitleScreen))});
  put(members, {"mainmenu.txt", locl_table(lines_of(kMainMenu))});
  put(members, {"main_help.txt", locl_table(lines_of(kMainHelp))});
  put(members, {"playit.txt", locl_table(lines_of(kPlayIt))});
  put(members, {"difficulty.txt", locl_table(lines_of(kDifficulty))});
  put(members, {"myteam.txt", locl_table(lines_of(kMyTeam))});
  put(members, {"options.txt", locl_table(lines_of(kOptions))});
  put(members, {"common.txt", locl_table(lines_of(kCommon))});
  put(members, {"common_fe.txt", locl_table(lines_of(kCommonFe))});
  put(members, {"memcard_ps2.txt", locl_table(lines_of(kMemcard, 59, "GAME DATA"))});
  put(members, {"delete.txt", locl_table(lines_of(kDelete))});
  put(members, {"dvdcontent.txt", locl_table(lines_of(kExtras))});
  put(members, {"dvdnewin2.txt", locl_table(lines_of(kWhatsNew))});
  put(members, {"dvdpelundo.txt", locl_table(lines_of(kSpotlight))});
  return members;
}

std::vector<Member> showcase_game_texts() {
  std::vector<std::string> overlays;
  for (std::size_t n = 0; n < 60; ++n) overlays.push_back(showcase_overlay(n));
  std::vector<std::string> labels = kShowcaseResultLabels;
  labels.push_back("CONTINUE");  // line 8
  labels.push_back("CONTINUE");  // line 9, the lessons' way on
  return {{"common.txt", locl_table(lines_of(kGameCommon))},
          {"common_gm.txt", locl_table(labels)},
          {"pause.txt", locl_table(lines_of(kPause))},
          {"overlays.txt", locl_table(overlays)}};
}

}  // namespace kovo_testkit
