// The caller's visibility answer per note, asked once and remembered for one
// pass of a search.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/services/knowledge_search/knowledge_candidate.h"

namespace mor {

class VisibilityMemo {
 public:
  explicit VisibilityMemo(const NoteVisible& note_visible) : note_visible_(note_visible) {}

  bool note(const std::string& notebook_id, const std::string& note_id) {
    auto it = answers_.find(note_id);
    if (it == answers_.end()) it = answers_.emplace(note_id, note_visible_(notebook_id, note_id)).first;
    return it->second;
  }

 private:
  const NoteVisible& note_visible_;
  std::unordered_map<std::string, bool> answers_;
};

}  // namespace mor
