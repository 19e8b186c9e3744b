// Records the notebook tests build on.
import type { LinkedThought } from "./notebookRecords";

export function linkedThought(fields: Partial<LinkedThought> = {}): LinkedThought {
  return {
    id: "t1",
    context_id: "c1",
    context_title: "Allotment",
    context_archived: false,
    context_deleted: false,
    kind: "thought",
    body: "compost",
    created_at: 1,
    deleted: false,
    linked_at: 1,
    ...fields,
  };
}
