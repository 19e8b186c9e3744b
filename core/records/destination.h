// Where an AI request goes. Built only by build_destination (ai/destinations),
// after every rule on the address has passed; kept here so that the vault's
// checks on a conversion can name it without reaching up into ai/.
#pragma once

#include <string>

#include "core/records/reach.h"

namespace mor {

struct Destination {
  std::string connection_id;  // trimmed
  std::string provider;       // the catalog id
  // The address serialised by the URL Standard, trailing "/" removed; the
  // clients append their request paths to it.
  std::string address;
  // scheme://host[:port], the port only when not the scheme's default: what a
  // saved key is bound to and what a context's permission names.
  std::string endpoint;
  bool model_elsewhere = false;  // the model behind the endpoint runs somewhere else
  Reach endpoint_reach = Reach::Remote;

  bool operator==(const Destination&) const = default;
};

// Remote when the model runs elsewhere, else where the endpoint is.
inline Reach destination_reach(const Destination& destination) {
  return destination.model_elsewhere ? Reach::Remote : destination.endpoint_reach;
}

// Plain http to a device on the local network: usable only once the user agreed.
inline bool is_unencrypted_local_network(const Destination& destination) {
  return destination.endpoint_reach == Reach::LocalNetwork && !destination.endpoint.starts_with("https://");
}

}  // namespace mor
