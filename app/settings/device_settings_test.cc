/*
 * Checks the text form of the settings without touching the disk: the defaults, the exact bytes
 * the formatter writes, and what the reader accepts. Tables drive the reader tests, with each row
 * giving an input and the expected outcome. Top-level rows show that one fault rejects the whole
 * text with a Json error, while AI rows show that a fault there costs at most the AI part and
 * leaves the id, capture shortcut and active context as read. A round trip ties formatter and
 * reader together, so a member added to one must be added to the other.
 */
#include "app/settings/device_settings.h"

#include <gtest/gtest.h>

#include <regex>

namespace mor::app {
namespace {

// Chosen for edge cases: quotes, a backslash, a newline, a control character and a two-byte UTF-8
// letter in the texts, an empty shortcut, and the largest and smallest cap. Each optional limit is
// set in one connection and unset in the other, and the 0 in `max_output` must stay distinct from
// unset.
DeviceSettings sample_settings() {
  DeviceSettings s;
  s.device_id = "0190a4d2-5e3b-7c1d-8e2f-3a4b5c6d7e8f";
  s.capture_shortcut = "Alt+\"Q\"\\";
  s.switch_shortcut = "";
  s.active_context_id = "ctx-1";
  s.ai.connections.push_back({"k1", "lm_studio", "B\xC3\xBCro\nserver\x01", "http://192.168.1.5:1234",
                              "http://192.168.1.5:1234", "model-small", 32768, std::nullopt});
  s.ai.connections.push_back({"k2", "anthropic", "Work", "", "", "quillmate", std::nullopt, 0});
  s.ai.input_cap = 4294967295u;
  s.ai.output_cap = 0;
  return s;
}

TEST(DeviceSettings, DefaultsHoldANewDeviceIdAndTheStandardShortcuts) {
  DeviceSettings a = default_device_settings();
  DeviceSettings b = default_device_settings();
  // The third group starts with the UUID version, 7, and the fourth with the variant, one of 8, 9,
  // a or b.
  EXPECT_TRUE(std::regex_match(a.device_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << a.device_id;
  EXPECT_NE(a.device_id, b.device_id);
  EXPECT_EQ(a.capture_shortcut, "Ctrl+Shift+Space");
  EXPECT_EQ(a.switch_shortcut, "Ctrl+Shift+J");
  EXPECT_EQ(a.active_context_id, std::nullopt);
  EXPECT_TRUE(a.ai.connections.empty());
  EXPECT_EQ(a.ai.input_cap, 24000u);
  EXPECT_EQ(a.ai.output_cap, 16000u);
}

TEST(DeviceSettings, DefaultFileIsWrittenByteForByte) {
  DeviceSettings s = default_device_settings();
  // The generated id differs on each call, so it is overwritten before the byte comparison.
  s.device_id = "0190a4d2-5e3b-7c1d-8e2f-3a4b5c6d7e8f";
  // The raw string ends right after the closing brace, because the writer adds no final newline.
  const std::string expected = R"json({
  "device_id": "0190a4d2-5e3b-7c1d-8e2f-3a4b5c6d7e8f",
  "capture_shortcut": "Ctrl+Shift+Space",
  "switch_shortcut": "Ctrl+Shift+J",
  "active_context_id": null,
  "ai": {
    "connections": [],
    "input_cap": 24000,
    "output_cap": 16000
  }
})json";
  EXPECT_EQ(format_device_settings(s), expected);
}

TEST(DeviceSettings, ConnectionsAndEscapesAreWrittenByteForByte) {
  const std::string expected = R"json({
  "device_id": "0190a4d2-5e3b-7c1d-8e2f-3a4b5c6d7e8f",
  "capture_shortcut": "Alt+\"Q\"\\",
  "switch_shortcut": "",
  "active_context_id": "ctx-1",
  "ai": {
    "connections": [
      {
        "id": "k1",
        "kind": "lm_studio",
        "name": "Büro\nserver\u0001",
        "address": "http://192.168.1.5:1234",
        "confirmed_address": "http://192.168.1.5:1234",
        "model": "model-small",
        "context_tokens": 32768,
        "max_output": null
      },
      {
        "id": "k2",
        "kind": "anthropic",
        "name": "Work",
        "address": "",
        "confirmed_address": "",
        "model": "quillmate",
        "context_tokens": null,
        "max_output": 0
      }
    ],
    "input_cap": 4294967295,
    "output_cap": 0
  }
})json";
  EXPECT_EQ(format_device_settings(sample_settings()), expected);
}

// Covers the upper limit as well: 4294967295 equals UINT32_MAX and is accepted when read back.
TEST(DeviceSettings, WrittenTextReadsBackAsTheSameSettings) {
  DeviceSettings s = sample_settings();
  auto read = read_device_settings(format_device_settings(s));
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(*read, s);
}

constexpr const char* kId = "0190a4d2-5e3b-7c1d-8e2f-3a4b5c6d7e8f";

// Top-level cases: the input and, when it parses, what it gives.
struct TopCase {
  const char* name;
  std::string input;
  bool parses;
  // A row that leaves this out expects the default, which the reader keeps when the key is
  // missing.
  std::string switch_shortcut = "Ctrl+Shift+J";
  std::optional<std::string> active_context_id = std::nullopt;
};

// `members` goes in before the closing brace and has to bring its own leading comma; doc("") is
// the smallest object that parses. Repeating one of the two keys given here makes a duplicate.
std::string doc(const std::string& members) {
  return R"({"device_id":")" + std::string(kId) + R"(","capture_shortcut":"Ctrl+Q")" + members + "}";
}

TEST(ReadDeviceSettings, TopLevelRules) {
  // A repeated key counts at the top level even when it is unknown, but not inside a value that is
  // skipped. The mark after white space passes the starts_with check and is left for the parser to
  // reject. Cutting at 20 characters stops inside the id, after `0190a4`. Lists go by position:
  // one value lacks the capture shortcut, six exceed the five names, and a null in third place is
  // as wrong as a null switch_shortcut in an object.
  const TopCase cases[] = {
      {"minimal", doc(""), true},
      {"switch shortcut given", doc(R"(,"switch_shortcut":"Ctrl+K")"), true, "Ctrl+K"},
      {"empty switch shortcut means none", doc(R"(,"switch_shortcut":"")"), true, ""},
      {"switch shortcut null", doc(R"(,"switch_shortcut":null)"), false},
      {"switch shortcut a number", doc(R"(,"switch_shortcut":5)"), false},
      {"active context", doc(R"(,"active_context_id":"c9")"), true, "Ctrl+Shift+J", "c9"},
      {"active context null", doc(R"(,"active_context_id":null)"), true},
      {"active context a number", doc(R"(,"active_context_id":7)"), false},
      {"a key of its own", doc(R"(,"theme":{"deep":[1,{"x":null}]})"), true},
      {"repeats inside a skipped value", doc(R"(,"theme":{"x":1,"x":2})"), true},
      {"no device id", R"({"capture_shortcut":"Ctrl+Q"})", false},
      {"no capture shortcut", R"({"device_id":"x"})", false},
      {"device id a number", R"({"device_id":1,"capture_shortcut":"Ctrl+Q"})", false},
      {"device id null", R"({"device_id":null,"capture_shortcut":"Ctrl+Q"})", false},
      {"known key twice", doc(R"(,"capture_shortcut":"Ctrl+W")"), false},
      {"unknown key twice", doc(R"(,"theme":1,"theme":2)"), false},
      {"leading and trailing white space", " \t\r\n" + doc("") + " \n", true},
      {"byte-order mark", "\xEF\xBB\xBF" + doc(""), false},
      {"byte-order mark after white space", " \xEF\xBB\xBF" + doc(""), false},
      {"something after the object", doc("") + "x", false},
      {"two objects", doc("") + doc(""), false},
      {"a comment", "/* c */" + doc(""), false},
      {"empty input", "", false},
      {"only white space", "  \n", false},
      {"null", "null", false},
      {"a string", R"("x")", false},
      {"a number", "1", false},
      {"true", "true", false},
      {"cut off", doc("").substr(0, 20), false},
      {"list of two", R"(["id","Ctrl+Q"])", true},
      {"list of five", R"(["id","Ctrl+Q","","c2",{"input_cap":5}])", true, "", "c2"},
      {"list of one", R"(["id"])", false},
      {"list of six", R"(["id","Ctrl+Q","","c2",{},1])", false},
      {"list with null switch shortcut", R"(["id","Ctrl+Q",null])", false},
      {"invalid UTF-8 in a text", doc(",\"theme\":\"\xFF\""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_device_settings(c.input);
    // The message picks its text by `read`, since error() may only be called on a result that
    // holds an error.
    ASSERT_EQ(read.has_value(), c.parses) << (read ? "parsed" : read.error().display());
    if (!read) {
      EXPECT_EQ(read.error().kind(), ErrorKind::Json);
      continue;
    }
    // Every row that parses uses this same capture shortcut, the list rows too, so it needs no
    // column in the table.
    EXPECT_EQ(read->capture_shortcut, "Ctrl+Q");
    EXPECT_EQ(read->switch_shortcut, c.switch_shortcut);
    EXPECT_EQ(read->active_context_id, c.active_context_id);
  }
}

// Two values fill the first two positions; the other three stay nullptr in fields_of and count as
// missing, just like absent keys.
TEST(ReadDeviceSettings, ListFormFillsMissingValuesWithDefaults) {
  auto read = read_device_settings(R"(["id","Ctrl+Q"])");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->device_id, "id");
  EXPECT_EQ(read->switch_shortcut, "Ctrl+Shift+J");
  EXPECT_EQ(read->ai, AiDeviceSettings{});
}

// AI part cases: the value of "ai" and the AI part it gives. The rest of the
// settings must stay as read whatever the AI part holds.
struct AiCase {
  const char* name;
  std::string ai;
  AiDeviceSettings expected;
};

// Only the id, the kind and the limits are set; the other texts stay at their defaults, as they do
// when the reader finds no such member.
Connection conn(std::string id, std::optional<uint32_t> context_tokens = std::nullopt,
                std::optional<uint32_t> max_output = std::nullopt) {
  Connection c;
  c.id = std::move(id);
  c.kind = "openai";
  c.context_tokens = context_tokens;
  c.max_output = max_output;
  return c;
}

TEST(ReadDeviceSettings, AiPartIsReadLeniently) {
  // Left untouched, so it holds the same values the reader returns when it gives up on the AI
  // part.
  const AiDeviceSettings defaults;
  // Usually placed next to a faulty connection, so that a row shows the loop going on to keep this
  // one.
  const std::string good = R"({"id":"a","kind":"openai"})";
  // Many faulty rows also carry a valid `output_cap` of 5: if only the bad member were dropped, 5
  // would survive and the row would fail. 4294967296 is one more than fits in 32 bits. As lists, a
  // connection may have eight values and the AI part three, so nine and four are too many; the
  // connection of nine is dropped alone, while the AI part of four gives the defaults.
  const AiCase cases[] = {
      {"a string", R"("x")", defaults},
      {"null", "null", defaults},
      {"true", "true", defaults},
      {"a number", "3", defaults},
      {"empty object", "{}", defaults},
      {"caps only", R"({"input_cap":100,"output_cap":200})", {{}, 100, 200}},
      {"largest cap", R"({"input_cap":4294967295})", {{}, 4294967295u, 16000}},
      {"cap too large", R"({"input_cap":4294967296,"output_cap":5})", defaults},
      {"negative cap", R"({"input_cap":-1,"output_cap":5})", defaults},
      {"minus zero cap", R"({"input_cap":-0,"output_cap":5})", defaults},
      {"fractional cap", R"({"input_cap":1.5,"output_cap":5})", defaults},
      {"cap written with a fraction", R"({"input_cap":100.0,"output_cap":5})", defaults},
      {"cap with exponent", R"({"input_cap":1e3,"output_cap":5})", defaults},
      {"cap a text", R"({"input_cap":"100","output_cap":5})", defaults},
      {"cap null", R"({"input_cap":null,"output_cap":5})", defaults},
      {"cap an object with a repeated key", R"({"input_cap":{"a":1,"a":2},"output_cap":5})", defaults},
      {"member of its own", R"({"extra":[1,2],"output_cap":5})", {{}, 24000, 5}},
      {"member twice", R"({"output_cap":5,"output_cap":6})", defaults},
      {"connections not a list", R"({"connections":{},"output_cap":5})", defaults},
      {"connections null", R"({"connections":null,"output_cap":5})", defaults},
      {"one connection", "{\"connections\":[" + good + "]}", {{conn("a")}}},
      {"connection with limits", R"({"connections":[{"id":"a","kind":"openai","context_tokens":8192,"max_output":0}]})",
       {{conn("a", 8192, 0)}}},
      {"connection limits null", R"({"connections":[{"id":"a","kind":"openai","context_tokens":null,"max_output":null}]})",
       {{conn("a")}}},
      {"connection member of its own", R"({"connections":[{"id":"a","kind":"openai","colour":"red"}]})",
       {{conn("a")}}},
      {"connection missing members", R"({"connections":[{}]})", {{Connection{}}}},
      {"bad max_output drops that connection alone",
       "{\"connections\":[" + good + R"(,{"id":"b","max_output":-1}],"output_cap":5})", {{conn("a")}, 24000, 5}},
      {"connection text not a string", "{\"connections\":[{\"id\":7}," + good + "]}", {{conn("a")}}},
      {"connection not an object", "{\"connections\":[5," + good + ",null]}", {{conn("a")}}},
      {"connection with a repeated key", "{\"connections\":[{\"id\":\"x\",\"id\":\"y\"}," + good + "]}",
       {{conn("a")}}},
      {"connection context too large", "{\"connections\":[{\"context_tokens\":4294967296}," + good + "]}",
       {{conn("a")}}},
      {"connection as a list", R"({"connections":[["a","openai","","","","",null,12]]})", {{conn("a", std::nullopt, 12)}}},
      {"connection list too long", "{\"connections\":[[\"a\",\"\",\"\",\"\",\"\",\"\",null,null,1]," + good + "]}",
       {{conn("a")}}},
      {"AI part as a list", "[[" + good + "],100,200]", {{conn("a")}, 100, 200}},
      {"AI part as a short list", "[[]]", defaults},
      {"AI part list too long", "[[],1,2,3]", defaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `ai` comes last, so the row's raw text is followed only by the brace that doc() adds. The
    // context id before it is there to show that it survives.
    auto read = read_device_settings(doc(R"(,"active_context_id":"c1","ai":)" + c.ai));
    // Holds for each row, even those expecting defaults: a wrong value in the AI part is not an
    // error of the whole.
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(read->device_id, kId);
    EXPECT_EQ(read->capture_shortcut, "Ctrl+Q");
    EXPECT_EQ(read->active_context_id, "c1");
    EXPECT_EQ(read->ai, c.expected);
  }
}

TEST(ReadDeviceSettings, SyntaxErrorInsideTheAiPartFailsTheWholeParse) {
  // The braces balance once doc() adds the last one, so the missing value is the only fault. The
  // whole text is parsed before the lenient reader sees anything, so its leniency cannot help
  // here.
  auto read = read_device_settings(doc(R"(,"ai":{"input_cap":})"));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), ErrorKind::Json);
}

}  // namespace
}  // namespace mor::app
