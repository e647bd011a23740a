// The process-wide HD texture pack: one pack, installed at start-up, that every picture
// conversion of the program consults (convert::image), and the operations over it for 2-D art
// that is composed from several sheet pictures.
//
// Rules of use:
//   - set_pack runs once during start-up, before any art is converted; it may run again (the new
//     pack serves every later conversion; pictures made before keep their pixels).
//   - swap, join and picture may run at any time afterwards from any thread: each takes the slot's
//     read lock only long enough to copy the shared pack pointer, then works on the pack unlocked.
//   - Without a pack every answer is "no replacement": swap hands the disc picture back, join and
//     picture give none.
//   - The pack's warning lines (a pack picture that does not decode) are collected as they arise,
//     on whatever thread met them; take_warnings hands them to the program, which logs them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/art/hires.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_render::hires {

using Pack = kovo_assets::hires::Pack;
using kovo_assets::ssh::Texture;

// The largest scale join makes, and the most bytes of canvas it makes (the pack's own limit on a
// decoded picture).
inline constexpr std::uint32_t kMaxJoinScale = 16;
inline constexpr std::size_t kMaxJoinBytes = kovo_assets::hires::kDecodeLimit;

// Opens the pack folder and installs it in place of any pack before; gives a second reference to
// the installed pack. On failure the opening error, and the slot is left as it was.
[[nodiscard]] kovo_assets::Result<std::shared_ptr<const Pack>> set_pack(const std::filesystem::path& folder);

// Either the disc picture itself (borrowed: it must outlive this value) or the pack's
// replacement (owned), which carries the disc picture's name and the pack picture's size and
// pixels.
class Swapped {
 public:
  [[nodiscard]] static Swapped borrow(const Texture& disc) {
    Swapped s;
    s.borrowed_ = &disc;
    return s;
  }
  [[nodiscard]] static Swapped own(Texture replacement) {
    Swapped s;
    s.owned_.emplace(std::move(replacement));
    return s;
  }
  [[nodiscard]] bool replaced() const { return owned_.has_value(); }
  [[nodiscard]] const Texture& get() const { return owned_ ? *owned_ : *borrowed_; }
  const Texture& operator*() const { return get(); }
  const Texture* operator->() const { return &get(); }
  // The pixels, moved out of a replacement or copied from the disc picture: one copy either way.
  [[nodiscard]] std::vector<std::uint8_t> take_pixels() && {
    return owned_ ? std::move(owned_->rgba) : borrowed_->rgba;
  }

 private:
  Swapped() = default;
  const Texture* borrowed_ = nullptr;
  std::optional<Texture> owned_;
};

[[nodiscard]] Swapped swap(const Texture& disc);

// The HD version of a picture the caller composes from `pieces` laid left to right on a
// width x height canvas. None without a pack, without pieces, when a piece has no replacement,
// when the first replacement is lower than the first piece, or when the scale would pass
// kMaxJoinScale or the canvas kMaxJoinBytes (the caller then keeps its own composition).
[[nodiscard]] std::optional<Texture> join(std::span<const Texture> pieces, std::uint32_t width,
                                          std::uint32_t height);

// The pack's picture for entry `entry` of its mapping table, checked against the disc-made
// picture it would stand for; none without a pack.
[[nodiscard]] std::optional<Texture> picture(std::size_t entry, const Texture& disc);

// The warning lines the installed packs reported since the last call, in order.
[[nodiscard]] std::vector<std::string> take_warnings();

namespace detail {
// Empties the slot (tests start without a pack).
void reset();
// Installs an opened pack (tests that build their own table).
std::shared_ptr<const Pack> install(Pack pack);
// The sink every pack of the slot reports to.
void warn(std::string_view line);
}  // namespace detail

}  // namespace kovo_render::hires
