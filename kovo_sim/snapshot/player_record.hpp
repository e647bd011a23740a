// The player record of the world snapshot and the move records it embeds. The player's fields and
// his records (the gait channel, flight, stand, head look, channel start and trick identities) are
// walked through their field lists (body/player.hpp), which the full and the quick read both
// follow; the action, with the move records of its kinds, and the look aim have codecs of their own
// here. His extras go with the world's last item.
#pragma once

#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/snapshot/codec.hpp"

namespace kovo_sim::snapshot {

// The player record: Player::fields in order (the stored fields, without the extras).
void player(Writer& w, const body::player::Player& p);
[[nodiscard]] Result<body::player::Player> player_in(Reader& r);
[[nodiscard]] Result<body::player::GaitChannel> gait_channel_in(Reader& r);
// Kind byte 0 none, 1 a byte, 2 a flag, 3 three f32, 4 and 5 nothing; "bad look aim {}" above 5.
void look_aim_out(Writer& w, const std::optional<body::player::HeadLook::Aim>& aim);
[[nodiscard]] Result<std::optional<body::player::HeadLook::Aim>> look_aim_in(Reader& r);
// The dunk style byte: 0 Normal, 1 Advanced, 2 Putback; "bad dunk style {}" above 2.
[[nodiscard]] Result<body::player::DunkStyle> dunk_style_in(std::uint8_t byte);
// A tag byte (the snapshot's own code of the kind, 10 never used), then the kind's fields.
void action_out(Writer& w, const body::player::Action& action);
[[nodiscard]] Result<body::player::Action> action_in(Reader& r);
// A player's extras (in the world's last item): his own, his gait channel's and flight's, and his
// action's (a trick's knock flags and victim, a reaction's shove flag).
void player_extras_out(Writer& w, const body::player::Player& p);
[[nodiscard]] Result<void> player_extras_in(Reader& r, body::player::Player& p);

// The sections as field lists store them (field_kinds::Sec): put writes a value with its section
// codec, take reads it into a value (a player into a fresh record: his fields that are not stored
// keep what they hold), and quick_take reads its plain case in place with no result made (see
// Reader::quick_byte): true with the value taken whole, or false with nothing taken, for take to
// give the value or its failure.
void put(Writer& w, const body::player::Player& p);
[[nodiscard]] Result<void> take(Reader& r, body::player::Player& p);
void put(Writer& w, const body::player::Action& action);
[[nodiscard]] Result<void> take(Reader& r, body::player::Action& action);
[[nodiscard]] bool quick_take(Reader& r, body::player::Action& action);
void put(Writer& w, const std::optional<body::player::HeadLook::Aim>& aim);
[[nodiscard]] Result<void> take(Reader& r, std::optional<body::player::HeadLook::Aim>& aim);
[[nodiscard]] bool quick_take(Reader& r, std::optional<body::player::HeadLook::Aim>& aim);

}  // namespace kovo_sim::snapshot
