/*
 * Parses the JSON lists kept with a draft section into typed values, and hashes a base hash, title
 * and text into one acceptance mark. Both list readers first get an array of objects from
 * read_object_array, then pull out required keys through member and text_member. The first bad
 * item or key fails the whole read, so a caller gets the full list or an error, never a part of
 * it. Keys that aren't asked for are ignored.
 */
#include "core/services/proposals/section_reading.h"

#include "core/base/hash.h"
#include "core/base/json.h"

namespace mor {

namespace {

// The pointer returned points into object, so it holds only while object is alive and unchanged.
Result<const Json*> member(const Json& object, std::string_view key, std::string_view what) {
  auto found = object.find(key);
  if (found == object.end()) return fail(CoreError::json(std::string(what) + " without \"" + std::string(key) + "\""));
  return &*found;
}

// A null or a number is refused rather than converted; an empty string passes.
Result<std::string> text_member(const Json& object, std::string_view key, std::string_view what) {
  MOR_ASSIGN(const Json* value, member(object, key, what));
  if (!value->is_string()) return fail(CoreError::json(std::string(what) + " \"" + std::string(key) + "\" is not a text"));
  return value->get<std::string>();
}

// The stored list as an array of objects, or why not.
Result<Json> read_object_array(std::string_view text, std::string_view what) {
  MOR_ASSIGN(Json parsed, parse_json_strict(text));
  if (!parsed.is_array()) return fail(CoreError::json(std::string(what) + " list is not an array"));
  for (const Json& item : parsed)
    if (!item.is_object()) return fail(CoreError::json(std::string(what) + " is not an object"));
  return parsed;
}

}  // namespace

Result<std::vector<ProposalSource>> read_proposal_sources(std::string_view text) {
  constexpr std::string_view kWhat = "a source";
  MOR_ASSIGN(Json parsed, read_object_array(text, kWhat));
  std::vector<ProposalSource> out;
  out.reserve(parsed.size());
  for (const Json& item : parsed) {
    ProposalSource source;
    MOR_ASSIGN(source.tag, text_member(item, "tag", kWhat));
    MOR_ASSIGN(source.source_type, text_member(item, "source_type", kWhat));
    MOR_ASSIGN(source.id, text_member(item, "id", kWhat));
    MOR_ASSIGN(const Json* rev, member(item, "rev", kWhat));
    // Both 1.5 and "3" stop here, since neither is a JSON integer; a negative such as -1 passes.
    if (!rev->is_number_integer()) return fail(CoreError::json("a source \"rev\" is not an integer"));
    source.rev = rev->get<int64_t>();
    MOR_ASSIGN(const Json* contexts, member(item, "contexts", kWhat));
    if (!contexts->is_array()) return fail(CoreError::json("a source \"contexts\" is not an array"));
    for (const Json& context : *contexts) {
      if (!context.is_string()) return fail(CoreError::json("a source context is not a text"));
      source.contexts.push_back(context.get<std::string>());
    }
    out.push_back(std::move(source));
  }
  return out;
}

Result<std::vector<Finding>> read_findings(std::string_view text) {
  constexpr std::string_view kWhat = "a finding";
  MOR_ASSIGN(Json parsed, read_object_array(text, kWhat));
  std::vector<Finding> out;
  out.reserve(parsed.size());
  for (const Json& item : parsed) {
    Finding f;
    MOR_ASSIGN(f.kind, text_member(item, "kind", kWhat));
    MOR_ASSIGN(f.message, text_member(item, "message", kWhat));
    out.push_back(std::move(f));
  }
  return out;
}

bool has_replaces_your_edits(std::string_view findings_text) {
  // One malformed item makes the list unreadable, so the answer is false even when another item is
  // of the kind looked for.
  auto findings = read_findings(findings_text);
  if (!findings) return false;
  for (const Finding& f : *findings)
    if (f.kind == "replaces_your_edits") return true;
  return false;
}

std::string accepted_diff_hash(std::string_view base_hash, std::string_view title, std::string_view text) {
  std::string joined;
  joined.reserve(base_hash.size() + title.size() + text.size() + 2);
  // The NUL marks where one part ends. Without it, ("base", "Title", "Text") and ("base",
  // "TitleText", "") would both join to "baseTitleText" and share a hash.
  joined.append(base_hash).push_back('\0');
  joined.append(title).push_back('\0');
  joined.append(text);
  return sha256_hex(joined);
}

}  // namespace mor
