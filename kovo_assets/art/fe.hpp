// The front end's picture sheets: single SHPS sheets stored as disc files (/FE/REPLAY.SSH,
// /FE/HUD.SSH, /xldscrn.bin, ...) and C0FB containers whose every member is a sheet
// (/FE/XACOMMON.BIN, /FE/XAFESCRN.BIN, /FE/XAFEBG.BIN, ...), plus the full-screen backdrops the
// console assembles from strips.
//
// A backdrop is built from three consecutive sheets: the first picture of each, laid side by side
// from column 0 on a 320 x 240 transparent canvas (the console front end's screen), each cut to
// the canvas.
#pragma once

#include <string_view>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::iso {
class Iso;
}

namespace kovo_assets::fe {

inline constexpr std::uint32_t kBackdropWidth = 320;
inline constexpr std::uint32_t kBackdropHeight = 240;

// --- Reading sheets ----------------------------------------------------------------------------
// A missing disc file is NotFound with the path as written; the container's, the sheets' and the
// disc's own errors pass through unchanged, the first one failing the whole list.

// Every member of a C0FB container as a sheet, in member order. A member reaching past the
// container fails with "sheet {entry debug form} outside the archive". Members sharing one sheet
// have it decoded once, each getting a copy; when the sheets together would hold more than 16
// bytes per archive byte plus 1 MiB (ssh::held_bytes), the list fails with "sheets hold more than
// {limit} bytes for an archive of {size} bytes".
[[nodiscard]] Result<std::vector<ssh::Sheet>> sheets(bytes::Bytes container);
// The container at `path`, read whole.
[[nodiscard]] Result<std::vector<ssh::Sheet>> read(iso::Iso& iso, std::string_view path);
// The single sheet at `path`.
[[nodiscard]] Result<ssh::Sheet> sheet(iso::Iso& iso, std::string_view path);

// --- Backdrops ---------------------------------------------------------------------------------
// One "backdrop" texture (320 x 240 RGBA, no indices) for each group of three sheets, the last
// group possibly shorter. A sheet without pictures leaves no strip and moves no column; strips
// past column 320 are dropped.
[[nodiscard]] std::vector<ssh::Texture> backdrops(const std::vector<ssh::Sheet>& sheets);

}  // namespace kovo_assets::fe
