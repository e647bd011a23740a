// Which screen the client shows: the top-level state almost every client system is tied to.
#pragma once

#include <cstdint>
#include <string_view>

namespace kovo_game {

// The top-level state almost every client system is tied to.
enum class Screen : std::uint8_t { Boot, Menu, Loading, Lobby, Playing, Returning };
[[nodiscard]] std::string_view debug_name(Screen screen);

}  // namespace kovo_game
