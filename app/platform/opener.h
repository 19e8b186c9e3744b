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

// Opens an existing regular file with its default program, except a launcher,
// a program or a script (by its execute bits or its content type), which is
// only shown in its folder: opening one would run it.
std::expected<void, std::string> open_file(const std::filesystem::path& file);

// Whether opening the file could run it.
bool runs_when_opened(const std::filesystem::path& file);

}  // namespace mor::app
