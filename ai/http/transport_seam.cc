/*
 * Supplies the do-nothing default that a test binary's strong definition replaces.
 */
#include "ai/http/transport_seam.h"

namespace mor::ai {

__attribute__((weak)) void adjust_transport_for_tests(const CurlLibrary&, CURL*) {}

}  // namespace mor::ai
