// What a host test reads from a moraine-host's replies: the value of a call
// that should answer and the refusal of one that should refuse (a reply of
// the other kind fails the running test), and the changes the host announced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/host/host_process.h"
#include "core/base/json.h"

namespace mor::testing {

// The reply's value; a reply without one fails the test, naming `cmd`.
Json value_of(const Json& reply, std::string_view cmd, const HostSession& host);
// The reply's refusal; a reply without one fails the test, naming `cmd`.
Json refusal_of(const Json& reply, std::string_view cmd);

// "entity op id" of every changed event since the last look, oldest first;
// with `parents`, each followed by " in " and its parent id (or "-").
std::vector<std::string> changed_events(HostSession& host, bool parents = false);

}  // namespace mor::testing
