// Conversions run through a real moraine-host against the fake provider: a
// flat conversion from its start to review and the draft decisions on it, and
// a condensed one stopped while a request streams and resumed, sending again
// only what had not finished.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ai/testing/wire_fixture.h"
#include "app/host/conversion_host_fixture.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

using ai::testing::event_stream;
using testing::add_thought;
using testing::invalid;
using testing::make_context;
using testing::refusal;

constexpr const char* kPath = "/v1/chat/completions";

// A streamed chat completion of `text` in two pieces; "stall" keeps it open after the first.
Json completion(const std::string& text, const std::string& after = "end") {
  // Each piece is one server-sent event, a `data: ` line closed by the blank line that tells the
  // reader the event is complete.
  auto piece = [](const std::string& content) {
    return "data: " + Json({{"model", "model-a"}, {"choices", {{{"index", 0}, {"delta", {{"content", content}}}}}}}).dump() +
           "\n\n";
  };
  // The cut counts bytes, so `text` has to stay ASCII: a cut inside a longer character would leave
  // invalid UTF-8, on which dump() throws. The 22 bytes of "Anchors of stone [t2]." are cut after
  // "Anchors of ".
  const size_t half = text.size() / 2;
  std::vector<std::string> pieces = {piece(text.substr(0, half))};
  // With "stall" the reader gets half the text but neither a finish reason nor the closing
  // `[DONE]`, so the request stays unfinished until someone gives it up.
  if (after == "end") {
    pieces.push_back(piece(text.substr(half)));
    pieces.push_back(R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})" "\n\n");
    pieces.push_back("data: [DONE]\n\n");
  }
  return event_stream(pieces, "chunked", after);
}

// The `#` line comes back as the draft's title and the two `##` headings as its two sections; the
// checks on "Bridge notes" and on the section count rest on this text.
constexpr const char* kNotebook = "# Bridge notes\n## Planks\nOak planks carry the weight [t1].\n## Ropes\nHemp, doubled.\n";

class ConversionRunThroughTheHost : public testing::ConversionHostTest {
 protected:
  // The amount of text decides the kind of conversion: 3 thoughts of 40 letters stay flat, 40 of
  // 500 are condensed. `origin_` is only set inside the callback, so allow() has to come after
  // start().
  void start_with(int thoughts, size_t length) {
    start([&](Vault& v) {
      origin_ = make_context(v, "Rope bridge");
      for (int i = 0; i < thoughts; ++i)
        add_thought(v, origin_, "Plank " + std::to_string(i) + " " + std::string(length, 'w'));
    });
    connection_ = lm_connection();
    allow(origin_, connection_);
  }
  Json options() { return {{"context_id", origin_}}; }
  Json get(const std::string& id) { return ok("ai_conversion_get", {{"id", id}}); }
  // The conversion once it is no longer running, waiting at most 20 s.
  Json settled(const std::string& id) {
    // Any status but "running" ends the wait, a failed one too, so callers check the status
    // themselves. After 400 looks 50 ms apart the test is marked as failed but still gets the last
    // view.
    for (int i = 0; i < 400; ++i) {
      Json view = get(id);
      if (view["status"] != "running") return view;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "still running";
    return get(id);
  }
  // The mor://conversion events of the conversion since the last look.
  std::vector<Json> conversion_events(const std::string& id) {
    std::vector<Json> out;
    // Taking empties the host's list, so lines of other events or other conversions are dropped
    // here and not kept for a later look.
    for (const Json& line : host_->take_events())
      if (line["event"] == "mor://conversion" && line["payload"]["generation_id"] == id) out.push_back(line["payload"]);
    return out;
  }
  // Counts whatever reached the fake provider, so an exact check on it also rules out repeated or
  // extra requests.
  size_t posts() { return fake_.requests().size(); }

  std::string origin_, connection_;
};

// Follows one draft through its life: started, read back, retitled, edited by section and at last
// discarded. The order matters, since the discard at the end makes the section's id unusable.
TEST_F(ConversionRunThroughTheHost, AFlatConversionRunsToReviewAndIsDecidedOn) {
  start_with(3, 40);
  fake_.script(kPath, Json::array({completion(kNotebook)}));
  const Json started = ok("ai_conversion_start", {{"options", options()}, {"connection_id", connection_}});
  const std::string id = started.value("id", "");
  ASSERT_FALSE(id.empty());
  const Json view = settled(id);
  EXPECT_EQ(view["status"], "review");
  // The start answers with the view ai_conversion_get gives: the same keys, the same conversion.
  std::vector<std::string> started_keys, view_keys;
  // Json keeps its keys sorted, so equal lists mean the same set of keys whatever order the host
  // wrote them in.
  for (const auto& [key, value] : started.items()) started_keys.push_back(key);
  for (const auto& [key, value] : view.items()) view_keys.push_back(key);
  EXPECT_EQ(started_keys, view_keys);
  EXPECT_EQ(started["created_at"], view["created_at"]);
  EXPECT_EQ(started["requested_model"], "model-a");
  EXPECT_EQ(started["hierarchical"], false);
  EXPECT_EQ(view["title"], "Bridge notes");
  ASSERT_EQ(view["sections"].size(), 2U);
  // A flat conversion is a single request that holds all the thoughts, with no map requests before
  // it.
  EXPECT_EQ(posts(), 1U);
  const std::vector<Json> events = conversion_events(id);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["seq"], 0);
  EXPECT_EQ(events.back()["kind"], "finished");
  EXPECT_EQ(events.back()["status"], "review");

  const std::string planks = view["sections"][0]["id"];
  // The title.
  EXPECT_EQ(ok("ai_conversion_draft_title", {{"id", id}, {"title", "  Bridge\n notes  "}})["edited_title"], nullptr);
  // Line breaks and runs of spaces shrink to one space and the ends are trimmed. The title sent
  // just before came down to the generated "Bridge notes" in this way, which counts as no edit and
  // reads back as null.
  EXPECT_EQ(ok("ai_conversion_draft_title", {{"id", id}, {"title", " Rope bridge\n  notes "}})["edited_title"],
            "Rope bridge notes");
  // A null title takes the edit back.
  EXPECT_EQ(ok("ai_conversion_draft_title", {{"id", id}, {"title", nullptr}})["edited_title"], nullptr);
  EXPECT_EQ(refused("ai_conversion_draft_title", {{"id", "nobody"}, {"title", "x"}}),
            refusal("not_found", "not found: conversion nobody"));

  // The sections: what the bridge refuses runs nothing.
  const std::string prefix = "invalid args `edit` for command `ai_conversion_draft_edit`: ";
  // An edit with the whole rejection expected for it: a plain text when the arguments cannot be
  // read, or the value built by invalid() or refusal() when the command itself turns them down.
  struct Row {
    Json edit;
    Json error;
  };
  // A null `reset` is refused like any other wrong type, whereas leaving the field out is fine:
  // the last row names only a proposal and gets as far as the lookup.
  const std::vector<Row> rows = {
      {{{"proposal_id", planks}, {"reset", "yes"}}, prefix + "invalid type for field `reset`, expected a boolean"},
      {{{"proposal_id", planks}, {"reset", nullptr}}, prefix + "invalid type for field `reset`, expected a boolean"},
      {{{"title", "Oak"}}, prefix + "missing field `proposal_id`"},
      {{{"proposal_id", planks}, {"included", "no"}}, prefix + "invalid type for field `included`, expected a boolean"},
      {{{"proposal_id", planks}, {"accept_replacement", true}},
       invalid("only a section that replaces a note you edited is accepted this way")},
      {{{"proposal_id", "nobody"}}, refusal("not_found", "not found: draft section nobody")},
  };
  const int64_t before = change_seq();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit.dump());
    EXPECT_EQ(refused("ai_conversion_draft_edit", {{"edit", row.edit}}), row.error);
  }
  // After six refused edits the change counter stands where it was, so none of them recorded a
  // change.
  EXPECT_EQ(change_seq(), before);
  // The field `unknown` is passed over without an error, and the section's title is trimmed as the
  // draft's title is.
  Json edited = ok("ai_conversion_draft_edit", {{"edit", {{"proposal_id", planks}, {"title", " Oak planks "},
                                                           {"included", false}, {"unknown", 1}}}});
  EXPECT_EQ(edited["sections"][0]["edited_title"], "Oak planks");
  EXPECT_EQ(edited["sections"][0]["included"], false);
  EXPECT_GT(edited["updated_at"], view["updated_at"]);

  EXPECT_EQ(ok("ai_conversion_discard", {{"id", id}}), nullptr);
  EXPECT_EQ(get(id)["status"], "discarded");
  EXPECT_EQ(refused("ai_conversion_discard", {{"id", id}}),
            invalid("only a draft, or a stopped or failed conversion, can be discarded"));
  // The same section took an edit a moment ago; with its draft discarded it is no longer found.
  EXPECT_EQ(refused("ai_conversion_draft_edit", {{"edit", {{"proposal_id", planks}}}}),
            refusal("not_found", "not found: draft section " + planks));
  EXPECT_EQ(ok("ai_conversion_list", {{"all", false}}), Json::array());
}

TEST_F(ConversionRunThroughTheHost, AStoppedConversionResumesWithOnlyWhatWasUnfinished) {
  start_with(40, 500);
  const Json preview = ok("ai_conversion_preview", {{"options", options()}, {"connection_id", connection_}});
  ASSERT_EQ(preview["hierarchical"], true);
  // The preview's count covers the whole run, the joining request included, and is the base for
  // the number of requests expected after the resume.
  const size_t planned = preview["requests"].get<size_t>();
  ASSERT_GE(planned, 3U);
  // The first map completes; the second streams a little and then waits.
  fake_.script(kPath, Json::array({completion("Planks of oak, ropes of hemp [t1]."),
                                   completion("Anchors of stone [t2].", "stall")}));
  const std::string id = ok("ai_conversion_start", {{"options", options()}, {"connection_id", connection_}})["id"];
  // Stopping before the second request has arrived would leave another progress to resume from.
  // Finding exactly two also shows that no third is sent while the second is open.
  for (int i = 0; i < 400 && posts() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(posts(), 2U);
  ok("ai_conversion_stop", {{"id", id}});
  Json stopped = settled(id);
  EXPECT_EQ(stopped["status"], "stopped");
  EXPECT_EQ(stopped["stop_reason"], "cancelled");
  EXPECT_EQ(stopped["resumable"], true);
  // Only the finished map counts; the half text of the second does not.
  EXPECT_EQ(stopped["progress"]["done"], 1);
  ASSERT_TRUE(fake_.closed_at(1).has_value()) << "the streaming request was let go";
  const std::string first_map = fake_.requests()[0]["body"];
  // The result is dropped on purpose: this clears the first run's events, so that the next look
  // starts with the resumed run.
  conversion_events(id);

  EXPECT_EQ(ok("ai_conversion_resume_questions", {{"id", id}}), Json::array());
  fake_.script(kPath, Json::array({[] {
                 Json r = completion(kNotebook);
                 // One scripted reply has to serve all the remaining requests, whose number comes
                 // from the preview.
                 r["repeat"] = true;
                 return r;
               }()}));
  Json resumed = ok("ai_conversion_resume", {{"id", id}, {"answers", Json::array()}});
  EXPECT_EQ(resumed["id"], id);
  Json done = settled(id);
  EXPECT_EQ(done["status"], "review");
  const Json requests = fake_.requests();
  // Two requests came from the first run, and the resumed one sends all that was planned but the
  // finished map. With 3 planned that makes 2 + 2 = 4.
  EXPECT_EQ(requests.size(), 2 + (planned - 1)) << "the completed map is not sent again";
  for (size_t i = 2; i < requests.size(); ++i) EXPECT_NE(requests[i]["body"], first_map) << i;
  const std::vector<Json> events = conversion_events(id);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["seq"], 0) << "a new run counts its reports from 0";
  EXPECT_EQ(events.back()["status"], "review");
  EXPECT_EQ(refused("ai_conversion_resume", {{"id", id}, {"answers", Json::array()}}),
            invalid("only a stopped or failed conversion can be resumed"));

  // The interrupted map was sent again as its second attempt.
  EXPECT_EQ(host_->finish(), 0) << host_->errors();
  // The host must have ended and let go of the vault before the test opens the same folder itself.
  host_.reset();
  auto v = open_vault(data_ / "vault", "dev");
  ASSERT_TRUE(v) << v.error().display();
  // Each entry reads stage, ordinal, attempt and status, so the stopped attempt stays on record
  // beside the one that completed.
  EXPECT_EQ(mor::testing::query_text(v->shared->writer,
                                     "SELECT group_concat(stage || ordinal || ':' || attempt || ':' || status, ' ') FROM "
                                     "(SELECT * FROM synthesis_chunks WHERE stage = 'map' AND ordinal <= 1 "
                                     "ORDER BY ordinal, attempt)"),
            "map0:1:complete map1:1:stopped map1:2:complete");
  close_vault(*v->shared);
}

}  // namespace
}  // namespace mor::app
