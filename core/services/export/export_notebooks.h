// The notebook folders: notebooks/<NN-slug>/about.md (linked thoughts, the
// list of notes, the sources of generated notes) and one file per note.
#pragma once

#include "core/services/export/export_run.h"

namespace mor::md {

// Reads every note's provenance first (a failure ends the export before any
// folder is made), then writes each notebook's folder. Io on a folder or file
// that cannot be made or written.
Status write_notebooks(ExportRun& run);

}  // namespace mor::md
