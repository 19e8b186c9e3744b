// What the settings commands, the shortcut handler and the attachment
// commands need of the desktop shell. The shell implements it and registers
// it with the managed states; the command host has stand-ins of its own.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/commands/path_grants.h"
#include "app/platform/autostart.h"
#include "app/platform/global_shortcuts.h"
#include "core/base/json.h"

namespace mor::app {

class ShellServices {
 public:
  virtual ~ShellServices() = default;

  virtual GlobalShortcuts& shortcuts() = 0;
  virtual Autostart& autostart() = 0;
  // Places, shows and primes the capture bar in `mode` ("capture", "switch",
  // "new", "checkpoint", or any text, passed on unchanged). Drops every failure.
  // Called on the main loop by the shortcut handler, from workers by commands.
  virtual void show_capture_bar(const std::string& mode) = 0;
  // Logical width 680 and the height limited to 120..560; results are ignored.
  virtual void resize_capture_window(double height) = 0;
  virtual void hide_capture_window() = 0;
  // The `mor://bar-shown` payload of the bar's showing while it is shown, for
  // a page that was still loading when the event went out; none while hidden.
  virtual std::optional<OrderedJson> capture_bar_shown() const = 0;
  // Leaves the minimised state, shows and focuses the main window.
  virtual void show_main_window() = 0;
  // Whether a tray host shows the program's icon now: only then can a hidden
  // main window be brought back without starting the program again.
  virtual bool tray_shown() const = 0;
  // Starts the quit sequence (at most one at a time); returns at once.
  virtual void begin_quit() = 0;
  // Sends an event to the pages of the window labelled `target`, or to every
  // page (both windows) when none; `payload_json` is its JSON text. Callable
  // from any thread; a failure to deliver is dropped.
  virtual void emit_to_pages(const std::string& event, const std::string& payload_json,
                             std::optional<std::string> target) = 0;
  // Shows `file` selected in the desktop's file manager; the reason when it cannot.
  virtual std::expected<void, std::string> reveal_file(const std::filesystem::path& file) = 0;
  // Opens a link, or a file, with the desktop's default program; the reason when it cannot.
  virtual std::expected<void, std::string> open_link(const std::string& url) = 0;
  virtual std::expected<void, std::string> open_path(const std::filesystem::path& file) = 0;
  // What the main window's file dialog and drops handed out; the shell grants, ref_add_attachments checks.
  PathGrants& path_grants() { return path_grants_; }

 private:
  PathGrants path_grants_;
};

}  // namespace mor::app
