// The program's own folders and files are private to the user who runs it:
// folders 0700 and files 0600, whatever the umask. Folders and files that
// already exist keep their mode unless a function here says otherwise.
#pragma once

#include <filesystem>

#include "core/base/error.h"

namespace mor {

// Creates `folder` and every missing folder above it, each 0700.
// Io: a part cannot be created or is not a folder.
Status create_private_folders(const std::filesystem::path& folder);

// Creates an empty file 0600 (never through a link) unless the name is taken.
// Io: it cannot be created.
Status create_private_file_if_missing(const std::filesystem::path& path);

// Takes away the group's and others' access to an existing file or folder
// of ours; a missing one is left alone. Io: the mode cannot be changed.
Status restrict_to_owner(const std::filesystem::path& path);

}  // namespace mor
