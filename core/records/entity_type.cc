/*
 * Maps entity types to words and back by position in one list, whose words also go into link ids,
 * so rewording one changes those ids.
 */
#include "core/records/entity_type.h"

#include "core/base/words.h"

namespace mor {

namespace {
constexpr std::string_view kWords[] = {"context",    "entry",       "capture",         "ref",
                                       "checkpoint", "exploration", "exploration_note"};
}  // namespace

std::string_view entity_type_word(EntityType type) { return enum_word(kWords, type); }
std::optional<EntityType> entity_type_from_word(std::string_view word) {
  return enum_from_word<EntityType>(kWords, word);
}

}  // namespace mor
