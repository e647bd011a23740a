// The match HUD's frame: what the player sees over the 3-D match, rebuilt every displayed frame
// from `HudState` (which only the fixed step changes) and the world shown, as one list of screen
// pieces that `look::show` keeps on the HUD's layer.
//
// The console laid its HUD out on a 640 x 448 frame; the HUD keeps those positions and adds 16
// to y where the code says so, which centres the 448 lines in the 480-unit screen. During a
// lesson the scoreboard moves a further 16 units down (`yoff`).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/writer.hpp"
#include "kovo_game/match/hud/art.hpp"
#include "kovo_game/match/hud/state.hpp"

namespace kovo_sim {
class World;
}
namespace kovo_game::boards {
struct Gm;
}
namespace kovo_game::school_prompt {
struct Prompt;
}

namespace kovo_game::hud {

// The HUD's layer of screen pieces.
inline constexpr std::uint8_t kLayer = 4;

// Colours of the frame (the text styles' own; the state's team colours are separate).
inline constexpr Rgba kTextOrange{251, 172, 0, 255};
inline constexpr Rgba kTextCream{246, 244, 215, 255};
inline constexpr Rgba kPaleYellow{250, 245, 159, 255};
inline constexpr Rgba kBlack{0, 0, 0, 255};
inline constexpr Rgba kInkBlue{4, 8, 55, 255};
inline constexpr Rgba kCourtInk{1, 6, 53, 255};
inline constexpr Rgba kPanelHighlight{147, 167, 187, 255};
inline constexpr Rgba kPanelText{220, 220, 187, 255};

// The frame's text styles.
namespace styles {
[[nodiscard]] TextStyle points();
[[nodiscard]] TextStyle message();
[[nodiscard]] TextStyle notice();
[[nodiscard]] TextStyle score(Rgba colour, float scale);
[[nodiscard]] TextStyle popup(Rgba colour, float scale);
[[nodiscard]] TextStyle countdown();
[[nodiscard]] TextStyle bottom_line();
[[nodiscard]] TextStyle event_line();
[[nodiscard]] TextStyle hint();
[[nodiscard]] TextStyle demo();
[[nodiscard]] TextStyle court_name();
[[nodiscard]] TextStyle court_place();
[[nodiscard]] TextStyle panel_line(Rgba colour);
}  // namespace styles

// A number with a comma before every group of three digits from the right.
[[nodiscard]] std::string thousands(std::uint32_t n);

// Everything one frame reads besides the writer.
struct FrameInputs {
  const HudState& state;
  const kovo_sim::World& world;  // the replay tape's copy while it holds one
  const controls::Control& controls;
  std::string_view court;  // the set-up's court id
  std::size_t home = 0;    // indexes of `teams`
  std::size_t away = 0;
  const std::vector<kovo_assets::db::Court>& courts;
  const std::vector<kovo_assets::db::Team>& teams;
  const HudArt* art = nullptr;
  look::ImageHandle hud;                     // the disc's HUD picture
  std::span<const look::ImageHandle> extra;  // the extra indicator pictures
  const boards::Gm* gm = nullptr;
  std::string_view event_line;
  bool replaying = false;  // the replay tape is playing a replay
  bool help_on = true;     // the on-screen help option
  bool play_by_play = false;
  bool lesson = false;
  const school_prompt::Prompt* prompt = nullptr;  // the lesson prompt, drawn only in a lesson
};

// Appends the whole frame: the scoreboard, texts and pop-ups (with the lesson prompt after the
// scores during a lesson), or while covered only the court title; then the banner, the replay
// marker and the demo notice.
void frame(std::vector<look::Piece>& pieces, Writer& writer, const FrameInputs& in);

// The court title and its place line, fading in over 20 frames of `counter`; nothing for a court
// id without a record (compared ignoring ASCII case).
void draw_court(std::vector<look::Piece>& pieces, std::string_view court,
                const std::vector<kovo_assets::db::Court>& courts, std::uint32_t counter, Writer& writer);
// The ornaments either side of the place line; only with the ornament and five fonts.
void draw_place(std::vector<look::Piece>& pieces, std::string_view court,
                const std::vector<kovo_assets::db::Court>& courts, std::uint32_t counter,
                const look::Look& look, const HudArt* art);
// The message panel in its box at the foot of the screen; only with two fonts.
void draw_panel(std::vector<look::Piece>& pieces, const Panel& panel, Writer& writer, const HudArt* art);

}  // namespace kovo_game::hud
