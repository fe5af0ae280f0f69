/*
 * Opens an SQLite store through the loadable module: it loads the module's table, asking for the
 * expected interface, then calls the open function the table carries with the caller's arguments
 * unchanged.
 */
#include "production/store/SqlitePlugin.h"

#include "production/store/SqliteDatabase.h"

namespace tovrin::production::store {

Result<std::unique_ptr<SqlDatabase>> OpenSqliteDatabase(
    const std::string& path, const std::string& display, bool readOnly,
    const std::function<Status(SqlDatabase&)>& checkBeforeWriting) {
    auto header = LoadModuleTable(kSqliteModuleFile, kSqliteModuleEntry, kSqliteModuleInterface);
    if (!header) return Error{display + ": SQLite stores: " + header.error().message};
    // This works because the module hands back its table's header, which is the table's first
    // member.
    const auto* table = reinterpret_cast<const SqliteModuleTable*>(*header);
    return table->open(path, display, readOnly, checkBeforeWriting);
}

}  // namespace tovrin::production::store
