// Revision history: listing the stored versions of a thing and making a
// version of a context or a thought its current text again. A restore is an
// ordinary edit: it keeps a revision of the text it replaces, saves the
// version's texts and leaves a revision of the result and a change-log row.
#pragma once

#include <string_view>
#include <vector>

#include "core/records/entity_type.h"
#include "core/records/revision.h"
#include "core/vault/vault.h"

namespace mor {

inline constexpr int kRevisionListLimit = 300;

// The newest 300 versions, newest first (the later inserted first on equal
// created_at), read on the reader. Only contexts, thoughts and references have
// any. Fails only with Db (an unreadable `data` included).
Result<std::vector<Revision>> revision_list(VaultShared& shared, EntityType entity_type, std::string_view id);

// Fails with the closing refusal, NotFound "revision <id>", Db for an
// unreadable version, NotFound "context <id>" / "entry <id>" when the thing is
// deleted or missing, Invalid "cannot restore revisions of ref", or Db.
Status revision_restore(const Vault& vault, std::string_view revision_id);

}  // namespace mor
