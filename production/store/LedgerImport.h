#pragma once

#include <cstddef>
#include <string_view>

#include "platform/system/Result.h"
#include "production/store/SqlDatabase.h"

// The old JSON serial ledger's blocks, taken into a series of the store.
namespace tovrin::production::store {

// The old JSON serial ledger refused to grow past 32 MiB; room to spare.
inline constexpr std::size_t kMaxLedgerImportBytes = 64u << 20;
// A ledger goes in by transactions of this many blocks, so stations drawing
// meanwhile never wait long for the write lock.
inline constexpr std::size_t kLedgerBlocksPerTransaction = 1000;

// Takes the ledger's blocks into a series, as issued. Refused when any of
// them meets a block the series already has.
Result<std::size_t> ImportLedger(SqlDatabase& db, std::string_view ledgerText, std::string_view series,
                                 std::string_view station);

}  // namespace tovrin::production::store
