// Choosing the disc image: one interface over the desktop's own file dialog and a file browser
// drawn inside the launcher's window.
//
// The desktop's dialog comes from a helper program on PATH, started without a shell:
//   zenity --file-selection   GNOME and other GTK desktops
//   kdialog --getopenfilename KDE (tried first when XDG_CURRENT_DESKTOP names KDE)
// It prints the chosen path on its standard output and exits 0; exit 1 means cancelled. A helper
// that cannot start, or that ends any other way, passes to the next choice. Last comes the
// in-window browser, which is also the only choice when SDL draws off screen ("offscreen" or
// "dummy" video drivers) and which works everywhere. KOVO_LAUNCHER_DIALOG=zenity|kdialog|window
// forces one choice (a forced helper that fails still falls back to the browser).
//
// We link no toolkit of our own for this: a second GUI toolkit in the SDL process would bring
// its own main loop and need a display at start-up, and the desktop portal needs D-Bus and a
// portal service that plain desktops often lack. The helpers give the native dialogs with nothing
// linked.
//
// While a helper's dialog is open the launcher keeps drawing (a window that stops repainting is
// taken for a hung one) but takes no input: the helper's window is in charge.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "kovo_launcher/dialog/browser.hpp"
#include "kovo_launcher/window/look.hpp"
#include "kovo_launcher/window/window.hpp"

namespace kovo_launcher::dialog {

class FileDialog {
 public:
  virtual ~FileDialog() = default;

  // Opens the dialog for one pick: `title`, the filters in order (the first shown first), and the
  // folder to start in (the dialog's own default when none).
  virtual void pick(std::string_view title, const std::vector<Filter>& filters,
                    const std::optional<std::filesystem::path>& start) = 0;
  [[nodiscard]] virtual bool is_open() const = 0;
  // Whether another program's window is over the launcher's (which then takes no input).
  [[nodiscard]] virtual bool blocks_window() const = 0;
  // Whether the dialog is drawn in the launcher's window, in place of the screen's middle.
  [[nodiscard]] virtual bool in_window() const = 0;

  // Once a frame while open: takes the frame's keys and pointer and draws itself when it lives in
  // the window. Picked or Cancelled once, when the dialog closes; Open before that.
  virtual Outcome poll(const FrameInput& input, const look::Painter& painter, ImRect panel) = 0;
};

enum class Choice { Zenity, Kdialog, Window };

// The order in which the choices are tried, from KOVO_LAUNCHER_DIALOG (`forced`), SDL's video
// driver and XDG_CURRENT_DESKTOP. An unknown forced value is ignored.
[[nodiscard]] std::vector<Choice> choices(const std::optional<std::string>& forced,
                                          std::string_view video_driver, std::string_view desktop);

// The helper program's argument vector (its name first) for one pick.
[[nodiscard]] std::vector<std::string> helper_arguments(Choice helper, std::string_view title,
                                                        const std::vector<Filter>& filters,
                                                        const std::optional<std::filesystem::path>& start);

// One run of a helper program.
class HelperRun {
 public:
  enum class State { Open, Picked, Cancelled, Failed };

  HelperRun() = default;
  ~HelperRun();
  HelperRun(const HelperRun&) = delete;
  HelperRun& operator=(const HelperRun&) = delete;

  // Starts the helper; false when it cannot start (not on PATH, not runnable).
  bool start(const std::vector<std::string>& argv);
  // Reads what the helper printed so far and sees whether it ended; never waits.
  State poll();
  // The picked path (after Picked).
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] bool running() const { return pid_ > 0; }

 private:
  void drain();
  void stop();

  pid_t pid_ = -1;
  int out_ = -1;
  std::string printed_;
  std::filesystem::path path_;
};

// The dialog the launcher uses: the choices in order, helpers first.
class SystemDialog final : public FileDialog {
 public:
  explicit SystemDialog(std::vector<Choice> order);
  // The order from the process's environment and SDL's video driver (call after SDL started).
  [[nodiscard]] static std::unique_ptr<SystemDialog> from_environment();

  void pick(std::string_view title, const std::vector<Filter>& filters,
            const std::optional<std::filesystem::path>& start) override;
  bool is_open() const override { return open_; }
  bool blocks_window() const override { return open_ && helper_.running(); }
  bool in_window() const override { return open_ && !helper_.running(); }
  Outcome poll(const FrameInput& input, const look::Painter& painter, ImRect panel) override;

  [[nodiscard]] const Browser& browser() const { return browser_; }

 private:
  // Starts the next choice from `next_`; the browser when every helper failed.
  void start_next();

  std::vector<Choice> order_;
  std::size_t next_ = 0;
  bool open_ = false;
  std::string title_;
  std::vector<Filter> filters_;
  std::optional<std::filesystem::path> start_;
  HelperRun helper_;
  Browser browser_;
};

}  // namespace kovo_launcher::dialog
