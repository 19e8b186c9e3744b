/*
 * Turns the header of a weights file into a table of float tensors, and reads the floats of one
 * tensor when asked. Opening reads the length, then the header, and keeps only where each tensor
 * lies; sizes and positions are checked when a tensor is read, so a table can open although one of
 * its entries is unusable. The table owns the file descriptor that those later reads borrow, so it
 * must outlive them. Failures on the way come back as texts, each step putting its own words
 * before the cause.
 */
#include "embed/safetensors.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

namespace mor::embed {

namespace {

constexpr std::string_view kEndOfFile = "the file ends early";

// Reads errno, so call it before anything else can change that.
std::string os_error() { return std::generic_category().message(errno); }

// Reads exactly `size` bytes at `offset`, or says why not.
std::expected<void, std::string> read_at(int fd, uint64_t offset, char* out, uint64_t size) {
  while (size > 0) {
    // Checked on each turn because the offset moves on; a larger value would turn negative in the
    // cast to the signed off_t.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
      return std::unexpected("the offset lies past the end of the file");
    // Asks for at most 1 GiB a call. pread may also return less than asked, and the loop then goes
    // on from where it stopped.
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, 1u << 30));
    ssize_t got = ::pread(fd, out, chunk, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error());
    }
    // Bytes are still wanted here, so 0 can only mean the end of the file.
    if (got == 0) return std::unexpected(std::string(kEndOfFile));
    out += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<uint64_t>(got);
  }
  return {};
}

bool is_non_negative_integer(const nlohmann::json& v) {
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0);
}

// Only for values that passed the check above; a negative one would wrap to a huge number.
uint64_t as_u64(const nlohmann::json& v) {
  return v.is_number_unsigned() ? v.get<uint64_t>() : static_cast<uint64_t>(v.get<int64_t>());
}

}  // namespace

std::string shape_text(std::span<const uint64_t> shape) {
  std::string out = "[";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(shape[i]);
  }
  return out + "]";
}

// The source is left with -1, so its destructor does not close the descriptor that moved here.
TensorTable::TensorTable(TensorTable&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), data_start_(other.data_start_), entries_(std::move(other.entries_)) {}

TensorTable& TensorTable::operator=(TensorTable&& other) noexcept {
  // Moving a table onto itself would otherwise close its own descriptor.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    data_start_ = other.data_start_;
    entries_ = std::move(other.entries_);
  }
  return *this;
}

TensorTable::~TensorTable() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::unordered_map<std::string, TensorEntry, TextHash, std::equal_to<>>, std::string>
parse_tensor_header(std::string_view header) {
  // Strict parse: only JSON white space may follow the value; the parser's own
  // message is dropped.
  auto root = nlohmann::json::parse(header.begin(), header.end(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return std::unexpected("the model file header is not valid");
  std::unordered_map<std::string, TensorEntry, TextHash, std::equal_to<>> entries;
  for (const auto& [name, value] : root.items()) {
    if (name == "__metadata__") continue;
    if (!value.is_object()) continue;
    auto dtype = value.find("dtype");
    // Comes before the shape and offset checks, so a malformed member of another dtype is passed
    // over instead of failing the whole file.
    if (dtype == value.end() || !dtype->is_string() || dtype->get_ref<const std::string&>() != "F32") continue;
    auto shape = value.find("shape");
    if (shape == value.end() || !shape->is_array()) return std::unexpected("a tensor has no shape");
    auto offsets = value.find("data_offsets");
    if (offsets == value.end() || !offsets->is_array()) return std::unexpected("a tensor has no data");
    // Only the first two offsets count; further ones are ignored.
    if (offsets->size() < 2 || !is_non_negative_integer((*offsets)[0]) || !is_non_negative_integer((*offsets)[1]))
      return std::unexpected("bad offset");
    TensorEntry entry;
    entry.shape.reserve(shape->size());
    // A dimension that is not a non-negative integer becomes 0, so ["two", 2] is kept as {0, 2}
    // and matches only a caller who expects a 0 there.
    for (const auto& item : *shape) entry.shape.push_back(is_non_negative_integer(item) ? as_u64(item) : 0);
    entry.begin = as_u64((*offsets)[0]);
    entry.end = as_u64((*offsets)[1]);
    entries.insert_or_assign(name, std::move(entry));
  }
  return entries;
}

std::expected<TensorTable, std::string> TensorTable::open(const std::filesystem::path& path) {
  TensorTable table;
  // From here on the table holds the descriptor, so each early return below closes it.
  table.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (table.fd_ < 0) return std::unexpected("cannot open the model file: " + os_error());

  unsigned char length_bytes[8];
  if (auto read = read_at(table.fd_, 0, reinterpret_cast<char*>(length_bytes), 8); !read)
    return std::unexpected("the model file is not readable: " + read.error());
  uint64_t length = 0;
  // Goes from the last byte to the first, so it works whatever the host's byte order: 2C 01 and
  // six zeros give 300.
  for (int i = 7; i >= 0; --i) length = (length << 8) | length_bytes[i];
  // Bounds the length before a buffer of that size is allocated.
  if (length == 0 || length > kMaxHeaderLength) return std::unexpected("the model file has no valid header");

  std::string header(length, '\0');
  if (auto read = read_at(table.fd_, 8, header.data(), length); !read)
    return std::unexpected("the model file is cut short: " + read.error());
  auto entries = parse_tensor_header(header);
  if (!entries) return std::unexpected(entries.error());
  table.entries_ = std::move(*entries);
  table.data_start_ = 8 + length;
  return table;
}

std::expected<std::vector<float>, std::string> tensor(const TensorTable& table, std::string_view name,
                                                      std::span<const uint64_t> shape) {
  auto found = table.entries().find(name);
  if (found == table.entries().end()) return std::unexpected("the model file lacks `" + std::string(name) + "`");
  const TensorEntry& entry = found->second;
  // Given both ends of both ranges, std::equal also compares the lengths: {2} differs from {2, 1}.
  if (!std::equal(entry.shape.begin(), entry.shape.end(), shape.begin(), shape.end()))
    return std::unexpected("`" + std::string(name) + "` has shape " + shape_text(entry.shape) + ", expected " +
                           shape_text(shape));
  // The expected shape comes from the program, so its product cannot overflow.
  uint64_t count = 1;
  for (uint64_t d : shape) count *= d;
  // The order is tested first because the unsigned difference would wrap: offsets 16 and 8 would
  // give a huge size, not -8.
  if (entry.end < entry.begin || entry.end - entry.begin != count * 4)
    return std::unexpected("`" + std::string(name) + "` has the wrong size");
  // Keeps the sum below from wrapping: with the data at 100, a begin of 2^64 - 9 would land at 91,
  // inside the header.
  if (entry.begin > std::numeric_limits<uint64_t>::max() - table.data_start())
    return std::unexpected("the model file is cut short: the offset lies past the end of the file");

  std::vector<float> values(count);
  if (auto read = read_at(table.fd(), table.data_start() + entry.begin, reinterpret_cast<char*>(values.data()),
                          count * 4);
      !read)
    return std::unexpected("the model file is cut short: " + read.error());
  // The file is little-endian, so a big-endian host must swap the four bytes of each float.
  if constexpr (std::endian::native == std::endian::big) {
    for (float& v : values) v = std::bit_cast<float>(std::byteswap(std::bit_cast<uint32_t>(v)));
  }
  return values;
}

}  // namespace mor::embed
