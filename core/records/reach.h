// Where an address leads, and so where text sent to it is processed.
#pragma once

#include <optional>
#include <string_view>

namespace mor {

enum class Reach { ThisComputer, LocalNetwork, Remote };

std::string_view reach_word(Reach reach);
std::optional<Reach> reach_from_word(std::string_view word);

}  // namespace mor
