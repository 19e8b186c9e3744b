/*
 * Compares a note's text with a stored SHA-256 fingerprint to tell who wrote it, and folds free
 * text into a one-line notebook title. The fingerprint covers title and body together, so a change
 * to either one turns Generated into Edited.
 */
#include "core/records/note_hash.h"

#include "core/base/hash.h"
#include "core/base/text.h"

namespace mor {

namespace {
constexpr size_t kMaxNotebookTitleChars = 200;
}

std::string note_text_hash(std::string_view title, std::string_view body) {
  std::string joined;
  joined.reserve(title.size() + 1 + body.size());
  // The line feed keeps the border between title and body in the hash: without it "ab" with "c"
  // and "a" with "bc" would match.
  joined.append(title).push_back('\n');
  joined.append(body);
  return sha256_hex(joined);
}

WrittenBy note_written_by(std::string_view title, std::string_view body,
                          const std::optional<std::string>& generated_hash) {
  if (!generated_hash) return WrittenBy::User;
  return note_text_hash(title, body) == *generated_hash ? WrittenBy::Generated : WrittenBy::Edited;
}

std::string normalize_notebook_title(std::string_view text) {
  std::string joined;
  size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop. A CR LF pair yields an empty piece
  // between the two, which is dropped, so "a\r\n b" becomes "a b".
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = trim_white_space(text.substr(start, end - start));
    if (!piece.empty()) {
      if (!joined.empty()) joined.push_back(' ');
      joined.append(piece);
    }
    start = end + 1;
  }
  if (joined.empty()) return "Untitled notebook";
  return std::string(first_scalars(joined, kMaxNotebookTitleChars));
}

}  // namespace mor
