/*
 * Loads the PostgreSQL module through LoadModuleTable by file, entry symbol and interface number,
 * then connects through the open function in its table; a load error carries the store's display
 * name.
 */
#include "production/store/PostgresPlugin.h"

namespace tovrin::production::store {

Result<std::unique_ptr<SqlDatabase>> ConnectPostgres(const std::string& uri, const std::string& display,
                                                     bool readOnly) {
    auto header = LoadModuleTable(kPostgresModuleFile, kPostgresModuleEntry, kPostgresModuleInterface);
    if (!header) return Error{display + ": PostgreSQL stores: " + header.error().message};
    const auto* table = reinterpret_cast<const PostgresModuleTable*>(*header);
    return table->open(uri, display, readOnly);
}

}  // namespace tovrin::production::store
