// The conversion dialog's preview and the conversion list through a real
// moraine-host: what a preview shows and that it writes nothing, the
// questions about further contexts, a plan too large for one request, the
// arguments refused before anything runs, and the list's filter and order.
#include <gtest/gtest.h>

#include "app/host/conversion_host_fixture.h"
#include "core/services/conversion/scope.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

using testing::add_thought;
using testing::invalid;
using testing::make_context;
using testing::refusal;

// Holds three contexts: an origin with thoughts, a further one with a single thought, and an empty
// one. AI and the destination are allowed for the origin and the empty one only; the refusal test
// depends on further_ being left out.
class ConversionPreviewThroughTheHost : public testing::ConversionHostTest {
 protected:
  void start_with_contexts(int origin_thoughts = 3, size_t thought_length = 40) {
    // The fill runs inside start, so the ids it stores by reference are set before allow uses them
    // below. The connection has to come after start, since saving it is a command to the running
    // host.
    start([&](Vault& v) {
      origin_ = make_context(v, "Rope bridge");
      for (int i = 0; i < origin_thoughts; ++i)
        add_thought(v, origin_, "Plank " + std::to_string(i) + " " + std::string(thought_length, 'w'));
      further_ = make_context(v, "Cable car");
      add_thought(v, further_, "The cable needs a second anchor");
      empty_ = make_context(v, "Empty shelf");
    });
    connection_ = lm_connection();
    allow(origin_, connection_);
    allow(empty_, connection_);
  }
  // Goes through ok, so a refused preview fails the test at once.
  Json preview(const Json& options) { return ok("ai_conversion_preview", {{"options", options}, {"connection_id", connection_}}); }

  std::string origin_, further_, empty_, connection_;
};

TEST_F(ConversionPreviewThroughTheHost, APreviewIsTheSameTwiceAndWritesNothing) {
  start_with_contexts();
  // Read after the setup, so that only the two previews lie between this reading and the next.
  const int64_t before = change_seq();
  const Json first = preview({{"context_id", origin_}});
  const Json second = preview({{"context_id", origin_}});
  EXPECT_EQ(first.dump(), second.dump());
  EXPECT_EQ(change_seq(), before);

  std::vector<std::string> keys;
  for (const auto& [key, value] : first.items()) keys.push_back(key);
  // The count catches a field added to or dropped from the reply, which the checks by name below
  // would miss.
  EXPECT_EQ(keys.size(), 25U);
  EXPECT_EQ(first["context_id"], origin_);
  EXPECT_EQ(first["context_title"], "Rope bridge");
  EXPECT_EQ(first["connection_id"], connection_);
  EXPECT_EQ(first["provider"], "lm_studio");
  EXPECT_EQ(first["endpoint"], fake_.base());
  EXPECT_EQ(first["reach"], "this_computer");
  EXPECT_EQ(first["model"], "model-a");
  // A model of 4,096 tokens: a quarter for the reply, the rest for material.
  EXPECT_EQ(first["budget_tokens"], 3072);
  // With lm_connection's default of 4096 tokens, 4096 / 4 = 1024 go to the reply and 4096 - 1024 =
  // 3072 remain.
  EXPECT_EQ(first["output_tokens"], 1024);
  EXPECT_EQ(first["thoughts"], 3);
  EXPECT_EQ(first["questions"], Json::array());
  EXPECT_EQ(first["contexts"], Json::array({{{"context_id", origin_}, {"standing", "converted"}, {"title", "Rope bridge"}}}));
  EXPECT_EQ(first["branches"].size(), 3U);
  EXPECT_EQ(first["hierarchical"], false);
  EXPECT_EQ(first["requests"], 1);
  EXPECT_EQ(first["unanswered"], 0);
  EXPECT_EQ(first["ready"], true);
  // No notebook_id was given, so there is no target and nothing to compare with.
  EXPECT_EQ(first["target"], nullptr);
  EXPECT_EQ(first["changed_since"], nullptr);
}

TEST_F(ConversionPreviewThroughTheHost, AFurtherContextWaitsForAnAnswer) {
  start_with_contexts();
  struct Row {
    Json answers;
    Json answer;  // the question's
    int unanswered;
    bool ready;
    std::string standing;
  };
  // With no answer, or one for some other context, the question stays open. An answer may be an
  // object, whose unknown keys are ignored, or a pair of context and answer. Declining settles the
  // question just as allowing does: both leave nothing unanswered and make the preview ready. The
  // pairs are spelled with Json::array because a braced list of pairs that start with a string
  // would become an object.
  const std::vector<Row> rows = {
      {Json::array(), nullptr, 1, false, "needs_answer"},
      {Json::array({{{"context_id", "elsewhere"}, {"answer", "declined"}}}), nullptr, 1, false, "needs_answer"},
      {Json::array({{{"context_id", further_}, {"answer", "allowed_once"}, {"note", "ignored"}}}), "allowed_once", 0, true,
       "allowed_once"},
      {Json::array({Json::array({further_, "declined"})}), "declined", 0, true, "declined"},
      // A later answer for a context replaces an earlier one.
      {Json::array({Json::array({further_, "declined"}), Json::array({further_, "allowed_once"})}), "allowed_once", 0,
       true, "allowed_once"},
  };
  const int64_t before = change_seq();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answers.dump());
    Json p = preview({{"context_id", origin_}, {"extra_contexts", {further_}}, {"answers", row.answers}});
    // Asserted, not expected, because the next lines index into the array.
    ASSERT_EQ(p["questions"].size(), 1U);
    EXPECT_EQ(p["questions"][0]["context_id"], further_);
    EXPECT_EQ(p["questions"][0]["title"], "Cable car");
    EXPECT_EQ(p["questions"][0]["answer"], row.answer);
    EXPECT_EQ(p["unanswered"], row.unanswered);
    EXPECT_EQ(p["ready"], row.ready);
    ASSERT_EQ(p["contexts"].size(), 2U);
    // The origin comes first in the list, the further context second.
    EXPECT_EQ(p["contexts"][1]["standing"], row.standing);
  }
  // Nothing to send: not ready, and nothing to answer.
  Json nothing = preview({{"context_id", empty_}});
  EXPECT_EQ(nothing["thoughts"], 0);
  EXPECT_EQ(nothing["unanswered"], 0);
  EXPECT_EQ(nothing["ready"], false);
  EXPECT_EQ(change_seq(), before);
}

TEST_F(ConversionPreviewThroughTheHost, MaterialBeyondOneRequestIsCondensedFirst) {
  // Forty thoughts of over 500 characters each make more than 20,000 characters, well past what
  // the budget of 3072 tokens takes in one request.
  start_with_contexts(40, 500);
  Json p = preview({{"context_id", origin_}});
  EXPECT_EQ(p["hierarchical"], true);
  EXPECT_GE(p["requests"].get<int>(), 3);
  // 3072 is the budget the first test reads for the same connection settings.
  EXPECT_GT(p["estimated_tokens"].get<int>(), 3072);
  EXPECT_EQ(p["ready"], true);
}

TEST_F(ConversionPreviewThroughTheHost, MalformedArgumentsAreRefusedBeforeAnythingRuns) {
  start_with_contexts();
  const std::string prefix = "invalid args `options` for command `ai_conversion_preview`: ";
  // Builds the line as text, since several rows repeat a key and a Json object could not hold
  // that.
  auto line = [&](const std::string& options) {
    return R"({"cmd":"ai_conversion_preview","args":{"connection_id":")" + connection_ + R"(","options":)" + options + "}}";
  };
  // Opens the options object without closing it; each row that uses it appends its fields and the
  // closing brace.
  const std::string o = R"({"context_id":")" + origin_ + "\"";
  struct Row {
    std::string line;
    Json error;
  };
  // Errors in the arguments come back as bare text, while the unknown connection in the last row
  // gives a refusal object. Answers are counted from 1: in the second row the first pair is sound,
  // so the message names answer 2. A null list is refused and does not count as an empty one.
  const std::vector<Row> rows = {
      {line(o + R"(,"answers":[{"context_id":"x","answer":"declined","answer":"allowed_once"}]})"),
       prefix + "field `answers`: answer 1: an object names a key twice"},
      {line(o + R"(,"answers":[["x","declined"],["x","declined","again"]]})"),
       prefix + "field `answers`: answer 2: invalid length 3, expected 2 elements"},
      {line(o + R"(,"answers":[["x"]]})"), prefix + "field `answers`: answer 1: invalid length 1, expected 2 elements"},
      {line(o + R"(,"answers":[{"context_id":"x"}]})"), prefix + "field `answers`: answer 1: missing field `answer`"},
      {line(o + R"(,"answers":[{"context_id":"x","answer":"perhaps"}]})"),
       prefix + "field `answers`: answer 1: invalid type for field `answer`, expected one of allowed_once, declined"},
      {line(o + R"(,"answers":null})"), prefix + "invalid type for field `answers`, expected a sequence"},
      {line(o + R"(,"branches":null})"), prefix + "invalid type for field `branches`, expected a sequence"},
      {line(o + R"(,"context_id":"again"})"), prefix + "an object names a key twice"},
      {line(R"({"answers":[]})"), prefix + "missing field `context_id`"},
      {R"({"cmd":"ai_conversion_preview","args":{"connection_id":"c"}})",
       prefix + "command ai_conversion_preview missing required key options"},
      {R"({"cmd":"ai_conversion_preview","args":{"options":{"context_id":"x"}}})",
       "invalid args `connection_id` for command `ai_conversion_preview`: command ai_conversion_preview missing "
       "required key connection_id"},
      {R"({"cmd":"ai_conversion_preview","args":{"options":{"context_id":"x"},"connection_id":"nobody"}})",
       refusal("ai_connection_unknown", "that connection is not set up on this computer")},
  };
  const int64_t before = change_seq();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Json reply = raw(row.line);
    // A reply without an error yields null here, which matches no row.
    EXPECT_EQ(reply.value("error", Json()), row.error) << reply.dump().substr(0, 400);
  }
  // A notebook to update may be null; the origin must allow the destination.
  EXPECT_EQ(preview({{"context_id", origin_}, {"notebook_id", nullptr}})["ready"], true);
  // further_ was never allowed the destination. It can be asked about as an extra context, as the
  // test above does, but it cannot be the origin.
  EXPECT_EQ(refused("ai_conversion_preview", {{"options", {{"context_id", further_}}}, {"connection_id", connection_}})["code"],
            "ai_unavailable");
  EXPECT_EQ(change_seq(), before);
}

TEST_F(ConversionPreviewThroughTheHost, TheListShowsOpenConversionsNewestFirst) {
  start([&](Vault& v) {
    origin_ = make_context(v, "Rope bridge");
    // Gives the scope as a quoted SQL literal, ready to paste into the statement.
    auto scope = [](const std::string& context, std::optional<std::string> target) {
      Scope s;
      s.context_id = context;
      s.target = std::move(target);
      std::string text = *scope_to_json(s);
      return "'" + text + "'";  // the scope's texts hold no quote
    };
    const std::string flat = scope(origin_, std::nullopt);
    std::string rows;
    // The edited title, archive time, notebook and scope go into the statement as raw SQL, so
    // callers pass NULL or add the quotes themselves. The other texts are quoted here and must not
    // contain a quote.
    auto row = [&](const std::string& id, const std::string& context, const std::string& status, int updated,
                   const std::string& provider, const std::string& model, const std::string& title,
                   const std::string& edited, const std::string& archived, const std::string& notebook,
                   const std::string& scope_sql) {
      rows += "INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, requested_model, "
              "title, edited_title, archived_at, exploration_id, created_at, updated_at) VALUES ('" + id + "', '" +
              context + "', 'ai:flat@1', " + scope_sql + ", '" + status + "', '" + provider + "', '" + model + "', '" +
              title + "', " + edited + ", " + archived + ", " + notebook + ", 1, " + std::to_string(updated) + ");\n";
    };
    // Inserted before g-a with the same time, so the order of insertion cannot produce the
    // expected g-a, g-b.
    row("g-b", origin_, "stopped", 300, "lm_studio", "model-a", "", "NULL", "NULL", "NULL", flat);
    row("g-a", origin_, "review", 300, "lm_studio", "model-a", "Bridge notes", "'Better bridge'", "NULL", "NULL", flat);
    row("g-c", origin_, "applied", 500, "lm_studio", "model-a", "Done", "NULL", "NULL", "'nb-1'", flat);
    row("g-d", origin_, "discarded", 100, "lm_studio", "model-a", "Dropped", "NULL", "NULL", "NULL", flat);
    // No context with this id exists, so the list has no title to show for it.
    row("g-e", "context-gone", "stopped", 200, "lm_studio", "model-a", "", "NULL", "NULL", "NULL",
        scope("context-gone", std::nullopt));
    row("g-f", origin_, "failed", 150, "mcp", "Leafy helper", "Proposed", "NULL", "NULL", "NULL", flat);
    // The newest row of all, but archived.
    row("g-g", origin_, "review", 900, "lm_studio", "model-a", "Set aside", "NULL", "5", "NULL", flat);
    row("g-h", origin_, "partly_applied", 50, "lm_studio", "model-a", "Update", "NULL", "NULL", "'nb-1'",
        scope(origin_, "nb-1"));
    // A conversion may outlive its context row (a vault from before the row was kept).
    testing::must_exec(v.shared->writer, "PRAGMA foreign_keys = OFF;\n" + rows + "PRAGMA foreign_keys = ON;");
  });
  auto ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const Json& item : list) out.push_back(item["id"]);
    return out;
  };
  const Json open = ok("ai_conversion_list", {{"all", false}});
  // Only review, stopped and failed rows count as open. Times run 300, 300, 200, 150, and the tie
  // is settled by id.
  EXPECT_EQ(ids(open), (std::vector<std::string>{"g-a", "g-b", "g-e", "g-f"}));
  // Leaving out the flag means the same as false.
  EXPECT_EQ(ids(ok("ai_conversion_list", Json::object())), ids(open));
  const Json all = ok("ai_conversion_list", {{"all", true}});
  // Asking for all adds the applied, discarded and partly applied rows, but the archived g-g stays
  // out in spite of its time of 900.
  EXPECT_EQ(ids(all), (std::vector<std::string>{"g-c", "g-a", "g-b", "g-e", "g-f", "g-d", "g-h"}));

  // The edited title wins over the original "Bridge notes".
  EXPECT_EQ(open[0], Json({{"id", "g-a"}, {"context_id", origin_}, {"context_title", "Rope bridge"},
                           {"title", "Better bridge"}, {"status", "review"}, {"exploration_id", nullptr},
                           {"updated_at", 300}, {"updates", false}, {"proposed_by", nullptr}}));
  EXPECT_EQ(open[2]["context_title"], "");
  EXPECT_EQ(open[2]["title"], "");
  // For a row from the mcp provider the requested model is shown as the proposer; g-a, from
  // lm_studio, has null there.
  EXPECT_EQ(open[3]["proposed_by"], "Leafy helper");
  // g-h is the one row whose scope names a target notebook, which makes it an update.
  EXPECT_EQ(all[6]["updates"], true);
  EXPECT_EQ(all[6]["exploration_id"], "nb-1");
  EXPECT_EQ(all[6]["status"], "partly_applied");
  EXPECT_EQ(refused("ai_conversion_list", {{"all", "yes"}}),
            "invalid args `all` for command `ai_conversion_list`: invalid type, expected a boolean");
}

}  // namespace
}  // namespace mor::app
