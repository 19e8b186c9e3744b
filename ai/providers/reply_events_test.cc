// Each client's reading of its provider's event stream, as tables of wire
// text and the items it gives. Every case is also fed cut at each position:
// the items are the same apart from the signs of life (Alive), which follow
// the chunks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/providers/anthropic_events.h"
#include "ai/providers/compatible_events.h"
#include "ai/providers/openai_events.h"
#include "ai/testing/drive_stream.h"

namespace mor::ai {
namespace {

using Items = std::vector<StreamItem>;

// The argument converts to StreamEvent at the call, so a table can write ev(Text{"a"}), and the
// result is then wrapped a second time as a StreamItem.
StreamItem ev(StreamEvent event) { return StreamItem(std::move(event)); }
// The text is the whole message expected, with the provider's name at its start, so a change of
// wording in a client shows up in the tables.
StreamItem err(AiErrorKind kind, std::string text) { return StreamItem(new_ai_error(kind, std::move(text))); }
// The last item of every table row: it follows errors and replies without a stop as well as
// finished ones. It is defined above the tables because they copy it, and the objects of one file
// are initialised in order of definition.
const StreamItem kEnd = ReplyEnd{};

// One row of a table. The row is read many times with different cuts, so its expected items must
// hold for each way of splitting the wire text.
struct StreamCase {
  // Also the source of the test's name, by way of case_name.
  const char* name;
  // Owns the bytes; the chunks fed to the reader are views into this string.
  std::string wire;
  Items expected;  // without Alive
};

using MakeEvents = std::function<std::unique_ptr<ReplyEvents>()>;

// Works on its own copy of the items, so a caller that needs the Alive entries can still compare
// the full list from read.
Items without_alive(Items items) {
  std::erase_if(items, [](const StreamItem& item) {
    // Two variants lie one inside the other. get_if gives null for an error or a ReplyEnd, and the
    // && then keeps holds_alternative from being reached through that null.
    const auto* event = std::get_if<StreamEvent>(&item);
    return event && std::holds_alternative<Alive>(*event);
  });
  return items;
}

// Makes a new ReplyEvents for each call, so a half-read line, a held stop reason or an earlier
// error cannot leak from one reading into the next. The chunks are views, so their text must
// outlive the call; temporaries written in the braced lists of the tests below last to the end of
// the full expression, which covers it.
Items read(const std::string& name, const MakeEvents& make, const std::vector<std::string_view>& chunks) {
  StreamDriver driver(name, make());
  return testing::drive_stream(driver, chunks);
}

// Reads the case once whole and then once for each two-part split. A wire of n bytes is therefore
// read n + 2 times: the 6 bytes of "data\n\n" give 1 + 7 readings. The checks are EXPECT and not
// ASSERT, so a failure at one cut does not hide the others, and the message names the cut.
void expect_case(const std::string& name, const MakeEvents& make, const StreamCase& c) {
  // A view makes both substr calls below free of copying, and the pieces stay valid as long as the
  // case does.
  std::string_view wire = c.wire;
  EXPECT_EQ(without_alive(read(name, make, {wire})), c.expected) << "whole";
  // The bound is inclusive on purpose: the cuts at 0 and at wire.size() feed an empty chunk first
  // or last, which must not change the items either.
  for (size_t at = 0; at <= wire.size(); ++at)
    EXPECT_EQ(without_alive(read(name, make, {wire.substr(0, at), wire.substr(at)})), c.expected) << "cut at " << at;
}

// The blank line at the end is what completes an event in the server-sent events format. The data
// must hold no line break, because only its first line would carry the "data: " prefix.
std::string sse(std::string_view data) { return "data: " + std::string(data) + "\n\n"; }
// The event line has to come first: the text from the other overload ends with the blank line that
// closes the event, so a name put after it would belong to the next one.
std::string sse(std::string_view name, std::string_view data) {
  return "event: " + std::string(name) + "\n" + sse(data);
}

// ---- Anthropic ----------------------------------------------------------

const StreamCase kAnthropic[] = {
    {"a whole reply",
     sse("message_start", R"({"type":"message_start","message":{"model":"claude-x","usage":{"input_tokens":12,"cache_read_input_tokens":100,"output_tokens":1}}})") +
         sse("content_block_start", R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})") +
         sse("ping", R"({"type":"ping"})") +
         sse("content_block_delta", R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"Hel"}})") +
         sse("content_block_delta", R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"lo"}})") +
         sse("message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":7}})") +
         sse("message_stop", R"({"type":"message_stop"})"),
     {ev(Model{"claude-x"}), ev(Usage{112, std::nullopt}), ev(Text{"Hel"}), ev(Text{"lo"}),
      ev(Usage{std::nullopt, 7}), ev(Stop{"end_turn", false}), kEnd}},
    {"cache creation and reading add to the input",
     sse(R"({"type":"message_start","message":{"model":"","usage":{"input_tokens":5,"cache_creation_input_tokens":20,"cache_read_input_tokens":300}}})"),
     {ev(Model{""}), ev(Usage{325, std::nullopt}), kEnd}},
    {"no input count without input_tokens, and counts that are not integers count as missing",
     sse(R"({"type":"message_start","message":{"usage":{"cache_read_input_tokens":300}}})") +
         sse(R"({"type":"message_delta","delta":{},"usage":{"input_tokens":3.0,"output_tokens":18446744073709551615}})") +
         sse(R"({"type":"message_delta","delta":{},"usage":{"input_tokens":-2,"output_tokens":9223372036854775807}})"),
     {ev(Usage{-2, 9223372036854775807}), kEnd}},
    {"a message_delta reports both counts",
     sse(R"({"type":"message_delta","delta":{"stop_reason":null},"usage":{"input_tokens":4,"output_tokens":2}})"),
     {ev(Usage{4, 2}), kEnd}},
    {"a block that is not text, and an empty text, queue nothing",
     sse(R"({"type":"content_block_start","content_block":{"type":"tool_use","text":"no"}})") +
         sse(R"({"type":"content_block_start","content_block":{"type":"text","text":"first"}})") +
         sse(R"({"type":"content_block_delta","delta":{"type":"input_json_delta","text":"no"}})") +
         sse(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":""}})"),
     {ev(Text{"first"}), kEnd}},
    {"a refusal", sse(R"({"type":"message_delta","delta":{"stop_reason":"refusal"}})") + sse(R"({"type":"message_stop"})"),
     {ev(Stop{"refusal", true}), kEnd}},
    {"the last stop reason wins",
     sse(R"({"type":"message_delta","delta":{"stop_reason":"refusal"}})") +
         sse(R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"}})") + sse(R"({"type":"message_stop"})"),
     {ev(Stop{"max_tokens", false}), kEnd}},
    {"a stop without any delta has an empty reason", sse(R"({"type":"message_stop"})"), {ev(Stop{"", false}), kEnd}},
    {"the event's name stands for a missing type", sse("message_stop", "{}"), {ev(Stop{"", false}), kEnd}},
    {"what follows the stop is dropped",
     sse(R"({"type":"message_stop"})") + sse(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"late"}})"),
     {ev(Stop{"", false}), kEnd}},
    {"an overloaded error ends the reply",
     sse("error", R"({"type":"error","error":{"type":"overloaded_error","message":"busy now"}})") +
         sse(R"({"type":"message_stop"})"),
     {err(AiErrorKind::Overloaded, "Anthropic reported: busy now"), kEnd}},
    {"an error without a message", sse(R"({"type":"error","error":{"type":"rate_limit_error"}})"),
     {err(AiErrorKind::RateLimited, "Anthropic reported: an error"), kEnd}},
    {"a spend limit wins over the error's type",
     sse(R"({"type":"error","error":{"type":"rate_limit_error","message":"m","details":{"error_code":"enforced_spend_limit_reached"}}})"),
     {err(AiErrorKind::SpendCap, "Anthropic reported: m"), kEnd}},
    {"error types",
     sse(R"({"type":"error","error":{"type":"permission_error"}})"),
     {err(AiErrorKind::Permission, "Anthropic reported: an error"), kEnd}},
    {"an unknown error type", sse(R"({"type":"error","error":{"type":"odd_error","message":"odd"}})"),
     {err(AiErrorKind::ProviderError, "Anthropic reported: odd"), kEnd}},
    {"an error event with no error", sse(R"({"type":"error"})"),
     {err(AiErrorKind::ProviderError, "Anthropic reported: an error"), kEnd}},
    {"a body that ends without a stop just ends",
     sse(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"cut"}})"), {ev(Text{"cut"}), kEnd}},
    {"data that is not JSON ends the reply",
     sse(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"a"}})") + sse("{not json") +
         sse(R"({"type":"message_stop"})"),
     {ev(Text{"a"}), err(AiErrorKind::ProviderError, "Anthropic sent something that could not be read"), kEnd}},
    {"an empty data line is not JSON either", "data\n\n",
     {err(AiErrorKind::ProviderError, "Anthropic sent something that could not be read"), kEnd}},
    {"[DONE] is ignored", sse("[DONE]") + sse(R"({"type":"message_stop"})"), {ev(Stop{"", false}), kEnd}},
};

// How the counts above come about: cached input is added to input_tokens, so 12 + 100 gives 112
// and 5 + 20 + 300 gives 325, but without input_tokens there is no input count at all. The output
// count of message_start is not reported; the 7 comes from message_delta. 3.0 and
// 18446744073709551615 count as missing, while -2 and 9223372036854775807 are kept. A stop reason
// is only remembered at message_delta and queued at message_stop, which is why the last one wins.
class AnthropicStream : public ::testing::TestWithParam<StreamCase> {};
// The factory itself is passed, not a ready reader, because expect_case needs a fresh one for each
// cut. The name matches the start of the error texts in the table.
TEST_P(AnthropicStream, GivesItsItems) { expect_case("Anthropic", anthropic_reply_events, GetParam()); }

// ---- OpenAI -------------------------------------------------------------

const StreamCase kOpenAi[] = {
    {"a whole reply",
     sse("response.created", R"({"type":"response.created","response":{"model":"gpt-x","usage":null}})") +
         sse(R"({"type":"response.output_text.delta","delta":"Hi"})") +
         sse(R"({"type":"response.output_text.delta","delta":""})") +
         sse(R"({"type":"response.output_text.delta","delta":" there"})") +
         sse(R"({"type":"response.completed","response":{"model":"gpt-x-1","usage":{"input_tokens":10,"output_tokens":20}}})") +
         sse("[DONE]"),
     {ev(Model{"gpt-x"}), ev(Text{"Hi"}), ev(Text{" there"}), ev(Model{"gpt-x-1"}), ev(Usage{10, 20}),
      ev(Stop{"end_turn", false}), kEnd}},
    {"a refusal",
     sse(R"({"type":"response.refusal.delta","delta":"I can't"})") + sse(R"({"type":"response.completed","response":{}})"),
     {ev(Text{"I can't"}), ev(Stop{"refusal", true}), kEnd}},
    {"an empty refusal delta still marks the refusal",
     sse(R"({"type":"response.refusal.delta","delta":""})") + sse(R"({"type":"response.completed"})"),
     {ev(Stop{"refusal", true}), kEnd}},
    {"incomplete at the output limit",
     sse(R"({"type":"response.incomplete","response":{"usage":{"output_tokens":16},"incomplete_details":{"reason":"max_output_tokens"}}})"),
     {ev(Usage{std::nullopt, 16}), ev(Stop{"max_tokens", false}), kEnd}},
    {"incomplete for another reason",
     sse(R"({"type":"response.incomplete","response":{"incomplete_details":{"reason":"content_filter"}}})"),
     {err(AiErrorKind::ProviderError, "OpenAI ended the reply early: content_filter"), kEnd}},
    {"incomplete without details", sse(R"({"type":"response.incomplete","response":{}})"),
     {err(AiErrorKind::ProviderError, "OpenAI ended the reply early: no reason given"), kEnd}},
    {"a failed response",
     sse(R"({"type":"response.failed","response":{"model":"m","error":{"code":"server_is_overloaded","message":"later"}}})"),
     {ev(Model{"m"}), err(AiErrorKind::Overloaded, "OpenAI reported: later"), kEnd}},
    {"an error event with an error object",
     sse(R"({"type":"error","error":{"code":"rate_limit_exceeded","message":"slow down"}})"),
     {err(AiErrorKind::RateLimited, "OpenAI reported: slow down"), kEnd}},
    {"an error event with the code at its top level",
     sse(R"({"type":"error","code":"rate_limit_exceeded","message":"slow down"})"),
     {err(AiErrorKind::RateLimited, "OpenAI reported: slow down"), kEnd}},
    {"an error event with an unknown code", sse(R"({"type":"error","code":"odd"})"),
     {err(AiErrorKind::ProviderError, "OpenAI reported: an error"), kEnd}},
    {"the event's name stands for a missing type", sse("response.completed", R"({"response":{}})"),
     {ev(Stop{"end_turn", false}), kEnd}},
    {"other events queue nothing", sse(R"({"type":"response.output_item.added","item":{}})"), {kEnd}},
    {"a body that ends without completing just ends", sse(R"({"type":"response.output_text.delta","delta":"a"})"),
     {ev(Text{"a"}), kEnd}},
};

// Here response.completed or response.incomplete brings the stop itself, without waiting for
// [DONE]. The model is queued each time a response object carries one, so the whole reply shows
// gpt-x and later gpt-x-1, and a null usage queues nothing. A refusal delta, even an empty one,
// turns the later stop from end_turn into refusal. An incomplete reply is a normal stop only for
// max_output_tokens; another reason, or none, becomes an error.
class OpenAiStream : public ::testing::TestWithParam<StreamCase> {};
// A suite of its own for each table lets rows share a name: "a whole reply" and "a refusal" appear
// in all three.
TEST_P(OpenAiStream, GivesItsItems) { expect_case("OpenAI", openai_reply_events, GetParam()); }

// ---- OpenAI-compatible --------------------------------------------------

std::string chunk(std::string_view choices, std::string_view extra = "") {
  // The choices are pasted in as raw JSON, so they must be a complete array. Each chunk made here
  // names the same model; rows that are not about the model use sse directly, which keeps Model
  // out of their expected items.
  return sse(R"({"model":"local-m","choices":)" + std::string(choices) + std::string(extra) + "}");
}

// The finish reason arrives before the usage chunk, so the stop is held until [DONE] or the end of
// the body and comes out after Usage. It is translated on the way: "stop" gives end_turn, "length"
// gives max_tokens, and "tool_calls" passes unchanged. Only the first model is queued, so "other"
// leaves no trace. A choice is skipped, its finish reason included, when its index is a number
// above 0; the text "1" and the number -1 still count as the first choice. An error in a chunk
// wins over that chunk's choices.
const StreamCase kCompatible[] = {
    {"a whole reply",
     chunk(R"([{"index":0,"delta":{"role":"assistant","content":"He"}}])") +
         sse(R"({"model":"other","choices":[{"index":0,"delta":{"content":"llo"}}]})") +
         chunk(R"([{"index":0,"delta":{},"finish_reason":"stop"}])") +
         sse(R"({"choices":[],"usage":{"prompt_tokens":9,"completion_tokens":2}})") + sse("[DONE]"),
     {ev(Model{"local-m"}), ev(Text{"He"}), ev(Text{"llo"}), ev(Usage{9, 2}), ev(Stop{"end_turn", false}), kEnd}},
    {"the usage chunk before [DONE] queues only Usage",
     chunk(R"([{"delta":{"content":"x"},"finish_reason":"length"}])") +
         sse(R"({"choices":[],"usage":{"prompt_tokens":9,"completion_tokens":2}})") + sse("[DONE]"),
     {ev(Model{"local-m"}), ev(Text{"x"}), ev(Usage{9, 2}), ev(Stop{"max_tokens", false}), kEnd}},
    {"without [DONE] the stop comes at the end of the body",
     chunk(R"([{"index":0,"delta":{"content":"x"},"finish_reason":"stop"}])"),
     {ev(Model{"local-m"}), ev(Text{"x"}), ev(Stop{"end_turn", false}), kEnd}},
    {"[DONE] without a finish reason queues nothing and reading goes on",
     sse(R"({"choices":[{"delta":{"content":"a"}}]})") + sse("[DONE]") + sse(R"({"choices":[{"delta":{"content":"b"}}]})"),
     {ev(Text{"a"}), ev(Text{"b"}), kEnd}},
    {"a second choice is ignored",
     sse(R"({"choices":[{"index":1,"delta":{"content":"second"},"finish_reason":"length"},{"index":0,"delta":{"content":"first"}}]})") +
         sse(R"({"choices":[{"index":"1","delta":{"content":" too"}},{"index":-1,"delta":{"content":"!"}}]})"),
     {ev(Text{"first"}), ev(Text{" too"}), ev(Text{"!"}), kEnd}},
    {"a refusal", sse(R"({"choices":[{"delta":{"refusal":"no"},"finish_reason":"stop"}]})"),
     {ev(Text{"no"}), ev(Stop{"refusal", true}), kEnd}},
    {"a content filter ends the reply early", sse(R"({"choices":[{"delta":{},"finish_reason":"content_filter"}]})"),
     {err(AiErrorKind::ProviderError, "LM Studio ended the reply early: content_filter"), kEnd}},
    {"another finish reason is kept as it is", sse(R"({"choices":[{"finish_reason":"tool_calls"}]})") + sse("[DONE]"),
     {ev(Stop{"tool_calls", false}), kEnd}},
    {"the last finish reason wins",
     sse(R"({"choices":[{"finish_reason":"length"}]})") + sse(R"({"choices":[{"finish_reason":"stop"}]})"),
     {ev(Stop{"end_turn", false}), kEnd}},
    {"an event named error with a top-level message", sse("error", R"({"message":"model not loaded"})"),
     {err(AiErrorKind::ProviderError, "LM Studio reported: model not loaded"), kEnd}},
    {"an error chunk with a context code",
     sse(R"({"error":{"code":"context_length_exceeded","message":"too long"},"choices":[{"delta":{"content":"x"}}]})"),
     {err(AiErrorKind::TooLarge, "LM Studio reported: too long"), kEnd}},
    {"an error that is a text", sse(R"({"error":"broken"})"),
     {err(AiErrorKind::ProviderError, "LM Studio reported: broken"), kEnd}},
    {"an error chunk with no words", sse(R"({"error":{}})"),
     {err(AiErrorKind::ProviderError, "LM Studio reported: an error"), kEnd}},
    {"a null error is no error", sse(R"({"error":null,"choices":[{"delta":{"content":"ok"}}]})"), {ev(Text{"ok"}), kEnd}},
    {"a quota code", sse(R"({"error":{"type":"insufficient_quota"}})"),
     {err(AiErrorKind::SpendCap, "LM Studio reported: an error"), kEnd}},
    {"no finish reason at all gives no stop", sse(R"({"choices":[{"delta":{"content":"x"}}]})"),
     {ev(Text{"x"}), kEnd}},
};

// Kept apart from the other two fixtures so that its rows are paired with this table's reader
// only.
class CompatibleStream : public ::testing::TestWithParam<StreamCase> {};
TEST_P(CompatibleStream, GivesItsItems) {
  // This factory takes the provider's name, so a lambda binds it to fit MakeEvents. Both places
  // must give the same name, as the expected error texts start with it.
  expect_case("LM Studio", [] { return compatible_reply_events("LM Studio"); }, GetParam());
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so "[DONE] is
// ignored" becomes "_DONE__is_ignored". Names must also be unique within a suite: two rows of one
// table that differ only in punctuation or spaces would clash.
std::string case_name(const ::testing::TestParamInfo<StreamCase>& info) {
  std::string name = info.param.name;
  // The cast in the loop matters because isalnum is undefined for a negative value, which a plain
  // char can hold for bytes outside ASCII.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// The rows run only through these instantiations. The shared prefix is no clash because the suite
// name is part of the full name, as in Cases/AnthropicStream.GivesItsItems/a_refusal.
INSTANTIATE_TEST_SUITE_P(Cases, AnthropicStream, ::testing::ValuesIn(kAnthropic), case_name);
INSTANTIATE_TEST_SUITE_P(Cases, OpenAiStream, ::testing::ValuesIn(kOpenAi), case_name);
INSTANTIATE_TEST_SUITE_P(Cases, CompatibleStream, ::testing::ValuesIn(kCompatible), case_name);

// ---- What every stream does ---------------------------------------------

TEST(ReplyStreamRules, AChunkThatQueuesNothingIsASignOfLife) {
  // A ping is a complete, valid event that gives no item, so it shows that the sign of life
  // depends on what was queued and not on whether an event was finished.
  const std::string ping = sse(R"({"type":"ping"})");
  // The first three chunks are one ping cut inside its JSON and again before its blank line; the
  // fourth is a whole ping.
  Items items = read("Anthropic", anthropic_reply_events, {"data: {\"ty", "pe\":\"ping\"}\n", "\n", ping});
  // Four chunks, none of which queued an item, give four Alive. The end of the body adds only the
  // ReplyEnd. The list is compared unfiltered, since without_alive would remove what is being
  // tested.
  EXPECT_EQ(items, (Items{ev(Alive{}), ev(Alive{}), ev(Alive{}), ev(Alive{}), kEnd}));
}

TEST(ReplyStreamRules, AChunkThatQueuedSomethingHasNoSignOfLife) {
  // Both events arrive in a single chunk, the silent ping first.
  Items items = read("Anthropic", anthropic_reply_events,
                     {sse(R"({"type":"ping"})") + sse(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"a"}})")});
  // The chunk is judged as a whole: the Text it queued is sign enough, so the ping beside it adds
  // no Alive.
  EXPECT_EQ(items, (Items{ev(Text{"a"}), kEnd}));
}

TEST(ReplyStreamRules, APassedLimitIsFarTooLongAndNothingMoreIsRead) {
  // Six characters longer than kLongestSseLine and without a line end, so the limit has to act
  // while the line is still open and not when it is completed.
  const std::string line = "data: " + std::string(kLongestSseLine, 'x');
  // Three chunks: a good delta, the overlong line, and a completion that would give a Stop if it
  // were still read.
  Items items = read("OpenAI", openai_reply_events, {sse(R"({"type":"response.output_text.delta","delta":"a"})"), line,
                                                    sse(R"({"type":"response.completed"})")});
  // The text read earlier is kept. No Alive stands between it and the error, so the overlong chunk
  // itself raised the error. Unlike the rows of the tables, the list has no ReplyEnd: reading
  // breaks off here instead of running to the end of the body.
  EXPECT_EQ(items, (Items{ev(Text{"a"}), err(AiErrorKind::ProviderError, "OpenAI sent something far too long")}));
}

TEST(ReplyStreamRules, JsonNestedTooDeeplyCannotBeRead) {
  // The brackets balance, so this is well-formed JSON of only 1200 characters, and its depth is
  // the only reason to refuse it.
  std::string deep = std::string(600, '[') + std::string(600, ']');
  Items items = read("The server", [] { return compatible_reply_events("The server"); }, {sse(deep)});
  // Too much depth is treated like data that is not JSON: the error is followed by a ReplyEnd, in
  // contrast to the overlong line above.
  EXPECT_EQ(items, (Items{err(AiErrorKind::ProviderError, "The server sent something that could not be read"), kEnd}));
}

}  // namespace
}  // namespace mor::ai
