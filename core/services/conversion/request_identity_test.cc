/*
 * Pins the exact text behind the request hashes and the JSON stored with a request. The tests
 * start from the same destination() and alter a copy, so a changed result can be traced to the
 * altered fields. Expected digests are rebuilt with sha256_hex from text spelled out here, so a
 * new separator, field order or version word makes them fail. The last test covers the members
 * text in the same way.
 */
#include "core/services/conversion/request_identity.h"

#include <gtest/gtest.h>

#include "core/base/hash.h"
#include "core/services/conversion/members.h"

namespace mor {
namespace {

Destination destination() {
  return Destination{.connection_id = "conn-7",
                     .provider = "anthropic",
                     .address = "https://models.example",
                     .endpoint = "https://models.example",
                     .model_elsewhere = false,
                     .endpoint_reach = Reach::LocalNetwork};
}

TEST(PromptHashes, ThePromptHashCoversSystemNulUser) {
  const PromptHashes hashes = prompt_hashes(destination(), "model-a", "a", "b", {});
  // The length is given because a plain C string would end at the NUL and leave only "a".
  EXPECT_EQ(hashes.prompt_sha256, sha256_hex(std::string_view("a\0b", 3)));
  EXPECT_NE(hashes.prompt_sha256, prompt_hashes(destination(), "model-a", "a\0b", "", {}).prompt_sha256);
}

TEST(PromptHashes, TheInputHashNamesVersionProviderEndpointModelPromptsAndRevs) {
  // The negative rev shows that the sign goes into the identity text as it stands, as :-2.
  const std::vector<ManifestItem> items = {{"entry", "e-1", 3}, {"ref", "r-1", -2}};
  const PromptHashes hashes = prompt_hashes(destination(), "model-a", "sys", "user", items);
  EXPECT_EQ(hashes.input_hash, sha256_hex("convert@3|anthropic|https://models.example|model-a|" + hashes.prompt_sha256 +
                                          "|entry:e-1:3|ref:r-1:-2"));
  struct Row {
    const char* name;
    Destination destination;
    const char* model;
    std::vector<ManifestItem> items;
    bool same;
  };
  Destination other_connection = destination();
  other_connection.connection_id = "conn-8";
  // Connection and reach change together; the one equal hash then shows that neither counts.
  other_connection.endpoint_reach = Reach::Remote;
  Destination other_endpoint = destination();
  other_endpoint.endpoint = "https://other.example";
  const Row rows[] = {
      {"another connection and reach", other_connection, "model-a", items, true},
      {"another endpoint", other_endpoint, "model-a", items, false},
      {"another model", destination(), "model-b", items, false},
      {"another rev", destination(), "model-a", {{"entry", "e-1", 4}, {"ref", "r-1", -2}}, false},
      {"one source fewer", destination(), "model-a", {{"entry", "e-1", 3}}, false},
  };
  for (const Row& row : rows) {
    // Comparing the equality with row.same lets one loop check rows that must match and rows that
    // must differ.
    EXPECT_EQ(prompt_hashes(row.destination, row.model, "sys", "user", row.items).input_hash == hashes.input_hash,
              row.same)
        << row.name;
  }
}

TEST(RequestManifest, KeysComeInAscendingByteOrder) {
  const PlannedRequest request{.units = {}, .chunks = {"chunk-a", "chunk-b"}, .level = 1, .ordinal = 2,
                               .stage = ChunkStage::Reduce};
  // Five characters, seven bytes: two tokens.
  const RequestPrompts prompts{.system = "é", .user = "abc€", .items = {{"entry", "e-1", 3}}};
  // Made-up digests will do, as the manifest copies prompt_sha256 unchecked; "in" must not turn up
  // in the expected text.
  const PromptHashes hashes{.input_hash = "in", .prompt_sha256 = "ps"};
  EXPECT_EQ(request_manifest_json(destination(), request, prompts, hashes),
            R"({"chunks":["chunk-a","chunk-b"],"connection_id":"conn-7","endpoint":"https://models.example",)"
            R"("estimated_tokens":2,"items":[{"id":"e-1","rev":3,"source":"entry"}],"level":1,"ordinal":2,)"
            R"("prompt_sha256":"ps","prompt_version":"convert@3","provider":"anthropic","reach":"local_network",)"
            R"("stage":"reduce","v":1})");
  Destination elsewhere = destination();
  // The endpoint itself stays on the local network, so the remote reach can only come from this
  // flag.
  elsewhere.model_elsewhere = true;
  EXPECT_NE(request_manifest_json(elsewhere, request, prompts, hashes).find(R"("reach":"remote")"), std::string::npos);
}

TEST(RequestMembers, UnitsComeBeforeChunksAndReadBack) {
  const PlannedRequest write{.units = {0, 2}, .chunks = {"chunk-a"}, .level = 1, .ordinal = 0,
                             .stage = ChunkStage::Write};
  const std::string text = members_to_json(request_members(write));
  // Here units precede chunks, which is not byte order, so the manifest's key rule does not hold
  // for this text.
  EXPECT_EQ(text, R"({"units":[0,2],"chunks":["chunk-a"]})");
  EXPECT_EQ(read_members(text), request_members(write));
  // Empty lists are written out, not dropped.
  EXPECT_EQ(members_to_json(Members{}), R"({"units":[],"chunks":[]})");
}

}  // namespace
}  // namespace mor
