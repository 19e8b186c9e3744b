// How every page command fails: a code word a page can test and a sentence it
// can show. The services above the vault that answer pages directly (the AI
// side's destinations and keys) fail with it too, so it lives below them.
#pragma once

#include <string>

#include "core/base/error.h"

namespace mor {

struct CommandError {
  std::string code;
  std::string message;

  bool operator==(const CommandError&) const = default;
};

// The variant's code word and the error's display text, prefix included.
inline CommandError core_error_to_command_error(const CoreError& error) {
  return {std::string(error.code()), error.display()};
}

}  // namespace mor
