// Cutting one note into the pieces the search model reads. The index and the
// Knowledge search both cut a note here, so both get the same list from the
// same texts. Lengths count Unicode scalar values; white space is the Unicode
// White_Space property.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mor {

struct NoteChunk {
  // The header ("Notebook › Note", or one of the two), a line feed and `text`;
  // `text` alone when the header is empty. The index hashes this.
  std::string embed_text;
  // The chunk's own piece of the body, without the header, for excerpts.
  std::string text;
};

inline constexpr size_t kWholeNoteLimit = 1500;  // header included
inline constexpr size_t kChunkLimit = 1200;
inline constexpr size_t kEarliestCut = 600;
inline constexpr size_t kMaxChunks = 40;

// At most 40 chunks; the position in the list is the chunk's ordinal. Never
// fails: a note with neither title nor text gives the empty list.
std::vector<NoteChunk> chunk_note_text(std::string_view notebook_title, std::string_view note_title,
                                       std::string_view body);

}  // namespace mor
