// The kinds of thing that page commands name and that links join: seven words,
// kept in this order.
#pragma once

#include <optional>
#include <string_view>

namespace mor {

enum class EntityType { Context, Entry, Capture, Ref, Checkpoint, Exploration, ExplorationNote };

std::string_view entity_type_word(EntityType type);
// None for any other text, so a caller can refuse it before reading anything.
std::optional<EntityType> entity_type_from_word(std::string_view word);

}  // namespace mor
