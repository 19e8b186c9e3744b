/*
 * Builds the preview and list replies by copying fields one at a time into ordered objects, so the
 * order of the code is the order of the keys. Small helpers turn the nested lists into arrays, and
 * the two public functions put the results together. Enumerations go out as words and absent
 * optionals as null, so a key is not dropped for want of a value.
 */
#include "app/commands/conversion_preview_json.h"

namespace mor::app {

namespace {

// A present but empty text stays an empty string, so a reader can tell it from an absent one,
// which is null.
OrderedJson optional_text(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

OrderedJson texts(const std::vector<std::string>& list) {
  // The explicit array matters for an empty list: a default-made JSON value is null, and the reply
  // would then hold null instead of [].
  OrderedJson out = OrderedJson::array();
  for (const std::string& text : list) out.push_back(text);
  return out;
}

OrderedJson contexts_json(const std::vector<SelectedContext>& contexts) {
  OrderedJson out = OrderedJson::array();
  // Each row is a braced list of key and value pairs. The JSON library reads it as an object
  // because every element is a two-item list that starts with a string; an element of another
  // shape would turn the row into an array.
  for (const SelectedContext& c : contexts)
    out.push_back({{"context_id", c.context_id}, {"title", c.title}, {"standing", standing_word(c.standing)}});
  return out;
}

OrderedJson notebooks_json(const std::vector<ConversionNotebook>& notebooks) {
  OrderedJson out = OrderedJson::array();
  for (const ConversionNotebook& nb : notebooks) {
    out.push_back({{"id", nb.id},
                   {"title", nb.title},
                   {"notes", nb.notes},
                   {"notes_included", nb.notes_included},
                   {"title_included", nb.title_included},
                   {"excluded_by_you", nb.excluded_by_you},
                   {"contexts", texts(nb.contexts)}});
  }
  return out;
}

OrderedJson left_out_json(const std::vector<LeftOut>& left_out) {
  OrderedJson out = OrderedJson::array();
  for (const LeftOut& l : left_out) out.push_back({{"what", l.what}, {"reason", l.reason}, {"count", l.count}});
  return out;
}

OrderedJson branches_json(const std::vector<BranchSummary>& branches) {
  OrderedJson out = OrderedJson::array();
  for (const BranchSummary& b : branches) {
    out.push_back({{"id", b.id},
                   {"context_id", b.context_id},
                   {"label", b.label},
                   {"kind", entry_kind_word(b.kind)},
                   {"beneath", b.beneath},
                   {"created_at", b.created_at}});
  }
  return out;
}

OrderedJson target_json(const std::optional<UpdateTarget>& target) {
  // A preview without a target gives null, not an object of empty fields, so a reader must test
  // the value before using its keys.
  if (!target) return nullptr;
  return {{"id", target->id},           {"title", target->title},         {"notes", target->notes},
          {"untouched", target->untouched}, {"edited", target->edited},   {"yours", target->yours},
          {"included", target->included},   {"contexts", texts(target->contexts)}};
}

}  // namespace

OrderedJson conversion_preview_json(const ConversionPreview& p) {
  // An ordered object keeps insertion order and each key below is assigned once, so moving a line
  // moves its key in the reply.
  OrderedJson out = OrderedJson::object();
  out["context_id"] = p.context_id;
  out["context_title"] = p.context_title;
  out["connection_id"] = p.connection_id;
  out["provider"] = p.provider;
  out["endpoint"] = p.endpoint;
  out["reach"] = reach_word(p.reach);
  out["model"] = p.model;
  out["budget_tokens"] = p.budget_tokens;
  out["output_tokens"] = p.output_tokens;
  out["thoughts"] = p.thoughts;
  out["answers"] = p.answers;
  out["notes"] = p.notes;
  out["references"] = p.references;
  out["questions"] = context_questions_json(p.questions);
  out["contexts"] = contexts_json(p.contexts);
  out["notebooks"] = notebooks_json(p.notebooks);
  out["left_out"] = left_out_json(p.left_out);
  out["estimated_tokens"] = p.estimated_tokens;
  out["hierarchical"] = p.hierarchical;
  out["requests"] = p.requests;
  out["unanswered"] = p.unanswered;
  out["ready"] = p.ready;
  out["branches"] = branches_json(p.branches);
  out["target"] = target_json(p.target);
  out["changed_since"] = p.changed_since ? OrderedJson(*p.changed_since) : OrderedJson(nullptr);
  return out;
}

OrderedJson conversion_list_json(const std::vector<ConversionListItem>& items) {
  // Rows keep the order of the items passed in. Nothing is sorted or filtered here, and no items
  // give [].
  OrderedJson out = OrderedJson::array();
  for (const ConversionListItem& item : items) {
    OrderedJson row = OrderedJson::object();
    row["id"] = item.id;
    row["context_id"] = item.context_id;
    row["context_title"] = item.context_title;
    row["title"] = item.title;
    row["status"] = conversion_status_word(item.status);
    row["exploration_id"] = optional_text(item.exploration_id);
    row["updated_at"] = item.updated_at;
    row["updates"] = item.updates;
    row["proposed_by"] = optional_text(item.proposed_by);
    // Moving the finished row hands its strings to the array without a second copy.
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace mor::app
