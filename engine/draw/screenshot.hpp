// Screenshots of a window, and PNG files.
//
// A screenshot is asked for by spawning an entity with a `Screenshot`:
//
//   commands.spawn(engine::Screenshot::primary_window().then(engine::save_to_disk("shot.png")));
//
// The renderer captures the window at the end of the frame in which it sees the request (after
// the UI is drawn), hands the picture to every handler in order, and despawns the request. A
// handler runs on the main thread with the world. `save_to_disk` writes the picture as PNG and
// reports the outcome as a `ScreenshotSaved` message: `error` is set when the file could not be
// written, and then the error is also logged; a failed write never reads as success.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"

#include <tl/expected.hpp>

namespace engine {

using ScreenshotHandler = std::function<void(World& world, const Image& picture)>;

struct Screenshot {
  Entity window;  // null: the primary window
  std::vector<ScreenshotHandler> handlers;

  static Screenshot primary_window() { return Screenshot{}; }
  static Screenshot of_window(Entity w) { return Screenshot{w, {}}; }
  Screenshot& then(ScreenshotHandler h) & {
    handlers.push_back(std::move(h));
    return *this;
  }
  Screenshot&& then(ScreenshotHandler h) && { return std::move(then(std::move(h))); }
};

struct ScreenshotSaved {
  std::filesystem::path path;
  std::optional<std::string> error;  // set when the file was not written
  bool ok() const { return !error.has_value(); }
};

ScreenshotHandler save_to_disk(std::filesystem::path path);

// Writes `image` as an 8-bit RGBA PNG, through a temporary file in the same folder renamed into
// place, so a failed write leaves no torn file. The error text names the path.
[[nodiscard]] tl::expected<void, std::string> write_png(const std::filesystem::path& path,
                                                        const Image& image);
// Reads a PNG into RGBA8 pixels.
[[nodiscard]] tl::expected<Image, std::string> read_png(std::span<const std::uint8_t> bytes);

}  // namespace engine
