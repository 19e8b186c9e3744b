// A table fingerprint: the row count and one SHA-256 over every column of
// every row of a query, in the query's order. Each value is fed as a type byte
// then its bytes: NULL 0x00; integer 0x01 + 8 bytes LE; real 0x02 + the double's
// 8 bytes LE; text 0x03 + length (8 bytes LE) + UTF-8; blob 0x04 + length + bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/sql/connection.h"

namespace mor {

struct TableFingerprint {
  int64_t rows = 0;
  std::array<unsigned char, 32> digest{};
  bool operator==(const TableFingerprint&) const = default;
};

Result<TableFingerprint> table_fingerprint(sql::Connection& conn, std::string_view query);

}  // namespace mor
