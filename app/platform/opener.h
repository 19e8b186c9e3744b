// Showing files and folders in the desktop's file manager, and opening
// addresses with their programs, through GIO: never a shell command line.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace mor::app {

// Asks the file manager (org.freedesktop.FileManager1) to show the file
// selected in its folder; when it is missing or does not answer in time,
// opens the folder itself with its default program. Gives the reason on failure.
std::expected<void, std::string> show_in_folder(const std::filesystem::path& file);

// Opens a URI (file://, https://) with the desktop's default program for it.
std::expected<void, std::string> open_with_default(const std::string& uri);

}  // namespace mor::app
