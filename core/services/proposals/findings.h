// Remarks for the user on a draft section or on a whole draft, and the
// stored JSON form of a list of them: an array without white space of
// {"kind","message"} objects in the order the remarks were made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mor {

struct Finding {
  std::string kind;
  std::string message;
  bool operator==(const Finding&) const = default;
};

Finding finding(std::string_view kind, std::string_view message);
Finding finding_owned(std::string_view kind, std::string message);

std::string findings_json(const std::vector<Finding>& findings);

namespace finding_text {
// Of drafts from a conversion.
inline constexpr std::string_view kUnknownNoteInUpdatedNotebook =
    "It named a note that is not in the notebook being updated, so it is proposed as a new note.";
inline constexpr std::string_view kModelProposedNoChange =
    "The model proposed no change to the notebook. Discard this to close it.";
// Of both kinds of draft.
inline constexpr std::string_view kYouDeletedThis =
    "You deleted a generated note with this title before. It is left out unless you include it.";
inline constexpr std::string_view kReplacesYourEdits =
    "You edited this note after it was written. It is left out: to apply it, look at the change and accept it. "
    "Accepting replaces your edits (they stay in the note's history).";
inline constexpr std::string_view kUntraced = "Not traced to your notes: no source was cited for this section.";
// Of proposals from AI applications.
inline constexpr std::string_view kUnknownNoteInNotebook =
    "It named a note that is not in this notebook, so it is proposed as a new note.";
inline constexpr std::string_view kProposalChangesNothing =
    "The proposal changes nothing in the notebook. Archive it to put it away.";
}  // namespace finding_text

// "“<title>” is a note you wrote, so it is never replaced: …" with the title trimmed.
Finding beside_your_note_finding(std::string_view note_title);
// "<n> cited id(s) named nothing this client may read and were removed."
Finding unreadable_sources_finding(int64_t count);
// "<n> citation(s) named notes that were not sent and were removed." (on a conversion's draft)
Finding dropped_citations_finding(int64_t count);

}  // namespace mor
