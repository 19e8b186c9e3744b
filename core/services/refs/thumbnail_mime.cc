/*
 * Matches the whole MIME string exactly and with case, so "image/png" passes while "IMAGE/PNG" and
 * "image/png; q=1" are turned down.
 */
#include <algorithm>
#include <array>

#include "core/services/vault_operations.h"

namespace mor {

bool is_thumbnail_mime(std::string_view mime) {
  static constexpr std::array<std::string_view, 5> kTypes = {"image/jpeg", "image/webp", "image/png", "image/gif",
                                                             "image/bmp"};
  return std::ranges::find(kTypes, mime) != kTypes.end();
}

}  // namespace mor
