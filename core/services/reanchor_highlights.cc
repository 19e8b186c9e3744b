/*
 * Ignores its four arguments and returns a default Status, which means success.
 */
#include "core/services/reanchor_highlights.h"

namespace mor {

Status reanchor_highlights(WriteTx&, std::string_view, std::string_view, std::string_view) { return {}; }

}  // namespace mor
