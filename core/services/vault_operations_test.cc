/*
 * Runs is_thumbnail_mime over a table of accepted and refused strings, so folding case, trimming
 * spaces or ignoring parameters would fail here.
 */
#include <gtest/gtest.h>

#include "core/services/vault_operations.h"

namespace mor {
namespace {

TEST(ThumbnailMime, OnlyTheFiveTypesByteForByte) {
  struct Case {
    std::string mime;
    bool thumbnail;
  };
  const Case cases[] = {
      {"image/jpeg", true},           {"image/webp", true},  {"image/png", true},
      {"image/gif", true},            {"image/bmp", true},   {"IMAGE/PNG", false},
      {"image/Jpeg", false},          {"image/svg+xml", false}, {"image/png; charset=binary", false},
      {"image/png ", false},          {"image/jpg", false},  {"", false},
      {"application/pdf", false},
  };
  // All rows share this line, so the streamed string tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(is_thumbnail_mime(c.mime), c.thumbnail) << c.mime;
}

}  // namespace
}  // namespace mor
