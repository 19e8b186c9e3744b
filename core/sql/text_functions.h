// SQL functions every connection gets. has_text(x) is 1 when x holds a
// character that is not Unicode white space (SQL's trim removes blanks only),
// else 0; NULL holds none. It is deterministic, so indexes and views may use it.
#pragma once

#include <sqlite3.h>

namespace mor::sql {

int register_text_functions(sqlite3* db);

}  // namespace mor::sql
