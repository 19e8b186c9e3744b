#include "app/setup/key_service_name.h"

#include <gtest/gtest.h>

namespace mor::app {
namespace {

TEST(KeyServiceName, TheTestNameHashesTheFoldersText) {
  EXPECT_EQ(key_service_name(), "app.moraine.desktop");
  EXPECT_EQ(test_key_service_name("abc"), "app.moraine.desktop.test-e71fa2190541574b");
  EXPECT_EQ(test_key_service_name(""), "app.moraine.desktop.test-cbf29ce484222325");
  // A byte that is not UTF-8 is hashed as U+FFFD.
  EXPECT_EQ(test_key_service_name("/data/a\xff"), test_key_service_name("/data/a\xef\xbf\xbd"));
  EXPECT_NE(test_key_service_name("/data/one"), test_key_service_name("/data/two"));
}

}  // namespace
}  // namespace mor::app
