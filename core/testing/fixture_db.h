// Databases at a chosen schema version, built by running the migration texts
// (and their data steps) up to that version, for upgrade and trigger tests.
#pragma once

#include <filesystem>

#include "core/sql/connection.h"

namespace mor::testing {

inline constexpr std::string_view kTestDevice = "device-test";

// Opens (creating) a read-write database at `path` and migrates it to `version`.
sql::Connection open_at_version(const std::filesystem::path& path, int64_t version);
// Migrates an open fixture further, to `version`; returns the error text or "" on success.
std::string upgrade_to(sql::Connection& conn, int64_t version);

// Runs SQL that must succeed (fixture setup); fails the current test otherwise.
void must_exec(sql::Connection& conn, std::string_view sql);
// Runs SQL that must fail; gives SQLite's message.
std::string exec_error(sql::Connection& conn, std::string_view sql);
int64_t query_int(sql::Connection& conn, std::string_view sql);
std::string query_text(sql::Connection& conn, std::string_view sql);

}  // namespace mor::testing
