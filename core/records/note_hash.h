// Who wrote a note's current text, told from the fingerprint a conversion or
// proposal left on it, and the title rule every notebook title goes through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mor {

// sha256_hex of the title, one line feed, and the text; nothing is trimmed.
std::string note_text_hash(std::string_view title, std::string_view body);

enum class WrittenBy { Generated, Edited, User };

// User without a fingerprint; Generated when the text still hashes to it; else Edited.
WrittenBy note_written_by(std::string_view title, std::string_view body,
                          const std::optional<std::string>& generated_hash);

// Lines (split at LF and CR) trimmed, empty ones dropped, joined by single
// spaces, cut to 200 characters; "Untitled notebook" when nothing is left.
std::string normalize_notebook_title(std::string_view text);

}  // namespace mor
