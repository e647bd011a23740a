// The Kovo School, the game's lessons mode: the world as its lesson rules see it.
//
// The lesson referee judges whether a trainee did what a lesson asks (pressed the right buttons,
// stood near the right player, made a player fall) through six questions only, so that its checks
// can be written against small fakes; `World` answers them. Player indices past the player list
// are a broken invariant, except for `front_kind` and `pad`, which give 0.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kovo_sim::career::school {

// Request codes of `pad`: the same the AI pad uses for cancel and pocket.
inline constexpr std::uint32_t kCancel = 0x10000000;
inline constexpr std::uint32_t kPocket = 0x08000000;

// What player i is doing, as bits (`bits`).
namespace doing {
inline constexpr std::uint16_t kShooting = 0x0008;
inline constexpr std::uint16_t kPassing = 0x0010;
inline constexpr std::uint16_t kStealing = 0x0040;
inline constexpr std::uint16_t kDunking = 0x0080;
inline constexpr std::uint16_t kRebounding = 0x0100;
inline constexpr std::uint16_t kTricking = 0x0400;
inline constexpr std::uint16_t kJumping = 0x1000;
inline constexpr std::uint16_t kLayup = 0x2008;
inline constexpr std::uint16_t kLeaping = 0x8000;
}  // namespace doing

template <class C>
concept Court = requires(const C& court, std::size_t i) {
  // The act kind at the front of player i's brain (0 without one).
  { court.front_kind(i) } -> std::same_as<std::uint8_t>;
  // The first person's cancel or pocket request from his last input, else 0.
  { court.pad() } -> std::same_as<std::uint32_t>;
  { court.bits(i) } -> std::same_as<std::uint16_t>;
  // Down or knocked back.
  { court.down(i) } -> std::same_as<bool>;
  // Ground distance to the hoop the side in possession attacks.
  { court.hoop_dist(i) } -> std::same_as<float>;
  // Ground distance between two players.
  { court.between(i, i) } -> std::same_as<float>;
};

// The lesson instruction pages 26..32; bit k of a seen word is page 26 + k.
inline constexpr std::uint8_t kFirstPage = 26;
inline constexpr std::uint8_t kClockPage = 28;

// The page due before a lesson starts: 26 for lesson 3, 27 for lessons 1 and 2, 29 for 6 and 20,
// 30 for 14, each unless already seen; none for every other lesson.
[[nodiscard]] std::optional<std::uint8_t> page_due(std::size_t lesson, std::uint8_t seen);

// A court position's heading seen from the attacked hoop, in 1024ths of a turn (0..1023).
[[nodiscard]] std::uint32_t hoop_heading(float x, float z, float hoop_x, float hoop_z);
// Whether the person's heading is within 85/1024 of a turn of the holder's, along the shorter arc.
[[nodiscard]] bool headings_near(std::uint32_t holder, std::uint32_t person);

}  // namespace kovo_sim::career::school
