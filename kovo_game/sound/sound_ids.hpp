// The sound events the match fires: the numbers of the events of the match's event map
// ("/SFX/GAME_EVT.AEM"), each the first word of an argument list, with the words after it. What an
// event sounds like is up to the disc's scripts; the names say when the game fires it. (pan, dist)
// is a sound position (`place`); "holds" is 1 when the player holds the ball.
#pragma once

#include <cstdint>

namespace kovo_game::sfx {

namespace id {

// Speech.
inline constexpr std::int32_t kPlayerLine = 31;      // [pan, dist, line]: a player's line
inline constexpr std::int32_t kCommentaryLine = 36;  // [38, 40, 25]: under a commentary line (looping)

// Loops.
inline constexpr std::int32_t kPreMatchCrowd = 32;  // the crowd from the match's start to its fourth second
inline constexpr std::int32_t kBrevantoLoop = 33;   // [0]: a special move under way
inline constexpr std::int32_t kBrevantoReady = 34;  // a team's special-move meter is full
inline constexpr std::int32_t kReplayLoop = 35;     // an instant replay, or the intro's slowed stretch

// The match.
inline constexpr std::int32_t kFirstPass = 37;      // the first pass after the opening toss
inline constexpr std::int32_t kCrowdReaction = 39;  // [lead]: a block, a steal, a rebound; lead 1 when
                                                    // the player's team is ahead
inline constexpr std::int32_t kMatchStart = 40;     // [volume]
inline constexpr std::int32_t kFlourish = 41;       // a trick, a foot coming down to the floor
inline constexpr std::int32_t kDunkBasket = 54;     // [pan, dist, volume]: a dunk or an alley-oop goes in
inline constexpr std::int32_t kCatch = 56;          // [pan, dist, volume]: a catch, a goaltend, a kick
inline constexpr std::int32_t kBlock = 57;          // [pan, dist, volume, holds]
inline constexpr std::int32_t kRebound = 58;        // [pan, dist]
inline constexpr std::int32_t kSqueak = 60;         // [pan, dist, volume, heavy]: a shoe squeak
inline constexpr std::int32_t kPlayResumes = 61;    // [1]: a basket that does not end the match, a
                                                    // cancelled special move
inline constexpr std::int32_t kEveryBasket = 62;    // [pan, dist]: at the ball, after any basket
inline constexpr std::int32_t kShot = 63;           // [pan, dist]: a shot leaves the hand
inline constexpr std::int32_t kBigBasket = 64;      // [pan, volume, bonus]: a dunk, an alley-oop, a
                                                    // special-move basket
inline constexpr std::int32_t kGameOver = 65;       // [1]
inline constexpr std::int32_t kRimOut = 67;         // [pan, volume]
inline constexpr std::int32_t kBounce = 68;         // [pan, dist, volume]: a dribble, a loose ball's bounce
inline constexpr std::int32_t kShotBasket = 69;     // [pan, dist]: a jump shot or a lay-up goes in
inline constexpr std::int32_t kSecondSqueak = 70;   // as kSqueak, with every other audible squeak
inline constexpr std::int32_t kSignature = 71;      // [pan, n]: a special player's own sound
inline constexpr std::int32_t kBasketCheer = 72;    // [pan, strength]: the crowd after a big basket
inline constexpr std::int32_t kSteal = 73;          // [pan, dist, volume, holds]
inline constexpr std::int32_t kAccent = 74;         // [pan, dist, volume, kind]: a moment of play, by
                                                    // the kinds of `accent`
inline constexpr std::int32_t kTransition = 76;     // [0]: an instant replay begins; [1]: a special move
inline constexpr std::int32_t kHudCue = 77;         // [side, cue]: the pan of a team's side of the
                                                    // picture (8192 the first team's, 57343 the
                                                    // second's) and the cues of `hud_cue`
inline constexpr std::int32_t kKnock = 79;          // [pan, dist, volume, kind]: bodies meet or land,
                                                    // by the kinds of `knock`
inline constexpr std::int32_t kExertion = 80;       // [pan, dist, build]: a player's effort

}  // namespace id

// The kinds of `id::kAccent`, its last word.
namespace accent {
inline constexpr std::int32_t kLaunch = 0;           // a launched ball
inline constexpr std::int32_t kBlockedInFlight = 3;  // a block of a player in the air
inline constexpr std::int32_t kFakeout = 5;          // the victim of a fake-out past level 1
inline constexpr std::int32_t kLayup = 6;
inline constexpr std::int32_t kTrick = 6;  // plus the trick's level, 1 to 3
inline constexpr std::int32_t kLeap = 10;
inline constexpr std::int32_t kBlockJump = 11;
inline constexpr std::int32_t kReach = 12;
inline constexpr std::int32_t kFinish = 13;       // a take-off with a finish of 2 or more
inline constexpr std::int32_t kCrowdSwitch = 14;  // the crowd takes over from the pre-match loop
}  // namespace accent

// The cues of `id::kHudCue`, its last word.
namespace hud_cue {
inline constexpr std::int32_t kMeterReady = 2;  // plus the level x 16 when the meter is full
inline constexpr std::int32_t kTrick = 4;       // a trick, a slam
inline constexpr std::int32_t kNoTurbo = 5;
inline constexpr std::int32_t kCombo = 6;     // a combo of more than 5000 points
inline constexpr std::int32_t kBigCombo = 7;  // more than 12000
inline constexpr std::int32_t kBasket = 9;
inline constexpr std::int32_t kShotClock = 10;  // each of the shot clock's last eight seconds
inline constexpr std::int32_t kViolation = 11;
inline constexpr std::int32_t kPocket = 16;
}  // namespace hud_cue

// The kinds of `id::kKnock`, its last word.
namespace knock {
inline constexpr std::int32_t kLight = 0;    // a screen, a counter's victim, a small fake-out's
inline constexpr std::int32_t kHard = 1;     // a big fake-out's victim
inline constexpr std::int32_t kLanding = 2;  // a foot coming down to the floor
}  // namespace knock

}  // namespace kovo_game::sfx
