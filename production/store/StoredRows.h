#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"
#include "production/store/ProductionStore.h"
#include "production/store/SqlDatabase.h"

// How rows of the store's tables become values: every reader of the store
// selects these columns in this order.
namespace tovrin::production::store {

inline constexpr std::string_view kBlockColumns =
    "id, series, start_code, code_count, step, state, station, burner, burner_id, drawn, used, reason";
inline constexpr std::string_view kOperationColumns =
    "id, recorded, station, host, user_name, version, operation, chip, source, source_sha256, image_bytes,"
    " qvb_checksum, rom_checksum, flags, rolling_start, rolling_step, rolling_addresses, burner, burner_id,"
    " firmware, outcome, message, packets, resends, ms, verified, block_id, serial_start, serial_count, "
    "serial_step";

// A column's value, or 0, "" and nothing for NULL and other kinds.
inline int64_t Integer(const SqlRow& row, std::size_t column) {
    return AsInteger(row.at(column)).value_or(0);
}
inline std::string Text(const SqlRow& row, std::size_t column) {
    return AsText(row.at(column)).value_or("");
}
template <class T>
std::optional<T> Optional(const SqlRow& row, std::size_t column) {
    if (auto number = AsInteger(row.at(column))) return static_cast<T>(*number);
    return std::nullopt;
}

// A block row whose codes would pass the 32-bit end (edited by hand) is an error.
Result<StoredBlock> BlockFrom(const SqlRow& row);
Result<std::vector<StoredBlock>> BlocksFrom(Result<std::vector<SqlRow>> rows);
Result<StoredOperation> OperationFrom(const SqlRow& row);
Result<std::vector<StoredOperation>> OperationsFrom(Result<std::vector<SqlRow>> rows);

}  // namespace tovrin::production::store
