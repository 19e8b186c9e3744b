// The event-stream decoder, each case fed whole, at every split into two
// chunks, and a byte at a time: a reply may arrive cut anywhere.
#include "ai/http/sse_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mor::ai {
namespace {

using Events = std::vector<SseEvent>;

struct DecodeCase {
  const char* name;
  std::string input;
  Events expected;
};

// Feeds the pieces in order; the events of every call, or the limit passed.
std::expected<Events, SseLimit> decode_pieces(const std::vector<std::string_view>& pieces) {
  // One decoder serves all the pieces, since a half-read line, a CR waiting for its LF and the
  // data gathered so far must carry over from one call to the next.
  SseDecoder decoder;
  Events all;
  for (std::string_view piece : pieces) {
    auto got = decode_sse(decoder, piece);
    if (!got) return std::unexpected(got.error());
    all.insert(all.end(), got->begin(), got->end());
  }
  return all;
}

// Must stay above kCases: both are built at start-up in the order they stand in this file, and the
// table joins this string into its inputs.
std::string bom = "\xEF\xBB\xBF";

// Expected events are {event name, data}. In "data: x\r\n\rdata: y\n\n" the CR LF ends the data
// line, the next CR ends an empty line and so event x, and the last two LFs end y's line and its
// event. The literals with hex escapes are broken before "A" because A is itself a hex digit and
// would be read as part of the escape.
const DecodeCase kCases[] = {
    {"space after the colon goes", "data: x\n\n", {{"", "x"}}},
    {"no space", "data:x\n\n", {{"", "x"}}},
    {"only one space goes", "data:  x\n\n", {{"", " x"}}},
    {"a field without a colon has an empty value", "data\n\n", {{"", ""}}},
    {"data lines join with a line feed", "data: a\ndata: b\n\n", {{"", "a\nb"}}},
    {"an event name", "event: ping\ndata: {}\n\n", {{"ping", "{}"}}},
    {"a name without data makes no event and does not carry over", "event: lost\n\ndata: y\n\n", {{"", "y"}}},
    {"the last event field wins", "event: a\nevent: b\ndata: 1\n\n", {{"b", "1"}}},
    {"CR LF ends lines", "data: x\r\n\r\ndata: y\r\n\r\n", {{"", "x"}, {"", "y"}}},
    {"CR alone ends lines, two end an event", "data: x\r\rdata: y\r\r", {{"", "x"}, {"", "y"}}},
    {"CR LF then CR is a line end and an empty line", "data: x\r\n\rdata: y\n\n", {{"", "x"}, {"", "y"}}},
    {"mixed endings", "data: a\ndata: b\r\ndata: c\r\n\n", {{"", "a\nb\nc"}}},
    {"byte-order marks leave the first line", bom + bom + "data: x\n\n", {{"", "x"}}},
    {"a byte-order mark on a later line keeps it out", "data: a\n\n" + bom + "data: b\n\n", {{"", "a"}}},
    {"a byte-order mark inside the first line stays", "data: " + bom + "\n\n", {{"", bom}}},
    {"comments, id and retry are ignored", ": comment\nid: 7\nretry: 10\ndata: x\n\n", {{"", "x"}}},
    {"an unknown field is ignored", "dat a: x\ndata: y\n\n", {{"", "y"}}},
    {"extra empty lines make nothing", "\n\ndata: x\n\n\n\n", {{"", "x"}}},
    {"an unfinished last event is never produced", "data: x\n\ndata: y\n", {{"", "x"}}},
    {"an unfinished last line is never produced", "data: x", {}},
    {"an invalid subpart becomes one replacement", "data: \xE2\x82" "A\xFF\n\n", {{"", "\xEF\xBF\xBD" "A\xEF\xBF\xBD"}}},
    {"a value keeps its colons", "data: a:b: c\n\n", {{"", "a:b: c"}}},
};

class DecodeSplits : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSplits, GivesTheSameEventsHoweverTheBytesAreCut) {
  const DecodeCase& c = GetParam();
  std::string_view input = c.input;
  EXPECT_EQ(decode_pieces({input}), c.expected) << "whole";
  // Runs up to and including the size, so an empty first or second piece is tried too; a call with
  // no bytes must change nothing.
  for (size_t at = 0; at <= input.size(); ++at)
    EXPECT_EQ(decode_pieces({input.substr(0, at), input.substr(at)}), c.expected) << "cut at " << at;
  // Single bytes cut each CR LF pair, byte-order mark and multi-byte character at once, which two
  // pieces cannot do.
  std::vector<std::string_view> bytes;
  bytes.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) bytes.push_back(input.substr(i, 1));
  EXPECT_EQ(decode_pieces(bytes), c.expected) << "a byte at a time";
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeSplits, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs unique names, so two cases must differ in more than their
                           // punctuation.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The cut positions of a long input: every one near both ends and near
// `marks`, and a spread of others in between.
std::vector<size_t> cuts(size_t size, std::initializer_list<size_t> marks) {
  std::vector<size_t> at;
  for (size_t i = 0; i <= size; ++i) {
    // Trying all the cuts of a megabyte input would decode it about a million times, hence the
    // selection.
    bool near = i < 512 || size - i < 512 || i % 65521 == 0;
    // Keeps the cuts from 15 before a mark to 15 after it. Adding 16 to i, rather than taking 16
    // from the mark, keeps a small mark from wrapping below zero.
    for (size_t mark : marks) near = near || (i + 16 > mark && i < mark + 16);
    if (near) at.push_back(i);
  }
  return at;
}

void expect_at_every_cut(const std::string& input, const std::expected<Events, SseLimit>& expected,
                         std::initializer_list<size_t> marks) {
  std::string_view view = input;
  // The ASSERT macros return from this helper at the first bad cut, which is why it returns void;
  // the calling test itself goes on.
  for (size_t at : cuts(view.size(), marks)) {
    auto got = decode_pieces({view.substr(0, at), view.substr(at)});
    ASSERT_EQ(got.has_value(), expected.has_value()) << "cut at " << at;
    if (got) ASSERT_EQ(*got, *expected) << "cut at " << at;
    else ASSERT_EQ(got.error(), expected.error()) << "cut at " << at;
  }
}

TEST(DecodeLimits, ALineOfExactlyOneMebibyteIsRead) {
  // "data:" takes 5 bytes, so the line comes to exactly 1,048,576 without its LF, which the limit
  // does not count.
  const std::string value(kLongestSseLine - 5, 'v');
  const std::string input = "data:" + value + "\n\n";
  expect_at_every_cut(input, Events{{"", value}}, {kLongestSseLine});
}

TEST(DecodeLimits, OneByteMoreFailsTheStream) {
  // 5 + 1,048,572 = 1,048,577 bytes. A cut past the limit fails on the first piece, an earlier one
  // when the kept part and the new run are added up.
  const std::string input = "data:" + std::string(kLongestSseLine - 4, 'v') + "\n\n";
  expect_at_every_cut(input, std::unexpected(SseLimit::LineTooLong), {kLongestSseLine});
}

TEST(DecodeLimits, ALongLineWithoutItsEndFailsOnceItPassesTheLimit) {
  SseDecoder decoder;
  // No line end has come, so the full limit sits in the decoder's line and a single further byte
  // must fail.
  ASSERT_TRUE(decode_sse(decoder, std::string(kLongestSseLine, 'x')).has_value());
  EXPECT_EQ(decode_sse(decoder, "x").error(), SseLimit::LineTooLong);
}

// Four values of 1,048,570 bytes each leave 4,194,284 bytes of data with
// their line feeds: 19 more fit, 20 do not.
std::string gathered_data(size_t last) {
  std::string input;
  for (int i = 0; i < 4; ++i) input += "data:" + std::string(1048570, static_cast<char>('a' + i)) + "\n";
  return input + "data:" + std::string(last, 'z') + "\n\n";
}

TEST(DecodeLimits, DataUpToItsLimitIsGathered) {
  const std::string input = gathered_data(19);
  auto whole = decode_pieces({input});
  ASSERT_TRUE(whole.has_value());
  ASSERT_EQ(whole->size(), 1u);
  // The check counts 4,194,284 + 19 = 4,194,303, which still fits. The LF added after the last
  // value is taken off again when the event ends, so that is also the final size.
  EXPECT_EQ((*whole)[0].data.size(), 4194303u);
  // A filler line is 5 + 1,048,570 + 1 = 1,048,576 bytes long, so the mark is the offset where the
  // fifth line starts.
  expect_at_every_cut(input, whole, {size_t{4} * 1048576});
}

TEST(DecodeLimits, DataPastItsLimitFailsTheStream) {
  expect_at_every_cut(gathered_data(20), std::unexpected(SseLimit::DataTooLong), {size_t{4} * 1048576});
}

TEST(DecodeLimits, AFailureDropsTheEventsTheCallHadCompleted) {
  SseDecoder decoder;
  // The first event is complete before the second line, 5 bytes over the limit, fails the call;
  // the error result has no room for events.
  const std::string input = "data: early\n\ndata:" + std::string(kLongestSseLine, 'v') + "\n\n";
  EXPECT_FALSE(decode_sse(decoder, input).has_value());
}

}  // namespace
}  // namespace mor::ai
