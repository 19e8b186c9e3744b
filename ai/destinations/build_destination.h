// The one way to a Destination. Each step fails with Invalid and its text:
//   1. the connection id, 1 to 100 characters on one line
//      "a connection id is 1 to 100 characters, on one line"
//   2. the provider id, 1 to 50 characters on one line
//      "a provider name is 1 to 50 characters, on one line"
//   3. "a provider name has no '/'"
//   4. the address, trimmed, parsed as an absolute URL   "that is not a web address"
//   5. http or https                                     "an address starts with https:// or http://"
//   6. no user name, password, query or fragment (even empty ones after "?" or "#")
//      "an address has no user name, password, '?' or '#' part"
//   7. no explicit port 0                                "port 0 is not a port"
//   8. the host's reach: "localhost" is this computer, any other name remote
//      (never resolved), IP addresses by their class; a refused one
//      "{address} is not an address something can be sent to"
//   9. plain http only to this computer or the local network
//      "a remote address must use https: plain http is only for this computer or your local network"
#pragma once

#include <string_view>

#include "ai/destinations/destination.h"
#include "core/base/error.h"

namespace mor::ai {

Result<Destination> build_destination(std::string_view connection_id, std::string_view provider_id,
                                      std::string_view address);

}  // namespace mor::ai
