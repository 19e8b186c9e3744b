// Reading a text column in place: what each read gives for the values a
// column can hold, and that a view outlives the reads of the row's other columns.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "core/sql/connection.h"
#include "core/testing/temp_dir.h"

namespace mor::sql {
namespace {

class TextInPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(dir_ / "plain.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened) << opened.error().display();
    conn_ = std::move(*opened);
    ASSERT_TRUE(conn_.exec("CREATE TABLE t(n INTEGER PRIMARY KEY, v ANY) STRICT"));
  }

  // The one row of `SELECT v` after storing `value` (bound as given).
  template <class Value>
  Statement row_of(const Value& value) {
    EXPECT_TRUE(conn_.exec("DELETE FROM t"));
    auto insert = conn_.prepare("INSERT INTO t(v) VALUES (?1)");
    EXPECT_TRUE(insert);
    insert->bind(1, value);
    EXPECT_TRUE(insert->run());
    auto select = conn_.prepare("SELECT v FROM t");
    EXPECT_TRUE(select);
    auto stepped = select->step();
    EXPECT_TRUE(stepped && *stepped);
    return std::move(*select);
  }

  testing::TempDir dir_;
  Connection conn_;
};

TEST_F(TextInPlace, EachReadGivesTheWholeTextOrFails) {
  const std::string with_nul("keel\0mast", 9);
  const std::string long_text(100'000, 'w');
  struct Case {
    const char* name;
    std::string text;
  };
  const Case texts[] = {{"empty", ""}, {"a NUL byte inside", with_nul}, {"long", long_text}, {"plain", "rigging"}};
  for (const Case& c : texts) {
    Statement row = row_of(std::string_view(c.text));
    auto checked = row.text_view(0);
    ASSERT_TRUE(checked) << c.name;
    EXPECT_EQ(*checked, c.text) << c.name;
    EXPECT_EQ(checked->size(), c.text.size()) << c.name;
    auto strict = row.strict_text_view(0);
    ASSERT_TRUE(strict) << c.name;
    EXPECT_EQ(*strict, c.text) << c.name;
    EXPECT_EQ(checked->data(), strict->data()) << c.name;  // in place: both point at SQLite's own bytes
  }
  // NULL fails both ways; another type fails the checked read and is read
  // as text by the other, which is only for columns that hold text.
  Statement null_row = row_of(null);
  EXPECT_FALSE(null_row.text_view(0));
  EXPECT_FALSE(null_row.strict_text_view(0));
  Statement number_row = row_of(int64_t{42});
  EXPECT_FALSE(number_row.text_view(0));
  auto number = number_row.strict_text_view(0);
  ASSERT_TRUE(number);
  EXPECT_EQ(*number, "42");
}

TEST_F(TextInPlace, AViewOutlivesReadsOfTheRowsOtherColumnsAndEachRowHasItsOwn) {
  ASSERT_TRUE(conn_.exec("INSERT INTO t(n, v) VALUES (1, 'oakum'), (2, 'tar')"));
  auto select = conn_.prepare("SELECT v, n, v || '-' || n, CAST(v AS BLOB) FROM t ORDER BY n");
  ASSERT_TRUE(select);
  struct Row {
    const char* value;
    const char* joined;
  };
  for (const Row& expected : {Row{"oakum", "oakum-1"}, Row{"tar", "tar-2"}}) {
    auto stepped = select->step();
    ASSERT_TRUE(stepped && *stepped);
    auto first = select->text_view(0);
    auto joined = select->strict_text_view(2);
    ASSERT_TRUE(first && joined);
    // Every other column, in its own type and as a copy.
    EXPECT_TRUE(select->integer(1));
    EXPECT_TRUE(select->blob(3));
    EXPECT_TRUE(select->text(2));
    EXPECT_EQ(*first, expected.value);
    EXPECT_EQ(*joined, expected.joined);
  }
}

}  // namespace
}  // namespace mor::sql
