// What the launcher's tests share: synthetic discs, a file dialog that answers as told, and the
// headless drivers.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "kovo_launcher/dialog/dialog.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/meter/sanitized.hpp"

namespace kovo_launcher_test {

namespace fs = std::filesystem;

// The game's disc, as far as the launcher looks: an image holding the executable.
inline fs::path write_game_disc(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::vector<std::uint8_t> exe(3000, 0x42);
  kovo_testkit::IsoBuilder().add_file("/SKPX_408.73", exe).build().write(path);
  return path;
}

// Another game's disc.
inline fs::path write_other_disc(const fs::path& path) {
  fs::create_directories(path.parent_path());
  kovo_testkit::IsoBuilder().add_file("/SLUS_000.01", std::string_view("exe")).build().write(path);
  return path;
}

inline void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A shell script standing in for another program (the game, a dialog helper).
inline fs::path write_script(const fs::path& path, std::string_view body) {
  write_text(path, "#!/bin/sh\n" + std::string(body));
  ::chmod(path.c_str(), 0755);
  return path;
}

// Waits (up to a generous hang guard) until `done` holds.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A file dialog that records what it was asked and answers with `answer` on its next poll.
class FakeDialog final : public kovo_launcher::dialog::FileDialog {
 public:
  struct Asked {
    std::string title;
    std::vector<kovo_launcher::dialog::Filter> filters;
    std::optional<fs::path> start;
  };
  std::vector<Asked> asked;
  std::optional<fs::path> answer;  // nothing: cancelled
  bool blocking = false;           // pretend another program's window is open
  bool hold = false;               // stay open until released
  bool open = false;

  void pick(std::string_view title, const std::vector<kovo_launcher::dialog::Filter>& filters,
            const std::optional<fs::path>& start) override {
    asked.push_back({std::string(title), filters, start});
    open = true;
  }
  bool is_open() const override { return open; }
  bool blocks_window() const override { return open && blocking; }
  bool in_window() const override { return open && !blocking; }
  kovo_launcher::dialog::Outcome poll(const kovo_launcher::FrameInput&, const kovo_launcher::look::Painter&,
                                      ImRect) override {
    using kovo_launcher::dialog::Outcome;
    if (hold) return {};
    open = false;
    if (answer) return Outcome{Outcome::Kind::Picked, *answer};
    return Outcome{Outcome::Kind::Cancelled, {}};
  }
};

// The offscreen video driver (CTest sets it too; this keeps a run by hand off the desktop).
inline void use_headless_drivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
#if defined(KOVO_TESTKIT_SANITIZED)
  // SDL unloads the GL driver when it quits, and what the driver's globals still held then reads
  // as leaked. Kept loaded to the end of the process it stays reachable.
  static const bool pinned = [] {
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libgbm.so.1",
                            "libglapi.so.0", "libGL.so.1", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
  }();
  (void)pinned;
#endif
}

}  // namespace kovo_launcher_test
