/*
 * Checks the text of the generated sources by looking for exact pieces of it, and the compressor
 * by decoding its output with Brotli's own decoder. The expected strings fix the spelling of
 * literals and table rows, so a change in the generator's layout must be made here too.
 */
#include "app/assets/gen/asset_sources.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include "app/assets/gen/brotli_compress.h"

namespace mor::app {
namespace {

using namespace std::literals;

TEST(CppStringLiteral, EscapesWhatTheCompilerWouldReadOtherwise) {
  EXPECT_EQ(cpp_string_literal("/a b.js"), R"("/a b.js")");
  // The quote, backslash and question mark appear as their octal codes 042, 134 and 077. An octal
  // escape takes at most three digits, so writing all three ends it before whatever follows.
  EXPECT_EQ(cpp_string_literal("q\"\\?"), R"("q\042\134\077")");
  // An escape never runs on into the digit after it.
  EXPECT_EQ(cpp_string_literal("\0" "7\xff" "1\n"sv), R"("\0007\3771\012")");
  EXPECT_EQ(cpp_string_literal(""), R"("")");
}

TEST(CppStringLiteral, LongTextIsSplitIntoAdjacentLiterals) {
  // The 200 characters come out as pieces of 96, 96 and 8, which the compiler joins again because
  // adjacent literals are one string.
  std::string text = cpp_string_literal(std::string(200, 'x'));
  EXPECT_EQ(text, "\"" + std::string(96, 'x') + "\"\n    \"" + std::string(96, 'x') + "\"\n    \"" +
                      std::string(8, 'x') + "\"");
}

TEST(GperfKeywords, OneQuotedKeywordPerAssetWithItsIndex) {
  std::vector<GeneratedAsset> assets{{"/a\"b.js", "m", "", 0}, {"/index.html", "m", "", 0}};
  std::string text = gperf_keywords(assets);
  // The number after a keyword is the asset's position in the vector, which is how a lookup
  // reaches its row in the table.
  EXPECT_NE(text.find("\n%%\n\"/a\\042b.js\", 0\n\"/index.html\", 1\n%%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("%struct-type"), std::string::npos);
  EXPECT_NE(text.find("%compare-lengths"), std::string::npos);
}

TEST(TableSource, EntriesInOrderWithSizesAndMimes) {
  std::vector<GeneratedAsset> assets{{"/a.css", "text/css; charset=utf-8", "\x01\x02", 10},
                                     {"/b.js", "text/javascript; charset=utf-8", "", 0}};
  std::string text = table_source(assets);
  // The 6 is the length of "/a.css", the "- 1" leaves out the NUL that ends the literal, and the
  // 10 is the asset's size field, not the two compressed bytes.
  EXPECT_NE(text.find(R"({{"/a.css", 6}, "text/css; charset=utf-8", {kBrotli0, sizeof kBrotli0 - 1}, 10},)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"(constexpr char kBrotli0[] =
    "\001\002";)"),
            std::string::npos);
  EXPECT_NE(text.find("kPageAssetCount = 2;"), std::string::npos);
}

TEST(BrotliCompress, RoundTripsAndShrinksText) {
  // The inputs are empty, a single byte, a long run and bytes that are not text; the sv suffix
  // keeps the NUL that would otherwise end the last one.
  for (std::string input : {std::string(), std::string("x"), std::string(100000, 'a'), std::string("\0\xff\x80"sv)}) {
    auto packed = brotli_compress(input);
    ASSERT_TRUE(packed) << packed.error();
    std::string out(input.size(), '\0');
    // The decoder takes this as the room in the output and sets it to the length written, so the
    // later comparison also catches output that is too short.
    size_t size = out.size();
    ASSERT_EQ(BrotliDecoderDecompress(packed->size(), reinterpret_cast<const uint8_t*>(packed->data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())),
              BROTLI_DECODER_RESULT_SUCCESS);
    EXPECT_EQ(size, input.size());
    EXPECT_EQ(out, input);
  }
  EXPECT_LT(brotli_compress(std::string(100000, 'a'))->size(), 100u);
}

}  // namespace
}  // namespace mor::app
