/*
 * Turns proposal records into JSON, with small functions for one record that the list functions
 * build on. Keys are written in the order they are assigned, so moving a line changes the output.
 * A value that may be missing goes through json_or_null and its key is still set, so a reader
 * finds the same keys in every object of a kind. Lists start as arrays, so an empty one is written
 * as [] and not as null.
 */
#include "core/services/proposals/proposal_json.h"

#include "core/records/json_or_null.h"

namespace mor {

OrderedJson proposal_context_json(const ProposalContext& c) {
  OrderedJson j = OrderedJson::object();
  j["context_id"] = c.context_id;
  j["title"] = c.title;
  j["role"] = c.role;
  j["state"] = json_or_null(c.state);
  return j;
}

OrderedJson proposal_contexts_json(const std::vector<ProposalContext>& contexts) {
  OrderedJson j = OrderedJson::array();
  for (const ProposalContext& c : contexts) j.push_back(proposal_context_json(c));
  return j;
}

OrderedJson proposal_list_json(const std::vector<ProposalListItem>& items) {
  OrderedJson out = OrderedJson::array();
  for (const ProposalListItem& p : items) {
    OrderedJson j = OrderedJson::object();
    j["id"] = p.id;
    j["title"] = p.title;
    j["client"] = p.client;
    j["status"] = p.status;
    j["unread"] = p.unread;
    j["archived"] = p.archived;
    j["origin_context_id"] = p.origin_context_id;
    j["origin_context_title"] = p.origin_context_title;
    // Each item carries its contexts in full, in the order of the vector, beside the separate id
    // and title of the origin.
    j["contexts"] = proposal_contexts_json(p.contexts);
    j["sections"] = p.sections;
    j["preview"] = p.preview;
    j["updates"] = p.updates;
    j["notebook_id"] = json_or_null(p.notebook_id);
    j["created_at"] = p.created_at;
    out.push_back(std::move(j));
  }
  return out;
}

OrderedJson unread_counts_json(const std::vector<UnreadCount>& counts) {
  OrderedJson out = OrderedJson::array();
  for (const UnreadCount& c : counts) {
    OrderedJson j = OrderedJson::object();
    j["context_id"] = c.context_id;
    j["unread"] = c.unread;
    out.push_back(std::move(j));
  }
  return out;
}

OrderedJson source_contexts_json(const std::vector<SourceContextCount>& rows) {
  OrderedJson out = OrderedJson::array();
  for (const SourceContextCount& r : rows) {
    OrderedJson j = OrderedJson::object();
    // The context's own fields come from the nested row; only changed_since belongs to the outer
    // record. Both are laid out flat in one object.
    j["context_id"] = r.row.context_id;
    j["title"] = r.row.title;
    j["archived"] = r.row.archived;
    j["deleted"] = r.row.deleted;
    j["changed_since"] = json_or_null(r.changed_since);
    out.push_back(std::move(j));
  }
  return out;
}

OrderedJson source_view_json(const SourceView& v) {
  OrderedJson j = OrderedJson::object();
  j["source_type"] = v.source_type;
  j["source_id"] = v.source_id;
  // Both revs are written as they are and not compared here, so a reader that wants to know
  // whether the source has changed must compare them itself, allowing for null in either.
  j["rev"] = json_or_null(v.rev);
  j["current_rev"] = json_or_null(v.current_rev);
  j["context_id"] = json_or_null(v.context_id);
  j["context_title"] = json_or_null(v.context_title);
  j["label"] = v.label;
  j["kind"] = json_or_null(v.kind);
  j["available"] = v.available;
  j["notebook_id"] = json_or_null(v.notebook_id);
  j["archived"] = v.archived;
  return j;
}

OrderedJson note_provenance_json(const NoteProvenance& p) {
  OrderedJson j = OrderedJson::object();
  j["note_id"] = p.note_id;
  j["generation_id"] = json_or_null(p.generation_id);
  j["untouched"] = p.untouched;
  // Built apart and moved in at the end, so "sources" is present as an empty list even for a note
  // that has none.
  OrderedJson sources = OrderedJson::array();
  for (const SourceView& v : p.sources) sources.push_back(source_view_json(v));
  j["sources"] = std::move(sources);
  return j;
}

}  // namespace mor
