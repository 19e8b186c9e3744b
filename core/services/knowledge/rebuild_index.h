// Emptying the Knowledge index so that every note is embedded again. Only the
// user rebuilds; the write records no change and announces nothing.
#pragma once

#include <string_view>

#include "core/base/error.h"
#include "core/vault/vault.h"

namespace mor {

inline constexpr std::string_view kOnlyUserRebuilds = "only the person using the app rebuilds the search index";

Status rebuild_knowledge_index(const Vault& vault);

}  // namespace mor
