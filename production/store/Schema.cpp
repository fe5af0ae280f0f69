#include "production/store/Schema.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "production/store/RunningCounts.h"
#include "production/store/SqlParts.h"

namespace tovrin::production::store {
namespace {

constexpr std::string_view kApplication = "tovrin";

// Each migration takes the store from the version before it to its own.
// {id} stands for the engine's row-number column: the one DDL difference.
struct Migration {
    int version;
    std::vector<std::string> statements;
    std::vector<RowTriggerText> triggers = {};
};

std::vector<std::string> Joined(std::vector<std::string> statements, const std::vector<std::string>& more) {
    statements.insert(statements.end(), more.begin(), more.end());
    return statements;
}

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
        // Jobs, their quantities, and which job each operation ran under.
        {3,
         {
             "CREATE TABLE jobs (id {id}, name TEXT NOT NULL, sha256 TEXT NOT NULL UNIQUE,"
             " work_order TEXT NOT NULL, lot TEXT NOT NULL, quantity BIGINT NOT NULL,"
             " accepted BIGINT NOT NULL, reserved BIGINT NOT NULL, created TEXT NOT NULL, published TEXT,"
             " retired TEXT, signer TEXT NOT NULL, document TEXT NOT NULL, signature TEXT NOT NULL)",
             "CREATE INDEX jobs_by_name ON jobs (name, id)",
             "ALTER TABLE operations ADD COLUMN job_name TEXT",
             "ALTER TABLE operations ADD COLUMN job_sha256 TEXT",
             "ALTER TABLE operations ADD COLUMN work_order TEXT",
             "CREATE INDEX operations_by_job ON operations (job_name, id)",
         }},
        // A station delivers each record under its own id until the store
        // confirms it: one delivered twice must be stored once.
        {4,
         {"ALTER TABLE operations ADD COLUMN record_id TEXT",
          "CREATE UNIQUE INDEX operations_by_record ON operations (station, record_id)",
          // What each station last said of its journal, and when.
          "CREATE TABLE station_contacts (station TEXT PRIMARY KEY, waiting BIGINT NOT NULL,"
          " contact TEXT NOT NULL)",
          // Each station's held blocks, counted for the line view from the index alone.
          "CREATE INDEX serial_blocks_by_state ON serial_blocks (state, station, series, code_count)"}},
        // A period's records and yields read from the time index alone, so
        // their cost follows the period, not the store: a yield no longer
        // walks every row by station, and a listing takes only the ids. The
        // overlap check reads each series' blocks in order from its index.
        {5,
         {"DROP INDEX operations_by_time",
          "CREATE INDEX operations_by_time ON operations (recorded, station, outcome)",
          "DROP INDEX serial_blocks_by_start",
          "CREATE INDEX serial_blocks_by_start ON serial_blocks (series, start_code, code_count, step)"}},
        // Hourly yields and series totals kept as rows change, so the line
        // view's day and a series' totals cost the same at any store size;
        // and one station's period (its day's export) read from its own
        // entries, not the whole line's.
        {6,
         Joined(Joined(RunningCountTables(), RunningCountsFromRows()),
                {"CREATE INDEX operations_by_station_time ON operations (station, recorded)"}),
         RunningCountTriggers()},
    };
    return migrations;
}

std::string WithRowId(std::string_view statement, std::string_view rowId) {
    std::string text(statement);
    for (std::size_t at; (at = text.find("{id}")) != std::string::npos;) text.replace(at, 4, rowId);
    return text;
}

}  // namespace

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

Status PrepareSchema(SqlDatabase& db, bool readOnly) {
    const std::string& name = db.Display();
    // Read the version without a write lock first: the common case is a
    // store that is up to date, and a reader must not need write access.
    const auto versionOf = [&db] { return StoredVersion(db); };
    auto seen = versionOf();
    if (!seen) return seen.error();
    if (*seen == kSchemaVersion) return Status::Ok();
    if (readOnly)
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
        for (const RowTriggerText& trigger : migration.triggers)
            for (const std::string& statement :
                 db.RowTrigger(trigger.name, trigger.event, trigger.table, trigger.body))
                if (Status ran = db.Execute(statement); !ran) return ran;
        version = migration.version;
    }
    if (Status stamped = db.Execute("UPDATE tovrin_store SET value = $1 WHERE name = 'schema_version'",
                                    {std::to_string(version)});
        !stamped)
        return stamped;
    return scope.Commit();
}

}  // namespace tovrin::production::store
