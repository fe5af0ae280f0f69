/*
 * Turns rows selected with kBlockColumns or kOperationColumns into StoredBlock and StoredOperation
 * values, by column position. Block rows are checked so that their codes stay inside the 32-bit
 * range. Operation rows tolerate NULLs, mapping them to zero, empty text or absent optional
 * fields. The list forms pass a failed query's error through and stop at the first bad row.
 */
#include "production/store/StoredRows.h"

#include <algorithm>
#include <charconv>

#include "production/SerialBlocks.h"

namespace tovrin::production::store {
namespace {

// Reads comma-separated hex addresses. Items that fail to parse or exceed 0xFFFF are skipped, not
// reported. Example: "1A,zz,10000,FF" gives {0x1A, 0xFF}.
std::vector<uint16_t> AddressesFrom(std::string_view text) {
    std::vector<uint16_t> addresses;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        unsigned value = 0;
        if (std::from_chars(item.data(), item.data() + item.size(), value, 16).ec == std::errc{} &&
            value <= 0xFFFF)
            addresses.push_back(static_cast<uint16_t>(value));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return addresses;
}

}  // namespace

Result<StoredBlock> BlockFrom(const SqlRow& row) {
    // Twelve is the number of columns in kBlockColumns.
    if (row.size() < 12) return Error{"a block row of the wrong shape"};
    StoredBlock block;
    block.id = Integer(row, 0);
    block.series = Text(row, 1);
    const int64_t start = Integer(row, 2), count = Integer(row, 3), step = Integer(row, 4);
    // Negative values, and counts or steps at or past kRollingCodeEnd, are rejected before the
    // unsigned casts. LastCodeOf must also yield a last code for the block's start, count and
    // step.
    if (start < 0 || count < 0 || step < 0 || count >= kRollingCodeEnd || step >= kRollingCodeEnd ||
        !LastCodeOf(static_cast<uint64_t>(start), static_cast<uint64_t>(count), static_cast<uint64_t>(step)))
        return Error{"block " + std::to_string(block.id) +
                     " holds codes past the 32-bit end (edited by hand?)"};
    block.start = static_cast<uint32_t>(start);
    block.count = static_cast<uint32_t>(count);
    block.step = static_cast<uint32_t>(step);
    block.state = Text(row, 5);
    block.station = Text(row, 6);
    block.burner = Text(row, 7);
    block.burnerId = Optional<uint32_t>(row, 8);
    block.time = Text(row, 9);
    block.used = Optional<uint32_t>(row, 10);
    block.reason = Text(row, 11);
    return block;
}

Result<std::vector<StoredBlock>> BlocksFrom(Result<std::vector<SqlRow>> rows) {
    if (!rows) return rows.error();
    std::vector<StoredBlock> blocks;
    for (const SqlRow& row : *rows) {
        auto block = BlockFrom(row);
        if (!block) return block.error();
        blocks.push_back(std::move(*block));
    }
    return blocks;
}

Result<StoredOperation> OperationFrom(const SqlRow& row) {
    // Thirty is the number of columns in kOperationColumns.
    if (row.size() < 30) return Error{"an operation row of the wrong shape"};
    StoredOperation stored;
    stored.id = Integer(row, 0);
    AuditRecord& r = stored.record;
    r.time = Text(row, 1);
    stored.station = Text(row, 2);
    r.host = Text(row, 3);
    r.user = Text(row, 4);
    r.version = Text(row, 5);
    r.operation = Text(row, 6);
    r.chip = Text(row, 7);
    r.source = AsText(row.at(8));
    r.sourceSha256 = AsText(row.at(9));
    // A negative stored size is clamped to zero before the unsigned cast.
    r.imageBytes = static_cast<std::size_t>(std::max<int64_t>(0, Integer(row, 10)));
    r.qvbChecksum = Optional<uint16_t>(row, 11);
    r.romChecksum = Optional<uint16_t>(row, 12);
    r.flags = static_cast<uint8_t>(Integer(row, 13));
    // A rolling code is present only when rolling_start is non-NULL. A NULL step then reads as 0.
    if (auto start = Optional<uint32_t>(row, 14))
        r.rollingCode =
            RollingCodeRecord{*start, Optional<uint32_t>(row, 15).value_or(0), AddressesFrom(Text(row, 16))};
    r.burner = Text(row, 17);
    r.burnerId = Optional<uint32_t>(row, 18);
    r.firmware = AsText(row.at(19));
    // Only the text "ok" counts as success. Any other outcome, or NULL, is a failure.
    r.ok = Text(row, 20) == "ok";
    r.message = Text(row, 21);
    r.packets = static_cast<std::size_t>(std::max<int64_t>(0, Integer(row, 22)));
    r.resends = static_cast<std::size_t>(std::max<int64_t>(0, Integer(row, 23)));
    r.ms = Integer(row, 24);
    // A NULL verified column leaves r.verified as the record had it. Any nonzero integer means
    // true.
    if (auto verified = AsInteger(row.at(25))) r.verified = *verified != 0;
    stored.blockId = AsInteger(row.at(26));
    // The serial block exists only with a serial_start. A NULL count or step reads as 0.
    if (auto start = Optional<uint32_t>(row, 27))
        r.serialBlock = SerialBlockRecord{*start, Optional<uint32_t>(row, 28).value_or(0),
                                          Optional<uint32_t>(row, 29).value_or(0)};
    return stored;
}

Result<std::vector<StoredOperation>> OperationsFrom(Result<std::vector<SqlRow>> rows) {
    if (!rows) return rows.error();
    std::vector<StoredOperation> operations;
    // Each row yields one operation, so the vector is sized once.
    operations.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        auto operation = OperationFrom(row);
        if (!operation) return operation.error();
        operations.push_back(std::move(*operation));
    }
    return operations;
}

}  // namespace tovrin::production::store
