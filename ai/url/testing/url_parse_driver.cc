// Reads one JSON text a line and writes, a line each, what the URL rules
// make of it, in the terms Node's URL uses (see compare_with_node.mjs).
#include <exception>
#include <iostream>
#include <string>

#include "ai/url/web_url.h"
#include "core/base/json.h"

namespace {

int answer_each_line() {
  std::string line;
  while (std::getline(std::cin, line)) {
    auto input = mor::parse_json(line);
    if (!input || !input->is_string()) {
      std::cerr << "not a JSON text: " << line << "\n";
      return 2;
    }
    auto url = mor::ai::parse_web_url(input->get<std::string>());
    mor::OrderedJson out = mor::OrderedJson::object();
    if (!url) {
      out["ok"] = false;
      out["other_scheme"] = url.error() == mor::ai::UrlRefusal::OtherScheme;
    } else {
      out["ok"] = true;
      out["protocol"] = url->scheme + ":";
      out["username"] = url->has_username;
      out["password"] = url->has_password;
      out["hostname"] = mor::ai::serialize_host(url->host);
      out["port"] = url->port ? std::to_string(*url->port) : "";
      out["pathname"] = url->path;
      out["query"] = url->has_query;
      out["fragment"] = url->has_fragment;
      out["origin"] = mor::ai::serialize_origin(*url);
    }
    std::cout << mor::dump_compact(out) << "\n";
  }
  return 0;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  try {
    return answer_each_line();
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
