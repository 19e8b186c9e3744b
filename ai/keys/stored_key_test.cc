/*
 * Pins down the text form of a saved key record and how it is read back, using a key store held in
 * memory. The first test compares written records byte for byte. The others put entries into the
 * store, or make it fail, and read through read_stored_key. Its result has two levels: an error or
 * a success outside, and inside a success either a record or nothing.
 */
#include "ai/keys/stored_key.h"

#include <gtest/gtest.h>

#include "ai/testing/memory_key_store.h"

namespace mor::ai {
namespace {

TEST(StoredKey, IsWrittenCompactInItsOrder) {
  // The key here is sk-a"b\c; its quote and its backslash each gain a backslash in the record.
  EXPECT_EQ(stored_key_text("http://localhost:1234", "sk-a\"b\\c", false).view(),
            R"({"v":1,"origin":"http://localhost:1234","key":"sk-a\"b\\c","unencrypted_network":false})");
  EXPECT_EQ(stored_key_text("http://192.168.1.20:1234", "k", true).view(),
            R"({"v":1,"origin":"http://192.168.1.20:1234","key":"k","unencrypted_network":true})");
  // Blanks around the id are dropped before the prefix is added, so padded and plain ids share one
  // account.
  EXPECT_EQ(key_account("  c-1 "), "ai.c-1");
}

TEST(StoredKey, ReadsTheRecordInAnyOrderAndRefusesAnythingElse) {
  struct Case {
    const char* what;
    std::string entry;
    bool damaged;
  };
  const Case cases[] = {
      {"as written", R"({"v":1,"origin":"https://a.example","key":"k1","unencrypted_network":false})", false},
      {"another order, another member",
       R"({"key":"k1","extra":[1,2],"unencrypted_network":false,"origin":"https://a.example","v":1})", false},
      {"not JSON", "k1", true},
      {"not an object", R"(["k1"])", true},
      {"a member twice", R"({"v":1,"origin":"https://a.example","key":"k1","key":"k2","unencrypted_network":false})",
       true},
      {"v 2", R"({"v":2,"origin":"https://a.example","key":"k1","unencrypted_network":false})", true},
      {"v 1.0", R"({"v":1.0,"origin":"https://a.example","key":"k1","unencrypted_network":false})", true},
      {"v as a text", R"({"v":"1","origin":"https://a.example","key":"k1","unencrypted_network":false})", true},
      {"a key that is a number", R"({"v":1,"origin":"https://a.example","key":7,"unencrypted_network":false})", true},
      {"a flag that is a text", R"({"v":1,"origin":"https://a.example","key":"k1","unencrypted_network":"no"})", true},
      {"no origin", R"({"v":1,"key":"k1","unencrypted_network":false})", true},
      {"no flag", R"({"v":1,"origin":"https://a.example","key":"k1"})", true},
  };
  for (const Case& c : cases) {
    testing::MemoryKeyStore store;
    // Puts the raw text straight under the account name, so a case can hold entries that
    // stored_key_text does not write.
    store.put("ai.c1", c.entry);
    auto got = read_stored_key(store, "c1");
    if (c.damaged) {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error(), KeyError::damaged()) << c.what;
    } else {
      // Both levels are checked before the double dereferences below.
      ASSERT_TRUE(got && *got) << c.what;
      EXPECT_EQ((*got)->origin, "https://a.example");
      EXPECT_EQ((*got)->key.view(), "k1");
      EXPECT_FALSE((*got)->unencrypted_network);
    }
  }
}

TEST(StoredKey, NoEntryAndAStoreFailureAreTheirOwnAnswers) {
  testing::MemoryKeyStore store;
  auto none = read_stored_key(store, "c1");
  ASSERT_TRUE(none);
  // A missing entry is a success with nothing inside, so callers can tell it from a damaged one.
  EXPECT_FALSE(*none);
  store.fail_with("the credential store refused access: locked");
  auto failed = read_stored_key(store, "c1");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), KeyError::store("the credential store refused access: locked"));
}

}  // namespace
}  // namespace mor::ai
