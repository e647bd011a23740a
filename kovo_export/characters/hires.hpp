// HD replacements of disc textures, as the character assembly asks for them: an interface with
// two implementations, chosen once by the command line and shared read-only by every export
// worker (both are safe to call from several threads at once).
//
//   None_  no pack (--hires absent): replace answers none, active is false, no coverage
//   Pack   one opened HD texture pack (kovo_assets/art/hires.hpp): replace asks the pack by the
//          picture alone and ignores the key; active while the pack holds a picture file; its
//          coverage is how much of the GameCube edition's mapping table its table holds
//
// The pack reports a picture file that fails to decode once, as a warning line; Pack collects
// them, and the run joins them to its warnings after the workers (`warnings`).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/art/hires.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_export/files/model.hpp"

namespace kovo_export::hires {

// Who asks: the character's id (vexo2:17), the texture name the mesh wants and the own name of
// the disc picture found for it (they differ when a fallback name found it).
struct ReplaceKey {
  std::string_view id;
  std::string_view texture;
  std::string_view picture;
};

class Hires {
 public:
  virtual ~Hires() = default;
  [[nodiscard]] virtual std::optional<model::Image> replace(
      const ReplaceKey& key, const kovo_assets::ssh::Texture& picture) const = 0;
  [[nodiscard]] virtual bool active() const = 0;
  // The warning lines so far, in the order they arose.
  [[nodiscard]] virtual std::vector<std::string> warnings() const { return {}; }
  // How much of the whole mapping table the pack maps by; none without a pack.
  [[nodiscard]] virtual std::optional<kovo_assets::hires::Coverage> coverage() const { return std::nullopt; }
};

class None_ final : public Hires {
 public:
  [[nodiscard]] std::optional<model::Image> replace(const ReplaceKey&,
                                                    const kovo_assets::ssh::Texture&) const override {
    return std::nullopt;
  }
  [[nodiscard]] bool active() const override { return false; }
};

class Pack final : public Hires {
 public:
  // The folder as the option gave it; fails with "texture pack {folder}: {reason}".
  [[nodiscard]] static kovo_assets::Result<Pack> open(std::string_view folder);
  // The same with a table of the caller's in place of the built-in one (tests).
  [[nodiscard]] static kovo_assets::Result<Pack> open_with(std::string_view folder, std::string_view table);

  [[nodiscard]] std::optional<model::Image> replace(const ReplaceKey& key,
                                                    const kovo_assets::ssh::Texture& picture) const override;
  [[nodiscard]] bool active() const override;
  [[nodiscard]] std::vector<std::string> warnings() const override;
  [[nodiscard]] std::optional<kovo_assets::hires::Coverage> coverage() const override {
    return pack_->coverage();
  }

 private:
  struct Lines {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
  };
  Pack(kovo_assets::hires::Pack pack, std::shared_ptr<Lines> lines)
      : pack_(std::make_shared<kovo_assets::hires::Pack>(std::move(pack))), lines_(std::move(lines)) {}
  std::shared_ptr<kovo_assets::hires::Pack> pack_;
  std::shared_ptr<Lines> lines_;
};

}  // namespace kovo_export::hires
