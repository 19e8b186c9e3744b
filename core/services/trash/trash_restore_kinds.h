// The restore of each kind, inside the write trash_restore opened. Every
// restored row gets deleted_at NULL, updated_at = now and rev + 1, and one
// "put"; contexts, thoughts, references, checkpoints and Inbox items record
// rev 0 there, notebooks and notes their new rev.
#pragma once

#include <string_view>

#include "core/vault/write_tx.h"

namespace mor::trash_detail {

Status restore_context(WriteTx& tx, std::string_view id);
Status restore_entry(WriteTx& tx, std::string_view id);
Status restore_capture(WriteTx& tx, std::string_view id);
Status restore_notebook(WriteTx& tx, std::string_view id);
Status restore_note(WriteTx& tx, std::string_view id);

}  // namespace mor::trash_detail
