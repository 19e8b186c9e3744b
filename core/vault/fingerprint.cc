/*
 * Feeds a query's values one by one into a single SHA-256 and counts the rows. Row order changes
 * the digest, so a query meant for comparing needs a fixed ORDER BY.
 */
#include "core/vault/fingerprint.h"

#include <cstring>

#include "core/base/hash.h"

namespace mor {

namespace {
// Shifting gives the low byte first on any machine: 0x0102 is fed as 02 01 and six zeros.
void feed_u64(Sha256& h, uint64_t v) {
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  h.update(b, 8);
}
void feed_type(Sha256& h, unsigned char type) { h.update(&type, 1); }
}  // namespace

Result<TableFingerprint> table_fingerprint(sql::Connection& conn, std::string_view query) {
  MOR_ASSIGN(auto stmt, conn.prepare(query));
  Sha256 hash;
  TableFingerprint fp;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    ++fp.rows;
    sqlite3_stmt* s = stmt.raw();
    for (int col = 0; col < stmt.column_count(); ++col) {
      switch (sqlite3_column_type(s, col)) {
        case SQLITE_NULL:
          feed_type(hash, 0x00);
          break;
        case SQLITE_INTEGER:
          feed_type(hash, 0x01);
          feed_u64(hash, static_cast<uint64_t>(sqlite3_column_int64(s, col)));
          break;
        case SQLITE_FLOAT: {
          double d = sqlite3_column_double(s, col);
          uint64_t bits;
          // Copies the exact bits, so 0.0 and -0.0 hash differently.
          std::memcpy(&bits, &d, 8);
          feed_type(hash, 0x02);
          feed_u64(hash, bits);
          break;
        }
        case SQLITE_TEXT: {
          auto* p = sqlite3_column_text(s, col);
          // Asked for after the text, because fetching the text may convert the value and change
          // its length.
          size_t n = static_cast<size_t>(sqlite3_column_bytes(s, col));
          feed_type(hash, 0x03);
          // The length keeps neighbours apart: "ab", "c" and "a", "bc" would otherwise feed the
          // same letters.
          feed_u64(hash, n);
          hash.update(p, n);
          break;
        }
        default: {
          const void* p = sqlite3_column_blob(s, col);
          size_t n = static_cast<size_t>(sqlite3_column_bytes(s, col));
          feed_type(hash, 0x04);
          feed_u64(hash, n);
          // SQLite gives a null pointer for an empty blob; its type and zero length are already
          // fed.
          if (n) hash.update(p, n);
          break;
        }
      }
    }
  }
  fp.digest = hash.finish();
  return fp;
}

}  // namespace mor
