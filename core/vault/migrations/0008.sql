-- 0008: indexes for paging a context's stream, listing marked and resolved
-- thoughts, and finding what is in the trash, without reading every row.

CREATE INDEX entries_by_context_time ON entries(context_id, created_at, id) WHERE deleted_at IS NULL;
CREATE INDEX entries_marked ON entries(created_at, id) WHERE deleted_at IS NULL AND kind IN ('question','decision','action','insight');
CREATE INDEX entries_resolved ON entries(context_id, resolved_at) WHERE resolved_at IS NOT NULL AND deleted_at IS NULL;
CREATE INDEX entries_deleted ON entries(deleted_at) WHERE deleted_at IS NOT NULL;
CREATE INDEX contexts_deleted ON contexts(deleted_at) WHERE deleted_at IS NOT NULL;
CREATE INDEX captures_deleted ON captures(deleted_at) WHERE deleted_at IS NOT NULL;
