/*
 * Derives a link's id from its ends and relation, so the same link gets the same id wherever it is
 * computed.
 */
#include "core/records/link_id.h"

#include "core/base/ids.h"

namespace mor {

namespace {
// 6f1d5e0a-7b7c-4a0e-9d11-4a6a3d2f9b01
constexpr UuidBytes kLinkNamespace = {0x6f, 0x1d, 0x5e, 0x0a, 0x7b, 0x7c, 0x4a, 0x0e,
                                      0x9d, 0x11, 0x4a, 0x6a, 0x3d, 0x2f, 0x9b, 0x01};
}  // namespace

std::string link_id(EntityType from_type, std::string_view from_id, Relation relation, EntityType to_type,
                    std::string_view to_id) {
  std::string key;
  // Entry a answering entry b gives "entry:a>answers>entry:b"; swapping the ends gives another id.
  // Changing a separator would change the ids.
  key.append(entity_type_word(from_type)).append(":").append(from_id).append(">");
  key.append(relation_word(relation)).append(">");
  key.append(entity_type_word(to_type)).append(":").append(to_id);
  return uuid_v5(kLinkNamespace, key);
}

}  // namespace mor
