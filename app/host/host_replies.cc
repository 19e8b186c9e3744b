#include "app/host/host_replies.h"

#include <gtest/gtest.h>

namespace mor::testing {

Json value_of(const Json& reply, std::string_view cmd, const HostSession& host) {
  EXPECT_TRUE(reply.contains("ok")) << cmd << ": " << reply.dump() << host.errors();
  return reply.value("ok", Json());
}

Json refusal_of(const Json& reply, std::string_view cmd) {
  EXPECT_TRUE(reply.contains("error")) << cmd << ": " << reply.dump();
  return reply.value("error", Json());
}

std::vector<std::string> changed_events(HostSession& host, bool parents) {
  std::vector<std::string> out;
  for (const Json& line : host.take_events()) {
    EXPECT_EQ(line["event"], "mor://changed");
    for (const Json& e : line["payload"]["events"]) {
      std::string change =
          e["entity"].get<std::string>() + " " + e["op"].get<std::string>() + " " + e["id"].get<std::string>();
      if (parents) change += " in " + (e["parent_id"].is_null() ? "-" : e["parent_id"].get<std::string>());
      out.push_back(std::move(change));
    }
  }
  return out;
}

}  // namespace mor::testing
