// The system's file-open dialog for attaching files: several files may be
// chosen. Runs on the GTK main thread and answers once, later.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mor::app {

// `done` gets the chosen paths, or nothing when the dialog was cancelled.
void choose_files(GtkWindow* parent, std::function<void(std::optional<std::vector<std::string>>)> done);

}  // namespace mor::app
