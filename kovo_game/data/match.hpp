// The match flow's records that the shell and its neighbours share: the match world and its
// inputs, the last tick's events, the events log, the pause state and the replay flags.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/error.hpp"
#include "engine/ecs/schedule.hpp"
#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/events/event.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::game {

// The fixed 60 Hz set: the controls hand in the inputs first, then the world steps.
inline constexpr engine::SystemSet SimStep{"game::SimStep"};

// The client's match.
struct Sim {
  kovo_sim::World world;
  std::vector<kovo_sim::input::Input> inputs;  // one per player, handed to the world's step
  std::string play_line;                       // the latest play-by-play line
  std::vector<std::uint8_t> pass_styles;       // per player: the style of his last pass

  explicit Sim(kovo_sim::World w) : world(std::move(w)) {}
};

// The client's box score of a match, one entry per world player in each column: the
// simulation's per-player counters (a negative one shown as 0) and two of the client's own.
struct Stats {
  std::vector<std::uint32_t> points;          // counter 0
  std::vector<std::uint32_t> dunks;           // 1, dunks made
  std::vector<std::uint32_t> alley_oops;      // 2
  std::vector<std::uint32_t> rebounds;        // 4
  std::vector<std::uint32_t> steals;          // 5
  std::vector<std::uint32_t> blocks;          // 6
  std::vector<std::uint32_t> two_pointers;    // 8, long-range baskets made
  std::vector<std::uint32_t> trick_points;    // 11
  std::vector<std::uint32_t> level1;          // 12, level-1 special-move baskets
  std::vector<std::uint32_t> level2;          // 13, level-2 special-move baskets
  std::vector<std::uint32_t> special_passes;  // passes of style Kick, Zarozo or Glass thrown
  std::vector<std::uint32_t> fakeouts;        // tricks that broke a defender

  // Every column zeroed for `players` players.
  [[nodiscard]] static Stats make(std::size_t players) {
    const std::vector<std::uint32_t> zero(players, 0);
    return {zero, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero};
  }
};

// Set when the house-rules dialog before a rematch is accepted: the next load is a rematch.
struct Rematch {
  bool rematch = false;
};

// Seconds since the final whistle; 0 until the match is over, and again when its scene spawns.
struct Finished {
  float seconds = 0.0f;
};

// What the way back to the menus needs from the match: the options as they were when it started
// (the whole 26-byte record), whether something in it asks for a save, and whether the save is
// offered now.
struct AfterGame {
  std::array<std::uint8_t, 26> options{};
  bool save_needed = false;
  bool offer_save = false;
};

// The last stepped tick's events; `replaying` while the replay tape plays back.
struct TickEvents {
  std::vector<kovo_sim::Event> events;
  bool replaying = false;
};

// The file behind the events log: an 8 KiB buffer in front of a descriptor opened for writing.
// Moves only; the descriptor is closed (after a last flush) with the writer.
class LogWriter {
 public:
  static constexpr std::size_t kBuffer = 8 * 1024;
  LogWriter() = default;
  explicit LogWriter(int fd);
  LogWriter(LogWriter&& other) noexcept;
  LogWriter& operator=(LogWriter&& other) noexcept;
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;
  ~LogWriter();

  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  // Appends to the buffer, writing it out whenever it fills. The first failing write is returned;
  // the bytes it could not write are dropped, so a later write starts afresh.
  std::error_code write(std::string_view text);
  // Writes out what the buffer holds.
  std::error_code flush();

 private:
  void close();
  int fd_ = -1;
  std::vector<char> buffer_;
};

// The --events log: one line per record, "<tick>\t<record>\n", where the tick is the world's
// update count less one (0 at 0), so the first stepped tick is 0.
struct EventLog {
  std::optional<kovo_sim::ball::BallState> last_ball;  // the ball state last written
  LogWriter writer;
  std::vector<std::string> last_actions;  // per player, the last action text written

  // Creates or empties the file (permission bits 0666 before the umask); the failure is the
  // system's text.
  [[nodiscard]] static kovo_base::Result<EventLog> create(const std::filesystem::path& path);
  // Appends one record for update count `count` to the buffer.
  std::error_code line(std::uint64_t count, std::string_view record);
  // A spoken commentary line: one record at the world's update count, flushed at once.
  std::error_code audio(const Sim& sim, std::string_view text);
};

// The pause state of a match. A notice (`message`) replaces the menu while set.
struct Paused {
  std::optional<std::string_view> message;
  std::uint32_t row = 0;     // pause list cursor
  std::uint32_t choice = 0;  // cursor of the question on screen
  std::uint32_t pad_row = 0;
  std::uint32_t track_row = 0;
  std::uint64_t frames = 0;  // since the pause opened
  bool defence = false;
  std::uint8_t page = 0;  // 0 list, 1 controller page, 2 music page
  bool frozen = false;    // the match does not step
  bool open = false;      // the pause screen, notice or question is up
  bool quitting = false;
  bool challenger = false;
};

// Mirrored from the replay tape after each step.
struct Replay {
  bool playing = false;
  std::uint32_t mode = 0;
};

}  // namespace kovo_game::game
