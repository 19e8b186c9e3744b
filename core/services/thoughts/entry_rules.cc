/*
 * Answers whether a thought may take a state or be changed at all, from the arguments alone: an
 * empty Status means yes, an Invalid error no.
 */
#include "core/services/thoughts/entry_rules.h"

#include <fmt/format.h>

namespace mor {

Status check_state_for_kind(EntryKind kind, EntryState state) {
  // Starting from false refuses a state value that matches none of the cases.
  bool allowed = false;
  switch (state) {
    case EntryState::Open:
    case EntryState::Dropped: allowed = true; break;
    case EntryState::Resolved: allowed = kind == EntryKind::Question || kind == EntryKind::Action; break;
    case EntryState::Superseded: allowed = kind == EntryKind::Decision; break;
  }
  if (allowed) return {};
  return fail(CoreError::invalid(fmt::format("a {} cannot be {}", entry_kind_word(kind), entry_state_word(state))));
}

Status ensure_not_moved(const Entry& entry) {
  if (entry.moved_to)
    return fail(CoreError::invalid("this thought was moved to another context; restore it here first"));
  return {};
}

}  // namespace mor
