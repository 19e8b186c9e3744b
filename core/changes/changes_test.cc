/*
 * Checks how change records become event batches, on both ways a reader gets them: from the sink
 * during a write and from changes_since afterwards. The fixture fills the tables with plain SQL,
 * which adds nothing to change_log, so seqs start at 1 with the first change a test records. The
 * write helper then appends chosen records in one transaction and hands back the batch. It leaves
 * the entity tables to the tests, so a record may name a thing that has no row.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/changes/change_feed.h"
#include "core/changes/collect.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

using testing::must_exec;

class Collect : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(dir_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
    // The rows are linked so that a wrong lookup gives a visibly wrong answer: e2 hangs under e1
    // in c1, e3 sits in c2, f2 lies under f1, and n1 links to thoughts from both contexts. Link l2
    // starts at a type that is no entity word, for the case of an end that has to be dropped.
    must_exec(vault_.shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'One', 1, 1, 1),
        ('c2', 'Two', 1, 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('e1', 'c1', 'thought', 'x', 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, parent_id)
        VALUES ('e2', 'c1', 'thought', 'y', 1, 1, 'e1'), ('e3', 'c2', 'thought', 'z', 1, 1, NULL);
      INSERT INTO folders(id, name, created_at, updated_at) VALUES ('f1', 'top', 1, 1);
      INSERT INTO folders(id, parent_id, name, created_at, updated_at) VALUES ('f2', 'f1', 'sub', 1, 1);
      INSERT INTO explorations(id, created_at, updated_at) VALUES ('n1', 1, 1);
      INSERT INTO exploration_notes(id, exploration_id, position, created_at, updated_at) VALUES ('note', 'n1', 0, 1, 1);
      INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES
        ('tl1', 'n1', 'e3', 1, 1), ('tl2', 'n1', 'e1', 2, 2);
      INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES
        ('l1', 'context', 'c2', 'entry', 'e1', 'related', 1, 1), ('l2', 'robot', 'r', 'entry', 'e3', 'cites', 1, 1);
    )");
  }

  // Runs one write that records the given (type, id, op, rev) changes and gives its batch.
  ChangeBatch write(std::vector<std::tuple<std::string, std::string, std::string, int64_t>> changes) {
    ChangeBatch got;
    // The batch arrives through the sink and not as a result of write_tx, so the tests rely on the
    // sink having run by the time write_tx returns. If it never ran, an empty batch would come
    // back.
    set_change_sink(*vault_.shared, [&](const ChangeBatch& b) { got = b; });
    auto r = write_tx(vault_, [&](WriteTx& tx) -> Status {
      for (auto& [type, id, op, rev] : changes) MOR_TRY(record_change(tx, type, id, op, rev));
      return {};
    });
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(r) << r.error().display();
    return got;
  }

  testing::TempDir dir_;
  Vault vault_;
};

TEST_F(Collect, TheLastRecordAndTheFirstCreationDecideTheOp) {
  struct Case {
    std::vector<std::tuple<std::string, std::string, std::string, int64_t>> records;
    ChangeOp op;
  };
  // The order of the cases matters, since they share one vault. k1 is created and changed in one
  // write and counts as created; k2 is created and deleted, and the delete wins; k3 returns after
  // a delete with rev 0, which is no creation. The last case repeats the first record of k1, now
  // an update.
  const Case cases[] = {
      {{{"capture", "k1", "put", 1}, {"capture", "k1", "put", 2}}, ChangeOp::Created},
      {{{"capture", "k2", "put", 1}, {"capture", "k2", "delete", 2}}, ChangeOp::Deleted},
      {{{"capture", "k3", "delete", 3}, {"capture", "k3", "put", 0}}, ChangeOp::Updated},
      {{{"capture", "k1", "put", 1}}, ChangeOp::Updated},  // k1 is already in the change log
  };
  for (const auto& c : cases) {
    auto batch = write(c.records);
    ASSERT_EQ(batch.events.size(), 1u);
    EXPECT_EQ(batch.events[0].op, c.op) << std::get<1>(c.records[0]);
  }
}

TEST_F(Collect, UnknownWordsGiveNoEventButKeepTheSeqRange) {
  auto batch = write({{"gizmo", "g1", "put", 1}});
  EXPECT_TRUE(batch.events.empty());
  // The record took a seq although it gave no event. One row makes both ends of the range equal,
  // and a reader can still move past it.
  EXPECT_EQ(batch.first_seq, batch.seq);
  EXPECT_GT(batch.seq, 0);
}

TEST_F(Collect, EventsNameTheirContextParentAndEnds) {
  auto batch = write({{"entry", "e2", "put", 2},
                      {"folder", "f2", "put", 2},
                      {"exploration_note", "note", "put", 2},
                      {"link", "l1", "put", 1},
                      {"link", "l2", "put", 1},
                      {"exploration_link", "tl1", "put", 2},
                      {"context", "c2", "put", 2},
                      {"ai_policy", "c1", "put", 1}});
  // One event per record and in the same order, so e[0] to e[7] below follow the list above.
  ASSERT_EQ(batch.events.size(), 8u);
  const auto& e = batch.events;
  EXPECT_EQ(e[0].context_id, "c1");
  EXPECT_EQ(e[0].parent_id, "e1");
  EXPECT_EQ(e[1].parent_id, "f1");
  EXPECT_EQ(e[1].context_id, std::nullopt);
  EXPECT_EQ(e[2].parent_id, "n1");
  // The ends of a note come from its exploration: n1 reaches e3 through tl1 and e1 through tl2,
  // and each thought brings its own context.
  EXPECT_EQ(e[2].ends, (std::vector<ChangeEnd>{{ChangeEntity::Entry, "e3", "c2"}, {ChangeEntity::Entry, "e1", "c1"}}));
  // A context given as an end names itself as its context, while an entry names the context that
  // holds it.
  EXPECT_EQ(e[3].ends, (std::vector<ChangeEnd>{{ChangeEntity::Context, "c2", "c2"}, {ChangeEntity::Entry, "e1", "c1"}}));
  // `robot` is no known entity, so that end is left out and the other one stays.
  EXPECT_EQ(e[4].ends, (std::vector<ChangeEnd>{{ChangeEntity::Entry, "e3", "c2"}}));
  // A thought link takes its context from the thought it points to: tl1 leads to e3, which sits in
  // c2.
  EXPECT_EQ(e[5].context_id, "c2");
  EXPECT_EQ(e[5].parent_id, "n1");
  EXPECT_EQ(e[6].context_id, "c2");
  // The policy's record carries a context's id, and the event repeats it as its context.
  EXPECT_EQ(e[7].context_id, "c1");
}

TEST_F(Collect, MoreThanFortyLikeEventsBecomeOneGroup) {
  std::vector<std::tuple<std::string, std::string, std::string, int64_t>> forty, forty_one, captures;
  for (int i = 0; i < 41; ++i) {
    std::string id = "t" + std::to_string(i);
    // The rows exist so that the records below can be placed in c2; the group event later shows
    // that context.
    must_exec(vault_.shared->writer, "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('" +
                                         id + "', 'c2', 'thought', 'x', 1, 1)");
    // Forty is the most that stays as single events and forty-one the fewest that fold, so the two
    // lists sit on either side of the limit.
    if (i < 40) forty.emplace_back("entry", id, "delete", 2);
    forty_one.emplace_back("entry", id, "delete", 3);
    captures.emplace_back("capture", "new" + std::to_string(i), "put", 1);
  }
  auto batch = write(forty);
  EXPECT_EQ(batch.events.size(), 40u);
  EXPECT_EQ(batch.events[0].count, 1u);

  // A change of another kind goes in front, to show that the group does not swallow it and that
  // the order is kept.
  forty_one.insert(forty_one.begin(), {"context", "c1", "put", 2});
  batch = write(forty_one);
  ASSERT_EQ(batch.events.size(), 2u);
  EXPECT_EQ(batch.events[0].entity, ChangeEntity::Context);
  // The group keeps what its members share, here entity, op and context, and loses the id; count
  // tells how many it stands for.
  EXPECT_EQ(batch.events[1], (ChangeEvent{ChangeEntity::Entry, ChangeOp::Deleted, std::nullopt, "c2", std::nullopt, {}, 41}));

  // These captures have no rows and their ids are new to the log, so the group is a creation
  // without a context.
  batch = write(captures);
  ASSERT_EQ(batch.events.size(), 1u);
  EXPECT_EQ(batch.events[0], (ChangeEvent{ChangeEntity::Capture, ChangeOp::Created, std::nullopt, std::nullopt,
                                          std::nullopt, {}, 41}));
}

TEST_F(Collect, ManyThingsAreDescribedAsFewAsOne) {
  // More things than one lookup statement takes, in two contexts, each context
  // holding at most forty so that no group hides an event; every other thing
  // was already in the change log, so its first put is no creation.
  must_exec(vault_.shared->writer,
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) "
            "INSERT INTO contexts(id, parent_id, title, last_active_at, created_at, updated_at) "
            "SELECT 'bulk' || i, CASE WHEN i % 3 = 0 THEN 'c1' END, 'T', 1, 1, 1 FROM n");
  // Logs the odd half beforehand. Both bulk0 and bulk1 are then recorded as a put at rev 1, yet
  // only bulk0 counts as created, because bulk1 already has an earlier row.
  must_exec(vault_.shared->writer,
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) "
            "INSERT INTO change_log(entity_type, entity_id, op, rev, at) SELECT 'context', 'bulk' || i, 'put', 1, 1 "
            "FROM n WHERE i % 2 = 1");
  std::vector<std::tuple<std::string, std::string, std::string, int64_t>> records;
  records.reserve(1201);
  for (int i = 0; i < 1200; ++i) records.emplace_back("context", "bulk" + std::to_string(i), "put", 1);
  records.emplace_back("entry", "e2", "put", 2);
  auto batch = write(records);
  ASSERT_EQ(batch.events.size(), 3u);  // 600 created and 600 updated contexts fold into two groups; the thought
  EXPECT_EQ(batch.events[0], (ChangeEvent{ChangeEntity::Context, ChangeOp::Created, std::nullopt, std::nullopt,
                                          std::nullopt, {}, 600}));
  EXPECT_EQ(batch.events[1].op, ChangeOp::Updated);
  EXPECT_EQ(batch.events[1].count, 600u);
  EXPECT_EQ(batch.events[2].parent_id, "e1");
  // Starting one below first_seq asks for the rows of this write and no older ones. The batch
  // rebuilt from the log must equal the sink's byte for byte, so that a reader who catches up sees
  // what a live one saw.
  auto since = changes_since(*vault_.shared, batch.first_seq - 1);
  ASSERT_TRUE(since);
  EXPECT_EQ(write_change_batch(*since), write_change_batch(batch));

  // Below the group size each event stands alone: every third has c1 for parent.
  records.clear();
  // Steps of 40 give 30 records, bulk0 to bulk1160, too few to fold. Event k is bulk(40 * k): k =
  // 3 is bulk120, divisible by three and so under c1, while k = 1 is bulk40, which has no parent.
  for (int i = 0; i < 1200; i += 40) records.emplace_back("context", "bulk" + std::to_string(i), "put", 2);
  batch = write(records);
  ASSERT_EQ(batch.events.size(), 30u);
  for (size_t k = 0; k < batch.events.size(); ++k) {
    int i = static_cast<int>(k) * 40;
    EXPECT_EQ(batch.events[k].id, "bulk" + std::to_string(i));
    EXPECT_EQ(batch.events[k].parent_id, i % 3 == 0 ? std::optional<std::string>("c1") : std::nullopt) << i;
  }
  EXPECT_EQ(batch.events[0].entity, ChangeEntity::Context);
  EXPECT_EQ(batch.events.back().context_id, "bulk1160");
}

TEST(ChangeBatchJson, ExactBytesAndMemberOrder) {
  // The two events cover both shapes: a single change with ends, and a group with a count but no
  // id. Between them, each optional member is absent at least once and must appear as null.
  ChangeBatch batch{{{ChangeEntity::Link, ChangeOp::Created, "l1", std::nullopt, std::nullopt,
                      {{ChangeEntity::Context, "c2", "c2"}, {ChangeEntity::Capture, "k", std::nullopt}}, 1},
                     {ChangeEntity::Entry, ChangeOp::Deleted, std::nullopt, "c1", std::nullopt, {}, 41}},
                    12, 10, false};
  EXPECT_EQ(write_change_batch(batch),
            R"({"seq":12,"first_seq":10,"events":[{"entity":"link","op":"created","id":"l1","context_id":null,)"
            R"("parent_id":null,"ends":[{"entity":"context","id":"c2","context_id":"c2"},{"entity":"capture",)"
            R"("id":"k","context_id":null}],"count":1},{"entity":"entry","op":"deleted","id":null,"context_id":"c1",)"
            R"("parent_id":null,"ends":[],"count":41}],"overflow":false})");
  EXPECT_EQ(write_change_batch(ChangeBatch{{}, 5, 6, true}), R"({"seq":5,"first_seq":6,"events":[],"overflow":true})");
}

TEST_F(Collect, ChangesSinceListsUpToFiveThousandRows) {
  auto empty_seq = change_seq(*vault_.shared);
  ASSERT_TRUE(empty_seq);
  EXPECT_EQ(*empty_seq, 0);

  // 5001 rows are one more than the limit. Asked from 0 the answer is an overflow; asked from 1
  // exactly 5000 rows remain, and they are listed.
  must_exec(vault_.shared->writer,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5001) "
            "INSERT INTO change_log(entity_type, entity_id, op, rev, at) SELECT 'capture', 'k' || i, 'put', 1, 1 FROM n");
  auto all = changes_since(*vault_.shared, 0);
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->overflow);
  // An overflow still reports where the log stands, so a reader can reload everything and go on
  // from 5001.
  EXPECT_EQ(all->seq, 5001);
  EXPECT_EQ(all->first_seq, 1);
  EXPECT_TRUE(all->events.empty());

  auto listed = changes_since(*vault_.shared, 1);
  ASSERT_TRUE(listed);
  EXPECT_FALSE(listed->overflow);
  EXPECT_EQ(listed->first_seq, 2);
  EXPECT_EQ(listed->seq, 5001);
  ASSERT_EQ(listed->events.size(), 1u);  // 5000 captures folded into one group
  EXPECT_EQ(listed->events[0].count, 5000u);

  // Nothing is newer, so seq repeats the reader's own position and first_seq lies one past it.
  auto none = changes_since(*vault_.shared, 5001);
  ASSERT_TRUE(none);
  EXPECT_EQ(write_change_batch(*none), R"({"seq":5001,"first_seq":5002,"events":[],"overflow":false})");
  EXPECT_EQ(*change_seq(*vault_.shared), 5001);
}

TEST_F(Collect, ChangesSinceAnyStartAnswersWithoutOverflow) {
  write({{"capture", "k1", "put", 1}});
  write({{"capture", "k2", "put", 1}});
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t after;
    size_t events;
    int64_t seq, first_seq;
  };
  // The log holds seqs 1 and 2. From below them first_seq is that of the first row found, not
  // after + 1, so kMin gives 1. Past the end, seq repeats `after`. One more still fits at kMax -
  // 1; at kMax it would overflow, and first_seq stays at kMax.
  const Case cases[] = {
      {kMin, 2, 2, 1}, {-1, 2, 2, 1}, {0, 2, 2, 1}, {1, 1, 2, 2},
      {2, 0, 2, 3},    {kMax - 1, 0, kMax - 1, kMax}, {kMax, 0, kMax, kMax},
  };
  for (const Case& c : cases) {
    auto got = changes_since(*vault_.shared, c.after);
    ASSERT_TRUE(got) << c.after;
    EXPECT_FALSE(got->overflow) << c.after;
    EXPECT_EQ(got->events.size(), c.events) << c.after;
    EXPECT_EQ(got->seq, c.seq) << c.after;
    EXPECT_EQ(got->first_seq, c.first_seq) << c.after;
  }
}

}  // namespace
}  // namespace mor
