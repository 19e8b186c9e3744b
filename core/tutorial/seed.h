// The tutorial's demo vault: a person building a desktop reading-list app,
// learning machine learning and planning a weekend trip. The guided tour
// refers to this content by its titles and texts, so its structure and order
// are fixed.
#pragma once

#include <string>

#include "core/tutorial/seed_clock.h"

namespace mor {

inline constexpr std::string_view kTutorialContextTitle = "Build a desktop app";

// Writes the whole story, one write per step, each stamped through the
// clock; gives the id of "Build a desktop app", or the first error met
// (what was written before it stays).
Result<std::string> seed_tutorial(SeedClock& clock);

}  // namespace mor
