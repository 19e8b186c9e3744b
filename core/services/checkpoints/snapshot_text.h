// Writing a checkpoint's picture: the stored snapshot text and the content
// hash. Both are compact JSON with keys in record order, escaped only where
// JSON requires it (quote, backslash, the control characters below U+0020;
// the solidus, U+007F and everything beyond ASCII are written as themselves),
// by the snapshot's own writer (compact_writer.h), which builds no tree.
#pragma once

#include <span>
#include <string>

#include "core/base/json.h"
#include "core/records/checkpoint.h"
#include "core/records/context.h"
#include "core/records/entry.h"
#include "core/records/ref.h"

namespace mor {

SnapContext snap_context_of(const Context& context);
SnapEntry snap_entry_of(const Entry& entry);
SnapRef snap_ref_of(const Ref& ref);

// A thought of the open lists: of the kind, in state open, not moved away.
bool is_open_of_kind(const Entry& entry, EntryKind kind);

// The snapshot as a JSON object in the stored order, for answers; `in_progress` only when true.
OrderedJson snapshot_json(const CheckpointSnapshot& snapshot);
// The stored text of the `snapshot` column.
std::string snapshot_to_json(const CheckpointSnapshot& snapshot);

// [context, every live thought, every live reference] as compact JSON: what
// the content hash is taken over. Thoughts and references in stored order.
std::string snapshot_content_text(const Context& context, std::span<const Entry> entries, std::span<const Ref> refs);
// Lower-case hex SHA-256 of the content text.
std::string snapshot_content_hash(const Context& context, std::span<const Entry> entries, std::span<const Ref> refs);

}  // namespace mor
