// Where a note's text came from: the sources of its latest generation, each
// in its current state (label, revision, context, whether it is still there).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/vault/vault.h"

namespace mor {

struct SourceView {
  std::string source_type;  // entry, exploration_note, ref, or context
  std::string source_id;
  std::optional<int64_t> rev;          // as cited
  std::optional<int64_t> current_rev;  // none when the source is gone
  std::optional<std::string> context_id;
  std::optional<std::string> context_title;
  std::string label;
  std::optional<std::string> kind;
  bool available = false;
  std::optional<std::string> notebook_id;
  bool archived = false;
};

// Deleted sources are found and shown as not available; a row that is gone is "(gone)".
Result<SourceView> source_states(sql::Connection& conn, std::string_view source_type, std::string_view source_id,
                                 std::optional<int64_t> rev, const std::optional<std::string>& context_id);

struct NoteProvenance {
  std::string note_id;
  std::optional<std::string> generation_id;
  bool untouched = false;  // the note has a generated fingerprint and its text still hashes to it
  std::vector<SourceView> sources;  // each (type, id) once, at its first place
};

// NotFound "note <id>" when there is no row; a deleted note is answered.
Result<NoteProvenance> note_provenance(sql::Connection& conn, std::string_view note_id);
Result<NoteProvenance> note_provenance(const Vault& vault, std::string_view note_id);

}  // namespace mor
