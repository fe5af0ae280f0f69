// The loadable SQLite module: its one exported symbol hands the program the
// table it checks and calls.
#include "production/store/SqlitePlugin.h"

extern "C" __attribute__((visibility("default"))) const tovrin::ModuleHeader* tovrin_store_sqlite_module() {
    static const tovrin::production::store::SqliteModuleTable table{
        {tovrin::production::store::kSqliteModuleInterface, TOVRIN_VERSION},
        &tovrin::production::store::OpenSqliteEngine};
    return &table.header;
}
