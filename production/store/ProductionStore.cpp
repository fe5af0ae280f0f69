#include "production/store/ProductionStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "production/SerialBlocks.h"
#include "production/store/PostgresDatabase.h"
#include "production/store/SqliteDatabase.h"
#include "production/store/StationName.h"
#include "production/store/StoredRows.h"

namespace tovrin::production::store {
namespace {

constexpr std::string_view kApplication = "tovrin";

// Each migration takes the store from the version before it to its own.
// {id} stands for the engine's row-number column: the one DDL difference.
struct Migration {
    int version;
    std::vector<std::string_view> statements;
};

const std::vector<Migration>& Migrations() {
    static const std::vector<Migration> migrations = {
        {1,
         {
             "CREATE TABLE serial_series (name TEXT PRIMARY KEY, next_start BIGINT NOT NULL, created TEXT "
             "NOT NULL)",
             "CREATE TABLE serial_blocks (id {id}, series TEXT NOT NULL REFERENCES serial_series (name),"
             " start_code BIGINT NOT NULL, code_count BIGINT NOT NULL, step BIGINT NOT NULL, state TEXT NOT "
             "NULL,"
             " station TEXT NOT NULL, burner TEXT NOT NULL, burner_id BIGINT, drawn TEXT NOT NULL, used "
             "BIGINT,"
             " reason TEXT NOT NULL, changed TEXT NOT NULL)",
             "CREATE INDEX serial_blocks_by_start ON serial_blocks (series, start_code)",
             "CREATE INDEX serial_blocks_by_code ON serial_blocks (start_code)",
             "CREATE TABLE operations (id {id}, recorded TEXT NOT NULL, station TEXT NOT NULL, host TEXT NOT "
             "NULL,"
             " user_name TEXT NOT NULL, version TEXT NOT NULL, operation TEXT NOT NULL, chip TEXT NOT NULL,"
             " source TEXT, source_sha256 TEXT, image_bytes BIGINT NOT NULL, qvb_checksum BIGINT,"
             " rom_checksum BIGINT, flags BIGINT NOT NULL, rolling_start BIGINT, rolling_step BIGINT,"
             " rolling_addresses TEXT, burner TEXT NOT NULL, burner_id BIGINT, firmware TEXT,"
             " outcome TEXT NOT NULL, message TEXT NOT NULL, packets BIGINT NOT NULL, resends BIGINT NOT "
             "NULL,"
             " ms BIGINT NOT NULL, verified BIGINT, block_id BIGINT REFERENCES serial_blocks (id),"
             " serial_start BIGINT, serial_count BIGINT, serial_step BIGINT)",
             "CREATE INDEX operations_by_time ON operations (recorded)",
             "CREATE INDEX operations_by_station ON operations (station, id)",
             "CREATE INDEX operations_by_block ON operations (block_id)",
         }},
        // Lets a trace and a draw bound their scans of start codes by the
        // widest block's span, instead of reading every block of a series.
        {2, {"CREATE INDEX serial_blocks_by_span ON serial_blocks ((code_count * step))"}},
    };
    return migrations;
}

std::string WithRowId(std::string_view statement, std::string_view rowId) {
    std::string text(statement);
    for (std::size_t at; (at = text.find("{id}")) != std::string::npos;) text.replace(at, 4, rowId);
    return text;
}

// Texts from outside (a firmware string, an 8-bit chip name) need not be
// UTF-8, which PostgreSQL insists on: bad bytes become U+FFFD, as in the log.
std::string AsUtf8(std::string_view text) {
    const nlohmann::json value = std::string(text);
    const std::string quoted = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

SqlValue OrNull(const std::optional<std::string>& text) {
    return text ? SqlValue(AsUtf8(*text)) : SqlValue(std::monostate{});
}
template <class T>
SqlValue OrNull(const std::optional<T>& number) {
    return number ? SqlValue(static_cast<int64_t>(*number)) : SqlValue(std::monostate{});
}

std::string AddressesText(const std::vector<uint16_t>& addresses) {
    std::string text;
    char item[8];
    for (uint16_t address : addresses) {
        std::snprintf(item, sizeof item, "%04X", address);
        if (!text.empty()) text += ',';
        text += item;
    }
    return text;
}

// Rolls back whatever the scope began unless it was committed.
class WriteScope {
public:
    explicit WriteScope(SqlDatabase& database) : database_(database) {}
    ~WriteScope() {
        if (!committed_) database_.Rollback();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    Status Commit() {
        Status committed = database_.Commit();
        committed_ = committed.ok();
        return committed;
    }

private:
    SqlDatabase& database_;
    bool committed_ = false;
};

// The schema version a store holds, nothing for an empty database, or why
// the database is someone else's. Reads only, so it can run on a read-only
// connection.
Result<std::optional<int>> StoredVersion(SqlDatabase& db) {
    const std::string& name = db.Display();
    auto tables = db.TableNames();
    if (!tables) return tables.error();
    const bool ours = std::find(tables->begin(), tables->end(), "tovrin_store") != tables->end();
    if (!ours) {
        if (!tables->empty())
            return Error{name + ": not a Tovrin production store (it holds other tables, such as \"" +
                         AsUtf8(tables->front()) + "\")"};
        return std::optional<int>{};
    }
    auto rows = db.Query("SELECT name, value FROM tovrin_store");
    if (!rows) return rows.error();
    std::optional<std::string> application, version;
    for (const SqlRow& row : *rows) {
        if (Text(row, 0) == "application") application = Text(row, 1);
        if (Text(row, 0) == "schema_version") version = Text(row, 1);
    }
    if (application != kApplication || !version)
        return Error{name + ": not a Tovrin production store (its tovrin_store table names no version)"};
    int number = 0;
    if (std::from_chars(version->data(), version->data() + version->size(), number).ec != std::errc{} ||
        number < 1)
        return Error{name + ": schema version \"" + AsUtf8(*version) + "\" is not one Tovrin writes"};
    if (number > kSchemaVersion)
        return Error{name + ": written by a newer Tovrin (schema version " + std::to_string(number) +
                     "; this one knows up to " + std::to_string(kSchemaVersion) + "); nothing was changed"};
    return std::optional<int>{number};
}

}  // namespace

Status CheckSeriesName(std::string_view name) {
    if (name.empty()) return Error{"a serial series needs a name"};
    if (name.size() > kMaxSeriesNameLength)
        return Error{"a serial series name is at most " + std::to_string(kMaxSeriesNameLength) +
                     " characters"};
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain)
            return Error{"the serial series \"" + AsUtf8(name) +
                         "\" may hold only letters, digits, '.', '_' and '-'"};
    }
    return Status::Ok();
}

Result<ProductionStore> ProductionStore::Open(const StoreLocation& location, Access access) {
    const bool readOnly = access == Access::ReadOnly;
    if (location.engine == StoreLocation::Engine::Sqlite && !readOnly) {
        // A writer switches the file to WAL as it opens, which rewrites its
        // header and leaves files beside it: whose file it is is settled
        // first, on a connection that cannot change it.
        std::error_code error;
        if (std::filesystem::exists(location.target, error)) {
            auto reader = OpenSqliteDatabase(location.target, location.display, true);
            if (!reader) return reader.error();
            if (auto seen = StoredVersion(**reader); !seen) return seen.error();
        }
    }
    auto database = location.engine == StoreLocation::Engine::Postgres
                        ? OpenPostgresDatabase(location.target, location.display, readOnly)
                        : OpenSqliteDatabase(location.target, location.display, readOnly);
    if (!database) return database.error();
    return Open(std::move(*database), access);
}

Result<ProductionStore> ProductionStore::Open(std::unique_ptr<SqlDatabase> database, Access access) {
    ProductionStore store(std::move(database));
    if (Status prepared = store.PrepareSchema(access); !prepared) return prepared.error();
    return store;
}

ProductionStore::~ProductionStore() = default;

Status ProductionStore::PrepareSchema(Access access) {
    SqlDatabase& db = *database_;
    const std::string& name = db.Display();
    // Read the version without a write lock first: the common case is a
    // store that is up to date, and a reader must not need write access.
    const auto versionOf = [&db] { return StoredVersion(db); };
    auto seen = versionOf();
    if (!seen) return seen.error();
    if (*seen == kSchemaVersion) return Status::Ok();
    if (access == Access::ReadOnly)
        return Error{name + (*seen ? ": schema version " + std::to_string(**seen) + " needs migrating"
                                   : std::string(": holds no production store yet"))};

    if (Status begun = db.BeginSchemaChange(); !begun) return begun;
    WriteScope scope(db);
    // Another process may have created or migrated it while we waited.
    seen = versionOf();
    if (!seen) return seen.error();
    int version = seen->value_or(0);
    if (version == 0) {
        if (Status made =
                db.Execute("CREATE TABLE tovrin_store (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
            !made)
            return made;
        if (Status named = db.Execute("INSERT INTO tovrin_store (name, value) VALUES ('application', $1),"
                                      " ('schema_version', '0')",
                                      {std::string(kApplication)});
            !named)
            return named;
    }
    for (const Migration& migration : Migrations()) {
        if (migration.version <= version) continue;
        for (std::string_view statement : migration.statements)
            if (Status ran = db.Execute(WithRowId(statement, db.RowIdColumn())); !ran) return ran;
        version = migration.version;
    }
    if (Status stamped = db.Execute("UPDATE tovrin_store SET value = $1 WHERE name = 'schema_version'",
                                    {std::to_string(version)});
        !stamped)
        return stamped;
    return scope.Commit();
}

Result<std::vector<StoredBlock>> ProductionStore::DrawBlocks(const DrawRequest& request) {
    SqlDatabase& db = *database_;
    const std::string& name = db.Display();
    if (Status named = CheckSeriesName(request.series); !named) return named.error();
    if (Status named = CheckStationName(request.station); !named) return named.error();
    if (request.count == 0) return Error{"a serial block needs at least one rolling code"};
    if (request.step == 0) return Error{"a rolling-code step of 0 gives every chip the same code"};
    if (request.burners.empty()) return std::vector<StoredBlock>{};

    const std::string time = UtcTimestamp();
    if (Status begun = db.BeginWrite(); !begun) return begun.error();
    WriteScope scope(db);
    if (Status made = db.Execute("INSERT INTO serial_series (name, next_start, created) VALUES ($1, $2, $3)"
                                 " ON CONFLICT (name) DO NOTHING",
                                 {request.series, int64_t{request.initial}, time});
        !made)
        return made.error();
    // The update takes the series' row lock on PostgreSQL (SQLite's write
    // transaction holds the whole file): drawers queue here.
    auto locked =
        db.Query("UPDATE serial_series SET next_start = next_start WHERE name = $1 RETURNING next_start",
                 {request.series});
    if (!locked) return locked.error();
    if (locked->empty()) return Error{name + ": the serial series \"" + request.series + "\" vanished"};
    // A counter edited by hand, or a store restored from an old copy, must
    // not hand out codes a block already holds: start past every block.
    auto reach = ReachOfSeries(request.series);
    if (!reach) return reach.error();
    int64_t next = std::max(Integer(locked->front(), 0), *reach);

    std::vector<StoredBlock> drawn;
    for (const BlockRequest& burner : request.burners) {
        const std::optional<uint32_t> last =
            next < 0 ? std::nullopt : LastCodeOf(static_cast<uint64_t>(next), request.count, request.step);
        if (!last)
            return Error{name + ": a block of " + std::to_string(request.count) + " codes in steps of " +
                         std::to_string(request.step) + " from " + std::to_string(next) +
                         " would pass the 32-bit end of series \"" + request.series +
                         "\"; nothing was drawn"};
        auto inserted = db.Query(
            "INSERT INTO serial_blocks (series, start_code, code_count, step, state, station, burner, "
            "burner_id,"
            " drawn, used, reason, changed) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, NULL, '', $9) "
            "RETURNING id",
            {request.series, next, int64_t{request.count}, int64_t{request.step}, std::string(kBlockReserved),
             AsUtf8(request.station), AsUtf8(burner.burner), OrNull(burner.burnerId), time});
        if (!inserted) return inserted.error();
        if (inserted->empty()) return Error{name + ": the new block has no id"};
        StoredBlock block;
        block.id = Integer(inserted->front(), 0);
        block.series = request.series;
        block.start = static_cast<uint32_t>(next);
        block.count = request.count;
        block.step = request.step;
        block.state = kBlockReserved;
        block.station = request.station;
        block.burner = burner.burner;
        block.burnerId = burner.burnerId;
        block.time = time;
        drawn.push_back(std::move(block));
        // Never stored past the end: a full series says so at its next draw.
        next = std::min(int64_t{*last} + request.step, kRollingCodeEnd);
    }
    if (Status moved =
            db.Execute("UPDATE serial_series SET next_start = $2 WHERE name = $1", {request.series, next});
        !moved)
        return moved.error();
    if (Status committed = scope.Commit(); !committed) return committed.error();
    return drawn;
}

Result<int64_t> ProductionStore::ReachOfSeries(const std::string& series) {
    // Only blocks within the widest span below the highest start can reach
    // furthest, so the search stays short however many blocks there are.
    auto highest = database_->Query(
        "SELECT MAX(start_code + code_count * step) FROM serial_blocks WHERE series = $1"
        " AND start_code >= (SELECT MAX(start_code) FROM serial_blocks WHERE series = $1)"
        " - (SELECT MAX(code_count * step) FROM serial_blocks)",
        {series});
    if (!highest) return highest.error();
    // A block past the end can only have been written by hand or by an old
    // build; its reach read back as anything but a whole number must not
    // become 0, which would hand out its codes again.
    const SqlValue reach = highest->empty() ? SqlValue{} : highest->front().at(0);
    if (!std::holds_alternative<std::monostate>(reach) && !AsInteger(reach))
        return Error{database_->Display() + ": series \"" + series +
                     "\" holds a block past the 32-bit end (see serials check); nothing was drawn"};
    return AsInteger(reach).value_or(0);
}

Status ProductionStore::SetState(int64_t blockId, std::string_view from, std::string_view to,
                                 std::optional<uint32_t> used, std::string_view reason) {
    SqlDatabase& db = *database_;
    if (Status begun = db.BeginWrite(); !begun) return begun;
    WriteScope scope(db);
    if (Status changed = ChangeState(blockId, from, to, used, reason); !changed) return changed;
    return scope.Commit();
}

Status ProductionStore::ChangeState(int64_t blockId, std::string_view from, std::string_view to,
                                    std::optional<uint32_t> used, std::string_view reason) {
    SqlDatabase& db = *database_;
    auto rows =
        db.Query("SELECT " + std::string(kBlockColumns) + " FROM serial_blocks WHERE id = $1", {blockId});
    if (!rows) return rows.error();
    if (rows->empty()) return Error{db.Display() + ": no serial block " + std::to_string(blockId)};
    auto block = BlockFrom(rows->front());
    if (!block) return block.error();
    if (block->state != from)
        return Error{"serial block " + std::to_string(blockId) + " is " + block->state + ", not " +
                     std::string(from) + "; it stays as it is"};
    if (used && *used > block->count)
        return Error{"serial block " + std::to_string(blockId) + " holds " + std::to_string(block->count) +
                     " codes; it cannot have used " + std::to_string(*used)};
    if (Status changed =
            db.Execute("UPDATE serial_blocks SET state = $2, used = $3, reason = $4, changed = $5"
                       " WHERE id = $1",
                       {blockId, std::string(to), OrNull(used), AsUtf8(reason), UtcTimestamp()});
        !changed)
        return changed;
    return Status::Ok();
}

Status ProductionStore::RecordOutcomes(std::span<const RecordedOutcome> outcomes, std::string_view station) {
    if (outcomes.empty()) return Status::Ok();
    SqlDatabase& db = *database_;
    if (Status begun = db.BeginWrite(); !begun) return begun;
    WriteScope scope(db);
    for (const RecordedOutcome& outcome : outcomes) {
        if (outcome.blockId) {
            const std::string_view to = outcome.record.ok ? kBlockIssued : kBlockVoid;
            const std::string_view reason = outcome.record.ok ? std::string_view{} : outcome.record.message;
            if (Status changed = ChangeState(*outcome.blockId, kBlockReserved, to, std::nullopt, reason);
                !changed)
                return changed;
        }
        if (auto recorded = RecordOperation(outcome.record, station, outcome.blockId); !recorded)
            return recorded.error();
    }
    return scope.Commit();
}

Status ProductionStore::MarkIssued(int64_t blockId) {
    return SetState(blockId, kBlockReserved, kBlockIssued, std::nullopt, "");
}

Status ProductionStore::MarkVoid(int64_t blockId, std::string_view reason) {
    return SetState(blockId, kBlockReserved, kBlockVoid, std::nullopt, reason);
}

Status ProductionStore::CloseBlock(int64_t blockId, uint32_t used, std::string_view reason) {
    return SetState(blockId, kBlockIssued, kBlockClosed, used, reason);
}

Result<int64_t> ProductionStore::RecordOperation(const AuditRecord& r, std::string_view station,
                                                 std::optional<int64_t> blockId) {
    if (Status named = CheckStationName(station); !named) return named.error();
    const std::optional<uint32_t> rollingStart =
        r.rollingCode ? std::optional<uint32_t>(r.rollingCode->start) : std::nullopt;
    const std::optional<uint32_t> rollingStep =
        r.rollingCode ? std::optional<uint32_t>(r.rollingCode->step) : std::nullopt;
    const std::optional<std::string> addresses =
        r.rollingCode ? std::optional<std::string>(AddressesText(r.rollingCode->addresses)) : std::nullopt;
    const auto& serial = r.serialBlock;
    const std::optional<uint32_t> serialStart =
        serial ? std::optional<uint32_t>(serial->start) : std::nullopt;
    const std::optional<uint32_t> serialCount =
        serial ? std::optional<uint32_t>(serial->count) : std::nullopt;
    const std::optional<uint32_t> serialStep = serial ? std::optional<uint32_t>(serial->step) : std::nullopt;
    const std::optional<int64_t> verified =
        r.verified ? std::optional<int64_t>(*r.verified ? 1 : 0) : std::nullopt;
    auto rows = database_->Query(
        "INSERT INTO operations (recorded, station, host, user_name, version, operation, chip, source,"
        " source_sha256, image_bytes, qvb_checksum, rom_checksum, flags, rolling_start, rolling_step,"
        " rolling_addresses, burner, burner_id, firmware, outcome, message, packets, resends, ms, verified,"
        " block_id, serial_start, serial_count, serial_step) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10,"
        " $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, $22, $23, $24, $25, $26, $27, $28, $29)"
        " RETURNING id",
        {AsUtf8(r.time),
         AsUtf8(station),
         AsUtf8(r.host),
         AsUtf8(r.user),
         AsUtf8(r.version),
         AsUtf8(r.operation),
         AsUtf8(r.chip),
         OrNull(r.source),
         OrNull(r.sourceSha256),
         static_cast<int64_t>(r.imageBytes),
         OrNull(r.qvbChecksum),
         OrNull(r.romChecksum),
         int64_t{r.flags},
         OrNull(rollingStart),
         OrNull(rollingStep),
         OrNull(addresses),
         AsUtf8(r.burner),
         OrNull(r.burnerId),
         OrNull(r.firmware),
         std::string(r.ok ? "ok" : "failed"),
         AsUtf8(r.message),
         static_cast<int64_t>(r.packets),
         static_cast<int64_t>(r.resends),
         r.ms,
         OrNull(verified),
         OrNull(blockId),
         OrNull(serialStart),
         OrNull(serialCount),
         OrNull(serialStep)});
    if (!rows) return rows.error();
    if (rows->empty()) return Error{database_->Display() + ": the new record has no id"};
    return Integer(rows->front(), 0);
}

Result<std::vector<StoredBlock>> ProductionStore::Blocks(const std::optional<std::string>& series) {
    const std::string select = "SELECT " + std::string(kBlockColumns) + " FROM serial_blocks";
    if (series) return BlocksFrom(database_->Query(select + " WHERE series = $1 ORDER BY id", {*series}));
    return BlocksFrom(database_->Query(select + " ORDER BY id"));
}

Result<std::optional<Trace>> ProductionStore::TraceCode(uint32_t code,
                                                        const std::optional<std::string>& series) {
    std::string sql = "SELECT " + std::string(kBlockColumns) +
                      " FROM serial_blocks WHERE start_code <= $1"
                      " AND start_code >= $1 - (SELECT MAX(code_count * step) FROM serial_blocks)"
                      " AND $1 <= start_code + (code_count - 1) * step AND ($1 - start_code) % step = 0";
    SqlParams params{int64_t{code}};
    if (series) {
        sql += " AND series = $2";
        params.emplace_back(*series);
    }
    auto blocks = BlocksFrom(database_->Query(sql + " ORDER BY id DESC", params));
    if (!blocks) return blocks.error();
    if (blocks->empty()) return std::optional<Trace>{};
    Trace trace{blocks->front(), std::nullopt};
    auto rows = database_->Query("SELECT " + std::string(kOperationColumns) +
                                     " FROM operations WHERE block_id = $1 ORDER BY id DESC LIMIT 1",
                                 {trace.block.id});
    if (!rows) return rows.error();
    if (!rows->empty()) {
        auto operation = OperationFrom(rows->front());
        if (!operation) return operation.error();
        trace.operation = std::move(*operation);
    }
    return std::optional<Trace>(std::move(trace));
}

Result<std::vector<StoredOperation>> ProductionStore::Operations(const HistoryQuery& query) {
    std::string sql = "SELECT " + std::string(kOperationColumns) + " FROM operations";
    SqlParams params;
    const auto where = [&](std::string_view condition, SqlValue value) {
        params.push_back(std::move(value));
        sql += params.size() == 1 ? " WHERE " : " AND ";
        sql += condition;
        sql += "$" + std::to_string(params.size());
    };
    if (query.since) where("recorded >= ", *query.since);
    if (query.station) where("station = ", *query.station);
    params.emplace_back(static_cast<int64_t>(std::min<std::size_t>(query.limit, kMaxRowsPerQuery)));
    sql += " ORDER BY id DESC LIMIT $" + std::to_string(params.size());
    return OperationsFrom(database_->Query(sql, params));
}

Result<std::vector<StationYield>> ProductionStore::Yields(const std::optional<std::string>& since) {
    std::string sql =
        "SELECT station, SUM(CASE WHEN outcome = 'ok' THEN 1 ELSE 0 END),"
        " SUM(CASE WHEN outcome = 'ok' THEN 0 ELSE 1 END) FROM operations";
    SqlParams params;
    if (since) {
        sql += " WHERE recorded >= $1";
        params.emplace_back(*since);
    }
    auto rows = database_->Query(sql + " GROUP BY station ORDER BY station", params);
    if (!rows) return rows.error();
    std::vector<StationYield> yields;
    for (const SqlRow& row : *rows) yields.push_back({Text(row, 0), Integer(row, 1), Integer(row, 2)});
    return yields;
}

Result<std::vector<Overlap>> ProductionStore::Overlaps() {
    // Sorted by start, a block overlaps an earlier one exactly when it starts
    // at or before the furthest last code of the blocks before it.
    auto rows = database_->Query(
        "SELECT series, id, previous_id FROM (SELECT series, id, start_code,"
        " MAX(start_code + (code_count - 1) * step) OVER (PARTITION BY series ORDER BY start_code, id"
        " ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING) AS previous_last,"
        " LAG(id) OVER (PARTITION BY series ORDER BY start_code, id) AS previous_id FROM serial_blocks) AS "
        "ordered"
        " WHERE start_code <= previous_last ORDER BY series, id");
    if (!rows) return rows.error();
    std::vector<Overlap> overlaps;
    for (const SqlRow& row : *rows) overlaps.push_back({Text(row, 0), Integer(row, 2), Integer(row, 1)});
    return overlaps;
}

Status ProductionStore::ForEachOperation(const std::function<void(const StoredOperation&)>& visit) {
    // In pages by id, so a store of millions of records never sits in memory.
    constexpr int64_t kPage = 10'000;
    int64_t after = 0;
    for (;;) {
        auto rows = database_->Query("SELECT " + std::string(kOperationColumns) +
                                         " FROM operations WHERE id > $1 ORDER BY id LIMIT $2",
                                     {after, kPage});
        if (!rows) return rows.error();
        for (const SqlRow& row : *rows) {
            auto operation = OperationFrom(row);
            if (!operation) return operation.error();
            after = operation->id;
            visit(*operation);
        }
        if (static_cast<int64_t>(rows->size()) < kPage) return Status::Ok();
    }
}

Result<std::size_t> ProductionStore::ImportLedger(std::string_view ledgerText, std::string_view series,
                                                  std::string_view station) {
    if (Status named = CheckSeriesName(series); !named) return named.error();
    if (Status named = CheckStationName(station); !named) return named.error();
    auto ledger = ParseLedger(ledgerText, series);
    if (!ledger) return ledger.error();
    const std::vector<StoredBlock>* blocks = &ledger->blocks;
    const int64_t next = ledger->next;

    // In start order the ledger's own blocks meet exactly when one starts at
    // or before the last code of the one before it.
    std::vector<const StoredBlock*> byStart;
    for (const StoredBlock& block : *blocks) byStart.push_back(&block);
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const StoredBlock* a, const StoredBlock* b) { return a->start < b->start; });
    for (std::size_t i = 1; i < byStart.size(); ++i)
        if (byStart[i]->start <= byStart[i - 1]->Last())
            return Error{"the ledger's blocks from " + std::to_string(byStart[i - 1]->start) + " and " +
                         std::to_string(byStart[i]->start) + " meet; nothing was imported"};

    // Transactions of bounded size, so stations drawing meanwhile wait for
    // one of them at most. The first moves the series' counter past the
    // whole ledger, so no draw lands in the part still to come.
    SqlDatabase& db = *database_;
    const std::string now = UtcTimestamp();
    std::size_t imported = 0;
    while (imported < blocks->size()) {
        const std::size_t batchEnd = std::min(blocks->size(), imported + kLedgerBlocksPerTransaction);
        if (Status begun = db.BeginWrite(); !begun) return Unfinished(begun.error(), imported);
        WriteScope scope(db);
        if (imported == 0) {
            if (Status made =
                    db.Execute("INSERT INTO serial_series (name, next_start, created) VALUES ($1, $2, "
                               "$3) ON CONFLICT (name) DO NOTHING",
                               {std::string(series), next, now});
                !made)
                return made.error();
            if (Status moved =
                    db.Execute("UPDATE serial_series SET next_start = $2 WHERE name = $1 AND next_start < $2",
                               {std::string(series), next});
                !moved)
                return moved.error();
        }
        for (std::size_t i = imported; i < batchEnd; ++i) {
            const StoredBlock& block = (*blocks)[i];
            if (auto met = BlockMeeting(series, block.start, block.Last()); !met)
                return Unfinished(met.error(), imported);
            else if (*met)
                return Unfinished(
                    Error{"the ledger's block from " + std::to_string(block.start) + " meets block " +
                          std::to_string(**met) + " of series \"" + std::string(series) + "\""},
                    imported);
            if (Status added = db.Execute(
                    "INSERT INTO serial_blocks (series, start_code, code_count, step, state, station, "
                    "burner, "
                    "burner_id, drawn, used, reason, changed)"
                    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, NULL, $10, $11)",
                    {std::string(series), int64_t{block.start}, int64_t{block.count}, int64_t{block.step},
                     std::string(kBlockIssued), AsUtf8(station), AsUtf8(block.burner), OrNull(block.burnerId),
                     AsUtf8(block.time), std::string("imported from a serial ledger"), now});
                !added)
                return Unfinished(added.error(), imported);
        }
        if (Status committed = scope.Commit(); !committed) return Unfinished(committed.error(), imported);
        imported = batchEnd;
    }
    return imported;
}

Result<ProductionStore::Ledger> ProductionStore::ParseLedger(std::string_view ledgerText,
                                                             std::string_view series) {
    const auto ledger = nlohmann::json::parse(ledgerText, nullptr, false);
    if (ledger.is_discarded() || !ledger.is_object() || !ledger.contains("blocks") ||
        !ledger["blocks"].is_array())
        return Error{"not a serial ledger: a JSON object with a \"blocks\" list was expected"};
    std::vector<StoredBlock> blocks;
    std::size_t index = 0;
    for (const auto& item : ledger["blocks"]) {
        ++index;
        const auto number = [&](const char* key) -> std::optional<uint64_t> {
            if (!item.is_object() || !item.contains(key) || !item[key].is_number_unsigned())
                return std::nullopt;
            return item[key].get<uint64_t>();
        };
        const auto start = number("start"), count = number("count"), step = number("step");
        if (!start || !count || !step || *count > kLastRollingCode || *step > kLastRollingCode ||
            !LastCodeOf(*start, *count, *step))
            return Error{"ledger block " + std::to_string(index) +
                         ": start, count and step must be whole numbers whose codes stay within 32 bits"};
        StoredBlock block;
        block.series = std::string(series);
        block.start = static_cast<uint32_t>(*start);
        block.count = static_cast<uint32_t>(*count);
        block.step = static_cast<uint32_t>(*step);
        block.burner = item.value("burner", "");
        if (item.contains("burnerId") && item["burnerId"].is_string()) {
            const std::string id = item["burnerId"].get<std::string>();
            uint32_t value = 0;
            if (std::from_chars(id.data(), id.data() + id.size(), value, 16).ec == std::errc{})
                block.burnerId = value;
        }
        block.time = item.value("time", "");
        blocks.push_back(std::move(block));
    }
    // Where the series goes on: past every block, or the ledger's own
    // counter if that is further, never past the end.
    int64_t next = 0;
    for (const StoredBlock& block : blocks) next = std::max(next, int64_t{block.Last()} + block.step);
    if (ledger.contains("next") && ledger["next"].is_number_unsigned())
        next = std::max<int64_t>(
            next, static_cast<int64_t>(std::min<uint64_t>(ledger["next"].get<uint64_t>(), kRollingCodeEnd)));
    return Ledger{std::move(blocks), std::min(next, kRollingCodeEnd)};
}

Result<std::optional<int64_t>> ProductionStore::BlockMeeting(std::string_view series, uint32_t first,
                                                             uint32_t last) {
    // Blocks of a series never meet, so among those starting at or before
    // `last` the one starting latest reaches furthest: one indexed look.
    auto rows = database_->Query(
        "SELECT id, start_code + (code_count - 1) * step FROM serial_blocks WHERE series = $1"
        " AND start_code <= $2 ORDER BY start_code DESC LIMIT 1",
        {std::string(series), int64_t{last}});
    if (!rows) return rows.error();
    if (rows->empty() || AsInteger(rows->front().at(1)).value_or(kRollingCodeEnd) < int64_t{first})
        return std::optional<int64_t>{};
    return std::optional<int64_t>{Integer(rows->front(), 0)};
}

Error ProductionStore::Unfinished(const Error& why, std::size_t imported) {
    if (imported == 0) return Error{why.message + "; nothing was imported"};
    return Error{why.message + "; the first " + std::to_string(imported) +
                 " blocks were imported, the rest were not (import the rest again on its own)"};
}

}  // namespace tovrin::production::store
