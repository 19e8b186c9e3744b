/*
 * Describes the MCP tools as JSON: one function per tool puts its schema together from a few small
 * builders, and tool_catalogue() lines the results up. No state is kept, so each call gives the
 * same value. tool_names() reads the finished catalogue, and the message handler refuses a
 * tools/call whose name is not in it. The test compares the whole text with a stored file, so a
 * change of wording or limits here needs that file changed as well.
 */
#include "mcp-server/catalogue.h"

namespace mor::mcp {
namespace {

using nlohmann::json;

// The smallest schema for one value; the other builders for single values start from it and add
// their keys. An empty description leaves the key out, so arg("boolean") gives just {"type":
// "boolean"}.
json arg(std::string_view type, std::string_view description = {}) {
  // The double braces matter: nlohmann::json makes an object of a braced list only when each
  // element is a pair that starts with a string. With single braces this would be the array
  // ["type", "string"].
  json schema = {{"type", type}};
  if (!description.empty()) schema["description"] = description;
  return schema;
}

// Both ends are allowed values in JSON Schema: bounds of 1 and 20 admit 1 and 20 and refuse 0 and
// 21. The description has no default here, unlike in the other value builders.
json bounded(std::string_view type, int minimum, int maximum, std::string_view description) {
  json schema = arg(type, description);
  schema["minimum"] = minimum;
  schema["maximum"] = maximum;
  return schema;
}

// The words keep the order they are given in, and that order is part of the text the golden test
// compares.
json one_of(std::vector<std::string> words, std::string_view description = {}) {
  json schema = arg("string", description);
  schema["enum"] = words;
  return schema;
}

// JSON Schema counts maxLength in characters, not bytes, so a limit of 200 can be more than 200
// bytes of UTF-8.
json longest(int max_length, std::string_view description = {}) {
  json schema = arg("string", description);
  schema["maxLength"] = max_length;
  return schema;
}

// Closes the object, so an argument missing from `properties` breaks the schema. `required` is
// left out when empty, which the test expects of the tools without arguments. Callers without
// properties pass json::object(), since a default json would be written as null.
json object_schema(json properties, std::vector<std::string> required = {}) {
  json schema = {{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
  if (!required.empty()) schema["required"] = required;
  return schema;
}

// The hints of a tool that changes nothing; tool() uses them unless it is given others.
json reading() { return {{"readOnlyHint", true}, {"openWorldHint", false}}; }

// Puts a tool's parts under the keys that MCP's tools/list uses. A new tool that writes must pass
// its own annotations, or the default announces it as read-only.
json tool(std::string_view name, std::string_view title, std::string_view description, json input_schema,
          json annotations = reading()) {
  return {{"name", name},
          {"title", title},
          {"description", description},
          {"inputSchema", std::move(input_schema)},
          {"annotations", std::move(annotations)}};
}

// Takes no arguments: the properties are an empty object, and with the object closed only {} fits
// the schema.
json list_contexts() {
  return tool("list_contexts", "List shared contexts",
              "List the contexts (the user's projects and topics, each a stream of thoughts) that the user has shared "
              "with you, with their title, folder, description, current state, next action and number of thoughts. "
              "Contexts the user has not shared are not listed.",
              object_schema(json::object()));
}

// One tool with three ways of reading, and the schema does not tell them apart: only `id` is
// required, and which arguments exclude each other is said in the descriptions alone. The filter
// and the two moments are built first because they need keys that the builders do not set.
json read_context() {
  json filter = object_schema({
      {"questions", one_of({"open", "in_progress", "answered"})},
      {"actions", one_of({"open", "completed"}, "open = still to do, under way included.")},
      {"insights", arg("boolean")},
      {"facts", arg("boolean")},
      {"stray", one_of({"open", "considered"}, "Plain thoughts not yet addressed (open) or addressed (considered).")},
      {"notebooks", arg("boolean", "Thoughts linked to a notebook.")},
      {"levels", one_of({"all", "top"})},
  });
  // object_schema() takes no description, so it is added to the finished object.
  filter["description"] =
      "The page's filter; a thread is listed when anything in it matches any part given (levels: top = only the "
      "thread's first thought is looked at; all, the default = every level).";
  // The type is a list because either form is accepted, and arg() takes only a single type name.
  // It has no description yet, as `since` and `until` each copy it and add their own.
  json moment = {{"type", json::array({"string", "integer"})}};
  json since = moment;
  since["description"] =
      "Window: only threads that began at or after this moment (UTC text like 2026-12-01 or 2026-12-01T09:30:00Z, "
      "or milliseconds since the epoch).";
  // As worded, the window includes its start and excludes its end: since 2026-12-01 with until
  // 2026-12-02 covers one day, and a thread begun at midnight on the 2nd belongs to the next
  // window.
  json until = moment;
  until["description"] = "Window: only threads that began before this moment (same forms as since).";
  // The bound on `limit` is that of the widest way of reading. A limit of 120 therefore fits the
  // schema for a window too, though the text gives 100 as the most there.
  return tool(
      "read_context", "Read a context",
      "Read one shared context: its fields (first page only) and its thoughts, each with its kind (thought, question, "
      "decision, insight, action, fact, observation), state, depth, the thought it sits beneath, and for answers the "
      "question they answer. Three ways to read it. (1) With only id (and cursor, limit): the whole context as a "
      "tree, oldest first, in pages; pass next_cursor back as cursor. (2) With branch: one thought and everything "
      "beneath it. (3) With any of filter, order, since, until, only_matches: a window of the context's stream, "
      "chosen the way the Moraine page chooses it: whole threads (a thought and everything beneath it), the newest "
      "ones unless order is oldest, a thread counted once however many thoughts it holds. filter takes the page's "
      "own parts (questions, actions, insights, facts, stray, notebooks, levels); thoughts that match carry match: "
      "true, and only_matches returns just the matches and the thoughts above them. A window continues from "
      "next_cursor (pass it back as cursor, same order). Nothing here can change a thought. Not supported: other "
      "sorting than newest or oldest first, and filtering by words (use search with context_id).",
      object_schema(
          {
              {"id", arg("string", "The context's id, from list_contexts or search.")},
              {"cursor", arg("string",
                             "next_cursor from the previous page (a whole-context page number, or a position in a "
                             "window).")},
              {"limit", bounded("integer", 1, 150,
                                "Whole-context or branch read: thoughts per page (default 150, at most 150). Window: "
                                "threads per page (default 20, at most 100).")},
              {"branch", arg("string",
                             "A thought's id: read that thought and everything beneath it. Cannot be combined with "
                             "the window arguments.")},
              {"filter", filter},
              {"order", one_of({"newest", "oldest"},
                               "Window: start from the newest threads (default) or the oldest. Thoughts are always "
                               "returned oldest first.")},
              {"since", since},
              {"until", until},
              {"only_matches", arg("boolean",
                                   "Window with a filter: return only the matching thoughts and the thoughts above "
                                   "them (default false: whole threads).")},
          },
          {"id"}));
}

// Only `query` is required; the schema lets context_id and notebook_id be given singly, together
// or not at all. `limit` counts hits per kind, so one answer may hold more than 20 in all.
json search() {
  return tool(
      "search", "Search",
      "Full-text search over what the user shared with you: contexts, thoughts, notebook notes and notebook titles. "
      "Every word must match (prefixes count). Returns ids with a short excerpt (matches marked \u00ab\u00bb), where "
      "each hit comes from (context_id; for a note, notebook_id and the contexts it draws on) and, for a thought, its "
      "kind, state and time. Narrow it to one context or one notebook with context_id or notebook_id; asking for one "
      "you may not read is refused, not answered with nothing.",
      object_schema(
          {
              {"query", arg("string")},
              {"limit", bounded("integer", 1, 20, "Hits per kind (default 20).")},
              {"context_id", arg("string", "Only this context, its thoughts, and the notes and notebooks drawn from it.")},
              {"notebook_id", arg("string", "Only the notes (and the title) of this notebook.")},
          },
          {"query"}));
}

// The range of `limit` is the same as in search(), but here it counts sections in total and the
// stated default is 10, not 20. Defaults stand only in the descriptions, with no `default` key in
// the schema, so the text must be kept in step with the code that applies them.
json search_knowledge() {
  return tool(
      "search_knowledge", "Search saved Knowledge",
      "Search the user's saved Knowledge (the notebooks they filed there) by meaning and by words together, and get "
      "the most relevant sections. Ask in natural language: it finds a section even when it is worded differently "
      "from your question, and an exact word or name finds it too. Returns up to limit sections, best first: the "
      "notebook and the section (note) ids, a short excerpt, how it was found (matched: keyword and/or semantic), the "
      "contexts the section draws on and the first five thoughts it cites (thoughts_total says how many it cites in "
      "all; read_notebook with note_id lists every source). Follow up with read_notebook (id and note_id) for the "
      "whole section, and read_context for a cited thought. Only sections whose every source context is shared with "
      "you are returned, and nothing else is searched: not thoughts, questions or contexts (use search for those). "
      "If semantic is false the search model is not available on the user's computer right now and the results are "
      "by words only.",
      object_schema(
          {
              {"query", arg("string", "What you are looking for, in your own words.")},
              {"limit", bounded("integer", 1, 20, "Sections to return (default 10).")},
          },
          {"query"}));
}

// Without arguments, like list_contexts(). The test names both tools as the ones with empty
// properties and no `required`, so giving this one an argument means changing the test.
json list_notebooks() {
  return tool("list_notebooks", "List notebooks",
              "List the notebooks with at least one note you may read. A notebook's notes are visible only when every "
              "context they draw on is shared with you; its title only when all its contexts are. Withheld notes are "
              "counted.",
              object_schema(json::object()));
}

// Only `id` is required, and the other arguments may be combined freely as far as the schema goes.
// The page bound is 200 notes, not the 150 thoughts of read_context().
json read_notebook() {
  return tool(
      "read_notebook", "Read a notebook",
      "Read the notes of a notebook that you may see, in order, with each note's depth and the note it sits under "
      "(parent), who wrote it (the user, or a conversion) and the thoughts it was made from (ids you can read with "
      "read_context). Read selectively: note_id reads one section (that note and the notes beneath it); outline gives "
      "titles, depth and parent only, without text or sources; limit and cursor page through the notes (pass "
      "next_cursor back as cursor).",
      object_schema(
          {
              {"id", arg("string", "The notebook's id, from list_notebooks or search.")},
              {"note_id", arg("string", "A note's id (from this tool or search): read that note and the notes beneath it.")},
              {"outline", arg("boolean", "Titles, depth, parent and length only (default false).")},
              {"limit", bounded("integer", 1, 200, "Notes per page (default: all that fit).")},
              {"cursor", arg("string", "next_cursor from the previous page.")},
          },
          {"id"}));
}

// Built from the inside out: `sources` is copied into `note`, `note` into `notes`, and `notes`
// into the arguments. A key must be set before its object is copied, or it will not appear. At the
// limits one call carries 40 notes of 20000 characters, 800000 characters of text, and 40 times
// 50, or 2000, source ids.
json propose_notes() {
  json sources = arg("array", "Ids of the thoughts or notes this is based on.");
  sources["maxItems"] = 50;
  sources["items"] = arg("string");
  // Made with object_schema() so that each note is closed too: a misspelt key inside a note breaks
  // the schema just as one at the top does. Only `text` is required.
  json note = object_schema(
      {
          {"id", longest(80, "Your name for this note, so another note can sit under it.")},
          {"parent", longest(80, "The id of the note this one sits under (listed before this one).")},
          {"title", longest(200)},
          {"text", longest(20000, "Markdown.")},
          {"sources", sources},
          {"replaces", arg("string", "With notebook_id: the note this is a new version of.")},
      },
      {"text"});
  json notes = arg("array");
  // `required` only asks that the list be there; this is what rules out an empty one.
  notes["minItems"] = 1;
  notes["maxItems"] = 40;
  notes["items"] = note;
  // Neither title nor notebook_id is required, as either may be the one given; the choice is
  // explained in the description. The annotations replace those of reading() as a whole and are
  // not merged with them, so all the hints are written out.
  return tool(
      "propose_notes", "Propose notes",
      "Propose notes for the user to review in Moraine: a new notebook (give a title), or changes to a notebook you "
      "can read entirely (give notebook_id; a note with 'replaces' proposes a new version of that note). Nothing is "
      "written until the user approves it; they may edit or leave out any part. Cite in each note's sources the ids "
      "of the thoughts or notes it is based on (from read_context, read_notebook or search): only ids you may read "
      "count, others are removed and reported to the user. Notes the user wrote are never replaced: a replacement "
      "becomes a new note beside them. Notes may nest: give a note an 'id' and give its children that id as 'parent' "
      "(list a parent before its children; at most 6 levels). Give a request_id of your own and a retry of the same "
      "request returns the proposal it already made instead of making another; an identical proposal still waiting "
      "is also returned, not duplicated. The proposal appears in every context it draws on. Only possible if the user "
      "allowed this client to propose.",
      object_schema(
          {
              {"title", longest(200, "A new notebook's title.")},
              {"notebook_id", arg("string", "Propose changes to this notebook instead.")},
              {"request_id", longest(120, "Your own id for this request: sending it again returns the same proposal.")},
              {"notes", notes},
          },
          {"notes"}),
      {{"readOnlyHint", false}, {"destructiveHint", false}, {"idempotentHint", false}, {"openWorldHint", false}});
}

// Takes the proposal's id under the name `id`, while propose_notes() speaks of it as proposal_id.
// Asking changes nothing, so the default hints apply.
json proposal_status() {
  return tool("proposal_status", "Proposal status",
              "Whether the user has reviewed a proposal you made: waiting, approved (with the notebook's id), approved "
              "in part, or discarded, and what became of each note.",
              object_schema({{"id", arg("string", "proposal_id from propose_notes.")}}, {"id"}));
}

}  // namespace

// A tool is announced, and accepted by tools/call, only if it is listed here. The order is what
// clients see, and the tests rely on it, one of them by position.
json tool_catalogue() {
  return json::array({list_contexts(), read_context(), search(), search_knowledge(), list_notebooks(),
                      read_notebook(), propose_notes(), proposal_status()});
}

// Taken from the catalogue, so that the names accepted and the names announced cannot differ. The
// whole catalogue is built for this, on each tools/call as well.
std::vector<std::string> tool_names() {
  std::vector<std::string> names;
  for (const auto& tool : tool_catalogue()) names.push_back(tool["name"].get<std::string>());
  return names;
}

}  // namespace mor::mcp
