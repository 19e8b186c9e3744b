/*
 * Checks the catalogue as a whole text, by the order of its names, and by rules on its schemas and
 * hints. The text comparison notices any change; the rules still hold the line when the stored
 * file is updated along with the code.
 */
#include "mcp-server/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace mor::mcp {
namespace {

using nlohmann::json;

// A file that cannot be opened gives an empty string, so the comparison fails rather than passes.
std::string golden() {
  std::ifstream in(std::string(MOR_MCP_TESTDATA) + "/tool_catalogue.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// dump() writes object keys sorted, so their order in the source does not matter, while the order
// within arrays does.
TEST(ToolCatalogue, IsTheGoldenText) { EXPECT_EQ(tool_catalogue().dump(2) + "\n", golden()); }

TEST(ToolCatalogue, ListsTheEightToolsInOrder) {
  EXPECT_EQ(tool_names(), (std::vector<std::string>{"list_contexts", "read_context", "search", "search_knowledge",
                                                    "list_notebooks", "read_notebook", "propose_notes",
                                                    "proposal_status"}));
}

// Every object schema, nested ones too, is closed.
void expect_closed(const json& schema, const std::string& where) {
  // A missing type reads as null and a list of types is not equal to "object", so both are passed
  // over.
  if (schema.value("type", json()) == "object") {
    EXPECT_EQ(schema.value("additionalProperties", json()), false) << where;
    for (const auto& [name, property] : schema["properties"].items()) expect_closed(property, where + "." + name);
  }
  // A note's own schema is reported as propose_notes.notes[].
  if (schema.contains("items")) expect_closed(schema["items"], where + "[]");
}

TEST(ToolCatalogue, ClosesEveryObjectAndMarksOnlyProposingAsWriting) {
  for (const auto& tool : tool_catalogue()) {
    std::string name = tool["name"];
    expect_closed(tool["inputSchema"], name);
    EXPECT_EQ(tool["annotations"]["readOnlyHint"], name != "propose_notes") << name;
    EXPECT_EQ(tool["annotations"]["openWorldHint"], false) << name;
    if (name == "list_contexts" || name == "list_notebooks") {
      EXPECT_EQ(tool["inputSchema"]["properties"], json::object()) << name;
      EXPECT_FALSE(tool["inputSchema"].contains("required")) << name;
    } else {
      EXPECT_TRUE(tool["inputSchema"].contains("required")) << name;
    }
  }
  // Position 1 is read_context, as the order test above requires.
  auto read_context = tool_catalogue()[1]["inputSchema"]["properties"];
  EXPECT_EQ(read_context["since"]["type"], json::array({"string", "integer"}));
  EXPECT_EQ(read_context["until"]["type"], json::array({"string", "integer"}));
}

}  // namespace
}  // namespace mor::mcp
