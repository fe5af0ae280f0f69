/*
 * Helpers for tests that work on a store's database directly. One opens a separate connection with
 * the engine named by the location. The other rolls the schema back to a given version by running
 * undo statements, then rewrites the recorded version.
 */
#include "tests/support/StoreDatabase.h"

#include "production/store/PostgresDatabase.h"
#include "production/store/RunningCounts.h"
#include "production/store/SqliteDatabase.h"

#include <string>
#include <utility>
#include <vector>

namespace tovrin::testing {

using production::store::StoreLocation;

Result<std::unique_ptr<production::store::SqlDatabase>> OpenStoreDatabase(const StoreLocation& location) {
    if (location.engine == StoreLocation::Engine::Postgres)
        return production::store::OpenPostgresDatabase(location.target, location.display, false);
    return production::store::OpenSqliteDatabase(location.target, location.display, false);
}

Status UndoSchemaAfter(production::store::SqlDatabase& db, int version) {
    // Newest first: each step undoes what its migration added.
    std::vector<std::pair<int, std::string>> undo;
    // Trigger drops come first and are tagged 6 along with that migration's other entries;
    // DropTrigger may yield several statements for one trigger.
    for (const auto& trigger : production::store::RunningCountTriggers())
        for (std::string statement : db.DropTrigger(trigger.name)) undo.emplace_back(6, std::move(statement));
    // Version 5 changed the definitions of these two indexes, so undoing it drops each one and
    // creates it again in the earlier form.
    undo.insert(undo.end(),
                {
                    {6, "DROP INDEX operations_by_station_time"},
                    {6, "DROP TABLE operation_hours"},
                    {6, "DROP TABLE block_counts"},
                    {5, "DROP INDEX operations_by_time"},
                    {5, "CREATE INDEX operations_by_time ON operations (recorded)"},
                    {5, "DROP INDEX serial_blocks_by_start"},
                    {5, "CREATE INDEX serial_blocks_by_start ON serial_blocks (series, start_code)"},
                    {4, "DROP INDEX serial_blocks_by_state"},
                    {4, "DROP TABLE station_contacts"},
                    {4, "DROP INDEX operations_by_record"},
                    {4, "ALTER TABLE operations DROP COLUMN record_id"},
                    {3, "DROP INDEX operations_by_job"},
                    {3, "ALTER TABLE operations DROP COLUMN job_name"},
                    {3, "ALTER TABLE operations DROP COLUMN job_sha256"},
                    {3, "ALTER TABLE operations DROP COLUMN work_order"},
                    {3, "DROP TABLE jobs"},
                    {2, "DROP INDEX serial_blocks_by_span"},
                });
    // Each entry carries the version whose migration it reverses, and entries above the target run
    // in list order. For version 4, the version 6 and 5 entries run and the rest are skipped.
    for (const auto& [from, statement] : undo) {
        if (from <= version) continue;
        // Stops at the first failure and names the statement; the statements run before it stay
        // applied.
        if (Status done = db.Execute(statement); !done) return Error{statement + ": " + done.error().message};
    }
    // Writing the target version makes schema_version match the tables that are left.
    return db.Execute("UPDATE tovrin_store SET value = $1 WHERE name = 'schema_version'",
                      {std::to_string(version)});
}

}  // namespace tovrin::testing
