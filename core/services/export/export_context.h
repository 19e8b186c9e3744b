// One context's file: contexts/<name>.md with its header, fields, thoughts,
// notebooks, references (copying the attached files), connections and
// checkpoints.
#pragma once

#include <string>

#include "core/services/export/export_run.h"

namespace mor::md {

// Reads the context, writes its file, remembers its file name in the run and
// gives its line for README.md. Io when the file cannot be written; the
// read operations' errors as they come.
Result<std::string> write_context_file(ExportRun& run, const std::string& context_id);

}  // namespace mor::md
