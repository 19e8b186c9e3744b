// The notebook commands: making, renaming, filing, deleting and linking
// notebooks, the notebook list and detail, note editing, and the notebooks a
// context feeds. Every one writes as the user and may run from any window.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/services/notebooks/context_notebooks.h"
#include "core/services/notebooks/notebook_json.h"
#include "core/services/notebooks/notebook_list.h"
#include "core/services/notebooks/notebook_operations.h"

namespace mor::app {

// Lets exploration_note_save read its `patch` argument with required_record<NotePatch>. It has to
// stand before that call, because an explicit specialization must be declared before the first use
// that would instantiate the template, and outside the unnamed namespace below, which does not
// enclose the primary template.
template <>
struct RecordDecoder<NotePatch> {
  static std::expected<NotePatch, std::string> decode(const Json& v) {
    // `of` takes an object only, so a patch sent as a list of values is refused here.
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    NotePatch patch;
    // Absent and null both leave a member empty: {"title": "Plan", "body": null} gives a patch
    // with a title alone. A misspelt key is ignored, while a value of the wrong type refuses the
    // whole patch.
    MOR_ASSIGN(patch.title, f.optional<std::string>("title"));
    MOR_ASSIGN(patch.body, f.optional<std::string>("body"));
    MOR_ASSIGN(patch.expected_rev, f.optional<int64_t>("expected_rev"));
    return patch;
  }
};

namespace {

// Each handler keeps the same order: the state first, then the arguments one by one, then a single
// service call. MOR_ASSIGN returns at the first failure, so no service runs on partly read
// arguments, and a call with two bad arguments hears only about the first.
void register_notebook_lifecycle(CommandTable& t) {
  t.add("exploration_create", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto thought_id, c.optional<std::string>("thought_id"));
    // The reply is the bare id string, not the notebook's detail; exploration_get gives that.
    return answer(create_notebook(state->vault, thought_id), [](const std::string& id) { return OrderedJson(id); });
  });
  t.add("exploration_rename", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(auto title, c.required<std::string>("title"));
    MOR_ASSIGN(auto expected_rev, c.optional<int64_t>("expected_rev"));
    return answer(rename_notebook(state->vault, id, title, expected_rev), notebook_detail_json);
  });
  t.add("exploration_delete", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return answer_null(delete_notebook(state->vault, id));
  });
  t.add("exploration_set_knowledge", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    // The wanted end state, not a toggle. It is required, so a caller who leaves it out is refused
    // instead of getting a default.
    MOR_ASSIGN(auto in_knowledge, c.required<bool>("in_knowledge"));
    return answer_null(set_notebook_in_knowledge(state->vault, id, in_knowledge));
  });
  t.add("exploration_link", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(auto thought_id, c.required<std::string>("thought_id"));
    // Both ids are strings, so the compiler would not notice a swap: the notebook comes first,
    // here and in exploration_unlink.
    return answer_null(link_notebook_thought(state->vault, id, thought_id));
  });
  t.add("exploration_unlink", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(auto thought_id, c.required<std::string>("thought_id"));
    return answer_null(unlink_notebook_thought(state->vault, id, thought_id));
  });
}

void register_notebook_reads(CommandTable& t) {
  t.add("exploration_get", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return answer(get_notebook(state->vault, id), notebook_detail_json);
  });
  t.add("exploration_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto query, c.optional<std::string>("query"));
    // A filter independent of `query`: either, both or neither may be given.
    MOR_ASSIGN(auto thought_id, c.optional<std::string>("thought_id"));
    return answer(list_notebooks(state->vault, query, thought_id), notebook_list_json);
  });
  t.add("context_notebooks", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    return answer(context_notebooks(state->vault, context_id), notebook_summaries_json);
  });
}

// In these commands a plain `id` is a note's id; exploration_note_add names the notebook instead,
// as exploration_id, because its note does not exist yet.
void register_note_editing(CommandTable& t) {
  t.add("exploration_note_get", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return answer(get_note(state->vault, id), note_json);
  });
  t.add("exploration_note_add", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto exploration_id, c.required<std::string>("exploration_id"));
    MOR_ASSIGN(auto parent_id, c.optional<std::string>("parent_id"));
    MOR_ASSIGN(auto title, c.required<std::string>("title"));
    return answer(add_note(state->vault, exploration_id, parent_id, title), note_json);
  });
  t.add("exploration_note_save", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    // Goes through RecordDecoder<NotePatch> above, so a wrong type is reported under the name of
    // the field inside the patch.
    MOR_ASSIGN(NotePatch patch, c.required_record<NotePatch>("patch"));
    MOR_ASSIGN(auto settle, c.required<bool>("settle"));
    return answer(save_note(state->vault, id, patch, settle), note_json);
  });
  t.add("exploration_note_move", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(auto parent_id, c.optional<std::string>("parent_id"));
    MOR_ASSIGN(auto index, c.required<int64_t>("index"));
    return answer(move_note(state->vault, id, parent_id, index), notes_json);
  });
  t.add("exploration_note_delete", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return answer_null(delete_note(state->vault, id));
  });
}

}  // namespace

// The groups above have internal linkage and are reached only through this function: a new group
// has to be called here, or its commands never get into the table.
void register_notebook_commands(CommandTable& t) {
  register_notebook_lifecycle(t);
  register_notebook_reads(t);
  register_note_editing(t);
}

}  // namespace mor::app
