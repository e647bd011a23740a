// The instant replay as the view shows it: the two recorded frames around the playback position
// and how far between them, and whether a replay is on screen or about to be.
//
// The figures, hands and ball follow the tape only while both frames of the shown slot pair are
// on it, the same test the tape's bone pose makes, so the bodies and their bones never come
// from different sources within a frame.
#pragma once

#include <optional>

namespace kovo_game::tape {
struct Tape;
struct Frame;
}  // namespace kovo_game::tape

namespace kovo_game::view {

struct ShownFrames {
  const tape::Frame* first = nullptr;   // never null
  const tape::Frame* second = nullptr;  // never null
  float fraction = 0.0f;                // 0 shows the first frame
};

// The frames recorded at the two slots the replay shows; none without a tape, outside a
// playback, or when either frame is no longer on the tape.
[[nodiscard]] std::optional<ShownFrames> shown_frames(const tape::Tape* tape);
// A replay plays back now.
[[nodiscard]] bool replay_showing(const tape::Tape* tape);
// A replay plays back now or its start has been asked for.
[[nodiscard]] bool replay_coming(const tape::Tape* tape);

}  // namespace kovo_game::view
