// Reference operations: attaching files to a context, storing the image sizes
// of a reference and removing a reference. The stored file and its thumbnail
// are written before the reference's write transaction and stay when it is
// refused; deleting a reference keeps both.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/records/ref.h"
#include "core/vault/vault.h"

namespace mor {

// Stores the bytes, recognises PNG, JPEG, GIF, WebP and BMP by their content
// (with a thumbnail and the four sizes when one can be made and written),
// takes other content's type from the title's extension, then in one write:
// the archive guard, the row, the change, the first revision and the context
// touched. NotFound "context <id>", Invalid for an archived context or the
// closing vault, Io from the store; a title or note with control characters
// other than line breaks and tabs is refused before anything is stored.
Result<Ref> add_reference(const Vault& vault, std::string_view context_id, std::string_view title,
                          std::string_view bytes, std::string_view note);

// The same for a file on disk, streamed into the store (store_file_blob);
// Invalid, naming the path, for what is not a regular file or changed while
// it was copied.
Result<Ref> add_file_reference(const Vault& vault, std::string_view context_id, std::string_view title,
                               const std::filesystem::path& source, std::string_view note);

// The extension's type (lower-cased, after the last full stop of a name that
// does not begin with its only one), else "application/octet-stream".
std::string_view mime_for_extension(std::string_view name);

// Derived data: no change row, no revision, no rev or updated_at change, no
// announcement; an id that matches no row changes nothing.
Status store_ref_image_sizes(const Vault& vault, std::string_view id, int64_t width, int64_t height, int64_t thumb_w,
                             int64_t thumb_h);

// Tombstones the live reference (rev + 1), records its "delete" and touches its context.
Status delete_reference(const Vault& vault, std::string_view id);

}  // namespace mor
