// The whole Archive in one listing: archived folders, archived contexts and
// archived (dismissed) Inbox tasks, read as one moment of the database.
#pragma once

#include <vector>

#include "core/base/json.h"
#include "core/records/folder.h"
#include "core/services/captures/captures_read.h"
#include "core/services/contexts/context_lists.h"
#include "core/vault/vault.h"

namespace mor {

struct ArchiveListing {
  // By name without regard to ASCII case, then in the order they were made.
  std::vector<Folder> folders;
  // Newest archived first; equal times by the lower-cased title, then newest activity.
  std::vector<ContextSummary> contexts;
  // Most recently archived first.
  std::vector<CaptureListItem> captures;
};

// Three statements in one read transaction on the reader; writes nothing and
// has no limit on any list. The pages rebuild the branches from the ids.
Result<ArchiveListing> load_archive(const Vault& vault);

// Keys folders, contexts, captures, in this order.
OrderedJson serialize_archive_listing(const ArchiveListing& listing);

}  // namespace mor
