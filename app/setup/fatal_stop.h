// A start that cannot go on with the user's data: one message and the folder
// it concerns. The program shows it in a dialog and ends with exit code 1;
// every fatal stop is also written to standard error first.
#pragma once

#include <string>
#include <string_view>

namespace mor::app {

inline constexpr std::string_view kFatalLinePrefix = "[moraine] could not open the vault: ";
inline constexpr std::string_view kFatalDialogTitle = "Moraine can't open your data";
inline constexpr std::string_view kTutorialFolderText = "(the tutorial's folder)";
inline constexpr std::string_view kTutorialVaultRefused =
    "This folder holds the tutorial's example data, not your own. Nothing was changed.";

struct FatalStop {
  std::string message;
  std::string folder;  // display text
};

// The standard-error line, without its line feed.
inline std::string fatal_error_line(const FatalStop& stop) { return std::string(kFatalLinePrefix) + stop.message; }

// The dialog's text: the message, an empty line, "Your data folder:" and the folder.
inline std::string fatal_dialog_text(const FatalStop& stop) {
  return stop.message + "\n\nYour data folder:\n" + stop.folder;
}

}  // namespace mor::app
