// captures.md: every live capture, one section each, with copies of the
// voice recordings it links to under audio/.
#pragma once

#include <cstdint>

#include "core/services/export/export_run.h"

namespace mor::md {

// Writes captures.md (and the recordings) and gives the number of captures in
// it. Every capture is written: the list is read a page at a time.
Result<int64_t> write_captures(ExportRun& run, int64_t page_size);

}  // namespace mor::md
