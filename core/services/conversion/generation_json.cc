/*
 * Builds the JSON reply from a finished GenerationView, without reading the vault or working
 * anything out. The top function fills one object and hands sections, progress, contexts,
 * omissions and the proposal to small helpers. Keys come out in the order in which they are
 * assigned, so moving an assignment changes the bytes of the reply. Absent values are written as
 * null and empty lists as [], so a reader need not test whether a key exists.
 */
#include "core/services/conversion/generation_json.h"

#include "core/records/json_or_null.h"
#include "core/services/proposals/proposal_json.h"

namespace mor {

namespace {

// For words taken from optional enums. The view is copied into a string, so the JSON doesn't
// depend on where the word is kept.
OrderedJson word_or_null(const std::optional<std::string_view>& word) {
  return word ? OrderedJson(std::string(*word)) : OrderedJson(nullptr);
}

// The model's text and the user's edits go out side by side and are not merged. A null
// edited_title means the title stands, whereas an empty one is an edit.
OrderedJson section_json(const SectionView& s) {
  OrderedJson j = OrderedJson::object();
  j["id"] = s.id;
  j["parent_id"] = json_or_null(s.parent_id);
  j["depth"] = s.depth;
  j["placed"] = s.placed;
  j["position"] = s.position;
  j["title"] = s.title;
  j["body"] = s.body;
  j["edited_title"] = json_or_null(s.edited_title);
  j["edited_body"] = json_or_null(s.edited_body);
  j["included"] = s.included;
  // Starting from array() makes a section without sources give [] and not null. The other lists
  // here are built the same way.
  OrderedJson sources = OrderedJson::array();
  for (const SourceView& v : s.sources) sources.push_back(source_view_json(v));
  j["sources"] = std::move(sources);
  j["findings"] = findings_array_json(s.findings);
  j["op"] = s.op;
  j["target_note_id"] = json_or_null(s.target_note_id);
  j["target_title"] = json_or_null(s.target_title);
  j["current_body"] = json_or_null(s.current_body);
  j["replaces_your_edits"] = s.replaces_your_edits;
  j["diff_accepted"] = s.diff_accepted;
  j["stale"] = s.stale;
  return j;
}

OrderedJson progress_json(const GenerationView& v) {
  OrderedJson j = OrderedJson::object();
  j["done"] = v.progress.done;
  j["planned"] = v.progress.planned;
  // The word is looked up only if a stage is set; otherwise the empty optional becomes null.
  j["stage"] = word_or_null(v.progress.stage ? std::optional(chunk_stage_word(*v.progress.stage)) : std::nullopt);
  return j;
}

// Keeps the order of the view's list; nothing is sorted or dropped here, nor in the list of
// omissions below.
OrderedJson standings_json(const std::vector<StandingView>& contexts) {
  OrderedJson out = OrderedJson::array();
  for (const StandingView& c : contexts) {
    OrderedJson j = OrderedJson::object();
    j["context_id"] = c.context_id;
    j["title"] = c.title;
    j["standing"] = std::string(standing_word(c.standing));
    out.push_back(std::move(j));
  }
  return out;
}

OrderedJson left_out_json(const std::vector<LeftOut>& left_out) {
  OrderedJson out = OrderedJson::array();
  for (const LeftOut& l : left_out) {
    OrderedJson j = OrderedJson::object();
    j["what"] = l.what;
    j["reason"] = l.reason;
    j["count"] = l.count;
    out.push_back(std::move(j));
  }
  return out;
}

// A conversion that isn't a proposal gets null for the whole object, so its inner keys exist only
// when there is a proposal.
OrderedJson proposal_json(const std::optional<ProposalView>& proposal) {
  if (!proposal) return nullptr;
  OrderedJson j = OrderedJson::object();
  j["client"] = proposal->client;
  j["unread"] = proposal->unread;
  j["archived"] = proposal->archived;
  j["contexts"] = proposal_contexts_json(proposal->contexts);
  j["notebook_id"] = json_or_null(proposal->notebook_id);
  return j;
}

}  // namespace

// Shared by the sections and the draft itself, so findings have one shape at both levels.
OrderedJson findings_array_json(const std::vector<Finding>& findings) {
  OrderedJson out = OrderedJson::array();
  for (const Finding& f : findings) {
    OrderedJson j = OrderedJson::object();
    j["kind"] = f.kind;
    j["message"] = f.message;
    out.push_back(std::move(j));
  }
  return out;
}

// The status is written as a word and not as a number, so the enum's numbering never reaches the
// reader.
OrderedJson generation_view_json(const GenerationView& v) {
  OrderedJson j = OrderedJson::object();
  j["id"] = v.id;
  j["context_id"] = v.context_id;
  j["context_title"] = v.context_title;
  j["exploration_id"] = json_or_null(v.exploration_id);
  j["status"] = std::string(conversion_status_word(v.status));
  j["title"] = v.title;
  j["edited_title"] = json_or_null(v.edited_title);
  j["connection_id"] = v.connection_id;
  j["provider"] = v.provider;
  j["endpoint"] = v.endpoint;
  // The same pattern as the stage: a proposal has no reach, and its key then holds null.
  j["reach"] = word_or_null(v.reach ? std::optional(reach_word(*v.reach)) : std::nullopt);
  j["requested_model"] = v.requested_model;
  j["models"] = v.models;
  j["created_at"] = v.created_at;
  j["updated_at"] = v.updated_at;
  j["stop_reason"] = v.stop_reason;
  j["error"] = v.error;
  j["hierarchical"] = v.hierarchical;
  j["progress"] = progress_json(v);
  j["input_tokens"] = json_or_null(v.input_tokens);
  j["output_tokens"] = json_or_null(v.output_tokens);
  OrderedJson sections = OrderedJson::array();
  for (const SectionView& s : v.sections) sections.push_back(section_json(s));
  // Moved in, since a draft's sections carry their full bodies and the local list isn't used
  // again.
  j["sections"] = std::move(sections);
  j["findings"] = findings_array_json(v.findings);
  j["contexts"] = standings_json(v.contexts);
  j["left_out"] = left_out_json(v.left_out);
  j["resumable"] = v.resumable;
  j["updates"] = v.updates;
  j["proposed_by"] = json_or_null(v.proposed_by);
  j["proposal"] = proposal_json(v.proposal);
  return j;
}

}  // namespace mor
