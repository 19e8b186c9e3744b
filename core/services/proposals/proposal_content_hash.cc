#include "core/services/proposals/proposal_content_hash.h"

#include "core/base/hash.h"

namespace mor {

namespace {

Json value_or_null(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

}  // namespace

std::string proposal_content_hash(const Json& args) {
  // Json keeps object keys in ascending byte order, which is the order the hash text needs.
  Json notes = Json::array();
  if (Json sent = value_or_null(args, "notes"); sent.is_array()) {
    for (const Json& note : sent) {
      Json item = Json::object();
      for (const char* key : {"id", "parent", "replaces", "sources", "text", "title"}) item[key] = value_or_null(note, key);
      notes.push_back(std::move(item));
    }
  }
  Json hashed = Json::object();
  hashed["notebook"] = value_or_null(args, "notebook_id");
  hashed["notes"] = std::move(notes);
  hashed["title"] = value_or_null(args, "title");
  return sha256_hex(dump_compact(hashed));
}

}  // namespace mor
