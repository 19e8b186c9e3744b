/*
 * Writes small weights files into a scratch folder and reads them back through the table,
 * comparing error texts word for word and floats exactly. Failures are driven by a table of cases,
 * some of which must fail while the file is opened and the others only when a tensor is asked for.
 * The remaining tests cover what the reader accepts: the longest header, members that are not
 * usable tensors, tensors without elements and repeated names.
 */
#include "embed/safetensors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "embed/testing/synthetic_model.h"

namespace mor::embed {
namespace {

using testing::ScratchFolder;
using testing::weights_file_bytes;
using testing::write_file;

// Gives the floats' bytes as the host stores them, four for each value.
std::string floats(std::initializer_list<float> values) {
  std::string out(values.size() * 4, '\0');
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

// An empty `tensor` means that opening must already fail. Otherwise opening must succeed, and
// asking for that tensor with `shape` must give the error.
struct WeightsCase {
  const char* what;
  std::string bytes;     // the whole file
  std::string tensor;    // the tensor asked for, when the header is read
  std::vector<uint64_t> shape;
  std::string expected;  // the error text
};

// Writes `n` whatever the size of `rest`, so a case can claim a header length that its file does
// not have; weights_file_bytes takes the true length.
std::string with_length(uint64_t n, std::string_view rest) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out.append(rest);
}

// The tensor is named `t`, the name that the cases below ask for.
std::string one_tensor(const nlohmann::json& entry, std::string_view data = "") {
  return weights_file_bytes(nlohmann::json{{"t", entry}}.dump(), data);
}

TEST(WeightsReader, GivesEachFailureItsText) {
  // Exactly the data that a tensor of shape {2} needs, so cases that use it fail for their offsets
  // or shape and not for want of bytes.
  const std::string eight = floats({1, 2});
  // The last four cases all span 8 bytes, as shape {2} wants, so they pass the size check and fail
  // later. Offsets 4 to 12 run out after 4 of the 8 bytes there are. A begin of 2^62 is still a
  // valid file position, so the read itself finds the end. 2^63 does not fit a signed 64-bit
  // position, and 2^64 - 9 would wrap once the start of the data is added.
  std::vector<WeightsCase> cases{
      {"too short to hold a length", std::string("\x01\x00\x00", 3), "", {},
       "the model file is not readable: the file ends early"},
      {"a header length of 0", with_length(0, "{}"), "", {}, "the model file has no valid header"},
      {"a header length over 16 MiB", with_length(16'777'217, "{}"), "", {}, "the model file has no valid header"},
      {"a header shorter than its length", with_length(100, "{}"), "", {},
       "the model file is cut short: the file ends early"},
      {"a header that is not JSON", weights_file_bytes("{\"t\":", ""), "", {}, "the model file header is not valid"},
      {"a header followed by another byte", weights_file_bytes("{} x", ""), "", {},
       "the model file header is not valid"},
      {"a header that is not an object", weights_file_bytes("[1, 2]", ""), "", {},
       "the model file header is not valid"},
      {"a shape that is not a list", one_tensor({{"dtype", "F32"}, {"shape", 2}, {"data_offsets", {0, 8}}}), "", {},
       "a tensor has no shape"},
      {"offsets that are not a list", one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", "0-8"}}), "", {},
       "a tensor has no data"},
      {"one offset", one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {0}}}), "", {}, "bad offset"},
      {"a negative offset", one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {0, -8}}}), "", {},
       "bad offset"},
      {"a fractional offset", one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {0, 8.5}}}), "", {},
       "bad offset"},
      {"a tensor of another dtype", one_tensor({{"dtype", "F16"}, {"shape", {2}}, {"data_offsets", {0, 4}}}, "abcd"),
       "t", {2}, "the model file lacks `t`"},
      {"a tensor of another shape", one_tensor({{"dtype", "F32"}, {"shape", {2, 768}}, {"data_offsets", {0, 8}}}, eight),
       "t", {2, 384}, "`t` has shape [2, 768], expected [2, 384]"},
      {"a shape of another length", one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {0, 8}}}, eight), "t",
       {2, 1}, "`t` has shape [2], expected [2, 1]"},
      {"offsets 4 bytes short", one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {0, 4}}}, eight), "t",
       {2}, "`t` has the wrong size"},
      {"an end below its begin", one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {16, 8}}}, eight), "t",
       {2}, "`t` has the wrong size"},
      {"offsets past the end", one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {4, 12}}}, eight), "t",
       {2}, "the model file is cut short: the file ends early"},
      {"offsets far past the end",
       one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {1ull << 62, (1ull << 62) + 8}}}, eight), "t",
       {2}, "the model file is cut short: the file ends early"},
      {"offsets beyond any file position",
       one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {1ull << 63, (1ull << 63) + 8}}}, eight), "t",
       {2}, "the model file is cut short: the offset lies past the end of the file"},
      {"a begin that overflows",
       one_tensor({{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {~0ull - 8, ~0ull}}}, eight), "t", {2},
       "the model file is cut short: the offset lies past the end of the file"},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto path = folder.path() / "w.safetensors";
    // Each case overwrites the same file; write_file truncates it first, so nothing of a longer
    // earlier case stays behind.
    write_file(path, c.bytes);
    auto table = TensorTable::open(path);
    if (c.tensor.empty()) {
      ASSERT_FALSE(table);
      EXPECT_EQ(table.error(), c.expected);
      continue;
    }
    // A case that names a tensor must get past the header, or it would test the wrong step.
    ASSERT_TRUE(table) << table.error();
    auto values = tensor(*table, c.tensor, c.shape);
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error(), c.expected);
  }
}

TEST(WeightsReader, ReportsAMissingFileWithTheSystemsText) {
  ScratchFolder folder;
  auto table = TensorTable::open(folder.path() / "absent.safetensors");
  ASSERT_FALSE(table);
  // The part after the colon is the system's own text for the error number.
  EXPECT_EQ(table.error(), "cannot open the model file: No such file or directory");
}

TEST(WeightsReader, AcceptsAHeaderOfExactlySixteenMebibytesPaddedWithWhiteSpace) {
  std::string header = R"({"t": {"dtype": "F32", "shape": [2], "data_offsets": [0, 8]}})";
  // The four characters that JSON counts as white space, so each is shown to be accepted after the
  // value.
  header += " \t\r\n";
  // Fills up with spaces to the limit itself; one byte more is the case that
  // GivesEachFailureItsText expects to be refused.
  header.resize(kMaxHeaderLength, ' ');
  ScratchFolder folder;
  auto path = folder.path() / "w.safetensors";
  write_file(path, weights_file_bytes(header, floats({0.5f, -2.25f})));
  auto table = TensorTable::open(path);
  ASSERT_TRUE(table) << table.error();
  // 8 + 16,777,216 = 16,777,224, so the padding counts as header and the data starts after it.
  EXPECT_EQ(table->data_start(), 8 + kMaxHeaderLength);
  auto values = tensor(*table, "t", std::vector<uint64_t>{2});
  ASSERT_TRUE(values) << values.error();
  EXPECT_EQ(*values, (std::vector<float>{0.5f, -2.25f}));
}

TEST(WeightsReader, ReadsTensorsAtTheirOffsetsAndSkipsWhatIsNotATensor) {
  // Only `later` and `first` become entries. `later` has a third offset, which is ignored. `first`
  // has a dimension that is no number and is kept as 0. `half` has a bad shape and bad offsets,
  // but its dtype rules it out before those are looked at.
  nlohmann::json header{
      {"__metadata__", {{"format", "pt"}}},
      {"note", "not an object"},
      {"later", {{"dtype", "F32"}, {"shape", {2}}, {"data_offsets", {8, 16, 99}}}},
      {"first", {{"dtype", "F32"}, {"shape", {"two", 2}}, {"data_offsets", {0, 0}}}},
      {"half", {{"dtype", "F16"}, {"shape", 7}, {"data_offsets", "none"}}},
  };
  ScratchFolder folder;
  auto path = folder.path() / "w.safetensors";
  write_file(path, weights_file_bytes(header.dump(), floats({1, 2, 3, 4})));
  auto table = TensorTable::open(path);
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(table->entries().size(), 2u);
  EXPECT_EQ(table->entries().at("first").shape, (std::vector<uint64_t>{0, 2}));
  auto later = tensor(*table, "later", std::vector<uint64_t>{2});
  ASSERT_TRUE(later) << later.error();
  // Bytes 8 to 16 of the data hold the third and fourth floats.
  EXPECT_EQ(*later, (std::vector<float>{3, 4}));
  // 0 × 2 elements need 0 bytes, which offsets 0 to 0 give, so this is a success with no values
  // and not an error.
  auto empty = tensor(*table, "first", std::vector<uint64_t>{0, 2});
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->empty());
}

TEST(WeightsReader, LetsALaterMemberOfTheSameNameReplaceAnEarlierOne) {
  // Written as text because a JSON object built in code holds one member per name.
  auto entries = parse_tensor_header(R"({"t": {"dtype": "F32", "shape": [1], "data_offsets": [0, 4]},
                                         "t": {"dtype": "F32", "shape": [1], "data_offsets": [4, 8]}})");
  ASSERT_TRUE(entries) << entries.error();
  // The second member begins at 4, the first at 0.
  EXPECT_EQ(entries->at("t").begin, 4u);
}

}  // namespace
}  // namespace mor::embed
