// The reference record: a web link, file, attachment or text attached to a context.
#pragma once

#include <optional>
#include <string>

#include "core/base/actor.h"
#include "core/sql/connection.h"

namespace mor {

enum class RefKind { Url = 0, File = 1, Attachment = 2, Text = 3 };

std::string_view ref_kind_word(RefKind kind);
std::optional<RefKind> ref_kind_from_word(std::string_view word);

struct Ref {
  std::string id;
  std::string context_id;
  RefKind kind = RefKind::Attachment;
  std::string title;
  std::string locator;
  std::string note;
  std::optional<std::string> mime;
  std::optional<int64_t> size;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  int64_t rev = 0;
  std::optional<int64_t> width;
  std::optional<int64_t> height;
  std::optional<int64_t> thumb_w;
  std::optional<int64_t> thumb_h;
  Actor origin;
};

inline constexpr std::string_view kRefColumns =
    "id, context_id, kind, title, locator, note, mime, size, created_at, updated_at, rev, width, height, thumb_w, "
    "thumb_h, origin_kind, origin_identity";

Result<Ref> ref_from_row(const sql::Statement& row);
// The live reference, or NotFound "reference <id>".
Result<Ref> get_ref(sql::Connection& conn, std::string_view id);

}  // namespace mor
